// The MD5 digest, the model digest of the edit protection, the two pass
// dialogs' models and the open and import rules.
#include <gtest/gtest.h>

#include "WorkFileLayoutChecker.h"
#include "WorkFileTestUtil.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/EditProtection.h"
#include "io/Md5.h"
#include "io/WorkFile.h"
#include "ImportTestUtil.h"
#include "platform/Strings.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

TEST(Md5, Rfc1321Vectors) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(MD5HexString(c.text), c.digest) << c.text;
}

TEST(Md5, UpdateInPiecesEqualsOneCall) {
    std::string text(1000, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31);
    MD5Context ctx;
    MD5Init(&ctx);
    for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 % 97 + 1)
        MD5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()) + at,
                  std::min(step, text.size() - at));
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(std::string(hex), MD5HexString(text));
}

// A model of `faces` faces and `edges` edges in one object (no geometry needed).
std::unique_ptr<PMdoc> Counted(int faces, int edges) {
    auto doc = std::make_unique<PMdoc>();
    ModelObject* obj = doc->NewModel().AddObject();
    for (int i = 0; i < faces; ++i) obj->AddFace();
    ModelVertex* v = obj->AddVertex(0, 0, 0);
    for (int i = 0; i < edges; ++i) obj->edges.emplace_back(new ModelEdge(nullptr, nullptr, v, v));
    return doc;
}

TEST(ModelDigest, TextOfCountsPassAndLevel) {
    auto doc = Counted(12, 18);
    EXPECT_EQ(FormatModelDigest(*doc->model, "", 0), MD5HexString("300"));
    auto big = Counted(1000, 234);
    EXPECT_EQ(FormatModelDigest(*big->model, "", 0), MD5HexString("12340"));
    // Only the first character of an ASCII pass enters the text.
    EXPECT_EQ(FormatModelDigest(*doc->model, "abc", 2), MD5HexString("30a2"));
    EXPECT_EQ(FormatModelDigest(*doc->model, "abc", 2), FormatModelDigest(*doc->model, "a", 2));
    EXPECT_NE(FormatModelDigest(*doc->model, "abc", 2), FormatModelDigest(*doc->model, "b", 2));
    // A character whose low byte is zero contributes nothing, like the empty pass.
    EXPECT_EQ(FormatModelDigest(*doc->model, "\xc4\x80xyz", 1), FormatModelDigest(*doc->model, "", 1));
    // "あい" (U+3042 U+3044) contributes its UTF-16LE bytes 42 30 44 30.
    EXPECT_EQ(DigestPassBytes("あい"), "\x42\x30\x44\x30");
    EXPECT_EQ(FormatModelDigest(*doc->model, "あい", 1), MD5HexString("30B0D01"));
    // U+3100: a low byte of zero ends the text at once; U+0130 gives 30 01,
    // then the ASCII Z ends it after its one byte.
    EXPECT_EQ(DigestPassBytes("\xe3\x84\x80"), "");
    EXPECT_EQ(DigestPassBytes("\xc4\xb0Z!"), "\x30\x01Z");
}

TEST(ModelDigest, LevelIsPartOfTheDigest) {
    auto doc = Counted(3, 4);
    EXPECT_NE(FormatModelDigest(*doc->model, "", 0), FormatModelDigest(*doc->model, "", 1));
    EXPECT_EQ(FormatModelDigest(*doc->model, "", 1), MD5HexString("71"));
}

TEST(PassDialogs, LimitToSixteenCharacters) {
    EXPECT_EQ(LimitPassText("0123456789abcdefXYZ"), "0123456789abcdef");
    EXPECT_EQ(LimitPassText("あいうえおかきくけこさしすせそたち"), "あいうえおかきくけこさしすせそた");
}

class LockDialogs : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
};

TEST_F(LockDialogs, PassInputNeedsAPassWhenOneIsToBeSet) {
    CLockPassInputDialog dlg;
    EXPECT_EQ(dlg.passChoice, 0);
    EXPECT_TRUE(dlg.PassEditEnabled());
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], platform::LoadStr(285));
    dlg.passChoice = 1;
    EXPECT_FALSE(dlg.PassEditEnabled());
    EXPECT_TRUE(dlg.OnOK());

    PMdoc doc;
    doc.NewModel();
    dlg.ApplyTo(doc);
    EXPECT_EQ(doc.lockLevel, 2);
    EXPECT_EQ(doc.passSet, 0);
    EXPECT_TRUE(doc.pass.empty());

    dlg.passChoice = 0;
    dlg.SetPass("pw");
    dlg.allowTextureChange = true;
    dlg.showAuthorAndComment = true;
    EXPECT_TRUE(dlg.OnOK());
    dlg.ApplyTo(doc);
    EXPECT_EQ(doc.lockLevel, 1);
    EXPECT_EQ(doc.passSet, 1);
    EXPECT_EQ(doc.pass, "pw");
    EXPECT_EQ(doc.showAuthor, 1);
}

