// The development figure and its elements: outline records, bounds, rotation,
// groups, extent, scaling, copies for undo and the collapse of groups of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "PartFixtures.h"
#include "core/figure/DevFigure.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/document/Document.h"
#include "support/CheckInvariants.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

using partfix::World;

// A w x h rectangle of two triangles as one part placed at (x, y): its
// corners' 2D positions are the vertices' x and y, the diagonal is a fold
// (joined twins), and the outline records are made. The corners run clockwise
// in the plane, so that flaps stand outside.
TKpart* AddSquarePart(World& world, double x, double y, double w, double h) {
    // Vertices 0 to 3 are the corners at (0, 0), (w, 0), (w, h) and (0, h). The diagonal runs from
    // 2 to 0 in the first triangle and from 0 to 2 in the second, opposite ways, which makes the
    // two half-edges twins. The four remaining sides start at (0, 0), (0, h), (w, h) and (w, 0),
    // so the side starting at (0, 0) is the left one.
    return partfix::AddMeshPart(world, {{0, 0}, {w, 0}, {w, h}, {0, h}}, {{0, 3, 2}, {0, 2, 1}}, x,
                                y);
}

// The outline corner (no joined twin) whose side starts at local (x, y).
ModelHalfEdge* OutlineCornerFrom(const TKpart& part, double x, double y) {
    // The test for a joined twin is needed because two corners lie at (0, 0): the start of the
    // left side and the start of the diagonal in the other triangle. Positions are compared
    // exactly, so look a corner up while its coordinates are still the plain numbers the part was
    // built with, before a rotation rounds them. The result is null when no side matches.
    for (ModelFace* f : part.faces)
        for (auto& c : f->corners)
            if (!c->joinedTwin && c->pos2d[0] == x && c->pos2d[1] == y) return c.get();
    return nullptr;
}

// Whether a corner of the part lies at the absolute position (x, y).
bool HasCornerAt(const TKpart& part, double x, double y) {
    // Corner positions are relative to the part's bounds, so the bounds' origin is added before
    // comparing. The tolerance absorbs the rounding left by a turn, which the exact lookup above
    // does not.
    for (ModelFace* f : part.faces)
        for (auto& c : f->corners)
            if (std::abs(part.bounds.x + c->pos2d[0] - x) < 1e-9 &&
                std::abs(part.bounds.y + c->pos2d[1] - y) < 1e-9)
                return true;
    return false;
}

constexpr double kHalfPi = kPi / 2;

// The figure owns the text through its list; the returned pointer stays good while the element is
// in that list, since growth of the vector moves the unique_ptr and not the text. The bounds are
// what the caller says and are not measured from the line of text.
TKstring* AddText(DevFigure& fig, DevRect r, int size = 10, int spacing = 2) {
    fig.texts.push_back(std::make_unique<TKstring>());
    TKstring* t = fig.texts.back().get();
    t->bounds = r;
    t->size = size;
    t->lineSpacing = spacing;
    t->lines = {"abc"};
    return t;
}

// The figure also owns the material, in a list apart from the images, and the image merely points
// to it. Clearing or moving that list therefore matters to images that still use its entries,
// copies included.
TKimage* AddImage(DevFigure& fig, DevRect r, bool above) {
    auto& list = above ? fig.imagesAbove : fig.imagesBelow;
    fig.imageMaterials.push_back(std::make_unique<Material>());
    list.push_back(std::make_unique<TKimage>());
    TKimage* i = list.back().get();
    i->bounds = r;
    i->material = fig.imageMaterials.back().get();
    return i;
}

// Membership is held twice, as the child's place in children and as its parent pointer, and both
// must agree: moves walk down through the one, GetTopGroup climbs through the other. A member is
// not taken out of a former group, so pass elements that have no parent yet.
TKgroup* AddGroup(DevFigure& fig, std::vector<TKelement*> members) {
    fig.groups.push_back(std::make_unique<TKgroup>());
    TKgroup* g = fig.groups.back().get();
    for (TKelement* e : members) {
        g->children.push_back(e);
        e->parent = g;
    }
    // The bounds come from the members as they stand now, so this follows the linking, and nested
    // groups have to be built from the inside out. An empty member list is allowed too.
    g->RecalcBounds();
    return g;
}

// ------------------------------------------------------------ construction

TEST(DevFigureTest, NewElementsTakeTheirDefaults) {
    fakes::PlatformGuard guard;
    DevFigure fig;
    EXPECT_EQ(fig.scale, 1.0);
    EXPECT_EQ(fig.extent.w, 0.0);
    EXPECT_EQ(fig.mirrored, 0);

    TKpart part(&fig, nullptr);
    EXPECT_EQ(part.kind, kElementPart);
    EXPECT_EQ(part.name, "パーツ#");
    EXPECT_EQ(part.figure, &fig);

    TKstring text;
    EXPECT_EQ(text.kind, kElementText);
    EXPECT_EQ(text.font, "ＭＳ ゴシック");
    EXPECT_EQ(text.size, 10);
    EXPECT_EQ(text.lineSpacing, 2);
    EXPECT_EQ(text.color, 0u);

    TKgroup group;
    EXPECT_EQ(group.kind, kElementGroup);
    EXPECT_EQ(group.parent, nullptr);
}

TEST(DevFigureTest, CopyingConstructorsCopyStateAndLinkBothWays) {
    fakes::PlatformGuard guard;
    TKstring src;
    src.bounds = {1, 2, 3, 4};
    src.selected = 1;
    src.lines = {"一", "二"};
    src.font = "Arial";
    src.size = 12;
    src.lineSpacing = 3;
    src.color = 0xff00ffu;
    TKstring copy(src);
    EXPECT_EQ(copy.bounds.h, 4.0);
    EXPECT_EQ(copy.selected, 1);
    EXPECT_EQ(copy.lines, src.lines);
    EXPECT_EQ(copy.font, "Arial");
    EXPECT_EQ(copy.size, 12);
    EXPECT_EQ(copy.lineSpacing, 3);
    EXPECT_EQ(copy.color, 0xff00ffu);
    // Copying writes to its source as well: afterwards the two elements name each other. CloneTree
    // leaves the same pairs of links between live and copied elements.
    EXPECT_EQ(copy.sourceLink, &src);
    EXPECT_EQ(src.sourceLink, &copy);

    Material m;
    TKimage img;
    img.material = &m;
    // A negative width is a valid state for an image that runs leftwards from x, so the copy must
    // keep the sign and not turn it into a plain rectangle.
    img.bounds = {0, 0, -5, 5};
    TKimage imgCopy(img);
    EXPECT_EQ(imgCopy.material, &m);
    EXPECT_EQ(imgCopy.bounds.w, -5.0);
    EXPECT_EQ(img.sourceLink, &imgCopy);

    TKgroup g;
    TKgroup inner;
    g.children.push_back(&inner);
    g.parent = &inner;  // the copy takes neither parent nor children
    TKgroup gCopy(g);
    // Pointers taken over from the source would lead into the source's tree, whose members know
    // nothing of the copy. A copied group starts unlinked, and whoever copies a whole tree has to
    // join the copies to one another.
    EXPECT_EQ(gCopy.parent, nullptr);
    EXPECT_TRUE(gCopy.children.empty());
    EXPECT_EQ(gCopy.sourceLink, &g);
}

