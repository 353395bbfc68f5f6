// The development as output segments: flap sides clipped against parts and
// earlier flaps, then the edge lines with their line types and colours. The
// indexed clipping is checked against the plain loops over every part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "support/CheckInvariants.h"
#include "tests/core/PartFixtures.h"

namespace {

using partfix::AddMeshPart;
using partfix::AddSquarePart;
using partfix::OutlineCornerAt;
using partfix::SetFlap;
using partfix::SnapPart;
using partfix::World;

// ------------------------------------------------------- literal reference
//
// The clipping as the plain loops over every part and every corner, kept to
// show that the indexed version gives the same segments in the same order.
namespace literal {

double Dist(Point2D a, Point2D b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

bool HasArea(Point2D a, Point2D b, Point2D c) {
    return Dist(a, b) >= 0.001 && Dist(b, c) >= 0.001 && Dist(c, a) >= 0.001;
}

bool PointInPartOrFlap(const DevFigure& fig, Point2D pt) {
    for (const auto& part : fig.parts) {
        const DevRect& r = part->bounds;
        if (!PointInBox2D(pt.x, pt.y, r.x, r.y, r.x + r.w, r.y + r.h)) continue;
        const Point2D o{r.x, r.y};
        for (const ModelFace* f : part->faces) {
            if (!f || f->corners.size() < 3) continue;
            std::vector<CornerTriangle> tris(f->corners.size() - 2);
            FaceTriangles(*f, tris.data());
            for (const CornerTriangle& t : tris)
                if (PointInTriangle2D(pt, At(*f->corners[t[0]], o), At(*f->corners[t[1]], o),
                                      At(*f->corners[t[2]], o)))
                    return true;
        }
    }
    for (const auto& part : fig.parts) {
        const Point2D o{part->bounds.x, part->bounds.y};
        for (const ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners) {
                if (!c->flap.hasFlap || !c->outline || !c->outline->collected || !c->next) continue;
                Point2D q[4];
                FlapOutlinePoints(*c, o, q);
                if (HasArea(q[0], q[1], q[2]) && PointInTriangle2D(pt, q[0], q[1], q[2]))
                    return true;
                if (HasArea(q[0], q[2], q[3]) && PointInTriangle2D(pt, q[0], q[2], q[3]))
                    return true;
            }
        }
    }
    return false;
}

void ClipFlapSide(const DevFigure& fig, OutputSegment s, std::vector<OutputSegment>& list) {
    const Point2D a{s.x1, s.y1}, b{s.x2, s.y2};
    if (fig.parts.empty()) {
        if (!literal::PointInPartOrFlap(fig, 0.5 * (a + b))) list.push_back(s);
        return;
    }
    std::vector<Point2D> pts;
    for (const auto& part : fig.parts) {
        if (!part->SegmentHitsBounds(a, b)) continue;
        const Point2D o{part->bounds.x, part->bounds.y};
        Point2D x;
        for (const ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners)
                if (!c->joinedTwin && c->next &&
                    SegmentIntersectionPoint2D(a, b, At(*c, o), At(*c->next, o), x) == 1)
                    pts.push_back(x);
        }
        for (const ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners) {
                if (!c->flap.hasFlap || !c->outline || !c->outline->collected || !c->next) continue;
                Point2D q[4];
                FlapOutlinePoints(*c, o, q);
                for (int k = 0; k < 3; ++k)
                    if (SegmentIntersectionPoint2D(a, b, q[k], q[k + 1], x) == 1) pts.push_back(x);
            }
        }
    }
    pts.push_back(b);
    std::vector<size_t> order(pts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t l, size_t r) { return Dist(a, pts[l]) < Dist(a, pts[r]); });
    Point2D prev = a;
    for (size_t i : order) {
        if (!literal::PointInPartOrFlap(fig, 0.5 * (prev + pts[i]))) {
            OutputSegment piece = s;
            piece.x1 = prev.x;
            piece.y1 = prev.y;
            piece.x2 = pts[i].x;
            piece.y2 = pts[i].y;
            piece.mark = 0;
            list.push_back(piece);
        }
        prev = pts[i];
        if (i == pts.size() - 1) break;  // the end point
    }
}

void CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list) {
    const DocSettings& st = fig.owner->settings;
    if (st.bDrawFlap) {
        for (const auto& part : fig.parts)
            for (const auto& rec : part->outline) rec->collected = 0;
        for (const auto& part : fig.parts) {
            const Point2D o{part->bounds.x, part->bounds.y};
            for (const auto& rec : part->outline) {
                if (rec->lineKind < 4 || rec->lineKind > 6) continue;
                const ModelHalfEdge& c = *rec->a;
                Point2D q[4];
                FlapOutlinePoints(c, o, q);
                for (int k = 0; k < 3; ++k) {
                    OutputSegment s{q[k].x,
                                    q[k].y,
                                    q[k + 1].x,
                                    q[k + 1].y,
                                    part.get(),
                                    0,
                                    1,
                                    ColorFloatToByte(c.flap.fillColor[0]),
                                    ColorFloatToByte(c.flap.fillColor[1]),
                                    ColorFloatToByte(c.flap.fillColor[2]),
                                    rec->lineKind,
                                    0};
                    literal::ClipFlapSide(fig, s, list);
                }
                rec->collected = 1;
            }
        }
    }
    for (const auto& part : fig.parts) {
        const Point2D o{part->bounds.x, part->bounds.y};
        for (const auto& rec : part->outline) {
            if (rec->flat) continue;
            const uint32_t k = rec->lineKind;
            int type;
            if (k == 1 || k == 4)
                type = st.iYamaLineType;
            else if (k == 2 || k == 5)
                type = st.iTaniLineType;
            else if (k == 0)
                type = st.iCutLineType;
            else
                continue;
            if (type == 1) continue;
            const ModelHalfEdge& c = *rec->a;
            const Point2D p = At(c, o), q = At(*c.next, o);
            list.push_back({p.x, p.y, q.x, q.y, part.get(), type, 0,
                            ColorFloatToByte(c.lineColor[0]), ColorFloatToByte(c.lineColor[1]),
                            ColorFloatToByte(c.lineColor[2]), k, 0});
        }
    }
}

}  // namespace literal

// ------------------------------------------------------------ helpers

std::string Describe(const OutputSegment& s) {
    std::ostringstream o;
    o << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ") type " << s.lineType
      << " flap " << int(s.flapSide) << " kind " << s.lineKind;
    return o.str();
}

void ExpectSameSegments(const std::vector<OutputSegment>& got,
                        const std::vector<OutputSegment>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i << ": " << Describe(want[i]));
        // The same number, NaN (a damaged side) included.
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        EXPECT_PRED2(same, got[i].x1, want[i].x1);
        EXPECT_PRED2(same, got[i].y1, want[i].y1);
        EXPECT_PRED2(same, got[i].x2, want[i].x2);
        EXPECT_PRED2(same, got[i].y2, want[i].y2);
        EXPECT_EQ(got[i].part, want[i].part);
        EXPECT_EQ(got[i].lineType, want[i].lineType);
        EXPECT_EQ(got[i].flapSide, want[i].flapSide);
        EXPECT_EQ(got[i].r, want[i].r);
        EXPECT_EQ(got[i].g, want[i].g);
        EXPECT_EQ(got[i].b, want[i].b);
        EXPECT_EQ(got[i].lineKind, want[i].lineKind);
        EXPECT_EQ(got[i].mark, want[i].mark);
    }
}

struct Line {
    double x1, y1, x2, y2;
};

// The flap sides of the list (in order) as plain lines.
std::vector<Line> FlapLines(const std::vector<OutputSegment>& list, const TKpart* part) {
    std::vector<Line> out;
    for (const auto& s : list)
        if (s.flapSide && s.part == part) out.push_back({s.x1, s.y1, s.x2, s.y2});
    return out;
}

void ExpectLines(const std::vector<Line>& got, const std::vector<Line>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-9);
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-9);
        EXPECT_NEAR(got[i].x2, want[i].x2, 1e-9);
        EXPECT_NEAR(got[i].y2, want[i].y2, 1e-9);
    }
}

