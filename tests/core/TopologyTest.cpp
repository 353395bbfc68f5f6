// Topology passes and derived data: corner links, normals, edges and fold
// angles, bounds, shades, and the whole-model changes that rebuild them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/model/LineRecords.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double kDeg = kPi / 180;

// Plain input for AddMesh. Each point is x, y, z and each face lists indices into points. The
// order of the indices sets the direction of the normal: counter-clockwise seen from the side it
// points to.
struct Mesh {
    std::vector<std::vector<double>> points;
    std::vector<std::vector<int>> faces;
};

// Adds an object with the given vertices and faces, links the corners and
// computes the normals (the state an import and clean-up leave).
ModelObject* AddMesh(Model3D& model, const Mesh& mesh) {
    // The model owns the object, so the returned pointer lives as long as the model. The vertices
    // go in first because the faces refer to them by index. A quad may end up starting at another
    // corner than the one listed first, so callers must not assume that corner k holds index k.
    ModelObject* obj = model.AddObject();
    for (const auto& p : mesh.points) obj->AddVertex(p[0], p[1], p[2]);
    for (const auto& idx : mesh.faces) {
        ModelFace* f = obj->AddFace();
        for (int i : idx) f->AddCorner(obj->vertices[i].get());
        f->LinkCorners();
        f->ComputeNormal();
    }
    return obj;
}

// Brings a model from the state AddMesh leaves to full topology. The edges must exist before their
// lengths and fold angles can be computed. The corner lists and the bounds are needed by the
// corner shades.
void BuildTopology(Model3D& model) {
    for (auto& o : model.objects) o->BuildEdges();
    model.UpdateEdgeGeometry();
    model.RebuildVertexCornerLists();
    model.ComputeBounds();
}

// Cube [0, 2]^3 with counter-clockwise faces seen from outside.
Mesh Cube() {
    // Vertices 0 to 3 are the bottom ring and i + 4 lies above i. The faces are, in order, bottom,
    // top, y = 0, x = 2, y = 2 and x = 0. The tests below pick faces and edges by these numbers.
    return {
        {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
}

// Links of the object are consistent: twins mutual and on one edge, edges
// pointing back at their corners, vertex lists exact.
void ExpectSoundTopology(const ModelObject& obj) {
    // Checks each corner on its own, then compares totals. For the closed cube the totals are 6 *
    // 4 = 24 corners, 12 edges * 2 sides = 24, and 8 vertices * 3 listed corners = 24.
    size_t corners = 0;
    for (const auto& f : obj.faces) {
        for (const auto& c : f->corners) {
            ++corners;
            // Fatal because the next line reads through the edge. It leaves only this helper, and
            // the calling test goes on.
            ASSERT_NE(c->edge, nullptr);
            EXPECT_TRUE(c->edge->a == c.get() || c->edge->b == c.get());
            EXPECT_EQ(c->next->prev, c.get());
            if (c->twin) {
                EXPECT_EQ(c->twin->twin, c.get());
                EXPECT_EQ(c->twin->edge, c->edge);
                // Twins run in opposite directions, so the twin starts where this corner's side
                // ends.
                EXPECT_EQ(c->twin->vertex, c->next->vertex);
            }
            int listed = 0;
            for (ModelHalfEdge* l : c->vertex->corners) listed += l == c.get();
            EXPECT_EQ(listed, 1);
        }
    }
    size_t sides = 0;
    // A paired edge stands for two corners and a boundary edge for one. If the sum equals the
    // corner count, no corner is left without its own place in an edge.
    for (const auto& e : obj.edges) sides += e->b ? 2 : 1;
    EXPECT_EQ(sides, corners);
    size_t listed = 0;
    // Every corner was found once under its own vertex above, so an equal total also rules out
    // stale or foreign entries in the lists.
    for (const auto& v : obj.vertices) listed += v->corners.size();
    EXPECT_EQ(listed, corners);
}

// Finds the edge in either direction and returns the first in list order, or null. Where three
// faces share a side there are two such edges, so the order of the list decides which one is
// returned. Tests that want to change the edge cast the const away, which is valid because the
// objects themselves are not const.
const ModelEdge* EdgeBetween(const ModelObject& obj, int i, int j) {
    const ModelVertex* a = obj.vertices[i].get();
    const ModelVertex* b = obj.vertices[j].get();
    for (const auto& e : obj.edges) {
        if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) return e.get();
    }
    return nullptr;
}

// The vertices in corner order, used to compare the winding of a face before and after a change.
std::vector<const ModelVertex*> FaceVertices(const ModelFace& f) {
    std::vector<const ModelVertex*> out;
    for (const auto& c : f.corners) out.push_back(c->vertex);
    return out;
}

TEST(TopologyTest, CubeHasTwelveFoldedEdgesAndOutwardNormals) {
    PMdoc doc;
    Model3D& model = doc.NewModel();
    ModelObject* cube = AddMesh(model, Cube());
    BuildTopology(model);

    ASSERT_EQ(cube->edges.size(), 12u);
    for (const auto& e : cube->edges) {
        EXPECT_NE(e->a, nullptr);
        EXPECT_NE(e->b, nullptr);
        EXPECT_DOUBLE_EQ(e->length, 2.0);
        // The fold angle is the angle between the two faces, 180 for a flat edge. Neighbouring
        // cube faces meet at 90, and with the normals outward the fold is a mountain.
        EXPECT_NEAR(e->foldAngle, 90.0, 1e-9);
        EXPECT_EQ(e->mountain, 1);
    }
    for (const auto& f : cube->faces) {
        // The centre is read below, and BuildTopology does not ask for it, so it is computed here.
        f->ComputeCenter();
        double len = 0, outward = 0;
        for (int k = 0; k < 3; ++k) {
            len += f->normal[k] * f->normal[k];
            outward += f->normal[k] * (f->center[k] - 1.0);
        }
        EXPECT_NEAR(len, 1.0, 1e-12);
        EXPECT_NEAR(outward, 1.0, 1e-12);  // centre lies 1 out along the normal
        // The plane is n * x + planeD = 0. The face centre is (1, 1, 1) + n, so n * x = sum(n) + 1
        // and planeD = -1 - sum(n). For the top face with normal (0, 0, 1) this gives -2, matching
        // z = 2.
        EXPECT_NEAR(f->planeD, -1.0 - (f->normal[0] + f->normal[1] + f->normal[2]), 1e-12);
        EXPECT_DOUBLE_EQ(f->GetArea(), 4.0);
    }
    ExpectSoundTopology(*cube);
    EXPECT_TRUE(InvariantsHold(doc));
    EXPECT_EQ(model.size, 2.0);
    // All three extents are equal here, and the y axis is the result for such a tie.
    EXPECT_EQ(model.thinAxis, 1);
    EXPECT_EQ(model.center[0], 1.0);
}

TEST(TopologyTest, QuadStartsAtTheShorterDiagonal) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> points;
        int firstVertex;  // index of the vertex that starts the face afterwards
    };
    // Where the start changes, only the first corner may move. For the first row the face (0, 1,
    // 2, 3) becomes (1, 2, 3, 0), which runs the same way round and keeps its normal.
    const Case cases[] = {
        // Diagonal 1-3 (length 1) shorter than 0-2 (length 3): rotated by one.
        {"rotated", {{-1.5, 0, 0}, {0, -0.5, 0}, {1.5, 0, 0}, {0, 0.5, 0}}, 1},
        {"kept", {{-0.5, 0, 0}, {0, -1.5, 0}, {0.5, 0, 0}, {0, 1.5, 0}}, 0},
        {"equal diagonals kept", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0},
    };
    for (const Case& c : cases) {
        Model3D model;
        ModelObject* obj = AddMesh(model, {c.points, {{0, 1, 2, 3}}});
        const ModelFace& f = *obj->faces[0];
        EXPECT_EQ(f.corners[0]->vertex, obj->vertices[c.firstVertex].get()) << c.name;
        for (size_t i = 0; i < 4; ++i) {
            // The links must follow the corner array after the rotation, the last corner leading
            // back to the first.
            EXPECT_EQ(f.corners[i]->next, f.corners[(i + 1) % 4].get()) << c.name;
            EXPECT_EQ(f.corners[i]->vertex, obj->vertices[(c.firstVertex + i) % 4].get());
        }
    }
}

