/*
 * Turns Qt events into ViewInput records for the current tool and paints the development view. The
 * ViewRedraw a tool hands back goes to Apply, which drops the compiled figure, only repaints, or
 * does nothing. A paint has two layers: the figure through OpenGL from lists_, then labels and
 * overlays drawn into a QImage with the help of cache_ and laid on top as one texture. lists_ and
 * cache_ both derive from the document, so a figure change must drop them together. GL calls
 * outside Qt's paint callbacks need glReady_ set and makeCurrent and doneCurrent around them.
 */
#include "views/development/widget/DevelopmentView.h"

#include <GL/gl.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "views/gl/OutlineFont.h"
#include "views/gl/QtGlTextures.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/SimpleTools.h"
#include "views/development/widget/ToolCursors.h"

namespace {

// Truncates toward zero, so 12.9 becomes 12 and -0.5 becomes 0. The result stays in logical
// pixels, the unit core_ works in.
ScreenPoint At(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// Serves both for the one button an event is about and for the set held down; buttons other than
// these three are dropped.
unsigned Buttons(Qt::MouseButtons b) {
    return ((b & Qt::LeftButton) ? kButtonLeft : 0u) | ((b & Qt::RightButton) ? kButtonRight : 0u) |
           ((b & Qt::MiddleButton) ? kButtonMiddle : 0u);
}

unsigned Modifiers(Qt::KeyboardModifiers m) {
    return ((m & Qt::ShiftModifier) ? kModShift : 0u) |
           ((m & Qt::ControlModifier) ? kModCtrl : 0u) | ((m & Qt::AltModifier) ? kModAlt : 0u);
}

ViewKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_Escape:
            return ViewKey::Escape;
        case Qt::Key_Delete:
            return ViewKey::Delete;
        case Qt::Key_Left:
            return ViewKey::Left;
        case Qt::Key_Up:
            return ViewKey::Up;
        case Qt::Key_Right:
            return ViewKey::Right;
        case Qt::Key_Down:
            return ViewKey::Down;
        default:
            return ViewKey::Other;
    }
}

}  // namespace

CTenkaizuView::CTenkaizuView(QWidget* parent) : QOpenGLWidget(parent) {
    // Moves must arrive with no button down too: they keep core_.lastPointer current, which key
    // events use as their position.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(0);
    // The texture service, when the 3D view does not offer it already.
    viewsgl::AdoptTextureHost(this);
}

CTenkaizuView::~CTenkaizuView() {
    viewsgl::LeaveTextureHost(this);
    // Without initializeGL no GL object was made here, so there is nothing to free; otherwise the
    // context must be current for the deletions.
    if (glReady_) {
        makeCurrent();
        lists_.Release();
        DeleteOutlineFont(fontBase_);
        if (overlayTexture_) glDeleteTextures(1, &overlayTexture_);
        if (uploadTexture_) glDeleteTextures(1, &uploadTexture_);
        doneCurrent();
    }
}

// Asks the callback afresh at each call, so two calls may differ; code that needs one consistent
// set keeps the result.
DevDrawOptions CTenkaizuView::Options() const {
    return options_ ? options_() : DevDrawOptions{};
}

// Tool changes are pulled from the options, not pushed: handlers call this before passing input
// on, so that a newly chosen tool gets the event.
void CTenkaizuView::SyncTool() {
    if (tools_.Select(Options().tool) != ViewRedraw::None) update();
}

// Builds a fresh context for one event from the ports the host supplied. The cursor and pixel
// hooks are filled in only where the host left them empty, and they capture this, so a context
// must not outlive the widget. redraw starts at None so that whatever stands there afterwards was
// asked for by this one call.
ToolContext CTenkaizuView::Context(PMdoc& doc) {
    ToolContext c = ports_;
    c.doc = &doc;
    c.view = &core_;
    c.redraw = ViewRedraw::None;
    if (!c.setCursor) c.setCursor = [this](ToolCursor k) { setCursor(ToolCursorOf(k)); };
    if (!c.pixelAt) c.pixelAt = [this](ScreenPoint p) { return PixelAt(p); };
    const DevDrawOptions o = Options();
    c.snapToGrid = o.snapToGrid;
    c.gridMM = o.gridMM;
    return c;
}

