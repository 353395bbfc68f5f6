// Output of a development whose flaps crowd: a star prism unfolded at the
// automatic scale, where the long side strip shrinks the star so far that its
// 5 mm flaps (pointed spikes on sides far shorter than they are) overlap by
// the thousand. Times the flap collection with clipping (CollectFlapShapes),
// the EPS export and, with --image, one page image of 4000 x 5600 pixels;
// prints a hash of the collected segments and of the EPS file, so that two
// builds can be compared for the same output.
//
// Usage: bench_crowded_flaps [--height H] [--image] corners ...
//   (default: height 20, 1,000 2,500 5,000 and 10,000 corners).
#include <QGuiApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchModelFiles.h"
#include "bench/BenchTempFolder.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/OrphanJoin.h"
#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "io/LoaderOBJ.h"
#include "tests/support/ModelBuilders.h"
#include "views/export/ExporterEPS.h"
#include "views/print/ImageExport.h"
#include "views/print/PrintPageList.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// FNV-1a over bytes.
uint64_t Hash(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t HashSegments(const std::vector<OutputSegment>& list, const DevFigure& fig) {
    uint64_t h = Hash(nullptr, 0);
    for (const OutputSegment& s : list) {
        // The part by its place, not its address.
        size_t part = 0;
        while (part < fig.parts.size() && fig.parts[part].get() != s.part) ++part;
        const double xy[4] = {s.x1, s.y1, s.x2, s.y2};
        h = Hash(xy, sizeof xy, h);
        h = Hash(&part, sizeof part, h);
        const int fields[7] = {s.lineType, s.flapSide, s.r, s.g, s.b, static_cast<int>(s.lineKind),
                               s.mark};
        h = Hash(fields, sizeof fields, h);
    }
    return h;
}

int RunOne(int n, int height, bool image) {
    const BenchTempFolder folder;
    const std::string obj = folder.File("star.obj");
    WritePrismObj(obj, n, true, height);
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = obj;
    if (LoadOBJ(obj, doc.get()) != 0) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    doc->CleanUpModel(true);
    doc->PrepareModel();
    JoinAdjacentOrphanEdges(doc->model.get(), false);
    builders::PrepareForUnfold(*doc);
    {
        CUnfolder unfolder;
        std::unique_ptr<DevFigure> fig = unfolder.Unfold(doc->model.get());
        if (!fig) {
            std::fprintf(stderr, "no development\n");
            return 1;
        }
        doc->SetDevelopment(std::move(fig));
    }
    DevFigure& fig = *doc->development;
    fig.UpdateExtent(true);

    auto t0 = Clock::now();
    std::vector<OutputSegment> list;
    CollectFlapShapes(fig, list, true);
    const double collect = Since(t0);
    size_t flapPieces = 0;
    for (const OutputSegment& s : list) flapPieces += s.flapSide;

    const std::string eps = folder.File("star.eps");
    t0 = Clock::now();
    const int rc = ExportEPS(eps, *doc, EpsOptions{});
    const double epsTime = Since(t0);
    std::ifstream in(eps, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::printf("star prism %d corners, height %d, scale %.5f: %zu segments (%zu flap pieces) "
                "%016llx\n  collection %.3f s, EPS %.3f s (%s, %zu bytes %016llx)\n",
                n, height, fig.scale, list.size(), flapPieces,
                static_cast<unsigned long long>(HashSegments(list, fig)), collect, epsTime,
                rc == 0 ? "written" : "failed", bytes.size(),
                static_cast<unsigned long long>(Hash(bytes.data(), bytes.size())));
    if (image) {
        doc->UpdatePageCount(true);
        doc->pagesAcross = doc->pagesDown = 1;
        PrintPageList pages;
        pages.Build(*doc, false);
        const std::string png = folder.File("page.png");
        t0 = Clock::now();
        const ImageError err = ExportPageImages(*doc, pages, 4000, 5600,
                                                QString::fromStdString(png), RenderSettings{});
        std::printf("  page image 4000 x 5600 %.3f s (result %d)\n", Since(t0),
                    static_cast<int>(err));
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    int height = 20;
    bool image = false;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc)
            height = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--image") == 0)
            image = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {1000, 2500, 5000, 10000};
    int rc = 0;
    for (int n : sizes) rc |= RunOne(n, height, image);
    return rc;
}
