// Automatic layout of developments made of many single-face parts (as after
// "mark all edges cut"): 1k, 10k, 30k and 100k parts of mixed sizes, with automatic
// scale and with the page rule of a manual scale. Also the packing alone on
// plain boxes. A development of 10k parts should lay out well under 5 s, one
// of 100k parts in under 10 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/unfold/Layout.h"
#include "core/model/Model.h"
#include "tests/support/ModelBuilders.h"

namespace {

using builders::Lcg;

// A document whose development holds n parts of one rectangular face each,
// 3 to 40 mm a side, on a model of size 100 (automatic gap 5 mm).
std::unique_ptr<PMdoc> MakeDevelopment(int n) {
    auto doc = std::make_unique<PMdoc>();
    Model3D& model = doc->NewModel();
    model.size = 100;
    ModelObject* obj = model.AddObject();
    doc->SetDevelopment(std::make_unique<DevFigure>());
    DevFigure& fig = *doc->development;
    Lcg g(12345);
    for (int i = 0; i < n; ++i) {
        const double w = g.Uniform(3, 40), h = g.Uniform(3, 40);
        builders::AddRectanglePart(fig, obj, w, h);
    }
    return doc;
}

void BM_AutoLayout(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool automatic = state.range(1) != 0;
    auto doc = MakeDevelopment(n);
    LayoutSettings settings;
    settings.scaleAuto = automatic;
    settings.avoidPageBorders = true;
    for (auto _ : state) {
        AutoLayout(doc->development.get(), settings).Run();
        benchmark::DoNotOptimize(doc->development->extent);
    }
    state.SetLabel(automatic ? "automatic scale" : "manual scale, page rule");
    state.counters["parts"] = n;
}
BENCHMARK(BM_AutoLayout)
    ->ArgsProduct({{1000, 10000, 30000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_PackLayoutBoxes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Lcg g(777);
    std::vector<LayoutBox> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back({g.Uniform(3, 40), g.Uniform(3, 40)});
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const LayoutBox& l, const LayoutBox& r) { return l.w * l.h > r.w * r.h; });
    LayoutPackParams params;
    params.pageW = 180;
    params.pageH = 267;
    params.gap = 5;
    for (auto _ : state) benchmark::DoNotOptimize(PackLayoutBoxes(boxes, params));
    state.counters["boxes"] = n;
}
BENCHMARK(BM_PackLayoutBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
