/*
 * Finds candidate items near a box by sorting their boxes into a uniform grid. GridCells picks the
 * cell size and maps coordinates to cells; GridIndex keeps a linked list of nodes per cell, all
 * lists sharing one array. Items too wide for the grid, or with non-finite boxes, go to a separate
 * list that each query includes. Query returns ids by cell, without comparing boxes, so callers
 * get near misses too.
 */
#include "core/base/SpatialIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// An item wider than this many cells is checked by every query instead.
constexpr size_t kMaxCellsPerItem = 1024;

}  // namespace

// A 100 by 100 world with 400 items gives cells 5 wide, 20 by 20 of them; a typical extent of 20
// makes that 5 by 5.
GridIndex::GridIndex(const Box2D& world, size_t expectedItems, double typicalExtent) {
    if (!world.IsFinite()) {
        head_.assign(1, kEnd);
        return;
    }
    const double w = std::max(world.x1 - world.x0, 0.0);
    const double h = std::max(world.y1 - world.y0, 0.0);
    const double n = static_cast<double>(std::max<size_t>(expectedItems, 1));
    // About one item per cell, but no cell smaller than a typical item, so that
    // an item covers few cells.
    double cell = std::sqrt(w * h / n);
    if (std::isfinite(typicalExtent) && typicalExtent > cell) cell = typicalExtent;
    cells_ = GridCells(world, n, cell);
    head_.assign(cells_.Count(), kEnd);
    nodes_.reserve(std::max<size_t>(expectedItems, 1) * 2);
}

GridCells::GridCells(const Box2D& world, double items, double cellSize)
    : x0(world.x0), y0(world.y0), cell(cellSize) {
    const double w = std::max(world.x1 - world.x0, 0.0);
    const double h = std::max(world.y1 - world.y0, 0.0);
    // A world with no area gives cell size 0, replaced here by its longer side, at least 1.
    if (!(cell > 0) || !std::isfinite(cell)) cell = std::max({w, h, 1.0});
    // Bounds the memory for long, thin worlds. For 10000 by 1 with 100 items the limit is 464:
    // cell 10 needs 1000 cells, 15 needs 667, and 22.5 fits with 445.
    const double maxCells = 4 * std::max(items, 1.0) + 64;
    for (;;) {
        const double cx = std::max(1.0, std::ceil(w / cell));
        const double cy = std::max(1.0, std::ceil(h / cell));
        if (cx * cy <= maxCells) {
            nx = static_cast<int>(cx);
            ny = static_cast<int>(cy);
            break;
        }
        cell *= 1.5;
    }
}

// Coordinates outside the world fall into the border cells, for items and queries alike, so they
// still meet there. The range is tested before the cast, which is undefined for values an int
// cannot hold.
int GridCells::CellX(double x) const {
    const double t = (x - x0) / cell;
    if (!(t >= 0)) return 0;
    if (t >= nx - 1) return nx - 1;
    return static_cast<int>(t);
}

int GridCells::CellY(double y) const {
    const double t = (y - y0) / cell;
    if (!(t >= 0)) return 0;
    if (t >= ny - 1) return ny - 1;
    return static_cast<int>(t);
}

void GridIndex::Insert(uint32_t id, const Box2D& box) {
    all_.push_back(id);
    // Stamps are indexed by id, so memory grows with the largest id, not the number of items.
    if (stamp_.size() <= id) stamp_.resize(static_cast<size_t>(id) + 1, 0);
    if (!box.IsFinite()) {
        everywhere_.push_back(id);
        return;
    }
    const int cx0 = CellX(box.x0), cx1 = CellX(box.x1);
    const int cy0 = CellY(box.y0), cy1 = CellY(box.y1);
    const size_t covered = static_cast<size_t>(cx1 - cx0 + 1) * static_cast<size_t>(cy1 - cy0 + 1);
    // Node indices must stay below kEnd, which marks the end of a list. A 32 by 32 span still
    // enters the grid; 33 by 32 does not.
    if (covered > kMaxCellsPerItem || nodes_.size() + covered >= kEnd) {
        everywhere_.push_back(id);
        return;
    }
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) {
            // The new node goes in front, so a cell lists its latest item first.
            uint32_t& head = head_[static_cast<size_t>(cy) * cells_.nx + cx];
            nodes_.push_back({id, head});
            head = static_cast<uint32_t>(nodes_.size() - 1);
        }
}

void GridIndex::Query(const Box2D& box, std::vector<uint32_t>& out) const {
    out.clear();
    if (!box.IsFinite()) {
        out = all_;
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());  // ids inserted twice
        return;
    }
    // A new number per query makes old stamps stale without clearing them. Query writes this state
    // although const, so calls on one index must not overlap.
    if (++epoch_ == 0) {
        // The counter wrapped: old stamps could match again.
        std::fill(stamp_.begin(), stamp_.end(), 0);
        epoch_ = 1;
    }
    auto take = [&](uint32_t id) {
        if (stamp_[id] == epoch_) return;
        stamp_[id] = epoch_;
        out.push_back(id);
    };
    const int cx0 = CellX(box.x0), cx1 = CellX(box.x1);
    const int cy0 = CellY(box.y0), cy1 = CellY(box.y1);
    if (cx0 == cx1 && cy0 == cy1) {
        // One cell (a point, say): an item is listed once in a cell and never
        // both there and among the items everywhere, so no id repeats.
        out.insert(out.end(), everywhere_.begin(), everywhere_.end());
        for (uint32_t n = head_[static_cast<size_t>(cy0) * cells_.nx + cx0]; n != kEnd;
             n = nodes_[n].next)
            out.push_back(nodes_[n].id);
        return;
    }
    for (uint32_t id : everywhere_) take(id);
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            for (uint32_t n = head_[static_cast<size_t>(cy) * cells_.nx + cx]; n != kEnd;
                 n = nodes_[n].next)
                take(nodes_[n].id);
}
