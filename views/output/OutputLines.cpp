#include "views/output/OutputLines.h"

#include <algorithm>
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

// A line as it grows at both ends: the points put in front (last put first)
// and the points appended.
struct GrowingLine {
    std::vector<Point2D> front, back;
    Point2D First() const { return front.empty() ? back.front() : front.back(); }
    Point2D Last() const { return back.back(); }
    void Extend(const OutputSegment& s, int test) {
        switch (test) {
            case 0:
                front.push_back({s.x2, s.y2});
                break;
            case 1:
                front.push_back({s.x1, s.y1});
                break;
            case 2:
                back.push_back({s.x2, s.y2});
                break;
            default:
                back.push_back({s.x1, s.y1});
                break;
        }
    }
    void MoveInto(std::vector<Point2D>& points) {
        points.clear();
        points.reserve(front.size() + back.size());
        points.insert(points.end(), front.rbegin(), front.rend());
        points.insert(points.end(), back.begin(), back.end());
        front.clear();
        back.clear();
    }
};

// Both ends of every segment in cells of a micrometre, sorted by group of
// part and colour and by cell, with a hash of the cells: every end within the
// tolerance of a point lies in the cells its tolerance box covers.
class EndIndex {
  public:
    void Add(uint32_t group, double x, double y, uint32_t seg) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;  // never near anything
        entries_.push_back({group, Cell(x), Cell(y), seg, {x, y}});
    }
    // Sorts the ends and indexes the cells that hold any.
    void Seal() {
        std::sort(entries_.begin(), entries_.end());
        size_t cells = 0;
        for (size_t i = 0; i < entries_.size(); ++i)
            cells += i == 0 || !SameCell(entries_[i - 1], entries_[i]);
        size_t size = 16;
        while (size < 2 * cells) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (size_t i = 0; i < entries_.size();) {
            size_t j = i + 1;
            while (j < entries_.size() && SameCell(entries_[i], entries_[j])) ++j;
            const Entry& e = entries_[i];
            size_t h = Hash(e.group, e.x, e.y) & mask_;
            while (slots_[h].end != 0) h = (h + 1) & mask_;
            slots_[h] = {static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
            i = j;
        }
    }
    // Calls f(seg, end) for every segment end in the cells around p.
    template <typename F>
    void ForNear(uint32_t group, Point2D p, F&& f) const {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || slots_.empty()) return;
        // The cells the tolerance box round p covers: mostly one.
        const int64_t x0 = Cell(p.x - kChainTolerance), x1 = Cell(p.x + kChainTolerance);
        const int64_t y0 = Cell(p.y - kChainTolerance), y1 = Cell(p.y + kChainTolerance);
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                for (size_t h = Hash(group, x, y) & mask_; slots_[h].end != 0;
                     h = (h + 1) & mask_) {
                    const Slot& s = slots_[h];
                    const Entry& first = entries_[s.begin];
                    if (first.group != group || first.x != x || first.y != y) continue;
                    for (uint32_t i = s.begin; i < s.end; ++i) f(entries_[i].seg, entries_[i].at);
                    break;
                }
            }
    }

  private:
    // Much larger than the tolerance, so that a tolerance box mostly lies in
    // one cell; ends closer than this share a cell and are told apart by the
    // exact test.
    static constexpr double kCell = 1e-3;
    struct Entry {
        uint32_t group;
        int64_t x, y;
        uint32_t seg;
        Point2D at;  // the end itself, so that a search need not read the segment
        bool operator<(const Entry& o) const {
            if (group != o.group) return group < o.group;
            if (x != o.x) return x < o.x;
            if (y != o.y) return y < o.y;
            return seg < o.seg;
        }
    };
    static int64_t Cell(double v) {
        // Monotone and bounded: far coordinates share border cells, where the
        // exact distance test still decides.
        const double c = std::floor(v / kCell);
        constexpr double kLimit = 4.0e18;
        if (c > kLimit) return static_cast<int64_t>(kLimit);
        if (c < -kLimit) return static_cast<int64_t>(-kLimit);
        return static_cast<int64_t>(c);
    }
    // A cell's run of entries; the run's first entry names the cell.
    struct Slot {
        uint32_t begin = 0, end = 0;  // end 0: empty slot
    };
    static bool SameCell(const Entry& a, const Entry& b) {
        return a.group == b.group && a.x == b.x && a.y == b.y;
    }
    static size_t Hash(uint32_t group, int64_t x, int64_t y) {
        uint64_t h = group * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(x) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(y) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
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
    ends.Seal();

    std::vector<uint8_t> used(rest.size(), 0);
    GrowingLine grow;
    uint32_t nextStart = 0;
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    for (;;) {
        while (nextStart < rest.size() && used[nextStart]) ++nextStart;
        if (nextStart == rest.size()) break;
        used[nextStart] = 1;
        const uint32_t group = groupOf[nextStart];
        auto line = std::make_unique<OutputPolyline>(segments[rest[nextStart]]);
        grow.front.clear();
        grow.back.assign(line->points.begin(), line->points.end());
        for (;;) {
            const Point2D f = grow.First();
            const Point2D l = grow.Last();
            // The earliest unused segment of the group passing any test.
            uint32_t best = kNone;
            // A segment passes a test when one of its ends lies near the
            // first or the last point; every such end is met here.
            auto consider = [&](uint32_t k, Point2D end) {
                if (k >= best || used[k]) return;
                if (Near(f, end.x, end.y) || Near(l, end.x, end.y)) best = k;
            };
            ends.ForNear(group, f, consider);
            ends.ForNear(group, l, consider);
            if (best == kNone) break;
            used[best] = 1;
            const OutputSegment& s = segments[rest[best]];
            grow.Extend(s, FirstTest(f, l, s));
        }
        grow.MoveInto(line->points);
        out.push_back(std::move(line));
    }
    segments.clear();
}

std::unique_ptr<GridIndex> IndexPolylines(const PolylineList& lines) {
    std::vector<Box2D> boxes;
    boxes.reserve(lines.size());
    Box2D world{0, 0, 0, 0};
    bool any = false;
    double extent = 0;
    for (const auto& pl : lines) {
        Box2D b{0, 0, 0, 0};
        if (!pl->points.empty()) {
            b = {pl->points[0].x, pl->points[0].y, pl->points[0].x, pl->points[0].y};
            for (const Point2D& p : pl->points)
                b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x),
                     std::max(b.y1, p.y)};
        }
        boxes.push_back(b);
        if (!b.IsFinite()) continue;
        extent += std::max(b.x1 - b.x0, b.y1 - b.y0);
        world = any ? Box2D{std::min(world.x0, b.x0), std::min(world.y0, b.y0),
                            std::max(world.x1, b.x1), std::max(world.y1, b.y1)}
                    : b;
        any = true;
    }
    if (!lines.empty()) extent /= static_cast<double>(lines.size());
    auto grid = std::make_unique<GridIndex>(world, lines.size(), extent);
    for (uint32_t i = 0; i < boxes.size(); ++i) grid->Insert(i, boxes[i]);
    return grid;
}
