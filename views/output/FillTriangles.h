#pragma once
// The triangles the bitmap renderer fills: the overflow band beyond the cut
// edges, the flap fills and the faces, in that order (later ones paint over
// earlier ones). Built once per development and scale, kept in layout
// millimetres, and looked up per tile through a grid of their boxes.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/SpatialIndex.h"

class DevFigure;
class TKpart;
struct RenderSettings;

struct TexturedTriangle {
    double x[3], y[3];  // layout millimetres here; bitmap pixels when filling
    double u[3], v[3];
    int material = -1;  // -1: the model's default material
    uint8_t flapFill = 0;
};

struct FillTriangleSet {
    double scale = 0;  // the flap shape depends on the pixel size
    std::vector<TexturedTriangle> triangles;
    std::unique_ptr<GridIndex> grid;  // ids are positions in `triangles`
};

// All triangles of the figure at this scale (pixels per millimetre).
std::unique_ptr<FillTriangleSet> BuildFillTriangleSet(const DevFigure& fig,
                                                      const RenderSettings& rs, double scale);

// The overflow band of one part in layout millimetres: strips of depth h
// beyond its cut sides, with fans where the outline turns away from the part.
void AddPartOverflowBand(std::vector<TexturedTriangle>& out, const TKpart& part, double h,
                         bool mirrored);

// The triangles in bitmap pixels ((layout - origin) x scale), as the plain
// build gives them.
void BuildFillTriangles(std::vector<TexturedTriangle>& out, const DevFigure& fig,
                        const RenderSettings& rs, double scale, double originX, double originY);
