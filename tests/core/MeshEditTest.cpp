// Mesh edits before unfolding: quad and edge split, subdivision of marked
// chains with smoothing, edge flip and edge collapse; the model's links stay
// sound in every object and a model undo entry brings the model back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "core/edit/MeshEdit.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/ModelBuilders.h"

namespace {

// A box with a pyramid roof (five quads, four roof triangles) at x in [1, 2],
// and its mirror image across x = 0 as a second object.
void AddHouse(Model3D& model, double sign) {
    ModelObject* obj = model.AddObject();
    ModelVertex* v[9];
    // The bits of i pick the box corner: bit 0 gives x, bit 1 gives y and bit 2 gives z, so i = 5
    // lands at (2, 0, 1) for sign 1. The apex then sits over the middle of the box.
    for (int i = 0; i < 8; ++i) v[i] = obj->AddVertex(sign * (1 + (i & 1)), i >> 1 & 1, i >> 2);
    v[8] = obj->AddVertex(sign * 1.5, 1.6, 0.5);
    // The y = 1 side has no quad of its own. The four triangles around vertex 8 close the box
    // there, which gives each house 9 faces and 16 edges.
    const std::vector<std::vector<int>> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                 {0, 4, 6, 2}, {1, 3, 7, 5}, {2, 6, 8},
                                                 {6, 7, 8},    {7, 3, 8},    {3, 2, 8}};
    for (const auto& f : faces) {
        ModelFace* face = obj->AddFace();
        // Negating x turns every face inside out, so the mirrored house walks its corners
        // backwards to keep the same facing as the first one.
        if (sign > 0)
            for (int i : f) face->AddCorner(v[i]);
        else
            for (auto it = f.rbegin(); it != f.rend(); ++it) face->AddCorner(v[*it]);
    }
}

std::unique_ptr<PMdoc> MakeTwoHouses() {
    auto doc = std::make_unique<PMdoc>();
    Model3D& m = doc->NewModel();
    AddHouse(m, 1);
    AddHouse(m, -1);
    // AddHouse makes only vertices, faces and corners. The partner search compares edges, so it
    // has to come after the two calls that prepare the model.
    doc->CleanUpModel(false);
    doc->PrepareModel();
    FindMirrorPartnerEdges(doc->model.get());
    // Distinct texture coordinates on every corner.
    int k = 0;
    // Only u makes the corners distinct, since k counts on across both houses; v repeats for
    // vertices of equal height. A test can therefore tell from u which corner a value came from.
    for (auto& obj : doc->model->objects)
        for (auto& f : obj->faces)
            for (auto& c : f->corners) {
                c->u = 0.01 * k++;
                c->v = 0.5 * c->vertex->pos[1];
            }
    return doc;
}

// Finds the edge between two positions, in either direction, or returns null. The comparison is
// exact, so callers must pass coordinates that the builders store without rounding differences,
// such as the same literals or halves. Several callers use the result without a check, so a wrong
// position there crashes instead of failing an expectation.
ModelEdge* FindEdge(ModelObject& obj, const std::vector<double>& p, const std::vector<double>& q) {
    auto at = [](const ModelVertex* v, const std::vector<double>& x) {
        return v->pos[0] == x[0] && v->pos[1] == x[1] && v->pos[2] == x[2];
    };
    for (auto& e : obj.edges)
        if ((at(e->v1, p) && at(e->v2, q)) || (at(e->v1, q) && at(e->v2, p))) return e.get();
    return nullptr;
}

