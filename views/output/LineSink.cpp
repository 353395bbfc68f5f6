/*
 * Draws moves and lines on a borrowed QPainter, which must outlive the sink, since the destructor
 * restores the state saved at construction.
 */
#include "views/output/LineSink.h"

#include <QColor>
#include <QPainter>
#include <QPen>

QPainterLineSink::QPainterLineSink(QPainter& painter) : painter_(painter) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

QPainterLineSink::~QPainterLineSink() {
    painter_.restore();
}

void QPainterLineSink::SetPen(uint8_t r, uint8_t g, uint8_t b, int width) {
    // Wide device pens end and join round.
    QPen pen(QColor(r, g, b), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen);
}

void QPainterLineSink::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}

void QPainterLineSink::LineTo(int x, int y) {
    // drawLine keeps no current point, so x_ and y_ carry it between calls.
    painter_.drawLine(x_, y_, x, y);
    x_ = x;
    y_ = y;
}
