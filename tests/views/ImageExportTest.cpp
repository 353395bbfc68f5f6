// Raster pictures of the development: the size proposal, formats by
// extension, the split figure image, page images, the clipboard picture,
// the stored extent, failures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/base/Paper.h"
#include "core/base/ProgressWnd.h"
#include "platform/Strings.h"
#include "tests/core/PartFixtures.h"
#include "tests/support/FakeProgress.h"
#include "tests/support/RunTempFolder.h"
#include "views/output/OutputLines.h"
#include "views/output/RenderFigure.h"
#include "views/print/BandedImageWriter.h"
#include "views/print/ImageExport.h"
#include "views/print/PrintPageList.h"

namespace {

QString TempPath(const std::string& name) {
    const auto dir = testsupport::RunTempFolder() / "images";
    std::filesystem::create_directories(dir);
    return QString::fromStdString((dir / name).string());
}

struct Figure {
    partfix::World w;
    Figure() {
        w.model().defaultMaterial.SetColor(0.8f, 0.2f, 0.2f);
        partfix::AddSquarePart(w, 10, 10, 100);
        partfix::AddSquarePart(w, 200, 10, 50);
    }
};

// Square pages of `side` mm without margins, `across` of them in a row; the
// list of all of them.
PrintPageList SquarePages(PMdoc& doc, double side, int across = 1) {
    CPaper& p = doc.settings.paper;
    p.iPageType = CPaper::kCustomPaper;
    p.dCustomWidth = p.dCustomHeight = side;
    p.dPageMarginSide = p.dPageMarginTop = 0;
    doc.pagesAcross = across;
    doc.pagesDown = 1;
    PrintPageList pages;
    pages.Build(doc, false);
    return pages;
}

TEST(ImageExport, FormatsByExtension) {
    const struct {
        const char* path;
        const char* format;
    } cases[] = {{"a.bmp", "BMP"},   {"a.JPG", "JPEG"}, {"a.jpeg", "JPEG"}, {"a.png", "PNG"},
                 {"a.tif", "TIFF"},  {"a.TIFF", "TIFF"}, {"a.gif", ""},     {"a", ""}};
    for (const auto& c : cases) EXPECT_EQ(ImageFormatForPath(c.path), c.format) << c.path;

    Figure f;
    const QImage img = RenderFigureImage(f.w.doc, 200, 100, 5, 5, RenderSettings{});
    ASSERT_FALSE(img.isNull());
    for (const char* name : {"f.bmp", "f.jpg", "f.jpeg", "f.png", "f.tif", "f.tiff"}) {
        const QString path = TempPath(name);
        ASSERT_EQ(SaveImage(img, path), ImageError::kNone) << name;
        QImageReader reader(path);
        EXPECT_EQ(reader.size(), QSize(200, 100)) << name;
        EXPECT_EQ(reader.format().toUpper(), ImageFormatForPath(path).toLatin1()) << name;
    }
    EXPECT_EQ(SaveImage(img, TempPath("f.gif")), ImageError::kUnknownFormat);
    EXPECT_EQ(SaveImage(img, "/nonexistent-dir/f.png"), ImageError::kWriteFailed);
}

TEST(ImageExport, LargeFigureImageIsSplitInto5000PixelTiles) {
    Figure f;
    const QString path = TempPath("big.jpg");
    int cols = 0, rows = 0;
    ASSERT_EQ(ExportLayoutImage(f.w.doc, 12000, 7000, 5, 5, path, RenderSettings{},
                                [&](int c, int r) { cols = c, rows = r; }),
              ImageError::kNone);
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(QFile::exists(path));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const QString name = TileFileName(path, c, r);
            EXPECT_TRUE(name.endsWith(QString("big_(0%1_0%2).jpg").arg(c).arg(r))) << name.toStdString();
            QImageReader reader(name);
            EXPECT_EQ(reader.size(), QSize(c == 2 ? 2000 : 5000, r == 1 ? 2000 : 5000))
                << name.toStdString();
        }
    // One tile: no suffix.
    const QString one = TempPath("one.png");
    ASSERT_EQ(ExportLayoutImage(f.w.doc, 300, 120, 5, 5, one, RenderSettings{}), ImageError::kNone);
    EXPECT_EQ(QImageReader(one).size(), QSize(300, 120));
}

