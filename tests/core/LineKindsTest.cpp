// Part line kinds and flap edge numbers, the seam opening of the 3D display,
// the hit tests between segments, points and parts, the interference check and
// the walks over a part's faces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "support/CheckInvariants.h"
#include "tests/core/PartFixtures.h"

namespace {

using partfix::AddFanPart;
using partfix::AddMeshPart;
using partfix::AddSquarePart;
using partfix::OutlineCornerAt;
using partfix::SetFlap;
using partfix::World;

ModelEdge* EdgeBetween(ModelObject& obj, int i, int j) {
    const ModelVertex* vi = obj.vertices[static_cast<size_t>(i)].get();
    const ModelVertex* vj = obj.vertices[static_cast<size_t>(j)].get();
    for (auto& e : obj.edges)
        if ((e->v1 == vi && e->v2 == vj) || (e->v1 == vj && e->v2 == vi)) return e.get();
    return nullptr;
}

void Join(ModelHalfEdge* a, ModelHalfEdge* b) {
    a->joinedTwin = b;
    b->joinedTwin = a;
}

// A tetrahedron cut into two parts of two faces each: part A holds faces 0
// and 1 folded along edge 0-1, part B faces 2 and 3 folded along edge 2-3; the
// other four edges are cut between the parts.
struct TwoPartTetra {
    World w;
    ModelObject* obj;
    TKpart* a;
    TKpart* b;

