// The version-3 work file: saving and reading back, the byte layout, the
// header rules and the mode differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "WorkFileLayoutChecker.h"
#include "WorkFileTestUtil.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/EditProtection.h"
#include "io/Md5.h"
#include "io/WorkFile.h"
#include "io/WorkFileEdges.h"
#include "support/CheckInvariants.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "ImportTestUtil.h"
#include "platform/Strings.h"

namespace {

using imptest::TempDir;

std::unique_ptr<PMdoc> Load(const std::string& path, int* result, int skip = 0) {
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    int version = 0;
    *result = LoadWorkFile(path, doc.get(), skip, &version);
    return doc;
}

// Little-endian int at an offset.
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

class WorkFileTest : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    TempDir dir;
};

TEST_F(WorkFileTest, RichDocumentRoundTripsAndSavesIdentically) {
    auto doc = wftest::MakeRichDocument();
    NoMaterialFlag = 1;
    const std::string first = dir.path() + "/rich.kvx";
    ASSERT_EQ(SaveWorkFile(first, doc.get(), kWorkFileModeCurrent), 0);
    wftest::KeepFuzzSeed("workfile_v3", "rich.kvx", first);
    const auto bytes = wftest::ReadBytes(first);
    layoutcheck::Summary sum;
    ASSERT_EQ(layoutcheck::Check(bytes, &sum), "");
    EXPECT_EQ(sum.texts, 2);
    EXPECT_EQ(sum.imagesAbove, 1);
    EXPECT_EQ(sum.imagesBelow, 1);
    EXPECT_EQ(sum.pageType, 11);

    const std::string before = wftest::DumpDocument(*doc);
    NoMaterialFlag = 0;
    int rc = -1;
    auto back = Load(first, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(InvariantsHold(*back));
    EXPECT_EQ(NoMaterialFlag, 1);
    EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back), before), "");
    EXPECT_EQ(back->codePage, 932u);
    EXPECT_TRUE(back->pass.empty());  // never stored
    // The layout keeps no groups: the grouped texts come back on their own.
    EXPECT_TRUE(back->development->groups.empty());
    for (const auto& t : back->development->texts) EXPECT_EQ(t->parent, nullptr);
    // The cube sphere is symmetric about x = 0: its edges find their partners.
    size_t partnered = 0;
    for (const auto& e : back->model->objects[0]->edges) partnered += e->partner != nullptr;
    EXPECT_GT(partnered, 0u);

    const std::string second = dir.path() + "/again.kvx";
    ASSERT_EQ(SaveWorkFile(second, back.get(), kWorkFileModeCurrent), 0);
    EXPECT_EQ(wftest::ReadBytes(second), bytes);
    // Saving the same document twice gives the same bytes.
    ASSERT_EQ(SaveWorkFile(second, doc.get(), kWorkFileModeCurrent), 0);
    EXPECT_EQ(wftest::ReadBytes(second), bytes);
}

// Opening a file this program wrote and saving it again gives the same bytes,
// in both modes: the files the other tests write, and unfolded real models
// whose flaps end a rounding amount off their parts' stored boxes. (A locked
// file is left out: its digest binds the pass, which is never stored and
// comes back only through the unlock dialog.)
TEST_F(WorkFileTest, OpenedFilesSaveBackByteForByte) {
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> (*make)();
    };
    auto unfolded = [](const char* rel) {
        auto doc = builders::LoadCorpusModel(rel);
        EXPECT_NE(doc, nullptr) << rel;
        if (doc) {
            EXPECT_TRUE(builders::Unfold(*doc)) << rel;
        }
        return doc;
    };
    const Case cases[] = {
        {"rich", [] { return wftest::MakeRichDocument(); }},
        {"plain", [] { return wftest::MakePlainDocument(); }},
        {"spider", [] { return std::unique_ptr<PMdoc>(); }},
        {"pink egg", [] { return std::unique_ptr<PMdoc>(); }},
    };
    for (const Case& c : cases) {
        for (int mode : {kWorkFileModeCurrent, kWorkFileModePrevious}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            auto doc = c.make();
            if (!doc) doc = unfolded(std::string(c.name) == "spider" ? "OBJ/spider.obj"
                                                                     : "DXF/PinkEggFromLW.dxf");
            ASSERT_NE(doc, nullptr);
            const std::string first = dir.path() + "/first.kvx";
            const std::string second = dir.path() + "/second.kvx";
            ASSERT_EQ(SaveWorkFile(first, doc.get(), mode), 0);
            int rc = -1;
            auto back = Load(first, &rc);
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(SaveWorkFile(second, back.get(), mode), 0);
            EXPECT_TRUE(wftest::ReadBytes(first) == wftest::ReadBytes(second));
        }
    }
}

