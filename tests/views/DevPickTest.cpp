// What lies under the pointer in the development view: the element hit test
// with its strict boxes and list order, the corner, side and flap picks with
// their 5 mm pre-filter, sub-pixel sides and ties, the edge-colour pick, the
// rotate and image handles.
#include <gtest/gtest.h>

#include <string>

#include "core/figure/LineKinds.h"
#include "support/CorpusModels.h"
#include "support/FaceOverlap.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/views/DevEditFixtures.h"
#include "views/development/tools/HitTest.h"

namespace {

using editfix::Sheet;

class DevPick : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    Sheet s;
};

// The element box is strict, while the corner and side picks look into the
// part's box grown by 5 mm (inclusive) before measuring in pixels.
TEST_F(DevPick, StrictElementBoxAndTheGrownPrefilter) {
    s.Zoom(0.5);  // 2 mm per pixel: a 5-pixel radius reaches 10 mm
    TKpart* part = s.Rect(20, 20, 40, 20);
    PartOutlineEdge* left = Sheet::Side(*part, 0);  // (0,0) to (0,h)
    struct Case {
        const char* name;
        ScreenPoint at;
        bool element;
        bool side;
    } cases[] = {
        {"on the left side: no element, the side", {10, 15}, false, true},
        {"one pixel inside", {11, 15}, true, true},
        {"4 mm outside: in the grown box", {8, 15}, false, true},
        {"6 mm outside: out of it, though 3 pixels away", {7, 15}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HitTestElement(s.v, *s.doc, c.at) == part, c.element);
        EXPECT_EQ(PickEdge(s.v, *s.doc, c.at) == left, c.side);
    }
    // The corner pick shares the pre-filter.
    EXPECT_EQ(PickVertex(s.v, *s.doc, {8, 10}), left);
    EXPECT_EQ(PickVertex(s.v, *s.doc, {7, 10}), nullptr);
}

// Texts come first, then images above, parts, images below: each list from
// the element drawn last.
TEST_F(DevPick, ElementOrderTextsImagesPartsImagesBelow) {
    s.Zoom(2);
    TKimage* below = s.Image(0, 0, 200, 100, false);
    TKpart* part = s.Rect(20, 20, 40, 40);
    TKstring* text = s.Text(30, 30, 10, 5);
    TKstring* later = s.Text(35, 30, 10, 5);
    TKimage* above = s.Image(50, 50, 30, 30, true);
    struct Case {
        const char* name;
        double x, y;
        HitFilter filter;
        TKelement* want;
    } cases[] = {
        {"a text over a part wins", 32, 32, HitFilter::Any, text},
        {"the later of two texts", 37, 32, HitFilter::Any, later},
        {"the part where no text lies", 25, 50, HitFilter::Any, part},
        {"the image above over the part", 55, 55, HitFilter::Any, above},
        {"the image below where nothing covers it", 100, 80, HitFilter::Any, below},
        {"the image below is not found under the part", 25, 50, HitFilter::Images, below},
        {"parts only: under the text, the part", 32, 32, HitFilter::Parts, part},
        {"texts only: away from texts, nothing", 25, 50, HitFilter::Texts, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HitTestElement(s.v, *s.doc, s.Px(c.x, c.y), c.filter), c.want);
    }
    // The images filter still sees images above the part first.
    EXPECT_EQ(HitTestElement(s.v, *s.doc, s.Px(55, 55), HitFilter::Images), above);
}

// A grouped part is found as its outermost group, unless one asks for texts
// or images only, which give the element itself.
TEST_F(DevPick, GroupedElementsGiveTheOutermostGroup) {
    s.Zoom(2);
    TKpart* part = s.Rect(20, 20, 40, 40);
    TKstring* text = s.Text(100, 20, 20, 10);
    for (TKelement* el : {static_cast<TKelement*>(part), static_cast<TKelement*>(text)})
        AddToSelection(s.doc->selection, el, false);
    s.doc->GroupSelection();
    ASSERT_NE(part->parent, nullptr);
    EXPECT_EQ(HitTestElement(s.v, *s.doc, s.Px(30, 30)), part->parent);
    EXPECT_EQ(HitTestElement(s.v, *s.doc, s.Px(110, 25)), part->parent);
    EXPECT_EQ(HitTestElement(s.v, *s.doc, s.Px(110, 25), HitFilter::Texts), text);
}

