// The development view's OpenGL pass drawn by Mesa under Xvfb, probed pixel
// by pixel with tolerances; and the pure pieces of that pass (dash pieces,
// which outline records draw a line).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"
#include "tests/core/PartFixtures.h"
#include "tests/views_gl/PixelProbes.h"
#include "views/DisplayState.h"
#include "views/development/widget/DevGlDraw.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/development/widget/ToolCursors.h"
#include "views/gl/DisplayColors.h"
#include "views/gl/OutlineFont.h"

namespace {

// qGray weighs green most and blue least, so pure red (255, 0, 0) comes to 87 and counts as dark
// at the default limit. Some callers raise the limit to 200 or 250 to catch lighter, smoothed
// lines as well.
bool Dark(QRgb c, int limit = 160) {
    return qGray(c) < limit;
}

// Both corners belong to the box: x - 1 to x + 1 is three columns. The box is clipped to the
// picture, so a probe at the border reads no pixel outside it. A box wholly outside gives 0, so a
// test that expects no ink must make sure its place is on the screen.
int Ink(const QImage& img, int x0, int y0, int x1, int y1, int limit = 160) {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
            n += Dark(img.pixel(x, y), limit);
    return n;
}

// Display state, colour table and current document are shared by the whole program, so SetUp puts
// them back to a known start for each test. The usual order is: parts into the document, NewView,
// Look, then S for screen positions and Grab for pixels. Look needs the view and the page count,
// and S needs the final zoom and pan.
class DevViewGl : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reset here and not in TearDown: a test may change an entry, as the interference test
        // does with kColorEditElement, and the next SetUp undoes it.
        displayColorTable() = {};
        displayState() = {};
        auto doc = std::make_unique<PMdoc>();
        doc->NewModel();
        // Faces without a material show display colour 0.
        SetDisplayColor(0, displayColorTable().entries[0], doc->model.get());
        SetCurrentDocument(std::move(doc));
    }
    void TearDown() override {
        // The view goes before the document, so no view is alive while the current document is
        // null.
        view_.reset();
        SetCurrentDocument(nullptr);
        displayState() = {};
    }
    // The reference holds until the current document is replaced; a test that sets a document of
    // its own must call this again afterwards.
    PMdoc& Doc() { return *CurrentDocument(); }
    // A document with an empty development to add parts to.
    PMdoc& WithDevelopment() {
        Doc().SetDevelopment(std::make_unique<DevFigure>());
        return Doc();
    }
    // The view stays owned by view_, and a second call destroys the first one. The options
    // provider reads the fixture's options when it is called, not a copy taken here. EXPECT does
    // not stop the test if the window fails to appear.
    CTenkaizuView* NewView(int w, int h) {
        view_ = std::make_unique<CTenkaizuView>();
        view_->SetOptionsProvider([this] { return options; });
        view_->resize(w, h);
        view_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        view_->OnUpdate(kHintFileLoaded);
        return view_.get();
    }
    QImage Grab() { return view_->grabFramebuffer(); }
    // Zoom and pan such that layout (x, y) lies at the pane's centre.
    void Look(double zoom, double x, double y) {
        // With both pans at 0 the middle of the page grid lies at the pane's centre, so the pan is
        // the negative distance in millimetres from that middle to (x, y), with the margin added
        // because layout coordinates start inside it. The grid's size follows the page count:
        // parts added after this call can shift the picture.
        DevViewCore& v = view_->core();
        v.zoom = zoom;
        v.panX = -(Doc().settings.paper.dPageMarginSide + x - DevViewCore::GridW(Doc()) / 2);
        v.panY = -(Doc().settings.paper.dPageMarginTop + y - DevViewCore::GridH(Doc()) / 2);
        view_->update();
    }
    // Uses the zoom and pan of the moment; a point taken before Look or a zoom does not follow the
    // view.
    ScreenPoint S(double x, double y) { return view_->core().LayoutToScreen(Doc(), x, y); }

    DevDrawOptions options;
    std::unique_ptr<CTenkaizuView> view_;
};

// A 40 x 20 mm part of two rectangles with a horizontal mountain fold at
// y = 10.
TKpart* FoldedStrip(PMdoc& doc, double x, double y) {
    // The faces share the side between corners 3 and 2 and run along it in opposite directions, 3
    // to 2 in the first and 2 to 3 in the second, so they join there. The other sides stay borders
    // of the part.
    TKpart* part =
        partfix::AddMeshPart(doc, {{0, 0}, {40, 0}, {40, 10}, {0, 10}, {0, 20}, {40, 20}},
                             {{0, 3, 2, 1}, {3, 4, 5, 2}}, x, y);
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners)
            if (c->joinedTwin) c->edge->foldAngle = 90, c->edge->mountain = 1;
    // The lines are classified after the fold angles are set, so that the fold gets its mountain
    // line. The page count comes last because the grid's size, and with it Look, depends on where
    // the parts lie.
    ClassifyPartEdgeLines(*doc.development);
    doc.UpdatePageCount(true);
    return part;
}

// The two triangles share the diagonal from (0, 0) to (s, s), so the part has an inner side
// besides its four borders. No fold angle is set on it.
TKpart* Square(PMdoc& doc, double x, double y, double s) {
    TKpart* part =
        partfix::AddMeshPart(doc, {{0, 0}, {s, 0}, {s, s}, {0, s}}, {{0, 3, 2}, {0, 2, 1}}, x, y);
    ClassifyPartEdgeLines(*doc.development);
    doc.UpdatePageCount(true);
    return part;
}

