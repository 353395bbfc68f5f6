// Cutting and joining parts at an edge, and the two views' edge-tool
// sequences, on unfolded models.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/edit/PartEdit.h"
#include "support/CheckInvariants.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

std::unique_ptr<PMdoc> Unfolded(std::unique_ptr<PMdoc> doc) {
    EXPECT_TRUE(builders::Unfold(*doc));
    EXPECT_TRUE(doc->development);
    return doc;
}

DevFigure& Fig(PMdoc& doc) {
    return *doc.development;
}

// A fold record of a part, or null.
PartOutlineEdge* AnyFold(DevFigure& fig) {
    for (const auto& p : fig.parts)
        for (const auto& r : p->outline)
            if (r->b) return r.get();
    return nullptr;
}

// Every joined pair of corners, and every edge's line kinds.
struct State {
    size_t parts;
    std::set<std::pair<const ModelHalfEdge*, const ModelHalfEdge*>> joins;
    std::map<const ModelEdge*, std::multiset<uint32_t>> kinds;
    bool operator==(const State&) const = default;
};

State Capture(PMdoc& doc) {
    State s;
    s.parts = Fig(doc).parts.size();
    for (const auto& obj : doc.model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners)
                if (c->joinedTwin) s.joins.insert({c.get(), c->joinedTwin});
    for (const auto& p : Fig(doc).parts)
        for (const auto& r : p->outline) s.kinds[r->edge].insert(r->lineKind);
    return s;
}

// Page positions of every corner of the part.
std::vector<Point2D> Drawing(const TKpart& part) {
    std::vector<Point2D> out;
    for (ModelFace* f : part.faces)
        for (const auto& c : f->corners) out.push_back(At(*c, PartOrigin(part)));
    return out;
}

void ExpectMovedBy(const std::vector<Point2D>& before, const std::vector<Point2D>& after, double dx,
                   double dy) {
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].x - before[i].x, dx, 1e-9);
        EXPECT_NEAR(after[i].y - before[i].y, dy, 1e-9);
    }
}

TEST(PartEditTest, CutThenJoinRestoresPartsJoinsAndLineKinds) {
    fakes::PlatformGuard guard;
    auto doc = Unfolded(builders::MakeCube());
    ClassifyPartEdgeLines(Fig(*doc));
    const State start = Capture(*doc);
    ASSERT_EQ(start.parts, 1u);
    PartOutlineEdge* fold = AnyFold(Fig(*doc));
    ASSERT_NE(fold, nullptr);
    ModelHalfEdge* c = fold->a;

    CutPartAtEdge(&Fig(*doc), fold);
    ClassifyPartEdgeLines(Fig(*doc));
    EXPECT_EQ(Fig(*doc).parts.size(), 2u);  // a cube net is a tree of folds
    EXPECT_EQ(c->joinedTwin, nullptr);
    EXPECT_EQ(Fig(*doc).parts[1]->name, Fig(*doc).parts[0]->name);
    EXPECT_TRUE(InvariantsHold(*doc));

    JoinPartsAtEdge(&Fig(*doc), c->outline);
    ClassifyPartEdgeLines(Fig(*doc));
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_EQ(Capture(*doc), start);
}

