#include "core/Layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Model.h"
#include "core/Options.h"
#include "core/Paper.h"

namespace {

// A placed box grown by the gap: from (x, y) to (right, bottom), computed as
// x + w + gap and y + h + gap.
struct PlacedRect {
    double x, y, right, bottom;
};

bool IsUsableLength(double v) {
    return std::isfinite(v) && v > 0;
}

double SanitizedSize(double v) {
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

// Cell numbers are clamped so that far-away values land in the border cells;
// the mapping stays monotone, which is all the indexes below need.
constexpr double kCellLimit = 1.0e9;

int64_t CellOf(double v, double cell) {
    double c = std::floor(v / cell);
    if (!(c > -kCellLimit)) c = -kCellLimit;
    if (c > kCellLimit) c = kCellLimit;
    return static_cast<int64_t>(c);
}

uint64_t CellKey(int64_t ix, int64_t iy) {
    const auto off = static_cast<int64_t>(kCellLimit);
    return (static_cast<uint64_t>(ix + off) << 32) | static_cast<uint64_t>(iy + off);
}

// Cell size of the level that holds things of this extent: the base cell
// doubled until the extent fits one cell; -1 for an extent too large or not a
// number (such things go to a list that every query scans).
int LevelFor(double extent, double base) {
    if (!std::isfinite(extent)) return -1;
    double cell = base;
    int k = 0;
    while (cell < extent) {
        if (++k > 60) return -1;
        cell *= 2;
    }
    return k;
}

// The placed rectangles, hashed on a hierarchy of uniform grids: each goes to
// the level whose cells are at least as large as the rectangle, so it occupies
// at most 2 x 2 cells there. A query visits, per level, the cells it covers or
// the level's whole list when that is shorter. Answers are exact: every
// rectangle that meets the query's closed box is visited.
class RectIndex {
  public:
    RectIndex(const std::vector<PlacedRect>& rects, double base) : rects_(rects), base_(base) {}

    void Insert(uint32_t id) {
        const PlacedRect& r = rects_[id];
        const double x0 = std::min(r.x, r.right), x1 = std::max(r.x, r.right);
        const double y0 = std::min(r.y, r.bottom), y1 = std::max(r.y, r.bottom);
        const int k = LevelFor(std::max(x1 - x0, y1 - y0), base_);
        if (k < 0) {
            unbounded_.push_back(id);
            return;
        }
        if (levels_.size() <= static_cast<size_t>(k)) levels_.resize(k + 1);
        Level& lv = levels_[k];
        if (lv.cell == 0) lv.cell = std::ldexp(base_, k);
        lv.items.push_back(id);
        for (int64_t ix = CellOf(x0, lv.cell); ix <= CellOf(x1, lv.cell); ++ix)
            for (int64_t iy = CellOf(y0, lv.cell); iy <= CellOf(y1, lv.cell); ++iy)
                lv.cells[CellKey(ix, iy)].push_back(id);
    }

    // Calls hit(id) for every rectangle that may meet the closed box; stops
    // and returns true as soon as hit returns true.
    template <class Hit>
    bool Any(double l, double t, double r, double b, Hit&& hit) const {
        for (uint32_t id : unbounded_)
            if (hit(id)) return true;
        const double x0 = std::min(l, r), x1 = std::max(l, r);
        const double y0 = std::min(t, b), y1 = std::max(t, b);
        for (const Level& lv : levels_) {
            if (lv.items.empty()) continue;
            const int64_t ix0 = CellOf(x0, lv.cell), ix1 = CellOf(x1, lv.cell);
            const int64_t iy0 = CellOf(y0, lv.cell), iy1 = CellOf(y1, lv.cell);
            const double cells =
                (static_cast<double>(ix1 - ix0) + 1) * (static_cast<double>(iy1 - iy0) + 1);
            if (cells > static_cast<double>(lv.items.size())) {
                for (uint32_t id : lv.items)
                    if (hit(id)) return true;
                continue;
            }
            for (int64_t ix = ix0; ix <= ix1; ++ix) {
                for (int64_t iy = iy0; iy <= iy1; ++iy) {
                    auto it = lv.cells.find(CellKey(ix, iy));
                    if (it == lv.cells.end()) continue;
                    for (uint32_t id : it->second)
                        if (hit(id)) return true;
                }
            }
        }
        return false;
    }

  private:
    struct Level {
        double cell = 0;
        std::vector<uint32_t> items;
        std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    };
    const std::vector<PlacedRect>& rects_;
    double base_;
    std::vector<Level> levels_;
    std::vector<uint32_t> unbounded_;
};

// The placed rectangles by the rows they span, for the question which of them
// a horizontal line crosses; the same hierarchy in one dimension.
class RowIndex {
  public:
    RowIndex(const std::vector<PlacedRect>& rects, double base) : rects_(rects), base_(base) {}

    void Insert(uint32_t id) {
        const PlacedRect& r = rects_[id];
        const double y0 = std::min(r.y, r.bottom), y1 = std::max(r.y, r.bottom);
        const int k = LevelFor(y1 - y0, base_);
        if (k < 0) {
            unbounded_.push_back(id);
            return;
        }
        if (levels_.size() <= static_cast<size_t>(k)) levels_.resize(k + 1);
        Level& lv = levels_[k];
        if (lv.cell == 0) lv.cell = std::ldexp(base_, k);
        for (int64_t iy = CellOf(y0, lv.cell); iy <= CellOf(y1, lv.cell); ++iy)
            lv.rows[iy].push_back(id);
    }

    // Calls visit(id) for every rectangle whose rows may hold the line y.
    template <class Visit>
    void ForEachAt(double y, Visit&& visit) const {
        for (uint32_t id : unbounded_) visit(id);
        for (const Level& lv : levels_) {
            if (lv.cell == 0) continue;
            auto it = lv.rows.find(CellOf(y, lv.cell));
            if (it == lv.rows.end()) continue;
            for (uint32_t id : it->second) visit(id);
        }
    }

  private:
    struct Level {
        double cell = 0;
        std::unordered_map<int64_t, std::vector<uint32_t>> rows;
    };
    const std::vector<PlacedRect>& rects_;
    double base_;
    std::vector<Level> levels_;
    std::vector<uint32_t> unbounded_;
};

// A candidate point with its score, in the order of preference: lower score,
// then higher (smaller y), then further left, then earlier in the list.
struct Scored {
    double score, y, x;
    size_t index;
};

bool Better(const Scored& a, const Scored& b) {
    if (a.score != b.score) return a.score < b.score;
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.index < b.index;
}

}  // namespace

LayoutSettings LayoutSettingsFromOptions(const Options& o) {
    LayoutSettings s;
    s.scaleAuto = o.bTenkaizuScaleAuto != 0;
    s.avoidPageBorders = o.bLayoutAvoidPageBorders != 0;
    s.gapPercent = o.iLayoutGapPercent;
    s.gapMM = o.dLayoutGapMM;
    return s;
}

// The candidates are tried the way a plain scan would take them: the best
// free one under the order of Scored wins, which is the one a scan in list
// order keeps when it replaces its best only by a strictly better free point.
// So the scores are taken in one pass and only the best ones are tested for
// collisions, against the index of placed rectangles.
LayoutPlan PackLayoutBoxes(const std::vector<LayoutBox>& boxes, const LayoutPackParams& params) {
    const size_t n = boxes.size();
    LayoutPlan plan;
    plan.positions.resize(n);
    if (n == 0) return plan;

    const double Wp = params.pageW, Hp = params.pageH;
    const bool pageArea = IsUsableLength(Wp) && IsUsableLength(Hp);
    const double a = pageArea ? Hp / Wp : 1.0;
    const double gap = std::isfinite(params.gap) ? params.gap : 0.0;
    const bool pageRule = params.pageRule && pageArea;

    std::vector<double> ws(n), hs(n);
    for (size_t i = 0; i < n; ++i) {
        ws[i] = SanitizedSize(boxes[i].w);
        hs[i] = SanitizedSize(boxes[i].h);
    }
    // The largest width and height still to come: a candidate that a placed
    // rectangle covers for every box to come can be dropped for good.
    std::vector<double> maxWFrom(n + 1, 0.0), maxHFrom(n + 1, 0.0);
    for (size_t i = n; i-- > 0;) {
        maxWFrom[i] = std::max(maxWFrom[i + 1], ws[i]);
        maxHFrom[i] = std::max(maxHFrom[i + 1], hs[i]);
    }

    // Base cell of the indexes: the smallest grown box.
    double base = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i) {
        const double e = std::max(ws[i], hs[i]) + gap;
        if (IsUsableLength(e)) base = std::min(base, e);
    }
    if (!IsUsableLength(base)) base = 1.0;