// ------------------------------------------------------------- pure pieces

TEST(DevGlPieces, DashPiecesFromTheFirstCornerWithTheLastOneCut) {
    // The pattern is pairs of dash and gap in millimetres, ended by a negative value. With 1 and 1
    // over 4.5 mm the dashes are 0 to 1, 2 to 3 and 4 to 5, the last one cut to 4.5.
    const double mountain[6] = {1, 1, -1, -1, -1, -1};
    const auto p = DashPieces(4.5, mountain);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[0].first, 0);
    EXPECT_DOUBLE_EQ(p[0].second, 1);
    EXPECT_DOUBLE_EQ(p[1].first, 2);
    EXPECT_DOUBLE_EQ(p[2].first, 4);
    EXPECT_DOUBLE_EQ(p[2].second, 4.5);  // cut at the end
    // One cycle is 2 + 1 + 0.5 + 1 = 4.5 mm: dashes at 0 to 2 and 3 to 3.5, then again from 4.5.
    const double valley[6] = {2, 1, 0.5, 1, -1, -1};
    const auto q = DashPieces(10, valley);
    ASSERT_GE(q.size(), 4u);
    EXPECT_DOUBLE_EQ(q[1].first, 3);
    EXPECT_DOUBLE_EQ(q[1].second, 3.5);
    EXPECT_DOUBLE_EQ(q[2].first, 4.5);  // the cycle starts again
}

// Patterns are read from files, so they can hold zeros, negatives and NAN. The rule checked: an
// unusable first dash gives nothing, an unusable first gap gives one solid piece, and an unusable
// later pair ends the cycle before it. In the last row just the pair 1, 1 repeats, so 10 mm hold
// dashes at 0, 2, 4, 6 and 8.
TEST(DevGlPieces, DamagedDashPatternsEnd) {
    struct Case {
        double pattern[6];
        size_t pieces;  // for a 10 mm line; 1 is one solid piece
    };
    const Case table[] = {
        {{1, -1, -1, -1, -1, -1}, 1},   // no gap: solid, never stalls
        {{1, 0, 1, 0, 1, 0}, 1},        //
        {{0, 0, 0, 0, 0, 0}, 0},        // no first dash: nothing
        {{-1, 1, 1, 1, 1, 1}, 0},       //
        {{0.005, 1, 1, 1, 1, 1}, 0},    //
        {{NAN, 1, 1, NAN, -1, -1}, 0},  //
        {{1, NAN, -1, -1, -1, -1}, 1},  //
        {{1, 1, 1, -1, 1, 1}, 5},       // the cycle ends at the broken pair
    };
    for (const Case& c : table) EXPECT_EQ(DashPieces(10, c.pattern).size(), c.pieces);
    // The gap is so small that adding it to a position leaves the double unchanged, so progress
    // rests on the dash alone. At 0.011 mm a step 10 mm take about 910 pieces, which the bound of
    // 1000 allows.
    const double fine[6] = {0.011, 1e-300, -1, -1, -1, -1};
    EXPECT_LE(DashPieces(10, fine).size(), 1000u);
}

TEST(DevGlPieces, WhichOutlineRecordsDrawALine) {
    DocSettings ds;  // mountain 3, valley 2, cut 0
    PartOutlineEdge rec(nullptr);
    struct Case {
        uint32_t kind;
        int expected;
    };
    // The expected value is the line style from the settings for that kind, or -1 for no line.
    // Kinds 4 and 5 take the mountain and valley styles just as 1 and 2 do, while 3 and 6 draw
    // nothing.
    for (const Case& c : {Case{0, 0}, {1, 3}, {2, 2}, {3, -1}, {4, 3}, {5, 2}, {6, -1}}) {
        rec.lineKind = c.kind;
        rec.flat = 0;
        EXPECT_EQ(OutlineLineStyle(rec, ds), c.expected) << "kind " << c.kind;
        rec.flat = 1;  // hidden: nothing whatever the kind
        EXPECT_EQ(OutlineLineStyle(rec, ds), -1) << "kind " << c.kind;
    }
    // The loop leaves the record hidden and at kind 6; both are set back, so that the -1 below can
    // come from the cut line style 1 alone.
    rec.flat = 0;
    rec.lineKind = kLineCut;
    ds.iCutLineType = 1;
    EXPECT_EQ(OutlineLineStyle(rec, ds), -1);
}

// -------------------------------------------------------------- the frame

