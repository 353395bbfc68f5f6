// The 3DS reader: axes, texture coordinates, names, materials and their
// maps, and the chunk lengths it must not trust.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "BinaryBuilder.h"
#include "ImportTestUtil.h"
#include "core/model/Material.h"
#include "io/Loader3DS.h"

namespace {

using imptest::Bytes;

// The length counts the six header bytes as well as the content, so an empty chunk says 6. Nested
// chunks are built first and passed in as content, which makes each outer length cover them.
std::string Chunk(uint16_t id, const std::string& content) {
    Bytes b;
    b.U16(id).U32(static_cast<uint32_t>(6 + content.size())).Raw(content);
    return b.str();
}

// The count is a 16-bit word, so a list must stay within 65535 vertices to be described correctly.
std::string Vertices(const std::vector<std::array<float, 3>>& v) {
    Bytes b;
    b.U16(static_cast<uint16_t>(v.size()));
    for (const auto& p : v) b.F32(p[0]).F32(p[1]).F32(p[2]);
    return Chunk(0x4110, b.str());
}

// Each face is three vertex numbers and a fourth word that is not one, which the reader has to
// step over. The groups follow the list inside the same chunk and are not part of its count.
std::string Faces(const std::vector<std::array<uint16_t, 3>>& f, const std::string& groups = "") {
    Bytes b;
    b.U16(static_cast<uint16_t>(f.size()));
    for (const auto& t : f) b.U16(t[0]).U16(t[1]).U16(t[2]).U16(7);
    return Chunk(0x4120, b.str() + groups);
}

// Lists the faces, by their number in the file, that use the named material. The result goes into
// the groups argument of Faces().
std::string Group(const std::string& material, const std::vector<uint16_t>& faces) {
    Bytes b;
    b.Cstr(material).U16(static_cast<uint16_t>(faces.size()));
    for (uint16_t f : faces) b.U16(f);
    return Chunk(0x4130, b.str());
}

// Carries a count of its own, which need not match the number of vertices.
std::string TexCoords(const std::vector<std::array<float, 2>>& uv) {
    Bytes b;
    b.U16(static_cast<uint16_t>(uv.size()));
    for (const auto& p : uv) b.F32(p[0]).F32(p[1]);
    return Chunk(0x4140, b.str());
}

// The mesh chunk starts right behind the name's zero, so a reader finds it only after consuming
// the whole name.
std::string Object(const std::string& name, const std::string& mesh) {
    return Chunk(0x4000, Bytes().Cstr(name).str() + Chunk(0x4100, mesh));
}

// Serves for a material's own name (0xA000) and for the file name inside a map chunk (0xA300).
std::string Name(uint16_t id, const std::string& text) {
    return Chunk(id, Bytes().Cstr(text).str());
}

std::string MaterialBlock(const std::string& name, const std::string& more = "") {
    return Chunk(0xAFFF, Name(0xA000, name) + more);
}

// The editor chunk comes first in the main chunk: its header is at offset 6 and its length field
// at offset 8, which the crafted files below overwrite. The chunk after it gives the walk
// something to pass over.
std::string File(const std::string& editor) {
    return Chunk(0x4D4D, Chunk(0x3D3D, editor) + Chunk(0xB000, std::string(10, '\x01')));
}

// A triangle with one more vertex than texture pairs.
std::string Triangle() {
    // The second face uses vertex 3, the one without a texture pair.
    return Vertices({{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{0, 0, 1}}}) +
           Faces({{{0, 1, 2}}, {{1, 2, 3}}}) + TexCoords({{{0.25f, 0.25f}}, {{0.5f, 0.0f}}, {{1, 1}}});
}

// Saved as a fuzz seed when asked, then read through the entry.
struct Read : imptest::LoadedBytes {
    // The comma expression runs SaveSeed first and then yields the bytes, so both happen before
    // the base constructor writes and reads the file.
    explicit Read(const std::string& bytes, const std::string& name = "model.3ds")
        : LoadedBytes((imptest::SaveSeed("3ds_" + name, bytes), bytes), name, Load3DS) {}
};

TEST(Loader3DSTest, AxesTextureFlipAndVertexNumbers) {
    Read r(File(Object("box", Triangle())), "axes.3ds");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model().objects.size(), 1u);
    const ModelObject& o = *r.model().objects[0];
    EXPECT_EQ(o.name, "box");
    // (1, 2, 3) in the file becomes (1, 3, -2). That is a rotation, not a mirroring, so the
    // corners can keep the file's order without turning the faces over.
    const double* p = o.vertices[0]->pos;
    EXPECT_EQ(p[0], 1);  // file z is the model's y
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], -2);
    ASSERT_EQ(o.faces.size(), 2u);
    const ModelFace& f = *o.faces[0];
    EXPECT_EQ(f.corners[0]->vertex, o.vertices[0].get());  // file order a, b, c
    EXPECT_EQ(f.corners[2]->vertex, o.vertices[2].get());
    EXPECT_DOUBLE_EQ(f.corners[0]->u, 0.25);
    // v is flipped, 1 - 0.25 = 0.75, while u is taken as it stands.
    EXPECT_DOUBLE_EQ(f.corners[0]->v, 0.75);
    // The fourth vertex has no pair: its corner keeps 0, 0.
    const ModelHalfEdge& extra = *o.faces[1]->corners[2];
    EXPECT_EQ(extra.u, 0);
    // 0 and not 1: the flip is not applied where no pair was read.
    EXPECT_EQ(extra.v, 0);
    // No group names this face, so it has no material.
    EXPECT_EQ(f.material, -1);
    imptest::ExpectImportProgress(r.progress.factory.last());
}

