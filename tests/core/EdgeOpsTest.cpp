// Edge designation and selection on the model, and the lock fingerprint.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/base/Globals.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// The expected text is "lock" followed by the number passed in, the face count, the corner count
// and the weighted sum S, with no separators. One triangle on vertices 0, 1 and 2 gives 1, 1, 3
// and (0 + 1 + 2) x 1 = 3, hence "lock1133".
TEST(LockFingerprintTest, SingleTriangle) {
    auto doc = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(FormatLockFingerprint(*doc->model, 1), "lock1133");
}

// With no objects the face count, corner count and sum each print as a single 0, and the number
// passed in keeps its minus sign.
TEST(LockFingerprintTest, EmptyModelGivesThreeZeros) {
    Model3D model;
    EXPECT_EQ(FormatLockFingerprint(model, 7), "lock7000");
    EXPECT_EQ(FormatLockFingerprint(model, -2), "lock-2000");
}

TEST(LockFingerprintTest, NumbersAcrossObjectsAndCountsFacesFromOne) {
    // Two objects of one triangle each: vertices 0..2 and 3..5; the second
    // face counts twice: S = (0 + 1 + 2) x 1 + (3 + 4 + 5) x 2 = 27.
    Model3D model;
    for (int o = 0; o < 2; ++o) {
        ModelObject* obj = model.AddObject();
        ModelFace* f = obj->AddFace();
        for (int i = 0; i < 3; ++i) f->AddCorner(obj->AddVertex(i, o, 0));
    }
    // Reads as 3, then 2 faces, 6 corners and S = 27. Restarting the vertex numbers or the face
    // factor in the second object would give a smaller S.
    EXPECT_EQ(FormatLockFingerprint(model, 3), "lock32627");
    // The stored index also runs on across objects: the second object's third vertex is 3 + 2 = 5.
    EXPECT_EQ(model.objects[1]->vertices[2]->index, 5u);
}

TEST(LockFingerprintTest, SumWrapsAsSigned32Bits) {
    Model3D model;
    ModelObject* obj = model.AddObject();
    const int kVertices = 70000;
    for (int i = 0; i < kVertices; ++i) obj->AddVertex(i, 0, 0);
    uint64_t sum = 0;
    // All 300 faces use the same last three vertices, 69999, 69998 and 69997, to make the sum
    // large with little geometry. It comes to 209994 x (300 x 301 / 2) = 9481229100.
    const int kFaces = 300;
    for (int k = 1; k <= kFaces; ++k) {
        ModelFace* f = obj->AddFace();
        for (int i = 0; i < 3; ++i) {
            const int v = kVertices - 1 - i;
            f->AddCorner(obj->vertices[v].get());
            sum += static_cast<uint64_t>(v) * k;
        }
    }
    // Guards the test itself: with a sum that fits in 32 bits, the comparison below would pass
    // without any wrapping.
    ASSERT_GT(sum, uint64_t{1} << 32);
    // Keeps the low 32 bits and reads them as signed: 9481229100 - 2 x 4294967296 = 891294508.
    const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(sum));
    EXPECT_EQ(
        FormatLockFingerprint(model, 1),
        "lock1" + std::to_string(kFaces) + std::to_string(3 * kFaces) + std::to_string(wrapped));
}

// A flat grid of nx x ny unit quads in one object; vertex (i, j) is number
// i * (ny + 1) + j.
std::unique_ptr<PMdoc> QuadGrid(int nx, int ny) {
    std::vector<std::array<double, 3>> pts;
    std::vector<std::vector<int>> faces;
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j) pts.push_back({double(i), double(j), 0});
    // Must match the push order above, where j runs fastest. In a 5 x 4 grid, vertex (1, 2) is 1 x
    // 5 + 2 = 7.
    auto at = [ny](int i, int j) { return i * (ny + 1) + j; };
    // Corners run counter-clockwise seen from +z, and neighbouring quads name the same vertex
    // numbers, so they meet along shared edges.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    return builders::MakeFromFaces(pts, faces);
}