    TwoPartTetra() {
        obj = w.model().AddObject();
        obj->AddVertex(0, 0, 0);
        obj->AddVertex(1, 0, 0);
        obj->AddVertex(0, 1, 0);
        obj->AddVertex(0, 0, 1);
        for (const auto& idx :
             std::vector<std::vector<int>>{{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}) {
            ModelFace* f = obj->AddFace();
            for (int i : idx) f->AddCorner(obj->vertices[static_cast<size_t>(i)].get());
            f->LinkCorners();
        }
        obj->BuildEdges();
        obj->RebuildVertexCornerLists();
        Join(Corner(0, 2), Corner(1, 0));  // edge 0-1
        Join(Corner(2, 1), Corner(3, 1));  // edge 2-3
        DevFigure& fig = w.fig();
        for (int p = 0; p < 2; ++p) {
            fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
            TKpart* part = fig.parts.back().get();
            for (int k = 0; k < 2; ++k) {
                ModelFace* f = obj->faces[static_cast<size_t>(2 * p + k)].get();
                f->part = part;
                part->faces.push_back(f);
            }
        }
        a = fig.parts[0].get();
        b = fig.parts[1].get();
        fig.CreateOutlineRecords();
    }
    ModelHalfEdge* Corner(int face, int i) {
        return obj->faces[static_cast<size_t>(face)]->corners[static_cast<size_t>(i)].get();
    }
    ModelEdge* Edge(int i, int j) { return EdgeBetween(*obj, i, j); }
};

// ------------------------------------------------------------- line kinds

TEST(LineKindsTest, TwoPartFigureGetsKindsAndFlapEdgeNumbers) {
    for (const bool drawFlap : {true, false}) {
        SCOPED_TRACE(drawFlap ? "flaps drawn" : "flaps off");
        TwoPartTetra t;
        t.w.doc.settings.bDrawFlap = drawFlap ? 1 : 0;
        // Flaps: edge 1-2 and edge 1-3 on part A's side, edge 0-3 on B's side;
        // edge 0-2 has none on either side.
        t.Corner(0, 1)->flap.hasFlap = 1;  // 2->1
        t.Corner(1, 1)->flap.hasFlap = 1;  // 1->3
        t.Corner(3, 0)->flap.hasFlap = 1;  // 0->3
        t.Edge(1, 2)->mountain = 1;
        t.Edge(1, 3)->mountain = 0;
        t.Edge(0, 3)->mountain = 1;
        t.Edge(0, 1)->mountain = 1;
        t.Edge(0, 1)->foldAngle = 120;
        t.Edge(2, 3)->mountain = 0;
        t.Edge(2, 3)->foldAngle = 100;
        for (auto& e : t.obj->edges) e->workInt = 77;  // stale numbers

        ClassifyPartEdgeLines(t.w.fig());

        const uint32_t flapM = drawFlap ? 4 : 0;
        const uint32_t flapV = drawFlap ? 5 : 0;
        struct Expect {
            TKpart* part;
            ModelHalfEdge* corner;
            uint32_t kind;
        };
        const std::vector<Expect> expected = {
            {t.a, t.Corner(0, 0), 0},     {t.a, t.Corner(0, 1), flapM},
            {t.a, t.Corner(0, 2), 1},     {t.a, t.Corner(1, 1), flapV},
            {t.a, t.Corner(1, 2), 0},     {t.b, t.Corner(2, 0), 0},
            {t.b, t.Corner(2, 1), 2},     {t.b, t.Corner(2, 2), 0},
            {t.b, t.Corner(3, 0), flapM}, {t.b, t.Corner(3, 2), 0},
        };
        ASSERT_EQ(t.a->outline.size() + t.b->outline.size(), expected.size());
        size_t i = 0;
        for (TKpart* part : {t.a, t.b})
            for (auto& rec : part->outline) {
                SCOPED_TRACE(i);
                EXPECT_EQ(expected[i].part, part);
                EXPECT_EQ(rec->a, expected[i].corner);
                EXPECT_EQ(rec->lineKind, expected[i].kind);
                ++i;
            }
        // Numbered in part order, record order, on the flap side; the stale
        // numbers of the other edges are reset.
        EXPECT_EQ(t.Edge(1, 2)->workInt, 1);
        EXPECT_EQ(t.Edge(1, 3)->workInt, 2);
        EXPECT_EQ(t.Edge(0, 3)->workInt, 3);
        EXPECT_EQ(t.Edge(0, 2)->workInt, -1);
        EXPECT_EQ(t.Edge(0, 1)->workInt, -1);
        EXPECT_EQ(t.Edge(2, 3)->workInt, -1);
        EXPECT_TRUE(InvariantsHold(t.w.doc));
    }
}

TEST(LineKindsTest, BoundaryEdgesFollowTheirStyle) {
    struct Case {
        int style;
        uint32_t kind;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 4}, {2, 5}, {3, 6}, {7, 99}}) {
        SCOPED_TRACE(c.style);
        World w;
        TKpart* part = AddSquarePart(w, 0, 0, 10);
        for (auto& rec : part->outline) {
            if (rec->b) continue;
            rec->boundaryStyle = c.style;
            rec->lineKind = 99;
        }
        ClassifyPartEdgeLines(w.fig());
        for (auto& rec : part->outline) {
            if (!rec->b) {
                EXPECT_EQ(rec->lineKind, c.kind);
            }
        }
        EXPECT_TRUE(InvariantsHold(w.doc));
    }
}

TEST(LineKindsTest, FoldsAreCulledWhenNearlyFlatOrMarkedFlat) {
    struct Case {
        uint8_t cull;
        int eps;
        double angle;
        uint8_t flat;
        uint8_t mountain;
        uint32_t kind;
    };
    const std::vector<Case> cases = {
        {1, 175, 176, 0, 1, 3},  // nearly flat: no line
        {1, 175, 175, 0, 1, 1},  // at the limit: a fold line
        {1, 175, 175, 0, 0, 2},  //
        {0, 175, 179, 0, 0, 2},  // culling off
        {0, 175, 90, 1, 1, 3},   // the flat byte always hides it
        {1, 90, 120, 0, 1, 3},   //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        World w;
        w.doc.settings.bCullEdge = c.cull;
        w.doc.settings.iAngleEps = c.eps;
        TKpart* part = AddSquarePart(w, 0, 0, 10);
        PartOutlineEdge* fold = nullptr;
        for (auto& rec : part->outline)
            if (rec->b) fold = rec.get();
        ASSERT_NE(fold, nullptr);
        fold->edge->foldAngle = c.angle;
        fold->edge->mountain = c.mountain;
        fold->flat = c.flat;
        ClassifyPartEdgeLines(w.fig());
        EXPECT_EQ(fold->lineKind, c.kind);
        EXPECT_EQ(fold->flat, c.flat);  // read, never written
    }
}

