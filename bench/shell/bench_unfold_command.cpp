// Timing of the unfold command in the window on a large model: from the
// command to the repainted window, against the core's unfold alone on the
// same model; then saving the work and opening it again from the window.
// The command's time is split into the handler (the core's unfold included)
// and the window's repaint; the 3D view's part of the repaint is its first
// frame timed once more after the command (the development view's paint and
// the rest of the window are what remains).
// Usage: bench_unfold_command [faces]   (run under xvfb-run: with a display the
// X platform and its software OpenGL draw the 3D view; without one the
// offscreen platform draws no 3D view)
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/SaveCommands.h"
#include "app/UnfoldCommands.h"
#include "app/settings/Settings.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/document/Undo.h"
#include "support/ModelBuilders.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/model3d/ModelView.h"

namespace {

double Ms(QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int faces = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    QApplication qapp(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    const int side = builders::CubeSphereSideFor(faces);

    // The core alone, the faster of two runs (the first also warms the
    // allocator, which the window's run then finds warm).
    double coreMs = 1e30;
    size_t parts = 0;
    QElapsedTimer t;
    for (int run = 0; run < 2; ++run) {
        auto alone = builders::MakeCubeSphere(side);
        t.restart();
        builders::Unfold(*alone);
        coreMs = std::min(coreMs, Ms(t));
        parts = alone->development ? alone->development->parts.size() : 0;
    }

    CModelviewerApp app(QStringList{QStringLiteral("folderon3")});
    if (!app.InitInstance()) return 1;
    CMainFrame* frame = app.frame();
    SetCurrentDocument(builders::MakeCubeSphere(side));
    app.document()->UpdateAllViews(kHintFileLoaded);
    frame->unfoldBar()->scaleAuto->setChecked(true);
    QCoreApplication::processEvents();
    frame->repaint();
    const size_t modelFaces = CurrentDocument()->model->GetFaceCount(false);

    // Not findChild: both views are GL widgets without a meta-object of their
    // own, so a qobject_cast cannot tell them apart.
    auto* modelView = dynamic_cast<CModelviewerView*>(frame->modelPane());
    // The core's unfold inside the command, timed in this very run: the
    // handler's own share is what the handler spends beyond it.
    double coreInCommandMs = 0;
    if (shell::UnfoldCommands* u = app.unfoldCommands()) {
        u->unfold = [&coreInCommandMs, core = u->unfold](Model3D* model) {
            QElapsedTimer inner;
            inner.start();
            auto fig = core(model);
            coreInCommandMs = Ms(inner);
            return fig;
        };
    }
    QElapsedTimer step;
    t.restart();
    step.start();
    frame->commands().Execute(cmd::kUnfold);
    const double handlerMs = Ms(step);
    step.restart();
    frame->repaint();
    QCoreApplication::processEvents();
    const double repaintMs = Ms(step);
    const double commandMs = Ms(t);
    // The 3D view's share of that repaint: its first frame after the change
    // once more (the model recorded anew, drawn, read back).
    double modelViewMs = 0;
    if (modelView) {
        modelView->renderer().Invalidate();
        step.restart();
        modelView->grabFramebuffer();
        modelViewMs = Ms(step);
    }
    PMdoc* d = CurrentDocument();
    const size_t windowParts = d->development ? d->development->parts.size() : 0;

    // The handler's own steps after the core's unfold, each once more on the
    // unfolded development, the median of five runs: the model's display
    // positions, the extent update (from the bounds the unfolder left), the first undo
    // snapshot, and the views' handling of the unfolded hint (the repaint it
    // asks for is not in it).
    auto median = [&](const auto& fn) {
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run) {
            step.restart();
            fn();
            ms.push_back(Ms(step));
        }
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    double anglesMs = 0, displayMs = 0, extentMs = 0, snapshotMs = 0, hintMs = 0;
    // Each view's first frame after a change on its own, the median of five:
    // steadier than the one repaint above, for comparing changes to drawing.
    double modelFrameMs = 0, devFrameMs = 0;
    auto* devView = dynamic_cast<CTenkaizuView*>(frame->developmentPane());
    if (d->development && modelView && devView) {
        modelFrameMs = median([&] {
            modelView->renderer().Invalidate();
            modelView->grabFramebuffer();
        });
        devFrameMs = median([&] {
            devView->InvalidateFigure();
            devView->PaintNow();
        });
    }
    if (d->development) {
        anglesMs = median([&] { d->model->ResetFlapAngles(); });
        displayMs = median([&] { UpdateModelDisplayPositions(*d->model); });
        extentMs = median([&] { d->development->UpdateExtent(false); });
        std::vector<std::unique_ptr<DevFigureSnapshot>> snapshots;
        snapshotMs =
            median([&] { snapshots.push_back(std::make_unique<DevFigureSnapshot>(*d, 0)); });
        snapshots.clear();
        hintMs = median([&] { app.document()->UpdateAllViews(kHintUnfolded); });
        QCoreApplication::processEvents();
    }

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("big.kvx"));
    t.restart();
    const bool saved = app.saveCommands()->SaveWorkFileWithBackup(path, false);
    const double saveMs = Ms(t);
    t.restart();
    const bool opened = app.document()->OpenFile(path);
    frame->repaint();
    QCoreApplication::processEvents();
    const double openMs = Ms(t);

    // The core alone once more, now that the program has run too.
    {
        auto alone = builders::MakeCubeSphere(side);
        t.restart();
        builders::Unfold(*alone);
        coreMs = std::min(coreMs, Ms(t));
    }
    std::printf("faces %zu, parts core %zu window %zu\n", modelFaces, parts, windowParts);
    std::printf("core unfold alone      %9.1f ms\n", coreMs);
    // The window's share against the core's unfold of the same run (the
    // machine's load moves both alike); without that timing, against the
    // core alone.
    const double coreShareMs = coreInCommandMs > 0 ? coreInCommandMs : coreMs;
    std::printf("unfold command to drawn %8.1f ms (window share %.1f ms, %.1f%%)\n", commandMs,
                commandMs - coreShareMs, 100.0 * (commandMs - coreShareMs) / commandMs);
    // The development view and the rest of the window: what remains of the
    // repaint.
    const double devViewMs = repaintMs - modelViewMs;
    std::printf(
        "  handler %.1f ms (the core's unfold in it %.1f ms, own share %.1f ms), repaint %.1f ms: "
        "3D view first frame about "
        "%.1f ms, development view and the rest about %.1f ms\n",
        handlerMs, coreInCommandMs, handlerMs - coreInCommandMs, repaintMs, modelViewMs, devViewMs);
    const double withoutDev = commandMs - devViewMs;
    std::printf("  without the development view's paint: %.1f ms (window share %.1f ms, %.1f%%)\n",
                withoutDev, withoutDev - coreShareMs,
                100.0 * (withoutDev - coreShareMs) / withoutDev);
    std::printf(
        "  own steps (median of 5): flap angles %.1f ms, display positions %.1f ms, extent update %.1f ms, undo "
        "snapshot %.1f ms, unfolded hint %.1f ms\n",
        anglesMs, displayMs, extentMs, snapshotMs, hintMs);
    std::printf("  first frames (median of 5): 3D view %.1f ms, development view %.1f ms\n",
                modelFrameMs, devFrameMs);
    std::printf("save from the window   %9.1f ms (%s)\n", saveMs, saved ? "written" : "FAILED");
    std::printf("open from the window   %9.1f ms (%s)\n", openMs, opened ? "opened" : "FAILED");
    app.document()->SetModifiedFlag(false);
    frame->close();
    app.ExitInstance();
    return 0;
}
