#include "views/print/BandedImageWriter.h"

#include <QImage>
#include <QtMath>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstddef>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

class BandedImageWriter::Encoder {
public:
    virtual ~Encoder() = default;
    virtual bool Start(QIODevice& out, int w, int h, int dotsPerMeter) = 0;
    // Rows from..from + rows - 1 of the band, in file order.
    virtual bool Rows(QIODevice& out, const QImage& band, int from, int rows) = 0;
    virtual bool Finish(QIODevice& out) = 0;
};

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFull;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Put32BigEndian(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

bool WriteAll(QIODevice& out, const std::vector<uint8_t>& b) {
    return out.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size())) ==
           static_cast<qint64>(b.size());
}

// Row y of an RGB32 band as R, G, B bytes.
void RgbRow(const QImage& band, int y, uint8_t* to) {
    const QRgb* p = reinterpret_cast<const QRgb*>(band.constScanLine(y));
    for (int x = 0; x < band.width(); ++x) {
        *to++ = static_cast<uint8_t>(qRed(p[x]));
        *to++ = static_cast<uint8_t>(qGreen(p[x]));
        *to++ = static_cast<uint8_t>(qBlue(p[x]));
    }
}

// ------------------------------------------------------------------- BMP

uint64_t BmpRowBytes(int w) {
    return (static_cast<uint64_t>(w) * 24 + 31) / 32 * 4;
}
uint64_t BmpFileBytes(int w, int h) {
    return 54 + BmpRowBytes(w) * static_cast<uint64_t>(h);
}

// 24 bits, uncompressed, bottom row first.
class BmpEncoder : public BandedImageWriter::Encoder {
public:
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        const auto image = static_cast<uint32_t>(BmpRowBytes(w) * static_cast<uint64_t>(h));
        std::vector<uint8_t> b{'B', 'M'};
        Put32(b, static_cast<uint32_t>(BmpFileBytes(w, h)));
        Put32(b, 0);
        Put32(b, 54);
        Put32(b, 40);
        Put32(b, static_cast<uint32_t>(w));
        Put32(b, static_cast<uint32_t>(h));
        Put16(b, 1);
        Put16(b, 24);
        Put32(b, 0);
        Put32(b, image);
        Put32(b, static_cast<uint32_t>(dpm));
        Put32(b, static_cast<uint32_t>(dpm));
        Put32(b, 0);
        Put32(b, 0);
        row_.assign(BmpRowBytes(w), 0);
        return WriteAll(out, b);
    }
    bool Rows(QIODevice& out, const QImage& band, int from, int rows) override {
        for (int y = from + rows - 1; y >= from; --y) {
            const QRgb* p = reinterpret_cast<const QRgb*>(band.constScanLine(y));
            uint8_t* to = row_.data();
            for (int x = 0; x < band.width(); ++x) {
                *to++ = static_cast<uint8_t>(qBlue(p[x]));
                *to++ = static_cast<uint8_t>(qGreen(p[x]));
                *to++ = static_cast<uint8_t>(qRed(p[x]));
            }
            if (!WriteAll(out, row_)) return false;
        }
        return true;
    }
    bool Finish(QIODevice&) override { return true; }

private:
    std::vector<uint8_t> row_;
};

// ------------------------------------------------------------------- PNG

// 8-bit RGB, each row with the Sub filter, the deflate stream cut into IDAT
// chunks as it comes.
class PngEncoder : public BandedImageWriter::Encoder {
public:
    ~PngEncoder() override {
        if (started_) deflateEnd(&z_);
    }
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (out.write(reinterpret_cast<const char*>(signature), 8) != 8) return false;
        std::vector<uint8_t> ihdr;
        Put32BigEndian(ihdr, static_cast<uint32_t>(w));
        Put32BigEndian(ihdr, static_cast<uint32_t>(h));
        ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
        if (!Chunk(out, "IHDR", ihdr)) return false;
        if (dpm > 0) {
            std::vector<uint8_t> phys;
            Put32BigEndian(phys, static_cast<uint32_t>(dpm));
            Put32BigEndian(phys, static_cast<uint32_t>(dpm));
            phys.push_back(1);  // per metre
            if (!Chunk(out, "pHYs", phys)) return false;
        }
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
        started_ = true;
        row_.assign(1 + static_cast<size_t>(w) * 3, 0);
        filtered_.assign(row_.size(), 0);
        buffer_.resize(1 << 16);
        z_.next_out = buffer_.data();
        z_.avail_out = static_cast<uInt>(buffer_.size());
        return true;
    }
    bool Rows(QIODevice& out, const QImage& band, int from, int rows) override {
        for (int y = from; y < from + rows; ++y) {
            RgbRow(band, y, row_.data() + 1);
            filtered_[0] = 1;  // Sub
            for (size_t i = 1; i < row_.size(); ++i)
                filtered_[i] = static_cast<uint8_t>(row_[i] - (i > 3 ? row_[i - 3] : 0));
            z_.next_in = filtered_.data();
            z_.avail_in = static_cast<uInt>(filtered_.size());
            if (!Deflate(out, Z_NO_FLUSH)) return false;
        }
        return true;
    }
    bool Finish(QIODevice& out) override {
        z_.next_in = nullptr;
        z_.avail_in = 0;
        if (!Deflate(out, Z_FINISH)) return false;
        if (!Flush(out)) return false;
        return Chunk(out, "IEND", {});
    }

