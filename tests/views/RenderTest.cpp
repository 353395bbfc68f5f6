// The bitmap renderer: the span fill and its pixel rules, texture sampling,
// labels, and the triangles kept per development and culled per tile against
// the plain build over the whole figure.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/figure/LineKinds.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/views/OutputFixtures.h"
#include "views/output/FillTriangles.h"
#include "views/output/OutputLines.h"
#include "views/output/RenderFigure.h"

namespace {

using outfix::Square;

// A texture of w x h texels whose texel (x, y) has red x * 10, green y * 10.
TextureImage* Ramp(int w, int h) {
    auto* t = new TextureImage;
    EXPECT_TRUE(t->Allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = t->pixels + (static_cast<size_t>(y) * w + x) * 3;
            p[0] = static_cast<uint8_t>(x * 10);
            p[1] = static_cast<uint8_t>(y * 10);
            p[2] = 0;
        }
    return t;
}

int AddMaterial(PMdoc& doc, float r, float g, float b) {
    auto m = std::make_unique<Material>();
    m->SetColor(r, g, b);
    doc.model->materials.push_back(std::move(m));
    return static_cast<int>(doc.model->materials.size() - 1);
}

void SetFaceMaterial(TKpart& part, int material) {
    for (ModelFace* f : part.faces) f->material = material;
}

QImage Blank(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFF000000u);
    return img;
}

TEST(RenderTest, RedFaceInteriorIsRedAtTenPixelsPerMillimetre) {
    Square s(false);  // (10, 10) to (30, 30)
    SetFaceMaterial(*s.part, AddMaterial(s.w.doc, 1, 0, 0));
    FigureRenderCache cache;
    QImage img = Blank(300, 300);
    RenderFigureToBitmap(cache, img, s.w.doc, 10, 5, 5, true, true, {});
    EXPECT_EQ(img.pixel(150, 150), qRgb(255, 0, 0));    // (20, 20) mm
    EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));  // outside: white ground
    // The cut line along x = 10 mm, 0.75 pixel wide on a pixel border and
    // half transparent: a light grey over the two pixels beside it.
    int darkest = 255;
    for (int x = 48; x <= 52; ++x) darkest = std::min(darkest, qRed(img.pixel(x, 150)));
    EXPECT_LT(darkest, 230);
    EXPECT_GT(darkest, 150);
    EXPECT_TRUE(cache.linesBuilt);
}

// The unfolded prism over a concave 16-gon (tests/data/obj/concave_prism.obj),
// its faces red and without flaps: no red lands on paper outside the faces.
TEST(RenderTest, ConcaveFacesPutNoInkOutsideTheirPart) {
    fakes::PlatformGuard guard;
    auto doc = builders::LoadModelFile(std::string(FOLDERON_TEST_DATA) + "/obj/concave_prism.obj");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(builders::Unfold(*doc));
    doc->settings.bDrawFlap = 0;
    const int red = AddMaterial(*doc, 1, 0, 0);
    QPainterPath faces;
    faces.setFillRule(Qt::WindingFill);
    for (const auto& part : doc->development->parts) {
        SetFaceMaterial(*part, red);
        for (const ModelFace* f : part->faces) {
            QPolygonF poly;
            for (const auto& c : f->corners) {
                const Point2D q = At(*c, PartOrigin(*part));
                poly << QPointF(q.x, q.y);
            }
            QPainterPath one;
            one.addPolygon(poly);
            one.closeSubpath();
            faces = faces.united(one);
        }
    }
    const QRectF box = faces.boundingRect();
    ASSERT_GT(box.width(), 0);
    const double scale = 400 / std::max(box.width(), box.height());
    const double ox = box.left() - 20 / scale, oy = box.top() - 20 / scale;
    QImage img = Blank(440, 440);
    FigureRenderCache cache;
    RenderFigureToBitmap(cache, img, *doc, scale, ox, oy, false, false, {});
    // Faces and a seam of 1.5 pixels round them, where edge pixels may fall.
    QPainterPathStroker seam;
    seam.setWidth(3 / scale);
    const QPainterPath near = faces.united(seam.createStroke(faces));
    int red_in = 0, red_out = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) == qRgb(255, 255, 255)) continue;
            const QPointF mm(ox + (x + 0.5) / scale, oy + (y + 0.5) / scale);
            if (near.contains(mm)) ++red_in;
            else ++red_out;
        }
    EXPECT_GT(red_in, 10000);
    EXPECT_EQ(red_out, 0);
}

