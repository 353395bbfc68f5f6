#pragma once
// The development's lines as sharp vectors through a line sink (vector
// printing, EMF): flap outlines cut where they run over parts or earlier
// flaps, then the cut and fold lines segment by segment, dashed lines drawn
// dash by dash so that the sink needs no pen styles beyond solid.
#include <vector>

#include "core/base/Geometry.h"

class DevFigure;
class FlapClipper;
class LineSink;

// Device x = trunc(layout x * sx), y = trunc(layout y * sy); pens are
// lineWidthId + 1 units wide. Sets the flap records' collected marks (when
// flaps are drawn). Nothing for a null figure.
void DrawFigureLinesGdi(LineSink& sink, DevFigure* fig, double sx, double sy, int lineWidthId);

// The pieces of the flap side s-e (millimetres) that lie outside every part
// and every flap the clipper counts, as device lines.
void DrawClippedFlapSegmentGdi(LineSink& sink, FlapClipper& clipper, Point2D s, Point2D e,
                               double sx, double sy);

// Dashes along start-end (device units) from a list of dash and gap lengths
// (device units, pairs); nothing when the list is empty or its first dash is
// below 0.01.
void DrawDashedSegment(LineSink& sink, Point2D start, Point2D end,
                       const std::vector<double>& dashes);

// The device dash list of a pattern (three dash, gap pairs in millimetres):
// the pairs whose two lengths are above zero, each length times k.
std::vector<double> DeviceDashList(const double pattern[6], double k);