// Everything of the model an undo must bring back, as text.
std::string Fingerprint(const Model3D& m) {
    // Pointers are written as names built from list positions, such as "v0.3" for the fourth
    // vertex of the first object. Texts can then be compared when the elements live at other
    // addresses, after an undo or between two documents. Reordering a list changes the text as
    // well.
    std::map<const void*, std::string> name;
    for (size_t o = 0; o < m.objects.size(); ++o) {
        const ModelObject& obj = *m.objects[o];
        for (size_t i = 0; i < obj.vertices.size(); ++i)
            name[obj.vertices[i].get()] = "v" + std::to_string(o) + "." + std::to_string(i);
        for (size_t i = 0; i < obj.faces.size(); ++i)
            for (size_t j = 0; j < obj.faces[i]->corners.size(); ++j)
                name[obj.faces[i]->corners[j].get()] =
                    "c" + std::to_string(o) + "." + std::to_string(i) + "." + std::to_string(j);
        for (size_t i = 0; i < obj.edges.size(); ++i)
            name[obj.edges[i].get()] = "e" + std::to_string(o) + "." + std::to_string(i);
    }
    // Null gets a name of its own. A link to an element that is not in the model finds no entry
    // and prints as an empty name, so a dangling link differs from a missing one.
    name[nullptr] = "-";
    std::ostringstream s;
    // Seventeen significant digits are enough to tell any two doubles apart, so equal text means
    // equal values and not merely close ones.
    s.precision(17);
    for (const auto& obj : m.objects) {
        for (const auto& v : obj->vertices) {
            s << name[v.get()] << " " << v->pos[0] << " " << v->pos[1] << " " << v->pos[2] << ":";
            // The corners are written in list order, so a vertex whose corner list holds the same
            // corners in another order gives a different text.
            for (const ModelHalfEdge* c : v->corners) s << " " << name[c];
            s << "\n";
        }
        for (const auto& f : obj->faces) {
            s << "f" << f->material << " " << f->normal[0] << " " << f->normal[1] << " "
              << f->normal[2] << ":";
            for (const auto& c : f->corners)
                s << " " << name[c->vertex] << "/" << c->u << "/" << c->v << "/" << name[c->twin]
                  << "/" << name[c->edge];
            s << "\n";
        }
        for (const auto& e : obj->edges)
            s << name[e.get()] << " " << name[e->a] << " " << name[e->b] << " " << name[e->v1]
              << " " << name[e->v2] << " d" << e->designation << " s" << int(e->splitMark) << " p"
              << name[e->partner] << " " << e->length << " " << e->foldAngle << "\n";
    }
    return s.str();
}

// Counts edges that have a partner, so a mutual pair counts twice.
size_t Partners(const Model3D& m) {
    size_t n = 0;
    for (const auto& obj : m.objects)
        for (const auto& e : obj->edges) n += e->partner != nullptr;
    return n;
}

// ---------------------------------------------------------------- two objects

struct Op {
    const char* name;
    // The code handed to RunShapeOperation: 1 flips an edge, 2 collapses one, 3 splits one and 4
    // splits a quad.
    int operation;
};

class TwoObjectEdit : public ::testing::TestWithParam<Op> {};

TEST_P(TwoObjectEdit, KeepsTheLinksAndUndoRestoresTheModel) {
    auto doc = MakeTwoHouses();
    ASSERT_TRUE(InvariantsHold(*doc));
    // The two houses have 32 edges together. Without a good number of partners the checks on
    // partner links further down would pass on an empty case.
    ASSERT_GT(Partners(*doc->model), 20u);
    // The undo entry must be pushed before the edit, and the fingerprint is taken from the same
    // unedited state that the entry holds.
    doc->PushUndoModel();
    const std::string before = Fingerprint(*doc->model);
    ModelObject& obj = *doc->model->objects[0];
    const size_t faces = obj.faces.size();

    ModelFace* face = nullptr;
    ModelEdge* edge = nullptr;
    // Operations 1 to 3 act on an edge and 4 on a face; the argument that is not used stays null.
    switch (GetParam().operation) {
        case 1:
        case 2:
            edge = FindEdge(obj, {2, 1, 1}, {1.5, 1.6, 0.5});  // between two roof triangles
            break;
        case 3:
            edge = FindEdge(obj, {1, 0, 0}, {2, 0, 0});  // between two quads
            break;
        case 4:
            face = obj.faces[0].get();
            break;
    }
    ASSERT_TRUE(face || edge);
    ASSERT_TRUE(RunShapeOperation(*doc, GetParam().operation, face, edge));
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_NE(Fingerprint(*doc->model), before);
    switch (GetParam().operation) {
        // Starting from 9 faces, the flip leaves 9, the collapse of an edge between two triangles
        // leaves 7, the edge split gives 13 and the quad split 10.
        case 1: EXPECT_EQ(obj.faces.size(), faces); break;
        case 2: EXPECT_EQ(obj.faces.size(), faces - 2); break;
        case 3: EXPECT_EQ(obj.faces.size(), faces + 4); break;  // two quads split, then two more
        case 4: EXPECT_EQ(obj.faces.size(), faces + 1); break;
    }
    if (GetParam().operation == 2) {
        // The collapsed object keeps no partner, and no other object names one
        // of its edges.
        for (const auto& e : obj.edges) EXPECT_EQ(e->partner, nullptr);
        // Edges of the second house may have lost their partner or kept one elsewhere; what must
        // not remain is a link into the collapsed object, whose edges may be gone.
        for (const auto& e : doc->model->objects[1]->edges)
            if (e->partner) {
                EXPECT_NE(e->partner->a->face->object, &obj);
            }
    }
    // From here on the model is reached through doc again and not through obj, face or edge, which
    // were taken before the undo.
    doc->UndoModel();
    EXPECT_EQ(Fingerprint(*doc->model), before);
    EXPECT_TRUE(InvariantsHold(*doc));
}

