/*
 * Paints the flap window's two diagrams and the palette's action icons in code, so no image files
 * are needed. Each function fills a new pixmap, draws on it at fixed pixel coordinates and returns
 * it; nothing is cached. The coordinates of a picture depend on one another, so moving one shape
 * means moving those that touch it.
 */
#include "app/toolwindows/ToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace toolwin {

namespace {

// Shared by the pictures; kMark is the red for what a picture points out.
const QColor kPaper(255, 255, 255);
const QColor kFace(200, 220, 245);
const QColor kFlap(250, 225, 160);
const QColor kLine(40, 40, 40);
const QColor kMark(200, 30, 30);

// A flap under the edge of a face: the face above y = 22, the flap a
// trapezium below it.
void DrawFaceAndFlap(QPainter& p, const QPolygonF& flap) {
    // The face ends at y = 4 + 18 = 22, so the flap passed in has to have its upper side there,
    // from x = 8 to 72.
    p.setPen(QPen(kLine, 1));
    p.setBrush(kFace);
    p.drawRect(QRectF(8, 4, 64, 18));
    p.setBrush(kFlap);
    p.drawPolygon(flap);
    p.setPen(QPen(kLine, 1, Qt::DashLine));
    p.drawLine(QPointF(8, 22), QPointF(72, 22));
}

}  // namespace

// 0 shows the height, any other value the two angles.
QPixmap FlapDiagram(int which) {
    QPixmap pm(80, 48);
    pm.fill(kPaper);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF flap({QPointF(8, 22), QPointF(72, 22), QPointF(60, 38), QPointF(20, 38)});
    DrawFaceAndFlap(p, flap);
    QFont f = p.font();
    // A size in pixels keeps the letters in proportion to the drawing whatever the screen's
    // resolution.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QPen(kMark, 1.5));
    if (which == 0) {
        // The height of the flap, arrowed.
        p.drawLine(QPointF(40, 23), QPointF(40, 37));
        // The heads end one pixel inside the flap, which reaches from y = 22 to 38.
        p.drawLine(QPointF(37, 26), QPointF(40, 23));
        p.drawLine(QPointF(43, 26), QPointF(40, 23));
        p.drawLine(QPointF(37, 34), QPointF(40, 37));
        p.drawLine(QPointF(43, 34), QPointF(40, 37));
        p.drawText(QPointF(45, 35), QStringLiteral("H"));
    } else {
        // The angle at each end of the glued side.
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from the right. This circle's
        // centre is the flap's corner (8, 22), and -56 degrees sweeps down from the fold to just
        // past the slanted side, which falls 16 over 12, about 53 degrees. The next arc mirrors it
        // around (72, 22).
        p.drawArc(QRectF(0, 14, 16, 16), 0, -56 * 16);
        p.drawArc(QRectF(64, 14, 16, 16), 180 * 16, 56 * 16);
        p.drawText(QPointF(14, 47), QStringLiteral("L"));
        p.drawText(QPointF(60, 47), QStringLiteral("R"));
    }
    return pm;
}

// Any action other than 0 and 1 gets the icon for hiding.
QIcon PaletteActionIcon(int action) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (action) {
        case 0: {
            // A brush laying a red stroke on an edge.
            p.setPen(QPen(kMark, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 21), QPointF(13, 21));
            p.setPen(QPen(kLine, 1));
            p.setBrush(QColor(170, 120, 60));
            p.drawPolygon(QPolygonF({QPointF(20, 2), QPointF(22, 4), QPointF(13, 15),
                                     QPointF(11, 13)}));
            p.setBrush(kMark);
            // The tip shares the points (11, 13) and (13, 15) with the handle, so the two join
            // without a gap.
            p.drawPolygon(QPolygonF({QPointF(11, 13), QPointF(13, 15), QPointF(9, 19),
                                     QPointF(6, 19), QPointF(7, 16)}));
            break;
        }
        case 1: {
            // A dropper taking up colour from an edge.
            p.setPen(QPen(kLine, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 21), QPointF(21, 21));
            p.setPen(QPen(kLine, 1));
            p.setBrush(QColor(90, 90, 90));
            p.drawEllipse(QPointF(18, 5), 3.5, 3.5);
            p.setBrush(QColor(210, 230, 250));
            p.drawPolygon(QPolygonF({QPointF(16, 6), QPointF(18, 8), QPointF(9, 17),
                                     QPointF(7, 17), QPointF(7, 15)}));
            p.setBrush(kMark);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(7, 18), 1.6, 1.6);
            break;
        }
        default: {
            // An edge struck through: hidden.
            p.setPen(QPen(QColor(150, 150, 150), 2, Qt::DashLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            p.setPen(QPen(kMark, 2.5, Qt::SolidLine, Qt::RoundCap));
            // Both strokes cross at (12, 12), the middle of the dashed edge.
            p.drawLine(QPointF(6, 5), QPointF(18, 19));
            p.drawLine(QPointF(18, 5), QPointF(6, 19));
            break;
        }
    }
    return QIcon(pm);
}

}  // namespace toolwin
