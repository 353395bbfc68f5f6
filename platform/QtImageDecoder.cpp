#include "platform/QtImageDecoder.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>
#include <cstring>

namespace platform {
namespace {

// Qt refuses images above 256 MB by default, which would turn away textures
// that the original program loads (8192 x 8192 is already over). Decoding is
// still bounded, so a corrupt header cannot ask for unlimited memory.
constexpr int kAllocationLimitMb = 4096;

QString ToQString(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

bool CopyRgb(const QImage& image, RgbImage& out) {
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return false;
    out.width = rgb.width();
    out.height = rgb.height();
    const size_t row = static_cast<size_t>(out.width) * 3;
    out.pixels.resize(row * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + row * static_cast<size_t>(y), rgb.constScanLine(y), row);
    return true;
}

}  // namespace

QtImageDecoder::QtImageDecoder() {
    if (QImageReader::allocationLimit() < kAllocationLimitMb)
        QImageReader::setAllocationLimit(kAllocationLimitMb);
}

bool QtImageDecoder::ReadSize(const std::string& path, int& width, int& height) {
    QImageReader reader(ToQString(path));
    reader.setAutoTransform(false);
    QSize size = reader.size();  // from the header; no pixels decoded
    if (!size.isValid()) return false;
    width = size.width();
    height = size.height();
    return true;
}

bool QtImageDecoder::Decode(const std::string& path, RgbImage& out, int width, int height) {
    QImageReader reader(ToQString(path));
    reader.setAutoTransform(false);
    const bool scale = width > 0 && height > 0;
    if (scale && reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        QSize size = reader.size();
        if (size.isValid() && size.width() > width && size.height() > height) {
            // libjpeg decodes straight at a reduced size, so a huge JPEG is
            // never held at full size. Other formats have no such path (Qt
            // would decode them fully and then blend), so they are decoded
            // and sampled below.
            reader.setScaledSize(QSize(width, height));
            reader.setQuality(0);
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return false;
    RgbImage decoded;
    if (!CopyRgb(image, decoded)) return false;
    if (scale && (decoded.width != width || decoded.height != height)) {
        ResampleNearestRgb(decoded, out, width, height);
    } else {
        out = std::move(decoded);
    }
    return true;
}

void ResampleNearestRgb(const RgbImage& src, RgbImage& dst, int width, int height) {
    RgbImage result;
    if (width <= 0 || height <= 0 || src.width <= 0 || src.height <= 0) {
        dst = std::move(result);
        return;
    }
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int r = 0; r < height; ++r) {
        const int sr = static_cast<int>(static_cast<int64_t>(r) * src.height / height);
        for (int c = 0; c < width; ++c) {
            const int sc = static_cast<int>(static_cast<int64_t>(c) * src.width / width);
            const uint8_t* s =
                &src.pixels[(static_cast<size_t>(sr) * static_cast<size_t>(src.width) + sc) * 3];
            uint8_t* d = &result.pixels[(static_cast<size_t>(r) * width + c) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    dst = std::move(result);
}

ImageDecoder& DefaultImageDecoder() {
    static QtImageDecoder decoder;
    return decoder;
}

}  // namespace platform
