// The development view without a widget: the transforms, the page grid, the
// wheel, the labels and overlays, and the picks that must not outlive the
// parts they point at. (The OpenGL pass is tested under Xvfb.)
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/edit/PartEdit.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/core/PartFixtures.h"
#include "tests/views/DevViewFixtures.h"
#include "views/development/DevDraw.h"
#include "views/DisplayState.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/TextOps.h"
#include "views/development/tools/ToolHost.h"
#include "views/output/RenderFigure.h"

namespace {

QImage Frame(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);  // 96 dpi
    img.setDotsPerMeterY(3780);
    img.fill(0xFFFFFFFFu);
    return img;
}

QImage Draw(DevViewCore& v, PMdoc& doc, const DevDrawOptions& o = {},
            const ToolPreview& preview = {}) {
    QImage img = Frame(v.clientW, v.clientH);
    DevFrameCache cache;
    QPainter p(&img);
    DrawFrameOverlays(p, v, doc, cache, o, preview);
    return img;
}

// Zoom and pan such that layout (x, y) lies at the pane's centre.
void Look(DevViewCore& v, const PMdoc& doc, double zoom, double x, double y) {
    v.zoom = zoom;
    v.panX = -(doc.settings.paper.dPageMarginSide + x - DevViewCore::GridW(doc) / 2);
    v.panY = -(doc.settings.paper.dPageMarginTop + y - DevViewCore::GridH(doc) / 2);
}

bool Dark(QRgb c, int limit = 160) {
    return qGray(c) < limit;
}

// Dark pixels in the rectangle.
int Ink(const QImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
            n += Dark(img.pixel(x, y));
    return n;
}

TEST(DevViewCore, EmptyDocumentShowsOneA4SheetCentred) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    DevViewCore v;
    ASSERT_TRUE(v.Resize(doc, 1000, 800));
    // A4 fits 740 pixels of height: 30 to spare above and below.
    const double zoom = 740.0 / 297.0;
    EXPECT_NEAR(v.zoom, zoom, 1e-9);
    const CPaper& paper = doc.settings.paper;
    const ScreenPoint a = v.LayoutToScreen(doc, -paper.dPageMarginSide, -paper.dPageMarginTop);
    const ScreenPoint b = v.LayoutToScreen(doc, 210 - paper.dPageMarginSide,
                                           297 - paper.dPageMarginTop);
    EXPECT_NEAR(a.x, 500 - 105 * zoom, 1);
    EXPECT_NEAR(b.x, 500 + 105 * zoom, 1);
    EXPECT_NEAR(a.y, 30, 1);
    EXPECT_NEAR(b.y, 770, 1);
    // The same size message again, or a zero one, changes nothing.
    v.zoom = 2;
    EXPECT_FALSE(v.Resize(doc, 1000, 800));
    EXPECT_FALSE(v.Resize(doc, 0, 800));
    EXPECT_EQ(v.zoom, 2);
}

TEST(DevViewCore, TransformsRoundTripForOddClientSizes) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    DevViewCore v;
    v.Resize(doc, 333, 517);
    v.panX = 12.25;
    v.panY = -3.5;
    v.zoom = 3.7;
    for (const auto& [x, y] : {std::pair{0, 0}, {166, 258}, {332, 516}, {-40, 900}}) {
        const Point2D l = v.ScreenToLayout(doc, x, y);
        const ScreenPoint s = v.LayoutToScreen(doc, l.x + 1e-9, l.y + 1e-9);
        EXPECT_NEAR(s.x, x, 1);
        EXPECT_NEAR(s.y, y, 1);
    }
    // A tiny pane still has a usable zoom.
    DevViewCore tiny;
    tiny.Resize(doc, 40, 30);
    EXPECT_GT(tiny.zoom, 0);
    EXPECT_TRUE(std::isfinite(tiny.ScreenToLayout(doc, 5, 5).x));
}

