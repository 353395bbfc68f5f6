/*
 * Prints a development one page at a time through a painter. Begin runs first: it compares the
 * layout's paper with the device and leaves the scale and millimetre offsets that PrintPage and
 * its helpers read. PrintPage then paints from back to front: the raster in tiles, the optional
 * marks and footer, and last the texts and vector lines clipped to the content area. Lengths stay
 * in layout millimetres until they are multiplied by the dots per millimetre and truncated.
 */
#include "views/print/DevelopmentPrint.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "platform/Strings.h"
#include "views/output/DeviceUnits.h"
#include "views/output/FigureLines.h"
#include "views/output/LineSink.h"
#include "views/output/OutputLines.h"
#include "views/output/RenderFigure.h"
#include "views/print/PrintPageList.h"

QString FormatPageFooter(int number, int count, int row, int column) {
    // The table's "%d" in order; the numbers are ours, so no printf is needed.
    QString text = QString::fromStdString(platform::LoadStr(159));
    const int values[4] = {number, count, row, column};
    int at = 0;
    for (int v : values) {
        at = text.indexOf("%d", at);
        if (at < 0) break;
        const QString n = QString::number(v);
        text.replace(at, 2, n);
        // Moving past the inserted digits makes the next search start behind them. A text with
        // fewer than four placeholders simply ends the loop early.
        at += n.size();
    }
    return text;
}

DevelopmentPrint::DevelopmentPrint(PMdoc& doc, const PrintPageList& pages,
                                   const PrintDeviceMetrics& device, const PrintOptions& options)
    : doc_(doc), pages_(pages), dev_(device), opt_(options) {}

void DevelopmentPrint::Begin(const std::function<bool(int)>& ask) {
    const CPaper& paper = doc_.settings.paper;
    const double W = paper.GetWidth(), H = paper.GetHeight();
    const double cw = W - 2.0 * paper.dPageMarginSide, ch = H - 2.0 * paper.dPageMarginTop;
    const double dx = dev_.dpiX / 25.4, dy = dev_.dpiY / 25.4;
    const double pw = dev_.physicalWidth / dx, ph = dev_.physicalHeight / dy;
    const double aw = dev_.horzRes / dx, ah = dev_.vertRes / dy;
    const double ox = dev_.physicalOffsetX / dx, oy = dev_.physicalOffsetY / dy;

    bool fit = false;
    double s0 = 1.0;
    // A difference of up to 5 mm in each direction still counts as the same paper. The second
    // question is reached only then, so the user never sees both.
    if (std::abs(pw - W) > 5.0 || std::abs(ph - H) > 5.0) {
        if (ask(kQuestionPaperDiffers)) {
            fit = true;
            s0 = std::min(pw / W, ph / H);
        }
    } else if (aw < cw || ah < ch) {
        // s0 stays 1 here, so the picture can only shrink: 190 mm of content on 180 mm of
        // printable width gives 180 / 190 = 0.947 if the height fits.
        fit = ask(kQuestionMayNotFit);
    }
    // Without fitting, the content sits at the layout's own margins and scale keeps the value it
    // had. The negated tests also catch NaN, and keep the divisions below away from an empty
    // content area.
    if (!fit || !(cw > 0) || !(ch > 0)) {
        offsetXMM = paper.dPageMarginSide;
        offsetYMM = paper.dPageMarginTop;
        return;
    }
    const double r = std::min(aw / (cw * s0), ah / (ch * s0));
    scale = r <= s0 ? r : s0;
    // Centres the content in the printable area; ox and oy are added because the offsets count
    // from the corner of the paper.
    offsetXMM = (aw - cw * scale) * 0.5 + ox;
    offsetYMM = (ah - ch * scale) * 0.5 + oy;
}

