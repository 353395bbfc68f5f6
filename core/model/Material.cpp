/*
 * Keeps a material's colours and its texture, and derives everything the texture needs from one
 * source image in r, g, b order. A file is read into a fresh image, which SetTextureImage takes
 * over as the source; PreparePowerOfTwoImage then makes the power-of-two copy and a second copy
 * with red and blue exchanged. Uploading to GL and building the mip levels are separate steps that
 * start from those images, so they come after a texture is set. The copies are sized by copyBound,
 * and changing it rebuilds those that no longer match. Replacing the texture frees the source,
 * copies, levels, GL name and path together.
 */
#include "core/model/Material.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "platform/GlTextures.h"
#include "platform/ImageDecoder.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace fs = std::filesystem;

namespace {

const char kDecodeFailedText[] = "Error: Gdiplus Bitmap from file";
const char kAllocFailedText[] = "Error: memory allocation failed.";
constexpr int kImageTooLargeStringId = 295;

// The 64-bit parameters widen int sides before the multiplication, and even two sides of the
// largest int, times 3, still fit. A negative side would wrap round, so callers check the signs
// first.
uint64_t RgbBytes(uint64_t w, uint64_t h) {
    return w * h * 3;
}

// A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, while 96 & 95 leaves 64.
// Zero would pass that test, hence n > 0.
bool IsPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A limit of 0 or less would otherwise give copies without pixels.
int LargestTextureSide() {
    return std::max(1, MaxTextureSide);
}

// Each side to its next power of two, at most `cap`; then the longer side
// halved while the copy would exceed `bound` bytes (down to 1 x 1).
void PowerOfTwoSides(int w, int h, int cap, uint64_t bound, int& w2, int& h2) {
    // The results are powers of two as long as cap is one. For example, 1000 x 200 becomes 1024 x
    // 256, or 786432 bytes; a bound of 200000 halves the width twice, to 256 x 256 with 196608
    // bytes. Equal sides halve the width first.
    w2 = std::min(NextPowerOfTwo(w), cap);
    h2 = std::min(NextPowerOfTwo(h), cap);
    while (RgbBytes(w2, h2) > bound && (w2 > 1 || h2 > 1)) (w2 >= h2 ? w2 : h2) /= 2;
}

// Sides of the first mip level of a w x h source within `bound`; `halve`
// when the level is the source halved (a power-of-two source whose half fits:
// sides may then be 0, no level), else it is the source resampled.
void Level0Sides(int w, int h, uint64_t bound, int& w0, int& h0, bool& halve) {
    // The bound is tested on the halved sides, not on the source: 256 x 128 needs only the 24576
    // bytes of 128 x 64. A 1 x 64 source gives 0 x 32, which takes no bytes and so passes under
    // every bound.
    halve = IsPowerOfTwo(w) && IsPowerOfTwo(h) && RgbBytes(w / 2, h / 2) <= bound;
    if (halve) {
        w0 = w / 2;
        h0 = h / 2;
    } else {
        // Not capped by the largest texture side (the levels never go to GL),
        // only by kMaxMipSide and the bound.
        PowerOfTwoSides(w, h, kMaxMipSide, bound, w0, h0);
    }
}

// Bytes of the mip levels from a first level of w0 x h0 on, each the one
// before halved (see Material::BuildMipmapLevels).
uint64_t MipChainBytes(int w0, int h0) {
    // The limits of eight levels and of sides of at least 2 match the loop in BuildMipmapLevels
    // and must change with it. From 8 x 4 the sum is 96 + 24 + 6 = 126 bytes, ending at 2 x 1
    // because its height cannot be halved.
    uint64_t n = RgbBytes(w0, h0);
    for (int i = 1; i < 8 && w0 >= 2 && h0 >= 2; ++i) {
        w0 /= 2;
        h0 /= 2;
        n += RgbBytes(w0, h0);
    }
    return n;
}

// Whether a w x h source stays within the memory bound (its copies always
// do).
bool TextureFitsBound(int w, int h) {
    return w > 0 && h > 0 && RgbBytes(w, h) <= kMaxTextureBytes;
}

// Moves the pixels of `from` into `to`, freeing what `to` held.
void TakePixels(TextureImage& to, TextureImage& from) {
    // Without this test, moving an image into itself would free the pixels it is about to keep.
    if (&to == &from) return;
    to.Free();
    to.width = from.width;
    to.height = from.height;
    to.pixels = from.pixels;
    // Emptying the giver leaves the block with one owner; otherwise its destructor would free the
    // pixels that `to` now holds.
    from.width = from.height = 0;
    from.pixels = nullptr;
}

// Replaces `dst` with `src` resampled to w x h (nearest neighbour); false
// (destination empty) when the source is empty or memory runs out.
bool ResizeImage(const TextureImage& src, TextureImage& dst, int w, int h) {
    // The result is built in a local image, so src and dst may be the same object. On failure the
    // local image is empty, and moving it is what empties the destination.
    TextureImage sized;
    const bool ok = src.pixels && src.width > 0 && src.height > 0 && sized.Allocate(w, h);
    if (ok) ResampleImageRGB(src.width, src.height, src.pixels, w, h, sized.pixels, false);
    TakePixels(dst, sized);
    return ok;
}

constexpr size_t kTgaHeaderSize = 18;

struct TgaHeader {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    uint64_t pixelBytes = 0;
};

// Accepts uncompressed true colour without identification field or colour
// map, 24 or 32 bits per pixel, with a raster that fits the memory bound.
bool ParseTgaHeader(const uint8_t* h, TgaHeader& out) {
    static const uint8_t kSignature[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(h, kSignature, sizeof kSignature) != 0) return false;
    // The sides are stored low byte first: bytes 44 and 1 give 44 + 256 = 300. Putting them
    // together by hand makes the result independent of the machine's byte order.
    out.width = h[12] | (h[13] << 8);
    out.height = h[14] | (h[15] << 8);
    const int bits = h[16];
    if (bits != 24 && bits != 32) return false;
    if (out.width == 0 || out.height == 0) return false;
    if (RgbBytes(out.width, out.height) > kMaxTextureBytes) return false;
    out.bytesPerPixel = bits / 8;
    // Size of the raster as the file holds it, so a fourth byte per pixel counts here although the
    // RGB image later drops it.
    out.pixelBytes = static_cast<uint64_t>(out.width) * out.height * out.bytesPerPixel;
    return true;
}

// File order (b, g, r[, a], bottom row first) to r, g, b[, a], top row first.
void ReorderTgaPixels(uint8_t* p, int width, int height, int channels) {
    // Works in place. Exchanging bytes 0 and 2 of a pixel leaves green and alpha where they are;
    // rows are then exchanged from the outside inwards, so with an odd height the middle row stays
    // put.
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) std::swap(p[i * channels], p[i * channels + 2]);
    const size_t row = static_cast<size_t>(width) * channels;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(p + top * row, p + (top + 1) * row, p + bottom * row);
}

