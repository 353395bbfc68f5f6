// The separate/join tool through the real window on the unfolded spider: a
// click on a cut side and a click on its partner join two parts, and Undo
// brings the part back. With FOLDERON_DEV_SHOTS set the feedback of the
// join, rotate, measure and edge-colour tools is saved there as PNGs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <functional>
#include <vector>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ToolWindowPorts.h"
#include "views/development/widget/DevelopmentView.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

void Shot(const char* name) {
    SaveScreenShot("FOLDERON_DEV_SHOTS", name);
}

// The window point of the middle of a corner's side.
ScreenPoint SideMid(const DevViewCore& v, const PMdoc& doc, const ModelHalfEdge& c) {
    const Point2D a = CornerOnPaper(c), b = CornerOnPaper(*c.next);
    return v.LayoutToScreen(doc, (a.x + b.x) / 2, (a.y + b.y) / 2);
}

class DevJoinWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        QuietStart(guard);
        app = std::make_unique<CModelviewerApp>(QStringList{QStringLiteral("folderon3"), kSpider});
        ASSERT_TRUE(app->InitInstance());
        frame = app->frame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::Live() == nullptr, 5000);
        frame->commands().UpdateAll();
        frame->commands().Execute(cmd::kUnfold);
        ASSERT_TRUE(CurrentDocument() && CurrentDocument()->development);
        view = dynamic_cast<CTenkaizuView*>(frame->developmentPane());
        ASSERT_NE(view, nullptr);
        win = frame->windowHandle();
        QTest::qWait(50);
    }
    void TearDown() override {
        if (app) {
            app->document()->SetModifiedFlag(false);
            frame->close();
        }
    }
    PMdoc& doc() { return *CurrentDocument(); }
    QPoint In(ScreenPoint p) const { return view->mapTo(frame, QPoint(p.x, p.y)); }
    bool Inside(ScreenPoint s) const {
        return s.x > 30 && s.y > 30 && s.x < view->width() - 30 && s.y < view->height() - 30;
    }
    void Click(ScreenPoint p) {
        QTest::mouseMove(win, In(p));
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, In(p));
        QTest::qWait(30);
    }
    // The first outline corner (in part and record order) that `accept`
    // takes, whose side is picked at its middle, inside the pane.
    ModelHalfEdge* FindSide(const std::function<bool(const ModelHalfEdge&)>& accept) {
        const DevViewCore& v = view->core();
        for (const auto& p : doc().development->parts)
            for (const auto& r : p->outline) {
                if (!r->a || !r->a->next || !accept(*r->a)) continue;
                const ScreenPoint s = SideMid(v, doc(), *r->a);
                if (Inside(s) && PickEdge(v, doc(), s) == r.get()) return r->a;
            }
        return nullptr;
    }

    appfakes::Guard guard;
    std::unique_ptr<CModelviewerApp> app;
    CMainFrame* frame = nullptr;
    CTenkaizuView* view = nullptr;
    QWindow* win = nullptr;
};

TEST_F(DevJoinWindow, ACutSideAndItsPartnerJoinTwoPartsAndUndoSplitsThemAgain) {
    frame->commands().Execute(cmd::kToolSeparateJoin);
    const DevViewCore& v = view->core();
    // A cut side whose partner, in another part, is picked at its middle too.
    auto across = [&](const ModelHalfEdge& c) {
        const ModelHalfEdge* t = c.twin;
        if (c.joinedTwin || !t || !t->face || !t->face->part || t->face->part == c.face->part ||
            !t->next || !t->outline)
            return false;
        const ScreenPoint s = SideMid(v, doc(), *t);
        return Inside(s) && PickEdge(v, doc(), s) == t->outline;
    };
    ModelHalfEdge* side = FindSide(across);
    if (!side) {
        // Every part shows no such side: cut a fold first, through the window.
        ModelHalfEdge* fold = FindSide([](const ModelHalfEdge& c) { return c.joinedTwin != nullptr; });
        ASSERT_NE(fold, nullptr);
        const size_t before = doc().development->parts.size();
        Click(SideMid(v, doc(), *fold));
        ASSERT_EQ(doc().development->parts.size(), before + 1);
        side = FindSide(across);
    }
    ASSERT_NE(side, nullptr);
    const size_t parts = doc().development->parts.size();
    const ScreenPoint own = SideMid(v, doc(), *side), partner = SideMid(v, doc(), *side->twin);
    Click(own);
    ASSERT_FALSE(view->tools().Preview().pendingEdge.empty()) << "the cut side waits";
    // The pointer near the partner: the arrow points at it.
    QTest::mouseMove(win, In({(own.x + 3 * partner.x) / 4, (own.y + 3 * partner.y) / 4}));
    QTest::qWait(100);
    Shot("join-pending-arrow");
    Click(partner);
    EXPECT_EQ(doc().development->parts.size(), parts - 1);
    EXPECT_TRUE(view->tools().Preview().pendingEdge.empty());
    frame->commands().UpdateAll();
    ASSERT_TRUE(frame->commands().action(cmd::kUndo)->isEnabled());
    frame->commands().Execute(cmd::kUndo);
    QTest::qWait(30);
    EXPECT_EQ(CurrentDocument()->development->parts.size(), parts);
}

