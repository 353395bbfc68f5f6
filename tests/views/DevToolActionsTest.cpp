// The click, drag and double-click actions of the development view's
// flap, rotate, separate/join, parts-list, edge-colour and measure tools:
// the rules as tables of plain cases, the gestures as step tables on a
// hand-made layout or an unfolded cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "core/base/Globals.h"
#include "core/edit/PartEdit.h"
#include "core/figure/Selection.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"
#include "support/StepTable.h"
#include "tests/views/DevEditFixtures.h"
#include "tests/views/DevViewFixtures.h"
#include "views/DisplayState.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/EditTool.h"
#include "views/development/tools/MeasureTool.h"
#include "views/development/tools/ToolHost.h"
#include "views/development/tools/ToolWindowPorts.h"

namespace {

// Radians in one degree: multiplying by it turns a table's degrees into radians, dividing by it
// turns a computed angle back into degrees.
constexpr double kDeg = 3.14159265358979323846 / 180;

// ------------------------------------------------------------ pure rules

TEST(RotateRules, SnappingOfThePointersDirection) {
    // The tolerance comes from the modifier keys and is then handed to the angle rule, so each
    // case checks both functions together. The plain cases place the unmodified tolerance
    // somewhere between 3 degrees, which snaps, and 6, which does not.
    struct Case {
        const char* name;
        double grabDeg;     // direction of the first grab point from the pivot
        double pointerDeg;  // direction of the pointer
        unsigned mods;
        double totalDeg;  // expected turn
    };
    // With Ctrl the nearest multiple of 45 wins: 66 lies 21 from 45 and 24 from 90, so 45; 70 lies
    // 25 and 20 away, so 90. In the case with the grab at 20, the pointer's 47 becomes 45 and the
    // turn is 45 - 20 = 25. Snapping the turn of 27 itself could not give 25.
    const Case cases[] = {
        {"3 degrees off 45 snaps", 0, 48, kModNone, 45},
        {"3 degrees under 90 snaps", 0, 87, kModNone, 90},
        {"6 degrees off does not", 0, 51, kModNone, 51},
        {"Alt never snaps", 0, 48, kModAlt, 48},
        {"Alt, even exactly off by nothing", 0, 45.5, kModAlt, 45.5},
        {"Ctrl always snaps, down", 0, 66, kModCtrl, 45},
        {"Ctrl always snaps, up", 0, 70, kModCtrl, 90},
        {"Ctrl is tested before Alt", 0, 66, kModCtrl | kModAlt, 45},
        {"the pointer's own direction snaps, not the turn", 20, 47, kModNone, 25},
        {"negative directions too", 0, -43, kModNone, -45},
    };
    // The pivot is kept away from the origin so that a direction measured from the origin by
    // mistake would not pass.
    const Point2D c{50, 40};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The grab lies 10 mm and the pointer 30 mm from the pivot; the different distances show
        // that only the directions count.
        const Point2D grab{c.x + 10 * std::cos(k.grabDeg * kDeg), c.y + 10 * std::sin(k.grabDeg * kDeg)};
        const Point2D p{c.x + 30 * std::cos(k.pointerDeg * kDeg), c.y + 30 * std::sin(k.pointerDeg * kDeg)};
        const double total = RotateTotalAngle(c, grab, p, RotateSnapTolerance(k.mods));
        EXPECT_NEAR(total / kDeg, k.totalDeg, 1e-9);
    }
}

TEST(RotateRules, SquaringTakesTheSmallestTurnAndThePositiveOneOnATie) {
    struct Case {
        double dirDeg;   // the side's direction, layout frame
        double turnDeg;  // expected turn
    };
    // Each expected turn brings the side to a multiple of 90 degrees: 80 + 10 = 90, 100 - 10 = 90,
    // -170 - 10 = -180. The odd multiples of 45 are equally far from two of them, and there the
    // turn has to be +45, as in -135 + 45 = -90.
    const Case cases[] = {{10, -10}, {80, 10},  {-170, -10}, {100, -10}, {0, 0},
                          {45, 45},  {135, 45}, {-45, 45},   {-135, 45}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dirDeg);
        const Point2D a{3, 4}, b{3 + 20 * std::cos(k.dirDeg * kDeg), 4 + 20 * std::sin(k.dirDeg * kDeg)};
        EXPECT_NEAR(SquaringTurn(a, b) / kDeg, k.turnDeg, 1e-9);
    }
}

TEST(FaceCheckRules, TargetAnglesOnBothSidesOfTheThreshold) {
    // |n.y| / |n| against 0.7072135785007072: just above looks along x, just
    // below along y.
    const double above = 0.70722, below = 0.70720;
    // The face normal is given by its y component alone, c is the face's centre relative to the
    // model's, and ax and ay are the expected angles in degrees.
    struct Case {
        double ny;  // n = (sqrt(1 - ny²), ny, 0)
        double c[3];
        double ax, ay;
    };
    // When y dominates the normal, only ax is set, from the centre's y and z: (3, 4, 4) gives
    // atan2(4, 4) = 45. Otherwise only ay is set, from x and z with the sign reversed: (-4, 0, 4)
    // gives -atan2(-4, 4) = 45. Flipping the normal changes neither result.
    const Case cases[] = {
        {above, {3, 4, 4}, 45, 0},
        {-above, {3, 4, 4}, 45, 0},
        {below, {3, 4, 4}, 0, -std::atan2(3.0, 4.0) / kDeg},
        {-below, {3, 4, 4}, 0, -std::atan2(3.0, 4.0) / kDeg},
        {1, {0, -2, 2}, -45, 0},
        {0, {-4, 0, 4}, 0, 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ny);
        // The x component fills the normal up to length 1, so ny itself is the ratio that the
        // threshold is compared with. For ny of 1 the root is exactly 0.
        const double n[3] = {std::sqrt(1 - k.ny * k.ny), k.ny, 0};
        const auto [ax, ay] = FaceCheckAngles(n, k.c);
        EXPECT_NEAR(ax, k.ax, 1e-9);
        EXPECT_NEAR(ay, k.ay, 1e-9);
    }
}

TEST(MeasureRules, TextHasTwoDecimalsAndTheDistanceInMillimetres) {
    // Differences of 3 and 4 give a distance of exactly 5, so this case checks the layout of the
    // text without any rounding.
    EXPECT_EQ(MeasureText({10, 20}, {13, 24}),
              "第1点 (x=10.00, y=20.00)\n第2点 (x=13.00, y=24.00)\n距離 5.00 mm");
    // 0.125 is exact in binary, so it is a true tie at two decimals and has to come out as the
    // even 0.12. The distance is 2.331 + 1.004 = 3.335, expected as 3.33.
    EXPECT_EQ(MeasureText({0.125, -1.004}, {0.125, 2.331}),
              "第1点 (x=0.12, y=-1.00)\n第2点 (x=0.12, y=2.33)\n距離 3.33 mm");
}