// Equally near candidates: the one visited first (earlier part) wins.
TEST_F(DevPick, EquidistantGoesToTheEarlier) {
    TKpart* a = s.Rect(100, 100, 30, 20);
    TKpart* b = s.Rect(134, 100, 30, 20);
    const ScreenPoint mid = s.Px(132, 110);
    ASSERT_EQ(mid.x, 132);
    EXPECT_EQ(PickEdge(s.v, *s.doc, mid), Sheet::Side(*a, 2));  // a's right side
    const ScreenPoint corner = s.Px(132, 100);
    EXPECT_EQ(PickVertex(s.v, *s.doc, corner), Sheet::Side(*a, 3));  // a's (w, 0)
    // Moved a pixel towards b, b's side is nearer.
    EXPECT_EQ(PickEdge(s.v, *s.doc, {133, 110}), Sheet::Side(*b, 0));
}

// A side whose ends project less than a pixel apart is never picked as a
// side, while its start corner can be picked as a corner.
TEST_F(DevPick, SubPixelSideIsPickedOnlyAsItsCorner) {
    s.Zoom(2);
    // The side from (10, 0.3) to (9.7, 0) is 0.42 mm, 0.85 pixels, long.
    TKpart* p = s.Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0.3}, {9.7, 0}}, 50, 50);
    PartOutlineEdge* tiny = Sheet::Side(*p, 3);
    const ScreenPoint near = s.Px(60, 50.5);
    EXPECT_EQ(PickVertex(s.v, *s.doc, near), tiny);
    PartOutlineEdge* side = PickEdge(s.v, *s.doc, near);
    EXPECT_NE(side, nullptr);
    EXPECT_NE(side, tiny);
    // Zoomed in, the same side is long enough to be picked.
    s.Zoom(40);
    const Point2D m = {59.85, 50.15};
    EXPECT_EQ(PickEdge(s.v, *s.doc, s.Px(m.x, m.y)), tiny);
}

