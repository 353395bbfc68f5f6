// Picks of the 3D view: ids that survive no replacement of their records,
// and the pure vertex, face and edge picks on a fixed camera snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "support/ConcaveLoops.h"
#include "support/ModelBuilders.h"
#include "tests/views/IdentitySnapshot.h"
#include "views/gl/ViewTransform.h"
#include "views/model3d/edit/ModelPick.h"

namespace {

// Two squares over the same pixels, [-0.5, 0.5] square: face 0 far (z 0.5,
// vertices 0-3), face 1 near (z -0.5, vertices 4-7).
std::unique_ptr<PMdoc> TwoSquares() {
    return builders::MakeFromFaces({{-0.5, 0.5, 0.5},
                                    {0.5, 0.5, 0.5},
                                    {0.5, -0.5, 0.5},
                                    {-0.5, -0.5, 0.5},
                                    {-0.5, 0.5, -0.5},
                                    {0.5, 0.5, -0.5},
                                    {0.5, -0.5, -0.5},
                                    {-0.5, -0.5, -0.5}},
                                   {{0, 1, 2, 3}, {4, 5, 6, 7}});
}

const ModelObject& Obj(const PMdoc& doc) {
    return *doc.model->objects[0];
}

// The edge between two vertices of the first object.
const ModelEdge* EdgeOf(const PMdoc& doc, int v1, int v2) {
    const ModelObject& o = Obj(doc);
    for (const auto& e : o.edges)
        if ((e->v1 == o.vertices[v1].get() && e->v2 == o.vertices[v2].get()) ||
            (e->v1 == o.vertices[v2].get() && e->v2 == o.vertices[v1].get()))
            return e.get();
    return nullptr;
}

TEST(ModelPick, IdsResolveToTheirRecordsUntilTheModelIsReplaced) {
    auto doc = TwoSquares();
    const ModelObject& o = Obj(*doc);
    const Model3D* m = doc->model.get();
    const ModelHalfEdge* corner = o.faces[1]->corners[2].get();
    EXPECT_EQ(ResolveFace(m, RefOf(o.faces[1].get())), o.faces[1].get());
    EXPECT_EQ(ResolveEdge(m, RefOf(o.edges[3].get())), o.edges[3].get());
    EXPECT_EQ(ResolveVertex(m, RefOf(o.vertices[5].get())), o.vertices[5].get());
    EXPECT_EQ(ResolveCorner(m, RefOf(corner)), corner);
    EXPECT_TRUE(RefOf(static_cast<const ModelFace*>(nullptr)).empty());
    // An index past the list, and another model built from the same data.
    EXPECT_EQ(ResolveFace(m, {o.serial, 7}), nullptr);
    auto again = TwoSquares();
    EXPECT_EQ(ResolveFace(again->model.get(), RefOf(o.faces[1].get())), nullptr);
    EXPECT_EQ(ResolveFace(nullptr, RefOf(o.faces[1].get())), nullptr);
    // The picks as the view holds them resolve together.
    ModelPickState s;
    s.hoveredCorner = RefOf(corner);
    s.firstVertex = RefOf(o.vertices[0].get());
    const ModelPicks p = ResolvePicks(m, s);
    EXPECT_EQ(p.hoveredCorner, corner);
    EXPECT_EQ(p.firstVertex, o.vertices[0].get());
    EXPECT_EQ(p.hoveredFace, nullptr);
}

TEST(ModelPick, NearestDepthWinsWithinTheRadius) {
    auto doc = TwoSquares();
    const ModelObject& o = Obj(*doc);
    const GLViewTransform t = IdentitySnapshot();
    const ModelRecordRef none;
    struct Case {
        const char* name;
        double x, y;
        ModelRecordRef vertex, face, edge;
    } cases[] = {
        {"the centre: the near face", 100, 50, none, RefOf(o.faces[1].get()), none},
        {"9.9 pixels out from a corner: the near vertex", 43, 18, RefOf(o.vertices[4].get()), none,
         none},
        {"10.04 pixels out: nothing", 42.9, 17.9, none, none, none},
        {"exactly 10 pixels left of a corner: nothing", 40, 25, none, none, none},
        {"the top side: the near edge", 100, 25, none, RefOf(o.faces[1].get()),
         RefOf(EdgeOf(*doc, 4, 5))},
        {"4.9 pixels above it", 100, 20.1, none, none, RefOf(EdgeOf(*doc, 4, 5))},
        {"5 pixels above: nothing", 100, 20, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PickModelVertex(*doc->model, t, c.x, c.y) == c.vertex);
        EXPECT_TRUE(PickModelFace(*doc->model, t, c.x, c.y, false) == c.face);
        EXPECT_TRUE(PickModelEdge(*doc->model, t, c.x, c.y, ModelEditMode::View) == c.edge);
    }
    // A hidden object offers nothing.
    doc->model->objects[0]->shown = 0;
    EXPECT_TRUE(PickModelFace(*doc->model, t, 100, 50, false).empty());
    EXPECT_TRUE(PickModelVertex(*doc->model, t, 50, 25).empty());
}

// A concave face is picked where it is, not where the fan round its first
// corner would reach: the bottom of tests/data/obj/concave_prism.obj (a
// 16-gon at z 0, faces 0) before a far square (z 0.5, face 1) that fills
// its notches.
TEST(ModelPick, ConcaveFacesArePickedInsideTheirOutlineOnly) {
    const double xy[16][2] = {{0.769, 0.085},   {0.361, 0.120},   {-0.385, 0.201}, {-0.084, 0.029},
                              {-0.769, -0.527}, {-0.477, -0.663}, {-0.210, -0.498}, {-0.217, -0.594},
                              {-0.074, -0.829}, {0.012, -0.208},  {0.093, -0.584},  {0.168, -0.717},
                              {0.233, -0.557},  {0.612, -0.762},  {0.253, -0.150},  {0.695, -0.024}};
    std::vector<std::array<double, 3>> vertices;
    std::vector<int> loop;
    for (int i = 0; i < 16; ++i) {
        vertices.push_back({xy[i][0], xy[i][1], 0});
        loop.push_back((16 - i) % 16);
    }
    for (const auto& q : {std::array<double, 2>{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.3}, {-0.9, 0.3}})
        vertices.push_back({q[0], q[1], 0.5});
    auto doc = builders::MakeFromFaces(vertices, {loop, {16, 17, 18, 19}});
    const ModelObject& o = Obj(*doc);
    ASSERT_EQ(o.faces.size(), 2u);
    const GLViewTransform t = IdentitySnapshot();
    struct Case {
        const char* name;
        double x, y;
        const ModelFace* face;
    } cases[] = {
        {"inside the 16-gon", 115, 65, o.faces[0].get()},
        {"in the notch below corner 10, inside a fan triangle", 102, 75, o.faces[1].get()},
        {"in the notch at the right, inside a fan triangle", 140, 65, o.faces[1].get()},
        {"beside both", 195, 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool display : {false, true}) {
            if (display)
                for (const auto& f : o.faces)
                    for (const auto& k : f->corners) std::copy(k->vertex->pos, k->vertex->pos + 3, k->extra);
            EXPECT_TRUE(PickModelFace(*doc->model, t, c.x, c.y, false, display) == RefOf(c.face));
        }
    }
}

// Picked with its corners drawn apart (the parts of a development), a face
// whose loop passes one point several times (petals) is found only where
// its petals are drawn: the triangles of no area between them, which would
// open into slivers there, hold no point.
TEST(ModelPick, PetalsDrawnApartArePickedInsideThemOnly) {
    auto loop = builders::Petals(5, 1.0);
    for (auto& p : loop) p = {0.09 * p[0], 0.09 * p[1], 0};
    auto doc = builders::MakeFromLoop(loop);
    const ModelFace& f = *Obj(*doc).faces[0];
    const size_t n = f.corners.size();
    ASSERT_EQ(n, 15u);
    GLViewTransform t = IdentitySnapshot();
    // Each corner at the centre drawn a third of the way to its petal's
    // middle; the petals as drawn, in pixels.
    std::vector<std::array<ProjectedPoint, 3>> petals;
    for (size_t k = 0; k < n; ++k) std::copy(f.corners[k]->vertex->pos, f.corners[k]->vertex->pos + 3, f.corners[k]->extra);
    for (size_t k = 0; k < n; ++k) {
        if (f.corners[k]->vertex != Obj(*doc).vertices[0].get()) continue;
        double* e = f.corners[k]->extra;
        const double* a = f.corners[(k + 1) % n]->extra;
        const double* b = f.corners[(k + 2) % n]->extra;
        for (int d = 0; d < 2; ++d) e[d] = (a[d] + b[d]) / 6;
        petals.push_back({t.Project(e[0], e[1], e[2]), t.Project(a[0], a[1], a[2]), t.Project(b[0], b[1], b[2])});
    }
    ASSERT_EQ(petals.size(), 5u);
    // How far (x, y) lies inside the nearest petal, in pixels (below 0 outside).
    auto inside = [&](double x, double y) {
        double most = -1e9;
        for (const auto& q : petals) {
            const double turn = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[1].y - q[0].y) * (q[2].x - q[0].x);
            double least = 1e9;
            for (int i = 0; i < 3; ++i) {
                const ProjectedPoint &a = q[i], &b = q[(i + 1) % 3];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                const double d = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / len;
                least = std::min(least, turn > 0 ? d : -d);
            }
            most = std::max(most, least);
        }
        return most;
    };
    int in = 0, wrong = 0;
    for (double y = 0.5; y < 100; ++y) {
        for (double x = 0.5; x < 200; ++x) {
            const double depth = inside(x, y);
            if (std::fabs(depth) < 1) continue;  // too near an outline to tell
            const bool picked = !PickModelFace(*doc->model, t, x, y, false, true).empty();
            in += depth > 0;
            wrong += picked != (depth > 0);
        }
    }
    EXPECT_GT(in, 500);
    EXPECT_EQ(wrong, 0);
}