// The feedback of the rotate, measure and edge-colour tools on the spider,
// for the eye (the checks only make sure the gestures took).
TEST_F(DevJoinWindow, RotateGuideMeasureLineAndEdgeColours) {
    const DevViewCore& v = view->core();
    ModelHalfEdge* corner = FindSide([](const ModelHalfEdge& c) { return !c.joinedTwin; });
    ASSERT_NE(corner, nullptr);
    const Point2D at = CornerOnPaper(*corner);
    const ScreenPoint pivot = v.LayoutToScreen(doc(), at.x, at.y);
    frame->commands().Execute(cmd::kToolRotate);
    Click(pivot);
    ASSERT_FALSE(view->tools().Preview().rotationElement.empty());
    const ScreenPoint grab{pivot.x + 80, pivot.y};
    QTest::mouseMove(win, In(grab));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, In(grab));
    for (int k = 1; k <= 4; ++k) {
        const double a = 0.25 * k;  // up to a quarter turn... of a radian
        QTest::mouseMove(win, In({pivot.x + static_cast<int>(80 * std::cos(a)),
                                  pivot.y + static_cast<int>(80 * std::sin(a))}));
        QTest::qWait(10);
    }
    EXPECT_TRUE(view->tools().Preview().rotateGuide);
    QTest::qWait(100);
    Shot("rotate-guide");
    const size_t undo = doc().undoDevelopment.size();
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier,
                        In({pivot.x + static_cast<int>(80 * std::cos(1.0)),
                            pivot.y + static_cast<int>(80 * std::sin(1.0))}));
    QTest::qWait(30);
    EXPECT_EQ(doc().undoDevelopment.size(), undo + 1) << "one undo entry for the turn";

    frame->commands().Execute(cmd::kToolMeasure);
    // The leftmost and rightmost outline corners of the widest part.
    const TKpart* wide = nullptr;
    for (const auto& p : doc().development->parts)
        if (!wide || p->bounds.w > wide->bounds.w) wide = p.get();
    ASSERT_NE(wide, nullptr);
    Point2D p1{1e9, 0}, p2{-1e9, 0};
    for (const auto& r : wide->outline) {
        if (!r->a || r->b) continue;
        const Point2D q = CornerOnPaper(*r->a);
        if (q.x < p1.x) p1 = q;
        if (q.x > p2.x) p2 = q;
    }
    Click(v.LayoutToScreen(doc(), p1.x, p1.y));
    QTest::mouseMove(win, In(v.LayoutToScreen(doc(), p2.x, p2.y)));
    QTest::qWait(100);
    EXPECT_FALSE(view->tools().Preview().measure.first.empty());
    Shot("measure-line");

    frame->commands().Execute(cmd::kToolEdgeColour);
    QTest::qWait(50);
    // A band over the middle of the figure paints what it touches.
    const DevRect e = doc().development->extent;
    const ScreenPoint from = v.LayoutToScreen(doc(), e.x + e.w * 0.3, e.y + e.h * 0.3);
    const ScreenPoint to = v.LayoutToScreen(doc(), e.x + e.w * 0.6, e.y + e.h * 0.6);
    const size_t before = doc().undoDevelopment.size();
    QTest::mouseMove(win, In(from));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, In(from));
    for (int k = 1; k <= 4; ++k) {
        QTest::mouseMove(win, In({from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4}));
        QTest::qWait(10);
    }
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, In(to));
    QTest::qWait(100);
    EXPECT_EQ(doc().undoDevelopment.size(), before + 1);
    QTest::mouseMove(win, In({to.x + 200, to.y + 200}));
    QTest::qWait(100);
    Shot("edge-colours");

    // Picking up on nothing takes the colour of the pixel: white paper.
    ToolWindowPorts& ports = toolWindowPorts();
    const ToolWindowPorts saved = ports;
    std::vector<std::uint32_t> picked;
    ports.edgeColourTargets = [&saved] {
        EdgeColourTargets t = saved.EdgeColour();
        t.action = 1;
        return t;
    };
    ports.pickUpEdgeColour = [&](std::uint32_t rgb) { picked.push_back(rgb); };
    const ScreenPoint paper = v.LayoutToScreen(doc(), e.x - 2, e.y - 2);
    ASSERT_EQ(PickEdge(v, doc(), paper), nullptr);
    Click(paper);
    ports = saved;
    EXPECT_EQ(picked, std::vector<std::uint32_t>{0xFFFFFFu});
}

}  // namespace