// Coordinates and sizes beyond the model bound (a vertex at 1e16, a flap
// 1e246 wide) fail the read: a layout could not count with them.
TEST_F(WorkFileTest, CoordinatesBeyondTheModelBoundAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(PMdoc&);
        int rc;
    };
    const Case cases[] = {
        {"vertex at 1e11", [](PMdoc& d) { d.model->objects[0]->vertices[0]->pos[0] = 1e11; }, 0},
        {"vertex at 1e16", [](PMdoc& d) { d.model->objects[0]->vertices[0]->pos[0] = 1e16; }, 1},
        {"vertex at -1e16", [](PMdoc& d) { d.model->objects[0]->vertices[3]->pos[2] = -1e16; }, 1},
        {"flap 1e246 wide",
         [](PMdoc& d) { d.model->objects[0]->faces[0]->corners[0]->flap.width = 1e246; }, 1},
        {"part at 1e16", [](PMdoc& d) { d.development->parts[0]->bounds.x = 1e16; }, 1},
        {"corner at 1e16",
         [](PMdoc& d) { d.model->objects[0]->faces[1]->corners[1]->pos2d[1] = 1e16; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = wftest::MakeRichDocument();
        c.spoil(*doc);
        const std::string path = dir.path() + "/far.kvx";
        ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
        int rc = -1;
        Load(path, &rc);
        EXPECT_EQ(rc, c.rc);
    }
}

TEST_F(WorkFileTest, LockedDocumentKeepsItsLockFields) {
    auto doc = wftest::MakeRichDocument(true);
    const std::string path = dir.path() + "/locked.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    wftest::KeepFuzzSeed("workfile_v3", "locked.kvx", path);
    layoutcheck::Summary sum;
    ASSERT_EQ(layoutcheck::Check(wftest::ReadBytes(path), &sum), "");
    EXPECT_EQ(sum.lockLevel, 1);
    EXPECT_EQ(sum.digest, FormatModelDigest(*doc->model, "s", 1));
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(back->lockLevel, 1);
    EXPECT_EQ(back->passSet, 1);
    EXPECT_EQ(back->showAuthor, 1);
    EXPECT_EQ(back->digest, sum.digest);
    EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back), wftest::DumpDocument(*doc)), "");
}

TEST_F(WorkFileTest, ModeFourReadsBackWithTheOlderRules) {
    auto doc = wftest::MakeRichDocument(true);
    const std::string path = dir.path() + "/old.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModePrevious), 0);
    wftest::KeepFuzzSeed("workfile_v3", "mode4.kvx", path);
    const auto bytes = wftest::ReadBytes(path);
    layoutcheck::Summary sum;
    ASSERT_EQ(layoutcheck::Check(bytes, &sum), "");
    EXPECT_EQ(sum.mode, 4);
    EXPECT_EQ(sum.pageType, 0);  // custom paper stored as A4
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(InvariantsHold(*back));
    EXPECT_EQ(back->settings.paper.iPageType, 0u);
    EXPECT_EQ(back->showAuthor, 0);
    EXPECT_EQ(back->passSet, 1);  // level not 0
    EXPECT_TRUE(back->author.empty());
    // Parts are named after their objects.
    for (const auto& p : back->development->parts) EXPECT_EQ(p->name.rfind(p->object->name, 0), 0u);
    // Modes 2 and 3 read with the same layout; their parts keep empty names.
    for (int mode : {2, 3}) {
        auto old = bytes;
        PutInt(old, 10, mode);
        wftest::WriteBytes(path, old);
        auto older = Load(path, &rc);
        ASSERT_EQ(rc, 0) << mode;
        for (const auto& p : older->development->parts) EXPECT_TRUE(p->name.empty());
        EXPECT_EQ(older->development->parts.size(), back->development->parts.size());
    }
    // Everything else as in mode 5 (paper aside).
    doc->settings.paper.iPageType = 0;
    doc->settings.paper.dCustomWidth = CPaper().dCustomWidth;
    doc->settings.paper.dCustomHeight = CPaper().dCustomHeight;
    EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back, true), wftest::DumpDocument(*doc, true)), "");
}