TEST(RenderTest, WrapAndBilinearTable) {
    TextureImage* t = Ramp(4, 4);
    struct Case {
        const char* what;
        double u, v;
        bool smooth;
        QRgb want;
    };
    const std::vector<Case> cases = {
        {"nearest 0.25", 0.25, 0.25, false, qRgb(10, 10, 0)},
        {"nearest 1.25 wraps to 0.25", 1.25, 0.25, false, qRgb(10, 10, 0)},
        {"nearest -0.25 wraps to 0.75", -0.25, 0.5, false, qRgb(30, 20, 0)},
        {"bilinear between texels", 0.375, 0.25, true, qRgb(15, 10, 0)},
        {"bilinear 1.375 as 0.375", 1.375, -0.75, true, qRgb(15, 10, 0)},
        {"bilinear last column unblended", 0.9, 0.1, true, qRgb(30, 0, 0)},
        {"bilinear last row unblended", 0.3, 0.99, true, qRgb(10, 30, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SampleTexture(*t, c.u, c.v, c.smooth), c.want);
    }
    delete t;
}

TEST(RenderTest, OneRowTriangleFlatEdgesGiveNoSpan) {
    std::vector<SpanRow> spans(10);
    for (auto& s : spans) s.Reset();
    TexturedTriangle t{{1, 5, 3}, {4.2, 4.2, 4.9}, {}, {}, -1, 0};
    for (int e = 0; e < 3; ++e) AddEdgeToSpans(spans, t, e, 10);
    for (const auto& s : spans) EXPECT_TRUE(s.Empty());
}

TEST(RenderTest, TriangleCrossingTheBottomEdgeStopsAtTheLastRow) {
    Square s(false);
    s.w.doc.model->defaultMaterial.SetColor(0, 0, 1);
    QImage img = Blank(20, 20);
    std::vector<TexturedTriangle> tris = {
        {{2, 18, 10}, {5, 5, 40}, {}, {}, -1, 0},          // through the bottom edge
        {{0, 0, 0}, {0, 0, 0}, {}, {}, -1, 0},             // no area: skipped
        {{-30, 50, 10}, {19.5, 19.5, 25}, {}, {}, 99, 0},  // beyond the list: default material
    };
    FillTriangles(img, s.w.doc, tris, {});
    EXPECT_EQ(img.pixel(10, 19), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));
}

TEST(RenderTest, EmptyTextureDrawsTheColour) {
    Square s(false);
    const int m = AddMaterial(s.w.doc, 0, 1, 0);
    // A picture of no width, as a damaged file could leave it.
    Material& mat = *s.w.doc.model->materials[static_cast<size_t>(m)];
    mat.sourceImage = new TextureImage;
    mat.sourceImage->height = 4;
    SetFaceMaterial(*s.part, m);
    FigureRenderCache cache;
    QImage img = Blank(100, 100);
    RenderFigureToBitmap(cache, img, s.w.doc, 4, 0, 0, false, false, {});
    EXPECT_EQ(img.pixel(80, 80), qRgb(0, 255, 0));
}

TEST(RenderTest, TexturedFaceSamplesItsTexture) {
    Square s(false);
    const int m = AddMaterial(s.w.doc, 0, 0, 0);
    ASSERT_TRUE(s.w.doc.model->materials[static_cast<size_t>(m)]->SetTextureImage(Ramp(4, 4)));
    SetFaceMaterial(*s.part, m);
    for (ModelFace* f : s.part->faces)
        for (auto& c : f->corners) {
            c->u = c->pos2d[0] / 20;
            c->v = c->pos2d[1] / 20;
        }
    RenderSettings rs;
    rs.textureSmooth = false;
    FigureRenderCache cache;
    QImage img = Blank(40, 40);
    RenderFigureToBitmap(cache, img, s.w.doc, 1, 10, 10, false, false, rs);
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(17, 7), qRgb(30, 10, 0));
}