// Gives the image the pixels read for header h, in its own order.
void TakeTgaPixels(TgaImage& image, uint8_t* p, const TgaHeader& h) {
    // The image takes ownership of p, which must come from malloc because Free releases it. Pixels
    // already held would be lost here, so both loaders call Free before they start.
    ReorderTgaPixels(p, h.width, h.height, h.bytesPerPixel);
    image.pixels = p;
    image.width = h.width;
    image.height = h.height;
    image.channels = h.bytesPerPixel;
}

enum class ReadResult { kUnreadable, kNoMemory, kRead };

// Reads a TGA file into a new RGB image (alpha dropped).
ReadResult ReadTgaTexture(const std::string& path, TextureImage*& out) {
    // The caller receives an image to own only with kRead; with the other results out stays null.
    out = nullptr;
    TgaImage tga;
    if (!tga.Load(path)) return ReadResult::kUnreadable;
    auto* image = new (std::nothrow) TextureImage;
    if (!image || !image->Allocate(tga.width, tga.height)) {
        delete image;
        return ReadResult::kNoMemory;
    }
    const size_t count = static_cast<size_t>(tga.width) * tga.height;
    // Load has already put the pixels in r, g, b order with the top row first, so the first three
    // bytes of each suffice. With four channels, pixel 5 goes from byte 20 to byte 15.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(image->pixels + i * 3, tga.pixels + i * tga.channels, 3);
    out = image;
    return ReadResult::kRead;
}

