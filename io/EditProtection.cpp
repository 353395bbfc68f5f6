/*
 * Ties a document's edit lock to its model through an MD5 digest of the face and edge count, the
 * pass and the lock level, and decides from it how a file may be opened or imported. The dialogs
 * write the lock fields into the document and the Decide functions read them. A pass is tested by
 * working the digest out again, so the model, digest and lock level must be in the document before
 * either decision is asked for.
 */
#include "io/EditProtection.h"

#include <cstdint>
#include <string>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/Md5.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

// UTF-8 -> UTF-16 code units; a malformed sequence gives U+FFFD.
std::u16string ToUtf16(const std::string& s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        uint32_t cp = 0xFFFD;
        // The number of continuation bytes the lead byte announces, or -1 for a byte that cannot
        // lead.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
                                       : (b & 0xF8) == 0xF0 ? 3 : -1;
        // A bad or cut-off sequence uses up one byte only, and decoding resumes at the next: E3 81
        // at the end of the text gives two U+FFFD.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (extra == 0) {
            cp = b;
        } else {
            // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes.
            cp = b & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                const auto c = static_cast<uint8_t>(s[i + k]);
                if ((c & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = cp << 6 | (c & 0x3F);
            }
            if (!ok) {
                out.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
        i += extra + 1;
        // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, giving D83D
        // and DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string FromUtf16(const std::u16string& u) {
    std::string out;
    for (size_t i = 0; i < u.size(); ++i) {
        uint32_t cp = u[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
            u[i + 1] < 0xE000) {
            // Undoes the split in ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // extra step of i passes the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::string DigestPassBytes(const std::string& pass) {
    // The pass enters an 8-bit "%s" as it lies in memory as UTF-16LE text, so
    // it ends at the first zero byte: an ASCII first character alone.
    std::string bytes;
    for (char16_t unit : ToUtf16(pass)) {
        const auto lo = static_cast<char>(unit & 0xFF);
        const auto hi = static_cast<char>(unit >> 8);
        if (lo == 0) break;
        bytes.push_back(lo);
        // A character with a nonzero high byte lets the text go on: U+3042 adds 42 30 and the next
        // unit follows.
        if (hi == 0) break;
        bytes.push_back(hi);
    }
    return bytes;
}

// The three pieces are joined without separators: 6 faces and 12 edges with an empty pass at level
// 0 hash the text "180". Any change to this text stops the digests in existing files from
// matching.
std::string FormatModelDigest(const Model3D& model, const std::string& pass, int level) {
    // A 32-bit count, as the files were written with.
    uint32_t n = 0;
    for (const auto& obj : model.objects)
        n += static_cast<uint32_t>(obj->faces.size() + obj->edges.size());
    const std::string text = std::to_string(static_cast<int32_t>(n)) + DigestPassBytes(pass) +
                             std::to_string(level);
    return MD5HexString(text);
}

// The limit counts UTF-16 units, not bytes or characters. Short text makes the round trip too, so
// a malformed byte comes back as U+FFFD.
std::string LimitPassText(const std::string& text) {
    std::u16string u = ToUtf16(text);
    if (u.size() > static_cast<size_t>(kMaxPassLength)) {
        u.resize(kMaxPassLength);
        // A surrogate pair cut in half is dropped whole.
        if (u.back() >= 0xD800 && u.back() < 0xDC00) u.pop_back();
    }
    return FromUtf16(u);
}

bool CLockPassInputDialog::OnOK() {
    if (passChoice == 0 && pass.empty()) {
        platform::messages().Show(platform::LoadStr(285));
        return false;
    }
    return true;
}

// The level set here is 1 or 2, never 0, which the Decide functions take as unlocked. Without a
// pass, passSet 0 later makes DecideOpenLockedFile choose the viewer without asking.
void CLockPassInputDialog::ApplyTo(PMdoc& doc) const {
    doc.lockLevel = allowTextureChange ? 1 : 2;
    if (passChoice == 0) {
        doc.pass = pass;
        doc.passSet = 1;
    } else {
        doc.pass.clear();
        doc.passSet = 0;
    }
    doc.showAuthor = showAuthorAndComment ? 1 : 0;
}

bool CLockReleaseDialog::OnOK() {
    // The level is part of the digest, so lockLevel must still hold the file's value here. The
    // pass reaches the document only on a match.
    if (document && document->model &&
        FormatModelDigest(*document->model, pass, document->lockLevel) == document->digest) {
        document->pass = pass;
        return true;
    }
    platform::messages().Show(platform::LoadStr(170));
    return false;
}

namespace {

LockedFileAction AskRelease(PMdoc& doc, const LockReleaseRunner& runRelease) {
    CLockReleaseDialog dlg;
    dlg.document = &doc;
    // An empty runner counts as Cancel, so the file is discarded. kOK is not checked again here:
    // the pass is tested in CLockReleaseDialog::OnOK.
    switch (runRelease ? runRelease(dlg) : CLockReleaseDialog::kCancel) {
        case CLockReleaseDialog::kOK:
            return LockedFileAction::kOpen;
        case CLockReleaseDialog::kOpenInViewer:
            return LockedFileAction::kOpenInViewer;
        default:
            return LockedFileAction::kDiscard;
    }
}

// A document without a model never matches, so an unlocked one is refused.
bool UnlockedDigestMatches(const PMdoc& doc) {
    return doc.model && FormatModelDigest(*doc.model, std::string(), 0) == doc.digest;
}

}  // namespace

LockedFileAction DecideOpenLockedFile(PMdoc& doc, const LockReleaseRunner& runRelease) {
    if (doc.lockLevel == 0)
        return UnlockedDigestMatches(doc) ? LockedFileAction::kOpen : LockedFileAction::kRefuse;
    if (doc.passSet) return AskRelease(doc, runRelease);
    return LockedFileAction::kOpenInViewer;
}

// Unlike opening, importing asks for release whether or not passSet is set.
LockedFileAction DecideImportLockedFile(PMdoc& doc, const LockReleaseRunner& runRelease) {
    if (doc.lockLevel == 0)
        return UnlockedDigestMatches(doc) ? LockedFileAction::kOpen : LockedFileAction::kRefuse;
    return AskRelease(doc, runRelease);
}

void ClearEditLock(PMdoc& doc) {
    doc.lockLevel = 0;
    doc.pass.clear();
    doc.passSet = 0;
}
