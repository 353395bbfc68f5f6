// Joining orphan edges: faces that bring their own copies of shared points.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/edit/OrphanJoin.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

using Points = std::vector<std::array<double, 3>>;
using Faces = std::vector<std::vector<int>>;

// Appends a face with fresh copies of the given points.
void AddLooseFace(Points& pts, Faces& faces, const std::vector<std::array<double, 3>>& corners) {
    std::vector<int> idx;
    for (const auto& p : corners) {
        // The index is read before the push, so it is the place the point is about to take. With 4
        // points already in the list, a quad gets 4, 5, 6 and 7, and equal points are never looked
        // up or shared.
        idx.push_back(static_cast<int>(pts.size()));
        pts.push_back(p);
    }
    faces.push_back(idx);
}

// The cube [0, 2]^3 as six quads that share no vertex, facing outward.
void LooseCube(Points& pts, Faces& faces, double ox = 0) {
    // Corners 0 to 3 go round the bottom at z = 0 and corners 4 to 7 lie above them in the same
    // order. ox moves the cube along x only.
    const std::array<double, 3> v[8] = {{ox, 0, 0}, {ox + 2, 0, 0}, {ox + 2, 2, 0}, {ox, 2, 0},
                                        {ox, 0, 2}, {ox + 2, 0, 2}, {ox + 2, 2, 2}, {ox, 2, 2}};
    // Facing outward makes the two quads at a side run it in opposite directions, which the join
    // requires. Side 0-1, for example, is run from 1 to 0 by the first quad and from 0 to 1 by the
    // third.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : quads) AddLooseFace(pts, faces, {v[q[0]], v[q[1]], v[q[2]], v[q[3]]});
}

size_t CountOrphans(const ModelObject& obj) {
    size_t n = 0;
    // An edge without a second corner b belongs to one face only; each such edge adds 1 through
    // the bool.
    for (const auto& e : obj.edges) n += e->b == nullptr;
    return n;
}

// Six separate quads give 6 x 4 = 24 vertices and 24 edges, all orphans. A closed cube has 8
// vertices and 12 edges, so 12 joins must each absorb one edge and the shared corners must merge
// three to one.
TEST(OrphanJoinTest, LooseCubeBecomesClosed) {
    fakes::PlatformGuard guard;
    Points pts;
    Faces faces;
    LooseCube(pts, faces);
    auto doc = builders::MakeFromFaces(pts, faces);
    ModelObject& obj = *doc->model->objects[0];
    ASSERT_EQ(obj.vertices.size(), 24u);
    ASSERT_EQ(CountOrphans(obj), 24u);
    // Drops whatever building the model may have reported, so that the count below covers the join
    // alone.
    guard.messages.shown.clear();

    EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), false), 12);
    EXPECT_EQ(obj.vertices.size(), 8u);
    EXPECT_EQ(obj.edges.size(), 12u);
    EXPECT_EQ(CountOrphans(obj), 0u);
    // The links must agree from both sides: the twin of corner a is b, and b, which came from the
    // absorbed edge, now points to the edge that survived. Length and fold angle must also fit the
    // joined pair; neighbouring cube faces fold by 90 degrees.
    for (const auto& e : obj.edges) {
        EXPECT_EQ(e->a->twin, e->b);
        EXPECT_EQ(e->b->edge, e.get());
        EXPECT_DOUBLE_EQ(e->length, 2.0);
        EXPECT_NEAR(e->foldAngle, 90.0, 1e-9);
    }
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], "12個の辺を接合しました");
    // A result, not a warning.
    EXPECT_EQ(guard.messages.information, guard.messages.shown);
    EXPECT_TRUE(InvariantsHold(*doc));
}

// The distance within which points count as equal is taken from the model's size. A size that is
// not a number gives no usable tolerance, so the join must return 0 and leave all 24 vertices
// unmerged.
TEST(OrphanJoinTest, SizeThatIsNotANumberJoinsNothing) {
    fakes::PlatformGuard guard;
    Points pts;
    Faces faces;
    LooseCube(pts, faces);
    auto doc = builders::MakeFromFaces(pts, faces);
    doc->model->size = std::nan("");
    EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), false), 0);
    EXPECT_EQ(doc->model->objects[0]->vertices.size(), 24u);
    EXPECT_TRUE(InvariantsHold(*doc));
}

