// The unfolder's joins on prisms over one long winding or striped face, and
// whole unfolds of model files. The sides of such a prism join into a strip;
// each cap is then tried beside the strip edge by edge, and the overlap test
// of each try should cost about the sides near the placed part, not the whole
// outline.
//
// Caps (tests/support/ConcaveLoops): a band wound ten times (spiral), a comb
// of n / 4 bars (comb; its bars run along the model's z, the up direction of
// a level face), the same comb turned a quarter (tcomb; bars along x) and a
// random star (star). Prisms are 20 high.
//
// Prints the time of the unfold's three steps (faces laid flat and edges
// weighed, joins, the rest), the development's counts and a hash of it
// (parts and their faces, joins, flaps, refused edges, every 2D position to
// the bit): two builds that unfold alike print the same hash.
//
// Usage: bench_unfold_joins [SHAPE CORNERS ...]
//   (default: spiral, comb, tcomb, star over 5,000 and 20,000 corners, and
//   the spiral over 50,000)
//        bench_unfold_joins --file MODEL ...
//   unfolds model files (as opening them leaves them) with CUnfolder::Unfold,
//   the function to measure under callgrind (--toggle-collect).
// Each run in a process of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "tests/support/ConcaveLoops.h"
#include "tests/support/CorpusModels.h"
#include "tests/support/ModelBuilders.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point& t) {
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - t).count();
    t = now;
    return s;
}

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(T v) {
        Add(&v, sizeof v);
    }
};

// Counts and a hash of the development of the model's visible objects.
void PrintDevelopment(const Model3D& m, const DevFigure& fig) {
    std::map<const ModelFace*, int64_t> faceNo;
    std::map<const ModelHalfEdge*, int64_t> cornerNo;
    for (const auto& obj : m.objects)
        for (const auto& f : obj->faces) {
            faceNo.emplace(f.get(), static_cast<int64_t>(faceNo.size()));
            for (const auto& c : f->corners)
                cornerNo.emplace(c.get(), static_cast<int64_t>(cornerNo.size()));
        }
    Fnv h;
    size_t joins = 0, flaps = 0, refused = 0;
    for (const auto& part : fig.parts) {
        h.Add(part->faces.size());
        for (const ModelFace* f : part->faces) h.Add(faceNo.at(f));
        h.Add(part->bounds.x);
        h.Add(part->bounds.y);
    }
    for (const auto& obj : m.objects) {
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) {
                h.Add(c->joinedTwin ? cornerNo.at(c->joinedTwin) : int64_t{-1});
                h.Add(c->flap.hasFlap);
                h.Add(c->pos2d[0]);
                h.Add(c->pos2d[1]);
                joins += c->joinedTwin ? 1 : 0;
                flaps += c->flap.hasFlap ? 1 : 0;
            }
        for (const auto& e : obj->edges) {
            h.Add(e->visited);
            refused += e->visited ? 1 : 0;
        }
    }
    std::printf("  %zu faces, %zu parts, %zu joins, %zu refused, %zu flaps, hash %016llx\n",
                faceNo.size(), fig.parts.size(), joins / 2, refused, flaps,
                static_cast<unsigned long long>(h.h));
}

std::vector<builders::LoopPoint> Loop(const std::string& shape, int n) {
    if (shape == "spiral") return builders::ThickSpiral(n, 10);
    if (shape == "comb") return builders::Comb(n / 4);
    if (shape == "tcomb") return builders::TurnedQuarter(builders::Comb(n / 4));
    if (shape == "star") return builders::RandomStar(n, 20261214);
    std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
    std::exit(2);
}

int RunPrism(const std::string& shape, int n) {
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    auto doc = builders::MakeLoopPrism(Loop(shape, n), 20);
    builders::PrepareForUnfold(*doc);
    Model3D& m = *doc->model;
    std::printf("%s prism over %d corners\n", shape.c_str(), n);
    std::fflush(stdout);
    CUnfolder u;
    auto t = Clock::now();
    std::vector<ModelEdge*> edges = u.PrepareUnfold(&m);
    const double prepare = Since(t);
    u.JoinAlongEdges(edges);
    const double joins = Since(t);
    u.FinishUnfold(&m);
    const double finish = Since(t);
    std::printf("  prepare %.3f s, joins %.3f s, finish %.3f s\n", prepare, joins, finish);
    PrintDevelopment(m, *u.figure);
    std::fflush(stdout);
    std::_Exit(0);
}

int RunFile(const std::string& path) {
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    auto doc = builders::OpenModelFile(path);
    if (!doc) {
        std::fprintf(stderr, "%s does not read\n", path.c_str());
        return 1;
    }
    builders::PrepareForUnfold(*doc);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    CUnfolder u;
    auto t = Clock::now();
    std::unique_ptr<DevFigure> fig = u.Unfold(doc->model.get());
    const double unfold = Since(t);
    if (!fig) {
        std::fprintf(stderr, "no development\n");
        return 1;
    }
    std::printf("  unfold %.3f s\n", unfold);
    PrintDevelopment(*doc->model, *fig);
    std::fflush(stdout);
    std::_Exit(0);
}

template <class F>
int InChild(F&& run) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) std::_Exit(run());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rc = 0;
    if (argc > 1 && std::strcmp(argv[1], "--file") == 0) {
        for (int i = 2; i < argc; ++i) rc |= InChild([&] { return RunFile(argv[i]); });
        return rc;
    }
    std::vector<std::pair<std::string, int>> runs;
    for (int i = 1; i + 1 < argc; i += 2) runs.emplace_back(argv[i], std::atoi(argv[i + 1]));
    if (runs.empty()) {
        for (const char* shape : {"spiral", "comb", "tcomb", "star"})
            for (int n : {5000, 20000}) runs.emplace_back(shape, n);
        runs.emplace_back("spiral", 50000);
    }
    for (const auto& [shape, n] : runs) rc |= InChild([&] { return RunPrism(shape, n); });
    return rc;
}
