// The separate-or-join tool in the 3D view of the unfolded spider, through
// the real window: a click on a folded model edge cuts its part in two, a
// click on the same edge joins them again, and Undo brings the cut back; the
// status bar's part count follows each at once.
// FOLDERON_MODEL_SHOTS=folder saves the screen after each step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <cmath>

#include "AppFakes.h"
#include "app/App.h"
#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "views/model3d/ModelView.h"
#include "views/model3d/edit/ModelDevPick.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

void Shot(const char* name) {
    SaveScreenShot("FOLDERON_MODEL_SHOTS", name);
}

// The window point of the middle of the edge as the view shows it (its
// first side's seam when the seams are opened), when that point is well
// inside the view and picks the edge.
bool PointOfEdge(CModelviewerView& view, const Model3D& model, const ModelEdge& e, QPoint& at) {
    const int level = options().iPartsSeparateIndex;
    const double* p = level ? e.a->extra : e.v1->pos;
    const double* q = level ? e.a->next->extra : e.v2->pos;
    GLViewTransform t = view.camera().Snapshot();
    ProjectedPoint m;
    if (!t.ProjectPoint(m, (p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2)) return false;
    at = QPoint(static_cast<int>(std::lround(m.x)), static_cast<int>(std::lround(m.y)));
    if (at.x() < 40 || at.y() < 40 || at.x() > view.width() - 40 || at.y() > view.height() - 40)
        return false;
    return ResolveEdge(&model, PickModelDevEdge(model, t, at.x(), at.y(), level)) == &e;
}

TEST(ModelDevEdit, ClickOnAModelEdgeCutsThenJoinsAndUndoCutsAgain) {
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kUnfold);
    PMdoc& doc = *CurrentDocument();
    ASSERT_TRUE(doc.development);
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kToolSeparateJoin);
    ASSERT_EQ(shell::toolState().devTool, DevTool::SeparateJoin);
    auto* view = dynamic_cast<CModelviewerView*>(frame->modelPane());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->devicePixelRatioF(), 1.0);
    QTest::qWait(50);

    // A fold that shows and picks well.
    const ModelEdge* fold = nullptr;
    QPoint at;
    for (const auto& obj : doc.model->objects) {
        for (const auto& e : obj->edges)
            if (e->b && e->a->joinedTwin && PointOfEdge(*view, *doc.model, *e, at)) {
                fold = e.get();
                break;
            }
        if (fold) break;
    }
    ASSERT_NE(fold, nullptr);
    const size_t parts = doc.development->parts.size();
    const size_t undo = doc.undoDevelopment.size();
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](QPoint p) { return view->mapTo(frame, p); };
    auto clickEdge = [&](const char* shot) {
        ASSERT_TRUE(PointOfEdge(*view, *doc.model, *fold, at));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        QTest::mouseMove(win, inWindow(at + QPoint(0, 30)));
        QTest::qWait(20);
        QTest::mouseMove(win, inWindow(at));
        QTest::qWait(50);
        EXPECT_TRUE(view->pickState().hoveredEdge == RefOf(fold)) << "the hover shows the edge";
        Shot(shot);
        app.document()->SetModifiedFlag(false);
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, inWindow(at));
        QTest::qWait(50);
        EXPECT_TRUE(app.document()->IsModified());
        EXPECT_TRUE(view->pickState().hoveredEdge.empty());
    };

    // The status bar's part count follows each edit at once, with the
    // pointer still over the 3D view.
    auto partCountShown = [&] {
        const QString count = shell::Format(288, {QString::number(doc.development->parts.size())});
        return frame->sizePane()->text().endsWith(count);
    };
    EXPECT_TRUE(partCountShown());
    clickEdge("1-fold-hovered");
    EXPECT_EQ(doc.development->parts.size(), parts + 1);
    EXPECT_EQ(fold->a->joinedTwin, nullptr);
    EXPECT_EQ(doc.undoDevelopment.size(), undo + 1);
    EXPECT_TRUE(partCountShown()) << frame->sizePane()->text().toStdString();
    clickEdge("2-cut-hovered");
    EXPECT_EQ(doc.development->parts.size(), parts);
    EXPECT_TRUE(partCountShown()) << frame->sizePane()->text().toStdString();
    EXPECT_NE(fold->a->joinedTwin, nullptr);
    EXPECT_EQ(doc.undoDevelopment.size(), undo + 2);
    Shot("3-joined");

    frame->commands().UpdateAll();
    ASSERT_TRUE(frame->commands().action(cmd::kUndo)->isEnabled());
    frame->commands().Execute(cmd::kUndo);
    QTest::qWait(20);
    EXPECT_EQ(CurrentDocument()->development->parts.size(), parts + 1);

    app.document()->SetModifiedFlag(false);
    frame->close();
}

}  // namespace
