// The older text layout: hand-written files for every record type, the unit
// conversions, the lock key and the ways a file fails.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "WorkFileTestUtil.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "io/Md5.h"
#include "io/WorkFile.h"
#include "io/WorkFileV2.h"
#include "ImportTestUtil.h"
#include "support/CheckInvariants.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

// A tetrahedron in the text layout. Faces (vertex numbers): 0 {0,2,1},
// 1 {0,1,3}, 2 {0,3,2}, 3 {1,2,3}; part 0 holds faces 0 and 1 joined along
// 0-1, part 1 faces 2 and 3 joined along 2-3.
struct Fixture {
    int lockLevel = 0;
    std::string mag3d = "2";
    std::string mag2d = "1";
    std::string extraInfo;
    bool withKey = true;
    std::string keyOverride;
    int badVertex = -1;  // a corner's vertex index to write instead of the real one
    int textureWidth = 2;
    int partsCount = 2;
    int face0Part = 0;
    std::string eol = "\n";
    bool cut = false;  // end the text in the middle of the vertices
    bool joins = true;
    bool flaps = true;  // false: no corner marked as having a flap

    static constexpr int kFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

    // The lock key, worked out here from the definition: "lock" level, face
    // count, corner count and the sum of vertex number x face number (from 1).
    std::string Key() const {
        long s = 0;
        for (int f = 0; f < 4; ++f)
            for (int v : kFaces[f]) s += v * (f + 1);
        return MD5HexString("lock" + std::to_string(lockLevel) + "412" + std::to_string(s));
    }

    std::string Text() const {
        std::ostringstream o;
        const std::string& n = eol;
        o << "# a comment line that is longer than nothing" << n;
        o << "version 2" << n << "min_version 1" << n;
        o << "model 0 0 0 10 12 10" << n;
        o << "solids 1" << n << "solid" << n << "テトラ" << n << "1" << n;
        o << "vertices 4" << n << "0 0 0" << n << "10 0 0" << n << "0 10 0" << n;
        if (cut) return o.str();
        o << "0 0 10" << n;
        o << "faces 4" << n;
        const int parts[4] = {face0Part, 0, 1, 1};
        for (int f = 0; f < 4; ++f) {
            o << (f == 3 ? 1 : -1) << " " << parts[f] << " 0 0 1 0 3" << n;
            for (int k = 0; k < 3; ++k) {
                int v = kFaces[f][k];
                if (f == 2 && k == 1 && badVertex >= 0) v = badVertex;
                // x y u v hasFlap mark widthCm
                o << v << " " << (f * 10 + k) << " " << (k * 5) << " 0.5 0.25 " << (flaps && k == 0 ? 1 : 0)
                  << " " << (k == 2 ? 1 : 0) << " " << (k == 1 ? "0.6" : "0.5") << n;
            }
        }
        o << "edges 6" << n;
        // face A, face B, v1, v2, joined, flags
        const int j = joins ? 1 : 0;
        o << "0 2 0 2 0 6" << n << "0 3 2 1 0 7" << n << "0 1 1 0 " << j << " 0" << n;
        o << "1 3 1 3 0 16" << n << "1 2 3 0 0 0" << n << "2 3 3 2 " << j << " 0" << n;
        o << "parts " << partsCount << n;
        for (int p = 0; p < partsCount; ++p) o << "0 " << (1 + p) << " 2 30 40" << n;
        o << "defaultmaterial" << n << "material" << n << "default" << n;
        o << "1 1 1 1 1 1 1 1 0 0 0 1 0 0 0 1 0" << n << "1 1 1" << n << "texture 0" << n;
        o << "materials 2" << n;
        o << "material" << n << "白木" << n;
        o << "0.1 0.2 0.3 1 0.4 0.5 0.6 1 0 0 0 1 0 0 0 1 7" << n << "0.7 0.8 0.9" << n;
        o << "texture 1" << n << "wood.bmp" << n << textureWidth << " 2" << n;
        for (int i = 0; i < 2 * std::max(textureWidth, 2) * 3; ++i) o << static_cast<char>('A' + i);
        o << n << "material" << n << "plain" << n;
        o << "0 0 0 1 1 0 0 1 0 0 0 1 0 0 0 1 0" << n << "1 0 0" << n << "texture 0" << n;
        o << "text 1" << n << "string" << n << "ＭＳ ゴシック" << n << "こんにちは" << n;
        o << "12 3 4 5 6 color 10 20 30" << n;
        o << "info" << n << "dMag3d " << mag3d << n << "dMag2d " << mag2d << n << "bReverse 1" << n;
        if (withKey) o << "key " << (keyOverride.empty() ? Key() : keyOverride) << n;
        o << "iLLevel " << lockLevel << n << "iAngleEps 170" << n << "iTaniLineType 1" << n;
        o << "iYamaLineType 2" << n << "iCutLineType 2" << n << "bDrawFlap 1" << n;
        o << "bDrawNumber 1" << n << "bUseMaterial 0" << n << "iEdgeNumberFontSize 7" << n;
        o << "bEdgeIdReverse 1" << n << "bEnableLineAlpha 1" << n << "dTextureLineAlpha 0.5" << n;
        o << "bCullEdge 0" << n << "iPageType 5" << n << "dPageMarginSide 1.55" << n;
        o << "dPageMarginTop 2" << n << "bDrawWhiteBkLine 1" << n << extraInfo << "/info" << n;
        o << "end" << n << "trailing tokens are not read" << n;
        return o.str();
    }
};