    std::vector<PlacedRect> placed;
    placed.reserve(n);
    RectIndex rectIndex(placed, base);
    RowIndex rowIndex(placed, base);

    // A candidate remembers the last few placed rectangles that refused a
    // box there: boxes shrink slowly, so one of them mostly refuses the next
    // box too. While one is sure to, the candidate sleeps and is not looked
    // at. From the four inclusive comparisons of the collision test, a
    // refuser refuses every box whose width and height lie in ranges worked
    // out from the two positions (taken a little narrower than the
    // comparisons, so that rounding never keeps a candidate asleep that they
    // would let through); a refuser to the right refuses every box from some
    // width on, one below every box from some height on, and together they
    // keep the candidate asleep until a box is both narrower and lower. The
    // page rule puts candidates to sleep the same way. Queues ordered by
    // these limits wake the candidates that the box at hand may pass; only
    // the candidates awake are scored, and of those only the best are
    // tested, so each box costs what lies near the free places instead of
    // every candidate. The choice is that of testing every candidate.
    struct Candidate {
        Point2D p;
        // The last few placed rectangles that refused a box here (-1: none),
        // the latest first.
        int32_t blockers[4] = {-1, -1, -1, -1};
        bool dropped = false;
        bool awake = true;
        bool listed = true;  // in the list of the awake
        uint32_t sleep = 0;  // the candidate's current sleep, for the queues
        // A sleep on refusers to the right and below: asleep unless the box
        // is both narrower than wakeW and lower.
        double wakeW = 0;
    };
    std::vector<Candidate> candidates(1);
    std::vector<uint32_t> awake{0};
    // Wake-up queues: by the smallest width and height refused (a narrower or
    // lower box wakes) and by the largest (a wider or taller box wakes).
    struct Wake {
        double limit;
        uint32_t id, sleep;
    };
    const double inf = std::numeric_limits<double>::infinity();
    auto lowFirst = [](const Wake& l, const Wake& r) { return l.limit > r.limit; };
    auto highFirst = [](const Wake& l, const Wake& r) { return l.limit < r.limit; };
    std::vector<Wake> wLow, hLow, wHigh, hHigh;  // heaps
    // Sleeps that end only on a box both narrower than A and lower than B:
    // by A in buckets of 1/32 of a doubling (from the widest box down;
    // the last for no limit on the width), each a heap by B. A box wakes the
    // sleepers of the buckets above its width whose B lies above its height,
    // and checks A only in its own bucket.
    constexpr int kBuckets = 1024;
    const double widest = maxWFrom[0] > 0 && std::isfinite(maxWFrom[0]) ? maxWFrom[0] : 1.0;
    auto bucketOf = [&](double A) -> int {
        if (!(A < inf)) return kBuckets - 1;
        if (!(A > 0)) return 0;
        const double b = std::floor(std::log2(A / widest) * 32) + 768;
        return static_cast<int>(std::clamp(b, 0.0, kBuckets - 2.0));
    };
    std::vector<std::vector<Wake>> bothBuckets(kBuckets);
    size_t bothEntries = 0;
    std::vector<Scored> scored;
    uint64_t firstLiveCell = 0;  // page cells before it are taken for good
    double X = 0, Y = 0;

