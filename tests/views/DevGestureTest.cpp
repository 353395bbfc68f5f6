// The editing tools' gestures played as step tables on a hand-made layout:
// select, Ctrl/Shift toggling, the band, moves with the X/Y locks, the
// rotate handle, arrow nudges, Delete, snapping, link texts, context menus.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/Globals.h"
#include "support/Fakes.h"
#include "support/StepTable.h"
#include "tests/views/DevEditFixtures.h"
#include "views/DisplayState.h"
#include "views/development/tools/EditTool.h"
#include "views/development/tools/ToolHost.h"

namespace {

// The redraw answers are compared as plain ints, because a row's redraw column must also be able
// to hold -1, which is no ViewRedraw value.
constexpr int kNone = static_cast<int>(ViewRedraw::None);
constexpr int kOverlay = static_cast<int>(ViewRedraw::Overlay);
constexpr int kTransform = static_cast<int>(ViewRedraw::Transform);
constexpr int kFigure = static_cast<int>(ViewRedraw::Figure);
constexpr int kIdle = EditTool::kIdle, kPressed = EditTool::kPressed, kMoving = EditTool::kMoving,
              kRotating = EditTool::kRotating, kBanding = EditTool::kBanding;

// One input event, or one action between inputs, as a row of a step table names it. The helpers
// below fill the fields by position, so a field put in the middle would shift their arguments
// without a word where the types convert.
struct Ev {
    // RightDown and RightUp: the right button with the left one held.
    enum Kind { Down, Drag, Up, Hover, Key, KeyUp, Right, RightDown, RightUp, Switch, Hint, Call }
        kind;
    // In view pixels. Play works out the millimetre position from it, so a row gives one place and
    // the tool gets both.
    ScreenPoint at;
    unsigned mods = 0;
    bool x = false, y = false;  // X or Y held
    ViewKey key = ViewKey::None;
    int hint = 0;
    DevTool tool = DevTool::Select;
    // Run by a Call step. The field stands last, so the other helpers can leave it out of their
    // lists.
    std::function<void()> call;
};
using Row = steptable::Row<Ev, ToolPreview>;
using Outcome = steptable::Outcome<ToolPreview>;

Ev Down(ScreenPoint p, unsigned mods = 0) {
    return {Ev::Down, p, mods};
}
Ev Up(ScreenPoint p, unsigned mods = 0) {
    return {Ev::Up, p, mods};
}
// Drag takes the X and Y locks instead of modifiers. Both it and Hover end in ToolHost::Move; only
// the left button reported as held tells them apart.
Ev Drag(ScreenPoint p, bool x = false, bool y = false) {
    return {Ev::Drag, p, 0, x, y};
}
Ev Hover(ScreenPoint p) {
    return {Ev::Hover, p};
}
Ev Right(ScreenPoint p) {
    return {Ev::Right, p};
}
Ev RightDownHeld(ScreenPoint p) {
    return {Ev::RightDown, p};
}
Ev RightUpHeld(ScreenPoint p) {
    return {Ev::RightUp, p};
}
Ev KeyDown(ViewKey k) {
    return {Ev::Key, {}, 0, false, false, k};
}
// Deleting is tested with this one and nudging with KeyDown, since the tools answer the two keys
// at different ends of the stroke.
Ev KeyUp(ViewKey k) {
    return {Ev::KeyUp, {}, 0, false, false, k};
}
Ev SwitchTo(DevTool t) {
    return {Ev::Switch, {}, 0, false, false, ViewKey::None, 0, t};
}
Ev HintOf(int h) {
    return {Ev::Hint, {}, 0, false, false, ViewKey::None, h};
}
// Wraps direct work on the document or the tool as a step, so that it happens between two events
// and its results go through the same checks as theirs.
Ev Do(std::function<void()> f) {
    Ev e{Ev::Call};
    e.call = std::move(f);
    return e;
}
// The offsets are pixels, not millimetres: at the fixture's zoom, Off(p, 20, 10) is 10 mm right
// and 5 mm down.
ScreenPoint Off(ScreenPoint p, int dx, int dy) {
    return {p.x + dx, p.y + dy};
}

// Three parts A, B, C, a text and an image above the parts, at 2 pixels per
// millimetre.
class DevGesture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The display state is shared beyond this fixture, so it is put back to its defaults
        // before each test; otherwise one test's settings would reach the next.
        displayState() = {};
        s.Zoom(2);
        A = s.Rect(20, 20, 30, 20);
        B = s.Rect(80, 20, 30, 20);
        C = s.Rect(20, 80, 30, 20);
        T = s.Text(150, 20, 20, 10);
        I = s.Image(150, 80, 30, 20, true);
        // The context gets plain pointers into the sheet, which keeps ownership of the document
        // and the view. Both therefore have to live as long as the host is played with.
        ctx.doc = s.doc.get();
        ctx.view = &s.v;
        // The callbacks only write down what the tools ask for: no menu opens and no browser
        // starts. Play and the tests read the notes afterwards.
        ctx.requestMenu = [this](int id, ScreenPoint) { menu = id; };
        ctx.showStatus = [this](const std::string& t) { status = t; };
        ctx.openUrl = [this](const std::string& u) { opened = u; };
        ctx.setModified = [this] { ++modified; };
        // Does nothing, so a hint does not come back to the host by this way. A test that needs
        // one plays it as a Hint step.
        ctx.updateAllViews = [](int) {};
    }
    // The centre is read when the call is made. Run's whole table is built before its first row
    // plays, so In(A) in a late row still gives A's place from before the table; rows that follow
    // a move use Off with a saved point instead.
    ScreenPoint In(const TKelement* el) const {
        return s.Px(el->bounds.x + el->bounds.w / 2, el->bounds.y + el->bounds.h / 2);
    }
    ScreenPoint Paper() const { return s.Px(60, 60); }

    // Plays one event as the view would and gathers what a row can check. Move, Press, Release and
    // Key each get a fresh ViewInput, so no button or modifier is carried over from the row
    // before.
    Outcome Play(const Ev& e) {
        // Cleared for every event, so that a menu in the outcome was asked for by this very step
        // and 0 means that none was.
        menu = 0;
        ViewInput in;
        in.px = e.at;
        in.mm = s.v.ScreenToLayout(*s.doc, e.at.x, e.at.y);
        in.modifiers = e.mods;
        in.keyX = e.x;
        in.keyY = e.y;
        ViewRedraw r = ViewRedraw::None;
        switch (e.kind) {
            case Ev::Down:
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
            case Ev::Hover:
                r = host.Move(in, ctx);
                break;
            case Ev::Key:
            case Ev::KeyUp:
                in.key = e.key;
                in.keyRelease = e.kind == Ev::KeyUp;
                r = host.Key(in, ctx);
                break;
            case Ev::Right:
                in.button = in.buttons = kButtonRight;
                // A full right click in one step. The redraw of the press is dropped and the row
                // sees the one from the release.
                host.Press(in, ctx);
                r = host.Release(in, ctx);
                break;
            case Ev::RightDown:
            case Ev::RightUp:
                r = editfix::RightWithLeftHeld(host, in, ctx, e.kind == Ev::RightDown);
                break;
            case Ev::Switch:
                r = host.Select(e.tool);
                break;
            case Ev::Hint:
                // The view handles the hint first and the host gets its answer, as the order of
                // the two calls has it. The redraw stays None here, as it does for a Call step.
                host.AfterHint(s.v.OnUpdate(*s.doc, e.hint), *s.doc);
                break;
            case Ev::Call:
                e.call();
                break;
        }
        Outcome o;
        // Read after the event, so a Switch step already reports the state and the preview of the
        // new tool.
        o.state = host.tool().State();
        o.preview = host.Preview();
        o.selection = s.doc->selection.size();
        o.undo = s.doc->undoDevelopment.size();
        o.redraw = static_cast<int>(r);
        o.menu = menu;
        return o;
    }
    // A row holds a name, the event, the state, a preview check or nullptr, the number of selected
    // elements, the number of undo entries, the redraw and the menu id. A -1 leaves that column
    // unchecked: menu rows of -1 pass although Play reports 0. Rows share one document, so undo
    // counts add up from row to row.
    void Run(const std::vector<Row>& rows) {
        steptable::Run<Ev, ToolPreview>(rows, [this](const Ev& e) { return Play(e); });
    }
    // A preview check that looks at an element's place instead.
    static std::function<void(const ToolPreview&)> At(const TKelement* el, double x, double y) {
        // Keeps the pointer and reads the bounds only when the row is checked, so it sees the
        // element where the event left it. The place is the top left corner in millimetres.
        return [el, x, y](const ToolPreview&) {
            EXPECT_NEAR(el->bounds.x, x, 1e-9) << "x";
            EXPECT_NEAR(el->bounds.y, y, 1e-9) << "y";
        };
    }
    static std::function<void(const ToolPreview&)> Band(bool active) {
        return [active](const ToolPreview& p) { EXPECT_EQ(p.band.active, active) << "band"; };
    }

    // Declared first, so it is built before the sheet and the host and destroyed after them. Its
    // messages hold the questions shown and the yes/no answers a test has laid out.
    fakes::PlatformGuard guard;
    editfix::Sheet s;
    // Elements of the sheet's layout, kept as plain pointers for reading and picking; the fixture
    // does not free them.
    TKpart *A = nullptr, *B = nullptr, *C = nullptr;
    TKstring* T = nullptr;
    TKimage* I = nullptr;
    ToolHost host;
    ToolContext ctx;
    int menu = 0;
    // Counts the calls of setModified. Tests compare it with a lower bound, as one gesture may
    // report more than once.
    int modified = 0;
    std::string status, opened;
};