class WorkFileV2 : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    imptest::TempDir dir;

    int Load(const std::string& text, std::unique_ptr<PMdoc>& doc, const std::string& name = "v2.kvx",
             int skip = 0) {
        const std::string path = dir.Write(name, text);
        doc = std::make_unique<PMdoc>();
        doc->NewModel();
        int version = 0;
        const int rc = LoadWorkFile(path, doc.get(), skip, &version);
        EXPECT_EQ(version, 2);
        return rc;
    }
};

TEST_F(WorkFileV2, EveryRecordTypeAndTheConversions) {
    for (const char* eol : {"\n", "\r\n"}) {
        Fixture fx;
        fx.eol = eol;
        std::unique_ptr<PMdoc> doc;
        const std::string name = std::string(eol) == "\n" ? "lf.kvx" : "crlf.kvx";
        ASSERT_EQ(Load(fx.Text(), doc, name), 0) << name;
        wftest::KeepFuzzSeed("workfile_v2", name, dir.path() + "/" + name);
        EXPECT_TRUE(InvariantsHold(*doc));
        const Model3D& m = *doc->model;
        ASSERT_EQ(m.objects.size(), 1u);
        const ModelObject& obj = *m.objects[0];
        EXPECT_EQ(obj.name, "テトラ");  // no CR left over
        EXPECT_EQ(obj.faces.size(), 4u);
        EXPECT_EQ(obj.edges.size(), 6u);
        // dMag3d 2 halves the model; the size comes from the "model" line.
        EXPECT_EQ(obj.vertices[1]->pos[0], 5.0);
        EXPECT_EQ(m.size, 12.0);
        EXPECT_EQ(obj.edges[0]->designation, 1u);
        EXPECT_EQ(obj.edges[1]->designation, 2u);
        EXPECT_EQ(obj.edges[3]->designation, 0u);
        // Corner widths in mm; the default flap width is their mean to 0.1 mm.
        EXPECT_DOUBLE_EQ(obj.faces[0]->corners[1]->flap.width, 6.0);
        EXPECT_NEAR(doc->settings.defaultFlapWidth, 5.3, 1e-12);
        // Materials: the default one dropped, two kept, one with its texture.
        ASSERT_EQ(m.materials.size(), 2u);
        EXPECT_EQ(m.materials[0]->name, "白木");
        EXPECT_FLOAT_EQ(m.materials[0]->diffuse[1], 0.5f);
        EXPECT_FLOAT_EQ(m.materials[0]->displayColor[2], 0.9f);
        EXPECT_FLOAT_EQ(m.materials[0]->shininess, 7.0f);
        ASSERT_NE(m.materials[0]->sourceImage, nullptr);
        EXPECT_EQ(m.materials[0]->sourceImage->width, 2);
        EXPECT_EQ(m.materials[0]->sourceImage->pixels[0], 'A');
        EXPECT_EQ(m.materials[0]->sourceImage->pixels[11], 'A' + 11);
        EXPECT_EQ(m.materials[1]->sourceImage, nullptr);
        EXPECT_EQ(obj.faces[3]->material, 1);
        // Development: scale 10 x dMag3d x dMag2d, positions x 10 dMag2d.
        ASSERT_NE(doc->development, nullptr);
        const DevFigure& fig = *doc->development;
        EXPECT_EQ(fig.scale, 20.0);
        EXPECT_EQ(fig.mirrored, 1);
        ASSERT_EQ(fig.parts.size(), 2u);
        EXPECT_EQ(fig.parts[0]->faces.size(), 2u);
        EXPECT_EQ(obj.faces[1]->corners[2]->pos2d[0], 120.0);
        // Outline records: one per side, a fold shared: 6 sides + 1 fold each.
        EXPECT_EQ(fig.parts[0]->outline.size(), 5u);
        EXPECT_EQ(fig.parts[1]->outline.size(), 5u);
        for (const auto& p : fig.parts)
            for (const auto& l : p->outline) {
                EXPECT_EQ(l->flat, l->a == l->a->face->corners[2].get() ? 0 : 1);
                EXPECT_LT(l->lineKind, 7u);
            }
        // The flap of the joined pair 0-1 stays on one side only.
        const ModelHalfEdge* c = obj.edges[2]->a;
        EXPECT_EQ(c->flap.hasFlap + c->twin->flap.hasFlap, 1u);
        // Text: w, h x 10; x, y x 10 dMag2d and y less the height; colour.
        ASSERT_EQ(fig.texts.size(), 1u);
        const TKstring& t = *fig.texts[0];
        EXPECT_EQ(t.font, "ＭＳ ゴシック");
        ASSERT_EQ(t.lines.size(), 1u);
        EXPECT_EQ(t.lines[0], "こんにちは");
        EXPECT_EQ(t.size, 12);
        EXPECT_EQ(t.bounds.x, 30.0);
        EXPECT_EQ(t.bounds.w, 50.0);
        EXPECT_EQ(t.bounds.h, 60.0);
        EXPECT_EQ(t.bounds.y, 40.0 - 60.0);
        EXPECT_EQ(t.color, 10u + 256u * 20 + 65536u * 30);
        // Info block.
        const DocSettings& s = doc->settings;
        EXPECT_EQ(s.iAngleEps, 170);
        EXPECT_EQ(s.iTaniLineType, 2);
        const double valley[6] = {1, 1, -1, -1, -1, -1};
        const double mountain[6] = {2, 1, 0.5, 1, -1, -1};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s.valleyDash[i], valley[i]);
            EXPECT_EQ(s.mountainDash[i], mountain[i]);
        }
        EXPECT_EQ(s.iYamaLineType, 3);
        EXPECT_EQ(s.iCutLineType, 0);
        EXPECT_EQ(s.bDrawNumber, 1);
        EXPECT_EQ(s.bEdgeIdReverse, 1);
        EXPECT_EQ(s.bCullEdge, 0);
        EXPECT_EQ(s.bDrawWhiteBkLine, 1);
        EXPECT_EQ(s.iEdgeNumberFontSize, 7);
        EXPECT_EQ(NoMaterialFlag, 1);
        EXPECT_EQ(s.paper.iPageType, 4u);  // B5
        EXPECT_EQ(s.paper.bLandscape, 1u);
        EXPECT_EQ(s.paper.dPageMarginSide, 15);
        EXPECT_EQ(s.paper.dPageMarginTop, 20);
        EXPECT_EQ(doc->lockLevel, 0);
        EXPECT_EQ(doc->v2LockFlag, 0);
    }
}

