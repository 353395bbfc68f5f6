// Printing an unfolded model of about 10k faces to PDF at 300 dpi through
// QPrinter: time and file size per page, and the raster pixels rendered per
// page against the raster's own size, at full and at half raster resolution
// (four times the tiles at full resolution should cost about four times the
// pixels and the time, no more).
#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "tests/support/ModelBuilders.h"
#include "views/print/DevelopmentPrint.h"
#include "views/print/PrintPageList.h"
#include "views/printing/PrintDevelopment.h"


int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    auto doc = builders::MakeCubeSphere(builders::CubeSphereSideFor(10000), 60.0);
    builders::Unfold(*doc);
    doc->model->defaultMaterial.SetColor(0.4f, 0.7f, 0.5f);
    // Unfolding fits the development to one page; twice the size lays it
    // over a 2 x 2 grid of A4 pages.
    doc->development->SetScale(doc->development->scale * 2.0, true);
    doc->UpdatePageCount(true);
    PrintPageList pages;
    pages.Build(*doc, false);  // every page of the grid
    std::printf("faces %zu, grid %d x %d, pages with content %d\n",
                static_cast<size_t>(doc->model->GetFaceCount(false)), doc->pagesAcross, doc->pagesDown, pages.Count());

    for (int res : {1, 0}) {
        const std::string pdf = "/tmp/folderon-bench-print-" + std::to_string(getpid()) + "-" + std::to_string(res) + ".pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(300);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        PrintOptions opt;
        opt.resolutionId = res;
        const auto t0 = std::chrono::steady_clock::now();
        const PrintRunResult r = PrintDevelopment(printer, *doc, pages, opt, [](int) { return false; });
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double size = QFileInfo(QString::fromStdString(pdf)).size();
        const int n = std::max(1, r.pagesPrinted);
        // The raster of one page: 180 x 267 mm at 300 dpi, divided by 2^res.
        const double wb = static_cast<int>(180 / 25.4 * 300) >> res;
        const double hb = static_cast<int>(267.0 * (static_cast<int>(180 / 25.4 * 300)) / 180) >> res;
        std::printf("raster 1/%d: %d pages, %.3f s/page, %.0f KB/page, raster pixels/page %.0f "
                    "(page raster %.0f x %.0f = %.0f)\n",
                    1 << res, r.pagesPrinted, s / n, size / n / 1024, double(r.rasterPixels) / n, wb,
                    hb, wb * hb);
        if (std::getenv("FOLDERON_BENCH_KEEP")) std::printf("kept %s\n", pdf.c_str());
        else unlink(pdf.c_str());
    }
    return 0;
}
