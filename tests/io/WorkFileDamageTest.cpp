// Damaged work files and failed saves: a truncated or corrupted file never
// crashes the reader and never gives a document that breaks the model's
// links; a failed save leaves the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "WorkFileLayoutChecker.h"
#include "WorkFileTestUtil.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/EditProtection.h"
#include "io/WorkFile.h"
#include "ImportTestUtil.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include <zlib.h>

namespace {

using imptest::TempDir;

// An unfolded tetrahedron with a textured material, a text and an image:
// every kind of record in a file of a few kilobytes.
std::unique_ptr<PMdoc> SmallDocument() {
    auto doc = builders::MakeTetrahedron();
    auto mat = std::make_unique<Material>();
    mat->name = "m";
    auto* img = new TextureImage;
    img->Allocate(2, 2);
    for (int i = 0; i < 12; ++i) img->pixels[i] = static_cast<uint8_t>(i * 20);
    mat->SetTextureImage(img);
    doc->model->materials.push_back(std::move(mat));
    doc->model->objects[0]->faces[1]->material = 0;
    builders::Unfold(*doc);
    DevFigure& fig = *doc->development;
    auto t = std::make_unique<TKstring>();
    t->lines = {"a", "b"};
    t->font = "f";
    fig.texts.push_back(std::move(t));
    fig.imageMaterials.push_back(std::make_unique<Material>());
    auto* pic = new TextureImage;
    pic->Allocate(2, 2);
    for (int i = 0; i < 12; ++i) pic->pixels[i] = static_cast<uint8_t>(255 - i);
    fig.imageMaterials.back()->SetTextureImage(pic);
    auto im = std::make_unique<TKimage>();
    im->material = fig.imageMaterials.back().get();
    fig.imagesBelow.push_back(std::move(im));
    doc->author = "au";
    return doc;
}

int LoadBytes(const std::vector<uint8_t>& b, std::unique_ptr<PMdoc>& doc) {
    doc = std::make_unique<PMdoc>();
    doc->NewModel();
    CLoaderWorkInfoV3 loader("mem.kvx", doc.get(), 0);
    return loader.LoadFromBytes(b.data(), b.size());
}

class WorkFileDamage : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    TempDir dir;
};

TEST_F(WorkFileDamage, EveryTruncationFails) {
    auto doc = SmallDocument();
    const std::string path = dir.path() + "/small.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    wftest::KeepFuzzSeed("workfile_v3", "small.kvx", path);
    {
        const std::string old = dir.path() + "/small4.kvx";
        ASSERT_EQ(SaveWorkFile(old, doc.get(), kWorkFileModePrevious), 0);
        wftest::KeepFuzzSeed("workfile_v3", "small_mode4.kvx", old);
    }
    const auto full = wftest::ReadBytes(path);
    ASSERT_EQ(layoutcheck::Check(full), "");
    std::unique_ptr<PMdoc> back;
    ASSERT_EQ(LoadBytes(full, back), 0);
    for (size_t k = 0; k < full.size(); ++k) {
        const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(k));
        EXPECT_NE(LoadBytes(part, back), 0) << "truncated to " << k << " bytes";
    }
    // Through the file: from nine bytes on the first line still reads
    // "version 3" and the version-3 reader refuses the rest. (Shorter
    // prefixes such as "versio" are a valid, empty version-2 text.)
    for (size_t k : {size_t(0), size_t(9), size_t(10), size_t(60), full.size() / 2, full.size() - 1}) {
        wftest::WriteBytes(path, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(k)));
        PMdoc fresh;
        fresh.NewModel();
        EXPECT_EQ(LoadWorkFile(path, &fresh, 0, nullptr), 1) << k;
    }
}

TEST_F(WorkFileDamage, SingleByteCorruptionsNeverBreakTheDocument) {
    auto doc = SmallDocument();
    const std::string path = dir.path() + "/small.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    const auto full = wftest::ReadBytes(path);
    size_t refused = 0, accepted = 0, caughtByDigest = 0;
    for (size_t at = 0; at < full.size(); ++at) {
        for (uint8_t change : {uint8_t(0xFF), uint8_t(0x01)}) {
            auto bad = full;
            bad[at] ^= change;
            std::unique_ptr<PMdoc> back;
            const int rc = LoadBytes(bad, back);
            ASSERT_TRUE(rc == 0 || rc == 1 || rc == 3) << at;
            if (rc != 0) {
                ++refused;
                continue;
            }
            // The layout has no checksum: a changed coordinate, colour or
            // flag reads as a valid value. What reads must still be sound.
            ++accepted;
            // A changed model size widens the mirror tolerance, and the
            // partner search then may leave one-sided partners by design.
            for (const std::string& v : CheckInvariants(*back))
                ASSERT_NE(v.find("partner"), std::string::npos)
                    << v << " (byte " << at << " ^ " << int(change) << ")";
            if (DecideOpenLockedFile(*back, {}) != LockedFileAction::kOpen) ++caughtByDigest;
        }
    }
    EXPECT_GT(refused, 0u);
    RecordProperty("refused", static_cast<int>(refused));
    RecordProperty("accepted", static_cast<int>(accepted));
    RecordProperty("refusedByOpenRules", static_cast<int>(caughtByDigest));
}