// button is the one that changed (none on a move), buttons those still held, so a release lists
// its button only in the first. The millimetres come from the truncated pixel, which keeps px and
// mm in agreement.
ViewInput CTenkaizuView::InputFrom(const QMouseEvent& e, PMdoc& doc) const {
    ViewInput in;
    in.px = At(e.position());
    in.mm = core_.ScreenToLayout(doc, in.px.x, in.px.y);
    in.button = Buttons(e.button());
    in.buttons = Buttons(e.buttons());
    in.modifiers = Modifiers(e.modifiers());
    in.keyX = keyX_;
    in.keyY = keyY_;
    return in;
}

void CTenkaizuView::Apply(ViewRedraw r) {
    // The tool's cursor follows its state after every event.
    const ToolCursor c = tools_.tool().Cursor();
    if (c != shownCursor_) {
        shownCursor_ = c;
        setCursor(ToolCursorOf(c));
    }
    // Only Figure costs a recompile; any other request repaints with the figure already compiled.
    if (r == ViewRedraw::Figure)
        InvalidateFigure();
    else if (r != ViewRedraw::None)
        update();
}

// Needs no current context: lists_ only counts up its revision here and compiles again at the next
// draw.
void CTenkaizuView::InvalidateFigure() {
    cache_.Reset();
    lists_.Invalidate();
    update();
}