// Chunks the walks do not list are passed over whole: their data could hold
// words equal to known ids.
TEST(Loader3DSTest, UnknownChunksArePassedOverWhole) {
    // A well-formed vertex chunk placed inside chunks the reader does not know. If either were
    // entered, its lone vertex could disturb the four that the shape below expects.
    const std::string decoy = Vertices({{{5, 5, 5}}});
    const std::string mesh = Chunk(0x4170, decoy) + Triangle();
    Read r(Chunk(0x4D4D, Chunk(0x0002, "\x03\x00\x00\x00") +
                             Chunk(0x3D3D, Chunk(0x3D3E, decoy) + Object("o", mesh))),
           "unknown.3ds");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(imptest::Shape(r.model()), "4:3,3");
}

TEST(Loader3DSTest, ObjectNames) {
    const struct {
        const char* written;
        const char* name;
    } cases[] = {
        {"", "Default name"},
        {"a_long_object_name", "a_long_obje"},  // eleven characters kept
        {"arm", "arm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // A second object follows: the walk stays aligned after a cut name.
        Read r(File(Object(c.written, Triangle()) + Object("next", Triangle())), "names.3ds");
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.model().objects.size(), 2u);
        // The cut applies to the stored name alone. The characters beyond it still have to be read
        // up to the zero, or the mesh chunk would be looked for in the middle of the name.
        EXPECT_EQ(r.model().objects[0]->name, c.name);
        EXPECT_EQ(r.model().objects[1]->name, "next");
    }
}

