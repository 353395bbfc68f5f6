// Deleting many objects of a model: every other object of a model of n
// tetrahedra (4 faces, 6 edges each; each object's edges partnered with the
// next object's), one object at a time against the batch delete. The batch
// should stay linear in the model's size; one at a time costs a pass over the
// whole model per object.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/model/Model.h"

namespace {

std::unique_ptr<Model3D> MakeTetrahedra(int n) {
    auto model = std::make_unique<Model3D>();
    static const int kFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (int i = 0; i < n; ++i) {
        ModelObject* obj = model->AddObject();
        const double x = 3.0 * i;
        ModelVertex* v[4] = {obj->AddVertex(x, 0, 0), obj->AddVertex(x + 1, 0, 0),
                             obj->AddVertex(x, 1, 0), obj->AddVertex(x, 0, 1)};
        for (const auto& f : kFaces) {
            ModelFace* face = obj->AddFace();
            for (int k : f) face->AddCorner(v[k]);
            face->LinkCorners();
        }
        obj->BuildEdges();
    }
    for (int i = 0; i + 1 < n; ++i) {
        auto& a = model->objects[static_cast<size_t>(i)]->edges;
        auto& b = model->objects[static_cast<size_t>(i) + 1]->edges;
        for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
            a[k]->partner = b[k].get();
            b[k]->partner = a[k].get();
        }
    }
    return model;
}

std::vector<ModelObject*> EveryOther(const Model3D& model) {
    std::vector<ModelObject*> doomed;
    for (size_t i = 0; i < model.objects.size(); i += 2) doomed.push_back(model.objects[i].get());
    return doomed;
}

// Times the deletes alone: the model is built and freed outside the clock.
void RunDeletes(benchmark::State& state, bool batch) {
    for (auto _ : state) {
        state.PauseTiming();
        auto model = MakeTetrahedra(static_cast<int>(state.range(0)));
        const std::vector<ModelObject*> doomed = EveryOther(*model);
        state.ResumeTiming();
        if (batch) {
            model->DeleteObjects(doomed);
        } else {
            for (ModelObject* obj : doomed) model->DeleteObject(obj);
        }
        benchmark::DoNotOptimize(model->objects.size());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteObjectsOneByOne(benchmark::State& state) {
    RunDeletes(state, false);
}
BENCHMARK(BM_DeleteObjectsOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeleteObjectsBatch(benchmark::State& state) {
    RunDeletes(state, true);
}
BENCHMARK(BM_DeleteObjectsBatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
