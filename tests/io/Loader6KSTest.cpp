// The 6KS scene reader, over files made by the test writer: versions and
// their refusals, group transforms, mirrored halves, texture coordinates,
// materials and embedded images, names, line records, and counts it must
// not trust.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "SixKsWriter.h"
#include "core/base/Globals.h"
#include "core/model/LineRecords.h"
#include "core/model/Material.h"
#include "io/Loader6KS.h"

namespace {

using sixks::ObjectBlock;
using sixks::Scene;
using sixks::Triangle;

// The mirror setting stays at the writer's default, which makes the loader add a mirrored copy: a
// plain read of this scene has the shape "3:3 | 3:3", two objects from one triangle.
Scene OneObject(int32_t version = -2) {
    Scene s;
    s.version = version;
    s.root.children = {ObjectBlock(Triangle())};
    return s;
}

// Saved as a fuzz seed when asked, then read through the entry.
struct Read : imptest::LoadedBytes {
    // The base class reads the file while it is being constructed, so the seed has to be saved
    // inside its argument. The comma expression calls SaveSeed first and then passes `bytes` on,
    // which keeps the seed even when the read crashes.
    explicit Read(const std::string& bytes, const std::string& name = "scene.6ks")
        : LoadedBytes((imptest::SaveSeed("6ks_" + name, bytes), bytes), name, Load6KS) {}
    explicit Read(const Scene& s, const std::string& name = "scene.6ks")
        : Read(sixks::Write(s), name) {}
};

TEST(Loader6KSTest, VersionsReadOrRefused) {
    const struct {
        int32_t version;
        int status;
        int message;  // 0: none
    } cases[] = {
        {0, 0, 0},    {-1, 0, 0},    {-2, 0, 0},     {-3, 0, 0},   {-5, 0, 0},
        {-7, 0, 0},   {-99, 0, 0},   {-4, 3, 254},   {-6, 3, 254}, {-100, 3, 255},
        {-1000, 3, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The sign is dropped for the file name, so version -4 becomes "v4.6ks" and each case gets
        // its own seed.
        Read r(OneObject(c.version), "v" + std::to_string(-c.version) + ".6ks");
        EXPECT_EQ(r.status, c.status);
        if (c.message) {
            EXPECT_EQ(r.guard.messages.shown, std::vector<std::string>{platform::LoadStr(c.message)});
            EXPECT_TRUE(r.model().objects.empty());
            // No window may have been opened, so the version has to be judged before the progress
            // display is created.
            EXPECT_TRUE(r.progress.factory.windows.empty());
        } else {
            EXPECT_TRUE(r.guard.messages.shown.empty());
            // Shape gives each object as its vertex count, a colon and the corner count of each
            // face, with a bar between objects.
            EXPECT_EQ(imptest::Shape(r.model()), "3:3 | 3:3");
            imptest::ExpectImportProgress(r.progress.factory.last());
        }
    }
}

TEST(Loader6KSTest, MirroredHalvesAndTextureCoordinates) {
    for (int mirror : {0, 1, 2}) {
        SCOPED_TRACE(mirror);
        Scene s = OneObject();
        s.mirror = mirror;
        Read r(s, "mirror.6ks");
        ASSERT_EQ(r.status, 0);
        // Of the three modes just 1 adds a second object; 2 gives one object, as 0 does.
        ASSERT_EQ(r.model().objects.size(), mirror == 1 ? 2u : 1u);
        const ModelObject& o = *r.model().objects[0];
        EXPECT_EQ(o.severalParts, 0);
        const double* p = o.vertices[0]->pos;
        // The loader flips the sign of x, so a file x of 1 is expected as -1. The mirrored copy
        // checked below is back at x = 1 with the same z, which makes x = 0 the mirror plane.
        EXPECT_EQ(p[0], -1);
        EXPECT_EQ(p[1], 2);
        EXPECT_EQ(p[2], -3);
        const ModelHalfEdge& c = *o.faces[0]->corners[0];
        EXPECT_EQ(c.vertex, o.vertices[0].get());
        EXPECT_DOUBLE_EQ(c.u, 0.2);
        EXPECT_DOUBLE_EQ(c.v, 0.7);
        if (mirror != 1) continue;
        const ModelObject& m = *r.model().objects[1];
        EXPECT_EQ(m.severalParts, 1);
        EXPECT_EQ(m.vertices[0]->pos[0], 1);
        EXPECT_EQ(m.vertices[0]->pos[2], -3);
        // Corners reversed; the same vertex keeps the same coordinates.
        const ModelHalfEdge& mc = *m.faces[0]->corners[2];
        // The original face runs 0, 1, 2 and the copy 2, 1, 0. Mirroring alone would turn the face
        // inside out; the reversed order makes up for it.
        EXPECT_EQ(mc.vertex, m.vertices[0].get());
        EXPECT_EQ(m.faces[0]->corners[0]->vertex, m.vertices[2].get());
        EXPECT_DOUBLE_EQ(mc.u, 0.2);
        EXPECT_DOUBLE_EQ(mc.v, 0.7);
    }
}

TEST(Loader6KSTest, GroupTransformsCompose) {
    Scene s;
    s.mirror = 0;
    sixks::Block group;
    group.type = 2;
    group.group.matrix.m[12] = 10;  // translate x by 10
    group.group.matrix.m[15] = 7;   // the last element counts as 1
    sixks::Object o = Triangle();
    o.matrix.m[0] = 2;  // scale x by 2, before the group's move
    group.group.children = {ObjectBlock(o), ObjectBlock(Triangle())};
    s.root.matrix.m[13] = 100;  // translate y by 100
    s.root.children = {group, ObjectBlock(Triangle())};
    Read r(s, "groups.6ks");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model().objects.size(), 3u);
    const double* a = r.model().objects[0]->vertices[0]->pos;
    // The object's own matrix works first, then the group's, and the sign flip comes last: 1 x 2 =
    // 2, 2 + 10 = 12, then -12. With the move applied before the scale, x would be -(1 + 10) x 2 =
    // -22.
    EXPECT_EQ(a[0], -(2 * 1 + 10));
    EXPECT_EQ(a[1], 2 + 100);
    const double* b = r.model().objects[1]->vertices[0]->pos;
    // The second child has no scale of its own, so -11 shows that the first child's matrix does
    // not carry over to its sibling.
    EXPECT_EQ(b[0], -(1 + 10));
    // After the group closed, the root's transform alone.
    const double* c = r.model().objects[2]->vertices[0]->pos;
    EXPECT_EQ(c[0], -1);
    EXPECT_EQ(c[1], 102);
}

TEST(Loader6KSTest, MaterialsPerBodyAndEmbeddedImages) {
    Scene s;
    s.mirror = 0;
    sixks::Object first = Triangle();
    first.materials[0].width = first.materials[0].height = 64;
    first.materials[0].rgb.assign(64 * 64 * 3, 9);
    // One byte differs from the fill of 9, so finding 200 in pixels[0] shows that neither the
    // channels nor the rows were reversed.
    first.materials[0].rgb[0] = 200;
    sixks::Object second = Triangle();
    second.materials.push_back(sixks::Material());
    second.materials[1].width = 200;
    second.materials[1].height = 100;
    second.materials[1].rgb.assign(200 * 100 * 3, 50);
    second.faces.push_back(second.faces[0]);
    second.faces[1].material = 1;
    second.faces.push_back(second.faces[0]);
    second.faces[2].material = 5;  // outside the list
    s.root.children = {ObjectBlock(first), ObjectBlock(second)};
    Read r(s, "materials.6ks");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model().materials.size(), 3u);
    const Material& m0 = *r.model().materials[0];
    EXPECT_FLOAT_EQ(m0.ambient[1], 0.2f);
    EXPECT_FLOAT_EQ(m0.diffuse[2], 0.6f);
    EXPECT_EQ(m0.emission[3], 1.0f);
    ASSERT_NE(m0.sourceImage, nullptr);
    EXPECT_EQ(m0.sourceImage->width, 64);  // a power of two stays
    EXPECT_EQ(m0.sourceImage->pixels[0], 200);
    const Material& m2 = *r.model().materials[2];
    ASSERT_NE(m2.sourceImage, nullptr);
    // Both sides take the power of two that fits the longer one: 100 would fit in 128 but becomes
    // 256 too.
    EXPECT_EQ(m2.sourceImage->width, 256);  // 200 x 100 to 256 x 256
    EXPECT_EQ(m2.sourceImage->height, 256);
    // Material numbers count from each body's own first material.
    const auto& faces = r.model().objects[1]->faces;
    // The first body owns material 0, so the second body's 0 and 1 become 1 and 2. Its 5 is past
    // its own two materials and turns into -1, not into 1 + 5 = 6.
    EXPECT_EQ(faces[0]->material, 1);
    EXPECT_EQ(faces[1]->material, 2);
    EXPECT_EQ(faces[2]->material, -1);
}