// ---------------------------------------------------------- outline records

TEST(DevFigureTest, OutlineRecordsShareOneRecordPerFold) {
    World w;
    // The width has to be set before the part is built, because the records take it from the
    // settings when they are made. The value 7 differs from the 5 that a fresh document has, so a
    // record that missed the setting would show.
    w.doc.settings.defaultFlapWidth = 7.0;
    TKpart* part = AddSquarePart(w, 0, 0, 10, 10);
    // Two triangles: four outline sides and one fold on the diagonal.
    ASSERT_EQ(part->outline.size(), 5u);
    int folds = 0;
    // The two triangles have six corners, and the two on the diagonal share a record, which leaves
    // five. A fold's record names its corners as a and b; on an outline side b is null, so code
    // that walks the records must test b before using it.
    for (const auto& rec : part->outline) {
        EXPECT_EQ(rec->firstWord, 1u);
        EXPECT_EQ(rec->lineKind, kLineNone);
        EXPECT_EQ(rec->flat, 0);
        EXPECT_EQ(rec->boundaryStyle, 0);
        EXPECT_EQ(rec->flapA.width, 7.0);
        EXPECT_EQ(rec->flapB.width, 7.0);
        EXPECT_EQ(rec->a->outline, rec.get());
        EXPECT_EQ(rec->edge, rec->a->edge);
        if (rec->b) {
            ++folds;
            EXPECT_EQ(rec->b, rec->a->joinedTwin);
            EXPECT_EQ(rec->b->outline, rec.get());
        }
    }
    EXPECT_EQ(folds, 1);
    EXPECT_TRUE(InvariantsHold(w.doc));
    // A second run finds every corner linked and adds nothing.
    w.fig().CreateOutlineRecords();
    EXPECT_EQ(part->outline.size(), 5u);
}

// ------------------------------------------------------------------ bounds

TEST(DevFigureTest, RecalcBoundsMovesTheContentToTheOrigin) {
    World w;
    TKpart* part = AddSquarePart(w, 100, 50, 4, 3);
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners) {
            c->pos2d[0] += 10;
            c->pos2d[1] += 5;
        }
    // The corners now begin at local (10, 5). Measuring adds that offset to the bounds, 100 + 10 =
    // 110 and 50 + 5 = 55, and takes it off the corners, so the part stays where it is on the
    // paper and its size remains 4 x 3.
    part->RecalcBounds();
    EXPECT_DOUBLE_EQ(part->bounds.x, 110);
    EXPECT_DOUBLE_EQ(part->bounds.y, 55);
    EXPECT_DOUBLE_EQ(part->bounds.w, 4);
    EXPECT_DOUBLE_EQ(part->bounds.h, 3);
    // The smallest coordinates are checked for exactly zero, without a tolerance: a remainder of a
    // few ulps would be shifted again at the next measuring.
    double minX = DBL_MAX, minY = DBL_MAX;
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners) {
            minX = std::min(minX, c->pos2d[0]);
            minY = std::min(minY, c->pos2d[1]);
        }
    EXPECT_EQ(minX, 0.0);
    EXPECT_EQ(minY, 0.0);
}

// Measuring parts that were measured before moves nothing, not even by a
// rounding amount: opening a file, undo and the flap switch all measure every
// part again, and a saved file must open and save back byte for byte. (An
// unfolded real model: its flaps, computed anew from the moved corners, end
// a few ulps off the origin.)
TEST(DevFigureTest, MeasuringPartsAgainMovesNothing) {
    fakes::PlatformGuard guard;
    auto doc = builders::LoadCorpusModel("OBJ/spider.obj");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(builders::Unfold(*doc));
    DevFigure& fig = *doc->development;
    // The state is a flat list of bounds, corner positions and extent in a fixed order, so that
    // two calls can be compared number by number.
    auto state = [&fig] {
        std::vector<double> all;
        for (const auto& p : fig.parts) {
            all.insert(all.end(), {p->bounds.x, p->bounds.y, p->bounds.w, p->bounds.h});
            for (ModelFace* f : p->faces)
                for (const auto& c : f->corners) all.insert(all.end(), c->pos2d, c->pos2d + 2);
        }
        all.insert(all.end(), {fig.extent.x, fig.extent.y, fig.extent.w, fig.extent.h});
        return all;
    };
    // The first measuring may still shift things, since unfolding need not leave the parts
    // measured; its result is the reference. Three more rounds follow, compared without tolerance,
    // so a drift that shows up after more than one round is caught as well.
    fig.UpdateExtent(true);
    const std::vector<double> measured = state();
    for (int again = 0; again < 3; ++again) {
        fig.UpdateExtent(true);
        EXPECT_TRUE(state() == measured) << again;
    }
}

TEST(DevFigureTest, FlapsWidenBoundsOnlyWhenDrawn) {
    for (int drawFlap : {0, 1}) {
        SCOPED_TRACE(drawFlap);
        World w;
        w.doc.settings.bDrawFlap = static_cast<uint8_t>(drawFlap);
        TKpart* part = AddSquarePart(w, 0, 0, 10, 10);
        // A 2 mm flap on the left side (from (0, 0) to (0, 10)).
        ModelHalfEdge* left = OutlineCornerFrom(*part, 0, 0);
        ASSERT_NE(left, nullptr);
        // Setting the flag and the width alone does not change the bounds; they take the flap in
        // at the next RecalcBounds.
        left->flap.hasFlap = 1;
        left->flap.width = 2;
        part->RecalcBounds();
        // With flaps drawn, the content starts at -2, so the bounds move there, the width becomes
        // 10 + 2 = 12 and the corners shift right by 2. With flaps off, the part keeps 0 and 10.
        // The height is 10 in both cases, as the flap lies beside the side and does not reach past
        // its ends. The flap's shape is worked out either way: its outer point stays 2 left of the
        // corner.
        EXPECT_DOUBLE_EQ(part->bounds.x, drawFlap ? -2 : 0);
        EXPECT_DOUBLE_EQ(part->bounds.w, drawFlap ? 12 : 10);
        EXPECT_DOUBLE_EQ(part->bounds.h, 10);
        // The flap shape follows the corners to their new place.
        EXPECT_NEAR(left->flap.outer[0], left->pos2d[0] - 2, 1e-12);
        EXPECT_TRUE(InvariantsHold(w.doc));
    }
}