TEST_F(WorkFileTest, PlainDocumentWithoutDevelopment) {
    auto doc = wftest::MakePlainDocument();
    const std::string path = dir.path() + "/plain.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    wftest::KeepFuzzSeed("workfile_v3", "plain.kvx", path);
    layoutcheck::Summary sum;
    ASSERT_EQ(layoutcheck::Check(wftest::ReadBytes(path), &sum), "");
    EXPECT_FALSE(sum.development);
    EXPECT_EQ(sum.key, 6 % 255 + 1);
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(back->development, nullptr);
    EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back), wftest::DumpDocument(*doc)), "");
    EXPECT_EQ(DecideOpenLockedFile(*back, {}), LockedFileAction::kOpen);
}

TEST_F(WorkFileTest, EmptyDocumentHeaderByteByByte) {
    PMdoc doc;
    doc.NewModel();
    const std::string path = dir.path() + "/empty.kvx";
    ASSERT_EQ(SaveWorkFile(path, &doc, kWorkFileModeCurrent), 0);
    wftest::KeepFuzzSeed("workfile_v3", "empty.kvx", path);
    const auto b = wftest::ReadBytes(path);
    ASSERT_EQ(layoutcheck::Check(b), "");
    ASSERT_GT(b.size(), 143u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "version 3\n");
    EXPECT_EQ(IntAt(b, 10), 5);
    EXPECT_EQ(IntAt(b, 14), 0);
    EXPECT_EQ(IntAt(b, 18), 401);
    EXPECT_EQ(IntAt(b, 22), 20);
    EXPECT_EQ(std::string(b.begin() + 26, b.begin() + 46), std::string("Folderon Zaderero 3", 20));
    EXPECT_EQ(IntAt(b, 46), 1);  // no faces: key 1
    EXPECT_EQ(IntAt(b, 50), 6);
    // "ja-JP" shifted by 1, terminator plain.
    EXPECT_EQ(std::string(b.begin() + 54, b.begin() + 60), std::string("kb.KQ\0", 6));
    EXPECT_EQ(IntAt(b, 60), 4);
    EXPECT_EQ(std::string(b.begin() + 64, b.begin() + 68), std::string(":43\0", 4));
    EXPECT_EQ(IntAt(b, 68), 0);
    EXPECT_EQ(IntAt(b, 72), 33);
    std::string digest(b.begin() + 76, b.begin() + 108);
    for (char& c : digest) c = static_cast<char>(c - 1);
    EXPECT_EQ(digest, MD5HexString("00"));
    EXPECT_EQ(IntAt(b, 143), 0);  // no objects
    // The empty author and comment: 01 00 00 00 00 each, then 9999.
    const std::vector<uint8_t> tail = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x0F, 0x27, 0, 0};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), b.end() - 14));

    // Mode 4: no name, key or lock bytes; the locale at 22, plain.
    ASSERT_EQ(SaveWorkFile(path, &doc, kWorkFileModePrevious), 0);
    const auto old = wftest::ReadBytes(path);
    ASSERT_EQ(layoutcheck::Check(old), "");
    EXPECT_EQ(IntAt(old, 10), 4);
    EXPECT_EQ(IntAt(old, 22), 6);
    EXPECT_EQ(std::string(old.begin() + 26, old.begin() + 32), std::string("ja-JP\0", 6));
}

