#include "views/print/ImageExport.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/ProgressWnd.h"
#include "core/document/Document.h"
#include "platform/Strings.h"
#include "views/output/DeviceUnits.h"
#include "views/output/OutputLines.h"
#include "views/output/RenderFigure.h"
#include "views/print/BandedImageWriter.h"
#include "views/print/PrintPageList.h"

DevRect ImageExtent(PMdoc& doc, const RenderSettings& rs) {
    DevFigure* fig = doc.development.get();
    if (!fig) return {};
    fig->UpdateExtent(true);
    DevRect e = fig->extent;  // a copy: the band is for the picture only
    if (rs.overflowPaint && rs.faceDisplayMode == 0 && !rs.paintFlapWithNeighbour) {
        const double v = rs.virtualFlapHeightMM;
        e.x -= v;
        e.y -= v;
        e.w += 2 * v;
        e.h += 2 * v;
    }
    return e;
}

BitmapSizeProposal ProposeBitmapSize(double extW, double extH, int largest, int borderX,
                                     int borderY) {
    BitmapSizeProposal p;
    if (!(extW > 0) || !(extH > 0)) {
        p.width = 2 * borderX + 1;
        p.height = 2 * borderY + 1;
        return p;
    }
    int w = TruncToInt(extW / 25.4 * 72);
    int h = TruncToInt(extH / 25.4 * 72);
    const double r = extW / extH;
    p.ratio = r;
    if (w > largest - 2 * borderX) {
        w = largest - 2 * borderX;
        h = TruncToInt(w / r);
        p.dpi = TruncToInt(w / extW * 25.4 + 0.5);
    }
    if (h > largest - 2 * borderY) {
        h = largest - 2 * borderY;
        w = TruncToInt(h * r);
        p.dpi = TruncToInt(w / extW * 25.4 + 0.5);
    }
    p.width = std::max(1, w) + 2 * borderX;
    p.height = std::max(1, h) + 2 * borderY;
    return p;
}

QString ImageFormatForPath(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == "BMP") return "BMP";
    if (ext == "JPG" || ext == "JPEG") return "JPEG";
    if (ext == "PNG") return "PNG";
    if (ext == "TIF" || ext == "TIFF") return "TIFF";
    return {};
}

ImageError SaveImage(const QImage& image, const QString& path) {
    const QString format = ImageFormatForPath(path);
    if (format.isEmpty()) return ImageError::kUnknownFormat;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return ImageError::kWriteFailed;
    if (!image.save(&file, format.toLatin1().constData())) {
        file.cancelWriting();
        return ImageError::kWriteFailed;
    }
    return file.commit() ? ImageError::kNone : ImageError::kWriteFailed;
}

QImage AllocateBitmap(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    // QImage gives a null image when the memory cannot be had (or the size
    // overflows its limits); callers stop on that.
    return QImage(w, h, QImage::Format_RGB32);
}

namespace {

// The progress bar's range: thousandths of the export's rows.
constexpr int kProgressSteps = 1000;

// The file says the resolution the picture was drawn at (pixels per
// millimetre), so that it prints at the size of the layout; 0: none.
int DotsPerMeter(double scale) {
    if (std::isfinite(scale) && scale > 0 && scale < 1e6)
        return static_cast<int>(std::lround(scale * 1000.0));
    return 0;
}

// Renders the W x H picture at `scale` from (x0, y0) mm.
QImage Render(PMdoc& doc, int W, int H, double scale, double x0, double y0,
              const RenderSettings& rs) {
    QImage img = AllocateBitmap(W, H);
    if (img.isNull()) return img;
    if (const int dpm = DotsPerMeter(scale)) {
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
    }
    FigureRenderCache cache;
    RenderFigureToBitmap(cache, img, doc, scale, x0, y0, true, true, rs);
    return img;
}

QString WithSuffix(const QString& path, const QString& suffix) {
    const QFileInfo fi(path);
    const QString dir = fi.path() == "." && !path.startsWith("./") ? QString() : fi.path() + "/";
    const QString ext = fi.suffix();
    return dir + fi.completeBaseName() + suffix + (ext.isEmpty() ? QString() : "." + ext);
}

}  // namespace

QImage RenderFigureImage(PMdoc& doc, int W, int H, int bx, int by, const RenderSettings& rs) {
    const DevRect e = ImageExtent(doc, rs);
    const double s = e.w > 0 ? (W - 2.0 * bx) / e.w : 1.0;
    return Render(doc, W, H, s, e.x - bx / s, e.y - by / s, rs);
}

QImage RenderClipboardImage(PMdoc& doc, int W, int H, const RenderSettings& rs) {
    W = std::min(W, kClipboardLargest);
    H = std::min(H, kClipboardLargest);
    return RenderFigureImage(doc, W, H, 5, 5, rs);
}