// The cube is already closed, so both calls join nothing. The second argument alone decides
// whether that zero is reported; a join that finds pairs reports them even when it is false, as
// the loose cube shows.
TEST(OrphanJoinTest, ReportOnlyWhenAskedOrSomethingJoined) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    guard.messages.shown.clear();
    EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), false), 0);
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), true), 0);
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], "0個の辺を接合しました");
    EXPECT_EQ(guard.messages.information, guard.messages.shown);
}

TEST(OrphanJoinTest, FlippedFaceIsNotJoined) {
    fakes::PlatformGuard guard;
    Points pts;
    Faces faces;
    AddLooseFace(pts, faces, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Shares the side (1,1,0)-(0,0,0), first running it the same way, then
    // the opposite way.
    AddLooseFace(pts, faces, {{1, 1, 0}, {0, 0, 0}, {0, 1, 1}});
    AddLooseFace(pts, faces, {{0, 0, 0}, {1, 1, 0}, {0, 1, 1}});
    // Each model takes two of the three faces while pts holds all 9 points. The 6 vertices
    // expected below are those of the two triangles used, and the one join in the second model
    // merges two pairs of ends, leaving 4.
    auto doc = builders::MakeFromFaces(pts, {faces[0], faces[1]});
    EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), false), 0);
    EXPECT_EQ(doc->model->objects[0]->vertices.size(), 6u);
    auto right = builders::MakeFromFaces(pts, {faces[0], faces[2]});
    EXPECT_EQ(JoinAdjacentOrphanEdges(right->model.get(), false), 1);
    EXPECT_EQ(right->model->objects[0]->vertices.size(), 4u);
    EXPECT_TRUE(InvariantsHold(*right));
}

TEST(OrphanJoinTest, ObjectsAreJoinedOnlyWithinThemselvesAndWhenVisible) {
    fakes::PlatformGuard guard;
    // Two loose cubes touching along the plane x = 2, in two objects; then
    // the second made invisible.
    Points pts;
    Faces faces;
    LooseCube(pts, faces);
    auto doc = builders::MakeFromFaces(pts, faces);
    Points pts2;
    Faces faces2;
    LooseCube(pts2, faces2, 2.0);
    auto other = builders::MakeFromFaces(pts2, faces2);
    Model3D& model = *doc->model;
    // Ownership of the object passes to the first model. The move leaves a null pointer in the old
    // vector, hence the clear, and the object's back pointer must be set to its new model.
    std::unique_ptr<ModelObject> moved = std::move(other->model->objects[0]);
    other->model->objects.clear();
    moved->model = &model;
    model.objects.push_back(std::move(moved));
    // The model now reaches from x = 0 to x = 4, so its bounds are computed again before a join
    // relies on them.
    model.ComputeBounds();

    // Only the first cube is joined while the second is hidden; the hidden one keeps its 24
    // vertices and 24 orphans.
    model.objects[1]->visible = 0;
    EXPECT_EQ(JoinAdjacentOrphanEdges(&model, false), 12);
    EXPECT_EQ(model.objects[1]->vertices.size(), 24u);
    EXPECT_EQ(CountOrphans(*model.objects[1]), 24u);

    model.objects[1]->visible = 1;
    // The first cube has no orphans left, so these 12 joins all come from the second cube, now
    // visible.
    EXPECT_EQ(JoinAdjacentOrphanEdges(&model, false), 12);
    EXPECT_EQ(model.objects[0]->vertices.size(), 8u);
    EXPECT_EQ(model.objects[1]->vertices.size(), 8u);
    EXPECT_TRUE(InvariantsHold(*doc));
}

// A text of the whole topology: every object's vertices in order, every
// face's corners as vertex numbers and every edge as its two vertex numbers
// with its corners' places.
std::string Describe(Model3D& model) {
    // Writes its own numbering into v->index and c->work2, replacing what was there. Vertices have
    // to be numbered before faces and edges are written, since both refer to those numbers.
    // Counting restarts for each object. Positions are printed with six decimals, so the text
    // compares topology and order rather than the last digits of a coordinate.
    std::string out;
    for (const auto& obj : model.objects) {
        uint32_t k = 0;
        for (const auto& v : obj->vertices) {
            v->index = k++;
            out += "v" + std::to_string(v->pos[0]) + "," + std::to_string(v->pos[1]) + "," +
                   std::to_string(v->pos[2]) + " ";
        }
        k = 0;
        for (const auto& f : obj->faces) {
            for (const auto& c : f->corners) {
                c->work2 = k++;
                out += std::to_string(c->vertex->index) + " ";
            }
            out += "| ";
        }
        for (const auto& e : obj->edges) {
            out += "e" + std::to_string(e->v1->index) + "-" + std::to_string(e->v2->index) + ":" +
                   std::to_string(e->a->work2) + "/" +
                   (e->b ? std::to_string(e->b->work2) : std::string("-")) + " ";
        }
        out += "\n";
    }
    return out;
}

