// Chaining of output segments into polylines: the indexed chaining against
// the literal rescanning loop, and the cases the renderers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "tests/core/PartFixtures.h"
#include "views/output/DeviceUnits.h"
#include "views/output/OutputLines.h"

namespace {

// ------------------------------------------------------- literal reference
// The chaining as the plain loop: scan the list from its start for a segment
// of the same part and colour that touches either end, take it, scan again.
namespace literal {

// The comparison is strict: ends exactly 1e-6 apart do not touch.
bool Near(Point2D a, double x, double y) {
    return std::sqrt((a.x - x) * (a.x - x) + (a.y - y) * (a.y - y)) < 1e-6;
}

// Takes the segments by value, so the caller's vector survives. The order of the output is part of
// the result: single folds first in input order, then the chains in the order of their first
// segments.
void Build(PolylineList& out, std::vector<OutputSegment> segs, bool connect) {
    std::list<OutputSegment> list(segs.begin(), segs.end());
    if (!connect) {
        for (const auto& s : list) out.push_back(std::make_unique<OutputPolyline>(s));
        return;
    }
    // Folds are taken out before chaining so that none can be a link between two cut lines. A
    // segment with flapSide set stays in, even with a fold's kind. Since erase returns the next
    // element, only the other branch advances.
    for (auto it = list.begin(); it != list.end();) {
        const bool fold = it->flapSide == 0 && (it->lineKind == 1 || it->lineKind == 2 ||
                                                it->lineKind == 4 || it->lineKind == 5);
        if (fold) {
            out.push_back(std::make_unique<OutputPolyline>(*it));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    while (!list.empty()) {
        // The first segment left starts the line. Later ones are compared by part and colour only,
        // so a chain may mix line types and kinds.
        auto pl = std::make_unique<OutputPolyline>(list.front());
        list.pop_front();
        bool grown = true;
        while (grown) {
            grown = false;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->part != pl->part || it->r != pl->r || it->g != pl->g || it->b != pl->b)
                    continue;
                // Copies, since growing the vector may move its points. The order of the four
                // tests matters: a segment that touches both ends, as the last side of a ring
                // does, is added at the front, and that fixes where the closed line begins.
                const Point2D f = pl->points.front(), l = pl->points.back();
                if (Near(f, it->x1, it->y1))
                    pl->points.insert(pl->points.begin(), {it->x2, it->y2});
                else if (Near(f, it->x2, it->y2))
                    pl->points.insert(pl->points.begin(), {it->x1, it->y1});
                else if (Near(l, it->x1, it->y1))
                    pl->points.push_back({it->x2, it->y2});
                else if (Near(l, it->x2, it->y2))
                    pl->points.push_back({it->x1, it->y1});
                else
                    continue;
                // The erased iterator can't be advanced, so the scan stops and starts over. It
                // must restart at the front because the new end may touch a segment already
                // passed: after (0,0)-(1,0), the segment (2,0)-(3,0) fits only once (1,0)-(2,0)
                // has been taken.
                list.erase(it);
                grown = true;
                break;
            }
        }
        out.push_back(std::move(pl));
    }
}

}  // namespace literal

// Only red can be set, which is enough to make two colours differ. The defaults give a cut line
// with no part that is not a flap side.
OutputSegment Seg(double x1, double y1, double x2, double y2, TKpart* part = nullptr, uint8_t r = 0,
                  uint32_t kind = kLineCut, uint8_t flap = 0) {
    OutputSegment s;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.part = part;
    s.r = r;
    s.lineKind = kind;
    s.flapSide = flap;
    return s;
}

// Coordinates are compared exactly, because chaining copies input points and a tolerance would
// hide the wrong one of two nearly equal ends being kept. The size checks are ASSERTs so that no
// index runs past the shorter list.
void ExpectSame(const PolylineList& got, const PolylineList& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]->part, want[i]->part);
        EXPECT_EQ(got[i]->lineType, want[i]->lineType);
        EXPECT_EQ(got[i]->flapSide, want[i]->flapSide);
        EXPECT_EQ(got[i]->r, want[i]->r);
        ASSERT_EQ(got[i]->points.size(), want[i]->points.size());
        for (size_t k = 0; k < got[i]->points.size(); ++k) {
            EXPECT_EQ(got[i]->points[k].x, want[i]->points[k].x);
            EXPECT_EQ(got[i]->points[k].y, want[i]->points[k].y);
        }
    }
}

