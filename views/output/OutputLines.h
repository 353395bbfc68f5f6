#pragma once
// The development's lines as drawable polylines: the segments the core
// collects (core/figure/FlapOutput.h) joined end to end where they continue one
// another, so that dashes and joins run on along a whole outline. Every output
// path outside OpenGL draws from these (bitmap rendering, EPS).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/figure/FlapOutput.h"
#include "core/base/Geometry.h"
#include "core/base/SpatialIndex.h"

class TKpart;
struct FillTriangleSet;
struct EdgeLabelImages;
struct EdgeLabelSet;

// One drawable line; part, line type, flap flag and colour come from its
// first segment.
struct OutputPolyline {
    std::vector<Point2D> points;  // drawing order
    TKpart* part = nullptr;
    int lineType = 0;
    uint8_t flapSide = 0;
    uint8_t r = 0, g = 0, b = 0;

    OutputPolyline() = default;
    explicit OutputPolyline(const OutputSegment& s);
};

using PolylineList = std::vector<std::unique_ptr<OutputPolyline>>;

// End points closer than this join (millimetres).
constexpr double kChainTolerance = 1e-6;

// Appends the polylines made from `segments` to `out` and empties the list.
// Flap sides without length (HasLength in DeviceUnits.h) are left out.
// Without connect every segment is a two-point line. With it, fold lines
// (flap flag 0, kinds 1, 2, 4, 5) stay two-point lines and come first; every
// other segment is chained to segments of the same part and colour whose end
// lies within kChainTolerance of the line's first or last point: each step
// takes the earliest such segment in list order and applies the first of the
// tests (first, start), (first, end), (last, start), (last, end) that holds.
void BuildLineListsForOutput(PolylineList& out, std::vector<OutputSegment>& segments, bool connect);

// A grid over the boxes of the polylines.
std::unique_ptr<GridIndex> IndexPolylines(const PolylineList& lines);

// What the renderers keep between calls on one unchanged development: the
// print path renders a page as many tiles with one cache. A caller that
// changes the development makes a new cache.
struct FigureRenderCache {
    // The layout area (millimetres) the caller will render with this cache,
    // such as one printed page: lines are then collected only for the parts
    // that reach it, which draws the same there. Unset: the whole development.
    std::optional<Box2D> region;
    // Reports the line collection's progress, when set; a stop leaves the
    // lines unbuilt and sets `stopped`.
    const CollectProgress* collecting = nullptr;
    bool stopped = false;
    bool linesBuilt = false;
    PolylineList lines;
    // The lines' boxes (ids are positions in `lines`), so that a tile draws
    // only the lines near it; made with the lines by the renderer.
    std::unique_ptr<GridIndex> lineGrid;
    // The face fill's triangles in layout millimetres, built on first use.
    std::shared_ptr<FillTriangleSet> triangles;
    // The corners that may carry an edge number, indexed by their edge's
    // midpoint, so that a tile lays out only the labels near it; built by the
    // renderer on first use.
    std::shared_ptr<EdgeLabelSet> edgeLabels;
    // The edge numbers drawn once as small images for the screen, with the
    // font and pen they were drawn in; made again when either changes.
    std::shared_ptr<EdgeLabelImages> labelImages;

    FigureRenderCache();
    ~FigureRenderCache();
    FigureRenderCache(const FigureRenderCache&) = delete;
    FigureRenderCache& operator=(const FigureRenderCache&) = delete;
};
