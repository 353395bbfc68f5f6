#pragma once
// Plane and space geometry shared by the model passes, the unfolder, the flap
// shapes and the development's hit tests. 2D coordinates are millimetres in the
// plane of a part, 3D coordinates model units.
//
// The 2D predicates compare doubles exactly unless a tolerance is named; they
// run in the unfolder's overlap test and the hit tests, so they live here as
// inline functions, take points by value and allocate nothing.
#include <algorithm>
#include <cmath>

struct Point2D {
    double x = 0;
    double y = 0;

    // Makes the vector unit length; a zero vector stays (0, 0).
    void Normalize() {
        const double len = std::sqrt(x * x + y * y);
        if (len == 0) return;
        x /= len;
        y /= len;
    }
};

constexpr Point2D operator+(Point2D a, Point2D b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Point2D operator-(Point2D a, Point2D b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Point2D operator*(double s, Point2D a) {
    return {s * a.x, s * a.y};
}
constexpr bool operator==(Point2D a, Point2D b) {
    return a.x == b.x && a.y == b.y;
}

// Cohen-Sutherland out-code bits.
enum : int {
    kOutAbove = 1,  // y > ymax
    kOutBelow = 2,  // y < ymin
    kOutRight = 4,  // x > xmax
    kOutLeft = 8,   // x < xmin
};

// Tolerance of the range tests that accept a computed crossing point.
// Largest coordinate or size, in millimetres, a model, its development or a
// flap may have: far beyond any paper model, and small enough that sizes,
// their squares and areas stay finite and layouts and grids stay countable.
// Readers refuse files beyond it; the clean-up drops vertices beyond it.
constexpr double kLargestModelCoordinate = 1e12;

// Finite and within kLargestModelCoordinate either way.
inline bool WithinModelBound(double v) {
    return std::fabs(v) <= kLargestModelCoordinate;
}

constexpr double kRangeTolerance = 0.00001;

// Borders count as inside; the corners may come in either order.
constexpr bool PointInBox2D(double px, double py, double x1, double y1, double x2, double y2) {
    return std::min(x1, x2) <= px && px <= std::max(x1, x2) && std::min(y1, y2) <= py &&
           py <= std::max(y1, y2);
}
constexpr bool PointInBox2D(Point2D p, Point2D c1, Point2D c2) {
    return PointInBox2D(p.x, p.y, c1.x, c1.y, c2.x, c2.y);
}

// 0 inside, borders included.
constexpr int OutCode2D(double x, double y, double xmin, double xmax, double ymin, double ymax) {
    int code = 0;
    if (y > ymax) {
        code |= kOutAbove;
    } else if (y < ymin) {
        code |= kOutBelow;
    }
    if (x > xmax) {
        code |= kOutRight;
    } else if (x < xmin) {
        code |= kOutLeft;
    }
    return code;
}

// Clips the segment a-b to the rectangle. False when it lies wholly outside;
// otherwise true with the clipped end points in out1, out2.
bool ClipSegmentToRect2D(Point2D a, Point2D b, double xmin, double xmax, double ymin, double ymax,
                         Point2D& out1, Point2D& out2);

// Twice the signed area of (a, b, c): positive when c lies left of a->b.
constexpr double Cross2D(Point2D a, Point2D b, Point2D c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether p1-p2 and q1-q2 cross. With touching, an end point on the other
// segment and collinear overlap count; without it only a proper crossing does.
constexpr bool SegmentsIntersect2D(Point2D p1, Point2D p2, Point2D q1, Point2D q2, bool touching) {
    // Ranges that only touch pass on to the side tests.
    if (std::max(p1.x, p2.x) < std::min(q1.x, q2.x) || std::max(q1.x, q2.x) < std::min(p1.x, p2.x))
        return false;
    if (std::max(p1.y, p2.y) < std::min(q1.y, q2.y) || std::max(q1.y, q2.y) < std::min(p1.y, p2.y))
        return false;
    const double d1 = Cross2D(p1, p2, q1);
    const double d2 = Cross2D(p1, p2, q2);
    const double e1 = Cross2D(q1, q2, p1);
    const double e2 = Cross2D(q1, q2, p2);
    if (touching) return !(d1 * d2 > 0 || e1 * e2 > 0);
    return d1 * d2 < 0 && e1 * e2 < 0;
}

constexpr bool InRangeTol(double a, double b, double x) {
    return std::min(a, b) - kRangeTolerance <= x && x <= std::max(a, b) + kRangeTolerance;
}

// The point lies in the segment's box grown by the range tolerance.
constexpr bool PointInSegmentBoxTol2D(double x1, double y1, double x2, double y2, double px,
                                      double py) {
    return InRangeTol(x1, x2, px) && InRangeTol(y1, y2, py);
}

// 1 when the segments cross (within the range tolerance), with the crossing
// written to out; 0 otherwise. For lines that are not parallel the crossing of
// the infinite lines is written even when the result is 0.
constexpr int SegmentIntersectionPoint2D(Point2D p1, Point2D p2, Point2D q1, Point2D q2,
                                         Point2D& out) {
    if (std::max(p1.x, p2.x) < std::min(q1.x, q2.x) || std::max(q1.x, q2.x) < std::min(p1.x, p2.x))
        return 0;
    if (std::max(p1.y, p2.y) < std::min(q1.y, q2.y) || std::max(q1.y, q2.y) < std::min(p1.y, p2.y))
        return 0;
    const double d = (q2.x - q1.x) * (p1.y - p2.y) - (p2.x - p1.x) * (q1.y - q2.y);
    if (d == 0) return 0;
    const double detP = p1.x * p2.y - p1.y * p2.x;
    const double detQ = q1.x * q2.y - q1.y * q2.x;
    out.x = (detP * (q1.x - q2.x) - (p1.x - p2.x) * detQ) / d;
    out.y = (detP * (q1.y - q2.y) - (p1.y - p2.y) * detQ) / d;
    return PointInSegmentBoxTol2D(p1.x, p1.y, p2.x, p2.y, out.x, out.y) &&
                   PointInSegmentBoxTol2D(q1.x, q1.y, q2.x, q2.y, out.x, out.y)
               ? 1
               : 0;
}

// Distance from p to the segment a-b. t, the unclamped parameter of p's
// projection, is written out; a degenerate segment gives t = 0 and |p - a|.
inline double DistancePointToSegment2D(double x1, double y1, double x2, double y2, double px,
                                       double py, double& t) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    t = len2 == 0 ? 0.0 : ((px - x1) * dx + (py - y1) * dy) / len2;
    double qx, qy;
    if (t < 0) {
        qx = x1;
        qy = y1;
    } else if (t > 1) {
        qx = x2;
        qy = y2;
    } else {
        qx = x1 + t * dx;
        qy = y1 + t * dy;
    }
    return std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy));
}