// Exact comparison works because the grid coordinates are small whole numbers. Only the first
// object is searched and z is ignored; the result is null when nothing matches, and otherwise
// points into the model, so the document must outlive it.
ModelVertex* VertexAt(Model3D& model, double x, double y) {
    for (const auto& v : model.objects[0]->vertices)
        if (v->pos[0] == x && v->pos[1] == y) return v.get();
    return nullptr;
}

// The edges as "x1,y1-x2,y2" (lower end first) whose field is set.
std::set<std::string> Marked(Model3D& model, bool split) {
    std::set<std::string> out;
    for (const auto& e : model.objects[0]->edges) {
        // `split` picks which of the two independent fields is read: splitMark when true,
        // designation when false. Any non-zero value counts, so tests that care about the value
        // check it separately.
        if (split ? e->splitMark == 0 : e->designation == 0) continue;
        std::pair<double, double> p{e->v1->pos[0], e->v1->pos[1]}, q{e->v2->pos[0], e->v2->pos[1]};
        // Pairs compare by x and then y, so an edge gets the same text whichever end is stored as
        // v1.
        if (q < p) std::swap(p, q);
        auto s = [](double d) { return std::to_string(static_cast<int>(d)); };
        out.insert(s(p.first) + "," + s(p.second) + "-" + s(q.first) + "," + s(q.second));
    }
    return out;
}

ModelEditMode Mode(int m) {
    return static_cast<ModelEditMode>(m);
}

// One row of the edit mode table: what marking a path in that mode must leave on the edges. A
// designation of 0 means that field stays untouched.
struct ModeCase {
    int mode;
    uint32_t designation;  // expected on the marked edges
    bool split;
};
// Modes 1 and 2 write their own number as the designation, mode 3 writes only the split mark, and
// modes 0 and 4 write nothing.
const ModeCase kModes[] = {
    {0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 0, true}, {4, 0, false}};

// Runs `check` once per edit mode of the table, on a fresh 5 x 4 quad grid
// (the mode is passed to the operation under test).
void ForEachEditMode(const std::function<void(const ModeCase&, Model3D&)>& check) {
    // The guard and the grid are rebuilt for each row, so marks and messages from one mode cannot
    // leak into the next. An ASSERT failing inside `check` leaves only that call, and the
    // remaining modes still run.
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.mode);
        fakes::PlatformGuard guard;
        auto doc = QuadGrid(5, 4);
        check(c, *doc->model);
        EXPECT_TRUE(guard.messages.shown.empty());
    }
}

TEST(EdgePathTest, ShortestPathMarksByEditMode) {
    // Both ends lie on the row y = 2, three unit edges apart, so this is the only path of three
    // edges and no tie can change the result.
    const std::set<std::string> path = {"1,2-2,2", "2,2-3,2", "3,2-4,2"};
    ForEachEditMode([&](const ModeCase& c, Model3D& m) {
        // The return value says that a path was found, not that anything was marked: it is true in
        // modes 0 and 4 as well.
        EXPECT_TRUE(FindShortestEdgePath(m, VertexAt(m, 1, 2), VertexAt(m, 4, 2), Mode(c.mode)));
        const bool marks = c.mode >= 1 && c.mode <= 3;
        EXPECT_EQ(Marked(m, false), c.designation ? path : std::set<std::string>{});
        EXPECT_EQ(Marked(m, true), c.split ? path : std::set<std::string>{});
        // Marked() only shows that a designation is non-zero; this loop tells a 1 from a 2.
        for (const auto& e : m.objects[0]->edges)
            if (e->designation) {
                EXPECT_EQ(e->designation, c.designation);
            }
        EXPECT_TRUE(marks || Marked(m, false).empty());
    });
}

TEST(EdgePathTest, PathBetweenTheEndsOfOneEdgeMarksThatEdge) {
    fakes::PlatformGuard guard;
    auto doc = QuadGrid(3, 3);
    Model3D& m = *doc->model;
    EXPECT_TRUE(
        FindShortestEdgePath(m, VertexAt(m, 2, 1), VertexAt(m, 2, 2), ModelEditMode::CutEdges));
    EXPECT_EQ(Marked(m, false), (std::set<std::string>{"2,1-2,2"}));
}

