// The whole open sequence of a 3D model file as the open command runs it for
// OBJ and STL: the importer, CleanUpModel, PrepareModel, joining the orphan
// edges and linking the mirror partners. Prints the time of each step and
// the total (median of the runs) for
//   - a binary STL of 1,000,000 facets: a closed torus, symmetric across
//     x = 0, each facet with its own three points, so every edge starts as an
//     orphan and nearly all are joined (target: under 10 s in all);
//   - an OBJ of 500,000 quads: the wavy grid of the import benchmark
//     (target: under 3 s in all).
// Usage: bench_open_sequence [runs [stl|obj]]   (default 3 runs of both)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchModelFiles.h"
#include "bench/BenchTempFolder.h"
#include "core/document/Document.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/edit/OrphanJoin.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPiD = 3.14159265358979323846;

// A torus about the y axis of rows x cols quads, each split into two
// triangles, written as binary STL.
void WriteTorusStl(const std::string& path, int rows, int cols) {
    std::ofstream out(path, std::ios::binary);
    char header[80] = "generated torus";
    out.write(header, sizeof header);
    const int32_t count = 2 * rows * cols;
    out.write(reinterpret_cast<const char*>(&count), 4);
    auto point = [&](int i, int j, float* p) {
        const double u = 2 * kPiD * (i % rows) / rows, v = 2 * kPiD * (j % cols) / cols;
        const double r = 10 + 3 * std::cos(u);
        p[0] = static_cast<float>(r * std::cos(v));
        p[1] = static_cast<float>(3 * std::sin(u));
        p[2] = static_cast<float>(r * std::sin(v));
    };
    auto facet = [&](const float* a, const float* b, const float* c) {
        float data[12] = {0, 0, 0};
        std::copy(a, a + 3, data + 3);
        std::copy(b, b + 3, data + 6);
        std::copy(c, c + 3, data + 9);
        out.write(reinterpret_cast<const char*>(data), sizeof data);
        const uint16_t attr = 0;
        out.write(reinterpret_cast<const char*>(&attr), 2);
    };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            float p00[3], p10[3], p11[3], p01[3];
            point(i, j, p00);
            point(i + 1, j, p10);
            point(i + 1, j + 1, p11);
            point(i, j + 1, p01);
            facet(p00, p01, p11);
            facet(p00, p11, p10);
        }
}

using Clock = std::chrono::steady_clock;

struct Steps {
    double import = 0, cleanUp = 0, prepare = 0, join = 0, mirror = 0;
    double Total() const { return import + cleanUp + prepare + join + mirror; }
};

Steps OpenOnce(const std::string& path, bool stl, int& pairs, size_t& faces) {
    Steps s;
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    auto t = Clock::now();
    auto lap = [&t] {
        const auto now = Clock::now();
        const double d = std::chrono::duration<double>(now - t).count();
        t = now;
        return d;
    };
    const int status = stl ? LoadSTL(path, doc.get()) : LoadOBJ(path, doc.get());
    s.import = lap();
    if (status != 0) {
        std::fprintf(stderr, "import failed: %s\n", path.c_str());
        std::exit(1);
    }
    doc->CleanUpModel(true);
    s.cleanUp = lap();
    doc->PrepareModel();
    s.prepare = lap();
    pairs = JoinAdjacentOrphanEdges(doc->model.get(), false);
    s.join = lap();
    FindMirrorPartnerEdges(doc->model.get());
    s.mirror = lap();
    faces = doc->model->GetFaceCount(false);
    // Freeing is not part of the open sequence.
    doc.release();
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Run(const char* label, const std::string& path, bool stl, int runs, double target) {
    std::vector<Steps> all;
    int pairs = 0;
    size_t faces = 0;
    for (int r = 0; r < runs; ++r) all.push_back(OpenOnce(path, stl, pairs, faces));
    auto med = [&](double Steps::*field) {
        std::vector<double> v;
        for (const auto& s : all) v.push_back(s.*field);
        return Median(v);
    };
    std::vector<double> totals;
    for (const auto& s : all) totals.push_back(s.Total());
    const double total = Median(totals);
    std::printf("%s: %zu faces, %d pairs joined (median of %d runs)\n", label, faces, pairs, runs);
    std::printf(
        "  import %.3f s, clean-up %.3f s, prepare %.3f s, join orphans %.3f s, "
        "mirror partners %.3f s\n",
        med(&Steps::import), med(&Steps::cleanUp), med(&Steps::prepare), med(&Steps::join),
        med(&Steps::mirror));
    std::printf("  total %.3f s (target under %.0f s): %s\n", total, target,
                total < target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The open command's face-count notice would wait for the user.
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    const BenchTempFolder folder;
    const std::string only = argc > 2 ? argv[2] : "";
    const std::string stl = folder.File("torus.stl"), obj = folder.File("grid.obj");
    if (only != "obj") {
        WriteTorusStl(stl, 500, 1000);  // 1,000,000 facets
        Run("STL, 1M facets", stl, true, runs, 10.0);
    }
    if (only != "stl") {
        WriteWavyGridObj(obj, 1000, 500);  // 500,000 quads
        Run("OBJ, 500k quads", obj, false, runs, 3.0);
    }
    return 0;
}
