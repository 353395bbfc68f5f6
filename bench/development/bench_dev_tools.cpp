// The editing tools of the development view.
//
// BM_HoverPick: the hover picks that run on every mouse move (the side under
// the pointer, and the corner-else-side pick of the rotate tool) on a
// development of 10,000 small parts, the pointer sweeping over it. Target:
// under 1 ms per move.
//
// BM_DragVersusPanFrame (under Xvfb, Mesa's software renderer): on an
// unfolded 10k-face cube sphere in a 1000 x 800 pane, one iteration is a pan
// frame and a frame of a drag of one part (the mouse event through the
// widget and the frame drawn and waited for). The counters give both mean
// times and their ratio, measured in the same run. Target: ratio <= 1.3.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/BenchDevelopments.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "tests/support/ModelBuilders.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/HitTest.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/gl/GlSetup.h"

namespace {

// 100 x 100 parts of 3 x 3 mm, 4 mm apart, in a 1000 x 800 pane that shows
// a quarter of them.
std::unique_ptr<PMdoc> TenThousandParts(DevViewCore& v) {
    auto doc = builders::MakeCube(10);
    doc->SetDevelopment(std::make_unique<DevFigure>(doc.get()));
    DevFigure& fig = *doc->development;
    ModelObject* obj = doc->model->objects[0].get();
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) builders::AddRectanglePart(fig, obj, 3, 3, 4.0 * i, 4.0 * j);
    fig.CreateOutlineRecords();
    ClassifyPartEdgeLines(fig);
    doc->UpdatePageCount(true);
    v.Resize(*doc, 1000, 800);
    v.zoom = 5;
    v.panX = DevViewCore::GridW(*doc) / 2 - doc->settings.paper.dPageMarginSide - 100;
    v.panY = DevViewCore::GridH(*doc) / 2 - doc->settings.paper.dPageMarginTop - 80;
    return doc;
}

void BM_HoverPick(benchmark::State& state) {
    DevViewCore v;
    auto doc = TenThousandParts(v);
    int k = 0, found = 0;
    for (auto _ : state) {
        const ScreenPoint p{(k * 37) % 1000, (k * 53) % 800};
        ++k;
        found += PickEdge(v, *doc, p) != nullptr;
        const PartOutlineEdge* c = PickVertex(v, *doc, p);
        if (!c) found += PickEdge(v, *doc, p) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.counters["parts"] = static_cast<double>(doc->development->parts.size());
    state.counters["hits"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

void Send(QWidget* w, QEvent::Type type, ScreenPoint p, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    const QPointF local(p.x + 0.5, p.y + 0.5);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void BM_DragVersusPanFrame(benchmark::State& state) {
    SetCurrentDocument(MakeUnfoldedCubeSphere(static_cast<int>(state.range(0))));
    PMdoc& doc = *CurrentDocument();
    ClassifyPartEdgeLines(*doc.development);
    doc.UpdatePageCount(true);
    auto view = std::make_unique<CTenkaizuView>();
    view->resize(1000, 800);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) std::fprintf(stderr, "pane never shown\n");
    view->OnUpdate(kHintFileLoaded);
    view->PaintNow();
    // A point inside the first part's first face.
    const TKpart& part = *doc.development->parts[0];
    const ModelFace& f = *part.faces[0];
    Point2D c{0, 0};
    for (int i = 0; i < 3; ++i) {
        const Point2D q = At(*f.corners[i], PartOrigin(part));
        c.x += q.x / 3;
        c.y += q.y / 3;
    }
    const ScreenPoint at = view->core().LayoutToScreen(doc, c.x, c.y);
    Send(view.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(view.get(), QEvent::MouseMove, {at.x + 7, at.y}, Qt::NoButton, Qt::LeftButton);
    view->PaintNow();
    const int compiles = view->compileCount();
    using Clock = std::chrono::steady_clock;
    double pan = 0, drag = 0;
    int step = 0;
    for (auto _ : state) {
        const int dx = step++ % 2 ? 7 : -7;
        auto t0 = Clock::now();
        view->core().lastPointer = {500, 400};
        view->core().PanBy({500 + dx, 400});
        view->PaintNow();
        auto t1 = Clock::now();
        Send(view.get(), QEvent::MouseMove, {at.x + 7 + (dx > 0 ? 7 : 0), at.y}, Qt::NoButton,
             Qt::LeftButton);
        view->PaintNow();
        auto t2 = Clock::now();
        pan += std::chrono::duration<double, std::milli>(t1 - t0).count();
        drag += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pan_ms"] = pan / n;
    state.counters["drag_ms"] = drag / n;
    state.counters["ratio"] = drag / pan;
    state.counters["compiles_in_drag"] = view->compileCount() - compiles;
    state.counters["faces"] = static_cast<double>(doc.model->GetFaceCount(false));
    Send(view.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    view.reset();
    SetCurrentDocument(nullptr);
}

BENCHMARK(BM_HoverPick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragVersusPanFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    viewsgl::PrepareOpenGL();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
