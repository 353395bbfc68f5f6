// The DXF, EPS and OBJ writers: their text, what independent readers make of
// it (ezdxf, Ghostscript, assimp), numbers that ignore the locale, and
// failure on a full disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "support/CorpusModels.h"
#include "support/FaceOverlap.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/views/OutputFixtures.h"
#include "views/export/ExportFile.h"
#include "views/export/ExporterDXF.h"
#include "views/export/ExporterEMF.h"
#include "views/export/ExporterEPS.h"
#include "views/export/ExporterOBJ.h"
#include "views/print/ImageExport.h"

namespace {

using outfix::Count;
using outfix::ReadFile;
using outfix::Run;
using outfix::Square;

// ---------------------------------------------------------------- helpers

// ezdxf (Debian's python3-ezdxf) reads the file and audits it; the line
// "errors N" then one "layer count" line per layer.
std::string EzdxfReport(const std::string& path) {
    const std::string script =
        "import sys, collections, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "a = doc.audit()\n"
        "print('errors', len(a.errors))\n"
        "c = collections.Counter(e.dxf.layer for e in doc.modelspace() if e.dxftype() == 'LINE')\n"
        "for k in sorted(c): print(k, c[k])\n";
    imptest::TempDir dir;
    const std::string py = dir.Write("audit.py", script);
    const outfix::RunResult r = outfix::Run("/usr/bin/python3 " + py + " " + path);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// Ghostscript renders the PostScript program to a PNG at 72 dpi; empty on
// failure.
QImage Ghostscript(const std::string& dir, const std::string& program, int w, int h) {
    const std::string ps = dir + "/driver.ps";
    std::ofstream(ps) << program;
    const std::string png = dir + "/out.png";
    const outfix::RunResult r =
        Run("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -g" + std::to_string(w) + "x" +
            std::to_string(h) + " --permit-file-read=" + dir + "/ -sOutputFile=" + png + " " + ps);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    return QImage(QString::fromStdString(png));
}

// The face count that `assimp info` reports; -1 when it reports none.
int AssimpFaces(const std::string& output) {
    const size_t at = output.find("\nFaces:");
    if (at == std::string::npos) return -1;
    return std::atoi(output.c_str() + at + 7);
}

// Gives every face of the figure a material of the colour.
void PaintFaces(PMdoc& doc, float r, float g, float b) {
    auto m = std::make_unique<Material>();
    m->SetColor(r, g, b);
    doc.model->materials.push_back(std::move(m));
    const int index = static_cast<int>(doc.model->materials.size() - 1);
    for (const auto& part : doc.development->parts)
        for (ModelFace* f : part->faces) f->material = index;
}

// ------------------------------------------------------------------- DXF

TEST(ExportDxfTest, OneSquareGivesFourCutLinesAndAFoldOneMountainLine) {
    imptest::TempDir dir;
    Square flat(false);
    const std::string p1 = dir.path() + "/flat.dxf";
    ASSERT_EQ(ExporterDXF(p1, flat.w.doc).Export(), 0);
    const std::string text = ReadFile(p1);
    EXPECT_EQ(text.rfind(
                  "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  0\r\n"
                  "ENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n"
                  "  2\r\nENTITIES\r\n",
                  0),
              0u);
    EXPECT_EQ(Count(text, "LINE\r\n  8\r\nCutLine\r\n  6\r\nCONTINUOUS\r\n 62\r\n8\r\n"), 4u);
    EXPECT_EQ(Count(text, "\r\nLINE\r\n"), 4u);
    // The square's top side (y 10 in the layout) lies at the top of the
    // extent: y turned upwards is 20 there.
    EXPECT_NE(text.find(" 10\r\n10.000000\r\n 20\r\n20.000000\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 23), "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    EXPECT_NE(EzdxfReport(p1).find("errors 0\nCutLine 4\n"), std::string::npos);

    Square folded(true);
    const std::string p2 = dir.path() + "/fold.dxf";
    ASSERT_EQ(ExporterDXF(p2, folded.w.doc).Export(), 0);
    EXPECT_NE(EzdxfReport(p2).find("errors 0\nCutLine 4\nMountainLine 1\n"), std::string::npos);
}

TEST(ExportDxfTest, FlapsTriangularFlapsAndFlapsOverParts) {
    imptest::TempDir dir;
    // Square A with a flap on its right side reaching into square B beside
    // it, and a pointed flap (both outer points in one) on B's right side.
    partfix::World w;
    TKpart* a = partfix::AddSquarePart(w, 0, 0, 20);
    TKpart* b = partfix::AddSquarePart(w, 22, 0, 20);
    partfix::SetFlap(*a, *partfix::OutlineCornerAt(*a, 20, 20), 5);
    partfix::SetFlap(*b, *partfix::OutlineCornerAt(*b, 42, 20), 10);  // 45-degree sides meet
    ClassifyPartEdgeLines(w.fig());
    const std::string path = dir.path() + "/flaps.dxf";
    ASSERT_EQ(ExporterDXF(path, w.doc).Export(), 0);
    const std::string report = EzdxfReport(path);
    // 8 outline sides (the two flapped ones on MountainLine: boundary style 1),
    // A's flap cut at B's left side: its two slanted sides end there and its
    // outer side lies wholly inside B; B's pointed flap gives two sides.
    EXPECT_NE(report.find("errors 0\nCutLine 10\nMountainLine 2\n"), std::string::npos) << report;

    // Flaps off: the flapped sides still give their fold lines.
    w.doc.settings.bDrawFlap = 0;
    ASSERT_EQ(ExporterDXF(path, w.doc).Export(), 0);
    EXPECT_NE(EzdxfReport(path).find("errors 0\nCutLine 6\nMountainLine 2\n"), std::string::npos);
}

TEST(ExportDxfTest, PerPageClipping) {
    imptest::TempDir dir;
    Square s(false);  // (10, 10) to (30, 30)
    const std::string path = dir.path() + "/page.dxf";
    ExporterDXF exporter(path, s.w.doc);
    exporter.SetClipRect(0, 20, 0, 25);  // left, right, top, bottom
    ASSERT_EQ(exporter.Export(), 0);
    const std::string text = ReadFile(path);
    // Left side (x 10, y 10..25 after the cut), top side (x 10..20 at y 10);
    // the right side lies outside, the bottom one too.
    EXPECT_EQ(Count(text, "\r\nLINE\r\n"), 2u);
    // y measured up from the clip's bottom: layout 10 -> 15, 25 -> 0.
    EXPECT_NE(text.find(" 10\r\n10.000000\r\n 20\r\n15.000000\r\n 11\r\n10.000000\r\n 21\r\n"
                        "0.000000\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" 10\r\n20.000000\r\n 20\r\n15.000000\r\n 11\r\n10.000000\r\n 21\r\n"
                        "15.000000\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(EzdxfReport(path).find("errors 0\nCutLine 2\n"), std::string::npos);
}

TEST(ExportDxfTest, EmptyDevelopmentGivesHeadAndEmptyEntities) {
    imptest::TempDir dir;
    partfix::World w;
    const std::string path = dir.path() + "/empty.dxf";
    ASSERT_EQ(ExporterDXF(path, w.doc).Export(), 0);
    EXPECT_EQ(Count(ReadFile(path), "LINE"), 0u);
    EXPECT_NE(ReadFile(path).find("ENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"),
              std::string::npos);
    EXPECT_NE(EzdxfReport(path).find("errors 0\n"), std::string::npos);
}

// ------------------------------------------------------------------- EPS

TEST(ExportEpsTest, A4FigureHeaderAndGhostscriptShowsTheFaceColour) {
    imptest::TempDir dir;
    // One 210 x 297 mm part, no flaps.
    partfix::World w;
    partfix::AddMeshPart(w, {{0, 0}, {210, 0}, {210, 297}, {0, 297}}, {{0, 3, 2}, {0, 2, 1}}, 5, 5);
    ClassifyPartEdgeLines(w.fig());
    PaintFaces(w.doc, 1, 0, 0);
    const std::string path = dir.path() + "/a4.eps";
    ASSERT_EQ(ExportEPS(path, w.doc, {}), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: -1 -1 597 843\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nnewpath\r\n 0.000000 841.889763 moveto"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n1.000000 0.000000 0.000000 setrgbcolor\r\nfill"), std::string::npos);

    const QImage img = Ghostscript(dir.path(), "(" + path + ") run showpage\n", 595, 842);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(300, 400), qRgb(255, 0, 0));

    // Other face colour modes fill white.
    EpsOptions white;
    white.faceColorMode = 1;
    ASSERT_EQ(ExportEPS(path, w.doc, white), 0);
    EXPECT_EQ(Count(ReadFile(path), "1.000000 0.000000 0.000000 setrgbcolor"), 0u);
    EXPECT_EQ(Count(ReadFile(path), "\r\n1.0 1.0 1.0 setrgbcolor\r\nfill"), 2u);
}

TEST(ExportEpsTest, DashesClosedOutlinesAndNumbers) {
    imptest::TempDir dir;
    Square s(true);
    s.w.doc.settings.mountainDash[0] = 0;  // first pair not positive: solid
    s.w.doc.settings.bDrawNumber = 1;
    // Numbers 10 (two digits) on the fold, none elsewhere.
    for (ModelFace* f : s.part->faces)
        for (auto& c : f->corners) c->edge->workInt = c->joinedTwin ? 10 : -1;
    const std::string path = dir.path() + "/dash.eps";
    ASSERT_EQ(ExportEPS(path, s.w.doc, {}), 0);
    const std::string text = ReadFile(path);
    // The cut outline is one closed polyline of four points.
    EXPECT_EQ(Count(text, "setdash\r\nnewpath\r\n"), 1u) << text;
    EXPECT_EQ(Count(text, "closepath\r\nstroke"), 1u);
    EXPECT_EQ(Count(text, "\r\n[] 0 setdash"), 2u);  // the cut outline and the fold
    // Both faces carry the fold's number; placed with gsave, never initmatrix.
    EXPECT_EQ(Count(text, "(10)show"), 2u);
    EXPECT_EQ(Count(text, "initmatrix"), 0u);
    EXPECT_EQ(Count(text, "nan"), 0u);
    EXPECT_NE(text.find("\r\n/Arial findfont\r\n5 scalefont setfont"), std::string::npos);

    // The valley pattern 2, 1, 0.5, 1 in points.
    for (ModelFace* f : s.part->faces)
        for (auto& c : f->corners)
            if (c->joinedTwin) c->edge->mountain = 0;
    ClassifyPartEdgeLines(s.w.fig());
    ASSERT_EQ(ExportEPS(path, s.w.doc, {}), 0);
    EXPECT_NE(ReadFile(path).find("\r\n[5.669291 2.834646 1.417323 2.834646 ] 0 setdash"),
              std::string::npos);
    const QImage img = Ghostscript(dir.path(), "(" + path + ") run showpage\n", 100, 100);
    EXPECT_FALSE(img.isNull());
}

TEST(ExportEpsTest, ZeroLengthEdgeWritesNoNumberAndFileStillRenders) {
    imptest::TempDir dir;
    partfix::World w;
    // A triangle with two corners in one place.
    TKpart* part = partfix::AddMeshPart(w, {{0, 0}, {0, 0}, {10, 10}}, {{0, 1, 2}}, 0, 0);
    ClassifyPartEdgeLines(w.fig());
    w.doc.settings.bDrawNumber = 1;
    int n = 1;
    for (auto& c : part->faces[0]->corners) c->edge->workInt = n++;
    const std::string path = dir.path() + "/zero.eps";
    ASSERT_EQ(ExportEPS(path, w.doc, {}), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(Count(text, ")show"), 2u);
    EXPECT_EQ(Count(text, "nan"), 0u);
    EXPECT_FALSE(Ghostscript(dir.path(), "(" + path + ") run showpage\n", 50, 50).isNull());
}

TEST(ExportEpsTest, PlacedAtAnOffsetTheNumbersMoveWithTheFigure) {
    imptest::TempDir dir;
    Square s(true);
    s.w.doc.settings.bDrawNumber = 1;
    s.w.doc.settings.iEdgeNumberFontSize = 12;
    for (ModelFace* f : s.part->faces)
        for (auto& c : f->corners) c->edge->workInt = c->joinedTwin ? 7 : 123;
    const std::string path = dir.path() + "/placed.eps";
    EpsOptions noFill;
    noFill.noFaceFill = true;
    ASSERT_EQ(ExportEPS(path, s.w.doc, noFill), 0);
    const QImage alone = Ghostscript(dir.path(), "(" + path + ") run showpage\n", 300, 300);
    const QImage placed = Ghostscript(
        dir.path(), "gsave 60 40 translate (" + path + ") run grestore showpage\n", 300, 300);
    ASSERT_FALSE(alone.isNull());
    ASSERT_FALSE(placed.isNull());
    // Every pixel of the figure alone is found 60 right and 40 up when placed.
    int dark = 0, mismatched = 0;
    for (int y = 40; y < 300; ++y)
        for (int x = 0; x < 240; ++x) {
            const QRgb a = alone.pixel(x, y), b = placed.pixel(x + 60, y - 40);
            if (qGray(a) < 128) ++dark;
            if (a != b) ++mismatched;
        }
    EXPECT_GT(dark, 100);
    EXPECT_EQ(mismatched, 0);
}

// The unfolded L prism (tests/data/obj/l_prism.obj) with its flaps: the far
// side of every flap that stands outside the parts is printed, those in the
// notch of a cap too.
TEST(ExportEpsTest, FlapsInTheNotchOfAConcaveFaceArePrinted) {
    fakes::PlatformGuard guard;
    imptest::TempDir dir;
    auto doc = builders::LoadModelFile(std::string(FOLDERON_TEST_DATA) + "/obj/l_prism.obj");
    ASSERT_TRUE(doc && builders::Unfold(*doc));
    DevFigure& fig = *doc->development;
    const std::string path = dir.path() + "/l.eps";
    ASSERT_EQ(ExportEPS(path, *doc, {}), 0);
    // Four pixels a point; the file's points run from the extent's bottom
    // left.
    constexpr int kScale = 4;
    const DevRect e = fig.extent;
    const int w = static_cast<int>(std::ceil(e.w / kMillimetresPerPoint)) + 2;
    const int h = static_cast<int>(std::ceil(e.h / kMillimetresPerPoint)) + 2;
    const QImage img =
        Ghostscript(dir.path(), "4 4 scale (" + path + ") run showpage\n", kScale * w, kScale * h);
    ASSERT_FALSE(img.isNull());
    auto pixel = [&](Point2D mm) {
        const double x = (mm.x - e.x) / kMillimetresPerPoint;
        const double y = e.h / kMillimetresPerPoint - (mm.y - e.y) / kMillimetresPerPoint;
        return QPoint(static_cast<int>(kScale * x), static_cast<int>(kScale * (h - y)));
    };
    auto inkNear = [&](QPoint p) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (img.valid(p.x() + dx, p.y() + dy) &&
                    qGray(img.pixel(p.x() + dx, p.y() + dy)) < 128)
                    return true;
        return false;
    };
    int printed = 0, inNotch = 0, missing = 0;
    for (const auto& part : fig.parts) {
        const Point2D o = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            Point2D pts[4];
            if (!IsFlapLineKind(rec->lineKind) || !rec->a || !FlapOutlinePoints(*rec->a, o, pts))
                continue;
            const Point2D far = 0.5 * (pts[1] + pts[2]);
            double nearest = 0;
            if (!FacesHoldingPagePoint(fig, far.x, far.y, &nearest).empty() || nearest < 1)
                continue;
            // In the notch: inside the box of the six corners of a cap.
            for (const ModelFace* f : part->faces) {
                if (f->corners.size() != 6) continue;
                double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
                for (const auto& c : f->corners) {
                    const Point2D q = At(*c, o);
                    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
                    x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
                }
                if (x0 < far.x && far.x < x1 && y0 < far.y && far.y < y1) ++inNotch;
            }
            ++(inkNear(pixel(far)) ? printed : missing);
        }
    }
    EXPECT_GE(inNotch, 2);
    EXPECT_GT(printed, 5);
    EXPECT_EQ(missing, 0);
}

// ------------------------------------------------------------------- OBJ

TEST(ExportObjTest, VerticesTurnedAndAssimpReadsTheFaces) {
    imptest::TempDir dir;
    auto doc = builders::MakeFromFaces({{1, 2, 3}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
                                       {{1, 3, 2}, {1, 2, 0}, {2, 3, 0}, {3, 1, 0}});
    ASSERT_TRUE(builders::Unfold(*doc));
    const std::string path = dir.path() + "/m.obj";
    ASSERT_EQ(ExportOBJ(path, *doc), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(
        text.rfind("# Generated by Folderon Zaderero\r\n\r\nv -1.000000 2.000000 -3.000000\r\n", 0),
        0u);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("vt ", 0) != 0) continue;
        double u = -1, v = -1;
        std::sscanf(line.c_str(), "vt %lf %lf", &u, &v);
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    const outfix::RunResult r = outfix::Run("assimp info " + path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(AssimpFaces(r.output), 4) << r.output;
}

TEST(ExportObjTest, OneTextureCoordinatePerPlaceInTheDevelopment) {
    imptest::TempDir dir;
    auto doc = builders::MakeCube(10);
    ASSERT_TRUE(builders::Unfold(*doc));
    // Distinct places of the corners in the development.
    std::set<std::pair<long long, long long>> places;
    size_t vertices = 0;
    for (const auto& obj : doc->model->objects) {
        vertices += obj->vertices.size();
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners)
                places.insert({std::llround((f->part->bounds.x + c->pos2d[0]) * 1e4),
                               std::llround((f->part->bounds.y + c->pos2d[1]) * 1e4)});
    }
    const std::string path = dir.path() + "/cube.obj";
    ASSERT_EQ(ExportOBJ(path, *doc), 0);
    const std::string text = ReadFile(path);
    // A cube has 8 vertices and 24 corners: shared corners inside a part take
    // one vt, a vertex cut apart takes one per place.
    EXPECT_EQ(Count(text, "\nv "), vertices);
    EXPECT_EQ(Count(text, "vt "), places.size());
    EXPECT_GT(places.size(), 8u);
    EXPECT_LT(places.size(), 24u);
    EXPECT_EQ(Count(text, "\nf "), 6u);
}

TEST(ExportObjTest, HashedTableMatchesTheLinearSearch) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 20; ++round) {
        UvTable table;
        std::vector<std::pair<double, double>> linear;
        for (int i = 0; i < 400; ++i) {
            double u, v;
            if (!linear.empty() && unit(rng) < 0.5) {
                // Close to an earlier pair: within, at or beyond the tolerance.
                const auto& p = linear[rng() % linear.size()];
                const double d = (unit(rng) * 2) * 1e-5, a = unit(rng) * 6.3;
                u = p.first + d * std::cos(a);
                v = p.second + d * std::sin(a);
            } else {
                u = std::round(unit(rng) * 50) * 2e-5;  // clustered on a lattice
                v = std::round(unit(rng) * 50) * 2e-5;
            }
            int want = 0;
            for (size_t k = 0; k < linear.size() && !want; ++k)
                if (std::sqrt((linear[k].first - u) * (linear[k].first - u) +
                              (linear[k].second - v) * (linear[k].second - v)) < 1e-5)
                    want = static_cast<int>(k) + 1;
            if (!want) {
                linear.emplace_back(u, v);
                want = static_cast<int>(linear.size());
            }
            ASSERT_EQ(table.AddUV(u, v), want);
        }
        EXPECT_EQ(table.Pairs(), linear);
    }
}

TEST(ExportEpsTest, BoundingBoxHoldsEverythingDrawnAndTheLastLineEnds) {
    imptest::TempDir dir;
    const std::string path = dir.path() + "/box.eps";
    // Edge numbers on either side of their edges, and none.
    for (int reverse : {0, 1, -1}) {
        SCOPED_TRACE(reverse);
        Square s(true);
        s.w.doc.settings.bDrawNumber = reverse >= 0;
        s.w.doc.settings.bEdgeIdReverse = reverse > 0;
        s.w.doc.settings.iEdgeNumberFontSize = 14;
        for (ModelFace* f : s.part->faces)
            for (auto& c : f->corners) c->edge->workInt = 4567;
        ASSERT_EQ(ExportEPS(path, s.w.doc, {}), 0);
        const std::string text = ReadFile(path);
        ASSERT_GT(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        long long box[4] = {};
        const size_t at = text.find("%%BoundingBox:");
        ASSERT_NE(at, std::string::npos);
        std::istringstream(text.substr(at + 14)) >> box[0] >> box[1] >> box[2] >> box[3];
        // Drawn 50 points in from the page's lower left corner.
        const int W = 300, H = 300, off = 50;
        const QImage img = Ghostscript(
            dir.path(), "50 50 translate (" + path + ") run showpage\n", W, H);
        ASSERT_FALSE(img.isNull());
        int drawn = 0, outside = 0;
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x) {
                if (img.pixel(x, r) == qRgb(255, 255, 255)) continue;
                ++drawn;
                const int y = H - 1 - r;  // the pixel covers [y, y + 1] upwards
                if (x + 1 <= box[0] + off || x >= box[2] + off || y + 1 <= box[1] + off ||
                    y >= box[3] + off)
                    ++outside;
            }
        EXPECT_GT(drawn, 100);
        EXPECT_EQ(outside, 0) << box[0] << ' ' << box[1] << ' ' << box[2] << ' ' << box[3];
    }
}

// --------------------------------------------------------- every writer

struct Writer {
    const char* name;
    std::function<int(const std::string&, PMdoc&)> write;
};

std::vector<Writer> Writers() {
    return {
        {"dxf", [](const std::string& p, PMdoc& d) { return ExporterDXF(p, d).Export(); }},
        {"eps", [](const std::string& p, PMdoc& d) { return ExportEPS(p, d, {}); }},
        {"obj", [](const std::string& p, PMdoc& d) { return ExportOBJ(p, d); }},
    };
}

// A development with flaps, folds and fractional coordinates.
std::unique_ptr<PMdoc> Sample() {
    auto doc = builders::MakeUvSphere(8, 6, 7.3);
    builders::Unfold(*doc);
    doc->settings.bDrawNumber = 1;
    return doc;
}

TEST(ExportAllTest, SameBytesUnderADecimalCommaLocale) {
    imptest::TempDir dir;
    auto doc = Sample();
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
        const std::string a = dir.path() + "/c." + w.name;
        ASSERT_EQ(w.write(a, *doc), 0);
        // setup.sh generates the locale.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 0.5);
        EXPECT_STREQ(buf, "0,5");  // the locale is in force
        const std::string b = dir.path() + "/de." + w.name;
        ASSERT_EQ(w.write(b, *doc), 0);
        std::setlocale(LC_ALL, "C");
        const std::string ta = ReadFile(a);
        EXPECT_GT(ta.size(), 1000u);
        EXPECT_EQ(ta, ReadFile(b));
        EXPECT_EQ(Count(ta, "\r\n"), Count(ta, "\n"));  // every line ends in CR LF
    }
    // The independent readers take these files too.
    EXPECT_NE(EzdxfReport(dir.path() + "/de.dxf").find("errors 0\n"), std::string::npos);
    EXPECT_FALSE(
        Ghostscript(dir.path(), "(" + dir.path() + "/de.eps) run showpage\n", 400, 400).isNull());
    const outfix::RunResult r = outfix::Run("assimp info " + dir.path() + "/de.obj");
    EXPECT_EQ(r.status, 0) << r.output;
    // assimp triangulates while reading: n - 2 faces for every face of n corners.
    int triangles = 0;
    for (const auto& obj : doc->model->objects)
        for (const auto& f : obj->faces) triangles += static_cast<int>(f->corners.size()) - 2;
    EXPECT_EQ(triangles, 80);
    EXPECT_EQ(AssimpFaces(r.output), triangles) << r.output;
}

// Nothing one output leaves in the document changes the next: every file of
// a second round equals the first.
TEST(ExportAllTest, ASecondRoundGivesTheSameBytes) {
    imptest::TempDir dir;
    auto doc = Sample();
    std::vector<Writer> writers = Writers();
    writers.push_back({"emf", [](const std::string& p, PMdoc& d) { return ExportEMF(p, d, 1); }});
    for (const char* ext : {"png", "bmp"})
        writers.push_back({ext, [](const std::string& p, PMdoc& d) {
                               const QString path = QString::fromStdString(p);
                               return ExportLayoutImage(d, 400, 300, 5, 5, path, RenderSettings{}) ==
                                              ImageError::kNone
                                          ? 0
                                          : 1;
                           }});
    std::vector<std::string> first;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < writers.size(); ++i) {
            SCOPED_TRACE(writers[i].name);
            const std::string path = dir.path() + "/r" + std::to_string(round) + "." + writers[i].name;
            ASSERT_EQ(writers[i].write(path, *doc), 0);
            if (round == 0)
                first.push_back(ReadFile(path));
            else
                EXPECT_TRUE(ReadFile(path) == first[i]) << round;
        }
    // The two pictures hold the same pixels.
    const QImage png(QString::fromStdString(dir.path() + "/r1.png"));
    const QImage bmp(QString::fromStdString(dir.path() + "/r0.bmp"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), bmp.convertToFormat(QImage::Format_RGB32));
}