void CTenkaizuView::OnUpdate(int hint) {
    PMdoc* doc = CurrentDocument();
    if (!doc) return;
    SyncTool();
    const HintResult r = core_.OnUpdate(*doc, hint);
    // Any hint but the texture filter's and the overlay's may come after an
    // edit of the development.
    if (hint != kHintTextureFilterChanged && !r.keepFigure) {
        // Not InvalidateFigure, because r.redraw decides at the end whether a repaint follows.
        cache_.Reset();
        lists_.Invalidate();
    }
    tools_.AfterHint(r, *doc);
    if (r.reloadTextures) ReloadImageTextures();
    if (r.textureFilter && glReady_) {
        // The filters belong to each texture: set them on every one shown here.
        const bool smooth = Options().textureSmooth;
        makeCurrent();
        auto filter = [smooth](const Material* m) {
            // A textureName of -1 means that no GL texture exists yet, so there is no filter to
            // set.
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

// Uploads only pictures whose textureName is -1; a texture that already has a name is left as it
// is. To have a changed picture uploaded again, its name must be back at -1 first.
void CTenkaizuView::ReloadImageTextures() {
    PMdoc* doc = CurrentDocument();
    if (!glReady_ || !doc) return;
    makeCurrent();
    if (doc->development)
        for (const auto& m : doc->development->imageMaterials)
            if (m && m->sourceImage && m->textureName == -1) m->CreateGLTexture();
    // The model's pictures too, when no 3D view has made their names: a
    // picture uploaded at every bind would stall the frame on each face.
    if (doc->model)
        for (const auto& m : doc->model->materials)
            if (m && m->sourceImage && m->textureName == -1) m->CreateGLTexture();
    doneCurrent();
}

void CTenkaizuView::initializeGL() {
    // Must be set before ReloadImageTextures, which returns at once without it. The GL state is
    // set before that call too, since it ends by releasing the context.
    glReady_ = true;
    InitDevGLState(Options().textureSmooth);
    ReloadImageTextures();
}

void CTenkaizuView::resizeGL(int w, int h) {
    // View maths in logical pixels; the viewport takes the device pixels.
    (void)w;
    (void)h;
    if (PMdoc* doc = CurrentDocument()) core_.Resize(*doc, width(), height());
}

// Gathers what one frame reads and passes it to the free function of the same name. The context
// must be current, as it is inside paintGL.
void CTenkaizuView::RenderLayoutGL(const DevDrawOptions& o) {
    PMdoc* doc = CurrentDocument();
    DevGlFrame f;
    f.doc = doc;
    f.view = &core_;
    f.options = o;
    f.tool = o.tool;
    f.preview = &tools_.Preview();
    f.useTextureObjects = useTextureObjects_;
    // The outline font of the edge numbers, built when they are first drawn
    // in OpenGL.
    if (fontBase_ == 0 && o.useOpenGLToDrawEdgeID && doc && doc->settings.bDrawNumber)
        fontBase_ = BuildOutlineFont("Arial");
    // Read after the build, so the first frame that shows numbers already has the font. While it
    // is 0 the build is tried again at the next such frame.
    f.fontBase = fontBase_;
    f.highlighted = highlightedMaterial;
    // A drag in progress: the parts it carries follow their transform.
    std::vector<const TKpart*> moving;
    const ToolPreview& pv = tools_.Preview();
    // A press that has not moved yet has the identity transform and is drawn as the ordinary whole
    // figure.
    if (doc && pv.buttonDown && !(pv.ghosts.transform == Transform2D{})) {
        // An element being rotated takes precedence over the selection. Groups are opened with a
        // stack instead of recursion: a group holding two parts and a subgroup with one part
        // yields three parts. Other kinds of element are passed over.
        std::vector<TKelement*> stack;
        if (TKelement* el = pv.rotationElement.Resolve(*doc))
            stack.push_back(el);
        else
            stack.assign(doc->selection.begin(), doc->selection.end());
        while (!stack.empty()) {
            TKelement* el = stack.back();
            stack.pop_back();
            if (el->kind == kElementPart)
                moving.push_back(static_cast<const TKpart*>(el));
            else if (el->kind == kElementGroup)
                for (TKelement* c : static_cast<TKgroup*>(el)->children) stack.push_back(c);
        }
        // f only borrows the local vector, which therefore has to live until the draw call below
        // returns.
        f.moving = &moving;
        f.motion = pv.ghosts.transform;
    }
    if (uploadTexture_ == 0) glGenTextures(1, &uploadTexture_);
    f.uploadTexture = uploadTexture_;
    ::RenderLayoutGL(f, &lists_);
}

void CTenkaizuView::paintGL() {
    PMdoc* doc = CurrentDocument();
    if (!doc) {
        // glClear obeys the colour mask, so all channels are opened first.
        glColorMask(1, 1, 1, 1);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // resizeGL does nothing without a document, so one opened later can find the old client size
    // still in core_.
    if (core_.clientW != width() || core_.clientH != height()) core_.Resize(*doc, width(), height());
    if (core_.clientW <= 0 || core_.clientH <= 0) return;
    // Read once, so that the figure and the overlay of one frame are drawn with the same options.
    const DevDrawOptions o = Options();
    // Set again for each frame, because the overlay pass changes GL state such as lighting.
    InitDevGLState(o.textureSmooth);
    SetupDevProjection(core_, *doc, devicePixelRatioF());
    RenderLayoutGL(o);
    DrawOverlayImage(*doc, o);
}

// Has to come after the figure: it replaces the viewport and both matrices and leaves them so, and
// SetupDevProjection sets them again at the next frame.
void CTenkaizuView::DrawOverlayImage(PMdoc& doc, const DevDrawOptions& o) {
    // The labels and overlays are painted on a transparent image (the same
    // raster drawing as on a printer page) and laid over the GL frame as one
    // texture: QPainter's own OpenGL engine would share the views' contexts.
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels: 801 by 600 at a ratio of 1.5 gives 1202 by 900.
    const QSize size(static_cast<int>(std::lround(width() * dpr)),
                     static_cast<int>(std::lround(height() * dpr)));
    if (size.isEmpty()) return;
    const bool resized = overlay_.size() != size;
    if (resized) {
        overlay_ = QImage(size, QImage::Format_RGBA8888_Premultiplied);
        // With the ratio set, the painter takes logical coordinates while the raster keeps the
        // full device resolution.
        overlay_.setDevicePixelRatio(dpr);
        // Gives fonts sized in points the same scale as on the widget: 96 dpi is 96 / 0.0254,
        // rounded to 3780 dots per metre.
        overlay_.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
        overlay_.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    }
    overlay_.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read for the upload.
        QPainter p(&overlay_);
        DrawFrameOverlays(p, core_, doc, cache_, o, tools_.Preview());
    }
    if (overlayTexture_ == 0) glGenTextures(1, &overlayTexture_);
    glBindTexture(GL_TEXTURE_2D, overlayTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default minifying filter expects mipmaps, and without them the texture would count as
    // incomplete and not be drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is allocated only when the size changes; otherwise the pixels are replaced in place.
    // overlayTextureSize_ records what the texture holds, apart from the image's own size.
    if (resized || overlayTextureSize_ != size) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, overlay_.constBits());
        overlayTextureSize_ = size;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA,
                        GL_UNSIGNED_BYTE, overlay_.constBits());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Premultiplied colours over the frame, pixel for pixel.
    glViewport(0, 0, size.width(), size.height());
    // With identity matrices the quad's corners at -1 and 1 are the corners of the viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    // The colours already carry their alpha, so they are not multiplied by it again:
    // half-transparent red, stored as (0.5, 0, 0, 0.5), over white gives (1, 0.5, 0.5).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    // The image is uploaded top row first, so t = 0 is its top and t = 1 belongs at the bottom
    // edge.
    glTexCoord2d(0, 1);
    glVertex2d(-1, -1);
    glTexCoord2d(1, 1);
    glVertex2d(1, -1);
    glTexCoord2d(1, 0);
    glVertex2d(1, 1);
    glTexCoord2d(0, 0);
    glVertex2d(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
}

// Takes logical pixels and gives 0xRRGGBB, or nothing outside the widget or before GL is ready.
// Each call renders a whole frame through paintGL, so it must not be called from within a paint.
std::optional<std::uint32_t> CTenkaizuView::PixelAt(ScreenPoint at) {
    if (!glReady_ || at.x < 0 || at.y < 0 || at.x >= width() || at.y >= height()) return {};
    // The frame as composed on the screen, overlays included; nothing in it
    // has changed since the last paint, so drawing it again gives the same
    // pixels.
    const QImage frame = grabFramebuffer();
    const qreal dpr = devicePixelRatioF();
    // At a ratio of 1.5, logical x = 101 reads device column 151.
    const int x = static_cast<int>(at.x * dpr), y = static_cast<int>(at.y * dpr);
    if (!frame.valid(x, y)) return {};
    return static_cast<std::uint32_t>(frame.pixel(x, y) & 0xFFFFFFu);
}

// Draws a frame at once instead of waiting for the event loop, and returns only when GL has
// finished it.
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
    // A purely horizontal wheel has a vertical delta of 0 and changes nothing, yet the event is
    // still accepted so that no parent widget scrolls.
    if (doc && delta &&
        core_.Wheel(*doc, delta, wheelInvert_ && wheelInvert_(), At(e->position())))
        update();
    e->accept();
}

void CTenkaizuView::mousePressEvent(QMouseEvent* e) {
    PMdoc* doc = CurrentDocument();
    const ScreenPoint s = At(e->position());
    // Starts the pan even without a document; with one, the press still goes on to the tool as
    // well.
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) {
        core_.StartDrag(s, e->button() == Qt::RightButton);
        core_.lastPointer = s;
    }
    if (!doc) return;
    SyncTool();
    ToolContext ctx = Context(*doc);
    Apply(tools_.Press(InputFrom(*e, *doc), ctx));
}

void CTenkaizuView::mouseMoveEvent(QMouseEvent* e) {
    PMdoc* doc = CurrentDocument();
    const ScreenPoint s = At(e->position());
    // The held buttons are tested besides the flag, so that a drag whose release went elsewhere
    // does not go on panning. While panning, the tool gets no moves.
    if (core_.dragging && (e->buttons() & (Qt::RightButton | Qt::MiddleButton))) {
        core_.PanBy(s);
        update();
        return;
    }
    core_.lastPointer = s;
    if (!doc) return;
    SyncTool();
    ToolContext ctx = Context(*doc);
    Apply(tools_.Move(InputFrom(*e, *doc), ctx));
}

// Releasing either button ends the pan, even if the other is still down. There is no SyncTool
// here, so the release goes to the tool already selected, not to one just chosen in the options.
void CTenkaizuView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton) core_.dragging = false;
    PMdoc* doc = CurrentDocument();
    if (!doc) return;
    ToolContext ctx = Context(*doc);
    Apply(tools_.Release(InputFrom(*e, *doc), ctx));
}

