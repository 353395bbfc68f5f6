// The feedback the development view's tools draw over the figure: which
// pixels each tool's state colours, the direction of the join arrow, and
// picks that no longer resolve after an edit.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/edit/PartEdit.h"
#include "core/figure/Selection.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/core/PartFixtures.h"
#include "tests/views/DevViewFixtures.h"
#include "views/development/DevDraw.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ToolHost.h"

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 153, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Two 20 x 20 mm squares of one object cut apart along their shared edge:
// part A at (20, 20), part B at (60, 20); A's side of the cut has a 5 mm flap
// that stands out towards B. A third part of another object holds a mountain
// fold.
struct Scene {
    partfix::World w;
    TKpart* a = nullptr;
    TKpart* b = nullptr;
    ModelHalfEdge* cutA = nullptr;  // A's side of the cut edge
    ModelHalfEdge* cutB = nullptr;  // B's side
    ModelHalfEdge* edgeA = nullptr;  // A's left side: a boundary of the model
    ModelHalfEdge* fold = nullptr;
    DevViewCore v;
    ToolPreview pv;  // the tool's state under test

    Scene() {
        TKpart* strip = partfix::AddMeshPart(
            w, {{0, 0}, {20, 0}, {40, 0}, {0, 20}, {20, 20}, {40, 20}}, {{0, 3, 4, 1}, {1, 4, 5, 2}},
            0, 0);
        cutA = strip->faces[0]->corners[2].get();  // (20, 20) -> (20, 0)
        CutPartAtEdge(&w.fig(), cutA->outline);
        cutB = cutA->twin;
        a = cutA->face->part;
        b = cutB->face->part;
        edgeA = a->faces[0]->corners[0].get();  // (0, 0) -> (0, 20)
        partfix::SetFlap(*a, *cutA, 5);
        a->bounds.x = 20, a->bounds.y = 20;
        b->bounds.x = 60, b->bounds.y = 20;
        TKpart* folded = partfix::AddMeshPart(
            w, {{0, 0}, {40, 0}, {40, 10}, {0, 10}, {0, 20}, {40, 20}}, {{0, 3, 2, 1}, {3, 4, 5, 2}},
            20, 60);
        for (ModelFace* f : folded->faces)
            for (auto& c : f->corners)
                if (c->joinedTwin) {
                    fold = c.get();
                    c->edge->foldAngle = 90;
                    c->edge->mountain = 1;
                }
        ClassifyPartEdgeLines(w.fig());
        w.doc.UpdatePageCount(true);
        v.Resize(w.doc, 600, 500);
        Look({50, 40});
    }

    // Zoom 5 with layout point c at the pane's centre.
    void Look(Point2D c) {
        const CPaper& paper = w.doc.settings.paper;
        v.zoom = 5;
        v.panX = -(paper.dPageMarginSide + c.x - DevViewCore::GridW(w.doc) / 2);
        v.panY = -(paper.dPageMarginTop + c.y - DevViewCore::GridH(w.doc) / 2);
    }

    Point2D Mid(const ModelHalfEdge* c) const {
        const Point2D o = PartOrigin(*c->face->part);
        return {(At(*c, o).x + At(*c->next, o).x) / 2, (At(*c, o).y + At(*c->next, o).y) / 2};
    }
    ScreenPoint Screen(Point2D l) const { return v.LayoutToScreen(w.doc, l.x, l.y); }
    // Window point of A's flap: inside it (between the edge and the outer
    // side) and on its outer side.
    ScreenPoint FlapInside() const { return Screen(Mid(cutA) + Point2D{2.5, 0}); }
    ScreenPoint FlapOuter() const { return Screen(Mid(cutA) + Point2D{5, 0}); }

    QImage Overlays(const DevDrawOptions& o) {
        QImage img(v.clientW, v.clientH, QImage::Format_RGB32);
        img.fill(kWhite);
        QPainter p(&img);
        DrawOverlays(p, v, w.doc, o, pv);
        return img;
    }
};

// Whether the colour lies within one pixel of s.
bool Near(const QImage& img, ScreenPoint s, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (img.valid(s.x + dx, s.y + dy) && img.pixel(s.x + dx, s.y + dy) == colour)
                return true;
    return false;
}

int Count(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
    return n;
}

EdgeItemRef Item(const ModelHalfEdge* c, bool flap = false) {
    return {CornerRef::Of(c), flap};
}