private:
    static bool Chunk(QIODevice& out, const char type[4], const std::vector<uint8_t>& data) {
        return Chunk(out, type, data.data(), data.size());
    }
    static bool Chunk(QIODevice& out, const char type[4], const uint8_t* data, size_t n) {
        std::vector<uint8_t> head;
        Put32BigEndian(head, static_cast<uint32_t>(n));
        head.insert(head.end(), type, type + 4);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        if (n) crc = crc32(crc, data, static_cast<uInt>(n));
        std::vector<uint8_t> tail;
        Put32BigEndian(tail, static_cast<uint32_t>(crc));
        return WriteAll(out, head) &&
               (n == 0 || out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(n)) ==
                              static_cast<qint64>(n)) &&
               WriteAll(out, tail);
    }
    // The compressed bytes so far as one IDAT chunk.
    bool Flush(QIODevice& out) {
        const size_t n = buffer_.size() - z_.avail_out;
        if (n && !Chunk(out, "IDAT", buffer_.data(), n)) return false;
        z_.next_out = buffer_.data();
        z_.avail_out = static_cast<uInt>(buffer_.size());
        return true;
    }
    bool Deflate(QIODevice& out, int flush) {
        for (;;) {
            const int rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) return false;
            if (z_.avail_out == 0) {
                if (!Flush(out)) return false;
                continue;
            }
            if (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_in == 0) return true;
        }
    }

    z_stream z_{};
    bool started_ = false;
    std::vector<uint8_t> row_, filtered_, buffer_;
};

// ------------------------------------------------------------------ TIFF

struct TiffLayout {
    uint64_t rowBytes, rowsPerStrip, strips, dataBytes, ifdOffset, fileBytes;
    TiffLayout(int w, int h) {
        rowBytes = static_cast<uint64_t>(w) * 3;
        rowsPerStrip = std::max<uint64_t>(1, (64 * 1024) / rowBytes);
        strips = (static_cast<uint64_t>(h) + rowsPerStrip - 1) / rowsPerStrip;
        dataBytes = rowBytes * static_cast<uint64_t>(h);
        ifdOffset = 8 + dataBytes + (dataBytes & 1);
        fileBytes = ifdOffset + 2 + kEntries * 12 + 4 + 6 + 16 + (strips > 1 ? 8 * strips : 0);
    }
    static constexpr int kEntries = 13;
};