    for (size_t i = 0; i < n; ++i) {
        const double w = ws[i], h = hs[i];
        const bool ruleApplies = pageRule && w + gap <= Wp && h + gap <= Hp;

        // Whether the box at p would touch the placed rectangle q.
        auto touches = [&](Point2D p, const PlacedRect& q) {
            const double L = p.x + 0.001 * w;
            const double T = p.y + 0.001 * h;
            const double R = L + w + gap;
            const double B = T + h + gap;
            return q.bottom >= T && q.right >= L && R >= q.x && B >= q.y;
        };
        // Of the placed rectangles that the box at p would touch, the one
        // that refuses the most boxes (the smallest widths and heights from
        // which on it refuses), or -1: the candidate sleeps on it longest.
        auto collision = [&](Point2D p) -> int64_t {
            const double L = p.x + 0.001 * w;
            const double T = p.y + 0.001 * h;
            const double R = L + w + gap;
            const double B = T + h + gap;
            int64_t found = -1;
            double best = 0;
            rectIndex.Any(L, T, R, B, [&](uint32_t id) {
                const PlacedRect& q = placed[id];
                if (!touches(p, q)) return false;
                const double reach = std::max(q.x - p.x, 0.0) + std::max(q.y - p.y, 0.0);
                if (found < 0 || reach < best) {
                    found = id;
                    best = reach;
                }
                return reach == 0;
            });
            return found;
        };
        // Covered by q for this box and every box to come (no shift is larger
        // than the one of the largest of them): never free again.
        auto coveredForGood = [&](Point2D p, const PlacedRect& q) {
            return gap >= 0 && q.x <= p.x && q.y <= p.y && p.x + 0.001 * maxWFrom[i] <= q.right &&
                   p.y + 0.001 * maxHFrom[i] <= q.bottom;
        };
        // Puts candidate c to sleep on its refuser q: it stays asleep for
        // boxes of widths wlo..whi and heights hlo..hhi.
        auto sleepIn = [&](uint32_t c, double wlo, double whi, double hlo, double hhi) {
            Candidate& cd = candidates[c];
            if (!(wlo <= w && w <= whi && hlo <= h && h <= hhi)) return;  // stays awake
            cd.awake = false;
            ++cd.sleep;
            wLow.push_back({wlo, c, cd.sleep});
            std::push_heap(wLow.begin(), wLow.end(), highFirst);
            hLow.push_back({hlo, c, cd.sleep});
            std::push_heap(hLow.begin(), hLow.end(), highFirst);
            wHigh.push_back({whi, c, cd.sleep});
            std::push_heap(wHigh.begin(), wHigh.end(), lowFirst);
            hHigh.push_back({hhi, c, cd.sleep});
            std::push_heap(hHigh.begin(), hHigh.end(), lowFirst);
        };
        // Puts candidate c to sleep until a box narrower than A and lower
        // than B comes (the box at hand is not both).
        auto sleepUntilBoth = [&](uint32_t c, double A, double B) {
            Candidate& cd = candidates[c];
            cd.awake = false;
            cd.wakeW = A;
            ++cd.sleep;
            std::vector<Wake>& bucket = bothBuckets[bucketOf(A)];
            bucket.push_back({B, c, cd.sleep});
            std::push_heap(bucket.begin(), bucket.end(), highFirst);
            ++bothEntries;
        };
        // The widths and heights of the boxes that q refuses at candidate c.
        struct Range {
            double wlo, whi, hlo, hhi;
        };
        auto refused = [&](uint32_t c, const PlacedRect& q) {
            const Point2D p = candidates[c].p;
            const double m =
                1e-9 * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(q.x) + std::fabs(q.y) +
                        std::fabs(q.right) + std::fabs(q.bottom) + std::fabs(gap) + 1);
            return Range{(q.x - p.x - gap) / 1.001 + m, (q.right - p.x) * 1000 - 1000 * m,
                         (q.y - p.y - gap) / 1.001 + m, (q.bottom - p.y) * 1000 - 1000 * m};
        };
        // Puts candidate c to sleep, refused by q now. Among its remembered
        // refusers, one that refuses every width from some on (whatever the
        // height) and one that refuses every height from some on make a
        // sleep that only a box both narrower and lower ends; a refuser
        // that refuses every box to come drops the candidate. Otherwise c
        // sleeps on q alone.
        // The page rule at candidate c: a box that fits a page is kept off
        // while it is at least A wide or B high (it would reach the next
        // page border).
        auto borderLimits = [&](uint32_t c, double& A, double& B, double& m) {
            const Point2D p = candidates[c].p;
            m = 1e-9 * (std::fabs(p.x) + std::fabs(p.y) + Wp + Hp + std::fabs(gap) + 1);
            A = Wp * (std::trunc(p.x / Wp) + 1) - p.x - gap + m;
            B = Hp * (std::trunc(p.y / Hp) + 1) - p.y - gap + m;
        };
        // Every box to come fits a page: the page rule holds for all of them.
        const bool ruleForGood = pageRule && maxWFrom[i] + gap <= Wp && maxHFrom[i] + gap <= Hp;
        // Puts candidate c to sleep, refused now by q (or, without q, by the
        // page rule). Its remembered refusers that refuse every width from
        // some on (whatever the height), or every height from some on, and
        // the page rule when it holds for every box to come, make a sleep
        // that only a box both narrower and lower ends; a refuser that
        // refuses every box to come drops the candidate. Otherwise c sleeps
        // on q alone, or on the page rule while the box fits a page.
        auto sleepOn = [&](uint32_t c, const PlacedRect* q) {
            Candidate& cd = candidates[c];
            double A = inf, B = inf, m = 0;
            for (int32_t b : cd.blockers) {
                if (b < 0) continue;
                const Range r = refused(c, placed[b]);
                if (!(r.whi >= maxWFrom[i] && r.hhi >= maxHFrom[i])) continue;
                if (r.wlo <= 0 && r.hlo <= 0) {
                    cd.dropped = true;
                    cd.awake = false;
                    return;
                }
                if (r.hlo <= 0) A = std::min(A, r.wlo);
                if (r.wlo <= 0) B = std::min(B, r.hlo);
            }
            if (ruleForGood) {
                double pa, pb;
                borderLimits(c, pa, pb, m);
                A = std::min(A, pa);
                B = std::min(B, pb);
            }
            if ((A < inf || B < inf) && (w >= A || h >= B)) {
                sleepUntilBoth(c, A, B);
                return;
            }
            if (q) {
                const Range r = refused(c, *q);
                sleepIn(c, r.wlo, r.whi, r.hlo, r.hhi);
                return;
            }
            // Asleep while the box reaches a border and fits a page.
            borderLimits(c, A, B, m);
            if (!(w >= A || h >= B)) return;
            sleepUntilBoth(c, A, B);
            const uint32_t sleep = cd.sleep;
            wHigh.push_back({Wp - gap - m, c, sleep});
            std::push_heap(wHigh.begin(), wHigh.end(), lowFirst);
            hHigh.push_back({Hp - gap - m, c, sleep});
            std::push_heap(hHigh.begin(), hHigh.end(), lowFirst);
        };
        auto wake = [&](uint32_t c) {
            Candidate& cd = candidates[c];
            cd.awake = true;
            if (!cd.listed) awake.push_back(c);
            cd.listed = true;
        };
        // Wakes the candidates whose refuser may let this box through.
        auto wakeFrom = [&](std::vector<Wake>& heap, auto&& less, auto&& wakes) {
            while (!heap.empty() && wakes(heap.front().limit)) {
                const Wake top = heap.front();
                std::pop_heap(heap.begin(), heap.end(), less);
                heap.pop_back();
                Candidate& cd = candidates[top.id];
                if (cd.awake || cd.dropped || cd.sleep != top.sleep) continue;
                wake(top.id);
            }
        };
        wakeFrom(wLow, highFirst, [&](double lim) { return lim > w; });
        wakeFrom(hLow, highFirst, [&](double lim) { return lim > h; });
        wakeFrom(wHigh, lowFirst, [&](double lim) { return lim < w; });
        wakeFrom(hHigh, lowFirst, [&](double lim) { return lim < h; });
        {
            const int own = bucketOf(w);
            std::vector<Wake> still;  // in the box's own bucket, not narrower
            for (int k = kBuckets - 1; k >= own; --k) {
                std::vector<Wake>& heap = bothBuckets[k];
                while (!heap.empty() && heap.front().limit > h) {
                    const Wake top = heap.front();
                    std::pop_heap(heap.begin(), heap.end(), highFirst);
                    heap.pop_back();
                    --bothEntries;
                    Candidate& cd = candidates[top.id];
                    if (cd.awake || cd.dropped || cd.sleep != top.sleep) continue;
                    if (k == own && !(cd.wakeW > w)) {
                        still.push_back(top);
                        continue;
                    }
                    wake(top.id);
                }
            }
            for (const Wake& x : still) {
                bothBuckets[own].push_back(x);
                std::push_heap(bothBuckets[own].begin(), bothBuckets[own].end(), highFirst);
                ++bothEntries;
            }
        }
        // Heaps emptied of stale entries now and then.
        auto prune = [&](std::vector<Wake>& heap, auto&& less) {
            if (heap.size() < 1024 || heap.size() < 8 * candidates.size()) return;
            std::erase_if(heap, [&](const Wake& x) {
                const Candidate& cd = candidates[x.id];
                return cd.awake || cd.dropped || cd.sleep != x.sleep;
            });
            std::make_heap(heap.begin(), heap.end(), less);
        };
        prune(wLow, highFirst);
        prune(hLow, highFirst);
        prune(wHigh, lowFirst);
        prune(hHigh, lowFirst);
        if (bothEntries > 1024 && bothEntries > 8 * candidates.size()) {
            bothEntries = 0;
            for (auto& heap : bothBuckets) {
                std::erase_if(heap, [&](const Wake& x) {
                    const Candidate& cd = candidates[x.id];
                    return cd.awake || cd.dropped || cd.sleep != x.sleep;
                });
                std::make_heap(heap.begin(), heap.end(), highFirst);
                bothEntries += heap.size();
            }
        }

