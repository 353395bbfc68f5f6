/*
 * Projects model points into window pixels and tests the pointer against projected triangles and
 * rectangles. Both hit tests go through ProjectPoint, which applies the model-view, then the
 * projection, then the divide by w and the viewport. A recapture happens once, before the first
 * corner, so that the corners of one test share the same matrices.
 */
#include "views/gl/ViewTransform.h"

#include <algorithm>
#include <cstring>

void MulMat4Vec4ColumnMajor(double out[4], const double m[16], const double v[4]) {
    double r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    }
    std::memcpy(out, r, sizeof r);
}

void GLViewTransform::Attach(const double* mv, const double* proj, const int* vp) {
    // The pointers are kept, not the values, so the sources must outlive each later Capture.
    mvSource_ = mv;
    projSource_ = proj;
    vpSource_ = vp;
}

void GLViewTransform::Capture() {
    if (mvSource_) std::memcpy(modelview, mvSource_, sizeof modelview);
    if (projSource_) std::memcpy(projection, projSource_, sizeof projection);
    if (vpSource_) std::memcpy(viewport, vpSource_, sizeof viewport);
}

void GLViewTransform::Set(const double mv[16], const double proj[16], const int vp[4]) {
    std::memcpy(modelview, mv, sizeof modelview);
    std::memcpy(projection, proj, sizeof projection);
    std::memcpy(viewport, vp, sizeof viewport);
}

bool GLViewTransform::ProjectPoint(ProjectedPoint& out, double x, double y, double z,
                                   bool recapture) {
    if (recapture) Capture();
    const double p[4] = {x, y, z, 1.0};
    double e[4], c[4];
    MulMat4Vec4ColumnMajor(e, modelview, p);
    MulMat4Vec4ColumnMajor(c, projection, e);
    // Written as a negated comparison so that a NaN w is refused too.
    if (!(c[3] > 1e-12)) return false;
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    out.x = (nx + 1) * viewport[2] * 0.5 + viewport[0];
    // OpenGL counts y from the bottom, the mouse from the top. In a 200 x 100 viewport at the
    // origin, nx = ny = 0.5 gives x = 150 and y = 25.
    out.y = viewport[3] - (0.5 * (ny + 1) * viewport[3] + viewport[1]);
    out.depth = (nz + 1) * 0.5;
    return true;
}

ProjectedPoint GLViewTransform::Project(double x, double y, double z, bool recapture) {
    ProjectedPoint p;
    // The result is ignored: a point behind the eye comes back as (0, 0) with depth 0.
    ProjectPoint(p, x, y, z, recapture);
    return p;
}

bool GLViewTransform::HitTriangle(double px, double py, const double a[3], const double b[3],
                                  const double c[3], double* depth, bool recapture) {
    if (recapture) Capture();
    ProjectedPoint A, B, C;
    if (!ProjectPoint(A, a[0], a[1], a[2]) || !ProjectPoint(B, b[0], b[1], b[2]) ||
        !ProjectPoint(C, c[0], c[1], c[2])) {
        return false;
    }
    if (A.x == B.x && A.y == B.y && B.x == C.x && B.y == C.y) {
        // With the corners at one point the three products below are zero for any pointer, so the
        // position itself has to match.
        if (px != A.x || py != A.y) return false;
    }
    // Cross products tell on which side of each edge the pointer lies. For (0,0), (4,0), (0,4) the
    // pointer (1,1) gives -4, -8, -4, a hit; (5,1) makes the second 8, a miss.
    const double c1 = (B.x - A.x) * (B.y - py) - (B.y - A.y) * (B.x - px);
    const double c2 = (C.x - B.x) * (C.y - py) - (C.y - B.y) * (C.x - px);
    const double c3 = (A.x - C.x) * (A.y - py) - (A.x - px) * (A.y - C.y);
    // An edge through the pointer gives a zero, which counts for either side.
    const bool allPos = (c1 >= 0) && (c2 >= 0) && (c3 >= 0);
    const bool allNeg = (c1 <= 0) && (c2 <= 0) && (c3 <= 0);
    if (!allPos && !allNeg) return false;
    if (depth) *depth = A.depth / 3 + B.depth / 3 + C.depth / 3;
    return true;
}

bool GLViewTransform::HitTriangle2D(double px, double py, const double a[2], const double b[2],
                                    const double c[2], bool recapture) {
    const double a3[3] = {a[0], a[1], 0}, b3[3] = {b[0], b[1], 0}, c3[3] = {c[0], c[1], 0};
    return HitTriangle(px, py, a3, b3, c3, nullptr, recapture);
}

bool GLViewTransform::HitRect2D(double px, double py, double x0, double y0, double x1, double y1,
                                bool recapture) {
    if (recapture) Capture();
    ProjectedPoint p0, p1;
    if (!ProjectPoint(p0, x0, y0, 0) || !ProjectPoint(p1, x1, y1, 0)) return false;
    // Two opposite corners suffice as long as the view keeps the rectangle's sides parallel to the
    // window's. Model y and window y may run opposite ways, hence min and max.
    return std::min(p0.x, p1.x) <= px && px <= std::max(p0.x, p1.x) &&
           std::min(p0.y, p1.y) <= py && py <= std::max(p0.y, p1.y);
}