TEST(ExportAllTest, FullDiskAndMissingFolderReportFailure) {
    auto doc = Sample();
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.write("/dev/full", *doc), 1);
        EXPECT_EQ(w.write("/nonexistent-folder/x", *doc), 1);
    }
}

TEST(ExportFileTest, FixedMatchesPrintfInTheCLocale) {
    for (double v : {0.0, -0.0, 1.0, -1.5, 1e-7, 0.0000005, 0.0000015, 123456.7890125, 1e20,
                     -3.3333333333, 2.5e-6, 595.2755905}) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%f", v);
        EXPECT_EQ(FormatFixed6(v), buf) << v;
    }
}

}  // namespace

namespace {

// A write that fails half way (here: the file size limit) leaves an older
// file of that name as it was, and no stray file beside it.
TEST(ExportAllTest, FailedWriteKeepsTheOlderFile) {
    imptest::TempDir dir;
    auto doc = Sample();
    const std::string path = dir.path() + "/old.dxf";
    std::ofstream(path) << "older";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = ExporterDXF(path, *doc).Export();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFile(path), "older");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
    // Written whole, the new file takes the old one's place.
    ASSERT_EQ(ExporterDXF(path, *doc).Export(), 0);
    EXPECT_NE(ReadFile(path).find("ENTITIES"), std::string::npos);
}

// A new export gets the modes any new file gets (0666 less the umask), as the
// work file and images do; an existing one keeps its own.
TEST(ExportAllTest, NewFilesGetTheUsualModes) {
    imptest::TempDir dir;
    auto doc = Sample();
    std::vector<Writer> writers = Writers();
    writers.push_back(
        {"emf", [](const std::string& p, PMdoc& d) { return ExportEMF(p, d, 2); }});
    struct UmaskGuard {
        mode_t saved = umask(022);
        ~UmaskGuard() { umask(saved); }
    } umaskGuard;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string path = dir.path() + "/new." + w.name;
        EXPECT_EQ(w.write(path, *doc), 0);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        EXPECT_EQ(w.write(path, *doc), 0);
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

}  // namespace