TEST(TopologyTest, FoldAngleAndKindFollowTheNeighbourFace) {
    // Triangle A over the x axis in the plane z = 0 and triangle B on the other
    // side of the shared side (0,0,0)-(1,0,0), turned about the x axis.
    struct Case {
        // At 0 the triangles lie flat side by side. Negative turns swing B below the plane of A,
        // away from its normal, positive ones above it.
        double turnDeg;  // B's far corner at (0.5, -cos, sin)
        double fold;
        int mountain;
    };
    // The fold is 180 minus the size of the turn, so -45 gives 135 and 60 gives 120. Turns towards
    // the normal of A are valleys, and the flat case counts as a mountain.
    const Case cases[] = {
        {0, 180, 1}, {-90, 90, 1}, {90, 90, 0}, {-45, 135, 1}, {60, 120, 0}, {-170, 10, 1},
    };
    for (const Case& c : cases) {
        Model3D model;
        const double t = c.turnDeg * kDeg;
        ModelObject* obj =
            AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -std::cos(t), std::sin(t)}},
                            {{0, 1, 2}, {1, 0, 3}}});
        BuildTopology(model);
        const ModelEdge* e = EdgeBetween(*obj, 0, 1);
        ASSERT_NE(e, nullptr);
        // The two triangles must have paired along the shared side, since a boundary edge would
        // report a fold of 0.
        ASSERT_NE(e->b, nullptr);
        EXPECT_NEAR(e->foldAngle, c.fold, 1e-9) << c.turnDeg;
        EXPECT_EQ(e->mountain, c.mountain) << c.turnDeg;
    }
}

TEST(TopologyTest, FlatThresholdIsStrict) {
    Model3D model;
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {{0, 1, 2}, {1, 0, 3}}});
    BuildTopology(model);
    ModelEdge* e = const_cast<ModelEdge*>(EdgeBetween(*obj, 0, 1));
    // The normals are overwritten directly, because moving vertices could not place their dot
    // product this precisely on either side of the threshold.
    double* nA = e->a->face->normal;
    double* nB = e->b->face->normal;
    struct Case {
        double dot;
        bool flat;
    };
    // The limit itself, 0.99999, is not yet flat: acos gives about 0.256 degrees, so the fold is
    // about 179.744. At 0.999991 the true bend would still be about 0.243 degrees, but the edge is
    // set to exactly 180.
    for (const Case c : {Case{0.99999, false}, Case{0.999991, true}, Case{1.0, true}}) {
        nA[0] = 0, nA[1] = 0, nA[2] = 1;
        // A unit vector whose dot product with (0, 0, 1) is c.dot.
        nB[0] = 0, nB[1] = std::sqrt(1 - c.dot * c.dot), nB[2] = c.dot;
        e->ComputeGeometry();
        if (c.flat) {
            EXPECT_EQ(e->foldAngle, 180.0) << c.dot;
            EXPECT_EQ(e->mountain, 1);
        } else {
            EXPECT_LT(e->foldAngle, 180.0) << c.dot;
            EXPECT_NEAR(e->foldAngle, 180 - std::acos(c.dot) / kDeg, 1e-6);
        }
    }
    // A boundary side: fold 0, mountain.
    const ModelEdge* boundary = EdgeBetween(*obj, 1, 2);
    // Side 1-2 belongs to triangle A alone. It runs from (1, 0) to (0.5, 1), hence the length
    // sqrt(0.25 + 1).
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->b, nullptr);
    EXPECT_EQ(boundary->foldAngle, 0.0);
    EXPECT_EQ(boundary->mountain, 1);
    EXPECT_DOUBLE_EQ(boundary->length, std::sqrt(1.25));
}

TEST(TopologyTest, SideOfThreeFacesPairsOnceAndWarns) {
    // Side 0-1 carried by three triangles; the order of the faces decides
    // whether two same-way corners stand before the other-way one.
    const std::vector<std::vector<double>> pts = {
        {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}};
    // up and up2 both run 0 -> 1 while down runs 1 -> 0, so down can pair with either of the
    // others, but only with one.
    const std::vector<int> up = {0, 1, 2}, down = {1, 0, 3}, up2 = {0, 1, 4};
    struct Case {
        std::vector<std::vector<int>> faces;
        bool warns;
        int pairedFaceA, pairedFaceB;  // faces of the paired corners
    };
    // In the first row two corners are already waiting when down arrives. The warning is printed
    // and the first of them, from face 0, gets the pair. In the second row up and down are paired
    // before up2 comes, so up2 stays single without a warning. In both rows corner a is the later
    // one of the pair.
    const Case cases[] = {
        {{up, up2, down}, true, 2, 0},
        {{up, down, up2}, false, 1, 0},
    };
    for (const Case& c : cases) {
        Model3D model;
        ModelObject* obj = AddMesh(model, {pts, c.faces});
        // The warning goes to standard output, so it is captured round this call and its text
        // compared exactly, including the empty text of the quiet row.
        testing::internal::CaptureStdout();
        obj->BuildEdges();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out,
                  c.warns ? "Warning: two or more halfedges are assigned to one halfedge\n" : "");
        int paired = 0, boundary = 0;
        for (const auto& e : obj->edges) {
            const bool onSide =
                (e->v1 == obj->vertices[0].get() && e->v2 == obj->vertices[1].get()) ||
                (e->v1 == obj->vertices[1].get() && e->v2 == obj->vertices[0].get());
            if (!onSide) continue;
            if (e->b) {
                ++paired;
                EXPECT_EQ(e->a->face, obj->faces[c.pairedFaceA].get());
                EXPECT_EQ(e->b->face, obj->faces[c.pairedFaceB].get());
            } else {
                ++boundary;
            }
        }
        EXPECT_EQ(paired, 1);
        EXPECT_EQ(boundary, 1);
        // Three triangles have 9 sides, and one pair joins two of them into one edge: 9 - 1 = 8.
        EXPECT_EQ(obj->edges.size(), 8u);  // one pair + seven single sides
    }
}

TEST(TopologyTest, SidesRunningTheSameWayStayUnpaired) {
    Model3D model;
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {{0, 1, 2}, {0, 1, 3}}});
    obj->BuildEdges();
    // Both triangles run 0 -> 1 along the common side. A twin has to run the other way, so each of
    // the 6 sides gets an edge of its own.
    EXPECT_EQ(obj->edges.size(), 6u);
    for (const auto& e : obj->edges) EXPECT_EQ(e->b, nullptr);
}

TEST(TopologyTest, SideFromAVertexToItselfIsNotItsOwnTwin) {
    // Corners 0->0, 0->1, 1->0: the last two pair, the first stays single.
    Model3D model;
    // The reverse of a side 0 -> 0 is 0 -> 0 again, so a search for the opposite side would find
    // the corner itself unless that is excluded.
    ModelObject* obj = AddMesh(model, {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}}});
    obj->BuildEdges();
    ASSERT_EQ(obj->edges.size(), 2u);
    const auto& corners = obj->faces[0]->corners;
    EXPECT_EQ(corners[0]->twin, nullptr);
    EXPECT_EQ(corners[0]->edge->b, nullptr);
    EXPECT_EQ(corners[1]->twin, corners[2].get());
}