QString TileFileName(const QString& path, int column, int row) {
    return WithSuffix(path, QString("_(%1_%2)")
                                .arg(column, 2, 10, QChar('0'))
                                .arg(row, 2, 10, QChar('0')));
}

QString PageFileName(const QString& path, int number) {
    return WithSuffix(path, QString("_%1").arg(number, 3, 10, QChar('0')));
}

QSize ImageTileGrid(int W, int H) {
    return {std::max(1, (W + kImageTile - 1) / kImageTile),
            std::max(1, (H + kImageTile - 1) / kImageTile)};
}

std::string TooLargeMessage(const QString& path, int w, int h) {
    const QString format = ImageFormatForPath(path);
    if (format.isEmpty() || w <= 0 || h <= 0 || BandedImageWriter::Fits(format, w, h)) return {};
    const char* limit = format == "BMP" ? "4GB" : "65500 x 65500";
    std::vector<const char*> holding;  // the first two types that take it
    for (const char* other : {"PNG", "JPEG", "TIFF"})
        if (holding.size() < 2 && BandedImageWriter::Fits(other, w, h)) holding.push_back(other);
    const std::string& text = platform::LoadStr(271);
    const QByteArray name = format.toLatin1();
    char buf[512];
    std::snprintf(buf, sizeof buf, text.c_str(), name.constData(), limit, holding[0], holding[1]);
    return buf;
}

std::unique_ptr<CProgressWnd> ImageExportProgress(int64_t pixels) {
    if (pixels < kProgressPixels) return nullptr;
    const std::string& title = platform::LoadStr(272);
    auto wnd = std::make_unique<CProgressWnd>(title, true, false);
    wnd->GoModal(title, true);
    wnd->SetRange(0, kProgressSteps);
    return wnd;
}

namespace {

// The export's progress: the bar runs over the line collection (worth one
// file's rows) and all rows of all files, and the window is pumped at the
// start of each file, between batches of the collection and after each band.
class ExportSteps {
public:
    ExportSteps(CProgressWnd* wnd, int files, int64_t rows)
        : wnd_(wnd), files_(files), rows_(std::max<int64_t>(rows, 1)) {}
    // False when the user cancelled.
    bool StartFile(int number) {
        if (!wnd_) return true;
        wnd_->SetText(platform::LoadStr(273).c_str(), number, files_);
        return Pump();
    }
    bool RowsDone(int rows) {
        collected_ = 1;
        done_ += rows;
        return Pump();
    }
    // The line collection before the first band: a crowded development
    // takes a while there. Its share fills the bar as one file's rows do.
    const CollectProgress* Collecting() { return wnd_ ? &collecting_ : nullptr; }

private:
    bool Pump() {
        if (!wnd_) return true;
        const double fileRows = static_cast<double>(rows_) / std::max(files_, 1);
        const double done = collected_ * fileRows + static_cast<double>(done_);
        wnd_->SetPos(static_cast<int>(done * kProgressSteps / (static_cast<double>(rows_) + fileRows)));
        wnd_->PeekAndPump(true);
        return !wnd_->Cancelled();
    }
    CProgressWnd* wnd_;
    int files_;
    int64_t rows_, done_ = 0;
    double collected_ = 0;
    const CollectProgress collecting_ = [this](double share) {
        collected_ = share;
        return Pump();
    };
};

// One picture of the export: W x H pixels at `scale` from (x0, y0) mm.
struct Picture {
    int W, H;
    double scale, x0, y0;
};

// Draws the picture band by band into its file. A whole picture at the
// largest size would take gigabytes; a band of about 64 MB keeps the export
// within memory whatever the size.
ImageError WritePicture(PMdoc& doc, FigureRenderCache& cache, const Picture& pic,
                        const QString& file, const QString& format, const RenderSettings& rs,
                        int bandRows, ExportSteps& steps) {
    const int W = pic.W, H = pic.H;
    if (W <= 0 || H <= 0) return ImageError::kOutOfMemory;
    if (!BandedImageWriter::Fits(format, W, H)) return ImageError::kTooLarge;
    constexpr qint64 kBandBytes = 64 << 20;
    const int rowsPerBand = bandRows > 0 ? std::min(bandRows, H)
                                         : static_cast<int>(std::clamp<qint64>(
                                               kBandBytes / (qint64{W} * 4), 1, H));
    // Neighbouring bands overlap: the anti-aliased strokes and the glyphs
    // are rasterised from where the device cuts them, so a band drawn from
    // its own first row would differ from the whole picture beside the seam.
    constexpr int kOverlap = 16;
    QImage band = AllocateBitmap(W, std::min(rowsPerBand + 2 * kOverlap, H));
    if (band.isNull()) return ImageError::kOutOfMemory;
    const int dpm = DotsPerMeter(pic.scale);
    if (dpm) {  // the texts take their size in pixels from it
        band.setDotsPerMeterX(dpm);
        band.setDotsPerMeterY(dpm);
    }
    BandedImageWriter writer(format);
    if (!writer.Open(file, W, H, dpm)) return ImageError::kWriteFailed;
    const int bands = (H + rowsPerBand - 1) / rowsPerBand;
    for (int i = 0; i < bands; ++i) {
        const int b = writer.BottomUp() ? bands - 1 - i : i;
        const int top = b * rowsPerBand;
        const int rows = std::min(rowsPerBand, H - top);
        const int first = std::max(0, top - kOverlap);
        cache.collecting = steps.Collecting();
        RenderFigureToBitmap(cache, band, doc, pic.scale, pic.x0, pic.y0, true, true, rs, first);
        // The writer drops its unfinished file.
        if (cache.stopped) return ImageError::kCancelled;
        if (!writer.Write(band, top - first, rows)) return ImageError::kWriteFailed;
        // The writer drops its unfinished file.
        if (!steps.RowsDone(rows)) return ImageError::kCancelled;
    }
    return writer.Commit() ? ImageError::kNone : ImageError::kWriteFailed;
}

}  // namespace