bool HasTgaExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    if (ext.size() != 4) return false;
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for letters outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".tga";
}

std::string ImageTooLargeText() {
    std::string text = platform::LoadStr(kImageTooLargeStringId);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(kMaxImageSide));
    return text;
}

}  // namespace

// ---------------------------------------------------------------- TextureImage

TextureImage::~TextureImage() {
    Free();
}

void TextureImage::Free() {
    std::free(pixels);
    pixels = nullptr;
    width = height = 0;
}

// An empty source counts as a successful copy and leaves this image empty. False means that
// Allocate refused the size or ran out of memory, and this image is then empty too.
bool TextureImage::CopyFrom(const TextureImage& other) {
    if (this == &other) return true;
    if (!other.pixels || other.width <= 0 || other.height <= 0) {
        Free();
        return true;
    }
    if (!Allocate(other.width, other.height)) return false;
    std::memcpy(pixels, other.pixels, RgbBytes(width, height));
    return true;
}

// The old pixels go first, so a failure leaves an empty image rather than the previous one. The
// sides are set only once the block exists, and the new pixels are uninitialised until the caller
// fills them.
bool TextureImage::Allocate(int w, int h) {
    Free();
    if (w <= 0 || h <= 0) return false;
    const uint64_t bytes = RgbBytes(w, h);
    if (bytes > kMaxTextureBytes) return false;
    pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels) return false;
    width = w;
    height = h;
    return true;
}

// -------------------------------------------------------------------- TgaImage

TgaImage::~TgaImage() {
    Free();
}

void TgaImage::Free() {
    std::free(pixels);
    pixels = nullptr;
    channels = width = height = 0;
}

bool TgaImage::Load(const std::string& path) {
    Free();
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd < 0) return false;
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // it be closed directly.
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return false;
    }
    uint8_t header[kTgaHeaderSize];
    TgaHeader h;
    bool ok = std::fread(header, 1, sizeof header, f) == sizeof header && ParseTgaHeader(header, h);
    if (ok) {
        // The header alone must not make us allocate more than the file holds.
        std::error_code ec;
        const uintmax_t fileSize = fs::file_size(path, ec);
        // The sizes are unsigned, so the comparison with the header size has to come before the
        // subtraction, which would wrap for a shorter file.
        ok = !ec && fileSize >= kTgaHeaderSize && fileSize - kTgaHeaderSize >= h.pixelBytes;
    }
    uint8_t* p = nullptr;
    if (ok) {
        p = static_cast<uint8_t*>(std::malloc(h.pixelBytes));
        ok = p && std::fread(p, 1, h.pixelBytes, f) == h.pixelBytes;
    }
    std::fclose(f);
    if (!ok) {
        std::free(p);
        return false;
    }
    TakeTgaPixels(*this, p, h);
    return true;
}

// The raster is copied, so the data stays the caller's. A 2 x 2 image of 24 bits needs 18 + 12 =
// 30 bytes; bytes beyond the raster are ignored.
bool TgaImage::LoadFromMemory(const uint8_t* data, size_t size) {
    Free();
    TgaHeader h;
    if (!data || size < kTgaHeaderSize || !ParseTgaHeader(data, h)) return false;
    if (size - kTgaHeaderSize < h.pixelBytes) return false;
    auto* p = static_cast<uint8_t*>(std::malloc(h.pixelBytes));
    if (!p) return false;
    std::memcpy(p, data + kTgaHeaderSize, h.pixelBytes);
    TakeTgaPixels(*this, p, h);
    return true;
}

// -------------------------------------------------------------------- Material

Material::~Material() {
    ReleaseGLTexture();
    delete powerOfTwoImage;
    delete sourceImage;
    std::free(swappedPixels);
    FreeMipLevels();
}

// The order is four values each of ambient, diffuse, emission and specular, then shininess. The
// display colour follows the first three diffuse values.
void Material::SetParameters(const float params[17]) {
    std::copy(params, params + 4, ambient);
    std::copy(params + 4, params + 8, diffuse);
    std::copy(params + 8, params + 12, emission);
    std::copy(params + 12, params + 16, specular);
    shininess = params[16];
    std::copy(diffuse, diffuse + 3, displayColor);
}

