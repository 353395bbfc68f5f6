#pragma once
// Image files through QImageReader (BMP, JPEG, PNG, TIFF and whatever other
// format plugins are installed). Needs no QGuiApplication: the format plugins
// are found through the library paths, which work without one.
#include "platform/ImageDecoder.h"

namespace platform {

class QtImageDecoder final : public ImageDecoder {
  public:
    QtImageDecoder();
    bool ReadSize(const std::string& path, int& width, int& height) override;
    bool Decode(const std::string& path, RgbImage& out, int width = 0, int height = 0) override;
};

}  // namespace platform
