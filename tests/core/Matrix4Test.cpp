// The 4 x 4 matrices: row-major layout, products (also in place), the
// rotation block and its scale.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/Matrix4.h"

namespace {

// Checks the double and float matrices with Google Test, comparing raw entries against values
// worked out by hand and, for rotations, sending vectors through Transform. Entry (r, c) lives at
// m[4 * r + c], so the rotation block is 0-2, 4-6 and 8-10, and the translation is 3, 7 and 11.
// Counting and ExpectMatrixNear serve several tests; no state passes from one test to another.
// Matrices get a full fill before their entries are compared, so no check rests on what a new one
// holds.
constexpr double kPi = 3.14159265358979323846;

// Entry i holds i + 1, so all sixteen differ and a swapped row and column or a misplaced entry
// shows up.
Matrix4 Counting() {
    Matrix4 m;
    m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    return m;
}

// A tolerance of 0 demands exact equality, which suits the small whole numbers used in the product
// tests.
void ExpectMatrixNear(const Matrix4& a, const double expected[16], double tol = 1e-12) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], expected[i], tol) << "entry " << i;
}

TEST(Matrix4Test, ZeroIdentitySetAndTransformAreRowMajor) {
    Matrix4 m = Counting();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i + 1);

    // Column vectors: the result is M x v.
    double v[4] = {1, 0, 0, 1}, out[4];
    m.Transform(v, out);
    EXPECT_EQ(out[0], 1 + 4);
    EXPECT_EQ(out[1], 5 + 8);
    EXPECT_EQ(out[2], 9 + 12);
    EXPECT_EQ(out[3], 13 + 16);
    // In place.
    m.Transform(v, v);
    // Row 1 gives 5 * 1 + 8 * 1 = 13. Had row 0 already stored its 5 in v[0], this would be 5 * 5
    // + 8 = 33.
    EXPECT_EQ(v[1], 13);

    m.SetIdentity();
    const double p[4] = {3, -2, 7, 1};
    m.Transform(p, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], p[i]);

    m.SetZero();
    for (double x : m.m) EXPECT_EQ(x, 0);

    Matrix4f f;
    f.m[3] = 5;
    f.SetIdentity();
    // The diagonal sits at 0, 5, 10 and 15, the multiples of 5. The 5 stored in m[3] beforehand
    // must be cleared too.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    f.SetZero();
    for (float x : f.m) EXPECT_EQ(x, 0.0f);
}

TEST(Matrix4Test, MultiplyIsTheRowMajorProductEvenInPlace) {
    const Matrix4 a = Counting();
    Matrix4 b;
    b.Set(0, 1, 0, 2, -1, 0, 0, 3, 0, 0, 2, 4, 0, 0, 0, 1);
    // (A B)(r, c) = sum over k of A(r, k) B(k, c).
    const double ab[16] = {-2, 1, 6, 24, -6, 5, 14, 64, -10, 9, 22, 104, -14, 13, 30, 144};
    // The first entry is row 0 of b times column 0 of a: 1 * 5 + 2 * 13 = 31. It differs from the
    // -2 in ab, so swapped operands are caught.
    const double ba[16] = {31, 34, 37, 40, 38, 40, 42, 44, 70, 76, 82, 88, 13, 14, 15, 16};

    Matrix4 r;
    r.Multiply(a, b);
    ExpectMatrixNear(r, ab, 0);

    Matrix4 left = a;
    // Entry 1 needs the old A(0, 0): 1 * 1 = 1. Storing the new -2 there first would turn it into
    // -2.
    left.Multiply(left, b);  // this is A
    ExpectMatrixNear(left, ab, 0);

    Matrix4 right = a;
    right.Multiply(b, right);  // this is B
    ExpectMatrixNear(right, ba, 0);

    Matrix4 square = b;
    square.Multiply(square, square);
    Matrix4 expected;
    expected.Multiply(b, b);
    ExpectMatrixNear(square, expected.m, 0);
}

TEST(Matrix4Test, RotationBlockOperationsLeaveTranslationAlone) {
    Matrix4 m = Counting();
    m.ScaleRotation(2);
    const double scaled[16] = {2, 4, 6, 4, 10, 12, 14, 8, 18, 20, 22, 12, 13, 14, 15, 16};
    ExpectMatrixNear(m, scaled, 0);

    double block[9];
    m.GetRotation(block);
    const double expectedBlock[9] = {2, 4, 6, 10, 12, 14, 18, 20, 22};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(block[i], expectedBlock[i]);

    Matrix4 target;
    // CopyRotation writes just the nine block entries, so the rest must be known beforehand: the 7
    // stays instead of becoming m's 4.
    target.SetZero();
    target.m[3] = 7;
    target.CopyRotation(m);
    const double copied[16] = {2, 4, 6, 7, 10, 12, 14, 0, 18, 20, 22, 0, 0, 0, 0, 0};
    ExpectMatrixNear(target, copied, 0);
}

