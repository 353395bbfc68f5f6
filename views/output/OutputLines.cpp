#include "views/output/OutputLines.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "core/LineKinds.h"
#include "views/output/FillTriangles.h"

OutputPolyline::OutputPolyline(const OutputSegment& s)
    : points{{s.x1, s.y1}, {s.x2, s.y2}},
      part(s.part),
      lineType(s.lineType),
      flapSide(s.flapSide),
      r(s.r),
      g(s.g),
      b(s.b) {}

FigureRenderCache::FigureRenderCache() = default;
FigureRenderCache::~FigureRenderCache() = default;

namespace {

bool IsFoldLine(const OutputSegment& s) {
    if (s.flapSide != 0) return false;
    return s.lineKind == kLineMountain || s.lineKind == kLineValley ||
           s.lineKind == kLineFlapMountain || s.lineKind == kLineFlapValley;
}

bool Near(Point2D a, double x, double y) {
    const double dx = a.x - x, dy = a.y - y;
    return std::sqrt(dx * dx + dy * dy) < kChainTolerance;
}

// The tests of one chaining step in their order: 0 (first, start), 1 (first,
// end), 2 (last, start), 3 (last, end); -1 when none holds.
int FirstTest(Point2D f, Point2D l, const OutputSegment& s) {
    if (Near(f, s.x1, s.y1)) return 0;
    if (Near(f, s.x2, s.y2)) return 1;
    if (Near(l, s.x1, s.y1)) return 2;
    if (Near(l, s.x2, s.y2)) return 3;
    return -1;
}

void Extend(OutputPolyline& line, const OutputSegment& s, int test) {
    switch (test) {
        case 0: line.points.push_front({s.x2, s.y2}); break;
        case 1: line.points.push_front({s.x1, s.y1}); break;
        case 2: line.points.push_back({s.x2, s.y2}); break;
        default: line.points.push_back({s.x1, s.y1}); break;
    }
}

// End points of the segments in cells of the chaining tolerance, per group of
// part and colour: every end within the tolerance of a point lies in the 3 x 3
// cells around the point's cell.
class EndIndex {
  public:
    void Add(uint32_t group, double x, double y, uint32_t seg) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;  // never near anything
        cells_[Key{group, Cell(x), Cell(y)}].push_back(seg);
    }
    // Calls f(seg) for every segment with an end in the cells around (x, y).
    template <typename F>
    void ForNear(uint32_t group, Point2D p, F&& f) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                auto it = cells_.find(Key{group, cx + dx, cy + dy});
                if (it == cells_.end()) continue;
                for (uint32_t s : it->second) f(s);
            }
    }

  private:
    struct Key {
        uint32_t group;
        int64_t x, y;
        bool operator==(const Key& o) const { return group == o.group && x == o.x && y == o.y; }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            uint64_t h = k.group * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(k.x) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
            h ^= static_cast<uint64_t>(k.y) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
            return static_cast<size_t>(h ^ (h >> 31));
        }
    };
    static int64_t Cell(double v) {
        // Monotone and bounded: far coordinates share border cells, where the
        // exact distance test still decides.
        const double c = std::floor(v / kChainTolerance);
        constexpr double kLimit = 4.0e18;
        if (c > kLimit) return static_cast<int64_t>(kLimit);
        if (c < -kLimit) return static_cast<int64_t>(-kLimit);
        return static_cast<int64_t>(c);
    }
    std::unordered_map<Key, std::vector<uint32_t>, Hash> cells_;
};

struct GroupKey {
    const TKpart* part;
    uint32_t rgb;
    bool operator==(const GroupKey& o) const { return part == o.part && rgb == o.rgb; }
};
struct GroupHash {
    size_t operator()(const GroupKey& k) const {
        return std::hash<const void*>()(k.part) ^ (static_cast<size_t>(k.rgb) * 0x9E3779B1u);
    }
};

}  // namespace

void BuildLineListsForOutput(PolylineList& out, std::vector<OutputSegment>& segments,
                             bool connect) {
    if (!connect) {
        for (const OutputSegment& s : segments) out.push_back(std::make_unique<OutputPolyline>(s));
        segments.clear();
        return;
    }

    // Fold lines first, each on its own; the rest keep their list order.
    std::vector<uint32_t> rest;
    rest.reserve(segments.size());
    for (uint32_t i = 0; i < segments.size(); ++i) {
        if (IsFoldLine(segments[i]))
            out.push_back(std::make_unique<OutputPolyline>(segments[i]));
        else
            rest.push_back(i);
    }

    // Groups of part and colour, and both ends of every segment indexed by
    // the segment's place in the remaining list.
    std::unordered_map<GroupKey, uint32_t, GroupHash> groups;
    std::vector<uint32_t> groupOf(rest.size());
    EndIndex ends;
    for (uint32_t k = 0; k < rest.size(); ++k) {
        const OutputSegment& s = segments[rest[k]];
        const GroupKey key{s.part, (uint32_t{s.r} << 16) | (uint32_t{s.g} << 8) | s.b};
        auto [it, added] = groups.emplace(key, static_cast<uint32_t>(groups.size()));
        (void)added;
        groupOf[k] = it->second;
        ends.Add(it->second, s.x1, s.y1, k);
        ends.Add(it->second, s.x2, s.y2, k);
    }

    std::vector<uint8_t> used(rest.size(), 0);
    uint32_t nextStart = 0;
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    for (;;) {
        while (nextStart < rest.size() && used[nextStart]) ++nextStart;
        if (nextStart == rest.size()) break;
        used[nextStart] = 1;
        const uint32_t group = groupOf[nextStart];
        auto line = std::make_unique<OutputPolyline>(segments[rest[nextStart]]);
        OutputPolyline& pl = *line;
        out.push_back(std::move(line));
        for (;;) {
            const Point2D f = pl.points.front();
            const Point2D l = pl.points.back();
            // The earliest unused segment of the group passing any test.
            uint32_t best = kNone;
            auto consider = [&](uint32_t k) {
                if (used[k] || k >= best) return;
                if (FirstTest(f, l, segments[rest[k]]) >= 0) best = k;
            };
            ends.ForNear(group, f, consider);
            ends.ForNear(group, l, consider);
            if (best == kNone) break;
            used[best] = 1;
            const OutputSegment& s = segments[rest[best]];
            Extend(pl, s, FirstTest(f, l, s));
        }
    }
    segments.clear();
}
