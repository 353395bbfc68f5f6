// The LightWave reader: both forms, their polygon rules, surfaces, layers and
// UV maps, the refused forms, and chunk sizes it must not trust.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "BinaryBuilder.h"
#include "ImportTestUtil.h"
#include "core/model/Material.h"
#include "io/LoaderLWO.h"

namespace {

using imptest::Bytes;

// Every number the builders below write goes through this big-endian builder, since LightWave
// files store the high byte first.
Bytes Be() {
    return Bytes(true);
}

// The 32-bit size counts the data alone, without the id or the size field. No pad byte is added
// for odd data, so a caller who wants a well-formed odd chunk must append the zero itself.
std::string Chunk(const char* id, const std::string& data) {
    return Be().Raw(id).U32(static_cast<uint32_t>(data.size())).Raw(data).str();
}

// Unlike a chunk, a subchunk has a 16-bit size, so data beyond 65535 bytes would be cut to a wrong
// size without notice.
std::string Sub(const char* id, const std::string& data) {
    return Be().Raw(id).U16(static_cast<uint16_t>(data.size())).Raw(data).str();
}

// S0: the text, its zero, and a pad to an even length.
std::string S0(const std::string& s) {
    // "skin" is 4 bytes plus the zero, so it is padded to 6; "a" becomes 2 bytes and needs no pad.
    std::string r = s + '\0';
    if (r.size() % 2) r += '\0';
    return r;
}

// The FORM size covers the four type bytes and the chunks, but not the 8 bytes of "FORM" and the
// size itself. The type therefore starts at offset 8 and the first chunk at 12, which the tests
// that patch bytes rely on.
std::string Form(const char* type, const std::string& chunks) {
    return Be().Raw("FORM").U32(static_cast<uint32_t>(4 + chunks.size())).Raw(type).Raw(chunks).str();
}

std::string Points(const std::vector<std::array<float, 3>>& p) {
    Bytes b = Be();
    for (const auto& v : p) b.F32(v[0]).F32(v[1]).F32(v[2]);
    return Chunk("PNTS", b.str());
}

// Six points, not four, so polygons may name points 0 to 5. Point 0 has three different
// coordinates so that a swapped axis, a wrong scale or a wrong sign shows up.
std::string Square() {
    return Points({{{1.5f, 2, 3}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{1, 0, 1}}});
}

// LWOB polygons: each a list of points and a surface number.
std::string PolsLWOB(const std::vector<std::pair<std::vector<uint16_t>, uint16_t>>& polys) {
    // The data starts directly with the first polygon, with no type id as in LWO2. Surface numbers
    // count from 1 in the order of the SRFS names, so surface 2 is material 1.
    Bytes b = Be();
    for (const auto& [pts, surf] : polys) {
        b.U16(static_cast<uint16_t>(pts.size()));
        for (uint16_t i : pts) b.U16(i);
        b.U16(surf);
    }
    return Chunk("POLS", b.str());
}

std::string PolsLWO2(const std::vector<std::vector<uint32_t>>& polys, const char* type = "FACE") {
    Bytes b = Be();
    b.Raw(type);
    for (const auto& pts : polys) {
        b.U16(static_cast<uint16_t>(pts.size()));
        for (uint32_t i : pts) {
            // An index below 0xFF00 takes two bytes; a larger one takes four, with 0xFF as the top
            // byte to mark the long form. 70000 is 0x11170 and is written as FF 01 11 70.
            if (i < 0xFF00)
                b.U16(static_cast<uint16_t>(i));
            else
                b.U32(i | 0xFF000000u);
        }
    }
    return Chunk("POLS", b.str());
}

std::string Ptag(const char* type, const std::vector<std::pair<uint16_t, uint16_t>>& tags) {
    Bytes b = Be();
    b.Raw(type);
    for (const auto& [poly, tag] : tags) b.U16(poly).U16(tag);
    return Chunk("PTAG", b.str());
}

// Each entry is a point number and two floats, matching the dimension 2 in the header. Point
// numbers are written in the two-byte form only, so they must stay below 0xFF00.
std::string Vmap(const std::string& name, const std::vector<std::pair<uint16_t, std::array<float, 2>>>& e) {
    Bytes b = Be();
    b.Raw("TXUV").U16(2).Raw(S0(name));
    for (const auto& [pt, uv] : e) b.U16(pt).F32(uv[0]).F32(uv[1]);
    return Chunk("VMAP", b.str());
}

// Holds a single entry, which names a polygon as well as a point and so gives a value to one
// corner rather than to the point everywhere.
std::string Vmad(const std::string& name, uint16_t pt, uint16_t poly, float u, float v) {
    return Chunk("VMAD", Be().Raw("TXUV").U16(2).Raw(S0(name)).U16(pt).U16(poly).F32(u).F32(v).str());
}

std::string Layer(const std::string& name) {
    return Chunk("LAYR", Be().U16(0).U16(0).F32(0).F32(0).F32(0).Raw(S0(name)).str());
}

std::string Surf2(const std::string& name, const std::string& uvMap) {
    // The expected material follows from these values: red 0.5 times DIFF 0.5 gives diffuse 0.25,
    // while the display colour keeps green at 1.
    const std::string colr = Sub("COLR", Be().F32(0.5f).F32(1).F32(0.25f).U16(0).str());
    const std::string diff = Sub("DIFF", Be().F32(0.5f).U16(0).str());
    // The VMAP subchunk ties the surface to a UV map by name, so the name must equal the one given
    // to Vmap and Vmad.
    const std::string blok =
        Sub("BLOK", Sub("IMAP", S0("\x80")) + Sub("PROJ", Be().U16(5).str()) + Sub("VMAP", S0(uvMap)));
    return Chunk("SURF", S0(name) + S0("") + colr + diff + blok);
}

// Saved as a fuzz seed when asked, then read through the entry.
struct Read : imptest::LoadedBytes {
    // The comma operator saves the seed before the bytes reach the reader, so an input that
    // crashes it is already written.
    explicit Read(const std::string& bytes, const std::string& name = "model.lwo")
        : LoadedBytes((imptest::SaveSeed("lwo_" + name, bytes), bytes), name, LoadLWO) {}
};

// Turns corners back into point numbers by comparing vertex addresses, not positions. A corner
// whose vertex is not in the object adds nothing, so the list comes out short and the comparison
// fails.
std::vector<int> CornerPoints(const ModelObject& o, const ModelFace& f) {
    std::vector<int> r;
    for (const auto& c : f.corners) {
        for (size_t i = 0; i < o.vertices.size(); ++i)
            if (o.vertices[i].get() == c->vertex) r.push_back(int(i));
    }
    return r;
}

TEST(LoaderLWOTest, LWOBScaleFansQuadsAndSurfaces) {
    // The colour needs its explicit length of 4 because it contains zero bytes, at which a plain
    // literal would end. XXXX is an unknown subchunk the reader has to step over.
    const std::string surf =
        Chunk("SURF", S0("skin") + Sub("COLR", std::string("\xff\x00\x80\x00", 4)) + Sub("DIFF", Be().U16(200).str()) +
                          Sub("TIMG", S0("skin.iff")) + Sub("XXXX", "ab"));
    Read r(Form("LWOB", Chunk("SRFS", S0("plain") + S0("skin")) + Square() +
                            PolsLWOB({{{0, 1, 2, 3, 4, 5}, 2}, {{0, 1, 2, 3}, 1}, {{0, 1, 9}, 1}}) + surf),
           "lwob.lwo");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model().objects.size(), 1u);
    const ModelObject& o = *r.model().objects[0];
    // Point 0 is (1.5, 2, 3): coordinates are multiplied by ten and z changes sign.
    EXPECT_EQ(o.vertices[0]->pos[0], 15);
    EXPECT_EQ(o.vertices[0]->pos[1], 20);
    EXPECT_EQ(o.vertices[0]->pos[2], -30);
    // The hexagon: four triangles (0, k+2, k+1) of surface 2; the quad stays
    // whole, reversed; the polygon naming point 9 is left out.
    ASSERT_EQ(imptest::Shape(r.model()), "6:3,3,3,3,4");
    EXPECT_EQ(CornerPoints(o, *o.faces[0]), (std::vector<int>{0, 2, 1}));
    // The fan of six points runs k from 0 to 3, so its last triangle is (0, 5, 4). Face 4 is then
    // the quad.
    EXPECT_EQ(CornerPoints(o, *o.faces[3]), (std::vector<int>{0, 5, 4}));
    EXPECT_EQ(o.faces[3]->material, 1);
    EXPECT_EQ(CornerPoints(o, *o.faces[4]), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(o.faces[4]->material, 0);
    // Materials come from the SRFS list and in its order; the one SURF chunk is matched to "skin"
    // by name and adds no third material.
    ASSERT_EQ(r.model().materials.size(), 2u);
    const Material& skin = *r.model().materials[1];
    EXPECT_EQ(skin.name, "skin");
    // Red byte 255 gives 1.0, and the DIFF of 200 does not dim it in this form.
    EXPECT_FLOAT_EQ(skin.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(skin.ambient[2], 128 / 255.0f);
    EXPECT_EQ(skin.emission[0], 0.0f);
    EXPECT_EQ(skin.sourceImage, nullptr);  // no image for either form
    EXPECT_EQ(r.model().materials[0]->ambient[0], 1.0f);  // no SURF: defaults
}

// A negative surface number announces detail polygons: they are read as
// ordinary ones. A chunk of odd size is followed by its pad byte.
TEST(LoaderLWOTest, DetailPolygonsAndPaddedChunks) {
    // After surface -1 comes the number of detail polygons, here 1. A reader that missed it would
    // take that 1 for the next corner count and read every following value out of step. Surface -1
    // stands for surface 1, hence material 0.
    const std::string pols = Chunk(
        "POLS", Be().U16(3).U16(0).U16(1).U16(2).U16(uint16_t(-1)).U16(1)  // one detail polygon
                    .U16(3).U16(2).U16(3).U16(4).U16(1)
                    .U16(3).U16(0).U16(2).U16(4).U16(1)
                    .str());
    // The size field still says 3; the pad lies outside it. Without skipping it the reader would
    // look for the next id one byte early.
    const std::string odd = Chunk("XTRA", "abc") + std::string(1, '\0');
    Read r(Form("LWOB", Chunk("SRFS", S0("a")) + Square() + odd + pols), "detail.lwo");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(imptest::Shape(r.model()), "6:3,3,3");
    for (const auto& f : r.model().objects[0]->faces) EXPECT_EQ(f->material, 0);
}

TEST(LoaderLWOTest, LWO2CornerOrderTagsAndUVMaps) {
    // The tag pairs test polygon numbers as stored in the file: 2 was dropped for its point 70000,
    // 9 does not exist, and tag 7 is beyond the two names. None of them may shift or spoil the
    // valid pairs (0, 0) and (3, 1).
    const std::string file = Form(
        "LWO2", Chunk("TAGS", S0("wood") + S0("metal")) + Layer("body") + Square() +
                    Vmap("uv", {{0, {{0.25f, 0.75f}}}, {1, {{1, 1}}}}) +
                    PolsLWO2({{0, 1, 2, 3}, {3, 4, 5}, {0, 2, 70000}, {1, 2, 4}}) +
                    Ptag("PART", {{1, 1}}) + Ptag("SURF", {{0, 0}, {2, 1}, {3, 1}, {9, 0}, {1, 7}}) +
                    Vmad("uv", 1, 3, 0.5f, 0.125f) + Surf2("wood", "uv") + Surf2("metal", "uv"));
    Read r(file, "lwo2.lwo");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(imptest::Shape(r.model()), "6:4,3,3");
    const ModelObject& o = *r.model().objects[0];
    EXPECT_EQ(o.name, "body");
    EXPECT_EQ(CornerPoints(o, *o.faces[0]), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(o.faces[0]->material, 0);
    EXPECT_EQ(o.faces[1]->material, -1);  // PART tags and an unknown tag are ignored
    EXPECT_EQ(o.faces[2]->material, 1);   // polygon 3: polygon 2 was left out
    // Point 0's VMAP entry (0.25, 0.75): u 0.25, v 0.25.
    const ModelHalfEdge& c0 = *o.faces[0]->corners[3];
    EXPECT_DOUBLE_EQ(c0.u, 0.25);
    EXPECT_DOUBLE_EQ(c0.v, 0.25);
    // Polygon 3's VMAD entry for point 1 overrides the VMAP one.
    const ModelHalfEdge& c1 = *o.faces[2]->corners[2];
    ASSERT_EQ(c1.vertex, o.vertices[1].get());
    EXPECT_DOUBLE_EQ(c1.u, 0.5);
    EXPECT_DOUBLE_EQ(c1.v, 0.875);
    EXPECT_DOUBLE_EQ(o.faces[0]->corners[2]->u, 1.0);  // point 1 elsewhere: VMAP
    const Material& wood = *r.model().materials[0];
    EXPECT_FLOAT_EQ(wood.displayColor[1], 1.0f);
    EXPECT_FLOAT_EQ(wood.diffuse[0], 0.25f);
    EXPECT_FLOAT_EQ(wood.diffuse[3], 0.5f);
}

// Surfaces after all layers (as LightWave writes them): every layer keeps its
// coordinates, not only the last.
TEST(LoaderLWOTest, EveryLayerKeepsItsTextureCoordinates) {
    // Point and polygon numbers restart in each layer, so the same text serves for both. The
    // surface that names the map follows only after the second layer.
    const std::string layer = Square() + Vmap("uv", {{0, {{0.25f, 0.75f}}}}) + PolsLWO2({{0, 1, 2}}) +
                              Ptag("SURF", {{0, 0}});
    Read r(Form("LWO2", Chunk("TAGS", S0("wood")) + Layer("a") + layer + Layer("b") + layer +
                            Surf2("wood", "uv")),
           "layers.lwo");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model().objects.size(), 2u);
    for (const auto& o : r.model().objects) {
        SCOPED_TRACE(o->name);
        EXPECT_DOUBLE_EQ(o->faces[0]->corners[2]->u, 0.25);
        EXPECT_DOUBLE_EQ(o->faces[0]->corners[2]->v, 0.25);
    }
}

TEST(LoaderLWOTest, RefusedAndBrokenFilesFailQuickly) {
    const std::string good = Chunk("TAGS", S0("a")) + Square() + PolsLWO2({{0, 1, 2}});
    std::string pastForm = Form("LWO2", good);
    // A size of 20 covers the type (4), the TAGS chunk (10) and just 6 bytes of the PNTS header,
    // so PNTS runs past the FORM.
    pastForm.replace(4, 4, Be().U32(20).str());
    std::string wrap = Form("LWO2", good);
    // TAGS data starts at offset 20, and 20 + 0xFFFFFFFF is 19 in 32 bits. A bounds check on that
    // sum would pass, so the size must be compared with the bytes left.
    wrap.replace(16, 4, std::string(4, '\xff'));  // the TAGS size
    // PNTS data starts at offset 30, so 10 of its 72 bytes remain.
    const std::string cutPoints = Form("LWO2", good).substr(0, 40);
    // The polygon claims 1023 points but only one index follows.
    const std::string hugePolygon =
        Form("LWO2", Square() + Chunk("POLS", Be().Raw("FACE").U16(1023).U16(0).str()));
    const std::string hugeDim =
        Form("LWO2", Square() + Chunk("VMAP", Be().Raw("TXUV").U16(65535).Raw(S0("uv")).U16(0).str()));
    const std::string unendedName = Form("LWO2", Chunk("TAGS", "abc"));
    const std::string emptyChunks = Form("LWO2", Chunk("TAGS", "") + Chunk("PNTS", "") + good);
    // Status 1 is a refusal and 0 a load. The last two rows must load: an oversized FORM is
    // tolerated as long as each chunk fits in the file.
    const struct {
        const char* why;
        std::string bytes;
        int status;
    } cases[] = {
        {"form LWLO", Form("LWLO", good), 1},
        {"form LWO3", Form("LWO3", good), 1},
        {"no FORM", "FORX" + Form("LWO2", good).substr(4), 1},
        {"chunk past the FORM", pastForm, 1},
        {"wrapping chunk size", wrap, 1},
        {"cut inside PNTS", cutPoints, 1},
        {"polygon count past the chunk", hugePolygon, 1},
        {"map dimension past the chunk", hugeDim, 1},
        {"name without its zero", unendedName, 1},
        {"empty file", "", 1},
        {"zero-length chunks are allowed", emptyChunks, 0},
        {"FORM larger than the file", Form("LWO2", good) .replace(4, 4, Be().U32(1u << 30).str()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto start = std::chrono::steady_clock::now();
        Read r(c.bytes, "crafted.lwo");
        EXPECT_EQ(r.status, c.status);
        // The time limit catches a reader that loops or allocates by a false count and still
        // returns the right status.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(LoaderLWOTest, CorpusFiles) {
    const struct {
        const char* file;
        size_t faces, corners;
    } cases[] = {
        {"LWO/LWO2/boxuv.lwo", 6, 24},             // as assimp counts them
        {"LWO/LWOB/ConcavePolygon.lwo", 64, 192},  // one 66-point polygon as a fan
    };
    // A fan of 66 points has 66 - 2 = 64 triangles, and 64 times 3 gives the 192 corners.
    for (const auto& c : cases)
        imptest::ExpectRawCounts(imptest::Corpus(c.file), LoadLWO, c.faces, c.corners);
    imptest::LoadedFile box(imptest::Corpus("LWO/LWO2/boxuv.lwo"), LoadLWO);
    double sum = 0;
    for (const auto& f : box.model().objects.at(0)->faces)
        for (const auto& c : f->corners) sum += c->u + c->v;
    EXPECT_GT(sum, 0);  // its VMAP reached the corners
}

}  // namespace
