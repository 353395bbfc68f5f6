// The document's post-load passes (clean-up and naming), part naming, page
// count, the watch of the source model file and the document's lifetime.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/FileUtil.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"

namespace {

// A unit cube of six quads on eight shared vertices, every face wound
// counter-clockwise seen from outside. Vertex i sits at (i & 1, i >> 1 & 1, i >> 2).
ModelObject* AddCube(Model3D& m, double side = 1.0) {
    // The object belongs to the model and the returned pointer is borrowed. It stays usable only
    // while the model keeps the object, which the clean-up may not do for one without faces.
    ModelObject* obj = m.AddObject();
    ModelVertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = obj->AddVertex(side * (i & 1), side * (i >> 1 & 1), side * (i >> 2));
    // The winding decides which way the normals point. Face 0 starts (0,0,0), (0,1,0), (1,1,0),
    // which turns clockwise seen from above, so its normal is (0, 0, -1), out of the bottom.
    // Reversing a single quad would also make it run along its shared edges in the same direction
    // as its neighbours.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        ModelFace* f = obj->AddFace();
        for (int i : q) f->AddCorner(v[i]);
    }
    return obj;
}

// A polygon on the given points, each point a vertex of its own.
ModelFace* AddPolygon(ModelObject* obj, std::initializer_list<std::array<double, 3>> pts) {
    // Points that coincide still get separate vertices, so a test that needs a shared vertex has
    // to add its corners by hand.
    ModelFace* f = obj->AddFace();
    for (const auto& p : pts) f->AddCorner(obj->AddVertex(p[0], p[1], p[2]));
    return f;
}

// `n` separate unit right triangles in one object, side by side along x.
void AddTriangles(Model3D& m, int n) {
    // Triangle i spans x from 2i to 2i + 1, which leaves a gap of 1 before the next. No corners
    // coincide and each area is 0.5, so the clean-up keeps all n faces and the count reaches the
    // notice unchanged.
    ModelObject* obj = m.AddObject();
    for (int i = 0; i < n; ++i)
        AddPolygon(obj, {{2.0 * i, 0, 0}, {2.0 * i + 1, 0, 0}, {2.0 * i, 1, 0}});
}

// Must match the document's message character for character. The counts stand in the order
// vertices, faces, objects, and a count of 0 is still written out.
std::string CleanUpMessage(int vertices, int faces, int objects) {
    return "データ整理のために" + std::to_string(vertices) + "個の頂点、" + std::to_string(faces) +
           "個の面、" + std::to_string(objects) + "個のオブジェクトを削除しました";
}

// Also compared as a whole, including the line break between its two sentences.
std::string FaceCountMessage(int faces) {
    return "面の数が大変多いです(面数:" + std::to_string(faces) +
           ")。\n実際の工作が大変になる可能性があります。";
}

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(DocumentPostLoad, CubeBecomesClosedConvexSolid) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    ModelObject* cube = AddCube(doc.NewModel());
    // The clean-up comes first because it builds the edges and corner lists; the preparation then
    // gives names, as the check of the object's name below shows.
    doc.CleanUpModel(true);
    doc.PrepareModel();

    EXPECT_TRUE(guard.messages.shown.empty());
    ASSERT_EQ(doc.model->objects.size(), 1u);
    EXPECT_EQ(cube->name, "オブジェクト-1");
    EXPECT_EQ(cube->faces.size(), 6u);
    EXPECT_EQ(cube->vertices.size(), 8u);
    // Six faces of four corners make 24 sides, and each edge of a closed solid joins two of them:
    // 24 / 2 = 12.
    ASSERT_EQ(cube->edges.size(), 12u);
    for (const auto& e : cube->edges) {
        // An edge with both sides filled has a face on either side, so twelve such edges mean the
        // surface has no open border.
        ASSERT_NE(e->a, nullptr);
        ASSERT_NE(e->b, nullptr);
        EXPECT_NEAR(e->foldAngle, 90.0, 1e-9);
        EXPECT_EQ(e->mountain, 1);
        EXPECT_NEAR(e->length, 1.0, 1e-12);
    }
    for (const auto& f : cube->faces) {
        // Outward: the normal points from the cube's centre to the face's.
        double out[3] = {-0.5, -0.5, -0.5};
        // The sum starts at minus the cube's centre and adds a quarter of each of the four
        // corners. For the top face that is (0.5, 0.5, 1) - (0.5, 0.5, 0.5) = (0, 0, 0.5).
        for (const auto& c : f->corners)
            for (int k = 0; k < 3; ++k) out[k] += c->vertex->pos[k] / 4;
        EXPECT_NEAR(Dot(f->normal, f->normal), 1.0, 1e-12);
        // With a unit normal this is 0.5 for an outward face and would be -0.5 for one turned
        // inward.
        EXPECT_NEAR(Dot(f->normal, out), 0.5, 1e-12);
        // planeD completes the plane equation normal · p + planeD = 0; for the top face, with
        // normal (0, 0, 1) and z = 1, it is -1.
        EXPECT_NEAR(Dot(f->normal, f->corners[0]->vertex->pos) + f->planeD, 0.0, 1e-12);
    }
    // Three faces meet at each vertex of a cube, and one corner of each starts there.
    for (const auto& v : cube->vertices) EXPECT_EQ(v->corners.size(), 3u);
    EXPECT_NEAR(doc.model->size, 1.0, 1e-12);
    EXPECT_TRUE(InvariantsHold(doc));
}