TEST(ImageExport, PageImagesFollowThePageList) {
    Figure f;
    CPaper& p = f.w.doc.settings.paper;
    p.iPageType = CPaper::kCustomPaper;
    p.dCustomWidth = p.dCustomHeight = 100;
    p.dPageMarginSide = p.dPageMarginTop = 0;
    f.w.doc.pagesAcross = 3;
    f.w.doc.pagesDown = 1;
    PrintPageList pages;
    pages.Build(f.w.doc, true);  // pages 1 and 3 of the row (the second is blank)
    ASSERT_EQ(pages.Count(), 3);  // the first square reaches x = 110
    const QString path = TempPath("page.png");
    ASSERT_EQ(ExportPageImages(f.w.doc, pages, 100, 100, path, RenderSettings{}), ImageError::kNone);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(QImageReader(PageFileName(path, n)).size(), QSize(100, 100)) << n;
    EXPECT_TRUE(PageFileName(path, 2).endsWith("page_002.png"));
}

// The largest difference of any channel of any pixel.
int MaxDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// Page images drawn and written in bands read back, in every format, as the
// pixels and resolution of the whole page saved at once. Where a seam cuts a
// slanting anti-aliased line, its edge pixels may differ by one level (the
// rasteriser steps along it from where the device cuts it); the lossy format
// is compared on a figure without such lines.
TEST(ImageExport, PageImagesInBandsAreTheWholePages) {
    struct Case {
        const char* ext;
        bool slanting;  // random parts with edge numbers
        int tolerance;
    } cases[] = {{"png", false, 0}, {"bmp", false, 0}, {"tif", false, 0}, {"jpg", false, 0},
                 {"png", true, 1},  {"bmp", true, 1},  {"tif", true, 1}};
    for (const Case& c : cases) {
        Figure f;
        if (c.slanting) {
            std::mt19937 rng(3);
            partfix::AddRandomParts(f.w, rng, 12);
            f.w.doc.settings.bDrawNumber = 1;
            f.w.doc.settings.iEdgeNumberFontSize = 8;
            for (const auto& part : f.w.fig().parts)
                for (ModelFace* face : part->faces)
                    for (auto& corner : face->corners)
                        if (corner->edge) corner->edge->workInt = static_cast<int>(rng() % 300);
        }
        auto text = std::make_unique<TKstring>();
        text->size = 30;
        text->lines = {"page"};
        text->bounds = {20, 60, 60, 15};
        f.w.fig().texts.push_back(std::move(text));
        CPaper& p = f.w.doc.settings.paper;
        p.iPageType = CPaper::kCustomPaper;
        p.dCustomWidth = p.dCustomHeight = 100;
        p.dPageMarginSide = 3;
        p.dPageMarginTop = 7;
        f.w.doc.pagesAcross = 3;
        f.w.doc.pagesDown = 1;
        PrintPageList pages;
        pages.Build(f.w.doc, false);
        ASSERT_EQ(pages.Count(), 3);
        const int W = 157, H = 143;
        const double cw = 100 - 2 * 3, ch = 100 - 2 * 7, s = W / cw;
        for (int bandRows : {1, 10, 0}) {
            const QString path = TempPath(std::string("band") + std::to_string(bandRows) +
                                          (c.slanting ? "s." : ".") + c.ext);
            SCOPED_TRACE(path.toStdString());
            ASSERT_EQ(ExportPageImages(f.w.doc, pages, W, H, path, RenderSettings{}, bandRows),
                      ImageError::kNone);
            for (int n = 1; n <= pages.Count(); ++n) {
                QImage whole(W, H, QImage::Format_RGB32);
                const int dpm = static_cast<int>(std::lround(s * 1000));
                whole.setDotsPerMeterX(dpm);
                whole.setDotsPerMeterY(dpm);
                FigureRenderCache cache;
                const PrintPage page = pages.Get(n);
                RenderFigureToBitmap(cache, whole, f.w.doc, s, page.column * cw, page.row * ch,
                                     true, true, RenderSettings{});
                const QString wholePath = TempPath(std::string("whole.") + c.ext);
                ASSERT_EQ(SaveImage(whole, wholePath), ImageError::kNone);
                const QImage want =
                    QImageReader(wholePath).read().convertToFormat(QImage::Format_RGB32);
                const QImage got = QImageReader(PageFileName(path, n))
                                       .read()
                                       .convertToFormat(QImage::Format_RGB32);
                ASSERT_EQ(got.size(), QSize(W, H)) << n;
                EXPECT_LE(MaxDifference(got, want), c.tolerance) << "page " << n;
                EXPECT_EQ(got.dotsPerMeterX(), want.dotsPerMeterX()) << n;
                EXPECT_EQ(got.dotsPerMeterY(), want.dotsPerMeterY()) << n;
            }
        }
    }
}