TEST(DevFigureTest, EmptyPartKeepsFiniteBounds) {
    World w;
    w.fig().parts.push_back(std::make_unique<TKpart>(&w.fig(), nullptr));
    TKpart* part = w.fig().parts.back().get();
    // Without corners there is nothing to take a minimum or maximum of. The position must stay at
    // (3, 4) and the size drop from 9 x 9 to zero, so that no start value of the search gets into
    // the bounds and from there into the extent.
    part->bounds = {3, 4, 9, 9};
    part->RecalcBounds();
    EXPECT_EQ(part->bounds.x, 3.0);
    EXPECT_EQ(part->bounds.y, 4.0);
    EXPECT_EQ(part->bounds.w, 0.0);
    EXPECT_EQ(part->bounds.h, 0.0);
}

// ---------------------------------------------------------------- rotation

TEST(DevFigureTest, TextAndImageTurnTheirCentreOnly) {
    fakes::PlatformGuard guard;
    for (double angle : {0.3, kHalfPi, kPi, -2.0}) {
        SCOPED_TRACE(angle);
        TKstring t;
        // Half the size added to the origin gives the centre, (10 + 3, 20 + 2) = (13, 22). A turn
        // about that point must change nothing at whatever angle, because the box itself stays
        // upright and keeps its width and height.
        t.bounds = {10, 20, 6, 4};
        t.Rotate(13, 22, angle);  // its own centre
        EXPECT_NEAR(t.bounds.x, 10, 1e-12);
        EXPECT_NEAR(t.bounds.y, 20, 1e-12);
        EXPECT_EQ(t.bounds.w, 6.0);
        EXPECT_EQ(t.bounds.h, 4.0);
    }
    TKstring t;
    t.bounds = {10, 20, 6, 4};  // centre (13, 22)
    // The centre lies 10 to the right of the pivot. A positive quarter turn takes the offset (10,
    // 0) to (0, 10), giving (3, 32); less half the size, the origin is (0, 30). The width and
    // height are not swapped.
    t.Rotate(3, 22, kHalfPi);   // centre turns to (3, 32)
    EXPECT_NEAR(t.bounds.x, 0, 1e-12);
    EXPECT_NEAR(t.bounds.y, 30, 1e-12);
    EXPECT_EQ(t.bounds.w, 6.0);
    EXPECT_EQ(t.bounds.h, 4.0);

    TKimage img;
    img.bounds = {10, 20, 6, 4};
    img.Rotate(3, 22, kHalfPi);
    EXPECT_NEAR(img.bounds.x, 0, 1e-12);
    EXPECT_NEAR(img.bounds.y, 30, 1e-12);
}

