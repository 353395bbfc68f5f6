// The unfolding of fans: n triangles round one vertex, all of whose sides
// meet at that vertex and so fall into one cell of the overlap test's grid.
// A flat disc of thin triangles (every edge flat, joined in list order) and a
// helicoid fan (the rim climbs round the axis for many turns, so the joined
// fan winds over itself and many joins are refused). The time per face
// should stay nearly flat as n grows (4 times the faces in at most about 6
// times the time). The flat disc stops at 24,000 triangles: the builder
// gives no faces for a disc of 48,000.
//
// Closing close corners alone on a fan laid by hand: n triangles round one
// vertex in one part, every side between two of them a cut whose two sides
// lie on each other. Each closing there moves every corner joined round the
// vertex so far, so the moves themselves grow with the square of n; the
// checks of each closing should add no more than that.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchUnfold.h"
#include "core/document/Document.h"
#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "tests/support/ModelBuilders.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// n triangles round the apex (vertex 0); rim point k at angle k x turn.
// climb: height gained per rim point (0 for a flat disc).
std::unique_ptr<PMdoc> MakeFan(int n, double turn, double climb, bool closed) {
    std::vector<std::array<double, 3>> v{{0, 0, 0}};
    const int rim = closed ? n : n + 1;
    for (int k = 0; k < rim; ++k)
        v.push_back({10 * std::cos(k * turn), climb * k, 10 * std::sin(k * turn)});
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < n; ++k) faces.push_back({0, 1 + (k + 1) % rim, 1 + k});
    return builders::MakeFromFaces(v, faces);
}

void RunUnfold(benchmark::State& state, std::unique_ptr<PMdoc> doc) {
    TimeUnfolds(state, *doc);
}

// A closed flat disc: the angles at the apex sum to a full turn.
void BM_UnfoldFlatFan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RunUnfold(state, MakeFan(n, 2 * kPi / n, 0, true));
}

// 64 triangles a turn, rising a tenth of the radius a turn.
void BM_UnfoldHelicoidFan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RunUnfold(state, MakeFan(n, 2 * kPi / 64, 1.0 / 64, false));
}

// A flat disc as above, every face in one part where it lies in the model
// (x, -z), with no joins.
std::unique_ptr<PMdoc> LaidFan(int n, TKpart*& part) {
    auto doc = MakeFan(n, 2 * kPi / n, 0, true);
    ModelObject* obj = doc->model->objects.at(0).get();
    auto fig = std::make_unique<DevFigure>(doc.get());
    fig->parts.push_back(std::make_unique<TKpart>(fig.get(), obj));
    part = fig->parts.back().get();
    for (const auto& f : obj->faces) {
        part->faces.push_back(f.get());
        f->part = part;
        for (const auto& k : f->corners) {
            k->pos2d[0] = k->vertex->pos[0];
            k->pos2d[1] = -k->vertex->pos[2];
        }
    }
    fig->CreateOutlineRecords();
    doc->SetDevelopment(std::move(fig));
    return doc;
}

void BM_CloseLaidFan(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    size_t open = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TKpart* part = nullptr;
        auto doc = LaidFan(n, part);
        state.ResumeTiming();
        JoinCloseCorners(*part, 0.01);
        state.PauseTiming();
        open = 0;
        for (const auto& f : part->faces)
            for (const auto& k : f->corners) open += k->twin && !k->joinedTwin;
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = n;
    state.counters["open_sides"] = static_cast<double>(open);
}

}  // namespace

BENCHMARK(BM_UnfoldFlatFan)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 14)
    ->Arg(3000)
    ->Arg(12000)
    ->Arg(24000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_UnfoldHelicoidFan)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_CloseLaidFan)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
