/*
 * Writes small images into a temporary folder, decodes them with the Qt decoder and compares the
 * size and the packed RGB bytes with the colours that went in. One formula gives the colour of a
 * pixel both when saving and when checking, so a swapped channel or shifted row shows up. Further
 * tests cover lossy, transparent and scaled input, and PNG files assembled by hand whose claimed
 * size is far larger than their data. The last ones check that a refused or unreadable file gives
 * false and leaves the pixel buffer empty.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/QtImageDecoder.h"
#include "platform/Services.h"

namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so every test has its own folder and its own decoder.
class ImageDecoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the template has to be a writable array, and
        // dir_ takes the name only after the call.
        char tmpl[] = "/tmp/folderon-img-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Saves an image whose pixel (x, y) is Colour(x, y).
    std::string Save(const std::string& name, int w, int h,
                     QImage::Format format = QImage::Format_RGB32) {
        QImage img(w, h, format);
        // setPixel takes the column first; the same (x, y) order is used again in ExpectPixel.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, Colour(x, y));
        // No format is passed to save, so Qt picks it from the suffix of the name.
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(img.save(QString::fromStdString(path))) << path;
        return path;
    }
    // Each channel depends on the position in a different way, so mixed-up channels, rows or
    // columns are noticed. Pixel (4, 2) is 160, 100, 54.
    static QRgb Colour(int x, int y) { return qRgb(x * 40 % 256, y * 50 % 256, (x + y) * 9 % 256); }
    static void ExpectPixel(const platform::RgbImage& img, int x, int y, QRgb c, int tol = 0) {
        // Three bytes per pixel and no row padding: in a 5 x 3 image pixel (4, 2) starts at (2 * 5
        // + 4) * 3 = 42, the last three of 45 bytes. The cast comes first so that the product is
        // computed as size_t.
        const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 3];
        EXPECT_NEAR(p[0], qRed(c), tol) << x << "," << y;
        EXPECT_NEAR(p[1], qGreen(c), tol) << x << "," << y;
        EXPECT_NEAR(p[2], qBlue(c), tol) << x << "," << y;
    }

    std::string dir_;
    platform::QtImageDecoder decoder_;
};

TEST_F(ImageDecoderTest, LosslessFormatsDecodeExactlyWithoutAGuiApplication) {
    // This holds only while nothing in the test program creates an application object; the
    // decoding below has to work without one.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    // The Japanese name checks that a UTF-8 path reaches the file unchanged.
    for (const char* name : {"a.bmp", "a.png", "a.tif", "テクスチャ.png"}) {
        SCOPED_TRACE(name);
        std::string path = Save(name, 5, 3);
        int w = 0, h = 0;
        ASSERT_TRUE(decoder_.ReadSize(path, w, h));
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        platform::RgbImage img;
        ASSERT_TRUE(decoder_.Decode(path, img));
        ASSERT_EQ(img.width, 5);
        ASSERT_EQ(img.height, 3);
        ASSERT_EQ(img.pixels.size(), 5u * 3 * 3);  // packed rows, no padding
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) ExpectPixel(img, x, y, Colour(x, y));
    }
}

TEST_F(ImageDecoderTest, JpegDecodesToNearlyTheSameColours) {
    QImage img(32, 16, QImage::Format_RGB32);
    img.fill(qRgb(200, 40, 90));
    std::string path = dir_ + "/a.jpg";
    ASSERT_TRUE(img.save(QString::fromStdString(path), "JPEG", 95));
    platform::RgbImage out;
    ASSERT_TRUE(platform::imageDecoder().Decode(path, out));  // the default decoder
    ASSERT_EQ(out.width, 32);
    ASSERT_EQ(out.height, 16);
    // JPEG is lossy, so each channel may differ by up to 6, even for a flat colour.
    ExpectPixel(out, 7, 9, qRgb(200, 40, 90), 6);
}

TEST_F(ImageDecoderTest, TransparentPixelsKeepTheirColour) {
    QImage img(2, 1, QImage::Format_ARGB32);
    // ARGB32 is not premultiplied, so a pixel with alpha 0 still stores its red, green and blue. A
    // premultiplied format would turn them to 0 before the file is written.
    img.setPixel(0, 0, qRgba(255, 128, 0, 0));
    img.setPixel(1, 0, qRgba(10, 20, 30, 128));
    std::string path = dir_ + "/alpha.png";
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    platform::RgbImage out;
    ASSERT_TRUE(decoder_.Decode(path, out));
    ExpectPixel(out, 0, 0, qRgb(255, 128, 0));
    ExpectPixel(out, 1, 0, qRgb(10, 20, 30));
}

TEST_F(ImageDecoderTest, ScaledDecodeSamplesNearestNeighbours) {
    std::string path = Save("grid.png", 7, 5);
    struct Size {
        int w, h;
    };
    // One size shrinks both ways, one enlarges both ways by uneven steps, and one keeps the width
    // and takes a single row.
    for (Size s : {Size{3, 2}, Size{14, 11}, Size{7, 1}}) {
        platform::RgbImage out;
        ASSERT_TRUE(decoder_.Decode(path, out, s.w, s.h));
        ASSERT_EQ(out.width, s.w);
        ASSERT_EQ(out.height, s.h);
        // The integer division rounds down to the source pixel: 7 columns scaled to 3 take columns
        // 0, 2 and 4, and 5 rows scaled to 2 take rows 0 and 2.
        for (int r = 0; r < s.h; ++r)
            for (int c = 0; c < s.w; ++c) ExpectPixel(out, c, r, Colour(c * 7 / s.w, r * 5 / s.h));
    }
}

TEST_F(ImageDecoderTest, LargeJpegScalesWhileDecoding) {
    // Four quadrants of flat colour; the scaled result keeps them.
    QImage img(4000, 2000, QImage::Format_RGB32);
    // The left half stays red; the loop turns everything from x = 2000 on blue.
    img.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 2000; ++y)
        for (int x = 2000; x < 4000; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
    std::string path = dir_ + "/big.jpg";
    ASSERT_TRUE(img.save(QString::fromStdString(path), "JPEG", 90));
    // With Qt allowed 4 MB per image, the full 32 MB raster cannot be made:
    // the scaled decode never holds it.
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4);
    platform::RgbImage out;
    const bool scaledOk = decoder_.Decode(path, out, 301, 149);
    platform::RgbImage full;
    const bool fullOk = decoder_.Decode(path, full);
    // The limit applies to the whole process, so it is put back before any ASSERT can leave the
    // test early.
    QImageReader::setAllocationLimit(oldLimit);
    EXPECT_FALSE(fullOk);
    ASSERT_TRUE(scaledOk);
    ASSERT_EQ(out.width, 301);
    ASSERT_EQ(out.height, 149);
    ASSERT_EQ(out.pixels.size(), 301u * 149 * 3);
    // Both sample points lie well away from the colour border near x = 150, where scaling and JPEG
    // blur mix red and blue.
    ExpectPixel(out, 50, 70, qRgb(255, 0, 0), 12);
    ExpectPixel(out, 250, 70, qRgb(0, 0, 255), 12);
}

// Bitwise CRC-32 as PNG chunks need it, over the chunk's type and data.
uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) {
        crc ^= ch;
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the high byte first: 60000 becomes the bytes 00 00 EA 60.
std::string Be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST_F(ImageDecoderTest, SizeComesFromTheHeaderAlone) {
    // A PNG header claiming 60000 x 60000 and a stub of pixel data: the size
    // is known, decoding fails cleanly.
    std::string ihdr = "IHDR" + Be32(60000) + Be32(60000) + std::string("\x08\x02\x00\x00\x00", 5);
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    std::string idat = "IDAT" + std::string("\x78\x9c\x63\x00\x00", 5);
    // A chunk's length counts its data alone, 13 and 5 here, while its CRC covers the four type
    // letters too.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + ihdr + Be32(Crc32(ihdr)) +
                      Be32(5) + idat + Be32(Crc32(idat));
    std::string path = dir_ + "/huge.png";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the decoder opens it.
    std::ofstream(path, std::ios::binary) << png;
    int w = 0, h = 0;
    ASSERT_TRUE(decoder_.ReadSize(path, w, h));
    EXPECT_EQ(w, 60000);
    EXPECT_EQ(h, 60000);
    platform::RgbImage out;
    EXPECT_FALSE(decoder_.Decode(path, out, 100, 100));
}

// A valid 8-bit RGB PNG of side x side black pixels in about a megabyte: each
// row is compressed alone (a full flush resets the compressor), so one
// compressed row serves for all.
std::string BlackPng(uint32_t side) {
    const size_t rowBytes = 1 + size_t{side} * 3;  // filter byte, then pixels
    const std::vector<uint8_t> row(rowBytes, 0);
    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header and checksum; both are
    // added by hand around the repeated rows.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> packed(rowBytes + 1024);
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    // A full flush ends on a byte boundary and forgets the earlier data, so copies of this output
    // can follow each other directly.
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    const std::string once(reinterpret_cast<const char*>(packed.data()),
                           packed.size() - z.avail_out);
    // The stream was never finished, so this only frees its state; the closing block is appended
    // below.
    deflateEnd(&z);
    std::string idat = "IDAT";
    idat += std::string("\x78\x01", 2);
    for (uint32_t r = 0; r < side; ++r) idat += once;
    idat += std::string("\x03\x00", 2);  // the last block, empty
    // Adler-32 of n zero bytes: 1 and n mod 65521.
    const uint64_t n = uint64_t{side} * rowBytes;
    // With zero bytes the low sum stays 1 and the high sum grows by 1 per byte. For side 300, n is
    // 300 * 901 = 270300, which leaves 8216.
    idat += Be32(static_cast<uint32_t>((n % 65521) << 16 | 1));
    std::string ihdr = "IHDR" + Be32(side) + Be32(side) + std::string("\x08\x02\x00\x00\x00", 5);
    auto crc = [](const std::string& chunk) {
        return static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
    };
    std::string iend = "IEND";
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + ihdr + Be32(crc(ihdr)) +
           Be32(static_cast<uint32_t>(idat.size() - 4)) + idat + Be32(crc(idat)) + Be32(0) + iend +
           Be32(crc(iend));
}

// A small file whose pixels Qt would hold in more than the bound (16400^2 at
// 32 bits is 1.08 GB; converted and copied it took three times that) is
// refused before decoding; Qt itself is held to the same bound.
TEST_F(ImageDecoderTest, ASourceBeyondTheBoundIsRefusedBeforeDecoding) {
    // The limit counts in megabytes; the shift by 20 makes bytes of it.
    EXPECT_EQ(static_cast<uint64_t>(QImageReader::allocationLimit()) << 20,
              platform::kMaxDecodedImageBytes);
    const std::string path = dir_ + "/black.png";
    std::ofstream(path, std::ios::binary) << BlackPng(16400);
    ASSERT_LT(fs::file_size(path), 2u << 20);
    int w = 0, h = 0;
    ASSERT_TRUE(decoder_.ReadSize(path, w, h));
    EXPECT_EQ(w, 16400);
    platform::RgbImage out;
    // The requested output is only half the source in each direction, so it is the source's size
    // that has to cause the refusal.
    EXPECT_FALSE(decoder_.Decode(path, out, 8200, 8200));
    EXPECT_TRUE(out.pixels.empty());
    // The same construction below the bound decodes, black throughout.
    const std::string small = dir_ + "/small.png";
    std::ofstream(small, std::ios::binary) << BlackPng(300);
    ASSERT_TRUE(decoder_.Decode(small, out, 150, 100));
    ASSERT_EQ(out.pixels.size(), 150u * 100 * 3);
    EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), 0), 150 * 100 * 3);
}

TEST_F(ImageDecoderTest, MissingAndNonImageFilesFail) {
    std::string text = dir_ + "/notes.png";
    std::ofstream(text) << "not an image at all";
    std::string truncated = Save("cut.bmp", 40, 40);
    // 30 bytes end inside the BMP headers, before any pixel data.
    fs::resize_file(truncated, 30);
    for (const std::string& path : {dir_ + "/missing.png", text, truncated, dir_}) {
        int w = -7, h = -7;
        platform::RgbImage out;
        EXPECT_FALSE(decoder_.Decode(path, out)) << path;
        EXPECT_TRUE(out.pixels.empty()) << path;
        // The size of the cut file is left open, since part of its header is still there; only its
        // decoding has to fail.
        if (path != truncated) {
            EXPECT_FALSE(decoder_.ReadSize(path, w, h)) << path;
        }
    }
}

}  // namespace