// --------------------------------------------------------- step tables

struct Ev {
    // RightDown and RightUp: the right button with the left one held.
    enum Kind { Down, Drag, Up, Click, Hover, Double, Right, RightDown, RightUp, Call };
    // Call is the default, so a step made by Do needs nothing but its function.
    Kind kind = Call;
    ScreenPoint at;
    unsigned mods = 0;
    std::function<void()> call;
    std::optional<Point2D> mm;  // the layout point, when not the pixel's
};
using Row = steptable::Row<Ev, ToolPreview>;
using Outcome = steptable::Outcome<ToolPreview>;

// Leaves mm unset, so Play works out the layout point from the pixel. A test that needs an exact
// layout point sets mm on the returned event.
Ev Make(Ev::Kind k, ScreenPoint p, unsigned m = 0) {
    Ev e;
    e.kind = k;
    e.at = p;
    e.mods = m;
    return e;
}
Ev Down(ScreenPoint p, unsigned m = 0) { return Make(Ev::Down, p, m); }
Ev Drag(ScreenPoint p, unsigned m = 0) { return Make(Ev::Drag, p, m); }
Ev Up(ScreenPoint p, unsigned m = 0) { return Make(Ev::Up, p, m); }
Ev Click(ScreenPoint p) { return Make(Ev::Click, p); }
Ev Hover(ScreenPoint p) { return Make(Ev::Hover, p); }
Ev Double(ScreenPoint p) { return Make(Ev::Double, p); }
Ev Right(ScreenPoint p) { return Make(Ev::Right, p); }
Ev RightDownHeld(ScreenPoint p) { return Make(Ev::RightDown, p); }
Ev RightUpHeld(ScreenPoint p) { return Make(Ev::RightUp, p); }
// Makes a step that runs code between two gestures, for a check or a change that has to wait for
// its turn in the table. Play still reads the outcome afterwards, with no redraw and no menu.
Ev Do(std::function<void()> f) {
    Ev e;
    e.call = std::move(f);
    return e;
}

// The rows hold redraw levels as plain integers because -1 in a column means that it is not
// checked. After the event, a row lists state, preview check, selection size, undo count, redraw
// and menu, in the order of Outcome's fields as Play fills them.
constexpr int kOverlay = static_cast<int>(ViewRedraw::Overlay);
constexpr int kTransform = static_cast<int>(ViewRedraw::Transform);
constexpr int kFigure = static_cast<int>(ViewRedraw::Figure);

// A tool host on a hand-made layout (or, after UseCube, an unfolded cube)
// with recording ports.
class DevActions : public ::testing::Test {
  protected:
    // The display state and the tool window ports are global, so each test starts by putting them
    // back to their defaults. Wire comes last because the context points into the sheet.
    void SetUp() override {
        displayState() = {};
        toolWindowPorts() = {};
        s.Zoom(2);
        Wire();
    }
    // Tests install ports that capture their own local variables by reference. Dropping them here
    // keeps those functions from outliving the variables they use.
    void TearDown() override { toolWindowPorts() = {}; }
    // Builds the context anew. It holds plain pointers to the document and the view, so it has to
    // run again whenever s.doc is replaced. It also drops options such as keepCenterAfterRotate,
    // so a test sets those after its last call of Wire or UseCube.
    void Wire() {
        ctx = {};
        ctx.doc = s.doc.get();
        ctx.view = &s.v;
        ctx.messages = &guard.messages;
        ctx.setModified = [this] { ++modified; };
        ctx.updateAllViews = [this](int) { ++updates; };
        // Keeps only the id of the menu asked for. Play sets it to 0 before each event, so 0 in a
        // row means that this event asked for none.
        ctx.requestMenu = [this](int id, ScreenPoint) { menu = id; };
        ctx.refreshIdleText = [this] { ++idleTexts; };
    }
    // The unfolded 10 mm cube at 6 pixels per millimetre, centred.
    void UseCube() {
        // Replaces the sheet's document. Pointers to parts, faces or the context's document taken
        // before this call no longer belong to the test's document.
        s.doc = devfix::UnfoldedCubeInView(s.v, 900, 700);
        ASSERT_TRUE(s.doc);
        const DevFigure& fig = *s.doc->development;
        // The pans are the negated distance from the middle of the grid to the middle of the net.
        // The net's middle is the page margin plus the origin and half the size of its extent.
        // Without this the sides could lie outside the window, where no click would be meant to
        // reach them.
        s.v.zoom = 6;
        s.v.panX = -(s.doc->settings.paper.dPageMarginSide + fig.extent.x + fig.extent.w / 2 -
                     DevViewCore::GridW(*s.doc) / 2);
        s.v.panY = -(s.doc->settings.paper.dPageMarginTop + fig.extent.y + fig.extent.h / 2 -
                     DevViewCore::GridH(*s.doc) / 2);
        Wire();
    }
    PMdoc& doc() { return *s.doc; }
    DevFigure& fig() { return *s.doc->development; }
    size_t Undo() const { return s.doc->undoDevelopment.size(); }
    ScreenPoint Px(Point2D p) const { return s.Px(p.x, p.y); }
    // The window point of the middle of a corner's side.
    ScreenPoint SideMid(const ModelHalfEdge& c) const {
        // A side runs from its corner to the next one. The point is worked out from where the part
        // lies now, so it has to be asked for again after a cut, a join or a turn has moved the
        // part.
        const Point2D a = CornerOnPaper(c), b = CornerOnPaper(*c.next);
        return s.Px((a.x + b.x) / 2, (a.y + b.y) / 2);
    }