TEST(Loader6KSTest, ImagesBeyondTheTextureSideAreScaledDown) {
    Scene s = OneObject();
    s.root.children[0].object.materials[0].width = 128;
    s.root.children[0].object.materials[0].height = 128;
    s.root.children[0].object.materials[0].rgb.assign(128 * 128 * 3, 1);
    fakes::PlatformGuard guard;
    // The limit lies below the image's 128, so the picture has to shrink to 64; as a power of two
    // it would otherwise keep its size.
    MaxTextureSide = 64;
    Model3D model;
    Loader6KS loader("x.6ks", &model);
    const std::string bytes = sixks::Write(s);
    ASSERT_EQ(loader.ReadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    ASSERT_NE(model.materials.at(0)->sourceImage, nullptr);
    EXPECT_EQ(model.materials[0]->sourceImage->width, 64);

    // A side that no power of two up to 32768 fits: read over, no image.
    auto& m = s.root.children[0].object.materials[0];
    m.width = 40000;
    m.height = 1;
    m.rgb.assign(40000 * 3, 1);
    Model3D wide;
    Loader6KS again("x.6ks", &wide);
    const std::string w = sixks::Write(s);
    ASSERT_EQ(again.ReadFromBytes(reinterpret_cast<const uint8_t*>(w.data()), w.size()), 0);
    // An image that cannot be used costs the material its picture, not the import: the status is 0
    // and both objects are there.
    EXPECT_EQ(wide.materials.at(0)->sourceImage, nullptr);
    EXPECT_EQ(imptest::Shape(wide), "3:3 | 3:3");
}

TEST(Loader6KSTest, NamesFromTheTable) {
    Scene s;
    s.mirror = 0;
    s.namesFlag = 3;
    s.names = {"body", "arm"};
    // The argument is the object's name number. Number 2 is the table's first entry, so 2 gives
    // "body" and 3 gives "arm", while 9 lies past the two names and leaves the name empty.
    s.root.children = {ObjectBlock(Triangle(3)), ObjectBlock(Triangle(2)), ObjectBlock(Triangle(3)),
                       ObjectBlock(Triangle(9))};
    Read r(s, "names.6ks");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> names;
    for (const auto& o : r.model().objects) names.push_back(o->name);
    // A name that several objects share gets a running number and the total, in object order;
    // "body" is used once and stays as it is.
    EXPECT_EQ(names, (std::vector<std::string>{"arm (1/2)", "body", "arm (2/2)", ""}));

    s.nameTableK = 1;  // a table that is not applied
    Read skipped(s, "names_k.6ks");
    ASSERT_EQ(skipped.status, 0);
    EXPECT_EQ(skipped.model().objects[0]->name, "");
    // Back to 0, so that the even flag alone is the reason for the missing names in the next read.
    s.nameTableK = 0;
    s.namesFlag = 2;  // even: no table
    Read none(s, "names_even.6ks");
    ASSERT_EQ(none.status, 0);
    EXPECT_EQ(none.model().objects[0]->name, "");
}

TEST(Loader6KSTest, LineRecords) {
    for (int mirror : {0, 1}) {
        SCOPED_TRACE(mirror);
        Scene s;
        s.mirror = mirror;
        sixks::Object o = Triangle();
        // The high 16 bits of the third number give the record's kind, and the bit 32 sets its
        // diagonal flag: (3 << 16) | 32 is read as kind 3, diagonal 1.
        o.lines = {{0, 1, (3 << 16) | 32}, {1, 2, 2 << 16}, {0, 7, 2 << 16}};
        sixks::Object discarded = Triangle();
        discarded.lines = {{0, 1, 2 << 16}};
        s.root.children = {ObjectBlock(o), ObjectBlock(discarded, 6)};
        Read r(s, "lines.6ks");
        ASSERT_EQ(r.status, 0);
        // The discarded body is gone; its material stays.
        EXPECT_EQ(r.model().objects.size(), mirror ? 2u : 1u);
        EXPECT_EQ(r.model().materials.size(), 2u);
        // The list is shared by the whole program. The second pass expects 6 records and not 4 + 6
        // = 10, so those of an earlier import must be gone by then.
        const auto& recs = LineRecords();
        // Per line: one record for the object, one for its copy, unless the
        // copy was removed; the line naming vertex 7 is left out.
        ASSERT_EQ(recs.size(), mirror ? 6u : 4u);
        const ModelObject* obj = r.model().objects[0].get();
        EXPECT_EQ(recs[0].object, obj);
        EXPECT_EQ(recs[0].kind, 3);
        EXPECT_EQ(recs[0].diagonal, 1);
        // The end points are in model coordinates, after the sign flip: x is -1 here, not the
        // file's 1.
        EXPECT_EQ(recs[0].pointA[0], -1);
        EXPECT_EQ(recs[0].pointB[2], -6);
        for (const Edge6KS& rec : recs) {
            // A record must not keep the address of an object that was thrown away: it is either
            // null or points to an object still in the model.
            const bool inModel = rec.object == obj ||
                                 (mirror && rec.object == r.model().objects[1].get());
            EXPECT_TRUE(rec.object == nullptr || inModel);
        }
        EXPECT_EQ(recs.back().object, nullptr);
        // The model builds with them applied.
        r.doc->CleanUpModel(false);
        ApplyLineRecords(&r.model());
        r.doc->PrepareModel();
        EXPECT_TRUE(InvariantsHold(*r.doc));
    }
}

TEST(Loader6KSTest, BrokenFilesFailQuickly) {
    auto with = [](auto change) {
        Scene s = OneObject(-5);
        change(s);
        return sixks::Write(s);
    };
    const std::string good = sixks::Write(OneObject(-5));
    // The first object's vertex count sits after: version, 4, group header
    // (4 + 128 + run 7), child count, block type, object header (4 + 128 + 7),
    // 4 + 4 + 8.
    const size_t vertexCount = 4 + 4 + 139 + 4 + 4 + 139 + 16;
    auto patched = [&](size_t at, uint32_t v) {
        // Overwriting four bytes keeps the file's length, so a patched count contradicts the data
        // that follows it.
        imptest::Bytes b(true);
        b.Raw(good);
        b.PatchU32(at, v);
        return b.str();
    };
    std::string deep;
    {
        Scene s = OneObject(-2);
        sixks::Group* g = &s.root;
        // Each pass replaces the children of the innermost group and steps into the new one. `g`
        // stays valid because later passes change just what lies below it. The first pass also
        // drops the triangle.
        for (int i = 0; i < 2000; ++i) {
            sixks::Block b;
            b.type = 2;
            g->children = {b};
            g = &g->children[0].group;
        }
        deep = sixks::Write(s);
    }
    // The counts are signed: 0xFFFFFFF0 is a run of -16 and 0x7FFFFFF0 one of over two billion.
    // The run patches hit the length in the root group's header, at byte 140. The face count lies
    // behind three vertices of 87 bytes each, at 310 + 4 + 261 + 4 = 579.
    const struct {
        const char* why;
        std::string bytes;
        int status;
    } cases[] = {
        {"negative vertex count", patched(vertexCount, 0xFFFFFFFFu), 1},
        {"huge vertex count", patched(vertexCount, 0x7FFFFFFFu), 1},
        {"negative run", patched(4 + 4 + 4 + 128, 0xFFFFFFF0u), 1},
        {"huge run", patched(4 + 4 + 4 + 128, 0x7FFFFFF0u), 1},
        {"negative child count", patched(4 + 4 + 139, 0x80000000u), 1},
        {"negative face count",
         with([](Scene& s) { s.root.children[0].object.faces.clear(); }).replace(
             vertexCount + 4 + 3 * (4 + 24 + 52 + 7) + 4, 4, std::string(4, '\xff')),
         1},
        {"huge image", with([](Scene& s) {
             auto& m = s.root.children[0].object.materials[0];
             // These sides promise 30000 x 30000 x 3 = 2.7 billion bytes, which the file does not
             // hold and which no longer fits a signed 32-bit number.
             m.width = m.height = 30000;
         }), 1},
        {"negative image size", with([](Scene& s) {
             auto& m = s.root.children[0].object.materials[0];
             // Just one side is negative, so the product is negative too; two negative sides would
             // multiply to a plausible size.
             m.width = -4;
             m.height = 2;
         }), 1},
        {"cut short", good.substr(0, good.size() - 10), 1},
        {"groups nested too deep", deep, 1},
        {"empty file", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto start = std::chrono::steady_clock::now();
        Read r(c.bytes, "crafted.6ks");
        EXPECT_EQ(r.status, c.status);
        // The time limit catches a reader that refuses in the end but first loops over, or
        // allocates for, the count it was told.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(Loader6KSTest, FacesOutsideTheVertexListAreLeftOut) {
    Scene s = OneObject();
    s.mirror = 0;
    auto& faces = s.root.children[0].object.faces;
    faces.push_back(faces[0]);
    // The triangle has vertices 0 to 2, so 3 is the first index past the end. The face is dropped
    // whole, not shortened to two corners.
    faces[1].i[2] = 3;
    faces.push_back(faces[0]);
    faces[2].i[0] = -1;
    Read r(s, "faces.6ks");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(imptest::Shape(r.model()), "3:3");
}

TEST(Loader6KSTest, CancelGivesTwo) {
    Scene s = OneObject();
    s.root.children[0].object.materials[0].width = 128;
    s.root.children[0].object.materials[0].height = 128;
    s.root.children[0].object.materials[0].rgb.assign(128 * 128 * 3, 1);
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    imptest::TempDir dir;
    const std::string path = dir.Write("cancel.6ks", sixks::Write(s));
    // The cancel has to be set up between creating the progress guard and loading, which is why
    // the test does not use Read.
    progress.factory.CancelAtPump(30);  // inside the image
    auto doc = imptest::FreshDoc(path);
    EXPECT_EQ(Load6KS(path, doc.get()), 2);
    // The progress window must also be closed on the way out after a cancel.
    EXPECT_TRUE(progress.factory.last().destroyed);
}

}  // namespace
