// The whole unfolding (CUnfolder::Unfold: faces laid flat, weights, joins
// with the overlap test, orientation, flaps, layout, closing of close
// corners, line kinds) on generated closed meshes of 1k to 100k faces: cube
// spheres (about equal triangles), the same with bumps that make many joins
// overlap, and tori of quads. The time per face should stay nearly flat as
// the model grows: the overlap test looks up nearby outline sides in a grid
// and places the smaller part of each join.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchUnfold.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "tests/support/ModelBuilders.h"

namespace {

size_t CountRefused(const Model3D& m) {
    size_t n = 0;
    for (const auto& obj : m.objects)
        for (const auto& e : obj->edges) n += e->visited ? 1 : 0;
    return n;
}

void RunUnfold(benchmark::State& state, std::unique_ptr<PMdoc> doc) {
    TimeUnfolds(state, *doc);
    state.counters["refused"] = static_cast<double>(CountRefused(*doc->model));
}

// The join phase alone (weights already sorted; no layout): where the
// overlap test runs.
void RunJoins(benchmark::State& state, std::unique_ptr<PMdoc> doc) {
    builders::PrepareForUnfold(*doc);
    const double faces = static_cast<double>(doc->model->GetFaceCount(true));
    for (auto _ : state) {
        state.PauseTiming();
        auto unfolder = std::make_unique<CUnfolder>();
        std::vector<ModelEdge*> edges = unfolder->PrepareUnfold(doc->model.get());
        state.ResumeTiming();
        unfolder->JoinAlongEdges(edges);
        state.PauseTiming();
        ClearUnfoldLinks(doc->model.get());
        unfolder.reset();
        state.ResumeTiming();
    }
    state.counters["refused"] = static_cast<double>(CountRefused(*doc->model));
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_JoinsNoisySphere(benchmark::State& state) {
    const int n = builders::CubeSphereSideFor(static_cast<int>(state.range(0)));
    RunJoins(state, builders::MakeNoisySphere(n, 0.25, 5));
}

// A torus of about `cells` quads. Rows round the major circle, columns round
// the tube: about square cells for radii 10 and 3.
auto TorusOfAbout(int64_t count) {
    const double cells = static_cast<double>(count);
    const int rows = static_cast<int>(std::lround(std::sqrt(cells * 10 / 3)));
    return builders::MakeTorus(rows, static_cast<int>(std::lround(cells / rows)));
}

void BM_JoinsTorus(benchmark::State& state) {
    RunJoins(state, TorusOfAbout(state.range(0)));
}

void BM_UnfoldSphere(benchmark::State& state) {
    const int n = builders::CubeSphereSideFor(static_cast<int>(state.range(0)));
    RunUnfold(state, builders::MakeCubeSphere(n));
}

void BM_UnfoldNoisySphere(benchmark::State& state) {
    const int n = builders::CubeSphereSideFor(static_cast<int>(state.range(0)));
    RunUnfold(state, builders::MakeNoisySphere(n, 0.25, 5));
}

void BM_UnfoldTorus(benchmark::State& state) {
    RunUnfold(state, TorusOfAbout(state.range(0)));
}

}  // namespace

// Face counts of the unfold runs, and of the join-only runs.
void UnfoldSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void JoinSizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_UnfoldSphere)->Apply(UnfoldSizes);
BENCHMARK(BM_UnfoldNoisySphere)->Apply(UnfoldSizes);
BENCHMARK(BM_UnfoldTorus)->Apply(UnfoldSizes);
BENCHMARK(BM_JoinsNoisySphere)->Apply(JoinSizes);
BENCHMARK(BM_JoinsTorus)->Apply(JoinSizes);

BENCHMARK_MAIN();
