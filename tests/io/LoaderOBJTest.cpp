#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/LoaderOBJ.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

using imptest::Data;
using imptest::FaceCount;
using imptest::FreshDoc;
using imptest::Shape;

struct ObjCase {
    const char* file;
    int status;
    const char* shape;  // per object "vertices:corners,corners..."
    const char* why;
};

// Statuses and the raw records each fixture gives (before any post-load pass).
const ObjCase kObjCases[] = {
    {"obj/ngons.obj", 0, "10:4,6", "n-gons stay whole"},
    {"obj/negative.obj", 0, "3:3", "negative numbers count back"},
    {"obj/vt_corners.obj", 0, "3:3", "v/t corners"},
    {"obj/vn_corners.obj", 0, "4:3,3,3", "v//n, bare and v/t/n corners"},
    {"obj/continuation.obj", 0, "4:4,3", "a face continued after \\"},
    {"obj/crlf.obj", 0, "3:3,3", "CR LF line ends"},
    {"obj/empty.obj", 1, "", "an empty file fails"},
    {"obj/comments_only.obj", 0, "", "comments only: no object"},
    {"obj/bad_index.obj", 0, "4:3,3,3", "faces naming no vertex are skipped, the rest read"},
    {"obj/interleaved.obj", 0, "6:3,3,3", "vertices read after the object began"},
    {"obj/groups.obj", 0, "3:3 | 3:3", "each group keeps only its vertices"},
    {"obj/groups_first.obj", 0, "3:3 | 3:3", "groups before vertices"},
    {"obj/groups_later.obj", 0, "6:3,3 | 3:3", "vertices of the group read after its faces began"},
    {"obj/forward.obj", 0, "3:3", "a face naming vertices defined after it"},
    {"obj/names.obj", 0, "3:3 | 3:3 | 3:3", "g with the same name, g without one"},
    {"obj/long_face.obj", 0, "600:600,3", "a 600-corner face line of 4 kB"},
    {"obj/long_comment.obj", 0, "3:3", "long comment and unknown lines are skipped whole"},
    {"obj/usemtl_mtllib.obj", 0, "4:3,3,3,3", "usemtl before and after mtllib"},
    {"obj/samename.obj", 0, "3:3", "library beside the model"},
    {"obj/vt_default.obj", 0, "3:3,3", "default material"},
    {"obj/winpath/model.obj", 0, "3:3,3", "Windows paths"},
    {"obj/no_such_file.obj", 1, "", "a missing file fails"},
};

TEST(LoaderOBJTest, FixtureTable) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    for (const ObjCase& c : kObjCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        auto doc = FreshDoc(Data(c.file));
        testing::internal::CaptureStdout();
        EXPECT_EQ(LoadOBJ(Data(c.file), doc.get()), c.status);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Shape(*doc->model), c.shape);
        for (const auto& obj : doc->model->objects) {
            for (const auto& face : obj->faces) {
                for (const auto& corner : face->corners) {
                    ASSERT_NE(corner->vertex, nullptr);
                    EXPECT_EQ(corner->face, face.get());
                    EXPECT_EQ(face->object, obj.get());
                }
            }
        }
    }
}

// Loads one fixture with the fakes installed.
struct Loaded {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    std::unique_ptr<PMdoc> doc;
    int status = -1;
    std::string out;  // standard output of the read
    explicit Loaded(const std::string& rel) : doc(FreshDoc(Data(rel))) {
        testing::internal::CaptureStdout();
        status = LoadOBJ(Data(rel), doc.get());
        out = testing::internal::GetCapturedStdout();
    }
    Model3D& model() { return *doc->model; }
    ModelFace& face(size_t obj, size_t i) { return *model().objects.at(obj)->faces.at(i); }
    std::vector<double> Pos(size_t obj, size_t f, size_t c) {
        const double* p = face(obj, f).corners.at(c)->vertex->pos;
        return {p[0], p[1], p[2]};
    }
    std::vector<int> Materials() {
        std::vector<int> m;
        for (const auto& o : model().objects)
            for (const auto& f : o->faces) m.push_back(f->material);
        return m;
    }
};