TEST(RenderTest, NoLabelsAtThreePointsAndBelow) {
    // 254 dpi: a millimetre is 10 dots, so the label size is exactly
    // font size x scale / 10 points.
    auto render = [](int fontSize, bool numbers) {
        Square s(true);
        s.w.doc.settings.bDrawNumber = numbers ? 1 : 0;
        s.w.doc.settings.iEdgeNumberFontSize = fontSize;
        for (ModelFace* f : s.part->faces)
            for (auto& c : f->corners) c->edge->workInt = 42;
        QImage img = Blank(400, 400);
        img.setDotsPerMeterX(10000);
        img.setDotsPerMeterY(10000);
        FigureRenderCache cache;
        RenderFigureToBitmap(cache, img, s.w.doc, 10, 0, 0, true, false, {});
        return img;
    };
    EXPECT_EQ(render(3, true), render(3, false));
    EXPECT_NE(render(4, true), render(4, false));
}

// Random overlapping parts in random colours, flaps, a texture on some.
void RandomFigure(partfix::World& w, std::mt19937& rng) {
    partfix::AddRandomParts(w, rng, 20);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 5; ++i) AddMaterial(w.doc, unit(rng), unit(rng), unit(rng));
    ASSERT_TRUE(w.doc.model->materials[0]->SetTextureImage(Ramp(8, 8)));
    for (const auto& part : w.fig().parts)
        for (ModelFace* f : part->faces) {
            f->material = static_cast<int>(rng() % 7) - 1;  // -1 and one beyond the list
            for (auto& c : f->corners) {
                c->u = unit(rng) * 3 - 1;
                c->v = unit(rng) * 3 - 1;
            }
        }
}

// RandomFigure with edge numbers below `below` shown at 8 points.
void NumberedRandomFigure(partfix::World& w, std::mt19937& rng, int below) {
    RandomFigure(w, rng);
    w.doc.settings.bDrawNumber = 1;
    w.doc.settings.iEdgeNumberFontSize = 8;
    for (const auto& part : w.fig().parts)
        for (ModelFace* f : part->faces)
            for (auto& c : f->corners)
                if (c->edge) c->edge->workInt = static_cast<int>(rng() % below);
}

TEST(RenderTest, CulledTilesMatchThePlainFillOfTheWholeFigure) {
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        partfix::World w;
        std::mt19937 rng(seed);
        RandomFigure(w, rng);
        RenderSettings rs;
        rs.overflowPaint = seed % 2 == 0;
        rs.textureSmooth = seed % 3 != 0;
        const double scale = 3.3 + seed * 0.7;
        FigureRenderCache cache;
        std::uniform_real_distribution<double> at(-10, 100);
        for (int tile = 0; tile < 6; ++tile) {
            const double ox = at(rng), oy = at(rng);
            QImage got = Blank(64, 48);
            RenderFigureToBitmap(cache, got, w.doc, scale, ox, oy, false, false, rs);
            QImage want = Blank(64, 48);
            want.fill(0xFFFFFFFFu);
            std::vector<TexturedTriangle> all;
            BuildFillTriangles(all, w.fig(), rs, scale, ox, oy);
            FillTriangles(want, w.doc, all, rs);
            EXPECT_EQ(got, want) << tile;
        }
    }
}

// Edge numbers found through the cache's label index draw exactly what the
// walk over every corner draws, tile by tile, also after the numbers change
// between two renders with the same cache.
TEST(RenderTest, IndexedEdgeNumbersDrawWhatTheWalkDraws) {
    partfix::World w;
    std::mt19937 rng(5);
    RandomFigure(w, rng);
    w.doc.settings.bDrawNumber = 1;
    w.doc.settings.iEdgeNumberFontSize = 8;  // 4 points at 5 dots per millimetre
    auto number = [&] {
        for (const auto& part : w.fig().parts)
            for (ModelFace* f : part->faces)
                for (auto& c : f->corners)
                    if (c->edge) c->edge->workInt = static_cast<int>(rng() % 1200) - 100;
    };
    RenderSettings rs;
    const double scale = 5;
    FigureRenderCache cache;
    std::uniform_real_distribution<double> at(-20, 100);
    QImage white = Blank(96, 80);
    white.fill(0xFFFFFFFFu);
    int drawn = 0;
    for (int round = 0; round < 2; ++round) {
        number();
        for (int tile = 0; tile < 8; ++tile) {
            const double ox = at(rng), oy = at(rng);
            auto draw = [&](FigureRenderCache* c) {
                QImage img = Blank(96, 80);
                img.fill(0xFFFFFFFFu);
                QPainter painter(&img);
                DrawFigureText(painter, w.doc, scale, -ox, -oy, 254, rs, false, c);
                painter.end();
                return img;
            };
            const QImage got = draw(&cache);
            EXPECT_EQ(got, draw(nullptr)) << round << " " << tile;
            drawn += got != white;
        }
    }
    EXPECT_NE(cache.edgeLabels, nullptr);
    EXPECT_GT(drawn, 4);
}

