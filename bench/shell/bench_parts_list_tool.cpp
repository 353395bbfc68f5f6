// Timing of the parts-list tool in the window on a figure of many parts (a
// cube sphere cut along all its edges and unfolded: one part per face): the
// switch to the tool (every shown part selected, the list filled and synced),
// the same switch once more while the tool is on, and a drag over the figure
// in the development view with the tool on (it empties the selection, and
// the list follows); then the list's sync alone.
// Usage: bench_parts_list_tool [faces]   (run under xvfb-run: the drag needs
// the development view, which the offscreen platform does not make; there
// the drag's selection change is made directly instead)
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/App.h"
#include "bench/shell/BenchWindow.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/lists/ListWindows.h"
#include "app/lists/PartsListDialog.h"
#include "app/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"
#include "views/development/widget/DevelopmentView.h"

namespace {

double Ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

int SelectedRows(const QListWidget& list) {
    return static_cast<int>(list.selectedItems().size());
}

}  // namespace

int main(int argc, char** argv) {
    const int faces = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    QApplication qapp(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);

    CModelviewerApp app(QStringList{QStringLiteral("folderon3")});
    if (!app.InitInstance()) return 1;
    CMainFrame* frame = app.frame();
    if (!WaitUntilShown(frame)) return 1;

    SetCurrentDocument(builders::MakeCubeSphere(builders::CubeSphereSideFor(faces), 100.0));
    SetAllEdgesCut(*CurrentDocument()->model);
    app.document()->UpdateAllViews(kHintFileLoaded);
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kUnfold);
    QTest::qWait(50);
    PMdoc* d = CurrentDocument();
    if (!d || !d->development) {
        std::fprintf(stderr, "the unfold made no development\n");
        return 1;
    }
    const size_t parts = d->development->parts.size();
    QListWidget* list = frame->listWindows()->parts()->list();
    frame->commands().Execute(cmd::kToolSelect);
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    frame->commands().Execute(cmd::kToolPartsList);
    QCoreApplication::processEvents();
    const double switchMs = Ms(t);
    const size_t selectedAfterSwitch = d->selection.size();
    const int rowsAfterSwitch = SelectedRows(*list);

    t.restart();
    frame->commands().Execute(cmd::kToolPartsList);
    QCoreApplication::processEvents();
    const double againMs = Ms(t);

    // A drag from the paper beside the figure to its middle.
    auto* view = dynamic_cast<CTenkaizuView*>(frame->developmentPane());
    double dragMs = 0;
    double handledMs = -1;  // the mouse events' handling, without the repaint after them
    const char* how = "the selection change only (no development view)";
    if (view) {
        how = "mouse drag in the development view";
        QWindow* win = frame->windowHandle();
        const DevRect e = d->development->extent;
        const ScreenPoint from = view->core().LayoutToScreen(*d, e.x - 2, e.y - 2);
        const ScreenPoint to = view->core().LayoutToScreen(*d, e.x + e.w / 2, e.y + e.h / 2);
        auto at = [&](int x, int y) { return view->mapTo(frame, QPoint(x, y)); };
        QTest::mouseMove(win, at(from.x, from.y));
        QCoreApplication::processEvents();
        t.restart();
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, at(from.x, from.y));
        for (int k = 1; k <= 4; ++k)
            QTest::mouseMove(
                win, at(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4));
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, at(to.x, to.y));
        handledMs = Ms(t);
        QCoreApplication::processEvents();
        dragMs = Ms(t);
    } else {
        t.restart();
        ClearSelection(d->selection, true);
        app.document()->UpdateAllViews(kHintRedraw);
        QCoreApplication::processEvents();
        dragMs = Ms(t);
    }

    // The list's own share: one sync with every row changing, each way (the
    // median of five; the selection changed beforehand without a sync).
    auto median = [&](const auto& fn) {
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run) ms.push_back(fn());
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    const double syncAllMs = median([&] {
        ClearSelection(d->selection, false);
        for (auto& p : d->development->parts) AddToSelection(d->selection, p.get(), false);
        t.restart();
        SyncPartsListSelection();
        return Ms(t);
    });
    const int rowsAll = SelectedRows(*list);
    const double syncNoneMs = median([&] {
        for (auto& p : d->development->parts)
            if (!p->selected) AddToSelection(d->selection, p.get(), false);
        ClearSelection(d->selection, false);
        t.restart();
        SyncPartsListSelection();
        return Ms(t);
    });

    std::printf("parts %zu\n", parts);
    std::printf("switch to the parts-list tool   %10.1f ms (selected %zu, list rows selected %d)\n",
                switchMs, selectedAfterSwitch, rowsAfterSwitch);
    std::printf("the same switch again           %10.1f ms\n", againMs);
    std::printf("drag over the figure            %10.1f ms (%s; selected after %zu, rows %d)\n",
                dragMs, how, d->selection.size(), SelectedRows(*list));
    if (handledMs >= 0)
        std::printf("  its mouse events handled      %10.1f ms, the repaint after them %.1f ms\n",
                    handledMs, dragMs - handledMs);
    std::printf(
        "the list's sync: every row on   %10.1f ms (rows %d), every row off %.1f ms (rows %d)\n",
        syncAllMs, rowsAll, syncNoneMs, SelectedRows(*list));
    app.document()->SetModifiedFlag(false);
    frame->close();
    app.ExitInstance();
    return 0;
}
