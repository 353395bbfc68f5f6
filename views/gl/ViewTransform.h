#pragma once
// A view's projection snapshot for picking: the model-view and projection
// matrices (column order, as OpenGL holds them) and the viewport. The views
// compute their matrices on the CPU and load them into OpenGL, so a capture
// copies the view's own matrices and every projection here is a pure function.

struct ProjectedPoint {
    double x = 0, y = 0;  // window pixels, origin top left (as mouse points)
    double depth = 0;     // 0 near .. 1 far
};

// out[i] = sum_j m[4j + i] * v[j] (a column-order matrix times a column vector).
void MulMat4Vec4ColumnMajor(double out[4], const double m[16], const double v[4]);

class GLViewTransform {
  public:
    double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 1, 1};

    // Where Capture reads from: the view's current matrices and viewport.
    void Attach(const double* modelviewSource, const double* projectionSource,
                const int* viewportSource);
    // Copies the attached matrices and viewport (nothing when not attached).
    void Capture();
    // Sets the snapshot directly.
    void Set(const double mv[16], const double proj[16], const int vp[4]);

    // Window coordinates and depth of a model point. False (out unchanged)
    // when the point lies on or behind the eye plane (clip w <= 1e-12): such
    // a point has no place in the window and would give mirrored hits.
    bool ProjectPoint(ProjectedPoint& out, double x, double y, double z, bool recapture = false);
    ProjectedPoint Project(double x, double y, double z, bool recapture = false);

    // Whether the pointer lies in the projected triangle (edges count as
    // inside, either winding). On a hit depth gets the mean window depth of
    // the corners; on a miss it is left alone. A triangle with a corner
    // behind the eye is missed, and so is one whose three corners project to
    // a single point (it would otherwise take every pointer position).
    bool HitTriangle(double px, double py, const double a[3], const double b[3],
                     const double c[3], double* depth = nullptr, bool recapture = false);
    bool HitTriangle2D(double px, double py, const double a[2], const double b[2],
                       const double c[2], bool recapture = false);
    // Whether the pointer lies in the projected rectangle (z = 0), borders
    // included, whichever corner comes first.
    bool HitRect2D(double px, double py, double x0, double y0, double x1, double y1,
                   bool recapture = false);

  private:
    const double* mvSource_ = nullptr;
    const double* projSource_ = nullptr;
    const int* vpSource_ = nullptr;
};
