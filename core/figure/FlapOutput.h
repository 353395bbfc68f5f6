#pragma once
// The development as plain line segments for printing and export: the cut,
// mountain and valley lines of every part and the outlines of the flaps (glue
// tabs). Flap outlines are clipped so that a flap never draws over a part or
// over a flap collected before it.
//
// The segment list is what every output path draws from; its order and fields
// are a contract with the renderer and the exporters.
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/Geometry.h"
#include "core/base/SpatialIndex.h"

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

// How a long collection reports: called on the calling thread now and then
// (between batches of a few thousand flap sides) with the share of the flap
// sides clipped so far, below 1; when it returns false the collection stops.
using CollectProgress = std::function<bool(double)>;

// The same for the parts whose entry in `wanted` (by place in the part list)
// is set: their segments come out exactly as in the whole collection. Every
// flap record's mark is still set, so that later flaps clip as before. False
// when the progress stopped it: the list then lacks segments.
bool CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip,
                       const std::vector<uint8_t>& wanted, const CollectProgress* progress = nullptr);

// Appends the pieces of `side` that lie outside every part and every flap
// whose record carries the collected mark.
void ClipFlapSide(const DevFigure& fig, OutputSegment side, std::vector<OutputSegment>& list);

// Whether the point lies in a part of the figure (only parts whose box holds
// it; a face holds what its own outline does, not a concave face's notch) or
// in the flap of a corner whose record carries the collected mark.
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

    // The flaps counted so far, so that a clip against them can run after
    // further marks with the same result.
    struct Moment {
        uint32_t time = 0;  // marks so far
        uint32_t sideLimit = 0, triangleLimit = 0;
    };
    Moment Now() const { return now_; }
    // A place where a side's pieces end: a crossing with a side, or the end.
    struct Stop {
        Point2D p;
        double dist;   // from the side's start
        std::array<uint32_t, 5> order;  // where a walk over the parts meets the side
        bool end;      // the side's end point
        int32_t flap;  // the flap whose side crosses there; -1: none
    };
    // The triangles that held the last few points: along a side, a point
    // mostly lies in a triangle that held one shortly before.
    struct Hints {
        static constexpr size_t kCount = 8;
        std::array<uint32_t, kCount> ids = Empty();
        uint32_t next = 0;
        void Add(uint32_t id) {
            ids[next] = id;
            next = (next + 1) % kCount;
        }
        static std::array<uint32_t, kCount> Empty() {
            std::array<uint32_t, kCount> a;
            a.fill(0xFFFFFFFFu);
            return a;
        }
    };
    // What one thread's clips reuse.
    struct Scratch {
        std::vector<int8_t> boxMet;  // per part: -1 unknown, 0 missed, 1 met
        std::vector<uint32_t> boxTouched;
        std::vector<Stop> stops;
        std::vector<uint32_t> sideSeen;  // per side: the stamp of the last clip that met it
        uint32_t sideStamp = 0;
        Hints hints;
    };
    // Clip as of `at`. Calls with their own scratch may run on several
    // threads at once while no record is marked.
    void ClipAt(const Moment& at, OutputSegment side, std::vector<OutputSegment>& list,
                Scratch& scratch) const;

  private:
    // Where a side stands in the order a walk over the parts meets it: part,
    // outline side (0) or flap side (1), face, corner, flap side number.
    using Order = std::array<uint32_t, 5>;
    // Every flap's sides and triangles are indexed from the start; `flap`
    // names the flap corner whose mark switches them on (-1: a part's own,
    // always on).
    struct Side {
        Point2D p, q;
        Order order;
        int32_t flap;
    };
    struct Triangle {
        Point2D a, b, c;
        int32_t part;  // -1 for a flap: not gated by a part box
        int32_t flap;
    };
    // A corner with a flap, as met in the part lists, and its record.
    struct FlapCorner {
        const PartOutlineEdge* record;
        uint32_t index;  // in the walk order: the gate of its items
        uint32_t part, face, corner;
        uint32_t rank;  // when the collection is expected to switch it on
    };

    // A uniform grid over boxes that are all known when it is built: the ids
    // of each cell lie together in one array, so that a query reads a few
    // short runs of memory.
    class CellGrid {
      public:
        // Items 0 to count - 1 with their boxes from boxOf(id).
        template <typename BoxOf>
        void Build(size_t count, BoxOf&& boxOf);
        // f(id) for every item below `limit` whose box may hold the point; f
        // returns true to stop. Whether it stopped.
        template <typename F>
        bool AnyAt(Point2D pt, uint32_t limit, F&& f) const;

      private:
        GridCells grid_;
        size_t count_ = 0;
        std::vector<uint32_t> start_;  // per cell, into ids_; one more at the end
        std::vector<uint32_t> ids_;
        // Items with a non-finite box, or so large that listing them in every
        // cell they cover would cost more than checking them every time.
        std::vector<uint32_t> everywhere_;
    };

    // The triangles again, in a tree whose cells split where they crowd, so
    // that a point that lies in no triangle meets only the few that come
    // near it (the uniform grid's cell may hold thousands where flaps
    // overlap). A triangle sits in a cell only when it may hold a point of
    // it; a cell that one triangle wholly covers keeps that triangle as its
    // cover and drops the triangles numbered after it.
    class TriangleTree {
      public:
        void Build(const std::vector<Triangle>& triangles, const std::vector<DevRect>& partBounds);
        // 1 when the cover of a cell holding the point holds it (holds(id)),
        // else whether a triangle listed for the point's cell does; -1 when
        // the tree cannot tell (a cover below `limit` that does not hold the
        // point, or a point outside every cell): the caller asks the grid.
        template <typename F>
        int AnyAt(Point2D pt, uint32_t limit, F&& holds) const;

      private:
        struct Node {
            Box2D box;
            uint32_t child = 0;  // the first of four; 0: a leaf
            uint32_t begin = 0, end = 0;  // a leaf's ids, rising
            uint32_t cover = 0xFFFFFFFFu;  // none
        };
        std::vector<Node> nodes_;
        std::vector<uint32_t> ids_;
    };

    // The sides in a tree whose cells split where they crowd: a side sits in
    // every cell it passes within a margin of, so that a clip reads the few
    // sides that pass near its own side rather than every side whose box
    // meets its box (thousands where flaps overlap).
    class SideTree {
      public:
        void Build(const std::vector<Side>& sides);
        // f(id) for every side below `limit` that may cross the segment a-b
        // (at least every side that crosses it within the range tolerance),
        // each once: `seen` (per side, kept by the caller) and `stamp` tell
        // which came already.
        template <typename F>
        void ForSegment(Point2D a, Point2D b, uint32_t limit, std::vector<uint32_t>& seen,
                        uint32_t& stamp, F&& f) const;

      private:
        struct Node {
            Box2D box;
            uint32_t child = 0;  // the first of four; 0: a leaf
            uint32_t begin = 0, end = 0;  // a leaf's ids, rising
        };
        std::vector<Node> nodes_;
        std::vector<uint32_t> ids_;
        std::vector<uint32_t> everywhere_;  // sides with a non-finite end
        size_t count_ = 0;
        double largest_ = 0;  // the largest coordinate of a side's end
        double margin_ = 0;
    };

    // With `near`, the triangles of those flaps (-1: none) are asked first:
    // a piece between two crossings mostly lies in a flap whose side it
    // crosses there.
    bool PointInPartOrFlapAt(const Moment& at, Point2D pt, Hints& hints,
                             const int32_t* near = nullptr, int nearCount = 0) const;
    bool FlapOn(const Moment& at, int32_t flap) const {
        return flap < 0 || markedAt_[static_cast<size_t>(flap)] <= at.time;
    }

    std::vector<DevRect> partBounds_;
    std::vector<Side> sides_;
    std::vector<Triangle> triangles_;
    SideTree sideTree_;
    CellGrid triangleGrid_;
    TriangleTree triangleTree_;
    std::vector<FlapCorner> flapCorners_;  // sorted by record
    // Per flap corner in walk order: the time of the mark that switched it on
    // (0 for flaps marked before; never: the largest number).
    std::vector<uint32_t> markedAt_;
    // Items are numbered part items first, then flap by flap in the order the
    // collection switches them on, so that a query reads no further than the
    // last item switched on; the flap's ends of numbers, by walk order.
    std::vector<uint32_t> flapSideEnd_, flapTriangleBegin_, flapTriangleEnd_;
    Moment now_;
    mutable Scratch scratch_;
};
