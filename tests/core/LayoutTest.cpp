// Automatic layout: the packing against a plain candidate scan, the page grid
// with its gaps and border rule, the scaling to one page and the default flap
// width taken to one decimal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/unfold/Layout.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// The layout as a plain scan: every candidate point in list order, a best that
// a strictly better free point replaces, collisions tested against every
// placed box, the line crossing tested against every placed box. Where no
// candidate is free, the cells that PackLayoutBoxes documents.
LayoutPlan ScanLayout(const std::vector<LayoutBox>& boxes, const LayoutPackParams& prm) {
    LayoutPlan plan;
    const double Wp = prm.pageW, Hp = prm.pageH;
    const bool pageArea = std::isfinite(Wp) && Wp > 0 && std::isfinite(Hp) && Hp > 0;
    const double a = pageArea ? Hp / Wp : 1.0;
    const double gap = prm.gap;
    const bool pageRule = prm.pageRule && pageArea;
    struct Placed {
        double x, y, w, h;
    };
    std::vector<Placed> placed;
    std::list<std::unique_ptr<Point2D>> candidates;
    candidates.push_back(std::make_unique<Point2D>(Point2D{0, 0}));
    double X = 0, Y = 0;
    for (const LayoutBox& box : boxes) {
        const double w = std::isfinite(box.w) && box.w > 0 ? box.w : 0;
        const double h = std::isfinite(box.h) && box.h > 0 ? box.h : 0;
        auto collides = [&](Point2D p) {
            const double L = p.x + 0.001 * w, T = p.y + 0.001 * h;
            const double R = L + w + gap, B = T + h + gap;
            for (const Placed& q : placed)
                if (q.y + q.h + gap >= T && q.x + q.w + gap >= L && R >= q.x && B >= q.y)
                    return true;
            return false;
        };
        const bool ruleApplies = pageRule && w + gap <= Wp && h + gap <= Hp;
        auto best = candidates.end();
        double bestScore = DBL_MAX;
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            const Point2D p = **it;
            if (ruleApplies && (std::trunc(p.x / Wp) != std::trunc((p.x + w + gap) / Wp) ||
                                std::trunc(p.y / Hp) != std::trunc((p.y + h + gap) / Hp)))
                continue;
            const double Xs = std::max(X, p.x + w + gap), Ys = std::max(Y, p.y + h + gap);
            const double score = Ys / Xs >= a ? Ys * Ys / a : Xs * Xs * a;
            const bool contender = score < bestScore ||
                                   (score == bestScore && best != candidates.end() &&
                                    (p.y < (*best)->y || (p.y == (*best)->y && p.x < (*best)->x)));
            if (contender && !collides(p)) {
                best = it;
                bestScore = score;
            }
        }
        Point2D p;
        const bool fromList = best != candidates.end();
        if (fromList) {
            p = **best;
        } else {
            const double cw = pageArea ? Wp : std::max({X, Y, w + gap, h + gap, 1.0});
            const double ch = pageArea ? Hp : cw;
            bool done = false;
            for (int k = 1; !done; ++k) {
                for (int r = 0; r < k && !done; ++r)
                    if (!collides({k * cw, r * ch})) p = {k * cw, r * ch}, done = true;
                for (int c = 0; c <= k && !done; ++c)
                    if (!collides({c * cw, k * ch})) p = {c * cw, k * ch}, done = true;
            }
        }
        plan.positions.push_back(p);
        X = std::max(X, p.x + w + gap);
        Y = std::max(Y, p.y + h + gap);
        candidates.push_back(std::make_unique<Point2D>(Point2D{p.x + w + gap, p.y}));
        if (fromList) {
            const double Yb = p.y + h + gap;
            double Xb = 0;
            for (const Placed& q : placed)
                if (q.y < Yb && Yb < q.y + q.h + gap) Xb = std::max(Xb, q.x + q.w + gap);
            candidates.push_back(std::make_unique<Point2D>(Point2D{Xb, Yb}));
            candidates.erase(best);
        } else {
            candidates.push_back(std::make_unique<Point2D>(Point2D{p.x, p.y + h + gap}));
        }
        placed.push_back({p.x, p.y, w, h});
    }
    plan.extentX = X;
    plan.extentY = Y;
    return plan;
}