// Ctrl adds an unselected part at the press, but takes a selected one out only at the release,
// since the press may still become a drag of the whole selection. Whether it was a click is
// decided by the squared distance in pixels: 3 pixels give 9, still a click; 4 give 16, a drag.
TEST_F(DevGesture, ClickThresholdAndCtrlToggling) {
    const unsigned ctrl = kModCtrl, shift = kModShift;
    Run({
        {"press on A selects it", Down(In(A)), kPressed, nullptr, 1, 0, kFigure, -1},
        {"release: a click", Up(In(A)), kIdle, nullptr, 1, 0, -1, -1},
        {"Ctrl press on B adds it", Down(In(B), ctrl), kPressed, nullptr, 2, 0, kFigure, -1},
        {"the same click keeps it", Up(In(B), ctrl), kIdle, nullptr, 2, 0, -1, -1},
        {"Ctrl press on B again: nothing yet", Down(In(B), ctrl), kPressed, nullptr, 2, 0, kNone,
         -1},
        {"released 3 pixels away (9 px²): a click removes B", Up(Off(In(B), 3, 0), ctrl), kIdle,
         nullptr, 1, 0, kFigure, -1},
        {"Shift press on A", Down(In(A), shift), kPressed, nullptr, 1, 0, kNone, -1},
        {"released 4 pixels away (16 px²): a drag keeps A", Up(Off(In(A), 4, 0), shift), kIdle,
         nullptr, 1, 0, -1, -1},
        {"Ctrl on empty paper keeps the selection, no band", Down(Paper(), ctrl), kPressed,
         Band(false), 1, 0, kNone, -1},
        {"and its release changes nothing", Up(Paper(), ctrl), kIdle, Band(false), 1, 0, -1, -1},
        {"a plain press on paper clears and opens the band", Down(Paper()), kBanding, Band(true), 0,
         0, kFigure, -1},
        {"its release as a click closes it", Up(Paper()), kIdle, Band(false), 0, 0, -1, -1},
    });
}

