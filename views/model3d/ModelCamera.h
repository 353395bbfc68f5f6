#pragma once
// The 3D view's camera and its navigation, apart from any window: the
// projection (everything, camera included, in the projection matrix; the
// model-view stays identity), turning, panning and zooming by mouse, wheel
// and keys, and the animated turn towards a face. The view forwards its
// events here and redraws when an operation returns true.
#include <memory>

#include "views/gl/GlMatrix.h"
#include "views/gl/Trackball.h"
#include "views/gl/ViewTransform.h"

class Model3D;

// The mouse buttons and keys held during an event.
struct CameraInput {
    int x = 0, y = 0;
    bool left = false, right = false, middle = false;
    bool shift = false, ctrl = false;
    bool keyX = false, keyY = false;  // the X and Y keys lock the turn to one angle
};

enum class CameraKey { Left, Right, Up, Down, Other };

class ModelCamera {
  public:
    // Camera scale: sets the near plane and the fixed eye distance.
    double k = 1.5;
    double distance = 0;  // d: towards the viewer, clamped at -30 outwards
    double angleX = 30, angleY = -30;  // degrees
    double panX = 0, panY = 0;
    double centre[3] = {};  // rotation centre, model coordinates
    double rotationSpeed = 0.7;  // degrees per pixel
    int width = 0, height = 0;
    int lastX = 0, lastY = 0;
    bool buttonDown = false;
    int downX = 0, downY = 0;
    std::unique_ptr<Trackball> trackball = std::make_unique<Trackball>();

    // The matrices as loaded into OpenGL (column order) and the viewport.
    double projection[16] = {};
    double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 0, 0};

    ModelCamera();
    ModelCamera(const ModelCamera&) = delete;
    ModelCamera& operator=(const ModelCamera&) = delete;

    // The view's model (null: none). Only its size and centre are read.
    void SetModel(const Model3D* model) { model_ = model; }
    const Model3D* model() const { return model_; }

    // A new size of the window; false when w or h is 0 or nothing changed.
    bool Resize(int w, int h);
    // Recomputes the matrices and the trackball radius.
    void SetupProjection();
    // New trackball, distance 0, angles 30 and -30, no pan; the rotation
    // centre becomes the model's centre when there is a model.
    void ResetCamera();
    // Moves the rotation centre by as much as the model's centre moved since
    // the camera last looked (a mirror, a turn, an undo), so that it stays on
    // the model; a centre the user picked keeps its place relative to the
    // model. True when it moved (the projection is then out of date).
    bool FollowModelCentre();
    // A snapshot of the current matrices for picking.
    GLViewTransform Snapshot() const;

    // Navigation. Each returns true when the camera changed (the projection
    // is then already recomputed and the view redraws).
    void RButtonDown(int x, int y);
    void RButtonUp();
    bool MouseMove(const CameraInput& in);
    bool Wheel(int delta, bool invert);
    bool KeyDown(CameraKey key);

    // The animated turn towards the angles (degrees): false (ignored) while
    // one runs. The period of the ticks by the speed index: 25, 60, 110, or
    // 75 ms for any other index.
    bool StartRotateTo(double ax, double ay);
    static int AnimationPeriodMs(int speedIndex);
    bool Animating() const { return animationStep_ != 0; }
    // One tick: moves a tenth of the way and recomputes the projection.
    // Returns false after the last (tenth) tick, when the timer must stop.
    bool AnimationTick();
    static constexpr int kAnimationTicks = 10;

  private:
    const Model3D* model_ = nullptr;
    // The model's centre the rotation centre was last placed against.
    double followed_[3] = {};
    int animationStep_ = 0;  // non-zero while a turn runs
    int tickCount_ = 0;
    double stepX_ = 0, stepY_ = 0;
    double targetX_ = 0, targetY_ = 0;
};