TEST(TopologyTest, EdgeOrderDoesNotDependOnMemory) {
    // The same open mesh built twice, with the vertices allocated in a
    // different order the second time, lists its edges identically.
    const Mesh strip = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                        {{0, 1, 4, 3}, {1, 2, 5, 4}}};
    // Builds the strip and returns its edges as pairs of strip indices. These names do not depend
    // on addresses or on the order in which the vertices were added.
    auto edgeList = [&](bool scramble) {
        Model3D model;
        ModelObject* obj = model.AddObject();
        std::vector<ModelVertex*> v(strip.points.size());
        // The spacers stay alive until the lambda returns, so their blocks cannot be handed out
        // again to the vertices. Their growing sizes disturb the distances between the addresses.
        std::vector<std::unique_ptr<int[]>> spacers;
        for (size_t k = 0; k < v.size(); ++k) {
            // The scrambled run adds the vertices last to first but still stores each one under
            // its strip index, so the faces below are the same in both runs.
            const size_t i = scramble ? v.size() - 1 - k : k;
            if (scramble) spacers.push_back(std::make_unique<int[]>(97 * (k + 1)));
            v[i] = obj->AddVertex(strip.points[i][0], strip.points[i][1], strip.points[i][2]);
        }
        for (const auto& idx : strip.faces) {
            ModelFace* f = obj->AddFace();
            for (int i : idx) f->AddCorner(v[i]);
            f->LinkCorners();
        }
        obj->BuildEdges();
        std::vector<std::pair<int, int>> out;
        auto indexOf = [&](const ModelVertex* p) {
            return static_cast<int>(std::find(v.begin(), v.end(), p) - v.begin());
        };
        for (const auto& e : obj->edges) out.emplace_back(indexOf(e->v1), indexOf(e->v2));
        return out;
    };
    const auto first = edgeList(false);
    // Two quads have 8 sides and share one, which leaves 7 edges.
    EXPECT_EQ(first.size(), 7u);
    EXPECT_EQ(first, edgeList(true));
}

TEST(TopologyTest, PassesKeepVertexIndexWordsAndHandleForeignVertices) {
    // The writers' running numbers survive the passes, and a corner that
    // starts at a vertex outside its object's list (broken input) is still
    // paired and listed.
    Model3D model;
    ModelObject* cube = AddMesh(model, Cube());
    // In no object's list; the position of cube vertex 6.
    auto owned = std::make_unique<ModelVertex>(2, 2, 2);
    ModelVertex* foreign = owned.get();
    // Values far from the list positions, so a pass that uses index as scratch space and does not
    // restore it is caught.
    for (size_t i = 0; i < cube->vertices.size(); ++i) {
        cube->vertices[i]->index = static_cast<uint32_t>(1000 + i);
    }
    // 3 is also the list position of another cube vertex. A pass that took index for a position
    // without checking it would confuse the foreign vertex with that one.
    foreign->index = 3;
    for (const auto& f : cube->faces) {
        for (const auto& c : f->corners) {
            // Moves the three corners at vertex 6 to the foreign vertex. The position is the same,
            // so the geometry does not change, only the identity of the vertex.
            if (c->vertex == cube->vertices[6].get()) c->vertex = foreign;
        }
    }
    BuildTopology(model);
    model.ComputeCornerShades();
    for (size_t i = 0; i < cube->vertices.size(); ++i) {
        EXPECT_EQ(cube->vertices[i]->index, 1000 + i);
    }
    EXPECT_EQ(foreign->index, 3u);
    ASSERT_EQ(cube->edges.size(), 12u);
    for (const auto& e : cube->edges) EXPECT_NE(e->b, nullptr);
    // The three corners are listed under the vertex they really start at, even though the object
    // does not own it, and vertex 6 ends up with none.
    EXPECT_EQ(foreign->corners.size(), 3u);
    EXPECT_TRUE(cube->vertices[6]->corners.empty());
    // Shades as on an intact cube.
    Model3D intact;
    ModelObject* plain = AddMesh(intact, Cube());
    BuildTopology(intact);
    intact.ComputeCornerShades();
    for (size_t i = 0; i < cube->faces.size(); ++i) {
        for (size_t j = 0; j < 4; ++j) {
            // Exact equality holds because the foreign vertex has the same position and the same
            // three folded edges as vertex 6 of the intact cube.
            EXPECT_EQ(cube->faces[i]->corners[j]->shade[0], plain->faces[i]->corners[j]->shade[0]);
        }
    }
}

// Corner lists, edges, twins and edge geometry of an object, with records
// named by their place (corner: face * 100 + corner).
std::vector<double> TopologyOf(const ModelObject& obj) {
    // Turns a corner pointer into a number that two separate models can share: corner 3 of face 2
    // becomes 203. Null gives -1 and a corner outside the object -2, so the two cases stay
    // distinct. The numbers are unique as long as a face has at most 100 corners.
    auto cornerId = [&](const ModelHalfEdge* c) -> double {
        if (!c) return -1;
        for (size_t i = 0; i < obj.faces.size(); ++i)
            for (size_t j = 0; j < obj.faces[i]->corners.size(); ++j)
                if (obj.faces[i]->corners[j].get() == c) return static_cast<double>(i * 100 + j);
        return -2;
    };
    auto vertexId = [&](const ModelVertex* v) -> double {
        for (size_t i = 0; i < obj.vertices.size(); ++i)
            if (obj.vertices[i].get() == v) return static_cast<double>(i);
        return -2;
    };
    // Position in the edge list, with -1 for a corner that has no edge or one outside this
    // object's list.
    auto edgeId = [&](const ModelEdge* e) -> double {
        for (size_t i = 0; i < obj.edges.size(); ++i)
            if (obj.edges[i].get() == e) return static_cast<double>(i);
        return -1;
    };
    std::vector<double> out;
    for (const auto& v : obj.vertices) {
        // A marker before each vertex. Without it a corner that slipped from the end of one list
        // to the start of the next could go unnoticed.
        out.push_back(-10);
        for (const ModelHalfEdge* c : v->corners) out.push_back(cornerId(c));
    }
    for (const auto& f : obj.faces)
        for (const auto& c : f->corners) {
            out.push_back(edgeId(c->edge));
            out.push_back(cornerId(c->twin));
        }
    for (const auto& e : obj.edges) {
        // Each edge record starts with -20 and holds its corners, end vertices and geometry. The
        // vectors are compared exactly, so the order of the edges and the choice of a and b must
        // agree as well as the values.
        for (double x : {-20.0, cornerId(e->a), cornerId(e->b), vertexId(e->v1), vertexId(e->v2),
                         e->length, e->foldAngle, static_cast<double>(e->mountain)})
            out.push_back(x);
    }
    return out;
}

TEST(TopologyTest, CornerListsAndEdgesTogetherMatchTheSeparatePasses) {
    const std::vector<std::vector<double>> fan = {
        {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}};
    // Mostly the awkward inputs of the tests above. A shortcut that builds lists and edges in one
    // go must treat them as the separate passes do.
    const Mesh meshes[] = {
        Cube(),
        {fan, {{0, 1, 2}, {0, 1, 4}, {1, 0, 3}}},  // a side of three faces
        {fan, {{0, 1, 2}, {0, 1, 3}}},             // sides running the same way
        {fan, {{0, 0, 1}, {2, 3, 4}}},             // a side from a vertex to itself
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0.5}, {2, 1, 0}, {9, 9, 9}},
         {{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 1, 0}}},  // boundary, a fold, an unused vertex
    };
    for (const Mesh& mesh : meshes) {
        Model3D separate, together;
        ModelObject* a = AddMesh(separate, mesh);
        ModelObject* b = AddMesh(together, mesh);
        a->AppendVertexCornerLists();
        a->BuildEdges();
        // Called for the separate model only. The lengths and fold angles are part of the
        // comparison, so the combined call must fill them in itself.
        separate.UpdateEdgeGeometry();
        // Whatever the combined call prints about the side of three faces is dropped here, since
        // only the resulting links are compared.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(b->AppendCornerListsAndBuildEdges());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(TopologyOf(*a), TopologyOf(*b));
        EXPECT_EQ(b->edges.size(), a->edges.size());
    }
}

