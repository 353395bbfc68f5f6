// Topology build on generated closed meshes: a torus grid of quads, or of
// triangles (each grid cell split in two), at 10k, 100k and 1M faces. Times
// the post-load passes that depend on the face count: edges with their twins,
// fold geometry, vertex corner lists, bounds and corner shades. The per-face
// time should stay flat as the model grows (hashing, no pairwise search).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/model/Model.h"

namespace {

// A torus of rows x cols cells; every side is shared by exactly two faces.
std::unique_ptr<Model3D> MakeTorus(int rows, int cols, bool triangles) {
    auto model = std::make_unique<Model3D>();
    ModelObject* obj = model->AddObject();
    const double R = 10.0, r = 3.0;
    obj->vertices.reserve(static_cast<size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i) {
        const double a = 2 * kPi * i / rows;
        for (int j = 0; j < cols; ++j) {
            const double b = 2 * kPi * j / cols;
            obj->AddVertex((R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a),
                           r * std::sin(b));
        }
    }
    auto vert = [&](int i, int j) {
        return obj->vertices[static_cast<size_t>((i % rows) * cols + (j % cols))].get();
    };
    obj->faces.reserve(static_cast<size_t>(rows) * cols * (triangles ? 2 : 1));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            ModelVertex* q[4] = {vert(i, j), vert(i + 1, j), vert(i + 1, j + 1), vert(i, j + 1)};
            if (triangles) {
                static const int kSplit[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto& t : kSplit) {
                    ModelFace* f = obj->AddFace();
                    for (int k : t) f->AddCorner(q[k]);
                }
            } else {
                ModelFace* f = obj->AddFace();
                for (ModelVertex* v : q) f->AddCorner(v);
            }
        }
    }
    for (const auto& f : obj->faces) {
        f->LinkCorners();
        f->ComputeNormal();
    }
    return model;
}

// Touches a buffer larger than the last-level cache, so that the model's
// records are no longer cached when the passes start.
void EvictCaches() {
    static std::vector<char> junk(128u << 20);
    for (size_t i = 0; i < junk.size(); i += 64) junk[i] = static_cast<char>(junk[i] + 1);
    benchmark::DoNotOptimize(junk.data());
}

void BM_TopologyBuild(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    const bool triangles = state.range(1) != 0;
    // cold: caches evicted before the passes. Without it a small model is
    // still cached from its making, as a model is after its import.
    const bool cold = state.range(2) != 0;
    const int cells = triangles ? faces / 2 : faces;
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells))));
    size_t faceCount = 0;
    bool closed = true;
    auto passes = [](Model3D& model) {
        model.objects[0]->BuildEdges();
        model.UpdateEdgeGeometry();
        model.RebuildVertexCornerLists();
        model.ComputeBounds();
        model.ComputeCornerShades();
    };
    // Warm-up: afterwards the process holds the memory a model of this size
    // needs (see main), so the timed passes do not pay for first-touch page
    // faults, whose cost varies wildly between machines.
    passes(*MakeTorus(side, side, triangles));
    // Every iteration builds on a fresh model, as after an import; making the
    // model is not timed.
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Model3D> model = MakeTorus(side, side, triangles);
        ModelObject* obj = model->objects[0].get();
        faceCount = obj->faces.size();
        if (cold) EvictCaches();
        state.ResumeTiming();
        passes(*model);
        benchmark::DoNotOptimize(obj->edges.data());
        state.PauseTiming();
        closed = closed && obj->edges.size() * 2 == faceCount * (triangles ? 3 : 4);
        model.reset();
        state.ResumeTiming();
    }
    if (!closed) state.SkipWithError("mesh is not closed");
    state.counters["faces"] = static_cast<double>(faceCount);
    // Seconds per face (printed with an SI prefix, e.g. 400n).
    state.counters["per_face"] = benchmark::Counter(
        static_cast<double>(faceCount),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TopologyBuild)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"faces", "tri", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process, so that every iteration and every size
    // runs on memory the process already holds: otherwise the first touch of
    // fresh pages (slow on virtual machines) dominates the large sizes only.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
