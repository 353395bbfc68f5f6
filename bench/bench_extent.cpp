// The development's extent with every element's bounds recalculated
// (DevFigure::UpdateExtent(true)), as the unfold command, the layout and the
// development view's page count run it, on an unfolded cube sphere of 10k and
// 100k faces, and on 100k parts of one rectangle each.
#include <benchmark/benchmark.h>

#include "bench/BenchDevelopments.h"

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

void BM_UpdateExtentRecalcSmallParts(benchmark::State& state) {
    static std::unique_ptr<PMdoc> doc;
    if (!doc) {
        doc = std::make_unique<PMdoc>();
        Model3D& model = doc->NewModel();
        model.size = 100;
        ModelObject* obj = model.AddObject();
        doc->SetDevelopment(std::make_unique<DevFigure>());
        builders::Lcg g(12345);
        for (int i = 0; i < 100000; ++i) {
            builders::AddRectanglePart(*doc->development, obj, g.Uniform(3, 40), g.Uniform(3, 40));
        }
    }
    for (auto _ : state) {
        doc->development->UpdateExtent(true);
        benchmark::DoNotOptimize(doc->development->extent);
    }
}
BENCHMARK(BM_UpdateExtentRecalcSmallParts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