// Baseline TIFF: 8-bit RGB, uncompressed, strips of about 64 KiB, the
// directory after the pixels.
class TiffEncoder : public BandedImageWriter::Encoder {
public:
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        w_ = w, h_ = h, dpm_ = dpm;
        const TiffLayout l(w, h);
        std::vector<uint8_t> b{'I', 'I', 42, 0};
        Put32(b, static_cast<uint32_t>(l.ifdOffset));
        row_.assign(l.rowBytes, 0);
        return WriteAll(out, b);
    }
    bool Rows(QIODevice& out, const QImage& band, int from, int rows) override {
        for (int y = from; y < from + rows; ++y) {
            RgbRow(band, y, row_.data());
            if (!WriteAll(out, row_)) return false;
        }
        return true;
    }
    bool Finish(QIODevice& out) override {
        const TiffLayout l(w_, h_);
        std::vector<uint8_t> b;
        if (l.dataBytes & 1) b.push_back(0);
        // The values that do not fit an entry follow the directory.
        const uint64_t extra = l.ifdOffset + 2 + TiffLayout::kEntries * 12 + 4;
        const uint64_t bitsAt = extra, xResAt = extra + 6, yResAt = extra + 14;
        const uint64_t offsetsAt = extra + 22, countsAt = offsetsAt + 4 * l.strips;
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            Put16(b, tag);
            Put16(b, type);
            Put32(b, count);
            if (type == 3 && count == 1) {
                Put16(b, value);
                Put16(b, 0);
            } else {
                Put32(b, value);
            }
        };
        const bool many = l.strips > 1;
        Put16(b, TiffLayout::kEntries);
        entry(256, 4, 1, static_cast<uint32_t>(w_));                       // width
        entry(257, 4, 1, static_cast<uint32_t>(h_));                       // length
        entry(258, 3, 3, static_cast<uint32_t>(bitsAt));                   // 8, 8, 8
        entry(259, 3, 1, 1);                                               // no compression
        entry(262, 3, 1, 2);                                               // RGB
        entry(273, 4, static_cast<uint32_t>(l.strips), many ? static_cast<uint32_t>(offsetsAt) : 8);
        entry(277, 3, 1, 3);                                               // samples per pixel
        entry(278, 4, 1, static_cast<uint32_t>(l.rowsPerStrip));
        entry(279, 4, static_cast<uint32_t>(l.strips),
              many ? static_cast<uint32_t>(countsAt) : static_cast<uint32_t>(l.dataBytes));
        entry(282, 5, 1, static_cast<uint32_t>(xResAt));
        entry(283, 5, 1, static_cast<uint32_t>(yResAt));
        entry(284, 3, 1, 1);  // chunky
        entry(296, 3, 1, 2);  // inches
        Put32(b, 0);          // no further directory
        for (int i = 0; i < 3; ++i) Put16(b, 8);
        for (int i = 0; i < 2; ++i) {  // whole dots per inch, as Qt's writer gives them
            Put32(b, static_cast<uint32_t>(std::max(qRound(dpm_ * 2.54 / 100.0), 0)));
            Put32(b, 1);
        }
        if (many) {
            for (uint64_t s = 0; s < l.strips; ++s)
                Put32(b, static_cast<uint32_t>(8 + s * l.rowsPerStrip * l.rowBytes));
            for (uint64_t s = 0; s < l.strips; ++s) {
                const uint64_t rows =
                    std::min(l.rowsPerStrip, static_cast<uint64_t>(h_) - s * l.rowsPerStrip);
                Put32(b, static_cast<uint32_t>(rows * l.rowBytes));
            }
        }
        return WriteAll(out, b);
    }

private:
    int w_ = 0, h_ = 0, dpm_ = 0;
    std::vector<uint8_t> row_;
};

// ------------------------------------------------------------------ JPEG

// Quality 75, baseline, the density as dots per inch or per centimetre,
// whichever says the resolution more exactly: the settings Qt's writer uses,
// so that the files decode to the same pixels.
struct JpegState {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_destination_mgr dest;
    std::jmp_buf jump;
    QIODevice* out = nullptr;
    bool writeFailed = false;
    JOCTET buffer[1 << 16];
};

JpegState* StateOf(j_common_ptr c) {
    return reinterpret_cast<JpegState*>(reinterpret_cast<char*>(c) -
                                        offsetof(JpegState, cinfo));
}

void JpegFail(j_common_ptr c) {
    std::longjmp(StateOf(c)->jump, 1);
}
void JpegQuiet(j_common_ptr) {}

void JpegInitDest(j_compress_ptr c) {
    JpegState* s = StateOf(reinterpret_cast<j_common_ptr>(c));
    s->dest.next_output_byte = s->buffer;
    s->dest.free_in_buffer = sizeof s->buffer;
}
boolean JpegEmpty(j_compress_ptr c) {
    JpegState* s = StateOf(reinterpret_cast<j_common_ptr>(c));
    if (s->out->write(reinterpret_cast<const char*>(s->buffer), sizeof s->buffer) !=
        static_cast<qint64>(sizeof s->buffer))
        s->writeFailed = true;
    JpegInitDest(c);
    return TRUE;
}
void JpegTerm(j_compress_ptr c) {
    JpegState* s = StateOf(reinterpret_cast<j_common_ptr>(c));
    const auto n = static_cast<qint64>(sizeof s->buffer - s->dest.free_in_buffer);
    if (n && s->out->write(reinterpret_cast<const char*>(s->buffer), n) != n)
        s->writeFailed = true;
}

