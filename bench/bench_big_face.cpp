// A prism whose two caps are one very large face each, written as OBJ and
// taken through what the window does with it: the open sequence (import,
// clean-up, preparation, orphan join, mirror partners, first undo snapshot),
// the 3D view's first frame, the unfold command's work (the unfolder and the
// steps after it) and the first frames of both views after the unfold. Prints
// the time of each stage and the peak memory, one process per prism.
//
// Caps: a random star (corner k at angle 2 pi k / n and radius
// 100 (1 + 0.3 r), r uniform in [0, 1) from a fixed seed) and a regular
// polygon of radius 100 (a convex cap, for comparison); height 20.
//
// Usage: bench_big_face [star|convex|both [corners ...]]
//   (default: both shapes over 5,000, 50,000 and 100,000 corners). Run under
//   xvfb-run for the views' frames; without a display they are left out.
//        bench_big_face --write FILE star|convex corners
//   writes the prism's OBJ to FILE only (to open it in the program).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchModelFiles.h"
#include "bench/BenchTempFolder.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/MirrorOps.h"
#include "core/edit/OrphanJoin.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "io/LoaderOBJ.h"
#include "tests/support/ModelBuilders.h"

#if FOLDERON_BENCH_GL
#include <QApplication>
#include <QTest>

#include "views/development/widget/DevelopmentView.h"
#include "views/gl/GlSetup.h"
#include "views/model3d/ModelView.h"
#endif

namespace {


using Clock = std::chrono::steady_clock;

struct Lap {
    Clock::time_point t = Clock::now();
    double operator()() {
        const auto now = Clock::now();
        const double d = std::chrono::duration<double>(now - t).count();
        t = now;
        return d;
    }
};

double PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Prints each stage's time (since the last) and the peak memory so far.
struct Stages {
    Lap lap;
    double total = 0;
    void End(const char* name) {
        const double s = lap();
        total += s;
        std::printf("  %-34s %8.3f s   peak %7.1f MB\n", name, s, PeakMb());
        std::fflush(stdout);
    }
};

int RunOne(int argc, char** argv, int n, bool star) {
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    const BenchTempFolder folder;
    const std::string path = folder.File(star ? "star.obj" : "convex.obj");
    WritePrismObj(path, n, star);
    std::printf("%s prism over %d corners\n", star ? "star" : "convex", n);

#if FOLDERON_BENCH_GL
    const bool views = !qEnvironmentVariableIsEmpty("DISPLAY");
    std::unique_ptr<QApplication> app;
    std::unique_ptr<CModelviewerView> modelView;
    std::unique_ptr<CTenkaizuView> devView;
    if (views) {
        viewsgl::PrepareOpenGL();
        app = std::make_unique<QApplication>(argc, argv);
        modelView = std::make_unique<CModelviewerView>();
        modelView->resize(700, 800);
        modelView->show();
        devView = std::make_unique<CTenkaizuView>();
        devView->resize(700, 800);
        devView->show();
        if (!QTest::qWaitForWindowExposed(modelView.get()) ||
            !QTest::qWaitForWindowExposed(devView.get()))
            std::fprintf(stderr, "views never shown\n");
    }
#else
    (void)argc;
    (void)argv;
    const bool views = false;
#endif

    std::printf("  %-34s %8s     peak %7.1f MB\n", "before", "", PeakMb());
    Stages stages;
    // Both views' first frames after an update hint.
    auto drawFrames = [&](int hint, const char* name) {
#if FOLDERON_BENCH_GL
        if (!views) return;
        modelView->OnUpdate(hint);
        devView->OnUpdate(hint);
        modelView->grabFramebuffer();
        devView->PaintNow();
        stages.End(name);
#else
        (void)hint;
        (void)name;
#endif
    };
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    if (LoadOBJ(path, doc.get()) != 0) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    stages.End("open: import");
    doc->CleanUpModel(true);
    stages.End("open: clean-up");
    doc->PrepareModel();
    stages.End("open: prepare");
    JoinAdjacentOrphanEdges(doc->model.get(), false);
    FindMirrorPartnerEdges(doc->model.get());
    stages.End("open: orphan join, mirror partners");
    SetCurrentDocument(std::move(doc));
    PMdoc& d = *CurrentDocument();
    d.PushUndoModel();
    stages.End("open: undo snapshot");
    drawFrames(kHintFileLoaded, "draw: first frames");

    // What the unfold command does.
    Model3D& m = *d.model;
    builders::PrepareForUnfold(d);
    d.ClearUndoModel();
    stages.End("unfold: model brought up to date");
    std::unique_ptr<DevFigure> fig;
    {
        CUnfolder unfolder;
        fig = unfolder.Unfold(&m);
    }
    stages.End("unfold: unfolder");
    if (!fig) {
        std::fprintf(stderr, "no development\n");
        return 1;
    }
    d.SetDevelopment(std::move(fig));
    d.NamePartsAfterObjects();
    UpdateModelDisplayPositions(m);
    d.development->UpdateExtent(false);
    d.PushUndoDevelopment(0);
    stages.End("unfold: display, extent, undo");
    drawFrames(kHintUnfolded, "draw: frames after the unfold");
    size_t flaps = 0;
    for (const auto& obj : m.objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) flaps += !c->joinedTwin && c->flap.hasFlap ? 1 : 0;
    std::printf("  total %.3f s%s; %zu faces, %zu parts, %zu flaps\n", stages.total,
                views ? "" : " (no display: views not drawn)", m.GetFaceCount(false),
                d.development->parts.size(), flaps);
    std::fflush(stdout);
#if FOLDERON_BENCH_GL
    devView.reset();
    modelView.reset();
#endif
    // Freeing is not part of the work.
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        WritePrismObj(argv[2], std::atoi(argv[4]), std::strcmp(argv[3], "star") == 0);
        return 0;
    }
    std::string shape = argc > 1 ? argv[1] : "both";
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {5000, 50000, 100000};
    std::vector<bool> stars;
    if (shape != "star") stars.push_back(false);
    if (shape != "convex") stars.push_back(true);
    int rc = 0;
    // Each prism in a process of its own, so that the peak memory is its own.
    for (bool star : stars)
        for (int n : sizes) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) return RunOne(1, argv, n, star);
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
        }
    return rc;
}