// A 20 mm square at (x, y) with a 4 mm flap of 45-degree sides on its right
// side (which runs downward from (x + 20, y + 20)) or on its left side.
TKpart* AddFlappedSquare(World& w, double x, double y, bool rightFlap, bool leftFlap) {
    TKpart* part = AddSquarePart(w, x, y, 20);
    if (rightFlap) SetFlap(*part, *OutlineCornerAt(*part, x + 20, y + 20), 4);
    if (leftFlap) SetFlap(*part, *OutlineCornerAt(*part, x, y), 4);
    SnapPart(*part);
    return part;
}

PartOutlineEdge* RecordFrom(const TKpart& part, double x, double y) {
    ModelHalfEdge* c = OutlineCornerAt(part, x, y);
    return c ? c->outline : nullptr;
}

// ---------------------------------------------------------------- tests

TEST(FlapOutputTest, ColourFloatsBecomeBytesByTruncation) {
    struct Case {
        float f;
        uint8_t byte;
    };
    const std::vector<Case> cases = {{0.0f, 0},   {0.5f, 127}, {0.999f, 254},      {1.0f, 255},
                                     {-0.25f, 0}, {1.5f, 255}, {std::nanf(""), 0}, {0.2f, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(ColorFloatToByte(c.f), c.byte);
    }
}

TEST(FlapOutputTest, FlapInFreeSpaceGivesItsSidesThenTheEdgeLines) {
    World w;
    TKpart* part = AddFlappedSquare(w, 10, 10, true, false);
    ClassifyPartEdgeLines(w.fig());
    ModelHalfEdge* right = OutlineCornerAt(*part, 30, 30);
    right->flap.fillColor[0] = 0.999f;
    right->flap.fillColor[1] = 0.5f;
    right->flap.fillColor[2] = 1.0f;
    right->lineColor[0] = 0.999f;
    right->lineColor[2] = 0.2f;

    std::vector<OutputSegment> list;
    CollectFlapShapes(w.fig(), list, true);

    // Flap sides: corner, second outer point, first outer point, next corner;
    // then the outline in record order (the flat diagonal draws nothing).
    const int cut = w.doc.settings.iCutLineType;
    const int yama = w.doc.settings.iYamaLineType;
    const std::vector<OutputSegment> want = {
        {30, 30, 34, 26, part, 0, 1, 254, 127, 255, 4, 0},
        {34, 26, 34, 14, part, 0, 1, 254, 127, 255, 4, 0},
        {34, 14, 30, 10, part, 0, 1, 254, 127, 255, 4, 0},
        {10, 10, 10, 30, part, cut, 0, 0, 0, 0, 0, 0},
        {10, 30, 30, 30, part, cut, 0, 0, 0, 0, 0, 0},
        {30, 30, 30, 10, part, yama, 0, 254, 0, 51, 4, 0},
        {30, 10, 10, 10, part, cut, 0, 0, 0, 0, 0, 0},
    };
    ExpectSameSegments(list, want);
    for (auto& rec : part->outline) EXPECT_EQ(rec->collected, rec->a == right ? 1 : 0);

    // Without clipping the same flap comes out the same way.
    std::vector<OutputSegment> unclipped;
    CollectFlapShapes(w.fig(), unclipped, false);
    ExpectSameSegments(unclipped, want);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(FlapOutputTest, WithFlapsOffOnlyEdgeLinesAndNoMarkTouched) {
    World w;
    TKpart* part = AddFlappedSquare(w, 0, 0, true, false);
    ClassifyPartEdgeLines(w.fig());
    w.doc.settings.bDrawFlap = 0;
    PartOutlineEdge* left = RecordFrom(*part, 0, 0);
    left->collected = 1;  // a mark left by someone else stays

    std::vector<OutputSegment> list;
    CollectFlapShapes(w.fig(), list, true);
    ASSERT_EQ(list.size(), 4u);
    for (const auto& s : list) EXPECT_EQ(s.flapSide, 0);
    for (auto& rec : part->outline) EXPECT_EQ(rec->collected, rec.get() == left ? 1 : 0);
}

TEST(FlapOutputTest, OverlappingFlapsCutTheLaterOne) {
    World w;
    // A's flap reaches from x = 20 to 24, B's (B at x = 26) back to 22.
    TKpart* a = AddFlappedSquare(w, 0, 0, true, false);
    TKpart* b = AddFlappedSquare(w, 26, 0, false, true);
    ClassifyPartEdgeLines(w.fig());

    std::vector<OutputSegment> list;
    CollectFlapShapes(w.fig(), list, true);
    // The flap collected first keeps its outline.
    ExpectLines(FlapLines(list, a), {{20, 20, 24, 16}, {24, 16, 24, 4}, {24, 4, 20, 0}});
    // The later one loses what lies inside the first: its outer side wholly,
    // its slanted sides from where they cross the first flap's sides.
    ExpectLines(FlapLines(list, b), {{26, 0, 23, 3}, {23, 17, 26, 20}});
    EXPECT_EQ(RecordFrom(*a, 20, 20)->collected, 1);
    EXPECT_EQ(RecordFrom(*b, 26, 0)->collected, 1);
    EXPECT_TRUE(InvariantsHold(w.doc));
}

TEST(FlapOutputTest, FlapOverANeighbourIsSplitAtItsOutline) {
    World w;
    TKpart* a = AddFlappedSquare(w, 0, 0, true, false);
    AddSquarePart(w, 22, 0, 20);  // its left side at x = 22 runs through A's flap
    ClassifyPartEdgeLines(w.fig());

    std::vector<OutputSegment> list;
    CollectFlapShapes(w.fig(), list, true);
    ExpectLines(FlapLines(list, a), {{20, 20, 22, 18}, {22, 2, 20, 0}});
    EXPECT_TRUE(InvariantsHold(w.doc));
}

// Two 20 mm squares of one object side by side, each its own part (the
// shared side x = 20 is cut); the left square's diagonal is a real fold.
struct TwoSquares {
    World w;
    TKpart* a;
    TKpart* b;

    TwoSquares() {
        a = AddMeshPart(w, {{0, 0}, {20, 0}, {40, 0}, {0, 20}, {20, 20}, {40, 20}},
                        {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2}}, 0, 0);
        DevFigure& fig = w.fig();
        // Cut the middle side (face 1's side 4 -> 1, face 2's side 1 -> 4) and
        // move the right square into a part of its own.
        a->faces[1]->corners[1]->joinedTwin = nullptr;
        a->faces[2]->corners[0]->joinedTwin = nullptr;
        for (ModelFace* f : a->faces)
            for (auto& c : f->corners) c->outline = nullptr;
        a->outline.clear();
        fig.parts.push_back(std::make_unique<TKpart>(&fig, a->object));
        b = fig.parts.back().get();
        b->bounds = a->bounds;
        b->faces.assign(a->faces.begin() + 2, a->faces.end());
        a->faces.resize(2);
        for (ModelFace* f : b->faces) f->part = b;
        fig.CreateOutlineRecords();
        a->faces[0]->corners[2]->edge->foldAngle = 90;  // the diagonal 4 -> 0
    }
};

TEST(FlapOutputTest, FoldGivesOneLineAndACutOnePerPart) {
    TwoSquares t;
    ClassifyPartEdgeLines(t.w.fig());
    std::vector<OutputSegment> list;
    CollectFlapShapes(t.w.fig(), list, true);
    int fold = 0, cutA = 0, cutB = 0;
    for (const auto& s : list) {
        const bool diagonal = (s.x1 == 0 && s.y1 == 0 && s.x2 == 20 && s.y2 == 20) ||
                              (s.x1 == 20 && s.y1 == 20 && s.x2 == 0 && s.y2 == 0);
        const bool middle = s.x1 == 20 && s.x2 == 20;
        if (diagonal) ++fold;
        if (middle && s.part == t.a) ++cutA;
        if (middle && s.part == t.b) ++cutB;
    }
    EXPECT_EQ(fold, 1);
    EXPECT_EQ(cutA, 1);
    EXPECT_EQ(cutB, 1);
    EXPECT_EQ(list.size(), 1u + 4u + 4u);
    EXPECT_TRUE(InvariantsHold(t.w.doc));
}

TEST(FlapOutputTest, LineTypesAndKindsThatDrawNothing) {
    struct Case {
        uint32_t kind;
        uint8_t flat;
        int yama, tani, cut;
        int drawnType;  // -1: no line
    };
    const std::vector<Case> cases = {
        {0, 0, 3, 2, 0, 0},  {0, 0, 3, 2, 1, -1},  // the cut line type "none"
        {1, 0, 3, 2, 0, 3},  {1, 0, 1, 2, 0, -1},  // mountain fold with "none"
        {2, 0, 3, 2, 0, 2},  {4, 0, 1, 2, 0, -1},  // flap edge on a mountain edge
        {5, 0, 3, 4, 0, 4},  {3, 0, 3, 2, 0, -1},  //
        {6, 0, 3, 2, 0, -1}, {0, 1, 3, 2, 0, -1},  // flat: left out
        {9, 0, 3, 2, 0, -1},                       // no such kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flat " << int(c.flat));
        World w;
        w.doc.settings.bDrawFlap = 0;
        w.doc.settings.iYamaLineType = c.yama;
        w.doc.settings.iTaniLineType = c.tani;
        w.doc.settings.iCutLineType = c.cut;
        TKpart* part = AddSquarePart(w, 0, 0, 10);
        ClassifyPartEdgeLines(w.fig());
        PartOutlineEdge* top = RecordFrom(*part, 0, 10);
        top->lineKind = c.kind;
        top->flat = c.flat;
        std::vector<OutputSegment> list;
        CollectFlapShapes(w.fig(), list, true);
        const OutputSegment* found = nullptr;
        for (const auto& s : list)
            if (s.x1 == 0 && s.y1 == 10 && s.x2 == 10 && s.y2 == 10) found = &s;
        if (c.drawnType < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->lineType, c.drawnType);
            EXPECT_EQ(found->lineKind, c.kind);
        }
    }
}