TEST(TopologyTest, CornerListsAndEdgesTogetherLeaveUnusualObjectsAlone) {
    // A corner at a vertex outside the list, and a face whose corners are not
    // linked: refused, nothing changed (the separate passes take them).
    for (int unusual = 0; unusual < 2; ++unusual) {
        // Run 0 tests the foreign vertex, run 1 the face whose corners were never linked. AddMesh
        // builds neither edges nor corner lists, so both must still be empty after a refusal.
        Model3D model;
        ModelObject* obj = AddMesh(model, Cube());
        auto outside = std::make_unique<ModelVertex>(2, 2, 2);
        if (unusual == 0) obj->faces[1]->corners[2]->vertex = outside.get();
        if (unusual == 1) {
            ModelFace* f = obj->AddFace();
            for (int i : {0, 1, 2}) f->AddCorner(obj->vertices[i].get());
        }
        // Known index values show whether the refused call used them as scratch numbers and left
        // them changed.
        for (size_t i = 0; i < obj->vertices.size(); ++i)
            obj->vertices[i]->index = static_cast<uint32_t>(50 + i);
        // A caller that gets false can still run the separate passes, which works only if the
        // refusal left no half-built lists or edges behind.
        EXPECT_FALSE(obj->AppendCornerListsAndBuildEdges());
        EXPECT_TRUE(obj->edges.empty());
        for (size_t i = 0; i < obj->vertices.size(); ++i) {
            EXPECT_TRUE(obj->vertices[i]->corners.empty());
            EXPECT_EQ(obj->vertices[i]->index, 50 + i);
        }
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) EXPECT_EQ(c->edge, nullptr);
    }
}

TEST(TopologyTest, FaceNormalAreaAndCentre) {
    Model3D model;
    // A quad whose fan triangles differ in size: both count, for area and normal.
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 3, 0}}, {{0, 1, 2, 3}}});
    ModelFace& f = *obj->faces[0];
    EXPECT_NEAR(f.normal[2], 1.0, 1e-12);
    // Fan from corner 0: triangle (0, 1, 2) has area 4 * 1 / 2 = 2 and triangle (0, 2, 3) has 4 *
    // 3 / 2 = 6, together 8. Taking one triangle twice would give 4 or 12.
    EXPECT_NEAR(f.GetArea(), 8.0, 1e-12);
    f.ComputeCenter();
    // The centre is the mean of the corners and not the centroid of the area: x = (0 + 4 + 4 + 0)
    // / 4 = 2 and y = (0 + 0 + 1 + 3) / 4 = 1.
    EXPECT_DOUBLE_EQ(f.center[0], 2.0);
    EXPECT_DOUBLE_EQ(f.center[1], 1.0);

    // A degenerate face keeps the normal it had.
    ModelObject* flat = AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}});
    ModelFace& g = *flat->faces[0];
    // The three points lie on one line, so there is no direction to compute. The planted values
    // show that ComputeNormal leaves both the normal and the plane distance alone.
    g.normal[0] = 0.6, g.normal[1] = 0.8, g.planeD = 7;
    g.ComputeNormal();
    EXPECT_EQ(g.normal[0], 0.6);
    EXPECT_EQ(g.planeD, 7.0);
    EXPECT_EQ(g.GetArea(), 0.0);
}

TEST(TopologyTest, BoundsTable) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> points;
        bool visible;
        double size;
        int thin;
    };
    // The result is y unless the model is nearly flat in y, so the 4 x 2 x 1 box gives 1 although
    // z is its smallest extent. When y is nearly flat the longer of x and z is taken, and x wins a
    // tie.
    const Case cases[] = {
        {"box", {{0, 0, 0}, {4, 2, 1}}, true, 4, 1},
        {"flat in y, deep in x", {{0, 0, 0}, {4, 0.01, 1}}, true, 4, 0},
        {"flat in y, deep in z", {{0, 0, 0}, {1, 0.01, 4}}, true, 4, 2},
        {"flat in y, square", {{0, 0, 0}, {3, 0.01, 3}}, true, 3, 0},
        {"nothing visible", {{0, 0, 0}, {4, 2, 1}}, false, 0, 1},
    };
    for (const Case& c : cases) {
        Model3D model;
        ModelObject* obj = AddMesh(model, {c.points, {}});
        obj->shown = c.visible ? 1 : 0;
        // A value no axis has, so the row with nothing visible proves that thinAxis is written in
        // that case too.
        model.thinAxis = 7;
        model.ComputeBounds();
        EXPECT_EQ(model.size, c.size) << c.name;
        EXPECT_EQ(model.thinAxis, c.thin) << c.name;
        for (int k = 0; k < 3; ++k) {
            // With no visible vertex a plain minimum and maximum search would leave its start
            // values behind. The corners must be finite numbers all the same.
            EXPECT_TRUE(std::isfinite(model.minCorner[k]) && std::isfinite(model.maxCorner[k]));
            EXPECT_EQ(model.center[k], (model.minCorner[k] + model.maxCorner[k]) / 2) << c.name;
        }
    }
    // A hidden object does not widen the bounds.
    Model3D model;
    AddMesh(model, {{{0, 0, 0}, {1, 1, 1}}, {}});
    // The rows above hide an object through shown and this one uses visible. Either one set to 0
    // keeps the object out of the bounds.
    AddMesh(model, {{{50, 50, 50}}, {}})->visible = 0;
    model.ComputeBounds();
    EXPECT_EQ(model.maxCorner[0], 1.0);
}

TEST(TopologyTest, CornerShades) {
    Model3D model;
    ModelObject* cube = AddMesh(model, Cube());
    BuildTopology(model);
    model.ComputeCornerShades();
    // Vertex (0,0,0): three corners on 90-degree mountain edges, S = 270;
    // light point (2,2,2) at sqrt(12); bottom face normal (0,0,-1).
    const ModelFace& bottom = *cube->faces[0];
    const ModelHalfEdge* atOrigin = nullptr;
    // Searched by vertex, because a quad need not start at the index listed first.
    for (const auto& c : bottom.corners) {
        if (c->vertex == cube->vertices[0].get()) atOrigin = c.get();
    }
    ASSERT_NE(atOrigin, nullptr);
    // The distance term is 1 - 3.4641 * 0.2 / 2 = 0.6536, so the shade is 1.35 * 0.6536, about
    // 0.882. That is below the cap of 1, so the formula itself is tested. The third component is
    // 0.95 times the others.
    const double expected = 1.5 * 0.9 * (1 - std::sqrt(12.0) * 0.2 / 2);
    EXPECT_FLOAT_EQ(atOrigin->shade[0], static_cast<float>(expected));
    EXPECT_FLOAT_EQ(atOrigin->shade[1], static_cast<float>(expected));
    EXPECT_FLOAT_EQ(atOrigin->shade[2], static_cast<float>(0.95 * expected));
    for (const auto& f : cube->faces) {
        for (const auto& c : f->corners) EXPECT_LE(c->shade[0], 1.0f);
    }

    // Without vertex lists, or without extent, every shade is a plain 1.
    for (const auto& v : cube->vertices) v->corners.clear();
    model.ComputeCornerShades();
    EXPECT_EQ(atOrigin->shade[0], 1.0f);
    EXPECT_EQ(atOrigin->shade[2], 0.95f);
    // The lists are restored first, so that the next result comes from the zero size and not from
    // the missing lists.
    model.RebuildVertexCornerLists();
    model.size = 0;
    model.ComputeCornerShades();
    EXPECT_EQ(atOrigin->shade[0], 1.0f);
}