TEST(LineKindsTest, EdgeNumbersAreResetInTheFiguresOwnModel) {
    // A figure that is not (yet) its document's development, as during a
    // reload, still numbers the edges of the model its parts are made of.
    TwoPartTetra t;
    t.Corner(0, 1)->flap.hasFlap = 1;
    for (auto& e : t.obj->edges) e->workInt = 42;
    t.w.fig().owner = nullptr;
    ClassifyPartEdgeLines(t.w.fig());
    t.w.fig().owner = &t.w.doc;
    for (auto& e : t.obj->edges) EXPECT_EQ(e->workInt, e.get() == t.Edge(1, 2) ? 1 : -1);
    EXPECT_TRUE(InvariantsHold(t.w.doc));
}

// ---------------------------------------------------------- seam display

constexpr double kSqrtHalf = 0.70710678118654752;

struct Vec3 {
    double x, y, z;
};

void ExpectDisplayAt(const ModelHalfEdge* c, Vec3 p) {
    EXPECT_NEAR(c->extra[0], p.x, 1e-12);
    EXPECT_NEAR(c->extra[1], p.y, 1e-12);
    EXPECT_NEAR(c->extra[2], p.z, 1e-12);
}

TEST(LineKindsTest, SeamsOpenAndPartsShrinkByLevel) {
    // The unit square of two triangles folded along its diagonal: every vertex
    // lies on the outline, so each corner moves into its part by d; above
    // level 4 the part then shrinks towards its centre (0.5, 0.5).
    const double meanLength = (4 + std::sqrt(2.0)) / 5;
    struct Case {
        int level;
        double d;
        double factor;
    };
    const std::vector<Case> cases = {
        {0, 0, 1},
        {1, meanLength * 0.025, 1},
        {2, meanLength * 0.05, 1},
        {4, meanLength * 0.1, 1},
        {5, meanLength * 0.1, 0.92},
        {6, meanLength * 0.1, 0.84},
        {9, meanLength * 0.1, 0.6},
        {-3, 0, 1},  // a damaged setting shows the model closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        World w;
        AddSquarePart(w, 0, 0, 1);
        options().iPartsSeparateIndex = c.level;
        UpdateModelDisplayPositions(w.model());
        ModelObject& obj = *w.model().objects[0];
        // Both corners at vertex 0: face 0 corner 0 and face 1 corner 0.
        for (int f = 0; f < 2; ++f) {
            const double open = c.d * kSqrtHalf;
            const double v = 0.5 + (open - 0.5) * c.factor;
            ExpectDisplayAt(obj.faces[static_cast<size_t>(f)]->corners[0].get(), {v, v, 0});
        }
        EXPECT_TRUE(InvariantsHold(w.doc));
    }
}

TEST(LineKindsTest, CutSeamOpensToBothSides) {
    World w;
    AddMeshPart(w, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 3, 2}, {0, 2, 1}}, 0, 0, false);
    options().iPartsSeparateIndex = 4;
    UpdateModelDisplayPositions(w.model());
    const double d = (4 + std::sqrt(2.0)) / 5 * 0.1;
    const double s5 = std::sqrt(5.0);
    ModelObject& obj = *w.model().objects[0];
    // At vertex 0 the two faces move apart, each into its own interior.
    ExpectDisplayAt(obj.faces[0]->corners[0].get(), {d * 1 / s5, d * 2 / s5, 0});
    ExpectDisplayAt(obj.faces[1]->corners[0].get(), {d * 2 / s5, d * 1 / s5, 0});
}