TEST(EdgePathTest, UnreachableOrTooLargeFailsWithMessage) {
    fakes::PlatformGuard guard;
    // Two triangles that share no vertex.
    auto doc = builders::MakeFromFaces(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    Model3D& m = *doc->model;
    // The search can never leave the first triangle, so it must report failure, show one message
    // and mark no edge.
    EXPECT_FALSE(
        FindShortestEdgePath(m, VertexAt(m, 0, 0), VertexAt(m, 6, 0), ModelEditMode::CutEdges));
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], "2点を結ぶ経路が見つかりませんでした");
    EXPECT_TRUE(Marked(m, false).empty());

    // 101 x 101 vertices: a path exists, but the search gives up.
    guard.messages.shown.clear();
    // The two vertices asked for below are direct neighbours, so the failure comes from the size
    // of the model (10201 vertices) and not from the length of the path.
    auto big = QuadGrid(100, 100);
    Model3D& b = *big->model;
    EXPECT_FALSE(
        FindShortestEdgePath(b, VertexAt(b, 0, 0), VertexAt(b, 1, 0), ModelEditMode::CutEdges));
    EXPECT_EQ(guard.messages.shown.size(), 1u);
}

TEST(EdgeLoopTest, PropagatesAlongTheStraightLineByEditMode) {
    const std::set<std::string> line = {"0,2-1,2", "1,2-2,2", "2,2-3,2", "3,2-4,2", "4,2-5,2"};
    ForEachEditMode([&](const ModeCase& c, Model3D& m) {
        ModelEdge* start = nullptr;
        // Picks the middle edge of the row, (2,2)-(3,2), so the walk has to spread both ways to
        // reach x = 0 and x = 5.
        for (const auto& e : m.objects[0]->edges)
            if (e->v1->pos[1] == 2 && e->v2->pos[1] == 2 &&
                std::min(e->v1->pos[0], e->v2->pos[0]) == 2)
                start = e.get();
        ASSERT_NE(start, nullptr);
        // Both fields are set on the start edge in every mode, which shows that a mode spreads
        // only its own field: mode 1 the designation, mode 3 the split mark. Mode 2 spreads
        // neither, even from an edge designated 2.
        start->designation = c.mode == 2 ? 2 : 1;
        start->splitMark = 1;
        PropagateAlongEdgeLoop(start, Mode(c.mode));
        const std::set<std::string> only = {"2,2-3,2"};
        EXPECT_EQ(Marked(m, false), c.mode == 1 ? line : only);
        EXPECT_EQ(Marked(m, true), c.mode == 3 ? line : only);
        // The visited flags must read 0 on every edge after the call, whether or not the mode
        // spread anything.
        for (const auto& e : m.objects[0]->edges) EXPECT_EQ(e->visited, 0);
    });
}

// A flat fan of five triangles round the origin, its spokes at the given
// angles (degrees, ascending); the loop starts on the spoke at 180 degrees.
// Returns the angles of the spokes that took the designation.
std::set<int> LoopThroughFan(const std::vector<int>& angles) {
    std::vector<std::array<double, 3>> pts = {{0, 0, 0}};
    for (int a : angles) pts.push_back({std::cos(a * kPi / 180), std::sin(a * kPi / 180), 0});
    std::vector<std::vector<int>> faces;
    const int n = static_cast<int>(angles.size());
    // Vertex 0 is the hub and the rim vertices start at 1. The modulo joins the last rim vertex
    // back to the first, closing the fan so that each spoke lies between two triangles.
    for (int k = 0; k < n; ++k) faces.push_back({0, 1 + k, 1 + (k + 1) % n});
    auto doc = builders::MakeFromFaces(pts, faces);
    Model3D& m = *doc->model;
    auto angleOf = [&](const ModelEdge& e) {
        // Takes the end that is not at the origin. This is meaningful for spokes only: on a rim
        // edge neither end is the hub, and the angle of v1 comes back.
        const ModelVertex* rim = e.v1->pos[0] == 0 && e.v1->pos[1] == 0 ? e.v2 : e.v1;
        // atan2 gives -180 to 180, so 360 is added before the remainder: the spoke at 250 is read
        // as -110 and becomes 250, while 10 becomes 370 and then 10. Rounding absorbs the error of
        // cos and sin.
        return static_cast<int>(
                   std::lround(std::atan2(rim->pos[1], rim->pos[0]) * 180 / kPi + 360)) %
               360;
    };
    ModelEdge* start = nullptr;
    for (const auto& e : m.objects[0]->edges)
        if (e->b && angleOf(*e) == 180) start = e.get();
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the empty set returned below.
    EXPECT_NE(start, nullptr);
    if (!start) return {};
    start->designation = 1;
    PropagateAlongEdgeLoop(start, ModelEditMode::CutEdges);
    std::set<int> out;
    for (const auto& e : m.objects[0]->edges)
        if (e->designation) out.insert(angleOf(*e));
    return out;
}