// A fold carries one flap on one side, also where the file marked neither.
TEST_F(WorkFileV2, EveryJoinedPairHasOneFlap) {
    for (bool flaps : {true, false}) {
        Fixture fx;
        fx.flaps = flaps;
        std::unique_ptr<PMdoc> doc;
        ASSERT_EQ(Load(fx.Text(), doc), 0) << flaps;
        size_t folds = 0;
        for (const auto& e : doc->model->objects[0]->edges) {
            const ModelHalfEdge* c = e->a;
            if (!c || !c->joinedTwin) continue;
            ++folds;
            EXPECT_EQ(c->flap.hasFlap + c->twin->flap.hasFlap, 1u) << flaps;
        }
        EXPECT_EQ(folds, 2u);
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST_F(WorkFileV2, LockLevelSetsTheLockFlag) {
    Fixture fx;
    fx.lockLevel = 2;
    std::unique_ptr<PMdoc> doc;
    ASSERT_EQ(Load(fx.Text(), doc), 0);
    EXPECT_EQ(doc->lockLevel, 2);
    EXPECT_EQ(doc->v2LockFlag, 1);
}

TEST_F(WorkFileV2, LineTypeAndPaperTables) {
    struct Case {
        const char* info;
        int tani, yama, cut;
        uint32_t page, landscape;
    } cases[] = {
        {"iTaniLineType 0\niYamaLineType 0\niCutLineType 1\niPageType 0\n", 0, 0, 1, 0, 0},
        {"iTaniLineType 7\niYamaLineType 9\niCutLineType 0\niPageType 3\n", 1, 1, 0, 1, 1},
        {"iPageType 9\n", 2, 3, 0, 0, 0},  // 9 keeps the new document's paper
    };
    for (const auto& c : cases) {
        Fixture fx;
        // Later keys override the fixture's.
        fx.extraInfo = c.info;
        std::unique_ptr<PMdoc> doc;
        ASSERT_EQ(Load(fx.Text(), doc), 0) << c.info;
        EXPECT_EQ(doc->settings.iTaniLineType, c.tani) << c.info;
        EXPECT_EQ(doc->settings.iYamaLineType, c.yama) << c.info;
        EXPECT_EQ(doc->settings.iCutLineType, c.cut) << c.info;
        EXPECT_EQ(doc->settings.paper.iPageType, c.page) << c.info;
        EXPECT_EQ(doc->settings.paper.bLandscape, c.landscape) << c.info;
    }
}

TEST_F(WorkFileV2, FilesThatFail) {
    struct Case {
        const char* what;
        Fixture fx;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change) {
        Fixture fx;
        change(fx);
        cases.push_back({what, fx});
    };
    add("no key", [](Fixture& f) { f.withKey = false; });
    add("wrong key", [](Fixture& f) { f.keyOverride = std::string(32, '0'); });
    add("level changed under the key", [](Fixture& f) { f.extraInfo = "iLLevel 1\n"; });
    add("dMag3d 0", [](Fixture& f) { f.mag3d = "0"; });
    add("dMag3d not a number", [](Fixture& f) { f.mag3d = "abc"; });
    add("dMag3d infinite", [](Fixture& f) { f.mag3d = "inf"; });
    add("vertex index outside the list", [](Fixture& f) { f.badVertex = 9; });
    add("texture wider than 4096", [](Fixture& f) { f.textureWidth = 5000; });
    add("part index outside the list", [](Fixture& f) { f.face0Part = 5; });
    add("ends inside the vertices", [](Fixture& f) { f.cut = true; });
    for (const auto& c : cases) {
        std::unique_ptr<PMdoc> doc;
        EXPECT_EQ(Load(c.fx.Text(), doc), 1) << c.what;
    }
    std::unique_ptr<PMdoc> doc;
    EXPECT_EQ(Load("version", doc), 1);
    EXPECT_EQ(Load("solids 1\nsolid\nname\n1\nvertices 1\n0 0", doc), 1);
    EXPECT_EQ(Load("info\nkey", doc), 1);
}

TEST_F(WorkFileV2, EmptyAndMinimalFiles) {
    std::unique_ptr<PMdoc> doc;
    EXPECT_EQ(Load("end\n", doc), 0);
    EXPECT_TRUE(doc->model->objects.empty());
    EXPECT_EQ(doc->development, nullptr);
    EXPECT_EQ(Load("  \n", doc), 0);
    EXPECT_EQ(Load("unknown tokens only", doc), 0);
    // "parts 0" makes no development; faces keep no part.
    Fixture fx;
    fx.partsCount = 0;
    ASSERT_EQ(Load(fx.Text(), doc), 1);  // joined faces without parts do not check out
    fx.joins = false;
    ASSERT_EQ(Load(fx.Text(), doc), 0);
    EXPECT_EQ(doc->development, nullptr);
    for (const auto& f : doc->model->objects[0]->faces) EXPECT_EQ(f->part, nullptr);
    EXPECT_TRUE(InvariantsHold(*doc));
    // A text before any development is dropped.
    ASSERT_EQ(Load("text 1\nstring\nfont\nhello\n10 1 2 3 4 color 0 0 0\nend\n", doc), 0);
    EXPECT_EQ(doc->development, nullptr);
    // A missing file: "error" and the path, result 1.
    PMdoc fresh;
    fresh.NewModel();
    guard.messages.shown.clear();
    const std::string missing = dir.path() + "/gone.kvx";
    EXPECT_EQ(LoadWorkFileV2(missing, &fresh, 0), 1);
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], "error" + missing);
}

