// The development view's tool seam: the host's routing (switching, right
// clicks, Esc, hints) and the measure and rotate tools, played as step tables
// on an unfolded cube, and the overlay drawn from the tools' preview.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "support/Fakes.h"
#include "support/StepTable.h"
#include "tests/views/DevViewFixtures.h"
#include "views/development/DevDraw.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/MeasureTool.h"
#include "views/development/tools/ToolHost.h"

namespace {

// Redraw levels are compared as plain ints because Play stores its ViewRedraw as an int in the
// outcome. That leaves -1 free in a row for a column it does not compare.
constexpr int kNone = static_cast<int>(ViewRedraw::None);
constexpr int kOverlay = static_cast<int>(ViewRedraw::Overlay);

// One event of a step table.
struct Ev {
    // The kind decides which of the later fields Play reads: the point for pointer events, or the
    // key, hint or tool. The helpers below fill the fields by position, so a reordered field must
    // be reordered in them too.
    enum Kind { Move, Press, DoubleClick, RightClick, RightDrag, Key, Hint, Switch } kind;
    ScreenPoint at;
    ViewKey key = ViewKey::None;
    int hint = 0;
    DevTool tool = DevTool::Select;
};
using Row = steptable::Row<Ev, ToolPreview>;
using Outcome = steptable::Outcome<ToolPreview>;

Ev MoveTo(ScreenPoint p) {
    return {Ev::Move, p};
}
Ev PressAt(ScreenPoint p) {
    return {Ev::Press, p};
}
Ev KeyPress(ViewKey k) {
    return {Ev::Key, {}, k};
}
Ev HintOf(int h) {
    return {Ev::Hint, {}, ViewKey::None, h};
}
Ev SwitchTo(DevTool t) {
    return {Ev::Switch, {}, ViewKey::None, 0, t};
}

// An unfolded 10 mm cube at 6 pixels per millimetre, its tool host and the
// ports the tools see, with two outline corners A and B well apart and a
// point near no corner.
class DevTools : public ::testing::Test {
  protected:
    // Runs before each test. A failed assertion here stops the test body from running, so the
    // tests can use both corners and the document without checking them again.
    void SetUp() override {
        doc = devfix::UnfoldedCubeInView(v, 900, 700);
        ASSERT_TRUE(doc);
        const DevFigure& fig = *doc->development;
        v.zoom = 6;
        // The pan is measured from the middle of the page grid, hence the half grid subtracted.
        // Together with the zoom it puts the middle of the figure at the middle of the pane. It is
        // set after the fixture's resize and update so that those cannot replace it.
        v.panX = -(doc->settings.paper.dPageMarginSide + fig.extent.x + fig.extent.w / 2 -
                   DevViewCore::GridW(*doc) / 2);
        v.panY = -(doc->settings.paper.dPageMarginTop + fig.extent.y + fig.extent.h / 2 -
                   DevViewCore::GridH(*doc) / 2);
        // Two corners of the first part, well inside the pane.
        const TKpart& part = *fig.parts[0];
        for (const auto& r : part.outline) {
            // A record with both sides is a fold inside the part. Only records with a first side
            // and no second one supply corners here.
            if (!r->a || r->b) continue;
            const Point2D l = At(*r->a, PartOrigin(part));
            const ScreenPoint s = v.LayoutToScreen(*doc, l.x, l.y);
            // The 20-pixel margin keeps both corners, and small offsets from them, inside the pane
            // and away from the point at (5, 5).
            if (s.x < 20 || s.y < 20 || s.x > v.clientW - 20 || s.y > v.clientH - 20) continue;
            if (!cornerA) {
                cornerA = r->a, atA = s;
            } else if (!cornerB && std::hypot(s.x - atA.x, s.y - atA.y) > 30) {
                // At 6 pixels per millimetre a 10 mm side is about 60 pixels long, so even the
                // next corner along an edge passes the 30-pixel test. The distance keeps a pointer
                // 3 or 4 pixels off A from being near B.
                cornerB = r->a, atB = s;
            }
        }
        ASSERT_TRUE(cornerA && cornerB);
        // Corners of neighbouring faces meet at a point: the one the pick
        // finds there stands for it.
        cornerA = PickVertex(v, *doc, atA)->a;
        cornerB = PickVertex(v, *doc, atB)->a;
        a = CornerRef::Of(cornerA);
        b = CornerRef::Of(cornerB);
        // Rows that move or click away from corners depend on this point picking nothing.
        ASSERT_EQ(PickVertex(v, *doc, nowhere), nullptr);
        ctx.doc = doc.get();
        ctx.view = &v;
        // Records the requested menu's id, and drops its position, so that a row can compare it.
        ctx.requestMenu = [this](int id, ScreenPoint) { menu = id; };
    }

    // Gives the same point in pixels and in layout millimetres, using the view's present zoom and
    // pan.
    ViewInput Input(ScreenPoint p, unsigned button) const {
        ViewInput in;
        in.px = p;
        in.mm = v.ScreenToLayout(*doc, p.x, p.y);
        in.button = button;
        in.buttons = button;
        return in;
    }

