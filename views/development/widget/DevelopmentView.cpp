#include "views/development/widget/DevelopmentView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/Document.h"
#include "core/Globals.h"

namespace {
ScreenPoint At(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}
}  // namespace

CTenkaizuView::CTenkaizuView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(0);
}

DevDrawOptions CTenkaizuView::Options() const {
    DevDrawOptions o = options_ ? options_() : DevDrawOptions{};
    o.tool = CurrentDevTool;
    return o;
}

void CTenkaizuView::OnUpdate(int hint) {
    PMdoc* doc = CurrentDocument();
    if (!doc) return;
    // Any hint may come after an edit of the development.
    if (hint != kHintTextureFilterChanged) cache_.Reset();
    const HintResult r = core_.OnUpdate(*doc, hint);
    if (r.redraw) update();
}

void CTenkaizuView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PMdoc* doc = CurrentDocument();
    if (!doc) {
        p.fillRect(rect(), QColor(128, 128, 128));
        return;
    }
    if (core_.clientW != width() || core_.clientH != height()) core_.Resize(*doc, width(), height());
    DrawDevelopmentFrame(p, core_, *doc, cache_, Options());
}

void CTenkaizuView::resizeEvent(QResizeEvent*) {
    if (PMdoc* doc = CurrentDocument()) core_.Resize(*doc, width(), height());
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