TEST(TopologyTest, CornerShadesReachCornersTheListsMiss) {
    // Vertex lists that do not hold each corner once under its own vertex:
    // a corner listed twice in place of another, a corner under the wrong
    // vertex, a corner of another object, a corner in no list. Every corner still gets its shade,
    // each from its own vertex's terms, as with exact lists where the terms
    // agree.
    for (int broken = 0; broken < 4; ++broken) {
        // model gets the damaged lists, while exact holds the shades an undamaged cube has and
        // serves as the reference.
        Model3D model, exact;
        ModelObject* cube = AddMesh(model, Cube());
        AddMesh(exact, Cube());
        BuildTopology(model);
        BuildTopology(exact);
        exact.ComputeCornerShades();
        Model3D other;
        ModelObject* stranger = AddMesh(other, Cube());
        auto& list = cube->vertices[0]->corners;
        // The cases below address the third entry directly, so the list must hold exactly the
        // three corners that meet at a cube vertex.
        ASSERT_EQ(list.size(), 3u);
        ModelHalfEdge* dropped = list[2];
        if (broken == 0) list[2] = list[1];
        if (broken == 1) {
            list.pop_back();
            cube->vertices[6]->corners.push_back(dropped);
        }
        if (broken == 2) list[2] = stranger->faces[0]->corners[0].get();
        if (broken == 3) list.pop_back();
        // A negative start value, which a computed shade here never has, exposes a corner the pass
        // did not reach.
        for (const auto& f : cube->faces)
            for (const auto& c : f->corners) c->shade[0] = -1;
        model.ComputeCornerShades();
        for (size_t i = 0; i < cube->faces.size(); ++i) {
            for (size_t j = 0; j < 4; ++j) {
                const ModelHalfEdge* c = cube->faces[i]->corners[j].get();
                EXPECT_GT(c->shade[0], 0.0f) << broken;
                // Vertices whose lists are intact shade as on the exact cube.
                if (c->vertex != cube->vertices[0].get() && c->vertex != cube->vertices[6].get()) {
                    // Vertices 0 and 6 are left out because the damage changes the list their
                    // terms are summed over. The other six vertices must agree exactly.
                    EXPECT_EQ(c->shade[0], exact.objects[0]->faces[i]->corners[j]->shade[0]);
                }
            }
        }
    }
}

TEST(TopologyTest, FaceCountMaterialsAndEdgeAttributes) {
    Model3D model;
    AddMesh(model, Cube());
    ModelObject* hidden = AddMesh(model, Cube());
    hidden->shown = 0;
    // The flag limits the count to shown objects: 12 faces in both cubes, 6 in the one that is not
    // hidden.
    EXPECT_EQ(model.GetFaceCount(false), 12u);
    EXPECT_EQ(model.GetFaceCount(true), 6u);

    for (const char* name : {"Red", "red", "Red"}) {
        model.materials.push_back(std::make_unique<Material>());
        model.materials.back()->name = name;
    }
    // Names are compared case by case, and of two equal names the first in the list is returned.
    EXPECT_EQ(model.FindMaterialByName("Red"), model.materials[0].get());
    EXPECT_EQ(model.FindMaterialByName("red"), model.materials[1].get());
    EXPECT_EQ(model.FindMaterialByName("RED"), nullptr);

    BuildTopology(model);
    for (auto& o : model.objects) {
        for (auto& e : o->edges) {
            // All three get values other than their defaults. The reset clears the designation and
            // the split mark but must leave the weight alone.
            e->designation = 2;
            e->splitMark = 1;
            e->weight = 3;
        }
    }
    model.ResetEdgeAttributes();
    for (auto& o : model.objects) {
        for (auto& e : o->edges) {
            EXPECT_EQ(e->designation, 0u);
            EXPECT_EQ(e->splitMark, 0);
            EXPECT_EQ(e->weight, 3.0);
        }
    }
}

TEST(TopologyTest, ResetFlapAnglesTakesTheNeighbourCap) {
    fakes::PlatformGuard guard;
    Model3D model;
    ModelObject* cube = AddMesh(model, Cube());
    ModelObject* open = AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
    BuildTopology(model);
    // The setting is in degrees while the flap angles are in radians. 120 is wider than a square's
    // corner, so on the cube the neighbour limits the angle to 90 degrees and not the setting.
    options().iMaxFlapBaseAngle = 120;
    model.ResetFlapAngles();
    for (const auto& f : cube->faces) {
        for (const auto& c : f->corners) {
            EXPECT_NEAR(c->flap.angle1, kPi / 2, 1e-12);  // square neighbour
            EXPECT_NEAR(c->flap.angle2, kPi / 2, 1e-12);
        }
    }
    // This triangle has no neighbours that could limit its flaps, so the full 120 degrees apply.
    for (const auto& c : open->faces[0]->corners) {
        EXPECT_NEAR(c->flap.angle1, 120 * kDeg, 1e-12);  // boundary: the setting
    }
}

TEST(TopologyTest, FlipTextureTwiceRestores) {
    Model3D model;
    ModelObject* obj = AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}});
    for (size_t i = 0; i < 3; ++i) {
        // The flip maps u to 1 - u, so 0.1 becomes 0.9. A second flip gives 1 - (1 - 0.3), which
        // may differ from 0.3 by rounding, hence the comparison with EXPECT_DOUBLE_EQ.
        obj->faces[0]->corners[i]->u = 0.1 * static_cast<double>(i + 1);
        obj->faces[0]->corners[i]->v = 0.25;
    }
    model.FlipTexture('u');
    EXPECT_EQ(model.uFlipped, 1);
    EXPECT_DOUBLE_EQ(obj->faces[0]->corners[0]->u, 0.9);
    EXPECT_EQ(obj->faces[0]->corners[0]->v, 0.25);
    model.FlipTexture('u');
    EXPECT_EQ(model.uFlipped, 0);
    EXPECT_DOUBLE_EQ(obj->faces[0]->corners[2]->u, 0.3);
    model.FlipTexture('v');
    EXPECT_EQ(model.vFlipped, 1);
    EXPECT_EQ(obj->faces[0]->corners[1]->v, 0.75);
    // Any other letter must be ignored: both flags and the coordinates stay as the earlier calls
    // left them.
    model.FlipTexture('w');
    EXPECT_EQ(model.uFlipped, 0);
    EXPECT_EQ(model.vFlipped, 1);
    EXPECT_EQ(obj->faces[0]->corners[1]->v, 0.75);
}

TEST(TopologyTest, FlipFacesKeepsDesignationsOnly) {
    PMdoc doc;
    Model3D& model = doc.NewModel();
    ModelObject* cube = AddMesh(model, Cube());
    ModelObject* other = AddMesh(model, Cube());
    other->visible = 0;
    BuildTopology(model);
    // Sets every attribute on the edge, so that the checks after the flip can tell the one that is
    // carried over, the designation, from those that are dropped.
    auto setEdge = [&](int i, int j, uint32_t designation) {
        ModelEdge* e = const_cast<ModelEdge*>(EdgeBetween(*cube, i, j));
        e->designation = designation;
        e->splitMark = 1;
        e->weight = 5;
        return e;
    };
    setEdge(0, 1, 1);
    setEdge(2, 6, 2);
    ModelEdge* partnered = setEdge(4, 5, 0);
    ModelEdge* outside = const_cast<ModelEdge*>(EdgeBetween(*other, 4, 5));
    // The partner link goes both ways between the two objects. The flip replaces the edges of the
    // cube only, so the link from the other object has to be cleared as well.
    partnered->partner = outside;
    outside->partner = partnered;
    const auto before = FaceVertices(*cube->faces[1]);

    // The edges of the flipped object are built anew, so edge pointers taken before this call must
    // not be used afterwards. The checks below look the edges up again by their vertices.
    model.FlipFaces(true);

    EXPECT_EQ(model.facesFlipped, 1);
    ASSERT_EQ(cube->edges.size(), 12u);
    EXPECT_EQ(EdgeBetween(*cube, 0, 1)->designation, 1u);
    EXPECT_EQ(EdgeBetween(*cube, 2, 6)->designation, 2u);
    int designated = 0;
    for (const auto& e : cube->edges) {
        // The total catches a designation that landed on a wrong edge in addition to the two
        // expected ones.
        designated += e->designation != 0;
        EXPECT_EQ(e->splitMark, 0);
        EXPECT_EQ(e->weight, 0.0);
        EXPECT_EQ(e->partner, nullptr);
        EXPECT_NEAR(e->foldAngle, 90.0, 1e-9);
        EXPECT_EQ(e->mountain, 0);  // seen from the new outside, a cube folds in
    }
    EXPECT_EQ(designated, 2);
    EXPECT_EQ(outside->partner, nullptr);  // the link to the old edge is gone
    // The top face now runs the other way round and faces in.
    const ModelFace& top = *cube->faces[1];
    EXPECT_NEAR(top.normal[2], -1.0, 1e-12);
    auto after = FaceVertices(top);
    // Reversing the new order and turning it to the old first vertex gives the old list only if
    // the same cycle now runs backwards. The first corner itself may differ after the flip.
    std::reverse(after.begin(), after.end());
    std::rotate(after.begin(), std::find(after.begin(), after.end(), before[0]), after.end());
    EXPECT_EQ(after, before);
    ExpectSoundTopology(*cube);
    EXPECT_TRUE(InvariantsHold(doc));
    // The object skipped by visible-only kept its faces.
    EXPECT_NEAR(other->faces[1]->normal[2], 1.0, 1e-12);

    // Without the visible-only limit both cubes are flipped. facesFlipped toggles back to 0, while
    // the other cube is turned for the first time and now faces inwards.
    model.FlipFaces(false);
    EXPECT_EQ(model.facesFlipped, 0);
    EXPECT_NEAR(other->faces[1]->normal[2], -1.0, 1e-12);
}

