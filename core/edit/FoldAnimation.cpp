#include "core/edit/FoldAnimation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/base/Matrix4.h"
#include "core/model/Model.h"
#include "core/base/UiHooks.h"

namespace {

// Two unit vectors closer than this need no turn; this far apart or more they
// need a half turn.
constexpr double kSameDirection = 0.0001;
constexpr double kOppositeDirection = 1.9999;

Matrix4 Translation(double x, double y, double z) {
    Matrix4 t;
    t.SetIdentity();
    t.m[3] = x;
    t.m[7] = y;
    t.m[11] = z;
    return t;
}

// Rotation about an axis through the origin (need not be unit length).
Matrix4 Rotation(double ax, double ay, double az, double angle) {
    Matrix4 r;
    r.SetIdentity();
    const double axisAngle[4] = {ax, ay, az, angle};
    r.ReplaceRotation(axisAngle);
    return r;
}

// T(p) x R x T(-p): the turn R about the point p.
Matrix4 About(const double p[3], const Matrix4& r) {
    Matrix4 m;
    m.Multiply(Translation(p[0], p[1], p[2]), r);
    m.Multiply(m, Translation(-p[0], -p[1], -p[2]));
    return m;
}

double Length3(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The child's transform across the side of the parent's corner c: the
// parent's, then the turn about that side by h times the angle that lays the
// two faces flat.
Matrix4 HingeTransform(const Matrix4& parent, const ModelHalfEdge* c, double h) {
    const ModelEdge* edge = c->edge;
    if (!edge || !c->next || !c->vertex || !c->next->vertex) return parent;
    double angle = (edge->mountain ? 180 - edge->foldAngle : edge->foldAngle - 180) * h;
    // No turn keeps the parent's transform exactly, so that every face is at
    // rest in the model at the end of the animation.
    if (!std::isfinite(angle) || angle == 0) return parent;
    const double* p = c->vertex->pos;
    const double* q = c->next->vertex->pos;
    double axis[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double len = Length3(axis);
    if (len == 0) return parent;
    for (double& v : axis) v /= len;
    Matrix4 m;
    m.Multiply(parent, About(p, Rotation(axis[0], axis[1], axis[2], -angle * kPi / 180)));
    return m;
}

// Visits the child unless it is visited already; true when it was visited now.
bool Fold(ModelFace* parent, ModelFace* child, const ModelHalfEdge* hinge, double h) {
    if (child->visited) return false;
    child->visited = 1;
    child->MutableFoldTransform() = HingeTransform(parent->FoldTransform(), hinge, h);
    return true;
}

}  // namespace

void FoldChildFace(ModelFace* parent, ModelFace* child, ModelHalfEdge* hinge, double h) {
    if (!parent || !child || !hinge) return;
    if (!Fold(parent, child, hinge, h)) return;
    // Depth first in corner order, as a recursion over the faces would go; a
    // face is only entered when it is not visited at the moment its corner is
    // reached.
    struct Frame {
        ModelFace* face;
        size_t next;
    };
    std::vector<Frame> stack{{child, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.face->corners.size()) {
            stack.pop_back();
            continue;
        }
        ModelFace* face = top.face;
        ModelHalfEdge* c = face->corners[top.next++].get();
        ModelHalfEdge* j = c->joinedTwin;
        if (!j || !j->face || j->face->visited) continue;
        if (Fold(face, j->face, c, h)) stack.push_back({j->face, 0});
    }
}

void PlaceRootFace(ModelFace* root, double p) {
    if (!root) return;
    root->MutableFoldTransform().SetIdentity();
    const TKpart* part = root->part;
    if (p == 0 || !part || root->corners.size() < 2) return;
    const ModelHalfEdge* c0 = root->corners[0].get();
    const ModelHalfEdge* c1 = root->corners[1].get();
    if (!c0->vertex || !c1->vertex) return;
    const double* P0 = c0->vertex->pos;
    const double* P1 = c1->vertex->pos;

    // Development points, y turned upwards.
    const double q0x = c0->pos2d[0] + part->bounds.x, q0y = -(c0->pos2d[1] + part->bounds.y);
    const double q1x = c1->pos2d[0] + part->bounds.x, q1y = -(c1->pos2d[1] + part->bounds.y);
    const double side[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
    const double dq = std::hypot(q1x - q0x, q1y - q0y);
    double s = Length3(side) / dq;
    if (!std::isfinite(s)) s = 1.0;

    // The development lies in the plane z = model centre z, its extent's
    // centre on the model's centre.
    double centre[3] = {0, 0, 0};
    if (root->object && root->object->model) std::copy_n(root->object->model->center, 3, centre);
    DevRect ext = part->bounds;
    if (part->figure) ext = part->figure->extent;
    const double cx = ext.x + ext.w / 2;
    const double cy = -(ext.y + ext.h / 2);
    const double target[3] = {centre[0] + (q0x - cx) * s, centre[1] + (q0y - cy) * s, centre[2]};

    // Turn 1: the face's normal onto +z.
    double n[3] = {root->normal[0], root->normal[1], root->normal[2]};
    const double nlen = Length3(n);
    double axis1[3] = {1, 0, 0};
    double angle1 = 0;
    if (nlen > 0) {
        for (double& v : n) v /= nlen;
        const double diff = std::sqrt(n[0] * n[0] + n[1] * n[1] + (n[2] - 1) * (n[2] - 1));
        if (diff >= kOppositeDirection) {
            angle1 = kPi;  // about the x axis
        } else if (diff >= kSameDirection) {
            // n x (0, 0, 1)
            axis1[0] = n[1];
            axis1[1] = -n[0];
            axis1[2] = 0;
            angle1 = std::atan2(std::hypot(n[0], n[1]), n[2]);
        }
    }

    // Turn 2, about z: the first side, as turn 1 leaves it, onto the
    // direction of the development's first side.
    double angle2 = 0;
    {
        double d[4] = {side[0], side[1], side[2], 0};
        if (angle1 != 0) Rotation(axis1[0], axis1[1], axis1[2], angle1).Transform(d, d);
        const double dlen = std::hypot(d[0], d[1]);
        if (dlen > 0 && dq > 0) {
            const double dx = d[0] / dlen, dy = d[1] / dlen;
            const double qx = (q1x - q0x) / dq, qy = (q1y - q0y) / dq;
            const double diff = std::hypot(dx - qx, dy - qy);
            if (diff >= kOppositeDirection) {
                angle2 = kPi;
            } else if (diff >= kSameDirection) {
                const double cross = dx * qy - dy * qx;
                angle2 = std::atan2(std::abs(cross), dx * qx + dy * qy);
                if (cross < 0) angle2 = -angle2;
            }
        }
    }

    // Each piece in proportion to p: the two turns about P0, then the shift
    // that brings P0 to its target.
    Matrix4 turn;
    turn.Multiply(Rotation(0, 0, 1, angle2 * p),
                  Rotation(axis1[0], axis1[1], axis1[2], angle1 * p));
    const double moved[3] = {P0[0] + (target[0] - P0[0]) * p, P0[1] + (target[1] - P0[1]) * p,
                             P0[2] + (target[2] - P0[2]) * p};
    Matrix4 m;
    m.Multiply(Translation(moved[0], moved[1], moved[2]), turn);
    m.Multiply(m, Translation(-P0[0], -P0[1], -P0[2]));
    root->MutableFoldTransform() = m;
}

void ComputeFoldTransforms(PMdoc& doc, double f) {
    if (!doc.development) return;
    const double t = 1 - f;
    const double place = t < 0.5 ? 2 * t : 1.0;
    const double hinge = t >= 0.5 ? 2 * (t - 0.5) : 0;
    for (const auto& part : doc.development->parts) {
        for (ModelFace* face : part->faces) {
            if (!face) continue;
            face->visited = 0;
            face->MutableFoldTransform().SetIdentity();
        }
        ModelFace* root = FindPartCentreFace(*part);
        if (!root) continue;
        root->visited = 1;
        PlaceRootFace(root, place);
        for (const auto& c : root->corners) {
            ModelHalfEdge* j = c->joinedTwin;
            if (j && j->face && !j->face->visited) FoldChildFace(root, j->face, c.get(), hinge);
        }
    }
}

double FoldStepForSpeed(int speedIndex) {
    static constexpr double kSteps[3] = {0.005, 0.01, 0.05};
    return kSteps[std::clamp(speedIndex, 0, kFoldSpeedMax)];
}

void FoldAnimationController::ClearPauses() {
    pausedAt0 = pausedAt1 = pausedAtHalf = false;
}

void FoldAnimationController::OnInitDialog() {
    position = 1;
    direction = +1;
}

void FoldAnimationController::StartAnimation(PMdoc& doc) {
    doc.animating = 1;
    doc.foldFraction = 0;
    ClearPauses();
    pauseCountdown = 0;
    speedIndex = 1;
    position = 0;
    doc.foldStep = 0.01;
}

void FoldAnimationController::OnPlay() {
    ClearPauses();
    pauseCountdown = 0;
    timerRunning = true;
}

void FoldAnimationController::OnStop() {
    timerRunning = false;
}

void FoldAnimationController::OnTimer(PMdoc& doc) {
    if (AnyPause()) {
        --pauseCountdown;
        if (pauseCountdown > 0) return;
        ClearPauses();
    }
    double& f = doc.foldFraction;
    f = f + direction * doc.foldStep;
    if (f > 1) {
        f = 1;
        direction = -1;
        pausedAt1 = true;
        pauseCountdown = kFoldPauseTicks;
        halfPauseDone = false;
    }
    if (!halfPauseDone && ((direction == +1 && f > 0.5) || (direction == -1 && f < 0.5))) {
        f = 0.5;
        pausedAtHalf = true;
        pauseCountdown = kFoldPauseTicks;
        halfPauseDone = true;
    }
    if (f < 0) {
        f = 0;
        direction = +1;
        pausedAt0 = true;
        pauseCountdown = kFoldPauseTicks;
        halfPauseDone = false;
    }
    uiHooks().UpdateAllViews(kHintRedraw);
    // The fraction stays within 0 .. 1 here; the clamp only keeps the
    // conversion defined for a fraction set from elsewhere.
    const double pos = std::trunc(f * 100);
    position = pos > 0 ? (pos < kFoldPositionMax ? static_cast<int>(pos) : kFoldPositionMax) : 0;
}

void FoldAnimationController::OnPositionSlider(PMdoc& doc, const FoldSliderValues& sliders) {
    if (!doc.animating) return;
    speedIndex = sliders.speedIndex;
    position = sliders.position;
    doc.foldFraction = position * 0.01;
    uiHooks().UpdateAllViews(kHintRedraw);
}

void FoldAnimationController::OnSpeedSlider(PMdoc& doc, const FoldSliderValues& sliders) {
    if (!doc.animating) return;
    speedIndex = sliders.speedIndex;
    position = sliders.position;
    doc.foldStep = FoldStepForSpeed(speedIndex);
}

void FoldAnimationController::OnOK(PMdoc& doc) {
    StopAnimation(doc);
    uiHooks().UpdateAllViews(kHintRedraw);
}

void FoldAnimationController::StopAnimation(PMdoc& doc) {
    doc.animating = 0;
    timerRunning = false;
}

bool CanReuseTextsOnUnfoldUndo(const PMdoc& doc) {
    return doc.development && !doc.development->texts.empty();
}
