#pragma once
// When two points of a development count as one and two sides as touching:
// the tolerances the unfolder tests its joins with, closing close corners
// tests its moves with, and a development is judged by.
#include <cmath>

#include "core/base/Geometry.h"

// Whether two sides cross or touch: they cross properly, or an end of one
// lies within tol of the other. Within tol the answer is "touch" whatever the
// rounding, so it does not depend on the frame the sides were placed in.
inline bool SidesTouch2D(Point2D s1, Point2D s2, Point2D t1, Point2D t2, double tol) {
    if (std::max(s1.x, s2.x) + tol < std::min(t1.x, t2.x) ||
        std::max(t1.x, t2.x) + tol < std::min(s1.x, s2.x) ||
        std::max(s1.y, s2.y) + tol < std::min(t1.y, t2.y) ||
        std::max(t1.y, t2.y) + tol < std::min(s1.y, s2.y))
        return false;
    double u;
    if (DistancePointToSegment2D(t1.x, t1.y, t2.x, t2.y, s1.x, s1.y, u) <= tol ||
        DistancePointToSegment2D(t1.x, t1.y, t2.x, t2.y, s2.x, s2.y, u) <= tol ||
        DistancePointToSegment2D(s1.x, s1.y, s2.x, s2.y, t1.x, t1.y, u) <= tol ||
        DistancePointToSegment2D(s1.x, s1.y, s2.x, s2.y, t2.x, t2.y, u) <= tol)
        return true;
    return SegmentsIntersect2D(s1, s2, t1, t2, false);
}

// Share of the model's size below which two points of a development count
// as one, and a point counts as lying on a side, in the overlap test: far
// above the rounding of the placements, far below any shape of the model, so
// the development does not depend on the model's units.
constexpr double kOverlapRelTolerance = 1e-9;

// Directions of sides round one point that differ by less than this
// (radians) count as one direction in the overlap test.
constexpr double kOverlapAngleTolerance = 1e-8;

// The one distance below which two points of a development of a model of
// this size count as one, and a point counts as lying on a side:
// kOverlapRelTolerance times the size, in the model's units (times the
// figure's scale for millimetres on the paper). 0 when the size is not a
// positive number. The joins are tested with it, closing close corners too,
// and a development is judged by it.
inline double OverlapTolerance(double modelSize) {
    return modelSize > 0 && std::isfinite(modelSize) ? kOverlapRelTolerance * modelSize : 0.0;
}