TEST_F(DevGesture, BandSelectsWhatItTouches) {
    Run({
        {"press on paper", Down(s.Px(10, 10)), kBanding, Band(true), 0, 0, -1, -1},
        {"drag over A and B", Drag(s.Px(120, 50)), kBanding, Band(true), 0, 0, kOverlay, -1},
        {"release selects both", Up(s.Px(120, 50)), kIdle, Band(false), 2, 0, kFigure, -1},
    });
    // The band spans 10 to 120 mm across and 10 to 50 mm down. A and B end at y 40 and lie inside
    // it; C starts at y 80 and has to stay out.
    EXPECT_TRUE(A->selected && B->selected && !C->selected);
}

// Each move is measured from the last pointer place, not from the press. After the step with both
// keys held, the 10 mm downwards that the lock held back are gone: the next move to the same pixel
// without a key leaves A at y 30. The free move then adds 10 by 6 pixels, which is 5 by 3 mm, and
// gives 45, 33.
TEST_F(DevGesture, MovesWithXAndYLocks) {
    const ScreenPoint a = In(A);
    Run({
        {"select A", Down(a), kPressed, nullptr, 1, 0, -1, -1},
        {"drag with X held: horizontal only", Drag(Off(a, 20, 10), true, false), kMoving,
         At(A, 30, 20), 1, 0, kTransform, -1},
        {"release: one undo entry", Up(Off(a, 20, 10)), kIdle, At(A, 30, 20), 1, 1, kFigure, -1},
        {"press again", Down(Off(a, 20, 10)), kPressed, nullptr, 1, 1, -1, -1},
        {"drag with Y held: vertical only", Drag(Off(a, 40, 30), false, true), kMoving,
         At(A, 30, 30), 1, 1, kTransform, -1},
        {"release", Up(Off(a, 40, 30)), kIdle, At(A, 30, 30), 1, 2, -1, -1},
        {"press again", Down(Off(a, 40, 30)), kPressed, nullptr, 1, 2, -1, -1},
        {"both held: X wins", Drag(Off(a, 60, 50), true, true), kMoving, At(A, 40, 30), 1, 2,
         kTransform, -1},
        {"a move by nothing only redraws the overlay", Drag(Off(a, 60, 50)), kMoving, At(A, 40, 30),
         1, 2, kOverlay, -1},
        {"free move", Drag(Off(a, 70, 56)), kMoving, At(A, 45, 33), 1, 2, kTransform, -1},
        {"release", Up(Off(a, 70, 56)), kIdle, At(A, 45, 33), 1, 3, -1, -1},
    });
    // Three finished drags, each of which has to mark the document as changed at least once.
    EXPECT_GE(modified, 3);
}

// A goes from x 20 to 24, down to y 22, then back left and up to 22, 20. The steps under the
// measure tool show that nudging does not depend on the select tool. With an empty selection the
// key must leave both A and the undo count of 5 alone.
TEST_F(DevGesture, ArrowsNudgeTwoMillimetresWithAnUndoEntryEach) {
    Run({
        {"select A", Down(In(A)), -1, nullptr, 1, 0, -1, -1},
        {"", Up(In(A)), kIdle, nullptr, 1, 0, -1, -1},
        {"right", KeyDown(ViewKey::Right), kIdle, At(A, 22, 20), 1, 1, kFigure, -1},
        {"right again (auto-repeat too)", KeyDown(ViewKey::Right), kIdle, At(A, 24, 20), 1, 2,
         kFigure, -1},
        {"down", KeyDown(ViewKey::Down), kIdle, At(A, 24, 22), 1, 3, kFigure, -1},
        {"the measure tool", SwitchTo(DevTool::Measure), -1, nullptr, 1, 3, -1, -1},
        {"left there as well", KeyDown(ViewKey::Left), -1, At(A, 22, 22), 1, 4, kFigure, -1},
        {"up", KeyDown(ViewKey::Up), -1, At(A, 22, 20), 1, 5, kFigure, -1},
        {"nothing selected: no entry", Do([this] { ClearSelection(s.doc->selection, false); }), -1,
         nullptr, 0, 5, -1, -1},
        {"", KeyDown(ViewKey::Up), -1, At(A, 22, 20), 0, 5, -1, -1},
    });
}