TEST(DevFigureTest, PartRotateTurnsCornersAboutTheAbsolutePivot) {
    World w;
    TKpart* part = AddSquarePart(w, 20, 30, 10, 4);
    // Quarter turn about the part's top-left corner (20, 30).
    part->Rotate(20, 30, kHalfPi);
    // Unlike a text, a part turns its outline and is measured again. A local point (x, y) goes to
    // (-y, x), so the 10 x 4 rectangle spans -4 to 0 across and 0 to 10 down: x becomes 20 - 4 =
    // 16, y stays 30, and width and height change places. The cosine of a rounded quarter turn is
    // not quite zero, hence the tolerance.
    EXPECT_NEAR(part->bounds.x, 16, 1e-12);
    EXPECT_NEAR(part->bounds.y, 30, 1e-12);
    EXPECT_NEAR(part->bounds.w, 4, 1e-12);
    EXPECT_NEAR(part->bounds.h, 10, 1e-12);
    // The corner that was at (30, 30) is now at (20, 40).
    EXPECT_TRUE(HasCornerAt(*part, 20, 40));
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, GroupOfTwoPartsTurnsAboutItsCentre) {
    World w;
    TKpart* a = AddSquarePart(w, 0, 0, 10, 10);
    TKpart* b = AddSquarePart(w, 20, 0, 10, 10);
    // A marker corner: b's corner at absolute (30, 0).
    ASSERT_TRUE(HasCornerAt(*b, 30, 0));
    TKgroup* g = AddGroup(w.fig(), {a, b});
    EXPECT_DOUBLE_EQ(g->bounds.w, 30);
    g->Rotate(15, 5, kHalfPi);
    // a's centre (5, 5) turns to (15, -5), b's (25, 5) to (15, 15).
    EXPECT_NEAR(a->bounds.x + a->bounds.w / 2, 15, 1e-9);
    EXPECT_NEAR(a->bounds.y + a->bounds.h / 2, -5, 1e-9);
    EXPECT_NEAR(b->bounds.x + b->bounds.w / 2, 15, 1e-9);
    EXPECT_NEAR(b->bounds.y + b->bounds.h / 2, 15, 1e-9);
    // b is turned too: its corner (30, 0) went to (20, 20).
    EXPECT_TRUE(HasCornerAt(*b, 20, 20));
    // The group's bounds follow its members. After the turn a covers x 10 to 20 and y -10 to 0,
    // and b covers the same x and y 10 to 20; together that is 10 wide and 30 high, starting at
    // (10, -10).
    EXPECT_NEAR(g->bounds.x, 10, 1e-9);
    EXPECT_NEAR(g->bounds.y, -10, 1e-9);
    EXPECT_NEAR(g->bounds.w, 10, 1e-9);
    EXPECT_NEAR(g->bounds.h, 30, 1e-9);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, NestedGroupRotateMatchesTurningEachChild) {
    // outer { inner { part, text }, image }: every leaf's centre ends where a
    // single turn about the pivot puts it, and the texts stay upright.
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* text = AddText(w.fig(), {10, 0, 2, 2});
    TKimage* img = AddImage(w.fig(), {0, 10, 2, 2}, true);
    TKgroup* inner = AddGroup(w.fig(), {part, text});
    TKgroup* outer = AddGroup(w.fig(), {inner, img});
    // Half a turn about the origin negates the centres: the part's (2, 2) goes to (-2, -2), the
    // text's (11, 1) to (-11, -1) and the image's (1, 11) to (-1, -11). Taking off half the sizes
    // gives the origins below. The inner group must turn about the pivot it is handed, not about
    // its own centre, or its members would end elsewhere.
    outer->Rotate(0, 0, kPi);
    EXPECT_NEAR(part->bounds.x, -4, 1e-9);
    EXPECT_NEAR(part->bounds.y, -4, 1e-9);
    EXPECT_NEAR(text->bounds.x, -12, 1e-9);
    EXPECT_NEAR(text->bounds.y, -2, 1e-9);
    EXPECT_NEAR(img->bounds.x, -2, 1e-9);
    EXPECT_NEAR(img->bounds.y, -12, 1e-9);
    EXPECT_NEAR(outer->bounds.x, -12, 1e-9);
    EXPECT_NEAR(outer->bounds.y, -12, 1e-9);
    EXPECT_NEAR(inner->bounds.w, 12, 1e-9);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

// ------------------------------------------------------------ moving groups

TEST(DevFigureTest, GroupMoveMovesEveryDescendantOnce) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* text = AddText(w.fig(), {10, 0, 2, 2});
    TKgroup* inner = AddGroup(w.fig(), {part});
    TKgroup* middle = AddGroup(w.fig(), {inner, text});
    TKgroup* outer = AddGroup(w.fig(), {middle});
    // The part is three groups deep and the text two, yet the offset must reach each leaf a single
    // time: applied once per level it would put the part at 9 instead of 3. The groups' own bounds
    // travel along with their members.
    outer->Move(3, -1);
    EXPECT_EQ(part->bounds.x, 3.0);
    EXPECT_EQ(part->bounds.y, -1.0);
    EXPECT_EQ(text->bounds.x, 13.0);
    EXPECT_EQ(inner->bounds.x, 3.0);
    EXPECT_EQ(middle->bounds.x, 3.0);
    EXPECT_EQ(outer->bounds.y, -1.0);
    // Corner positions are relative to the part and stay.
    EXPECT_TRUE(HasCornerAt(*part, 3, -1));
    // The climb passes both inner groups and stops at the one with no parent. A group that has no
    // parent is its own top group.
    EXPECT_EQ(part->GetTopGroup(), outer);
    EXPECT_EQ(outer->GetTopGroup(), outer);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, WalksEndOnAGroupCycle) {
    // A damaged tree: a group that holds its own parent.
    fakes::PlatformGuard guard;
    TKstring t;
    t.bounds = {0, 0, 1, 1};
    TKgroup a, b;
    // Group a holds b, and b holds a again, while the parent pointers form the same ring. Neither
    // the walk down nor the climb up has a natural end here.
    a.children = {&b, &t};
    b.children = {&a};
    b.parent = &a;
    a.parent = &b;
    t.parent = &a;
    // The text is a child of a, which can be reached a second time through b. It must still move
    // by 1 and not by 2, so the walk has to stop at a group it is already in.
    a.Move(1, 0);
    EXPECT_EQ(t.bounds.x, 1.0);
    // For these two calls the test asks no more than that they return; a ring has no meaningful
    // bounds or turn.
    a.RecalcBounds();
    a.Rotate(0, 0, 1.0);
    // No group in a ring is the topmost, so either one is accepted, as long as the climb ends.
    TKelement* top = t.GetTopGroup();
    EXPECT_TRUE(top == &a || top == &b);
    // Locals are destroyed in reverse order, b before a, while a's list would still name b.
    // Emptying both lists first leaves no pointers to a group that is gone.
    a.children.clear();
    b.children.clear();
}

// ------------------------------------------------------------------ extent

TEST(DevFigureTest, ExtentUnitesElementsAndImagesInEitherDirection) {
    World w;
    AddSquarePart(w, 10, 10, 5, 5);
    AddText(w.fig(), {0, 12, 2, 2});
    AddImage(w.fig(), {40, 20, -10, 3}, false);  // spans [30, 40]
    AddImage(w.fig(), {20, 30, 2, -5}, true);    // spans [25, 30] down
    // Across, the text starts at 0 and the lower image ends at 40; down, the part starts at 10 and
    // the upper image ends at 30, which makes 40 x 20. The images run backwards from their origin,
    // so the union must order their two ends first: taking x + w as the right end would give 30
    // for the lower image and lose the rest.
    w.fig().UpdateExtent(false);
    EXPECT_DOUBLE_EQ(w.fig().extent.x, 0);
    EXPECT_DOUBLE_EQ(w.fig().extent.y, 10);
    EXPECT_DOUBLE_EQ(w.fig().extent.w, 40);
    EXPECT_DOUBLE_EQ(w.fig().extent.h, 20);
}

TEST(DevFigureTest, ExtentWithRecalcUsesFreshPartBounds) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 5, 5);
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners) c->pos2d[0] += 7;
    // The corners have moved by 7 but the stored bounds have not. With false the extent is united
    // from the stored bounds and still starts at 0; with true the parts are measured first, and it
    // starts at 7. After changing corners, the caller has to ask for the second.
    w.fig().UpdateExtent(false);
    EXPECT_DOUBLE_EQ(w.fig().extent.x, 0);
    w.fig().UpdateExtent(true);
    EXPECT_DOUBLE_EQ(w.fig().extent.x, 7);
    EXPECT_DOUBLE_EQ(w.fig().extent.w, 5);
}

TEST(DevFigureTest, EmptyFigureHasZeroExtent) {
    DevFigure fig;
    // The old numbers stand in for the extent of elements since removed: uniting nothing has to
    // overwrite them with zeros, not leave them.
    fig.extent = {1, 2, 3, 4};
    fig.UpdateExtent(true);
    EXPECT_EQ(fig.extent.x, 0.0);
    EXPECT_EQ(fig.extent.y, 0.0);
    EXPECT_EQ(fig.extent.w, 0.0);
    EXPECT_EQ(fig.extent.h, 0.0);
}