void CTenkaizuView::mouseDoubleClickEvent(QMouseEvent* e) {
    PMdoc* doc = CurrentDocument();
    if (!doc) return;
    if (e->button() != Qt::LeftButton) {
        mousePressEvent(e);  // a fast second right or middle press starts its drag again
        return;
    }
    SyncTool();
    ToolContext ctx = Context(*doc);
    Apply(tools_.DoubleClick(InputFrom(*e, *doc), ctx));
}

void CTenkaizuView::keyPressEvent(QKeyEvent* e) {
    // Repeats are skipped only for the X and Y state; the tool below still receives them, so a
    // held arrow key keeps acting.
    if (!e->isAutoRepeat()) {
        if (e->key() == Qt::Key_X) keyX_ = true;
        if (e->key() == Qt::Key_Y) keyY_ = true;
    }
    if (PMdoc* doc = CurrentDocument()) {
        SyncTool();
        ViewInput in;
        // A key event carries no position, so the last known pointer stands in for it.
        in.px = core_.lastPointer;
        in.mm = core_.ScreenToLayout(*doc, in.px.x, in.px.y);
        in.modifiers = Modifiers(e->modifiers());
        in.keyX = keyX_;
        in.keyY = keyY_;
        in.key = KeyOf(e->key());
        ToolContext ctx = Context(*doc);
        Apply(tools_.Key(in, ctx));
    }
    QOpenGLWidget::keyPressEvent(e);
}