TEST(Loader3DSTest, MaterialsColourLastMapAndGroups) {
    const std::string ambient = Chunk(0xA010, Chunk(0x0011, "\xff\x80\x00"));
    const std::string texture = Chunk(0xA200, Name(0xA300, "/no/such/folder/wood.png"));
    const std::string bump = Chunk(0xA230, Name(0xA300, "bump.png"));
    // Pure blue, given as floats. It must leave no trace: the blue part of the diffuse colour is
    // checked to be 0 below.
    const std::string diffuse = Chunk(0xA020, Chunk(0x0010, Bytes().F32(0).F32(0).F32(1).str()));
    // Of the three faces, number 1 names vertex 9 where three exist. The first group also lists a
    // face 300 that does not exist, and the second names an unknown material; neither may fail the
    // read.
    const std::string mesh = Vertices({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}) +
                             Faces({{{0, 1, 2}}, {{0, 2, 9}}, {{2, 1, 0}}},
                                   Group("red", {0, 2, 300}) + Group("none", {1}));
    const std::string file =
        File(MaterialBlock("red", ambient + texture + diffuse + bump) +
             MaterialBlock("", ambient) +                       // empty name: dropped
             MaterialBlock("nomap", Chunk(0xA200, Name(0xA300, ""))) +  // empty map: dropped
             MaterialBlock("blue") + Object("o", mesh));
    Read r(file, "materials.3ds");
    ASSERT_EQ(r.status, 0);
    // Four blocks are written, and the two marked as dropped must not take up an index.
    ASSERT_EQ(r.model().materials.size(), 2u);
    const Material& red = *r.model().materials[0];
    EXPECT_EQ(red.name, "red");
    EXPECT_EQ(red.texturePath, "bump.png");  // the last map wins, whatever its kind
    EXPECT_FLOAT_EQ(red.ambient[0], 1.0f);
    // The second ambient byte, 0x80, is 128. The ambient colour sets the diffuse one too.
    EXPECT_FLOAT_EQ(red.diffuse[1], 128 / 255.0f);  // from the ambient chunk only
    EXPECT_FLOAT_EQ(red.diffuse[2], 0.0f);
    EXPECT_EQ(red.emission[3], 1.0f);
    EXPECT_EQ(r.model().materials[1]->name, "blue");
    // The face naming vertex 9 is left out; the group's numbers still fit.
    const ModelObject& o = *r.model().objects[0];
    ASSERT_EQ(o.faces.size(), 2u);
    EXPECT_EQ(o.faces[0]->material, 0);
    // This is face 2 of the file, now at index 1. Group numbers refer to the file's order: applied
    // to the shortened list, 2 would be past its end and the face would stay without a material.
    EXPECT_EQ(o.faces[1]->material, 0);
}

TEST(Loader3DSTest, TextureFoundBesideTheModel) {
    // Set up by hand and not through Read, which loads in its constructor: the fake decoder must
    // know the image before the load starts.
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    imptest::TempDir dir;
    // The content does not matter, since the fake decoder supplies the image; the file has to
    // exist to be found.
    dir.Write("wood.png", "not decoded here");
    const std::string path = dir.Write(
        "tex.3ds", File(MaterialBlock("m", Chunk(0xA200, Name(0xA300, "C:\\gone\\wood.png")))));
    // The material names a folder that is gone, with backslashes. Its last part, wood.png, is what
    // has to be looked for in the model's own folder.
    guard.decoder.images[dir.path() + "/wood.png"] = {4, 4, true};
    auto doc = imptest::FreshDoc(path);
    ASSERT_EQ(Load3DS(path, doc.get()), 0);
    const Material& m = *doc->model->materials.at(0);
    // Loading the image names the file it came from.
    EXPECT_EQ(m.texturePath, dir.path() + "/wood.png");
    EXPECT_NE(m.sourceImage, nullptr);
    EXPECT_EQ(guard.decoder.decodeCalls, 1);
}

