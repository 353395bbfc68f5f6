/*
 * Turns a tool's cursor value into a Qt cursor, either a stock shape of the toolkit or one of the
 * pictures painted here. A painted picture is a small stroke routine handed to Drawn, which runs
 * it twice on one pixmap and attaches the hot spot. ToolCursorOf paints such a picture at its
 * first request and keeps it in a function static. Since pixmaps need a running Qt GUI
 * application, that first request must come after the application object exists.
 */
#include "views/development/widget/ToolCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A 32-pixel picture with a white halo under black strokes, so that it
// shows on the white paper and on the grey background alike.
template <class Draw>
QCursor Drawn(int hotX, int hotY, Draw&& draw) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The whole drawing is done in white before any black goes down, so the halo of a later stroke
    // cannot cover an earlier black one. With widths 4.0 and 1.6 the halo shows 1.2 pixels on
    // either side.
    for (int pass = 0; pass < 2; ++pass) {
        QPen pen(pass == 0 ? Qt::white : Qt::black, pass == 0 ? 4.0 : 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        draw(p, pass);
    }
    // Painting is ended before the cursor takes the pixmap; otherwise the painter would stay
    // active on it until the function returns.
    p.end();
    return QCursor(pm, hotX, hotY);
}

// A small arrow pointer at the top left, the tools' mark beside it.
void Arrow(QPainter& p, int pass) {
    QPainterPath a;
    // The tip lies at (2, 2), the hot spot that the callers pass to Drawn; move one and the other
    // must follow.
    a.moveTo(2, 2);
    a.lineTo(2, 15);
    a.lineTo(5.5, 11.5);
    a.lineTo(8.5, 17);
    a.lineTo(10.5, 16);
    a.lineTo(7.5, 10.5);
    a.lineTo(12, 10.5);
    a.closeSubpath();
    p.setBrush(pass == 0 ? Qt::white : Qt::black);
    p.drawPath(a);
    p.setBrush(Qt::NoBrush);
}

QCursor RotateCursor() {
    return Drawn(16, 16, [](QPainter& p, int) {
        // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
        // runs from 30 to 310 degrees, which leaves a gap of 80 at the right, and the head sits at
        // its 30 degree end.
        p.drawArc(QRectF(7, 7, 18, 18), 30 * 16, 280 * 16);
        // The arrow head at the arc's open end.
        const QPointF tip(24.5, 11.5);
        p.drawLine(tip, tip + QPointF(-5, -1));
        p.drawLine(tip, tip + QPointF(1, -5));
        p.drawPoint(QPointF(16, 16));
    });
}

QCursor TextCursor() {
    return Drawn(16, 16, [](QPainter& p, int) {
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(12, 6), QPointF(20, 6));
        p.drawLine(QPointF(12, 26), QPointF(20, 26));
        // An "A" beside the beam.
        p.drawLine(QPointF(21, 18), QPointF(25, 8));
        p.drawLine(QPointF(25, 8), QPointF(29, 18));
        p.drawLine(QPointF(22.5, 14), QPointF(27.5, 14));
    });
}

QCursor PaintCursor() {
    return Drawn(2, 2, [](QPainter& p, int pass) {
        Arrow(p, pass);
        // A brush: handle and bristles.
        p.drawLine(QPointF(28, 14), QPointF(19, 23));
        // Only the second pass is red; the first fills white, as part of the halo.
        p.setBrush(pass == 0 ? Qt::white : QColor(200, 0, 0));
        p.drawEllipse(QRectF(14, 22, 7, 7));
        p.setBrush(Qt::NoBrush);
    });
}

QCursor PickUpCursor() {
    return Drawn(2, 2, [](QPainter& p, int pass) {
        Arrow(p, pass);
        // A dropper.
        p.drawLine(QPointF(15, 28), QPointF(25, 18));
        p.setBrush(pass == 0 ? Qt::white : Qt::black);
        p.drawEllipse(QRectF(23, 13, 6, 6));
        p.setBrush(Qt::NoBrush);
    });
}

QCursor HideCursor() {
    return Drawn(2, 2, [](QPainter& p, int pass) {
        Arrow(p, pass);
        // A crossed-out line.
        p.drawLine(QPointF(14, 26), QPointF(29, 26));
        p.drawLine(QPointF(17, 17), QPointF(26, 30));
        p.drawLine(QPointF(26, 17), QPointF(17, 30));
    });
}

}  // namespace

bool IsDrawnCursor(ToolCursor c) {
    // Must name the same values that ToolCursorOf paints itself; a value added only there falls to
    // the default and reads as a toolkit shape.
    switch (c) {
        case ToolCursor::Rotate:
        case ToolCursor::Text:
        case ToolCursor::EdgePaint:
        case ToolCursor::EdgePickUp:
        case ToolCursor::EdgeHide:
            return true;
        default:
            return false;
    }
}

QCursor ToolCursorOf(ToolCursor c) {
    switch (c) {
        case ToolCursor::Default:
            return QCursor(Qt::ArrowCursor);
        case ToolCursor::Cross:
            return QCursor(Qt::CrossCursor);
        case ToolCursor::SizeNESW:
            return QCursor(Qt::SizeBDiagCursor);
        case ToolCursor::SizeWE:
            return QCursor(Qt::SizeHorCursor);
        case ToolCursor::SizeNWSE:
            return QCursor(Qt::SizeFDiagCursor);
        case ToolCursor::SizeNS:
            return QCursor(Qt::SizeVerCursor);
        case ToolCursor::SizeAll:
            return QCursor(Qt::SizeAllCursor);
        case ToolCursor::Hand:
            return QCursor(Qt::PointingHandCursor);
        case ToolCursor::Rotate: {
            static const QCursor k = RotateCursor();
            return k;
        }
        case ToolCursor::Text: {
            static const QCursor k = TextCursor();
            return k;
        }
        case ToolCursor::EdgePaint: {
            static const QCursor k = PaintCursor();
            return k;
        }
        case ToolCursor::EdgePickUp: {
            static const QCursor k = PickUpCursor();
            return k;
        }
        case ToolCursor::EdgeHide: {
            static const QCursor k = HideCursor();
            return k;
        }
    }
    // Reached only by a value that matches no case above.
    return QCursor(Qt::ArrowCursor);
}
