#pragma once
// Test doubles for the platform services, and a guard that installs them for
// one test and restores the defaults (and the program options) afterwards.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "platform/Fonts.h"
#include "platform/GlTextures.h"
#include "platform/ImageDecoder.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/Services.h"

namespace fakes {

// Records every message; answers questions from a script (default No).
class RecordingMessages : public platform::Messages {
  public:
    std::vector<std::string> shown;  // every text, in order, of every kind
    std::vector<std::string> information;  // those shown with the information icon
    std::vector<bool> yesNoAnswers;  // consumed front to back
    bool checkBoxAnswer = false;

    void Show(const std::string& text) override { shown.push_back(text); }
    void ShowInformation(const std::string& text) override {
        shown.push_back(text);
        information.push_back(text);
    }
    bool AskYesNo(const std::string& text) override {
        shown.push_back(text);
        if (yesNoAnswers.empty()) return false;
        bool a = yesNoAnswers.front();
        yesNoAnswers.erase(yesNoAnswers.begin());
        return a;
    }
    bool ShowWithCheckBox(const std::string& text, const std::string&) override {
        shown.push_back(text);
        return checkBoxAnswer;
    }
};

// Serves images registered by path; counts decodes.
class ScriptedImageDecoder : public platform::ImageDecoder {
  public:
    struct Entry {
        int width = 0, height = 0;
        bool decodable = true;
    };
    std::map<std::string, Entry> images;
    int decodeCalls = 0;
    std::vector<std::pair<int, int>> decodeSizes;  // requested sizes

    bool ReadSize(const std::string& path, int& w, int& h) override {
        auto it = images.find(path);
        if (it == images.end()) return false;
        w = it->second.width;
        h = it->second.height;
        return true;
    }
    bool Decode(const std::string& path, platform::RgbImage& out, int w, int h) override;
};

// Hands out counting texture names without any GL.
class CountingGl : public platform::GlTextures {
  public:
    int nextName = 1;
    int live = 0;
    std::vector<int> released;
    std::vector<bool> smoothFlags;
    int Create(int, int, const uint8_t*, bool smooth) override {
        ++live;
        smoothFlags.push_back(smooth);
        return nextName++;
    }
    void Release(int name) override {
        --live;
        released.push_back(name);
    }
    void ApplyMaterial(const float*, const float*, const float*, const float*, const float*,
                       float) override {}
};

class FixedFonts : public platform::FontCatalog {
  public:
    std::vector<std::string> names;
    // Faces the font system finds besides the names (substitutions).
    std::vector<std::string> substituted;
    std::vector<std::string> InstalledFontNames() override { return names; }
    bool Resolves(const std::string& face) override {
        return std::find(names.begin(), names.end(), face) != names.end() ||
               std::find(substituted.begin(), substituted.end(), face) != substituted.end();
    }
};

// Installs the fakes for the lifetime of the guard; restores options and
// globals to their defaults on both ends.
class PlatformGuard {
  public:
    RecordingMessages messages;
    ScriptedImageDecoder decoder;
    CountingGl gl;
    FixedFonts fonts;

    PlatformGuard();
    ~PlatformGuard();
    PlatformGuard(const PlatformGuard&) = delete;
    PlatformGuard& operator=(const PlatformGuard&) = delete;
};

}  // namespace fakes