    // Sends one event to the host the way a window would and reads back what the step tables
    // compare. State, preview, selection and undo count are read after the event, so they show its
    // lasting effect; only the redraw level and the menu belong to the event alone.
    Outcome Play(const Ev& e) {
        menu = 0;
        ViewInput in;
        in.px = e.at;
        // The layout point normally follows from the pixel and the current view. A given mm
        // replaces it, while the pixel is still passed along unchanged.
        in.mm = e.mm ? *e.mm : s.v.ScreenToLayout(*s.doc, e.at.x, e.at.y);
        in.modifiers = e.mods;
        ViewRedraw r = ViewRedraw::None;
        switch (e.kind) {
            case Ev::Down:
                // button names the button that has just changed, buttons the ones held down. A
                // press therefore sets both, a drag only buttons, and a release only button.
                in.button = in.buttons = kButtonLeft;
                r = host.Press(in, ctx);
                break;
            case Ev::Drag:
                in.buttons = kButtonLeft;
                r = host.Move(in, ctx);
                break;
            case Ev::Up:
                in.button = kButtonLeft;
                r = host.Release(in, ctx);
                break;
            case Ev::Click:
                in.button = in.buttons = kButtonLeft;
                r = host.Press(in, ctx);
                in.buttons = 0;
                // A click is a press and a release at the same place, and the higher of the two
                // redraw levels is reported. It does not matter to a row which half asked for the
                // redraw.
                r = MaxRedraw(r, host.Release(in, ctx));
                break;
            case Ev::Hover:
                r = host.Move(in, ctx);
                break;
            case Ev::Double:
                // The toolkit's order: the double click stands for the second
                // press, then the release.
                in.button = in.buttons = kButtonLeft;
                r = host.DoubleClick(in, ctx);
                in.buttons = 0;
                r = MaxRedraw(r, host.Release(in, ctx));
                break;
            case Ev::Right:
                in.button = in.buttons = kButtonRight;
                // The redraw level of the right press is dropped; rows for a right click see only
                // what its release asks for.
                host.Press(in, ctx);
                r = host.Release(in, ctx);
                break;
            case Ev::RightDown:
            case Ev::RightUp:
                // One fixture call serves both halves of a right click with the left button held;
                // the last argument tells the press from the release.
                r = editfix::RightWithLeftHeld(host, in, ctx, e.kind == Ev::RightDown);
                break;
            case Ev::Call:
                e.call();
                break;
        }
        Outcome o;
        o.state = host.tool().State();
        o.preview = host.Preview();
        o.selection = s.doc->selection.size();
        o.undo = s.doc->undoDevelopment.size();
        o.redraw = static_cast<int>(r);
        o.menu = menu;
        return o;
    }
    void Run(const std::vector<Row>& rows) {
        steptable::Run<Ev, ToolPreview>(rows, [this](const Ev& e) { return Play(e); });
    }

    // The guards are declared first, so they are built before the host and the context and
    // destroyed after them. The context keeps a pointer to guard.messages and needs it for as long
    // as it lives.
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    editfix::Sheet s;
    ToolHost host;
    ToolContext ctx;
    // Apart from menu, which Play clears, these counters run on through the whole test, so checks
    // on them give totals and not the effect of a single step.
    int menu = 0, modified = 0, updates = 0, idleTexts = 0;
};

// Returns a preview check that a pivot has been chosen (true) or that none is left (false).
auto Element(bool set) {
    return [set](const ToolPreview& p) { EXPECT_EQ(!p.rotationElement.empty(), set) << "element"; };
}

// ----------------------------------------------------------------- rotate

TEST_F(DevActions, RotateToolTurnsWithSnappingAndOneUndoEntry) {
    TKpart* a = s.Rect(40, 40, 40, 20);
    host.Select(DevTool::Rotate);
    // The pivot is the part's top left corner (40, 40); the grab is taken 20
    // mm to its right, and the pointer swings to 48 degrees (snaps to 45),
    // then 51 (free), then back to 48.
    const Point2D c{40, 40};
    // A point at the given direction and distance from the pivot. Layout y grows downwards, so a
    // positive angle is a clockwise turn on the screen.
    auto at = [&](double deg, double r) {
        return s.Px(c.x + r * std::cos(deg * kDeg), c.y + r * std::sin(deg * kDeg));
    };
    // The rows compare plain integers, hence the cast. The count is taken before the first
    // gesture, and the rows add to it.
    const int u = static_cast<int>(Undo());
    double turned = 0;
    // The ghost transform carries the turn made so far. The tolerance of 0.6 degrees leaves room
    // for the points having gone through window pixels on the way to a layout angle.
    auto turnedBy = [&](double deg) {
        return [&, deg](const ToolPreview& p) {
            EXPECT_NEAR(p.ghosts.transform.angle / kDeg, deg, 0.6) << "turn";
            turned = p.ghosts.transform.angle;
        };
    };
    // The undo count stays at u through the press and all drags and grows only with the release,
    // however often the pointer moved. The last drag is at 60 degrees with Ctrl, 15 from 45 and 30
    // from 90, so the part ends turned by 45.
    Run({
        {"a click on the corner chooses the pivot", Click(s.Px(40, 40)), EditTool::kIdle,
         Element(true), 0, u, kOverlay, -1},
        {"press away from corners: the grab is the pointer", Down(at(0, 20)), EditTool::kRotating,
         [](const ToolPreview& p) { EXPECT_TRUE(p.rotateGuide); }, 0, u, kOverlay, -1},
        {"48 degrees snaps to 45", Drag(at(48, 30)), EditTool::kRotating, turnedBy(45), 0, u,
         kTransform, -1},
        {"51 degrees does not", Drag(at(51, 30)), EditTool::kRotating, turnedBy(51), 0, u,
         kTransform, -1},
        {"Alt at 48: free", Drag(at(48, 30), kModAlt), EditTool::kRotating, turnedBy(48), 0, u,
         kTransform, -1},
        {"Ctrl at 60: 45", Drag(at(60, 30), kModCtrl), EditTool::kRotating, turnedBy(45), 0, u,
         kTransform, -1},
        {"the release finishes: one undo entry", Up(at(60, 30), kModCtrl), EditTool::kIdle,
         Element(false), 0, u + 1, kFigure, -1},
    });
    // A 40 by 20 box turned by 45 degrees.
    EXPECT_NEAR(a->bounds.w, 60 / std::sqrt(2.0), 1e-6);
    // Both sides add to each extent: 40 / sqrt(2) + 20 / sqrt(2) = 60 / sqrt(2), about 42.43, for
    // the width and the height alike.
    EXPECT_NEAR(a->bounds.h, 60 / std::sqrt(2.0), 1e-6);
    // The centre kept (the default): it stays at (60, 50).
    EXPECT_NEAR(a->bounds.x + a->bounds.w / 2, 60, 1e-6);
    // The pivot was a corner, so a plain turn about it would have moved the centre; the part has
    // to be shifted back after turning.
    EXPECT_NEAR(a->bounds.y + a->bounds.h / 2, 50, 1e-6);
    EXPECT_GE(modified, 1);
}