TEST_F(DevGesture, NudgePastTheLastPageGrowsThePageCount) {
    const CPaper& paper = s.doc->settings.paper;
    // The width of a page that can be printed on, with the side margin taken off at both ends.
    const double pw = paper.GetWidth() - 2 * paper.dPageMarginSide;
    Run({
        // A page may be overrun by one per cent before the next one counts.
        {"A just inside the first page, selected", Do([&] {
             // Puts A's left side 31 mm before the limit. A is 30 mm wide, so its right side ends
             // 1 mm inside, and one nudge of 2 mm carries it 1 mm past.
             A->Move(pw * 1.01 - 31 - A->bounds.x, 0);
             AddToSelection(s.doc->selection, A, false);
             // Move called directly does not go through a tool, so the pages are counted here by
             // hand to give the nudge a correct starting count.
             s.doc->UpdatePageCount(true);
         }),
         -1, nullptr, 1, 0, -1, -1},
    });
    // Stops the test if A already reaches the second page; the count of 2 after the nudge would
    // then prove nothing.
    ASSERT_EQ(s.doc->pagesAcross, 1);
    Run({{"right: past the page", KeyDown(ViewKey::Right), -1, nullptr, 1, 1, kFigure, -1}});
    EXPECT_EQ(s.doc->pagesAcross, 2);
}

TEST_F(DevGesture, RotateHandleAndLeftoverPivots) {
    // The middle of A's top side. The handle sits 10 pixels above it, which is a distance on the
    // screen: at this zoom it comes to 5 mm.
    const ScreenPoint top = s.Px(35, 20);
    const ScreenPoint handle = Off(top, 0, -10);
    // A quarter turn swaps the sides of the 30 by 20 mm box, so the width alone tells whether A
    // was turned.
    auto turned = [this](bool yes) {
        return [this, yes](const ToolPreview&) {
            EXPECT_NEAR(A->bounds.w, yes ? 20 : 30, 1e-6) << "width";
        };
    };
    // The handle belongs to the selected part, so A is clicked first. Its centre is at 35, 30; the
    // pointer goes from straight above that to straight right of it at 80, 30, which makes the 90
    // degrees.
    Run({
        {"select A", Down(In(A)), -1, nullptr, 1, 0, -1, -1},
        {"", Up(In(A)), kIdle, nullptr, 1, 0, -1, -1},
        {"press on the handle", Down(handle), kRotating,
         [](const ToolPreview& p) { EXPECT_FALSE(p.rotationElement.empty()); }, 1, 0, kOverlay, -1},
        {"drag round to the right: a quarter turn", Drag(s.Px(80, 30)), kRotating, turned(true), 1,
         0, kTransform, -1},
        {"release: one undo entry, the handle let go", Up(s.Px(80, 30)), kIdle,
         [](const ToolPreview& p) { EXPECT_TRUE(p.rotationElement.empty()); }, 1, 1, -1, -1},
    });
    // The turned part's handle sits above its new box.
    const ScreenPoint moved = Off(s.Px(A->bounds.x + A->bounds.w / 2, A->bounds.y), 0, -10);
    // A second table, because the handle's new place can only be worked out once the turn has been
    // played.
    Run({
        {"press on the handle again", Down(moved), kRotating, nullptr, 1, 1, -1, -1},
        {"an undo hint forgets the element being turned", HintOf(kHintUndoRedo), kIdle,
         [](const ToolPreview& p) { EXPECT_TRUE(p.rotationElement.empty()); }, -1, 1, -1, -1},
        {"a pivot left in the rotate tool", SwitchTo(DevTool::Rotate), -1, nullptr, -1, 1, -1, -1},
        {"", Do([this] {
             // Plants by hand what a turn in progress would hold: B as the element and 95, 30, its
             // centre, as the pivot. If the switch back to the select tool kept it, the next drag
             // could turn B instead of moving it.
             host.tool().MutablePreview().rotationElement = ElementRef::Of(B);
             host.tool().MutablePreview().pivot = {95, 30};
         }),
         -1, nullptr, -1, 1, -1, -1},
        {"back to tool 1", SwitchTo(DevTool::Select), kIdle, nullptr, -1, 1, -1, -1},
        {"select B", Down(In(B)), kPressed, nullptr, 1, 1, -1, -1},
        {"a drag moves B without turning it", Drag(Off(In(B), 20, 0)), kMoving,
         [this](const ToolPreview&) {
             // B starts at x 80, so 20 pixels bring it to 90. The width still being 30 rules out a
             // turn.
             EXPECT_NEAR(B->bounds.x, 90, 1e-9);
             EXPECT_NEAR(B->bounds.w, 30, 1e-9);
         },
         1, 1, kTransform, -1},
        {"", Up(Off(In(B), 20, 0)), kIdle, nullptr, 1, 2, -1, -1},
    });
}