TEST(DevFigureTest, IsImageAboveNamesOnlyTheAboveList) {
    World w;
    TKimage* above = AddImage(w.fig(), {0, 0, 1, 1}, true);
    TKimage* below = AddImage(w.fig(), {0, 0, 1, 1}, false);
    EXPECT_TRUE(w.fig().IsImageAbove(above));
    EXPECT_FALSE(w.fig().IsImageAbove(below));
    EXPECT_FALSE(w.fig().IsImageAbove(nullptr));
}

// ----------------------------------------------------------------- scaling

TEST(DevFigureTest, SetScaleHalvesPartsFlapsAndTheDefaultFlapWidth) {
    World w;
    w.doc.settings.defaultFlapWidth = 5.0;
    TKpart* part = AddSquarePart(w, 20, 10, 8, 6);
    // A 4 mm flap on the 6 mm left side: a triangle with its apex at (-4, 3).
    ModelHalfEdge* left = OutlineCornerFrom(*part, 0, 0);
    ASSERT_NE(left, nullptr);
    // The flap is marked without measuring the part again, so its bounds are still the plain 8 x 6
    // at (20, 10) when the scaling starts.
    left->flap.hasFlap = 1;
    left->flap.width = 4.0;
    TKimage* img = AddImage(w.fig(), {2, 2, 10, 10}, true);
    TKstring* text = AddText(w.fig(), {4, 8, 10, 3}, 6, 2);
    // This extent is set by hand and is larger than what the elements cover. That it comes out as
    // 50 x 40 shows it is multiplied by the factor, not united anew from the elements.
    w.fig().extent = {0, 0, 100, 80};

    w.fig().SetScale(0.5, true);

    EXPECT_EQ(w.fig().scale, 0.5);
    EXPECT_EQ(part->bounds.x, 10.0);
    EXPECT_EQ(part->bounds.y, 5.0);
    EXPECT_EQ(part->bounds.w, 4.0);
    EXPECT_EQ(part->bounds.h, 3.0);
    EXPECT_TRUE(HasCornerAt(*part, 14, 8));
    EXPECT_EQ(left->flap.width, 2.0);
    EXPECT_NEAR(left->flap.outer[0], -2.0, 1e-12);  // shape recomputed
    EXPECT_NEAR(left->flap.outer[1], 1.5, 1e-12);
    EXPECT_EQ(w.doc.settings.defaultFlapWidth, 2.5);
    EXPECT_EQ(w.fig().extent.w, 50.0);
    EXPECT_EQ(w.fig().extent.h, 40.0);
    EXPECT_EQ(img->bounds.w, 10.0);  // images keep their size
    EXPECT_EQ(text->size, 5);        // 6 x 0.5 = 3, raised to the least size 5
    // The spacing is cut to tenths and then to a whole number: 2 * 10 * 0.5 + 0.5 = 10.5, cut to
    // 10, times 0.1 is 1.
    EXPECT_EQ(text->lineSpacing, 1);
    EXPECT_EQ(text->bounds.y, 4.0);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, SetScaleTextRules) {
    // size = integer part of size * f, at least 5; spacing = integer part of
    // (integer part of (spacing * 10 * f + 0.5)) * 0.1.
    struct Case {
        double to;
        int size, spacing;
        int wantSize, wantSpacing;
    };
    // Two rows traced: at 0.7, size 12 gives 8.4, cut to 8, and spacing 5 gives 35.5, cut to 35,
    // then 3.5, cut to 3. At 0.25, spacing 1 gives 2.5 + 0.5 = 3, then 0.3, cut to 0, so a spacing
    // can vanish. The last row shows that the least size holds even at factor 1: size 3 becomes 5.
    const Case cases[] = {
        {0.5, 10, 2, 5, 1},   {0.5, 6, 2, 5, 1},   {0.5, 12, 3, 6, 1},
        {0.7, 12, 5, 8, 3},   {2.0, 10, 2, 20, 4}, {1.5, 7, 3, 10, 4},
        {0.25, 40, 1, 10, 0}, {1.0, 5, 2, 5, 2},   {1.0, 3, 9, 5, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to << " " << c.size << " " << c.spacing);
        World w;
        TKstring* t = AddText(w.fig(), {10, 20, 4, 2}, c.size, c.spacing);
        // A new figure has scale 1, so the target scale is also the factor applied to sizes,
        // spacings and bounds.
        w.fig().SetScale(c.to, true);
        EXPECT_EQ(t->size, c.wantSize);
        EXPECT_EQ(t->lineSpacing, c.wantSpacing);
        EXPECT_DOUBLE_EQ(t->bounds.x, 10 * c.to);
        EXPECT_DOUBLE_EQ(t->bounds.w, 4 * c.to);
    }
}

TEST(DevFigureTest, SetScaleToTheCurrentScaleChangesNothing) {
    World w;
    TKpart* part = AddSquarePart(w, 3, 4, 5, 6);
    std::vector<TKstring*> texts;
    // The spacing formula multiplies by 10 and by 0.1 and cuts the result, so a product a hair
    // below a whole number would lose 1 even at factor 1; a run of 101 spacings covers that. The
    // sizes begin at 5 because a smaller one would be raised to the least size and so would
    // change.
    for (int spacing = 0; spacing <= 100; ++spacing)
        texts.push_back(AddText(w.fig(), {1, 2, 3, 4}, 5 + spacing, spacing));
    // The scale is written directly, which leaves the elements at their sizes. The call that
    // follows then has the factor 0.8 / 0.8 = 1.
    w.fig().scale = 0.8;
    w.fig().SetScale(0.8, true);
    EXPECT_EQ(w.fig().scale, 0.8);
    EXPECT_EQ(part->bounds.x, 3.0);
    EXPECT_EQ(part->bounds.w, 5.0);
    EXPECT_EQ(w.doc.settings.defaultFlapWidth, 5.0);
    for (int spacing = 0; spacing <= 100; ++spacing) {
        EXPECT_EQ(texts[spacing]->size, 5 + spacing);
        EXPECT_EQ(texts[spacing]->lineSpacing, spacing);
    }
}

TEST(DevFigureTest, SetScaleWithoutTextsLeavesTextsAlone) {
    World w;
    TKstring* t = AddText(w.fig(), {10, 20, 4, 2}, 10, 2);
    // With false the figure takes its new scale while the texts keep both size and place.
    w.fig().SetScale(0.5, false);
    EXPECT_EQ(w.fig().scale, 0.5);
    EXPECT_EQ(t->size, 10);
    EXPECT_EQ(t->bounds.x, 10.0);
}

