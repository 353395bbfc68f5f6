/*
 * Keeps the camera as two angles, a pan, a distance and a rotation centre, and rebuilds the whole
 * projection from them after a change. Input handlers alter these values and then call
 * SetupProjection, so the matrices carry no rounding over from one move to the next. The trackball
 * is told of the press and release and gets its radius here, but the matrices take nothing from
 * it.
 */
#include "views/model3d/ModelCamera.h"

#include <cmath>
#include <cstring>

#include "core/model/Model.h"

namespace {
// Translate arguments go through single precision, as glTranslatef takes them.
double F(double v) { return static_cast<double>(static_cast<float>(v)); }
}  // namespace

ModelCamera::ModelCamera() {
    MatIdentity(projection);
    ResetCamera();
}

bool ModelCamera::Resize(int w, int h) {
    if (w == 0 || h == 0 || (w == width && h == height)) return false;
    width = w;
    height = h;
    SetupProjection();
    return true;
}

void ModelCamera::SetupProjection() {
    viewport[0] = 0, viewport[1] = 0, viewport[2] = width, viewport[3] = height;
    MatIdentity(modelview);
    MatIdentity(projection);
    // Before the first Resize the size is 0; taking 1 instead keeps h / w defined.
    const double w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    const double nearPlane = k * 0.1;
    // With k = 1.5 the near plane is at 0.15 and the eye 30 times as far, at 4.5. There half the
    // visible width is 0.05 * 4.5 / 0.15 = 1.5, which leaves a margin round a model scaled to size
    // 2.
    MatFrustum(projection, -0.05, 0.05, -0.05 * h / w, 0.05 * h / w, nearPlane, 2000.0);
    MatTranslate(projection, 0, 0, F(-30 * nearPlane));
    MatTranslate(projection, F(panX), F(panY), 0);
    MatTranslate(projection, 0, 0, F(distance));
    MatRotate(projection, angleX, 1, 0, 0);
    MatRotate(projection, angleY, 0, 1, 0);
    if (model_) {
        // A model of no extent is shown unscaled rather than divided by zero.
        const double s = model_->size > 0 ? 2.0 / model_->size : 1.0;
        MatScale(projection, s);
        MatTranslate(projection, F(-centre[0]), F(-centre[1]), F(-centre[2]));
    }
    // Half the window's diagonal, so that the corners fall on the sphere's rim: 800 x 600 gives
    // 500.
    trackball->radius = static_cast<float>(std::sqrt(0.25 * width * width + (height * height) / 4));
}

void ModelCamera::ResetCamera() {
    // The new trackball has radius 1 and the matrices are still the old ones until SetupProjection
    // runs.
    trackball = std::make_unique<Trackball>();
    distance = 0;
    angleX = 30;
    angleY = -30;
    panX = panY = 0;
    if (model_) {
        std::memcpy(centre, model_->center, sizeof centre);
        std::memcpy(followed_, model_->center, sizeof followed_);
    }
}

bool ModelCamera::FollowModelCentre() {
    if (!model_) return false;
    const double* now = model_->center;
    auto finite = [](const double* v) {
        return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
    };
    // A model without a measurable centre gives nothing to follow.
    if (!finite(now)) return false;
    bool moved = false;
    // Without a finite earlier centre there is no shift to measure, so the present one just
    // becomes the reference. Otherwise a reference of 10, a rotation centre of 12 and a new model
    // centre of 15 give 17.
    if (finite(followed_)) {
        for (int k = 0; k < 3; ++k) {
            if (now[k] == followed_[k]) continue;
            // The offset first: a centre on the model's stays on it exactly.
            centre[k] = now[k] + (centre[k] - followed_[k]);
            moved = true;
        }
    }
    std::memcpy(followed_, now, sizeof followed_);
    return moved;
}

GLViewTransform ModelCamera::Snapshot() const {
    GLViewTransform t;
    t.Set(modelview, projection, viewport);
    return t;
}

void ModelCamera::RButtonDown(int x, int y) {
    buttonDown = true;
    downX = x, downY = y;
    // The first move's difference is then counted from the press.
    lastX = x, lastY = y;
    trackball->BeginDrag(static_cast<float>(x), static_cast<float>(y), width * 0.5f,
                         height * 0.5f);
}

void ModelCamera::RButtonUp() {
    buttonDown = false;
    trackball->EndDrag();
}

bool ModelCamera::MouseMove(const CameraInput& in) {
    if (!model_) return false;
    bool changed = false;
    const int dx = in.x - lastX, dy = in.y - lastY;
    // Panning is tested first, then zooming, so extra buttons or keys take precedence over the
    // plain turn. The turn also needs a press that RButtonDown has seen.
    if (in.middle || (in.right && in.ctrl) || (in.right && in.left)) {
        panX += 0.002 * dx;
        panY += 0.002 * (lastY - in.y);
        changed = true;
    } else if (in.right && in.shift) {
        distance += (dy + dx) / 100.0;
        if (distance < -30.0) distance = -30.0;
        changed = true;
    } else if (in.right && buttonDown) {
        // X held leaves angleY alone to change, Y held angleX; with both held, X wins.
        if (!in.keyY || in.keyX) angleY += rotationSpeed * dx;
        if (!in.keyX) angleX += rotationSpeed * dy;
        changed = true;
    }
    // Updated also when nothing changed, so that a later drag does not start with a jump.
    lastX = in.x, lastY = in.y;
    if (changed) SetupProjection();
    return changed;
}

bool ModelCamera::Wheel(int delta, bool invert) {
    // A delta of 120 changes the distance by 0.16.
    distance += (invert ? delta : -delta) / 750.0;
    if (distance < -30.0) distance = -30.0;
    SetupProjection();
    return true;
}

bool ModelCamera::KeyDown(CameraKey key) {
    switch (key) {
        case CameraKey::Left: angleY -= 5; break;
        case CameraKey::Right: angleY += 5; break;
        case CameraKey::Up: angleX -= 5; break;
        case CameraKey::Down: angleX += 5; break;
        default: return false;
    }
    SetupProjection();
    return true;
}

int ModelCamera::AnimationPeriodMs(int speedIndex) {
    switch (speedIndex) {
        case 0: return 25;
        case 1: return 60;
        case 2: return 110;
        default: return 75;
    }
}

bool ModelCamera::StartRotateTo(double ax, double ay) {
    if (animationStep_ != 0) return false;
    // Angles are not wrapped: going from 30 to 390 makes a full turn, 36 degrees a tick.
    stepX_ = (ax - angleX) / kAnimationTicks;
    stepY_ = (ay - angleY) / kAnimationTicks;
    targetX_ = ax;
    targetY_ = ay;
    animationStep_ = 1;  // running; the ticks count from here
    tickCount_ = 0;
    return true;
}

bool ModelCamera::AnimationTick() {
    if (animationStep_ == 0) return false;
    ++tickCount_;
    angleX += stepX_;
    angleY += stepY_;
    const bool last = tickCount_ >= kAnimationTicks;
    // Landing on the stored target also overrides any turn by mouse or keys made meanwhile.
    if (last) {
        // The sum of ten tenths can miss the target by rounding.
        angleX = targetX_;
        angleY = targetY_;
        animationStep_ = 0;
    }
    SetupProjection();
    // The last tick returns false although the projection has changed, so the view must redraw
    // then too.
    return !last;
}
