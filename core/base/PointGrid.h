#pragma once
// A uniform grid of cubic cells over points in 3D, each point entered with a
// payload, for the searches that pair model records lying near each other
// (reload match, mirror partners, orphan join, the DXF weld). The cells are
// hashed into the buckets of an open table; the entries of one bucket lie
// together, so a search mostly reads memory in order.
//
// A point's cell is floor(coordinate x 1 / cell) on each axis, clamped far
// out.
// That is monotone in the coordinate, so a search of the box p +- r finds
// every point q with |q - p| <= r on each axis, however the arithmetic
// rounds: callers pass the radius of their exact test (with its own slack)
// and need no margin for the cells.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/CellHash.h"
#include "core/base/Parallel.h"

template <typename T>
class PointGrid {
  public:
    // Most entries a grid holds.
    static constexpr size_t kMaxEntries = size_t{1} << 31;

    // Whether `cell` can be a grid's cell width: positive, with a finite
    // inverse.
    static bool Fits(double cell) { return cell > 0 && std::isfinite(1.0 / cell); }

    // Cells `cell` wide (Fits(cell) holds).
    explicit PointGrid(double cell) : inv_(1.0 / cell) {}

    // Enters points 0 to n - 1 at once, in place of what the grid held:
    // point(i) gives point i (const double*, null for a point left out) and
    // payload(i) its payload. Both only read; they are called across
    // threads. A point with a coordinate that is not a number is left out
    // (it is near nothing).
    template <typename PointOf, typename PayloadOf>
    void Build(size_t n, PointOf&& point, PayloadOf&& payload) {
        // Each point's tag first, then its place among the entries.
        std::vector<uint32_t> tag(n);
        ParallelFor(n, 50000, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const double* p = point(i);
                tag[i] = p ? TagOf(p) : kNone;
            }
        });
        size_t count = 0;
        for (uint32_t t : tag) count += t != kNone;
        Reset(count);
        for (uint32_t t : tag)
            if (t != kNone) ++start_[t & mask_];
        // Ends of the buckets; filling from the back (the last point first)
        // leaves each start_[b] at its bucket's beginning and every bucket in
        // the order of the points.
        for (size_t b = 1; b < Buckets(); ++b) start_[b] += start_[b - 1];
        start_[Buckets()] = start_[Buckets() - 1];
        std::vector<uint32_t> at(n);
        for (size_t i = n; i-- > 0;)
            if (tag[i] != kNone) at[i] = --start_[tag[i] & mask_];
        first_.resize(count);
        ParallelFor(n, 50000, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                if (tag[i] != kNone) first_[at[i]] = Slot{payload(i), tag[i]};
        });
    }

    // Enters one more point, after every point entered before it (left out
    // when a coordinate is not a number).
    void Add(const double* p, const T& payload) {
        const uint32_t tag = TagOf(p);
        if (tag == kNone) return;
        if (Size() + 1 > Buckets()) Grow(Size() + 1);
        if (heads_.empty()) {
            heads_.assign(Buckets(), kNone);
            tails_.assign(Buckets(), kNone);
        }
        const size_t b = tag & mask_;
        const uint32_t k = static_cast<uint32_t>(more_.size());
        more_.push_back(Chained{Slot{payload, tag}, kNone});
        if (tails_[b] == kNone)
            heads_[b] = k;
        else
            more_[tails_[b]].next = k;
        tails_[b] = k;
    }

    // Calls f(payload) for every entry whose cell the box p +- radius
    // touches: cell by cell (x, then y, then z ascending), within a cell in
    // the order the points were entered. Rarely an entry of another cell
    // whose hash coincides comes along too: the caller's exact test decides.
    // Nothing when p or the radius is not a number. Every cell of the box is
    // looked up, so the radius should not be many cells wide.
    template <typename F>
    void ForNear(const double* p, double radius, F&& f) const {
        if (Size() == 0) return;
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            const double a = p[k] - radius, b = p[k] + radius;
            if (!(a <= b)) return;  // a NaN, or a negative radius
            lo[k] = Cell(a);
            hi[k] = Cell(b);
        }
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const uint32_t tag = Tag(x, y, z);
                    const size_t b = tag & mask_;
                    for (uint32_t k = start_[b]; k < start_[b + 1]; ++k)
                        if (first_[k].tag == tag) f(std::as_const(first_[k].item));
                    if (heads_.empty()) continue;
                    for (uint32_t k = heads_[b]; k != kNone; k = more_[k].next)
                        if (more_[k].slot.tag == tag) f(std::as_const(more_[k].slot.item));
                }
    }

    // Entries held.
    size_t Size() const { return first_.size() + more_.size(); }

    // The cell number of coordinate v (a number).
    int64_t Cell(double v) const {
        const double s = std::floor(v * inv_);
        if (s > -kFar && s < kFar) return static_cast<int64_t>(s);
        return s > 0 ? kFarCell : -kFarCell;
    }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Cells beyond this share the outermost ones, so the neighbour
    // arithmetic cannot overflow.
    static constexpr double kFar = 4611686018427387904.0;  // 2^62
    static constexpr int64_t kFarCell = int64_t{1} << 62;

    struct Slot {
        T item;
        uint32_t tag;  // low bits of the cell's hash: the bucket, and a filter
    };
    struct Chained {
        Slot slot;
        uint32_t next;
    };

    // The tag of a cell: 31 bits of its hash, so that it never equals kNone.
    static uint32_t Tag(int64_t x, int64_t y, int64_t z) {
        return static_cast<uint32_t>(HashCell3(x, y, z) & 0x7FFFFFFFu);
    }
    uint32_t TagOf(const double* p) const {
        if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) return kNone;
        return Tag(Cell(p[0]), Cell(p[1]), Cell(p[2]));
    }

    size_t Buckets() const { return mask_ + 1; }

    // An empty table of buckets for `count` entries.
    void Reset(size_t count) {
        size_t cap = 16;
        while (cap < count) cap <<= 1;
        mask_ = cap - 1;
        start_.assign(cap + 1, 0);
        first_.clear();
        more_.clear();
        heads_.clear();
        tails_.clear();
    }

    // Gathers every entry into the buckets of a table for twice `count`
    // entries. A new bucket takes the entries of one old one, in their
    // order, so each cell keeps the order of entry.
    void Grow(size_t count) {
        std::vector<Slot> all;
        all.reserve(Size());
        all.insert(all.end(), first_.begin(), first_.end());
        for (const Chained& c : more_) all.push_back(c.slot);
        Reset(2 * count);
        for (const Slot& s : all) ++start_[s.tag & mask_];
        for (size_t b = 1; b < Buckets(); ++b) start_[b] += start_[b - 1];
        start_[Buckets()] = start_[Buckets() - 1];
        first_.resize(all.size());
        for (size_t i = all.size(); i-- > 0;) first_[--start_[all[i].tag & mask_]] = all[i];
    }

    double inv_;
    size_t mask_ = 15;
    std::vector<uint32_t> start_ = std::vector<uint32_t>(17, 0);  // bucket b: [start_[b], start_[b + 1])
    std::vector<Slot> first_;     // entered by Build, or gathered by Grow
    std::vector<uint32_t> heads_, tails_;  // chains of the entries added since
    std::vector<Chained> more_;
};