TEST_F(WorkFileTest, StringKeyFollowsTheFaceCount) {
    struct Case {
        int faces;
        int key;
    } cases[] = {{0, 1}, {6, 7}, {254, 255}, {255, 1}, {256, 2}};
    for (const auto& c : cases) {
        PMdoc doc;
        Model3D& m = doc.NewModel();
        ModelObject* obj = m.AddObject();
        for (int i = 0; i < c.faces; ++i) obj->AddFace();
        EXPECT_EQ(WorkFileStringKey(doc), c.key) << c.faces;
    }
}

TEST_F(WorkFileTest, ShiftedBytesWrapAndComeBack) {
    // 254 faces give key 255: every text byte above 1 wraps.
    auto doc = builders::MakeOpenGrid(127, 1);
    ASSERT_EQ(imptest::FaceCount(*doc->model), 254u);
    doc->author = "\x7f~作者";
    doc->model->objects[0]->name = "";
    const std::string path = dir.path() + "/wrap.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    layoutcheck::Summary sum;
    ASSERT_EQ(layoutcheck::Check(wftest::ReadBytes(path), &sum), "");
    EXPECT_EQ(sum.key, 255);
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(back->author, doc->author);
    EXPECT_EQ(back->model->objects[0]->name, "");
}

TEST_F(WorkFileTest, FirstLineDecidesTheLayout) {
    auto doc = wftest::MakePlainDocument();
    const std::string path = dir.path() + "/a.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    auto bytes = wftest::ReadBytes(path);
    // "version 3x": only nine bytes are compared; the reader drops the whole line.
    bytes.insert(bytes.begin() + 9, 'x');
    wftest::WriteBytes(path, bytes);
    auto fresh = std::make_unique<PMdoc>();
    fresh->NewModel();
    int version = 0;
    EXPECT_EQ(LoadWorkFile(path, fresh.get(), 0, &version), 0);
    EXPECT_EQ(version, 3);
    bytes[0] = 'V';
    wftest::WriteBytes(path, bytes);
    auto other = std::make_unique<PMdoc>();
    other->NewModel();
    LoadWorkFile(path, other.get(), 0, &version);
    EXPECT_EQ(version, 2);
    wftest::WriteBytes(path, {});
    EXPECT_EQ(LoadWorkFile(path, other.get(), 0, &version), 1);
    EXPECT_EQ(LoadWorkFile(dir.path() + "/missing.kvx", other.get(), 0, &version), 1);
}