TEST(LineKindsTest, HiddenObjectsStayClosedAndNoEdgesMeanNoOpening) {
    World w;
    AddSquarePart(w, 0, 0, 1);
    ModelObject& obj = *w.model().objects[0];
    obj.shown = 0;
    options().iPartsSeparateIndex = 3;
    UpdateModelDisplayPositions(w.model());
    for (auto& f : obj.faces)
        for (auto& c : f->corners) {
            EXPECT_EQ(c->extra[0], c->vertex->pos[0]);
            EXPECT_EQ(c->extra[1], c->vertex->pos[1]);
            EXPECT_EQ(c->extra[2], c->vertex->pos[2]);
        }
    EXPECT_TRUE(InvariantsHold(w.doc));

    // A visible model without edges: no mean length, no NaN.
    PMdoc doc;
    ModelObject* bare = doc.NewModel().AddObject();
    ModelFace* f = bare->AddFace();
    f->AddCorner(bare->AddVertex(0, 0, 0));
    f->AddCorner(bare->AddVertex(0, 1, 0));
    f->AddCorner(bare->AddVertex(1, 0, 0));
    f->LinkCorners();
    UpdateModelDisplayPositions(*doc.model);
    for (auto& c : f->corners) {
        EXPECT_EQ(c->extra[0], c->vertex->pos[0]);
        EXPECT_EQ(c->extra[1], c->vertex->pos[1]);
    }
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST(LineKindsTest, SeamWalkEndsOnJoinedTwinsDamagedIntoALoop) {
    World w;
    // Two unit squares as four triangles; at top vertex 1 the walk goes from
    // face 1 across face 2 to face 3. A joined twin read from a damaged file
    // sends face 2's side back to itself.
    const std::vector<Point2D> pts{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    TKpart* part = AddMeshPart(w, pts, {{0, 3, 1}, {1, 3, 4}, {1, 4, 2}, {2, 4, 5}}, 0, 0);
    ModelHalfEdge* side = part->faces[2]->corners[1].get();  // 4 -> 2
    ModelHalfEdge* sound = side->joinedTwin;
    side->joinedTwin = part->faces[2]->corners[0].get();  // whose next is `side`
    options().iPartsSeparateIndex = 2;
    UpdateModelDisplayPositions(w.model());  // returns
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners)
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(c->extra[k]));
    side->joinedTwin = sound;
    EXPECT_TRUE(InvariantsHold(w.doc));
}

// -------------------------------------------------------------- hit tests

TEST(LineKindsTest, SegmentHitsBoundsCountsBordersButNotGrazing) {
    fakes::PlatformGuard guard;
    TKpart part(nullptr, nullptr);
    part.bounds = {0, 0, 10, 10};
    struct Case {
        Point2D p, q;
        bool hit;
    };
    const std::vector<Case> cases = {
        {{5, 5}, {20, 20}, true},     // one end inside
        {{10, 3}, {20, 3}, true},     // one end on the border
        {{-5, 5}, {15, 5}, true},     // straight through
        {{-5, 5}, {5, 12}, true},     // in through one side, out through the next
        {{-5, 10}, {5, 20}, false},   // grazing the corner point only
        {{11, -5}, {11, 15}, false},  // beside the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y);
        EXPECT_EQ(part.SegmentHitsBounds(c.p, c.q), c.hit);
    }
}