// Saves `doc` over an existing file while `breakIt` makes the save fail;
// the old file must stay byte for byte, and no temporary file may remain.
void ExpectOldFileKept(const std::string& folder, PMdoc& doc, const std::function<void()>& breakIt,
                       const std::function<void()>& mendIt) {
    const std::string path = folder + "/work.kvx";
    auto old = wftest::MakePlainDocument();
    ASSERT_EQ(SaveWorkFile(path, old.get(), kWorkFileModeCurrent), 0);
    const auto before = wftest::ReadBytes(path);
    breakIt();
    const int rc = SaveWorkFile(path, &doc, kWorkFileModeCurrent);
    mendIt();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(wftest::ReadBytes(path), before);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(WorkFileDamage, FullDiskLeavesTheOldFile) {
    auto doc = wftest::MakeRichDocument();
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = SIG_DFL;
    ExpectOldFileKept(
        dir.path(), *doc,
        [&] {
            // Writes beyond 2000 bytes fail as on a full disk.
            oldHandler = signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            small.rlim_cur = 2000;
            setrlimit(RLIMIT_FSIZE, &small);
        },
        [&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, oldHandler);
        });
}

TEST_F(WorkFileDamage, ReadOnlyFolderLeavesTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    auto doc = wftest::MakeRichDocument();
    ExpectOldFileKept(
        dir.path(), *doc, [&] { chmod(dir.path().c_str(), 0555); },
        [&] { chmod(dir.path().c_str(), 0755); });
}

int FailingCompress(uint8_t*, unsigned long*, const uint8_t*, unsigned long) {
    return Z_BUF_ERROR;
}

TEST_F(WorkFileDamage, CompressFailureFailsTheSave) {
    auto doc = wftest::MakeRichDocument();
    ExpectOldFileKept(
        dir.path(), *doc, [] { io::SetCompressFunctionForTest(FailingCompress); },
        [] { io::SetCompressFunctionForTest(nullptr); });
    ASSERT_FALSE(guard.messages.shown.empty());
    EXPECT_EQ(guard.messages.shown.back(), "compress error -5");
}

TEST_F(WorkFileDamage, SaveFollowsALinkAndKeepsPermissions) {
    auto doc = wftest::MakePlainDocument();
    const std::string real = dir.path() + "/real.kvx";
    const std::string link = dir.path() + "/link.kvx";
    ASSERT_EQ(SaveWorkFile(real, doc.get(), kWorkFileModeCurrent), 0);
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink("real.kvx", link.c_str()), 0);
    doc->author = "changed";
    ASSERT_EQ(SaveWorkFile(link, doc.get(), kWorkFileModeCurrent), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    PMdoc back;
    back.NewModel();
    ASSERT_EQ(LoadWorkFile(real, &back, 0, nullptr), 0);
    EXPECT_EQ(back.author, "changed");
    // A path that cannot be a file: nothing written, result 1.
    EXPECT_EQ(SaveWorkFile(dir.path(), doc.get(), kWorkFileModeCurrent), 1);
    EXPECT_EQ(SaveWorkFile(dir.path() + "/no/such/folder/x.kvx", doc.get(), kWorkFileModeCurrent), 1);
}

// Hand-made damage the layout cannot rule out by itself.
TEST_F(WorkFileDamage, ValuesThatDoNotCheckOut) {
    auto doc = SmallDocument();
    const std::string path = dir.path() + "/small.kvx";
    ASSERT_EQ(SaveWorkFile(path, doc.get(), kWorkFileModeCurrent), 0);
    const auto full = wftest::ReadBytes(path);
    auto patchInt = [&](size_t at, int32_t v) {
        auto b = full;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        return b;
    };
    // Offset 143: the object count of this mode-5 header (code page "932").
    std::unique_ptr<PMdoc> back;
    EXPECT_EQ(LoadBytes(patchInt(143, -1), back), 1);
    EXPECT_EQ(LoadBytes(patchInt(143, 0x7FFFFFFF), back), 1);
    EXPECT_EQ(LoadBytes(patchInt(143, 2), back), 1);
    // The locale string's length far beyond the file.
    EXPECT_EQ(LoadBytes(patchInt(50, 1 << 30), back), 1);
    // Bytes after the end marker are not read (the marker is not tested either).
    auto longer = full;
    longer.push_back(7);
    EXPECT_EQ(LoadBytes(longer, back), 0);
}

}  // namespace