TEST(EdgeLoopTest, AtAFiveEdgeVertexTheStraightestTurnUnderARightAngleWins) {
    // The loop arrives from 180 degrees, so straight on is 0 and a spoke's turn is its distance
    // from 0: 250 turns by 110 and 300 by 60.
    fakes::PlatformGuard guard;
    // Turns of 10, 80, 60 and 110 degrees: the 10-degree spoke continues.
    EXPECT_EQ(LoopThroughFan({10, 80, 180, 250, 300}), (std::set<int>{10, 180}));
    // Every turn a right angle or more: the loop ends at the vertex.
    EXPECT_EQ(LoopThroughFan({90, 135, 180, 225, 270}), (std::set<int>{180}));
}

TEST(EdgeLoopTest, BoundaryEdgeDoesNothing) {
    fakes::PlatformGuard guard;
    auto doc = QuadGrid(3, 3);
    Model3D& m = *doc->model;
    ModelEdge* boundary = nullptr;
    for (const auto& e : m.objects[0]->edges)
        if (!e->b) boundary = e.get();
    boundary->designation = 1;
    // The start edge carries a designation that could spread, so a count of 1 afterwards shows
    // that the walk did not begin.
    PropagateAlongEdgeLoop(boundary, ModelEditMode::CutEdges);
    EXPECT_EQ(Marked(m, false).size(), 1u);
}