TEST_F(DevViewGl, EmptyDocumentShowsOnlyTheA4SheetCentred) {
    NewView(1000, 800);
    const QImage img = Grab();
    ASSERT_EQ(img.width(), 1000);
    // The fresh view fits the 297 mm high sheet into the 800 pixel pane with 30 pixels free above
    // and below, which leaves 740. The sheet's lower edge is then at 400 + 370 = 770, and its
    // sides lie 105 mm, about 262 pixels, either side of x = 500.
    const double zoom = 740.0 / 297.0;
    const CPaper& paper = Doc().settings.paper;
    // Layout (0, 0) is the corner of the printable area, so the sheet's own corner lies at minus
    // the margins.
    const ScreenPoint a = S(-paper.dPageMarginSide, -paper.dPageMarginTop);
    const ScreenPoint b = S(210 - paper.dPageMarginSide, 297 - paper.dPageMarginTop);
    EXPECT_NEAR(a.x, 500 - 105 * zoom, 1);
    EXPECT_NEAR(b.y, 770, 1);
    // The sheet's outline within a pixel of where the maths puts it.
    int left = -1;
    // The first white pixel from the left is the sheet's inside, and the outline is the pixel
    // before it. If none is found left stays -1 and the check below fails. The search from the
    // right mirrors this.
    for (int x = 0; x < 500 && left < 0; ++x)
        if (Near(img.pixel(x, 400), 255, 255, 255, 3)) left = x - 1;
    EXPECT_NEAR(left, 500 - 105 * zoom, 1);
    int right = -1;
    for (int x = 999; x > 500 && right < 0; --x)
        if (Near(img.pixel(x, 400), 255, 255, 255, 3)) right = x + 1;
    EXPECT_NEAR(right, 500 + 105 * zoom, 1);
    EXPECT_TRUE(ColourIs(img.pixel(500, 400), 255, 255, 255, 2));  // the sheet
    EXPECT_TRUE(ColourIs(img.pixel(b.x + 2, 400), 0, 0, 0, 2));    // the shadow, right
    EXPECT_TRUE(ColourIs(img.pixel(500, b.y + 2), 0, 0, 0, 2));    // and below
    EXPECT_FALSE(Near(img.pixel(b.x + 2, a.y + 1), 0, 0, 0, 2));   // but not above
    // The gradient: lighter at the top.
    EXPECT_GT(qGray(img.pixel(5, 2)), qGray(img.pixel(5, 797)) + 40);
    EXPECT_EQ(qAlpha(img.pixel(500, 400)), 255);
    // Nothing but the sheet inside the printable area.
    const ScreenPoint p0 = S(5, 5), p1 = S(175, 262);
    // The limit of 250 makes even a faint grey count, so a stray grid line or seam would show up
    // here.
    EXPECT_EQ(Ink(img, p0.x, p0.y, p1.x, p1.y, 250), 0);
}

TEST_F(DevViewGl, MountainDashesAreTenPixelsAtTenPixelsPerMillimetre) {
    PMdoc& doc = WithDevelopment();
    TKpart* part = FoldedStrip(doc, 20, 20);
    doc.settings.bDrawFlap = 0;
    NewView(800, 600);
    // At 10 pixels per millimetre the 40 mm fold is 400 pixels long and runs through the middle of
    // the pane, from x = 200 to 600.
    Look(10, 40, 30);
    const QImage img = Grab();
    const ScreenPoint a = S(part->bounds.x, part->bounds.y + 10);
    std::vector<bool> on;
    // One entry for each column, from 20 pixels before the fold to 20 after it. A column is on if
    // one of three rows is dark, so the line may fall a pixel higher or lower. The fold's start is
    // therefore expected at index 20.
    for (int x = a.x - 20; x < a.x + 420; ++x) {
        bool dark = false;
        for (int y = a.y - 1; y <= a.y + 1; ++y) dark = dark || Dark(img.pixel(x, y), 200);
        on.push_back(dark);
    }
    // The first dash starts at the first corner.
    size_t first = 0;
    while (first < on.size() && !on[first]) ++first;
    EXPECT_NEAR(static_cast<int>(first), 20, 1);
    // Whole runs between the part's two sides (their cut lines left out).
    std::vector<int> runs[2];
    // The fold ends 400 pixels after its start; stopping at 396 keeps the right side's cut line
    // out of the runs.
    const size_t end = first + 396;
    size_t i = first + 2;
    while (i < end && on[i]) ++i;
    // Each pass takes one run of equal columns, i to j - 1, and files its length under on or off.
    // A run that reaches the end is dropped because its true length is unknown, just as the first
    // dash, which merges with the left cut line, was skipped above.
    while (i < end) {
        size_t j = i;
        while (j < end && on[j] == on[i]) ++j;
        if (j < end) runs[on[i] ? 1 : 0].push_back(static_cast<int>(j - i));
        i = j;
    }
    // The fold holds 20 cycles of 10 pixels dash and 10 pixels gap. Without the first dash 19
    // remain, and one may be lost to rounding at the end.
    ASSERT_GE(runs[1].size(), 18u);
    for (int n : runs[1]) EXPECT_NEAR(n, 10, 1);
    for (int n : runs[0]) EXPECT_NEAR(n, 10, 1);
}

TEST_F(DevViewGl, DashPatternsWithZeroOrNegativeLengthsFromAFileDraw) {
    PMdoc& doc = WithDevelopment();
    FoldedStrip(doc, 20, 20);
    NewView(400, 300);
    Look(10, 40, 30);
    const double table[][6] = {{1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0},
                               {-1, 1, 1, 1, 1, 1},     {1e-12, 1e-12, -1, -1, -1, -1},
                               {1, 0, 1, 0, 1, 0},      {NAN, 1, 1, NAN, -1, -1}};
    for (const auto& pattern : table) {
        std::copy(pattern, pattern + 6, doc.settings.mountainDash);
        // New settings alone do not reach the screen: the figure stays compiled until a hint asks
        // for it again. The test then has to get through the frame; a dash loop that makes no
        // progress would hang in Grab.
        view_->OnUpdate(kHintRedraw);
        EXPECT_FALSE(Grab().isNull());
    }
}

