/*
 * Builds each transform as a column-order array and multiplies it onto m from the right through
 * MatMultiplyRight. So m must already hold a matrix, from MatIdentity for instance, and the
 * transform added last acts first on a point.
 */
#include "views/gl/GlMatrix.h"

#include <cmath>
#include <cstring>

void MatIdentity(double m[16]) {
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = m[5] = m[10] = m[15] = 1;
}

void MatOrtho(double m[16], double l, double r, double b, double t, double n, double f) {
    const double o[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0,
                          -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1};
    MatMultiplyRight(m, o);
}

void MatMultiplyRight(double m[16], const double r[16]) {
    // Element (row, c) lies at c * 4 + row. The product is gathered apart because m is still read
    // for later columns; this also lets r be m itself.
    double out[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * r[c * 4 + k];
            out[c * 4 + row] = s;
        }
    }
    std::memcpy(m, out, sizeof out);
}

void MatFrustum(double m[16], double l, double r, double b, double t, double n, double f) {
    const double fr[16] = {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0,
                           (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1,
                           0, 0, -2 * f * n / (f - n), 0};
    MatMultiplyRight(m, fr);
}

void MatTranslate(double m[16], double x, double y, double z) {
    const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    MatMultiplyRight(m, t);
}

void MatRotate(double m[16], double angleDeg, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction, so m stays as it was.
    if (len == 0) return;
    x /= len, y /= len, z /= len;
    const double a = angleDeg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a), ic = 1 - c;
    // 90 degrees about z gives the first column (0, 1, 0): x turns into y.
    const double r[16] = {x * x * ic + c,     y * x * ic + z * s, x * z * ic - y * s, 0,
                          x * y * ic - z * s, y * y * ic + c,     y * z * ic + x * s, 0,
                          x * z * ic + y * s, y * z * ic - x * s, z * z * ic + c,     0,
                          0, 0, 0, 1};
    MatMultiplyRight(m, r);
}

void MatScale(double m[16], double s) {
    const double t[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
    MatMultiplyRight(m, t);
}