// Sizes a format cannot hold (BMP files of more than 4 GiB, JPEG sides
// beyond 65500 pixels) are refused before anything is drawn or written, and
// the refusal says why in words; TIFF takes every size.
TEST(ImageExport, PageSizesTheFormatCannotHoldAreRefusedFirst) {
    Figure f;
    const PrintPageList pages = SquarePages(f.w.doc, 100);
    ASSERT_GE(pages.Count(), 1);
    const struct {
        const char* name;
        int w, h;
        const char* message;  // message 271's words; empty: the type holds it
    } refused[] = {
        {"r.jpg", 65501, 10,
         "この大きさの画像はJPEGファイルには保存できません（65500 x 65500まで）。\n"
         "PNGかTIFFのファイルを選んでください。"},
        {"r.jpeg", 10, 65501,
         "この大きさの画像はJPEGファイルには保存できません（65500 x 65500まで）。\n"
         "PNGかTIFFのファイルを選んでください。"},
        {"r.bmp", 50000, 30000,
         "この大きさの画像はBMPファイルには保存できません（4GBまで）。\n"
         "PNGかJPEGのファイルを選んでください。"},
    };
    for (const auto& c : refused) {
        const QString path = TempPath(c.name);
        EXPECT_EQ(TooLargeMessage(path, c.w, c.h), c.message) << c.name;
        EXPECT_EQ(ExportPageImages(f.w.doc, pages, c.w, c.h, path, RenderSettings{}),
                  ImageError::kTooLarge)
            << c.name;
        EXPECT_FALSE(QFile::exists(PageFileName(path, 1))) << c.name;
    }
    for (const char* held : {"h.tif", "h.png", "h.gif"})
        EXPECT_EQ(TooLargeMessage(TempPath(held), 50000, 50000), "") << held;
    EXPECT_EQ(TooLargeMessage(TempPath("h.bmp"), 20000, 20000), "");
    // The limits themselves: 54 bytes of header and rows of 65536 bytes.
    const struct {
        const char* format;
        int w, h;
        bool fits;
    } limits[] = {{"BMP", 21845, 65535, true},   {"BMP", 21845, 65536, false},
                  {"JPEG", 65500, 65500, true},  {"JPEG", 65500, 65501, false},
                  {"TIFF", 21845, 65000, true},  {"TIFF", 50000, 50000, true},
                  {"PNG", 50000, 50000, true}};
    for (const auto& c : limits)
        EXPECT_EQ(BandedImageWriter::Fits(c.format, c.w, c.h), c.fits)
            << c.format << " " << c.w << "x" << c.h;
}

