// A part of the unfolded spider dragged with the mouse through the real
// window: it moves by the dragged distance, and Undo puts it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/DevViewCommands.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "views/development/tools/HitTest.h"
#include "views/development/widget/DevelopmentView.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

// The window point of the centre of the part's first face triangle.
Point2D InsideOf(const TKpart& part) {
    const ModelFace& f = *part.faces[0];
    const Point2D o = PartOrigin(part);
    Point2D c{0, 0};
    for (int i = 0; i < 3; ++i) {
        const Point2D p = At(*f.corners[i], o);
        c.x += p.x / 3;
        c.y += p.y / 3;
    }
    return c;
}

// A part whose first face shows well inside the pane, large enough that the
// whole pixel under its middle still picks it: its index, and the window
// point of that middle. Null when none shows so.
TKpart* PartInView(const CTenkaizuView& view, PMdoc& doc, size_t& index, ScreenPoint& at) {
    index = 0;
    for (const auto& p : doc.development->parts) {
        const Point2D c = InsideOf(*p);
        const ScreenPoint s = view.core().LayoutToScreen(doc, c.x, c.y);
        if (s.x > 60 && s.y > 60 && s.x < view.width() - 120 && s.y < view.height() - 120 &&
            HitTestElement(view.core(), doc, s) == p->GetTopGroup()) {
            at = s;
            return p.get();
        }
        ++index;
    }
    return nullptr;
}

TEST(DevDrag, APartFollowsTheMouseAndUndoPutsItBack) {
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(CurrentDocument() && CurrentDocument()->model);
    shellOptions().bSnapToGrid = 0;
    auto* view = UnfoldInWindow(frame);
    ASSERT_NE(view, nullptr);
    PMdoc& doc = *CurrentDocument();
    size_t index = 0;
    ScreenPoint at;
    TKpart* part = PartInView(*view, doc, index, at);
    ASSERT_NE(part, nullptr);
    const DevRect before = part->bounds;
    const double zoom = view->core().zoom;
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](int x, int y) { return view->mapTo(frame, QPoint(x, y)); };
    const int dx = 47, dy = 23;
    QTest::mouseMove(win, inWindow(at.x, at.y));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(at.x, at.y));
    for (int k = 1; k <= 4; ++k) {
        QTest::mouseMove(win, inWindow(at.x + dx * k / 4, at.y + dy * k / 4));
        QTest::qWait(10);
    }
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow(at.x + dx, at.y + dy));
    QTest::qWait(20);
    ASSERT_FALSE(doc.selection.empty()) << "the press picked the part";
    EXPECT_EQ(doc.selection.front(), part->GetTopGroup());
    EXPECT_NEAR((part->bounds.x - before.x) * zoom, dx, 1.0);
    EXPECT_NEAR((part->bounds.y - before.y) * zoom, dy, 1.0);
    frame->commands().UpdateAll();
    ASSERT_TRUE(frame->commands().action(cmd::kUndo)->isEnabled());
    frame->commands().Execute(cmd::kUndo);
    // Undo may replace the figure: the part is found again by its place in
    // the list.
    const TKpart& back = *CurrentDocument()->development->parts[index];
    EXPECT_NEAR(back.bounds.x, before.x, 1e-6);
    EXPECT_NEAR(back.bounds.y, before.y, 1e-6);
    app.document()->SetModifiedFlag(false);
    frame->close();
}

// With FOLDERON_DEV_SHOTS set to a folder, the screen is saved there as
// NAME.png (the whole screen, so that a menu shows too).
void Shot(const char* name) {
    SaveScreenShot("FOLDERON_DEV_SHOTS", name);
}

// A part selected with its frame and handle, the band over several parts,
// and the tools menu of a right click on paper, in the real window.
TEST(DevDrag, SelectionBandAndContextMenu) {
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    auto* view = UnfoldInWindow(frame);
    ASSERT_NE(view, nullptr);
    PMdoc& doc = *CurrentDocument();
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](ScreenPoint p) { return view->mapTo(frame, QPoint(p.x, p.y)); };
    const DevRect e = doc.development->extent;
    const DevViewCore& v = view->core();
    // A part well inside the pane, and paper just off the figure's corner.
    size_t index = 0;
    ScreenPoint onPart;
    ASSERT_NE(PartInView(*view, doc, index, onPart), nullptr);
    const ScreenPoint paper = v.LayoutToScreen(doc, e.x - 2, e.y - 2);
    ASSERT_EQ(HitTestElement(v, doc, paper), nullptr);
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, inWindow(onPart));
    QTest::qWait(50);
    ASSERT_EQ(doc.selection.size(), 1u);
    Shot("1-part-selected");

    const ScreenPoint middle = v.LayoutToScreen(doc, e.x + e.w / 2, e.y + e.h / 2);
    QTest::mouseMove(win, inWindow(paper));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(paper));
    for (int k = 1; k <= 4; ++k) {
        QTest::mouseMove(win, inWindow({paper.x + (middle.x - paper.x) * k / 4,
                                        paper.y + (middle.y - paper.y) * k / 4}));
        QTest::qWait(10);
    }
    EXPECT_TRUE(view->tools().Preview().band.active);
    QTest::qWait(50);
    Shot("2-band");
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow(middle));
    EXPECT_GE(doc.selection.size(), 2u) << "the band selected what it touched";

    QTest::mouseClick(win, Qt::RightButton, Qt::NoModifier, inWindow(paper));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 3000);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(menu->objectName(), QStringLiteral("DevContextMenu136"));
    int items = 0;
    for (QAction* a : menu->actions()) items += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(items, 10) << "the eight tools, group and ungroup";
    QTest::qWait(100);
    Shot("3-context-menu");
    menu->close();
    app.document()->SetModifiedFlag(false);
    frame->close();
}