// Area from three side lengths; 0 when they make no triangle.
inline double TriangleAreaHeron(double a, double b, double c) {
    const double s = (a + b + c) / 2;
    const double q = s * (s - a) * (s - b) * (s - c);
    return q <= 0 ? 0.0 : std::sqrt(q);
}

// 1 when c lies left of the directed line a->b, -1 right; for collinear points
// 2 when c lies on the closed segment a-b, 0 when on the line outside it.
constexpr int Orientation2D(Point2D a, Point2D b, Point2D c) {
    const double cross = Cross2D(a, b, c);
    if (cross > 0) return 1;
    if (cross < 0) return -1;
    return PointInBox2D(c, a, b) ? 2 : 0;
}

// Points on the border count as inside.
constexpr bool PointInTriangle2D(Point2D p, Point2D a, Point2D b, Point2D c) {
    if (p.x < std::min({a.x, b.x, c.x}) || p.x > std::max({a.x, b.x, c.x}) ||
        p.y < std::min({a.y, b.y, c.y}) || p.y > std::max({a.y, b.y, c.y}))
        return false;
    const int o1 = Orientation2D(a, b, p);
    const int o2 = Orientation2D(b, c, p);
    const int o3 = Orientation2D(c, a, p);
    if (o1 == 2) return true;
    if ((o1 == 1 || o1 == -1) && o2 == o1 && (o3 == o1 || o3 == 2)) return true;
    return o2 == 2 || o3 == 2;
}

// True when p or q lies in the box (borders inside) or the segment properly
// crosses one of its sides.
constexpr bool SegmentIntersectsBox2D(Point2D p, Point2D q, Point2D c1, Point2D c2) {
    if (PointInBox2D(p, c1, c2) || PointInBox2D(q, c1, c2)) return true;
    const Point2D lo{std::min(c1.x, c2.x), std::min(c1.y, c2.y)};
    const Point2D hi{std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
    const Point2D lr{hi.x, lo.y};
    const Point2D ul{lo.x, hi.y};
    return SegmentsIntersect2D(p, q, lo, lr, false) || SegmentsIntersect2D(p, q, lr, hi, false) ||
           SegmentsIntersect2D(p, q, hi, ul, false) || SegmentsIntersect2D(p, q, ul, lo, false);
}

// The same test on the box from (x, y) to (x + width, y + height).
constexpr bool SegmentHitsRect(Point2D p, Point2D q, double x, double y, double width,
                               double height) {
    return SegmentIntersectsBox2D(p, q, {x, y}, {x + width, y + height});
}

// The point at distance rA from a and rB from b; left of a->b, or right with
// otherSide. When the circles do not meet it falls on the line a-b; when a and
// b coincide the result is a.
inline Point2D ThirdPointFromDistances2D(Point2D a, Point2D b, double rB, double rA,
                                         bool otherSide) {
    const Point2D ab = b - a;
    const double d = std::sqrt(ab.x * ab.x + ab.y * ab.y);
    if (d == 0) return a;
    const double along = (d * d + rA * rA - rB * rB) / (2 * d);
    const double h2 = rA * rA - along * along;
    double h = 0;
    if (h2 >= 0) {
        h = std::sqrt(h2);
        if (otherSide) h = -h;
    }
    const Point2D u{ab.x / d, ab.y / d};
    const Point2D n{-u.y, u.x};
    return a + along * u + h * n;
}

inline double Distance3D(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Angle in radians, 0 to pi; neither vector needs to be unit length.
inline double AngleBetweenVectors(const double* a, const double* b) {
    const double cx = a[1] * b[2] - a[2] * b[1];
    const double cy = a[2] * b[0] - a[0] * b[2];
    const double cz = a[0] * b[1] - a[1] * b[0];
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
}
