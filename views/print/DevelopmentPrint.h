#pragma once
// Printing the development page by page on any paged painter: the page's
// raster in tiles through the bitmap renderer, the texts and labels, the
// lines as vectors when they are not in the raster, alignment marks and the
// footer. The printer and its dialogs stay with the caller (views/printing);
// this part needs only the device's measures and a painter per page.
#include <functional>

#include <QImage>
#include <QString>

#include "views/output/RenderSettings.h"

class PMdoc;
class PrintPageList;
class QPainter;

// The device, in its dots: the whole paper, the printable area and its
// offset from the paper's corner.
struct PrintDeviceMetrics {
    double dpiX = 300, dpiY = 300;
    int physicalWidth = 0, physicalHeight = 0;
    int physicalOffsetX = 0, physicalOffsetY = 0;
    int horzRes = 0, vertRes = 0;
};

struct PrintOptions {
    bool lineAlpha = true;  // lines in the raster; off: sharp vector lines
    int resolutionId = 1;   // raster at 1/1, 1/2, 1/4 or 1/8 of the device
    bool registrationMarks = false;
    bool pageNumbers = true;
    bool preview = false;  // the raster then has the screen's resolution
    double screenDpiX = 96, screenDpiY = 96;
    int lineWidthId = 2;
    RenderSettings render;
};

// Questions asked before printing, by string number.
constexpr int kQuestionPaperDiffers = 203;
constexpr int kQuestionMayNotFit = 204;

// "3/6 (1行 2列)": page number, page count, row and column from 1.
QString FormatPageFooter(int number, int count, int row, int column);

class DevelopmentPrint {
  public:
    static constexpr int kTile = 512;

    DevelopmentPrint(PMdoc& doc, const PrintPageList& pages, const PrintDeviceMetrics& device,
                     const PrintOptions& options);

    // Decides the scale and the offsets, asking at most one question;
    // ask(string number) gives true for Yes.
    void Begin(const std::function<bool(int)>& ask);
    // Prints page `number` (from 1) on a painter whose origin is the top-left
    // corner of the device's printable area.
    void PrintPage(QPainter& painter, int number);

    double scale = 1.0;
    double offsetXMM = 0, offsetYMM = 0;
    // Raster pixels rendered so far (tiles times their own size).
    long long rasterPixels = 0;
    int tilesRendered = 0;

  private:
    void Footer(QPainter& painter, int number);
    void RegistrationMarks(QPainter& painter);

    PMdoc& doc_;
    const PrintPageList& pages_;
    PrintDeviceMetrics dev_;
    PrintOptions opt_;
    QImage tile_;
};