// Leaves emission, specular, shininess and the fourth components of ambient and diffuse as they
// were.
void Material::SetColor(float r, float g, float b) {
    ambient[0] = diffuse[0] = displayColor[0] = r;
    ambient[1] = diffuse[1] = displayColor[1] = g;
    ambient[2] = diffuse[2] = displayColor[2] = b;
}

void Material::CopyColors(const Material& other) {
    std::copy(other.ambient, other.ambient + 4, ambient);
    std::copy(other.diffuse, other.diffuse + 4, diffuse);
    std::copy(other.emission, other.emission + 4, emission);
    std::copy(other.specular, other.specular + 4, specular);
    shininess = other.shininess;
    std::copy(other.displayColor, other.displayColor + 3, displayColor);
}

// When the other material has no source image, only colours and name change and this one keeps its
// texture. If copying the image fails, SetTextureImage receives null and this material ends up
// without a texture.
void Material::CopyFrom(const Material& other) {
    if (this == &other) return;
    CopyColors(other);
    name = other.name;
    if (!other.sourceImage) return;
    auto* copy = new (std::nothrow) TextureImage;
    if (copy && !copy->CopyFrom(*other.sourceImage)) {
        delete copy;
        copy = nullptr;
    }
    // The texture path is not copied: this material keeps its own.
    const std::string path = texturePath;
    // SetTextureImage clears texturePath while freeing the old images, which is why the path is
    // saved before and restored after.
    SetTextureImage(copy);
    texturePath = path;
}

void Material::ApplyGL() const {
    if (platform::GlTextures* gl = platform::glTextures())
        gl->ApplyMaterial(displayColor, ambient, diffuse, specular, emission, shininess);
}

Material::TextureLoad Material::LoadTextureFile(const std::string& path, bool /*flag*/) {
    // A FIFO or device named as a texture would block the decoder: only
    // regular files are read.
    if (!platform::IsRegularFile(path)) return TextureLoad::kNoFile;

    // Everything is read into `image` first, so that a failed read leaves the
    // material's current texture in place.
    TextureImage* image = nullptr;
    if (HasTgaExtension(path)) {
        switch (ReadTgaTexture(path, image)) {
            case ReadResult::kUnreadable:
                // Nothing has been shown at this point, so the result leaves telling the user to
                // the caller; kToldUser is returned after a message.
                return TextureLoad::kUnreadableUntold;
            case ReadResult::kNoMemory:
                platform::messages().Show(kAllocFailedText);
                return TextureLoad::kToldUser;
            case ReadResult::kRead:
                break;
        }
    } else {
        platform::ImageDecoder& decoder = platform::imageDecoder();
        int w = 0, h = 0;
        if (!decoder.ReadSize(path, w, h) || w <= 0 || h <= 0) {
            platform::messages().Show(kDecodeFailedText);
            return TextureLoad::kToldUser;
        }
        // The reduced sides stay in w and h and are what the decoder is asked for below, so an
        // image that is too large is shrunk rather than refused.
        if (FitToMaxImageSide(w, h)) platform::messages().Show(ImageTooLargeText());
        // Refuse before decoding, so that no giant raster is ever allocated.
        if (!TextureFitsBound(w, h)) {
            platform::messages().Show(kAllocFailedText);
            return TextureLoad::kToldUser;
        }
        platform::RgbImage rgb;
        bool decoded = false;
        try {
            decoded = decoder.Decode(path, rgb, w, h);
        } catch (const std::bad_alloc&) {
            platform::messages().Show(kAllocFailedText);
            return TextureLoad::kToldUser;
        }
        // The pixel count must match the sides exactly, because the copy below takes its length
        // from the vector but its room from the sides.
        if (!decoded || rgb.width <= 0 || rgb.height <= 0 ||
            rgb.pixels.size() != RgbBytes(rgb.width, rgb.height)) {
            platform::messages().Show(kDecodeFailedText);
            return TextureLoad::kToldUser;
        }
        image = new (std::nothrow) TextureImage;
        if (!image || !TextureFitsBound(rgb.width, rgb.height) ||
            !image->Allocate(rgb.width, rgb.height)) {
            delete image;
            platform::messages().Show(kAllocFailedText);
            return TextureLoad::kToldUser;
        }
        std::memcpy(image->pixels, rgb.pixels.data(), rgb.pixels.size());
    }

    if (!TextureFitsBound(image->width, image->height)) {
        delete image;
        platform::messages().Show(kAllocFailedText);
        return TextureLoad::kToldUser;
    }
    // The image now belongs to the material, which frees it on failure too, so it is not deleted
    // here. The previous texture is gone from this call on. The path can be stored only
    // afterwards, since the call clears it.
    if (!SetTextureImage(image)) {
        platform::messages().Show(kAllocFailedText);
        return TextureLoad::kToldUser;
    }
    // A TGA texture keeps an empty path (the work file stores its pixels).
    if (!HasTgaExtension(path)) texturePath = path;
    return TextureLoad::kRead;
}