// Both passes have to accept a document that has not loaded anything, and neither may create a
// model on the way.
TEST(DocumentPostLoad, WithoutModelNothingHappens) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    doc.CleanUpModel(true);
    doc.PrepareModel();
    EXPECT_EQ(doc.model, nullptr);
    EXPECT_TRUE(guard.messages.shown.empty());
}

// What the clean-up keeps of a cube (size 1, so eps = 1e-4 and the smallest
// area kept is 1e-8) next to which one more polygon was read.
struct CleanUpCase {
    const char* name;
    // Called when the cube is already objects[0], with its faces at 0 to 5, so an extra face added
    // to that object gets index 6.
    void (*addExtra)(Model3D&);
    size_t objects;       // left in the model
    size_t extraCorners;  // of the extra face when it stays, else 0
    std::string message;  // empty: no message
};

void ExtraRepeatedLast(Model3D& m) {
    // The last corner lies 0.00005 from the first, under the 1e-4 limit, so five corners become
    // four. Its vertex is then used by no face and is removed too, which gives the message its
    // single vertex.
    ModelObject* o = m.objects[0].get();
    ModelFace* f = o->AddFace();
    ModelVertex* a = o->AddVertex(2, 0, 0);
    f->AddCorner(a);
    f->AddCorner(o->AddVertex(3, 0, 0));
    f->AddCorner(o->AddVertex(3, 1, 0));
    f->AddCorner(o->AddVertex(2, 1, 0));
    f->AddCorner(o->AddVertex(2, 0, 0.00005));  // back at the start, a vertex of its own
}
void ExtraRepeatedLastSameVertex(Model3D& m) {
    // Here the closing corner uses the first corner's own vertex. Dropping the corner leaves that
    // vertex in use, so nothing is counted and no message appears although the face shrinks from
    // four corners to three.
    ModelObject* o = m.objects[0].get();
    ModelFace* f = o->AddFace();
    ModelVertex* a = o->AddVertex(2, 0, 0);
    f->AddCorner(a);
    f->AddCorner(o->AddVertex(3, 0, 0));
    f->AddCorner(o->AddVertex(3, 1, 0));
    f->AddCorner(a);
}
void ExtraConsecutiveDuplicate(Model3D& m) {
    ModelObject* o = m.objects[0].get();
    // The second and third points are 0.00009 apart, just under the limit, so one of them goes and
    // a square of four corners remains.
    AddPolygon(o, {{2, 0, 0}, {3, 0, 0}, {3, 0.00009, 0}, {3, 1, 0}, {2, 1, 0}});
}
void ExtraTinyTriangle(Model3D& m) {
    // Area 0.5e-8 * 1 < 1e-8; the triangle shares two vertices with the cube.
    ModelObject* o = m.objects[0].get();
    // The three points lie far enough apart to stay separate corners, so it is the area limit that
    // removes this face. Only the third vertex goes with it, because the cube still uses the other
    // two.
    ModelFace* f = o->AddFace();
    f->AddCorner(o->vertices[0].get());
    f->AddCorner(o->vertices[1].get());
    f->AddCorner(o->AddVertex(0.5, 1e-8, 0));
}
void ExtraSliverObject(Model3D& m) {
    // An object of two faces that both collapse: a segment and a needle.
    ModelObject* o = m.AddObject();
    // The last two points are 0.00001 apart and merge, which leaves two corners and so no face.
    AddPolygon(o, {{2, 0, 0}, {3, 0, 0}, {3.00001, 0, 0}});
    // Three points on one line, each 0.5 from the next: no corners merge, but the area is 0. With
    // both faces gone, all six vertices and the object itself follow.
    AddPolygon(o, {{2, 2, 0}, {2, 2.5, 0}, {2, 3, 0}});
}
void ExtraEmptyObject(Model3D& m) {
    // An object without faces is removed along with its vertex, so the message counts one vertex,
    // no face and one object.
    m.AddObject()->AddVertex(5, 5, 5);
}
// Points far off that no face that can stay uses: the size is not taken of
// them, or every face of the cube would fall under the least area kept.
void ExtraFarVertex(Model3D& m) {
    m.objects[0]->AddVertex(100000, 0, 0);
}
void ExtraFarVertexObject(Model3D& m) {
    m.AddObject()->AddVertex(100000, 0, 0);
}
void ExtraFarSegment(Model3D& m) {
    // Two corners enclose no area, so this face cannot stay and its points must be left out of the
    // size even though a face names them.
    AddPolygon(m.objects[0].get(), {{100000, 0, 0}, {100000, 1, 0}});
}
// A triangle on two cube vertices whose third vertex lies at `far`.
void ExtraFarTriangle(Model3D& m, double x, double y, double z) {
    // Sharing two cube vertices checks that removing the bad vertex and its face leaves the cube's
    // own corners intact. Only one vertex is counted as deleted.
    ModelObject* o = m.objects[0].get();
    ModelFace* f = o->AddFace();
    f->AddCorner(o->vertices[0].get());
    f->AddCorner(o->vertices[1].get());
    f->AddCorner(o->AddVertex(x, y, z));
}
void ExtraInfiniteVertex(Model3D& m) {
    // HUGE_VAL is infinity for a double, so an extent that included this point would be infinite
    // as well.
    ExtraFarTriangle(m, 0.5, HUGE_VAL, 0);
}
void ExtraHugeVertex(Model3D& m) {
    // 1e308 is still a finite number, but its square overflows a double, so a plain test for
    // finite coordinates would let it through.
    ExtraFarTriangle(m, 1e308, 0.5, 0);
}
void ExtraNaNVertex(Model3D& m) {
    // Comparisons with NaN are false, so a check written only as "greater than the limit" would
    // miss this vertex.
    ExtraFarTriangle(m, 0.5, 0, std::nan(""));
}
// A triangle's corners read `times` times round: f 1 2 3 1 2 3 ...
void AddRepeatedLoop(Model3D& m, int times) {
    ModelObject* o = m.objects[0].get();
    // The three vertices are shared by all the rounds, so removing the face deletes three vertices
    // however often the loop repeats.
    ModelVertex* v[3] = {o->AddVertex(2, 0, 0), o->AddVertex(3, 0, 0), o->AddVertex(2, 1, 0)};
    ModelFace* f = o->AddFace();
    for (int i = 0; i < 3 * times; ++i) f->AddCorner(v[i % 3]);
}
void ExtraRepeatedLoop(Model3D& m) {
    // Six corners, 1 2 3 1 2 3. No two neighbours are equal, not even across the end, so merging
    // corners does not shorten the loop; it is rejected because the side from 1 to 2 occurs twice.
    AddRepeatedLoop(m, 2);
}
void ExtraManyRepeatedLoops(Model3D& m) {
    // Sixty corners in all.
    AddRepeatedLoop(m, 20);  // more corners than are compared pair by pair
}
// A square with a square hole, the two outlines joined along a seam that the
// loop runs both ways (as modellers write such faces): it passes two points
// twice but never runs along one side twice.
void ExtraFaceWithAHole(Model3D& m) {
    ModelObject* o = m.objects[0].get();
    ModelVertex* out[4] = {o->AddVertex(2, 0, 0), o->AddVertex(4, 0, 0), o->AddVertex(4, 2, 0),
                           o->AddVertex(2, 2, 0)};
    // The hole is wound clockwise against the counter-clockwise outer square, so its area counts
    // negatively: 4 - 1 = 3 for the whole face.
    ModelVertex* in[4] = {o->AddVertex(2.5, 0.5, 0), o->AddVertex(2.5, 1.5, 0),
                          o->AddVertex(3.5, 1.5, 0), o->AddVertex(3.5, 0.5, 0)};
    ModelFace* f = o->AddFace();
    // Ten corners: four outer, four inner, and in[0] and out[0] a second time. The seam goes from
    // out[0] to in[0] and later back, two opposite directions, so it does not count as one side
    // run twice.
    for (ModelVertex* v : {out[1], out[2], out[3], out[0], in[0], in[1], in[2], in[3], in[0], out[0]})
        f->AddCorner(v);
}
// The loop of three corners twice round, with a vertex record of its own for
// every corner.
void ExtraRepeatedLoopOfCopies(Model3D& m) {
    // Comparing vertex pointers would find six different corners here. The repeated sides show
    // only when the positions are compared, and all six vertices go with the face.
    AddPolygon(m.objects[0].get(), {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
}
// A clean face of many corners stays.
void ExtraManyCorners(Model3D& m) {
    ModelObject* o = m.objects[0].get();
    ModelFace* f = o->AddFace();
    for (int i = 0; i < 20; ++i) {
        // Points on a circle of radius 1 around x = 3. Neighbours are about 0.31 apart, so no
        // corners merge and all 20 must survive.
        const double t = 2 * 3.14159265358979323846 * i / 20;
        f->AddCorner(o->AddVertex(3 + std::cos(t), std::sin(t), 0));
    }
}
void ExtraNothing(Model3D&) {}

void PrintTo(const CleanUpCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentCleanUp : public ::testing::TestWithParam<CleanUpCase> {};

// The cube is the control in each case: whatever happens to the extra geometry, it must keep its
// six faces.
TEST_P(DocumentCleanUp, RemovesWhatIsDegenerateAndSaysSo) {
    fakes::PlatformGuard guard;
    const CleanUpCase& c = GetParam();
    PMdoc doc;
    AddCube(doc.NewModel());
    c.addExtra(*doc.model);
    doc.CleanUpModel(true);

    ASSERT_EQ(doc.model->objects.size(), c.objects);
    // The reference is taken after the clean-up and after the assertion on the object count, so it
    // names an object that is still in the model.
    const ModelObject& cube = *doc.model->objects[0];
    if (c.extraCorners) {
        // The faces that stay keep their order, so the extra one is still last, behind the cube's
        // six.
        ASSERT_EQ(cube.faces.size(), 7u);
        EXPECT_EQ(cube.faces[6]->corners.size(), c.extraCorners);
        // The extra faces that stay lie in the plane z = 0, so their normal is close to (0, 0, 1)
        // or (0, 0, -1); the absolute value accepts either winding.
        EXPECT_GT(std::fabs(cube.faces[6]->normal[2]), 0.999);
    } else {
        EXPECT_EQ(cube.faces.size(), 6u);
    }
    // The cases with an infinite, huge or NaN vertex would fail here if that vertex had entered
    // the size.
    EXPECT_TRUE(std::isfinite(doc.model->size));
    EXPECT_LT(doc.model->size, 10);  // taken from what a size can be taken of
    if (c.message.empty())
        EXPECT_TRUE(guard.messages.shown.empty());
    else
        EXPECT_EQ(guard.messages.shown, std::vector<std::string>{c.message});
    EXPECT_TRUE(InvariantsHold(doc));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentCleanUp,
    ::testing::Values(
        CleanUpCase{"RepeatedLastVertex", ExtraRepeatedLast, 1, 4, CleanUpMessage(1, 0, 0)},
        CleanUpCase{"RepeatedLastSameVertex", ExtraRepeatedLastSameVertex, 1, 3, ""},
        CleanUpCase{"ConsecutiveDuplicate", ExtraConsecutiveDuplicate, 1, 4,
                    CleanUpMessage(1, 0, 0)},
        CleanUpCase{"TinyTriangle", ExtraTinyTriangle, 1, 0, CleanUpMessage(1, 1, 0)},
        CleanUpCase{"AllFacesDegenerate", ExtraSliverObject, 1, 0, CleanUpMessage(6, 2, 1)},
        CleanUpCase{"ObjectWithoutFaces", ExtraEmptyObject, 1, 0, CleanUpMessage(1, 0, 1)},
        CleanUpCase{"FarVertexNoFaceUses", ExtraFarVertex, 1, 0, CleanUpMessage(1, 0, 0)},
        CleanUpCase{"FarVertexInAnObjectWithoutFaces", ExtraFarVertexObject, 1, 0,
                    CleanUpMessage(1, 0, 1)},
        CleanUpCase{"FarFaceOfTwoCorners", ExtraFarSegment, 1, 0, CleanUpMessage(2, 1, 0)},
        // A vertex no size can be taken with goes first, with its face; the
        // size comes from the rest (else every face would be removed).
        CleanUpCase{"InfiniteVertex", ExtraInfiniteVertex, 1, 0, CleanUpMessage(1, 1, 0)},
        CleanUpCase{"HugeVertex", ExtraHugeVertex, 1, 0, CleanUpMessage(1, 1, 0)},
        CleanUpCase{"NaNVertex", ExtraNaNVertex, 1, 0, CleanUpMessage(1, 1, 0)},
        CleanUpCase{"NothingToRemove", ExtraNothing, 1, 0, ""},
        // A loop that runs along a side twice lies over itself.
        CleanUpCase{"RepeatedCornerLoop", ExtraRepeatedLoop, 1, 0, CleanUpMessage(3, 1, 0)},
        CleanUpCase{"ManyRepeatedCornerLoops", ExtraManyRepeatedLoops, 1, 0,
                    CleanUpMessage(3, 1, 0)},
        CleanUpCase{"RepeatedLoopOfCopies", ExtraRepeatedLoopOfCopies, 1, 0,
                    CleanUpMessage(6, 1, 0)},
        CleanUpCase{"FaceWithAHoleStays", ExtraFaceWithAHole, 1, 10, ""},
        CleanUpCase{"ManyCornersClean", ExtraManyCorners, 1, 20, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The model itself remains, only without objects, and the preparation has to cope with the empty
// list. GoogleTest registers the parameterised cases as Cases/DocumentCleanUp, so this plain test
// forms a suite of its own.
TEST(DocumentCleanUp, ModelOfOnlyDegenerateFacesEndsEmpty) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    ExtraSliverObject(doc.NewModel());
    doc.CleanUpModel(true);
    doc.PrepareModel();
    EXPECT_TRUE(doc.model->objects.empty());
    EXPECT_EQ(guard.messages.shown, std::vector<std::string>{CleanUpMessage(6, 2, 1)});
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST(DocumentCleanUp, ModelOfSizeZeroKeepsNoFaceWithoutArea) {
    // Every vertex on one point: size 0 sets no limit, yet the face has no area.
    fakes::PlatformGuard guard;
    PMdoc doc;
    // A limit of 0 would pass a face whose area is compared with "less than", so a face without
    // area has to be refused separately.
    AddPolygon(doc.NewModel().AddObject(), {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    doc.CleanUpModel(true);
    EXPECT_TRUE(doc.model->objects.empty());
    EXPECT_EQ(guard.messages.shown, std::vector<std::string>{CleanUpMessage(3, 1, 1)});
}

TEST(DocumentCleanUp, RunningAgainRebuildsTheSameTopology) {
    // The pass builds edges and corner lists from the faces, so a second run
    // (for instance after a line-record merge) leaves no stale links behind.
    fakes::PlatformGuard guard;
    PMdoc doc;
    AddCube(doc.NewModel());
    AddCube(*doc.model, 2.0);
    doc.CleanUpModel(false);
    // The partners are set in both directions, as the invariants require, and across two objects.
    // The second run must not leave either pointing at an edge from before the rebuild.
    doc.model->objects[0]->edges[0]->partner = doc.model->objects[1]->edges[0].get();
    doc.model->objects[1]->edges[0]->partner = doc.model->objects[0]->edges[0].get();
    doc.CleanUpModel(false);
    for (const auto& obj : doc.model->objects) {
        EXPECT_EQ(obj->edges.size(), 12u);
        for (const auto& v : obj->vertices) EXPECT_EQ(v->corners.size(), 3u);
    }
    // Nothing was deleted in either run, so neither has anything to report.
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_TRUE(InvariantsHold(doc));
}

// One call of the clean-up: warn is its argument, optionOn the option beforehand, ticked the
// answer given to the notice's check box, and optionAfter the option afterwards.
struct FaceCountCase {
    int faces;
    bool warn;
    bool optionOn;
    bool ticked;
    bool expectNotice;
    bool optionAfter;
};

void PrintTo(const FaceCountCase& c, std::ostream* os) {
    *os << c.faces << " faces, warn " << c.warn << ", option " << c.optionOn << ", ticked "
        << c.ticked;
}

class DocumentFaceCountNotice : public ::testing::TestWithParam<FaceCountCase> {};

TEST_P(DocumentFaceCountNotice, ShowsForMoreThan500Faces) {
    fakes::PlatformGuard guard;
    const FaceCountCase& c = GetParam();
    // The option is set for each case, because ticking the box in one case changes it.
    options().bDispFirstFaceNumCheckAlartDialog = c.optionOn ? 1 : 0;
    guard.messages.checkBoxAnswer = c.ticked;
    PMdoc doc;
    AddTriangles(doc.NewModel(), c.faces);
    doc.CleanUpModel(c.warn);
    if (c.expectNotice)
        EXPECT_EQ(guard.messages.shown, std::vector<std::string>{FaceCountMessage(c.faces)});
    else
        EXPECT_TRUE(guard.messages.shown.empty());
    // Ticking the box turns the option off, but only when the notice was really shown.
    EXPECT_EQ(options().bDispFirstFaceNumCheckAlartDialog != 0, c.optionAfter);
}

// 500 faces are still accepted silently and 501 are not. In the fourth case warn is false, so the
// ticked answer is not used and the option stays on; in the last the option is off and stays so.
INSTANTIATE_TEST_SUITE_P(Cases, DocumentFaceCountNotice,
                         ::testing::Values(FaceCountCase{500, true, true, false, false, true},
                                           FaceCountCase{501, true, true, false, true, true},
                                           FaceCountCase{501, true, true, true, true, false},
                                           FaceCountCase{501, false, true, true, false, true},
                                           FaceCountCase{501, true, false, false, false, false}));

TEST(DocumentFaceCountNotice, TickedBoxSilencesTheNextOpen) {
    fakes::PlatformGuard guard;
    guard.messages.checkBoxAnswer = true;
    // Each round uses a new document, so only the option can carry the answer from the first to
    // the second. With 600 faces both would otherwise show the notice.
    for (int open = 0; open < 2; ++open) {
        PMdoc doc;
        AddTriangles(doc.NewModel(), 600);
        doc.CleanUpModel(true);
    }
    EXPECT_EQ(guard.messages.shown, std::vector<std::string>{FaceCountMessage(600)});
}

struct NamingCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentObjectNames : public ::testing::TestWithParam<NamingCase> {};

TEST_P(DocumentObjectNames, DefaultAndUnique) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    Model3D& m = doc.NewModel();
    // These objects have no faces, so the test goes straight to PrepareModel; the clean-up would
    // remove them.
    for (const auto& n : GetParam().before) m.AddObject()->name = n;
    doc.PrepareModel();
    std::vector<std::string> names;
    for (const auto& o : m.objects) names.push_back(o->name);
    EXPECT_EQ(names, GetParam().after);
}

// Objects are named in order, and an object gives way to those before it. In SuffixTaken the third
// finds "box" and "box-2" in use and becomes "box-3"; the fourth keeps its whole name as the stem
// and becomes "box-2-2". In DefaultNameTaken the unnamed first object wins and the later one,
// which had the name already, gets the suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentObjectNames,
    ::testing::Values(NamingCase{"TwoUnnamed", {"", ""}, {"オブジェクト-1", "オブジェクト-2"}},
                      NamingCase{"SameName", {"box", "box", "box"}, {"box", "box-2", "box-3"}},
                      NamingCase{"DefaultNameTaken",
                                 {"", "オブジェクト-1"},
                                 {"オブジェクト-1", "オブジェクト-1-2"}},
                      NamingCase{"SuffixTaken",
                                 {"box", "box-2", "box", "box-2"},
                                 {"box", "box-2", "box-3", "box-2-2"}},
                      NamingCase{"NumberCountsUnnamedOnly",
                                 {"a", "", "b", ""},
                                 {"a", "オブジェクト-1", "b", "オブジェクト-2"}},
                      NamingCase{"CaseMatters", {"Box", "box"}, {"Box", "box"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentMaterialNames, UnnamedNumberedDuplicatesKept) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    Model3D& m = doc.NewModel();
    // Only the empty names are numbered, so the third material becomes number 2. The second "skin"
    // stays as it is, unlike an object with a repeated name.
    for (const char* n : {"", "skin", "", "skin"}) {
        m.materials.push_back(std::make_unique<Material>());
        m.materials.back()->name = n;
    }
    doc.PrepareModel();
    std::vector<std::string> names;
    for (const auto& mat : m.materials) names.push_back(mat->name);
    EXPECT_EQ(names, (std::vector<std::string>{"パターン-1", "skin", "パターン-2", "skin"}));
}

TEST(DocumentPostLoad, PrepareShadesEveryCorner) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    AddCube(doc.NewModel());
    doc.CleanUpModel(false);
    doc.PrepareModel();
    for (const auto& f : doc.model->objects[0]->faces)
        for (const auto& c : f->corners) {
            EXPECT_GT(c->shade[0], 0.0f);
            EXPECT_LE(c->shade[0], 1.0f);
            // The third component is a fixed share of the first: a corner with 0.8 there has 0.76
            // here.
            EXPECT_FLOAT_EQ(c->shade[2], 0.95f * c->shade[0]);
        }
}

TEST(DocumentPartNames, NumberedWhenAnObjectHasSeveralParts) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    Model3D& m = doc.NewModel();
    ModelObject* box = m.AddObject();
    box->name = "box";
    ModelObject* cyl = m.AddObject();
    cyl->name = "cyl";
    // The figure is installed before its parts are made, since each part is given a pointer to it.
    doc.SetDevelopment(std::make_unique<DevFigure>());
    // The order is mixed on purpose: numbers count the parts of one object in list order, so the
    // box's parts at positions 0, 2 and 3 become 1, 2 and 3. The cylinder has a single part and
    // takes its plain name.
    for (ModelObject* o : {box, cyl, box, box})
        doc.development->parts.push_back(std::make_unique<TKpart>(doc.development.get(), o));
    doc.NamePartsAfterObjects();
    std::vector<std::string> names;
    for (const auto& p : doc.development->parts) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"box-1", "cyl", "box-2", "box-3"}));
    EXPECT_EQ(box->severalParts, 1);
    EXPECT_EQ(cyl->severalParts, 0);
    EXPECT_TRUE(InvariantsHold(doc));
}

struct PageCase {
    const char* name;
    // The figure's extent runs from the origin to the far edge of this rectangle, so its position
    // counts as well as its size.
    DevRect text;  // the one element of the figure
    int marginSide;
    int across, down;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentPageCount : public ::testing::TestWithParam<PageCase> {};

TEST_P(DocumentPageCount, CountsPrintableAreas) {
    // A4 portrait: printable 180 x 267 mm with 15 mm margins.
    fakes::PlatformGuard guard;
    PMdoc doc;
    doc.SetDevelopment(std::make_unique<DevFigure>());
    // The width left is 210 mm less twice this margin: 180 for 15 and 0 for 105.
    doc.settings.paper.dPageMarginSide = GetParam().marginSide;
    doc.development->texts.push_back(std::make_unique<TKstring>());
    doc.development->texts.back()->bounds = GetParam().text;
    doc.UpdatePageCount(true);
    EXPECT_EQ(doc.pagesAcross, GetParam().across);
    EXPECT_EQ(doc.pagesDown, GetParam().down);
}

// The far edge is divided by the printable length and rounded up, with an overrun below one
// percent ignored: 181.7 / 180 is 1.009 and stays one page, 181.9 / 180 is 1.011 and needs two.
// For ThreePagesDown, 800 / 267 is just under 3. A width of 0 falls back to one page, and the
// count stops at 10000.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentPageCount,
    ::testing::Values(PageCase{"ExactlyPrintableWidth", {0, 0, 180, 10}, 15, 1, 1},
                      PageCase{"OverrunBelowOnePercent", {10, 0, 171.7, 267}, 15, 1, 1},
                      PageCase{"OverrunBeyondOnePercent", {0, 0, 181.9, 270}, 15, 2, 2},
                      PageCase{"ThreePagesDown", {0, 500, 10, 300}, 15, 1, 3},
                      PageCase{"NoPrintableWidth", {0, 0, 500, 10}, 105, 1, 1},
                      PageCase{"HugeExtent", {0, 0, 1e300, 10}, 15, 10000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentPageCount, WithoutDevelopmentOnePage) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    // Starts from 4 so that the test sees the counts being reset, not merely left at their default
    // of 1.
    doc.pagesAcross = doc.pagesDown = 4;
    doc.UpdatePageCount(true);
    EXPECT_EQ(doc.pagesAcross, 1);
    EXPECT_EQ(doc.pagesDown, 1);
}

class DocumentModelFileWatch : public ::testing::Test {
  protected:
    std::filesystem::path dir_;
    void SetUp() override {
        // The process id and the test's name keep the directories of tests that run at the same
        // time apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("folderon_doc_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Touch(const char* name) {
        const auto p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its time is read.
        std::ofstream(p) << "x";
        return p.string();
    }
};

TEST_F(DocumentModelFileWatch, ReportsAnyOtherTimeOfAModelFile) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    doc.sourceModelPath = Touch("car.obj");
    const int64_t t = GetFileModifyTime(doc.sourceModelPath);
    // Guards the checks below: a time of 0 would mean that there is no real file time to compare
    // with.
    ASSERT_NE(t, 0);
    doc.modelFileTime = t;
    EXPECT_FALSE(doc.IsModelFileUpdated());
    doc.modelFileTime = t - 1;
    EXPECT_TRUE(doc.IsModelFileUpdated());
    doc.modelFileTime = t + 1;  // an older copy put back is a change too
    EXPECT_TRUE(doc.IsModelFileUpdated());
}

TEST_F(DocumentModelFileWatch, NeverReportsWorkFilesOrMissingFiles) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    // A time of 0 differs from that of the files created here, so a plain comparison would report
    // them; the extension has to rule them out, in either case of letters.
    doc.modelFileTime = 0;
    for (const char* name : {"work.kvx", "WORK.KVX"}) {
        doc.sourceModelPath = Touch(name);
        EXPECT_FALSE(doc.IsModelFileUpdated()) << name;
    }
    // Nothing was created under this name, and a file that is gone is not reported as changed.
    doc.sourceModelPath = (dir_ / "gone.obj").string();
    EXPECT_FALSE(doc.IsModelFileUpdated());
    doc.sourceModelPath.clear();
    EXPECT_FALSE(doc.IsModelFileUpdated());
}

TEST(DocumentLifetime, DefaultsOfANewDocument) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    EXPECT_EQ(doc.codePage, 932u);
    EXPECT_EQ(doc.model, nullptr);
    EXPECT_EQ(doc.development, nullptr);
    EXPECT_EQ(doc.pagesAcross, 1);
    EXPECT_EQ(doc.pagesDown, 1);
    EXPECT_EQ(doc.developmentScale, 1.0);
    EXPECT_EQ(doc.foldStep, 0.05);
    EXPECT_EQ(doc.lockLevel, 0);
    // The settings have defaults of their own, checked here before any options are loaded into
    // them.
    const DocSettings& s = doc.settings;
    EXPECT_EQ(s.iAngleEps, 175);
    EXPECT_EQ(s.iYamaLineType, 3);
    EXPECT_EQ(s.iTaniLineType, 2);
    EXPECT_EQ(s.defaultFlapWidth, 5.0);
    EXPECT_EQ(s.valleyDash[2], 0.5);
    EXPECT_EQ(s.mountainDash[2], -1.0);
}

TEST(DocumentLifetime, SettingsTravelBetweenOptionsAndDocument) {
    fakes::PlatformGuard guard;
    Options& o = options();
    // The two structures name the same setting differently, for instance iFlatEdgeAngle and
    // iAngleEps, or bOmitFlatEdge and bCullEdge. Setting values on one side and reading them on
    // the other pins down the pairs.
    o.bInvertEdgeID = 1;
    o.bOmitFlatEdge = 0;
    o.iFlatEdgeAngle = 170;
    o.iEdgeIDfontSizePoint = 7;
    o.dDefaultFlapHeightMM = 4.5;
    o.iPaperType = 1;
    o.iPaperLayout = 1;
    PMdoc doc;
    LoadDocSettingsFromOptions(o, doc.settings);
    EXPECT_EQ(doc.settings.bEdgeIdReverse, 1);
    EXPECT_EQ(doc.settings.bCullEdge, 0);
    EXPECT_EQ(doc.settings.iAngleEps, 170);
    EXPECT_EQ(doc.settings.iEdgeNumberFontSize, 7);
    EXPECT_EQ(doc.settings.defaultFlapWidth, 4.5);
    EXPECT_EQ(doc.settings.paper.iPageType, 1u);
    EXPECT_NE(doc.settings.paper.bLandscape, 0u);

    doc.settings.iAngleEps = 160;
    doc.settings.defaultFlapWidth = 3.0;
    // A fresh object, so the values found in it below can only be its defaults or what the save
    // wrote.
    Options saved;
    SaveDocSettingsToOptions(doc.settings, saved);
    EXPECT_EQ(saved.iFlatEdgeAngle, 160);
    EXPECT_EQ(saved.dDefaultFlapHeightMM, 3.0);
    // Not touched since the load, so this value has made the whole round from the options through
    // the document and back.
    EXPECT_EQ(saved.bInvertEdgeID, 1);
}

TEST(DocumentLifetime, NewCornersTakeTheDocumentsFlapWidth) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    // Set before the cube is added, because a corner takes its width when it is created. 7.5
    // differs from the default of 5, so the check cannot pass by accident.
    doc.settings.defaultFlapWidth = 7.5;
    AddCube(doc.NewModel());
    EXPECT_EQ(doc.model->owner, &doc);
    EXPECT_EQ(doc.model->objects[0]->faces[0]->corners[0]->flap.width, 7.5);
}

