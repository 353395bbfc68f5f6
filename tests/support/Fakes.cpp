/*
 * Fills in the scripted image decoder and the guard that swaps fake platform services in for one
 * test. The constructor resets the globals, then installs pointers to the guard's own members; the
 * destructor takes those pointers out before the members die.
 */
#include "support/Fakes.h"

namespace fakes {

bool ScriptedImageDecoder::Decode(const std::string& path, platform::RgbImage& out, int w, int h) {
    ++decodeCalls;
    decodeSizes.emplace_back(w, h);
    auto it = images.find(path);
    if (it == images.end() || !it->second.decodable) return false;
    // A positive w or h replaces that side alone: asking for 8 x 0 of a registered 20 x 10 image
    // gives 8 x 10.
    out.width = w > 0 ? w : it->second.width;
    out.height = h > 0 ? h : it->second.height;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    // A recognisable pattern: red = column, green = row, blue = 7.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint8_t* p = &out.pixels[(static_cast<size_t>(y) * out.width + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
        }
    return true;
}

static void ResetGlobals() {
    options() = Options{};
    MaxTextureSide = 1024;
    NoMaterialFlag = 0;
    InstalledFontNames.clear();
}

PlatformGuard::PlatformGuard() {
    ResetGlobals();
    platform::SetMessages(&messages);
    platform::SetImageDecoder(&decoder);
    platform::SetGlTextures(&gl);
    platform::SetFonts(&fonts);
}

PlatformGuard::~PlatformGuard() {
    platform::SetMessages(nullptr);
    platform::SetImageDecoder(nullptr);
    platform::SetGlTextures(nullptr);
    platform::SetFonts(nullptr);
    ResetGlobals();
}

}  // namespace fakes