TEST(PartEditTest, CutThatDisconnectsPushesThePartsApart) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        fakes::PlatformGuard guard;
        auto doc = Unfolded(builders::MakeCube());
        DevFigure& fig = Fig(*doc);
        fig.mirrored = mirrored;
        PartOutlineEdge* fold = AnyFold(fig);
        ModelHalfEdge* c = fold->a;
        ModelHalfEdge* t = fold->b;
        const double dx = c->next->pos2d[0] - c->pos2d[0], dy = c->next->pos2d[1] - c->pos2d[1];
        const double len = std::hypot(dx, dy);
        // A4 less two 15 mm margins: 180 mm, 2.5 % of it.
        double ox = 4.5 * dy / len, oy = -4.5 * dx / len;
        if (mirrored) ox = -ox, oy = -oy;
        // The page positions of each corner before, by corner.
        std::map<const ModelHalfEdge*, Point2D> before;
        for (ModelFace* f : fig.parts[0]->faces)
            for (const auto& k : f->corners) before[k.get()] = At(*k, PartOrigin(*fig.parts[0]));

        CutPartAtEdge(&fig, fold);
        ASSERT_EQ(fig.parts.size(), 2u);
        TKpart* p = c->face->part;
        TKpart* q = t->face->part;
        EXPECT_NE(p, q);
        EXPECT_EQ(q, fig.parts[1].get());
        for (ModelFace* f : p->faces)
            for (const auto& k : f->corners) {
                const Point2D now = At(*k, PartOrigin(*p));
                EXPECT_NEAR(now.x - before[k.get()].x, ox, 1e-9);
                EXPECT_NEAR(now.y - before[k.get()].y, oy, 1e-9);
            }
        for (ModelFace* f : q->faces)
            for (const auto& k : f->corners) {
                const Point2D now = At(*k, PartOrigin(*q));
                EXPECT_NEAR(now.x - before[k.get()].x, -ox, 1e-9);
                EXPECT_NEAR(now.y - before[k.get()].y, -oy, 1e-9);
            }
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST(PartEditTest, CutInsideARingKeepsOnePartAndMovesNothing) {
    fakes::PlatformGuard guard;
    // A flat sheet unfolds to one part with every inner edge a fold: the
    // faces stay connected round any one fold.
    auto doc = Unfolded(builders::MakeOpenGrid(3, 3, 10.0));
    DevFigure& fig = Fig(*doc);
    ASSERT_EQ(fig.parts.size(), 1u);
    TKpart& part = *fig.parts[0];
    const size_t records = part.outline.size();
    const auto drawing = Drawing(part);
    PartOutlineEdge* fold = nullptr;
    for (const auto& r : part.outline)
        if (r->b) fold = r.get();
    ASSERT_NE(fold, nullptr);
    CutPartAtEdge(&fig, fold);
    EXPECT_EQ(fig.parts.size(), 1u);
    EXPECT_EQ(part.outline.size(), records + 1);
    ExpectMovedBy(drawing, Drawing(part), 0, 0);
    EXPECT_TRUE(InvariantsHold(*doc));

    // Joining the slit again keeps the part: it swings the twin's face back
    // onto the place it has.
    JoinPartsAtEdge(&fig, fold->a->outline);
    ASSERT_EQ(fig.parts.size(), 1u);
    EXPECT_EQ(fig.parts[0].get(), &part);
    EXPECT_EQ(part.outline.size(), records);
    ExpectMovedBy(drawing, Drawing(part), 0, 0);
    EXPECT_TRUE(InvariantsHold(*doc));
}

// An unfolded cube cut apart at one fold: c's part and t's part.
struct CutCube {
    std::unique_ptr<PMdoc> doc = Unfolded(builders::MakeCube());
    DevFigure& fig = Fig(*doc);
    ModelHalfEdge* c = AnyFold(fig)->a;
    ModelHalfEdge* t = c->joinedTwin;
    CutCube() { CutPartAtEdge(&fig, c->outline); }
};