TEST_F(LockDialogs, ReleaseComparesTheDigestAndKeepsThePass) {
    auto doc = builders::MakeCube();
    doc->lockLevel = 2;
    doc->digest = FormatModelDigest(*doc->model, "secret", 2);
    CLockReleaseDialog dlg;
    dlg.document = doc.get();
    dlg.SetPass("wrong");
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], platform::LoadStr(170));
    EXPECT_TRUE(doc->pass.empty());
    // Any pass with the same first character unlocks: the digest is that weak.
    dlg.SetPass("sesame");
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(doc->pass, "sesame");
}

// Saves `doc`, reads it back and applies the open (or import) rules with a
// scripted release dialog that enters `pass` and presses `button`.
struct Opened {
    LockedFileAction action;
    int dialogs = 0;
    std::unique_ptr<PMdoc> doc;
};
Opened SaveAndOpen(PMdoc& doc, const std::string& dir, const std::string& pass, int button,
                   bool import = false, int patchLevel = -1) {
    const std::string path = dir + "/lock.kvx";
    EXPECT_EQ(SaveWorkFile(path, &doc, kWorkFileModeCurrent), 0);
    EXPECT_EQ(layoutcheck::Check(wftest::ReadBytes(path)), "");
    if (patchLevel >= 0) {
        auto bytes = wftest::ReadBytes(path);
        bytes[68] = static_cast<uint8_t>(patchLevel);  // lock level of a mode-5 header
        wftest::WriteBytes(path, bytes);
    }
    Opened o;
    o.doc = std::make_unique<PMdoc>();
    o.doc->NewModel();
    int version = 0;
    EXPECT_EQ(LoadWorkFile(path, o.doc.get(), import ? 1 : 0, &version), 0);
    auto run = [&](CLockReleaseDialog& dlg) {
        ++o.dialogs;
        dlg.SetPass(pass);
        if (button == CLockReleaseDialog::kOK && !dlg.OnOK()) return int(CLockReleaseDialog::kCancel);
        return button;
    };
    o.action = import ? DecideImportLockedFile(*o.doc, run) : DecideOpenLockedFile(*o.doc, run);
    return o;
}

TEST_F(LockDialogs, OpenAndImportRulesByLevel) {
    imptest::TempDir dir;
    auto doc = builders::MakeCube();
    // Level 0: the digest must match.
    auto o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK);
    EXPECT_EQ(o.action, LockedFileAction::kOpen);
    EXPECT_EQ(o.dialogs, 0);
    // Level changed in the file without its digest: refused (131 by the shell).
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK, false, 1);
    EXPECT_EQ(o.action, LockedFileAction::kOpenInViewer);  // level 1 without pass set
    doc->lockLevel = 1;
    doc->passSet = 1;
    doc->pass = "key";
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK, false, 0);
    EXPECT_EQ(o.action, LockedFileAction::kRefuse);

    // Level 1 with a pass: the dialog decides.
    o = SaveAndOpen(*doc, dir.path(), "kangaroo", CLockReleaseDialog::kOK);
    EXPECT_EQ(o.action, LockedFileAction::kOpen);
    EXPECT_EQ(o.doc->lockLevel, 1);
    EXPECT_EQ(o.doc->pass, "kangaroo");
    // A plain save of the unlocked document writes the same lock again.
    auto again = SaveAndOpen(*o.doc, dir.path(), "k", CLockReleaseDialog::kOK);
    EXPECT_EQ(again.action, LockedFileAction::kOpen);
    EXPECT_EQ(again.doc->lockLevel, 1);
    // Save As clears the lock.
    ClearEditLock(*o.doc);
    again = SaveAndOpen(*o.doc, dir.path(), "", CLockReleaseDialog::kOK);
    EXPECT_EQ(again.action, LockedFileAction::kOpen);
    EXPECT_EQ(again.doc->lockLevel, 0);
    EXPECT_EQ(again.dialogs, 0);

    o = SaveAndOpen(*doc, dir.path(), "wrong", CLockReleaseDialog::kOK);
    EXPECT_EQ(o.action, LockedFileAction::kDiscard);
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kCancel);
    EXPECT_EQ(o.action, LockedFileAction::kDiscard);
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOpenInViewer);
    EXPECT_EQ(o.action, LockedFileAction::kOpenInViewer);
    // Changing the stored level breaks every pass.
    o = SaveAndOpen(*doc, dir.path(), "key", CLockReleaseDialog::kOK, false, 2);
    EXPECT_EQ(o.action, LockedFileAction::kDiscard);

    // Level 2 without a pass: straight to the viewer when opening...
    doc->lockLevel = 2;
    doc->passSet = 0;
    doc->pass.clear();
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK);
    EXPECT_EQ(o.action, LockedFileAction::kOpenInViewer);
    EXPECT_EQ(o.dialogs, 0);
    // ...while the import asks the dialog, where the empty pass unlocks it.
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK, true);
    EXPECT_EQ(o.action, LockedFileAction::kOpen);
    EXPECT_EQ(o.dialogs, 1);
    // Import of level 0 checks the digest as the open does.
    ClearEditLock(*doc);
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK, true);
    EXPECT_EQ(o.action, LockedFileAction::kOpen);
    o = SaveAndOpen(*doc, dir.path(), "", CLockReleaseDialog::kOK, true, 2);
    EXPECT_EQ(o.action, LockedFileAction::kDiscard);  // level 2: dialog, pass does not fit
}

}  // namespace