// The last argument turns each Op's name into the test name's suffix. Googletest accepts only
// letters, digits and underscores there, so a new entry needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(Ops, TwoObjectEdit,
                         ::testing::Values(Op{"Flip", 1}, Op{"Collapse", 2}, Op{"EdgeSplit", 3},
                                           Op{"QuadSplit", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshEditCommands, NothingRunsWhileADevelopmentExists) {
    auto doc = builders::MakeCube();
    ASSERT_TRUE(builders::Unfold(*doc));
    // Taken after unfolding, so that whatever unfolding itself changes in the model does not count
    // against the refused commands.
    const std::string before = Fingerprint(*doc->model);
    ModelObject& obj = *doc->model->objects[0];
    // Both calls pass the kind of target their operation takes, so the refusal cannot be put down
    // to a missing face or edge.
    EXPECT_FALSE(RunShapeOperation(*doc, 4, obj.faces[0].get(), nullptr));
    EXPECT_FALSE(RunShapeOperation(*doc, 3, nullptr, obj.edges[0].get()));
    EXPECT_FALSE(RunEdgeSubdivision(*doc));
    EXPECT_EQ(Fingerprint(*doc->model), before);
}

TEST(MeshEditSubdivision, SubdividingOneObjectLeavesNoPartnerIntoIt) {
    auto doc = MakeTwoHouses();
    ModelObject& obj = *doc->model->objects[0];
    // The two marked edges meet at (2, 1, 0), so they form a chain. A marked edge on its own would
    // not be split.
    FindEdge(obj, {1, 1, 0}, {2, 1, 0})->splitMark = 1;
    FindEdge(obj, {2, 1, 0}, {2, 1, 1})->splitMark = 1;
    doc->model->objects[1]->visible = 0;
    // The settings are one shared object that outlives each test. Resetting them keeps limits set
    // by another test from deciding the result here.
    edgeSubdivSettings() = {};
    SubdivideAllEdges(doc->model.get());
    EXPECT_TRUE(InvariantsHold(*doc));
    for (const auto& e : obj.edges) EXPECT_EQ(e->partner, nullptr);
    // The second house has no marked edge, yet its partner links must go too, because they would
    // point at edges of the subdivided object.
    for (const auto& e : doc->model->objects[1]->edges) EXPECT_EQ(e->partner, nullptr);
}

// ---------------------------------------------------------------- flip

TEST(MeshEditFlip, KeepsDesignationAndMarkAndMovesTextureCoordinatesByTheRules) {
    auto doc = MakeTwoHouses();
    ModelObject& obj = *doc->model->objects[0];
    ModelEdge* e = FindEdge(obj, {2, 1, 1}, {1.5, 1.6, 0.5});
    ASSERT_TRUE(e);
    e->designation = 2;
    e->splitMark = 1;
    ModelEdge* partner = e->partner;
    // Side A runs from p to q with r as its third corner, and s is the corner of side B's triangle
    // opposite the edge. All of this is read before the flip, which changes what a and b refer to.
    ModelHalfEdge* a = e->a;
    ModelHalfEdge* b = e->b;
    ModelFace* fa = a->face;
    ModelFace* fb = b->face;
    ModelVertex* p = a->vertex;
    ModelVertex* q = a->next->vertex;
    ModelVertex* r = a->prev->vertex;
    ModelVertex* s = b->prev->vertex;
    // Also checks membership: a triangle without a corner at the vertex fails the test, so the
    // comparisons below prove which vertices each face has after the flip.
    auto uvAt = [](ModelFace* f, ModelVertex* v) {
        for (auto& c : f->corners)
            if (c->vertex == v) return std::make_pair(c->u, c->v);
        ADD_FAILURE() << "no corner at the vertex";
        return std::make_pair(0.0, 0.0);
    };
    const auto faP = uvAt(fa, p), faQ = uvAt(fa, q), faR = uvAt(fa, r), fbS = uvAt(fb, s);

    FlipEdge(&obj, e);
    EXPECT_TRUE(InvariantsHold(*doc));
    // The flip reuses the same edge and the same two corners. The edge now runs from r to s, with
    // q left in side A's triangle and p in side B's.
    EXPECT_EQ(e->a, a);
    EXPECT_EQ(a->vertex, r);
    EXPECT_EQ(b->vertex, s);
    EXPECT_EQ(e->v1, r);
    EXPECT_EQ(e->v2, s);
    EXPECT_EQ(e->designation, 2u);
    EXPECT_EQ(e->splitMark, 1);
    EXPECT_EQ(e->partner, partner);
    EXPECT_EQ(uvAt(fa, r), faR);
    EXPECT_EQ(uvAt(fa, q), faQ);
    // Side B's triangle had its own coordinates at p before the flip, but takes those of side A.
    // At r and s both triangles take the value of the one face that had a corner there.
    EXPECT_EQ(uvAt(fb, p), faP);
    EXPECT_EQ(uvAt(fa, s), fbS);
    EXPECT_EQ(uvAt(fb, s), fbS);
    EXPECT_EQ(uvAt(fb, r), faR);
    // Flipping back restores the connectivity.
    FlipEdge(&obj, e);
    // The ends come back swapped. After the first flip side A runs from r to s with q as its third
    // corner, so the second flip starts it at q and side B at p.
    EXPECT_EQ(e->v1, q);
    EXPECT_EQ(e->v2, p);
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(MeshEditFlip, EdgesNotBetweenTwoTrianglesAreLeftAlone) {
    auto doc = MakeTwoHouses();
    ModelObject& obj = *doc->model->objects[0];
    const std::string before = Fingerprint(*doc->model);
    // Neither call reports anything, so the unchanged fingerprint is the only sign that the edge
    // was left alone.
    FlipEdge(&obj, FindEdge(obj, {1, 0, 0}, {2, 0, 0}));  // two quads
    FlipEdge(&obj, FindEdge(obj, {1, 1, 0}, {2, 1, 0}));  // quad and triangle
    EXPECT_EQ(Fingerprint(*doc->model), before);
}

// ---------------------------------------------------------------- collapse

TEST(MeshEditCollapse, TargetFollowsTheFixedEnd) {
    // An open 4 x 4 grid of unit cells in the x-z plane: the boundary
    // vertices are fixed.
    struct Case {
        const char* name;
        std::vector<double> p, q;
        // When set, another edge at p, the one to (3, 0, 2), is made a cut before the collapse.
        // That fixes p although it lies inside the grid.
        bool cutAtP;
        std::vector<double> target;
    };
    // With both ends free or both fixed, the vertex goes to the midpoint, as in 1 and 2 giving
    // 1.5. With one end fixed it goes to that end, so the outline or cut does not shift.
    const Case cases[] = {
        {"neither fixed", {1, 0, 1}, {2, 0, 1}, false, {1.5, 0, 1}},
        {"one end on the boundary", {1, 0, 0}, {1, 0, 1}, false, {1, 0, 0}},
        {"one end on a cut", {2, 0, 2}, {2, 0, 1}, true, {2, 0, 2}},
        {"both on the boundary", {0, 0, 0}, {1, 0, 0}, false, {0.5, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto doc = builders::MakeOpenGrid(4, 4);
        ModelObject& obj = *doc->model->objects[0];
        if (k.cutAtP) FindEdge(obj, k.p, {3, 0, 2})->designation = 1;
        ModelEdge* e = FindEdge(obj, k.p, k.q);
        ASSERT_TRUE(e);
        // The vertex at v1 survives the collapse and is moved to the target. It is fetched now, as
        // is the boundary flag below, because the edge itself is removed.
        ModelVertex* p = e->v1;
        const size_t faces = obj.faces.size(), edges = obj.edges.size(),
                     verts = obj.vertices.size();
        const bool boundary = e->b == nullptr;
        MergeEdgeVertices(e);
        EXPECT_TRUE(InvariantsHold(*doc));
        EXPECT_EQ(obj.vertices.size(), verts - 1);
        // An inner edge takes both its triangles along, and with them three edges: itself and one
        // from each pair of sides that fall together. A boundary edge has one triangle, so one
        // face and two edges go.
        EXPECT_EQ(obj.faces.size(), faces - (boundary ? 1 : 2));
        EXPECT_EQ(obj.edges.size(), edges - (boundary ? 2 : 3));
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p->pos[i], k.target[i]);
    }
}

TEST(MeshEditCollapse, TextureCoordinatesTakeTheSideOfTheirSeam) {
    auto doc = builders::MakeOpenGrid(4, 4);
    ModelObject& obj = *doc->model->objects[0];
    for (auto& f : obj.faces)
        for (auto& c : f->corners) {
            c->u = c->vertex->pos[0] * 0.25;
            c->v = c->vertex->pos[2] * 0.25;
        }
    ModelEdge* e = FindEdge(obj, {1, 0, 1}, {2, 0, 1});
    ModelVertex* p = e->a->vertex;
    // A texture seam along the edge: side B's face is shifted in u, and so
    // is one more corner at p.
    for (auto& c : e->b->face->corners) c->u += 1;
    ModelHalfEdge* odd = nullptr;
    // Looks for a corner at p outside both triangles of the edge, since those two vanish in the
    // collapse. Shifting it by the same unit gives it side B's coordinate at p.
    for (ModelHalfEdge* c : p->corners)
        if (c != e->a && c->face != e->b->face && c->face != e->a->face) odd = c;
    ASSERT_TRUE(odd);
    odd->u += 1;
    // The midpoints must be computed before the merge, which removes the corners they are read
    // from.
    const double midA = (e->a->u + e->a->next->u) / 2;
    const double midB = (e->b->u + e->b->next->u) / 2;
    MergeEdgeVertices(e);
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_DOUBLE_EQ(odd->u, midB);
    size_t others = 0;
    // The list now also holds the corners that were at the other end. The unshifted ones belong to
    // side A's piece of the texture and must all land on its midpoint.
    for (ModelHalfEdge* c : p->corners)
        if (c != odd) {
            EXPECT_DOUBLE_EQ(c->u, midA);
            ++others;
        }
    EXPECT_GE(others, 3u);
}

// ---------------------------------------------------------------- splits

TEST(MeshEditSplit, EdgeSplitOnTheBoundaryMakesOneTriangle) {
    auto doc = builders::MakeOpenGrid(3, 3);
    ModelObject& obj = *doc->model->objects[0];
    ModelEdge* e = FindEdge(obj, {1, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(e && !e->b);
    e->designation = 1;
    const size_t faces = obj.faces.size(), verts = obj.vertices.size();
    SplitEdgeInteractive(e);
    EXPECT_TRUE(InvariantsHold(*doc));
    // The only triangle at the edge becomes two, and the midpoint at x = 1.5 is the one new
    // vertex.
    EXPECT_EQ(obj.faces.size(), faces + 1);
    EXPECT_EQ(obj.vertices.size(), verts + 1);
    ModelEdge* half = FindEdge(obj, {1.5, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(half);
    // Both halves must stay cut, or the split would leave a gap in the cut line.
    EXPECT_EQ(half->designation, 1u);
    EXPECT_DOUBLE_EQ(e->length, 0.5);
}

TEST(MeshEditSplit, FacesOfFiveCornersAreLeftWhole) {
    // A pentagon beside two triangles.
    auto doc = builders::MakeFromFaces(
        {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}, {1, -2, 0}, {3, -1, 0}},
        {{0, 1, 2, 3, 4}, {1, 0, 5}, {1, 5, 6}});
    ModelObject& obj = *doc->model->objects[0];
    const std::string before = Fingerprint(*doc->model);
    // This edge lies between the pentagon and a triangle. One side that cannot be divided is
    // enough for both the split and the collapse to leave the mesh alone.
    ModelEdge* shared = FindEdge(obj, {0, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(shared && shared->b);
    SplitEdgeInteractive(shared);
    MergeEdgeVertices(shared);
    EXPECT_EQ(Fingerprint(*doc->model), before);
    // Subdivision carries the pentagon over; its side of the split edge has
    // no twin any more.
    shared->splitMark = 1;
    // A second marked edge at (2, 0, 0) makes a chain. Alone, the shared edge would be passed over
    // and the pentagon's side would not be tested.
    FindEdge(obj, {2, 0, 0}, {1, -2, 0})->splitMark = 1;
    edgeSubdivSettings() = {};
    ASSERT_TRUE(SubdivideMarkedEdges(&obj));
    EXPECT_TRUE(InvariantsHold(*doc));
    size_t pentagons = 0;
    for (const auto& f : obj.faces) pentagons += f->corners.size() == 5;
    EXPECT_EQ(pentagons, 1u);
}

// ---------------------------------------------------------------- subdivision

// A bent open strip: a row of vertices along x with z rising and falling, and
// the edge chain along its middle marked.
std::unique_ptr<PMdoc> BentStrip(int n) {
    std::vector<std::array<double, 3>> v;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i <= n; ++i) v.push_back({double(i), double(row), (i % 2) * 0.5});
    std::vector<std::vector<int>> f;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < n; ++i) {
            // Corners of one cell: a and b in this row, c and d above them. For n = 4 the first
            // cell has a = 0, b = 1, c = 5 and d = 6, and is divided along a-d.
            const int a = row * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            f.push_back({a, b, d});
            f.push_back({a, d, c});
        }
    return builders::MakeFromFaces(v, f);
}

// Marks the middle-row edges from column `from` up to column `to`, so 0 and 4 mark four edges. The
// z values must follow the zigzag of BentStrip, or FindEdge returns null.
void MarkMiddle(ModelObject& obj, int from, int to) {
    for (int i = from; i < to; ++i)
        FindEdge(obj, {double(i), 1, (i % 2) * 0.5}, {double(i + 1), 1, ((i + 1) % 2) * 0.5})
            ->splitMark = 1;
}

TEST(MeshEditSubdivision, ChainVerticesMoveByTheWeightsAndEndsStay) {
    auto doc = BentStrip(4);
    ModelObject& obj = *doc->model->objects[0];
    MarkMiddle(obj, 0, 4);
    edgeSubdivSettings() = {};
    std::vector<ModelVertex*> chain;
    // Positions are copied because the vertices in chain are moved in place, and the expected
    // values need the old ones.
    std::vector<std::array<double, 3>> was;
    for (int i = 0; i <= 4; ++i) {
        for (auto& v : obj.vertices)
            if (v->pos[0] == i && v->pos[1] == 1) chain.push_back(v.get());
        was.push_back({chain.back()->pos[0], chain.back()->pos[1], chain.back()->pos[2]});
    }
    const size_t verts = obj.vertices.size();
    ASSERT_TRUE(SubdivideMarkedEdges(&obj));
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_EQ(obj.vertices.size(), verts + 4);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(chain[0]->pos[k], was[0][k]);
        EXPECT_EQ(chain[4]->pos[k], was[4][k]);
        // Each inner vertex is weighed from the old positions of its neighbours. At i = 2, z
        // becomes 0.125 * (0.5 + 0.5) + 0.75 * 0 = 0.125; using a neighbour that had already moved
        // to 0.375 would give less.
        for (int i = 1; i < 4; ++i)
            EXPECT_DOUBLE_EQ(chain[i]->pos[k],
                             0.125 * (was[i - 1][k] + was[i + 1][k]) + 0.75 * was[i][k]);
    }
    // Every piece of the chain keeps the mark; designating is the tool's.
    size_t marked = 0;
    for (const auto& e : obj.edges) {
        EXPECT_EQ(e->designation, 0u);
        marked += e->splitMark;
    }
    // Each of the four marked edges was split once, and both halves carry the mark.
    EXPECT_EQ(marked, 8u);
}

TEST(MeshEditSubdivision, ShortAndIsolatedEdgesStayWholeButAreCut) {
    auto doc = BentStrip(6);
    ModelObject& obj = *doc->model->objects[0];
    MarkMiddle(obj, 0, 1);  // alone: neither end has two marked edges
    // These two edges meet at column 4 and so form a chain; only the length limit keeps them
    // whole.
    MarkMiddle(obj, 3, 5);
    edgeSubdivSettings() = {25, 100};  // longer than any edge here
    const size_t verts = obj.vertices.size();
    SubdivideAllEdges(doc->model.get());
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_EQ(obj.vertices.size(), verts);
    size_t marked = 0;
    for (const auto& e : obj.edges) {
        // Holds in both directions: each marked edge becomes a cut even though none was split, and
        // no unmarked edge does.
        EXPECT_EQ(e->designation == 1, e->splitMark == 1);
        marked += e->splitMark;
    }
    EXPECT_EQ(marked, 3u);
}

TEST(MeshEditSubdivision, StopsAfterElevenPasses) {
    auto doc = BentStrip(2);
    ModelObject& obj = *doc->model->objects[0];
    MarkMiddle(obj, 0, 2);
    // Far below what the dialog accepts, so that the passes never run out of
    // edges to split.
    edgeSubdivSettings() = {1e-9, 100};
    SubdivideAllEdges(doc->model.get());
    EXPECT_TRUE(InvariantsHold(*doc));
    size_t marked = 0;
    for (const auto& e : obj.edges) {
        marked += e->splitMark;
        if (e->splitMark) {
            EXPECT_EQ(e->designation, 1u);
        }
    }
    // Each pass doubles the two marked edges, so eleven passes give 2 * 2^11 = 4096.
    EXPECT_EQ(marked, 2u << 11);
    // A twelfth pass would still split.
    EXPECT_TRUE(SubdivideMarkedEdges(&obj));
    // Puts the shared settings back, so that the tiny limit does not reach later tests.
    edgeSubdivSettings() = {};
}

TEST(MeshEditSettings, LimitsOutsideTheirRangesAreRefused) {
    edgeSubdivSettings() = {};
    // The code tells which limit was refused: 168 for the split limit, 169 for the smoothing
    // angle, 0 when both are accepted. The calls probe just outside 1 to 25 and 90 to 180, and the
    // accepted one sits on the bounds 25 and 90.
    EXPECT_EQ(SetEdgeSubdivSettings(0.5, 100), 168);
    EXPECT_EQ(SetEdgeSubdivSettings(26, 100), 168);
    EXPECT_EQ(SetEdgeSubdivSettings(5, 89), 169);
    EXPECT_EQ(SetEdgeSubdivSettings(5, 181), 169);
    // A refused call must store nothing, so neither 0.5 nor 26 may show up here.
    EXPECT_EQ(edgeSubdivSettings().splitLimitPercent, 5);
    EXPECT_EQ(SetEdgeSubdivSettings(25, 90), 0);
    EXPECT_EQ(edgeSubdivSettings().splitLimitPercent, 25);
    edgeSubdivSettings() = {};
}

}  // namespace

namespace {

// Marks a walk of `steps` edges on the object, never returning to a vertex.
void MarkWalk(ModelObject& obj, int steps) {
    std::vector<const ModelVertex*> seen{obj.vertices[0].get()};
    const ModelVertex* at = seen.back();
    for (int i = 0; i < steps; ++i) {
        for (auto& e : obj.edges) {
            // The far end of the edge if it touches the current vertex, otherwise null. The first
            // edge in list order that leads to an unseen vertex is taken, so the walk is the same
            // on each run. If no such edge exists, the remaining steps mark nothing and the walk
            // is shorter.
            const ModelVertex* other = e->v1 == at ? e->v2 : e->v2 == at ? e->v1 : nullptr;
            if (!other || std::find(seen.begin(), seen.end(), other) != seen.end()) continue;
            e->splitMark = 1;
            seen.push_back(other);
            at = other;
            break;
        }
    }
}

TEST(MeshEditSubdivision, SmoothingFlipsKeepTheCornerListsOfAFullRebuild) {
    std::string shapes[2];
    // Both runs build the same sphere and mark the same walk; only the smoothing limit differs, so
    // any difference in the final shapes comes from the flips.
    for (int run = 0; run < 2; ++run) {
        auto doc = builders::MakeNoisySphere(4, 0.3, 3);
        ModelObject& obj = *doc->model->objects[0];
        MarkWalk(obj, 6);
        edgeSubdivSettings() = {1, run == 0 ? 90.0 : 180.0};
        ASSERT_TRUE(SubdivideMarkedEdges(&obj));
        SmoothBySwappingEdges(&obj);
        EXPECT_TRUE(InvariantsHold(*doc));
        // The lists left by the edits are copied first, because the rebuild overwrites them.
        // Comparing whole vectors checks the order of the corners and not just which ones are
        // there.
        std::vector<std::vector<ModelHalfEdge*>> lists;
        for (auto& v : obj.vertices) lists.push_back(v->corners);
        obj.RebuildVertexCornerLists();
        for (size_t i = 0; i < obj.vertices.size(); ++i)
            EXPECT_EQ(obj.vertices[i]->corners, lists[i]) << "vertex " << i;
        // Names in the fingerprint do not depend on addresses, which is what makes the two
        // separate documents comparable.
        shapes[run] = Fingerprint(*doc->model);
    }
    // The lower smoothing limit flipped edges that the upper one left.
    EXPECT_NE(shapes[0], shapes[1]);
    edgeSubdivSettings() = {};
}

}  // namespace

namespace {

TEST(MeshEditCollapse, QuadsAreSplitFirstAndSmallClosedShapesStaySound) {
    {
        auto doc = MakeTwoHouses();
        ModelObject& obj = *doc->model->objects[0];
        const size_t faces = obj.faces.size();
        // Splitting the two quads takes the house from 9 faces to 11, and removing the two
        // triangles at the edge brings it back to 9.
        MergeEdgeVertices(FindEdge(obj, {1, 0, 0}, {2, 0, 0}));  // between two quads
        EXPECT_TRUE(InvariantsHold(*doc));
        EXPECT_EQ(obj.faces.size(), faces);  // two quads became four triangles, two went
    }
    {
        auto doc = builders::MakeTetrahedron();
        ModelObject& obj = *doc->model->objects[0];
        MergeEdgeVertices(obj.edges[0].get());
        EXPECT_TRUE(InvariantsHold(*doc));
        // Of four triangles the two at the edge go. The other two remain back to back on the same
        // three vertices, the smallest closed result, and their links must still be sound.
        EXPECT_EQ(obj.faces.size(), 2u);
        EXPECT_EQ(obj.vertices.size(), 3u);
    }
}

}  // namespace