void CTenkaizuView::keyReleaseEvent(QKeyEvent* e) {
    // Some platforms send a release for each repeat of a held key; without this test X and Y would
    // flicker and Delete would run again and again.
    if (!e->isAutoRepeat()) {
        if (e->key() == Qt::Key_X) keyX_ = false;
        if (e->key() == Qt::Key_Y) keyY_ = false;
        // Delete acts when the key goes up.
        if (PMdoc* doc = CurrentDocument(); doc && e->key() == Qt::Key_Delete) {
            SyncTool();
            ViewInput in;
            in.px = core_.lastPointer;
            in.mm = core_.ScreenToLayout(*doc, in.px.x, in.px.y);
            in.modifiers = Modifiers(e->modifiers());
            in.key = ViewKey::Delete;
            // Tells this apart from the press, which also reaches the tool as ViewKey::Delete.
            in.keyRelease = true;
            ToolContext ctx = Context(*doc);
            Apply(tools_.Key(in, ctx));
        }
    }
    QOpenGLWidget::keyReleaseEvent(e);
}

// Does nothing unless the flap tool is current, since the picked edge is kept there.
void CTenkaizuView::RunFlapCommand(int id) {
    PMdoc* doc = CurrentDocument();
    auto* flap = dynamic_cast<FlapTool*>(&tools_.tool());
    if (!doc || !flap) return;
    ToolContext ctx = Context(*doc);
    ::RunFlapCommand(id, flap->PickedEdge(*doc), ctx);
    Apply(ctx.redraw);
}

bool CTenkaizuView::HasPickedEdge() const {
    const PMdoc* doc = CurrentDocument();
    const auto* flap = dynamic_cast<const FlapTool*>(&tools_.tool());
    return doc && flap && flap->PickedEdge(*doc);
}

// The edit must set ctx.redraw itself: left at None, its change is not shown. The context is
// local, so the edit must not keep a reference to it.
void CTenkaizuView::RunToolEdit(const std::function<void(ToolContext&)>& edit) {
    PMdoc* doc = CurrentDocument();
    if (!doc) return;
    ToolContext ctx = Context(*doc);
    edit(ctx);
    Apply(ctx.redraw);
}

void CTenkaizuView::CreateImageTexture(Material& m) {
    // Nothing is lost by returning early for a material of the document: initializeGL uploads
    // those still without a name.
    if (!glReady_) return;
    makeCurrent();
    m.CreateGLTexture();
    doneCurrent();
}

// Acts only while the tool is busy, so calling it for both a focus and an activation change is
// harmless once the tool has settled.
void CTenkaizuView::LoseMouse() {
    PMdoc* doc = CurrentDocument();
    if (!doc || !tools_.Busy()) return;
    ToolContext ctx = Context(*doc);
    Apply(tools_.LoseMouse(ctx));
}

void CTenkaizuView::focusOutEvent(QFocusEvent* e) {
    // The release of a held X or Y would go to the new focus owner, and the key would seem held
    // for good.
    keyX_ = keyY_ = false;
    // A popup, another window or a dialog takes the mouse with the focus:
    // the release of a drag under way would never come here.
    LoseMouse();
    QOpenGLWidget::focusOutEvent(e);
}

void CTenkaizuView::changeEvent(QEvent* e) {
    // The event comes on activation as well, so only the change to inactive counts.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) LoseMouse();
    QOpenGLWidget::changeEvent(e);
}