ImageError ExportLayoutImage(PMdoc& doc, int W, int H, int bx, int by, const QString& path,
                             const RenderSettings& rs, const std::function<void(int, int)>& split,
                             CProgressWnd* progress, int bandRows) {
    const QString format = ImageFormatForPath(path);
    if (format.isEmpty()) return ImageError::kUnknownFormat;
    const DevRect e = ImageExtent(doc, rs);
    const double s = e.w > 0 ? (W - 2.0 * bx) / e.w : 1.0;
    const QSize grid = ImageTileGrid(W, H);
    const int cols = grid.width(), rows = grid.height();
    const bool many = cols * rows > 1;
    if (many && split) split(cols, rows);
    FigureRenderCache cache;
    ExportSteps steps(progress, cols * rows, int64_t{H} * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (!steps.StartFile(r * cols + c + 1)) return ImageError::kCancelled;
            const int tw = c == cols - 1 ? W - kImageTile * (cols - 1) : kImageTile;
            const int th = r == rows - 1 ? H - kImageTile * (rows - 1) : kImageTile;
            const Picture tile{tw, th, s, e.x - bx / s + c * kImageTile / s,
                               e.y - by / s + r * kImageTile / s};
            const ImageError err =
                WritePicture(doc, cache, tile, many ? TileFileName(path, c, r) : path, format, rs,
                             bandRows, steps);
            if (err != ImageError::kNone) return err;
        }
    return ImageError::kNone;
}

ImageError ExportFigureImage(PMdoc& doc, int W, int H, int bx, int by, const QString& path,
                             const RenderSettings& rs, CProgressWnd* progress, int bandRows) {
    const QString format = ImageFormatForPath(path);
    if (format.isEmpty()) return ImageError::kUnknownFormat;
    const DevRect e = ImageExtent(doc, rs);
    const double s = e.w > 0 ? (W - 2.0 * bx) / e.w : 1.0;
    FigureRenderCache cache;
    ExportSteps steps(progress, 1, H);
    if (!steps.StartFile(1)) return ImageError::kCancelled;
    return WritePicture(doc, cache, {W, H, s, e.x - bx / s, e.y - by / s}, path, format, rs,
                        bandRows, steps);
}

ImageError ExportPageImages(PMdoc& doc, const PrintPageList& pages, int W, int H,
                            const QString& path, const RenderSettings& rs, int bandRows,
                            CProgressWnd* progress) {
    const QString format = ImageFormatForPath(path);
    if (format.isEmpty()) return ImageError::kUnknownFormat;
    const CPaper& paper = doc.settings.paper;
    const double cw = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double ch = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    if (!(cw > 0) || !(ch > 0) || pages.Count() < 1) return ImageError::kNone;
    FigureRenderCache cache;  // the lines and faces are gathered once for all pages
    ExportSteps steps(progress, pages.Count(), int64_t{H} * pages.Count());
    for (int n = 1; n <= pages.Count(); ++n) {
        if (!steps.StartFile(n)) return ImageError::kCancelled;
        const PrintPage page = pages.Get(n);
        const ImageError err =
            WritePicture(doc, cache, {W, H, W / cw, page.column * cw, page.row * ch},
                         PageFileName(path, n), format, rs, bandRows, steps);
        if (err != ImageError::kNone) return err;
    }
    return ImageError::kNone;
}
