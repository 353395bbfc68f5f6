// The parts-list tool in the real window: the switch selects every part and
// the list shows it; a drag on the paper, a Shift click and a click on a part
// in the development view change the selection, and the list's rows follow.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QWindow>
#include <string>

#include "AppFakes.h"
#include "PartsListRows.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/lists/ListLogic.h"
#include "app/lists/ListWindows.h"
#include "app/lists/PartsListDialog.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "views/development/tools/HitTest.h"
#include "views/development/widget/DevelopmentView.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

// The window point of the middle of a part's first face when that point
// picks the part, well inside the pane; none otherwise.
bool PointOn(const CTenkaizuView& view, PMdoc& doc, const TKpart& part, ScreenPoint& at) {
    const ModelFace& f = *part.faces[0];
    const Point2D o = PartOrigin(part);
    Point2D c{0, 0};
    for (int i = 0; i < 3; ++i) {
        const Point2D p = At(*f.corners[i], o);
        c.x += p.x / 3;
        c.y += p.y / 3;
    }
    at = view.core().LayoutToScreen(doc, c.x, c.y);
    return at.x > 60 && at.y > 60 && at.x < view.width() - 120 && at.y < view.height() - 120 &&
           HitTestElement(view.core(), doc, at) == &part;
}

}  // namespace

TEST(PartsListTool, TheListFollowsTheViewsSelection) {
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    auto* view = UnfoldInWindow(frame);
    ASSERT_NE(view, nullptr);
    PMdoc& doc = *CurrentDocument();
    CPartsListDialog& parts = *frame->listWindows()->parts();
    frame->commands().Execute(cmd::kToolPartsList);
    QTest::qWait(20);
    ASSERT_GE(doc.development->parts.size(), 3u);
    EXPECT_EQ(doc.selection.size(), doc.development->parts.size());
    ExpectRowsFollowFlags(parts, doc, "after the switch");

    // Two parts that show well inside the pane.
    std::vector<std::pair<const TKpart*, ScreenPoint>> onParts;
    for (const auto& p : doc.development->parts) {
        ScreenPoint at;
        if (onParts.size() < 2 && PointOn(*view, doc, *p, at)) onParts.emplace_back(p.get(), at);
    }
    ASSERT_EQ(onParts.size(), 2u);
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](ScreenPoint p) { return view->mapTo(frame, QPoint(p.x, p.y)); };
    const DevRect e = doc.development->extent;
    const ScreenPoint paper = view->core().LayoutToScreen(doc, e.x - 2, e.y - 2);
    const ScreenPoint middle = view->core().LayoutToScreen(doc, e.x + e.w / 2, e.y + e.h / 2);
    ASSERT_EQ(HitTestElement(view->core(), doc, paper), nullptr);

    QTest::mouseMove(win, inWindow(paper));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(paper));
    for (int k = 1; k <= 4; ++k) {
        QTest::mouseMove(win, inWindow({paper.x + (middle.x - paper.x) * k / 4,
                                        paper.y + (middle.y - paper.y) * k / 4}));
        QTest::qWait(10);
    }
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow(middle));
    QTest::qWait(20);
    EXPECT_TRUE(doc.selection.empty());
    ExpectRowsFollowFlags(parts, doc, "after a drag on the paper");

    QTest::mouseClick(win, Qt::LeftButton, Qt::ShiftModifier, inWindow(onParts[0].second));
    QTest::qWait(20);
    ASSERT_EQ(doc.selection.size(), 1u);
    EXPECT_EQ(doc.selection.front(), onParts[0].first);
    ExpectRowsFollowFlags(parts, doc, "after a Shift click");

    // Past the double-click interval, so that the click is a click of its own.
    QTest::qWait(800);
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, inWindow(onParts[1].second));
    QTest::qWait(20);
    ASSERT_EQ(doc.selection.size(), 1u);
    EXPECT_EQ(doc.selection.front(), onParts[1].first);
    ExpectRowsFollowFlags(parts, doc, "after a click");
    app.document()->SetModifiedFlag(false);
    frame->close();
}
