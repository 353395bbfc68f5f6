/*
 * Runs a print job from the printer's settings to the finished pages. The device measures go into
 * a DevelopmentPrint, whose Begin comes before any page, and one painter then serves the whole
 * page range. The result stays at zero when there is nothing to print or the painter cannot start.
 */
#include "views/printing/PrintDevelopment.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "views/print/PrintPageList.h"

PrintDeviceMetrics MetricsOf(QPrinter& printer) {
    PrintDeviceMetrics m;
    m.dpiX = printer.logicalDpiX();
    m.dpiY = printer.logicalDpiY();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    m.physicalWidth = static_cast<int>(paper.width());
    m.physicalHeight = static_cast<int>(paper.height());
    // Offsets are taken relative to the paper's corner, and fractions of a pixel are cut off.
    m.physicalOffsetX = static_cast<int>(page.x() - paper.x());
    m.physicalOffsetY = static_cast<int>(page.y() - paper.y());
    m.horzRes = static_cast<int>(page.width());
    m.vertRes = static_cast<int>(page.height());
    return m;
}

PrintRunResult PrintDevelopment(QPrinter& printer, PMdoc& doc, const PrintPageList& pages,
                                const PrintOptions& options, const std::function<bool(int)>& ask) {
    PrintRunResult result;
    const int count = pages.Count();
    if (count == 0) return result;
    // The painter's origin is the printable area's corner, as the loop wants.
    printer.setFullPage(false);
    DevelopmentPrint print(doc, pages, MetricsOf(printer), options);
    print.Begin(ask);
    int from = 1, to = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        // A last page of 0 means up to the end. With 5 pages, a range of 3 to 9 prints 3 to 5,
        // while 7 to 9 prints nothing.
        to = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    }
    if (from > to) return result;
    QPainter painter;
    if (!painter.begin(&printer)) return result;
    for (int n = from; n <= to; ++n) {
        // Starting the painter already opens the first sheet, so a new one is needed only between
        // pages.
        if (n > from) printer.newPage();
        print.PrintPage(painter, n);
        ++result.pagesPrinted;
    }
    painter.end();
    result.rasterPixels = print.rasterPixels;
    return result;
}