TEST(Matrix4Test, NormalizeRotationReturnsTheScaleAndUnitColumns) {
    Matrix4 m;
    m.SetIdentity();
    m.m[0] = 2;  // column 0 length 2
    m.m[5] = 3;  // column 1 along y, length 5 with m[9]
    m.m[9] = 4;
    m.m[10] = 0;  // column 2 zero
    m.m[3] = 9;   // translation
    // The scale is the root mean square of the column lengths, not their average: lengths 2, 5 and
    // 0 give sqrt(29 / 3), about 3.11.
    const double expectedScale = std::sqrt((4.0 + 9 + 16) / 3);

    // Both outputs are optional; with two nulls the call just measures.
    EXPECT_DOUBLE_EQ(m.NormalizeRotation(nullptr, nullptr), expectedScale);

    double out9[9];
    Matrix4 out;
    out.SetZero();
    out.m[3] = -1;
    EXPECT_DOUBLE_EQ(m.NormalizeRotation(out9, &out), expectedScale);
    // Columns are divided by their own lengths, not by the returned scale: 3 / 5 = 0.6 and 4 / 5 =
    // 0.8. The zero column stays zero rather than turning into NaN.
    const double unit[9] = {1, 0, 0, 0, 0.6, 0, 0, 0.8, 0};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(out9[i], unit[i]) << i;
    const double outExpected[16] = {1, 0, 0, -1, 0, 0.6, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 0};
    ExpectMatrixNear(out, outExpected);
    EXPECT_EQ(m.m[0], 2);  // the source stays as it was

    // Into itself: the block is normalised, the translation kept.
    m.NormalizeRotation(nullptr, &m);
    const double selfExpected[16] = {1, 0, 0, 9, 0, 0.6, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 1};
    ExpectMatrixNear(m, selfExpected);
}

TEST(Matrix4Test, SetRotationIsRightHanded) {
    struct Case {
        const char* name;
        // x, y, z of the axis, then the angle in radians.
        double axis[4];
        double in[3], out[3];
    };
    // The diagonal case turns x into y, y into z and z into x. The zero axis must still write an
    // identity block, as the matrix starts out all zero.
    const Case cases[] = {
        {"about z", {0, 0, 1, kPi / 2}, {1, 0, 0}, {0, 1, 0}},
        {"about x", {1, 0, 0, kPi / 2}, {0, 1, 0}, {0, 0, 1}},
        {"about y", {0, 1, 0, kPi / 2}, {0, 0, 1}, {1, 0, 0}},
        {"axis not unit length", {0, 0, 5, kPi / 2}, {1, 0, 0}, {0, 1, 0}},
        {"negative angle", {0, 0, 1, -kPi / 2}, {1, 0, 0}, {0, -1, 0}},
        {"about the diagonal by 120 degrees", {1, 1, 1, 2 * kPi / 3}, {1, 0, 0}, {0, 1, 0}},
        {"zero axis: no turn", {0, 0, 0, 1.0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        m.SetZero();
        m.m[7] = 4;  // translation survives
        m.m[15] = 1;
        m.SetRotation(c.axis);
        // With a fourth component of 0 the translation in m[7] does not reach out[1].
        const double in[4] = {c.in[0], c.in[1], c.in[2], 0};
        double out[4];
        m.Transform(in, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-12);
        EXPECT_EQ(m.m[7], 4);

        // The copy already holds the turn, so an overload that compounded rotations instead of
        // overwriting them would differ here.
        Matrix4 fourValues = m;
        fourValues.SetRotation(c.axis[0], c.axis[1], c.axis[2], c.axis[3]);
        ExpectMatrixNear(fourValues, m.m, 0);
    }
}

TEST(Matrix4Test, ReplaceRotationKeepsScaleAndTranslation) {
    Matrix4 m;
    m.SetIdentity();
    m.ScaleRotation(2);
    m.m[3] = 1;
    m.m[7] = 2;
    m.m[11] = 3;
    const double quarterAboutZ[4] = {0, 0, 1, kPi / 2};
    m.ReplaceRotation(quarterAboutZ);

    EXPECT_DOUBLE_EQ(m.NormalizeRotation(nullptr, nullptr), 2);
    const double p[4] = {1, 0, 0, 1};
    double out[4];
    m.Transform(p, out);
    // The quarter turn at scale 2 takes (1, 0, 0) to (0, 2, 0); adding the translation (1, 2, 3)
    // gives (1, 4, 3).
    EXPECT_NEAR(out[0], 1, 1e-12);
    EXPECT_NEAR(out[1], 4, 1e-12);
    EXPECT_NEAR(out[2], 3, 1e-12);
    EXPECT_EQ(out[3], 1);

    // On an identity it is a plain rotation (the fold transforms use it so).
    Matrix4 r;
    r.SetIdentity();
    r.ReplaceRotation(quarterAboutZ);
    Matrix4 plain;
    plain.SetIdentity();
    plain.SetRotation(quarterAboutZ);
    ExpectMatrixNear(r, plain.m, 1e-15);
}

}  // namespace
