/*
 * Does the arithmetic of the row-major 4 x 4 matrices. Rotation and scale share the upper-left 3 x
 * 3 block, which kBlock picks out of the sixteen entries, so the block methods leave the
 * translation and the bottom row alone. SetRotation overwrites any scale held in the block;
 * ReplaceRotation therefore measures it first with NormalizeRotation and multiplies it back in
 * afterwards.
 */
#include "core/base/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Entries of the 3 x 3 rotation and scale block, row by row.
constexpr int kBlock[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
}  // namespace

void Matrix4::SetZero() {
    std::fill(std::begin(m), std::end(m), 0.0);
}

void Matrix4::SetIdentity() {
    SetZero();
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

void Matrix4::Set(double m00, double m01, double m02, double m03, double m10, double m11,
                  double m12, double m13, double m20, double m21, double m22, double m23,
                  double m30, double m31, double m32, double m33) {
    const double v[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                          m20, m21, m22, m23, m30, m31, m32, m33};
    std::copy(std::begin(v), std::end(v), std::begin(m));
}

void Matrix4::Transform(const double in[4], double out[4]) const {
    // Holds the result until every row has read in, since out may be the same array.
    double r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] =
            m[4 * i] * in[0] + m[4 * i + 1] * in[1] + m[4 * i + 2] * in[2] + m[4 * i + 3] * in[3];
    }
    std::copy(r, r + 4, out);
}

void Matrix4::Multiply(const Matrix4& a, const Matrix4& b) {
    // Built in a temporary so that this may be a or b.
    double r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[4 * i + j] = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] +
                           a.m[4 * i + 2] * b.m[8 + j] + a.m[4 * i + 3] * b.m[12 + j];
        }
    }
    std::copy(std::begin(r), std::end(r), std::begin(m));
}

void Matrix4::ScaleRotation(double s) {
    for (int k : kBlock) m[k] *= s;
}

void Matrix4::GetRotation(double out[9]) const {
    for (int i = 0; i < 9; ++i) out[i] = m[kBlock[i]];
}

void Matrix4::CopyRotation(const Matrix4& other) {
    for (int k : kBlock) m[k] = other.m[k];
}

double Matrix4::NormalizeRotation(double* out9, Matrix4* outMatrix) {
    double sum = 0;
    for (int k : kBlock) sum += m[k] * m[k];
    // The squared entries of a pure rotation sum to 3, so a uniform scale of 2 gives sum 12 and
    // sqrt(12 / 3) = 2. Unequal column scales give their root mean square, and a mirroring does
    // not show in the sign.
    const double scale = std::sqrt(sum / 3);
    if (!out9 && !outMatrix) return scale;

    // A packed copy, so column c sits at c, 3 + c and 6 + c, and this matrix changes only when it
    // is passed as outMatrix.
    double block[9];
    GetRotation(block);
    for (int c = 0; c < 3; ++c) {
        const double len = std::sqrt(block[c] * block[c] + block[3 + c] * block[3 + c] +
                                     block[6 + c] * block[6 + c]);
        // A zero column has no direction; it stays zero.
        if (len == 0) continue;
        for (int r = 0; r < 3; ++r) block[3 * r + c] /= len;
    }
    if (out9) std::copy(block, block + 9, out9);
    if (outMatrix) {
        for (int i = 0; i < 9; ++i) outMatrix->m[kBlock[i]] = block[i];
    }
    return scale;
}

void Matrix4::SetRotation(double ax, double ay, double az, double angle) {
    const double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (len == 0) {
        // No axis, no turn.
        const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) m[kBlock[i]] = id[i];
        return;
    }
    const double x = ax / len, y = ay / len, z = az / len;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Axis-angle formula for a unit axis. A quarter turn about z has c = 0, s = 1, t = 1, giving
    // m[1] = -1 and m[4] = 1: the x axis turns onto y.
    m[0] = c + x * x * t;
    m[1] = x * y * t - z * s;
    m[2] = x * z * t + y * s;
    m[4] = y * x * t + z * s;
    m[5] = c + y * y * t;
    m[6] = y * z * t - x * s;
    m[8] = z * x * t - y * s;
    m[9] = z * y * t + x * s;
    m[10] = c + z * z * t;
}

void Matrix4::SetRotation(const double axisAngle[4]) {
    SetRotation(axisAngle[0], axisAngle[1], axisAngle[2], axisAngle[3]);
}

void Matrix4::ReplaceRotation(const double axisAngle[4]) {
    // Must come before SetRotation, which wipes the scale. Unequal column scales come back as one
    // uniform scale, and a zero block stays zero.
    const double scale = NormalizeRotation(nullptr, nullptr);
    SetRotation(axisAngle);
    ScaleRotation(scale);
}

void Matrix4f::SetZero() {
    std::fill(std::begin(m), std::end(m), 0.0f);
}

void Matrix4f::SetIdentity() {
    SetZero();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}