    // Plays one event and reads the state back afterwards. The menu id is cleared first, so a
    // request made by an earlier row cannot show up in this one.
    Outcome Play(const Ev& e) {
        menu = 0;
        ViewRedraw r = ViewRedraw::None;
        switch (e.kind) {
            case Ev::Move:
                r = host.Move(Input(e.at, kButtonNone), ctx);
                break;
            case Ev::Press:
                r = host.Press(Input(e.at, kButtonLeft), ctx);
                // A click is a press and a release at one point. The stronger of the two redraws
                // is reported, so a request from either half is seen.
                r = MaxRedraw(r, host.Release(Input(e.at, kButtonLeft), ctx));
                break;
            case Ev::DoubleClick:
                // The toolkit's order: the double click stands for the second
                // press, then the release.
                r = host.DoubleClick(Input(e.at, kButtonLeft), ctx);
                r = MaxRedraw(r, host.Release(Input(e.at, kButtonLeft), ctx));
                break;
            case Ev::RightClick:
            case Ev::RightDrag: {
                host.Press(Input(e.at, kButtonRight), ctx);
                // The shift decides between click and pan: 2 pixels still counts as a click and
                // asks for the menu, 4 pixels counts as a drag and does not.
                const int dx = e.kind == Ev::RightDrag ? 4 : 2;  // 16 and 4 squared pixels
                r = host.Release(Input({e.at.x + dx, e.at.y}, kButtonRight), ctx);
                break;
            }
            case Ev::Key: {
                ViewInput in = Input(e.at, kButtonNone);
                in.key = e.key;
                r = host.Key(in, ctx);
                break;
            }
            case Ev::Hint:
                // The view handles the hint first and its result tells the host what to forget. No
                // redraw level comes back this way, so the hint rows leave that column at -1.
                host.AfterHint(v.OnUpdate(*doc, e.hint), *doc);
                break;
            case Ev::Switch:
                r = host.Select(e.tool);
                break;
        }
        Outcome o;
        o.state = host.tool().State();
        o.preview = host.Preview();
        o.selection = doc->selection.size();
        o.undo = doc->undoDevelopment.size();
        o.redraw = static_cast<int>(r);
        o.menu = menu;
        return o;
    }

    // The rows share one fixture, so each starts from the state the row before it left. Moving or
    // removing a row can change what later ones should expect.
    void Run(const std::vector<Row>& rows) {
        steptable::Run<Ev, ToolPreview>(rows, [this](const Ev& e) { return Play(e); });
    }

    // A preview check: the measure pair is (first, second).
    static std::function<void(const ToolPreview&)> Measures(const CornerRef& first,
                                                            const CornerRef& second) {
        // The corners are captured by value because the check runs after this function has
        // returned, when its reference parameters may no longer be valid.
        return [first, second](const ToolPreview& p) {
            EXPECT_TRUE(p.measure.first == first) << "first corner";
            EXPECT_TRUE(p.measure.second == second) << "second corner";
        };
    }

