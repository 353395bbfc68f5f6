// A model of many small objects in the window, as a user meets it: an OBJ
// with an "o" line before each of its triangles, against the same triangles
// in one object; then what the user does next with it: the object list
// (shown, all deselected, all selected, one row clicked off), the unfold,
// the automatic layout, saving the work file and opening it again. Each step
// is timed from the command to the repainted window.
// Then, in separate runs, the open's own steps without the window, and the
// peak memory of an open of an OBJ whose groups have no faces.
// Usage: bench_many_objects [objects]          (default 20000; run under
//          xvfb-run: with a display the 3D view is drawn)
//        bench_many_objects --steps [objects]  (the open's steps, headless:
//          the reader, the clean-up, the preparation, joining orphan edges
//          and finding mirror partners, an object each against one object)
//        bench_many_objects --groups [groups]  (default 10,000,000 empty "g"
//          lines and one face: the open's peak memory, headless)
//        bench_many_objects --memory [objects...]  (default 100000 300000:
//          for each count, in a process of its own, the peak memory of the
//          open without the window (reader, clean-up, preparation) and in the
//          window (the open command, the object list shown, the 3D view
//          drawn; also the peak before the first frame), and the time from
//          the open command to the drawn window)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QAbstractItemView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppFakes.h"
#include "app/App.h"
#include "bench/shell/BenchWindow.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/SaveCommands.h"
#include "app/UnfoldCommands.h"
#include "app/lists/ListWindows.h"
#include "app/lists/ObjectListDialog.h"
#include "app/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/edit/MirrorOps.h"
#include "core/edit/OrphanJoin.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "io/LoaderOBJ.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/model3d/ModelView.h"

namespace {

double Ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// The process's resident memory now (VmRSS) or at its peak (VmHWM), in KB.
long StatusKB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n + 1);
    }
    std::fclose(f);
    return kb;
}

long PeakKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// `count` triangles in a square grid, 1.5 apart, none touching another: each
// after an "o" line of its own, or all in one object.
void WriteTriangles(const std::string& path, int count, bool objectEach) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::exit(1);
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int i = 0; i < count; ++i) {
        const double x = (i % side) * 1.5, y = (i / side) * 1.5;
        if (objectEach) std::fprintf(f, "o obj%d\n", i);
        else if (i == 0) std::fprintf(f, "o one\n");
        std::fprintf(f, "v %g %g 0\nv %g %g 0\nv %g %g 0.5\nf -3 -2 -1\n", x, y, x + 1, y, x,
                     y + 1);
    }
    std::fclose(f);
}

// The open of an OBJ of `groups` "g" lines and one triangle: the reader and
// the open's passes, as the open command runs them.
int EmptyGroups(long groups) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("groups.obj")).toStdString();
    {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return 1;
        for (long i = 0; i < groups; ++i) std::fputs("g\n", f);
        std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", f);
        std::fclose(f);
    }
    const long before = PeakKB();
    QElapsedTimer t;
    t.start();
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    const int status = LoadOBJ(path, doc.get());
    doc->CleanUpModel(true);
    doc->PrepareModel();
    std::printf("%ld empty groups and one face: status %d, %zu objects, %.1f ms, peak %ld MB "
                "(%ld MB before the open)\n",
                groups, status, doc->model->objects.size(), Ms(t), PeakKB() / 1024,
                before / 1024);
    return 0;
}

// The open's steps on `path` as the open command runs them for an OBJ.
void OpenSteps(const char* label, const std::string& path) {
    QElapsedTimer t;
    t.start();
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    auto lap = [&t] {
        const double ms = Ms(t);
        t.restart();
        return ms;
    };
    LoadOBJ(path, doc.get());
    const double read = lap();
    doc->CleanUpModel(true);
    const double cleanUp = lap();
    doc->PrepareModel();
    const double prepare = lap();
    JoinAdjacentOrphanEdges(doc->model.get(), false);
    const double join = lap();
    FindMirrorPartnerEdges(doc->model.get());
    const double mirror = lap();
    std::printf("%-18s read %7.1f, clean-up %7.1f, prepare %7.1f, join %7.1f, mirror %7.1f: "
                "%8.1f ms (%zu objects)\n",
                label, read, cleanUp, prepare, join, mirror,
                read + cleanUp + prepare + join + mirror, doc->model->objects.size());
}

