/*
 * Turns Qt's events into calls on a camera, an edit host and a renderer, and turns their answers
 * into repaints. Handlers that use the camera first point it at the current document's model, and
 * read settings afresh, so neither is stale after a document or tool change. Pointer positions are
 * scaled to device pixels on the way in. A change of the model must also invalidate the renderer,
 * because painting replays a recording; update() alone would show the old shape. Changes made
 * elsewhere arrive as hints through OnUpdate.
 */
#include "views/model3d/ModelView.h"

#include <GL/gl.h>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "views/gl/DisplayColors.h"
#include "views/gl/QtGlTextures.h"

CModelviewerView::CModelviewerView(QWidget* parent) : QOpenGLWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and the hover branch of
    // mouseMoveEvent would never run.
    setMouseTracking(true);
    viewsgl::AdoptTextureHost(this);
    ResetCamera();
}

CModelviewerView::~CModelviewerView() {
    viewsgl::LeaveTextureHost(this);
    // The renderer's lists and buffers can only be freed with the context current, and there is a
    // context only once initializeGL has run. It must happen here, since the base class destroys
    // the context after this body.
    if (glReady_) {
        makeCurrent();
        renderer_.Release();
        doneCurrent();
    }
}

PMdoc* CModelviewerView::Document() const { return CurrentDocument(); }

// The camera keeps a plain pointer to the model, and the current document can change between two
// events, so the pointer is set again before each use. With no document it becomes null.
void CModelviewerView::SyncModel() {
    PMdoc* doc = Document();
    camera_.SetModel(doc ? doc->model.get() : nullptr);
}

// Built from CurrentSettings rather than from the display switches directly, so the tool and mode
// the shell's hook fills in are the ones the edit host sees.
ModelEditState CModelviewerView::EditState() const {
    const ModelRenderSettings s = CurrentSettings();
    ModelEditState e;
    e.mode = s.editMode;
    e.shape = s.shapeSubMode;
    e.devTool = s.devTool;
    e.edgeSelectionMethod = s.edgeSelectionMethod;
    e.symmetric = s.symmetricSelection;
    e.partsSeparateIndex = s.partsSeparateIndex;
    e.previousMode = s.switches.PreviousModelEditMode;
    return e;
}

ModelRenderSettings CModelviewerView::CurrentSettings() const {
    ModelRenderSettings s;
    s.switches = displayState();
    s.lighting = s.switches.ModelLightingOn;
    s.faceColorMode = s.switches.FaceColorMode;
    s.edgeSelectionMethod = s.switches.EdgeSelectionMethod;
    s.partsSeparateIndex = options().iPartsSeparateIndex;
    // The hook runs last, so whatever it sets wins over the values read above.
    if (settingsSource_) settingsSource_(s);
    return s;
}

void CModelviewerView::SetupProjection() {
    SyncModel();
    camera_.SetupProjection();
}

void CModelviewerView::ResetCamera() {
    SyncModel();
    camera_.ResetCamera();
}

void CModelviewerView::initializeGL() {
    // Set before ReloadTextures, which returns early while this is false. That call also makes the
    // textures of a document that was loaded before the context existed.
    glReady_ = true;
    renderer_.InitGLState();
    ReloadTextures();
}

void CModelviewerView::resizeGL(int w, int h) {
    // The viewport is in device pixels; the pointer maths use the same.
    const qreal r = devicePixelRatioF();
    SyncModel();
    // At a ratio of 1.5 a widget of 800 by 600 gives a viewport of 1200 by 900.
    camera_.Resize(static_cast<int>(w * r), static_cast<int>(h * r));
}

void CModelviewerView::paintGL() {
    SyncModel();
    const ModelRenderSettings s = CurrentSettings();
    renderer_.RenderScene(Document(), s, edit_.picks(), camera_, highlightedMaterial);
}

void CModelviewerView::ReloadTextures() {
    PMdoc* doc = Document();
    if (!doc || !doc->model || !glReady_) return;
    makeCurrent();
    for (auto& m : doc->model->materials) {
        // A name of -1 means no texture yet; materials that already have one are left alone, so
        // repeated calls are cheap.
        if (m && m->sourceImage && m->textureName == -1) m->CreateGLTexture();
    }
    doneCurrent();
}