// Parts are left alone by Delete, yet the selection is emptied even when nothing could be deleted,
// and then no undo entry is written. The second half deletes a text out of a group to see what
// becomes of the group.
TEST_F(DevGesture, DeleteTakesTextsAndImagesOnly) {
    const size_t parts = s.fig().parts.size();
    Run({
        {"select A", Down(In(A)), -1, nullptr, 1, 0, -1, -1},
        {"", Up(In(A)), -1, nullptr, 1, 0, -1, -1},
        {"Delete with only parts: nothing deleted, selection emptied", KeyUp(ViewKey::Delete),
         kIdle, nullptr, 0, 0, kFigure, -1},
        {"group the text with A, then select the text and the image", Do([this] {
             AddToSelection(s.doc->selection, A, false);
             AddToSelection(s.doc->selection, T, false);
             // Grouping through the document leaves the undo count at 0 here, so the one entry at
             // the end is that of Delete. The text is picked again alone afterwards; the count of
             // 2 with the image shows that its group partner A does not come along.
             s.doc->GroupSelection();
             ClearSelection(s.doc->selection, false);
             AddToSelection(s.doc->selection, T, false);
             AddToSelection(s.doc->selection, I, false);
         }),
         -1, nullptr, 2, 0, -1, -1},
        {"the key going down does nothing", KeyDown(ViewKey::Delete), -1, nullptr, 2, 0, -1, -1},
        {"Delete on the key's release: one undo entry", KeyUp(ViewKey::Delete), kIdle, nullptr, 0,
         1, kFigure, -1},
    });
    EXPECT_EQ(s.fig().parts.size(), parts);
    EXPECT_TRUE(s.fig().texts.empty());
    EXPECT_TRUE(s.fig().imagesAbove.empty());
    EXPECT_TRUE(s.fig().groups.empty()) << "the group left with A alone is dissolved";
    // A outlives the group, so its parent pointer has to be cleared along with it; otherwise it
    // would still point at the dissolved group.
    EXPECT_EQ(A->parent, nullptr);
}

// A right click on an element makes it the selection: going from the image to the text keeps the
// count at 1. On paper the selection stays as it was. In the flap tool the side hovered before is
// also the one kept as pending for the menu.
TEST_F(DevGesture, RightClickMenus) {
    PartOutlineEdge* left = editfix::Sheet::Side(*A, 0);
    const ScreenPoint onLeft = s.Px(20, 30);
    Run({
        {"over the image: its menu, the image selected", Right(In(I)), -1, nullptr, 1, 0, -1, 139},
        {"over the text", Right(In(T)), -1, nullptr, 1, 0, -1, 137},
        {"over paper: the tools menu", Right(Paper()), -1, nullptr, 1, 0, kOverlay, 136},
        {"flap tool", SwitchTo(DevTool::Flap), -1, nullptr, -1, 0, -1, -1},
        {"hover A's left side", Hover(onLeft), -1,
         [left](const ToolPreview& p) { EXPECT_TRUE(p.hoverEdge == CornerRef::Of(left->a)); }, -1,
         0, kOverlay, -1},
        {"a right click there: the boundary side's menu", Right(onLeft), -1,
         [left](const ToolPreview& p) { EXPECT_TRUE(p.pendingEdge == CornerRef::Of(left->a)); }, -1,
         0, -1, 254},
        {"hover paper", Hover(Paper()), -1, nullptr, -1, 0, -1, -1},
        {"a right click there: the tools menu", Right(Paper()), -1, nullptr, -1, 0, -1, 136},
    });
}

// The grid is applied at the release, not during the drag: 7 pixels put A at 23.5 until the button
// goes up, then at 25. The second press still hits A, as the snap moved it by 1.5 mm only. From
// 28.5 the grid would give 30; Alt keeps 28.5.
TEST_F(DevGesture, SnapAtReleaseUnlessAltIsHeld) {
    ctx.snapToGrid = true;
    ctx.gridMM = 5;
    const ScreenPoint a = In(A);
    Run({
        {"select A", Down(a), -1, nullptr, 1, 0, -1, -1},
        {"drag 3.5 mm", Drag(Off(a, 7, 0)), kMoving, At(A, 23.5, 20), 1, 0, -1, -1},
        {"release: snapped to the 5 mm grid", Up(Off(a, 7, 0)), kIdle, At(A, 25, 20), 1, 1, -1, -1},
        {"press", Down(Off(a, 7, 0)), -1, nullptr, 1, 1, -1, -1},
        {"drag 3.5 mm more", Drag(Off(a, 14, 0)), kMoving, At(A, 28.5, 20), 1, 1, -1, -1},
        {"release with Alt: left where dropped", Up(Off(a, 14, 0), kModAlt), kIdle, At(A, 28.5, 20),
         1, 2, -1, -1},
    });
    EXPECT_FALSE(status.empty()) << "the status bar says why it did not snap";
}

TEST_F(DevGesture, LinkTextsOpenOnlyParsedWebAddressesAfterYes) {
    struct Case {
        // The three lines that are no complete web address come with the answer yes, so a question
        // asked for one of them by mistake would also open it and fail both checks.
        const char* line;
        bool answer;
        bool asked;
        bool opens;
    } cases[] = {
        {"https://example.com/a", true, true, true},
        {"http://example.com/", false, true, false},
        {"http://", true, false, false},
        {"javascript:alert(1)", true, false, false},
        {"memo", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        T->lines = {c.line};
        // The notes of the case before are cleared, since the loop runs on one fixture and an
        // address opened earlier would otherwise count for this line too.
        opened.clear();
        guard.messages.shown.clear();
        guard.messages.yesNoAnswers = {c.answer};
        Play(Down(In(T)));
        Play(Up(In(T)));
        EXPECT_EQ(!guard.messages.shown.empty(), c.asked);
        // The address has to be passed on letter for letter. When nothing may open, the string is
        // still empty and so differs from each line.
        EXPECT_EQ(opened == c.line, c.opens);
        if (c.opens) EXPECT_TRUE(s.doc->selection.empty()) << "the picks are reset";
    }
}

}  // namespace

