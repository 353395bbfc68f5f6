// The page list of printing and the per-page exports: order, blank pages,
// corners on borders, flaps, texts, pages inside a face.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/Paper.h"
#include "tests/core/PartFixtures.h"
#include "views/print/PrintPageList.h"

namespace {

// A document whose pages are 100 mm squares (no margins), `across` x `down`.
struct Pages {
    partfix::World w;
    Pages(int across, int down) {
        CPaper& p = w.doc.settings.paper;
        p.iPageType = CPaper::kCustomPaper;
        p.dCustomWidth = 100;
        p.dCustomHeight = 100;
        p.dPageMarginSide = 0;
        p.dPageMarginTop = 0;
        w.doc.pagesAcross = across;
        w.doc.pagesDown = down;
    }
    std::vector<std::pair<int, int>> List(bool skip = true) {
        PrintPageList list;
        list.Build(w.doc, skip);
        std::vector<std::pair<int, int>> out;
        for (const PrintPage& p : list.Pages()) out.push_back({p.column, p.row});
        return out;
    }
};

using PageVec = std::vector<std::pair<int, int>>;

TEST(PrintPageList, AllPagesInReadingOrderWhenBlankPagesArePrinted) {
    Pages p(3, 2);
    EXPECT_EQ(p.List(false), (PageVec{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    PrintPageList list;
    list.Build(p.w.doc, true);
    EXPECT_EQ(list.Count(), 0);  // an empty development
}

TEST(PrintPageList, BlankPagesAreSkipped) {
    Pages p(3, 2);
    partfix::AddSquarePart(p.w, 10, 10, 20);
    partfix::AddSquarePart(p.w, 210, 110, 20);
    EXPECT_EQ(p.List(), (PageVec{{0, 0}, {2, 1}}));
}

// The view's page numbers are the printed ones: blank pages get none when
// the shared list skips them, and count when it prints them.
TEST(PrintPageList, PrintedNumbersFollowTheSharedListsChoice) {
    Pages p(3, 2);
    partfix::AddSquarePart(p.w, 10, 10, 20);
    partfix::AddSquarePart(p.w, 210, 110, 20);
    const PageVec grid{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {5, 5}};
    const struct {
        bool skip;
        std::vector<int> numbers;
    } cases[] = {{true, {1, 0, 0, 0, 0, 2, 0}}, {false, {1, 2, 3, 4, 5, 6, 0}}};
    for (const auto& c : cases) {
        ThePrintPageList().Build(p.w.doc, c.skip);
        EXPECT_EQ(PrintedPageNumbers(p.w.doc, grid), c.numbers) << c.skip;
    }
    ThePrintPageList().Build(p.w.doc, true);
}

TEST(PrintPageList, CornerOnTheBorderCountsAndNeighboursStayEmpty) {
    Pages p(3, 1);
    partfix::AddSquarePart(p.w, 80, 10, 20);  // right side on x = 100
    EXPECT_EQ(p.List(), (PageVec{{0, 0}, {1, 0}}));
    Pages q(3, 1);
    partfix::AddSquarePart(q.w, 80, 10, 19.5);  // ends short of the border
    EXPECT_EQ(q.List(), (PageVec{{0, 0}}));
}

TEST(PrintPageList, FlapOnlyPageFollowsTheFlapSwitch) {
    Pages p(1, 2);
    TKpart* part = partfix::AddSquarePart(p.w, 10, 80, 15);  // y 80..95
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners)
            if (!c->joinedTwin) partfix::SetFlap(*part, *c, 8);
    EXPECT_EQ(p.List(), (PageVec{{0, 0}, {0, 1}}));
    p.w.doc.settings.bDrawFlap = 0;
    EXPECT_EQ(p.List(), (PageVec{{0, 0}}));
}

// A fold keeps its flap for when it is cut, but the flap is not drawn: a
// page that only such a flap reaches stays blank.
TEST(PrintPageList, FlapsOnFoldsAreNoContent) {
    Pages p(1, 2);
    TKpart* part = partfix::AddSquarePart(p.w, 10, 70, 28);  // y 70..98, a diagonal fold
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners)
            if (c->joinedTwin) {
                c->flap.hasFlap = 1;
                c->flap.width = 30;
                c->flap.angle1 = c->flap.angle2 = kPi / 4;
            }
    part->RecalcBounds();
    bool reachesPage2 = false;
    for (ModelFace* f : part->faces)
        for (auto& c : f->corners)
            if (c->joinedTwin)
                reachesPage2 = reachesPage2 || c->flap.outer[1] + part->bounds.y > 100 ||
                               c->flap.outer[3] + part->bounds.y > 100;
    ASSERT_TRUE(reachesPage2);
    EXPECT_EQ(p.List(), (PageVec{{0, 0}}));
    EXPECT_FALSE(PageHasContent(p.w.doc, 0, 1));
}

TEST(PrintPageList, TextTouchingThePageCounts) {
    Pages p(3, 1);
    auto text = std::make_unique<TKstring>();
    text->bounds = {190, 10, 10, 5};  // its right side on x = 200
    p.w.fig().texts.push_back(std::move(text));
    EXPECT_EQ(p.List(), (PageVec{{1, 0}, {2, 0}}));
}

TEST(PrintPageList, PageInsideOneLargeFaceHasContent) {
    Pages p(3, 2);
    // One quad from (-50, -50) to (250, 250): pages (1, 0) and (1, 1) have no
    // corner and no crossing side, yet lie on the face.
    partfix::AddMeshPart(p.w, {{0, 0}, {300, 0}, {300, 300}, {0, 300}}, {{0, 3, 2, 1}}, -50, -50);
    EXPECT_EQ(p.List(), (PageVec{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_TRUE(PageHasContent(p.w.doc, 1, 0));
    EXPECT_FALSE(PageHasContent(p.w.doc, 5, 5));
}

TEST(PrintPageList, OutOfRangeNumbersGiveTheFirstPage) {
    Pages p(3, 2);
    PrintPageList list;
    EXPECT_EQ(list.Get(1).column, 0);  // empty: (0, 0)
    EXPECT_EQ(list.Get(1).row, 0);
    list.Build(p.w.doc, false);
    for (int n : {0, -3, 7, 100}) {
        EXPECT_EQ(list.Get(n).column, 0) << n;
        EXPECT_EQ(list.Get(n).row, 0) << n;
    }
    EXPECT_EQ(list.Get(6).column, 2);
    EXPECT_EQ(list.Get(6).row, 1);
}

TEST(PrintPageList, NoDevelopmentMeansNoContent) {
    Pages p(2, 1);
    p.w.doc.SetDevelopment(nullptr);
    EXPECT_FALSE(PageHasContent(p.w.doc, 0, 0));
    EXPECT_EQ(p.List().size(), 0u);
}

}  // namespace