void DevelopmentPrint::PrintPage(QPainter& painter, int number) {
    const CPaper& paper = doc_.settings.paper;
    const double W = paper.GetWidth(), H = paper.GetHeight();
    const double cw = W - 2.0 * paper.dPageMarginSide, ch = H - 2.0 * paper.dPageMarginTop;
    if (!(cw > 0) || !(ch > 0)) return;
    const double dx = dev_.dpiX / 25.4, dy = dev_.dpiY / 25.4;

    // The content area in device dots; a width of 0 is kept at 1 so that
    // nothing divides by it.
    const int Wd = std::max(1, TruncToInt(cw * dx * scale));
    const int Hd = std::max(1, TruncToInt(ch * Wd / cw));
    int Wb = Wd, Hb = Hd;
    if (opt_.preview) {
        Wb = TruncToInt(opt_.screenDpiX * Wd / dev_.dpiX);
        Hb = TruncToInt(opt_.screenDpiY * Hd / dev_.dpiY);
    } else if (opt_.resolutionId >= 1 && opt_.resolutionId <= 3) {
        // The ids 1, 2 and 3 divide by 2, 4 and 8; any other id keeps the full device resolution.
        const int div = 1 << opt_.resolutionId;
        Wb /= div;
        Hb /= div;
    }
    Wb = std::max(1, Wb);
    Hb = std::max(1, Hb);
    // f is device dots per raster pixel, p raster pixels per layout millimetre. With 190 mm at 300
    // dpi and scale 1, Wd is 2244; halved, Wb is 1122, f is 2 and p about 5.9.
    const double f = static_cast<double>(Wd) / Wb;
    const double p = Wb / cw;

    // The leading :: is needed because the method PrintPage hides the struct of the same name
    // inside this class.
    const ::PrintPage page = pages_.Get(number);
    const double originX = cw * page.column, originY = ch * page.row;
    const int offX = TruncToInt(offsetXMM * dx), offY = TruncToInt(offsetYMM * dy);

    painter.save();
    painter.resetTransform();
    // The painter's origin is the corner of the printable area while the offsets count from the
    // paper's corner, so the physical offset is taken off.
    painter.translate(-dev_.physicalOffsetX + offX, -dev_.physicalOffsetY + offY);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    // The raster. Each tile runs from trunc(tx f) to trunc((tx + tw) f), so
    // neighbouring tiles meet without a seam whatever f is.
    FigureRenderCache cache;
    cache.region = Box2D{originX, originY, originX + cw, originY + ch};
    // Texts and edge labels come once, as vectors over the raster.
    RenderSettings raster = opt_.render;
    raster.drawEdgeLabels = false;
    for (int ty = 0; ty < Hb; ty += kTile) {
        const int th = std::min(Hb - ty, kTile);
        for (int tx = 0; tx < Wb; tx += kTile) {
            const int tw = std::min(Wb - tx, kTile);
            // The buffer is reallocated only when the tile size changes: a raster 1122 pixels wide
            // has tiles of 512, 512 and 98.
            if (tile_.width() != tw || tile_.height() != th)
                tile_ = QImage(tw, th, QImage::Format_RGB32);
            RenderFigureToBitmap(cache, tile_, doc_, p, originX + tx / p, originY + ty / p, false,
                                 opt_.lineAlpha, raster);
            ++tilesRendered;
            rasterPixels += static_cast<long long>(tw) * th;
            const int x0 = TruncToInt(tx * f), y0 = TruncToInt(ty * f);
            const int x1 = TruncToInt((tx + tw) * f), y1 = TruncToInt((ty + th) * f);
            painter.drawImage(QRect(x0, y0, x1 - x0, y1 - y0), tile_, QRect(0, 0, tw, th));
        }
    }
    painter.restore();

    // Drawn before the clip below is set, since the marks reach outside the content area.
    if (opt_.registrationMarks && pages_.Count() != 1) RegistrationMarks(painter);
    if (opt_.pageNumbers) Footer(painter, number);

    // Texts, labels and vector lines, clipped to the content area, with
    // layout millimetres times (scale dx, scale dy) on the page.
    painter.save();
    painter.resetTransform();
    painter.translate(-dev_.physicalOffsetX, -dev_.physicalOffsetY);
    // A QRect built from two points includes the second one, hence the - 1. The clip must be set
    // before the shift to the page's origin, as it is given from the paper's corner.
    painter.setClipRect(QRect(QPoint(offX, offY),
                              QPoint(TruncToInt((cw * scale + offsetXMM) * dx) - 1,
                                     TruncToInt((ch * scale + offsetYMM) * dy) - 1)));
    painter.translate(offX, offY);
    painter.translate(TruncToInt(-originX * dx * scale), TruncToInt(-originY * dy * scale));
    {
        // Labels: x by scale dx, y by scale dy.
        painter.save();
        // DrawFigureText takes a single scale, based on dx; this stretch turns it into dy for the
        // vertical. At 600 x 300 dpi the factor is 0.5. The inner save and restore keep it off the
        // lines, which receive both scales themselves.
        painter.scale(1.0, dy / dx);
        DrawFigureText(painter, doc_, scale * dx, 0, 0, dev_.dpiX, opt_.render);
        painter.restore();
    }
    if (!opt_.lineAlpha && doc_.development) {
        QPainterLineSink sink(painter);
        DrawFigureLinesGdi(sink, doc_.development.get(), scale * dx, scale * dy, opt_.lineWidthId);
    }
    painter.restore();
}

void DevelopmentPrint::RegistrationMarks(QPainter& painter) {
    const CPaper& paper = doc_.settings.paper;
    const double cw = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double ch = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const double dx = dev_.dpiX / 25.4, dy = dev_.dpiY / 25.4;
    painter.save();
    QPen pen(Qt::black);
    pen.setWidth(5);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Translations add up, so each corner starts again from a clean transform. i and j
            // choose the left or right and the top or bottom edge.
            painter.resetTransform();
            painter.translate(TruncToInt((i * cw * scale + offsetXMM) * dx - dev_.physicalOffsetX),
                              TruncToInt((j * ch * scale + offsetYMM) * dy - dev_.physicalOffsetY));
            painter.drawLine(TruncToInt(-20 * dx), 0, TruncToInt(20 * dx), 0);
            painter.drawLine(0, TruncToInt(-20 * dy), 0, TruncToInt(20 * dy));
        }
    painter.restore();
}

void DevelopmentPrint::Footer(QPainter& painter, int number) {
    const CPaper& paper = doc_.settings.paper;
    const double cw = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double ch = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const double dx = dev_.dpiX / 25.4, dy = dev_.dpiY / 25.4;
    const ::PrintPage page = pages_.Get(number);
    InstallFontSubstitutions();
    painter.save();
    painter.resetTransform();
    QFont font(QString::fromStdString(platform::LoadStr(158)));
    // 10 points in the device's dots.
    font.setPixelSize(std::max(1, TruncToInt(10.0 * dev_.dpiY / 72.0 + 0.5)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Rows and columns are stored from 0 but shown from 1.
    const QString text = FormatPageFooter(number, pages_.Count(), page.row + 1, page.column + 1);
    const int x = TruncToInt((cw * 0.5 * scale + offsetXMM) * dx - dev_.physicalOffsetX);
    const int y = TruncToInt(2 * dy + (ch * scale + offsetYMM) * dy - dev_.physicalOffsetY);
    const QFontMetrics fm(font, painter.device());
    const int w = fm.horizontalAdvance(text);
    // drawText places the baseline at the given point; adding the ascent puts the top of the text
    // 2 mm below the content, centred on its width.
    painter.drawText(QPoint(x - w / 2, y + fm.ascent()), text);
    painter.restore();
}
