/*
 * Encodes a picture as BMP, PNG, TIFF or JPEG from bands of rows, so the whole picture need not be
 * in memory. Open picks an encoder by the format name and has it write the header, Write passes
 * rows to it, and Commit ends the stream and, for a file opened by path, puts that file in place.
 * Calls must come in that order, with the bands in file order, which for BMP means the bottom band
 * first. A failure sticks in failed_: later calls return false and the encoder gets no more rows.
 */
#include "views/print/BandedImageWriter.h"

#include <QImage>
#include <QtMath>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstddef>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include <tiffio.h>

// One per picture: Start once, then Rows as often as needed, then Finish once. After a false
// result only destruction may follow.
class BandedImageWriter::Encoder {
public:
    virtual ~Encoder() = default;
    virtual bool Start(QIODevice& out, int w, int h, int dotsPerMeter) = 0;
    // Rows from..from + rows - 1 of the band, in file order.
    virtual bool Rows(QIODevice& out, const QImage& band, int from, int rows) = 0;
    virtual bool Finish(QIODevice& out) = 0;
};

namespace {

// The largest value a 32-bit size or offset field can hold.
constexpr uint64_t kMax32 = 0xFFFFFFFFull;

// Low byte first, as BMP wants: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A short write counts as a failure, so a full disk is noticed here.
bool WriteAll(QIODevice& out, const std::vector<uint8_t>& b) {
    return out.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size())) ==
           static_cast<qint64>(b.size());
}

// Row y of an RGB32 band as R, G, B bytes.
void RgbRow(const QImage& band, int y, uint8_t* to) {
    // Reading the scan line as QRgb relies on the RGB32 check in Write; the target must hold 3 x
    // width bytes.
    const QRgb* p = reinterpret_cast<const QRgb*>(band.constScanLine(y));
    for (int x = 0; x < band.width(); ++x) {
        *to++ = static_cast<uint8_t>(qRed(p[x]));
        *to++ = static_cast<uint8_t>(qGreen(p[x]));
        *to++ = static_cast<uint8_t>(qBlue(p[x]));
    }
}

// ------------------------------------------------------------------- BMP

uint64_t BmpRowBytes(int w) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives (120 + 31) / 32 * 4 = 16 bytes for
    // 15 bytes of pixels. Widening before the multiplication keeps large widths from overflowing.
    return (static_cast<uint64_t>(w) * 24 + 31) / 32 * 4;
}
// The 54 bytes are the 14-byte file header and the 40-byte info header; 5 x 2 pixels make 54 + 32
// = 86.
uint64_t BmpFileBytes(int w, int h) {
    return 54 + BmpRowBytes(w) * static_cast<uint64_t>(h);
}

