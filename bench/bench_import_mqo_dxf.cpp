// Import speed of the MQO and DXF readers on generated files.
//
// DXF: wavy grids of 25k to 200k 3DFACE entities on two layers (every
// corner but the grid's border is shared by four faces, so the weld does
// real work). MQO: grids of 62.5k to 500k quads in one object with UV pairs
// and a material. The time per face should stay flat from the smallest file
// to the largest (the fitted complexity is reported as O(N)).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/document/Document.h"
#include "bench/BenchTempFolder.h"
#include "core/model/Model.h"
#include "io/LoaderDXF.h"
#include "io/LoaderMQO.h"

namespace {

namespace fs = std::filesystem;

class GeneratedFiles {
  public:
    // A grid of about n quads as 3DFACE entities, in rows of 500.
    const std::string& Dxf(long n) {
        const std::string key = "dxf" + std::to_string(n);
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        const std::string path = folder_.File(key + ".dxf");
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
        const long nu = 500, nv = n / nu;
        for (long i = 0; i < nv; ++i)
            for (long j = 0; j < nu; ++j) {
                std::fprintf(f, "  0\n3DFACE\n  8\n%s\n 62\n%d\n", i < nv / 2 ? "Lower" : "Upper",
                             int(1 + (i + j) % 7));
                const long ci[4] = {i, i + 1, i + 1, i};
                const long cj[4] = {j, j, j + 1, j + 1};
                for (int c = 0; c < 4; ++c) {
                    const double x = ci[c] * 0.01, y = cj[c] * 0.01;
                    std::fprintf(f, " 1%d\n%.6f\n 2%d\n%.6f\n 3%d\n%.6f\n", c, x, c, y, c,
                                 0.05 * std::sin(ci[c] * 0.1) * std::cos(cj[c] * 0.1));
                }
            }
        std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
        std::fclose(f);
        return files_[key] = path;
    }

    // A grid of about n quads in one object, with UV pairs and a material.
    const std::string& Mqo(long n) {
        const std::string key = "mqo" + std::to_string(n);
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        const std::string path = folder_.File(key + ".mqo");
        FILE* f = std::fopen(path.c_str(), "w");
        const long nu = 500, nv = n / nu;
        std::fprintf(f,
                     "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n"
                     "\t\"mat1\" shader(3) col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600) "
                     "emi(0.000) spc(0.000) power(5.00)\n}\nObject \"grid\" {\n\tvisible 15\n"
                     "\tvertex %ld {\n",
                     (nu + 1) * (nv + 1));
        for (long i = 0; i <= nv; ++i)
            for (long j = 0; j <= nu; ++j)
                std::fprintf(f, "\t\t%.4f %.4f %.4f\n", i * 1.0, j * 1.0,
                             5 * std::sin(i * 0.1) * std::cos(j * 0.1));
        std::fprintf(f, "\t}\n\tface %ld {\n", nu * nv);
        for (long i = 0; i < nv; ++i)
            for (long j = 0; j < nu; ++j) {
                const long a = i * (nu + 1) + j, b = a + nu + 1;
                std::fprintf(f,
                             "\t\t4 V(%ld %ld %ld %ld) M(0) UV(0.00000 0.00000 0.00000 1.00000 "
                             "1.00000 1.00000 1.00000 0.00000)\n",
                             a, b, b + 1, a + 1);
            }
        std::fprintf(f, "\t}\n}\nEof\n");
        std::fclose(f);
        return files_[key] = path;
    }

  private:
    BenchTempFolder folder_;
    std::map<std::string, std::string> files_;
};

GeneratedFiles& Files() {
    static GeneratedFiles files;
    return files;
}

std::unique_ptr<PMdoc> NewDoc(const std::string& path) {
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    return doc;
}

size_t Faces(const Model3D& m) {
    size_t n = 0;
    for (const auto& o : m.objects) n += o->faces.size();
    return n;
}

template <class Load>
void Run(benchmark::State& state, const std::string& path, Load load) {
    const long n = state.range(0);
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = NewDoc(path);
        state.ResumeTiming();
        if (load(path, doc.get()) != 0) state.SkipWithError("import failed");
        faces = Faces(*doc->model);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    // Time per face in nanoseconds: flat when the import is linear.
    state.counters["ns_per_face"] = benchmark::Counter(
        static_cast<double>(n) / 1e9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImportDXF(benchmark::State& state) {
    Run(state, Files().Dxf(state.range(0)), LoadDXF);
}
BENCHMARK(BM_ImportDXF)
    ->Unit(benchmark::kMillisecond)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

void BM_ImportMQO(benchmark::State& state) {
    Run(state, Files().Mqo(state.range(0)), LoadMQO);
}
BENCHMARK(BM_ImportMQO)
    ->Unit(benchmark::kMillisecond)
    ->Arg(62500)
    ->Arg(125000)
    ->Arg(250000)
    ->Arg(500000)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