TEST(DevViewCore, GrowingThePageGridLeavesThePartsWhereTheyWere) {
    partfix::World w;
    TKpart* part = partfix::AddSquarePart(w, 10, 10, 20);
    ClassifyPartEdgeLines(w.fig());
    w.doc.UpdatePageCount(true);
    ASSERT_EQ(w.doc.pagesAcross, 1);
    DevViewCore v;
    v.Resize(w.doc, 1000, 800);
    v.ViewAll(w.doc);
    const QImage before = Draw(v, w.doc);
    const ScreenPoint s = v.LayoutToScreen(w.doc, part->bounds.x, part->bounds.y);
    // A second part beyond the first page's printable width.
    partfix::AddSquarePart(w, 200, 10, 20);
    const double panX = v.panX;
    EXPECT_TRUE(v.UpdatePageGrid(w.doc, true));
    EXPECT_EQ(w.doc.pagesAcross, 2);
    EXPECT_NEAR(v.panX - panX, (210 - 30) / 2.0, 1e-9);  // half a printable width
    EXPECT_EQ(v.LayoutToScreen(w.doc, part->bounds.x, part->bounds.y), s);
    const QImage after = Draw(v, w.doc);
    // The first part's pixels are the same (its box and a little around).
    const int size = static_cast<int>(20 * v.zoom);
    int differ = 0;
    for (int y = s.y - 3; y <= s.y + size + 3; ++y)
        for (int x = s.x - 3; x <= s.x + size + 3; ++x) differ += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_FALSE(v.UpdatePageGrid(w.doc, true));  // no change: nothing to do
}

TEST(DevViewCore, WheelKeepsThePointUnderTheCursorAndRefusesTinyPages) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    DevViewCore v;
    v.Resize(doc, 1000, 800);
    for (const auto& [at, delta] : {std::pair{ScreenPoint{100, 700}, 120},
                                    {ScreenPoint{913, 41}, -120}, {ScreenPoint{500, 400}, -240}}) {
        const Point2D before = v.ScreenToLayout(doc, at.x, at.y);
        ASSERT_TRUE(v.Wheel(doc, delta, false, at));
        const Point2D after = v.ScreenToLayout(doc, at.x, at.y);
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
    }
    // Wheel up zooms out by default, in with the inversion.
    const double z = v.zoom;
    v.Wheel(doc, 120, true, {0, 0});
    EXPECT_GT(v.zoom, z);
    int steps = 0;
    while (v.Wheel(doc, 120, false, {10, 10}) && steps < 1000) ++steps;
    EXPECT_LT(steps, 1000);
    EXPECT_GE((210 - 30) * v.zoom, 5.0);
    EXPECT_LT((210 - 30) * v.zoom * 0.88, 5.0);
}

TEST(DevViewCore, DragPanMovesWithThePointer) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    DevViewCore v;
    v.Resize(doc, 1000, 800);
    v.StartDrag({100, 100}, true);
    const Point2D l = v.ScreenToLayout(doc, 100, 100);
    v.PanBy({160, 70});
    const ScreenPoint s = v.LayoutToScreen(doc, l.x, l.y);
    EXPECT_NEAR(s.x, 160, 1);
    EXPECT_NEAR(s.y, 70, 1);
}

