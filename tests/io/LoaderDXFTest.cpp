/*
 * Runs the DXF reader on fixture files, on text built in memory and on a corpus file, and compares
 * the models that come out by object names, materials, vertices and faces. Reads of whole files go
 * through LoadDXF, while the weld comparison drives LoaderDXF itself, since it has to choose the
 * weld method before the text is read. In these tests status 0 is a finished read, 1 a missing
 * file and 2 a cancelled import. Welding is judged by vertex identity, because corners hold
 * pointers to vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/LoaderDXF.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

using imptest::Data;
using imptest::FreshDoc;
using imptest::Shape;

struct Loaded : imptest::LoadedFile {
    explicit Loaded(const std::string& path) : LoadedFile(path, LoadDXF) {}
    // Keeps the order of the objects and any empty name, so a comparison also fails when an
    // unnamed object is left over.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& o : model().objects) out.push_back(o->name);
        return out;
    }
    // One material index for each face in face order, with -1 for a face without a material. An
    // object index out of range throws from at() and fails the test.
    std::vector<int> Materials(size_t object) {
        std::vector<int> out;
        for (const auto& f : model().objects.at(object)->faces) out.push_back(f->material);
        return out;
    }
};

// The empty-named object a read makes for meshes without a layer stays only
// when something went into it.
const imptest::FixtureCase kDxfCases[] = {
    {"faces.dxf", 0, "11:3,3,4,3 | 10:4,3,3", "layers, fourth-corner rule, weld"},
    {"layer_carries.dxf", 0, "3:3 | 4:3,3", "a face without a layer group keeps the last layer"},
    {"polyface.dxf", 0, "4:3,4,3,2", "polyface mesh vertices and face records"},
    {"polyface_first_face.dxf", 0, "0:0", "a face record before any vertex numbers"},
    {"crlf.dxf", 0, "3:3", "CR LF, lower-case entity name"},
    {"braces.dxf", 0, "3:3", "values in braces passed over"},
    {"long_layer.dxf", 0, "6:3,3 | 3:3", "a layer name of 600 bytes loses no later face"},
    {"truncated.dxf", 0, "3:3", "the file ends inside a face"},
    {"text_3dface.dxf", 0, "3:3", "a TEXT value 3DFACE starts a face (word mode)"},
    {"empty.dxf", 0, "", "empty file: nothing, status 0"},
    {"lines_only.dxf", 0, "", "no entity the reader knows"},
    {"missing.dxf", 1, "", "no such file"},
};

// A shape gives the vertex count, a colon and the corner count of each face, with a bar between
// objects. So "4:3,3" is one object with four vertices and two triangles that share some of them.
TEST(LoaderDXFTest, FixtureTable) {
    imptest::CheckFixtureTable(kDxfCases, "dxf/", LoadDXF);
}

TEST(LoaderDXFTest, LayersColoursAndTheWeld) {
    Loaded l(Data("dxf/faces.dxf"));
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"A", "B"}));
    const Model3D& m = l.model();
    // Seven faces lead to just two materials, because a colour number that comes back reuses the
    // material made for it.
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0]->name, "Color001");
    EXPECT_EQ(m.materials[1]->name, "Color020");
    EXPECT_EQ(m.materials[0]->diffuse[0], 1.0f);
    EXPECT_EQ(m.materials[0]->diffuse[1], 0.0f);
    EXPECT_EQ(m.materials[1]->displayColor[1], 0.25f);
    // Colour 1 reused; no colour, 0 and 256 give none.
    EXPECT_EQ(l.Materials(0), (std::vector<int>{0, 1, -1, 0}));
    // Index 0 appears under the second object too, since the material list belongs to the model
    // and is shared by its objects.
    EXPECT_EQ(l.Materials(1), (std::vector<int>{0, -1, -1}));

    const ModelObject& a = *m.objects[0];
    // The second face's corners 5e-5 away join the first face's vertices;
    // one 1.1e-4 away does not.
    EXPECT_EQ(a.faces[1]->corners[0]->vertex, a.vertices[0].get());
    // Comparing addresses proves that the corner was joined to the existing vertex; equal
    // coordinates alone could also come from a duplicate.
    EXPECT_EQ(a.faces[1]->corners[1]->vertex, a.vertices[2].get());
    EXPECT_EQ(a.vertices[8]->pos[0], 1.00011);
    // Coordinates as written.
    EXPECT_EQ(m.objects[1]->vertices[0]->pos[0], 1.00004);
}

TEST(LoaderDXFTest, PolyfaceNumbersAndLayers) {
    Loaded l(Data("dxf/polyface.dxf"));
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.Names(), (std::vector<std::string>{"M"}));
    const ModelObject& mesh = *l.model().objects[0];
    const auto at = [&](size_t f, size_t c) { return mesh.faces[f]->corners[c]->vertex; };
    // 1, 2, -3: the third number is used as 3.
    EXPECT_EQ(at(0, 2), mesh.vertices[2].get());
    // Mesh vertex 5 lies within 0.0001 of vertex 1 and is vertex 1.
    EXPECT_EQ(at(1, 3), mesh.vertices[0].get());
    EXPECT_EQ(mesh.faces[0]->material, -1);
}

TEST(LoaderDXFTest, LayerNamesInTheModelCodePageAndCutAt511) {
    Loaded l(Data("dxf/long_layer.dxf"));
    ASSERT_EQ(l.status, 0);
    // The name of 600 bytes is cut to 511, and the next layer still arrives whole, so the cut-off
    // rest is not taken for further groups.
    EXPECT_EQ(l.model().objects.at(0)->name, std::string(511, 'N'));
    EXPECT_EQ(l.model().objects.at(1)->name, "short");

    fakes::PlatformGuard guard;
    imptest::TempDir dir;
    // The layer name is the Shift-JIS byte pair 96 CA, which has to come out as the three UTF-8
    // bytes checked below. Some coordinate groups are left out, as this test looks only at the
    // name.
    const std::string path = dir.Write(
        "jp.dxf", "0\n3DFACE\n8\n\x96\xCA\n10\n0\n20\n0\n30\n0\n11\n1\n12\n1\n22\n1\n0\nEOF\n");
    auto doc = FreshDoc(path);
    ASSERT_EQ(LoadDXF(path, doc.get()), 0);
    EXPECT_EQ(doc->model->objects.at(0)->name, "\xE9\x9D\xA2");  // 面
}

TEST(LoaderDXFTest, ColourTable) {
    struct C {
        int number;
        double r, g, b;
    };
    // Expected values are rounded to four places. Number 20 is (1, 0.25, 0); 23 moves each part
    // halfway to 1, giving (1, 0.625, 0.5), and multiplies by 0.65, so green is 0.40625, written
    // 0.4063.
    const C cases[] = {
        {1, 1, 0, 0},         {2, 1, 1, 0},        {5, 0, 0, 1},           {7, 0, 0, 0},
        {9, 0, 0, 0},         {10, 1, 0, 0},       {11, 1, 0.5, 0.5},      {20, 1, 0.25, 0},
        {23, 0.65, 0.4063, 0.325}, {28, 0.15, 0.0375, 0}, {130, 0, 1, 1},   {170, 0, 0, 1},
        {249, 0.15, 0.075, 0.0938}, {250, 0.33, 0.33, 0.33}, {255, 1, 1, 1},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.number);
        double rgb[3];
        ASSERT_TRUE(DxfColour(c.number, rgb));
        EXPECT_DOUBLE_EQ(rgb[0], c.r);
        EXPECT_DOUBLE_EQ(rgb[1], c.g);
        EXPECT_DOUBLE_EQ(rgb[2], c.b);
    }
    // Valid numbers run from 1 to 255, so 0 and 256 test both edges.
    for (int outside : {0, 256, -2, 100000}) {
        double rgb[3];
        EXPECT_FALSE(DxfColour(outside, rgb)) << outside;
    }
}

// Objects, vertex positions and the vertex list position of every corner.
std::string Layout(const Model3D& m) {
    std::string s;
    for (const auto& o : m.objects) {
        s += "[" + o->name + "]";
        for (const auto& v : o->vertices)
            s += std::to_string(v->pos[0]) + "," + std::to_string(v->pos[1]) + "," +
                 std::to_string(v->pos[2]) + ";";
        for (const auto& f : o->faces) {
            s += "(";
            for (const auto& c : f->corners) {
                // The search has no end check: it relies on every corner pointing into the vertex
                // list of its own object.
                size_t i = 0;
                while (o->vertices[i].get() != c->vertex) ++i;
                s += std::to_string(i) + " ";
            }
            s += ")";
        }
    }
    return s;
}

TEST(LoaderDXFTest, GridWeldEqualsThePlainScans) {
    // Random faces and polyface meshes on a lattice of 3e-5, so that many
    // points lie within 0.0001 of several vertices at once and the two scan
    // directions give different answers.
    fakes::PlatformGuard guard;
    std::mt19937 rng(12345);
    // Cells 0 to 12 give coordinates from 0 to 0.00036. Along one axis, points three steps apart
    // (0.00009) are within the weld distance and points four steps apart (0.00012) are not.
    std::uniform_int_distribution<int> cell(0, 12);
    std::uniform_int_distribution<int> pick(0, 3);
    const auto coord = [&] { return std::to_string(cell(rng) * 3e-5); };
    for (int round = 0; round < 20; ++round) {
        std::string text;
        int meshVertices = 0;
        for (int e = 0; e < 80; ++e) {
            const std::string layer = std::string(1, char('A' + pick(rng) % 2));
            if (pick(rng) < 2) {
                text += "0\n3DFACE\n8\n" + layer + "\n";
                // Group codes combine axis and corner: axis 1 with corner 2 gives 10 * 2 + 2 = 22.
                for (int c = 0; c < 4; ++c)
                    for (int axis = 0; axis < 3; ++axis)
                        text += std::to_string(10 * (axis + 1) + c) + "\n" + coord() + "\n";
            } else if (pick(rng) < 3) {
                text += "0\nVERTEX\n8\n" + layer + "\n10\n" + coord() + "\n20\n" + coord() +
                        "\n30\n" + coord() + "\n70\n192\n";
                // Counted across both layers, so a later face record may name a vertex that was
                // given on the other layer.
                ++meshVertices;
            } else {
                // Has no layer group, so the record falls to whichever layer came last. Before the
                // first mesh vertex its numbers are all 0.
                text += "0\nVERTEX\n70\n128\n";
                for (int c = 0; c < 3; ++c)
                    text += std::to_string(71 + c) + "\n" +
                            std::to_string(meshVertices ? 1 + int(rng() % meshVertices) : 0) + "\n";
            }
        }
        text += "0\nEOF\n";
        Model3D grid, plain;
        LoaderDXF g("/nonexistent/x.dxf", &grid);
        LoaderDXF p("/nonexistent/x.dxf", &plain);
        // Must be set before ReadText, which does the welding. Both loaders get the same text, and
        // the path is never needed as a file.
        p.SetPlainWeld(true);
        ASSERT_EQ(g.ReadText(text), 0);
        ASSERT_EQ(p.ReadText(text), 0);
        ASSERT_EQ(Layout(grid), Layout(plain)) << "round " << round;
    }
}

TEST(LoaderDXFTest, CornerTotalsEqualTheIndependentReader) {
    // `assimp info FILE -r` on the corpus files without INSERT: faces and
    // vertices (one per corner) before any post-processing.
    struct C {
        const char* file;
        size_t faces, corners;
    };
    // 1152 corners over 288 faces is an average of four each.
    for (const C& c : {C{"DXF/PinkEggFromLW.dxf", 288, 1152}}) {
        SCOPED_TRACE(c.file);
        Loaded l(imptest::Corpus(c.file));
        ASSERT_EQ(l.status, 0);
        EXPECT_EQ(imptest::FaceCount(l.model()), c.faces);
        EXPECT_EQ(imptest::CornerCount(l.model()), c.corners);
    }
}

TEST(LoaderDXFTest, ProgressAndCancel) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    imptest::TempDir dir;
    std::string text;
    // Triangle i spans x from i to i + 0.5, so neighbours share no vertices. The large count gives
    // the import enough work to report progress and to be cancelled midway.
    for (int i = 0; i < 3000; ++i) {
        const std::string x = std::to_string(i);
        text += "0\n3DFACE\n8\n0\n10\n" + x + "\n20\n0\n30\n0\n11\n" + x + ".5\n21\n0\n31\n0\n12\n" +
                x + "\n22\n1\n32\n0\n";
    }
    text += "0\nEOF\n";
    const std::string path = dir.Write("many.dxf", text);
    {
        auto doc = FreshDoc(path);
        ASSERT_EQ(LoadDXF(path, doc.get()), 0);
        const fakes::ProgressRecord& rec = progress.factory.last();
        imptest::ExpectImportProgress(rec);
        EXPECT_EQ(imptest::FaceCount(*doc->model), 3000u);
    }
    // Set only after the full import above, which has to run undisturbed.
    progress.factory.CancelAtPump(30);
    auto doc = FreshDoc(path);
    EXPECT_EQ(LoadDXF(path, doc.get()), 2);
    // A cancelled import must still close its window and enable the main window again.
    EXPECT_TRUE(progress.factory.last().destroyed);
    EXPECT_TRUE(progress.factory.mainWindowEnabled);
}

}  // namespace