TEST(ModelTransformTest, RotateAboutTheCentreAndOtherAxesDoNothing) {
    auto doc = builders::MakeFromFaces({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    Model3D& m = *doc->model;
    m.center[0] = 1;
    m.center[1] = 1;
    m.center[2] = 0;
    // Axis 4 is not one of x, y, z (1 to 3), so the vertex must stay exactly where it was. The
    // last two arguments are the cosine and sine of the turn.
    RotateModelAboutAxis(m, 4, 0.0, 1.0);
    EXPECT_EQ(m.objects[0]->vertices[1]->pos[0], 2.0);
    RotateModelAboutAxis(m, 3, 0.0, 1.0);              // a quarter turn about z
    const double* p = m.objects[0]->vertices[1]->pos;  // was (2, 0, 0)
    // Relative to the centre (1, 1) the vertex is at (1, -1); a quarter turn takes that to (1, 1),
    // which is (2, 2) in the model.
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 2.0, 1e-12);
    RotateModelAboutAxis(m, 1, -1.0, 0.0);  // half a turn about x: the face turns over
    EXPECT_NEAR(m.objects[0]->faces[0]->normal[2], -1.0, 1e-12);
}

// Turns about the moving centre and mirrors about the origin, in any mix:
// the orientation maps every vertex as read to where it stands, and a
// mirror leaves the faces-flipped flag alone.
TEST(ModelTransformTest, OrientationFollowsTurnsAndMirrors) {
    auto doc = builders::MakeCube(4.0);
    Model3D& m = *doc->model;
    // Moves the cube off the origin and shears it, so that a wrong offset or a swapped axis shows
    // up. The z term uses x after its shift, because the assignments run left to right.
    for (const auto& o : m.objects)
        for (const auto& v : o->vertices) v->pos[0] += 30, v->pos[1] -= 7, v->pos[2] += v->pos[0] * 0.1;
    m.ComputeBounds();
    // A copy is needed because the turns and mirrors rewrite the positions in place. It is taken
    // after the edits above, which change positions without touching the orientation.
    std::vector<std::array<double, 3>> read;
    for (const auto& v : m.objects[0]->vertices) read.push_back({v->pos[0], v->pos[1], v->pos[2]});

    RotateModelAboutAxis(m, 2, 0, 1);
    m.ComputeBounds();
    m.Mirror('y');
    EXPECT_EQ(m.facesFlipped, 0);
    RotateModelAboutAxis(m, 3, -1, 0);
    m.ComputeBounds();
    m.Mirror('x');
    // This turn follows a mirror with no ComputeBounds between them; the orientation has to match
    // the positions here too.
    RotateModelAboutAxis(m, 1, 0, -1);
    const double* o = m.orientation;
    for (size_t i = 0; i < read.size(); ++i)
        for (int r = 0; r < 3; ++r) {
            // The orientation is a 3 x 3 matrix stored row by row, so row r starts at r * 3; the
            // offset is added after the product.
            const double want = o[r * 3] * read[i][0] + o[r * 3 + 1] * read[i][1] +
                                o[r * 3 + 2] * read[i][2] + m.orientationOffset[r];
            EXPECT_NEAR(m.objects[0]->vertices[i]->pos[r], want, 1e-9) << i << " " << r;
        }
}

// v -> m v + t; a mirror also reverses the corners, so the face turns with
// its points: its normal is the mirror image of the old one.
TEST(ModelTransformTest, TransformVerticesTurnsAndMirrorsFaces) {
    // In the mirror in x the points become (5,0,0), (4,0,0) and (5,1,0), which run clockwise;
    // reversing the corners restores the normal to +z. In the mirror in z the points keep their
    // turning sense, so the reversal is what takes the normal to -z.
    const struct {
        const char* name;
        double m[9];
        double t[3];
        double p1[3];      // where (1, 0, 0) goes
        double normal[3];  // the face's normal after
        bool reversed;
    } rows[] = {
        {"quarter turn about x", {1, 0, 0, 0, 0, -1, 0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, -1, 0}, false},
        {"mirror in z", {1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 2}, {1, 0, 2}, {0, 0, -1}, true},
        {"mirror in x", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 0, 0}, {4, 0, 0}, {0, 0, 1}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto doc = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        Model3D& m = *doc->model;
        ModelObject& obj = *m.objects[0];
        TransformVertices(m, row.m, row.t);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(obj.vertices[1]->pos[k], row.p1[k], 1e-12);
            EXPECT_NEAR(obj.faces[0]->normal[k], row.normal[k], 1e-12);
        }
        // The corner after the one at vertex 0 is at vertex 1, or at vertex 2
        // once reversed.
        const ModelFace& f = *obj.faces[0];
        // Looks the corner up by its vertex and then follows `next`, so the check does not depend
        // on which corner the face lists first.
        const ModelHalfEdge* at0 = nullptr;
        for (const auto& c : f.corners)
            if (c->vertex == obj.vertices[0].get()) at0 = c.get();
        ASSERT_TRUE(at0 && at0->next);
        EXPECT_EQ(at0->next->vertex, obj.vertices[row.reversed ? 2 : 1].get());
        EXPECT_EQ(m.facesFlipped, 0);
    }
}

TEST(EdgeDesignationTest, AllCutSplitMarksAndOpenEdges) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    Model3D& m = *doc->model;
    // A closed cube without designations has neither cut nor open edges.
    EXPECT_FALSE(HasCutOrOpenEdge(*m.objects[0]));
    SetAllEdgesCut(m);
    EXPECT_EQ(doc->undoModel.size(), 1u);
    EXPECT_TRUE(HasCutOrOpenEdge(*m.objects[0]));
    // Only designation 1 is imported as a split mark, so changing one of the cube's 12 edges to 2
    // leaves the 11 expected below.
    m.objects[0]->edges[0]->designation = 2;
    ImportCutLinesAsSplitEdges(m);
    size_t split = 0;
    for (const auto& e : m.objects[0]->edges) split += e->splitMark;
    EXPECT_EQ(split, 11u);
    auto tri = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // No edge is designated here; the triangle's open edges alone make the answer true.
    EXPECT_TRUE(HasCutOrOpenEdge(*tri->model->objects[0]));
}