TEST(DevViewCore, GuideLinesHitAndSnap) {
    partfix::World w;
    TKpart* part = partfix::AddSquarePart(w, 10, 10, 20);
    DevViewCore v;
    v.Resize(w.doc, 1000, 800);
    v.zoom = 10;
    displayState() = {};
    displayState().GuideLineX = 50;
    displayState().GuideLineY = 80;
    const ScreenPoint g = v.LayoutToScreen(w.doc, 50, 80);
    EXPECT_EQ(v.HitGuideLine(w.doc, g), 3);
    EXPECT_EQ(v.HitGuideLine(w.doc, {g.x + 2, g.y + 50}), 1);
    EXPECT_EQ(v.HitGuideLine(w.doc, {g.x + 50, g.y - 2}), 2);
    EXPECT_EQ(v.HitGuideLine(w.doc, {g.x + 3, g.y + 3}), 0);
    // Both sides within 5 pixels of the guide: the right side wins and the
    // grid snap is skipped.
    displayState().ShowGuides = true;
    part->bounds = {49.8, 10, 0.3, 20};
    v.SnapToGuides(*part, false, true, 5);
    EXPECT_NEAR(part->bounds.x + part->bounds.w, 50, 1e-9);
    // Alt held: nothing.
    part->bounds = {49.8, 13, 0.3, 20};
    v.SnapToGuides(*part, true, true, 5);
    EXPECT_NEAR(part->bounds.x, 49.8, 1e-9);
    // No guide near: the grid.
    displayState().ShowGuides = false;
    part->bounds = {12.4, 13, 20, 20};
    v.SnapToGuides(*part, false, true, 5);
    EXPECT_NEAR(part->bounds.x, 10, 1e-9);
    EXPECT_NEAR(part->bounds.y, 15, 1e-9);
    displayState() = {};
}

TEST(DevDraw, CutEdgeIsNumberedOnBothSides) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube(10);
    ASSERT_TRUE(builders::Unfold(*doc));
    doc->settings.bDrawNumber = 1;
    DevFigure& fig = *doc->development;
    ClassifyPartEdgeLines(fig);
    doc->UpdatePageCount(true);
    const ModelHalfEdge* cut = nullptr;
    for (const auto& part : fig.parts)
        for (ModelFace* f : part->faces)
            for (const auto& c : f->corners)
                if (!cut && c->twin && !c->joinedTwin && c->edge->workInt >= 0 && c->twin->face->part)
                    cut = c.get();
    ASSERT_NE(cut, nullptr);
    DevViewCore v;
    v.Resize(*doc, 1200, 1200);
    Look(v, *doc, 4, fig.extent.x + fig.extent.w / 2, fig.extent.y + fig.extent.h / 2);
    auto labels = [&] {
        QImage img = Frame(1200, 1200);
        QPainter p(&img);
        DrawPageNumbers(p, v, *doc, {});
        return img;
    };
    const QImage img = labels();
    for (const ModelHalfEdge* side : {cut, static_cast<const ModelHalfEdge*>(cut->twin)}) {
        const Point2D o = PartOrigin(*side->face->part);
        const Point2D m{(At(*side, o).x + At(*side->next, o).x) / 2,
                        (At(*side, o).y + At(*side->next, o).y) / 2};
        const ScreenPoint s = v.LayoutToScreen(*doc, m.x, m.y);
        EXPECT_GT(Ink(img, s.x - 30, s.y - 30, s.x + 30, s.y + 30), 3);
    }
    // At 3 points and below nothing is drawn: 5 points x zoom / (96 / 25.4).
    v.zoom = 3.0 / 5 * 96 / 25.4;
    const QImage small = labels();
    EXPECT_EQ(Ink(small, 0, 0, 1199, 1199), 0);
    v.zoom *= 1.05;
    EXPECT_GT(Ink(labels(), 0, 0, 1199, 1199), 0);
}

