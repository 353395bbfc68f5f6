#pragma once
// Image files written a band of rows at a time, so that a picture far larger
// than memory allows can still be saved: BMP (our own), JPEG (libjpeg, set
// up as Qt's writer is), PNG (libpng) and TIFF (libtiff, Deflate), each with
// the resolution it was drawn at. Read back, the files give the pixels that
// Qt's own writers store for the whole image.
#include <QSaveFile>
#include <QString>
#include <memory>

class QImage;

class BandedImageWriter {
public:
    // format: "BMP", "JPEG", "PNG" or "TIFF".
    explicit BandedImageWriter(const QString& format);
    ~BandedImageWriter();
    BandedImageWriter(const BandedImageWriter&) = delete;
    BandedImageWriter& operator=(const BandedImageWriter&) = delete;

    // Whether a picture of w x h pixels fits the format (BMP files address
    // at most 4 GiB, JPEG at most 65500 pixels per side; TIFF past 4 GiB is
    // written as BigTIFF).
    static bool Fits(const QString& format, int w, int h);

    // BMP stores the bottom row first: its bands come from the bottom up.
    bool BottomUp() const;

    // Starts the file; a regular file at the path is replaced only when the
    // picture is written whole (Commit).
    bool Open(const QString& path, int w, int h, int dotsPerMeter);
    // Starts the picture in a device already open for writing (and, for
    // TIFF, seeking); Commit then only completes the picture there.
    bool Open(QIODevice& device, int w, int h, int dotsPerMeter);
    // The next `rows` rows of the picture in file order (see BottomUp): rows
    // from..from + rows - 1 of `band` (RGB32, as wide as the picture;
    // anything else fails the file).
    bool Write(const QImage& band, int from, int rows);
    bool Commit();

    class Encoder;

private:
    QString format_;
    QSaveFile file_;
    QIODevice* out_ = nullptr;  // file_ or the caller's device
    std::unique_ptr<Encoder> encoder_;
    int width_ = 0;
    bool failed_ = false;
};
