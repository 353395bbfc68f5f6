#include "views/output/OutputLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "core/figure/LineKinds.h"
#include "views/output/DeviceUnits.h"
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
    // The segment ends the first and last points are (see EndIndex).
    uint32_t firstEnd = 0, lastEnd = 0;
    Point2D First() const { return front.empty() ? back.front() : front.back(); }
    Point2D Last() const { return back.back(); }
    void Extend(const OutputSegment& s, uint32_t seg, int test) {
        switch (test) {
            case 0:
                front.push_back({s.x2, s.y2});
                firstEnd = 2 * seg + 1;
                break;
            case 1:
                front.push_back({s.x1, s.y1});
                firstEnd = 2 * seg;
                break;
            case 2:
                back.push_back({s.x2, s.y2});
                lastEnd = 2 * seg + 1;
                break;
            default:
                back.push_back({s.x1, s.y1});
                lastEnd = 2 * seg;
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
// part and colour and then by cell along a Z curve, so that cells close on
// the page mostly lie close in memory: every end within the tolerance of a
// point lies in the cells its tolerance box covers. Each end knows the run of
// ends in its own cell, so that a search from an end (a line's first and last
// points are segment ends) needs no lookup in the common case.
class EndIndex {
  public:
    // End e is end (e % 2) of segment e / 2: 0 its start, 1 its end.
    static uint32_t EndOf(uint32_t seg, int which) {
        return 2 * seg + static_cast<uint32_t>(which);
    }

    explicit EndIndex(size_t segments)
        : runOf_(2 * segments, Run{0, 0}), placeOf_(2 * segments, kNowhere) {
        entries_.reserve(2 * segments);
    }

    void Add(uint32_t group, double x, double y, uint32_t end) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;  // never near anything
        const int64_t cx = Cell(x), cy = Cell(y);
        entries_.push_back({group, end, ZKey(cx, cy), cx, cy, {x, y}});
    }
    // Sorts the ends and gives each its cell's run.
    void Seal() {
        std::sort(entries_.begin(), entries_.end(), Less);
        for (size_t i = 0; i < entries_.size();) {
            size_t j = i + 1;
            while (j < entries_.size() && SameCell(entries_[i], entries_[j])) ++j;
            for (size_t k = i; k < j; ++k)
                runOf_[entries_[k].end] = {static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
            i = j;
        }
        live_.resize(entries_.size() + 1);
        for (uint32_t i = 0; i < live_.size(); ++i) live_[i] = i;
        for (uint32_t i = 0; i < entries_.size(); ++i) placeOf_[entries_[i].end] = i;
    }
    // The segment is used: its ends are passed over from now on.
    void Drop(uint32_t seg) {
        for (int which = 0; which < 2; ++which) {
            const uint32_t at = placeOf_[EndOf(seg, which)];
            if (at != kNowhere) live_[at] = at + 1;
        }
    }
    // Calls f(seg, point) for the ends of segments not dropped in the cells
    // around end e, which lies at p in the group: a cell's ends come by
    // rising segment, and the rest of the cell is passed over once f returns
    // true.
    template <typename F>
    void ForNear(uint32_t group, uint32_t e, Point2D p, F&& f) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        // The cells the tolerance box round p covers: mostly only its own.
        const int64_t x0 = Cell(p.x - kChainTolerance), x1 = Cell(p.x + kChainTolerance);
        const int64_t y0 = Cell(p.y - kChainTolerance), y1 = Cell(p.y + kChainTolerance);
        if (x0 == x1 && y0 == y1) {
            const Run r = runOf_[e];
            for (uint32_t i = Live(r.begin); i < r.end; i = Live(i + 1))
                if (f(entries_[i].end / 2, entries_[i].at)) break;
            return;
        }
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                const Entry key{group, 0, ZKey(x, y), x, y, {}};
                const auto first = std::lower_bound(entries_.begin(), entries_.end(), key, Less);
                for (auto i = Live(static_cast<uint32_t>(first - entries_.begin()));
                     i < entries_.size() && SameCell(entries_[i], key); i = Live(i + 1))
                    if (f(entries_[i].end / 2, entries_[i].at)) break;
            }
    }

  private:
    // Much larger than the tolerance, so that a tolerance box mostly lies in
    // one cell; ends closer than this share a cell and are told apart by the
    // exact test.
    static constexpr double kCell = 1e-3;
    struct Entry {
        uint32_t group;
        uint32_t end;
        uint64_t z;  // ZKey(x, y)
        int64_t x, y;
        Point2D at;  // the end itself, so that a search need not read the segment
    };
    struct Run {
        uint32_t begin, end;
    };
    // Group, then the cells along the Z curve (a cell's key depends on the
    // cell alone, so a cell's ends stay together), then the end.
    static bool Less(const Entry& a, const Entry& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.z != b.z) return a.z < b.z;
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.end < b.end;
    }
    // The bits of the cell numbers' low halves interleaved, y above x: the
    // Z curve over a square of 2^32 cells a side (about 4 km), wrapping
    // beyond.
    static uint64_t ZKey(int64_t x, int64_t y) {
        return Spread(static_cast<uint32_t>(x)) | (Spread(static_cast<uint32_t>(y)) << 1);
    }
    static uint64_t Spread(uint32_t v) {
        uint64_t s = v;
        s = (s | (s << 16)) & 0x0000FFFF0000FFFFull;
        s = (s | (s << 8)) & 0x00FF00FF00FF00FFull;
        s = (s | (s << 4)) & 0x0F0F0F0F0F0F0F0Full;
        s = (s | (s << 2)) & 0x3333333333333333ull;
        s = (s | (s << 1)) & 0x5555555555555555ull;
        return s;
    }
    static int64_t Cell(double v) {
        // Monotone and bounded: far coordinates share border cells, where the
        // exact distance test still decides.
        const double c = std::floor(v / kCell);
        constexpr double kLimit = 4.0e18;
        if (c > kLimit) return static_cast<int64_t>(kLimit);
        if (c < -kLimit) return static_cast<int64_t>(-kLimit);
        return static_cast<int64_t>(c);
    }
    static bool SameCell(const Entry& a, const Entry& b) {
        return a.group == b.group && a.x == b.x && a.y == b.y;
    }
    // The first place from i on whose segment is not dropped (halving the
    // paths it walks, so that long runs of dropped ends are crossed in a few
    // steps).
    uint32_t Live(uint32_t i) {
        while (live_[i] != i) {
            live_[i] = live_[live_[i]];
            i = live_[i];
        }
        return i;
    }
    static constexpr uint32_t kNowhere = 0xFFFFFFFFu;
    std::vector<Entry> entries_;
    std::vector<Run> runOf_;  // by end
    std::vector<uint32_t> placeOf_;  // by end: its place in entries_ (kNowhere: not indexed)
    // Per place: itself while its segment is unused, else a later place
    // (one more: the end).
    std::vector<uint32_t> live_;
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
    // Flap pieces without length draw nothing; the vector outputs leave them
    // out as well (ForEachVisiblePiece).
    std::erase_if(segments, [](const OutputSegment& s) {
        return s.flapSide != 0 && !HasLength({s.x1, s.y1}, {s.x2, s.y2});
    });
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
    EndIndex ends(rest.size());
    for (uint32_t k = 0; k < rest.size(); ++k) {
        const OutputSegment& s = segments[rest[k]];
        const GroupKey key{s.part, (uint32_t{s.r} << 16) | (uint32_t{s.g} << 8) | s.b};
        auto [it, added] = groups.emplace(key, static_cast<uint32_t>(groups.size()));
        (void)added;
        groupOf[k] = it->second;
        ends.Add(it->second, s.x1, s.y1, EndIndex::EndOf(k, 0));
        ends.Add(it->second, s.x2, s.y2, EndIndex::EndOf(k, 1));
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
        ends.Drop(nextStart);
        const uint32_t group = groupOf[nextStart];
        auto line = std::make_unique<OutputPolyline>(segments[rest[nextStart]]);
        grow.front.clear();
        grow.back.assign(line->points.begin(), line->points.end());
        grow.firstEnd = EndIndex::EndOf(nextStart, 0);
        grow.lastEnd = EndIndex::EndOf(nextStart, 1);
        for (;;) {
            const Point2D f = grow.First();
            const Point2D l = grow.Last();
            // The earliest unused segment of the group passing any test.
            uint32_t best = kNone;
            // A segment passes a test when one of its ends lies near the
            // first or the last point; every such end of an unused segment
            // is met here. The ends after one of a segment at or past the
            // best cannot do better.
            auto consider = [&](uint32_t k, Point2D end) {
                if (k < best && (Near(f, end.x, end.y) || Near(l, end.x, end.y))) best = k;
                return k >= best;
            };
            ends.ForNear(group, grow.firstEnd, f, consider);
            ends.ForNear(group, grow.lastEnd, l, consider);
            if (best == kNone) break;
            used[best] = 1;
            ends.Drop(best);
            const OutputSegment& s = segments[rest[best]];
            grow.Extend(s, best, FirstTest(f, l, s));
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
