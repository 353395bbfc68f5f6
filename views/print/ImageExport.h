#pragma once
// The development as raster pictures: the size proposal, the clipboard
// picture, the figure image (split into 5000-pixel tiles when large), one
// image per printed page, and the bitmap for texture editing, in BMP, JPEG,
// PNG or TIFF by the file's extension.
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/figure/DevFigure.h"
#include "views/output/RenderSettings.h"

class CProgressWnd;
class PMdoc;
class PrintPageList;

struct BitmapSizeProposal {
    int width = 0, height = 0;  // borders included
    int dpi = 72;
    double ratio = 1.0;  // width / height of the reference extent
};

// The figure's extent as the pictures use it: the element bounds, grown by
// the overflow band when faces are painted beyond the cut edges. The stored
// extent of the figure is left as it is.
DevRect ImageExtent(PMdoc& doc, const RenderSettings& rs);

// The proposed pixel size of a picture of extW x extH millimetres at 72 dpi,
// brought within `largest` pixels per side (with the borders).
BitmapSizeProposal ProposeBitmapSize(double extW, double extH, int largest, int borderX,
                                     int borderY);

// "BMP", "JPEG", "PNG" or "TIFF" for the path's extension (any case; .jpg and
// .jpeg, .tif and .tiff alike); empty for any other.
QString ImageFormatForPath(const QString& path);

// The failures of the image exports: message 270 with this code. kTooLarge:
// the format cannot hold a picture of that size (message 271 says so);
// kCancelled: the user stopped the export, nothing to say.
enum class ImageError {
    kNone = 0,
    kOutOfMemory = 3,
    kWriteFailed = 7,
    kUnknownFormat = 2,
    kCancelled = 9,
    kTooLarge = 11
};

// Message 271 for a picture too large for the path's file type: the type,
// its limit and the types that hold it. Empty when the type holds w x h.
std::string TooLargeMessage(const QString& path, int w, int h);

// Exports of at least this many pixels in all take long enough (about half
// a second and more) to show the progress window.
constexpr int64_t kProgressPixels = int64_t{1} << 24;
// The progress window (modal, with Cancel) for an export of `pixels` pixels
// in all; null for a quick one.
std::unique_ptr<CProgressWnd> ImageExportProgress(int64_t pixels);

// Saves the whole picture; a regular file is replaced only when written whole.
ImageError SaveImage(const QImage& image, const QString& path);

// An RGB picture of w x h, or a null image when it cannot be allocated.
QImage AllocateBitmap(int w, int h);

// The whole figure at (W - 2 bx) / figure width pixels per mm with bx, by
// pixels of border; null when the picture cannot be allocated.
QImage RenderFigureImage(PMdoc& doc, int W, int H, int bx, int by, const RenderSettings& rs);

// The largest side of a clipboard picture.
constexpr int kClipboardLargest = 4096;
// The clipboard picture: the whole figure with 5-pixel borders, at most
// 4096 pixels per side.
QImage RenderClipboardImage(PMdoc& doc, int W, int H, const RenderSettings& rs);

constexpr int kImageTile = 5000;
// The columns and rows of 5000-pixel tiles of a W x H figure image.
QSize ImageTileGrid(int W, int H);
// File names of a split figure image: "name_(cc_rr).ext".
QString TileFileName(const QString& path, int column, int row);
// "name_001.ext" for the per-page images.
QString PageFileName(const QString& path, int number);

// The file exports below draw and write each picture `bandRows` rows at a
// time (0: as many as about 64 MB of picture hold), so that a picture far
// larger than memory can be exported; a size the format cannot hold is
// refused (kTooLarge) before any file is opened. With a progress window,
// each band is a step, and so is each batch of the line collection before the
// first band; its Cancel stops the export (kCancelled): the file
// being written is dropped, the files written before stay. Each stops at the
// first failure.

// The figure image of W x H pixels (border bx, by around the figure) in tiles
// of 5000 pixels; before rendering, split(columns, rows) is called when there
// is more than one tile.
ImageError ExportLayoutImage(PMdoc& doc, int W, int H, int bx, int by, const QString& path,
                             const RenderSettings& rs,
                             const std::function<void(int, int)>& split = {},
                             CProgressWnd* progress = nullptr, int bandRows = 0);

// The whole figure as one W x H file with bx, by pixels of border (the
// bitmap for texture editing).
ImageError ExportFigureImage(PMdoc& doc, int W, int H, int bx, int by, const QString& path,
                             const RenderSettings& rs, CProgressWnd* progress = nullptr,
                             int bandRows = 0);

// One W x H image per page of the list, named with "_%03d".
ImageError ExportPageImages(PMdoc& doc, const PrintPageList& pages, int W, int H,
                            const QString& path, const RenderSettings& rs, int bandRows = 0,
                            CProgressWnd* progress = nullptr);
