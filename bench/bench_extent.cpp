// The development's extent with every element's bounds recalculated
// (DevFigure::UpdateExtent(true)), as the unfold command, the layout and the
// development view's page count run it, on an unfolded cube sphere of 10k and
// 100k faces.
#include <benchmark/benchmark.h>

#include "bench/BenchDevelopments.h"

// Compiled in: the benchmarks do not link the test support library.
#include "tests/support/ModelBuilders.cpp"

namespace {

void BM_UpdateExtentRecalc(benchmark::State& state) {
    PMdoc& doc = UnfoldedCubeSphere(static_cast<int>(state.range(0)));
    DevFigure& fig = *doc.development;
    for (auto _ : state) {
        fig.UpdateExtent(true);
        benchmark::DoNotOptimize(fig.extent);
    }
    state.counters["faces"] = static_cast<double>(doc.model->GetFaceCount(false));
}
BENCHMARK(BM_UpdateExtentRecalc)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
