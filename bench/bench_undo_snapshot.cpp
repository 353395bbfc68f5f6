// One development undo snapshot (what every development edit pushes, and the
// unfold command once at its end), on an unfolded cube sphere of 10k and 100k
// faces: making the copy, and making and freeing it. Before any unfold, a
// model edit's entry and an undo with its redo, on a cube sphere of 100k
// faces.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench/BenchDevelopments.h"
#include "core/document/Undo.h"
#include "tests/support/ModelBuilders.h"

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

// A cube sphere before any unfold, with the open's entry.
PMdoc& ModelBeforeUnfold(int faces) {
    static std::map<int, std::unique_ptr<PMdoc>> made;
    auto& doc = made[faces];
    if (!doc) {
        doc = builders::MakeCubeSphere(builders::CubeSphereSideFor(faces), 100.0);
        doc->PushUndoModel();
    }
    return *doc;
}

void BM_ModelEditEntry(benchmark::State& state) {
    PMdoc& doc = ModelBeforeUnfold(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        doc.PushUndoModel();
        state.PauseTiming();
        doc.undoModel.pop_back();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(doc.model->GetFaceCount(false));
}
BENCHMARK(BM_ModelEditEntry)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ModelUndoAndRedo(benchmark::State& state) {
    PMdoc& doc = ModelBeforeUnfold(static_cast<int>(state.range(0)));
    doc.model->objects[0]->vertices[0]->pos[0] += 1;  // an edit to undo
    doc.PushUndoModel();
    for (auto _ : state) {
        doc.Undo();
        doc.Redo();
    }
    doc.undoModel.pop_back();
}
BENCHMARK(BM_ModelUndoAndRedo)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