TEST(DevOverlay, SceneIsAsDescribed) {
    Scene s;
    ASSERT_NE(s.a, s.b);
    EXPECT_EQ(s.Mid(s.cutA).x, 40);
    EXPECT_EQ(s.Mid(s.cutB).x, 60);
    EXPECT_EQ(s.Mid(s.cutA).y, s.Mid(s.cutB).y);
    EXPECT_EQ(s.edgeA->twin, nullptr);
    ASSERT_NE(s.fold, nullptr);
    EXPECT_EQ(s.fold->outline->lineKind, kLineMountain);
    EXPECT_EQ(s.cutA->outline->lineKind, kLineFlapMountain);
    EXPECT_NEAR(s.cutA->flap.outer[0] + s.a->bounds.x, 45, 1e-9);  // the flap points at B
}

// One row: a tool's state, then the probes that must or must not show the
// colour.
struct Row {
    std::string name;
    int tool;
    std::function<void(Scene&, DevDrawOptions&)> set;
    QRgb colour;
    std::function<std::vector<ScreenPoint>(const Scene&)> on, off;
};

void RunTable(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scene s;
        DevDrawOptions o;
        o.tool = static_cast<DevTool>(r.tool);
        r.set(s, o);
        const QImage img = s.Overlays(o);
        for (ScreenPoint p : r.on(s)) EXPECT_TRUE(Near(img, p, r.colour)) << p.x << "," << p.y;
        for (ScreenPoint p : r.off(s)) EXPECT_FALSE(Near(img, p, r.colour)) << p.x << "," << p.y;
        if (r.on(s).empty()) {
            EXPECT_EQ(Count(img, r.colour), 0);
        }
    }
}

using Pts = std::vector<ScreenPoint>;