// The records are read under the progress window; its Cancel, or Esc,
// ends the read with 3 (nothing more to say).
TEST_F(WorkFileV2, ReadUnderTheProgressWindowWhichCancels) {
    Fixture fx;
    fakes::ProgressGuard progress;
    std::unique_ptr<PMdoc> doc;
    ASSERT_EQ(Load(fx.Text(), doc), 0);
    ASSERT_EQ(progress.factory.windows.size(), 1u);
    EXPECT_GE(progress.factory.last().positions.size(), 5u);
    EXPECT_TRUE(progress.factory.last().destroyed);
    for (const auto input :
         {platform::PendingInput::CancelButtonRelease, platform::PendingInput::EscapeChar}) {
        progress.factory.script = {{2, input}};
        EXPECT_EQ(Load(fx.Text(), doc), 3);
        EXPECT_TRUE(progress.factory.last().destroyed);
        EXPECT_TRUE(progress.factory.mainWindowEnabled);
        EXPECT_TRUE(guard.messages.shown.empty());
    }
}

TEST_F(WorkFileV2, ImportLeavesTheDisplayFlag) {
    Fixture fx;
    NoMaterialFlag = 0;
    std::unique_ptr<PMdoc> doc;
    ASSERT_EQ(Load(fx.Text(), doc, "import.kvx", 1), 0);
    EXPECT_EQ(NoMaterialFlag, 0);
}

