// The searches that pair model records lying near each other in 3D, each on
// a model large enough that its cell grid carries the work:
//   - mirror partners with every key window searched through the grid (the
//     walk limit set to 0), on tori of 30k to 300k quads;
//   - the orphan edge join of a sheet whose quads each have their own four
//     corner points (every edge starts as an orphan), 10k to 250k quads;
//   - the reload match of the face centres of a cube sphere against its
//     unfolded twin, 10k to 100k faces.
// The time per face should stay nearly flat as the model grows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/Document.h"
#include "core/edit/MirrorOps.h"
#include "core/edit/OrphanJoin.h"
#include "core/model/Model.h"
#include "core/unfold/Reunfold.h"
#include "tests/support/ModelBuilders.h"

namespace {

void PerFace(benchmark::State& state, double faces) {
    state.counters["faces"] = faces;
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MirrorPartnersGrid(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto doc = builders::MakeTorus(rows, 1000);
    Model3D& model = *doc->model;
    const int64_t old = mirror_detail::SetWalkLimit(0);
    size_t paired = 0;
    for (auto _ : state) {
        FindMirrorPartnerEdges(&model);
        state.PauseTiming();
        paired = 0;
        for (const auto& e : model.objects[0]->edges) paired += e->partner != nullptr;
        state.ResumeTiming();
    }
    mirror_detail::SetWalkLimit(old);
    state.counters["paired"] = static_cast<double>(paired);
    PerFace(state, static_cast<double>(model.objects[0]->faces.size()));
}
BENCHMARK(BM_MirrorPartnersGrid)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// n x n quads, each on its own four points.
std::unique_ptr<PMdoc> LooseSheet(int n) {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::vector<int>> faces;
    pts.reserve(static_cast<size_t>(4) * n * n);
    faces.reserve(static_cast<size_t>(n) * n);
    auto p = [](int i, int j) -> std::array<double, 3> {
        return {i * 1.0, j * 1.0, 0.1 * ((i * 7 + j * 3) % 5)};
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int at = static_cast<int>(pts.size());
            for (const auto& q : {p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1)})
                pts.push_back(q);
            faces.push_back({at, at + 1, at + 2, at + 3});
        }
    return builders::MakeFromFaces(pts, faces);
}

void BM_OrphanJoin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = LooseSheet(n);
        state.ResumeTiming();
        pairs = JoinAdjacentOrphanEdges(doc->model.get(), false);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pairs"] = pairs;
    PerFace(state, static_cast<double>(n) * n);
}
BENCHMARK(BM_OrphanJoin)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ReloadMatch(benchmark::State& state) {
    const int side = builders::CubeSphereSideFor(static_cast<int>(state.range(0)));
    // The same model read again: every face finds its old self.
    auto old = builders::MakeCubeSphere(side);
    auto fresh = builders::MakeCubeSphere(side);
    if (!builders::Unfold(*old)) {
        state.SkipWithError("unfold failed");
        return;
    }
    const double tol = old->model->size * 1e-10;
    size_t matched = 0;
    for (auto _ : state) matched = MatchFacesAfterReload(*fresh->model, *old->model, tol);
    state.counters["matched"] = static_cast<double>(matched);
    PerFace(state, static_cast<double>(fresh->model->objects[0]->faces.size()));
}
BENCHMARK(BM_ReloadMatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