TEST(DevFigureTest, SetScaleIgnoresScalesThatCannotBeRatios) {
    struct Case {
        double current, to;
    };
    // The factor is the target divided by the current scale. The first four targets are zero,
    // negative, not a number and infinite; the last row has a current scale of 0, which would
    // divide by zero. In these cases the call must leave everything as it was, the stored scale
    // included, so that no element is collapsed or filled with NaN.
    const Case cases[] = {{1.0, 0.0}, {1.0, -2.0}, {1.0, NAN}, {1.0, INFINITY}, {0.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.to);
        World w;
        TKpart* part = AddSquarePart(w, 3, 4, 5, 6);
        w.fig().scale = c.current;
        w.fig().SetScale(c.to, true);
        EXPECT_EQ(part->bounds.x, 3.0);
        EXPECT_EQ(w.doc.settings.defaultFlapWidth, 5.0);
        EXPECT_EQ(w.fig().scale, c.current);
    }
}

// ------------------------------------------------------------ copy for undo

TEST(DevFigureTest, CloneWithoutRelinkCapturesCornerStateAndLeavesLiveLinks) {
    World w;
    TKpart* part = AddSquarePart(w, 5, 5, 10, 10);
    ModelHalfEdge* c = OutlineCornerFrom(*part, 0, 0);
    c->flap.hasFlap = 1;
    c->flap.width = 3.5;
    c->shade[1] = 0.25f;
    part->flags[2] = 9;
    part->label = "L";
    part->overlap = 1;
    part->name = "box-1";
    w.fig().scale = 0.75;
    w.fig().mirrored = 1;

    DevFigure snap(&w.doc);
    // With false the copy is a snapshot: it reads the corners' state into its own records and
    // leaves the corners pointing at the live figure.
    snap.CloneTree(w.fig(), false);

    ASSERT_EQ(snap.parts.size(), 1u);
    TKpart* copy = snap.parts[0].get();
    EXPECT_EQ(snap.scale, 0.75);
    EXPECT_EQ(snap.mirrored, 1);
    EXPECT_EQ(copy->figure, &snap);
    // The faces are shared, not copied: both parts list the same ModelFace pointers. A corner can
    // hold one state at a time, which is why the snapshot needs positions, flaps and shades saved
    // in its records.
    EXPECT_EQ(copy->faces, part->faces);
    EXPECT_EQ(copy->name, "box-1");
    EXPECT_EQ(copy->overlap, 1);
    EXPECT_EQ(copy->flags[2], 0);  // not copied
    EXPECT_TRUE(copy->label.empty());
    EXPECT_EQ(copy->sourceLink, part);
    EXPECT_EQ(part->sourceLink, copy);
    for (ModelFace* f : part->faces) EXPECT_EQ(f->part, part);
    ASSERT_EQ(copy->outline.size(), part->outline.size());
    // Copied records keep the order of the live ones, so the same index names the same side in
    // both lists.
    for (size_t i = 0; i < part->outline.size(); ++i) {
        const PartOutlineEdge& live = *part->outline[i];
        const PartOutlineEdge& saved = *copy->outline[i];
        EXPECT_EQ(saved.a, live.a);
        EXPECT_EQ(saved.b, live.b);
        EXPECT_EQ(live.a->outline, &live);  // the corners stay with the live records
        EXPECT_EQ(saved.saved[0], live.a->pos2d[0]);
        EXPECT_EQ(saved.saved[1], live.a->pos2d[1]);
    }
    // The corner's live record is looked up to get its index, which then picks the matching record
    // of the copy. The corner starts an outline side, so it is its record's corner a, and its flap
    // is found in flapA.
    const auto rec = std::find_if(part->outline.begin(), part->outline.end(),
                                  [&](const auto& r) { return r.get() == c->outline; });
    ASSERT_NE(rec, part->outline.end());
    const PartOutlineEdge& saved = *copy->outline[rec - part->outline.begin()];
    EXPECT_EQ(saved.flapA.width, 3.5);
    EXPECT_EQ(saved.flapA.hasFlap, 1u);
    EXPECT_EQ(saved.savedShades[1], 0.25f);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, CloneWithRelinkRestoresTheSavedCornerState) {
    World w;
    TKpart* part = AddSquarePart(w, 5, 5, 10, 10);
    DevFigure snap(&w.doc);
    snap.CloneTree(w.fig(), false);
    // Remember, then disturb the live state: positions, flaps, shades, joins.
    std::vector<std::array<double, 2>> before;
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners) before.push_back({c->pos2d[0], c->pos2d[1]});
    // Each kind of saved state is spoiled with a value the part did not have, so that whatever the
    // restore missed would stay visible.
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners) {
            c->pos2d[0] += 100;
            c->flap.width = 99;
            c->flap.owner = nullptr;
            c->shade[0] = 7.0f;
            c->joinedTwin = nullptr;
        }

    // Restoring is a second copy, from the snapshot into a new figure, this time with relinking:
    // it writes the saved state back into the shared corners and makes them point to the new
    // figure's records. The snapshot itself remains for the checks.
    auto restored = std::make_unique<DevFigure>();
    restored->CloneTree(snap, true);
    w.doc.SetDevelopment(std::move(restored));
    // The document now holds the restored figure, so the part is fetched again; the earlier
    // pointer belongs to the figure that was replaced.
    TKpart* back = w.fig().parts[0].get();
    // The restored part lists the same faces in the same order, so a running index over faces and
    // corners matches the positions remembered above.
    size_t i = 0;
    int joined = 0;
    for (ModelFace* f : back->faces) {
        EXPECT_EQ(f->part, back);
        for (auto& c : f->corners) {
            EXPECT_EQ(c->pos2d[0], before[i][0]);
            EXPECT_EQ(c->pos2d[1], before[i][1]);
            ++i;
            EXPECT_EQ(c->flap.width, 5.0);
            EXPECT_EQ(c->flap.owner, c.get());
            EXPECT_EQ(c->shade[0], 0.0f);
            if (c->joinedTwin) ++joined;
            ASSERT_NE(c->outline, nullptr);
            // The corner's record must be one that the restored part owns. A link left on the
            // snapshot's record would dangle once the snapshot is destroyed.
            bool owned = false;
            for (const auto& r : back->outline) owned |= r.get() == c->outline;
            EXPECT_TRUE(owned);
        }
    }
    EXPECT_EQ(joined, 2);  // the diagonal is joined again, both ways
    for (const auto& r : back->outline) EXPECT_EQ(r->lineKind, 0u);  // classified later
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, CloneRebuildsNestedGroupsAndCopiesTextsAndImages) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* text = AddText(w.fig(), {10, 0, 2, 2});
    TKimage* above = AddImage(w.fig(), {0, 10, 2, 2}, true);
    TKimage* below = AddImage(w.fig(), {5, 10, 2, 2}, false);
    // The inner group is made first and so stands first in the figure's list. The copy keeps that
    // order, which the lookups by index below rely on.
    TKgroup* inner = AddGroup(w.fig(), {part, text});
    TKgroup* outer = AddGroup(w.fig(), {inner, above});
    AddToSelection(w.doc.selection, outer, false);

    DevFigure snap(&w.doc);
    snap.CloneTree(w.fig(), false);
    ASSERT_EQ(snap.groups.size(), 2u);
    ASSERT_EQ(snap.texts.size(), 1u);
    ASSERT_EQ(snap.imagesAbove.size(), 1u);
    ASSERT_EQ(snap.imagesBelow.size(), 1u);
    // The copied images point to the live figure's materials and the snapshot owns none, so it is
    // usable only as long as those materials exist.
    EXPECT_TRUE(snap.imageMaterials.empty());
    EXPECT_EQ(snap.imagesAbove[0]->material, above->material);
    EXPECT_EQ(snap.imagesBelow[0]->sourceLink, below);

    TKgroup* cInner = snap.groups[0].get();
    TKgroup* cOuter = snap.groups[1].get();
    EXPECT_EQ(cOuter->selected, 1);
    EXPECT_EQ(cOuter->parent, nullptr);
    // Children are mapped to their own copies in the same order, subgroups included. A child
    // pointer into the live tree would let a change to the copy reach live elements.
    ASSERT_EQ(cOuter->children.size(), 2u);
    EXPECT_EQ(cOuter->children[0], cInner);
    EXPECT_EQ(cOuter->children[1], snap.imagesAbove[0].get());
    EXPECT_EQ(cInner->parent, cOuter);
    ASSERT_EQ(cInner->children.size(), 2u);
    EXPECT_EQ(cInner->children[0], snap.parts[0].get());
    EXPECT_EQ(cInner->children[1], snap.texts[0].get());
    EXPECT_EQ(snap.parts[0]->parent, cInner);
    EXPECT_EQ(snap.texts[0]->parent, cInner);
    // The live tree is untouched.
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(outer->children[0], inner);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