TEST(TopologyTest, MirrorKeepsFacesOutward) {
    for (char axis : {'x', 'y', 'z'}) {
        Model3D model;
        ModelObject* cube = AddMesh(model, Cube());
        BuildTopology(model);
        // Computed before the mirror and read after it without a new call, so Mirror must carry
        // the centres along.
        for (auto& f : cube->faces) f->ComputeCenter();
        model.Mirror(axis);
        const int m = axis - 'x';
        // The mirror plane passes through the origin and not through the middle of the model, so
        // the range [0, 2] becomes [-2, 0].
        EXPECT_EQ(cube->vertices[6]->pos[m], -2.0);
        EXPECT_EQ(model.minCorner[m], -2.0);
        EXPECT_EQ(model.maxCorner[m], 0.0);
        ASSERT_EQ(cube->edges.size(), 12u);
        for (const auto& e : cube->edges) {
            EXPECT_NEAR(e->foldAngle, 90.0, 1e-9);
            // A mirror alone would reverse the winding and turn the cube inside out. The folds
            // stay mountains only if the corner order is reversed along with the positions.
            EXPECT_EQ(e->mountain, 1) << axis;
        }
        for (const auto& f : cube->faces) {
            // n points at the live normal. The value Mirror left is therefore copied into expected
            // before ComputeNormal overwrites it, and the two are compared afterwards.
            const double* n = f->normal;
            double expected[3];
            std::copy(n, n + 3, expected);
            f->ComputeNormal();  // the normal the mirrored corners give
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], expected[k], 1e-12) << axis;
            double outward = 0;
            for (int k = 0; k < 3; ++k) outward += n[k] * (f->center[k] - model.center[k]);
            EXPECT_NEAR(outward, 1.0, 1e-12) << axis;
        }
        ExpectSoundTopology(*cube);
    }
}

// A mirror or a flip of the model changes its lighting (normals, fold
// kinds, where the vertices lie against the light): the corner shades are
// those a fresh computation gives.
TEST(TopologyTest, MirrorAndFlipRecomputeTheShades) {
    using Shades = std::vector<std::array<float, 3>>;
    const struct {
        const char* name;
        std::function<void(Model3D&)> change;
    } rows[] = {
        {"mirror x", [](Model3D& m) { m.Mirror('x'); }},
        {"mirror y", [](Model3D& m) { m.Mirror('y'); }},
        {"mirror z", [](Model3D& m) { m.Mirror('z'); }},
        {"flip faces", [](Model3D& m) { m.FlipFaces(false); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Model3D model;
        ModelObject* cube = AddMesh(model, Cube());
        BuildTopology(model);
        for (auto& f : cube->faces) f->ComputeCenter();
        model.ComputeCornerShades();
        // Saved so that the last check can show that the change really altered the shades. Without
        // it a row where nothing happens would pass.
        const Shades before = builders::CornerShades(model);
        row.change(model);
        // Must be read before the next ComputeCornerShades, because it holds the shades the change
        // itself left on the model.
        const Shades after = builders::CornerShades(model);
        model.ComputeCornerShades();
        EXPECT_EQ(after, builders::CornerShades(model));
        EXPECT_NE(after, before);
    }
}

TEST(TopologyTest, RebuildVertexCornerListsIsExact) {
    Model3D model;
    ModelObject* cube = AddMesh(model, Cube());
    // Face 3 does not touch vertex 0, so the rebuild has to empty the lists first. Appending alone
    // would leave four entries here.
    cube->vertices[0]->corners.push_back(cube->faces[3]->corners[0].get());  // stale entry
    model.RebuildVertexCornerLists();
    for (const auto& v : cube->vertices) {
        ASSERT_EQ(v->corners.size(), 3u);
        for (const ModelHalfEdge* c : v->corners) EXPECT_EQ(c->vertex, v.get());
    }
    // Faces in list order, corners in face order.
    EXPECT_EQ(cube->vertices[0]->corners[0]->face, cube->faces[0].get());
    // Vertex 0 belongs to faces 0, 2 and 5, so its third entry comes from face 5.
    EXPECT_EQ(cube->vertices[0]->corners[2]->face, cube->faces[5].get());
}

// Square a(0) b(1) c(2) d(3) in one part as triangles T1 (a, b, c) and
// T2 (a, c, d), joined along a-c.
struct JoinedSquare {
    // The corners below point into this model, so they are valid only while the struct lives.
    Model3D model;
    ModelObject* obj;
    ModelHalfEdge* t1[3];  // a->b, b->c, c->a
    ModelHalfEdge* t2[3];  // a->c, c->d, d->a

    JoinedSquare() {
        obj =
            AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}});
        for (int i = 0; i < 3; ++i) {
            t1[i] = obj->faces[0]->corners[i].get();
            t2[i] = obj->faces[1]->corners[i].get();
        }
        // A join has to be set on both sides. t1[2] runs c -> a and t2[0] runs a -> c along the
        // diagonal, which leaves the outline a -> b -> c -> d.
        t1[2]->joinedTwin = t2[0];
        t2[0]->joinedTwin = t1[2];
    }
};

TEST(TopologyTest, OutlineCornerWalks) {
    JoinedSquare s;
    EXPECT_EQ(s.t1[0]->GetNextOutlineCorner(), s.t1[1]);
    // The next side after b -> c is c -> a, which is joined. The walk crosses to its twin a -> c
    // and takes the side after that, c -> d.
    EXPECT_EQ(s.t1[1]->GetNextOutlineCorner(), s.t2[1]);  // across the join at c
    EXPECT_EQ(s.t2[2]->GetNextOutlineCorner(), s.t1[0]);  // across the join at a
    EXPECT_EQ(s.t2[1]->GetPrevOutlineCorner(), s.t1[1]);
    EXPECT_EQ(s.t1[0]->GetPrevOutlineCorner(), s.t2[2]);
    // A joined side is not part of the outline, so a walk that starts on one has no answer and
    // gives null.
    EXPECT_EQ(s.t1[2]->GetNextOutlineCorner(), nullptr);  // a joined side
    EXPECT_EQ(s.t2[0]->GetPrevOutlineCorner(), nullptr);

    // Every side round b joined: the walk comes back to its start.
    JoinedSquare closed;
    closed.t1[1]->joinedTwin = closed.t1[2];
    // From a -> b the next side b -> c is joined to c -> a, and the side after that is a -> b
    // itself. With no other outline side found, the result is null.
    EXPECT_EQ(closed.t1[0]->GetNextOutlineCorner(), nullptr);
}