        scored.clear();
        size_t keep = 0;
        for (size_t k = 0; k < awake.size(); ++k) {
            const uint32_t c = awake[k];
            Candidate& cd = candidates[c];
            if (cd.dropped || !cd.awake) {
                cd.listed = false;
                continue;
            }
            const Point2D p = cd.p;
            int32_t refuser = -1;
            for (int32_t b : cd.blockers) {
                if (b >= 0 && touches(p, placed[b])) {
                    refuser = b;
                    break;
                }
            }
            if (refuser >= 0) {
                if (coveredForGood(p, placed[refuser])) {
                    cd.dropped = true;
                    continue;
                }
                sleepOn(c, &placed[refuser]);
                if (!cd.awake) {
                    cd.listed = false;
                    continue;
                }
                awake[keep++] = c;
                continue;
            }
            if (ruleApplies && (std::trunc(p.x / Wp) != std::trunc((p.x + w + gap) / Wp) ||
                                std::trunc(p.y / Hp) != std::trunc((p.y + h + gap) / Hp))) {
                sleepOn(c, nullptr);
                if (!cd.awake) {
                    cd.listed = false;
                    continue;
                }
                awake[keep++] = c;
                continue;
            }
            awake[keep++] = c;
            const double xr = std::max(X, p.x + w + gap);
            const double yb = std::max(Y, p.y + h + gap);
            const double score = yb / xr >= a ? yb * yb / a : xr * xr * a;
            // A scan starting from the largest double never takes such a point.
            if (!(score < DBL_MAX)) continue;
            scored.push_back({score, p.y, p.x, c});
        }
        awake.resize(keep);