namespace {

// What every other tool does with the pointer: its hover pick, its press,
// the drag of the selection and what the end of a drag leaves.
TEST_F(DevGesture, EveryToolsHoverPressDragAndRelease) {
    // Goes through the tools in one table, so the rows depend on their order: each finished drag
    // adds an undo entry and leaves its element moved for the rows below. A goes from x 20 to 25
    // and then 30, the text from y 20 to 25, B from x 80 to 85.
    PartOutlineEdge* left = editfix::Sheet::Side(*A, 0);
    // Places on A as it stands at the start. The rows that hover them come before the first drag
    // of A; below that, presses on A use offsets from the saved centre.
    const ScreenPoint onLeft = s.Px(20, 30), corner = s.Px(20, 20);
    const ScreenPoint a = In(A), t = In(T);
    auto hoverEdge = [left](bool on) {
        return [left, on](const ToolPreview& p) {
            EXPECT_EQ(p.hoverEdge == CornerRef::Of(left->a), on) << "hovered side";
        };
    };
    // Checks only how many sides are marked for colouring, not which: one over a cut side, none
    // over paper.
    auto colours = [](size_t n) {
        return [n](const ToolPreview& p) { EXPECT_EQ(p.colourItems.size(), n) << "colour items"; };
    };
    Run({
        // Flaps: the side under the pointer, a band from any press.
        {"flaps", SwitchTo(DevTool::Flap), kIdle, nullptr, 0, 0, kOverlay, -1},
        {"hover A's left side", Hover(onLeft), kIdle, hoverEdge(true), 0, 0, kOverlay, -1},
        {"press: a band", Down(a), kBanding, Band(true), 0, 0, -1, -1},
        {"drag it", Drag(Off(a, 30, 30)), kBanding, Band(true), 0, 0, kOverlay, -1},
        {"release ends it", Up(Off(a, 30, 30)), kIdle, Band(false), 0, 0, -1, -1},
        // Rotate: the corner, else the side; a press selects, a drag moves,
        // its end clears the selection.
        {"rotate", SwitchTo(DevTool::Rotate), kIdle, nullptr, 0, 0, -1, -1},
        {"hover the corner", Hover(corner), kIdle,
         [](const ToolPreview& p) { EXPECT_FALSE(p.hoverCorner.empty()); }, 0, 0, kOverlay, -1},
        {"hover the side", Hover(onLeft), kIdle,
         [](const ToolPreview& p) {
             EXPECT_TRUE(p.hoverCorner.empty());
             EXPECT_FALSE(p.hoverEdge.empty());
         },
         0, 0, kOverlay, -1},
        {"press on A selects it", Down(a), kPressed, nullptr, 1, 0, kFigure, -1},
        {"drag moves it", Drag(Off(a, 10, 0)), kMoving, At(A, 25, 20), 1, 0, kTransform, -1},
        {"the drag's end: an undo entry, the selection cleared", Up(Off(a, 10, 0)), kIdle, nullptr,
         0, 1, kFigure, -1},
        // Separate and join: a press on a side selects nothing.
        {"separate and join", SwitchTo(DevTool::SeparateJoin), kIdle, nullptr, 0, 1, -1, -1},
        {"press inside A, a pixel from its top side", Down(s.Px(25, 20.5)), kPressed, nullptr, 0, 1,
         -1, -1},
        {"", Up(s.Px(25, 20.5)), kIdle, nullptr, 0, 1, -1, -1},
        {"press inside A selects it", Down(Off(a, 10, 0)), kPressed, nullptr, 1, 1, kFigure, -1},
        {"drag", Drag(Off(a, 20, 0)), kMoving, At(A, 30, 20), 1, 1, kTransform, -1},
        {"release clears", Up(Off(a, 20, 0)), kIdle, nullptr, 0, 2, kFigure, -1},
        // Texts: a press selects, a drag moves the text.
        {"text tool", SwitchTo(DevTool::Text), kIdle, nullptr, 0, 2, -1, -1},
        {"press on the text", Down(t), kPressed, nullptr, 1, 2, kFigure, -1},
        {"drag", Drag(Off(t, 0, 10)), kMoving, At(T, 150, 25), 1, 2, kTransform, -1},
        {"release clears", Up(Off(t, 0, 10)), kIdle, nullptr, 0, 3, kFigure, -1},
        // Parts list: selects like tool 1 but opens no band; a drag's end
        // clears the selection.
        {"parts list", SwitchTo(DevTool::PartsList), kIdle, nullptr, 0, 3, -1, -1},
        {"press on paper: no band", Down(Paper()), kPressed, Band(false), 0, 3, -1, -1},
        {"", Up(Paper()), kIdle, nullptr, 0, 3, -1, -1},
        {"press on B", Down(In(B)), kPressed, nullptr, 1, 3, kFigure, -1},
        {"drag", Drag(Off(In(B), 10, 0)), kMoving, At(B, 85, 20), 1, 3, kTransform, -1},
        {"release clears", Up(Off(In(B), 10, 0)), kIdle, nullptr, 0, 4, kFigure, -1},
        // Edge colour: the side under the pointer, a band from any press.
        {"edge colour", SwitchTo(DevTool::EdgeColour), kIdle, colours(0), 0, 4, -1, -1},
        {"hover a cut side of C", Hover(s.Px(20, 90)), kIdle, colours(1), 0, 4, kOverlay, -1},
        {"hover paper", Hover(Paper()), kIdle, colours(0), 0, 4, -1, -1},
        {"press: a band", Down(Paper()), kBanding, Band(true), 0, 4, -1, -1},
        {"", Up(Off(Paper(), 20, 20)), kIdle, Band(false), 0, 4, -1, -1},
    });
}

// The cursor follows the tool and what lies under the pointer.
TEST_F(DevGesture, Cursors) {
    // A web address makes the text a link, which gives the hand cursor in the select and rotate
    // tools; the text tool keeps its own cursor over it.
    T->lines = {"https://example.com/"};
    // A is clicked first because the rotate handle of the first case is there only for a selected
    // part.
    Play(Down(In(A)));
    Play(Up(In(A)));
    const ScreenPoint handle = Off(s.Px(35, 20), 0, -10);
    struct Case {
        DevTool tool;
        ScreenPoint at;
        ToolCursor want;
    } cases[] = {
        {DevTool::Select, handle, ToolCursor::Rotate},
        {DevTool::Select, In(T), ToolCursor::Hand},
        {DevTool::Select, Paper(), ToolCursor::Default},
        {DevTool::Text, In(T), ToolCursor::Text},
        {DevTool::EdgeColour, Paper(), ToolCursor::EdgePaint},
        {DevTool::Rotate, In(T), ToolCursor::Hand},
    };
    for (const Case& c : cases) {
        // The hover has to follow the switch, as the cursor depends on the current tool and on
        // what that tool found under the pointer.
        Play(SwitchTo(c.tool));
        Play(Hover(c.at));
        EXPECT_EQ(host.tool().Cursor(), c.want) << static_cast<int>(c.tool);
    }
}

}  // namespace