TEST(FlapOutputTest, PointTestCountsOnlyCollectedFlapsWithArea) {
    World w;
    TKpart* part = AddFlappedSquare(w, 0, 0, true, false);
    ClassifyPartEdgeLines(w.fig());
    PartOutlineEdge* right = RecordFrom(*part, 20, 20);
    const Point2D inFlap{22, 10};
    EXPECT_TRUE(PointInPartOrFlap(w.fig(), {10, 5}));  // in the part
    EXPECT_FALSE(PointInPartOrFlap(w.fig(), inFlap));  // not collected yet
    right->collected = 1;
    EXPECT_TRUE(PointInPartOrFlap(w.fig(), inFlap));
    EXPECT_FALSE(PointInPartOrFlap(w.fig(), {30, 10}));

    // A pointed flap (its outer points meet) still covers its triangle.
    SetFlap(*part, *right->a, 15);
    ASSERT_EQ(right->a->flap.outer[0], right->a->flap.outer[2]);
    EXPECT_TRUE(PointInPartOrFlap(w.fig(), {part->bounds.x + 25, part->bounds.y + 10}));

    // A sliver narrower than 0.001 mm holds no area.
    SetFlap(*part, *right->a, 0.0005);
    EXPECT_FALSE(PointInPartOrFlap(w.fig(), {part->bounds.x + 20.0002, part->bounds.y + 10}));

    // A mark on a record whose corner has no flap adds nothing.
    SetFlap(*part, *right->a, 4);
    right->a->flap.hasFlap = 0;
    EXPECT_FALSE(PointInPartOrFlap(w.fig(), {part->bounds.x + 22, part->bounds.y + 10}));
}