TEST_F(DevActions, RotateToolWithoutKeepingTheCentreTurnsAboutThePivot) {
    TKpart* a = s.Rect(40, 40, 40, 20);
    // Set on the context that SetUp has wired; another call of Wire would bring the default back.
    ctx.keepCenterAfterRotate = [] { return false; };
    host.Select(DevTool::Rotate);
    Play(Click(s.Px(40, 40)));
    Play(Down(s.Px(60, 40)));
    Play(Drag(s.Px(40, 61)));  // 90 degrees, clockwise on the screen
    Play(Up(s.Px(40, 61)));
    // A quarter turn takes an offset (dx, dy) from the pivot to (-dy, dx). The box with offsets
    // 0..40 by 0..20 becomes -20..0 by 0..40, so it starts at x = 40 - 20 = 20 and y = 40 and is
    // 20 wide.
    EXPECT_NEAR(a->bounds.x, 20, 1e-6);
    EXPECT_NEAR(a->bounds.y, 40, 1e-6);
    EXPECT_NEAR(a->bounds.w, 20, 1e-6);
}

TEST_F(DevActions, TheInterferenceCheckWaitsForTheRelease) {
    TKpart* a = s.Rect(40, 40, 40, 20);
    // Two millimetres below a, which ends at y = 60, so the parts do not overlap before the turn.
    TKpart* b = s.Rect(40, 62, 40, 20);
    displayState().InterferenceCheckOn = true;
    ctx.keepCenterAfterRotate = [] { return false; };
    host.Select(DevTool::Rotate);
    // A quarter turn about a's bottom left corner lays it over b.
    Play(Click(s.Px(40, 60)));
    Play(Down(s.Px(60, 60)));
    Play(Drag(s.Px(40, 80)));
    // The part's geometry already follows the drag: a now covers x 40..60 and y 60..100, across
    // b's y 62..82. That the overlap marks are still 0 is therefore due to the delayed check and
    // not to the position.
    EXPECT_NEAR(a->bounds.h, 40, 1e-6) << "turned";
    EXPECT_EQ(a->overlap + b->overlap, 0) << "not checked while the button is held";
    Play(Up(s.Px(40, 80)));
    EXPECT_EQ(a->overlap, 1);
    EXPECT_EQ(b->overlap, 1);
}

TEST_F(DevActions, RightClickDropsTheRotationElementAndAClickOnNothingOnlyRedraws) {
    s.Rect(40, 40, 40, 20);
    host.Select(DevTool::Rotate);
    const int u = static_cast<int>(Undo());
    // What a right click does depends on the pivot: with one chosen it only drops it and menu
    // stays 0, without one it asks for the tools menu. In the last row the press takes hold and
    // the release ends a turn of zero, which still adds an undo entry.
    Run({
        {"a click on no corner", Click(s.Px(150, 150)), EditTool::kIdle, Element(false), 0, u,
         kOverlay, -1},
        {"pivot", Click(s.Px(80, 60)), EditTool::kIdle, Element(true), 0, u, kOverlay, -1},
        {"a right click drops it, no menu", Right(s.Px(150, 150)), EditTool::kIdle,
         Element(false), 0, u, kOverlay, 0},
        {"a second right click asks for the tools menu", Right(s.Px(150, 150)), EditTool::kIdle,
         Element(false), 0, u, kOverlay, ToolHost::kToolsMenu},
        {"pivot again", Click(s.Px(80, 60)), EditTool::kIdle, Element(true), 0, u, -1, -1},
        {"a click without a drag finishes: one undo entry", Click(s.Px(150, 150)), EditTool::kIdle,
         Element(false), 0, u + 1, kFigure, -1},
    });
}

// A right click while the turn is under way: the turn ends as Esc ends it,
// with its undo entry, and the pivot goes; the left release that the menu
// took changes nothing when it comes after all.
TEST_F(DevActions, RightClickDuringATurnKeepsItAsOneUndoEntry) {
    TKpart* a = s.Rect(40, 40, 40, 20);
    doc().PushUndoDevelopment(0);  // the layout before the turn
    host.Select(DevTool::Rotate);
    // Counted after the entry pushed above, so u + 1 below is the turn's own entry.
    const int u = static_cast<int>(Undo());
    Run({
        {"pivot", Click(s.Px(40, 40)), EditTool::kIdle, Element(true), 0, u, -1, -1},
        {"take hold", Down(s.Px(60, 40)), EditTool::kRotating, Element(true), 0, u, -1, -1},
        {"a quarter turn", Drag(s.Px(40, 61)), EditTool::kRotating, Element(true), 0, u, -1, -1},
        {"right press: the turn ends with its entry, the pivot goes", RightDownHeld(s.Px(40, 61)),
         EditTool::kIdle, Element(false), 0, u + 1, -1, 0},
        {"right release", RightUpHeld(s.Px(40, 61)), EditTool::kIdle, Element(false), 0, u + 1, -1,
         -1},
        {"the left release", Up(s.Px(40, 61)), EditTool::kIdle, Element(false), 0, u + 1, -1, -1},
    });
    // The late left release must not start anything new: the count stayed at u + 1 and the host
    // holds no gesture.
    EXPECT_FALSE(host.Busy());
    EXPECT_NEAR(a->bounds.w, 20, 1e-6) << "turned";
    // Undo takes the turn back, redo brings it again.
    doc().UndoDevelopment();
    // The part is looked up through the figure again and not through a, because the pointer was
    // taken before the undo restored the layout.
    EXPECT_NEAR(fig().parts.back()->bounds.w, 40, 1e-6);
    doc().RedoDevelopment();
    EXPECT_NEAR(fig().parts.back()->bounds.w, 20, 1e-6);
}

TEST_F(DevActions, DoubleClickOnASideSquaresItsPartAndSwallowsItsRelease) {
    // A 40 x 20 rectangle tilted by 30 degrees about its first corner.
    std::vector<std::pair<double, double>> pts;
    // Each corner is turned by 30 degrees about the origin and then moved 20 to the right, which
    // keeps x positive: (0, 20) would otherwise land at x = -10.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 20.0}, {40.0, 20.0}, {40.0, 0.0}})
        pts.push_back({x * std::cos(30 * kDeg) - y * std::sin(30 * kDeg) + 20,
                       x * std::sin(30 * kDeg) + y * std::cos(30 * kDeg)});
    TKpart* a = s.Polygon(pts, 40, 40);
    host.Select(DevTool::Rotate);
    // Its short side, at -60 degrees: the smallest turn is -30 degrees.
    const ScreenPoint mid = SideMid(*a->faces[0]->corners[2]);
    const int u = static_cast<int>(Undo());
    Run({
        {"hover the side", Hover(mid), EditTool::kIdle, nullptr, 0, u, -1, -1},
        {"a double click squares: one undo entry, nothing picked by its release", Double(mid),
         EditTool::kIdle, Element(false), 0, u + 1, kFigure, -1},
        {"the next click is a click again", Click(s.Px(300, 300)), EditTool::kIdle, Element(false),
         0, u + 1, -1, -1},
    });
    // Turning by -30 degrees undoes the tilt, giving 40 by 20. The other way to square it, +60
    // degrees, would give 20 by 40.
    EXPECT_NEAR(a->bounds.w, 40, 1e-6);
    EXPECT_NEAR(a->bounds.h, 20, 1e-6);
}

