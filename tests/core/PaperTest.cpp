/*
 * Checks the paper description: its size by index and orientation, the page origins derived from
 * size and margins, the repair of bad values and the trip through the options. Most tests build a
 * paper with MakePaper and compare it with portrait sizes written out here, swapping width and
 * height for landscape. The repair has to leave a printable strip on both axes while keeping the
 * paper index and orientation. Sizes and margins are in millimetres.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/Options.h"
#include "core/base/Paper.h"

namespace {

// The place of a row in the table below is its paper index, so rows must stay in index order. The
// last row repeats the custom size that MakePaper sets.
struct Size {
    const char* name;
    double width;
    double height;
};

// Portrait sizes by paper index.
const Size kSizes[] = {
    {"A4", 210.0, 297.0},     {"A3", 297.0, 420.0},    {"A2", 420.0, 594.0},
    {"A1", 594.0, 841.0},     {"B5", 182.0, 257.0},    {"B4", 257.0, 364.0},
    {"B3", 364.0, 515.0},     {"B2", 515.0, 728.0},    {"B1", 728.0, 1030.0},
    {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"custom", 100.0, 150.0},
};

// Sets the custom size for every index, not just for custom paper. 100 x 150 differs from the
// default 210 x 297, so a lost or wrongly used custom size shows up.
CPaper MakePaper(uint32_t index, uint32_t landscape, int side, int top) {
    CPaper p;
    p.iPageType = index;
    p.bLandscape = landscape;
    p.dPageMarginSide = side;
    p.dPageMarginTop = top;
    p.dCustomWidth = 100.0;
    p.dCustomHeight = 150.0;
    return p;
}

TEST(PaperTest, DefaultsAreA4PortraitWithMargins15) {
    const CPaper p;
    EXPECT_EQ(p.iPageType, 0u);
    EXPECT_EQ(p.bLandscape, 0u);
    EXPECT_EQ(p.dPageMarginSide, 15);
    EXPECT_EQ(p.dPageMarginTop, 15);
    EXPECT_EQ(p.dCustomWidth, 210.0);
    EXPECT_EQ(p.dCustomHeight, 297.0);
    EXPECT_EQ(p.GetWidth(), 210.0);
    EXPECT_EQ(p.GetHeight(), 297.0);
}

// Every paper in both orientations: the size, the printable steps between
// page origins and the origin of the first page.
TEST(PaperTest, EveryPaperAndOrientationGivesSizeAndPageOrigins) {
    // The two margins differ so that a mix-up of the axes cannot pass unnoticed.
    const int side = 12, top = 7;
    // Every index below kPaperCount reads a row of kSizes, so a new paper needs its row there as
    // well.
    for (uint32_t index = 0; index < CPaper::kPaperCount; ++index) {
        for (uint32_t landscape = 0; landscape <= 1; ++landscape) {
            SCOPED_TRACE(std::string(kSizes[index].name) + (landscape ? " landscape" : ""));
            const CPaper p = MakePaper(index, landscape, side, top);
            // Landscape swaps the sheet's width and height but not the margins: side still belongs
            // to x and top to y.
            const double w = landscape ? kSizes[index].height : kSizes[index].width;
            const double h = landscape ? kSizes[index].width : kSizes[index].height;
            EXPECT_EQ(p.GetWidth(), w);
            EXPECT_EQ(p.GetHeight(), h);
            EXPECT_TRUE(p.HasPrintableArea());

            // The first page starts at twice the margin on each axis, here 24 and 14.
            EXPECT_EQ(p.GetPageOrigin(0, 0).x, 2.0 * side);
            EXPECT_EQ(p.GetPageOrigin(0, 0).y, 2.0 * top);
            for (int n = 1; n <= 3; ++n) {
                // Neighbouring pages lie one printable width or height apart: for A4 portrait 210
                // - 24 = 186 and 297 - 14 = 283. Subtracting two origins can round, hence the
                // comparison that allows for it.
                EXPECT_DOUBLE_EQ(p.GetPageOriginX(n) - p.GetPageOriginX(n - 1), w - 2.0 * side);
                EXPECT_DOUBLE_EQ(p.GetPageOriginY(n) - p.GetPageOriginY(n - 1), h - 2.0 * top);
            }
            const Point2D o = p.GetPageOrigin(3, 2);
            EXPECT_EQ(o.x, p.GetPageOriginX(3));
            EXPECT_EQ(o.y, p.GetPageOriginY(2));
        }
    }
}

TEST(PaperTest, KnownSizesAndOrigins) {
    CPaper a4;
    a4.bLandscape = 1;
    EXPECT_EQ(a4.GetWidth(), 297.0);
    EXPECT_EQ(a4.GetHeight(), 210.0);

    const CPaper custom = MakePaper(CPaper::kCustomPaper, 1, 15, 15);
    EXPECT_EQ(custom.GetWidth(), 150.0);
    EXPECT_EQ(custom.GetHeight(), 100.0);

    const CPaper letter = MakePaper(9, 0, 15, 15);
    EXPECT_EQ(letter.GetWidth(), 215.9);
    EXPECT_EQ(letter.GetHeight(), 279.4);

    const CPaper portrait;
    EXPECT_EQ(portrait.GetPageOrigin(0, 0), (Point2D{30.0, 30.0}));
    // Column 1, row 2 with margins of 15: x = 30 + 1 x (210 - 30) = 210 and y = 30 + 2 x (297 -
    // 30) = 564.
    EXPECT_EQ(portrait.GetPageOrigin(1, 2), (Point2D{210.0, 564.0}));
}

TEST(PaperTest, CopyingKeepsEveryFieldIncludingAnUnusedCustomSize) {
    const CPaper source = MakePaper(5, 1, 20, 25);  // B4, custom size not in use
    CPaper copy;
    copy = source;
    const CPaper constructed(source);
    const CPaper* copies[] = {&copy, &constructed};
    for (const CPaper* p : copies) {
        EXPECT_EQ(p->iPageType, 5u);
        EXPECT_EQ(p->bLandscape, 1u);
        EXPECT_EQ(p->dPageMarginSide, 20);
        EXPECT_EQ(p->dPageMarginTop, 25);
        EXPECT_EQ(p->dCustomWidth, 100.0);
        EXPECT_EQ(p->dCustomHeight, 150.0);
    }
}

// A damaged file or setting may carry any index: it measures as A4 and is
// kept, so that saving the work again does not change it.
TEST(PaperTest, UnknownIndexMeasuresAsA4AndIsKept) {
    // 12 is the first index past the table, and 0xFFFFFFFF is what -1 becomes as an unsigned
    // number.
    for (uint32_t index : {12u, 1000u, 0xFFFFFFFFu}) {
        CPaper p = MakePaper(index, 0, 15, 15);
        EXPECT_EQ(p.GetWidth(), 210.0);
        EXPECT_EQ(p.GetHeight(), 297.0);
        p.bLandscape = 1;
        EXPECT_EQ(p.GetWidth(), 297.0);
        EXPECT_EQ(p.GetHeight(), 210.0);
        // False means that nothing was changed: an unknown index alone is no reason for a repair.
        EXPECT_FALSE(p.ClampToValid());
        EXPECT_EQ(p.iPageType, index);
    }
}

// Each row gives a paper, whether the repair reports a change, and the margins and custom size
// expected afterwards.
TEST(PaperTest, ClampToValidLeavesAPrintableArea) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        CPaper paper;
        bool changes;
        int side, top;
        double customWidth, customHeight;
    };
    auto paper = [](uint32_t index, uint32_t landscape, int side, int top, double cw, double ch) {
        CPaper p = MakePaper(index, landscape, side, top);
        p.dCustomWidth = cw;
        p.dCustomHeight = ch;
        return p;
    };
    // A margin is cut to the largest whole number whose double is still less than the sheet. For
    // A4 that is 104 across (208 < 210) and 148 down (296 < 297); for Letter it is 107, as 216
    // exceeds 215.9. In landscape a side of 120 fits into 297, and only the top drops to 104. A
    // sheet of 1.0 x 2.5 leaves 0 and 1. A custom size that is zero, negative or not finite
    // becomes 210 x 297, even when another paper is in use.
    const Case cases[] = {
        {"valid", paper(0, 0, 15, 15, 100, 150), false, 15, 15, 100, 150},
        {"side fills A4 width", paper(0, 0, 105, 15, 100, 150), true, 104, 15, 100, 150},
        {"top beyond A4 height", paper(0, 0, 15, 200, 100, 150), true, 15, 148, 100, 150},
        {"landscape A4", paper(0, 1, 120, 120, 100, 150), true, 120, 104, 100, 150},
        {"Letter side", paper(9, 0, 108, 15, 100, 150), true, 107, 15, 100, 150},
        {"negative margins", paper(0, 0, -5, -1, 100, 150), true, 0, 0, 100, 150},
        {"huge margin", paper(0, 0, 2147483647, 15, 100, 150), true, 104, 15, 100, 150},
        {"custom size zero and NaN", paper(11, 0, 15, 15, 0.0, nan), true, 15, 15, 210, 297},
        {"custom size negative and inf", paper(4, 0, 15, 15, -3.0, inf), true, 15, 15, 210, 297},
        {"tiny custom size", paper(11, 0, 15, 15, 1.0, 2.5), true, 0, 1, 1.0, 2.5},
        {"unknown index", paper(77, 0, 106, 15, 100, 150), true, 104, 15, 100, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPaper p = c.paper;
        EXPECT_EQ(p.ClampToValid(), c.changes);
        EXPECT_EQ(p.dPageMarginSide, c.side);
        EXPECT_EQ(p.dPageMarginTop, c.top);
        EXPECT_EQ(p.dCustomWidth, c.customWidth);
        EXPECT_EQ(p.dCustomHeight, c.customHeight);
        EXPECT_EQ(p.iPageType, c.paper.iPageType);
        EXPECT_EQ(p.bLandscape, c.paper.bLandscape);
        // Stops the test if no printable area is left; the two checks after it state the same rule
        // directly for each axis.
        ASSERT_TRUE(p.HasPrintableArea());
        EXPECT_GT(p.GetWidth() - 2.0 * p.dPageMarginSide, 0.0);
        EXPECT_GT(p.GetHeight() - 2.0 * p.dPageMarginTop, 0.0);
        // A second call must find nothing to change, so one pass is enough to reach a valid paper.
        EXPECT_FALSE(p.ClampToValid());
    }
}

// Each axis is tested at its limit: 104 and 148 leave 2 mm and 1 mm, while 105 leaves exactly 0,
// which does not count, and 149 is already too much. A width that is not a number fails even with
// zero margins.
TEST(PaperTest, HasPrintableAreaNeedsRoomOnBothAxes) {
    EXPECT_TRUE(MakePaper(0, 0, 104, 148).HasPrintableArea());
    EXPECT_FALSE(MakePaper(0, 0, 105, 15).HasPrintableArea());
    EXPECT_FALSE(MakePaper(0, 0, 15, 149).HasPrintableArea());
    CPaper badCustom = MakePaper(CPaper::kCustomPaper, 0, 0, 0);
    badCustom.dCustomWidth = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(badCustom.HasPrintableArea());
}

TEST(PaperTest, PaperSettingTravelsThroughTheOptions) {
    Options o;
    const CPaper defaults = PaperFromOptions(o);
    EXPECT_EQ(defaults.iPageType, 0u);
    EXPECT_EQ(defaults.dPageMarginSide, 15);
    EXPECT_EQ(defaults.dCustomHeight, 297.0);

    // Built by a lambda called on the spot so that the result can be const. Its values differ from
    // the defaults, so a field forgotten in either direction of the trip would show.
    const CPaper custom = [] {
        CPaper p = MakePaper(CPaper::kCustomPaper, 1, 10, 20);
        p.dCustomWidth = 123.5;
        return p;
    }();
    PaperToOptions(custom, o);
    EXPECT_EQ(o.iPaperType, 11);
    EXPECT_EQ(o.iPaperLayout, 1);
    EXPECT_EQ(o.iPaperMarginSideMM, 10);
    EXPECT_EQ(o.iPaperMarginTopMM, 20);
    EXPECT_EQ(o.dPaperOtherWidthMM, 123.5);
    EXPECT_EQ(o.dPaperOtherHeightMM, 150.0);
    const CPaper back = PaperFromOptions(o);
    EXPECT_EQ(back.iPageType, custom.iPageType);
    EXPECT_EQ(back.bLandscape, custom.bLandscape);
    EXPECT_EQ(back.dPageMarginSide, custom.dPageMarginSide);
    EXPECT_EQ(back.dPageMarginTop, custom.dPageMarginTop);
    EXPECT_EQ(back.dCustomWidth, custom.dCustomWidth);
    EXPECT_EQ(back.dCustomHeight, custom.dCustomHeight);

    // A damaged setting comes back measurable and with a printable area.
    o.iPaperType = -1;
    // Any nonzero layout counts as landscape and comes back as 1. The index -1 measures as A4, so
    // the landscape width is 297, and a side margin of 400 has to shrink to leave a printable
    // area. The negative custom width returns to 210.
    o.iPaperLayout = 5;
    o.iPaperMarginSideMM = 400;
    o.dPaperOtherWidthMM = -1.0;
    const CPaper damaged = PaperFromOptions(o);
    EXPECT_EQ(damaged.bLandscape, 1u);
    EXPECT_EQ(damaged.GetWidth(), 297.0);
    EXPECT_TRUE(damaged.HasPrintableArea());
    EXPECT_EQ(damaged.dCustomWidth, 210.0);
}

}  // namespace
