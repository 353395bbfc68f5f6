#include "core/base/Geometry.h"

#include <algorithm>
#include <cmath>


bool ClipSegmentToRect2D(Point2D a, Point2D b, double xmin, double xmax, double ymin, double ymax,
                         Point2D& out1, Point2D& out2) {
    int codeA = OutCode2D(a.x, a.y, xmin, xmax, ymin, ymax);
    int codeB = OutCode2D(b.x, b.y, xmin, xmax, ymin, ymax);
    // Each move puts one coordinate exactly on a border; rounding of the other
    // can in rare cases push a point back and forth across a corner, so the
    // number of moves is bounded and the result clamped after that.
    for (int moves = 0; moves < 16; ++moves) {
        if ((codeA | codeB) == 0) break;
        if (codeA & codeB) return false;
        const bool moveA = codeA != 0;
        Point2D& p = moveA ? a : b;
        const int code = moveA ? codeA : codeB;
        const Point2D d = b - a;
        // An end point outside on one side and the other not means the segment
        // is not parallel to that border, so the divisions below are safe.
        if (code & kOutAbove) {
            p = {a.x + d.x * (ymax - a.y) / d.y, ymax};
        } else if (code & kOutBelow) {
            p = {a.x + d.x * (ymin - a.y) / d.y, ymin};
        } else if (code & kOutRight) {
            p = {xmax, a.y + d.y * (xmax - a.x) / d.x};
        } else {
            p = {xmin, a.y + d.y * (xmin - a.x) / d.x};
        }
        (moveA ? codeA : codeB) = OutCode2D(p.x, p.y, xmin, xmax, ymin, ymax);
    }
    if (codeA & codeB) return false;
    out1 = {std::clamp(a.x, xmin, xmax), std::clamp(a.y, ymin, ymax)};
    out2 = {std::clamp(b.x, xmin, xmax), std::clamp(b.y, ymin, ymax)};
    return true;
}
