#pragma once
// Materials of the model and of the development's images, and their textures.
#include "platform/ImageDecoder.h"
#include <cstddef>
#include <cstdint>
#include <string>

// An RGB raster: 3 bytes per pixel (r, g, b), rows top to bottom, packed.
struct TextureImage {
    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr;  // malloc'ed, width * height * 3 bytes

    TextureImage() = default;
    TextureImage(const TextureImage&) = delete;
    TextureImage& operator=(const TextureImage&) = delete;
    ~TextureImage();
    void Free();
    // Deep copy of another image; false (and empty) when allocation fails.
    bool CopyFrom(const TextureImage& other);
    // Allocates width * height * 3 bytes (uninitialised); false on failure or
    // when the size exceeds the sane bound kMaxTextureBytes.
    bool Allocate(int w, int h);
};

// Largest raster the program allocates for one texture image (bytes).
constexpr uint64_t kMaxTextureBytes = platform::kMaxDecodedImageBytes;

// Largest power-of-two copy, and largest first mip level, of one texture
// (bytes): 4096 x 4096 fits. Larger copies are scaled down, so that a texture
// costs at most its source and about three times this bound.
constexpr uint64_t kMaxTextureCopyBytes = uint64_t{64} << 20;

// Largest sum of the copies (power-of-two copies, their swapped twins and mip
// levels) over the textures of one model: beyond it the largest copies are
// scaled down (Model3D::FitTextureCopies), none below kMinTextureCopyBytes.
constexpr uint64_t kMaxModelTextureCopyBytes = uint64_t{256} << 20;
constexpr uint64_t kMinTextureCopyBytes = 128 * 128 * 3;

// Longest side an image file is read at; larger images are scaled down.
constexpr int kMaxImageSide = 50000;

// Result of the TGA reader.
struct TgaImage {
    int channels = 0;  // 3 or 4
    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr;

    TgaImage() = default;
    TgaImage(const TgaImage&) = delete;
    TgaImage& operator=(const TgaImage&) = delete;
    ~TgaImage();
    // Uncompressed true-colour files of 24 or 32 bits per pixel only.
    bool Load(const std::string& path);
    // The same reader over bytes in memory (used by the fuzzer).
    bool LoadFromMemory(const uint8_t* data, size_t size);
    void Free();
};

class Material {
  public:
    float ambient[4] = {1.0f, 1.0f, 1.0f, 0.8f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 0.8f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 0.8f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 0.8f};
    float shininess = 0.0f;
    TextureImage* sourceImage = nullptr;
    TextureImage* powerOfTwoImage = nullptr;
    // After BuildMipmapLevels: eight records, the first mipLevelCount + 1 of
    // them filled (level 0 may be empty for a source thinner than 2 pixels).
    TextureImage* mipLevels[8] = {};
    std::string name;
    std::string texturePath;
    std::string thirdString;
    int listIndex = 0;
    float displayColor[3] = {1.0f, 1.0f, 1.0f};
    int textureName = -1;
    int workingInt = -1;
    uint8_t* swappedPixels = nullptr;  // powerOfTwoImage's pixels as b, g, r
    int mipLevelCount = 0;
    // Largest power-of-two copy and first mip level of this texture (bytes);
    // the model lowers it when its textures together pass their bound.
    uint64_t copyBound = kMaxTextureCopyBytes;

    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material();

    // ambient[4], diffuse[4], emission[4], specular[4], shininess.
    void SetParameters(const float params[17]);
    void SetColor(float r, float g, float b);
    void CopyColors(const Material& other);
    void CopyFrom(const Material& other);
    void ApplyGL() const;
    // Reads a TGA file with our own reader, any other image through the
    // platform decoder. A failed read keeps the texture the material had.
    // The flag is passed by some importers for TGA files; it does not change
    // how the file is read. Says whether the file was read and, when not,
    // whether the user has already been told why.
    enum class TextureLoad { kRead, kNoFile, kUnreadableUntold, kToldUser };
    TextureLoad LoadTextureFile(const std::string& path, bool flag = true);
    bool LoadTgaTexture(const std::string& path);
    // Takes ownership of the image (null allowed). False when the image
    // exceeds kMaxTextureBytes, or memory runs out: the material is then left
    // without texture.
    bool SetTextureImage(TextureImage* image);
    void FreeTextureImages();
    // The copy the views upload: each side at its next power of two (not a
    // square: a long thin texture stays thin), at most the largest texture
    // side, scaled down within copyBound. False when memory runs out; the
    // material is then left without texture.
    bool PreparePowerOfTwoImage();
    // Bytes the copies of the source would take with this copy bound: the
    // power-of-two copy, its swapped twin and every mip level (0 without a
    // source).
    uint64_t CopyBytesWithin(uint64_t bound) const;
    // Sets copyBound; copies and mip levels made beyond it are made again
    // within it (the GL texture goes with a changed copy). False when memory
    // runs out; the material is then left without texture.
    bool SetCopyBound(uint64_t bound);
    // False without a source image or when memory runs out; there are then no
    // levels (the source stays).
    bool BuildMipmapLevels();
    void FreeMipLevels();
    // Bytes the texture holds: source, power-of-two copy, its swapped twin
    // and the mip levels.
    uint64_t TextureBytes() const;
    void CreateGLTexture();
    void ReleaseGLTexture();
};

int NextPowerOfTwo(int n);
// Sides of the first mip level of a source whose sides are not both powers of
// two: each side's next power of two, at most kMaxMipSide (the levels only
// serve the rendering to bitmaps), the longer one halved while the level
// would exceed `bound` bytes.
constexpr int kMaxMipSide = 8192;
void MipLevel0Sides(int w, int h, int& w0, int& h0, uint64_t bound = kMaxTextureCopyBytes);
void HalveImage(const TextureImage& src, TextureImage& dst);
// False (destination empty) when the source is empty or memory runs out.
bool ResizeImageToSquare(const TextureImage& src, TextureImage& dst, int side);
void ResampleImageRGB(int srcW, int srcH, const uint8_t* src, int dstW, int dstH, uint8_t* dst,
                      bool flip);
// Scales width and height down so that neither exceeds kMaxImageSide, keeping
// the proportion (each side at least 1). True when they changed.
bool FitToMaxImageSide(int& width, int& height);
