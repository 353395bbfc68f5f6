// The shape of a flap over the model's records: its outline from the side
// and the angles, and the angles that the neighbouring face allows.
#include <algorithm>
#include <cmath>

#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "core/base/Options.h"

namespace {

double FlapAngleSettingRadians() {
    return static_cast<double>(options().iMaxFlapBaseAngle) / 180 * kPi;
}

// Below this a side angle would put the outer point at infinity.
constexpr double kMinFlapSideAngle = 1e-6;
// Sides closer to parallel than this make a trapezoid.
constexpr double kParallelTolerance = 0.000001;

// Turns v by the angle (counter-clockwise for a positive angle).
Point2D Turn(Point2D v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

void FlapParam::ComputeShape(bool mirrored) {
    if (!owner || !owner->next) return;
    const Point2D p{owner->pos2d[0], owner->pos2d[1]};
    const Point2D q{owner->next->pos2d[0], owner->next->pos2d[1]};
    const double w = width;
    // A side angle of 0 (from a file or a dialog) would divide by zero.
    const double a1 = std::max(angle1, kMinFlapSideAngle);
    const double a2 = std::max(angle2, kMinFlapSideAngle);
    Point2D toP = p - q;
    toP.Normalize();
    Point2D toQ = q - p;
    toQ.Normalize();

    // Sides that meet above the edge, at or below the width, make a triangle.
    // Sides that diverge (angles summing to pi or more) never meet.
    const double g = kPi - a1 - a2;
    const Point2D pq = q - p;
    const double len = std::sqrt(pq.x * pq.x + pq.y * pq.y);
    if (g >= kParallelTolerance && len > 0) {
        const double side1 = len * std::sin(a1) / std::sin(g);
        const double side2 = len * std::sin(a2) / std::sin(g);
        const double h = 2 * TriangleAreaHeron(len, side1, side2) / len;
        if (h <= w) {
            const Point2D mid = 0.5 * (p + q);
            const Point2D r = Turn(toP, mirrored ? kPi / 2 : -kPi / 2);
            const Point2D apex = mid + w * r;
            outer[0] = outer[2] = apex.x;
            outer[1] = outer[3] = apex.y;
            return;
        }
    }

    // Both outer points lie at distance w from the edge's line.
    const Point2D r1 = Turn(toP, mirrored ? a1 : -a1);
    const Point2D r2 = Turn(toQ, mirrored ? -a2 : a2);
    const Point2D o1 = q + (w / std::sin(a1)) * r1;
    const Point2D o2 = p + (w / std::sin(a2)) * r2;
    outer[0] = o1.x;
    outer[1] = o1.y;
    outer[2] = o2.x;
    outer[3] = o2.y;
}

double GetCornerAngleForFlap(const ModelHalfEdge* corner, bool end) {
    const double setting = FlapAngleSettingRadians();
    const ModelHalfEdge* twin = corner ? corner->twin : nullptr;
    if (!twin || !twin->next) return setting;
    // The twin runs from this corner's end vertex to its start vertex.
    const ModelVertex* at;     // vertex of the angle
    const ModelVertex* along;  // the other end of the shared edge
    const ModelVertex* side;   // the far end of the twin face's adjacent side
    if (end) {
        if (!twin->prev) return setting;
        at = twin->vertex;
        along = twin->next->vertex;
        side = twin->prev->vertex;
    } else {
        if (!twin->next->next) return setting;
        at = twin->next->vertex;
        along = twin->vertex;
        side = twin->next->next->vertex;
    }
    const double a = Distance3D(at->pos, along->pos);
    const double b = Distance3D(at->pos, side->pos);
    const double c = Distance3D(along->pos, side->pos);
    if (a == 0 || b == 0) return setting;
    // Rounding can push the cosine just past +-1, where acos gives NaN.
    const double cosine = std::clamp((a * a + b * b - c * c) / (2 * a * b), -1.0, 1.0);
    const double angle = std::acos(cosine);
    return angle <= setting ? angle : setting;
}