// 24 bits, uncompressed, bottom row first.
class BmpEncoder : public BandedImageWriter::Encoder {
public:
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        // The casts to 32 bits lose nothing, because Fits has already bounded the whole file size.
        const auto image = static_cast<uint32_t>(BmpRowBytes(w) * static_cast<uint64_t>(h));
        std::vector<uint8_t> b{'B', 'M'};
        Put32(b, static_cast<uint32_t>(BmpFileBytes(w, h)));
        Put32(b, 0);
        Put32(b, 54);
        Put32(b, 40);
        Put32(b, static_cast<uint32_t>(w));
        // A positive height tells readers that the bottom row comes first, which Rows must match.
        Put32(b, static_cast<uint32_t>(h));
        Put16(b, 1);
        Put16(b, 24);
        Put32(b, 0);
        Put32(b, image);
        Put32(b, static_cast<uint32_t>(dpm));
        Put32(b, static_cast<uint32_t>(dpm));
        Put32(b, 0);
        Put32(b, 0);
        // Zeroed once: Rows overwrites just the pixel bytes, so the padding at the end stays zero.
        row_.assign(BmpRowBytes(w), 0);
        return WriteAll(out, b);
    }
    bool Rows(QIODevice& out, const QImage& band, int from, int rows) override {
        // Goes from the last row of the range up to the first, so each band is reversed here while
        // the caller reverses the order of the bands.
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

// libpng, 8-bit RGB a row at a time, with its adaptive filters and the
// resolution in pHYs. Its errors come back through a long jump to the call
// that set it up: only plain data lives in those frames.
class PngEncoder : public BandedImageWriter::Encoder {
public:
    ~PngEncoder() override {
        // Also cleans up after a Start that failed halfway, when the info struct may not exist
        // yet.
        if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        out_ = &out;
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, Fail, Quiet);
        if (!png_) return false;
        info_ = png_create_info_struct(png_);
        if (!info_) return false;
        // Sized before setjmp, so that no long jump can cut through the vector's allocation.
        row_.assign(static_cast<size_t>(w) * 3, 0);
        // Returns 0 now, and 1 when a later libpng call in this method fails and Fail jumps back
        // here.
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_write_fn(png_, this, WriteData, FlushData);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (dpm > 0)
            png_set_pHYs(png_, info_, static_cast<png_uint_32>(dpm),
                         static_cast<png_uint_32>(dpm), PNG_RESOLUTION_METER);
        // Each row's filter is chosen among None, Sub and Up: on page
        // pictures (flat colours, thin lines) Average and Paeth add half
        // again to the encoding time for files a few percent larger. zlib's
        // default strategy packs them tighter than the filtered-data one.
        png_set_filter(png_, PNG_FILTER_TYPE_BASE,
                       PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
        png_set_compression_strategy(png_, Z_DEFAULT_STRATEGY);
        // Writes the header chunks, so size, resolution and filter settings have to be in place
        // before it.
        png_write_info(png_, info_);
        return true;
    }
    bool Rows(QIODevice&, const QImage& band, int from, int rows) override {
        // Set anew in each method, because a jump into the frame of a method that has returned is
        // undefined.
        if (setjmp(png_jmpbuf(png_))) return false;
        for (int y = from; y < from + rows; ++y) {
            RgbRow(band, y, row_.data());
            png_write_row(png_, row_.data());
        }
        return true;
    }
    bool Finish(QIODevice&) override {
        if (setjmp(png_jmpbuf(png_))) return false;
        // Closes the file; libpng raises an error here if no image data was written, which comes
        // back as false.
        png_write_end(png_, nullptr);
        return true;
    }

private:
    // libpng requires that its error handler does not return, hence the jump to the latest setjmp.
    static void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void Quiet(png_structp, png_const_charp) {}
    // A short write becomes a libpng error, which ends in Fail and so makes the running Start,
    // Rows or Finish return false.
    static void WriteData(png_structp png, png_bytep data, size_t n) {
        auto* self = static_cast<PngEncoder*>(png_get_io_ptr(png));
        if (self->out_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(n)) !=
            static_cast<qint64>(n))
            png_error(png, "write failed");
    }
    // Empty but needed: without a flush function libpng would use its default, which takes the I/O
    // pointer for a FILE.
    static void FlushData(png_structp) {}

    QIODevice* out_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::vector<uint8_t> row_;
};

// ------------------------------------------------------------------ TIFF

// Whether a TIFF of w x h might pass the 4 GiB that classic TIFF offsets
// address: the pixels uncompressed, with room for Deflate's worst case and
// the strip tables. Only such pictures are written as BigTIFF, which older
// readers do not take.
bool NeedsBigTiff(int w, int h, uint64_t rowsPerStrip) {
    const uint64_t data = static_cast<uint64_t>(w) * 3 * static_cast<uint64_t>(h);
    const uint64_t strips = (static_cast<uint64_t>(h) + rowsPerStrip - 1) / rowsPerStrip;
    // Allows for growth by 1/256, 1024 bytes per strip and 1 MiB besides. 30000 x 40000 has 11
    // rows per strip and 3637 strips, about 3.62e9 bytes, and stays classic; 40000 x 40000 has
    // 4.8e9 bytes of pixels alone and becomes BigTIFF.
    return data + data / 256 + strips * 1024 + (1u << 20) > kMax32;
}

