// A band of the flap tool over a whole large development, through the real
// flap tool window (presence mode, "this side only"): the press, one drag
// and the release, until the figure is measured, its line kinds classified
// and the undo entry taken. The figure is an unfolded cube sphere; the
// counters give its parts, its outline sides and the sides in the band.
// Target: under 1 s for 10,000+ outline sides.
//
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ToolWindowLogic.h"
#include "app/toolwindows/ToolWindows.h"
#include "bench/BenchDevelopments.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "views/development/DevViewCore.h"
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

void BM_FlapBandOverTheWholeFigure(benchmark::State& state) {
    SetCurrentDocument(MakeUnfoldedCubeSphere(static_cast<int>(state.range(0))));
    PMdoc& doc = *CurrentDocument();
    DevFigure& fig = *doc.development;
    ClassifyPartEdgeLines(fig);
    doc.UpdatePageCount(true);
    size_t sides = 0;
    for (const auto& p : fig.parts) sides += p->outline.size();

    QWidget frame;
    const toolwin::ToolWindows windows = toolwin::CreateToolWindows(&frame, {});
    toolwin::InstallToolWindowPorts(windows, {});
    toolwin::flapPresenceRules() = {1, 4};

    // The whole figure in view, with a margin for the band.
    DevViewCore v;
    v.Resize(doc, 1000, 800);
    v.OnUpdate(doc, kHintUnfolded);
    v.zoom = 0.9 * std::min(1000 / fig.extent.w, 800 / fig.extent.h);
    v.panX = -(doc.settings.paper.dPageMarginSide + fig.extent.x + fig.extent.w / 2 -
               DevViewCore::GridW(doc) / 2);
    v.panY = -(doc.settings.paper.dPageMarginTop + fig.extent.y + fig.extent.h / 2 -
               DevViewCore::GridH(doc) / 2);
    const ScreenPoint from{2, 2}, to{998, 798};

    ToolHost host;
    host.Select(DevTool::Flap);
    ToolContext ctx;
    ctx.doc = &doc;
    ctx.view = &v;
    size_t banded = 0;
    for (auto _ : state) {
        host.Press(Event(v, doc, from, kButtonLeft, kButtonLeft), ctx);
        host.Move(Event(v, doc, to, kButtonNone, kButtonLeft), ctx);
        banded = host.Preview().flapBand.size();
        host.Release(Event(v, doc, to, kButtonLeft, kButtonNone), ctx);
    }
    state.counters["parts"] = static_cast<double>(fig.parts.size());
    state.counters["outline_sides"] = static_cast<double>(sides);
    state.counters["band_sides"] = static_cast<double>(banded);
    toolWindowPorts() = {};
    SetCurrentDocument(nullptr);
}

BENCHMARK(BM_FlapBandOverTheWholeFigure)
    ->Arg(20000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