using V = std::vector<double>;

TEST(LoaderOBJTest, NegativeNumbersNameTheLastVerticesRead) {
    Loaded l("obj/negative.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Pos(0, 0, 0), (V{0, 0, 0}));
    EXPECT_EQ(l.Pos(0, 0, 1), (V{1, 0, 0}));
    EXPECT_EQ(l.Pos(0, 0, 2), (V{0, 1, 0}));
}

TEST(LoaderOBJTest, TextureCoordinatesAndTheDefaultMaterial) {
    Loaded l("obj/vt_corners.obj");
    ASSERT_EQ(l.status, 0);
    const ModelFace& f = l.face(0, 0);
    EXPECT_EQ(f.corners[0]->u, 0.25);
    EXPECT_EQ(f.corners[0]->v, 0.25);  // v becomes 1 - v
    EXPECT_EQ(f.corners[1]->u, 1.0);
    EXPECT_EQ(f.corners[1]->v, 1.0);
    // vt without usemtl: one default material at index 0 for every face.
    ASSERT_EQ(l.model().materials.size(), 1u);
    EXPECT_EQ(l.model().materials[0]->listIndex, 0);
    EXPECT_EQ(l.Materials(), (std::vector<int>{0}));
}

TEST(LoaderOBJTest, NormalOnlyAndBareCornersKeepZeroCoordinates) {
    Loaded l("obj/vn_corners.obj");
    ASSERT_EQ(l.status, 0);
    for (int f : {0, 1}) {
        for (const auto& c : l.face(0, f).corners) {
            EXPECT_EQ(c->u, 0.0);
            EXPECT_EQ(c->v, 0.0);
        }
    }
    EXPECT_EQ(l.face(0, 2).corners[0]->v, 0.25);  // 1/1/1 reads the texture pair
}

TEST(LoaderOBJTest, WithoutTexturesOrMaterialsFacesHaveNone) {
    Loaded l("obj/plain.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_TRUE(l.model().materials.empty());
    EXPECT_EQ(l.Materials(), (std::vector<int>{-1}));
}

TEST(LoaderOBJTest, BackslashTakesTheCornersFromTheNextLine) {
    Loaded l("obj/continuation.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Pos(0, 0, 2), (V{1, 1, 0}));
    EXPECT_EQ(l.Pos(0, 0, 3), (V{0, 1, 0}));
}

TEST(LoaderOBJTest, CrLfLinesReadLikeLfLines) {
    Loaded l("obj/crlf.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.model().objects[0]->name, "part one");
    ASSERT_EQ(l.model().materials.size(), 2u);
    EXPECT_EQ(l.model().materials[1]->name, "green");
    EXPECT_EQ(l.Materials(), (std::vector<int>{1, 1}));
}

TEST(LoaderOBJTest, ObjectNames) {
    Loaded l("obj/names.obj");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.model().objects.size(), 3u);
    EXPECT_EQ(l.model().objects[0]->name, "same");
    EXPECT_EQ(l.model().objects[1]->name, "same");
    EXPECT_EQ(l.model().objects[2]->name, "");
}

TEST(LoaderOBJTest, EachObjectKeepsTheVerticesItsFacesUseInFileOrder) {
    Loaded l("obj/groups_later.obj");
    ASSERT_EQ(l.status, 0);
    const auto& a = l.model().objects[0]->vertices;
    const auto& b = l.model().objects[1]->vertices;
    const double ax[] = {0, 1, 0, 5, 6, 5};
    ASSERT_EQ(a.size(), 6u);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->pos[0], ax[i]);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->pos[0], 0);
    EXPECT_EQ(b[1]->pos[0], 5);
    EXPECT_EQ(b[2]->pos[0], 9);
    for (const auto& obj : l.model().objects) {
        for (const auto& v : obj->vertices) {
            EXPECT_EQ(v->flag, 1u);
            EXPECT_EQ(v->index, 0u);
        }
        // Every corner's vertex is one of its own object's.
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) {
                bool own = false;
                for (const auto& v : obj->vertices) own |= v.get() == c->vertex;
                EXPECT_TRUE(own);
            }
    }
    EXPECT_TRUE(l.out.empty()) << l.out;
}

