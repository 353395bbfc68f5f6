// The post-load passes on generated closed meshes: CleanUpModel(false) and
// PrepareModel on tori of about 10k, 100k and 1M quads. The counter
// "time_per_face" should grow by no more than a factor of two from the
// smallest to the largest mesh.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/document/Document.h"
#include "core/model/Model.h"

namespace {

// A torus of nu x nv quads on nu x nv shared vertices: closed, every edge
// between two faces, no degenerate face.
std::unique_ptr<PMdoc> MakeTorus(int nu, int nv) {
    auto doc = std::make_unique<PMdoc>();
    ModelObject* obj = doc->NewModel().AddObject();
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kMajor = 3.0, kMinor = 1.0;
    obj->vertices.reserve(static_cast<size_t>(nu) * nv);
    obj->faces.reserve(static_cast<size_t>(nu) * nv);
    std::vector<ModelVertex*> v(static_cast<size_t>(nu) * nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double a = kTwoPi * i / nu, b = kTwoPi * j / nv;
            const double ring = kMajor + kMinor * std::cos(b);
            v[static_cast<size_t>(i) * nv + j] =
                obj->AddVertex(ring * std::cos(a), ring * std::sin(a), kMinor * std::sin(b));
        }
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i % nu) * nv + j % nv]; };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            ModelFace* f = obj->AddFace();
            f->corners.reserve(4);
            f->AddCorner(at(i, j));
            f->AddCorner(at(i + 1, j));
            f->AddCorner(at(i + 1, j + 1));
            f->AddCorner(at(i, j + 1));
        }
    return doc;
}

void BM_CleanUpAndPrepare(benchmark::State& state) {
    const int nu = static_cast<int>(state.range(0));
    const int nv = static_cast<int>(state.range(1));
    const double faces = static_cast<double>(nu) * nv;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = MakeTorus(nu, nv);
        state.ResumeTiming();
        doc->CleanUpModel(false);
        doc->PrepareModel();
        benchmark::DoNotOptimize(doc->model->objects[0]->edges.size());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CleanUpAndPrepare)
    ->Args({100, 100})    // 10,000 faces
    ->Args({400, 250})    // 100,000 faces
    ->Args({1000, 1000})  // 1,000,000 faces
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(1.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // FOLDERON_BENCH_RETAINED_HEAP keeps freed memory, large blocks included,
    // in the process, so that iterations reuse pages that earlier ones
    // touched. Some virtual machines make fresh pages dearer than the work;
    // this separates that cost from ours. By default the program's own
    // allocator settings are measured.
    if (getenv("FOLDERON_BENCH_RETAINED_HEAP")) {
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_MAX, 0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