TEST(ModelPick, QuadsOnlyAndBoundariesByMode) {
    // Two triangles sharing the diagonal from (-0.5, 0.5) to (0.5, -0.5).
    auto doc = builders::MakeFromFaces(
        {{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}}, {{0, 1, 2}, {0, 2, 3}});
    const GLViewTransform t = IdentitySnapshot();
    EXPECT_FALSE(PickModelFace(*doc->model, t, 120, 40, false).empty());
    EXPECT_TRUE(PickModelFace(*doc->model, t, 120, 40, true).empty());
    const ModelRecordRef diagonal = RefOf(EdgeOf(*doc, 0, 2));
    const ModelRecordRef top = RefOf(EdgeOf(*doc, 0, 1));
    ASSERT_FALSE(diagonal.empty());
    struct Case {
        ModelEditMode mode;
        ModelRecordRef atDiagonal, atTop;
    } cases[] = {
        {ModelEditMode::View, diagonal, top},
        {ModelEditMode::CutEdges, diagonal, {}},
        {ModelEditMode::AvoidCutEdges, diagonal, {}},
        {ModelEditMode::SplitSmooth, diagonal, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_TRUE(PickModelEdge(*doc->model, t, 100, 50, c.mode) == c.atDiagonal);
        EXPECT_TRUE(PickModelEdge(*doc->model, t, 100, 25, c.mode) == c.atTop);
    }
}

// The edge of any object of the document between two of its vertices.
const ModelEdge* EdgeBetween(const PMdoc& doc, int v1, int v2) {
    return EdgeOf(doc, v1, v2);
}

TEST(ModelPick, EdgeDepthIsInterpolatedAlongTheSegment) {
    // Edge A runs from z -0.9 (left) to z 0.9 (right) along pixel row 50;
    // edge B lies one pixel above it at z 0.1 (depth 0.55). The mean depth of
    // A's ends (0.5) would let A win everywhere; interpolated, A wins only
    // where it is nearer.
    auto doc = builders::MakeFromFaces({{-0.5, 0, -0.9},
                                        {0.5, 0, 0.9},
                                        {0, -0.8, 0},
                                        {-0.5, 0.02, 0.1},
                                        {0.5, 0.02, 0.1},
                                        {0, 0.8, 0.1}},
                                       {{0, 1, 2}, {3, 5, 4}});
    const GLViewTransform t = IdentitySnapshot();
    const ModelRecordRef a = RefOf(EdgeOf(*doc, 0, 1)), b = RefOf(EdgeOf(*doc, 3, 4));
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    struct Case {
        const char* name;
        double x;
        ModelRecordRef expected;
    } cases[] = {
        {"left: A at depth 0.14 before B", 60, a},
        {"right: B before A at depth 0.86", 140, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PickModelEdge(*doc->model, t, c.x, 50, ModelEditMode::View) == c.expected);
    }
}

TEST(ModelPick, TiesKeepTheFirstFound) {
    // The near square moved onto the far one: every candidate has a twin at
    // the same depth, and the far square's records come first.
    auto doc = TwoSquares();
    ModelObject& o = *doc->model->objects[0];
    for (int i = 4; i < 8; ++i) o.vertices[i]->pos[2] = 0.5;
    const GLViewTransform t = IdentitySnapshot();
    EXPECT_TRUE(PickModelVertex(*doc->model, t, 50, 25) == RefOf(o.vertices[0].get()));
    EXPECT_TRUE(PickModelFace(*doc->model, t, 100, 50, false) == RefOf(o.faces[0].get()));
    EXPECT_TRUE(PickModelEdge(*doc->model, t, 100, 25, ModelEditMode::View) ==
                RefOf(EdgeBetween(*doc, 0, 1)));
    EXPECT_TRUE(PickModelCorner(*doc->model, t, 50, 25, false) ==
                RefOf(o.faces[0]->corners[0].get()));
}

TEST(ModelPick, CornersByDisplayOrVertexPosition) {
    auto doc = TwoSquares();
    ModelObject& o = *doc->model->objects[0];
    const GLViewTransform t = IdentitySnapshot();
    // Every display position rests at the origin (pixel 100, 50, depth 0.5)
    // but one, brought nearer.
    for (auto& f : o.faces)
        for (auto& c : f->corners) c->extra[0] = c->extra[1] = c->extra[2] = 0;
    const ModelHalfEdge* lifted = o.faces[0]->corners[2].get();
    o.faces[0]->corners[2]->extra[2] = -0.9;
    struct Case {
        const char* name;
        double x, y;
        bool display;
        ModelCornerRef expected;
    } cases[] = {
        {"display: the nearest at the origin", 100, 50, true, RefOf(lifted)},
        {"display: 9 pixels off", 109, 50, true, RefOf(lifted)},
        {"display: exactly 10 pixels off", 110, 50, true, {}},
        {"vertices: none at the origin", 100, 50, false, {}},
        {"vertices: the near square's corner", 52, 27, false, RefOf(o.faces[1]->corners[0].get())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PickModelCorner(*doc->model, t, c.x, c.y, c.display) == c.expected);
    }
}

TEST(ModelPick, ShapeOperationsOfferOnlyTheEdgesTheyCanChange) {
    // A square of two triangles over the diagonal 0-2; one lone triangle; a
    // fan of three triangles round vertex 0, which has three inner corners.
    auto square = builders::MakeFromFaces(
        {{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}}, {{0, 1, 2}, {0, 2, 3}});
    auto lone = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    auto fan = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {-0.5, 0.8, 0}, {-0.5, -0.8, 0}},
                                       {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}});
    using S = ShapeOperation;
    struct Case {
        const char* name;
        const PMdoc* doc;
        int v1, v2;
        bool flip, collapse;
    } cases[] = {
        {"square, diagonal", square.get(), 0, 2, true, true},
        {"square, boundary", square.get(), 0, 1, false, true},
        {"lone triangle: boundary between boundaries", lone.get(), 0, 1, false, false},
        {"fan, inner edge at the three-corner vertex", fan.get(), 0, 1, false, true},
        {"fan, rim: its triangle's third vertex has three corners", fan.get(), 1, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelEdge* e = EdgeBetween(*c.doc, c.v1, c.v2);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(EdgeFitsShapeOperation(*e, S::FlipEdge), c.flip);
        EXPECT_EQ(EdgeFitsShapeOperation(*e, S::CollapseEdge), c.collapse);
        EXPECT_TRUE(EdgeFitsShapeOperation(*e, S::SplitEdge));
    }
    // The pick applies the filter in the shape mode only.
    const GLViewTransform t = IdentitySnapshot();
    const ModelRecordRef top = RefOf(EdgeBetween(*square, 0, 1));
    EXPECT_TRUE(PickModelEdge(*square->model, t, 100, 25, ModelEditMode::ShapeOps, S::FlipEdge)
                    .empty());
    EXPECT_TRUE(PickModelEdge(*square->model, t, 100, 25, ModelEditMode::ShapeOps, S::SplitEdge) ==
                top);
    EXPECT_TRUE(PickModelEdge(*square->model, t, 100, 50, ModelEditMode::ShapeOps, S::FlipEdge) ==
                RefOf(EdgeBetween(*square, 0, 2)));
}

}  // namespace
