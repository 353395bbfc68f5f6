// Peak memory and time of exporting one page as an image file: an unfolded
// model of about 10k faces on one A4 page, `width` pixels wide (default
// 33000, the height from the printable area), in the format of the file's
// extension (default png). The process does nothing else, so its peak
// resident size (ru_maxrss) is the export's plus the model's.
//
//   bench_page_images [width] [extension]
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchDevelopments.h"
#include "core/base/Paper.h"
#include "views/print/ImageExport.h"
#include "views/print/PrintPageList.h"

namespace {

long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 33000;
    const std::string ext = argc > 2 ? argv[2] : "png";
    PMdoc& doc = UnfoldedCubeSphere(10000);
    doc.UpdatePageCount(true);
    doc.pagesAcross = doc.pagesDown = 1;
    PrintPageList pages;
    pages.Build(doc, false);
    const CPaper& paper = doc.settings.paper;
    const double cw = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double ch = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const int height = static_cast<int>(width / (cw / ch));
    const long before = PeakKiB();
    const std::string path =
        "/tmp/folderon-bench-" + std::to_string(getpid()) + "-page." + ext;
    const auto t0 = std::chrono::steady_clock::now();
    const ImageError err = ExportPageImages(doc, pages, width, height,
                                            QString::fromStdString(path), RenderSettings{});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const QString written = PageFileName(QString::fromStdString(path), 1);
    const qint64 bytes = QFile(written).size();
    QFile::remove(written);
    std::printf("%s %d x %d: result %d, %.1f s, file %.1f MB, peak RSS %.0f MB (%.0f MB before "
                "the export)\n",
                ext.c_str(), width, height, static_cast<int>(err), seconds, bytes / 1e6,
                PeakKiB() / 1024.0, before / 1024.0);
    return err == ImageError::kNone ? 0 : 1;
}