TEST(LineKindsTest, SegmentHitsPartSeesCutSidesAndFlapOutlinesOnly) {
    World w;
    // A 20 mm square at (0, 0) with a flap 4 mm wide on its right side.
    TKpart* part = AddSquarePart(w, 0, 0, 20);
    SetFlap(*part, *OutlineCornerAt(*part, 20, 20), 4);
    ClassifyPartEdgeLines(w.fig());
    struct Case {
        Point2D p, q;
        bool hit;
    };
    const std::vector<Case> cases = {
        {{-5, 10}, {5, 10}, true},    // crosses the left cut side
        {{-5, 10}, {0, 10}, true},    // touches it
        {{2, 5}, {15, 18}, false},    // inside, across the diagonal fold only
        {{23, 10}, {30, 10}, true},   // crosses the flap's outer side
        {{21, 10}, {23, 10}, false},  // inside the flap
        {{19, 10}, {21, 10}, false},  // across the flap's own edge: not a cut line
        {{-5, -5}, {-1, -1}, false},  // away from the box
        {{20, 25}, {25, 20}, false},  // beyond the box's corner
        {{22, 22}, {22, 10}, true},   // crosses the flap's upper side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y);
        EXPECT_EQ(SegmentHitsPart(c.p, c.q, *part), c.hit);
    }
}

TEST(LineKindsTest, PointInPartIsStrictInsideTheBox) {
    World w;
    // A right triangle with its right angle at (10, 10), laid at (10, 10).
    TKpart* tri = AddMeshPart(w, {{0, 0}, {10, 0}, {0, 10}}, {{0, 2, 1}}, 10, 10);
    TKpart* square = AddSquarePart(w, 0, 30, 10);
    // An L of one face at (40, 0), its first corner at (0, 30): the fan
    // round that corner would cover much of the notch.
    TKpart* ell = AddMeshPart(w, {{0, 30}, {10, 30}, {10, 10}, {30, 10}, {30, 0}, {0, 0}},
                              {{0, 1, 2, 3, 4, 5}}, 40, 0);
    struct Case {
        const TKpart* part;
        Point2D p;
        bool in;
    };
    const std::vector<Case> cases = {
        {tri, {12, 12}, true},      //
        {tri, {18, 18}, false},     // in the box, beyond the hypotenuse
        {tri, {15, 15}, true},      // on the hypotenuse: face borders count
        {tri, {10, 15}, false},     // on the box edge
        {square, {5, 35}, true},    //
        {square, {5, 30}, false},   // on the box edge
        {square, {5, 40}, false},   //
        {square, {2, 32}, true},    // on the inner diagonal
        {square, {-1, 35}, false},  //
        {ell, {45, 25}, true},      // in the upright
        {ell, {65, 5}, true},       // in the foot
        {ell, {55, 15}, false},     // in the notch
        {ell, {53, 17}, false},     // in the notch, near the upright
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(PointInPart(c.p, *c.part), c.in);
    }
}