TEST(TopologyTest, OutlineWalkEndsOnACorruptJoinLoop) {
    // Joins read from a file that form a loop missing the start corner.
    JoinedSquare s;
    s.t1[1]->joinedTwin = s.t2[2];  // b->c "joined" to d->a, whose next is a->c
    s.t2[0]->joinedTwin = s.t2[1];  // a->c to c->d, whose next is d->a
    s.t2[2]->joinedTwin = s.t2[1];  // d->a to c->d: d->a, d->a, ... forever
    // The walk circles between t2[1] and t2[2] and never meets t1[0]. Comparing with the start
    // corner is not enough to end it, so it needs another limit.
    EXPECT_EQ(s.t1[0]->GetNextOutlineCorner(), nullptr);
    // Backwards from a->b: c->a, joined to a->c, whose prev d->a is "joined"
    // to a->c again.
    JoinedSquare t;
    t.t2[2]->joinedTwin = t.t2[0];
    EXPECT_EQ(t.t1[0]->GetPrevOutlineCorner(), nullptr);
}

TEST(TopologyTest, ReplaceInEdgeMovesEveryLink) {
    Model3D model;
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {{0, 1, 2}, {1, 0, 3}}});
    obj->BuildEdges();
    ModelHalfEdge* old = obj->faces[0]->corners[0].get();
    // Texture coordinates the new corner does not have yet, to show that the replacement takes
    // them over with the links.
    old->u = 0.3;
    old->v = 0.7;
    ModelEdge* edge = old->edge;
    ModelHalfEdge* twin = old->twin;
    // A face of its own for the replacement corner, which has no edge or twin until the call
    // below.
    ModelFace* spare = obj->AddFace();
    ModelHalfEdge* fresh = spare->AddCorner(old->vertex);
    ModelHalfEdge::ReplaceInEdge(old, fresh);
    EXPECT_EQ(fresh->edge, edge);
    EXPECT_EQ(fresh->twin, twin);
    EXPECT_EQ(twin->twin, fresh);
    EXPECT_TRUE(edge->a == fresh || edge->b == fresh);
    // The edge must hold the new corner in place of the old one. Keeping both would give the side
    // two corners running the same way.
    EXPECT_FALSE(edge->a == old || edge->b == old);
    EXPECT_EQ(fresh->u, 0.3);
    EXPECT_EQ(fresh->v, 0.7);
}

// A unit square of two triangles (0, 1, 2) and (0, 2, 3) with a neighbour
// triangle on each outer side.
Mesh SquareWithNeighbours() {
    // Points 0 to 3 are the square and 4 to 7 the tips of the neighbours. Each neighbour runs
    // along its square side backwards, (1, 0, 4) against 0 -> 1, so the sides pair. The 18 sides
    // with 5 shared make 13 edges.
    return {{{0, 0, 0},
             {1, 0, 0},
             {1, 1, 0},
             {0, 1, 0},
             {0.5, -1, 0},
             {2, 0.5, 0},
             {0.5, 2, 0},
             {-1, 0.5, 0}},
            {{0, 1, 2}, {0, 2, 3}, {1, 0, 4}, {2, 1, 5}, {3, 2, 6}, {0, 3, 7}}};
}

TEST(TopologyTest, MergeFacesAcrossEdgeMakesOneQuad) {
    PMdoc doc;
    Model3D& model = doc.NewModel();
    ModelObject* obj = AddMesh(model, SquareWithNeighbours());
    BuildTopology(model);
    ModelEdge* diagonal = const_cast<ModelEdge*>(EdgeBetween(*obj, 0, 2));
    ASSERT_NE(diagonal, nullptr);
    ModelObject* mirror = AddMesh(model, SquareWithNeighbours());
    mirror->BuildEdges();
    mirror->RebuildVertexCornerLists();
    // The diagonal does not point back, so the merge cannot find this link through
    // diagonal->partner and still has to clear it before the edge goes away.
    mirror->edges[0]->partner = diagonal;  // a one-way link to the doomed edge
    const size_t edgesBefore = obj->edges.size();

    // On success the edge is deleted, so diagonal dangles from here on and the side is looked up
    // by its vertices instead.
    ASSERT_TRUE(obj->MergeFacesAcrossEdge(diagonal));

    EXPECT_EQ(obj->edges.size(), edgesBefore - 1);
    EXPECT_EQ(EdgeBetween(*obj, 0, 2), nullptr);
    EXPECT_EQ(mirror->edges[0]->partner, nullptr);
    // Two of the six triangles go and one quad is appended at the end: 6 - 2 + 1 = 5.
    ASSERT_EQ(obj->faces.size(), 5u);
    const ModelFace& quad = *obj->faces.back();
    ASSERT_EQ(quad.corners.size(), 4u);
    EXPECT_EQ(quad.material, -1);
    EXPECT_DOUBLE_EQ(quad.center[0], 0.5);
    EXPECT_DOUBLE_EQ(quad.center[1], 0.5);
    EXPECT_NEAR(quad.normal[2], 1.0, 1e-12);
    // The quad runs 0 -> 1 -> 2 -> 3 (from some corner) like the triangles.
    for (const auto& c : quad.corners) {
        const auto* i = c->vertex;
        const auto* j = c->next->vertex;
        // The start corner of the quad is left open, so each side is translated to vertex numbers
        // and checked for a step from a to a + 1, with 3 leading back to 0.
        int a = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
            if (obj->vertices[k].get() == i) a = k;
            if (obj->vertices[k].get() == j) b = k;
        }
        EXPECT_EQ(b, (a + 1) % 4);
        ASSERT_NE(c->twin, nullptr);
        EXPECT_EQ(c->twin->twin, c.get());
        EXPECT_EQ(c->twin->edge, c->edge);
    }
    ExpectSoundTopology(*obj);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST(TopologyTest, MergeFacesAcrossEdgeLeavesOtherFacesAlone) {
    Model3D model;
    // Two quads sharing a side: not a diagonal of a split quad.
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                        {{0, 1, 2, 3}, {1, 4, 5, 2}}});
    BuildTopology(model);
    ModelEdge* shared = const_cast<ModelEdge*>(EdgeBetween(*obj, 1, 2));
    // Only an edge between two triangles can be the diagonal of a split quad. The refusal must
    // leave faces and edges as they were: 8 sides with one shared, so 7 edges.
    EXPECT_FALSE(obj->MergeFacesAcrossEdge(shared));
    EXPECT_EQ(obj->faces.size(), 2u);
    EXPECT_EQ(obj->edges.size(), 7u);
    ExpectSoundTopology(*obj);
    // A boundary side cannot merge either.
    EXPECT_FALSE(obj->MergeFacesAcrossEdge(const_cast<ModelEdge*>(EdgeBetween(*obj, 0, 1))));
}

// ------------------------------------------------------------ 6KS line records

class LineRecordTest : public testing::Test {
  protected:
    // The records live in one list shared by the whole program and hold object pointers. Clearing
    // it before and after each test keeps a record from outliving its model.
    void SetUp() override { ClearLineRecords(); }
    void TearDown() override { ClearLineRecords(); }

    // Stores the end points as coordinates, not as vertices, so ApplyLineRecords has to find the
    // edge by position. That is what lets the tests shift the points slightly.
    static void AddRecord(ModelObject* obj, const double* a, const double* b, int kind,
                          bool diagonal) {
        Edge6KS rec;
        rec.kind = kind;
        rec.diagonal = diagonal ? 1 : 0;
        rec.object = obj;
        std::copy(a, a + 3, rec.pointA);
        std::copy(b, b + 3, rec.pointB);
        LineRecords().push_back(rec);
    }
    // Takes the current positions of two vertices. Moving the vertices later does not change the
    // record.
    static void AddRecord(ModelObject* obj, int i, int j, int kind, bool diagonal) {
        AddRecord(obj, obj->vertices[i]->pos, obj->vertices[j]->pos, kind, diagonal);
    }
};

