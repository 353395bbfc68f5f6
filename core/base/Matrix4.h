#pragma once
// 4 x 4 matrices. Matrix4: doubles, row-major, element (r, c) at 4r + c, the
// translation in the last column; points are column vectors (M x p).
// Matrix4f: the same layout in floats (COLLADA node transforms).

struct Matrix4 {
    double m[16] = {};

    void SetZero();
    void SetIdentity();
    void Set(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
             double m13, double m20, double m21, double m22, double m23, double m30, double m31,
             double m32, double m33);
    // out = M x in (four doubles each); in and out may be the same array.
    void Transform(const double in[4], double out[4]) const;
    // this = A B. Safe when this is A or B.
    void Multiply(const Matrix4& a, const Matrix4& b);
    void ScaleRotation(double s);
    void GetRotation(double out[9]) const;
    void CopyRotation(const Matrix4& other);
    // Returns the scale, sqrt(sum of squares of the 3 x 3 block / 3); fills the
    // outputs that are given (either may be null) with the block whose columns
    // are unit length (a zero column stays zero). outMatrix may be this matrix;
    // its translation and bottom row are left alone.
    double NormalizeRotation(double* out9, Matrix4* outMatrix);
    // Rotation about the axis (need not be unit length) into the 3 x 3 block,
    // right-handed; a zero axis gives the identity block.
    void SetRotation(double ax, double ay, double az, double angle);
    void SetRotation(const double axisAngle[4]);  // x, y, z, angle
    // Sets the rotation while keeping the current scale and translation.
    void ReplaceRotation(const double axisAngle[4]);
};

struct Matrix4f {
    float m[16] = {};
    void SetZero();
    void SetIdentity();
};