TEST_F(DevViewGl, HiddenAndStyleOneEdgesDrawNoLine) {
    PMdoc& doc = WithDevelopment();
    TKpart* part = Square(doc, 20, 20, 20);
    doc.settings.bDrawFlap = 0;
    NewView(400, 400);
    Look(8, 30, 30);
    const ScreenPoint top = S(30, 20);  // the middle of the top side, a cut line
    // The line must be seen once first, or the zeros below would prove nothing about the switches.
    EXPECT_GT(Ink(Grab(), top.x - 1, top.y - 1, top.x + 1, top.y + 1), 0);
    doc.settings.iCutLineType = 1;
    view_->OnUpdate(kHintRedraw);
    EXPECT_EQ(Ink(Grab(), top.x - 1, top.y - 1, top.x + 1, top.y + 1), 0);
    // The cut style goes back to drawing before the records are hidden, so that the second zero
    // comes from the hidden flag alone.
    doc.settings.iCutLineType = 0;
    for (auto& rec : part->outline) rec->flat = 1;
    view_->OnUpdate(kHintRedraw);
    EXPECT_EQ(Ink(Grab(), top.x - 1, top.y - 1, top.x + 1, top.y + 1), 0);
}

TEST_F(DevViewGl, InterferenceCheckPaintsOverlappingPartsAndTheirFlapsRed) {
    PMdoc& doc = WithDevelopment();
    TKpart* a = Square(doc, 20, 20, 20);
    Square(doc, 30, 30, 20);
    // A flap on a's top side.
    for (auto& rec : a->outline)
        if (rec->a && rec->a->pos2d[1] == 0 && rec->a->next->pos2d[1] == 0) {
            // The flap is set on the corner and the outline record is marked to match, before the
            // lines are classified again. The search further down relies on that classification to
            // find this corner by its line kind.
            rec->boundaryStyle = 1;
            rec->a->flap.hasFlap = 1;
            rec->a->flap.ComputeShape(false);
        }
    ClassifyPartEdgeLines(*doc.development);
    doc.development->UpdateExtent(true);
    doc.UpdatePageCount(true);
    // A colour unlike that of plain faces, so that the marked face cannot be mistaken for one.
    displayColorTable().entries[kColorEditElement] = RgbWord(200, 0, 200);
    NewView(400, 400);
    Look(6, 35, 30);
    // The flap's middle: above the top side, inside the flap, either way it stands.
    const ModelHalfEdge* flapCorner = nullptr;
    for (auto& rec : a->outline)
        if (IsFlapLineKind(rec->lineKind)) flapCorner = rec->a;
    ASSERT_NE(flapCorner, nullptr);
    const Point2D o = PartOrigin(*a);
    // The mean of four points, the flap's two outer corners and the two ends of its side. It falls
    // inside the flap whether the flap points away from the part or into it.
    const Point2D fm{o.x + (flapCorner->flap.outer[0] + flapCorner->flap.outer[2] +
                            flapCorner->pos2d[0] + flapCorner->next->pos2d[0]) /
                               4,
                     o.y + (flapCorner->flap.outer[1] + flapCorner->flap.outer[3] +
                            flapCorner->pos2d[1] + flapCorner->next->pos2d[1]) /
                               4};
    // The face probe lies on the first square, which spans 20 to 40, but outside the second, which
    // starts at 30. The colour it shows later marks the whole part, not just the overlap.
    const ScreenPoint flap = S(fm.x, fm.y), face = S(25, 35);
    QImage img = Grab();
    EXPECT_TRUE(ColourIs(img.pixel(flap.x, flap.y), 255, 255, 255, 3));
    EXPECT_TRUE(ColourIs(img.pixel(face.x, face.y), 217, 217, 255, 6));  // display colour 0
    // Two things are needed: the switch that makes the drawing show the result, and
    // CheckInterference, which sets overlap on the parts. The hint below then has the figure
    // compiled with both.
    displayState().InterferenceCheckOn = true;
    doc.development->CheckInterference();
    ASSERT_TRUE(a->overlap);
    view_->OnUpdate(kHintRedraw);
    img = Grab();
    EXPECT_TRUE(ColourIs(img.pixel(flap.x, flap.y), 255, 0, 0, 3));
    EXPECT_TRUE(ColourIs(img.pixel(face.x, face.y), 200, 0, 200, 3));
}