TEST(LoaderOBJTest, VertexFileOrderWhateverTheOrderOfUse) {
    // Vertices used out of order, by the last object and by one whose
    // forward number is resolved after the read (it is current again then);
    // a face naming no vertex drops copies.
    struct Case {
        const char* text;
        std::vector<std::vector<double>> xs;  // per object, x of each vertex
    };
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf 4 2 3\nf 3 1 4\n", {{0, 1, 2, 3}}},
        {"v 0 0 0\nv 1 0 0\nv 2 0 0\no a\nf 3 5 1\no b\nf 2 3 1\nf 3 2 1\nv 4 0 0\nv 5 0 0\n",
         {{0, 2, 5}, {0, 1, 2}}},
        {"v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nf 4 2 3\nf 4 1 9\nf 3 1 2\n", {{0, 1, 2, 3}}},
    };
    for (const Case& c : cases) {
        fakes::PlatformGuard guard;
        Model3D model;
        LoaderOBJ loader(Data("obj/none.obj"), &model);
        testing::internal::CaptureStdout();
        ASSERT_EQ(loader.LoadFromText(c.text), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(model.objects.size(), c.xs.size()) << c.text;
        for (size_t o = 0; o < c.xs.size(); ++o) {
            const auto& verts = model.objects[o]->vertices;
            std::vector<double> xs;
            for (const auto& v : verts) {
                xs.push_back(v->pos[0]);
                EXPECT_EQ(v->flag, 1u);
                EXPECT_EQ(v->index, 0u);
            }
            EXPECT_EQ(xs, c.xs[o]) << c.text;
        }
    }
}

TEST(LoaderOBJTest, VerticesReadAfterTheObjectBeganAreFound) {
    Loaded l("obj/interleaved.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Pos(0, 1, 0), (V{5, 0, 0}));
    EXPECT_EQ(l.Pos(0, 2, 0), (V{0, 0, 0}));
    EXPECT_EQ(l.Pos(0, 2, 1), (V{6, 0, 0}));
}

TEST(LoaderOBJTest, NumbersDefinedLaterInTheFileAreResolved) {
    Loaded l("obj/forward.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Pos(0, 0, 1), (V{1, 0, 0}));
    EXPECT_EQ(l.face(0, 0).corners[2]->u, 0.5);
    EXPECT_EQ(l.face(0, 0).corners[2]->v, 0.75);
    EXPECT_TRUE(l.out.empty()) << l.out;
}

TEST(LoaderOBJTest, FacesNamingNoVertexAreSkippedAndReported) {
    Loaded l("obj/bad_index.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Pos(0, 1, 0), (V{0, 1, 0}));  // "f 3 2 1" after the first bad face
    EXPECT_EQ(l.Pos(0, 2, 0), (V{1, 0, 0}));  // "f 2 4 1" after the second
    EXPECT_NE(l.out.find("bad_index.obj:6: face skipped: vertex 0"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("bad_index.obj:8: face skipped: vertex 7"), std::string::npos) << l.out;
}

TEST(LoaderOBJTest, LongLinesDoNotEndTheRead) {
    Loaded l("obj/long_face.obj");
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.face(0, 0).corners[599]->v, 0.5);
    Loaded c("obj/long_comment.obj");
    ASSERT_EQ(c.status, 0);
    // Nothing of the tails ("v 9 9 9", "f 1 2 3") became a statement.
    EXPECT_EQ(c.Pos(0, 0, 0), (V{0, 0, 0}));
}

TEST(LoaderOBJTest, SecondMtllibReplacesTheMaterialsAndLeavesNoStaleOne) {
    Loaded l("obj/usemtl_mtllib.obj");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.model().materials.size(), 1u);
    EXPECT_EQ(l.model().materials[0]->name, "blue");
    // 1: "usemtl green" before any library finds nothing. 2: green of the
    // first library, whose index 1 is gone with it. 3: after the second
    // mtllib no material is current. 4: blue.
    EXPECT_EQ(l.Materials(), (std::vector<int>{-1, -1, -1, 0}));
}

TEST(LoaderOBJTest, DefaultMaterialGoesOnlyToFacesWithoutOne) {
    Loaded l("obj/vt_default.obj");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.model().materials.size(), 3u);
    EXPECT_EQ(l.model().materials[2]->listIndex, 2);
    EXPECT_EQ(l.model().materials[2]->name, "");
    EXPECT_EQ(l.Materials(), (std::vector<int>{1, 2}));
}

TEST(LoaderOBJTest, LibraryBesideTheModelIsReadWithoutMtllib) {
    Loaded l("obj/samename.obj");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.model().materials.size(), 1u);
    EXPECT_EQ(l.model().materials[0]->name, "beside");
}