void CModelviewerView::OnUpdate(int hint) {
    // The development view's overlay and moved parts show nothing here.
    if (hint == kHintOverlay || hint == kHintTransform) return;
    // The recording is dropped and the edit host learns the current mode before it handles the
    // hint, so it reacts under the tool that is now active.
    renderer_.Invalidate();
    edit_.FollowState(EditState());
    edit_.OnHint(hint);
    // Whatever moved the model (a mirror, a turn, undo or redo), the camera
    // keeps turning about the same place on it.
    SyncModel();
    // The projection is set again only when the camera reports that it had to follow the centre;
    // some hints below set it in any case.
    if (camera_.FollowModelCentre()) camera_.SetupProjection();
    switch (hint) {
        case kHintModelMirrored:
            SetupProjection();
            break;
        case kHintModelPositionReset:
        case kHintAxesChanged:
            ResetCamera();
            SetupProjection();
            break;
        case kHintUnfolded:
        case kHintUndoRedo:
        case kHintObjectDeleted:
            SetupProjection();
            break;
        case kHintAxesChanged2:
            ResetCamera();
            // Comes after the reset, so that the reset cannot replace this angle, and before the
            // projection is set.
            camera_.angleX = -30;
            SetupProjection();
            break;
        case kHintEditModeChanged:
            break;
        case kHintTextureFilterChanged: {
            PMdoc* doc = Document();
            if (glReady_ && doc && doc->model) {
                makeCurrent();
                for (auto& m : doc->model->materials) {
                    // Unlike ReloadTextures this does not test for -1: the filter belongs to the
                    // texture, so existing ones have to be made again too.
                    if (m && m->sourceImage) m->CreateGLTexture();
                }
                doneCurrent();
            }
            update();
            // The hint sent on is a different one, so it cannot lead back into this case. The
            // return skips the update() at the end, already done above.
            if (updateAllViews_) updateAllViews_(kHintRedraw);
            return;
        }
        case kHintFileLoaded: {
            PMdoc* doc = Document();
            // Faces without a material take display colour 0.
            if (doc && doc->model) SetDisplayColor(0, displayColorTable().entries[0], doc->model.get());
            ReloadTextures();
            ResetCamera();
            SetupProjection();
            // A drag begun before the load must not go on turning the new model.
            camera_.buttonDown = false;
            break;
        }
        default:
            break;
    }
    update();
}

void CModelviewerView::StartRotateTo(double ax, double ay) {
    SyncModel();
    // A refused start must not reach startTimer: the new id would overwrite the running timer's,
    // which could then never be killed.
    if (!camera_.StartRotateTo(ax, ay)) return;
    animationTimer_ = startTimer(ModelCamera::AnimationPeriodMs(CurrentSettings().animationSpeedIndex));
}

void CModelviewerView::timerEvent(QTimerEvent* e) {
    if (e->timerId() != animationTimer_) return;
    SyncModel();
    // False means the turn has ended. The update below still runs, so the last step is shown.
    if (!camera_.AnimationTick()) {
        killTimer(animationTimer_);
        animationTimer_ = 0;
    }
    update();
}

CameraInput CModelviewerView::InputFrom(const QPointF& p, Qt::MouseButtons buttons,
                                        Qt::KeyboardModifiers mods) const {
    const qreal r = devicePixelRatioF();
    CameraInput in;
    // Whole device pixels: at a ratio of 1.25 a position of 10.5 becomes 13.125 and is cut to 13,
    // while PointerFrom keeps the fraction for picking.
    in.x = static_cast<int>(p.x() * r);
    in.y = static_cast<int>(p.y() * r);
    in.left = buttons & Qt::LeftButton;
    in.right = buttons & Qt::RightButton;
    in.middle = buttons & Qt::MiddleButton;
    in.shift = mods & Qt::ShiftModifier;
    in.ctrl = mods & Qt::ControlModifier;
    in.keyX = keyX_;
    in.keyY = keyY_;
    return in;
}

ModelPointer CModelviewerView::PointerFrom(const QMouseEvent* e) const {
    // Device pixels, as the camera's viewport and snapshot.
    const qreal r = devicePixelRatioF();
    ModelPointer p;
    p.x = e->position().x() * r;
    p.y = e->position().y() * r;
    p.ctrl = e->modifiers() & Qt::ControlModifier;
    p.shift = e->modifiers() & Qt::ShiftModifier;
    return p;
}

// Carries out what the edit host decided. The host itself touches neither the camera's centre nor
// the widget, so both are changed here.
void CModelviewerView::Apply(const ModelEditResult& r) {
    if (r.modified) {
        // The compiled model shows the marks and the mesh as they were.
        renderer_.Invalidate();
        if (setModified_) setModified_();
    }
    if (r.leaveRotationCentre) {
        // Leaving without a pick keeps the old centre. The projection is set after the centre and
        // the mode have changed, so it uses the new centre.
        if (r.centrePicked)
            for (int k = 0; k < 3; ++k) camera_.centre[k] = r.centre[k];
        if (setEditMode_) setEditMode_(EditState().previousMode);
        SetupProjection();
    }
    if (r.redraw || r.leaveRotationCentre) update();
}