TEST_F(WorkFileTest, HeaderModesAndMessages) {
    PMdoc empty;
    empty.NewModel();
    const std::string path = dir.path() + "/h.kvx";
    ASSERT_EQ(SaveWorkFile(path, &empty, kWorkFileModeCurrent), 0);
    const auto base = wftest::ReadBytes(path);
    struct Case {
        int mode, minor;
        bool nameless;
        int result;
        int message;  // string id, 0 none
    } cases[] = {
        {1, 0, false, 3, 182}, {0, 0, false, 3, 182}, {6, 0, false, 3, 284},
        {6, 0, true, 3, 183},  {5, 1, false, 0, 162}, {5, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto b = base;
        PutInt(b, 10, c.mode);
        PutInt(b, 14, c.minor);
        if (c.nameless) b.resize(22);
        wftest::WriteBytes(path, b);
        guard.messages.shown.clear();
        int rc = -1;
        Load(path, &rc);
        EXPECT_EQ(rc, c.result) << c.mode;
        if (c.message == 0) {
            EXPECT_TRUE(guard.messages.shown.empty());
        } else {
            ASSERT_EQ(guard.messages.shown.size(), 1u) << c.mode;
            std::string want = platform::LoadStr(c.message);
            if (c.message == 284) want.replace(want.find("%s"), 2, "Folderon Zaderero 3");
            EXPECT_EQ(guard.messages.shown[0], want);
        }
    }
}

// A file in a code page beyond the Windows ANSI ones reads its names and
// writes them back in that code page; characters it cannot hold are saved
// as '?' with one warning per save.
TEST_F(WorkFileTest, NamesInOtherCodePagesComeBack) {
    struct Case {
        int codePage;
        const char* name;  // UTF-8
        const char* bytes;  // as the file holds it
        const char* comment;
        bool lost;
    };
    const Case cases[] = {
        {437, "Größe ½", "Gr\x94\xE1" "e \xAB", "ok", false},
        {874, "กล่อง", "\xA1\xC5\xE8\xCD\xA7", "ok", false},
        {437, "Größe", "Gr\x94\xE1" "e", "箱 and 紙", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& shown = guard.messages.shown;
        shown.clear();
        auto doc = wftest::MakePlainDocument();
        doc->codePage = static_cast<uint32_t>(c.codePage);
        doc->model->objects[0]->name = c.name;
        doc->comment = c.comment;
        const std::string path = dir.path() + "/cp.kvx";
        ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModePrevious), 0);
        // The name's bytes stand in the file as the code page writes them.
        const auto bytes = wftest::ReadBytes(path);
        const std::string raw(bytes.begin(), bytes.end());
        EXPECT_NE(raw.find(c.bytes), std::string::npos);
        EXPECT_EQ(shown.size(), 0u);
        // Mode 5 also stores the comment, which may not fit the code page.
        ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
        ASSERT_EQ(shown.size(), c.lost ? 1u : 0u);
        if (c.lost) {
            EXPECT_EQ(shown[0], platform::LoadStr(311));
        }
        int rc = -1;
        auto back = Load(path, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(back->codePage, static_cast<uint32_t>(c.codePage));
        EXPECT_EQ(back->model->objects[0]->name, c.name);
        EXPECT_EQ(back->comment, c.lost ? "? and ?" : c.comment);
        const std::string again = dir.path() + "/again.kvx";
        ASSERT_EQ(SaveWorkFile(again, back.get(), kWorkFileModeCurrent), 0);
        EXPECT_TRUE(wftest::ReadBytes(again) == wftest::ReadBytes(path));
    }
}

// A mode-4 header (no key) with a given format number and code-page text, then
// an empty body.
std::vector<uint8_t> OldHeader(int formatNumber, const std::string& codePage) {
    std::vector<uint8_t> b(kWorkFileHeader, kWorkFileHeader + 10);
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    auto str = [&](const std::string& s) {
        put(static_cast<int32_t>(s.size() + 1));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    };
    put(4);
    put(0);
    put(formatNumber);
    str("ja-JP");
    str(codePage);
    put(0);
    str(MD5HexString("00"));
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k) b.push_back(0);
    put(0);  // objects
    put(0);  // materials
    b.push_back(0);  // no development
    for (int i = 0; i < 5; ++i) b.push_back(1);
    put(175);
    b.push_back(0);
    for (int v : {3, 2, 0, 5, 0, 0, 15, 15}) put(v);
    // Dash patterns: 1, 0, 2, 1, -1, -1 and 2, 1, 0.5, 1, -1, -1.
    for (double d : {1.0, 0.0, 2.0, 1.0, -1.0, -1.0, 2.0, 1.0, 0.5, 1.0, -1.0, -1.0}) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    b.push_back(0);
    for (int k = 0; k < 8; ++k) b.push_back(0);
    put(9999);
    return b;
}

TEST_F(WorkFileTest, CodePageTextByFormatNumber) {
    struct Case {
        int format;
        const char* text;
        uint32_t codePage;
    } cases[] = {{401, "932", 932}, {301, "0", 932},  {401, "abc", 932}, {301, "1252", 1252},
                 {201, "sfhit-jis", 932}, {201, "SFHIT-JIS", 932}, {201, "1252", 932}};
    const std::string path = dir.path() + "/cp.kvx";
    for (const auto& c : cases) {
        wftest::WriteBytes(path, OldHeader(c.format, c.text));
        int rc = -1;
        auto doc = Load(path, &rc);
        ASSERT_EQ(rc, 0) << c.text;
        EXPECT_EQ(doc->codePage, c.codePage) << c.format << " " << c.text;
    }
}