TEST_F(DevViewGl, SeamsKeepWhiteGapsOverTheGrid) {
    PMdoc& doc = WithDevelopment();
    Square(doc, 200, 20, 10);  // reaches the second page across
    ASSERT_EQ(doc.pagesAcross, 2);
    displayState().ShowGrid = true;
    options.gridMM = 5;
    NewView(600, 400);
    // The printable width of one page. The square ends at 210 mm, beyond that width, and this
    // gives the document its second page across.
    const double pw = doc.settings.paper.GetWidth() - 2 * doc.settings.paper.dPageMarginSide;
    Look(4, pw, 100);
    const QImage img = Grab();
    // The seam between the pages lies on a grid line: dashes and white gaps.
    const ScreenPoint s = S(pw, 0);
    int dash = 0, white = 0, grid = 0;
    // At 4 pixels per millimetre the 100 mm are the pane's full 400 rows. Each row is judged by
    // the darkest of three pixels, so a row counts as white just when no grey of the grid line
    // shows beside or through the gap. Shades between the classes are not counted.
    for (int y = S(0, 50).y; y < S(0, 150).y; ++y) {
        int best = 255;
        for (int x = s.x - 1; x <= s.x + 1; ++x) best = std::min(best, qGray(img.pixel(x, y)));
        if (best <= 160)
            ++dash;
        else if (best >= 250)
            ++white;
        else if (best >= 195 && best <= 215)
            ++grid;
    }
    EXPECT_GT(dash, 100);
    EXPECT_GT(white, 100);
    // Horizontal grid lines come every 5 mm, or 20 pixels, so about 20 rows can be grey at most.
    EXPECT_LT(grid, 30);  // where the horizontal grid lines cross
    // A grid line away from the seams is grey.
    const ScreenPoint g = S(pw - 20, 100);
    int grey = 255;
    // Three pixels below the horizontal grid line at y = 100, so that just the vertical line is
    // measured.
    for (int x = g.x - 1; x <= g.x + 1; ++x) grey = std::min(grey, qGray(img.pixel(x, g.y + 3)));
    EXPECT_NEAR(grey, 204, 8);
}

TEST_F(DevViewGl, WheelZoomKeepsThePointUnderThePointer) {
    PMdoc& doc = WithDevelopment();
    Square(doc, 40, 40, 20);
    NewView(600, 500);
    Look(5, 50, 50);
    // The part's lower left corner under the pointer.
    const ScreenPoint at = S(40, 60);
    const Point2D before = view_->core().ScreenToLayout(doc, at.x, at.y);
    const double zoom = view_->core().zoom;
    // A negative angle, the wheel turned towards the user, zooms in here. sendEvent delivers the
    // event before it returns, so the zoom can be read right after it.
    QWheelEvent e(QPointF(at.x, at.y), view_->mapToGlobal(QPointF(at.x, at.y)), QPoint(),
                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.get(), &e);
    EXPECT_GT(view_->core().zoom, zoom);
    const Point2D after = view_->core().ScreenToLayout(doc, at.x, at.y);
    // The tolerance is one screen pixel, written in millimetres at the new zoom.
    EXPECT_NEAR(after.x, before.x, 1.0 / view_->core().zoom);
    EXPECT_NEAR(after.y, before.y, 1.0 / view_->core().zoom);
    // The drawn corner stays there: the face above right of it, the sheet below left.
    const QImage img = Grab();
    EXPECT_TRUE(ColourIs(img.pixel(at.x + 4, at.y - 4), 217, 217, 255, 8));
    EXPECT_TRUE(ColourIs(img.pixel(at.x - 4, at.y + 4), 255, 255, 255, 3));
}

TEST_F(DevViewGl, PanAndZoomCompileNothingAndAHintCompilesAgain) {
    PMdoc& doc = WithDevelopment();
    Square(doc, 40, 40, 20);
    NewView(400, 300);
    Grab();
    // Read after a first frame, so that the figure is already compiled and a later change in the
    // count comes from the steps below.
    const int compiled = view_->compileCount();
    EXPECT_GE(compiled, 1);
    view_->core().lastPointer = {100, 100};
    view_->core().PanBy({130, 90});
    Grab();
    view_->core().Wheel(doc, 120, false, {200, 150});
    Grab();
    EXPECT_EQ(view_->compileCount(), compiled);
    view_->OnUpdate(kHintRedraw);
    Grab();
    EXPECT_EQ(view_->compileCount(), compiled + 1);
}