// Strips of about 1 MiB: small enough for any reader's memory, large
// enough that Deflate loses nothing at their starts.
uint64_t TiffRowsPerStrip(int w) {
    // Width 3000 gives 1048576 / 9000 = 116 rows. From width 349526 on the division gives 0, so
    // the minimum of 1 applies.
    return std::max<uint64_t>(1, (1u << 20) / (static_cast<uint64_t>(w) * 3));
}

// libtiff writes through these into the file being saved. Only writing
// and seeking are needed; nothing is read back.
tmsize_t TiffRead(thandle_t, void*, tmsize_t) {
    return -1;
}
// The handle is the QIODevice pointer that Start passes to TIFFClientOpenExt.
tmsize_t TiffWrite(thandle_t h, void* data, tmsize_t n) {
    return static_cast<tmsize_t>(
        static_cast<QIODevice*>(h)->write(static_cast<const char*>(data), n));
}
// The device must be seekable, since libtiff goes back to fill in the directory's offset. The
// signed type lets a relative offset be negative; failure is reported as all ones.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
    auto* d = static_cast<QIODevice*>(h);
    qint64 to = static_cast<qint64>(off);
    if (whence == SEEK_CUR) to += d->pos();
    if (whence == SEEK_END) to += d->size();
    return to >= 0 && d->seek(to) ? static_cast<toff_t>(to) : static_cast<toff_t>(-1);
}
// Reports success but leaves the device open, as it belongs to the caller or is still to be
// committed.
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<toff_t>(static_cast<QIODevice*>(h)->size());
}
// 0 says that mapping is not available, so libtiff uses the read and write functions instead.
int TiffMap(thandle_t, void**, toff_t*) {
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}
// Failures are reported by the calls' results; the library stays quiet.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
    // Nonzero marks the message as handled, so libtiff does not pass it on to its global handlers.
    return 1;
}

// libtiff: 8-bit RGB, Deflate with horizontal differencing, one strip of
// about 1 MiB after another, the resolution in whole dots per inch (as Qt's
// writer gives it).
class TiffEncoder : public BandedImageWriter::Encoder {
public:
    ~TiffEncoder() override {
        // Reached with an open handle only if Finish did not run. Closing may still write, so the
        // device must outlive the encoder.
        if (tif_) TIFFClose(tif_);
    }
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        const uint64_t rowsPerStrip = TiffRowsPerStrip(w);
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (!opts) return false;
        // Handlers set through the options apply to this one file and leave other users of libtiff
        // in the process alone.
        TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuiet, nullptr);
        tif_ = TIFFClientOpenExt("image", NeedsBigTiff(w, h, rowsPerStrip) ? "w8" : "w", &out,
                                 TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                 TiffUnmap, opts);
        TIFFOpenOptionsFree(opts);
        if (!tif_) return false;
        // The compression must be set before the predictor, because the predictor tag is known
        // only once the Deflate codec is chosen. The chain stops at the first tag refused.
        bool ok = TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w)) &&
                  TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h)) &&
                  TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 8) &&
                  TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                  TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                  TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
                  TIFFSetField(tif_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
                  TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rowsPerStrip));
        if (ok && dpm > 0) {
            // Rounding undoes the loss from whole dots per metre: 11811 gives 299.9994, so 300.
            const float dpi = static_cast<float>(qRound(dpm * 2.54 / 100.0));
            ok = TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
                 TIFFSetField(tif_, TIFFTAG_XRESOLUTION, dpi) &&
                 TIFFSetField(tif_, TIFFTAG_YRESOLUTION, dpi);
        }
        rowBytes_ = static_cast<size_t>(w) * 3;
        rowsPerStrip_ = static_cast<int>(rowsPerStrip);
        strip_.assign(rowBytes_ * rowsPerStrip, 0);
        return ok;
    }
    bool Rows(QIODevice&, const QImage& band, int from, int rows) override {
        for (int y = from; y < from + rows; ++y) {
            // Rows collect in strip_ across calls, so a strip may begin in one band and end in the
            // next.
            RgbRow(band, y, strip_.data() + static_cast<size_t>(filled_) * rowBytes_);
            if (++filled_ == rowsPerStrip_ && !WriteStrip()) return false;
        }
        return true;
    }
    bool Finish(QIODevice&) override {
        // The last strip, then the directory; the file itself is the
        // caller's to commit.
        const bool ok = (filled_ == 0 || WriteStrip()) && TIFFFlush(tif_) == 1;
        // TIFFClose returns no result, so the flush above is what shows a failed directory write.
        // Clearing the pointer keeps the destructor from closing again.
        TIFFClose(tif_);
        tif_ = nullptr;
        return ok;
    }