TEST(PartEditTest, JoinKeepsTheFixedPartInPlaceAndItsName) {
    fakes::PlatformGuard guard;
    CutCube cube;
    auto& [doc, fig, c, t] = cube;
    TKpart* fixed = t->face->part;  // join from the other side this time
    fixed->name = "Fixed";
    const auto drawing = Drawing(*fixed);
    const size_t fixedRecords = fixed->outline.size();
    PartOutlineEdge* firstRecordOfFixed = fixed->outline.front().get();
    TKpart* moved = c->face->part;
    std::vector<const PartOutlineEdge*> movedRecords;
    for (const auto& r : moved->outline)
        if (r.get() != c->outline) movedRecords.push_back(r.get());

    JoinPartsAtEdge(&fig, t->outline);
    ASSERT_EQ(fig.parts.size(), 1u);
    EXPECT_EQ(fig.parts[0].get(), fixed);
    EXPECT_EQ(fixed->name, "Fixed");
    std::vector<Point2D> now = Drawing(*fixed);
    now.resize(drawing.size());  // the joined part's points follow
    ExpectMovedBy(drawing, now, 0, 0);
    EXPECT_EQ(fixed->outline.front().get(), firstRecordOfFixed);
    ASSERT_EQ(fixed->outline.size(), fixedRecords + movedRecords.size());
    for (size_t i = 0; i < movedRecords.size(); ++i)
        EXPECT_EQ(fixed->outline[fixedRecords + i].get(), movedRecords[i]);
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(PartEditTest, DestroyedPartLeavesItsGroupAndTheSelection) {
    fakes::PlatformGuard guard;
    CutCube cube;
    auto& [doc, fig, c, t] = cube;
    TKpart* stays = c->face->part;
    TKpart* goes = t->face->part;
    // The part that will go is grouped with a text and selected.
    auto text = std::make_unique<TKstring>();
    TKstring* txt = text.get();
    fig.texts.push_back(std::move(text));
    AddToSelection(doc->selection, txt, false);
    AddToSelection(doc->selection, goes, false);
    doc->GroupSelection();
    ASSERT_EQ(fig.groups.size(), 1u);
    ClearSelection(doc->selection, false);
    AddToSelection(doc->selection, goes, false);
    ASSERT_TRUE(InvariantsHold(*doc));

    // From the 3D view: the edge's first corner is c, which has no joined twin.
    fakes::UiHooksGuard hooks;
    ASSERT_EQ(c->edge->a, c);
    ASSERT_TRUE(CutOrJoinFrom3DView(*doc, c->edge));
    ASSERT_EQ(fig.parts.size(), 1u);
    EXPECT_EQ(fig.parts[0].get(), stays);
    EXPECT_TRUE(doc->selection.empty());
    EXPECT_TRUE(fig.groups.empty());  // left with the text alone, dissolved
    EXPECT_EQ(txt->parent, nullptr);
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(PartEditTest, ThreeDViewSequencePushesUndoAndTellsTheViews) {
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    auto doc = Unfolded(builders::MakeCube());
    DevFigure& fig = Fig(*doc);
    doc->PushUndoDevelopment(0);
    ClassifyPartEdgeLines(fig);
    const State start = Capture(*doc);
    ModelEdge* edge = AnyFold(fig)->a->edge;
    const size_t undo = doc->undoDevelopment.size();

    ASSERT_TRUE(CutOrJoinFrom3DView(*doc, edge));  // a fold: cut
    EXPECT_EQ(fig.parts.size(), 2u);
    EXPECT_EQ(doc->undoDevelopment.size(), undo + 1);
    EXPECT_EQ(hooks.hints, std::vector<int>{kHintJoinedFrom3D});
    EXPECT_TRUE(InvariantsHold(*doc));

    ASSERT_TRUE(CutOrJoinFrom3DView(*doc, edge));  // now a cut: join
    EXPECT_EQ(doc->undoDevelopment.size(), undo + 2);
    EXPECT_EQ(hooks.hints.size(), 2u);
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_EQ(Capture(*doc), start);

    // Undo steps back to the cut state.
    doc->Undo();
    EXPECT_EQ(fig.parts.size(), 2u);
    EXPECT_TRUE(InvariantsHold(*doc));

    auto unfoldedNot = builders::MakeCube();
    EXPECT_FALSE(CutOrJoinFrom3DView(*unfoldedNot, unfoldedNot->model->objects[0]->edges[0].get()));
}

TEST(PartEditTest, DevelopmentViewSequenceCutsThenJoinsAtTheNearerSide) {
    fakes::PlatformGuard guard;
    auto doc = Unfolded(builders::MakeCube());
    DevFigure& fig = Fig(*doc);
    doc->PushUndoDevelopment(0);
    ClassifyPartEdgeLines(fig);
    const State start = Capture(*doc);
    PartOutlineEdge* fold = AnyFold(fig);
    ModelHalfEdge* c = fold->a;
    ModelHalfEdge* t = fold->b;
    AddToSelection(doc->selection, fig.parts[0].get(), false);
    std::vector<int> grid;
    auto pageGrid = [&grid](int flag) { grid.push_back(flag); };
    const size_t undo = doc->undoDevelopment.size();

    EXPECT_EQ(EdgeToolFirstClick(*doc, fold, true, pageGrid), EdgeToolClick::kCut);
    EXPECT_TRUE(doc->selection.empty());
    EXPECT_EQ(fig.parts.size(), 2u);
    EXPECT_EQ(doc->undoDevelopment.size(), undo + 1);
    EXPECT_EQ(grid, std::vector<int>{0});
    EXPECT_TRUE(InvariantsHold(*doc));

    // The cut side is now a pending join; nothing changes yet.
    EXPECT_EQ(EdgeToolFirstClick(*doc, c->outline, true, pageGrid), EdgeToolClick::kJoinPending);
    EXPECT_EQ(doc->undoDevelopment.size(), undo + 1);

    // The cursor on t's side: t's part stays where it is.
    TKpart* tPart = t->face->part;
    const auto drawing = Drawing(*tPart);
    const Point2D near = At(*t, PartOrigin(*tPart));
    EdgeToolCompleteJoin(*doc, c->outline, near, true, pageGrid);
    ASSERT_EQ(fig.parts.size(), 1u);
    EXPECT_EQ(fig.parts[0].get(), tPart);
    std::vector<Point2D> now = Drawing(*tPart);
    now.resize(drawing.size());
    ExpectMovedBy(drawing, now, 0, 0);
    EXPECT_EQ(doc->undoDevelopment.size(), undo + 2);
    EXPECT_EQ(grid, (std::vector<int>{0, 1}));
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_EQ(Capture(*doc), start);

    // A boundary side does nothing.
    auto sheet = Unfolded(builders::MakeOpenGrid(1, 1));
    PartOutlineEdge* boundary = nullptr;
    for (const auto& r : sheet->development->parts[0]->outline)
        if (!r->a->twin) boundary = r.get();
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(EdgeToolFirstClick(*sheet, boundary, false), EdgeToolClick::kNothing);
}

TEST(PartEditTest, JoinInsideOnePartCutsTheSwungFacesOtherFoldsAndSplitsOff) {
    fakes::PlatformGuard guard;
    // A flat L of unit quads: a 2 x 2 ring of cells with one more cell
    // hanging on cell (1, 0) alone. It unfolds to one part, every inner
    // side a fold.
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 3; ++i) pts.push_back({double(i), double(j), 0});
    auto at = [](int i, int j) { return j * 4 + i; };
    auto cell = [&](int i, int j) {
        return std::vector<int>{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
    };
    auto doc = Unfolded(
        builders::MakeFromFaces(pts, {cell(0, 0), cell(1, 0), cell(0, 1), cell(1, 1), cell(2, 0)}));
    DevFigure& fig = Fig(*doc);
    ASSERT_EQ(fig.parts.size(), 1u);
    ModelObject& obj = *doc->model->objects[0];
    ModelFace* c00 = obj.faces[0].get();
    ModelFace* c10 = obj.faces[1].get();
    ModelFace* c20 = obj.faces[4].get();
    // The side of cell (0, 0) on x = 1.
    ModelHalfEdge* c = nullptr;
    for (const auto& k : c00->corners)
        if (k->vertex->pos[0] == 1 && k->next->vertex->pos[0] == 1) c = k.get();
    ASSERT_TRUE(c && c->joinedTwin && c->joinedTwin->face == c10);

    CutPartAtEdge(&fig, c->outline);  // a slit: the ring holds the part together
    ASSERT_EQ(fig.parts.size(), 1u);
    JoinPartsAtEdge(&fig, c->outline);
    ASSERT_EQ(fig.parts.size(), 2u);
    EXPECT_EQ(c->joinedTwin, c->twin);
    EXPECT_EQ(c10->part, c00->part);
    TKpart* off = c20->part;
    EXPECT_NE(off, c00->part);
    EXPECT_EQ(off->faces, std::vector<ModelFace*>{c20});
    EXPECT_EQ(off->name, "パーツ#");
    for (const auto& k : c10->corners) {
        if (k.get() != c->twin) {
            EXPECT_EQ(k->joinedTwin, nullptr);
        }
    }
    EXPECT_TRUE(InvariantsHold(*doc));
}

}  // namespace