// The edge-colour pick under the palette's switches and click action.
TEST_F(DevPick, EdgeColourPickMatrix) {
    s.Zoom(4);
    TKpart* p = s.Rect(20, 20, 30, 30);
    PartOutlineEdge* rec = Sheet::Side(*p, 0);
    const ScreenPoint at = s.Px(20, 35);
    struct Case {
        const char* name;
        uint32_t kind;
        bool flat;
        EdgeColourTargets t;
        bool picked;
    } cases[] = {
        {"cut line, cut on", kLineCut, false, {true, false, false, false, 0}, true},
        {"cut line, cut off", kLineCut, false, {false, true, true, true, 0}, false},
        {"mountain, mountain on", kLineMountain, false, {false, true, false, false, 0}, true},
        {"mountain, mountain off", kLineMountain, false, {true, false, true, false, 0}, false},
        {"valley, valley on", kLineValley, false, {false, false, true, false, 0}, true},
        {"valley flap kind, valley off",
         kLineFlapValley,
         false,
         {true, true, false, false, 0},
         false},
        {"hidden, hidden off", kLineMountain, true, {true, true, true, false, 0}, false},
        {"hidden, hidden on: kind switches ignored",
         kLineMountain,
         true,
         {false, false, false, true, 0},
         true},
        {"hidden cut line, only hidden on", kLineCut, true, {false, false, false, true, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->lineKind = c.kind;
        rec->flat = c.flat;
        const EdgeColourPick got = PickEdgeForColour(s.v, *s.doc, at, c.t);
        EXPECT_EQ(got.rec == rec, c.picked);
        EXPECT_FALSE(got.flap);
    }
}

// With cut lines on and an action other than hide, a flap under the pointer
// comes before the side.
TEST_F(DevPick, EdgeColourPicksTheFlapFirst) {
    s.Zoom(4);
    TKpart* p = s.Rect(40, 40, 30, 30);
    ModelHalfEdge* c = p->faces[0]->corners[0].get();  // the left side, (0,0) to (0,h)
    c->flap.hasFlap = 1;
    c->flap.width = 5;
    c->outline->boundaryStyle = 1;  // a boundary side with a mountain-fold flap
    p->RecalcBounds();
    ClassifyPartEdgeLines(s.fig());
    PartOutlineEdge* rec = c->outline;
    ASSERT_TRUE(IsFlapLineKind(rec->lineKind));
    Point2D pts[4];
    ASSERT_TRUE(FlapOutlinePoints(*c, PartOrigin(*p), pts));
    const Point2D mid{(pts[1].x + pts[2].x) / 2, (pts[1].y + pts[2].y) / 2};
    const ScreenPoint onFlap = s.Px(mid.x, mid.y);
    EXPECT_EQ(PickFlap(s.v, *s.doc, onFlap), rec);
    const EdgeColourPick paint =
        PickEdgeForColour(s.v, *s.doc, onFlap, {true, true, true, false, 0});
    EXPECT_EQ(paint.rec, rec);
    EXPECT_TRUE(paint.flap);
    const EdgeColourPick hide =
        PickEdgeForColour(s.v, *s.doc, onFlap, {true, true, true, false, 2});
    EXPECT_FALSE(hide.flap);
}

TEST_F(DevPick, FaceRotateHandleAndImageHandles) {
    s.Zoom(2);
    TKpart* p = s.Rect(50, 50, 40, 20);
    EXPECT_EQ(PickFace(s.v, *s.doc, s.Px(60, 60)), p->faces[0]);
    EXPECT_EQ(PickFace(s.v, *s.doc, s.Px(40, 60)), nullptr);
    // The handle of a selected part: 10 pixels above the middle of its top.
    const ScreenPoint top = s.Px(70, 50);
    EXPECT_EQ(HitRotateHandle(s.v, *s.doc, {top.x, top.y - 10}), nullptr) << "not selected";
    AddToSelection(s.doc->selection, p, false);
    EXPECT_EQ(HitRotateHandle(s.v, *s.doc, {top.x, top.y - 10}), p);
    EXPECT_EQ(HitRotateHandle(s.v, *s.doc, {top.x + 9, top.y - 10}), p);
    EXPECT_EQ(HitRotateHandle(s.v, *s.doc, {top.x + 10, top.y - 10}), nullptr);
    // Image handles: codes by place, a miss at exactly 5 pixels.
    TKimage* img = s.Image(100, 100, 40, 20, true);
    struct Case {
        double x, y;
        int dx;
        int code;
    } cases[] = {{100, 120, 0, 1}, {100, 110, 0, 2}, {100, 100, 0, 3}, {120, 120, 0, 4},
                 {120, 100, 0, 5}, {140, 120, 0, 6}, {140, 110, 0, 7}, {140, 100, 0, 8},
                 {120, 110, 0, 0}, {140, 100, 4, 8}, {140, 100, 5, 0}};
    for (const Case& c : cases) {
        const ScreenPoint at = s.Px(c.x, c.y);
        EXPECT_EQ(HitImageHandle(s.v, *s.doc, *img, {at.x + c.dx, at.y}), c.code)
            << c.x << "," << c.y << " +" << c.dx;
    }
}

// On the unfolded L and comb prisms (tests/data/obj) a click picks a part and
// a face where one of the faces' own outlines lies under it, and nothing in
// the notch of a cap.
TEST_F(DevPick, ClicksOnConcaveFacesFollowTheirOutlines) {
    for (const char* name : {"l_prism.obj", "comb_prism.obj"}) {
        SCOPED_TRACE(name);
        s.doc = builders::LoadModelFile(std::string(FOLDERON_TEST_DATA) + "/obj/" + name);
        ASSERT_TRUE(s.doc && builders::Unfold(*s.doc));
        s.v.Resize(*s.doc, 800, 600);
        s.Zoom(2.5);
        const DevFigure& fig = s.fig();
        int inside = 0, outside = 0, wrongPart = 0, wrongFace = 0;
        for (int y = 1; y < 600; y += 2)
            for (int x = 1; x < 800; x += 2) {
                const Point2D mm = s.v.ScreenToLayout(*s.doc, x, y);
                double nearest = 0;
                const auto holding = FacesHoldingPagePoint(fig, mm.x, mm.y, &nearest);
                if (nearest < 1e-3) continue;
                ++(holding.empty() ? outside : inside);
                // The element test looks from the part drawn last, the face
                // pick from the first.
                const TKelement* part = holding.empty() ? nullptr : holding.back()->part;
                const ModelFace* face = holding.empty() ? nullptr : holding.front();
                if (HitTestElement(s.v, *s.doc, {x, y}, HitFilter::Parts) != part) ++wrongPart;
                if (PickFace(s.v, *s.doc, {x, y}) != face) ++wrongFace;
            }
        EXPECT_GT(inside, 2000);
        EXPECT_GT(outside, 2000);
        EXPECT_EQ(wrongPart, 0);
        EXPECT_EQ(wrongFace, 0);
    }
}

TEST_F(DevPick, NothingWithoutADevelopment) {
    s.Rect(10, 10, 20, 20);
    s.doc->SetDevelopment(nullptr);
    const ScreenPoint at{15, 15};
    EXPECT_EQ(HitTestElement(s.v, *s.doc, at), nullptr);
    EXPECT_EQ(PickVertex(s.v, *s.doc, at), nullptr);
    EXPECT_EQ(PickEdge(s.v, *s.doc, at), nullptr);
    EXPECT_EQ(PickJoinableEdge(s.v, *s.doc, at), nullptr);
    EXPECT_EQ(PickFlap(s.v, *s.doc, at), nullptr);
    EXPECT_EQ(PickFace(s.v, *s.doc, at), nullptr);
    EXPECT_EQ(HitRotateHandle(s.v, *s.doc, at), nullptr);
}

}  // namespace