TEST(FlapOutputTest, WithoutPartsASideIsKeptWhole) {
    World w;
    const OutputSegment side{1, 2, 3, 4, nullptr, 0, 1, 9, 8, 7, 4, 0};
    std::vector<OutputSegment> list;
    ClipFlapSide(w.fig(), side, list);
    ExpectSameSegments(list, {side});
}

TEST(FlapOutputTest, IndexedCollectionMatchesTheLiteralLoops) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        World w;
        std::mt19937 rng(seed);
        partfix::AddRandomParts(w, rng, 6 + static_cast<int>(seed % 20));
        DevFigure& fig = w.fig();

        std::vector<OutputSegment> want;
        literal::CollectFlapShapes(fig, want);
        std::vector<uint8_t> wantMarks;
        for (auto& p : fig.parts)
            for (auto& r : p->outline) wantMarks.push_back(r->collected);

        std::vector<OutputSegment> got;
        CollectFlapShapes(fig, got, true);
        ExpectSameSegments(got, want);
        std::vector<uint8_t> gotMarks;
        for (auto& p : fig.parts)
            for (auto& r : p->outline) gotMarks.push_back(r->collected);
        EXPECT_EQ(gotMarks, wantMarks);

        size_t pieces = 0, flapSides = 0;
        for (auto& p : fig.parts)
            for (auto& r : p->outline) flapSides += IsFlapLineKind(r->lineKind) ? 3 : 0;
        for (const auto& s : got) pieces += s.flapSide;
        if (seed == 1) {
            EXPECT_NE(pieces, flapSides);  // the fixture does clip
        }
    }
}