// ------------------------------------------------------------------- reset

TEST(DevFigureTest, ResetDeletesElementsAndKeepsScaleExtentAndMirror) {
    fakes::PlatformGuard guard;
    DevFigure fig;
    fig.parts.push_back(std::make_unique<TKpart>(&fig, nullptr));
    AddText(fig, {0, 0, 1, 1});
    AddImage(fig, {0, 0, 1, 1}, true);
    AddImage(fig, {0, 0, 1, 1}, false);
    AddGroup(fig, {fig.texts[0].get(), fig.parts[0].get()});
    fig.scale = 0.5;
    fig.extent = {1, 2, 3, 4};
    fig.mirrored = 1;
    // The group names elements that the same call deletes, so group and members have to go
    // together. The extent is kept as it was, not recomputed to zero, until someone calls
    // UpdateExtent.
    fig.Reset();
    EXPECT_TRUE(fig.parts.empty());
    EXPECT_TRUE(fig.texts.empty());
    EXPECT_TRUE(fig.imagesAbove.empty());
    EXPECT_TRUE(fig.imagesBelow.empty());
    EXPECT_TRUE(fig.imageMaterials.empty());
    EXPECT_TRUE(fig.groups.empty());
    EXPECT_EQ(fig.scale, 0.5);
    EXPECT_EQ(fig.extent.w, 3.0);
    EXPECT_EQ(fig.mirrored, 1);
}

// --------------------------------------------------------- group maintenance