class JpegEncoder : public BandedImageWriter::Encoder {
public:
    JpegEncoder() : s_(std::make_unique<JpegState>()) {}
    ~JpegEncoder() override {
        if (created_) jpeg_destroy_compress(&s_->cinfo);
    }
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        JpegState& s = *s_;
        s.out = &out;
        s.cinfo.err = jpeg_std_error(&s.err);
        s.err.error_exit = JpegFail;
        s.err.output_message = JpegQuiet;
        row_.assign(static_cast<size_t>(w) * 3, 0);
        if (setjmp(s.jump)) return false;
        jpeg_create_compress(&s.cinfo);
        created_ = true;
        s.dest.init_destination = JpegInitDest;
        s.dest.empty_output_buffer = JpegEmpty;
        s.dest.term_destination = JpegTerm;
        s.cinfo.dest = &s.dest;
        s.cinfo.image_width = static_cast<JDIMENSION>(w);
        s.cinfo.image_height = static_cast<JDIMENSION>(h);
        s.cinfo.input_components = 3;
        s.cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&s.cinfo);
        const double inch = dpm * 2.54 / 100.0, cm = dpm / 100.0;
        const double diffInch = 2 * std::abs(inch - qRound(inch));
        const double diffCm = 2 * std::abs(cm - qRound(cm)) * 2.54;
        if (diffInch < diffCm) {
            s.cinfo.density_unit = 1;
            s.cinfo.X_density = s.cinfo.Y_density = static_cast<UINT16>(qRound(inch));
        } else {
            s.cinfo.density_unit = 2;
            s.cinfo.X_density = s.cinfo.Y_density = static_cast<UINT16>((dpm + 50) / 100);
        }
        jpeg_set_quality(&s.cinfo, 75, TRUE);
        jpeg_start_compress(&s.cinfo, TRUE);
        return !s.writeFailed;
    }
    bool Rows(QIODevice&, const QImage& band, int from, int rows) override {
        JpegState& s = *s_;
        if (setjmp(s.jump)) return false;
        for (int y = from; y < from + rows; ++y) {
            RgbRow(band, y, row_.data());
            JSAMPROW p = row_.data();
            jpeg_write_scanlines(&s.cinfo, &p, 1);
        }
        return !s.writeFailed;
    }
    bool Finish(QIODevice&) override {
        JpegState& s = *s_;
        if (setjmp(s.jump)) return false;
        jpeg_finish_compress(&s.cinfo);
        return !s.writeFailed;
    }

private:
    std::unique_ptr<JpegState> s_;
    std::vector<uint8_t> row_;
    bool created_ = false;
};

}  // namespace

BandedImageWriter::BandedImageWriter(const QString& format) : format_(format) {}
BandedImageWriter::~BandedImageWriter() = default;

bool BandedImageWriter::Fits(const QString& format, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (format == "BMP") return BmpFileBytes(w, h) <= kMax32;
    if (format == "TIFF") return TiffLayout(w, h).fileBytes <= kMax32;
    if (format == "JPEG") return w <= JPEG_MAX_DIMENSION && h <= JPEG_MAX_DIMENSION;
    if (format == "PNG") return true;
    return false;
}

bool BandedImageWriter::BottomUp() const {
    return format_ == "BMP";
}

bool BandedImageWriter::Open(const QString& path, int w, int h, int dotsPerMeter) {
    if (format_ == "BMP")
        encoder_ = std::make_unique<BmpEncoder>();
    else if (format_ == "PNG")
        encoder_ = std::make_unique<PngEncoder>();
    else if (format_ == "TIFF")
        encoder_ = std::make_unique<TiffEncoder>();
    else if (format_ == "JPEG")
        encoder_ = std::make_unique<JpegEncoder>();
    if (!encoder_ || !Fits(format_, w, h)) return false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly)) return false;
    failed_ = !encoder_->Start(file_, w, h, dotsPerMeter);
    return !failed_;
}

bool BandedImageWriter::Write(const QImage& band, int from, int rows) {
    if (!failed_ && band.format() == QImage::Format_RGB32 && from >= 0 && rows >= 0 &&
        from + rows <= band.height())
        failed_ = !encoder_->Rows(file_, band, from, rows);
    else
        failed_ = true;
    return !failed_;
}

bool BandedImageWriter::Commit() {
    if (!failed_) failed_ = !encoder_->Finish(file_);
    if (failed_) {
        file_.cancelWriting();
        return false;
    }
    return file_.commit();
}