TEST(FlapOutputTest, IndexedClipAndPointTestMatchTheLiteralLoops) {
    for (unsigned seed = 100; seed < 110; ++seed) {
        SCOPED_TRACE(seed);
        World w;
        std::mt19937 rng(seed);
        partfix::AddRandomParts(w, rng, 15);
        DevFigure& fig = w.fig();
        std::uniform_real_distribution<double> coord(-10, 130);
        std::bernoulli_distribution half(0.5);
        for (auto& p : fig.parts)
            for (auto& r : p->outline) r->collected = half(rng) ? 1 : 0;
        for (int i = 0; i < 60; ++i) {
            OutputSegment side{coord(rng), coord(rng), coord(rng), coord(rng), nullptr, 0,
                               1,          1,          2,          3,          5,       0};
            if (i % 10 == 0) side.x2 = side.x1;  // vertical
            if (i % 15 == 7) side.y2 = std::nan("");  // a damaged file's side
            std::vector<OutputSegment> want, got;
            literal::ClipFlapSide(fig, side, want);
            ClipFlapSide(fig, side, got);
            ExpectSameSegments(got, want);
            const Point2D p{coord(rng), coord(rng)};
            EXPECT_EQ(PointInPartOrFlap(fig, p), literal::PointInPartOrFlap(fig, p));
        }
    }
}

// The clipper counts a flap from its mark on, in whatever order the records
// are marked; the clips then go out in runs on several threads.
// Clears every mark, then marks the records one by one in a random order;
// after every `every`-th mark a random side in lo..hi is clipped and `points`
// points are tested, each against the literal loops.
void ExpectClipsAsTheLiteralLoopsInAnyMarkOrder(DevFigure& fig, std::mt19937& rng, double lo,
                                                double hi, size_t every, int points) {
    for (auto& p : fig.parts)
        for (auto& r : p->outline) r->collected = 0;
    std::vector<PartOutlineEdge*> records;
    for (auto& p : fig.parts)
        for (auto& r : p->outline) records.push_back(r.get());
    std::shuffle(records.begin(), records.end(), rng);
    FlapClipper clipper(fig);
    std::uniform_real_distribution<double> coord(lo, hi);
    for (size_t i = 0; i < records.size(); ++i) {
        clipper.MarkCollected(*records[i]);
        if (i % every) continue;
        SCOPED_TRACE(i);
        const OutputSegment side{coord(rng), coord(rng), coord(rng), coord(rng), nullptr, 0,
                                 1,          1,          2,          3,          5,       0};
        std::vector<OutputSegment> want, got;
        literal::ClipFlapSide(fig, side, want);
        clipper.Clip(side, got);
        ExpectSameSegments(got, want);
        for (int k = 0; k < points; ++k) {
            const Point2D p{coord(rng), coord(rng)};
            EXPECT_EQ(clipper.PointInPartOrFlap(p), literal::PointInPartOrFlap(fig, p));
        }
    }
}