// Lengths and counts the reader must not trust: each ends as status 1, at once.
TEST(Loader3DSTest, CraftedFilesFailQuickly) {
    const std::string tri = Object("o", Triangle());
    std::string zero = File(tri);
    // A walk that added this length to its position would stay on the same chunk.
    zero.replace(8, 4, std::string(4, '\0'));  // the editor chunk's length 0
    std::string wrap = File(tri);
    wrap.replace(8, 4, std::string(4, '\xff'));  // wraps past 2^32
    std::string shortLen = File(tri);
    // 5 is less than the six-byte header, so the chunk would end inside its own header.
    shortLen.replace(8, 4, Bytes().U32(5).str());
    std::string pastParent = Chunk(0x4D4D, Chunk(0x3D3D, tri));
    // The editor chunk starts at offset 6 and now claims the size of the whole file, so it ends 6
    // bytes past its parent.
    pastParent.replace(8, 4, Bytes().U32(uint32_t(pastParent.size())).str());
    // Claims 65535 vertices with a single float behind the count; the count has to be checked
    // against what the chunk holds.
    const std::string hugeCount =
        File(Object("o", Chunk(0x4110, Bytes().U16(65535).F32(1).str())));
    const std::string hugeFaces =
        File(Object("o", Vertices({{{0, 0, 0}}}) + Chunk(0x4120, Bytes().U16(60000).str())));
    const std::string hugeUV = File(Object("o", Chunk(0x4140, Bytes().U16(40000).str())));
    const std::string unended = File(Object("o", "")).substr(0, 20) + "abc";
    const struct {
        const char* why;
        std::string bytes;
        int status;
    } cases[] = {
        {"zero-length chunk", zero, 1},
        {"wrapping length", wrap, 1},
        {"length shorter than its header", shortLen, 1},
        {"chunk past its parent", pastParent, 1},
        {"vertex count past the chunk", hugeCount, 1},
        {"face count past the chunk", hugeFaces, 1},
        {"texture pair count past the chunk", hugeUV, 1},
        {"name without its zero", unended, 1},
        {"not a 3DS file", "MM" + tri, 1},
        {"empty file", "", 1},
        {"main chunk alone", Chunk(0x4D4D, ""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The time measured includes writing the file, which Read does before loading it.
        const auto start = std::chrono::steady_clock::now();
        Read r(c.bytes, "crafted.3ds");
        EXPECT_EQ(r.status, c.status);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(Loader3DSTest, CancelGivesTwo) {
    // 36000 bytes of coordinates, enough for the read to reach the twentieth pump, where the
    // cancel is set.
    std::vector<std::array<float, 3>> many(3000, {{1, 2, 3}});
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    imptest::TempDir dir;
    const std::string path = dir.Write("big.3ds", File(Object("o", Vertices(many))));
    progress.factory.CancelAtPump(20);
    auto doc = imptest::FreshDoc(path);
    // Cancelling has a status of its own, apart from the 1 of a failed read, and the window must
    // be gone in this case too.
    EXPECT_EQ(Load3DS(path, doc.get()), 2);
    EXPECT_TRUE(progress.factory.last().destroyed);
}

// The cube's material names "TEST.PNG"; the file beside it is test.png.
TEST(Loader3DSTest, CorpusTextureFoundWhateverItsCase) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    // Registered under the name on disk, in lower case, and before the load, which asks for the
    // image.
    guard.decoder.images[imptest::Corpus("3DS/test.png")] = {8, 8, true};
    const std::string path = imptest::Corpus("3DS/cube_with_diffuse_texture.3DS");
    auto doc = imptest::FreshDoc(path);
    ASSERT_EQ(Load3DS(path, doc.get()), 0);
    ASSERT_EQ(doc->model->materials.size(), 1u);
    EXPECT_NE(doc->model->materials[0]->sourceImage, nullptr);
}

TEST(Loader3DSTest, CorpusFilesMatchTheIndependentReader) {
    // Totals before any post-load pass. All faces are triangles, so corners are three times the
    // faces: 12 * 3 = 36 and 768 * 3 = 2304.
    const struct {
        const char* file;
        size_t faces, corners;
    } cases[] = {
        {"3DS/cube_with_diffuse_texture.3DS", 12, 36},
        {"3DS/fels.3ds", 768, 2304},
    };
    for (const auto& c : cases)
        imptest::ExpectRawCounts(imptest::Corpus(c.file), Load3DS, c.faces, c.corners);
}

}  // namespace