using builders::Lcg;

std::vector<LayoutBox> SortedByArea(std::vector<LayoutBox> boxes) {
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const LayoutBox& l, const LayoutBox& r) { return l.w * l.h > r.w * r.h; });
    return boxes;
}

std::vector<LayoutBox> RandomBoxes(uint32_t seed, int n, double lo, double hi) {
    Lcg g(seed);
    std::vector<LayoutBox> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back({g.Uniform(lo, hi), g.Uniform(lo, hi)});
    return SortedByArea(boxes);
}

// Sizes in whole steps, so that scores tie often.
std::vector<LayoutBox> GridBoxes(uint32_t seed, int n, int steps, double step) {
    Lcg g(seed);
    std::vector<LayoutBox> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back({g.Int(1, steps) * step, g.Int(1, steps) * step});
    return SortedByArea(boxes);
}

struct PackCase {
    const char* name;
    std::vector<LayoutBox> boxes;
    LayoutPackParams params;
};

LayoutPackParams Page(double w, double h, double gap, bool rule) {
    LayoutPackParams p;
    p.pageW = w;
    p.pageH = h;
    p.gap = gap;
    p.pageRule = rule;
    return p;
}

TEST(PackLayoutBoxes, MatchesPlainScanOnATableOfInputs) {
    std::vector<LayoutBox> mixed = RandomBoxes(7, 60, 2, 40);
    for (const LayoutBox& b : RandomBoxes(8, 6, 150, 320)) mixed.insert(mixed.begin(), b);
    std::vector<LayoutBox> pageSized(12, LayoutBox{165, 252});
    std::vector<LayoutBox> points(8, LayoutBox{0, 0});
    std::vector<LayoutBox> wide = RandomBoxes(11, 400, 0.5, 60);
    std::vector<LayoutBox> slivers;
    Lcg g(13);
    for (int i = 0; i < 300; ++i) {
        const double a = g.Uniform(20, 120), b = g.Uniform(0.5, 6);
        slivers.push_back(i % 2 ? LayoutBox{a, b} : LayoutBox{b, a});
    }
    slivers = SortedByArea(slivers);
    const std::vector<PackCase> cases = {
        {"random portrait", RandomBoxes(1, 80, 5, 60), Page(180, 267, 9, false)},
        {"random portrait, page rule", RandomBoxes(2, 80, 5, 60), Page(180, 267, 15, true)},
        {"random landscape, page rule", RandomBoxes(3, 80, 5, 60), Page(267, 180, 15, true)},
        {"equal squares", std::vector<LayoutBox>(40, LayoutBox{20, 20}), Page(180, 267, 5, false)},
        {"equal squares, page rule", std::vector<LayoutBox>(40, LayoutBox{40, 40}),
         Page(180, 267, 15, true)},
        {"grid sizes, no gap", GridBoxes(4, 60, 6, 5), Page(100, 100, 0, false)},
        {"grid sizes, page rule", GridBoxes(5, 60, 6, 10), Page(100, 140, 4, true)},
        {"larger than a page among small ones", mixed, Page(180, 267, 10, true)},
        {"page-sized parts", pageSized, Page(180, 267, 15, true)},
        {"points, no gap", points, Page(180, 267, 0, false)},
        {"points, no page", points, Page(0, 0, 0, false)},
        {"wide range of sizes", wide, Page(180, 267, 3, false)},
        {"wide range, page rule", wide, Page(180, 267, 3, true)},
        {"long and thin", slivers, Page(180, 267, 2, false)},
        // Enough boxes that candidates sleep and wake many times over.
        {"many mixed", RandomBoxes(21, 700, 3, 40), Page(180, 267, 5, false)},
        {"many mixed, page rule", RandomBoxes(22, 700, 3, 40), Page(180, 267, 15, true)},
        {"many, wide range, page rule", RandomBoxes(23, 500, 0.2, 90), Page(180, 267, 1, true)},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutPlan fast = PackLayoutBoxes(c.boxes, c.params);
        const LayoutPlan scan = ScanLayout(c.boxes, c.params);
        ASSERT_EQ(fast.positions.size(), scan.positions.size());
        for (size_t i = 0; i < scan.positions.size(); ++i) {
            ASSERT_EQ(fast.positions[i].x, scan.positions[i].x) << "box " << i;
            ASSERT_EQ(fast.positions[i].y, scan.positions[i].y) << "box " << i;
        }
        EXPECT_EQ(fast.extentX, scan.extentX);
        EXPECT_EQ(fast.extentY, scan.extentY);
    }
}

