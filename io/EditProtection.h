#pragma once
// Edit protection of the work file: the model digest that binds lock level
// and unlock pass to the model, the two pass dialogs as plain models (what
// they check and what they return; the shell draws the windows), and the
// rules the shell applies when it opens or imports a locked file.
//
// The digest is obfuscation, not security: it hashes the model's face and
// edge count, the first character of the pass and the level, so anyone can
// compute it and passes that start alike unlock alike. Stored files and the
// viewer depend on it bit for bit; keep it exactly as it is.
#include <functional>
#include <string>

class Model3D;
class PMdoc;

// The text "%d%s%d" of (faces + edges summed over the objects, the pass's
// UTF-16LE bytes up to the first zero byte, the level), digested by
// MD5HexString. `pass` is UTF-8.
std::string FormatModelDigest(const Model3D& model, const std::string& pass, int level);

// The bytes the pass contributes to the digest text: its UTF-16LE form up to
// (not including) the first zero byte.
std::string DigestPassBytes(const std::string& pass);

// Longest pass the dialogs' edits accept, in UTF-16 characters.
constexpr int kMaxPassLength = 16;
// `text` cut to kMaxPassLength characters, as the edit would hold it.
std::string LimitPassText(const std::string& text);

// The dialog "編集禁止モードでの保存" (template 172): asked before an
// edit-protected save.
class CLockPassInputDialog {
  public:
    int passChoice = 0;  // 0 set a pass (button 1126), 1 no pass (1078)
    std::string pass;    // edit 1087
    bool allowTextureChange = false;  // check box 1086
    bool showAuthorAndComment = false;  // check box 1125

    // The pass edit is enabled only while a pass is to be set.
    bool PassEditEnabled() const { return passChoice == 0; }
    void SetPass(const std::string& text) { pass = LimitPassText(text); }
    // OK: true when the dialog may close; with pass choice 0 and an empty
    // pass it shows message 285 and stays (false).
    bool OnOK();
    // Step 2 of the protected save after OK: lock level, pass, pass set and
    // the show-author flag of the document.
    void ApplyTo(PMdoc& doc) const;
};

// The dialog "編集禁止モードのファイル" (template 173): asks for the unlock
// pass of a locked file.
class CLockReleaseDialog {
  public:
    enum Result { kOK = 1, kCancel = 2, kOpenInViewer = 100 };

    PMdoc* document = nullptr;
    std::string pass;  // edit 1087, initially empty

    void SetPass(const std::string& text) { pass = LimitPassText(text); }
    // OK: when the digest of (model, entered pass, level) equals the stored
    // one, the document takes the pass and the dialog may close with kOK
    // (true); otherwise message 170 and it stays (false). No limit on tries.
    bool OnOK();
};

// Runs the release dialog (the shell shows it; tests script it) and returns
// its result: kOK, kCancel or kOpenInViewer.
using LockReleaseRunner = std::function<int(CLockReleaseDialog&)>;

// What the shell does with a version-3 document that LoadWorkFile read.
enum class LockedFileAction {
    kOpen,          // use the document (after an unlock it keeps level and pass)
    kDiscard,       // drop it, nothing else
    kRefuse,        // drop it and show message 131 (digest does not match)
    kOpenInViewer,  // drop it and start the viewer on the file
};

// Opening: level 0 must match the digest of (model, "", 0), else kRefuse; a
// locked file with a pass asks the release dialog; a locked file without one
// goes to the viewer at once.
LockedFileAction DecideOpenLockedFile(PMdoc& doc, const LockReleaseRunner& runRelease);
// Additional import: level 0 as when opening; any other level asks the
// release dialog, whether or not a pass is set.
LockedFileAction DecideImportLockedFile(PMdoc& doc, const LockReleaseRunner& runRelease);

// Before an ordinary Save As and for a new document: no lock, no pass.
void ClearEditLock(PMdoc& doc);
