// COLLADA import speed on generated files: a wavy grid of N triangles
// (25k to 200k), written as one "triangles" element, and as 100 elements
// over the same positions (where the format's own reading copies the
// position list once per element). The time per triangle should stay flat
// (the fitted complexity is reported as O(N)). For contrast, the quadratic
// literal reading on small sizes.
//
// Against assimp (`assimp info FILE -r`, its own "import took" figure) on the
// 200k-triangle grid in the same run: our reader should take at most 2 times
// its raw import, and the open with the post-load passes (CleanUpModel,
// PrepareModel) at most 4 times. The ratios are reported as counters; without
// assimp only our times are reported. BM_RecordsFloor makes the same records
// (100k vertices, 200k faces of three corners) without any file: the part of
// the reader's time that the model's records take whatever the reader does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTempFolder.h"
#include "core/document/Document.h"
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
        // The accessor and the scene element make it a document other
        // importers read too.
        std::fprintf(f,
                     "</float_array><technique_common><accessor source=\"#pos-a\" count=\"%ld\" "
                     "stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
                     "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor>"
                     "</technique_common></source>\n<vertices id=\"vtx\"><input "
                     "semantic=\"POSITION\" source=\"#pos\"/></vertices>\n",
                     (side + 1) * (side + 1));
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
        std::fprintf(
            f,
            "</mesh></geometry></library_geometries>\n<library_visual_scenes>"
            "<visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#grid\"/>"
            "</node></visual_scene></library_visual_scenes>\n<scene><instance_visual_scene "
            "url=\"#s\"/></scene>\n</COLLADA>\n");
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

// assimp's own measure of its raw import of the file, in seconds; negative
// when assimp is missing or said nothing of it.
double AssimpImportSeconds(const std::string& path) {
    const std::string cmd = "assimp info '" + path + "' -r 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double seconds = -1;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        double s;
        if (std::sscanf(line, " import took approx. %lf seconds", &s) == 1) seconds = s;
    }
    pclose(p);
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// range(0): 0 the reader alone, 1 the reader and the post-load passes.
void BM_ImportDAE_AgainstAssimp(benchmark::State& state) {
    const bool postLoad = state.range(0) != 0;
    const std::string& path = Files().Grid(200000, 1);
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        auto doc = std::make_unique<PMdoc>();
        doc->NewModel();
        doc->path = path;
        const auto start = std::chrono::steady_clock::now();
        LoaderDAE loader(path, doc->model.get());
        if (loader.Read() != 0) {
            state.SkipWithError("import failed");
            break;
        }
        if (postLoad) {
            doc->CleanUpModel(false);
            doc->PrepareModel();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        state.PauseTiming();
        doc.reset();
        const double assimp = AssimpImportSeconds(path);
        if (assimp > 0) theirs.push_back(assimp);
        state.ResumeTiming();
    }
    state.counters["ours_median_ms"] = Median(ours) * 1000;
    if (!theirs.empty()) {
        state.counters["assimp_median_ms"] = Median(theirs) * 1000;
        state.counters["ratio"] = Median(ours) / Median(theirs);
        state.counters["goal"] = postLoad ? 4 : 2;
    }
}
BENCHMARK(BM_ImportDAE_AgainstAssimp)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_RecordsFloor(benchmark::State& state) {
    for (auto _ : state) {
        auto obj = std::make_unique<ModelObject>(nullptr);
        std::vector<ModelVertex*> v;
        v.reserve(100000);
        for (int i = 0; i < 100000; ++i) v.push_back(obj->AddVertex(i, i, 0));
        for (int i = 0; i < 200000; ++i) {
            ModelFace* f = obj->AddFace();
            f->corners.reserve(3);
            for (int c = 0; c < 3; ++c) f->AddCorner(v[(i + c) % 100000]);
        }
        state.PauseTiming();
        obj.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordsFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