TEST(DevDraw, JapaneseTextDrawsInAJapaneseFontAndTinyTextAsItsBox) {
    partfix::World w;
    InstallFontSubstitutions();
    const QFontInfo info(QFont(QString::fromUtf8("ＭＳ ゴシック")));
    EXPECT_TRUE(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Japanese))
        << info.family().toStdString();
    auto text = std::make_unique<TKstring>();
    text->font = "ＭＳ ゴシック";
    text->size = 20;
    text->lines = {"展開図"};
    text->bounds = {20, 20, 30, 8};
    w.fig().texts.push_back(std::move(text));
    DevViewCore v;
    v.Resize(w.doc, 800, 600);
    Look(v, w.doc, 4, 35, 24);
    const ScreenPoint a = v.LayoutToScreen(w.doc, 20, 20);
    const ScreenPoint b = v.LayoutToScreen(w.doc, 50, 28);
    QImage img = Frame(800, 600);
    {
        QPainter p(&img);
        DrawPageNumbers(p, v, w.doc, {});
    }
    EXPECT_GT(Ink(img, a.x, a.y, b.x, b.y), 50);
    // Below 4 points on the screen: the outline of the text's box.
    v.zoom = 0.5;
    QImage tiny = Frame(800, 600);
    {
        QPainter p(&tiny);
        DrawPageNumbers(p, v, w.doc, {});
    }
    const ScreenPoint c = v.LayoutToScreen(w.doc, 20, 20);
    const ScreenPoint d = v.LayoutToScreen(w.doc, 50, 28);
    EXPECT_TRUE(Dark(tiny.pixel(c.x, c.y)));
    EXPECT_TRUE(Dark(tiny.pixel((c.x + d.x) / 2, c.y)));
    EXPECT_FALSE(Dark(tiny.pixel((c.x + d.x) / 2, (c.y + d.y) / 2)));
}

// The box of a text, measured when it is entered, holds every pixel the
// view draws of it, at every zoom: the selection frame goes round the whole
// text.
TEST(DevDraw, ATextsBoxHoldsItsDrawnGlyphs) {
    InstallFontSubstitutions();
    const struct {
        std::vector<std::string> lines;
        int size;
    } texts[] = {
        {{"組み立ての手順を示します"}, 10},
        {{"のりしろ", "折り目をつけてから貼り合わせし"}, 12},
        {{"Folderon ペーパークラフト"}, 9},
        {{"WWWWMMMM"}, 20},
    };
    for (const auto& c : texts) {
        partfix::World w;
        auto text = std::make_unique<TKstring>();
        text->font = "ＭＳ ゴシック";
        text->size = c.size;
        text->lines = c.lines;
        text->bounds = {10, 10, 0, 0};
        FitTextBox(*text, MeasureLineWithFont);
        const DevRect box = text->bounds;
        w.fig().texts.push_back(std::move(text));
        for (double zoom : {2.0, 3.7795, 5.3, 8.0}) {
            SCOPED_TRACE(c.lines[0] + " at zoom " + std::to_string(zoom));
            DevViewCore v;
            v.Resize(w.doc, 1400, 500);
            Look(v, w.doc, zoom, box.x + box.w / 2, box.y + box.h / 2);
            QImage img = Frame(1400, 500);
            {
                QPainter p(&img);
                DrawPageNumbers(p, v, w.doc, {});
            }
            const ScreenPoint a = v.LayoutToScreen(w.doc, box.x, box.y);
            const ScreenPoint b = v.LayoutToScreen(w.doc, box.x + box.w, box.y + box.h);
            int right = -1, bottom = -1, left = img.width(), top = img.height();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (Dark(img.pixel(x, y), 200)) {
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        top = std::min(top, y);
                    }
            ASSERT_GE(right, 0) << "the text is drawn";
            EXPECT_GE(left, a.x);
            EXPECT_GE(top, a.y);
            EXPECT_LE(right, b.x) << "the frame ends inside the text";
            EXPECT_LE(bottom, b.y);
            // Nor is the box much wider than the text.
            EXPECT_GE(right, b.x - std::max(3.0, 0.06 * (b.x - a.x)));
        }
    }
}

// Part names on the sheet are the names of the parts list: "#" takes the
// part's number among the parts of that name, counted in name order.
TEST(DevDraw, PartNamesOnTheSheetAreTheNumberedDisplayNames) {
    auto names = [](std::vector<std::string> stored) {
        partfix::World w;
        for (size_t i = 0; i < stored.size(); ++i)
            partfix::AddSquarePart(w, 20 + 40 * static_cast<double>(i), 20, 20)->name = stored[i];
        DevViewCore v;
        v.Resize(w.doc, 600, 300);
        Look(v, w.doc, 4, 70, 30);
        QImage img = Frame(600, 300);
        QPainter p(&img);
        DevDrawOptions o;
        o.dispPartsName = true;
        DrawPageNumbers(p, v, w.doc, o);
        return img;
    };
    // Kept out of name order: the numbers follow the names, not the list.
    const QImage drawn = names({"パーツ#", "Box", "パーツ#"});
    EXPECT_EQ(drawn, names({"パーツ1", "Box", "パーツ2"}));
    // The numbers show: another number draws another picture.
    EXPECT_NE(drawn, names({"パーツ1", "Box", "パーツ1"}));
}

