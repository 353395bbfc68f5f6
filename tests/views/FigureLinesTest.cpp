// Vector lines through a line sink: dash walks, pens, the white underlay, and
// the flap outlines clipped against parts and earlier flaps (the indexed clip
// against the plain loops over every part).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "tests/core/PartFixtures.h"
#include "tests/views/OutputFixtures.h"
#include "views/output/DeviceUnits.h"
#include "views/output/FigureLines.h"
#include "views/output/LineSink.h"

namespace {

using Op = RecordingLineSink::Op;
using partfix::World;

// (x0, x1) of every drawn piece of a horizontal dashed line.
std::vector<std::pair<int, int>> Pieces(const RecordingLineSink& sink) {
    // x follows kMove only and a kLine leaves it alone, so each dash needs its own move; two lines
    // in a row would both report the start of the first.
    std::vector<std::pair<int, int>> out;
    int x = 0;
    for (const auto& c : sink.calls) {
        if (c.op == Op::kMove) x = c.x;
        if (c.op == Op::kLine) out.emplace_back(x, c.x);
    }
    return out;
}

TEST(FigureLinesTest, DashWalkTable) {
    struct Case {
        const char* what;
        double length;
        std::vector<double> dashes;
        std::vector<std::pair<int, int>> pieces;
    };
    // Ends are whole device units, so a 1.5 long segment under a 4 dash shows as 0 to 1. In the
    // last row 3 is drawn and 1 skipped, then the 0.001 dash is not drawn and the pattern starts
    // again at 4: dash to 7, gap to 8, and a dash cut at the end, 10.
    const std::vector<Case> cases = {
        {"even pattern", 10, {2, 2}, {{0, 2}, {4, 6}, {8, 10}}},
        {"two pairs", 12, {3, 1, 1, 1}, {{0, 3}, {4, 5}, {6, 9}, {10, 11}}},
        {"shorter than a dash", 1.5, {4, 1}, {{0, 1}}},
        {"first dash too short", 10, {0.005, 1}, {}},
        {"empty list", 10, {}, {}},
        {"a tiny later dash restarts the pattern", 10, {3, 1, 0.001, 1}, {{0, 3}, {4, 7}, {8, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingLineSink sink;
        DrawDashedSegment(sink, {0, 0}, {c.length, 0}, c.dashes);
        EXPECT_EQ(Pieces(sink), c.pieces);
    }
    // No finite length: nothing, and no endless walk.
    RecordingLineSink sink;
    DrawDashedSegment(sink, {0, 0}, {INFINITY, 0}, {1, 1});
    DrawDashedSegment(sink, {0, 0}, {NAN, 0}, {1, 1});
    EXPECT_TRUE(sink.calls.empty());
}

TEST(FigureLinesTest, PrinterDashesScaleWithTheDiagonalOfBothScales) {
    // 1, 1 mm at 600 dpi in both directions: 1 x sqrt(2) x 23.62 units.
    const double s = 600 / 25.4;
    // The negative entries add nothing to the list, so one dash and one gap remain.
    const double pattern[6] = {1, 1, -1, -1, -1, -1};
    const std::vector<double> list = DeviceDashList(pattern, std::sqrt(s * s + s * s));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list[0], 33.4, 0.05);
    // A zero dash takes its gap with it, and the pair after it still counts: six entries give
    // four. Stopping at the zero would give two, dropping the zero alone five.
    const double skipped[6] = {1, 1, 0, 2, 3, 4};
    EXPECT_EQ(DeviceDashList(skipped, 1).size(), 4u);
}

TEST(FigureLinesTest, CutLinesSolidAndFoldDashedWithWhiteBeneath) {
    outfix::Square t;
    t.w.doc.settings.bDrawWhiteBkLine = 1;
    // Full red marks the edge pens. The count below takes a pen for white only when all three
    // channels are 255, so it relies on green and blue not both being full here.
    for (ModelFace* f : t.part->faces)
        for (auto& c : f->corners) c->lineColor[0] = 1.0f;
    RecordingLineSink sink;
    DrawFigureLinesGdi(sink, &t.w.fig(), 10, 10, 2);
    int whitePens = 0, redPens = 0, solidLines = 0;
    for (size_t i = 0; i < sink.calls.size(); ++i) {
        const auto& c = sink.calls[i];
        if (c.op != Op::kPen) continue;
        EXPECT_EQ(c.width, 3);
        if (c.r == 255 && c.g == 255 && c.b == 255) {
            ++whitePens;
        } else {
            EXPECT_EQ(c.r, 255);
            ++redPens;
        }
    }
    // Despite its name this counts every LineTo, dashes and white line included. A dash and its
    // gap take 2 x 14.14 units, so the 283-unit fold gives about ten dashes and the total is near
    // 15.
    for (const auto& c : sink.calls) solidLines += c.op == Op::kLine;
    // Four cut sides and one fold; only the fold has a white line beneath.
    EXPECT_EQ(redPens, 5);
    EXPECT_EQ(whitePens, 1);
    // 4 cut lines + 1 white line + the fold's dashes (1, 1 mm at 10 px/mm
    // scaled by sqrt(200) along a 283-unit diagonal).
    EXPECT_GT(solidLines, 5 + 5);
    // Flaps off: the marks stay as they were.
    t.w.doc.settings.bDrawFlap = 0;
    // The marks are set to 1 beforehand because a flap pass like literal::Flaps begins by zeroing
    // them; a zero afterwards would show that one had run.
    for (auto& rec : t.part->outline) rec->collected = 1;
    RecordingLineSink again;
    DrawFigureLinesGdi(again, &t.w.fig(), 10, 10, 2);
    for (auto& rec : t.part->outline) EXPECT_EQ(rec->collected, 1);
}

TEST(FigureLinesTest, NothingWithoutAFigure) {
    RecordingLineSink sink;
    // Not even a pen may reach the sink.
    DrawFigureLinesGdi(sink, nullptr, 1, 1, 2);
    EXPECT_TRUE(sink.calls.empty());
}

// ------------------------------------------------------- literal reference
// The flap clipping as the plain loops: crossings with the outline of every
// part whose box the side touches and with every flap drawn so far.
namespace literal {

// True when the point lies in a face of any part or in a flap already marked as collected. Faces
// are tested as triangle fans from corner 0, and only when the point is in the part's box.
bool InFlapOrPart(const DevFigure& fig, Point2D pt) {
    for (const auto& part : fig.parts) {
        const DevRect& r = part->bounds;
        const Point2D o = PartOrigin(*part);
        const bool inBox = PointInBox2D(pt.x, pt.y, r.x, r.y, r.x + r.w, r.y + r.h);
        for (const ModelFace* f : part->faces) {
            for (size_t i = 1; inBox && i + 1 < f->corners.size(); ++i)
                if (PointInTriangle2D(pt, At(*f->corners[0], o), At(*f->corners[i], o),
                                      At(*f->corners[i + 1], o)))
                    return true;
        }
    }
    for (const auto& part : fig.parts)
        for (const ModelFace* f : part->faces)
            for (const auto& c : f->corners) {
                // The collected mark is what limits this to flaps drawn earlier, so the answer for
                // one point changes as Flaps advances.
                if (!c->flap.hasFlap || !c->outline || !c->outline->collected || !c->next) continue;
                Point2D q[4];
                FlapOutlinePoints(*c, PartOrigin(*part), q);
                // Measures side lengths, not area: a triangle with two corners closer than 0.001
                // is left out. If q[1] and q[2] coincide, the first half of the flap drops out and
                // q[0], q[2], q[3] still covers it.
                auto area = [](Point2D a, Point2D b, Point2D d) {
                    auto dist = [](Point2D u, Point2D v) {
                        return std::hypot(u.x - v.x, u.y - v.y);
                    };
                    return dist(a, b) >= 0.001 && dist(b, d) >= 0.001 && dist(d, a) >= 0.001;
                };
                if (area(q[0], q[1], q[2]) && PointInTriangle2D(pt, q[0], q[1], q[2])) return true;
                if (area(q[0], q[2], q[3]) && PointInTriangle2D(pt, q[0], q[2], q[3])) return true;
            }
    return false;
}

double Dist(Point2D a, Point2D b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Cuts the side s-e at every crossing and draws the pieces whose midpoint is uncovered. One
// midpoint can speak for a whole piece because cover changes only at a crossing. With a part over
// 4 to 7 of a side 10 long, the midpoints are 2, 5.5 and 8.5, and the first and last pieces are
// drawn.
void ClippedSide(LineSink& sink, const DevFigure& fig, Point2D s, Point2D e, double sc) {
    struct Stop {
        double first;
        Point2D second;
        bool end = false;
    };
    std::vector<Stop> stops;
    for (const auto& part : fig.parts) {
        // This passes over the part's flaps as well as its outline, so loosening it changes the
        // reference output.
        if (!part->SegmentHitsBounds(s, e)) continue;
        const Point2D o = PartOrigin(*part);
        for (const ModelFace* f : part->faces)
            for (const auto& c : f->corners) {
                // A side joined to a twin lies inside the part; only the outline can begin or end
                // cover.
                if (c->joinedTwin || !c->next) continue;
                Point2D x;
                if (SegmentIntersectionPoint2D(s, e, At(*c, o), At(*c->next, o), x) == 1)
                    stops.push_back({Dist(s, x), x});
            }
        for (const ModelFace* f : part->faces)
            for (const auto& c : f->corners) {
                if (!c->flap.hasFlap || !c->outline || !c->outline->collected || !c->next) continue;
                Point2D q[4];
                FlapOutlinePoints(*c, o, q);
                // Three sides only; the closing one from q[3] back to q[0] is not tested.
                for (int k = 0; k < 3; ++k) {
                    Point2D x;
                    if (SegmentIntersectionPoint2D(s, e, q[k], q[k + 1], x) == 1)
                        stops.push_back({Dist(s, x), x});
                }
            }
    }
    // The end goes in last and the sort is stable, so crossings at the same distance stay ahead of
    // it. The loop stops at this entry, which drops any crossing that rounding puts beyond the
    // end.
    stops.push_back({Dist(s, e), e, true});
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Point2D prev = s;
    for (const Stop& st : stops) {
        const Point2D p = st.second;
        // Pieces without length (slivers at a side's end) are left out.
        if (!InFlapOrPart(fig, 0.5 * (prev + p)) && HasLength(prev, p)) {
            sink.MoveTo(static_cast<int>(prev.x * sc), static_cast<int>(prev.y * sc));
            sink.LineTo(static_cast<int>(p.x * sc), static_cast<int>(p.y * sc));
        }
        // Moves on past hidden pieces too, otherwise the next visible piece would start before the
        // cover.
        prev = p;
        if (st.end) break;
    }
}

// Draws flaps in part and outline order, each clipped against those before it, so an earlier flap
// hides a later one. All marks are cleared first, since marks left by a previous run would clip
// flaps not yet drawn.
void Flaps(LineSink& sink, DevFigure& fig, double sc) {
    for (const auto& part : fig.parts)
        for (const auto& rec : part->outline) rec->collected = 0;
    for (const auto& part : fig.parts)
        for (const auto& rec : part->outline) {
            if (!IsFlapLineKind(rec->lineKind)) continue;
            Point2D q[4];
            if (rec->a && FlapOutlinePoints(*rec->a, PartOrigin(*part), q)) {
                // The pen is set once per flap, even if all its sides turn out hidden; the
                // compared call lists include it.
                sink.SetPen(ColorFloatToByte(rec->a->flap.fillColor[0]),
                            ColorFloatToByte(rec->a->flap.fillColor[1]),
                            ColorFloatToByte(rec->a->flap.fillColor[2]), 3);
                for (int k = 0; k < 3; ++k) ClippedSide(sink, fig, q[k], q[k + 1], sc);
            }
            // Marked only after its own sides are drawn, so that a flap is not clipped against
            // itself.
            rec->collected = 1;
        }
}

}  // namespace literal

TEST(FigureLinesTest, IndexedFlapClippingMatchesTheLiteralLoops) {
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        World w;
        std::mt19937 rng(seed);
        partfix::AddRandomParts(w, rng, 25);
        // Only the flaps: no edge lines.
        w.doc.settings.iCutLineType = 1;
        w.doc.settings.iYamaLineType = 1;
        w.doc.settings.iTaniLineType = 1;
        RecordingLineSink got, want;
        DrawFigureLinesGdi(got, &w.fig(), 100, 100, 2);
        // Runs on the same figure as the call above, which works because Flaps resets the
        // collected marks itself.
        literal::Flaps(want, w.fig(), 100);
        // Reports the first differing call with its index before the size check can end the test;
        // the shorter list bounds the loop.
        for (size_t i = 0; i < std::min(got.calls.size(), want.calls.size()); ++i) {
            const auto& g = got.calls[i];
            const auto& h = want.calls[i];
            if (g.op != h.op || g.x != h.x || g.y != h.y) {
                ADD_FAILURE() << i << ": " << int(g.op) << " " << g.x << "," << g.y << " vs "
                              << int(h.op) << " " << h.x << "," << h.y;
                break;
            }
        }
        // Equal sizes are required here because the next loop indexes both lists by the length of
        // one.
        ASSERT_EQ(got.calls.size(), want.calls.size());
        for (size_t i = 0; i < got.calls.size(); ++i) {
            EXPECT_EQ(got.calls[i].op, want.calls[i].op);
            EXPECT_EQ(got.calls[i].x, want.calls[i].x);
            EXPECT_EQ(got.calls[i].y, want.calls[i].y);
            EXPECT_EQ(got.calls[i].r, want.calls[i].r);
        }
    }
}

}  // namespace