TEST(LoaderOBJTest, WindowsPathsFindLibraryAndTextures) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    const std::string dir = Data("obj/winpath/");
    guard.decoder.images[dir + "Sub/tex.png"] = {4, 2};
    guard.decoder.images[dir + "beside.png"] = {2, 2};
    auto doc = FreshDoc(dir + "model.obj");
    ASSERT_EQ(LoadOBJ(dir + "model.obj", doc.get()), 0);
    const auto& mats = doc->model->materials;
    ASSERT_EQ(mats.size(), 2u);  // "Sub\Lib.MTL" is Sub/lib.mtl
    // ".\Tex.PNG" beside the library, found ignoring case.
    ASSERT_NE(mats[0]->sourceImage, nullptr);
    EXPECT_EQ(mats[0]->sourceImage->width, 4);
    EXPECT_EQ(mats[0]->texturePath, dir + "Sub/tex.png");
    // "C:\elsewhere\beside.png" is looked for beside the model by its name.
    ASSERT_NE(mats[1]->sourceImage, nullptr);
    EXPECT_EQ(mats[1]->texturePath, dir + "beside.png");
    EXPECT_TRUE(guard.messages.shown.empty());
}

TEST(LoaderOBJTest, EmptyFileFailsWithoutAProgressWindow) {
    Loaded l("obj/empty.obj");
    EXPECT_EQ(l.status, 1);
    EXPECT_TRUE(l.progress.factory.windows.empty());
    EXPECT_TRUE(l.model().objects.empty());
}

TEST(LoaderOBJTest, ProgressWindowShowsTheImportTexts) {
    Loaded l("obj/long_face.obj");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.progress.factory.windows.size(), 1u);
    const fakes::ProgressRecord& rec = l.progress.factory.last();
    EXPECT_EQ(rec.title, platform::LoadStr(140));
    EXPECT_EQ(rec.messages,
              (std::vector<std::string>{platform::LoadStr(141), platform::LoadStr(142)}));
    // Before each statement: the last one starts at 99%.
    ASSERT_FALSE(rec.positions.empty());
    EXPECT_GE(rec.positions.back(), 99);
    for (size_t i = 1; i < rec.positions.size(); ++i)
        EXPECT_GT(rec.positions[i], rec.positions[i - 1]);
    EXPECT_TRUE(rec.destroyed);
    EXPECT_TRUE(l.progress.factory.mainWindowEnabled);
}

TEST(LoaderOBJTest, CancelGivesTwoAndLeavesTheCallersDocumentAsItWas) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    // The document the user has open.
    auto current = FreshDoc(Data("obj/ngons.obj"));
    ASSERT_EQ(LoadOBJ(Data("obj/ngons.obj"), current.get()), 0);
    const std::string before = Shape(*current->model);

    progress.factory.CancelAtPump(5);
    auto fresh = FreshDoc(Data("obj/long_face.obj"));
    EXPECT_EQ(LoadOBJ(Data("obj/long_face.obj"), fresh.get()), 2);
    // The caller discards the fresh document; the open one is untouched.
    fresh.reset();
    EXPECT_EQ(Shape(*current->model), before);
    EXPECT_EQ(progress.factory.windows.size(), 2u);
    EXPECT_TRUE(progress.factory.last().destroyed);
    EXPECT_TRUE(progress.factory.mainWindowEnabled);
}