private:
    // A whole strip at once: the library then compresses it in one go,
    // several times faster than row by row.
    bool WriteStrip() {
        // Counts only the filled rows, as the last strip may be short: 4000 rows at 116 per strip
        // leave 56 for the 35th.
        const tmsize_t n = static_cast<tmsize_t>(filled_) * static_cast<tmsize_t>(rowBytes_);
        const bool ok = TIFFWriteEncodedStrip(tif_, strip_index_++, strip_.data(), n) == n;
        filled_ = 0;
        return ok;
    }

    TIFF* tif_ = nullptr;
    size_t rowBytes_ = 0;
    // Between calls filled_ lies between 0 and rowsPerStrip_ - 1.
    int rowsPerStrip_ = 1, filled_ = 0;
    uint32_t strip_index_ = 0;
    std::vector<uint8_t> strip_;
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
    // Set by the destination callbacks, which let libjpeg run on after a failed write; the
    // encoder's methods turn it into their result.
    bool writeFailed = false;
    JOCTET buffer[1 << 16];
};

// libjpeg hands callbacks just a pointer to its own struct; stepping back by the offset of cinfo
// gives the state around it.
JpegState* StateOf(j_common_ptr c) {
    return reinterpret_cast<JpegState*>(reinterpret_cast<char*>(c) -
                                        offsetof(JpegState, cinfo));
}

// error_exit must not return, so it jumps to the setjmp of the running encoder method.
void JpegFail(j_common_ptr c) {
    std::longjmp(StateOf(c)->jump, 1);
}
void JpegQuiet(j_common_ptr) {}

void JpegInitDest(j_compress_ptr c) {
    JpegState* s = StateOf(reinterpret_cast<j_common_ptr>(c));
    s->dest.next_output_byte = s->buffer;
    s->dest.free_in_buffer = sizeof s->buffer;
}
// Writes the whole buffer whatever free_in_buffer says, as libjpeg requires here. TRUE means the
// buffer is free again; FALSE would suspend the compression.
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
    // The used part of the buffer: with 60000 of 65536 bytes free, 5536 are left to write.
    const auto n = static_cast<qint64>(sizeof s->buffer - s->dest.free_in_buffer);
    if (n && s->out->write(reinterpret_cast<const char*>(s->buffer), n) != n)
        s->writeFailed = true;
}

