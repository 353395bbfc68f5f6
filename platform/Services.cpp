/*
 * Keeps one process-wide pointer per platform service and hands callers the installed object or,
 * for all but the GL textures, a built-in fallback. Accessors test the pointer on each call, so a
 * new installation shows at the next access, while a reference fetched earlier still names the old
 * object. The pointers have no locking, so installing must not overlap with access from another
 * thread.
 */
#include "platform/Services.h"

#include <cstdio>
#include <map>

#include "platform/Fonts.h"
#include "platform/GlTextures.h"
#include "platform/ImageDecoder.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/Progress.h"

namespace platform {
namespace {

// Headless defaults: nothing is shown; questions answer No.
class StderrMessages final : public Messages {
  public:
    void Show(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string& text) override {
        std::fprintf(stderr, "%s [No]\n", text.c_str());
        return false;
    }
    bool ShowWithCheckBox(const std::string& text, const std::string&) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return false;
    }
};

// Each value type has its own map under "section/key", so SetInt on "a", "b" fills only
// ints_["a/b"], and GetString for the same pair still returns its default.
class MemoryProfile final : public ProfileStore {
  public:
    int GetInt(const std::string& s, const std::string& k, int def) override {
        auto it = ints_.find(s + "/" + k);
        return it == ints_.end() ? def : it->second;
    }
    void SetInt(const std::string& s, const std::string& k, int v) override {
        ints_[s + "/" + k] = v;
    }
    std::string GetString(const std::string& s, const std::string& k,
                          const std::string& def) override {
        auto it = strings_.find(s + "/" + k);
        return it == strings_.end() ? def : it->second;
    }
    void SetString(const std::string& s, const std::string& k, const std::string& v) override {
        strings_[s + "/" + k] = v;
    }
    // Nothing is written anywhere, so there is no failure to report; the values last as long as
    // the object.
    bool Save() override { return true; }
    double GetDouble(const std::string& s, const std::string& k, double def) override {
        auto it = doubles_.find(s + "/" + k);
        return it == doubles_.end() ? def : it->second;
    }
    void SetDouble(const std::string& s, const std::string& k, double v) override {
        doubles_[s + "/" + k] = v;
    }

  private:
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
    std::map<std::string, double> doubles_;
};

class NoFonts final : public FontCatalog {
  public:
    std::vector<std::string> InstalledFontNames() override { return {}; }
    bool Resolves(const std::string&) override { return false; }
};

// Null selects the fallback. An installed object must outlive its use here, or be replaced before
// it is destroyed.
Messages* g_messages = nullptr;
ImageDecoder* g_decoder = nullptr;
ProfileStore* g_profile = nullptr;
FontCatalog* g_fonts = nullptr;
ProgressFactory* g_progress = nullptr;
GlTextures* g_gl = nullptr;

}  // namespace

// Defined beside the QImage decoder and the headless progress window.
ImageDecoder& DefaultImageDecoder();
ProgressFactory& DefaultProgressFactory();

Messages& messages() {
    static StderrMessages def;
    return g_messages ? *g_messages : def;
}
ImageDecoder& imageDecoder() {
    // The fallback is built only when first needed; its constructor also sets QImageReader's
    // allocation limit for the whole process.
    return g_decoder ? *g_decoder : DefaultImageDecoder();
}
ProfileStore& profile() {
    // Values set here are not carried over by SetProfile; they reappear once null is installed
    // again.
    static MemoryProfile def;
    return g_profile ? *g_profile : def;
}
FontCatalog& fonts() {
    static NoFonts def;
    return g_fonts ? *g_fonts : def;
}
ProgressFactory& progressFactory() {
    return g_progress ? *g_progress : DefaultProgressFactory();
}
// Has no fallback, so callers must test the result for null.
GlTextures* glTextures() {
    return g_gl;
}

void SetMessages(Messages* m) {
    g_messages = m;
}
void SetImageDecoder(ImageDecoder* d) {
    g_decoder = d;
}
void SetProfile(ProfileStore* p) {
    g_profile = p;
}
void SetFonts(FontCatalog* f) {
    g_fonts = f;
}
void SetProgressFactory(ProgressFactory* f) {
    g_progress = f;
}
void SetGlTextures(GlTextures* g) {
    g_gl = g;
}

}  // namespace platform