void CModelviewerView::mousePressEvent(QMouseEvent* e) {
    // Takes the keyboard as well, so that X and Y held during a drag are seen by this view.
    setFocus();
    SyncModel();
    if (e->button() == Qt::RightButton) {
        const CameraInput in = InputFrom(e->position(), e->buttons(), e->modifiers());
        camera_.RButtonDown(in.x, in.y);
    } else if (e->button() == Qt::LeftButton) {
        // The snapshot is taken afresh for every pick: the camera may have
        // moved since the last event.
        edit_.LeftPress(Document(), camera_.Snapshot(), EditState(), PointerFrom(e),
                        camera_.angleY);
    }
}

void CModelviewerView::mouseReleaseEvent(QMouseEvent* e) {
    SyncModel();
    if (e->button() == Qt::LeftButton) {
        Apply(edit_.LeftRelease(Document(), camera_.Snapshot(), EditState(), editPorts_,
                                PointerFrom(e)));
        return;
    }
    if (e->button() != Qt::RightButton) return;
    camera_.RButtonUp();
    const CameraInput in = InputFrom(e->position(), e->buttons(), e->modifiers());
    // The host gets the distance from the press, not the position: a press at (100, 50) released
    // at (103, 48) gives 3 and -2. Both ends are in device pixels.
    if (edit_.RightRelease(EditState(), in.x - camera_.downX, in.y - camera_.downY)) update();
}

void CModelviewerView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Not the default handling: that would make the second press a press.
    if (e->button() != Qt::LeftButton) return;
    // Qt sends press, release, double click, release, so a LeftRelease without its own LeftPress
    // follows this call.
    SyncModel();
    Apply(edit_.DoubleClick(Document(), camera_.Snapshot(), EditState(), editPorts_,
                            PointerFrom(e)));
}

void CModelviewerView::mouseMoveEvent(QMouseEvent* e) {
    SyncModel();
    // The camera moves first, so the hover below picks with a snapshot of the new position. The
    // buttons are compared for equality: with left and right held together, only the camera acts.
    bool redraw = camera_.MouseMove(InputFrom(e->position(), e->buttons(), e->modifiers()));
    const Qt::MouseButtons b = e->buttons();
    if (b == Qt::NoButton)
        redraw |= edit_.Hover(Document(), camera_.Snapshot(), EditState(), PointerFrom(e));
    else if (b == Qt::LeftButton && edit_.LeftDrag(Document(), EditState(), PointerFrom(e))) {
        renderer_.Invalidate();  // a vertex moved
        redraw = true;
    }
    if (redraw) update();
}

void CModelviewerView::wheelEvent(QWheelEvent* e) {
    SyncModel();
    if (camera_.Wheel(e->angleDelta().y(), CurrentSettings().zoomWheelInvert)) update();
    // Accepted even when the zoom did not change, so that a parent widget does not scroll instead.
    e->accept();
}

void CModelviewerView::keyPressEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) {
        if (e->key() == Qt::Key_X) keyX_ = true;
        if (e->key() == Qt::Key_Y) keyY_ = true;
    }
    CameraKey k = CameraKey::Other;
    switch (e->key()) {
        case Qt::Key_Left: k = CameraKey::Left; break;
        case Qt::Key_Right: k = CameraKey::Right; break;
        case Qt::Key_Up: k = CameraKey::Up; break;
        case Qt::Key_Down: k = CameraKey::Down; break;
        default: break;
    }
    SyncModel();
    if (camera_.KeyDown(k)) update();
    QOpenGLWidget::keyPressEvent(e);
}

void CModelviewerView::keyReleaseEvent(QKeyEvent* e) {
    // Qt also sends release events while a held key repeats; taking them would drop the X or Y
    // state in the middle of a drag.
    if (!e->isAutoRepeat()) {
        if (e->key() == Qt::Key_X) keyX_ = false;
        if (e->key() == Qt::Key_Y) keyY_ = false;
        if (e->key() == Qt::Key_Escape && edit_.EscapeReleased()) update();
    }
    QOpenGLWidget::keyReleaseEvent(e);
}

void CModelviewerView::focusOutEvent(QFocusEvent* e) {
    // Once the focus is gone the key's release goes to another widget, and the key would seem held
    // for good.
    keyX_ = keyY_ = false;
    QOpenGLWidget::focusOutEvent(e);
}
