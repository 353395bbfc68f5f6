// The triangles of one large concave face (FaceTriangles): a thick spiral, a
// random star, a comb and a Koch snowflake (a coastline) of many corners.
// BM_Triangulate times a first call: one corner is nudged by one unit in the
// last place before each call, so that nothing computed for the face before
// can be reused. The time should grow about as n log n (4 times the corners
// in at most about 6 times the time). BM_TriangulateAgain times the calls
// that follow on the unchanged face, as a view makes at every draw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/model/FaceTriangles.h"
#include "tests/support/ConcaveLoops.h"

namespace {

enum Shape { kSpiral, kStar, kComb, kKoch };

std::vector<builders::LoopPoint> Loop(Shape shape, int size) {
    switch (shape) {
        case kSpiral: return builders::ThickSpiral(size);
        case kStar: return builders::RandomStar(size, 7);
        case kComb: return builders::Comb(size / 4);
        case kKoch: return builders::KochSnowflake(size);
    }
    return {};
}

void BM_Triangulate(benchmark::State& state) {
    builders::LooseFace lf(Loop(static_cast<Shape>(state.range(0)), static_cast<int>(state.range(1))));
    const double x = lf.vertices[0]->pos[0];
    const double nudged = std::nextafter(x, 1e300);
    std::vector<CornerTriangle> tris(lf.face.corners.size() - 2);
    bool odd = false;
    for (auto _ : state) {
        lf.vertices[0]->pos[0] = (odd = !odd) ? nudged : x;
        FaceTriangles(lf.face, tris.data());
        benchmark::DoNotOptimize(tris.data());
    }
    state.counters["corners"] = static_cast<double>(lf.face.corners.size());
}

void BM_TriangulateAgain(benchmark::State& state) {
    builders::LooseFace lf(Loop(static_cast<Shape>(state.range(0)), static_cast<int>(state.range(1))));
    std::vector<CornerTriangle> tris(lf.face.corners.size() - 2);
    FaceTriangles(lf.face, tris.data());
    for (auto _ : state) {
        FaceTriangles(lf.face, tris.data());
        benchmark::DoNotOptimize(tris.data());
    }
    state.counters["corners"] = static_cast<double>(lf.face.corners.size());
}

// {shape, size}: corners for all but the snowflake, whose size is its depth.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {10000, 40000}) b->Args({kSpiral, n});
    for (int n : {10000, 40000, 100000, 160000}) b->Args({kStar, n});
    for (int n : {8, 16, 10000, 40000}) b->Args({kComb, n});
    for (int depth : {6, 7}) b->Args({kKoch, depth});
    b->ArgNames({"shape", "size"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Triangulate)->Apply(Sizes);
BENCHMARK(BM_TriangulateAgain)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
