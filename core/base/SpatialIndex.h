#pragma once
// A uniform grid over axis-aligned boxes on the development plane. The hit
// tests of the output and of the interference check ask it for the few items
// near a segment or a point instead of walking every part; the exact test
// then runs on those candidates only, so results do not change.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/Geometry.h"

// A closed box; x0 <= x1 and y0 <= y1 for a box made by the helpers below.
struct Box2D {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static Box2D Around(Point2D a, Point2D b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    static Box2D Around(Point2D a, Point2D b, Point2D c) {
        return {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                std::max({a.y, b.y, c.y})};
    }
    // The rectangle from (x, y) to (x + w, y + h), whatever the signs of w and h.
    static Box2D FromRect(double x, double y, double w, double h) {
        return Around({x, y}, {x + w, y + h});
    }
    // NaN compares false, so a box with a NaN is not finite either.
    bool IsFinite() const {
        return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    }
};

// The cells of a uniform grid over `world`: squares of the given size (the
// world's larger side, or 1, when that is no size), grown until there are at
// most 4 * items + 64 of them. Coordinates beyond the world fall into the
// border cells, which keeps the map monotone.
struct GridCells {
    double x0 = 0, y0 = 0, cell = 1;
    int nx = 1, ny = 1;

    GridCells() = default;
    GridCells(const Box2D& world, double items, double cellSize);
    int CellX(double x) const;
    int CellY(double y) const;
    size_t Count() const { return static_cast<size_t>(nx) * static_cast<size_t>(ny); }
};

// Items are numbered by the caller (dense ids from 0). An item is kept in every
// cell its box covers; coordinates beyond the grid fall into the border cells,
// which keeps every overlap (the cell map is monotone). Items or queries with a
// non-finite box meet everything, so the exact test decides for them too.
class GridIndex {
  public:
    // A grid over `world` for about `expectedItems` items of about
    // `typicalExtent` size; at most a few cells per expected item.
    GridIndex(const Box2D& world, size_t expectedItems, double typicalExtent);

    void Insert(uint32_t id, const Box2D& box);
    // The ids of every item whose box may meet `box` (at least every item
    // whose closed box meets it), each once, in no particular order.
    void Query(const Box2D& box, std::vector<uint32_t>& out) const;

  private:
    int CellX(double x) const { return cells_.CellX(x); }
    int CellY(double y) const { return cells_.CellY(y); }

    GridCells cells_;
    // Each cell's items as a list threaded through one array, so that filling
    // the grid costs no allocation per cell.
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;
    struct Node {
        uint32_t id;
        uint32_t next;  // kEnd ends the cell's list
    };
    std::vector<uint32_t> head_;
    std::vector<Node> nodes_;
    // Items with a non-finite box, and items so large that listing them in
    // every cell they cover would cost more than checking them every time.
    std::vector<uint32_t> everywhere_;
    std::vector<uint32_t> all_;
    // Per-query duplicate filter.
    mutable std::vector<uint32_t> stamp_;
    mutable uint32_t epoch_ = 0;
};