// The print path places the labels with offsets 0 under a translation to
// its page: a window of the figure drawn that way, through the label index
// and through the walk, is that window of the whole figure's labels.
TEST(RenderTest, LabelsUnderATranslationDrawTheirWindowOfTheFigure) {
    partfix::World w;
    std::mt19937 rng(13);
    NumberedRandomFigure(w, rng, 500);
    RenderSettings rs;
    rs.showFoldAngles = true;
    const double scale = 5;
    auto draw = [&](int width, int height, int tx, int ty, FigureRenderCache* cache) {
        QImage img = Blank(width, height);
        img.fill(0xFFFFFFFFu);
        QPainter painter(&img);
        painter.translate(-tx, -ty);
        DrawFigureText(painter, w.doc, scale, 0, 0, 254, rs, false, cache);
        painter.end();
        return img;
    };
    const QImage whole = draw(700, 700, 0, 0, nullptr);
    QImage white = Blank(96, 80);
    white.fill(0xFFFFFFFFu);
    FigureRenderCache cache;
    std::uniform_int_distribution<int> at(40, 440);
    int drawn = 0;
    for (int window = 0; window < 8; ++window) {
        const int tx = at(rng), ty = at(rng);
        const QImage want = whole.copy(tx, ty, 96, 80);
        EXPECT_EQ(draw(96, 80, tx, ty, &cache), want) << tx << "," << ty;
        EXPECT_EQ(draw(96, 80, tx, ty, nullptr), want) << tx << "," << ty;
        drawn += want != white;
    }
    EXPECT_GT(drawn, 4);
}

// On the screen the label images outlive a frame: frames drawn with one cache,
// panned and then zoomed so that the font changes, give the pixels of frames
// each drawn with a fresh cache.
TEST(RenderTest, KeptLabelImagesDrawWhatFreshOnesDraw) {
    partfix::World w;
    std::mt19937 rng(9);
    NumberedRandomFigure(w, rng, 300);
    RenderSettings rs;
    rs.showFoldAngles = true;
    FigureRenderCache kept;
    std::uniform_real_distribution<double> at(-20, 80);
    QImage white = Blank(120, 100);
    white.fill(0xFFFFFFFFu);
    int drawn = 0;
    for (const double scale : {5.0, 5.0, 7.0, 5.0}) {
        for (int frame = 0; frame < 3; ++frame) {
            const double ox = at(rng), oy = at(rng);
            auto draw = [&](FigureRenderCache& c) {
                QImage img = Blank(120, 100);
                img.fill(0xFFFFFFFFu);
                QPainter painter(&img);
                DrawFigureText(painter, w.doc, scale, -ox, -oy, 254, rs, true, &c);
                painter.end();
                return img;
            };
            FigureRenderCache fresh;
            const QImage got = draw(kept);
            EXPECT_EQ(got, draw(fresh)) << scale << " " << frame;
            drawn += got != white;
        }
    }
    ASSERT_NE(kept.labelImages, nullptr);
    EXPECT_GT(drawn, 4);
}

// A band of a taller picture holds exactly the rows the whole picture has
// there: faces, texts and placed images, at a scale and origin where
// shifting the origin instead would round differently, and for bands of one
// row up.
TEST(RenderTest, BandsGiveTheRowsOfTheWholePicture) {
    partfix::World w;
    std::mt19937 rng(5);
    RandomFigure(w, rng);
    auto text = std::make_unique<TKstring>();
    text->size = 14;
    text->lines = {"band", "rows"};
    text->bounds = {12, 21, 40, 14};
    w.fig().texts.push_back(std::move(text));
    for (bool above : {false, true}) {
        auto image = std::make_unique<TKimage>();
        image->material = w.doc.model->materials[0].get();  // the ramp texture
        image->bounds = {above ? 60.3 : 5.1, 33.7, 23.9, 31.3};
        (above ? w.fig().imagesAbove : w.fig().imagesBelow).push_back(std::move(image));
    }
    const double scale = 3.3, ox = -3.7, oy = -2.9;
    const int W = 360, H = 350;
    FigureRenderCache cache;
    QImage whole = Blank(W, H);
    RenderFigureToBitmap(cache, whole, w.doc, scale, ox, oy, true, false, {});
    for (int rows : {1, 7, 64}) {
        FigureRenderCache bandCache;
        int differing = 0;
        for (int top = 0; top < H; top += rows) {
            QImage band = Blank(W, rows);
            RenderFigureToBitmap(bandCache, band, w.doc, scale, ox, oy, true, false, {}, top);
            for (int y = 0; y < rows && top + y < H; ++y)
                differing += std::memcmp(band.constScanLine(y), whole.constScanLine(top + y),
                                         static_cast<size_t>(W) * 4) != 0;
        }
        EXPECT_EQ(differing, 0) << rows << " rows a band";
    }
}