class CountedDoc : public PMdoc {
  public:
    // The counter is borrowed and must outlive the document, as the destructor writes to it.
    explicit CountedDoc(int* deleted) : deleted_(deleted) {}
    ~CountedDoc() override { ++*deleted_; }

  private:
    int* deleted_;
};

TEST(DocumentLifetime, CurrentDocumentIsReplacedAsAWhole) {
    fakes::PlatformGuard guard;
    int deleted = 0;
    auto first = std::make_unique<CountedDoc>(&deleted);
    // Taken before the move, which leaves the unique_ptr empty.
    PMdoc* firstPtr = first.get();
    SetCurrentDocument(std::move(first));
    EXPECT_EQ(CurrentDocument(), firstPtr);
    auto second = std::make_unique<CountedDoc>(&deleted);
    PMdoc* secondPtr = second.get();
    SetCurrentDocument(std::move(second));
    EXPECT_EQ(CurrentDocument(), secondPtr);
    // The first document is destroyed as part of the replacement, not kept until a later one
    // arrives.
    EXPECT_EQ(deleted, 1);
    // Also leaves no current document behind, which matters here: the counter is a local variable,
    // and a document destroyed after the test would write to it.
    SetCurrentDocument(nullptr);
    EXPECT_EQ(CurrentDocument(), nullptr);
    EXPECT_EQ(deleted, 2);
}

}  // namespace