TEST(FlapOutputTest, MarksInAnyOrderClipAsTheLiteralLoops) {
    World w;
    std::mt19937 rng(7);
    partfix::AddRandomParts(w, rng, 20);
    ExpectClipsAsTheLiteralLoopsInAnyMarkOrder(w.fig(), rng, -10, 130, 5, 1);
}

// Spikes on a star a millimetre across cross one another everywhere: the
// collection and clips with the records marked in any order come out as the
// literal loops give them. One star lies on a square part's wide flap, so
// that places wholly within that flap are met too, with the flap counted and
// not yet counted.
TEST(FlapOutputTest, CrowdedFlapsClipAsTheLiteralLoops) {
    World w;
    TKpart* square = AddSquarePart(w, 0, 0, 20);
    std::mt19937 rng(3);
    TKpart* stars[3] = {partfix::AddStarPart(w, rng, 60, 0.5, 40, 10),
                        partfix::AddStarPart(w, rng, 40, 0.3, 24, 10),
                        partfix::AddStarPart(w, rng, 40, 0.3, 43, 11)};  // over the first
    SetFlap(*square, *OutlineCornerAt(*square, 20, 20), 12);  // a spike to x = 32
    for (TKpart* star : stars) partfix::FlapEveryOutlineSide(*star, 4);
    ClassifyPartEdgeLines(w.fig());
    DevFigure& fig = w.fig();
    std::vector<OutputSegment> want, got;
    literal::CollectFlapShapes(fig, want);
    CollectFlapShapes(fig, got, true);
    ExpectSameSegments(got, want);
    size_t pieces = 0;
    for (const auto& s : got) pieces += s.flapSide;
    EXPECT_GT(pieces, 3u * 100u);  // the spikes cut one another into many pieces
    ExpectClipsAsTheLiteralLoopsInAnyMarkOrder(fig, rng, 0, 50, 4, 20);
}

// A side that stops a hair short of a flap side still crosses it within the
// range tolerance; one that stops further off does not. Clips that end (or
// start) at such places beside every side of crowded spikes come out as the
// literal loops give them, wherever the index's cells happen to part them.
TEST(FlapOutputTest, CrossingsWithinTheToleranceCountAsInTheLiteralLoops) {
    World w;
    std::mt19937 rng(9);
    partfix::AddStarPart(w, rng, 40, 0.3, 20, 10);
    partfix::AddStarPart(w, rng, 30, 0.2, 21.7, 10.9);
    for (auto& part : w.fig().parts) partfix::FlapEveryOutlineSide(*part, 3);
    ClassifyPartEdgeLines(w.fig());
    DevFigure& fig = w.fig();
    std::vector<OutputSegment> collected;
    CollectFlapShapes(fig, collected, true);  // every flap counted from here on
    FlapClipper clipper(fig);
    std::vector<std::pair<Point2D, Point2D>> targets;
    for (const auto& part : fig.parts)
        for (const auto& rec : part->outline) {
            if (!IsFlapLineKind(rec->lineKind)) continue;
            Point2D q[4];
            FlapOutlinePoints(*rec->a, PartOrigin(*part), q);
            for (int k = 0; k < 3; ++k) targets.push_back({q[k], q[k + 1]});
        }
    ASSERT_GT(targets.size(), 150u);
    const double gaps[] = {0.9e-5, 3e-5};  // short of the side: within and beyond
    size_t clipped = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto [p, q] = targets[i];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (!(len > 0.01)) continue;
        const Point2D n{-(q.y - p.y) / len, (q.x - p.x) / len};
        const Point2D d{(q.x - p.x) / len, (q.y - p.y) / len};
        for (const double t : {0.2, 0.7}) {
            const Point2D m = p + t * (q - p);
            for (const double gap : gaps)
                for (const double side : {1.0, -1.0}) {
                    SCOPED_TRACE(testing::Message() << "side " << i << " at " << t << " gap " << gap);
                    const Point2D near = m + side * gap * n;
                    const Point2D far = m + side * 0.7 * n + 0.2 * d;
                    for (const bool fromNear : {false, true}) {
                        const Point2D a = fromNear ? near : far, b = fromNear ? far : near;
                        const OutputSegment s{a.x, a.y, b.x, b.y, nullptr, 0, 1, 1, 2, 3, 5, 0};
                        std::vector<OutputSegment> want, got;
                        literal::ClipFlapSide(fig, s, want);
                        clipper.Clip(s, got);
                        ExpectSameSegments(got, want);
                        clipped += want.size();
                    }
                }
        }
    }
    EXPECT_GT(clipped, 0u);
}