// Reports failure only through its result, without a message. An unreadable file leaves the
// current texture alone, but a failure while preparing the copies leaves none.
bool Material::LoadTgaTexture(const std::string& path) {
    TextureImage* image = nullptr;
    if (ReadTgaTexture(path, image) != ReadResult::kRead) return false;
    return SetTextureImage(image);
}

// Takes ownership of image whatever the result. It must not be the current sourceImage, which is
// freed first. Null removes the texture and returns false.
bool Material::SetTextureImage(TextureImage* image) {
    FreeTextureImages();
    if (!image) return false;
    if (!image->pixels || !TextureFitsBound(image->width, image->height)) {
        delete image;
        return false;
    }
    sourceImage = image;
    return PreparePowerOfTwoImage();
}

void Material::FreeTextureImages() {
    delete powerOfTwoImage;
    powerOfTwoImage = nullptr;
    delete sourceImage;
    sourceImage = nullptr;
    FreeMipLevels();
    std::free(swappedPixels);
    swappedPixels = nullptr;
    texturePath.clear();
    ReleaseGLTexture();
}

// Having no source is a success with nothing derived. The GL texture is not touched, so a caller
// that replaces the copy has to release the old name itself, as SetCopyBound does.
bool Material::PreparePowerOfTwoImage() {
    std::free(swappedPixels);
    swappedPixels = nullptr;
    if (!sourceImage || !sourceImage->pixels) {
        delete powerOfTwoImage;
        powerOfTwoImage = nullptr;
        return true;
    }
    if (powerOfTwoImage)
        powerOfTwoImage->Free();
    else
        powerOfTwoImage = new (std::nothrow) TextureImage;

    bool ok = powerOfTwoImage != nullptr;
    if (ok) {
        const TextureImage& src = *sourceImage;
        int w2, h2;
        PowerOfTwoSides(src.width, src.height, LargestTextureSide(), copyBound, w2, h2);
        if (src.width == w2 && src.height == h2)
            ok = powerOfTwoImage->CopyFrom(src);
        else
            ok = ResizeImage(src, *powerOfTwoImage, w2, h2);
    }
    if (ok) {
        const TextureImage& p2 = *powerOfTwoImage;
        const size_t count = static_cast<size_t>(p2.width) * p2.height;
        swappedPixels = static_cast<uint8_t*>(std::malloc(count * 3));
        ok = swappedPixels != nullptr;
        for (size_t i = 0; ok && i < count; ++i) {
            swappedPixels[i * 3] = p2.pixels[i * 3 + 2];
            swappedPixels[i * 3 + 1] = p2.pixels[i * 3 + 1];
            swappedPixels[i * 3 + 2] = p2.pixels[i * 3];
        }
    }
    // A failure drops the source as well, so a material never keeps a source whose copies could
    // not be made.
    if (!ok) FreeTextureImages();
    return ok;
}

