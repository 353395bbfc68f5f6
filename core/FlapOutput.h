#pragma once
// The development as plain line segments for printing and export: the cut,
// mountain and valley lines of every part and the outlines of the flaps (glue
// tabs). Flap outlines are clipped so that a flap never draws over a part or
// over a flap collected before it.
//
// The segment list is what every output path draws from; its order and fields
// are a contract with the renderer and the exporters.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/DevFigure.h"
#include "core/Geometry.h"
#include "core/SpatialIndex.h"

// One line of the output, in member order.
struct OutputSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // development millimetres
    TKpart* part = nullptr;                 // the part the line belongs to
    int lineType = 0;                       // the document's line type; 0 for a flap side
    uint8_t flapSide = 0;                   // 1 for a side of a flap
    uint8_t r = 0, g = 0, b = 0;
    uint32_t lineKind = 0;  // the outline record's line kind
    uint8_t mark = 0;       // 0 at creation; free for the caller
};

// A colour float (0.0 to 1.0) as a byte: the product with 255 cut toward zero,
// held to 0..255 (a damaged file may bring any float).
uint8_t ColorFloatToByte(float f);

struct DocSettings;

// The document's line type of an edge line of this line kind (mountain for
// kinds 1 and 4, valley for 2 and 5, cut for 0); -1 for kinds that draw no
// edge line (3 and 6).
int OutputLineType(const DocSettings& settings, uint32_t lineKind);

// Appends the flap sides (when the figure's document draws flaps) and then the
// edge lines of the figure's parts. With clip, flap sides go through the
// clipping of ClipFlapSide. Sets the collected mark of each flap record as its
// flap is done (after clearing every record's mark); with flaps off no mark is
// touched.
void CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip);
// The same for the parts whose entry in `wanted` (by place in the part list)
// is set: their segments come out exactly as in the whole collection. Every
// flap record's mark is still set, so that later flaps clip as before.
void CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip,
                       const std::vector<uint8_t>& wanted);

// Appends the pieces of `side` that lie outside every part and every flap
// whose record carries the collected mark.
void ClipFlapSide(const DevFigure& fig, OutputSegment side, std::vector<OutputSegment>& list);

// Whether the point lies in a part of the figure (only parts whose box holds
// it) or in the flap of a corner whose record carries the collected mark.
bool PointInPartOrFlap(const DevFigure& fig, Point2D pt);

// The figure's parts and collected flaps indexed for many clips and point
// tests in a row. The figure must not change while the clipper lives, except
// for collected marks set through MarkCollected.
class FlapClipper {
  public:
    explicit FlapClipper(const DevFigure& fig);

    // Sets the record's collected mark; its flap now counts as occupied.
    void MarkCollected(PartOutlineEdge& rec);
    void Clip(OutputSegment side, std::vector<OutputSegment>& list);
    bool PointInPartOrFlap(Point2D pt) const;

  private:
    // Where a side stands in the order a walk over the parts meets it: part,
    // outline side (0) or flap side (1), face, corner, flap side number.
    struct Order {
        uint32_t part, group, face, corner, k;
        bool operator<(const Order& o) const;
    };
    struct Side {
        Point2D p, q;
        Order order;
    };
    struct Triangle {
        Point2D a, b, c;
        int32_t part;  // -1 for a flap: not gated by a part box
    };
    // A corner with a flap, as met in the part lists, and its record.
    struct FlapCorner {
        const PartOutlineEdge* record;
        const ModelHalfEdge* corner;
        uint32_t part, face, index;
    };
    struct Stop {
        Point2D p;
        double dist;  // from the side's start
        bool end;     // the side's end point
    };

    // The extent of everything the grids will hold, measured up front.
    struct Survey {
        Box2D world;
        size_t sides = 0, triangles = 0;
        double sideExtent = 0, triangleExtent = 0;  // typical item sizes
    };
    static Survey Measure(const DevFigure& fig);
    FlapClipper(const DevFigure& fig, const Survey& survey);

    static bool ByRecord(const FlapCorner& l, const FlapCorner& r);
    void AddFlap(const FlapCorner& fc);
    bool PartBoxMet(uint32_t part, Point2D a, Point2D b);

    const DevFigure& fig_;
    std::vector<Side> sides_;
    std::vector<Triangle> triangles_;
    GridIndex sideGrid_;
    GridIndex triangleGrid_;
    std::vector<FlapCorner> flapCorners_;  // sorted by record
    // Per-clip cache of the part box tests: -1 unknown, 0 missed, 1 met.
    std::vector<int8_t> boxMet_;
    std::vector<uint32_t> boxTouched_;
    // Scratch of one clip or point test, kept to spare allocations.
    std::vector<uint32_t> near_;
    mutable std::vector<uint32_t> pointNear_;
    std::vector<std::pair<Order, Point2D>> hits_;
    std::vector<Stop> stops_;
};
