#pragma once
// Materials of the model and of the development's images, and their textures.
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
constexpr uint64_t kMaxTextureBytes = 1ull << 30;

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
    bool Load(const std::string& path);
    // The same reader over bytes in memory (used by Load and by the fuzzer).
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
    TextureImage* mipLevels[8] = {};
    std::string name;
    std::string texturePath;
    std::string thirdString;
    int listIndex = 0;
    float displayColor[3] = {1.0f, 1.0f, 1.0f};
    int textureName = -1;
    int workingInt = -1;
    uint8_t* swappedPixels = nullptr;
    int mipLevelCount = 0;

    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material();

    void SetParameters(const float params[17]);
    void SetColor(float r, float g, float b);
    void CopyColors(const Material& other);
    void CopyFrom(const Material& other);
    void ApplyGL() const;
    // The flag is passed by some importers for TGA files; it does not change
    // how the file is read.
    void LoadTextureFile(const std::string& path, bool flag = true);
    bool LoadTgaTexture(const std::string& path);
    void SetTextureImage(TextureImage* image);
    void FreeTextureImages();
    void PreparePowerOfTwoImage();
    void BuildMipmapLevels();
    void FreeMipLevels();
    void CreateGLTexture();
    void ReleaseGLTexture();
};

int NextPowerOfTwo(int n);
void HalveImage(const TextureImage& src, TextureImage& dst);
bool ResizeImageToSquare(const TextureImage& src, TextureImage& dst, int side);
void ResampleImageRGB(int srcW, int srcH, const uint8_t* src, int dstW, int dstH, uint8_t* dst,
                      bool flip);