    // Declared first, so it is constructed before the view, document and host and destroyed after
    // them.
    fakes::PlatformGuard guard;
    DevViewCore v;
    std::unique_ptr<PMdoc> doc;
    ToolHost host;
    ToolContext ctx;
    int menu = 0;
    ModelHalfEdge* cornerA = nullptr;
    ModelHalfEdge* cornerB = nullptr;
    ScreenPoint atA, atB;
    ScreenPoint nowhere{5, 5};
    CornerRef a, b;
};

TEST_F(DevTools, MeasureToolPicksACornerAndFollowsThePointer) {
    using M = MeasureTool;
    const CornerRef none;
    const size_t undo = doc->undoDevelopment.size();
    const int u = static_cast<int>(undo);
    // An offset of (3, 2) is about 3.6 pixels long, inside the 5-pixel pick distance but not on
    // the corner itself.
    auto near = [](ScreenPoint p) { return ScreenPoint{p.x + 3, p.y + 2}; };
    // Columns are name, event, tool state, preview check, selection size, undo depth, redraw and
    // menu id. Repeating the starting undo depth shows that measuring adds no undo entry.
    Run({
        {"the select tool is the default", MoveTo(atA), 0, nullptr, 0, u, kNone, -1},
        {"the measure tool comes in fresh", SwitchTo(DevTool::Measure), M::kIdle,
         Measures(none, none), 0, u, kOverlay, -1},
        {"choosing it again changes nothing", SwitchTo(DevTool::Measure), M::kIdle, nullptr, -1, -1,
         kNone, -1},
        {"hover away from corners", MoveTo(nowhere), M::kIdle, Measures(none, none), 0, u, kNone,
         -1},
        {"hover within 5 pixels of A", MoveTo(near(atA)), M::kIdle, Measures(none, a), 0, u,
         kOverlay, -1},
        {"the same corner again: no redraw", MoveTo(atA), M::kIdle, Measures(none, a), 0, u, kNone,
         -1},
        {"a click picks A", PressAt(near(atA)), M::kFirstPicked, Measures(a, a), 0, u, kOverlay, 0},
        {"hover B: the pair is A, B", MoveTo(atB), M::kFirstPicked, Measures(a, b), 0, u, kOverlay,
         -1},
        {"Esc leaves the pick (no gesture runs)", KeyPress(ViewKey::Escape), M::kFirstPicked,
         Measures(a, b), 0, u, kNone, -1},
        {"a right click redraws and asks for the tools menu",
         {Ev::RightClick, atB},
         M::kFirstPicked,
         Measures(a, b),
         0,
         u,
         kOverlay,
         ToolHost::kToolsMenu},
        {"a right drag is a pan, no menu",
         {Ev::RightDrag, atB},
         M::kFirstPicked,
         nullptr,
         0,
         u,
         kNone,
         0},
        {"a click away from corners keeps the pick", PressAt(nowhere), M::kFirstPicked,
         Measures(a, b), 0, u, kOverlay, -1},
        {"a double click on the same corner drops it", {Ev::DoubleClick, atA}, M::kIdle,
         Measures(none, none), 0, u, kOverlay, -1},
        {"a double click picks like a click",
         {Ev::DoubleClick, atB},
         M::kFirstPicked,
         Measures(b, none),
         0,
         u,
         kOverlay,
         -1},
        {"hover B", MoveTo(atB), M::kFirstPicked, Measures(b, b), 0, u, kOverlay, -1},
        {"a redraw hint keeps the picks", HintOf(kHintRedraw), M::kFirstPicked, Measures(b, b), 0,
         u, -1, -1},
        {"undo forgets them", HintOf(kHintUndoRedo), M::kIdle, Measures(none, none), 0, u, -1, -1},
        {"another tool, and back: fresh", SwitchTo(DevTool::Select), 0, nullptr, 0, u, kOverlay,
         -1},
    });
}

TEST_F(DevTools, RotateToolHoversTheCornerUnderThePointer) {
    const int u = static_cast<int>(doc->undoDevelopment.size());
    auto hovers = [](const CornerRef& c) {
        return [c](const ToolPreview& p) { EXPECT_TRUE(p.hoverCorner == c); };
    };
    // A redraw is expected when the hovered corner changes, including when it is lost, and not
    // while the pointer stays on the same one. The click on B clears the hover, so the next move
    // finds B anew.
    Run({
        {"rotate tool", SwitchTo(DevTool::Rotate), 0, hovers({}), 0, u, kOverlay, -1},
        {"over A", MoveTo(atA), 0, hovers(a), 0, u, kOverlay, -1},
        {"still A", MoveTo({atA.x + 1, atA.y}), 0, hovers(a), 0, u, kNone, -1},
        {"away", MoveTo(nowhere), 0, hovers({}), 0, u, kOverlay, -1},
        {"a click on B makes it the pivot", PressAt(atB), 0, hovers({}), 0, u, kOverlay, -1},
        {"over B, then the tool switched by the shell", MoveTo(atB), 0, hovers(b), 0, u, kOverlay,
         -1},
        {"the switch hint forgets it", HintOf(kHintToolSwitched), 0, hovers({}), 0, u, -1, -1},
    });
}

// The measure overlay comes from the tool's preview: a filled marker on
// each corner and a 3-pixel line between them, in the edit colour.
TEST_F(DevTools, MeasureOverlayDrawsThePreviewsPair) {
    host.Select(DevTool::Measure);
    // Picking A and then hovering B leaves the pair (A, B) in the preview without a second click.
    Play(PressAt(atA));
    Play(MoveTo(atB));
    DevDrawOptions o;
    o.tool = DevTool::Measure;
    auto draw = [&](const ToolPreview& pv) {
        QImage img(v.clientW, v.clientH, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        DrawOverlays(p, v, *doc, o, pv);
        return img;
    };
    const QRgb red = qRgb(255, 0, 0);
    // The corners are more than 30 pixels apart, so this point is over 15 from either and tests
    // the line, not the markers. Integer division moves it by less than a pixel, which the line's
    // width covers.
    const ScreenPoint mid{(atA.x + atB.x) / 2, (atA.y + atB.y) / 2};
    const QImage both = draw(host.Preview());
    EXPECT_EQ(both.pixel(atA.x, atA.y), red);
    EXPECT_EQ(both.pixel(atB.x, atB.y), red);
    EXPECT_EQ(both.pixel(mid.x, mid.y), red);
    // Without a first corner: the hovered one alone, no line.
    ToolPreview hoverOnly = host.Preview();
    // Only the copy loses its first corner; the tool keeps its pick.
    hoverOnly.measure.first = {};
    const QImage one = draw(hoverOnly);
    EXPECT_NE(one.pixel(atA.x, atA.y), red);
    EXPECT_EQ(one.pixel(atB.x, atB.y), red);
    EXPECT_NE(one.pixel(mid.x, mid.y), red);
}

}  // namespace