int Steps(int objects) {
    QTemporaryDir dir;
    const std::string many = dir.filePath(QStringLiteral("many.obj")).toStdString();
    const std::string one = dir.filePath(QStringLiteral("one.obj")).toStdString();
    WriteTriangles(many, objects, true);
    WriteTriangles(one, objects, false);
    options().bDispFirstFaceNumCheckAlartDialog = 0;  // the notice would wait
    std::printf("%d triangles\n", objects);
    OpenSteps("one object", one);
    OpenSteps("an object each", many);
    return 0;
}

// The open without the window, as OpenSteps runs it: its peak memory.
int OpenMemory(int objects) {
    QTemporaryDir dir;
    const std::string many = dir.filePath(QStringLiteral("many.obj")).toStdString();
    WriteTriangles(many, objects, true);
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    const long before = StatusKB("VmHWM:");
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = many;
    LoadOBJ(many, doc.get());
    doc->CleanUpModel(true);
    doc->PrepareModel();
    std::printf("%8d objects, no window: peak %5ld MB (%ld MB before), %5ld MB after the open\n",
                objects, StatusKB("VmHWM:") / 1024, before / 1024, StatusKB("VmRSS:") / 1024);
    return 0;
}

// Runs this program with `args` in a process of its own (peaks apart).
int RunSelf(const char* self, const std::vector<std::string>& args) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--groups") {
        return EmptyGroups(argc > 2 ? std::atol(argv[2]) : 10000000L);
    }
    if (argc > 1 && std::string(argv[1]) == "--memory") {
        std::vector<std::string> counts;
        for (int i = 2; i < argc; ++i) counts.push_back(argv[i]);
        if (counts.empty()) counts = {"100000", "300000"};
        int failed = 0;
        for (const std::string& n : counts) {
            failed |= RunSelf(argv[0], {"--memory-open", n});
            failed |= RunSelf(argv[0], {"--memory-window", n});
        }
        return failed;
    }
    if (argc > 2 && std::string(argv[1]) == "--memory-open") return OpenMemory(std::atoi(argv[2]));
    const bool windowMemory = argc > 2 && std::string(argv[1]) == "--memory-window";
    if (argc > 1 && std::string(argv[1]) == "--steps") {
        return Steps(argc > 2 ? std::atoi(argv[2]) : 20000);
    }
    const int objects = windowMemory ? std::atoi(argv[2]) : argc > 1 ? std::atoi(argv[1]) : 20000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    QApplication qapp(argc, argv);
    appfakes::Guard guard;  // a fresh profile; message boxes answered by default
    guard.dialogs.script = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    QTemporaryDir dir;
    const QString many = dir.filePath(QStringLiteral("many.obj"));
    const QString one = dir.filePath(QStringLiteral("one.obj"));
    WriteTriangles(many.toStdString(), objects, true);
    WriteTriangles(one.toStdString(), objects, false);

    // The program's progress windows and the core's messages, as main() wires them.
    shell::QtPlatform platform;
    CModelviewerApp app(QStringList{QStringLiteral("folderon3")});
    CMainFrame* frame = StartWindowForOpens(app, platform);
    if (!frame) return 1;

    QElapsedTimer t;
    // From the call to the window drawn and the events handled.
    auto timed = [&](const char* what, const auto& step) {
        t.restart();
        const bool ok = step();
        frame->repaint();
        QCoreApplication::processEvents();
        std::printf("%-40s %10.1f ms%s\n", what, Ms(t), ok ? "" : "  (FAILED)");
        std::fflush(stdout);
        return ok;
    };
    auto open = [&](const QString& path) {
        return [&app, path] {
            app.document()->SetModifiedFlag(false);
            return app.document()->OpenFile(path);
        };
    };
    // The 3D view's frame after its model was recorded anew (the faster of
    // three).
    auto* modelView = dynamic_cast<CModelviewerView*>(frame->modelPane());
    auto modelFrame = [&] {
        if (!modelView) return;
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            modelView->renderer().Invalidate();
            t.restart();
            modelView->grabFramebuffer();
            best = std::min(best, Ms(t));
        }
        std::printf("  3D view's frame %.1f ms\n", best);
    };
    if (windowMemory) {
        // The open as the user starts it, to the window drawn with the object
        // list up.
        CObjectListDialog* list = frame->listWindows()->objects();
        const long before = StatusKB("VmHWM:");
        t.restart();
        const bool ok = open(many)();
        frame->commands().Execute(cmd::kObjectList);
        // The window's own memory, apart from the 3D view's drawing (the GL
        // driver's, whose peak varies from run to run with its threads).
        const long beforeFrame = StatusKB("VmHWM:");
        frame->repaint();
        if (auto* view = dynamic_cast<CModelviewerView*>(frame->modelPane())) view->grabFramebuffer();
        QCoreApplication::processEvents();
        const double ms = Ms(t);
        std::printf("%8d objects, window:    peak %5ld MB (%ld MB before, %ld MB before the first "
                    "frame), %5ld MB after the open, %.1f s to the window%s\n",
                    objects, StatusKB("VmHWM:") / 1024, before / 1024, beforeFrame / 1024,
                    StatusKB("VmRSS:") / 1024, ms / 1000,
                    ok && list->list()->count() == objects ? "" : "  (FAILED)");
        app.document()->SetModifiedFlag(false);
        frame->close();
        app.ExitInstance();
        return ok ? 0 : 1;
    }
    std::printf("%d triangles\n", objects);
    timed("open, one object", open(one));
    modelFrame();
    timed("open, an object each", open(many));
    modelFrame();
    PMdoc* d = CurrentDocument();
    std::printf("  %zu objects\n", d->model->objects.size());

    CObjectListDialog* list = frame->listWindows()->objects();
    auto visible = [&] {
        size_t n = 0;
        for (const auto& o : CurrentDocument()->model->objects) n += o->IsVisible();
        return n;
    };
    timed("object list shown", [&] {
        frame->commands().Execute(cmd::kObjectList);
        return list->list()->selectionModel()->selectedIndexes().size() == objects;
    });
    timed("object list: deselect all", [&] {
        list->OnDeselectAll();
        return visible() == 0;
    });
    timed("object list: select all", [&] {
        list->OnSelectAll();
        return visible() == static_cast<size_t>(objects);
    });
    timed("object list: one row clicked off", [&] {
        QAbstractItemView* l = list->list();
        l->selectionModel()->select(l->model()->index(objects / 2, 0), QItemSelectionModel::Deselect);
        return visible() == static_cast<size_t>(objects - 1);
    });
    list->OnSelectAll();
    timed("unfold", [&] {
        frame->commands().Execute(cmd::kUnfold);
        d = CurrentDocument();
        return d->development && d->development->parts.size() == static_cast<size_t>(objects);
    });
    modelFrame();
    if (auto* devView = dynamic_cast<CTenkaizuView*>(frame->developmentPane())) {
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            devView->InvalidateFigure();
            t.restart();
            devView->PaintNow();
            best = std::min(best, Ms(t));
        }
        std::printf("  development view's frame %.1f ms\n", best);
    }
    timed("parts-list tool", [&] {
        frame->commands().Execute(cmd::kToolPartsList);
        return CurrentDocument()->selection.size() == static_cast<size_t>(objects);
    });
    modelFrame();
    frame->commands().Execute(cmd::kToolSelect);
    timed("object list: deselect all (unfolded)", [&] {
        list->OnDeselectAll();
        return true;
    });
    timed("object list: select all (unfolded)", [&] {
        list->OnSelectAll();
        return true;
    });
    timed("automatic layout", [&] {
        frame->commands().Execute(cmd::kAutoLayout);
        return true;
    });
    const QString work = dir.filePath(QStringLiteral("many.kvx"));
    timed("save", [&] { return app.saveCommands()->SaveWorkFileWithBackup(work, false); });
    timed("open the work file", open(work));
    d = CurrentDocument();
    std::printf("  %zu objects, %zu parts\n", d->model->objects.size(),
                d->development ? d->development->parts.size() : size_t{0});
    app.document()->SetModifiedFlag(false);
    frame->close();
    app.ExitInstance();
    return 0;
}