TEST(OutputLinesTest, SquareInAnyOrderAndDirectionIsOneClosedLine) {
    const Point2D c[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<int> order{0, 1, 2, 3};
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(5);
    for (int round = 0; round < 24; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<OutputSegment> segs;
        for (int i : order) {
            // The remainder leads from the last corner back to the first. The coin flip below
            // reverses about half the sides, so a match at either end of a segment is needed.
            Point2D a = c[i], b = c[(i + 1) % 4];
            if (rng() & 1) std::swap(a, b);
            segs.push_back(Seg(a.x, a.y, b.x, b.y));
        }
        PolylineList out;
        BuildLineListsForOutput(out, segs, true);
        // The call uses up its input. Four sides give five points, as the starting corner is
        // repeated to close the line.
        EXPECT_TRUE(segs.empty());
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0]->points.size(), 5u);
        EXPECT_EQ(out[0]->points.front().x, out[0]->points.back().x);
        EXPECT_EQ(out[0]->points.front().y, out[0]->points.back().y);
    }
}

TEST(OutputLinesTest, WhatNeverChains) {
    // The parts serve only as two different owners to compare; the segments' coordinates have
    // nothing to do with their squares.
    partfix::World w;
    TKpart* a = partfix::AddSquarePart(w, 0, 0, 10);
    TKpart* b = partfix::AddSquarePart(w, 20, 0, 10);
    struct Case {
        const char* what;
        std::vector<OutputSegment> segs;
        size_t lines;
    };
    // Apart from the two tolerance rows, the segments of a pair meet at (1, 0), so only the named
    // difference can keep them apart. The rows that expect 1 mark the limits of the rules: a gap
    // below the tolerance, and a flap side whose kind alone would make it a fold.
    const std::vector<Case> cases = {
        {"different parts", {Seg(0, 0, 1, 0, a), Seg(1, 0, 2, 0, b)}, 2},
        {"different colours", {Seg(0, 0, 1, 0, a, 0), Seg(1, 0, 2, 0, a, 9)}, 2},
        {"mountain folds", {Seg(0, 0, 1, 0, a, 0, kLineMountain), Seg(1, 0, 2, 0, a, 0, 1)}, 2},
        {"valley folds", {Seg(0, 0, 1, 0, a, 0, kLineValley), Seg(1, 0, 2, 0, a, 0, 2)}, 2},
        {"flap folds", {Seg(0, 0, 1, 0, a, 0, 4), Seg(1, 0, 2, 0, a, 0, 5)}, 2},
        {"ends 1e-6 apart", {Seg(-1, 0, 0, 0), Seg(1e-6, 0, 2, 0)}, 2},
        {"ends just under 1e-6 apart", {Seg(-1, 0, 0, 0), Seg(0.9e-6, 0, 2, 0)}, 1},
        {"a flap side joins a cut line", {Seg(0, 0, 1, 0, a, 0, 4, 1), Seg(1, 0, 2, 0, a)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the call empties the vector it is given and the table is const.
        std::vector<OutputSegment> segs = c.segs;
        PolylineList out;
        BuildLineListsForOutput(out, segs, true);
        EXPECT_EQ(out.size(), c.lines);
    }
}

TEST(OutputLinesTest, WithoutConnectEverySegmentIsATwoPointLine) {
    // Neighbours share ends here, so chaining would make a single line of them.
    std::vector<OutputSegment> segs = {Seg(0, 0, 1, 0), Seg(1, 0, 2, 0), Seg(2, 0, 3, 0)};
    PolylineList out;
    BuildLineListsForOutput(out, segs, false);
    ASSERT_EQ(out.size(), 3u);
    for (const auto& pl : out) EXPECT_EQ(pl->points.size(), 2u);
}

// Flap sides shorter than 1e-6 mm are slivers of the clipping and draw
// nothing; every other line stays, even one of no length.
TEST(OutputLinesTest, FlapSidesWithoutLengthAreLeftOut) {
    for (bool connect : {false, true}) {
        // Lengths 1e-14, 2e-6 and 0: only the first is dropped. The last has no length at all but
        // is not a flap side.
        std::vector<OutputSegment> segs = {
            Seg(0, 0, 0, 1e-14, nullptr, 0, kLineFlapMountain, 1),
            Seg(5, 5, 5, 5 + 2e-6, nullptr, 0, kLineFlapMountain, 1),
            Seg(9, 9, 9, 9),
        };
        PolylineList out;
        BuildLineListsForOutput(out, segs, connect);
        ASSERT_EQ(out.size(), 2u) << connect;
        // The x values show which segments were left and that they kept their order, with and
        // without chaining.
        EXPECT_EQ(out[0]->points[0].x, 5);
        EXPECT_EQ(out[1]->points[0].x, 9);
    }
}

// Random segments on a coarse lattice (so that many ends meet, some within
// and some just outside the tolerance), several parts and colours, all kinds.
TEST(OutputLinesTest, IndexedChainingMatchesTheLiteralLoop) {
    partfix::World w;
    TKpart* parts[3] = {partfix::AddSquarePart(w, 0, 0, 1), partfix::AddSquarePart(w, 0, 0, 1),
                        partfix::AddSquarePart(w, 0, 0, 1)};
    std::mt19937 rng(17);
    // Seven values per axis give just 49 places for up to 124 segments, so an end often has
    // several candidates and the choice among them is put to the test.
    std::uniform_int_distribution<int> cell(0, 6);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 60; ++round) {
        std::vector<OutputSegment> segs;
        const int n = 5 + static_cast<int>(rng() % 120);
        for (int i = 0; i < n; ++i) {
            // About one value in ten is moved by 0.5e-6, which still touches an unmoved one, and
            // one in twenty by 1.5e-6, which does not. Touching is therefore not transitive, and
            // the order in which segments are taken shows in the result.
            auto coord = [&] {
                double v = cell(rng);
                const double jitter = unit(rng);
                if (jitter < 0.1)
                    v += 0.5e-6;
                else if (jitter < 0.15)
                    v += 1.5e-6;
                return v;
            };
            // C++ leaves the order in which these arguments are evaluated open, so compilers may
            // build different segments from one seed. That does no harm, since both methods get
            // the same ones.
            OutputSegment s = Seg(coord(), coord(), coord(), coord(), parts[rng() % 3],
                                  static_cast<uint8_t>(rng() % 2), static_cast<uint32_t>(rng() % 7),
                                  static_cast<uint8_t>(rng() % 2));
            // The line type plays no part in matching; it varies so that the comparison shows
            // which segment's type a chain carries.
            s.lineType = static_cast<int>(rng() % 4);
            segs.push_back(s);
        }
        PolylineList want, got;
        // Flap sides without length never reach the chaining.
        std::vector<OutputSegment> kept = segs;
        // The plain loop has no length filter, so the flap sides that BuildLineListsForOutput
        // drops are removed from its input here. The copy has to be made before that call, which
        // empties segs.
        std::erase_if(kept, [](const OutputSegment& s) {
            return s.flapSide && !HasLength({s.x1, s.y1}, {s.x2, s.y2});
        });
        literal::Build(want, kept, true);
        BuildLineListsForOutput(got, segs, true);
        SCOPED_TRACE(round);
        ExpectSame(got, want);
    }
}

}  // namespace