TEST(DevDraw, SelectionFrameHandlesAndArrow) {
    partfix::World w;
    TKpart* part = partfix::AddSquarePart(w, 20, 20, 20);
    DevViewCore v;
    v.Resize(w.doc, 600, 600);
    Look(v, w.doc, 5, 30, 30);
    AddToSelection(w.doc.selection, part, false);
    auto overlays = [&](DevTool tool) {
        QImage img = Frame(600, 600);
        QPainter p(&img);
        DevDrawOptions o;
        o.tool = tool;
        DrawOverlays(p, v, w.doc, o, ToolPreview{});
        return img;
    };
    const ScreenPoint a = v.LayoutToScreen(w.doc, 20, 20);
    const ScreenPoint b = v.LayoutToScreen(w.doc, 40, 40);
    const int mx = (a.x + b.x) / 2;
    // Tool 1: frame and the rotate handle 10 pixels above the top side.
    QImage one = overlays(DevTool::Select);
    EXPECT_EQ(one.pixel(a.x, (a.y + b.y) / 2), qRgb(255, 0, 0));
    EXPECT_EQ(one.pixel(mx + 1, a.y - 10), qRgb(0, 255, 0));
    // Any other tool: the frame alone.
    QImage two = overlays(DevTool::Flap);
    EXPECT_EQ(two.pixel(a.x, (a.y + b.y) / 2), qRgb(255, 0, 0));
    EXPECT_EQ(two.pixel(mx + 1, a.y - 10), qRgb(255, 255, 255));
    // The arrow's tip lies at the midpoint.
    QImage arrow = Frame(600, 600);
    {
        QPainter p(&arrow);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        DrawArrow(p, v, w.doc, 20, 20, 60, 20);
    }
    const ScreenPoint m = v.LayoutToScreen(w.doc, 40, 20);
    EXPECT_TRUE(Dark(arrow.pixel(m.x - 8, m.y + 2)));   // inside the head
    EXPECT_FALSE(Dark(arrow.pixel(m.x + 3, m.y + 3)));  // past the tip
}