TEST(LoaderOBJTest, ReadsFromMemoryAsFromAFile) {
    fakes::PlatformGuard guard;
    Model3D model;
    LoaderOBJ loader(Data("obj/none.obj"), &model);
    EXPECT_EQ(loader.LoadFromText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3"), 0);
    EXPECT_EQ(Shape(model), "3:3");
    // A "v" cut short by the end of the file fails.
    Model3D cut;
    LoaderOBJ cutLoader(Data("obj/none.obj"), &cut);
    EXPECT_EQ(cutLoader.LoadFromText("v 0 0 0\nv 1 0"), 1);
    // A backslash that ends the file is no value.
    Model3D cutAtBackslash;
    LoaderOBJ backslashLoader(Data("obj/none.obj"), &cutAtBackslash);
    EXPECT_EQ(backslashLoader.LoadFromText("v 0 0 0\nv 1 0 \\ "), 1);
    Model3D vt;
    LoaderOBJ vtLoader(Data("obj/none.obj"), &vt);
    EXPECT_EQ(vtLoader.LoadFromText("vt 0"), 1);
}

// A group or object statement that no face follows makes no record at all:
// a file of millions of them must not fill the memory. The faces after
// several such statements go to one object with the last statement's name.
TEST(LoaderOBJTest, GroupsWithoutFacesMakeNoRecords) {
    fakes::PlatformGuard guard;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += i % 2 ? "g\n" : "o empty\n";
    text += "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\ng b\no\n# note\ng c\nf 3 2 1\nf 1 2 3\ng\n";
    Model3D model;
    LoaderOBJ loader(Data("obj/none.obj"), &model);
    // Every object and face takes a serial when it is made.
    const uint64_t before = NewRecordSerial();
    ASSERT_EQ(loader.LoadFromText(text), 0);
    EXPECT_EQ(NewRecordSerial() - before - 1, 2u + 3u) << "two objects, three faces";
    EXPECT_EQ(Shape(model), "3:3 | 3:3,3");
    ASSERT_EQ(model.objects.size(), 2u);
    EXPECT_EQ(model.objects[0]->name, "a");
    EXPECT_EQ(model.objects[1]->name, "c");
}

// A read followed by the clean-up, as the open does them: the records the
// read gave, what is left and what the user was told.
struct Opened {
    fakes::PlatformGuard guard;
    std::unique_ptr<PMdoc> doc = FreshDoc(Data("obj/none.obj"));
    int status = -1;
    std::string read;  // Shape() of the records the read gave
    explicit Opened(std::string_view text) {
        LoaderOBJ loader(Data("obj/none.obj"), doc->model.get());
        testing::internal::CaptureStdout();
        status = loader.LoadFromText(text);
        testing::internal::GetCapturedStdout();
        read = Shape(*doc->model);
        if (status == 0) doc->CleanUpModel(true);
    }
    const std::vector<std::string>& messages() const { return guard.messages.shown; }
    size_t OpenEdges() const {
        size_t n = 0;
        for (const auto& o : doc->model->objects)
            for (const auto& e : o->edges) n += e->b == nullptr;
        return n;
    }
};

// The clean-up's message with its counts filled in.
std::string RemovedCounts(long long vertices, long long faces, long long objects) {
    std::string text = platform::LoadStr(164);
    for (long long n : {vertices, faces, objects}) {
        const size_t at = text.find("%d");
        if (at == std::string::npos) break;
        text.replace(at, 2, std::to_string(n));
    }
    return text;
}

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// A text, the records its read gives and the messages of the open.
struct OpenCase {
    std::string text;
    const char* read;
    std::vector<std::string> messages;
};

void CheckOpens(const std::vector<OpenCase>& cases) {
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.text);
        Opened o(c.text);
        ASSERT_EQ(o.status, 0);
        EXPECT_EQ(o.read, c.read);
        EXPECT_EQ(o.messages(), c.messages);
    }
}

