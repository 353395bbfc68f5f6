// A band of the flap tool over a whole large development, through the real
// flap tool window (presence mode, "this side only"): the press, one drag
// and the release, until the figure is measured, its line kinds classified
// and the undo entry taken (BM_FlapBand); and, for comparison, the same
// sides applied one by one as a click applies a side, then the band's
// ending (BM_FlapBandSideBySide). The figure is an unfolded cube sphere; the
// counters give its parts, its outline sides and the sides in the band.
// Target: the band under 1 s for 10,000+ outline sides.
//
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ToolWindowLogic.h"
#include "app/toolwindows/ToolWindows.h"
#include "bench/BenchDevelopments.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ToolHost.h"
#include "views/development/tools/ToolWindowPorts.h"

namespace {

ViewInput Event(const DevViewCore& v, const PMdoc& d, ScreenPoint at, unsigned button,
                unsigned buttons) {
    ViewInput in;
    in.px = at;
    in.mm = v.ScreenToLayout(d, at.x, at.y);
    in.button = button;
    in.buttons = buttons;
    return in;
}

// The figure in a 1000 x 800 view that shows all of it, the flap tool window
// and its ports, the tool chosen.
struct Setup {
    DevViewCore v;
    QWidget frame;
    toolwin::ToolWindows windows;
    ToolHost host;
    ToolContext ctx;
    size_t sides = 0;
    const ScreenPoint from{2, 2}, to{998, 798};

    explicit Setup(int faces) {
        SetCurrentDocument(MakeUnfoldedCubeSphere(faces));
        PMdoc& doc = *CurrentDocument();
        DevFigure& fig = *doc.development;
        ClassifyPartEdgeLines(fig);
        doc.UpdatePageCount(true);
        for (const auto& p : fig.parts) sides += p->outline.size();
        windows = toolwin::CreateToolWindows(&frame, {});
        toolwin::InstallToolWindowPorts(windows, {});
        toolwin::flapPresenceRules() = {1, 4};
        v.Resize(doc, 1000, 800);
        v.OnUpdate(doc, kHintUnfolded);
        v.zoom = 0.9 * std::min(1000 / fig.extent.w, 800 / fig.extent.h);
        v.panX = -(doc.settings.paper.dPageMarginSide + fig.extent.x + fig.extent.w / 2 -
                   DevViewCore::GridW(doc) / 2);
        v.panY = -(doc.settings.paper.dPageMarginTop + fig.extent.y + fig.extent.h / 2 -
                   DevViewCore::GridH(doc) / 2);
        host.Select(DevTool::Flap);
        ctx.doc = &doc;
        ctx.view = &v;
    }
    ~Setup() {
        toolWindowPorts() = {};
        SetCurrentDocument(nullptr);
    }
    void Counters(benchmark::State& state, size_t banded) const {
        state.counters["parts"] = static_cast<double>(ctx.doc->development->parts.size());
        state.counters["outline_sides"] = static_cast<double>(sides);
        state.counters["band_sides"] = static_cast<double>(banded);
    }
};

// The tool's band: press, one drag, release.
void BM_FlapBand(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    PMdoc& doc = *s.ctx.doc;
    size_t banded = 0;
    for (auto _ : state) {
        s.host.Press(Event(s.v, doc, s.from, kButtonLeft, kButtonLeft), s.ctx);
        s.host.Move(Event(s.v, doc, s.to, kButtonNone, kButtonLeft), s.ctx);
        banded = s.host.Preview().flapBand.size();
        s.host.Release(Event(s.v, doc, s.to, kButtonLeft, kButtonNone), s.ctx);
    }
    s.Counters(state, banded);
}

// The reference: the same sides, each through the window's single-side
// application (as a click applies it, the figure measured and the controls
// shown each time), then the band's ending.
void BM_FlapBandSideBySide(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    PMdoc& doc = *s.ctx.doc;
    size_t banded = 0;
    for (auto _ : state) {
        const std::vector<PartOutlineEdge*> recs = BandSides(s.v, doc, s.from, s.to);
        banded = recs.size();
        for (PartOutlineEdge* r : recs) s.windows.flap->ApplyToEdge(*r);
        RebuildLayoutAndRefresh(s.ctx);
    }
    s.Counters(state, banded);
}

BENCHMARK(BM_FlapBand)->Arg(6000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlapBandSideBySide)->Arg(6000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
