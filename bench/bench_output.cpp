// Output of an unfolded model: chaining the line segments into polylines,
// the DXF, EPS and OBJ writers, and rendering one A4 page at 300 dpi whole
// and as 512-pixel tiles. Models are cube spheres of 10k to 100k triangles,
// unfolded once per size; the time per face should stay about flat as the
// model grows (Google Benchmark fits the complexity).
//
// A page render runs once per process and its wall time drifts with what the
// process did before (heap, font caches): time each case in a process of its
// own, e.g. --benchmark_filter='BM_RenderA4Whole/100000/0/', and take the
// median of several runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/FlapOutput.h"
#include "core/model/Model.h"
#include "tests/support/ModelBuilders.h"
#include "views/export/ExporterDXF.h"
#include "views/export/ExporterEPS.h"
#include "views/export/ExporterOBJ.h"
#include "views/output/OutputLines.h"
#include "views/output/RenderFigure.h"

#include "bench/BenchDevelopments.h"

namespace {

PMdoc& Unfolded(int faces) {
    return UnfoldedCubeSphere(faces);
}

std::string Scratch(const char* name) {
    return "/tmp/folderon-bench-" + std::to_string(getpid()) + "-" + name;
}

void PerFace(benchmark::State& state, PMdoc& doc) {
    const double faces = static_cast<double>(doc.model->GetFaceCount(false));
    state.SetComplexityN(static_cast<int64_t>(faces));
    state.counters["faces"] = faces;
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Chaining(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<OutputSegment> segments;
        CollectFlapShapes(*doc.development, segments, true);
        state.ResumeTiming();
        PolylineList out;
        BuildLineListsForOutput(out, segments, true);
        lines = out.size();
    }
    state.counters["polylines"] = static_cast<double>(lines);
    PerFace(state, doc);
}

void BM_ExportDXF(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    const std::string path = Scratch("out.dxf");
    for (auto _ : state)
        if (ExporterDXF(path, doc).Export() != 0) state.SkipWithError("write failed");
    unlink(path.c_str());
    PerFace(state, doc);
}

void BM_ExportEPS(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    doc.settings.bDrawNumber = 1;
    const std::string path = Scratch("out.eps");
    for (auto _ : state)
        if (ExportEPS(path, doc, {}) != 0) state.SkipWithError("write failed");
    doc.settings.bDrawNumber = 0;
    unlink(path.c_str());
    PerFace(state, doc);
}

void BM_ExportOBJ(benchmark::State& state) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    const std::string path = Scratch("out.obj");
    for (auto _ : state)
        if (ExportOBJ(path, doc) != 0) state.SkipWithError("write failed");
    unlink(path.c_str());
    PerFace(state, doc);
}

// One A4 page at 300 dpi at the development's top left corner, which the
// layout fills with parts.
constexpr double kScale300 = 300 / 25.4;
constexpr int kA4Width = 2480, kA4Height = 3508;

// The whole development fits one page (the unfolder scales it to the paper):
// every face, flap and line of the model is on it. Edge numbers by the
// second argument.
void RenderPage(benchmark::State& state, int tile) {
    PMdoc& doc = Unfolded(static_cast<int>(state.range(0)));
    doc.settings.bDrawNumber = state.range(1) ? 1 : 0;
    const DevRect& e = doc.development->extent;
    RenderSettings rs;
    for (auto _ : state) {
        // A cache per page, as the print path makes one, told the page.
        FigureRenderCache cache;
        cache.region = Box2D{e.x, e.y, e.x + kA4Width / kScale300, e.y + kA4Height / kScale300};
        for (int y = 0; y < kA4Height; y += tile)
            for (int x = 0; x < kA4Width; x += tile) {
                QImage img(std::min(tile, kA4Width - x), std::min(tile, kA4Height - y),
                           QImage::Format_RGB32);
                RenderFigureToBitmap(cache, img, doc, kScale300, e.x + x / kScale300,
                                     e.y + y / kScale300, true, true, rs);
                benchmark::DoNotOptimize(img.constBits());
            }
    }
    state.counters["faces"] = static_cast<double>(doc.model->GetFaceCount(false));
    doc.settings.bDrawNumber = 0;
}

void BM_RenderA4Whole(benchmark::State& state) {
    RenderPage(state, std::max(kA4Width, kA4Height));
}

void BM_RenderA4Tiles512(benchmark::State& state) {
    RenderPage(state, 512);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)
        ->Arg(30000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK(BM_Chaining)->Apply(Sizes);
BENCHMARK(BM_ExportDXF)->Apply(Sizes);
BENCHMARK(BM_ExportEPS)->Apply(Sizes);
BENCHMARK(BM_ExportOBJ)->Apply(Sizes);
void Pages(benchmark::internal::Benchmark* b) {
    b->Args({10000, 0})
        ->Args({30000, 0})
        ->Args({100000, 0})
        ->Args({100000, 1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(BM_RenderA4Whole)->Apply(Pages);
BENCHMARK(BM_RenderA4Tiles512)->Apply(Pages);

// Fonts need a QGuiApplication (on the offscreen platform).
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