// ------------------------------------------------------- separate / join

std::map<const PartOutlineEdge*, uint32_t> Kinds(const DevFigure& fig) {
    // Maps each outline edge, by its address, to its line kind. Two maps can be compared only
    // while the figure keeps the same edge objects, so both have to be taken with no undo, cut or
    // join in between.
    std::map<const PartOutlineEdge*, uint32_t> k;
    for (const auto& p : fig.parts)
        for (const auto& r : p->outline) k[r.get()] = r->lineKind;
    return k;
}

// A cut side of the cube whose twin lies in the same part: a slit.
ModelHalfEdge* SlitSide(const DevFigure& fig) {
    // An outline edge that has no second corner b is a cut, while a fold joins two corners. The
    // twin's face lying in the same part means that both banks of the cut belong to one piece.
    // Returns null when the figure has no such side.
    for (const auto& p : fig.parts)
        for (const auto& r : p->outline)
            if (!r->b && r->a->twin && r->a->twin->face->part == p.get()) return r->a;
    return nullptr;
}

TEST_F(DevActions, CutThenJoinWithOneUndoEntryEachAndTheSlitRefused) {
    UseCube();
    host.Select(DevTool::SeparateJoin);
    const size_t parts = fig().parts.size();
    ASSERT_EQ(parts, 1u);
    ModelHalfEdge* slit = SlitSide(fig());
    ASSERT_NE(slit, nullptr);
    PartOutlineEdge* fold = devfix::FirstFold(fig());
    ASSERT_NE(fold, nullptr);
    // The half edge is kept and not the outline edge, because the position of this side is needed
    // again once the cut has changed the outlines.
    ModelHalfEdge* foldCorner = fold->a;
    const int u = static_cast<int>(Undo());
    auto pending = [](bool set) {
        return [set](const ToolPreview& p) { EXPECT_EQ(!p.pendingEdge.empty(), set) << "pending"; };
    };
    // Checks the number of parts and that neither a pending nor a hovered edge is left, since
    // those picks referred to the outline before the change.
    auto partsAre = [this](size_t n) {
        return [this, n](const ToolPreview& p) {
            EXPECT_EQ(fig().parts.size(), n) << "parts";
            EXPECT_TRUE(p.pendingEdge.empty() && p.hoverEdge.empty()) << "picks cleared";
        };
    };
    const ScreenPoint atSlit = SideMid(*slit);
    const ScreenPoint atFold = SideMid(*foldCorner);
    // Known only after the cut, when the parts may have moved. A Do step fills it in, and the rows
    // that click there sit in a second Run, because a table's events are built before its first
    // step is played.
    ScreenPoint atCut;
    Run({
        {"a slit inside the part is no join", Click(atSlit), -1, pending(false), 0, u, -1, -1},
        {"hover the fold", Hover(atFold), -1, nullptr, 0, u, -1, -1},
        {"a click on the fold cuts it", Click(atFold), -1, partsAre(parts + 1), 0, u + 1, kFigure,
         -1},
        {"its side is now a cut with its twin across", Do([&] { atCut = SideMid(*foldCorner); }),
         -1, nullptr, -1, -1, -1, -1},
    });
    // Only the cut has rebuilt the parts list; the refused click on the slit and the hover have
    // not.
    EXPECT_EQ(hooks.partsListRebuilds, 1);
    // The first click on a cut only marks it and adds no undo entry. A right click takes the mark
    // away without asking for a menu, so the side has to be clicked again before the following
    // click can join.
    Run({
        {"a click on the cut waits for the join", Click(atCut), -1, pending(true), 0, u + 1,
         kOverlay, -1},
        {"a right click cancels it", Right(atCut), -1, pending(false), 0, u + 1, kOverlay, 0},
        {"again", Click(atCut), -1, pending(true), 0, u + 1, -1, -1},
        {"the next click joins", Click(atCut), -1, partsAre(parts), 0, u + 2, kFigure, -1},
    });
    EXPECT_EQ(hooks.partsListRebuilds, 2);
    EXPECT_GE(modified, 2);
    EXPECT_GE(idleTexts, 4);
    // Undo brings back the cut figure with the lines it had.
    doc().UndoDevelopment();
    EXPECT_EQ(fig().parts.size(), parts + 1);
    // The line kinds as the undo brought them back. Classifying the same figure again must change
    // none of them, so the restored kinds agree with the restored outline.
    const auto restored = Kinds(fig());
    ClassifyPartEdgeLines(fig());
    EXPECT_EQ(Kinds(fig()), restored);
}