// Equal scores: the higher point wins over an earlier candidate, and on one
// level the one further left.
TEST(PackLayoutBoxes, EqualScoresPreferHigherThenLeft) {
    struct Case {
        const char* name;
        std::vector<LayoutBox> boxes;
        std::vector<Point2D> expected;
    };
    const std::vector<Case> cases = {
        // Third box: (0, 40) and (20, 20) both score 2500; (20, 20) is higher.
        {"higher", {{20, 40}, {30, 20}, {10, 10}}, {{0, 0}, {20, 0}, {20, 20}}},
        // Last box: (10, 20) and (5, 20) both score 1600; (5, 20) is further left.
        {"further left",
         {{20, 20}, {10, 25}, {5, 20}, {5, 10}, {5, 10}},
         {{0, 0}, {20, 0}, {30, 0}, {0, 20}, {5, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutPlan plan = PackLayoutBoxes(c.boxes, Page(100, 100, 0, false));
        ASSERT_EQ(plan.positions.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(plan.positions[i].x, c.expected[i].x) << "box " << i;
            EXPECT_EQ(plan.positions[i].y, c.expected[i].y) << "box " << i;
        }
    }
}

TEST(PackLayoutBoxes, PointSizedBoxesWithoutGapStillGetTheirOwnPlaces) {
    const LayoutPlan plan =
        PackLayoutBoxes(std::vector<LayoutBox>(5, LayoutBox{0, 0}), Page(180, 267, 0, false));
    for (size_t i = 0; i < plan.positions.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(plan.positions[i] == plan.positions[j]) << i << " and " << j;
}

// A document on A4 portrait (15 mm margins: printable 180 x 267) with a model
// of the given size and an empty development.
struct World {
    fakes::PlatformGuard guard;
    PMdoc doc;

    explicit World(double modelSize = 200) {
        doc.NewModel().size = modelSize;
        doc.SetDevelopment(std::make_unique<DevFigure>());
    }
    DevFigure& fig() { return *doc.development; }
};

// A w x h rectangle part of one face, placed at (x, y).
TKpart* AddRectPart(World& world, double w, double h, double x = 0, double y = 0) {
    return builders::AddRectanglePart(world.fig(), world.doc.model->AddObject(), w, h, x, y);
}

void SetManualLayout(double gapMM, bool avoidBorders) {
    options().bTenkaizuScaleAuto = 0;
    options().bLayoutAvoidPageBorders = avoidBorders ? 1 : 0;
    options().dLayoutGapMM = gapMM;
}

constexpr double kWp = 180, kHp = 267;  // A4 portrait, 15 mm margins

TEST(AutoLayout, OnePartGoesToHalfTheGapAndIsScaledToFitThePage) {
    World world(200);  // gap 5 % of 200 = 10
    TKpart* part = AddRectPart(world, 50, 30, 400, 400);
    AutoLayout(&world.fig()).Run();
    // At scale 1 the part lands at (5, 5) and the layout measures 60 x 40; the
    // width limits the scale to 180 / 60 = 3.
    EXPECT_DOUBLE_EQ(world.fig().scale, 3.0);
    EXPECT_DOUBLE_EQ(part->bounds.x, 15.0);
    EXPECT_DOUBLE_EQ(part->bounds.y, 15.0);
    EXPECT_DOUBLE_EQ(part->bounds.w, 150.0);
    EXPECT_DOUBLE_EQ(part->bounds.h, 90.0);
    EXPECT_DOUBLE_EQ(part->bounds.x + part->bounds.w + 15.0, kWp);
    EXPECT_TRUE(InvariantsHold(world.doc));
}

TEST(AutoLayout, TwoEqualSquaresGrowTowardsThePageShape) {
    struct Case {
        const char* name;
        uint32_t landscape;
        bool secondBelow;
    };
    for (const Case& c : {Case{"portrait", 0, true}, Case{"landscape", 1, false}}) {
        SCOPED_TRACE(c.name);
        World world;
        world.doc.settings.paper.bLandscape = c.landscape;
        SetManualLayout(15, true);
        TKpart* a = AddRectPart(world, 50, 50);
        TKpart* b = AddRectPart(world, 50, 50);
        AutoLayout(&world.fig()).Run();
        EXPECT_DOUBLE_EQ(a->bounds.x, 7.5);
        EXPECT_DOUBLE_EQ(a->bounds.y, 7.5);
        EXPECT_DOUBLE_EQ(b->bounds.x, c.secondBelow ? 7.5 : 72.5);
        EXPECT_DOUBLE_EQ(b->bounds.y, c.secondBelow ? 72.5 : 7.5);
    }
}

TEST(AutoLayout, EqualAreasKeepTheFigureOrder) {
    for (bool tallFirst : {false, true}) {
        World world;
        SetManualLayout(15, true);
        TKpart* first = AddRectPart(world, tallFirst ? 10 : 40, tallFirst ? 40 : 10);
        AddRectPart(world, tallFirst ? 40 : 10, tallFirst ? 10 : 40);
        AutoLayout(&world.fig()).Run();
        EXPECT_DOUBLE_EQ(first->bounds.x, 7.5);
        EXPECT_DOUBLE_EQ(first->bounds.y, 7.5);
    }
}

// Parts that fill a page with their gap end exactly on the next border, which
// counts as crossing it, at every candidate (the origin too), so each takes
// the first free page cell; cell (0, 0) is never tried.
TEST(AutoLayout, PageSizedPartsFillThePageCellsInOrder) {
    World world;
    SetManualLayout(15, true);
    for (int i = 0; i < 10; ++i) AddRectPart(world, kWp - 15, kHp - 15);
    AutoLayout(&world.fig()).Run();
    const int cells[10][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1},
                              {0, 2}, {1, 2}, {2, 2}, {3, 0}, {3, 1}};
    for (int i = 0; i < 10; ++i) {
        const TKpart& p = *world.fig().parts[i];
        EXPECT_DOUBLE_EQ(p.bounds.x, cells[i][0] * kWp + 7.5) << "part " << i;
        EXPECT_DOUBLE_EQ(p.bounds.y, cells[i][1] * kHp + 7.5) << "part " << i;
    }
}

// With the page rule, no part that fits a page (with its gap) straddles a
// page border; without it, some do on the same input.
TEST(AutoLayout, PageRuleKeepsFittingPartsOffPageBorders) {
    const double gap = 12;
    for (bool avoid : {true, false}) {
        SCOPED_TRACE(avoid ? "rule on" : "rule off");
        World world;
        SetManualLayout(gap, avoid);
        Lcg g(42);
        for (int i = 0; i < 60; ++i) AddRectPart(world, g.Uniform(20, 90), g.Uniform(20, 90));
        AutoLayout(&world.fig()).Run();
        int straddling = 0;
        for (const auto& p : world.fig().parts) {
            const double x = p->bounds.x - gap / 2, y = p->bounds.y - gap / 2;
            EXPECT_GE(x, 0);
            EXPECT_GE(y, 0);
            if (std::trunc(x / kWp) != std::trunc((x + p->bounds.w + gap) / kWp) ||
                std::trunc(y / kHp) != std::trunc((y + p->bounds.h + gap) / kHp))
                ++straddling;
        }
        if (avoid) {
            EXPECT_EQ(straddling, 0);
        } else {
            EXPECT_GT(straddling, 0);
        }
        // Parts never overlap, gaps included.
        const auto& parts = world.fig().parts;
        for (size_t i = 0; i < parts.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                const DevRect& a = parts[i]->bounds;
                const DevRect& b = parts[j]->bounds;
                // The collision test shifts a part by a thousandth of its size,
                // which may eat as much of the gap.
                const double slack = 0.1;
                const bool apart = a.x + a.w + gap <= b.x + slack ||
                                   b.x + b.w + gap <= a.x + slack ||
                                   a.y + a.h + gap <= b.y + slack || b.y + b.h + gap <= a.y + slack;
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
    }
}

TEST(AutoLayout, PartLargerThanAPageIsNotHeldBackByThePageRule) {
    World world;
    SetManualLayout(15, true);
    TKpart* a = AddRectPart(world, 200, 50);
    TKpart* b = AddRectPart(world, 200, 40);
    AutoLayout(&world.fig()).Run();
    EXPECT_DOUBLE_EQ(a->bounds.y, 7.5);
    // Below the first part, across the border between pages 0 and 1.
    EXPECT_DOUBLE_EQ(b->bounds.x, 7.5);
    EXPECT_DOUBLE_EQ(b->bounds.y, 72.5);
}

TEST(AutoLayout, DefaultFlapWidthTakesOneDecimalOnlyWithAutomaticScale) {
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic scale" : "manual scale");
        World world(200);  // automatic gap 10: the layout is exactly 180 wide, scale 1
        options().bTenkaizuScaleAuto = automatic ? 1 : 0;
        world.doc.settings.defaultFlapWidth = 3.14159;
        TKpart* part = AddRectPart(world, 170, 100);
        part->faces[0]->corners[0]->flap.width = 3.14159;
        AutoLayout(&world.fig()).Run();
        EXPECT_DOUBLE_EQ(world.doc.settings.defaultFlapWidth, automatic ? 3.1 : 3.14159);
        EXPECT_EQ(part->faces[0]->corners[0]->flap.width, 3.14159);
    }
}

TEST(AutoLayout, AutomaticScaleFitsTheLayoutIntoThePrintablePage) {
    World world(80);
    world.doc.settings.defaultFlapWidth = 4.0;
    Lcg g(9);
    for (int i = 0; i < 40; ++i) AddRectPart(world, g.Uniform(3, 30), g.Uniform(3, 30));
    AutoLayout(&world.fig()).Run();
    const double halfGap = 0.05 * 80 / 2 * world.fig().scale;
    double right = 0, bottom = 0;
    for (const auto& p : world.fig().parts) {
        right = std::max(right, p->bounds.x + p->bounds.w + halfGap);
        bottom = std::max(bottom, p->bounds.y + p->bounds.h + halfGap);
    }
    EXPECT_LE(right, kWp + 1e-9);
    EXPECT_LE(bottom, kHp + 1e-9);
    // One side fits exactly.
    EXPECT_NEAR(std::max(right / kWp, bottom / kHp), 1.0, 1e-12);
    const double tenths = world.doc.settings.defaultFlapWidth * 10;
    EXPECT_NEAR(tenths, std::round(tenths), 1e-9);
    EXPECT_TRUE(InvariantsHold(world.doc));
}

// Running the layout again on a scaled development gives the same result: the
// scale is measured from the unfolded size, not from the current one.
TEST(AutoLayout, RunningAgainOnAScaledDevelopmentGivesTheSameLayout) {
    World world(100);
    Lcg g(5);
    for (int i = 0; i < 12; ++i) AddRectPart(world, g.Uniform(5, 40), g.Uniform(5, 40));
    AutoLayout(&world.fig()).Run();
    const double scale = world.fig().scale;
    std::vector<DevRect> first;
    for (const auto& p : world.fig().parts) first.push_back(p->bounds);
    AutoLayout(&world.fig()).Run();
    EXPECT_NEAR(world.fig().scale, scale, 1e-12);
    for (size_t i = 0; i < first.size(); ++i) {
        const DevRect& b = world.fig().parts[i]->bounds;
        EXPECT_NEAR(b.x, first[i].x, 1e-9);
        EXPECT_NEAR(b.y, first[i].y, 1e-9);
        EXPECT_NEAR(b.w, first[i].w, 1e-9);
        EXPECT_NEAR(b.h, first[i].h, 1e-9);
    }
}

// Parts far larger than any page (a vertex at 1e16 in a document built in
// memory, where no reader stood in the way) still get their places, among
// ordinary ones, with every kind of layout.
TEST(AutoLayout, HugePartsAmongSmallOnesEnd) {
    struct Mode {
        const char* name;
        bool automatic;
        bool avoid;
    };
    for (double huge : {1e16, 1e300})
        for (const Mode& m : {Mode{"automatic", true, false}, Mode{"page rule", false, true},
                              Mode{"no rule", false, false}}) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(huge));
            World world;
            if (!m.automatic) SetManualLayout(5, m.avoid);
            AddRectPart(world, huge, 10);
            AddRectPart(world, 10, huge);
            for (int i = 0; i < 20; ++i) AddRectPart(world, 30 + i, 20);
            AutoLayout(&world.fig()).Run();
            if (huge < 1e100) {
                for (const auto& p : world.fig().parts)
                    EXPECT_TRUE(std::isfinite(p->bounds.x) && std::isfinite(p->bounds.y));
            }
            EXPECT_TRUE(InvariantsHold(world.doc));
        }
    // The same through the unfolder: a cube with one corner pulled out.
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    doc->model->objects[0]->vertices[0]->pos[0] = 1e16;
    doc->model->ComputeBounds();
    ASSERT_TRUE(builders::Unfold(*doc));
    AutoLayout(doc->development.get()).Run();
    SetManualLayout(5, true);
    AutoLayout(doc->development.get()).Run();
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(AutoLayout, TextsAndImagesStayWhereTheyAre) {
    World world;
    SetManualLayout(15, true);
    AddRectPart(world, 30, 30, 500, 500);
    world.fig().texts.push_back(std::make_unique<TKstring>());
    world.fig().texts.back()->bounds = {300, 310, 20, 8};
    world.fig().imagesBelow.push_back(std::make_unique<TKimage>());
    world.fig().imagesBelow.back()->bounds = {-40, -50, 10, 10};
    AutoLayout(&world.fig()).Run();
    const DevRect& t = world.fig().texts[0]->bounds;
    const DevRect& i = world.fig().imagesBelow[0]->bounds;
    EXPECT_EQ(t.x, 300);
    EXPECT_EQ(t.y, 310);
    EXPECT_EQ(i.x, -40);
    EXPECT_EQ(i.y, -50);
    EXPECT_DOUBLE_EQ(world.fig().parts[0]->bounds.x, 7.5);
    // The extent covers all of them.
    EXPECT_EQ(world.fig().extent.x, -40);
    EXPECT_EQ(world.fig().extent.y, -50);
}

TEST(AutoLayout, EmptyDevelopmentIsLeftAlone) {
    World world;
    world.doc.settings.defaultFlapWidth = 3.14159;
    AutoLayout(&world.fig()).Run();
    EXPECT_EQ(world.fig().scale, 1.0);
    EXPECT_EQ(world.doc.settings.defaultFlapWidth, 3.14159);
    AutoLayout(nullptr).Run();
}

TEST(AutoLayout, GivenSettingsTakeThePlaceOfTheOptions) {
    World world(200);  // the options ask for automatic scale
    TKpart* part = AddRectPart(world, 50, 30);
    LayoutSettings manual;
    manual.scaleAuto = false;
    manual.avoidPageBorders = false;
    manual.gapMM = 4;
    AutoLayout(&world.fig(), manual).Run();
    EXPECT_EQ(world.fig().scale, 1.0);
    EXPECT_DOUBLE_EQ(part->bounds.x, 2.0);
    EXPECT_DOUBLE_EQ(part->bounds.y, 2.0);
}

}  // namespace
