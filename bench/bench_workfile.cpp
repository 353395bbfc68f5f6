// Saving and reading the work file of an unfolded model of 10k to 100k faces
// (cube spheres), with the file in the temporary folder. Both directions
// should grow linearly with the model: 100k faces within 2 s each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/WorkFile.h"
#include "tests/support/ModelBuilders.h"

namespace {

// The process id keeps benchmark processes running at the same time off each other's file. Both
// benchmarks here share the path, so each removes the file when it ends.
std::string TempPath() {
    return "/tmp/folderon-bench-" + std::to_string(getpid()) + ".kvx";
}

// The side is derived from the wanted face count, so the sphere may differ a little from it; the
// "faces" counters report the real count.
std::unique_ptr<PMdoc> UnfoldedModel(int faces) {
    auto doc = builders::MakeCubeSphere(builders::CubeSphereSideFor(faces));
    builders::Unfold(*doc);
    return doc;
}

void BM_SaveWorkFile(benchmark::State& state) {
    auto doc = UnfoldedModel(static_cast<int>(state.range(0)));
    const std::string path = TempPath();
    for (auto _ : state) {
        if (SaveWorkFile(path, doc.get(), kWorkFileModeCurrent) != 0) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("save failed");
            break;
        }
    }
    // Measured after the loop, so outside the timing. If the file can't be opened, the size stays
    // 0.
    FILE* f = std::fopen(path.c_str(), "rb");
    long size = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    std::remove(path.c_str());
    state.counters["faces"] = static_cast<double>(doc->model->GetFaceCount(false));
    // Decimal megabytes: 2,500,000 bytes show as 2.5.
    state.counters["MB"] = size / 1e6;
}

void BM_LoadWorkFile(benchmark::State& state) {
    auto doc = UnfoldedModel(static_cast<int>(state.range(0)));
    const std::string path = TempPath();
    SaveWorkFile(path, doc.get(), kWorkFileModeCurrent);
    for (auto _ : state) {
        // Creating the empty document counts towards the load time.
        auto fresh = std::make_unique<PMdoc>();
        fresh->NewModel();
        int version = 0;
        if (LoadWorkFile(path, fresh.get(), 0, &version) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        // Freed here by hand, or the end of the scope would free the loaded model on the clock.
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.counters["faces"] = static_cast<double>(doc->model->GetFaceCount(false));
}

}  // namespace

BENCHMARK(BM_SaveWorkFile)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorkFile)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