TEST(DevOverlay, FlapToolShowsTheHoveredEdgeAndTheBandsFlaps) {
    auto mid = [](const Scene& s, const ModelHalfEdge* c) { return s.Screen(s.Mid(c)); };
    RunTable({
        {"presence, hovered cut edge: both sides, no flap", 2,
         [](Scene& s, DevDrawOptions&) { s.pv.hoverEdge = CornerRef::Of(s.cutA); }, kRed,
         [&](const Scene& s) {
             return Pts{mid(s, s.cutA), mid(s, s.cutB)};
         },
         [](const Scene& s) { return Pts{s.FlapInside()}; }},
        {"presence, hovered boundary: its one side", 2,
         [](Scene& s, DevDrawOptions&) { s.pv.hoverEdge = CornerRef::Of(s.edgeA); }, kRed,
         [&](const Scene& s) { return Pts{mid(s, s.edgeA)}; },
         [&](const Scene& s) {
             return Pts{mid(s, s.cutA), mid(s, s.cutB)};
         }},
        {"presence, band edge with a flap on the other side: filled, 3 px", 2,
         [](Scene& s, DevDrawOptions&) { s.pv.flapBand = {Item(s.cutB)}; }, kRed,
         [](const Scene& s) {
             const ScreenPoint q = s.FlapOuter();
             return Pts{s.FlapInside(), q, {q.x + 1, q.y}};
         },
         [&](const Scene& s) { return Pts{mid(s, s.cutB)}; }},
        {"presence, band edge without a flap: nothing", 2,
         [](Scene& s, DevDrawOptions&) { s.pv.flapBand = {Item(s.edgeA)}; }, kRed,
         [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
        {"shape, hovered cut edge: its flap, 1 px outline", 2,
         [](Scene& s, DevDrawOptions& o) {
             o.flapToolMode = 1;
             s.pv.hoverEdge = CornerRef::Of(s.cutB);
         },
         kRed,
         [](const Scene& s) {
             return Pts{s.FlapInside(), s.FlapOuter()};
         },
         [&](const Scene& s) {
             const ScreenPoint q = s.FlapOuter();
             return Pts{mid(s, s.cutB), {q.x + 2, q.y}};
         }},
        {"shape, hovered fold: nothing", 2,
         [](Scene& s, DevDrawOptions& o) {
             o.flapToolMode = 1;
             s.pv.hoverEdge = CornerRef::Of(s.fold);
         },
         kRed, [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
        {"shape, band flap", 2,
         [](Scene& s, DevDrawOptions& o) {
             o.flapToolMode = 1;
             s.pv.flapBand = {Item(s.cutA, true)};
         },
         kRed, [](const Scene& s) { return Pts{s.FlapInside()}; },
         [&](const Scene& s) { return Pts{mid(s, s.cutB)}; }},
    });
}

TEST(DevOverlay, RotateToolMarksCornersPivotAndHoveredEdge) {
    auto corner = [](const Scene& s, const ModelHalfEdge* c) {
        // A point on the corner marker's ring, right of the corner.
        const ScreenPoint p = s.Screen(At(*c, PartOrigin(*c->face->part)));
        return ScreenPoint{p.x + 3, p.y};
    };
    auto pivot = [](const Scene& s) {
        const ScreenPoint p = s.Screen({55, 45});
        return ScreenPoint{p.x + 7, p.y};  // on the cross, outside the circle
    };
    RunTable({
        {"nothing rotating: every part's corners", 3, [](Scene&, DevDrawOptions&) {}, kRed,
         [&](const Scene& s) {
             return Pts{corner(s, s.edgeA), corner(s, s.cutB)};
         },
         [&](const Scene& s) { return Pts{pivot(s)}; }},
        {"rotating A, button up: A's corners and the pivot", 3,
         [](Scene& s, DevDrawOptions&) {
             s.pv.rotationElement = ElementRef::Of(s.a);
             s.pv.pivot = {55, 45};
         },
         kRed,
         [&](const Scene& s) {
             return Pts{corner(s, s.edgeA), pivot(s)};
         },
         [&](const Scene& s) { return Pts{corner(s, s.cutB)}; }},
        {"rotating A, button down: nothing", 3,
         [](Scene& s, DevDrawOptions&) {
             s.pv.rotationElement = ElementRef::Of(s.a);
             s.pv.pivot = {55, 45};
             s.pv.buttonDown = true;
         },
         kRed, [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
        {"hovered edge drawn as a line", 3,
         [](Scene& s, DevDrawOptions&) {
             s.pv.rotationElement = ElementRef::Of(s.a);
             s.pv.buttonDown = true;
             s.pv.hoverEdge = CornerRef::Of(s.fold);
         },
         kRed, [&](const Scene& s) { return Pts{s.Screen(s.Mid(s.fold))}; },
         [&](const Scene& s) { return Pts{corner(s, s.edgeA)}; }},
    });
}

TEST(DevOverlay, JoinToolShowsHoveredEdgeInGreenAndThePendingJoinInRed) {
    auto mid = [](const Scene& s, const ModelHalfEdge* c) { return s.Screen(s.Mid(c)); };
    RunTable({
        {"hovered cut edge: both sides green", 4,
         [](Scene& s, DevDrawOptions&) { s.pv.hoverEdge = CornerRef::Of(s.cutA); }, kGreen,
         [&](const Scene& s) {
             return Pts{mid(s, s.cutA), mid(s, s.cutB)};
         },
         [](const Scene&) { return Pts{}; }},
        {"hovered fold: its one segment green", 4,
         [](Scene& s, DevDrawOptions&) { s.pv.hoverEdge = CornerRef::Of(s.fold); }, kGreen,
         [&](const Scene& s) { return Pts{mid(s, s.fold)}; },
         [&](const Scene& s) { return Pts{mid(s, s.cutA)}; }},
        {"hovered boundary: nothing", 4,
         [](Scene& s, DevDrawOptions&) { s.pv.hoverEdge = CornerRef::Of(s.edgeA); }, kGreen,
         [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
        {"pending edge: both sides red, the hover ignored", 4,
         [](Scene& s, DevDrawOptions&) {
             s.pv.pendingEdge = CornerRef::Of(s.cutA);
             s.pv.hoverEdge = CornerRef::Of(s.fold);
         },
         kRed,
         [&](const Scene& s) {
             return Pts{mid(s, s.cutA), mid(s, s.cutB)};
         },
         [&](const Scene& s) { return Pts{mid(s, s.fold)}; }},
    });
}

// Which way the arrow between the two midpoints (at y = 30, x = 40 and 60)
// points: +1 towards B, -1 towards A, 0 unclear.
int ArrowDirection(const Scene& s, const QImage& img) {
    const ScreenPoint m = s.Screen({50, 30});
    // The head's base lies 15 pixels behind the tip at m, 5 pixels to each
    // side: 12 pixels behind it the head is 4 pixels wide to each side, and
    // 3 pixels off the line lie outside the 3-pixel pen.
    const bool left = img.pixel(m.x - 12, m.y + 3) == kRed;
    const bool right = img.pixel(m.x + 12, m.y + 3) == kRed;
    return left == right ? 0 : (left ? 1 : -1);
}

TEST(DevOverlay, JoinArrowPointsAtTheSideNearerThePointerAndAtTheOwnCornerOnATie) {
    struct Case {
        const char* name;
        bool pendingA;  // the pending side is A's (else B's)
        Point2D pointer;
        int direction;
    } cases[] = {
        {"pointer near B", true, {58, 31}, +1},
        {"pointer near A", true, {43, 29}, -1},
        {"pointer near A, pending on B", false, {43, 29}, -1},
        {"tie, pending on A", true, {50, 30}, -1},
        {"tie, pending on B", false, {50, 30}, +1},
        {"tie off the line, pending on A", true, {50, 70}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.Look(c.pointer);
        s.pv.pointer = {s.v.clientW / 2, s.v.clientH / 2};
        const Point2D at = s.v.ScreenToLayout(s.w.doc, s.pv.pointer.x, s.pv.pointer.y);
        ASSERT_EQ(at.x, c.pointer.x);  // exactly: a tie must be a tie
        ASSERT_EQ(at.y, c.pointer.y);
        s.pv.pendingEdge = CornerRef::Of(c.pendingA ? s.cutA : s.cutB);
        DevDrawOptions o;
        o.tool = DevTool::SeparateJoin;
        EXPECT_EQ(ArrowDirection(s, s.Overlays(o)), c.direction);
    }
}

TEST(DevOverlay, CorrespondencePairsAreJoinedByAnArrow) {
    Scene s;
    s.pv.correspondence = {CornerRef::Of(s.cutA)};
    DevDrawOptions o;
    o.tool = DevTool::PartsList;
    const QImage img = s.Overlays(o);
    EXPECT_TRUE(Near(img, s.Screen(s.Mid(s.cutA)), kRed));
    EXPECT_TRUE(Near(img, s.Screen(s.Mid(s.cutB)), kRed));
    EXPECT_EQ(ArrowDirection(s, img), +1);
    // The 1-pixel pen: the sides are one pixel wide.
    const ScreenPoint m = s.Screen(s.Mid(s.cutB));
    EXPECT_EQ(img.pixel(m.x - 2, m.y + 20), kWhite);
    EXPECT_EQ(img.pixel(m.x + 2, m.y + 20), kWhite);
}

TEST(DevOverlay, EdgeColourToolDrawsWhatTheTargetSwitchesAccept) {
    auto mid = [](const Scene& s, const ModelHalfEdge* c) { return s.Screen(s.Mid(c)); };
    RunTable({
        {"cut side, defaults", 7,
         [](Scene& s, DevDrawOptions&) { s.pv.colourItems = {Item(s.edgeA)}; }, kRed,
         [&](const Scene& s) { return Pts{mid(s, s.edgeA)}; }, [](const Scene&) { return Pts{}; }},
        {"cut side, cut lines off", 7,
         [](Scene& s, DevDrawOptions& o) {
             s.pv.colourItems = {Item(s.edgeA)};
             o.edgeColour.cut = false;
         },
         kRed, [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
        {"mountain fold, mountains off", 7,
         [](Scene& s, DevDrawOptions& o) {
             s.pv.colourItems = {Item(s.fold)};
             o.edgeColour.mountain = false;
         },
         kRed, [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
        {"mountain fold, cut lines off", 7,
         [](Scene& s, DevDrawOptions& o) {
             s.pv.colourItems = {Item(s.fold)};
             o.edgeColour.cut = false;
         },
         kRed, [&](const Scene& s) { return Pts{mid(s, s.fold)}; },
         [](const Scene&) { return Pts{}; }},
        {"flap: its three outer sides, not the edge", 7,
         [](Scene& s, DevDrawOptions&) { s.pv.colourItems = {Item(s.cutA, true)}; }, kRed,
         [](const Scene& s) { return Pts{s.FlapOuter()}; },
         [&](const Scene& s) {
             return Pts{mid(s, s.cutA), s.FlapInside()};
         }},
        {"flap, hiding", 7,
         [](Scene& s, DevDrawOptions& o) {
             s.pv.colourItems = {Item(s.cutA, true)};
             o.edgeColour.action = 2;
         },
         kRed, [](const Scene&) { return Pts{}; }, [](const Scene&) { return Pts{}; }},
    });
}

TEST(DevOverlay, EdgeColourRulesFollowFlatFoldsAndHiddenLines) {
    Scene s;
    PartOutlineEdge& rec = *s.fold->outline;
    const DocSettings& st = s.w.doc.settings;
    EdgeColourTargets t;
    EXPECT_TRUE(EdgeColourAcceptsSide(rec, st, t));
    rec.flat = 1;  // hidden
    EXPECT_FALSE(EdgeColourAcceptsSide(rec, st, t));
    t.hidden = true;
    t.mountain = false;  // a hidden line is not a mountain line
    EXPECT_TRUE(EdgeColourAcceptsSide(rec, st, t));
    rec.flat = 0;
    s.fold->edge->foldAngle = 178;  // nearly flat, its line left out
    t = {};
    EXPECT_FALSE(EdgeColourAcceptsSide(rec, st, t));
    s.w.doc.settings.bCullEdge = 0;
    EXPECT_TRUE(EdgeColourAcceptsSide(rec, st, t));
}

// Everything each tool can hold.
void HoldEverything(ToolPreview& v, PMdoc& doc) {
    DevFigure& fig = *doc.development;
    const ModelHalfEdge* cut = nullptr;
    const ModelHalfEdge* any = nullptr;
    for (const auto& p : fig.parts)
        for (const auto& r : p->outline) {
            if (!any) any = r->a;
            // A cut side, between two parts when there are two.
            if (!r->b && r->a->twin && (!cut || r->a->twin->face->part != p.get())) cut = r->a;
        }
    ASSERT_NE(cut, nullptr);
    v.hoverEdge = CornerRef::Of(any);
    v.pendingEdge = CornerRef::Of(cut);
    v.flapBand = {Item(cut), Item(cut->twin, true)};
    v.correspondence = {CornerRef::Of(cut)};
    v.colourItems = {Item(cut), Item(cut->twin, true)};
    v.rotationElement = ElementRef::Of(cut->face->part);
    v.pivot = {1, 1};
}

bool HoldsNothing(const ToolPreview& v) {
    return v.hoverEdge.empty() && v.pendingEdge.empty() && v.flapBand.empty() &&
           v.correspondence.empty() && v.colourItems.empty() && v.rotationElement.empty();
}

// Draws the overlays of each tool (both flap tool modes) on a white 500 x
// 400 image; the fewest white pixels left.
int DrawEachTool(const DevViewCore& v, const ToolPreview& pv, PMdoc& doc,
                 std::initializer_list<DevTool> tools) {
    QImage img(500, 400, QImage::Format_RGB32);
    int fewest = 500 * 400;
    for (DevTool tool : tools) {
        DevDrawOptions o;
        o.tool = tool;
        for (int mode : {0, 1}) {
            o.flapToolMode = mode;
            img.fill(kWhite);
            {
                QPainter p(&img);
                DrawOverlays(p, v, doc, o, pv);
            }
            fewest = std::min(fewest, Count(img, kWhite));
        }
    }
    return fewest;
}

// The view's state and its tool host, told of hints as the widget tells them.
struct HeldView {
    DevViewCore v;
    ToolHost host;
    ToolPreview& pv() { return host.tool().MutablePreview(); }
    void OnUpdate(PMdoc& doc, int hint) { host.AfterHint(v.OnUpdate(doc, hint), doc); }
};

// Undo, redo, a join and a new unfold: picks held before resolve by id, draw
// nothing once their faces are gone, touch no freed record (the sanitizer
// build runs this) and are dropped by the next update.
// Tool 1's band frames what it touches: parts (as their outermost group,
// once), texts and images; nothing outside the band, nothing once it ends.
TEST(DevOverlay, SelectToolFramesWhatTheBandTouches) {
    Scene s;
    s.a->RecalcBounds(), s.b->RecalcBounds();
    s.a->bounds.x = 20, s.a->bounds.y = 20;
    s.b->bounds.x = 60, s.b->bounds.y = 20;
    auto corner = [&](const TKelement* el) { return s.Screen({el->bounds.x, el->bounds.y}); };
    // A band over A's left half only.
    s.pv.band = {true, s.Screen({15, 15}), s.Screen({30, 30})};
    auto band = [&] { return BandElements(s.v, s.w.doc, s.pv.band.anchor, s.pv.band.corner); };
    EXPECT_EQ(band(), std::vector<TKelement*>{s.a});
    DevDrawOptions o;
    o.tool = DevTool::Select;
    QImage img = s.Overlays(o);
    EXPECT_TRUE(Near(img, corner(s.a), kRed));
    EXPECT_FALSE(Near(img, corner(s.b), kRed));
    o.tool = DevTool::Flap;  // other tools draw no band frames
    EXPECT_FALSE(Near(s.Overlays(o), corner(s.a), kRed));
    // Grouped, A and B come back as their group, once, when the band meets both.
    ClearSelection(s.w.doc.selection, false);
    AddToSelection(s.w.doc.selection, s.a, false);
    AddToSelection(s.w.doc.selection, s.b, false);
    s.w.doc.GroupSelection();
    ClearSelection(s.w.doc.selection, false);
    s.pv.band.corner = s.Screen({70, 30});
    const std::vector<TKelement*> touched = band();
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], s.a->GetTopGroup());
    EXPECT_EQ(touched[0]->kind, kElementGroup);
    // Once the band ends its frames go.
    o.tool = DevTool::Select;
    EXPECT_TRUE(Near(s.Overlays(o), corner(s.a), kRed));
    s.pv.band.active = false;
    EXPECT_FALSE(Near(s.Overlays(o), corner(s.a), kRed));
}

TEST(DevOverlay, StalePicksDrawNothingAndAreDropped) {
    fakes::PlatformGuard guard;
    HeldView view;
    DevViewCore& v = view.v;
    auto doc = devfix::UnfoldedCubeInView(v, 500, 400);
    ASSERT_TRUE(doc);
    DevFigure* fig = doc->development.get();
    using T = DevTool;
    const std::initializer_list<DevTool> kAll = {T::Select,       T::Flap,      T::Rotate,
                                                 T::SeparateJoin, T::PartsList, T::EdgeColour};
    auto drawAll = [&] { DrawEachTool(v, view.pv(), *doc, kAll); };
    // Cut a fold into a second part, hold everything, join it back.
    PartOutlineEdge* foldRec = devfix::FirstFold(*fig);
    ASSERT_NE(foldRec, nullptr);
    ModelHalfEdge* side = foldRec->a;
    doc->PushUndoDevelopment(0);
    CutPartAtEdge(fig, foldRec);
    doc->PushUndoDevelopment(0);
    ASSERT_EQ(fig->parts.size(), 2u);
    ASSERT_EQ(doc->development.get(), fig);
    HoldEverything(view.pv(), *doc);
    view.pv().pendingEdge = CornerRef::Of(side);
    JoinPartsAtEdge(fig, side->outline);
    doc->PushUndoDevelopment(0);
    drawAll();
    view.OnUpdate(*doc, kHintRedraw);  // faces merged, not gone: the picks stay
    EXPECT_FALSE(view.pv().pendingEdge.empty());
    doc->Undo();
    drawAll();
    view.OnUpdate(*doc, kHintUndoRedo);
    EXPECT_TRUE(HoldsNothing(view.pv()));
    HoldEverything(view.pv(), *doc);
    doc->Redo();
    drawAll();
    view.OnUpdate(*doc, kHintUndoRedo);
    EXPECT_TRUE(HoldsNothing(view.pv()));
    // A new unfold builds new parts on the same faces: the held ids resolve
    // to live corners until the hint clears them.
    HoldEverything(view.pv(), *doc);
    ASSERT_TRUE(builders::Unfold(*doc));
    drawAll();
    view.OnUpdate(*doc, kHintUnfolded);
    EXPECT_TRUE(HoldsNothing(view.pv()));
    // Another model's development (a file loaded, before its hint): no held
    // id resolves, every tool draws nothing of them, and the next update of
    // any kind drops them.
    HoldEverything(view.pv(), *doc);
    auto other = builders::MakeCube(10);
    ASSERT_TRUE(builders::Unfold(*other));
    // Tool 3 would mark every part's corners.
    EXPECT_EQ(
        DrawEachTool(v, view.pv(), *other, {T::Flap, T::SeparateJoin, T::PartsList, T::EdgeColour}),
        500 * 400);
    view.OnUpdate(*other, kHintRedraw);
    EXPECT_TRUE(HoldsNothing(view.pv()));
    // Every hint that replaces or may delete parts clears them all.
    for (int hint : {kHintUnfolded, kHintToolSwitched, kHintUndoRedo, kHintJoinedFrom3D,
                     kHintObjectDeleted, kHintFileLoaded}) {
        HoldEverything(view.pv(), *doc);
        view.OnUpdate(*doc, hint);
        EXPECT_TRUE(HoldsNothing(view.pv())) << hint;
    }
}

}  // namespace