        bool fromList = false;
        size_t chosenIndex = 0;
        Point2D chosen{};
        auto worse = [](const Scored& l, const Scored& r) { return Better(r, l); };
        std::make_heap(scored.begin(), scored.end(), worse);
        while (!scored.empty()) {
            std::pop_heap(scored.begin(), scored.end(), worse);
            const Scored s = scored.back();
            scored.pop_back();
            Candidate& cd = candidates[s.index];
            const Point2D p = cd.p;
            const int64_t hit = collision(p);
            if (hit < 0) {
                fromList = true;
                chosenIndex = s.index;
                chosen = p;
                break;
            }
            std::copy_backward(cd.blockers, cd.blockers + 3, cd.blockers + 4);
            cd.blockers[0] = static_cast<int32_t>(hit);
            if (coveredForGood(p, placed[hit])) {
                cd.dropped = true;
            } else {
                sleepOn(static_cast<uint32_t>(s.index), &placed[hit]);
            }
        }

        if (!fromList) {
            // Whole page cells, in the order (1, 0), (0, 1), (1, 1), (2, 0),
            // ...: cell number j of ring k (the cells j = 0 .. 2k, k^2 - 1
            // cells before the ring) is (k, j) for j < k, else (j - k, k).
            // Without a printable area the cells are as large as the layout
            // so far, which the second column always clears. Page cells
            // that a placed part covers for every box to come are passed
            // over for good.
            double cw = Wp, ch = Hp;
            if (!pageArea) cw = ch = std::max({X, Y, w + gap, h + gap, 1.0});
            for (uint64_t idx = pageArea ? firstLiveCell : 0;; ++idx) {
                const uint64_t k = static_cast<uint64_t>(std::sqrt(static_cast<double>(idx + 1)));
                const uint64_t ring = (k + 1) * (k + 1) - 1 <= idx ? k + 1
                                      : k * k - 1 > idx            ? k - 1
                                                                   : k;
                const uint64_t j = idx - (ring * ring - 1);
                const double c = static_cast<double>(j < ring ? ring : j - ring);
                const double r = static_cast<double>(j < ring ? j : ring);
                const Point2D p{c * cw, r * ch};
                const int64_t hit = collision(p);
                if (hit < 0) {
                    chosen = p;
                    break;
                }
                if (pageArea && idx == firstLiveCell && coveredForGood(p, placed[hit]))
                    ++firstLiveCell;
            }
        }

