/*
 * Turns a pointer drag into a rotation: the press and the current pointer become points on a
 * sphere, and the quaternion between them is multiplied onto the orientation kept from the last
 * drag. Drag needs the start point that BeginDrag stores, and EndDrag makes the result the base of
 * the next drag. Quaternions are stored as x, y, z, w.
 */
#include "views/gl/Trackball.h"

#include <cmath>
#include <cstring>

void QuatMultiply(float out[4], const float a[4], const float b[4]) {
    const float r[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                        a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2],
                        a[2] * b[3] + a[3] * b[2] + a[0] * b[1] - a[1] * b[0],
                        a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    // The product is built in r first, so out may be a or b.
    std::memcpy(out, r, sizeof r);
}

void SetRotationXYZW(Matrix4f& m, float x, float y, float z, float w) {
    const float n = x * x + y * y + z * z + w * w;
    // Dividing by n takes out the quaternion's length, and a zero quaternion gives the identity.
    // For (0, 0, 1, 1) s is 1: a quarter turn about z.
    const float s = n > 0 ? 2.0f / n : 0.0f;
    m.SetIdentity();
    const float xs = x * s, ys = y * s, zs = z * s;
    const float wx = w * xs, wy = w * ys, wz = w * zs;
    const float xx = x * xs, xy = x * ys, xz = x * zs;
    const float yy = y * ys, yz = y * zs, zz = z * zs;
    m.m[0] = 1 - (yy + zz);
    m.m[1] = xy - wz;
    m.m[2] = xz + wy;
    m.m[4] = xy + wz;
    m.m[5] = 1 - (xx + zz);
    m.m[6] = yz - wx;
    m.m[8] = xz - wy;
    m.m[9] = yz + wx;
    m.m[10] = 1 - (xx + yy);
}

void SetRotation(Matrix4f& m, const float q[4]) { SetRotationXYZW(m, q[0], q[1], q[2], q[3]); }

Trackball::Trackball() {
    currentMatrix.SetIdentity();
    startMatrix.SetIdentity();
}

void Trackball::MapToSphere(float out[4], float x, float y, float cx, float cy) const {
    // Window y grows downwards, hence cy - y. With radius 100, a point 60 right of the centre
    // gives (0.6, 0, 0.8); one 200 right is pulled to the rim at (1, 0, 0).
    const float X = (x - cx) / radius, Y = (cy - y) / radius;
    const float s = X * X + Y * Y;
    if (s <= 1.0f) {
        out[0] = X, out[1] = Y, out[2] = std::sqrt(1.0f - s), out[3] = 0;
    } else {
        const float r = std::sqrt(s);
        out[0] = X / r, out[1] = Y / r, out[2] = 0, out[3] = 0;
    }
}

void Trackball::QuatFromBallPoints() {
    // The turn is twice the angle between the points: 90 degrees apart gives w = 0, a half turn.
    drag[0] = from[1] * to[2] - from[2] * to[1];
    drag[1] = from[2] * to[0] - from[0] * to[2];
    drag[2] = from[0] * to[1] - from[1] * to[0];
    drag[3] = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
}

void Trackball::QuatToBallPoints() {
    const float* q = current;
    const float s = std::sqrt(q[0] * q[0] + q[1] * q[1]);
    if (s == 0) {
        arcStart[0] = 0, arcStart[1] = 1, arcStart[2] = 0;
    } else {
        arcStart[0] = -q[1] / s, arcStart[1] = q[0] / s, arcStart[2] = 0;
    }
    const float* f = arcStart;
    arcEnd[0] = f[0] * q[3] - f[1] * q[2];
    arcEnd[1] = f[1] * q[3] + f[0] * q[2];
    arcEnd[2] = f[1] * q[0] - f[0] * q[1];
    if (q[3] < 0) {
        for (float& v : arcStart) v = -v;
    }
}

void Trackball::BeginDrag(float x, float y, float cx, float cy) { MapToSphere(from, x, y, cx, cy); }

void Trackball::Drag(float x, float y, float cx, float cy) {
    MapToSphere(to, x, y, cx, cy);
    QuatFromBallPoints();
    // Starting from dragStart on each move keeps rounding from piling up within a drag.
    QuatMultiply(current, drag, dragStart);
    // Negating the vector part gives the inverse turn, which is the transposed matrix.
    SetRotationXYZW(currentMatrix, -current[0], -current[1], -current[2], current[3]);
}

void Trackball::EndDrag() {
    std::memcpy(dragStart, current, sizeof current);
    startMatrix = currentMatrix;
}
