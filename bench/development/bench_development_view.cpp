// Frames of the development view's widget in a 1000 x 800 pane under Xvfb
// (OpenGL pass and the QPainter labels and overlays, waited for with
// glFinish): the first frame after an update hint (the figure is compiled
// into its vertex buffers and the label index built), then frames while panning
// and while zooming, which must compile nothing. Models are unfolded cube
// spheres of 1k, 10k and 100k faces in four materials, one textured, with
// edge numbers on.
//
// Run without arguments, the program runs each benchmark in a process of its
// own (a fresh heap and driver state for each figure); with Google Benchmark
// arguments it runs in this process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <memory>

#if FOLDERON_BENCH_GL
#include <QApplication>
#include <QTest>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "views/development/widget/DevGlDraw.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/gl/GlSetup.h"

#include "bench/BenchDevelopments.h"

namespace {

struct Pane {
    std::unique_ptr<CTenkaizuView> view;
    explicit Pane(int faces) {
        std::unique_ptr<PMdoc> doc = MakeUnfoldedCubeSphere(faces);
        doc->settings.bDrawNumber = 1;
        ClassifyPartEdgeLines(*doc->development);
        doc->UpdatePageCount(true);
        SetCurrentDocument(std::move(doc));
        view = std::make_unique<CTenkaizuView>();
        view->resize(1000, 800);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) std::fprintf(stderr, "pane never shown\n");
        view->OnUpdate(kHintFileLoaded);
        view->PaintNow();
    }
    ~Pane() {
        view.reset();
        SetCurrentDocument(nullptr);
    }
    CTenkaizuView& v() { return *view; }
    PMdoc& doc() { return *CurrentDocument(); }
};

void Counters(benchmark::State& state, Pane& pane, int compilesBefore) {
    state.counters["faces"] = static_cast<double>(pane.doc().model->GetFaceCount(false));
    state.counters["compiles"] = pane.v().compileCount() - compilesBefore;
}

// A hint came: the figure is compiled again.
void BM_FrameAfterHint(benchmark::State& state) {
    Pane pane(static_cast<int>(state.range(0)));
    const int before = pane.v().compileCount();
    for (auto _ : state) {
        pane.v().OnUpdate(kHintRedraw);
        pane.v().PaintNow();
    }
    Counters(state, pane, before);
}

// The OpenGL pass alone after a hint (no labels, no overlays): the figure
// compiled into its vertex buffers and drawn.
void BM_GlPassAfterHint(benchmark::State& state) {
    Pane pane(static_cast<int>(state.range(0)));
    pane.v().makeCurrent();
    DevGlFigureLists lists;
    DevGlFrame f;
    f.doc = &pane.doc();
    f.view = &pane.v().core();
    glGenTextures(1, &f.uploadTexture);
    InitDevGLState(f.options.textureSmooth);
    SetupDevProjection(pane.v().core(), pane.doc(), 1.0);
    for (auto _ : state) {
        lists.Invalidate();
        RenderLayoutGL(f, &lists);
        glFinish();
    }
    lists.Release();
    glDeleteTextures(1, &f.uploadTexture);
    pane.v().doneCurrent();
    state.counters["faces"] = static_cast<double>(pane.doc().model->GetFaceCount(false));
}

// Panning by 7 pixels to and fro.
void BM_FramePanning(benchmark::State& state) {
    Pane pane(static_cast<int>(state.range(0)));
    const int before = pane.v().compileCount();
    int step = 0;
    for (auto _ : state) {
        pane.v().core().lastPointer = {500, 400};
        pane.v().core().PanBy({500 + (step++ % 2 ? 7 : -7), 400});
        pane.v().PaintNow();
    }
    Counters(state, pane, before);
}

// Zoomed in four times about the centre, wheeling in and out.
void BM_FrameZoomedIn(benchmark::State& state) {
    Pane pane(static_cast<int>(state.range(0)));
    pane.v().core().zoom *= 4;
    pane.v().PaintNow();
    const int before = pane.v().compileCount();
    int step = 0;
    for (auto _ : state) {
        pane.v().core().Wheel(pane.doc(), step++ % 2 ? 120 : -120, false, {500, 400});
        pane.v().PaintNow();
    }
    Counters(state, pane, before);
}

BENCHMARK(BM_FrameAfterHint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlPassAfterHint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePanning)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameZoomedIn)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        // Each benchmark in a process of its own.
        QCoreApplication app(argc, argv);
        int rc = 0;
        for (const char* name : {"BM_FrameAfterHint", "BM_GlPassAfterHint", "BM_FramePanning",
                                  "BM_FrameZoomedIn"})
            for (const char* size : {"1000", "10000", "100000"}) {
                QProcess p;
                p.setProcessChannelMode(QProcess::ForwardedChannels);
                p.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--benchmark_filter=^%1/%2$").arg(name, size)});
                p.waitForFinished(-1);
                rc |= p.exitCode();
            }
        return rc;
    }
    viewsgl::PrepareOpenGL();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#else

int main() {
    std::puts("bench_development_view needs the OpenGL views (a build without FOLDERON_HEADLESS_ONLY).");
    return 0;
}

#endif