        const Point2D p = chosen;
        plan.positions[i] = p;
        X = std::max(X, p.x + w + gap);
        Y = std::max(Y, p.y + h + gap);
        auto add = [&](Point2D q) {
            candidates.emplace_back();
            candidates.back().p = q;
            awake.push_back(static_cast<uint32_t>(candidates.size() - 1));
        };
        add({p.x + w + gap, p.y});
        if (fromList) {
            const double Yb = p.y + h + gap;
            double Xb = 0;
            rowIndex.ForEachAt(Yb, [&](uint32_t id) {
                const PlacedRect& q = placed[id];
                if (q.y < Yb && Yb < q.bottom && q.right > Xb) Xb = q.right;
            });
            add({Xb, Yb});
            candidates[chosenIndex].dropped = true;
        } else {
            add({p.x, p.y + h + gap});
        }

        placed.push_back({p.x, p.y, p.x + w + gap, p.y + h + gap});
        rectIndex.Insert(static_cast<uint32_t>(placed.size() - 1));
        rowIndex.Insert(static_cast<uint32_t>(placed.size() - 1));
    }
    plan.extentX = X;
    plan.extentY = Y;
    return plan;
}

AutoLayout::AutoLayout(DevFigure* figure) : figure_(figure), useOptions_(true) {}