// The figure compiled for the view (vertex buffers, each distinct vertex once)
// draws the very pixels of the figure drawn vertex by vertex, in every layer:
// textured and plain faces, white and red flaps, painted flaps, solid and
// dashed lines over white ones, fold emphasis and tint, the overflow band,
// marked faces, hidden records and edge numbers in OpenGL.
TEST_F(DevViewGl, CompiledFigureDrawsTheSamePixelsAsImmediateDrawing) {
    // Replaces the document made by SetUp, so Doc() is called after this and not before.
    SetCurrentDocument(builders::MakeTorus(6, 10, 30.0, 12.0));
    PMdoc& doc = Doc();
    ASSERT_TRUE(builders::Unfold(doc));
    Model3D& model = *doc.model;
    // Gives materials 0 and 2 a plain colour and 1 and 3 a texture. The two textures differ
    // through the factor 7 + i, so a face drawn with the wrong one changes the picture.
    for (int i = 0; i < 2; ++i) {
        auto plain = std::make_unique<Material>();
        plain->SetColor(i ? 0.3f : 1.0f, 0.3f, i ? 1.0f : 0.3f);
        model.materials.push_back(std::move(plain));
        auto textured = std::make_unique<Material>();
        auto* img = new TextureImage;
        ASSERT_TRUE(img->Allocate(16, 16));
        for (int k = 0; k < 16 * 16 * 3; ++k) img->pixels[k] = static_cast<uint8_t>(k * (7 + i));
        ASSERT_TRUE(textured->SetTextureImage(img));
        model.materials.push_back(std::move(textured));
    }
    DevFigure& fig = *doc.development;
    int k = 0;
    for (auto& part : fig.parts) {
        for (ModelFace* face : part->faces) {
            // The remainders 5, 23, 3, 7 and 17 used here share no factor, so the properties meet
            // in many combinations across the faces. k runs on from part to part, while r starts
            // again in each, so a part with fewer than 17 records hides none.
            face->material = k % 5 == 4 ? -1 : k % 5;  // -1: the default material
            face->flag2 = k % 23 == 0;
            for (auto& c : face->corners) {
                c->u = c->vertex->pos[0] / 10, c->v = c->vertex->pos[1] / 10;
                if (k % 3 == 0) c->lineColor[0] = 0.9f, c->lineColor[1] = 0.1f;
                c->flap.lastWord = k % 7 == 0;
            }
            ++k;
        }
        int r = 0;
        for (auto& rec : part->outline) rec->flat = ++r % 17 == 0;
    }
    fig.parts[0]->overlap = 1;
    fig.parts[0]->selected = 1;
    doc.settings.bDrawWhiteBkLine = 1;
    doc.settings.bDrawNumber = 1;
    ClassifyPartEdgeLines(fig);
    doc.UpdatePageCount(true);
    NewView(600, 500);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (auto& p : fig.parts) {
        x0 = std::min(x0, p->bounds.x), y0 = std::min(y0, p->bounds.y);
        x1 = std::max(x1, p->bounds.x + p->bounds.w), y1 = std::max(y1, p->bounds.y + p->bounds.h);
    }
    // Fits the bounds of all parts into 580 x 480 pixels, which leaves at least 10 pixels free on
    // each side of the 600 x 500 pane.
    Look(std::min(580 / (x1 - x0), 480 / (y1 - y0)), (x0 + x1) / 2, (y0 + y1) / 2);

    // From here to doneCurrent the test calls OpenGL itself and needs the view's context. Material
    // 1 gets a texture name and material 3 does not, so both ways of binding a texture are drawn.
    view_->makeCurrent();
    model.materials[1]->CreateGLTexture();
    DevGlFrame f;
    f.doc = &doc;
    f.view = &view_->core();
    f.fontBase = BuildOutlineFont("Arial");
    glGenTextures(1, &f.uploadTexture);  // material 3 is uploaded at each bind
    // Draws one frame and reads it back. State and projection are set anew each time, so no frame
    // depends on the one before. Without lists the figure is drawn directly, with lists from the
    // compiled form. OpenGL returns the bottom row first, so the picture is upside down, which
    // does not matter for comparing and counting.
    auto draw = [&](DevGlFigureLists* lists) {
        InitDevGLState(f.options.textureSmooth);
        SetupDevProjection(view_->core(), doc, 1.0);
        RenderLayoutGL(f, lists);
        glFinish();
        QImage img(600, 500, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, 600, 500, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
        return img;
    };
    struct Case {
        const char* name;
        bool emphasize, interference, overflow, paintFlaps, lineAlpha, edgeNumbers;
        int faceColorMode;
    };
    const Case table[] = {
        {"plain", false, false, false, false, false, false, 0},
        {"emphasis, tint, overflow band, line alpha", true, false, true, false, true, false, 0},
        {"painted flaps, edge numbers", false, false, true, true, false, true, 0},
        {"interference, white faces", true, true, false, false, false, false, 1},
    };
    for (const Case& c : table) {
        displayState().EmphasizeFoldLines = c.emphasize;
        displayState().InterferenceCheckOn = c.interference;
        f.options.overflowPaint = c.overflow;
        f.options.paintFlapWithNeighbour = c.paintFlaps;
        f.options.applyLineAlpha = c.lineAlpha;
        f.options.useOpenGLToDrawEdgeID = c.edgeNumbers;
        f.options.faceColorMode = c.faceColorMode;
        f.options.virtualFlapHeightMM = 2;
        // New lists for each case, since the options have changed. The first draw compiles and the
        // second must reuse the result, hence a count of 1 after two draws.
        DevGlFigureLists lists;
        const QImage immediate = draw(nullptr);
        const QImage compiled = draw(&lists);
        const QImage again = draw(&lists);  // from the compiled figure
        EXPECT_EQ(lists.compileCount(), 1) << c.name;
        // Released while the context is still current, as the buffers belong to it.
        lists.Release();
        EXPECT_TRUE(compiled == immediate) << c.name;
        EXPECT_TRUE(again == immediate) << c.name;
        // The figure is there: flaps in red, lines in their colour.
        int red = 0, lined = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 600; ++x) {
                // Two blank pictures would be equal too, so the colours are counted. The line
                // colour set above, 0.9 and 0.1, is 230 and 26 in bytes.
                const QRgb p = immediate.pixel(x, y);
                red += Near(p, 255, 0, 0, 2);
                lined += Near(p, 230, 26, 0, 40);
            }
        EXPECT_GT(red, 20) << c.name;
        EXPECT_GT(lined, 20) << c.name;
    }
    glDeleteTextures(1, &f.uploadTexture);
    DeleteOutlineFont(f.fontBase);
    model.materials[1]->ReleaseGLTexture();
    view_->doneCurrent();
}

