/*
 * Checks the Metasequoia reader by loading fixtures, files written on the spot and text held in
 * memory, then comparing the status and the resulting model. A table covers accepted and refused
 * files through a short shape string, and separate tests look at corner order, materials, name
 * encodings, texture lookup, progress and cancelling. Status 0 is success, 1 failure and 2 a
 * cancelled load. Tests that need fake images, messages or progress windows set up their guards
 * before loading, since the reader runs against whatever is installed at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/LoaderMQO.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

using imptest::Data;
using imptest::FreshDoc;
using imptest::Shape;

// Each row gives the fixture, the expected status, the shape and the reason. In a shape, the
// vertex count comes before the colon and the corner count of each face after it, with " | "
// between objects. A failed load may still have a shape: "3:" means that three vertices were read
// before the face block failed, "0:" that the object exists without vertices, and an empty string
// that there is no object.
const imptest::FixtureCase kMqoCases[] = {
    {"cube.mqo", 0, "8:4,4,4,4,4,4 | 3:3", "scene, materials, two objects, trailing Eof"},
    {"version11.mqo", 0, "3:3", "format 1.1"},
    {"version110.mqo", 0, "3:3", "1.10 is the value 1.1"},
    {"version12.mqo", 1, "", "format 1.2 is refused"},
    {"lowercase.mqo", 0, "3:3", "keywords in any case"},
    {"not_mqo.mqo", 1, "", "first line not Metasequoia Document"},
    {"binary_format.mqo", 1, "", "Format Binary"},
    {"empty.mqo", 1, "", "empty file fails on its header"},
    {"crlf.mqo", 0, "3:3", "CR LF line ends"},
    {"cr.mqo", 0, "3:3", "CR line ends"},
    {"truncated.mqo", 1, "3:3", "the file ends inside the face block"},
    {"chunk_without_brace.mqo", 1, "", "Object line without {"},
    {"face_bare_short.mqo", 1, "3:", "3 V 0 1 2: too few tokens fails the file"},
    {"face_bare_long.mqo", 0, "3:3", "bare indices with enough tokens: line dropped"},
    {"face_negative_count.mqo", 0, "3:3", "negative corner count: line dropped"},
    {"face_huge_count.mqo", 1, "3:", "a corner count near 2^31 fails, no wrap"},
    {"face_bad_vertex.mqo", 1, "3:", "vertex number beyond the object's vertices"},
    {"face_negative_vertex.mqo", 1, "3:", "negative vertex number"},
    {"face_material_range.mqo", 0, "3:3,3,3,3", "material numbers in and out of range"},
    {"face_two_corners.mqo", 0, "3:2,5", "any corner count kept as it is"},
    {"unknown_blocks.mqo", 0, "3:3", "unknown chunks, keys and binary runs skipped"},
    {"negative_run.mqo", 1, "", "a negative binary run fails instead of looping"},
    {"oversize_run.mqo", 1, "", "a binary run beyond the end of the file"},
    {"bvertex.mqo", 0, "3:3", "binary vertices, weit and color blocks"},
    {"bvertex_negative.mqo", 1, "0:", "negative Vector count"},
    {"bvertex_oversize.mqo", 1, "0:", "Vector count beyond the bytes left"},
    {"bvertex_no_brackets.mqo", 1, "0:", "Vector line without its brackets"},
    {"materials.mqo", 0, "", "materials only"},
    {"missing.mqo", 1, "", "no such file"},
};

// The file is loaded during construction, so a test must check the status before it relies on the
// model.
struct Loaded : imptest::LoadedFile {
    explicit Loaded(const std::string& rel) : LoadedFile(Data("mqo/" + rel), LoadMQO) {}
};

TEST(LoaderMQOTest, FixtureTable) {
    imptest::CheckFixtureTable(kMqoCases, "mqo/", LoadMQO);
}

TEST(LoaderMQOTest, CubeCornersRunBackwardsAndUvPairsFollowTheFile) {
    Loaded l("cube.mqo");
    ASSERT_EQ(l.status, 0);
    const Model3D& m = l.model();
    // The count is asserted rather than expected because the lines below index both objects.
    ASSERT_EQ(m.objects.size(), 2u);
    EXPECT_EQ(m.objects[0]->name, "cube");
    EXPECT_EQ(m.objects[1]->name, "tri");
    // "visible 0" and "mirror 1" are read over.
    EXPECT_EQ(m.objects[0]->visible, 1);

    const ModelObject& cube = *m.objects[0];
    // 4 V(0 2 3 1): corners on 1, 3, 2, 0.
    const ModelFace& f0 = *cube.faces[0];
    // The file lists 0 2 3 1 and the reader stores corners from last to first. The check compares
    // vertex addresses, so an equal position on another vertex would not pass.
    std::vector<ModelVertex*> expected = {cube.vertices[1].get(), cube.vertices[3].get(),
                                          cube.vertices[2].get(), cube.vertices[0].get()};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(f0.corners[i]->vertex, expected[i]);
    // UV pair 0 (0, 0) belongs to vertex 0, the last corner; pair 1 (1, 0) to
    // vertex 2, the third corner.
    EXPECT_EQ(f0.corners[3]->u, 0.0);
    // UV pairs are reversed along with the corners. File corner i of a quad ends at 3 - i, so pair
    // 0 is found on corner 3 and pair 1 on corner 2.
    EXPECT_EQ(f0.corners[3]->v, 0.0);
    EXPECT_EQ(f0.corners[2]->u, 1.0);
    EXPECT_EQ(f0.corners[2]->v, 0.0);
    EXPECT_EQ(f0.corners[0]->u, 0.0);  // vertex 1: pair 3 (0, 1)
    EXPECT_EQ(f0.corners[0]->v, 1.0);
    EXPECT_EQ(f0.material, 1);
    EXPECT_EQ(cube.faces[2]->material, 0);

    // Coordinates and texture pairs pass through 4-byte floats.
    const ModelObject& tri = *m.objects[1];
    // 0.1f widened to double differs from the double 0.1. Exact equality therefore fails if the
    // reader ever parses straight into doubles.
    EXPECT_EQ(tri.vertices[0]->pos[0], static_cast<double>(0.1f));
    EXPECT_EQ(tri.vertices[0]->pos[2], static_cast<double>(0.3f));
    // In this triangle file corner 0 becomes corner 2, so the first pair (0.1, 0.2) is expected
    // there and the last pair on corner 0.
    EXPECT_EQ(tri.faces[0]->corners[2]->u, static_cast<double>(0.1f));
    EXPECT_EQ(tri.faces[0]->corners[2]->v, static_cast<double>(0.2f));
    EXPECT_EQ(tri.faces[0]->corners[0]->u, static_cast<double>(0.5f));
    // -1 stands for no material; 0 would be the first in the list.
    EXPECT_EQ(tri.faces[0]->material, -1);
    EXPECT_EQ(cube.vertices[7]->pos[2], -100.0);

    ASSERT_EQ(m.materials.size(), 2u);
    const Material& red = *m.materials[0];
    EXPECT_EQ(red.name, "red");
    const float redColour[4] = {1, 0, 0, 1};
    const float none[4] = {0, 0, 0, 1};
    // The file colour goes into both ambient and diffuse, while emission and specular stay black
    // with a fourth value of 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(red.ambient[i], redColour[i]);
        EXPECT_EQ(red.diffuse[i], redColour[i]);
        EXPECT_EQ(red.emission[i], none[i]);
        EXPECT_EQ(red.specular[i], none[i]);
    }
    EXPECT_EQ(red.shininess, 0.0f);
    EXPECT_EQ(red.displayColor[0], 1.0f);
    // Alpha is kept in the fourth diffuse value. The texture path is kept as text even when no
    // image is found, so the two must be checked apart.
    EXPECT_EQ(m.materials[1]->diffuse[3], 0.5f);
    EXPECT_EQ(m.materials[1]->displayColor[1], 0.6f);
    EXPECT_EQ(m.materials[1]->texturePath, "wood.bmp");
    EXPECT_EQ(m.materials[1]->sourceImage, nullptr);  // no such file: passed over
}

TEST(LoaderMQOTest, MaterialNumbersOutsideTheListGiveNone) {
    Loaded l("face_material_range.mqo");
    ASSERT_EQ(l.status, 0);
    // Collecting the numbers first lets one comparison check both the values and the face count: a
    // bad material number must not drop the face, only turn into -1. Code that indexes the
    // material list can then rely on either -1 or a valid index.
    std::vector<int> got;
    for (const auto& f : l.model().objects.at(0)->faces) got.push_back(f->material);
    EXPECT_EQ(got, (std::vector<int>{-1, -1, 2, -1}));
}

TEST(LoaderMQOTest, MaterialKeysWalkedPastUnknownOnes) {
    Loaded l("materials.mqo");
    ASSERT_EQ(l.status, 0);
    const auto& mats = l.model().materials;
    // Later checks index up to 3. Four materials also show that a key that cannot be read does not
    // cost the material itself.
    ASSERT_EQ(mats.size(), 4u);
    // col, tex, a key of two values the reader does not know, then dif.
    EXPECT_EQ(mats[0]->name, "full");
    EXPECT_EQ(mats[0]->diffuse[0], 0.25f);
    EXPECT_EQ(mats[0]->ambient[2], 0.75f);
    EXPECT_EQ(mats[0]->diffuse[3], 0.8f);
    // The path is stored as written, backslashes included; turning it into a real path happens
    // only when the image is looked up.
    EXPECT_EQ(mats[0]->texturePath, "Tex\\skin.bmp");
    // Without col: white.
    EXPECT_EQ(mats[1]->diffuse[0], 1.0f);
    EXPECT_EQ(mats[1]->diffuse[3], 1.0f);
    EXPECT_EQ(mats[1]->texturePath, "C:\\elsewhere\\beside.bmp");
    // col with too few values is passed over as an unknown key.
    EXPECT_EQ(mats[2]->name, "short col");
    EXPECT_EQ(mats[2]->diffuse[1], 1.0f);
    // A missing bracket ends the walk: nothing after it is read.
    EXPECT_EQ(mats[3]->texturePath, "");
}

TEST(LoaderMQOTest, BinaryVerticesAreLittleEndianFloats) {
    Loaded l("bvertex.mqo");
    ASSERT_EQ(l.status, 0);
    const ModelObject& b = *l.model().objects.at(0);
    ASSERT_EQ(b.vertices.size(), 3u);
    // 1.5, 2.25 and -1 are exact in a 4-byte float, so plain equality is enough. Bytes read in the
    // wrong order would give quite different numbers.
    EXPECT_EQ(b.vertices[1]->pos[0], 1.5);
    EXPECT_EQ(b.vertices[2]->pos[1], 2.25);
    EXPECT_EQ(b.vertices[2]->pos[2], -1.0);
}

TEST(LoaderMQOTest, NamesInTheModelCodePage) {
    fakes::PlatformGuard guard;
    imptest::TempDir dir;
    // "面" (0x96 0xCA) and "表" (0x95 0x5C: its trail byte is a backslash),
    // written without quotes as older files do.
    const std::string text =
        "Metasequoia Document\nFormat Text Ver 1.0\n"
        "Material 1 {\n\t\"\x95\x5C\" col(1 1 1 1)\n}\n"
        "Object \x96\xCA {\n\tvertex 0 {\n\t}\n}\n";
    // The file has no CodePage line, so its names are taken as CP932. A parser going byte by byte
    // would see the backslash inside the second character just before the closing quote.
    const std::string path = dir.Write("names.mqo", text);
    auto doc = FreshDoc(path);
    ASSERT_EQ(LoadMQO(path, doc.get()), 0);
    // Names reach the model as UTF-8, so two CP932 bytes become three here. The object is kept
    // although its vertex block is empty.
    EXPECT_EQ(doc->model->objects.at(0)->name, "\xE9\x9D\xA2");    // 面
    EXPECT_EQ(doc->model->materials.at(0)->name, "\xE8\xA1\xA8");  // 表
}

TEST(LoaderMQOTest, Utf8FileSplitWithoutLeadBytes) {
    // "あ" is E3 81 82: read as CP932, 82 would take the closing quote.
    fakes::PlatformGuard guard;
    imptest::TempDir dir;
    const std::string path = dir.Write(
        "utf8.mqo",
        "Metasequoia Document\nFormat Text Ver 1.1\nCodePage utf8\n"
        "Material 1 {\n\t\"\xE3\x81\x82\" col(1 0 0 1)\n}\n"
        "Object \"\xE3\x81\x82\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
        "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n");
    auto doc = FreshDoc(path);
    ASSERT_EQ(LoadMQO(path, doc.get()), 0);
    // The shape proves that the quotes closed where they should; a swallowed quote would also
    // spoil the blocks that follow the name.
    EXPECT_EQ(Shape(*doc->model), "3:3");
    EXPECT_EQ(doc->model->objects.at(0)->name, "\xE3\x81\x82");
    EXPECT_EQ(doc->model->materials.at(0)->name, "\xE3\x81\x82");
}

TEST(LoaderMQOTest, TexturesFoundAsWindowsPathsOrBesideTheModel) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    imptest::TempDir dir;
    const std::string d = dir.path() + "/";
    // The folder must exist before a file is written into it. Its capital letter differs from the
    // "tex" in the model on purpose.
    std::filesystem::create_directory(d + "Tex");
    dir.Write("Tex/Skin.BMP", "x");
    dir.Write("beside.bmp", "x");
    dir.Write("alone.bmp", "x");
    // The files hold only an "x"; the fake decoder supplies the image for an exact path. The first
    // key has the spelling on disk, so the reader must pass on the real name and not the one in
    // the model. The widths 4, 2 and 8 differ so that each material shows which file it got.
    guard.decoder.images[d + "Tex/Skin.BMP"] = {4, 2};
    guard.decoder.images[d + "beside.bmp"] = {2, 2};
    guard.decoder.images[d + "alone.bmp"] = {8, 8};
    const std::string path = dir.Write(
        "model.mqo",
        "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 4 {\n"
        "\t\"a\" tex(\"tex\\skin.bmp\")\n"                 // relative, other case
        "\t\"b\" tex(\"C:\\elsewhere\\beside.bmp\")\n"     // absolute: by its name
        "\t\"c\" tex(\"gone\\folder\\alone.bmp\")\n"       // folders missing: by its name
        "\t\"d\" tex(\"never.bmp\")\n}\n");
    auto doc = FreshDoc(path);
    ASSERT_EQ(LoadMQO(path, doc.get()), 0);
    const auto& mats = doc->model->materials;
    ASSERT_EQ(mats.size(), 4u);
    ASSERT_NE(mats[0]->sourceImage, nullptr);
    EXPECT_EQ(mats[0]->sourceImage->width, 4);
    ASSERT_NE(mats[1]->sourceImage, nullptr);
    EXPECT_EQ(mats[1]->sourceImage->width, 2);
    ASSERT_NE(mats[2]->sourceImage, nullptr);
    EXPECT_EQ(mats[2]->sourceImage->width, 8);
    EXPECT_EQ(mats[3]->sourceImage, nullptr);
    // A texture that cannot be found is not an error: the load succeeds and the user sees no
    // message.
    EXPECT_TRUE(guard.messages.shown.empty());
}

// A grid of n x n quads in one object.
std::string GridMqo(int n) {
    // Writes (n + 1) squared vertices and n squared faces. For n = 60 that is 3721 vertices and
    // 3600 faces, which gives the progress and cancel tests a long face block.
    std::string s = "Metasequoia Document\nFormat Text Ver 1.0\nObject \"g\" {\n\tvertex " +
                    std::to_string((n + 1) * (n + 1)) + " {\n";
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            s += "\t\t" + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    s += "\t}\n\tface " + std::to_string(n * n) + " {\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Vertices are numbered row by row with n + 1 in each, so b is the vertex one row
            // below a. With n = 60, i = 1 and j = 2, a is 63 and b is 124, giving the quad 63 124
            // 125 64. The last quad reaches 3720, the last vertex.
            const int a = i * (n + 1) + j, b = a + n + 1;
            s += "\t\t4 V(" + std::to_string(a) + " " + std::to_string(b) + " " +
                 std::to_string(b + 1) + " " + std::to_string(a + 1) + ")\n";
        }
    return s + "\t}\n}\n";
}

TEST(LoaderMQOTest, ProgressShowsTheImportTexts) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    imptest::TempDir dir;
    const std::string path = dir.Write("grid.mqo", GridMqo(60));
    auto doc = FreshDoc(path);
    ASSERT_EQ(LoadMQO(path, doc.get()), 0);
    // One load opens exactly one window; a second one for another block would fail here, before
    // the record is read.
    ASSERT_EQ(progress.factory.windows.size(), 1u);
    const fakes::ProgressRecord& rec = progress.factory.last();
    imptest::ExpectImportProgress(rec);
    EXPECT_TRUE(rec.destroyed);
}

TEST(LoaderMQOTest, CancelGivesTwoAndLeavesTheOpenDocument) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    // Stands for the document the user has open. It is loaded before the cancel is arranged, so
    // that the cancel strikes the second load.
    auto current = FreshDoc(Data("mqo/cube.mqo"));
    ASSERT_EQ(LoadMQO(Data("mqo/cube.mqo"), current.get()), 0);
    const std::string before = Shape(*current->model);

    imptest::TempDir dir;
    const std::string path = dir.Write("grid.mqo", GridMqo(60));
    progress.factory.CancelAtPump(50);  // inside the face block
    auto fresh = FreshDoc(path);
    EXPECT_EQ(LoadMQO(path, fresh.get()), 2);
    // The half-read document is destroyed before the comparison, so the check also covers damage
    // that freeing it could do to the open one.
    fresh.reset();
    EXPECT_EQ(Shape(*current->model), before);
    EXPECT_TRUE(progress.factory.last().destroyed);
    // The main window must be enabled again on the cancel path too, or the program would stay
    // locked after the progress window is gone.
    EXPECT_TRUE(progress.factory.mainWindowEnabled);
}

TEST(LoaderMQOTest, MissingFileShowsNoWindow) {
    Loaded l("missing.mqo");
    EXPECT_EQ(l.status, 1);
    // Opening the file fails before any progress window is made, so nothing flashes up for a
    // missing file.
    EXPECT_TRUE(l.progress.factory.windows.empty());
}

TEST(LoaderMQOTest, ReadsFromMemoryAsFromAFile) {
    fakes::PlatformGuard guard;
    Model3D model;
    // The loader gets a pointer to the model, which is declared first and so outlives it. The
    // named file need not exist, because the content comes from the string.
    LoaderMQO loader(Data("mqo/none.mqo"), &model);
    EXPECT_EQ(loader.LoadFromText("Metasequoia Document\nFormat Text Ver 1.1\nObject \"x\" {\n"
                                  "vertex 3 {\n0 0 0\n1 0 0\n0 1 0\n}\nface 1 {\n3 V(0 1 2)\n}\n}\n"),
              0);
    // The text has no indentation, unlike the files written above, so the shape also shows that
    // leading tabs are not needed.
    EXPECT_EQ(Shape(model), "3:3");
}

}  // namespace