bool Material::BuildMipmapLevels() {
    FreeMipLevels();
    if (!sourceImage || !sourceImage->pixels) return false;
    // Every level gets an object before any pixels are made, so a non-null mipLevels[0] tells
    // SetCopyBound that the levels have been built.
    for (TextureImage*& level : mipLevels) {
        level = new (std::nothrow) TextureImage;
        if (!level) {
            FreeMipLevels();
            return false;
        }
    }
    const TextureImage& src = *sourceImage;
    int w0, h0;
    bool halve;
    Level0Sides(src.width, src.height, copyBound, w0, h0, halve);
    bool ok;
    if (halve) {
        HalveImage(src, *mipLevels[0]);
        // An empty first level is an error unless a source side is 1 and halves to 0. In that case
        // the loop below stops at once and the build succeeds with no pixels.
        ok = mipLevels[0]->pixels || src.width < 2 || src.height < 2;
    } else {
        ok = ResizeImage(src, *mipLevels[0], w0, h0);
    }
    for (int i = 1; ok && i < 8; ++i) {
        const TextureImage& prev = *mipLevels[i - 1];
        if (prev.width < 2 || prev.height < 2) break;
        // This ends as the index of the last level made, not the number of levels: a first level
        // of 8 x 8 is followed by 4 x 4, 2 x 2 and 1 x 1, giving 3.
        mipLevelCount = i;
        HalveImage(prev, *mipLevels[i]);
        ok = mipLevels[i]->pixels != nullptr;
    }
    if (!ok) FreeMipLevels();
    return ok;
}

void Material::FreeMipLevels() {
    for (TextureImage*& level : mipLevels) {
        delete level;
        level = nullptr;
    }
    mipLevelCount = 0;
}

// Does nothing beyond releasing the old texture when there is no GL service or no prepared copy.
// The smoothing option is read at creation.
void Material::CreateGLTexture() {
    ReleaseGLTexture();
    platform::GlTextures* gl = platform::glTextures();
    if (!gl || !powerOfTwoImage || !powerOfTwoImage->pixels) return;
    textureName = gl->Create(powerOfTwoImage->width, powerOfTwoImage->height,
                             powerOfTwoImage->pixels, options().bTextureSmooth != 0);
}

void Material::ReleaseGLTexture() {
    // The value -1 stands for no texture, so releasing twice is harmless.
    if (textureName == -1) return;
    // Without a GL service the contexts are gone, and the name with them.
    if (platform::GlTextures* gl = platform::glTextures()) gl->Release(textureName);
    textureName = -1;
}

// -------------------------------------------------------------- free functions

void MipLevel0Sides(int w, int h, int& w0, int& h0, uint64_t bound) {
    PowerOfTwoSides(w, h, kMaxMipSide, bound, w0, h0);
}

// Computes what the copies would take under a bound without allocating them. The factor 2 covers
// the power-of-two copy and its swapped twin; the mip levels count even if not built, the source
// does not. A 256 x 256 source with ample limits gives 2 * 196608 + 65535 = 458751 bytes.
uint64_t Material::CopyBytesWithin(uint64_t bound) const {
    if (!sourceImage || !sourceImage->pixels) return 0;
    const int w = sourceImage->width, h = sourceImage->height;
    int w2, h2, w0, h0;
    bool halve;
    PowerOfTwoSides(w, h, LargestTextureSide(), bound, w2, h2);
    Level0Sides(w, h, bound, w0, h0, halve);
    return 2 * RgbBytes(w2, h2) + MipChainBytes(w0, h0);
}

bool Material::SetCopyBound(uint64_t bound) {
    if (bound == copyBound) return true;
    copyBound = bound;
    if (!sourceImage || !sourceImage->pixels) return true;
    const TextureImage& src = *sourceImage;
    int w2, h2;
    PowerOfTwoSides(src.width, src.height, LargestTextureSide(), copyBound, w2, h2);
    // The copies are remade only when their sides change. The GL texture is then released but not
    // created again here, so the caller has to call CreateGLTexture. If preparing fails, the whole
    // texture is gone.
    if (!powerOfTwoImage || powerOfTwoImage->width != w2 || powerOfTwoImage->height != h2) {
        ReleaseGLTexture();
        if (!PreparePowerOfTwoImage()) return false;
    }
    // Levels are rebuilt only where they were built before; a failure here loses the levels but
    // keeps the texture.
    if (mipLevels[0]) return BuildMipmapLevels();
    return true;
}