TEST(LineKindsTest, PartsOverlapCases) {
    struct Case {
        const char* name;
        bool overlap;
    };
    // Each case builds parts A (first) and B (second).
    auto build = [](World& w, int which) {
        switch (which) {
            case 0:  // boxes touch at one corner, shapes apart
                AddSquarePart(w, 0, 0, 10);
                AddFanPart(w, 4, 5, 0, 10, 10);
                break;
            case 1:  // a shared side: touching sides count
                AddSquarePart(w, 0, 0, 10);
                AddSquarePart(w, 10, 0, 10);
                break;
            case 2: {  // a flap reaching into the other part
                TKpart* a = AddSquarePart(w, 0, 0, 20);
                SetFlap(*a, *OutlineCornerAt(*a, 20, 20), 4);
                AddSquarePart(w, 22, 0, 20);
                break;
            }
            case 3: {  // the same flap stopping short of it
                TKpart* a = AddSquarePart(w, 0, 0, 20);
                SetFlap(*a, *OutlineCornerAt(*a, 20, 20), 4);
                AddSquarePart(w, 25, 0, 20);
                break;
            }
            case 4:  // B wholly inside A, no side crossing
                AddSquarePart(w, 0, 0, 30);
                AddSquarePart(w, 10, 10, 5);
                break;
            case 5:  // A wholly inside B
                AddSquarePart(w, 10, 10, 5);
                AddSquarePart(w, 0, 0, 30);
                break;
            case 6:  // B in the notch of an L-shaped face of A, which the
                     // fan round the face's first corner (0, 30) covers
                AddMeshPart(w, {{0, 30}, {10, 30}, {10, 10}, {30, 10}, {30, 0}, {0, 0}},
                            {{0, 1, 2, 3, 4, 5}}, 0, 0);
                AddSquarePart(w, 14, 14, 8);
                break;
            default:  // far apart
                AddSquarePart(w, 0, 0, 10);
                AddSquarePart(w, 50, 50, 10);
                break;
        }
        ClassifyPartEdgeLines(w.fig());
    };
    const std::vector<Case> cases = {{"corner touch", false},   {"shared side", true},
                                     {"flap reaches in", true}, {"flap short", false},
                                     {"B inside A", true},      {"A inside B", true},
                                     {"in a notch", false},     {"apart", false}};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        World w;
        build(w, static_cast<int>(i));
        const TKpart& a = *w.fig().parts[0];
        const TKpart& b = *w.fig().parts[1];
        EXPECT_EQ(PartsOverlap(a, b), cases[i].overlap);
        EXPECT_EQ(PartsOverlap(b, a), cases[i].overlap);
        w.fig().CheckInterference();
        EXPECT_EQ(a.overlap, cases[i].overlap ? 1 : 0);
        EXPECT_EQ(b.overlap, cases[i].overlap ? 1 : 0);
        EXPECT_TRUE(InvariantsHold(w.doc));
    }
}

TEST(LineKindsTest, CheckInterferenceClearsOldFlagsAndSkipsSelfTests) {
    World w;
    TKpart* a = AddSquarePart(w, 0, 0, 10);
    TKpart* b = AddSquarePart(w, 5, 5, 10);
    TKpart* c = AddSquarePart(w, 40, 0, 10);
    ClassifyPartEdgeLines(w.fig());
    c->overlap = 1;
    w.fig().CheckInterference();
    EXPECT_EQ(a->overlap, 1);
    EXPECT_EQ(b->overlap, 1);
    EXPECT_EQ(c->overlap, 0);

    EXPECT_TRUE(InvariantsHold(w.doc));

    // Alone, a part overlaps nothing (its own sides are not tested).
    World alone;
    TKpart* only = AddSquarePart(alone, 0, 0, 10);
    ClassifyPartEdgeLines(alone.fig());
    only->overlap = 1;
    alone.fig().CheckInterference();
    EXPECT_EQ(only->overlap, 0);
}

// The literal check: every pair, earlier part first.
std::vector<uint8_t> PairwiseInterference(DevFigure& fig) {
    std::vector<uint8_t> flags(fig.parts.size(), 0);
    for (size_t i = 0; i < fig.parts.size(); ++i)
        for (size_t j = i + 1; j < fig.parts.size(); ++j)
            if (PartsOverlap(*fig.parts[i], *fig.parts[j])) flags[i] = flags[j] = 1;
    return flags;
}

TEST(LineKindsTest, IndexedInterferenceMatchesPairwiseLoops) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        World w;
        std::mt19937 rng(seed);
        partfix::AddRandomParts(w, rng, 8 + static_cast<int>(seed % 25));
        DevFigure& fig = w.fig();
        if (seed % 10 == 3) fig.parts[1]->bounds.w = -fig.parts[1]->bounds.w;  // damaged boxes
        if (seed % 10 == 7) fig.parts[2]->bounds.x = std::nan("");
        const std::vector<uint8_t> expected = PairwiseInterference(fig);
        fig.CheckInterference();
        size_t flagged = 0;
        for (size_t i = 0; i < fig.parts.size(); ++i) {
            EXPECT_EQ(fig.parts[i]->overlap, expected[i]) << "part " << i;
            flagged += expected[i];
        }
        if (seed == 1) {
            EXPECT_GT(flagged, 0u);  // the fixture does overlap
        }
    }
}

