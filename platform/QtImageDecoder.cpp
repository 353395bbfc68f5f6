#include "platform/QtImageDecoder.h"

#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/Paths.h"

namespace platform {
namespace {

// Qt's own bound on one image (MB): the same as ours, so that nothing Qt
// decodes (a header Qt trusts, a format we do not check) can hold more.
constexpr int kAllocationLimitMb = static_cast<int>(kMaxDecodedImageBytes >> 20);

QString ToQString(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// Bytes Qt holds for an image of this size and format (32 bits a pixel when
// the format is not known before decoding).
uint64_t DecodedBytes(QSize size, QImage::Format format) {
    const int bits = format == QImage::Format_Invalid
                         ? 32
                         : std::max(1, static_cast<int>(QImage::toPixelFormat(format).bitsPerPixel()));
    const uint64_t row = (static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(bits) + 31) / 32 * 4;
    return row * static_cast<uint64_t>(size.height());
}

// The image as packed RGB at width x height (nearest neighbour), row by row:
// each source row needed is converted on its own, so that no converted copy
// of the whole image is ever made.
bool ToRgb(const QImage& image, RgbImage& out, int width, int height) {
    const int sw = image.width(), sh = image.height();
    if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return false;
    const QList<QRgb> colours = image.colorTable();
    RgbImage result;
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    int converted = -1;
    QImage line;
    for (int r = 0; r < height; ++r) {
        const int sr = static_cast<int>(static_cast<int64_t>(r) * sh / height);
        if (sr != converted) {
            // A one-row view of the source (no copy), converted alone.
            QImage view(image.constScanLine(sr), sw, 1, image.bytesPerLine(), image.format());
            if (!colours.isEmpty()) view.setColorTable(colours);
            line = view.convertToFormat(QImage::Format_RGB888);
            if (line.isNull()) return false;
            converted = sr;
        }
        const uint8_t* s = line.constScanLine(0);
        uint8_t* d = &result.pixels[static_cast<size_t>(r) * static_cast<size_t>(width) * 3];
        if (width == sw) {
            std::memcpy(d, s, static_cast<size_t>(width) * 3);
            continue;
        }
        for (int c = 0; c < width; ++c) {
            const int sc = static_cast<int>(static_cast<int64_t>(c) * sw / width);
            std::memcpy(d + static_cast<size_t>(c) * 3, s + static_cast<size_t>(sc) * 3, 3);
        }
    }
    out = std::move(result);
    return true;
}

}  // namespace

QtImageDecoder::QtImageDecoder() {
    QImageReader::setAllocationLimit(kAllocationLimitMb);
}

bool QtImageDecoder::ReadSize(const std::string& path, int& width, int& height) {
    if (!IsRegularFile(path)) return false;  // a FIFO would block the reader
    QImageReader reader(ToQString(path));
    reader.setAutoTransform(false);
    QSize size = reader.size();  // from the header; no pixels decoded
    if (!size.isValid()) return false;
    width = size.width();
    height = size.height();
    return true;
}

bool QtImageDecoder::Decode(const std::string& path, RgbImage& out, int width, int height) {
    if (!IsRegularFile(path)) return false;
    QImageReader reader(ToQString(path));
    reader.setAutoTransform(false);
    const bool scale = width > 0 && height > 0;
    const QSize size = reader.size();
    if (!size.isValid()) return false;
    QSize decodedSize = size;
    if (scale && reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        size.width() > width && size.height() > height) {
        // libjpeg decodes straight at a reduced size, so a huge JPEG is
        // never held at full size. Other formats have no such path (Qt
        // would decode them fully and then blend), so they are decoded
        // and sampled below.
        reader.setScaledSize(QSize(width, height));
        reader.setQuality(0);
        decodedSize = QSize(width, height);
    }
    // Refused before anything is decoded: the header alone may promise
    // gigabytes in a file of one megabyte.
    if (DecodedBytes(decodedSize, reader.imageFormat()) > kMaxDecodedImageBytes) return false;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return false;
    return ToRgb(image, out, scale ? width : image.width(), scale ? height : image.height());
}

ImageDecoder& DefaultImageDecoder() {
    static QtImageDecoder decoder;
    return decoder;
}

}  // namespace platform