TEST(EdgeClickTest, ToggleCopiesToThePartnerAndPushesUndo) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeUvSphere(8, 4);
    // Must run before the search below, which relies on the partner links. An edge can be its own
    // partner, and such edges are skipped because they could not show copying.
    FindMirrorPartnerEdges(doc->model.get());
    ModelEdge* edge = nullptr;
    for (const auto& e : doc->model->objects[0]->edges)
        if (e->partner && e->partner != e.get()) edge = e.get();
    ASSERT_NE(edge, nullptr);
    ModelEdge* partner = edge->partner;
    struct Step {
        int mode;
        uint32_t designation;
        uint8_t split;
    };
    // Mode 1 twice, mode 2 from 0, mode 1 over a 2, mode 3.
    const Step steps[] = {{1, 1, 0}, {1, 0, 0}, {2, 2, 0}, {1, 1, 0}, {3, 1, 1}};
    size_t undo = doc->undoModel.size();
    for (const Step& st : steps) {
        SCOPED_TRACE(st.mode);
        ToggleEdgeMarkByClick(*doc, edge, Mode(st.mode), true);
        EXPECT_EQ(edge->designation, st.designation);
        EXPECT_EQ(partner->designation, st.designation);
        EXPECT_EQ(edge->splitMark, st.split);
        EXPECT_EQ(partner->splitMark, st.split);
        // Each click adds exactly one undo step, including the one that clears a mark.
        EXPECT_EQ(doc->undoModel.size(), ++undo);
    }
    // With the last argument false the partner is left alone: the edge goes from 1 to 0 while its
    // partner keeps 1.
    ToggleEdgeMarkByClick(*doc, edge, ModelEditMode::CutEdges, false);
    EXPECT_EQ(edge->designation, 0u);
    EXPECT_EQ(partner->designation, 1u);
}

TEST(EdgeClickTest, ShortestPathByClicksAndDoubleClick) {
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    auto doc = QuadGrid(3, 3);
    Model3D& m = *doc->model;
    ModelVertex* a = VertexAt(m, 0, 1);
    ModelVertex* b = VertexAt(m, 3, 1);
    // Clicking the same vertex twice is reported through the result alone and adds no undo step.
    EXPECT_EQ(ShortestPathByClicks(*doc, a, a, ModelEditMode::CutEdges),
              EdgePathClick::kSameVertex);
    EXPECT_TRUE(doc->undoModel.empty());
    EXPECT_EQ(ShortestPathByClicks(*doc, a, b, ModelEditMode::CutEdges), EdgePathClick::kMarked);
    EXPECT_EQ(Marked(m, false).size(), 3u);
    EXPECT_EQ(doc->undoModel.size(), 1u);

    auto other = QuadGrid(1, 1);
    // The second vertex belongs to another document's model. This refusal shows a message and adds
    // no undo step, as the later total of 2 confirms.
    EXPECT_EQ(ShortestPathByClicks(*doc, a, VertexAt(*other->model, 0, 0), ModelEditMode::CutEdges),
              EdgePathClick::kOtherObject);
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], "同じオブジェクトに含まれる2点を選択してください");

    ModelEdge* vertical = nullptr;
    // Any edge on the line x = 1 will do, since the walk must cover the whole line from whichever
    // one is found. The path marked earlier runs along y = 1, so none of these edges is designated
    // yet.
    for (const auto& e : m.objects[0]->edges)
        if (e->b && e->v1->pos[0] == 1 && e->v2->pos[0] == 1 && e->designation == 0)
            vertical = e.get();
    ASSERT_NE(vertical, nullptr);
    // The double click spreads a designation already on the edge. Setting it directly adds no undo
    // step, so the second step counted below comes from the double click.
    vertical->designation = 1;
    PropagateEdgeLoopByDoubleClick(*doc, vertical, ModelEditMode::CutEdges);
    EXPECT_EQ(doc->undoModel.size(), 2u);
    // Exactly one redraw hint in the whole test: the path clicks before it sent none.
    EXPECT_EQ(hooks.hints, std::vector<int>{kHintRedraw});
    size_t onLine = 0;
    for (const auto& e : m.objects[0]->edges)
        onLine += e->v1->pos[0] == 1 && e->v2->pos[0] == 1 && e->designation == 1;
    // The line has three edges, from y = 0 to y = 3. It crosses the marked path at (1, 1), and
    // those designated edges do not stop it.
    EXPECT_EQ(onLine, 3u);
}

}  // namespace