// TIFF pages are Deflate-compressed; a picture whose pixels could pass the
// 4 GiB that classic TIFF addresses starts as BigTIFF, any other as classic
// TIFF, which every reader takes.
TEST(ImageExport, TiffIsCompressedAndBigOnlyPastFourGiB) {
    Figure f;
    const PrintPageList pages = SquarePages(f.w.doc, 100);
    const QString path = TempPath("deflate.tif");
    ASSERT_EQ(ExportPageImages(f.w.doc, pages, 1000, 1000, path, RenderSettings{}),
              ImageError::kNone);
    const QString written = PageFileName(path, 1);
    TIFF* tif = TIFFOpen(written.toLocal8Bit().constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_FALSE(TIFFIsBigTIFF(tif));
    TIFFClose(tif);
    EXPECT_LT(QFile(written).size(), 1000 * 1000 * 3 / 10);  // mostly white

    // Only the start of each file: the pictures themselves would take minutes.
    const struct {
        int w, h;
        char version;  // 42 classic, 43 BigTIFF
    } cases[] = {{20000, 20000, 42}, {50000, 30000, 43}, {50000, 50000, 43}};
    for (const auto& c : cases) {
        QBuffer device;
        device.open(QIODevice::ReadWrite);
        BandedImageWriter writer("TIFF");
        ASSERT_TRUE(writer.Open(device, c.w, c.h, 11811)) << c.w << "x" << c.h;
        EXPECT_EQ(device.data().left(3), QByteArray("II") + c.version) << c.w << "x" << c.h;
    }
}

// libpng's adaptive filters: a page comes within a few percent of the size
// Qt's own writer gives the whole page (a single fixed filter is some 10%
// larger).
TEST(ImageExport, PngPagesAreAboutAsSmallAsQtsOwn) {
    Figure f;
    std::mt19937 rng(5);
    partfix::AddRandomParts(f.w, rng, 40);
    const PrintPageList pages = SquarePages(f.w.doc, 300);
    const int W = 1500;
    const QString path = TempPath("small.png");
    ASSERT_EQ(ExportPageImages(f.w.doc, pages, W, W, path, RenderSettings{}), ImageError::kNone);
    const QImage page(PageFileName(path, 1));
    ASSERT_FALSE(page.isNull());
    const QString qts = TempPath("small-qt.png");
    ASSERT_EQ(SaveImage(page.convertToFormat(QImage::Format_RGB32), qts), ImageError::kNone);
    EXPECT_LE(QFile(PageFileName(path, 1)).size(), QFile(qts).size() * 103 / 100);
}

// Cancel in the progress window stops the export at the band it is on: the
// file being written never appears (nor any temporary file), the files
// written before stay.
TEST(ImageExport, CancelStopsTheExportAndDropsTheFileBeingWritten) {
    const struct {
        const char* name;
        int cancelAt;  // pump: one at the start of each file, one after each band
        int files;
        std::function<ImageError(PMdoc&, const QString&, CProgressWnd*)> run;
        QStringList kept;
    } cases[] = {
        {"pages.png", 6, 3,  // page 1: pumps 1-4; page 2: 5 and its first band
         [](PMdoc& doc, const QString& path, CProgressWnd* progress) {
             const PrintPageList pages = SquarePages(doc, 100, 3);
             return ExportPageImages(doc, pages, 157, 143, path, RenderSettings{}, 50, progress);
         },
         {"pages_001.png"}},
        {"tiles.tif", 13, 2,  // tile (00_00): pumps 1-11; tile (01_00): 12 and a band
         [](PMdoc& doc, const QString& path, CProgressWnd* progress) {
             return ExportLayoutImage(doc, 5100, 100, 5, 5, path, RenderSettings{}, {}, progress,
                                      10);
         },
         {"tiles_(00_00).tif"}},
        {"figure.bmp", 5, 1,
         [](PMdoc& doc, const QString& path, CProgressWnd* progress) {
             return ExportFigureImage(doc, 200, 100, 0, 0, path, RenderSettings{}, progress, 10);
         },
         {}},
        {"figure.jpg", 3, 1,
         [](PMdoc& doc, const QString& path, CProgressWnd* progress) {
             return ExportFigureImage(doc, 200, 100, 0, 0, path, RenderSettings{}, progress, 10);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = testsupport::RunTempFolder() / "images-cancel" / c.name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const QString path = QString::fromStdString((dir / c.name).string());
        fakes::ProgressGuard guard;
        guard.factory.CancelAtPump(c.cancelAt);
        Figure f;
        ImageError err;
        {
            const std::unique_ptr<CProgressWnd> progress = ImageExportProgress(kProgressPixels);
            ASSERT_NE(progress, nullptr);
            err = c.run(f.w.doc, path, progress.get());
        }
        EXPECT_EQ(err, ImageError::kCancelled);
        const QDir folder(QString::fromStdString(dir.string()));
        EXPECT_EQ(folder.entryList(QDir::Files), c.kept);
        for (const QString& kept : c.kept)
            EXPECT_FALSE(QImage(folder.filePath(kept)).isNull()) << kept.toStdString();
        const fakes::ProgressRecord& rec = guard.factory.last();
        EXPECT_EQ(rec.title, platform::LoadStr(272));
        ASSERT_FALSE(rec.messages.empty());
        char first[128];
        std::snprintf(first, sizeof first, platform::LoadStr(273).c_str(), 1, c.files);
        EXPECT_EQ(rec.messages.front(), first);
        EXPECT_TRUE(std::is_sorted(rec.positions.begin(), rec.positions.end()));
        EXPECT_TRUE(guard.factory.mainWindowEnabled);
    }
    // Below the size that takes a moment, no window.
    EXPECT_EQ(ImageExportProgress(kProgressPixels - 1), nullptr);
}

// Flaps that crowd (spikes on a star far smaller than they are) take a while
// to collect, before the first band: the window answers meanwhile, and its
// Cancel stops the export there, leaving an old file of that name as it was.
TEST(ImageExport, CancelWhileTheLinesAreCollectedStopsTheExport) {
    const auto dir = testsupport::RunTempFolder() / "images-cancel-crowded";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const QString path = QString::fromStdString((dir / "crowded.png").string());
    const QString page = PageFileName(path, 1);
    {
        QFile old(page);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    partfix::World w;
    std::mt19937 rng(1);
    partfix::FlapEveryOutlineSide(*partfix::AddStarPart(w, rng, 900, 2, 25, 25), 5);
    ClassifyPartEdgeLines(w.fig());
    const PrintPageList pages = SquarePages(w.doc, 50);
    auto run = [&](int cancelAt) {
        fakes::ProgressGuard guard;
        if (cancelAt) guard.factory.CancelAtPump(cancelAt);
        ImageError err;
        {
            const std::unique_ptr<CProgressWnd> progress = ImageExportProgress(kProgressPixels);
            err = ExportPageImages(w.doc, pages, 100, 100, path, RenderSettings{}, 50,
                                   progress.get());
        }
        return std::make_pair(err, guard.factory.last());
    };
    // Pump 1 starts the page, pump 2 comes from the collection, before the
    // first of the two bands (which would have moved the bar half way).
    const auto [err, rec] = run(2);
    EXPECT_EQ(err, ImageError::kCancelled);
    ASSERT_FALSE(rec.positions.empty());
    EXPECT_GT(rec.positions.back(), rec.positions.front());
    EXPECT_LT(rec.positions.back(), rec.upper / 2);
    QFile old(page);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(QString::fromStdString(dir.string())).entryList(QDir::Files),
              QStringList{"crowded_001.png"});
    // Not cancelled, the same export writes the page.
    EXPECT_EQ(run(0).first, ImageError::kNone);
    EXPECT_FALSE(QImage(page).isNull());
}

TEST(ImageExport, SizeProposalKeepsWithinTheLargestSide) {
    // 2000 x 1000 mm at 72 dpi would be 5669 x 2834 pixels.
    const BitmapSizeProposal p = ProposeBitmapSize(2000, 1000, kClipboardLargest, 5, 5);
    EXPECT_EQ(p.width, 4096);
    EXPECT_EQ(p.height, 4086 / 2 + 10);
    EXPECT_EQ(p.dpi, 52);
    const BitmapSizeProposal tall = ProposeBitmapSize(100, 3000, kClipboardLargest, 5, 5);
    EXPECT_LE(tall.width, 4096);
    EXPECT_EQ(tall.height, 4096);
    const BitmapSizeProposal small = ProposeBitmapSize(254, 127, 50000, 0, 0);
    EXPECT_EQ(small.width, 720);
    EXPECT_EQ(small.height, 360);
    EXPECT_EQ(small.dpi, 72);
}

TEST(ImageExport, ClipboardPictureIsAtMost4096PerSide) {
    Figure f;
    const QImage img = RenderClipboardImage(f.w.doc, 9000, 5000, RenderSettings{});
    EXPECT_LE(img.width(), 4096);
    EXPECT_LE(img.height(), 4096);
    EXPECT_FALSE(img.isNull());
}

TEST(ImageExport, OverflowBandLeavesTheStoredExtent) {
    Figure f;
    RenderSettings rs;
    rs.overflowPaint = true;
    rs.virtualFlapHeightMM = 3;
    f.w.fig().UpdateExtent(true);
    const DevRect before = f.w.fig().extent;
    const DevRect e = ImageExtent(f.w.doc, rs);
    EXPECT_DOUBLE_EQ(e.x, before.x - 3);
    EXPECT_DOUBLE_EQ(e.w, before.w + 6);
    ImageExtent(f.w.doc, rs);
    EXPECT_DOUBLE_EQ(f.w.fig().extent.x, before.x);
    EXPECT_DOUBLE_EQ(f.w.fig().extent.w, before.w);
}

TEST(ImageExport, FailedWriteKeepsTheOldFile) {
    Figure f;
    const auto dir = testsupport::RunTempFolder() / "images-ro";
    std::filesystem::create_directories(dir);
    const auto old = dir / "keep.png";
    {
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::blue);
        ASSERT_TRUE(small.save(QString::fromStdString(old.string())));
    }
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool canWrite = access(dir.c_str(), W_OK) == 0;  // root ignores the mode
    const ImageError err = ExportLayoutImage(f.w.doc, 50, 50, 0, 0,
                                             QString::fromStdString(old.string()), RenderSettings{});
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    if (canWrite) GTEST_SKIP() << "the directory stays writable for this user";
    EXPECT_EQ(err, ImageError::kWriteFailed);
    EXPECT_EQ(QImageReader(QString::fromStdString(old.string())).size(), QSize(4, 4));
}

}  // namespace

TEST(ImageExport, FilesCarryTheResolutionTheyWereDrawnAt) {
    Figure f;
    CPaper& p = f.w.doc.settings.paper;
    p.iPageType = CPaper::kCustomPaper;
    p.dCustomWidth = p.dCustomHeight = 127;  // five inches
    p.dPageMarginSide = p.dPageMarginTop = 0;
    f.w.doc.pagesAcross = 2;
    f.w.doc.pagesDown = 1;
    PrintPageList pages;
    pages.Build(f.w.doc, true);
    ASSERT_GE(pages.Count(), 1);
    const DevRect e = ImageExtent(f.w.doc, RenderSettings{});
    struct Case {
        const char* name;
        int dpi;
        bool perPage;
    } cases[] = {{"p300.png", 300, true},
                 {"p150.bmp", 150, true},
                 {"p200.tif", 200, true},  // strips of 21 rows
                 {"p20.tif", 20, true},    // one strip
                 {"p100.jpg", 100, true},
                 {"l300.png", 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TempPath(c.name);
        QString written = path;
        if (c.perPage) {
            const int w = c.dpi * 5;
            ASSERT_EQ(ExportPageImages(f.w.doc, pages, w, w, path, RenderSettings{}),
                      ImageError::kNone);
            written = PageFileName(path, 1);
        } else {
            const int w = static_cast<int>(e.w / 25.4 * c.dpi) + 10;
            ASSERT_EQ(ExportLayoutImage(f.w.doc, w, 200, 5, 5, path, RenderSettings{}),
                      ImageError::kNone);
        }
        const QImage img = QImageReader(written).read();
        ASSERT_FALSE(img.isNull());
        EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, c.dpi, 0.6);
        EXPECT_NEAR(img.dotsPerMeterY() * 0.0254, c.dpi, 0.6);
    }
}