// The index quarters the plane about (25, 25) here (the middle of the sides'
// span). An L-shaped part's corner stands a hair right of and below that
// point, and a slanting clip passes a hair above and left of it: the clip
// crosses two of the part's sides within the range tolerance though no cell
// holds the clip and those sides both, and it is cut there (three pieces) as
// the literal loops cut it.
TEST(FlapOutputTest, ACrossingAcrossTheIndexCellsCountsWithinTheTolerance) {
    World w;
    std::mt19937 rng(4);
    AddSquarePart(w, 0, 0, 10);
    AddSquarePart(w, 40, 0, 10);
    partfix::AddStarPart(w, rng, 40, 2, 5, 5);  // enough sides to split the index
    const double h = 4.999999;
    AddMeshPart(w, {{0, 0}, {6, 0}, {6, 10}, {2, 10}, {2, h}, {0, h}, {6, h}},
                {{0, 5, 4}, {0, 4, 6}, {0, 6, 1}, {4, 3, 2}, {4, 2, 6}}, 25.000003, 20);
    DevFigure& fig = w.fig();
    const OutputSegment s{24.99, 24.990001, 25.01, 25.010001, nullptr, 0, 1, 1, 2, 3, 5, 0};
    std::vector<OutputSegment> want, got;
    literal::ClipFlapSide(fig, s, want);
    FlapClipper(fig).Clip(s, got);
    ASSERT_EQ(want.size(), 3u);
    ExpectSameSegments(got, want);
}

// The progress of a long collection is told between batches of sides; a
// false answer stops it there.
TEST(FlapOutputTest, ProgressReportsAndAFalseAnswerStopsTheCollection) {
    World w;
    std::mt19937 rng(5);
    partfix::AddRandomParts(w, rng, 1000);
    DevFigure& fig = w.fig();
    const std::vector<uint8_t> all(fig.parts.size(), 1);
    std::vector<OutputSegment> plain;
    ASSERT_TRUE(CollectFlapShapes(fig, plain, true, all));

    std::vector<double> shares;
    const CollectProgress goOn = [&](double share) {
        shares.push_back(share);
        return true;
    };
    std::vector<OutputSegment> told;
    EXPECT_TRUE(CollectFlapShapes(fig, told, true, all, &goOn));
    ExpectSameSegments(told, plain);
    ASSERT_GE(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GT(shares.front(), 0.0);
    EXPECT_LT(shares.back(), 1.0);

    int asked = 0;
    const CollectProgress stop = [&](double) {
        ++asked;
        return false;
    };
    std::vector<OutputSegment> stopped;
    EXPECT_FALSE(CollectFlapShapes(fig, stopped, true, all, &stop));
    EXPECT_EQ(asked, 1);
    EXPECT_LT(stopped.size(), plain.size());
}

TEST(FlapOutputTest, CollectionOnSeveralThreadsMatchesTheLiteralLoops) {
    const size_t saved = ParallelWorkerLimit();
    SetParallelWorkerLimit(4);
    World w;
    std::mt19937 rng(11);
    partfix::AddRandomParts(w, rng, 150);
    DevFigure& fig = w.fig();
    std::vector<OutputSegment> want, got;
    literal::CollectFlapShapes(fig, want);
    CollectFlapShapes(fig, got, true);
    SetParallelWorkerLimit(saved);
    size_t flapSides = 0;
    for (auto& p : fig.parts)
        for (auto& r : p->outline) flapSides += IsFlapLineKind(r->lineKind) ? 3 : 0;
    EXPECT_GT(flapSides, 1000u);  // several runs of clips
    ExpectSameSegments(got, want);
}

}  // namespace