uint64_t Material::TextureBytes() const {
    uint64_t n = 0;
    auto add = [&n](const TextureImage* image) {
        if (image && image->pixels) n += RgbBytes(image->width, image->height);
    };
    add(sourceImage);
    add(powerOfTwoImage);
    // The swapped copy has no sides of its own and always matches the power-of-two image.
    if (swappedPixels && powerOfTwoImage) n += RgbBytes(powerOfTwoImage->width, powerOfTwoImage->height);
    for (const TextureImage* level : mipLevels) add(level);
    return n;
}

// Gives 512 for 300 and 256 for 256. Zero and negative values give 1, and the result stops at
// 2^30, where one more shift would overflow int.
int NextPowerOfTwo(int n) {
    int p = 1;
    for (int i = 0; i < 30 && p < n; ++i) p <<= 1;
    return p;
}

// Each result byte is the truncated mean of a 2 x 2 block: 10, 11, 11, 11 sum to 43 and give 10.
// An odd last column or row is dropped, so 5 x 4 becomes 2 x 2. The destination ends up empty when
// a side is below 2 or memory runs out, and it may be the source itself.
void HalveImage(const TextureImage& src, TextureImage& dst) {
    const int w = src.width / 2;
    const int h = src.height / 2;
    TextureImage half;
    if (w > 0 && h > 0 && src.pixels && half.Allocate(w, h)) {
        const size_t srcRow = static_cast<size_t>(src.width) * 3;
        for (int y = 0; y < h; ++y) {
            const uint8_t* top = src.pixels + static_cast<size_t>(2 * y) * srcRow;
            const uint8_t* bottom = top + srcRow;
            uint8_t* out = half.pixels + static_cast<size_t>(y) * w * 3;
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t a = static_cast<size_t>(2 * x) * 3 + c;
                    out[x * 3 + c] = static_cast<uint8_t>(
                        (top[a] + top[a + 3] + bottom[a] + bottom[a + 3]) >> 2);
                }
        }
    }
    TakePixels(dst, half);
}

bool ResizeImageToSquare(const TextureImage& src, TextureImage& dst, int side) {
    TextureImage square;
    const bool ok = src.pixels && src.width > 0 && src.height > 0 && square.Allocate(side, side);
    if (ok) ResampleImageRGB(src.width, src.height, src.pixels, side, side, square.pixels, false);
    TakePixels(dst, square);
    return ok;
}

// Takes the source pixel at the rounded-down position: four columns reduced to two use 0 and 2,
// two widened to four use 0, 0, 1, 1. Rounding down keeps the index below the source side. With
// flip the rows are read from the last one up. The buffers must not overlap.
void ResampleImageRGB(int srcW, int srcH, const uint8_t* src, int dstW, int dstH, uint8_t* dst,
                      bool flip) {
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || !src || !dst) return;
    for (int r = 0; r < dstH; ++r) {
        const int64_t rowIndex = flip ? dstH - 1 - r : r;
        const int64_t sr = rowIndex * srcH / dstH;
        const uint8_t* srcRow = src + static_cast<size_t>(sr) * srcW * 3;
        uint8_t* out = dst + static_cast<size_t>(r) * dstW * 3;
        for (int c = 0; c < dstW; ++c) {
            const int64_t sc = static_cast<int64_t>(c) * srcW / dstW;
            std::memcpy(out + static_cast<size_t>(c) * 3, srcRow + sc * 3, 3);
        }
    }
}

// Scales the longer side to the limit and the other in proportion, returning whether anything
// changed. With a limit of 50000, 100000 x 20000 becomes 50000 x 10000. Both sides must be
// positive; the minimum of 1 keeps a very thin image from losing its short side.
bool FitToMaxImageSide(int& width, int& height) {
    if (width <= kMaxImageSide && height <= kMaxImageSide) return false;
    // 64-bit: a side times 50000 overflows 32 bits beyond about 85900 pixels.
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    if (w > h) {
        height = static_cast<int>(std::max<uint64_t>(1, h * kMaxImageSide / w));
        width = kMaxImageSide;
    } else {
        width = static_cast<int>(std::max<uint64_t>(1, w * kMaxImageSide / h));
        height = kMaxImageSide;
    }
    return true;
}