// Undo of a join, redo, a new unfold: picks made before are held by id and
// resolve to nothing or to a live corner; drawing and picking where the old
// parts were touch no freed record.
TEST(DevViewCore, PicksOutliveNoEditThatReplacesParts) {
    fakes::PlatformGuard guard;
    DevViewCore v;
    auto doc = devfix::UnfoldedCubeInView(v, 900, 700);
    ASSERT_TRUE(doc);
    DevFigure* fig = doc->development.get();
    Look(v, *doc, 6, fig->extent.x + fig->extent.w / 2, fig->extent.y + fig->extent.h / 2);
    DevDrawOptions o;
    ToolHost host;
    ToolContext ctx;
    ctx.doc = doc.get();
    ctx.view = &v;
    // Cut a fold, then join it again; undo entries around both.
    PartOutlineEdge* fold = devfix::FirstFold(*fig);
    ASSERT_NE(fold, nullptr);
    doc->PushUndoDevelopment(0);
    ModelHalfEdge* side = fold->a;
    CutPartAtEdge(fig, fold);
    doc->PushUndoDevelopment(0);
    ASSERT_EQ(fig->parts.size(), 2u);
    // Hover and pick every corner of the part that the join will remove.
    std::vector<ScreenPoint> where;
    for (const auto& p : fig->parts)
        for (const auto& r : p->outline)
            if (r->a && !r->b) {
                const Point2D l = At(*r->a, PartOrigin(*p));
                where.push_back(v.LayoutToScreen(*doc, l.x, l.y));
            }
    host.Select(DevTool::Measure);
    host.tool().MutablePreview().measure = {CornerRef::Of(side->twin), CornerRef::Of(side)};
    JoinPartsAtEdge(fig, side->outline);
    doc->PushUndoDevelopment(0);
    // Each tool hovers and presses at every point, then draws; the measure
    // tool comes last and keeps its picks.
    auto poke = [&](int hint) {
        if (hint >= 0) host.AfterHint(v.OnUpdate(*doc, hint), *doc);
        for (const ScreenPoint& s : where) {
            for (DevTool tool : {DevTool::Select, DevTool::Rotate, DevTool::Measure}) {
                host.Select(tool);
                ViewInput in;
                in.px = s;
                in.mm = v.ScreenToLayout(*doc, s.x, s.y);
                host.Move(in, ctx);
                in.button = kButtonLeft;
                in.buttons = kButtonLeft;
                host.Press(in, ctx);
                o.tool = tool;
                Draw(v, *doc, o, host.Preview());
            }
        }
    };
    poke(-1);  // the picks' records may be gone: resolved by id
    doc->Undo();
    poke(kHintUndoRedo);
    EXPECT_TRUE(host.Preview().measure.second.empty() ||
                host.Preview().measure.second.Resolve(*doc));
    doc->Redo();
    poke(kHintUndoRedo);
    ASSERT_TRUE(builders::Unfold(*doc));
    EXPECT_TRUE(host.Preview().measure.first.Resolve(*doc) == nullptr);  // its face is gone
    poke(kHintUnfolded);
    EXPECT_TRUE(host.Preview().measure.second.empty());
    EXPECT_TRUE(doc->selection.empty());
}

TEST(DevViewCore, HintsResetPicksAndRecountPages) {
    partfix::World w;
    TKpart* part = partfix::AddSquarePart(w, 10, 10, 20);
    DevViewCore v;
    ToolHost host;
    host.Select(DevTool::Rotate);
    CornerRef& hover = host.tool().MutablePreview().hoverCorner;
    auto hint = [&](int h) {
        const HintResult r = v.OnUpdate(w.doc, h);
        host.AfterHint(r, w.doc);
        return r;
    };
    v.Resize(w.doc, 800, 600);
    AddToSelection(w.doc.selection, part, false);
    hover = CornerRef::Of(part->faces[0]->corners[0].get());
    EXPECT_FALSE(hint(kHintTextureFilterChanged).redraw);
    EXPECT_FALSE(hover.empty());
    EXPECT_TRUE(hint(kHintEditModeChanged).redraw);
    EXPECT_FALSE(hover.empty());
    // The overlay and transform levels keep the figure and the picks.
    for (int h : {kHintOverlay, kHintTransform}) {
        const HintResult r = hint(h);
        EXPECT_TRUE(r.redraw && r.keepFigure && !r.resetPicks) << h;
        EXPECT_FALSE(hover.empty()) << h;
    }
    EXPECT_FALSE(hint(kHintRedraw).keepFigure);
    EXPECT_TRUE(hint(kHintUndoRedo).redraw);  // picks go, selection stays
    EXPECT_TRUE(hover.empty());
    EXPECT_EQ(w.doc.selection.size(), 1u);
    hover = CornerRef::Of(part->faces[0]->corners[0].get());
    hint(kHintObjectDeleted);
    EXPECT_TRUE(hover.empty());
    hint(kHintToolSwitched);  // picks and selection go
    EXPECT_TRUE(w.doc.selection.empty());
    v.panX = 40;
    const HintResult r = hint(kHintFileLoaded);
    EXPECT_TRUE(r.reloadTextures);
    EXPECT_EQ(v.panX, 0);
}

}  // namespace
