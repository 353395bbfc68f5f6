#pragma once
// Device and bitmap coordinates from layout millimetres, and the walk over the
// flaps that every vector output shares.
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "core/base/Geometry.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"

// Conversion towards zero, held to the int range (NaN gives 0).
inline int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Flap pieces whose ends lie closer than this (millimetres) have no length:
// the clipper leaves such slivers (about 1e-14 mm) where a crossing falls on a
// side's end. No output draws them, so that the outputs agree on the pieces;
// every piece with a length is drawn by all of them.
constexpr double kNoLengthMM = 1e-6;
inline bool HasLength(Point2D a, Point2D b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return !(dx * dx + dy * dy < kNoLengthMM * kNoLengthMM);
}

// Calls fn(a, b) for each piece of the flap side s-e that lies outside every
// part and every flap the clipper counts, from s towards e; pieces without
// length are left out.
template <typename Fn>
void ForEachVisiblePiece(FlapClipper& clipper, Point2D s, Point2D e, Fn&& fn) {
    OutputSegment side;
    side.x1 = s.x;
    side.y1 = s.y;
    side.x2 = e.x;
    side.y2 = e.y;
    std::vector<OutputSegment> pieces;
    clipper.Clip(side, pieces);
    for (const OutputSegment& p : pieces) {
        const Point2D a{p.x1, p.y1}, b{p.x2, p.y2};
        if (HasLength(a, b)) fn(a, b);
    }
}

// The flaps in part and record order, as the line collector walks them:
// every record's collected mark is cleared first; for each record of a flap
// kind fn(clipper, corner, points) is called with the corner, the flap's
// second and first outer points and the next corner (page millimetres), and
// the record is then marked, so that a flap is clipped against the parts and
// the flaps before it, never against itself.
template <typename Fn>
void ForEachFlapOutline(DevFigure& fig, Fn&& fn) {
    for (const auto& part : fig.parts)
        for (const auto& rec : part->outline) rec->collected = 0;
    FlapClipper clipper(fig);
    for (const auto& part : fig.parts) {
        const Point2D o = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (!IsFlapLineKind(rec->lineKind)) continue;
            Point2D pts[4];
            if (rec->a && FlapOutlinePoints(*rec->a, o, pts)) fn(clipper, *rec->a, pts);
            clipper.MarkCollected(*rec);
        }
    }
}