TEST_F(DevActions, TheJoinKeepsTheSideNearerTheClickAndTheTwinsOnATie) {
    struct Case {
        const char* name;
        int where;  // 0 near the pending side, 1 near its twin, 2 halfway
        bool twinStays;
    };
    // Each case cuts a fold, marks the cut, and joins it with a click at a chosen place. The side
    // that stays is recognised by its first corner not having moved on the paper.
    const Case cases[] = {{"near the pending side", 0, false},
                          {"near the twin, however far", 1, true},
                          {"a tie", 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UseCube();
        // The host has seen the previous case's document, which UseCube has just replaced, so its
        // state is dropped before the tool is chosen again.
        host.Reset();
        host.Select(DevTool::SeparateJoin);
        PartOutlineEdge* fold = devfix::FirstFold(fig());
        ModelHalfEdge* c = fold->a;
        Play(Click(SideMid(*c)));
        ASSERT_EQ(fig().parts.size(), 2u);
        ASSERT_FALSE(c->joinedTwin);
        // Taken after the cut: c and t are now the two banks in different parts, and the join will
        // move the part of one of them.
        ModelHalfEdge* t = c->twin;
        // Parts at whole millimetres and the corners' places rounded to
        // quarters keep the midpoints exact, so that a tie is a tie.
        for (const auto& p : fig().parts) {
            // Quarters and their halves are exact in binary: 3.25 and 4.5 add up to 7.75, and half
            // of that is exactly 3.875. Unrounded places could put the halfway click a hair nearer
            // to one side and decide the tie by rounding.
            p->bounds.x = std::round(p->bounds.x);
            p->bounds.y = std::round(p->bounds.y);
            for (ModelFace* f : p->faces)
                for (const auto& k2 : f->corners)
                    for (double& v : k2->pos2d) v = std::round(v * 4) / 4;
        }
        // This click marks c's side as pending, so in the cases below own is the pending side and
        // twin the other bank.
        Play(Click(SideMid(*c)));
        ASSERT_FALSE(host.Preview().pendingEdge.empty());
        const Point2D mc = CornerOnPaper(*c), mcn = CornerOnPaper(*c->next);
        const Point2D mt = CornerOnPaper(*t), mtn = CornerOnPaper(*t->next);
        const Point2D own{(mc.x + mcn.x) / 2, (mc.y + mcn.y) / 2};
        const Point2D twin{(mt.x + mtn.x) / 2, (mt.y + mtn.y) / 2};
        Point2D click = own;
        // Goes past the twin by three times the gap. With own at 10 and the twin at 20 the click
        // is at 50, 30 from the twin and 40 from the pending side: far from both, yet nearer the
        // twin.
        if (k.where == 1) click = {twin.x + 3 * (twin.x - own.x), twin.y + 3 * (twin.y - own.y)};
        if (k.where == 2) click = {(own.x + twin.x) / 2, (own.y + twin.y) / 2};
        const Point2D keptBefore = k.twinStays ? mt : mc;
        // The pixel alone may not hit the exact tie point, so the layout point is passed along
        // with it.
        Ev e = Click(Px(click));
        e.mm = click;
        Play(e);
        ASSERT_EQ(fig().parts.size(), 1u);
        const Point2D keptAfter = CornerOnPaper(k.twinStays ? *t : *c);
        EXPECT_NEAR(keptAfter.x, keptBefore.x, 1e-9);
        EXPECT_NEAR(keptAfter.y, keptBefore.y, 1e-9);
    }
}

// ------------------------------------------------------ correspondence

TEST_F(DevActions, CorrespondenceRunAndTheWholeLoop) {
    UseCube();
    // Cut the one fold of a face at the end of the net: it becomes a part of
    // its own whose four sides all have their twins in the other part.
    ModelFace* leaf = nullptr;
    // A face with a single fold hangs on the net by that side alone, so cutting it sets the face
    // free as a part.
    for (ModelFace* f : fig().parts[0]->faces) {
        int folds = 0;
        for (const auto& k : f->corners) folds += k->joinedTwin != nullptr;
        if (folds == 1) leaf = f;
    }
    ASSERT_NE(leaf, nullptr);
    for (const auto& k : leaf->corners)
        if (k->joinedTwin) CutPartAtEdge(&fig(), k->outline);
    ASSERT_EQ(fig().parts.size(), 2u);
    host.Select(DevTool::PartsList);
    ModelHalfEdge* side = leaf->corners[0].get();
    Play(Hover(SideMid(*side)));
    // Ordered by face and corner, the set drops repeated entries, so a size of 4 means four
    // different sides and not one side listed several times.
    std::set<CornerRef, bool (*)(const CornerRef&, const CornerRef&)> got(
        [](const CornerRef& a, const CornerRef& b) {
            return std::tie(a.faceSerial, a.corner) < std::tie(b.faceSerial, b.corner);
        });
    for (const CornerRef& r : host.Preview().correspondence) got.insert(r);
    EXPECT_EQ(got.size(), 4u) << "the whole loop of the lone face";
    for (const auto& k : leaf->corners) EXPECT_EQ(got.count(CornerRef::Of(k.get())), 1u);

    // From the other part: the run round the twin, all on the lone face,
    // and bounded by sides that are not.
    ModelHalfEdge* twin = side->twin;
    Play(Hover(SideMid(*twin)));
    const auto& run = host.Preview().correspondence;
    ASSERT_FALSE(run.empty());
    // The other part has more sides than the ones facing the lone face, so its run has to be
    // shorter than its whole outline.
    EXPECT_LT(run.size(), twin->face->part->outline.size());
    EXPECT_TRUE(std::find(run.begin(), run.end(), CornerRef::Of(twin)) != run.end());
    std::vector<ModelHalfEdge*> walk = CorrespondenceRun(twin);
    for (ModelHalfEdge* r : walk) EXPECT_EQ(r->twin->face->part, leaf->part);
    // The run must be as long as it can be: the neighbour just before its first side and the one
    // just after its last must not face the lone part. A missing neighbour or twin also counts as
    // an end.
    ModelHalfEdge* before = walk.front()->GetPrevOutlineCorner();
    ModelHalfEdge* after = walk.back()->GetNextOutlineCorner();
    EXPECT_FALSE(before && before->twin && before->twin->face->part == leaf->part);
    EXPECT_FALSE(after && after->twin && after->twin->face->part == leaf->part);
}

TEST_F(DevActions, FaceCheckByDoubleClickInTheSelectAndPartsListTools) {
    UseCube();
    std::vector<std::pair<double, double>> turns;
    toolWindowPorts().startRotateTo = [&](double x, double y) { turns.push_back({x, y}); };
    int syncs = 0;
    // The hook is global. Setting it returns the former one, which is put back at the end, because
    // this one refers to the local counter.
    auto previous = SetPartsListSyncHook([&] { ++syncs; });
    TKpart* part = fig().parts[0].get();
    ModelFace* face = part->faces[2];
    Point2D m{0, 0};
    // The mean of the corners on the paper is the middle of the square face, well away from its
    // sides, so the double click hits the face and no edge.
    for (const auto& k : face->corners) {
        const Point2D p = CornerOnPaper(*k);
        m.x += p.x / face->corners.size();
        m.y += p.y / face->corners.size();
    }
    for (DevTool t : {DevTool::Select, DevTool::PartsList}) {
        SCOPED_TRACE(static_cast<int>(t));
        host.Select(t);
        turns.clear();
        // Both tools share one document. Clearing the selection first makes the single selected
        // part below the work of this double click and not a leftover from the tool before.
        ClearSelection(doc().selection, false);
        Play(Double(Px(m)));
        EXPECT_EQ(face->flag2, 1);
        // The total shows that no other face of the part is marked along with the one clicked.
        int marked = 0;
        for (ModelFace* f : part->faces) marked += f->flag2;
        EXPECT_EQ(marked, 1);
        ASSERT_EQ(doc().selection.size(), 1u);
        EXPECT_EQ(doc().selection.front(), part);
        ASSERT_EQ(turns.size(), 1u);
        // The mean of the face's corners in space, taken relative to the model's centre. With the
        // face's normal it gives the angles that the double click has to pass on to the 3D view.
        double c[3] = {};
        for (const auto& k : face->corners)
            for (int i = 0; i < 3; ++i) c[i] += k->vertex->pos[i] / face->corners.size();
        for (int i = 0; i < 3; ++i) c[i] -= doc().model->center[i];
        const auto want = FaceCheckAngles(face->normal, c);
        EXPECT_DOUBLE_EQ(turns[0].first, want.first);
        EXPECT_DOUBLE_EQ(turns[0].second, want.second);
    }
    EXPECT_GE(syncs, 2);
    // Without the animation the 3D view stays.
    ctx.animateFaceCheck = [] { return false; };
    turns.clear();
    Play(Double(Px(m)));
    EXPECT_TRUE(turns.empty());
    SetPartsListSyncHook(previous);
}

// ------------------------------------------------------------- measure

TEST_F(DevActions, MeasureClicksShowTheDistanceOnce) {
    s.Rect(20, 20, 30, 40);
    host.Select(DevTool::Measure);
    auto& shown = guard.messages.shown;
    auto pair = [](bool first) {
        return [first](const ToolPreview& p) { EXPECT_EQ(!p.measure.first.empty(), first); };
    };
    // The first click stores a corner, and only a different corner completes the pair. The same
    // corner again takes the choice back, and a miss leaves it as it is, so a stray click does not
    // cost the user the first point.
    Run({
        {"first corner", Click(s.Px(20, 20)), MeasureTool::kFirstPicked, pair(true), -1, -1,
         kOverlay, -1},
        {"a click on nothing keeps it", Click(s.Px(100, 100)), MeasureTool::kFirstPicked,
         pair(true), -1, -1, kOverlay, -1},
        {"the same corner clears, no message", Click(s.Px(20, 20)), MeasureTool::kIdle, pair(false),
         -1, -1, kOverlay, -1},
        {"first corner again", Click(s.Px(20, 20)), MeasureTool::kFirstPicked, pair(true), -1, -1,
         -1, -1},
        {"another corner: the message, then afresh", Click(s.Px(50, 60)), MeasureTool::kIdle,
         pair(false), -1, -1, kOverlay, -1},
    });
    ASSERT_EQ(shown.size(), 1u);
    // From (20, 20) to (50, 60) the differences are 30 and 40, so the distance is exactly 50.
    EXPECT_EQ(shown[0], "第1点 (x=20.00, y=20.00)\n第2点 (x=50.00, y=60.00)\n距離 50.00 mm");
    EXPECT_EQ(guard.messages.information, shown) << "a result, with the information icon";
}

// The measure tool measures on the click: the message waits for the
// release, and a press dragged away measures nothing.
TEST_F(DevActions, MeasureOnTheClickNotThePress) {
    s.Rect(20, 20, 30, 40);
    host.Select(DevTool::Measure);
    auto& shown = guard.messages.shown;
    auto pair = [](bool first) {
        return [first](const ToolPreview& p) { EXPECT_EQ(!p.measure.first.empty(), first); };
    };
    // Makes a step that checks the number of messages at its place in the table. n is captured by
    // value because the step runs long after this call has returned.
    auto messages = [&shown](size_t n) {
        return Do([&shown, n] { EXPECT_EQ(shown.size(), n) << "messages"; });
    };
    // A press alone never changes the tool's state here: the first corner stays unset, or stays
    // picked, until the button comes up at the place where it went down.
    Run({
        {"press on a corner", Down(s.Px(20, 20)), MeasureTool::kIdle, pair(false), -1, -1, -1, -1},
        {"dragged away", Drag(s.Px(30, 30)), MeasureTool::kIdle, pair(false), -1, -1, -1, -1},
        {"released there: no click, no corner", Up(s.Px(30, 30)), MeasureTool::kIdle, pair(false),
         -1, -1, -1, -1},
        {"a click picks the first corner", Click(s.Px(20, 20)), MeasureTool::kFirstPicked,
         pair(true), -1, -1, kOverlay, -1},
        {"press on the second", Down(s.Px(50, 60)), MeasureTool::kFirstPicked, pair(true), -1, -1,
         -1, -1},
        {"no message while the button is down", messages(0), -1, nullptr, -1, -1, -1, -1},
        {"the release measures", Up(s.Px(50, 60)), MeasureTool::kIdle, pair(false), -1, -1,
         kOverlay, -1},
        {"one message", messages(1), -1, nullptr, -1, -1, -1, -1},
        {"first corner again", Click(s.Px(20, 20)), MeasureTool::kFirstPicked, pair(true), -1, -1,
         -1, -1},
        {"press on the second, then away and back out", Down(s.Px(50, 60)),
         MeasureTool::kFirstPicked, pair(true), -1, -1, -1, -1},
        {"", Drag(s.Px(70, 80)), MeasureTool::kFirstPicked, pair(true), -1, -1, -1, -1},
        {"released away: nothing measured, the first corner stays", Up(s.Px(70, 80)),
         MeasureTool::kFirstPicked, pair(true), -1, -1, -1, -1},
        {"still one message", messages(1), -1, nullptr, -1, -1, -1, -1},
    });
}

// What every tool does comes with the measure tool too: a guide under the
// pointer is dragged, a link text asks to be opened, and the cursor shows
// both.
TEST_F(DevActions, MeasureToolDragsGuidesAndOpensLinks) {
    s.Rect(20, 20, 30, 40);
    s.Text(150, 20, 20, 10, "https://example.com/");
    displayState().ShowGuides = true;
    // The guides keep clear of everything else: x = 100 lies between the rectangle, which ends at
    // 50, and the text, which starts at 150, and y = 250 is far from all pointer positions used
    // here.
    displayState().GuideLineX = 100;
    displayState().GuideLineY = 250;
    host.Select(DevTool::Measure);
    Play(Hover(s.Px(100, 150)));
    EXPECT_EQ(host.tool().Cursor(), ToolCursor::SizeWE);
    Play(Hover(s.Px(160, 25)));
    EXPECT_EQ(host.tool().Cursor(), ToolCursor::Hand);
    Play(Down(s.Px(100, 150)));
    Play(Drag(s.Px(110, 150)));
    Play(Up(s.Px(110, 150)));
    EXPECT_DOUBLE_EQ(displayState().GuideLineX, 110) << "the guide followed the pointer";
    EXPECT_TRUE(host.Preview().measure.first.empty()) << "a guide drag measures nothing";
    // The question about opening the link is answered with no, so the test reaches the message
    // without agreeing to open a browser.
    guard.messages.yesNoAnswers = {false};
    Play(Click(s.Px(160, 25)));
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], "https://example.com/\nをブラウザで開きますか？");
}

