// Printing the development: to PDF through QPrinter at 300 dpi (pages,
// footers, no seams between raster tiles, blank pages skipped), the paper
// questions, and the tile walk.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "tests/core/PartFixtures.h"
#include "tests/views/OutputFixtures.h"
#include "tests/support/RunTempFolder.h"
#include "views/print/DevelopmentPrint.h"
#include "views/print/PrintPageList.h"
#include "views/printing/PrintDevelopment.h"

namespace {

using outfix::Count;

// A4 with 15 mm margins (content 180 x 267 mm), filled squares on the given
// pages of a row of `across` pages.
struct Row {
    partfix::World w;
    Row(int across, const std::vector<int>& filled) {
        w.doc.pagesAcross = across;
        w.doc.pagesDown = 1;
        w.model().defaultMaterial.SetColor(0.2f, 0.6f, 0.3f);
        for (int page : filled) partfix::AddSquarePart(w, 180.0 * page + 10, 20, 160);
        ClassifyPartEdgeLines(w.fig());
    }
};

std::string PrintToPdf(PMdoc& doc, const std::string& name, bool skipBlank = true,
                       const PrintOptions& opt = {}) {
    const auto dir = testsupport::RunTempFolder() / "print";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    PrintPageList pages;
    pages.Build(doc, skipBlank);
    std::vector<int> asked;
    const PrintRunResult r =
        PrintDevelopment(printer, doc, pages, opt, [&](int id) { asked.push_back(id); return true; });
    EXPECT_TRUE(asked.empty());  // A4 on A4: no question
    EXPECT_EQ(r.pagesPrinted, pages.Count());
    return path;
}

int PdfPages(const std::string& pdf) {
    const auto r = outfix::Run("pdfinfo '" + pdf + "'");
    const size_t at = r.output.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.output.substr(at + 6));
}

TEST(Print, ThreePagesWithFooters) {
    Row row(3, {0, 1, 2});
    const std::string pdf = PrintToPdf(row.w.doc, "three.pdf");
    EXPECT_EQ(PdfPages(pdf), 3);
    const auto text = outfix::Run("pdftotext -enc UTF-8 '" + pdf + "' -").output;
    EXPECT_EQ(Count(text, "1/3 (1行 1列)"), 1u) << text;
    EXPECT_EQ(Count(text, "2/3 (1行 2列)"), 1u) << text;
    EXPECT_EQ(Count(text, "3/3 (1行 3列)"), 1u) << text;
}

TEST(Print, BlankMiddlePageIsSkipped) {
    Row row(3, {0, 2});
    const std::string pdf = PrintToPdf(row.w.doc, "skip.pdf");
    EXPECT_EQ(PdfPages(pdf), 2);
    const auto text = outfix::Run("pdftotext -enc UTF-8 '" + pdf + "' -").output;
    EXPECT_EQ(Count(text, "1/2 (1行 1列)"), 1u) << text;
    EXPECT_EQ(Count(text, "2/2 (1行 3列)"), 1u) << text;
}

