// Plane and space geometry: the exact 2D predicates with their tie rules, the
// flap outline and the flap side angle capped by the neighbouring face.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "support/Fakes.h"

namespace {

// Checks the plane and space geometry helpers against small inputs whose answers can be worked out
// by hand. Most tests walk a table of cases under SCOPED_TRACE, so a failure names its row. The
// flap tests build small models through two fixtures: one places a side on paper, sets the flap
// parameters and lets ComputeShape fill the outer points, the other joins two faces in space for
// GetCornerAngleForFlap. That function also depends on the option iMaxFlapBaseAngle, so a test
// that varies it must set it before the call. Angles are in radians, and kDeg converts the
// expected ones from degrees.
constexpr double kDeg = kPi / 180;

// ---------------------------------------------------------------- 2D tests

TEST(GeometryTest, PointInBoxAndOutCodeCountBordersAsInside) {
    struct Case {
        const char* name;
        double x, y;
        bool inBox;
        // Bits of the sides the point lies beyond, 0 for inside or on the border. They combine:
        // (5, 3) is past x = 4 and past y = 2, hence kOutAbove | kOutRight.
        int code;
    };
    // Box (0, 0)-(4, 2), given with its corners swapped for PointInBox2D.
    const Case cases[] = {
        {"inside", 1, 1, true, 0},
        {"left border", 0, 1, true, 0},
        {"top border", 2, 2, true, 0},
        {"corner", 4, 0, true, 0},
        {"above", 1, 3, false, kOutAbove},
        {"below", 1, -1, false, kOutBelow},
        {"right", 5, 1, false, kOutRight},
        {"left", -1, 1, false, kOutLeft},
        {"above right", 5, 3, false, kOutAbove | kOutRight},
        {"below left", -1, -1, false, kOutBelow | kOutLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two functions take the box differently: PointInBox2D gets two opposite corners in
        // either order, OutCode2D gets the x range and then the y range, low before high.
        EXPECT_EQ(PointInBox2D(c.x, c.y, 4, 2, 0, 0), c.inBox);
        EXPECT_EQ(OutCode2D(c.x, c.y, 0, 4, 0, 2), c.code);
    }
}

// The clipped ends keep the order of the input ends. In the last row the ends lie left of and
// above the rectangle, so they share no outside side and cannot be rejected on that ground; the
// line y = x + 11 has to be followed to x = 0, where y = 11 is already past the top.
TEST(GeometryTest, ClipSegmentToRectangle) {
    struct Case {
        const char* name;
        Point2D a, b;
        bool visible;
        Point2D out1, out2;
    };
    // Rectangle x 0..10, y 0..10.
    const Case cases[] = {
        {"wholly inside", {1, 1}, {9, 8}, true, {1, 1}, {9, 8}},
        {"through two sides", {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
        {"one end outside above", {5, 5}, {5, 20}, true, {5, 5}, {5, 10}},
        {"diagonal through corners", {-2, -2}, {12, 12}, true, {0, 0}, {10, 10}},
        {"along the border", {-5, 0}, {15, 0}, true, {0, 0}, {10, 0}},
        {"both left", {-5, 1}, {-1, 9}, false, {}, {}},
        {"misses a corner", {-3, 8}, {3, 14}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D o1{-99, -99}, o2{-99, -99};
        // An ASSERT leaves the whole test at the first wrong answer, because comparing output
        // points after a wrong visibility would mean nothing. For an invisible segment the outputs
        // are left unchecked, so callers should not count on their content.
        ASSERT_EQ(ClipSegmentToRect2D(c.a, c.b, 0, 10, 0, 10, o1, o2), c.visible);
        if (!c.visible) continue;
        EXPECT_DOUBLE_EQ(o1.x, c.out1.x);
        EXPECT_DOUBLE_EQ(o1.y, c.out1.y);
        EXPECT_DOUBLE_EQ(o2.x, c.out2.x);
        EXPECT_DOUBLE_EQ(o2.y, c.out2.y);
    }
}

TEST(GeometryTest, SegmentsIntersectWithAndWithoutTouching) {
    struct Case {
        const char* name;
        Point2D p1, p2, q1, q2;
        // The expected answers with the last argument true, where contact is enough, and false,
        // where the segments must cross at a point interior to both. Collinear overlap counts as
        // touching but not as proper.
        bool touching, proper;
    };
    // The last row has overlapping bounding boxes, so a box check cannot settle it: the line of p
    // meets x + y = 3 at (1.5, 1.5), beyond p's end at (1, 1).
    const Case cases[] = {
        {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true},
        {"shared end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, false},
        {"end point on the other's middle", {0, 0}, {2, 0}, {1, 0}, {1, 3}, true, false},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true, false},
        {"collinear, boxes touching", {0, 0}, {1, 0}, {1, 0}, {2, 0}, true, false},
        {"collinear apart", {0, 0}, {1, 1}, {2, 2}, {3, 3}, false, false},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, false},
        {"line crosses, segment stops short", {0, 0}, {1, 1}, {0, 3}, {3, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentsIntersect2D(c.p1, c.p2, c.q1, c.q2, true), c.touching);
        EXPECT_EQ(SegmentsIntersect2D(c.p1, c.p2, c.q1, c.q2, false), c.proper);
        // The answer does not depend on which segment comes first.
        EXPECT_EQ(SegmentsIntersect2D(c.q1, c.q2, c.p1, c.p2, true), c.touching);
        EXPECT_EQ(SegmentsIntersect2D(c.q1, c.q2, c.p1, c.p2, false), c.proper);
    }
}

// The point can be written even when the result is 0. With q from (0.5, 1) to (1.502, -1) the
// lines meet halfway down q, at x = 1.001; that is too far past p's end to count, yet the output
// holds it. Callers must therefore go by the result and not by a changed point.
TEST(GeometryTest, SegmentIntersectionPointAcceptsSmallOvershoot) {
    struct Case {
        const char* name;
        Point2D p1, p2, q1, q2;
        int result;
        Point2D point;  // checked when written
        bool written;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}, true},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 0, {}, false},
        {"collinear", {0, 0}, {2, 0}, {1, 0}, {3, 0}, 0, {}, false},
        // The lines cross at x = 1.000005, just past p's end at x = 1.
        {"0.000005 beyond an end", {0, 0}, {1, 0}, {0.5, 1}, {1.50001, -1}, 1, {1.000005, 0}, true},
        {"0.001 beyond an end", {0, 0}, {1, 0}, {0.5, 1}, {1.502, -1}, 0, {1.001, 0}, true},
        {"boxes apart", {0, 0}, {1, 0}, {3, 1}, {4, -1}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no row can produce, so the exact comparison below shows that parallel,
        // collinear and far apart segments leave the output untouched.
        Point2D out{-99, -99};
        EXPECT_EQ(SegmentIntersectionPoint2D(c.p1, c.p2, c.q1, c.q2, out), c.result);
        if (c.written) {
            EXPECT_NEAR(out.x, c.point.x, 1e-12);
            EXPECT_NEAR(out.y, c.point.y, 1e-12);
        } else {
            EXPECT_EQ(out, (Point2D{-99, -99}));
        }
    }
}

// The value comes last and the two bounds may be given in either order. The checks pin the
// tolerance between 0.000009, which is accepted, and 0.00002, which is not, so changing it beyond
// those limits fails here.
TEST(GeometryTest, RangeTestsUseTheirTolerance) {
    EXPECT_TRUE(InRangeTol(2, 1, 0.999991));
    EXPECT_TRUE(InRangeTol(1, 2, 2.000009));
    EXPECT_FALSE(InRangeTol(1, 2, 2.00002));
    EXPECT_TRUE(PointInSegmentBoxTol2D(0, 0, 1, 1, 1.000009, -0.000009));
    EXPECT_FALSE(PointInSegmentBoxTol2D(0, 0, 1, 1, 0.5, 1.00002));
}

TEST(GeometryTest, DistancePointToSegment) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2, px, py;
        // The distance is measured to the nearest point of the segment, but t is the unclamped
        // position on the line. For (-3, 4) against (0, 0)-(4, 0), t is -3 / 4 = -0.75 while the
        // distance runs to the end at (0, 0): 5. A segment of no length gives t = 0 and the
        // distance to its point.
        double distance, t;
    };
    const Case cases[] = {
        {"before a", 0, 0, 4, 0, -3, 4, 5, -0.75}, {"at t = 0", 0, 0, 4, 0, 0, 2, 2, 0},
        {"middle", 0, 0, 4, 0, 1, -3, 3, 0.25},    {"at t = 1", 0, 0, 4, 0, 4, 1, 1, 1},
        {"beyond b", 0, 0, 4, 0, 7, 4, 5, 1.75},   {"degenerate segment", 1, 1, 1, 1, 4, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double t = -99;
        EXPECT_DOUBLE_EQ(DistancePointToSegment2D(c.x1, c.y1, c.x2, c.y2, c.px, c.py, t),
                         c.distance);
        EXPECT_DOUBLE_EQ(t, c.t);
    }
}

// Heron's product is negative for sides 1, 1, 5: s = 3.5 gives a last factor of -1.5, and its
// square root would be NaN. The exact comparison with 0 demands that this case is caught and not
// passed on.
TEST(GeometryTest, TriangleAreaHeronIsZeroWithoutATriangle) {
    EXPECT_DOUBLE_EQ(TriangleAreaHeron(3, 4, 5), 6);
    EXPECT_EQ(TriangleAreaHeron(1, 2, 3), 0);  // flat
    EXPECT_EQ(TriangleAreaHeron(1, 1, 5), 0);  // violates the triangle inequality
}

TEST(GeometryTest, Orientation2DTieRules) {
    struct Case {
        const char* name;
        Point2D a, b, c;
        // 1 is left of A-B, -1 is right, 2 is on the segment with its ends included, and 0 is on
        // the line but off the segment. A segment shrunk to one point gives 0 for a C elsewhere.
        int result;
    };
    const Case cases[] = {
        {"left", {0, 0}, {2, 0}, {1, 1}, 1},
        {"right", {0, 0}, {2, 0}, {1, -1}, -1},
        {"C equal to A", {0, 0}, {2, 2}, {0, 0}, 2},
        {"C equal to B", {0, 0}, {2, 2}, {2, 2}, 2},
        {"C between", {0, 0}, {2, 2}, {1, 1}, 2},
        {"C beyond B", {0, 0}, {2, 2}, {3, 3}, 0},
        {"C behind A", {0, 0}, {2, 2}, {-1, -1}, 0},
        {"A equal to B, C elsewhere", {1, 1}, {1, 1}, {2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Orientation2D(c.a, c.b, c.c), c.result);
    }
}

// The outside points are chosen to fail for different reasons: (3, 3) is within the bounding box
// but past the slanted side x + y = 4, and (-1, 0) is collinear with A-B, so a zero cross product
// alone must not count as being on the border.
TEST(GeometryTest, PointInTriangleCountsTheBorder) {
    struct Case {
        const char* name;
        Point2D p;
        bool inside;
    };
    const Case cases[] = {
        {"inside", {1, 1}, true},
        {"vertex A", {0, 0}, true},
        {"vertex C", {0, 4}, true},
        {"on A-B", {2, 0}, true},
        {"on B-C", {2, 2}, true},
        {"on C-A", {0, 3}, true},
        {"in the box, outside", {3, 3}, false},
        {"outside the box", {5, 1}, false},
        {"on the line of A-B, outside", {-1, 0}, false},
    };
    const Point2D a{0, 0}, b{4, 0}, c{0, 4};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both windings of the triangle.
        EXPECT_EQ(PointInTriangle2D(k.p, a, b, c), k.inside);
        // Swapping B and C reverses the winding, which flips the sign of each orientation. A test
        // that expected one fixed sign would pass the line above and fail here.
        EXPECT_EQ(PointInTriangle2D(k.p, a, c, b), k.inside);
    }
}

TEST(GeometryTest, SegmentAgainstBox) {
    struct Case {
        const char* name;
        Point2D p, q;
        bool hits;
    };
    // Box (0, 0)-(4, 2).
    const Case cases[] = {
        {"one end inside", {1, 1}, {9, 9}, true},
        {"end on the border", {4, 1}, {9, 1}, true},
        {"through, both ends outside", {-1, 1}, {5, 1}, true},
        {"across a corner region", {-1, 1}, {1, 2.5}, true},
        {"misses", {5, 0}, {9, 3}, false},
        // Only proper crossings of a side count.
        {"along a side, ends outside", {-1, 0}, {5, 0}, false},
        {"touching a corner only", {-1, 1}, {1, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions must give the same answers for the same box, here as two corner points in
        // swapped order and below as four numbers. The corner row crosses the left side at y =
        // 1.75, just under the top at 2.
        EXPECT_EQ(SegmentIntersectsBox2D(c.p, c.q, {4, 2}, {0, 0}), c.hits);
        EXPECT_EQ(SegmentHitsRect(c.p, c.q, 0, 0, 4, 2), c.hits);
    }
}

TEST(GeometryTest, ThirdPointFromDistances) {
    struct Case {
        const char* name;
        Point2D a, b;
        // Mind the order: the distance to B comes before the distance to A. With A-B 4 long, rB =
        // 5 and rA = 3, the foot lies (16 + 9 - 25) / 8 = 0 along from A, and the point 3 to the
        // left of it, at (0, 3).
        double rB, rA;
        bool otherSide;
        Point2D expected;
    };
    const Case cases[] = {
        {"left of A-B", {0, 0}, {4, 0}, 5, 3, false, {0, 3}},
        {"other side", {0, 0}, {4, 0}, 5, 3, true, {0, -3}},
        {"turned edge", {1, 1}, {1, 5}, 5, 3, false, {-2, 1}},
        // Circles too far apart: on the line at a = (16 + 1 - 1) / 8 = 2 from A.
        {"circles do not meet", {0, 0}, {4, 0}, 1, 1, false, {2, 0}},
        {"A equal to B", {2, 3}, {2, 3}, 1, 1, false, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2D p = ThirdPointFromDistances2D(c.a, c.b, c.rB, c.rA, c.otherSide);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    }
}

// Dividing by the length turns (3, -4), which is 5 long, into (0.6, -0.8). The zero vector has no
// direction, and dividing by its length would give NaN, so it has to come back unchanged.
TEST(GeometryTest, NormalizeLeavesAZeroVectorAlone) {
    Point2D v{3, -4};
    v.Normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, -0.8);
    Point2D zero{0, 0};
    zero.Normalize();
    EXPECT_EQ(zero, (Point2D{0, 0}));
}

// ---------------------------------------------------------------- 3D

TEST(GeometryTest, DistanceAndAngleIn3D) {
    const double o[3] = {1, 2, 3}, p[3] = {3, 5, 9};
    EXPECT_DOUBLE_EQ(Distance3D(o, p), 7);

    struct Case {
        const char* name;
        double a[3], b[3];
        double angle;
    };
    const Case cases[] = {
        {"perpendicular", {2, 0, 0}, {0, 0, 5}, kPi / 2},
        {"parallel", {1, 1, 0}, {3, 3, 0}, 0},
        {"opposite", {0, 1, 0}, {0, -7, 0}, kPi},
        {"45 degrees, not unit", {3, 0, 0}, {2, 2, 0}, kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is strict for the parallel row: acos is so steep near 1 that a cosine one
        // rounding step short of 1 would already give an angle of about 1.5e-8.
        EXPECT_NEAR(AngleBetweenVectors(c.a, c.b), c.angle, 1e-14);
    }
}

// ---------------------------------------------------------------- flaps

// One face whose first corner carries the flap on the side from P to Q.
struct FlapFixture {
    ModelObject object{nullptr};
    // Points into a face held by object, so it is valid only as long as the fixture lives.
    ModelHalfEdge* corner = nullptr;

    FlapFixture(Point2D p, Point2D q) {
        ModelFace* face = object.AddFace();
        ModelVertex* v[3] = {object.AddVertex(0, 0, 0), object.AddVertex(1, 0, 0),
                             object.AddVertex(0, 1, 0)};
        for (ModelVertex* x : v) face->AddCorner(x);
        face->LinkCorners();
        // Taken after LinkCorners, which may rotate the corners and which sets the next link used
        // below. Only the positions on paper of this corner and the next are set, since they are
        // the ends P and Q of the flap's side.
        corner = face->corners[0].get();
        corner->pos2d[0] = p.x;
        corner->pos2d[1] = p.y;
        corner->next->pos2d[0] = q.x;
        corner->next->pos2d[1] = q.y;
    }
    // Sets the inputs only; the outer points stay as they were until the caller runs ComputeShape
    // on the returned reference.
    FlapParam& Flap(double width, double angle1, double angle2) {
        corner->flap.width = width;
        corner->flap.angle1 = angle1;
        corner->flap.angle2 = angle2;
        return corner->flap;
    }
};

TEST(GeometryTest, FlapShapeTriangleOrTrapezoid) {
    struct Case {
        const char* name;
        double width, angle1, angle2;
        bool mirrored;
        // The outer point on Q's side comes first, then the one on P's side, and angle1 belongs to
        // Q, angle2 to P. In the row with unequal sides and width 1, angle1 = 45 degrees gives x =
        // 10 - 1 / tan 45 = 9, and angle2 = 60 degrees gives x = 1 / tan 60.
        Point2D outer1, outer2;
    };
    // Side from P (0, 0) to Q (10, 0): the flap lies above it, below when mirrored.
    // With 45-degree sides the slanted sides meet 5 above the edge.
    const Case cases[] = {
        {"sides meet below the width", 6, kPi / 4, kPi / 4, false, {5, 6}, {5, 6}},
        {"triangle, mirrored", 6, kPi / 4, kPi / 4, true, {5, -6}, {5, -6}},
        {"trapezoid", 2, kPi / 4, kPi / 4, false, {8, 2}, {2, 2}},
        {"trapezoid, mirrored", 2, kPi / 4, kPi / 4, true, {8, -2}, {2, -2}},
        {"unequal sides", 1, kPi / 4, kPi / 3, false, {9, 1}, {1 / std::sqrt(3.0), 1}},
        // Parallel sides never meet, however wide the flap.
        {"parallel sides", 100, kPi / 2, kPi / 2, false, {10, 100}, {0, 100}},
        // Diverging sides (angles summing beyond pi) make a trapezoid too.
        {"diverging sides", 20, 3 * kPi / 4, 3 * kPi / 4, false, {30, 20}, {-20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlapFixture fx({0, 0}, {10, 0});
        FlapParam& flap = fx.Flap(c.width, c.angle1, c.angle2);
        flap.ComputeShape(c.mirrored);
        EXPECT_NEAR(flap.outer[0], c.outer1.x, 1e-9);
        EXPECT_NEAR(flap.outer[1], c.outer1.y, 1e-9);
        EXPECT_NEAR(flap.outer[2], c.outer2.x, 1e-9);
        EXPECT_NEAR(flap.outer[3], c.outer2.y, 1e-9);
    }
}

// An upright side catches a mix-up of x and y that a side along the x axis would hide. Different
// angles at the two ends also show whether they are swapped: Q's end moves down by 2 / tan 60,
// about 1.15, and P's end up by 2 / tan 30, about 3.46.
TEST(GeometryTest, FlapOnATurnedSideKeepsItsWidth) {
    // Side from P (1, 1) to Q (1, 11), pointing up: "left" is towards -x.
    FlapFixture fx({1, 1}, {1, 11});
    FlapParam& flap = fx.Flap(2, kPi / 3, kPi / 6);
    flap.ComputeShape(false);
    EXPECT_NEAR(flap.outer[0], -1, 1e-12);
    EXPECT_NEAR(flap.outer[2], -1, 1e-12);
    EXPECT_NEAR(flap.outer[1], 11 - 2 / std::tan(kPi / 3), 1e-12);
    EXPECT_NEAR(flap.outer[3], 1 + 2 / std::tan(kPi / 6), 1e-12);
}

TEST(GeometryTest, FlapShapeStaysFiniteForDegenerateAngles) {
    struct Case {
        const char* name;
        double angle1, angle2;
        Point2D q;
    };
    const Case cases[] = {
        {"both zero", 0, 0, {10, 0}},
        {"one zero", 0, kPi / 4, {10, 0}},
        {"zero and pi: parallel with a zero side", 0, kPi, {10, 0}},
        {"summing beyond pi", 2.0, 2.0, {10, 0}},
        {"both pi", kPi, kPi, {10, 0}},
        {"zero-length side", kPi / 4, kPi / 4, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlapFixture fx({0, 0}, c.q);
        FlapParam& flap = fx.Flap(5, c.angle1, c.angle2);
        flap.ComputeShape(false);
        // A zero angle has tangent 0 and a side of no length has no direction, so a plain division
        // would give infinity or NaN. These rows ask only for finite numbers and leave the shape
        // itself open.
        for (double v : flap.outer) EXPECT_TRUE(std::isfinite(v)) << v;
    }
    // Angles summing beyond pi, where the sides could only meet below the
    // edge: a trapezoid at the full width, on the flap's side of the edge.
    FlapFixture fx({0, 0}, {10, 0});
    FlapParam& flap = fx.Flap(20, 2.0, 2.0);
    flap.ComputeShape(false);
    EXPECT_NEAR(flap.outer[1], 20, 1e-9);
    EXPECT_NEAR(flap.outer[3], 20, 1e-9);
    // Each angle of 2 radians is wider than a right angle, so the sides lean outwards: 20 / tan(pi
    // - 2) is about 9.15, which puts the outer points near x = 19.15 and x = -9.15, beyond both
    // ends of the edge.
    EXPECT_NEAR(flap.outer[0], 10 + 20 / std::tan(kPi - 2.0), 1e-9);
    EXPECT_NEAR(flap.outer[2], -20 / std::tan(kPi - 2.0), 1e-9);
}

// Two faces over the edge V0-V1: the corner's face (V0, V1, V2) and the twin's
// face (V1, V0, W), with the corner's twin running from V1 to V0.
struct CornerAngleFixture {
    ModelObject object{nullptr};
    ModelHalfEdge* corner = nullptr;

    CornerAngleFixture(const double v0[3], const double v1[3], const double w[3],
                       bool withTwin = true) {
        ModelVertex* a = object.AddVertex(v0[0], v0[1], v0[2]);
        ModelVertex* b = object.AddVertex(v1[0], v1[1], v1[2]);
        // Lies 5 off V0 along z, away from the edge, which runs along x in these tests. The
        // corner's own face thus stays a real triangle even when W makes the twin's face flat.
        ModelVertex* c = object.AddVertex(v0[0], v0[1], v0[2] - 5);
        ModelVertex* x = object.AddVertex(w[0], w[1], w[2]);
        ModelFace* f1 = object.AddFace();
        for (ModelVertex* v : {a, b, c}) f1->AddCorner(v);
        ModelFace* f2 = object.AddFace();
        // The corners start at V1 so that this face runs along the shared edge against the first
        // one, and its corner 0 is the twin.
        for (ModelVertex* v : {b, a, x}) f2->AddCorner(v);
        // Linked by hand: LinkCorners may rotate a face's corners.
        for (ModelFace* f : {f1, f2}) {
            for (int i = 0; i < 3; ++i) {
                f->corners[i]->next = f->corners[(i + 1) % 3].get();
                f->corners[i]->prev = f->corners[(i + 2) % 3].get();
            }
        }
        corner = f1->corners[0].get();
        // Without the links the second face still exists, but the corner counts as a boundary edge
        // and W must have no influence on the angle.
        if (withTwin) {
            corner->twin = f2->corners[0].get();
            f2->corners[0]->twin = corner;
        }
    }
};

TEST(GeometryTest, CornerAngleForFlapIsCappedByTheNeighbour) {
    fakes::PlatformGuard guard;
    // Right triangle V0 (0,0,0), V1 (10,0,0), W: 30 degrees at V0, 60 at V1.
    const double v0[3] = {0, 0, 0}, v1[3] = {10, 0, 0};
    // The side from V0 is 10 cos 30 = 8.66 long and rises at 30 degrees, which puts W at x = 8.66
    // cos 30 = 7.5 and y = 8.66 sin 30 = 4.33.
    const double w[3] = {7.5, 10 * std::cos(30 * kDeg) * std::sin(30 * kDeg), 0};
    struct Case {
        const char* name;
        int setting;
        // When end is false the angle at the corner's own vertex V0 is asked for, when true the
        // one at V1. The result is the smaller of the setting and the neighbour's angle there: at
        // V1, min(45, 60) = 45 and min(80, 60) = 60 degrees.
        bool withTwin, end;
        double expected;
    };
    const Case cases[] = {
        {"start end: neighbour's 30 degrees", 45, true, false, 30 * kDeg},
        {"end: setting below the neighbour's 60", 45, true, true, kPi / 4},
        {"end: neighbour's 60 below the setting", 80, true, true, 60 * kDeg},
        {"boundary edge", 45, false, false, kPi / 4},
        {"boundary edge, other setting", 20, false, true, 20.0 / 180 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is in whole degrees while the function returns radians.
        options().iMaxFlapBaseAngle = c.setting;
        CornerAngleFixture fx(v0, v1, w, c.withTwin);
        EXPECT_NEAR(GetCornerAngleForFlap(fx.corner, c.end), c.expected, 1e-12);
    }
    // At a boundary the value is the setting itself, bit for bit.
    options().iMaxFlapBaseAngle = 45;
    CornerAngleFixture boundary(v0, v1, w, false);
    // The expected value is written as degrees / 180 * pi because another order of the same
    // operations, such as 45 * kDeg, may round differently in the last bit and fail an exact
    // comparison.
    EXPECT_EQ(GetCornerAngleForFlap(boundary.corner, true), 45.0 / 180 * kPi);
}

TEST(GeometryTest, CornerAngleForFlapIsFiniteOnFlatNeighbours) {
    fakes::PlatformGuard guard;
    const double v0[3] = {0, 0, 0}, v1[3] = {0.1, 0, 0};
    struct Case {
        const char* name;
        double w[3];
        double expected;
    };
    // The twin's face is flat: W on the edge's line. The law of cosines then
    // rounds to just past +-1 for these lengths.
    const Case cases[] = {
        {"W beyond V1: angle 0", {0.3, 0, 0}, 0},
        {"W behind V0: angle pi, capped", {-0.2, 0, 0}, kPi / 4},
        {"W on V0: zero-length side", {0, 0, 0}, kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CornerAngleFixture fx(v0, v1, c.w);
        const double angle = GetCornerAngleForFlap(fx.corner, false);
        EXPECT_TRUE(std::isfinite(angle));
        EXPECT_DOUBLE_EQ(angle, c.expected);
    }
    // The first fixture does push the cosine past 1.
    const double a = 0.1, b = 0.3, c = Distance3D(v1, cases[0].w);
    // Guards the fixture and not the function: with other lengths the cosine might round to 1 or
    // below, and the first row would then pass without testing the overshoot.
    ASSERT_GT((a * a + b * b - c * c) / (2 * a * b), 1.0);
}

}  // namespace