// A sheet of loose quads whose copies of each point differ by up to `jitter`
// (some within the tolerance, some beyond), with a few quads given twice so
// that some sides have more than one candidate, and a few flipped.
void JitteredSheet(int n, double jitter, uint32_t seed, Points& pts, Faces& faces) {
    // The same seed gives the same sheet. Every call of p draws new offsets for x and y, so even a
    // quad given twice gets slightly different corners. The calls sit in braced lists, which are
    // evaluated left to right, so the order of the draws is fixed.
    builders::Lcg rng(seed);
    auto p = [&](int i, int j) -> std::array<double, 3> {
        return {i + rng.Uniform(-jitter, jitter), j + rng.Uniform(-jitter, jitter),
                0.1 * ((i * 7 + j * 3) % 5)};
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // With n = 12, cells 3, 14, 25 and so on are doubled and cells 5, 18, 31 and so on are
            // flipped. Cell 135 is both, so two flipped copies lie on top of each other there.
            const int copies = (i * n + j) % 11 == 3 ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                if ((i * n + j) % 13 == 5)
                    AddLooseFace(pts, faces, {p(i, j), p(i, j + 1), p(i + 1, j + 1), p(i + 1, j)});
                else
                    AddLooseFace(pts, faces, {p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1)});
            }
        }
}

// The grid search joins exactly what the one-by-one scan joins, merged
// vertices chaining from join to join included.
TEST(OrphanJoinTest, GridSearchEqualsPairwiseScan) {
    fakes::PlatformGuard guard;
    struct Case {
        const char* name;
        double jitter;  // relative to the tolerance (size x 1e-6, size about 12)
    };
    const Case cases[] = {{"exact copies", 0.0},
                          {"within the tolerance", 0.3},
                          {"around the tolerance", 1.0},
                          {"beyond the tolerance", 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points pts;
        Faces faces;
        // 12e-6 is the tolerance for a size of 12. At 0.3 each coordinate moves by at most 3.6e-6,
        // so two copies differ by at most 7.2e-6 per axis, about 10.2e-6 diagonally, and stay
        // within it. At 1.0 the difference can reach 24e-6 per axis, so some copies match and
        // others do not.
        JitteredSheet(12, c.jitter * 12e-6, 7, pts, faces);
        auto a = builders::MakeFromFaces(pts, faces);
        auto b = builders::MakeFromFaces(pts, faces);
        // Both models must start out the same, or a difference after the joins would say nothing
        // about the two searches.
        ASSERT_EQ(Describe(*a->model), Describe(*b->model));
        const int pa = JoinAdjacentOrphanEdges(a->model.get(), false);
        const int pb = orphan_detail::JoinAdjacentOrphanEdgesPairwise(b->model.get(), false);
        EXPECT_GT(pa, 0);
        EXPECT_EQ(pa, pb);
        EXPECT_EQ(Describe(*a->model), Describe(*b->model));
        EXPECT_TRUE(InvariantsHold(*a));
    }
}

// Unfolds before joining, so outline records already refer to edges that the join then absorbs.
// Loose quads have no neighbours to unfold with, which gives six parts.
TEST(OrphanJoinTest, OutlineRecordsOfAbsorbedEdgesFollowTheJoinedEdge) {
    fakes::PlatformGuard guard;
    Points pts;
    Faces faces;
    LooseCube(pts, faces);
    auto doc = builders::MakeFromFaces(pts, faces);
    ASSERT_TRUE(builders::Unfold(*doc));
    EXPECT_EQ(doc->development->parts.size(), 6u);
    EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), false), 12);
    for (const auto& part : doc->development->parts)
        for (const auto& rec : part->outline) {
            // The record's corner a survives the join, so its edge is the one to follow. A record
            // still holding the absorbed edge would fail here.
            EXPECT_EQ(rec->edge, rec->a->edge);
            EXPECT_EQ(rec->b, nullptr);
        }
    EXPECT_TRUE(InvariantsHold(*doc));
}

}  // namespace