// Faces that name fewer than three vertices, or a vertex the file lacks, are
// left out while reading (a file of nothing else must not fill the memory);
// the open still says what went, once, with the counts the clean-up gives.
TEST(LoaderOBJTest, FacesWithoutThreeVerticesGoWhileReadingAndTheOpenSaysSo) {
    const std::string tri = kTriangle;
    CheckOpens({
        {tri + "f 1 2 3\nf 1 1 1\nf 1 2 1\nf 2 -1 2\nf 3 3\nf\n", "3:3", {RemovedCounts(0, 5, 0)}},
        {tri + "g a\nf 1 2 3\ng b\nf 1 1 2\nf 2 2 2 2\n", "3:3", {RemovedCounts(2, 2, 1)}},
        {"v 0 0 0\nf 1 1 1\nf 1 1 1\nf 1 1 1\n", "", {RemovedCounts(1, 3, 1)}},
        // Vertex numbers the file lacks: 0, and 9 (never read).
        {tri + "v 2 2 0\nf 1 2 3\nf 1 2 0\nf 3 1 9\nf 4 4 0\n", "3:3", {RemovedCounts(1, 3, 0)}},
        // Three vertices at one point: left to the clean-up, which measures.
        {"v 0 0 0\nv 0 0 0\nv 1 0 0\nf 1 2 3\n", "3:3", {RemovedCounts(3, 1, 1)}},
        {tri + "f 1 2 3\n", "3:3", {}},
    });
}

// A face that repeats an earlier face of its object (the same vertices in the
// same turn, from any corner) goes while reading, as the faces above do: a
// file of one triangle repeated must not fill the memory. The face turned
// the other way is the back of a double-sided face and stays; another object
// may hold the same face.
TEST(LoaderOBJTest, RepeatedFacesGoWhileReadingAndTheOpenSaysSo) {
    const std::string tri = kTriangle;
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    CheckOpens({
        {tri + "f 1 2 3\nf 1 2 3\nf 1 2 3\n", "3:3", {RemovedCounts(0, 2, 0)}},
        {tri + "f 1 2 3\nf 2 3 1\nf -1 -3 -2\n", "3:3", {RemovedCounts(0, 2, 0)}},
        {tri + "f 1/1 2 3\nf 3//1 1/2/3 2\n", "3:3", {RemovedCounts(0, 1, 0)}},
        {tri + "f 1 2 3\nf 3 2 1\n", "3:3,3", {}},
        {tri + "f 1 2 3\nf 3 2 1\nf 2 1 3\nf 2 3 1\n", "3:3,3", {RemovedCounts(0, 2, 0)}},
        {quad + "f 1 2 3 4\nf 1 2 3\nf 3 4 1 2\nf 1 3 4\nf 4 1 2 3\n", "4:4,3,3",
         {RemovedCounts(0, 2, 0)}},
        // The lowest vertex twice (two triangles meeting at a point).
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv -1 0 0\nv -1 -1 0\n"
         "f 1 2 3 1 4 5\nf 1 4 5 1 2 3\nf 1 5 4 1 3 2\nf 1 2 5 1 4 3\n",
         "5:6,6,6", {RemovedCounts(0, 1, 0)}},
        // Each object has its own faces; a new "g" starts afresh.
        {tri + "g a\nf 1 2 3\ng b\nf 1 2 3\nf 2 3 1\ng a\nf 3 1 2\n", "3:3 | 3:3 | 3:3",
         {RemovedCounts(0, 1, 0)}},
        // Numbers resolved after the read.
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\nf 2 3 1\nf 3 2 1\nv 0 1 0\n", "3:3,3",
         {RemovedCounts(0, 1, 0)}},
        {"v 0 0 0\nf 2 3 4\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 3 4 2\nf 4 3 2\n", "3:3,3",
         {RemovedCounts(0, 1, 0)}},
    });
}