class JpegEncoder : public BandedImageWriter::Encoder {
public:
    // On the heap at a fixed address, because cinfo keeps pointers to err and dest inside the same
    // state.
    JpegEncoder() : s_(std::make_unique<JpegState>()) {}
    ~JpegEncoder() override {
        if (created_) jpeg_destroy_compress(&s_->cinfo);
    }
    bool Start(QIODevice& out, int w, int h, int dpm) override {
        JpegState& s = *s_;
        s.out = &out;
        // The error handlers must be in place before jpeg_create_compress, which can itself fail.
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
        // Set after jpeg_create_compress, which clears the struct apart from a few fields such as
        // err.
        s.cinfo.dest = &s.dest;
        s.cinfo.image_width = static_cast<JDIMENSION>(w);
        s.cinfo.image_height = static_cast<JDIMENSION>(h);
        s.cinfo.input_components = 3;
        s.cinfo.in_color_space = JCS_RGB;
        // Needs the input colour space set and resets the density, so the density and quality come
        // after it.
        jpeg_set_defaults(&s.cinfo);
        const double inch = dpm * 2.54 / 100.0, cm = dpm / 100.0;
        // Both rounding errors are put in dots per inch, hence the 2.54. 11811 per metre is
        // 299.9994 per inch (0.0012) or 118.11 per cm (0.56), so 300 per inch is stored; 11800 is
        // exactly 118 per cm, so that is stored.
        const double diffInch = 2 * std::abs(inch - qRound(inch));
        const double diffCm = 2 * std::abs(cm - qRound(cm)) * 2.54;
        if (diffInch < diffCm) {
            s.cinfo.density_unit = 1;
            s.cinfo.X_density = s.cinfo.Y_density = static_cast<UINT16>(qRound(inch));
        } else {
            s.cinfo.density_unit = 2;
            s.cinfo.X_density = s.cinfo.Y_density = static_cast<UINT16>((dpm + 50) / 100);
        }
        // TRUE keeps the quantisation values within 8 bits, as baseline JPEG demands.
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
        // Fails through JpegFail if fewer rows than the image height came in. It also writes the
        // rest of the buffer through JpegTerm, so writeFailed is read afterwards.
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
// Defined here because deleting encoder_ needs the complete Encoder type.
BandedImageWriter::~BandedImageWriter() = default;

// Names are compared exactly, in capitals; an unknown one never fits, so Open refuses it.
bool BandedImageWriter::Fits(const QString& format, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    // The header stores the file size in 32 bits: 30000 x 40000 fits with 3.6e9 bytes, 40000 x
    // 40000 does not with 4.8e9.
    if (format == "BMP") return BmpFileBytes(w, h) <= kMax32;
    if (format == "JPEG") return w <= JPEG_MAX_DIMENSION && h <= JPEG_MAX_DIMENSION;
    // BigTIFF takes TIFF past 4 GiB.
    if (format == "PNG" || format == "TIFF") return true;
    return false;
}

// Tells the caller to hand over the bands from the bottom of the picture upwards; rows inside a
// band stay top down.
bool BandedImageWriter::BottomUp() const {
    return format_ == "BMP";
}

bool BandedImageWriter::Open(const QString& path, int w, int h, int dotsPerMeter) {
    file_.setFileName(path);
    // The size is checked before the file is opened, so a refused picture leaves the disk
    // untouched. The cast selects the device overload.
    return Fits(format_, w, h) && file_.open(QIODevice::WriteOnly) &&
           Open(static_cast<QIODevice&>(file_), w, h, dotsPerMeter);
}

bool BandedImageWriter::Open(QIODevice& device, int w, int h, int dotsPerMeter) {
    if (format_ == "BMP")
        encoder_ = std::make_unique<BmpEncoder>();
    else if (format_ == "PNG")
        encoder_ = std::make_unique<PngEncoder>();
    else if (format_ == "TIFF")
        encoder_ = std::make_unique<TiffEncoder>();
    else if (format_ == "JPEG")
        encoder_ = std::make_unique<JpegEncoder>();
    if (!encoder_ || !Fits(format_, w, h)) return false;
    // Set before Start, so that after a failed Start Commit still reaches the branch that cancels
    // the file.
    out_ = &device;
    width_ = w;
    failed_ = !encoder_->Start(device, w, h, dotsPerMeter);
    return !failed_;
}

bool BandedImageWriter::Write(const QImage& band, int from, int rows) {
    // The encoders index scan lines unchecked and size their row buffers from the opened width, so
    // a band of another format or width, or rows outside it, must be stopped here. Zero rows are
    // accepted.
    if (!failed_ && out_ && band.format() == QImage::Format_RGB32 && band.width() == width_ &&
        from >= 0 && rows >= 0 && from + rows <= band.height())
        failed_ = !encoder_->Rows(*out_, band, from, rows);
    else
        failed_ = true;
    return !failed_;
}

bool BandedImageWriter::Commit() {
    if (!out_) return false;
    if (!failed_) failed_ = !encoder_->Finish(*out_);
    // A device passed in by the caller is neither closed nor committed here.
    if (out_ != &file_) return !failed_;
    if (failed_) {
        // Drops what was written, so a file already at that path keeps its old content.
        file_.cancelWriting();
        return false;
    }
    // Moving the finished file into place can fail too, so its result is the final answer.
    return file_.commit();
}