TEST_F(LineRecordTest, CutRecordsMarkTheirEdge) {
    struct Case {
        const char* name;
        int kind;
        double offset;  // added to the x of both end points
        bool reversed;
        bool foreignObject;
        bool marks;
    };
    // The tolerance lies between 5e-6 and 2e-5. Kinds from 2 up mark a cut, and the order of the
    // two end points does not matter.
    const Case cases[] = {
        {"cut", 2, 0, false, false, true},
        {"reversed end points", 3, 0, true, false, true},
        {"within tolerance", 2, 5e-6, false, false, true},
        {"beyond tolerance", 2, 2e-5, false, false, false},
        {"kind below 2", 1, 0, false, false, false},
        {"object of another model", 2, 0, false, true, false},
    };
    for (const Case& c : cases) {
        Model3D model, elsewhere;
        ModelObject* cube = AddMesh(model, Cube());
        ModelObject* stranger = AddMesh(elsewhere, Cube());
        BuildTopology(model);
        double a[3], b[3];
        std::copy(cube->vertices[c.reversed ? 5 : 4]->pos,
                  cube->vertices[c.reversed ? 5 : 4]->pos + 3, a);
        std::copy(cube->vertices[c.reversed ? 4 : 5]->pos,
                  cube->vertices[c.reversed ? 4 : 5]->pos + 3, b);
        // a and b are copies, so the offset moves the record and not the cube.
        a[0] += c.offset;
        b[0] += c.offset;
        // The stranger is an identical cube at the same place, so in that row only the object
        // pointer can keep the record from marking the edge.
        AddRecord(c.foreignObject ? stranger : cube, a, b, c.kind, false);

        ApplyLineRecords(&model);

        EXPECT_EQ(EdgeBetween(*cube, 4, 5)->designation, c.marks ? 1u : 0u) << c.name;
        int marked = 0;
        // Exactly one mark in all, so a record that also hits a neighbouring edge fails even if
        // edge 4-5 is right.
        for (const auto& e : cube->edges) marked += e->designation != 0;
        EXPECT_EQ(marked, c.marks ? 1 : 0) << c.name;
        // The list is emptied in every row, also when the record matched nothing, so no record is
        // applied again to the next model.
        EXPECT_TRUE(LineRecords().empty()) << c.name;
    }
}

TEST_F(LineRecordTest, DiagonalRecordMergesTwoTriangles) {
    PMdoc doc;
    Model3D& model = doc.NewModel();
    ModelObject* obj = AddMesh(model, SquareWithNeighbours());
    // The quad takes the material of this triangle. Corner a of a pair is the later one, so for
    // the diagonal it belongs to face 1 and not to face 0.
    obj->faces[1]->material = 4;  // the face of the edge's corner A
    BuildTopology(model);
    // The end points are given in reverse, 2 to 0, and still name the diagonal. The merge removes
    // it from the 13 edges, which leaves 12.
    AddRecord(obj, 2, 0, 0, true);
    ApplyLineRecords(&model);
    ASSERT_EQ(obj->faces.size(), 5u);
    EXPECT_EQ(obj->faces.back()->corners.size(), 4u);
    EXPECT_EQ(obj->faces.back()->material, 4);
    EXPECT_EQ(EdgeBetween(*obj, 0, 2), nullptr);
    EXPECT_EQ(obj->edges.size(), 12u);
    ExpectSoundTopology(*obj);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(LineRecordTest, DiagonalPassesOverASingleSide) {
    // Side 0-1 carries a boundary edge (listed first here) and a pair.
    PMdoc doc;
    Model3D& model = doc.NewModel();
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}},
                        {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}});
    testing::internal::CaptureStdout();
    BuildTopology(model);
    testing::internal::GetCapturedStdout();
    // Finds the boundary edge of the third triangle on side 0-1: no second corner, face 2,
    // starting at vertex 0.
    auto single = std::find_if(obj->edges.begin(), obj->edges.end(), [&](const auto& e) {
        return !e->b && e->a->face == obj->faces[2].get() && e->a->vertex == obj->vertices[0].get();
    });
    ASSERT_NE(single, obj->edges.end());
    // Moves that edge to the front and keeps the order of the others. A search that took the first
    // edge with matching end points would now pick one that has nothing to merge with and give up.
    std::rotate(obj->edges.begin(), single, single + 1);
    AddRecord(obj, 0, 1, 0, true);
    ApplyLineRecords(&model);
    // The paired triangles go and the quad is appended behind the remaining one: 3 - 2 + 1 = 2
    // faces. The 8 edges lose the merged one, which leaves 7.
    ASSERT_EQ(obj->faces.size(), 2u);
    EXPECT_EQ(obj->faces[0]->corners.size(), 3u);  // the third triangle stays
    EXPECT_EQ(obj->faces[1]->corners.size(), 4u);
    EXPECT_EQ(obj->edges.size(), 7u);
    ExpectSoundTopology(*obj);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(LineRecordTest, DiagonalBetweenQuadsIsSkipped) {
    Model3D model;
    ModelObject* obj =
        AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                        {{0, 1, 2, 3}, {1, 4, 5, 2}}});
    BuildTopology(model);
    // This side lies between two quads, so MergeFacesAcrossEdge refuses it. ApplyLineRecords must
    // then go on to the next record and not stop.
    AddRecord(obj, 1, 2, 0, true);
    AddRecord(obj, 0, 3, 2, false);  // a later cut record still applies
    ApplyLineRecords(&model);
    EXPECT_EQ(obj->faces.size(), 2u);
    EXPECT_EQ(obj->edges.size(), 7u);
    EXPECT_EQ(EdgeBetween(*obj, 0, 3)->designation, 1u);
    ExpectSoundTopology(*obj);
    EXPECT_TRUE(LineRecords().empty());
}

// ------------------------------------------------------------ texture from development

TEST(TopologyTest, TextureCoordsFromDevelopment) {
    fakes::PlatformGuard guard;
    for (bool keepAspect : {false, true}) {
        PMdoc doc;
        Model3D& model = doc.NewModel();
        ModelObject* obj =
            AddMesh(model, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 3, 1}}});
        ModelFace* placed = obj->faces[0].get();
        ModelFace* unplaced = obj->faces[1].get();
        unplaced->material = 3;
        // A planted value that must survive both calls, since this face never gets a place on the
        // sheet.
        unplaced->corners[0]->u = 0.5;
        // No development yet: nothing changes.
        SetTextureCoordsFromDevelopment(model, doc.development.get(), keepAspect);
        EXPECT_EQ(unplaced->material, 3);

        auto fig = std::make_unique<DevFigure>(&doc);
        // Origin (5, 10), width 100 and height 50. The unequal sides make the two aspect settings
        // give different v values.
        fig->extent = {5, 10, 100, 50};
        fig->parts.push_back(std::make_unique<TKpart>(fig.get(), obj));
        TKpart* part = fig->parts.back().get();
        part->bounds.x = 15;
        part->bounds.y = 20;
        part->faces.push_back(placed);
        // The link is needed both ways: the part lists the face, and the face leads to the part
        // whose box origin is added to its local positions.
        placed->part = part;
        placed->corners[1]->pos2d[0] = 30;
        placed->corners[1]->pos2d[1] = 15;
        doc.development = std::move(fig);

        SetTextureCoordsFromDevelopment(model, doc.development.get(), keepAspect);
        // Keeping the aspect divides both directions by the larger extent, 100. Otherwise v is
        // divided by the height, 50.
        const double d2 = keepAspect ? 100 : 50;
        // Corner 0 sits at the part origin: u = (15 - 5) / 100 = 0.1, and v = (20 - 10) / d2,
        // which is 0.2 or 0.1. Corner 1 adds its local (30, 15): u = 40 / 100 = 0.4, and v = 25 /
        // d2, which is 0.5 or 0.25.
        EXPECT_DOUBLE_EQ(placed->corners[0]->u, 0.1);
        EXPECT_DOUBLE_EQ(placed->corners[0]->v, 10 / d2);
        EXPECT_DOUBLE_EQ(placed->corners[1]->u, 0.4);
        EXPECT_DOUBLE_EQ(placed->corners[1]->v, 25 / d2);
        EXPECT_EQ(placed->material, 0);
        // The material is set to 0 for faces without a part too, although their texture
        // coordinates stay as they were.
        EXPECT_EQ(unplaced->material, 0);
        EXPECT_EQ(unplaced->corners[0]->u, 0.5);  // no part, no place to read
        placed->part = nullptr;
    }
}

}  // namespace