// A line that ends in a backslash goes on on the next one, in face, "v" and
// "vt" statements, whatever the line end and blanks after the backslash; a
// comment does not. A backslash at the end of the file ends the statement.
TEST(LoaderOBJTest, BackslashAtTheLineEndContinuesTheStatement) {
    const std::string cube =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\n";
    std::string crlfCube;
    for (char ch : cube + "f 4 1 \\\n5 8\n") {
        if (ch == '\n') crlfCube += '\r';
        crlfCube += ch;
    }
    struct Case {
        std::string text;
        const char* read;
    };
    const Case cases[] = {
        {cube + "f 4 1 \\\n5 8\n", "8:4,4,4,4,4,4"},
        {crlfCube, "8:4,4,4,4,4,4"},
        {cube + "f 4 \\\n1 5\\\n8\n", "8:4,4,4,4,4,4"},
        {cube + "f \\\n4 1 5 8\n", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 \\ \n5 8\n", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 \\\t\n5 8\n", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 \\ \t \r\n5 8\r\n", "8:4,4,4,4,4,4"},
        {cube + "f \\ \n4 1 5 8\n", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 5 8 \\", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 5 8\\", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 5 8 \\ ", "8:4,4,4,4,4,4"},
        {cube + "f 4 1 5 8 \\\n", "8:4,4,4,4,4,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Opened o(c.text);
        ASSERT_EQ(o.status, 0);
        EXPECT_EQ(o.read, c.read);
        EXPECT_EQ(FaceCount(*o.doc->model), 6u);
        EXPECT_EQ(o.OpenEdges(), 0u);
        EXPECT_TRUE(o.messages().empty());
    }

    // Values continued: a "v" and a "vt" over two lines; a comment that
    // ends in a backslash (a Windows folder) leaves the next line alone.
    Opened v("# made in C:\\models\\\nv 0 0 \\ \r\n2\nv 1 0 0\nv 0 1 0\nvt 0.25 \\\t\n0.75\nf 1/1 2/1 3/1\n");
    ASSERT_EQ(v.status, 0);
    EXPECT_EQ(v.read, "3:3");
    const ModelHalfEdge& c0 = *v.doc->model->objects.at(0)->faces.at(0)->corners.at(0);
    EXPECT_EQ(c0.vertex->pos[2], 2.0);
    EXPECT_EQ(c0.u, 0.25);
    EXPECT_EQ(c0.v, 0.25);
}

// One encoding per file. "ﾃｽ" in code page 932 (C3 BD) happens to be valid
// UTF-8 ("ý"); beside a name that is not valid UTF-8 ("テスト" in CP932)
// both are CP932. A file whose non-ASCII names are all valid UTF-8 is UTF-8.
TEST(LoaderOBJTest, NamesOfOneFileShareOneEncoding) {
    fakes::PlatformGuard guard;
    const std::string katakanaCp932 = "\xC3\xBD";
    const std::string testCp932 = "\x83\x65\x83\x58\x83\x67";
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n";
    struct Case {
        std::string obj, mtl;
        std::vector<std::string> objects;
        std::string material;
    } cases[] = {
        {"mtllib m.mtl\no " + katakanaCp932 + "\n" + tri + "o " + testCp932 + "\nusemtl " +
             katakanaCp932 + "\n" + tri,
         "newmtl " + katakanaCp932 + "\n# " + testCp932 + "\n",
         {"ﾃｽ", "テスト"},
         "ﾃｽ"},
        {"mtllib m.mtl\no ý\n" + tri + "o テスト\nusemtl ý\n" + tri, "newmtl ý\n", {"ý", "テスト"}, "ý"},
    };
    for (const Case& c : cases) {
        imptest::TempDir dir;
        dir.Write("m.mtl", c.mtl);
        const std::string path = dir.Write("m.obj", c.obj);
        auto doc = FreshDoc(path);
        ASSERT_EQ(LoadOBJ(path, doc.get()), 0);
        std::vector<std::string> names;
        for (const auto& o : doc->model->objects) names.push_back(o->name);
        EXPECT_EQ(names, c.objects);
        ASSERT_FALSE(doc->model->materials.empty());
        EXPECT_EQ(doc->model->materials.back()->name, c.material);
        EXPECT_EQ(doc->model->objects.back()->faces.at(0)->material,
                  static_cast<int>(doc->model->materials.size()) - 1);
    }
}

}  // namespace
