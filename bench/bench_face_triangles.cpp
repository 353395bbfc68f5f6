// The triangles of one large concave face (FaceTriangles): a thick spiral, a
// random star, a comb and a Koch snowflake (a coastline) of many corners.
// BM_Triangulate times a first call: one corner is nudged by one unit in the
// last place before each call, so that nothing computed for the face before
// can be reused. The time should grow about as n log n (4 times the corners
// in at most about 6 times the time). BM_TriangulateAgain times the calls
// that follow on the unchanged face, as a view makes at every draw.
// BM_ModelFaces times the calls for every face of a model of the faces most
// models have: triangles (a cube sphere; shape 0), and faces with a
// corner in line with its neighbours (shape 1), with
// FaceTriangles (way 0) and with FaceTrianglesToDraw (way 1).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/document/Document.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "tests/support/ConcaveLoops.h"
#include "tests/support/ModelBuilders.h"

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

// A sheet of n x n squares, each with a corner in the middle of its bottom
// side as well (a T-junction on the top side of the square below).
std::unique_ptr<PMdoc> InLineSheet(int n) {
    std::vector<std::array<double, 3>> v;
    auto at = [n](int x2, int y) { return y * (2 * n + 1) + x2; };  // x2: half units
    for (int y = 0; y <= n; ++y)
        for (int x2 = 0; x2 <= 2 * n; ++x2) v.push_back({x2 / 2.0, double(y), 0});
    std::vector<std::vector<int>> faces;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            faces.push_back({at(2 * x, y), at(2 * x + 1, y), at(2 * x + 2, y), at(2 * x + 2, y + 1), at(2 * x, y + 1)});
    return builders::MakeFromFaces(v, faces);
}

void BM_ModelFaces(benchmark::State& state) {
    auto doc = state.range(0) == 0 ? builders::MakeCubeSphere(100) : InLineSheet(240);
    std::vector<const ModelFace*> faces;
    for (const auto& obj : doc->model->objects)
        for (const auto& f : obj->faces) faces.push_back(f.get());
    std::vector<CornerTriangle> tris;
    for (auto _ : state) {
        for (const ModelFace* f : faces) {
            tris.resize(f->corners.size() - 2);
            if (state.range(1) == 0) FaceTriangles(*f, tris.data());
            else FaceTrianglesToDraw(*f, tris.data());
            benchmark::DoNotOptimize(tris.data());
        }
    }
    state.counters["faces"] = static_cast<double>(faces.size());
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
BENCHMARK(BM_ModelFaces)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"shape", "way"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