AutoLayout::AutoLayout(DevFigure* figure, const LayoutSettings& settings)
    : figure_(figure), useOptions_(false), settings_(settings) {}

void AutoLayout::Run() {
    if (!figure_) return;
    DevFigure& fig = *figure_;
    const LayoutSettings s = useOptions_ ? LayoutSettingsFromOptions(options()) : settings_;

    // The paper and the model size come from the figure's document; a figure
    // that is not yet handed to one is measured through its parts' model.
    PMdoc* doc = fig.owner;
    const Model3D* model = doc ? doc->model.get() : nullptr;
    if (!model) {
        for (const auto& p : fig.parts) {
            if (p->object && p->object->model) {
                model = p->object->model;
                break;
            }
        }
    }
    const PMdoc* paperDoc = doc ? doc : (model ? model->owner : nullptr);
    const CPaper paper = paperDoc ? paperDoc->settings.paper : CPaper();
    const double modelSize = model ? model->size : 0.0;

    const double Wp = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double Hp = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const double gap = s.scaleAuto ? s.gapPercent * modelSize / 100 : s.gapMM;

    // The gap is a share of the model size at the unfolded size, and the fit
    // below is a scale relative to it: lay out at scale 1.
    if (s.scaleAuto && fig.scale != 1.0) fig.SetScale(1.0, false);

    // Sizes are taken to whole steps of about 2^-24 of the largest part:
    // parts of one shape, whose sizes differ only by the rounding of the
    // frames they were computed in, get equal sizes, so their areas tie (and
    // keep the figure's order) and every comparison treats them alike. With
    // the automatic scale the packing counts in such steps, the gap taken to
    // whole steps too: sums of whole steps are exact, so places that are
    // equal come out equal, and a model in other units is laid out in the
    // same steps. With a fixed scale the step is a power of two and the
    // packing stays in millimetres (the page borders and the gap as they are).
    double largest = 0;
    for (const auto& p : fig.parts)
        for (double v : {p->bounds.w, p->bounds.h})
            if (std::isfinite(v)) largest = std::max(largest, v);
    const bool counted = s.scaleAuto;
    double step = 1.0;
    if (largest > 0)
        step = counted ? std::ldexp(largest, -24) : std::ldexp(1.0, std::ilogb(largest) - 24);
    const double unit = counted ? step : 1.0;  // millimetres per unit of the packing
    auto inSteps = [&](double v) {
        return std::isfinite(v) ? std::nearbyint(v / step) * (step / unit) : v;
    };

    // Largest area first; equal areas keep the figure's order.
    struct Entry {
        double area;
        LayoutBox box;
        TKpart* part;
    };
    std::vector<Entry> order;
    order.reserve(fig.parts.size());
    for (const auto& p : fig.parts) {
        const LayoutBox box{inSteps(p->bounds.w), inSteps(p->bounds.h)};
        double area = box.w * box.h;
        if (std::isnan(area)) area = -std::numeric_limits<double>::infinity();
        order.push_back({area, box, p.get()});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& l, const Entry& r) { return l.area > r.area; });

    std::vector<LayoutBox> boxes;
    boxes.reserve(order.size());
    for (const Entry& e : order) boxes.push_back(e.box);
    LayoutPackParams params;
    params.pageW = Wp / unit;
    params.pageH = Hp / unit;
    params.gap = counted ? inSteps(gap) : gap;
    params.pageRule = !s.scaleAuto && s.avoidPageBorders;
    LayoutPlan plan = PackLayoutBoxes(boxes, params);
    for (Point2D& p : plan.positions) p = {p.x * unit, p.y * unit};

    for (size_t i = 0; i < order.size(); ++i) {
        TKpart* part = order[i].part;
        part->bounds.x = plan.positions[i].x;
        part->bounds.y = plan.positions[i].y;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        TKpart* part = order[i].part;
        part->bounds.x += gap / 2;
        part->bounds.y += gap / 2;
    }
    fig.UpdateExtent(true);

    if (!s.scaleAuto) return;
    // The extent of the parts as they are (the packing saw their sizes in
    // whole steps).
    double X = 0, Y = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        X = std::max(X, plan.positions[i].x + SanitizedSize(order[i].part->bounds.w) + gap);
        Y = std::max(Y, plan.positions[i].y + SanitizedSize(order[i].part->bounds.h) + gap);
    }
    const double scale = std::min(Wp / X, Hp / Y);
    // Nothing placed, or no printable page: there is nothing to fit.
    if (!IsUsableLength(scale)) return;
    fig.SetScale(scale, false);
    fig.UpdateExtent(true);
    if (fig.owner) {
        double& width = fig.owner->settings.defaultFlapWidth;
        width = std::trunc(width * 10 + 0.5) * 0.1;
    }
}
