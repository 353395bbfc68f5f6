// Re-unfolding after a reload (CUnfolder::UnfoldAfterReload) of a cube sphere
// of 1k to 100k faces whose model file changed in one place (one vertex
// moved): the matching of every face against the old model, the rebuilding
// and rejoining of the kept parts at their old places, the unfolding of the
// few touched faces and the copying of the edges' looks. The time per face
// should stay nearly flat as the model grows.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/unfold/Reunfold.h"
#include "tests/support/ModelBuilders.h"

namespace {

void BM_ReunfoldOneVertexMoved(benchmark::State& state) {
    const int n = builders::CubeSphereSideFor(static_cast<int>(state.range(0)));
    auto old = builders::MakeCubeSphere(n);
    if (!builders::Unfold(*old)) {
        state.SkipWithError("unfold failed");
        return;
    }
    std::vector<std::array<double, 3>> verts;
    std::vector<std::vector<int>> faces;
    builders::ExtractFaces(*old, verts, faces);
    verts[verts.size() / 2][0] += 0.01;
    const double faceCount = static_cast<double>(faces.size());
    size_t parts = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = builders::MakeFromFaces(verts, faces);
        builders::PrepareForUnfold(*fresh);
        state.ResumeTiming();
        ok = ReunfoldForReload(*fresh, *old);
        state.PauseTiming();
        parts = fresh->development ? fresh->development->parts.size() : 0;
        fresh.reset();
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("nothing matched");
    state.counters["faces"] = faceCount;
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["time_per_face"] = benchmark::Counter(
        faceCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReunfoldOneVertexMoved)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