TEST_F(DevViewGl, TexturedFaceShowsItsTextureColour) {
    PMdoc& doc = WithDevelopment();
    TKpart* part = Square(doc, 20, 20, 20);
    auto mat = std::make_unique<Material>();
    auto* img = new TextureImage;
    ASSERT_TRUE(img->Allocate(4, 4));
    for (int i = 0; i < 16; ++i)
        img->pixels[3 * i] = 20, img->pixels[3 * i + 1] = 160, img->pixels[3 * i + 2] = 40;
    ASSERT_TRUE(mat->SetTextureImage(img));
    // The plain pointer stays valid after the move below, because the document then owns the same
    // object.
    Material* m = mat.get();
    doc.model->materials.push_back(std::move(mat));
    for (ModelFace* f : part->faces) {
        f->material = 0;
        // One texture position for all corners and one colour in all texels: the probe gives the
        // same result with or without smoothing.
        for (auto& c : f->corners) c->u = 0.5, c->v = 0.5;
    }
    NewView(300, 300);
    Look(6, 30, 30);
    const ScreenPoint in = S(33, 25);
    // Uploaded at the bind (no texture name yet), then through its name.
    EXPECT_TRUE(ColourIs(Grab().pixel(in.x, in.y), 20, 160, 40, 4));
    view_->makeCurrent();
    m->CreateGLTexture();
    view_->doneCurrent();
    ASSERT_NE(m->textureName, -1);
    view_->OnUpdate(kHintRedraw);
    EXPECT_TRUE(ColourIs(Grab().pixel(in.x, in.y), 20, 160, 40, 4));
    view_->makeCurrent();
    m->ReleaseGLTexture();
    view_->doneCurrent();
}

// Textured and plain faces alternating (the faces of each texture are drawn
// together): every face still shows its own material.
TEST_F(DevViewGl, AlternatingTexturedAndPlainFacesEachShowTheirMaterial) {
    PMdoc& doc = WithDevelopment();
    auto textured = [](unsigned char r, unsigned char g, unsigned char b) {
        auto mat = std::make_unique<Material>();
        auto* img = new TextureImage;
        EXPECT_TRUE(img->Allocate(4, 4));
        for (int i = 0; i < 16; ++i)
            img->pixels[3 * i] = r, img->pixels[3 * i + 1] = g, img->pixels[3 * i + 2] = b;
        EXPECT_TRUE(mat->SetTextureImage(img));
        return mat;
    };
    doc.model->materials.push_back(textured(20, 160, 40));
    doc.model->materials.push_back(std::make_unique<Material>());
    doc.model->materials[1]->SetColor(0.8f, 0.2f, 0.2f);
    doc.model->materials.push_back(textured(30, 40, 200));
    // The middle material's 0.8 and 0.2 are 204 and 51 in bytes.
    const int expected[3][3] = {{20, 160, 40}, {204, 51, 51}, {30, 40, 200}};
    std::vector<TKpart*> squares;
    for (int i = 0; i < 6; ++i) {
        TKpart* part = Square(doc, 10 + 15 * i, 20, 10);
        for (ModelFace* f : part->faces) {
            f->material = i % 3;
            for (auto& c : f->corners) c->u = 0.5, c->v = 0.5;
        }
        squares.push_back(part);
    }
    doc.settings.bDrawFlap = 0;
    NewView(700, 300);
    Look(6, 52, 25);
    const QImage img = Grab();
    for (int i = 0; i < 6; ++i) {
        // The probe lies 7 mm into the square both ways, on the diagonal its two triangles share.
        // The face's colour is expected there as well, so this flat inner side must leave no line.
        const ScreenPoint in = S(10 + 15 * i + 7, 27);
        const int* rgb = expected[i % 3];
        EXPECT_TRUE(ColourIs(img.pixel(in.x, in.y), rgb[0], rgb[1], rgb[2], 6)) << "face " << i;
    }
}

TEST_F(DevViewGl, HighlightedMaterialOutlineIsYellowWhenMappedElseWhite) {
    PMdoc& doc = WithDevelopment();
    TKpart* mapped = Square(doc, 20, 20, 20);
    TKpart* plain = Square(doc, 60, 20, 20);
    doc.model->materials.push_back(std::make_unique<Material>());
    doc.model->materials[0]->SetColor(0.2f, 0.2f, 0.2f);
    // Both squares use the same material and differ just in u: 0.25 on one, 0 on the other.
    // Texture coordinates that are all zero count as not mapped.
    for (TKpart* p : {mapped, plain})
        for (ModelFace* f : p->faces) {
            f->material = 0;
            for (auto& c : f->corners) c->u = p == mapped ? 0.25 : 0, c->v = 0;
        }
    doc.settings.bDrawFlap = 0;
    NewView(500, 300);
    Look(5, 50, 30);
    // A pointer into the document's materials, which the view does not outlive because TearDown
    // destroys the view first.
    view_->highlightedMaterial = doc.model->materials[0].get();
    view_->OnUpdate(kHintRedraw);
    const QImage img = Grab();
    const ScreenPoint a = S(30, 40), b = S(70, 40);  // bottom sides' middles
    EXPECT_TRUE(ColourIs(img.pixel(a.x, a.y), 255, 255, 0, 30));
    EXPECT_TRUE(ColourIs(img.pixel(b.x, b.y), 255, 255, 255, 30));
}