TEST_F(WorkFileTest, DashPairsAtOrBelowZeroBecomeUnused) {
    const std::string path = dir.path() + "/dash.kvx";
    wftest::WriteBytes(path, OldHeader(401, "932"));
    int rc = -1;
    auto doc = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    const double want[6] = {-1, -1, 2, 1, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc->settings.mountainDash[i], want[i]);
    EXPECT_EQ(doc->settings.valleyDash[2], 0.5);
}

TEST_F(WorkFileTest, SkipSettingsLeavesSettingsAndFlagButReadsToTheEnd) {
    auto doc = wftest::MakeRichDocument();
    NoMaterialFlag = 1;
    const std::string path = dir.path() + "/skip.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    NoMaterialFlag = 0;
    int rc = -1;
    auto back = Load(path, &rc, 1);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(NoMaterialFlag, 0);
    const DocSettings fresh;
    EXPECT_EQ(back->settings.paper.iPageType, fresh.paper.iPageType);
    EXPECT_EQ(back->settings.iAngleEps, fresh.iAngleEps);
    EXPECT_TRUE(back->author.empty());
    EXPECT_TRUE(back->comment.empty());
    EXPECT_EQ(back->development->texts.size(), 2u);
}

TEST_F(WorkFileTest, StoredPaperOutOfRangeIsMadeValid) {
    auto doc = wftest::MakePlainDocument();
    doc->settings.paper.iPageType = CPaper::kCustomPaper;
    doc->settings.paper.dCustomWidth = -3;
    doc->settings.paper.dPageMarginSide = -4;
    const std::string path = dir.path() + "/paper.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    ASSERT_EQ(layoutcheck::Check(wftest::ReadBytes(path)), "");
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(back->settings.paper.dCustomWidth, CPaper().dCustomWidth);
    EXPECT_EQ(back->settings.paper.dPageMarginSide, 0);
    EXPECT_TRUE(back->settings.paper.HasPrintableArea());
}

TEST_F(WorkFileTest, HiddenObjectKeepsItsPartFaces) {
    auto doc = wftest::MakeRichDocument();
    doc->model->objects[0]->visible = 0;
    const std::string path = dir.path() + "/hidden.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    ASSERT_EQ(layoutcheck::Check(wftest::ReadBytes(path)), "");
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(InvariantsHold(*back));
    for (const auto& p : back->development->parts) {
        EXPECT_FALSE(p->faces.empty());
        EXPECT_TRUE(std::isfinite(p->bounds.w));
    }
    EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back), wftest::DumpDocument(*doc)), "");
}

TEST_F(WorkFileTest, FaceThroughOneVertexTwiceKeepsItsEdges) {
    // A bow-tie face: corner 0 and corner 3 both start at vertex 0.
    auto doc = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, 0.2, 0}},
                                       {{0, 1, 2, 0, 3, 4}});
    ModelObject& obj = *doc->model->objects[0];
    ASSERT_EQ(obj.faces.size(), 1u);
    if (obj.faces[0]->corners.size() != 6) GTEST_SKIP() << "clean-up changed the face";
    const std::string path = dir.path() + "/bowtie.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    ASSERT_EQ(layoutcheck::Check(wftest::ReadBytes(path)), "");
    wftest::KeepFuzzSeed("workfile_v3", "bowtie.kvx", path);
    int rc = -1;
    auto back = Load(path, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(InvariantsHold(*back));
    EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back), wftest::DumpDocument(*doc)), "");
}

