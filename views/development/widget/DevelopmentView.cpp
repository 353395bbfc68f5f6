#include "views/development/widget/DevelopmentView.h"

#include <GL/gl.h>

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QWheelEvent>

#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Globals.h"
#include "core/Material.h"
#include "core/Model.h"
#include "platform/Services.h"
#include "views/gl/OutlineFont.h"
#include "views/gl/QtGlTextures.h"

namespace {

ScreenPoint At(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// The texture service when no other view offers one (the 3D view usually
// does; the names are shared between the views' contexts either way).
viewsgl::QtGlTextures& Textures() {
    static viewsgl::QtGlTextures t;
    return t;
}
CTenkaizuView* g_textureHost = nullptr;

}  // namespace

CTenkaizuView::CTenkaizuView(QWidget* parent) : QOpenGLWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(0);
    if (!platform::glTextures()) {
        platform::SetGlTextures(&Textures());
        g_textureHost = this;
        Textures().SetHost([this] { makeCurrent(); }, [this] { doneCurrent(); });
    }
}

CTenkaizuView::~CTenkaizuView() {
    if (g_textureHost == this) {
        g_textureHost = nullptr;
        Textures().SetHost(nullptr, nullptr);
        if (platform::glTextures() == &Textures()) platform::SetGlTextures(nullptr);
    }
    if (glReady_) {
        makeCurrent();
        lists_.Release();
        DeleteOutlineFont(fontBase_);
        doneCurrent();
    }
}

DevDrawOptions CTenkaizuView::Options() const {
    DevDrawOptions o = options_ ? options_() : DevDrawOptions{};
    o.tool = CurrentDevTool;
    return o;
}

void CTenkaizuView::InvalidateFigure() {
    cache_.Reset();
    lists_.Invalidate();
    update();
}

void CTenkaizuView::OnUpdate(int hint) {
    PMdoc* doc = CurrentDocument();
    if (!doc) return;
    // Any hint but the texture filter's may come after an edit of the development.
    if (hint != kHintTextureFilterChanged) {
        cache_.Reset();
        lists_.Invalidate();
    }
    const HintResult r = core_.OnUpdate(*doc, hint);
    if (r.reloadTextures) ReloadImageTextures();
    if (r.textureFilter && glReady_) {
        // The filters belong to each texture: set them on every one shown here.
        const bool smooth = Options().textureSmooth;
        makeCurrent();
        auto filter = [smooth](const Material* m) {
            if (m && m->textureName != -1)
                viewsgl::SetTextureFilter(static_cast<unsigned>(m->textureName), smooth);
        };
        if (doc->development)
            for (const auto& m : doc->development->imageMaterials) filter(m.get());
        if (doc->model)
            for (const auto& m : doc->model->materials) filter(m.get());
        glBindTexture(GL_TEXTURE_2D, 0);
        doneCurrent();
    }
    if (r.redraw) update();
}

void CTenkaizuView::ReloadImageTextures() {
    PMdoc* doc = CurrentDocument();
    if (!glReady_ || !doc || !doc->development || doc->development->imageMaterials.empty()) return;
    makeCurrent();
    for (const auto& m : doc->development->imageMaterials)
        if (m && m->sourceImage && m->textureName == -1) m->CreateGLTexture();
    doneCurrent();
}

void CTenkaizuView::initializeGL() {
    glReady_ = true;
    InitDevGLState(Options().textureSmooth);
    if (fontBase_ == 0) fontBase_ = BuildOutlineFont("Arial");
    ReloadImageTextures();
}

void CTenkaizuView::resizeGL(int w, int h) {
    // View maths in logical pixels; the viewport takes the device pixels.
    (void)w;
    (void)h;
    if (PMdoc* doc = CurrentDocument()) core_.Resize(*doc, width(), height());
}

void CTenkaizuView::RenderLayoutGL(const DevDrawOptions& o) {
    PMdoc* doc = CurrentDocument();
    DevGlFrame f;
    f.doc = doc;
    f.view = &core_;
    f.options = o;
    f.tool = o.tool;
    f.useTextureObjects = useTextureObjects_;
    f.fontBase = fontBase_;
    f.highlighted = highlightedMaterial;
    ::RenderLayoutGL(f, &lists_);
}

void CTenkaizuView::paintGL() {
    PMdoc* doc = CurrentDocument();
    if (!doc) {
        glColorMask(1, 1, 1, 1);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (core_.clientW != width() || core_.clientH != height()) core_.Resize(*doc, width(), height());
    if (core_.clientW <= 0 || core_.clientH <= 0) return;
    const DevDrawOptions o = Options();
    // The painter of the previous frame leaves its own program and state.
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* fn = ctx->functions();
        fn->glUseProgram(0);
        fn->glBindBuffer(GL_ARRAY_BUFFER, 0);
        fn->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        fn->glActiveTexture(GL_TEXTURE0);
    }
    InitDevGLState(o.textureSmooth);
    SetupDevProjection(core_, *doc, devicePixelRatioF());
    RenderLayoutGL(o);
    QPainter p(this);
    DrawFrameOverlays(p, core_, *doc, cache_, o);
    p.end();
}

void CTenkaizuView::PaintNow() {
    if (!glReady_) return;
    makeCurrent();
    paintGL();
    glFinish();
    doneCurrent();
}

void CTenkaizuView::wheelEvent(QWheelEvent* e) {
    PMdoc* doc = CurrentDocument();
    const int delta = e->angleDelta().y();
    if (doc && delta &&
        core_.Wheel(*doc, delta, wheelInvert_ && wheelInvert_(), At(e->position())))
        update();
    e->accept();
}

void CTenkaizuView::mousePressEvent(QMouseEvent* e) {
    PMdoc* doc = CurrentDocument();
    const ScreenPoint s = At(e->position());
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        core_.StartDrag(s, e->button() == Qt::RightButton);
        core_.lastPointer = s;
        return;
    }
    if (e->button() == Qt::LeftButton && doc && CurrentDevTool == 8) {
        core_.pickedCorner = CornerRef::Of(FindCornerNear(core_, *doc, s, 5));
        update();
    }
}

void CTenkaizuView::mouseMoveEvent(QMouseEvent* e) {
    PMdoc* doc = CurrentDocument();
    const ScreenPoint s = At(e->position());
    if (core_.dragging && (e->buttons() & (Qt::RightButton | Qt::MiddleButton))) {
        core_.PanBy(s);
        update();
        return;
    }
    core_.lastPointer = s;
    if (doc && (CurrentDevTool == 3 || CurrentDevTool == 8)) {
        const CornerRef h = CornerRef::Of(FindCornerNear(core_, *doc, s, 5));
        if (h.faceSerial != core_.hoverCorner.faceSerial || h.corner != core_.hoverCorner.corner) {
            core_.hoverCorner = h;
            update();
        }
    }
}

void CTenkaizuView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) core_.dragging = false;
}