TEST(DevFigureTest, GroupOfOneAtTopLevelDisappears) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* t1 = AddText(w.fig(), {10, 0, 2, 2});
    TKstring* t2 = AddText(w.fig(), {20, 0, 2, 2});
    AddGroup(w.fig(), {part});
    TKgroup* two = AddGroup(w.fig(), {t1, t2});
    TKgroup* empty = AddGroup(w.fig(), {});
    // The figure holds groups of one, two and no children, and just the first is to go. The extent
    // then runs from the part at 0 to the end of the second text at 20 + 2 = 22.
    w.fig().CollapseSingleChildGroups();
    ASSERT_EQ(w.fig().groups.size(), 2u);
    EXPECT_EQ(w.fig().groups[0].get(), two);
    EXPECT_EQ(w.fig().groups[1].get(), empty);  // groups with no child stay
    EXPECT_EQ(part->parent, nullptr);
    EXPECT_DOUBLE_EQ(w.fig().extent.w, 22);  // recomputed
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, InnerGroupOfOneHandsItsChildToTheOuterGroup) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* text = AddText(w.fig(), {10, 0, 2, 2});
    TKgroup* outer = AddGroup(w.fig(), {AddGroup(w.fig(), {part}), text});
    w.fig().CollapseSingleChildGroups();
    ASSERT_EQ(w.fig().groups.size(), 1u);
    EXPECT_EQ(part->parent, outer);
    ASSERT_EQ(outer->children.size(), 2u);
    // The inner group stood first, but its child is added at the end of the outer list, so the
    // order changes from group, text to text, part. Code must not rely on a child keeping its
    // group's place.
    EXPECT_EQ(outer->children[0], text);
    EXPECT_EQ(outer->children[1], part);
    outer->Move(5, 0);
    EXPECT_EQ(part->bounds.x, 5.0);  // moved once
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, ChainOfGroupsOfOneCollapsesToTheLeaf) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKelement* e = part;
    // Each round wraps the element made before it, giving 50 groups of one inside each other.
    // Removing one leaves its neighbour a group of one still, so a single call has to go on until
    // none is left.
    for (int i = 0; i < 50; ++i) e = AddGroup(w.fig(), {e});
    w.fig().CollapseSingleChildGroups();
    EXPECT_TRUE(w.fig().groups.empty());
    EXPECT_EQ(part->parent, nullptr);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, SelectedGroupOfOneLeavesTheSelectionToItsChild) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* text = AddText(w.fig(), {10, 0, 2, 2});
    TKgroup* g = AddGroup(w.fig(), {part});
    AddToSelection(w.doc.selection, text, false);
    AddToSelection(w.doc.selection, g, false);
    // The group's place in the selection passes to its child, so the count stays at 2, and the
    // child's selected flag is set to match the list.
    w.fig().CollapseSingleChildGroups();
    EXPECT_TRUE(w.fig().groups.empty());
    ASSERT_EQ(w.doc.selection.size(), 2u);
    EXPECT_TRUE(w.doc.selection.Contains(text));
    EXPECT_TRUE(w.doc.selection.Contains(part));
    EXPECT_EQ(part->selected, 1);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, DeleteGroupClearsEveryLinkToIt) {
    World w;
    TKpart* part = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* text = AddText(w.fig(), {10, 0, 2, 2});
    TKgroup* middle = AddGroup(w.fig(), {part, text});
    TKgroup* outer = AddGroup(w.fig(), {middle});
    AddToSelection(w.doc.selection, middle, false);
    // Unlike a collapse, this does not hand the members on to the outer group: they are left
    // without a parent, and the outer group ends up empty. The selection drops the group too,
    // since its pointer would outlive it.
    w.fig().DeleteGroup(middle);
    ASSERT_EQ(w.fig().groups.size(), 1u);
    EXPECT_TRUE(outer->children.empty());
    EXPECT_EQ(part->parent, nullptr);
    EXPECT_EQ(text->parent, nullptr);
    EXPECT_TRUE(w.doc.selection.empty());
    // A group of another figure is left alone.
    TKgroup stranger;
    // This group is a local variable and stands in no figure's list, so the call must find nothing
    // to delete.
    w.fig().DeleteGroup(&stranger);
    EXPECT_EQ(w.fig().groups.size(), 1u);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

// ------------------------------------------------- operations keep invariants

TEST(DevFigureTest, EditingSequenceKeepsTheDocumentSound) {
    // Group, nest, move, rotate, scale, copy, restore, ungroup, collapse: the
    // document must hold together after every step.
    World w;
    TKpart* a = AddSquarePart(w, 0, 0, 4, 4);
    TKpart* b = AddSquarePart(w, 10, 0, 4, 4);
    TKstring* t = AddText(w.fig(), {20, 0, 3, 1});
    TKimage* img = AddImage(w.fig(), {0, 10, 3, 3}, false);

    SelectOnly(w.doc.selection, a, false);
    AddToSelection(w.doc.selection, b, false);
    w.doc.GroupSelection();
    ASSERT_TRUE(InvariantsHold(w.doc));
    // GroupSelection leaves the new group selected in place of its members, so the front of the
    // selection is the way to get at it. Adding the text and grouping again then nests this group
    // in a second one.
    TKelement* ab = w.doc.selection.front();
    AddToSelection(w.doc.selection, t, false);
    w.doc.GroupSelection();
    ASSERT_TRUE(InvariantsHold(w.doc));
    TKelement* abt = w.doc.selection.front();
    EXPECT_EQ(ab->parent, abt);

    abt->Move(2, 3);
    ASSERT_TRUE(InvariantsHold(w.doc));
    // The pivot is the group's centre, read after the move because moving changes the bounds. The
    // image belongs to no group and is turned on its own below.
    abt->Rotate(abt->bounds.x + abt->bounds.w / 2, abt->bounds.y + abt->bounds.h / 2, 0.7);
    ASSERT_TRUE(InvariantsHold(w.doc));
    img->Rotate(0, 0, 1.0);
    w.fig().SetScale(0.5, true);
    w.fig().UpdateExtent(true);
    ASSERT_TRUE(InvariantsHold(w.doc));

    DevFigure snap(&w.doc);
    snap.CloneTree(w.fig(), false);
    ASSERT_TRUE(InvariantsHold(w.doc));
    auto restored = std::make_unique<DevFigure>();
    restored->CloneTree(snap, true);
    // The copies' images still use the live figure's materials, which stay.
    restored->imageMaterials = std::move(w.fig().imageMaterials);
    // The materials have to be moved over before this call: afterwards w.fig() is the restored
    // figure, and the move would start from its own list. From here on, element pointers taken
    // earlier belong to the replaced figure.
    w.doc.SetDevelopment(std::move(restored));
    ASSERT_TRUE(InvariantsHold(w.doc));
    ASSERT_EQ(w.fig().groups.size(), 2u);

    // Ungroup the outer group, then the pair; what remains are single parts.
    TKgroup* outer = nullptr;
    // The outer group is found by its missing parent, since the pointers from before the restore
    // no longer name elements of this figure.
    for (auto& g : w.fig().groups)
        if (!g->parent) outer = g.get();
    ASSERT_NE(outer, nullptr);
    SelectOnly(w.doc.selection, outer, false);
    w.doc.UngroupSelection();
    ASSERT_TRUE(InvariantsHold(w.doc));
    // Ungrouping takes off one level: the text and the pair are free, and the pair is still a
    // group. The second call breaks it up and leaves its two parts selected.
    ASSERT_EQ(w.fig().groups.size(), 1u);
    SelectOnly(w.doc.selection, w.fig().groups[0].get(), false);
    w.doc.UngroupSelection();
    ASSERT_TRUE(InvariantsHold(w.doc));
    EXPECT_TRUE(w.fig().groups.empty());
    EXPECT_EQ(w.doc.selection.size(), 2u);
    w.fig().CollapseSingleChildGroups();
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(DevFigureTest, GroupLeftWithOneChildLeavesTheSelectionWhenCollapsed) {
    // A group whose other members were deleted keeps one child; when it is
    // collapsed it must not stay selected or referenced anywhere.
    World w;
    TKpart* a = AddSquarePart(w, 0, 0, 4, 4);
    TKstring* t = AddText(w.fig(), {20, 0, 3, 1});
    SelectOnly(w.doc.selection, a, false);
    AddToSelection(w.doc.selection, t, false);
    w.doc.GroupSelection();
    TKgroup* g = w.fig().groups[0].get();
    ASSERT_TRUE(w.doc.selection.Contains(g));
    // The text tool deletes the text: out of its group, out of the figure.
    std::erase(g->children, static_cast<TKelement*>(t));
    // The text is deleted after it has been taken out of the group's children; the other way
    // round, the list would for a moment name an element that no longer exists. The group is left
    // with the part alone, which makes it one to collapse.
    w.fig().texts.clear();
    w.fig().CollapseSingleChildGroups();
    EXPECT_TRUE(w.fig().groups.empty());
    EXPECT_FALSE(w.doc.selection.Contains(g));
    EXPECT_TRUE(w.doc.selection.Contains(a));
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

}  // namespace