// A face of five corners keeps the corner order it is saved with: opening
// and saving again gives the same bytes every time, and its first corner
// stays where it was (its flaps, places and texture coordinates with it).
TEST_F(WorkFileTest, FiveCornerFaceKeepsItsCornerOrderOverReopening) {
    // A bent pentagon whose diagonal 1-3 is shorter than 0-2 in the order it
    // is saved with (2-4 shorter still), and a triangle folded on its side 0-1.
    auto doc = builders::MakeFromFaces(
        {{0, 0, 0}, {10, 0, 0}, {12, 8, 2}, {5, 12, 0}, {2, 9, 1}, {5, -6, 3}},
        {{0, 1, 2, 3, 4}, {1, 0, 5}});
    ASSERT_TRUE(builders::Unfold(*doc));
    const ModelFace* pentagon = nullptr;
    for (const auto& f : doc->model->objects[0]->faces)
        if (f->corners.size() == 5) pentagon = f.get();
    ASSERT_NE(pentagon, nullptr);
    auto at = [&](size_t i) { return pentagon->corners[i]->vertex->pos; };
    auto dist = [](const double* a, const double* b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    ASSERT_LT(dist(at(1), at(3)), dist(at(0), at(2)));  // what would turn it

    std::vector<std::vector<uint8_t>> saved;
    std::unique_ptr<PMdoc> current = std::move(doc);
    for (const char* name : {"a.kvx", "b.kvx", "c.kvx"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.path() + "/" + name;
        ASSERT_EQ(SaveWorkFile(path, current.get(), kWorkFileModeCurrent), 0);
        saved.push_back(wftest::ReadBytes(path));
        const std::string dump = wftest::DumpDocument(*current);
        int rc = -1;
        current = Load(path, &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(InvariantsHold(*current));
        EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*current), dump), "");
    }
    EXPECT_TRUE(saved[1] == saved[0]);
    EXPECT_TRUE(saved[2] == saved[0]);
}

// A prism over a star of many corners, its caps one face each; the face
// count of the sides is `n`. With `twice`, the top cap passes through its
// first vertex a second time halfway round.
std::unique_ptr<PMdoc> MakeStarPrism(int n, bool twice) {
    std::vector<std::array<double, 3>> v;
    for (int y : {0, 20})
        for (int k = 0; k < n; ++k) {
            const double a = 2 * 3.14159265358979323846 * k / n;
            const double r = 100.0 * (1 + 0.3 * ((k * 7919) % 1000) / 1000.0);
            v.push_back({r * std::cos(a), static_cast<double>(y), r * std::sin(a)});
        }
    std::vector<std::vector<int>> faces(2);
    for (int k = n; k-- > 0;) faces[0].push_back(k);
    for (int k = 0; k < n; ++k) {
        faces[1].push_back(n + k);
        if (twice && k == n / 2) faces[1].push_back(n);
    }
    for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        faces.push_back({k, n + k, n + j, j});
    }
    return builders::MakeFromFaces(v, faces);
}

// A face of many corners reads back as it was saved, and finding the corners
// its edge and outline records name costs in proportion to the corners, not
// to their square.
TEST_F(WorkFileTest, FaceOfManyCornersReadsBackInProportionToItsCorners) {
    constexpr int kCorners = 2000;
    struct Case {
        const char* name;
        bool twice;   // a cap passes through one vertex twice
        bool unfold;  // with a development (outline records)
    };
    const Case cases[] = {
        {"star prism, unfolded", false, true},
        {"cap through one vertex twice", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeStarPrism(kCorners, c.twice);
        size_t corners = 0;
        for (const auto& f : doc->model->objects[0]->faces) corners += f->corners.size();
        ASSERT_GE(corners, 6u * kCorners);
        if (c.unfold) {
            ASSERT_TRUE(builders::Unfold(*doc));
        }
        const std::string path = dir.path() + "/star.kvx";
        ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
        const uint64_t before = io::CornersLookedAt();
        int rc = -1;
        auto back = Load(path, &rc);
        const uint64_t looked = io::CornersLookedAt() - before;
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(InvariantsHold(*back));
        EXPECT_EQ(wftest::FirstDifference(wftest::DumpDocument(*back), wftest::DumpDocument(*doc)),
                  "");
        const std::string again = dir.path() + "/again.kvx";
        ASSERT_EQ(SaveWorkFile(again, back.get(), kWorkFileModeCurrent), 0);
        EXPECT_TRUE(wftest::ReadBytes(again) == wftest::ReadBytes(path));
        // Each record finds its corner among a few: a walk of the whole cap
        // per record would look at about kCorners times as many.
        EXPECT_LE(looked, 8 * corners);
    }
}

}  // namespace