// ------------------------------------------------------------ face walks

// A strip of `squares` unit squares, two triangles each, all joined.
TKpart* AddStripPart(World& w, int squares) {
    std::vector<Point2D> pts;
    for (int i = 0; i <= squares; ++i) pts.push_back({static_cast<double>(i), 0});
    for (int i = 0; i <= squares; ++i) pts.push_back({static_cast<double>(i), 1});
    const int top = squares + 1;
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < squares; ++i) {
        faces.push_back({i, top + i, i + 1});
        faces.push_back({i + 1, top + i, top + i + 1});
    }
    return AddMeshPart(w, pts, faces, 0, 0);
}

// The side of face k that is joined to face k + 1.
ModelHalfEdge* SideToNext(const TKpart& part, size_t k) {
    for (auto& c : part.faces[k]->corners)
        if (c->joinedTwin && c->joinedTwin->face == part.faces[k + 1]) return c.get();
    return nullptr;
}

TEST(LineKindsTest, FloodFillStopsAtTheLeftOutSideAndAtMarkedFaces) {
    World w;
    TKpart* strip = AddStripPart(w, 3);  // faces 0..5
    ASSERT_EQ(strip->faces.size(), 6u);
    FloodFillConnectedFaces(strip->faces[0], SideToNext(*strip, 2));
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(strip->faces[k]->visited, k <= 2 ? 1u : 0u) << k;

    for (ModelFace* f : strip->faces) f->visited = 0;
    strip->faces[4]->visited = 1;
    FloodFillConnectedFaces(strip->faces[0], nullptr);
    EXPECT_EQ(strip->faces[3]->visited, 1u);
    EXPECT_EQ(strip->faces[5]->visited, 0u);  // only reachable through face 4
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(LineKindsTest, FloodFillWalksAHundredThousandFaceStrip) {
    // A chain this long would overflow the call stack if walked recursively.
    constexpr int kFaces = 100000;
    World w;
    ModelObject* obj = w.model().AddObject();
    const int columns = kFaces / 2 + 1;
    for (int i = 0; i < columns; ++i) obj->AddVertex(i, 0, 0);
    for (int i = 0; i < columns; ++i) obj->AddVertex(i, 1, 0);
    auto bottom = [&](int i) { return obj->vertices[static_cast<size_t>(i)].get(); };
    auto top = [&](int i) { return obj->vertices[static_cast<size_t>(columns + i)].get(); };
    obj->faces.reserve(kFaces);
    for (int k = 0; k < kFaces; ++k) {
        const int i = k / 2;
        ModelFace* f = obj->AddFace();
        if (k % 2 == 0) {
            f->AddCorner(bottom(i));
            f->AddCorner(top(i));
            f->AddCorner(bottom(i + 1));
        } else {
            f->AddCorner(bottom(i + 1));
            f->AddCorner(top(i));
            f->AddCorner(top(i + 1));
        }
        f->LinkCorners();
    }
    // Face 2i side 1 meets face 2i+1 side 0; face 2i+1 side 2 meets face 2i+2 side 0.
    for (int k = 0; k + 1 < kFaces; ++k) {
        ModelHalfEdge* here = obj->faces[static_cast<size_t>(k)]->corners[k % 2 == 0 ? 1 : 2].get();
        ModelHalfEdge* there = obj->faces[static_cast<size_t>(k + 1)]->corners[0].get();
        here->twin = there;
        there->twin = here;
        Join(here, there);
    }
    DevFigure& fig = w.fig();
    fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
    TKpart* part = fig.parts.back().get();
    for (auto& f : obj->faces) {
        f->part = part;
        part->faces.push_back(f.get());
    }

    FloodFillConnectedFaces(part->faces[0], nullptr);
    size_t visited = 0;
    for (ModelFace* f : part->faces) visited += f->visited;
    EXPECT_EQ(visited, static_cast<size_t>(kFaces));

    for (ModelFace* f : part->faces) f->visited = 0;
    const size_t cut = kFaces / 2;
    // Corner 0 of every face but the first is its side to the face before.
    FloodFillConnectedFaces(part->faces[kFaces - 1], obj->faces[cut]->corners[0].get());
    visited = 0;
    for (ModelFace* f : part->faces) visited += f->visited;
    EXPECT_EQ(visited, static_cast<size_t>(kFaces) - cut);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(LineKindsTest, ClearPartFaceMarksClearsTheSecondFlagOnly) {
    World w;
    TKpart* part = AddStripPart(w, 2);
    for (ModelFace* f : part->faces) {
        f->flag = 1;
        f->flag2 = 1;
    }
    ClearPartFaceMarks(w.fig());
    for (ModelFace* f : part->faces) {
        EXPECT_EQ(f->flag2, 0);
        EXPECT_EQ(f->flag, 1);
    }
}

TEST(LineKindsTest, MirrorPartsTurnsEachPartInItsBoxAndBackAgain) {
    World w;
    TKpart* part = AddMeshPart(w, {{0, 0}, {10, 0}, {0, 4}}, {{0, 2, 1}}, 5, 7);
    const DevRect before = part->bounds;
    std::vector<double> xs;
    for (auto& c : part->faces[0]->corners) xs.push_back(c->pos2d[0]);

    MirrorPartsHorizontally(w.fig());
    EXPECT_EQ(w.fig().mirrored, 1);
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(part->faces[0]->corners[i]->pos2d[0], 10 - xs[i]);
    EXPECT_EQ(part->bounds.x, before.x);
    EXPECT_EQ(part->bounds.w, before.w);

    MirrorPartsHorizontally(w.fig());
    EXPECT_EQ(w.fig().mirrored, 0);
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(part->faces[0]->corners[i]->pos2d[0], xs[i]);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(LineKindsTest, CentreFaceIsTheNearestAndTheEarlierOnATie) {
    World w;
    // Three unit squares as quads: the middle one sits on the centre.
    TKpart* three = AddMeshPart(w, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}},
                                {{0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}}, 0, 0);
    EXPECT_EQ(FindPartCentreFace(*three), three->faces[1]);
    // Two: both lie 0.5 from the centre; the first stays.
    TKpart* two = AddMeshPart(w, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
                              {{0, 3, 4, 1}, {1, 4, 5, 2}}, 0, 10);
    EXPECT_EQ(FindPartCentreFace(*two), two->faces[0]);
    // A face whose position is NaN (a damaged file) never stays the nearest.
    two->faces[0]->corners[0]->pos2d[0] = std::nan("");
    EXPECT_EQ(FindPartCentreFace(*two), two->faces[1]);
    TKpart empty(&w.fig(), nullptr);
    EXPECT_EQ(FindPartCentreFace(empty), nullptr);
}

TEST(LineKindsTest, PartsOrderByUtf16CodeUnits) {
    fakes::PlatformGuard guard;
    struct Case {
        std::string a, b;
        bool less;
    };
    const std::vector<Case> cases = {
        {"a", "b", true},
        {"b", "a", false},
        {"a", "a", false},
        {"ab", "abc", true},  // a prefix first
        {"abc", "ab", false},
        {"", "a", true},
        {"", "", false},
        {"Z", "a", true},
        {"パーツ#1", "パーツ#2", true},
        {"パーツ", "ぱーつ", false},  // katakana after hiragana
        // Beyond the basic plane a surrogate (D83D) orders before U+FF01,
        // though its code point is larger.
        {"\xF0\x9F\x98\x80", "\xEF\xBC\x81", true},
        {"\xEF\xBC\x81", "\xF0\x9F\x98\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " < " + c.b);
        TKpart a(nullptr, nullptr), b(nullptr, nullptr);
        a.name = c.a;
        b.name = c.b;
        EXPECT_EQ(ComparePartsByName(&a, &b), c.less);
    }
}

}  // namespace
