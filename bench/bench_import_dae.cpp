// COLLADA import speed on generated files: a wavy grid of N triangles
// (25k to 200k), written as one "triangles" element, and as 100 elements
// over the same positions (where the format's own reading copies the
// position list once per element). The time per triangle should stay flat
// (the fitted complexity is reported as O(N)). For contrast, the quadratic
// literal reading on small sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/document/Document.h"
#include "bench/BenchTempFolder.h"
#include "core/model/Model.h"
#include "io/LoaderDAE.h"

namespace {

namespace fs = std::filesystem;

class DaeFiles {
  public:
    // About `triangles` triangles of a grid, split over `elements` elements.
    const std::string& Grid(long triangles, int elements) {
        const std::string key = std::to_string(triangles) + "-" + std::to_string(elements);
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        const long side = static_cast<long>(std::sqrt(triangles / 2.0));
        const long quads = side * side;
        const std::string path = folder_.File("grid" + key + ".dae");
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">\n"
                     "<library_geometries><geometry id=\"grid\"><mesh>\n"
                     "<source id=\"pos\"><float_array id=\"pos-a\" count=\"%ld\">",
                     (side + 1) * (side + 1) * 3);
        for (long i = 0; i <= side; ++i)
            for (long j = 0; j <= side; ++j)
                std::fprintf(f, "%.5f %.5f %.5f ", i * 0.01, j * 0.01,
                             0.05 * std::sin(i * 0.1) * std::cos(j * 0.1));
        std::fprintf(f, "</float_array></source>\n<vertices id=\"vtx\"><input "
                        "semantic=\"POSITION\" source=\"#pos\"/></vertices>\n");
        const long perElement = (quads + elements - 1) / elements;
        for (long q = 0; q < quads; q += perElement) {
            const long n = std::min(perElement, quads - q);
            std::fprintf(f, "<triangles count=\"%ld\"><input semantic=\"VERTEX\" source=\"#vtx\" "
                            "offset=\"0\"/><p>", 2 * n);
            for (long k = q; k < q + n; ++k) {
                const long i = k / side, j = k % side;
                const long a = i * (side + 1) + j, b = a + side + 1;
                std::fprintf(f, "%ld %ld %ld %ld %ld %ld ", a, b, b + 1, a, b + 1, a + 1);
            }
            std::fprintf(f, "</p></triangles>\n");
        }
        std::fprintf(f, "</mesh></geometry></library_geometries>\n<library_visual_scenes>"
                        "<visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#grid\"/>"
                        "</node></visual_scene></library_visual_scenes>\n</COLLADA>\n");
        std::fclose(f);
        return files_[key] = path;
    }

  private:
    BenchTempFolder folder_;
    std::map<std::string, std::string> files_;
};

DaeFiles& Files() {
    static DaeFiles files;
    return files;
}

void RunImport(benchmark::State& state, int elements, bool literal) {
    const std::string& path = Files().Grid(state.range(0), elements);
    size_t faces = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<PMdoc>();
        doc->NewModel();
        doc->path = path;
        LoaderDAE loader(path, doc->model.get());
        loader.SetLiteralReading(literal);
        if (loader.Read() != 0) state.SkipWithError("import failed");
        faces = doc->model->objects.empty() ? 0 : doc->model->objects[0]->faces.size();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(faces);
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.SetComplexityN(static_cast<int64_t>(faces));
}

void BM_ImportDAE(benchmark::State& state) {
    RunImport(state, 1, false);
}
BENCHMARK(BM_ImportDAE)
    ->RangeMultiplier(2)
    ->Range(25000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ImportDAE_100Elements(benchmark::State& state) {
    RunImport(state, 100, false);
}
BENCHMARK(BM_ImportDAE_100Elements)
    ->RangeMultiplier(2)
    ->Range(25000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ImportDAE_Literal(benchmark::State& state) {
    RunImport(state, 1, true);
}
BENCHMARK(BM_ImportDAE_Literal)
    ->RangeMultiplier(2)
    ->Range(2000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

}  // namespace

BENCHMARK_MAIN();