// -------------------------------------------------------- edge colour

TEST_F(DevActions, EdgeColourClickBandAndPixelPickUp) {
    TKpart* a = s.Rect(20, 20, 30, 20);
    TKpart* b = s.Rect(100, 20, 30, 20);
    host.Select(DevTool::EdgeColour);
    int action = 0;
    std::vector<std::uint32_t> picked;
    // The port reads action through a reference, so a later step can switch from painting (0) to
    // picking up (1) without installing it again.
    toolWindowPorts().edgeColourTargets = [&] {
        EdgeColourTargets t;
        t.action = action;
        return t;
    };
    toolWindowPorts().edgeColour = [] { return 0x00FF00u; };
    toolWindowPorts().pickUpEdgeColour = [&](std::uint32_t c) { picked.push_back(c); };
    ctx.pixelAt = [](ScreenPoint) { return std::optional<std::uint32_t>(0x123456u); };
    auto green = [](const ModelHalfEdge* c) { return c->lineColor[1] == 1.0f && c->lineColor[0] == 0; };
    const ModelHalfEdge* top = a->faces[0]->corners[3].get();  // (30, 0) -> (0, 0)
    const int u = static_cast<int>(Undo());
    // One band paints four sides but adds a single undo entry, on its release: u + 1 after the
    // click, u + 2 after the band. Picking up a colour changes no line and leaves the count alone.
    Run({
        {"a click on a side paints it: one undo entry", Click(SideMid(*top)), -1, nullptr, -1,
         u + 1, kFigure, -1},
        {"a band over all of part b: one undo entry", Down(s.Px(90, 10)), -1, nullptr, -1, u + 1,
         -1, -1},
        {"", Drag(s.Px(140, 50)), -1,
         [](const ToolPreview& p) { EXPECT_EQ(p.colourItems.size(), 4u) << "b's four sides"; }, -1,
         u + 1, kOverlay, -1},
        {"released", Up(s.Px(140, 50)), -1,
         [](const ToolPreview& p) { EXPECT_TRUE(p.colourItems.empty()); }, -1, u + 2, kFigure,
         -1},
        {"pick up on nothing: the pixel's colour", Do([&] { action = 1; }), -1, nullptr, -1, -1, -1,
         -1},
        {"", Click(s.Px(70, 100)), -1, nullptr, -1, u + 2, -1, -1},
    });
    EXPECT_TRUE(green(top));
    // The click has painted one side of a and nothing else of it, while the band has painted every
    // side of b.
    for (const auto& k : b->faces[0]->corners) EXPECT_TRUE(green(k.get()));
    EXPECT_FALSE(green(a->faces[0]->corners[0].get()));
    EXPECT_EQ(picked, std::vector<std::uint32_t>{0x123456u});
    // Painting a side does not pick: with paint a click on nothing does nothing.
    action = 0;
    Play(Click(s.Px(70, 100)));
    EXPECT_EQ(picked.size(), 1u);
}