// Tiles differ from the whole image where a pixel coordinate between -1 and 0
// truncates to the tile's first row or column, and in the odd pixel where the
// shifted coordinates round differently.
TEST(RenderTest, TilesGiveTheWholeImageFacesBarTheirFirstRowAndColumn) {
    partfix::World w;
    std::mt19937 rng(9);
    RandomFigure(w, rng);
    const double scale = 4;
    FigureRenderCache cache;
    QImage whole = Blank(512, 512);
    RenderFigureToBitmap(cache, whole, w.doc, scale, -5, -5, false, false, {});
    for (int ty = 0; ty < 512; ty += 128)
        for (int tx = 0; tx < 512; tx += 128) {
            QImage tile = Blank(128, 128);
            RenderFigureToBitmap(cache, tile, w.doc, scale, -5 + tx / scale, -5 + ty / scale, false,
                                 false, {});
            int differing = 0;
            for (int y = 1; y < 128; ++y)
                for (int x = 1; x < 128; ++x)
                    differing += tile.pixel(x, y) != whole.pixel(tx + x, ty + y);
            EXPECT_LE(differing, 4) << tx << "," << ty;
        }
}

}  // namespace

namespace {

// A cache told the region it serves collects the lines of the parts there
// only; what it draws in that region does not change.
TEST(RenderTest, CacheForARegionDrawsTheSameThere) {
    partfix::World w;
    std::mt19937 rng(21);
    RandomFigure(w, rng);
    RenderSettings rs;
    rs.lineWidthId = 9;
    FigureRenderCache all, page;
    page.region = Box2D{30, 40, 60, 70};
    QImage a = Blank(300, 300), b = Blank(300, 300);
    RenderFigureToBitmap(all, a, w.doc, 10, 30, 40, false, true, rs);
    RenderFigureToBitmap(page, b, w.doc, 10, 30, 40, false, true, rs);
    EXPECT_EQ(a, b);
    EXPECT_LT(page.lines.size(), all.lines.size());
    EXPECT_GT(page.lines.size(), 0u);
}

}  // namespace

namespace {

// The inked rows of an image (anything not white): first and last.
std::pair<int, int> InkRows(const QImage& img) {
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST(RenderTest, JapaneseTextAtItsPhysicalSizeInTheSubstitutedFont) {
    InstallFontSubstitutions();
    const QFontInfo info(QFont(QString::fromUtf8("ＭＳ ゴシック")));
    EXPECT_TRUE(info.family().contains("IPA") || info.family().contains("Noto"))
        << info.family().toStdString();

    auto render = [](double scale) {
        partfix::World w;
        auto t = std::make_unique<TKstring>();
        t->font = "ＭＳ ゴシック";
        t->size = 20;
        t->lines = {"展開図"};
        t->bounds = {2, 2, 30, 10};
        w.fig().texts.push_back(std::move(t));
        QImage img = Blank(static_cast<int>(40 * scale), static_cast<int>(20 * scale));
        FigureRenderCache cache;
        RenderFigureToBitmap(cache, img, w.doc, scale, 0, 0, true, false, {});
        return InkRows(img);
    };
    const auto small = render(5), large = render(10);
    ASSERT_GE(small.first, 0);
    // 20 points are about 7 mm: the glyphs' height follows the scale.
    const double hs = small.second - small.first, hl = large.second - large.first;
    EXPECT_NEAR(hl / hs, 2.0, 0.25);
    EXPECT_GT(hs, 5 * 4.0);
    EXPECT_LT(hs, 5 * 8.0);
}

}  // namespace