TEST_F(DevViewGl, EdgeNumbersInOpenGLAndLabelsPaintedOnTop) {
    PMdoc& doc = WithDevelopment();
    TKpart* part = Square(doc, 20, 20, 20);
    part->name = "P1";
    // Number the top side.
    for (auto& rec : part->outline)
        if (rec->a && rec->a->pos2d[1] == 0 && rec->a->next->pos2d[1] == 0) rec->edge->workInt = 8;
    doc.settings.bDrawNumber = 1;
    doc.settings.iEdgeNumberFontSize = 10;
    doc.settings.bDrawFlap = 0;
    options.useOpenGLToDrawEdgeID = true;
    options.dispPartsName = true;
    NewView(400, 400);
    Look(8, 30, 30);
    const QImage img = Grab();
    // The number beside the top side's middle, in outline text.
    const ScreenPoint m = S(30, 20);
    EXPECT_GT(Ink(img, m.x - 25, m.y - 40, m.x + 25, m.y + 40), 20);
    // The part name's box is painted over the faces, in its olive frame.
    const ScreenPoint c = S(30, 30);
    int olive = 0;
    // A region is searched instead of one pixel, since the size of the box depends on the font.
    for (int y = c.y - 6; y <= c.y + 30; ++y)
        for (int x = c.x - 30; x <= c.x + 30; ++x) olive += Near(img.pixel(x, y), 128, 128, 0, 10);
    EXPECT_GT(olive, 10);
}

}  // namespace

namespace {

// The half pixel aims at the pixel's middle. button is the one that changed and buttons are those
// held afterwards: a move during a drag has no button but the left one held, and the release has
// the left button and none held.
void SendMouse(QWidget* w, QEvent::Type type, ScreenPoint p, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local(p.x + 0.5, p.y + 0.5);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// A drag moves the part on the screen frame by frame from a figure of its
// own: no frame of the drag compiles the figure again; the release does.
TEST_F(DevViewGl, DragFramesCompileNothingAndShowThePartMoved) {
    PMdoc& doc = WithDevelopment();
    TKpart* a = Square(doc, 40, 40, 20);
    Square(doc, 100, 40, 20);
    NewView(400, 300);
    Look(2, 70, 50);
    Grab();
    const ScreenPoint c = S(50, 50);
    SendMouse(view_.get(), QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view_.get(), QEvent::MouseMove, {c.x + 10, c.y}, Qt::NoButton, Qt::LeftButton);
    Grab();
    // Counted after the first move's frame, so that whatever starting the drag compiles is left
    // out.
    const int compiled = view_->compileCount();
    for (int step = 2; step <= 6; ++step) {
        SendMouse(view_.get(), QEvent::MouseMove, {c.x + 10 * step, c.y}, Qt::NoButton,
                  Qt::LeftButton);
        Grab();
    }
    EXPECT_EQ(view_->compileCount(), compiled) << "drag frames compile nothing";
    // At 2 pixels per millimetre the 60 pixels of the drag are 30 mm, from 40 to 70. The part has
    // moved already before the button is released, and at 70 to 90 it stays clear of the other
    // square at 100.
    EXPECT_NEAR(a->bounds.x, 70, 1e-9);
    // The left side drawn at its new place (x = 70 mm), gone from the old.
    const QImage img = Grab();
    const ScreenPoint now = S(70, 50), was = S(40, 50);
    EXPECT_GT(Ink(img, now.x - 1, now.y - 5, now.x + 1, now.y + 5), 3);
    EXPECT_EQ(Ink(img, was.x - 1, was.y - 5, was.x + 1, was.y + 5), 0);
    SendMouse(view_.get(), QEvent::MouseButtonRelease, {c.x + 60, c.y}, Qt::LeftButton,
              Qt::NoButton);
    const QImage after = Grab();
    EXPECT_GT(view_->compileCount(), compiled) << "the release compiles the figure";
    EXPECT_GT(Ink(after, now.x - 1, now.y - 5, now.x + 1, now.y + 5), 3);
}

// The tools' own cursor pictures are drawn (not the toolkit's shapes), each
// with ink of its own and its hot spot on the picture.
TEST(DevCursors, OwnPicturesAreDrawnAndDiffer) {
    std::vector<QImage> seen;
    for (ToolCursor c : {ToolCursor::Rotate, ToolCursor::Text, ToolCursor::EdgePaint,
                         ToolCursor::EdgePickUp, ToolCursor::EdgeHide}) {
        ASSERT_TRUE(IsDrawnCursor(c));
        const QCursor cur = ToolCursorOf(c);
        EXPECT_EQ(cur.shape(), Qt::BitmapCursor);
        const QImage img = cur.pixmap().toImage();
        ASSERT_FALSE(img.isNull());
        int opaque = 0, black = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                // black counts a part of the opaque pixels, so opaque can exceed it just when
                // lighter opaque pixels surround the strokes.
                opaque += qAlpha(p) > 128;
                black += qAlpha(p) > 128 && qGray(p) < 80;
            }
        EXPECT_GT(black, 20);
        EXPECT_GT(opaque, black) << "a white halo round the strokes";
        EXPECT_TRUE(img.rect().contains(cur.hotSpot()));
        for (const QImage& other : seen) EXPECT_NE(img, other);
        seen.push_back(img);
    }
    // The counterpart: a cursor that is not drawn here comes from the toolkit as its standard
    // shape.
    EXPECT_FALSE(IsDrawnCursor(ToolCursor::SizeWE));
    EXPECT_EQ(ToolCursorOf(ToolCursor::SizeWE).shape(), Qt::SizeHorCursor);
}
