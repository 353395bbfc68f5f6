// One face whose corners run round a triangle over and over (f 1 2 3 1 2 3
// ..., three vertices): the time to open that OBJ file and unfold what the
// open leaves, the program's whole sequence, and the time the unfolder takes
// on the face as it was read (no clean-up; a work file could bring one).
// Prints the median of the runs for 40,000 corners by default.
// Target: each well under a second.
// Usage: bench_repeated_corners [runs [corners]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTempFolder.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/MirrorOps.h"
#include "core/edit/OrphanJoin.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "io/LoaderOBJ.h"
#include "tests/support/CubeDevelopment.h"
#include "tests/support/ModelBuilders.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void WriteFile(const std::string& path, int corners) {
    std::ofstream out(path);
    out << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int i = 0; i < corners; ++i) out << ' ' << (i % 3 + 1);
    out << '\n';
}

// Open as the program opens an OBJ file, then unfold what is left.
double OpenAndUnfold(const std::string& path, size_t& faces) {
    const auto t = Clock::now();
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    if (LoadOBJ(path, doc.get()) != 0) {
        std::fprintf(stderr, "import failed: %s\n", path.c_str());
        std::exit(1);
    }
    doc->CleanUpModel(true);
    doc->PrepareModel();
    JoinAdjacentOrphanEdges(doc->model.get(), false);
    FindMirrorPartnerEdges(doc->model.get());
    faces = doc->model->GetFaceCount(false);
    if (!doc->model->objects.empty() && !builders::Unfold(*doc)) {
        std::fprintf(stderr, "unfold cancelled\n");
        std::exit(1);
    }
    const double d = Since(t);
    doc.release();  // freeing is not part of the sequence
    return d;
}

// The unfolder alone on the face as read: corner links, edges and normals
// built, nothing removed.
double UnfoldAsRead(int corners) {
    auto doc = std::make_unique<PMdoc>();
    ModelObject* obj = doc->NewModel().AddObject();
    ModelVertex* v[3] = {obj->AddVertex(0, 0, 0), obj->AddVertex(1, 0, 0),
                         obj->AddVertex(0, 1, 0)};
    ModelFace* f = obj->AddFace();
    for (int i = 0; i < corners; ++i) f->AddCorner(v[i % 3]);
    testdev::BuildTopology(*obj);
    doc->model->ComputeBounds();
    builders::PrepareForUnfold(*doc);
    const auto t = Clock::now();
    if (!builders::UnfoldPrepared(*doc)) {
        std::fprintf(stderr, "unfold cancelled\n");
        std::exit(1);
    }
    const double d = Since(t);
    doc.release();
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int corners = argc > 2 ? std::max(3, std::atoi(argv[2])) : 40000;
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    const BenchTempFolder folder;
    const std::string path = folder.File("repeated.obj");
    WriteFile(path, corners);

    std::vector<double> open, alone;
    size_t faces = 0;
    for (int r = 0; r < runs; ++r) {
        open.push_back(OpenAndUnfold(path, faces));
        alone.push_back(UnfoldAsRead(corners));
    }
    const double o = Median(open), a = Median(alone);
    std::printf("one face of %d repeated corners (median of %d runs)\n", corners, runs);
    std::printf("  open and unfold %.3f s (%zu faces left after the clean-up): %s\n", o, faces,
                o < 1.0 ? "met" : "MISSED");
    std::printf("  unfolder on the face as read %.3f s: %s\n", a, a < 1.0 ? "met" : "MISSED");
    return 0;
}