// A face of five corners comes back in the order the file gives, though its
// diagonal 1-3 is shorter than 0-2.
TEST_F(WorkFileV2, FiveCornerFaceKeepsTheFilesCornerOrder) {
    const std::string text =
        "version 2\nmodel 0 0 0 10 12 10\nsolids 1\nsolid\npentagon\n1\n"
        "vertices 5\n0 0 0\n10 0 0\n12 8 2\n5 12 0\n2 9 1\n"
        "faces 1\n-1 -1 0 0 1 0 5\n"
        "0 0 0 0 0 0 0 0.5\n1 10 0 0 0 0 0 0.5\n2 12 8 0 0 0 0 0.5\n"
        "3 5 12 0 0 0 0 0.5\n4 2 9 0 0 0 0 0.5\n"
        "edges 5\n0 -1 0 1 0 0\n0 -1 1 2 0 0\n0 -1 2 3 0 0\n0 -1 3 4 0 0\n0 -1 4 0 0 0\n"
        "parts 0\nend\n";
    std::unique_ptr<PMdoc> doc;
    ASSERT_EQ(Load(text, doc), 0);
    const ModelObject& obj = *doc->model->objects[0];
    ASSERT_EQ(obj.faces.size(), 1u);
    const ModelFace& f = *obj.faces[0];
    ASSERT_EQ(f.corners.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(f.corners[i]->vertex, obj.vertices[i].get()) << i;
        EXPECT_EQ(f.corners[i]->next, f.corners[(i + 1) % 5].get()) << i;
    }
}

}  // namespace