TEST(Print, NoWhiteSeamAlongTileBorders) {
    Row row(1, {0});
    const std::string pdf = PrintToPdf(row.w.doc, "seams.pdf");
    const std::string png = pdf + "-page";
    ASSERT_EQ(outfix::Run("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + png + "'").status, 0);
    QImage img(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(img.isNull());
    const double dpmm = 300 / 25.4;
    // The square covers layout 10..170 x 20..180 mm, printed 15 mm further in;
    // stay 3 mm inside it, clear of its outline, and away from the diagonal fold.
    const int x0 = static_cast<int>((15 + 13) * dpmm), x1 = static_cast<int>((15 + 167) * dpmm);
    const int y0 = static_cast<int>((15 + 23) * dpmm), y1 = static_cast<int>((15 + 177) * dpmm);
    auto white = [&](int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); };
    // Raster at half resolution: tile borders every 1024 device dots, from the
    // content area's corner.
    const int origin = static_cast<int>(15 * dpmm);
    int whites = 0, checked = 0;
    for (int b = origin + 1024; b < x1; b += 1024)
        for (int y = y0; y < y1; ++y)
            for (int x = b - 2; x <= b + 1; ++x) {
                if (x < x0) continue;
                if (std::abs((x - origin) - (y - origin - static_cast<int>(10 * dpmm))) < 40) continue;
                ++checked;
                whites += white(x, y);
            }
    for (int b = origin + 1024; b < y1; b += 1024)
        for (int x = x0; x < x1; ++x)
            for (int y = b - 2; y <= b + 1; ++y) {
                if (y < y0) continue;
                if (std::abs((x - origin) - (y - origin - static_cast<int>(10 * dpmm))) < 40) continue;
                ++checked;
                whites += white(x, y);
            }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(whites, 0);
}

TEST(Print, FooterText) {
    EXPECT_EQ(FormatPageFooter(3, 6, 1, 2).toStdString(), "3/6 (1行 2列)");
}

// The paper questions: the printer's paper and printable area against the
// configured paper (A4 or A3, 15 mm margins), at 300 dpi.
TEST(Print, PaperQuestions) {
    const double d = 300 / 25.4;
    struct Case {
        const char* name;
        int pageType;          // configured: 0 A4, 1 A3
        double pw, ph;         // printer paper, mm
        double ox, oy, aw, ah; // printable area, mm
        int question;          // 0 none
        double scale, offX, offY;
    };
    const double a3 = std::min(210.0 / 297, 297.0 / 420);  // the A3 fit factor
    const double a3r = std::min(200.0 / (267 * a3), 287.0 / (390 * a3));
    const double a3s = a3r <= a3 ? a3r : a3;
    const Case cases[] = {
        {"A4 on A4", 0, 210, 297, 5, 5, 200, 287, 0, 1.0, 15, 15},
        {"A3 on A4", 1, 210, 297, 5, 5, 200, 287, 203, a3s, (200 - 267 * a3s) / 2 + 5,
         (287 - 390 * a3s) / 2 + 5},
        {"too small", 0, 210, 297, 20, 20, 170, 257, 204, std::min(170.0 / 180, 257.0 / 267),
         (170 - 180 * std::min(170.0 / 180, 257.0 / 267)) / 2 + 20,
         (257 - 267 * std::min(170.0 / 180, 257.0 / 267)) / 2 + 20},
    };
    for (const Case& c : cases) {
        partfix::World w;
        w.doc.settings.paper.iPageType = static_cast<uint32_t>(c.pageType);
        PrintDeviceMetrics m;
        m.physicalWidth = static_cast<int>(c.pw * d);
        m.physicalHeight = static_cast<int>(c.ph * d);
        m.physicalOffsetX = static_cast<int>(c.ox * d);
        m.physicalOffsetY = static_cast<int>(c.oy * d);
        m.horzRes = static_cast<int>(c.aw * d);
        m.vertRes = static_cast<int>(c.ah * d);
        PrintPageList pages;
        for (bool yes : {true, false}) {
            DevelopmentPrint print(w.doc, pages, m, PrintOptions{});
            std::vector<int> asked;
            print.Begin([&](int id) { asked.push_back(id); return yes; });
            EXPECT_EQ(asked, c.question ? std::vector<int>{c.question} : std::vector<int>{}) << c.name;
            const bool fitted = yes && c.question;
            EXPECT_NEAR(print.scale, fitted ? c.scale : 1.0, 0.01) << c.name;
            EXPECT_NEAR(print.offsetXMM, fitted ? c.offX : 15, 0.2) << c.name;
            EXPECT_NEAR(print.offsetYMM, fitted ? c.offY : 15, 0.2) << c.name;
        }
    }
}

// One page on a QImage at 300 dpi with margins of 0 on the device side.
QImage PrintOnImage(PMdoc& doc, const PrintPageList& pages, PrintOptions opt) {
    PrintDeviceMetrics m;
    const double d = 300 / 25.4;
    m.physicalWidth = m.horzRes = static_cast<int>(210 * d);
    m.physicalHeight = m.vertRes = static_cast<int>(297 * d);
    DevelopmentPrint print(doc, pages, m, opt);
    print.Begin([](int) { return false; });
    QImage page(m.physicalWidth, m.physicalHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    print.PrintPage(painter, 1);
    return page;
}

bool Dark(QRgb c) {
    return qGray(c) < 100;
}

TEST(Print, VectorLinesAndRegistrationMarks) {
    Row row(2, {0, 1});
    PrintPageList pages;
    pages.Build(row.w.doc, true);
    PrintOptions opt;
    opt.lineAlpha = false;  // sharp lines drawn as vectors over the raster
    opt.registrationMarks = true;
    const QImage page = PrintOnImage(row.w.doc, pages, opt);
    const double d = 300 / 25.4;
    // The square's left side at layout x = 10 mm, page x = 25 mm, y 20..180 mm.
    const int x = static_cast<int>(25 * d), y = static_cast<int>(100 * d);
    bool line = false;
    for (int dx = -3; dx <= 3; ++dx) line = line || Dark(page.pixel(x + dx, y));
    EXPECT_TRUE(line);
    // A cross on the content area's corner (15, 15) mm, 20 mm each way.
    EXPECT_TRUE(Dark(page.pixel(static_cast<int>(15 * d), static_cast<int>(5 * d))));
    EXPECT_TRUE(Dark(page.pixel(static_cast<int>(5 * d), static_cast<int>(15 * d))));

    // A single page has no marks.
    Row one(1, {0});
    PrintPageList single;
    single.Build(one.w.doc, true);
    const QImage alone = PrintOnImage(one.w.doc, single, opt);
    EXPECT_FALSE(Dark(alone.pixel(static_cast<int>(15 * d), static_cast<int>(5 * d))));
}

// Edge numbers come once, as vectors: the page is the same whatever the
// raster's resolution.
TEST(Print, EdgeNumbersAreDrawnOnce) {
    Row row(1, {0});
    row.w.model().defaultMaterial.SetColor(1, 1, 1);
    DocSettings& s = row.w.doc.settings;
    s.iCutLineType = s.iYamaLineType = s.iTaniLineType = 1;  // no lines
    s.bDrawNumber = 1;
    s.iEdgeNumberFontSize = 40;
    int n = 10;
    for (const auto& part : row.w.fig().parts)
        for (ModelFace* f : part->faces)
            for (auto& c : f->corners) c->edge->workInt = n++;
    PrintPageList pages;
    pages.Build(row.w.doc, true);
    PrintOptions opt;
    opt.lineAlpha = false;
    opt.pageNumbers = false;
    opt.resolutionId = 0;
    const QImage sharp = PrintOnImage(row.w.doc, pages, opt);
    opt.resolutionId = 3;
    const QImage coarse = PrintOnImage(row.w.doc, pages, opt);
    s.bDrawNumber = 0;
    const QImage none = PrintOnImage(row.w.doc, pages, opt);
    EXPECT_NE(sharp, none);  // the numbers are there
    EXPECT_EQ(sharp, coarse);
}

// Edge numbers of a part on page 2, far from page 1, are printed as those of
// the same part on page 1: in bitmap and vector print and in the preview.
TEST(Print, EdgeNumbersOnEveryPage) {
    // Two pages down (content 180 x 267 mm), a 60 mm square at the same place
    // of each, its edges numbered alike.
    auto print = [](bool numbers, const PrintOptions& opt, const std::string& name) {
        partfix::World w;
        w.doc.pagesAcross = 1;
        w.doc.pagesDown = 2;
        w.model().defaultMaterial.SetColor(1, 1, 1);
        DocSettings& s = w.doc.settings;
        s.bDrawNumber = numbers ? 1 : 0;
        s.iEdgeNumberFontSize = 12;
        for (int page = 0; page < 2; ++page) {
            TKpart* part = partfix::AddSquarePart(w, 60, 267.0 * page + 170, 60);
            int n = 10;
            for (ModelFace* f : part->faces)
                for (auto& c : f->corners) c->edge->workInt = n++;
        }
        const std::string pdf = PrintToPdf(w.doc, name, true, opt);
        EXPECT_EQ(PdfPages(pdf), 2);
        const std::string png = pdf + "-page";
        EXPECT_EQ(outfix::Run("pdftoppm -r 100 -gray -png '" + pdf + "' '" + png + "'").status, 0);
        std::vector<QImage> pages;
        for (const char* suffix : {"-1.png", "-2.png"})
            pages.emplace_back(QString::fromStdString(png + suffix));
        return pages;
    };
    // Dark pixels around the square: 15 mm margin, layout 60..120 x 170..230
    // mm on either page, and 8 mm beside it for the labels outside.
    auto dark = [](const QImage& page) {
        const double d = 100 / 25.4;
        int n = 0;
        for (int y = static_cast<int>((15 + 162) * d); y < static_cast<int>((15 + 238) * d); ++y)
            for (int x = static_cast<int>((15 + 52) * d); x < static_cast<int>((15 + 128) * d); ++x)
                n += Dark(page.pixel(x, y));
        return n;
    };
    const struct {
        const char* name;
        bool lineAlpha, preview;
    } modes[] = {{"bitmap", true, false}, {"vector", false, false}, {"preview", true, true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        PrintOptions opt;
        opt.lineAlpha = m.lineAlpha;
        opt.preview = m.preview;
        opt.pageNumbers = false;
        const auto on = print(true, opt, std::string("numbers-") + m.name + ".pdf");
        const auto off = print(false, opt, std::string("plain-") + m.name + ".pdf");
        ASSERT_FALSE(on[1].isNull());
        ASSERT_FALSE(off[1].isNull());
        const int first = dark(on[0]) - dark(off[0]), second = dark(on[1]) - dark(off[1]);
        EXPECT_GT(first, 100);
        EXPECT_GT(second, first * 8 / 10);
        EXPECT_LT(second, first * 12 / 10);
    }
}

// A raster 513 pixels wide has two tile columns, the second one pixel wide;
// the tiles render only their own pixels.
TEST(Print, TilesCoverTheRasterOnce) {
    Row row(1, {0});
    PrintPageList pages;
    pages.Build(row.w.doc, true);
    PrintDeviceMetrics m;
    m.dpiX = m.dpiY = 513.5 / 180 * 25.4;
    const double d = m.dpiX / 25.4;
    m.physicalWidth = m.horzRes = static_cast<int>(210 * d);
    m.physicalHeight = m.vertRes = static_cast<int>(297 * d);
    PrintOptions opt;
    opt.resolutionId = 0;
    DevelopmentPrint print(row.w.doc, pages, m, opt);
    print.Begin([](int) { return false; });
    QImage page(m.physicalWidth, m.physicalHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    print.PrintPage(painter, 1);
    painter.end();
    const int wb = 513, hb = static_cast<int>(267.0 * 513 / 180);
    EXPECT_EQ(print.tilesRendered, 2 * ((hb + 511) / 512));
    EXPECT_EQ(print.rasterPixels, static_cast<long long>(wb) * hb);
}

}  // namespace
