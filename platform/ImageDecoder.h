#pragma once
// Decoding of image files (BMP, JPEG, PNG, TIFF, ...) into 24-bit RGB rasters.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Largest raster a decoder allocates for one image (bytes), as the decoding
// library holds it: a source whose decoded size is larger is refused before
// decoding. The texture bound of the core is the same.
constexpr uint64_t kMaxDecodedImageBytes = uint64_t{1} << 30;

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // r, g, b per pixel, rows top to bottom, packed
};

class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    // Size of the image in the file without decoding it; false when the file
    // cannot be read as an image.
    virtual bool ReadSize(const std::string& path, int& width, int& height) = 0;
    // Decodes the file, scaled (nearest neighbour) to width x height when those
    // are given (> 0) and differ from the file's size. False on failure, and
    // when decoding would take more than kMaxDecodedImageBytes.
    virtual bool Decode(const std::string& path, RgbImage& out, int width = 0, int height = 0) = 0;
};

}  // namespace platform
