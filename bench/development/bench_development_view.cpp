// Frames of the development view in a 1000 x 800 pane: the first frame after
// an update hint (the line and triangle caches are built), then frames while
// panning and while zooming with the caches kept. Models are unfolded cube
// spheres of 1k, 10k and 100k faces in four materials, one textured. Run it
// under xvfb-run, as the view runs on a display.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>

#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Globals.h"
#include "core/LineKinds.h"
#include "views/development/DevDraw.h"
#include "views/development/DevViewCore.h"

// The benchmark programs link no test support library.
#include "tests/support/ModelBuilders.cpp"
#include "bench/BenchDevelopments.h"

namespace {

PMdoc& Unfolded(int faces) {
    PMdoc& doc = UnfoldedCubeSphere(faces);
    doc.settings.bDrawNumber = 1;
    ClassifyPartEdgeLines(*doc.development);
    doc.UpdatePageCount(true);
    return doc;
}

struct Pane {
    DevViewCore view;
    DevFrameCache cache;
    QImage image{1000, 800, QImage::Format_RGB32};
    explicit Pane(PMdoc& doc) {
        view.Resize(doc, 1000, 800);
        view.OnUpdate(doc, kHintFileLoaded);
    }
    void Frame(PMdoc& doc) {
        QPainter p(&image);
        DrawDevelopmentFrame(p, view, doc, cache, {});
    }
};

void Counters(benchmark::State& state, PMdoc& doc) {
    state.counters["faces"] = static_cast<double>(doc.model->GetFaceCount(false));
}

// A hint came: everything is built again.
void BM_FrameAfterHint(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    Pane pane(doc);
    for (auto _ : state) {
        pane.cache.Reset();
        pane.Frame(doc);
    }
    Counters(state, doc);
}

// Panning: the caches stay.
void BM_FramePanning(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    Pane pane(doc);
    pane.Frame(doc);
    int step = 0;
    for (auto _ : state) {
        pane.view.lastPointer = {500, 400};
        pane.view.PanBy({500 + (step++ % 2 ? 7 : -7), 400});
        pane.Frame(doc);
    }
    Counters(state, doc);
}

// Zoomed in four times about the centre, wheeling in and out.
void BM_FrameZoomedIn(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    Pane pane(doc);
    pane.view.zoom *= 4;
    pane.Frame(doc);
    int step = 0;
    for (auto _ : state) {
        pane.view.Wheel(doc, step++ % 2 ? 120 : -120, false, {500, 400});
        pane.Frame(doc);
    }
    Counters(state, doc);
}

BENCHMARK(BM_FrameAfterHint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePanning)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameZoomedIn)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
