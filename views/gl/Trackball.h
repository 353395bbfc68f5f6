#pragma once
// Arcball maths of the 3D view's right-button drag. The view turns the model
// by its two angles; the trackball only follows the drag.
#include "core/base/Matrix4.h"

void QuatMultiply(float out[4], const float a[4], const float b[4]);
// The rotation of the quaternion (x, y, z, w) into m's 3 x 3 block.
void SetRotationXYZW(Matrix4f& m, float x, float y, float z, float w);
void SetRotation(Matrix4f& m, const float q[4]);

class Trackball {
  public:
    float radius = 1.0f;
    float current[4] = {0, 0, 0, 1};
    float dragStart[4] = {0, 0, 0, 1};
    float drag[4] = {0, 0, 0, 1};
    float from[4] = {};
    float to[4] = {};
    float arcStart[3] = {};
    float arcEnd[3] = {};
    Matrix4f currentMatrix;
    Matrix4f startMatrix;

    Trackball();
    // The window point on the unit sphere about the centre.
    void MapToSphere(float out[4], float x, float y, float cx, float cy) const;
    void QuatFromBallPoints();
    void QuatToBallPoints();
    void BeginDrag(float x, float y, float cx, float cy);
    void Drag(float x, float y, float cx, float cy);
    void EndDrag();
};
