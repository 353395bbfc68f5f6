/*
 * Turns a laid-out figure into pen, move and line calls on a sink. Flap sides come first, clipped
 * in millimetres and scaled afterwards, so the outline lines that follow lie over them. Each
 * outline record then gives a line type, which sends its side out as one solid line or through the
 * dash walker, with dash lists prepared once per call. Points are truncated to whole device units
 * only as they reach the sink.
 */
#include "views/output/FigureLines.h"

#include <cmath>
#include <optional>

#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "views/output/DeviceUnits.h"
#include "views/output/LineSink.h"

namespace {

void DeviceLine(LineSink& sink, Point2D p, Point2D q, double sx, double sy) {
    sink.MoveTo(TruncToInt(p.x * sx), TruncToInt(p.y * sy));
    sink.LineTo(TruncToInt(q.x * sx), TruncToInt(q.y * sy));
}

}  // namespace

std::vector<double> DeviceDashList(const double pattern[6], double k) {
    std::vector<double> list;
    for (int i = 0; i < 3; ++i) {
        const double dash = pattern[2 * i], gap = pattern[2 * i + 1];
        // A pair with either length at or below zero is dropped whole, so the list keeps its dash,
        // gap order. With k = 10, {3, 1, 0, 1, 2, 1} becomes {30, 10, 20, 10}; a pattern of zeros
        // gives an empty list, for which DrawDashedSegment draws nothing.
        if (dash > 0 && gap > 0) {
            list.push_back(dash * k);
            list.push_back(gap * k);
        }
    }
    return list;
}

void DrawDashedSegment(LineSink& sink, Point2D start, Point2D end,
                       const std::vector<double>& dashes) {
    // The negated comparison turns away a NaN dash as well.
    if (dashes.size() < 2 || !(dashes[0] >= 0.01)) return;
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // A line of no finite length has no place for dashes (and would never end).
    if (!std::isfinite(len) || len <= 0) return;
    const double ux = dx / len, uy = dy / len;
    double pos = 0;
    size_t i = 0;
    for (;;) {
        const double dash = dashes[i];
        const double gap = i + 1 < dashes.size() ? dashes[i + 1] : 0.0;
        if (!(dash >= 0.01)) {  // the first dash is long enough: this ends
            i = 0;
            continue;
        }
        // With dashes {30, 10} and a length of 100 the loop draws 0-30, 40-70 and 80-100, the last
        // one cut at the line's end. Leaving here instead means that the line ended in a gap.
        if (pos >= len) break;
        double stop = pos + dash;
        const bool last = stop >= len;
        if (last) stop = len;
        sink.MoveTo(TruncToInt(start.x + ux * pos), TruncToInt(start.y + uy * pos));
        sink.LineTo(TruncToInt(start.x + ux * stop), TruncToInt(start.y + uy * stop));
        if (last) break;
        pos += dash + gap;
        i += 2;
        // The lone last length of an odd list is never taken as a dash.
        if (i + 1 >= dashes.size()) i = 0;
    }
}

void DrawClippedFlapSegmentGdi(LineSink& sink, FlapClipper& clipper, Point2D s, Point2D e,
                               double sx, double sy) {
    ForEachVisiblePiece(clipper, s, e,
                        [&](Point2D a, Point2D b) { DeviceLine(sink, a, b, sx, sy); });
}

void DrawFigureLinesGdi(LineSink& sink, DevFigure* fig, double sx, double sy, int lineWidthId) {
    if (!fig) return;
    const DocSettings& settings = SettingsOf(*fig);
    const int width = lineWidthId + 1;

    if (settings.bDrawFlap) {
        ForEachFlapOutline(*fig, [&](FlapClipper& clipper, const ModelHalfEdge& c, Point2D* pts) {
            sink.SetPen(ColorFloatToByte(c.flap.fillColor[0]),
                        ColorFloatToByte(c.flap.fillColor[1]),
                        ColorFloatToByte(c.flap.fillColor[2]), width);
            // Three sides only: the base from pts[3] back to pts[0] is not drawn here.
            for (int k = 0; k < 3; ++k)
                DrawClippedFlapSegmentGdi(sink, clipper, pts[k], pts[k + 1], sx, sy);
        });
    }

    // Kept as printed so far: dash lengths scale with the diagonal of the two
    // device scales.
    const double k = std::sqrt(sx * sx + sy * sy);
    const std::vector<double> mountainDashes = DeviceDashList(settings.mountainDash, k);
    const std::vector<double> valleyDashes = DeviceDashList(settings.valleyDash, k);

    for (const auto& part : fig->parts) {
        const Point2D o = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (rec->flat) continue;
            const int type = OutputLineType(settings, rec->lineKind);
            if (type < 0) continue;
            if (type == 1) continue;
            const ModelHalfEdge* c = rec->a;
            if (!c || !c->next) continue;
            const Point2D p = At(*c, o), q = At(*c->next, o);
            // White under the full length at the same width, so that the gaps between dashes show
            // white and not the flap lines drawn earlier.
            if (settings.bDrawWhiteBkLine && type != 0) {
                sink.SetPen(255, 255, 255, width);
                DeviceLine(sink, p, q, sx, sy);
            }
            sink.SetPen(ColorFloatToByte(c->lineColor[0]), ColorFloatToByte(c->lineColor[1]),
                        ColorFloatToByte(c->lineColor[2]), width);
            // The dash lists are already in device units, so the ends are scaled before the walk;
            // DeviceLine takes millimetres and scales for itself.
            const Point2D dp{p.x * sx, p.y * sy}, dq{q.x * sx, q.y * sy};
            if (type == 2)
                DrawDashedSegment(sink, dp, dq, valleyDashes);
            else if (type == 3)
                DrawDashedSegment(sink, dp, dq, mountainDashes);
            else
                DeviceLine(sink, p, q, sx, sy);
        }
    }
}