namespace {

// Compares without a tolerance, so even the smallest change of place or size counts as a different
// box.
bool SameBox(const DevRect& a, const DevRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The snap at the release may carry a part over a page border: the extent
// and the page count must be those of a fresh count, not of the place where
// the part was dropped.
TEST_F(DevGesture, ASnapOverAPageBorderCountsThePagesAgain) {
    ctx.snapToGrid = true;
    ctx.gridMM = 5;
    const CPaper& paper = s.doc->settings.paper;
    // The same one per cent of overrun as in the nudge test, taken as the place up to which a
    // right side still counts as being on the first page.
    const double limit = (paper.GetWidth() - 2 * paper.dPageMarginSide) * 1.01;
    // Dropped at x = 5k + 3 its right side is half a millimetre inside the
    // first page; the snap to 5k + 5 pushes it 1.5 mm past.
    const double dropX = 5 * std::floor(limit / 10) + 3;
    const double w = limit - 0.5 - dropX;
    // Starts 10 mm to the left of the drop place, the way a drag of 20 pixels covers. The y of 120
    // is on the grid already, so the snap moves the part sideways only.
    TKpart* P = s.Rect(dropX - 10, 120, w, 20);
    const ScreenPoint p = In(P);
    Run({
        {"press on the part", Down(p), kPressed, nullptr, 1, 0, -1, -1},
        {"drag 10 mm right: still one page", Drag(Off(p, 20, 0)), kMoving, At(P, dropX, 120), 1, 0,
         -1, -1},
    });
    ASSERT_EQ(s.doc->pagesAcross, 1);
    Run({{"release: snapped 2 mm further", Up(Off(p, 20, 0)), kIdle, At(P, dropX + 2, 120), 1, 1,
          -1, -1}});
    // Copies of what the release left behind, taken before the fresh count overwrites them.
    const DevRect extent = s.fig().extent;
    const int across = s.doc->pagesAcross, down = s.doc->pagesDown;
    s.doc->UpdatePageCount(true);
    EXPECT_TRUE(SameBox(extent, s.fig().extent)) << "the extent after the snap";
    EXPECT_EQ(across, s.doc->pagesAcross);
    EXPECT_EQ(down, s.doc->pagesDown);
    // Makes sure that the snap did cross the border; without it, the comparisons above could agree
    // on a single page and show nothing.
    EXPECT_EQ(across, 2);
}

// A gesture whose left release never reaches the tool: a right click in the
// middle of it (the menu it brings up takes the release), a move that shows
// the left button up, or the next press. Each ends the gesture as Esc does:
// what it moved stays, as one undo entry; a band goes without a trace; the
// view is not left busy.
struct LostRelease {
    const char* name;
    DevTool tool;
    // Decides where the press lands and which element has to change; Band presses on paper and has
    // no such element.
    enum What { Part, Text, Image, ImageHandle, RotateHandle, Band } what;
    int undo;  // the entries the gesture leaves
};
// LostReleaseName uses these values as indexes into its list of names, so the two have to keep the
// same order.
enum class Ending { RightClick, MoveWithoutButton, NextPress };

class DevLostRelease : public DevGesture,
                       public ::testing::WithParamInterface<std::tuple<LostRelease, Ending>> {};

// Starts a gesture, ends it in one of the three ways without a left release, and then plays that
// release late. The undo count is checked against the start at each step, so an entry written too
// early, twice or not at all shows up.
TEST_P(DevLostRelease, EndsTheGestureAsEscDoes) {
    const auto& [c, ending] = GetParam();
    Play(SwitchTo(c.tool));
    ScreenPoint from = In(A), to;
    TKelement* moved = A;
    switch (c.what) {
        case LostRelease::Part:
            break;
        case LostRelease::Text:
            from = In(T), moved = T;
            break;
        case LostRelease::Image:
            from = In(I), moved = I;
            break;
        case LostRelease::ImageHandle:
            // The handles are there only on a selected element, so this click selects the image
            // before the gesture proper begins. The press then lands on its corner, 150 + 30 and
            // 80 + 20.
            Play(Down(In(I)));
            Play(Up(In(I)));
            from = s.Px(180, 100), moved = I;  // its bottom right handle
            break;
        case LostRelease::RotateHandle:
            Play(Down(In(A)));
            Play(Up(In(A)));
            from = Off(s.Px(35, 20), 0, -10);
            break;
        case LostRelease::Band:
            from = Paper(), moved = nullptr;
            break;
    }
    // A band from the paper up over A's bottom right corner; anything else
    // 20 mm to the right.
    to = c.what == LostRelease::Band ? s.Px(45, 35) : Off(from, 40, 0);
    // A copy, as the bounds themselves change during the drag. A band moves nothing and gets an
    // empty box that is not looked at.
    const DevRect before = moved ? moved->bounds : DevRect{};
    // Taken after the clicks that select, so that only the entries of the gesture under test are
    // counted.
    const int u = static_cast<int>(s.doc->undoDevelopment.size());
    // The bands of the select, flap and edge colour tools show in different parts of the preview.
    // All of them are checked in every case, so nothing has to know which tool is being played.
    auto notBusy = [this](const ToolPreview& p) {
        EXPECT_FALSE(host.Busy()) << "busy";
        EXPECT_FALSE(p.band.active) << "band";
        EXPECT_TRUE(p.flapBand.empty()) << "flap band";
        EXPECT_TRUE(p.colourItems.empty()) << "colour items";
    };
    Run({
        {"press", Down(from), -1, nullptr, -1, u, -1, -1},
        {"drag", Drag(to), -1, nullptr, -1, u, -1, -1},
    });
    // The gesture has to be running at this point; if it were not, the endings below would pass
    // without ending anything.
    ASSERT_TRUE(host.Busy());
    if (moved) ASSERT_FALSE(SameBox(moved->bounds, before)) << "the drag changed nothing";
    switch (ending) {
        case Ending::RightClick:
            // No menu may come with the press, hence the 0: it belongs to the right button's
            // release. Which menu that is depends on what lies under the pointer, so its id is
            // left open.
            Run({
                {"right press: the gesture ends", RightDownHeld(to), EditTool::kIdle, notBusy, -1,
                 u + c.undo, -1, 0},
                {"right release: its menu", RightUpHeld(to), EditTool::kIdle, notBusy, -1,
                 u + c.undo, -1, -1},
            });
            break;
        case Ending::MoveWithoutButton:
            // One pixel on from the drag's end and with no button reported as held, which is how
            // the tool can tell that the release was missed.
            Run({{"a move with no button held", Hover(Off(to, 1, 1)), EditTool::kIdle, notBusy, -1,
                  u + c.undo, -1, -1}});
            break;
        case Ending::NextPress:
            // The new press may start a gesture of its own, so its state is left open. Esc then
            // ends that one, and the count must still be that of the first gesture alone.
            Run({
                {"the next press keeps the entry", Down(Off(to, 1, 1)), -1, nullptr, -1,
                 u + c.undo, -1, -1},
                {"Esc", KeyDown(ViewKey::Escape), -1, notBusy, -1, u + c.undo, -1, -1},
            });
            break;
    }
    if (moved) EXPECT_FALSE(SameBox(moved->bounds, before)) << "what the drag did stays";
    // By now the gesture is closed, so a release that turns up after all must neither write a
    // second entry nor make the host busy again.
    Run({{"the lost release comes late", Up(to), EditTool::kIdle, notBusy, -1, u + c.undo, -1,
          -1}});
}

// What a drag moved or turned leaves one undo entry, a band leaves none. The names become part of
// the test names, so each has to be different and made of letters, digits or underscores.
const LostRelease kLostReleases[] = {
    {"SelectPart", DevTool::Select, LostRelease::Part, 1},
    {"SelectText", DevTool::Select, LostRelease::Text, 1},
    {"SelectImage", DevTool::Select, LostRelease::Image, 1},
    {"ImageHandle", DevTool::Select, LostRelease::ImageHandle, 1},
    {"RotateHandle", DevTool::Select, LostRelease::RotateHandle, 1},
    {"RotatePart", DevTool::Rotate, LostRelease::Part, 1},
    {"SeparateJoinPart", DevTool::SeparateJoin, LostRelease::Part, 1},
    {"TextToolText", DevTool::Text, LostRelease::Text, 1},
    {"PartsListPart", DevTool::PartsList, LostRelease::Part, 1},
    {"SelectBand", DevTool::Select, LostRelease::Band, 0},
    {"FlapBand", DevTool::Flap, LostRelease::Band, 0},
    {"EdgeColourBand", DevTool::EdgeColour, LostRelease::Band, 0},
};

// Builds names such as SelectPart_RightClick, so that a failure names the gesture and its ending
// instead of a bare index.
std::string LostReleaseName(const ::testing::TestParamInfo<DevLostRelease::ParamType>& i) {
    static const char* const kEndings[] = {"RightClick", "MoveWithoutButton", "NextPress"};
    return std::string(std::get<0>(i.param).name) + "_" +
           kEndings[static_cast<int>(std::get<1>(i.param))];
}

// Plays each of the 12 gestures with each of the 3 endings, 36 tests in all. A new line in the
// table is picked up by itself; a new ending has to be added here and to the list of names.
INSTANTIATE_TEST_SUITE_P(Drags, DevLostRelease,
                         ::testing::Combine(::testing::ValuesIn(kLostReleases),
                                            ::testing::Values(Ending::RightClick,
                                                              Ending::MoveWithoutButton,
                                                              Ending::NextPress)),
                         LostReleaseName);

}  // namespace
