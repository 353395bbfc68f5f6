// One development undo snapshot (what every development edit pushes, and the
// unfold command once at its end), on an unfolded cube sphere of 10k and 100k
// faces: making the copy, and making and freeing it.
#include <benchmark/benchmark.h>

#include "bench/BenchDevelopments.h"
#include "core/document/Undo.h"

namespace {

void BM_DevelopmentSnapshotMake(benchmark::State& state) {
    PMdoc& doc = UnfoldedCubeSphere(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto snapshot = std::make_unique<DevFigureSnapshot>(doc, 0);
        state.PauseTiming();
        snapshot.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(doc.model->GetFaceCount(false));
}
BENCHMARK(BM_DevelopmentSnapshotMake)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DevelopmentSnapshotMakeAndFree(benchmark::State& state) {
    PMdoc& doc = UnfoldedCubeSphere(static_cast<int>(state.range(0)));
    for (auto _ : state) DevFigureSnapshot snapshot(doc, 0);
}
BENCHMARK(BM_DevelopmentSnapshotMakeAndFree)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