// ---------------------------------------------------------------- flaps

TEST_F(DevActions, FlapClickAndBandGoThroughTheFlapWindow) {
    TKpart* a = s.Rect(20, 20, 30, 20);
    host.Select(DevTool::Flap);
    std::vector<const PartOutlineEdge*> applied;
    // Only the port for a single edge is set here, so the band's side arrives through it as well.
    // Returning true reports a change, which is what earns each gesture its undo entry.
    toolWindowPorts().applyFlapToEdge = [&](PartOutlineEdge& r) {
        applied.push_back(&r);
        return true;
    };
    const ModelHalfEdge* top = a->faces[0]->corners[3].get();
    const int u = static_cast<int>(Undo());
    // The band from (10, 25) to (25, 30) covers just a stretch of the left side, which runs from y
    // = 20 to 40 at x = 20. Crossing a side is enough for it to be taken; it need not lie wholly
    // inside.
    Run({
        {"a click on empty paper changes nothing", Click(s.Px(150, 150)), -1, nullptr, -1, u, -1,
         -1},
        {"a click on a side: one undo entry", Click(SideMid(*top)), -1,
         [](const ToolPreview& p) { EXPECT_TRUE(p.pendingEdge.empty() && p.hoverEdge.empty()); },
         -1, u + 1, kFigure, -1},
        {"a band over the left side", Down(s.Px(10, 25)), -1, nullptr, -1, u + 1, -1, -1},
        {"", Drag(s.Px(25, 30)), -1,
         [](const ToolPreview& p) { EXPECT_EQ(p.flapBand.size(), 1u); }, -1, u + 1, kOverlay, -1},
        {"released: one more", Up(s.Px(25, 30)), -1, nullptr, -1, u + 2, kFigure, -1},
    });
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0], top->outline);
    EXPECT_EQ(applied[1], a->faces[0]->corners[0]->outline);
}

// A band hands the flap window all its sides in one call, in the parts' and
// their outlines' order (the window measures the figure once); one undo
// entry when the window changed something, none when it did not.
TEST_F(DevActions, FlapBandGoesToTheWindowInOneCall) {
    TKpart* a = s.Rect(20, 20, 30, 20);
    TKpart* b = s.Rect(100, 20, 30, 20);
    host.Select(DevTool::Flap);
    int single = 0;
    bool changes = false;
    std::vector<std::vector<PartOutlineEdge*>> batches;
    // Set as well, only to count calls: with the port for several edges present, the band must not
    // use this one.
    toolWindowPorts().applyFlapToEdge = [&](PartOutlineEdge&) {
        ++single;
        return true;
    };
    toolWindowPorts().applyFlapToEdges = [&](const std::vector<PartOutlineEdge*>& es) {
        batches.push_back(es);
        return changes;
    };
    // The expected order, a's outline first and then b's. Comparing whole vectors below checks
    // order and completeness at once.
    std::vector<PartOutlineEdge*> all;
    for (const TKpart* p : {a, b})
        for (const auto& r : p->outline) all.push_back(r.get());
    ASSERT_EQ(all.size(), 8u);
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed);
        changes = changed;
        batches.clear();
        // Read anew in each pass, because the first one leaves an entry behind.
        const size_t u = Undo();
        Play(Down(s.Px(10, 10)));
        Play(Drag(s.Px(140, 50)));
        Play(Up(s.Px(140, 50)));
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0], all);
        EXPECT_EQ(single, 0);
        EXPECT_EQ(Undo(), u + (changed ? 1 : 0));
    }
}

}  // namespace