// A drag whose release the view never sees: a right click in the middle of
// it brings up the tools menu, which takes the left release when it comes
// while the menu is up, or the focus goes elsewhere. The drag ends there with
// its undo entry, and a release that comes later changes nothing more.
TEST(DevDrag, ADragWhoseReleaseIsLostKeepsItsUndoEntry) {
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    shellOptions().bSnapToGrid = 0;
    auto* view = UnfoldInWindow(frame);
    ASSERT_NE(view, nullptr);
    PMdoc& doc = *CurrentDocument();
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](int x, int y) { return view->mapTo(frame, QPoint(x, y)); };
    // Focus moves between widgets only in the active window.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::qWait(50);
    enum Lost { ReleaseOverMenu, ReleaseAfterMenu, FocusElsewhere };
    for (const Lost lost : {ReleaseOverMenu, ReleaseAfterMenu, FocusElsewhere}) {
        SCOPED_TRACE(lost == ReleaseOverMenu    ? "released while the menu is up"
                     : lost == ReleaseAfterMenu ? "released after the menu"
                                                : "the focus taken");
        size_t index = 0;
        ScreenPoint at;
        TKpart* part = PartInView(*view, doc, index, at);
        ASSERT_NE(part, nullptr);
        const double x0 = part->bounds.x;
        const size_t undo = doc.undoDevelopment.size();
        QTest::mouseMove(win, inWindow(at.x, at.y));
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(at.x, at.y));
        for (int k = 1; k <= 4; ++k) {
            QTest::mouseMove(win, inWindow(at.x + 10 * k, at.y));
            QTest::qWait(10);
        }
        ASSERT_TRUE(view->tools().Busy());
        ASSERT_TRUE(view->hasFocus()) << "the press gave the view the focus";
        const QPoint end = inWindow(at.x + 40, at.y);
        if (lost == FocusElsewhere) {
            frame->modelPane()->setFocus(Qt::OtherFocusReason);
            QTest::qWait(50);
            EXPECT_FALSE(view->tools().Busy());
        } else {
            QTest::mousePress(win, Qt::RightButton, Qt::NoModifier, end);
            QTest::mouseRelease(win, Qt::RightButton, Qt::NoModifier, end);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                                     3000);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            EXPECT_EQ(menu->objectName(), QStringLiteral("DevContextMenu136"));
            QTest::qWait(100);
            if (lost == ReleaseOverMenu) {
                Shot("4-menu-during-drag");
                QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, end);
                QTest::qWait(20);
            }
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, 3000);
        }
        if (lost != ReleaseOverMenu) QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, end);
        QTest::qWait(50);
        EXPECT_FALSE(view->tools().Busy());
        EXPECT_NEAR((part->bounds.x - x0) * view->core().zoom, 40, 1.0) << "the part moved";
        EXPECT_EQ(doc.undoDevelopment.size(), undo + 1) << "one undo entry";
        frame->commands().UpdateAll();
        EXPECT_TRUE(frame->commands().action(cmd::kUndo)->isEnabled());
        if (lost == ReleaseOverMenu) Shot("5-after-the-menu");
        view->setFocus(Qt::OtherFocusReason);
    }
    app.document()->SetModifiedFlag(false);
    frame->close();
}

}  // namespace

namespace {

// The context menus' items in order (0: separator); the image menu offers
// only the move that applies.
TEST(DevMenus, ItemsOfEachMenu) {
    using V = std::vector<int>;
    EXPECT_EQ(shell::DevContextMenuItems(253, nullptr), (V{32946, 0, 33021, 33020, 33023, 33024}));
    EXPECT_EQ(shell::DevContextMenuItems(254, nullptr), (V{33046, 33047, 33048, 33050}));
    EXPECT_EQ(shell::DevContextMenuItems(137, nullptr), (V{32903, 32905, 33052}));
    EXPECT_EQ(shell::DevContextMenuItems(136, nullptr).size(), 11u);
    EXPECT_TRUE(shell::DevContextMenuItems(1, nullptr).empty());
    PMdoc doc;
    doc.SetDevelopment(std::make_unique<DevFigure>(&doc));
    DevFigure& fig = *doc.development;
    fig.imagesAbove.push_back(std::make_unique<TKimage>());
    fig.imagesBelow.push_back(std::make_unique<TKimage>());
    auto moves = [&](TKimage* img) {
        ClearSelection(doc.selection, false);
        AddToSelection(doc.selection, img, false);
        const V items = shell::DevContextMenuItems(139, &doc);
        return V{std::count(items.begin(), items.end(), 32809) > 0 ? 32809 : 0,
                 std::count(items.begin(), items.end(), 32813) > 0 ? 32813 : 0};
    };
    EXPECT_EQ(moves(fig.imagesAbove[0].get()), (V{32809, 0})) << "above: offers to move below";
    EXPECT_EQ(moves(fig.imagesBelow[0].get()), (V{0, 32813})) << "below: offers to move above";
    ClearSelection(doc.selection, false);
}

}  // namespace
