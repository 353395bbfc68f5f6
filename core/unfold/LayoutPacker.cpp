#include "core/unfold/LayoutPacker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// A placed box grown by the gap: from (x, y) to (right, bottom), computed as
// x + w + gap and y + h + gap.
struct PlacedRect {
    double x, y, right, bottom;
};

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

// The packing of PackLayoutBoxes. The candidates are tried the way a plain
// scan would take them: the best free one under the order of Scored wins,
// which is the one a scan in list order keeps when it replaces its best only
// by a strictly better free point. So the scores are taken in one pass and
// only the best ones are tested for collisions, against the index of placed
// rectangles.
//
// A candidate remembers the last few placed rectangles that refused a box
// there: boxes shrink slowly, so one of them mostly refuses the next box too.
// While one is sure to, the candidate sleeps and is not looked at. From the
// four inclusive comparisons of the collision test, a refuser refuses every
// box whose width and height lie in ranges worked out from the two positions
// (taken a little narrower than the comparisons, so that rounding never keeps
// a candidate asleep that they would let through); a refuser to the right
// refuses every box from some width on, one below every box from some height
// on, and together they keep the candidate asleep until a box is both
// narrower and lower. The page rule puts candidates to sleep the same way.
// Queues ordered by these limits wake the candidates that the box at hand may
// pass; only the candidates awake are scored, and of those only the best are
// tested, so each box costs what lies near the free places instead of every
// candidate. The choice is that of testing every candidate.
class LayoutPacker {
  public:
    LayoutPacker(const std::vector<LayoutBox>& boxes, const LayoutPackParams& params);
    LayoutPlan Run(const std::function<void()>& step);

  private:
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
    // An entry of a wake-up queue.
    struct Wake {
        double limit;
        uint32_t id, sleep;
    };
    // The widths and heights of the boxes that a refuser refuses at a
    // candidate.
    struct Range {
        double wlo, whi, hlo, hhi;
    };
    static bool LowFirst(const Wake& l, const Wake& r) { return l.limit > r.limit; }
    static bool HighFirst(const Wake& l, const Wake& r) { return l.limit < r.limit; }
    // Buckets of the sleeps that end only on a box both narrower and lower.
    static constexpr int kBuckets = 1024;

    // Places box i; the members of the box at hand are set first.
    void Place(size_t i);
    // Whether the box at p would touch the placed rectangle q.
    bool Touches(Point2D p, const PlacedRect& q) const;
    // Of the placed rectangles that the box at p would touch, the one that
    // refuses the most boxes (the smallest widths and heights from which on
    // it refuses), or -1: the candidate sleeps on it longest.
    int64_t Collision(Point2D p) const;
    // Covered by q for this box and every box to come (no shift is larger
    // than the one of the largest of them): never free again.
    bool CoveredForGood(Point2D p, const PlacedRect& q) const;
    // Puts candidate c to sleep on its refuser: it stays asleep for boxes of
    // widths wlo..whi and heights hlo..hhi.
    void SleepIn(uint32_t c, const Range& r);
    // Puts candidate c to sleep until a box narrower than A and lower than B
    // comes (the box at hand is not both).
    void SleepUntilBoth(uint32_t c, double A, double B);
    Range Refused(uint32_t c, const PlacedRect& q) const;
    // The page rule at candidate c: a box that fits a page is kept off while
    // it is at least A wide or B high (it would reach the next page border).
    void BorderLimits(uint32_t c, double& A, double& B, double& m) const;
    // Puts candidate c to sleep, refused now by q (or, without q, by the page
    // rule). Its remembered refusers that refuse every width from some on
    // (whatever the height), or every height from some on, and the page rule
    // when it holds for every box to come, make a sleep that only a box both
    // narrower and lower ends; a refuser that refuses every box to come drops
    // the candidate. Otherwise c sleeps on q alone, or on the page rule while
    // the box fits a page.
    void SleepOn(uint32_t c, const PlacedRect* q);
    void WakeUp(uint32_t c);
    // Wakes the candidates whose refuser may let the box at hand through.
    template <class Less, class Wakes>
    void WakeFrom(std::vector<Wake>& heap, Less less, Wakes wakes);
    void WakeSleepers();
    // Heaps emptied of stale entries now and then.
    void Prune();
    // Scores the candidates awake that the box may take, putting the others
    // to sleep.
    void ScoreAwake();
    // The best free candidate among the scored ones: true and its index and
    // point, or false when none is free.
    bool BestFree(size_t& chosenIndex, Point2D& chosen);
    // The first free whole page cell.
    Point2D FirstFreeCell();
    int BucketOf(double A) const;
    void AddCandidate(Point2D q);

    const size_t n_;
    const double Wp_, Hp_;
    const bool pageArea_;
    const double a_;  // the page's proportions
    const double gap_;
    const bool pageRule_;
    std::vector<double> ws_, hs_;
    // The largest width and height still to come: a candidate that a placed
    // rectangle covers for every box to come can be dropped for good.
    std::vector<double> maxWFrom_, maxHFrom_;
    std::vector<PlacedRect> placed_;
    std::unique_ptr<RectIndex> rectIndex_;
    std::unique_ptr<RowIndex> rowIndex_;
    std::vector<Candidate> candidates_;
    std::vector<uint32_t> awake_;
    // Wake-up queues: by the smallest width and height refused (a narrower or
    // lower box wakes) and by the largest (a wider or taller box wakes).
    std::vector<Wake> wLow_, hLow_, wHigh_, hHigh_;  // heaps
    // Sleeps that end only on a box both narrower than A and lower than B:
    // by A in buckets of 1/32 of a doubling (from the widest box down; the
    // last for no limit on the width), each a heap by B. A box wakes the
    // sleepers of the buckets above its width whose B lies above its height,
    // and checks A only in its own bucket.
    std::vector<std::vector<Wake>> bothBuckets_;
    size_t bothEntries_ = 0;
    double widest_ = 1.0;
    std::vector<Scored> scored_;
    uint64_t firstLiveCell_ = 0;  // page cells before it are taken for good
    double X_ = 0, Y_ = 0;        // extent so far
    // The box at hand.
    size_t i_ = 0;
    double w_ = 0, h_ = 0;
    bool ruleApplies_ = false;  // the page rule holds for it
    bool ruleForGood_ = false;  // every box to come fits a page: the rule holds for all
};

constexpr double kInf = std::numeric_limits<double>::infinity();

LayoutPacker::LayoutPacker(const std::vector<LayoutBox>& boxes, const LayoutPackParams& params)
    : n_(boxes.size()),
      Wp_(params.pageW),
      Hp_(params.pageH),
      pageArea_(IsUsableLength(Wp_) && IsUsableLength(Hp_)),
      a_(pageArea_ ? Hp_ / Wp_ : 1.0),
      gap_(std::isfinite(params.gap) ? params.gap : 0.0),
      pageRule_(params.pageRule && pageArea_),
      ws_(n_),
      hs_(n_),
      maxWFrom_(n_ + 1, 0.0),
      maxHFrom_(n_ + 1, 0.0),
      candidates_(1),
      awake_{0},
      bothBuckets_(kBuckets) {
    for (size_t i = 0; i < n_; ++i) {
        ws_[i] = SanitizedSize(boxes[i].w);
        hs_[i] = SanitizedSize(boxes[i].h);
    }
    for (size_t i = n_; i-- > 0;) {
        maxWFrom_[i] = std::max(maxWFrom_[i + 1], ws_[i]);
        maxHFrom_[i] = std::max(maxHFrom_[i + 1], hs_[i]);
    }
    // Base cell of the indexes: the smallest grown box.
    double base = kInf;
    for (size_t i = 0; i < n_; ++i) {
        const double e = std::max(ws_[i], hs_[i]) + gap_;
        if (IsUsableLength(e)) base = std::min(base, e);
    }
    if (!IsUsableLength(base)) base = 1.0;
    placed_.reserve(n_);
    rectIndex_ = std::make_unique<RectIndex>(placed_, base);
    rowIndex_ = std::make_unique<RowIndex>(placed_, base);
    if (n_ > 0 && maxWFrom_[0] > 0 && std::isfinite(maxWFrom_[0])) widest_ = maxWFrom_[0];
}

LayoutPlan LayoutPacker::Run(const std::function<void()>& step) {
    LayoutPlan plan;
    plan.positions.resize(n_);
    if (n_ == 0) return plan;
    for (size_t i = 0; i < n_; ++i) {
        if (step) step();
        Place(i);
        plan.positions[i] = {placed_.back().x, placed_.back().y};
    }
    plan.extentX = X_;
    plan.extentY = Y_;
    return plan;
}

bool LayoutPacker::Touches(Point2D p, const PlacedRect& q) const {
    const double L = p.x + 0.001 * w_;
    const double T = p.y + 0.001 * h_;
    const double R = L + w_ + gap_;
    const double B = T + h_ + gap_;
    return q.bottom >= T && q.right >= L && R >= q.x && B >= q.y;
}

int64_t LayoutPacker::Collision(Point2D p) const {
    const double L = p.x + 0.001 * w_;
    const double T = p.y + 0.001 * h_;
    const double R = L + w_ + gap_;
    const double B = T + h_ + gap_;
    int64_t found = -1;
    double best = 0;
    rectIndex_->Any(L, T, R, B, [&](uint32_t id) {
        const PlacedRect& q = placed_[id];
        if (!Touches(p, q)) return false;
        const double reach = std::max(q.x - p.x, 0.0) + std::max(q.y - p.y, 0.0);
        if (found < 0 || reach < best) {
            found = id;
            best = reach;
        }
        return reach == 0;
    });
    return found;
}

bool LayoutPacker::CoveredForGood(Point2D p, const PlacedRect& q) const {
    return gap_ >= 0 && q.x <= p.x && q.y <= p.y && p.x + 0.001 * maxWFrom_[i_] <= q.right &&
           p.y + 0.001 * maxHFrom_[i_] <= q.bottom;
}

void LayoutPacker::SleepIn(uint32_t c, const Range& r) {
    Candidate& cd = candidates_[c];
    if (!(r.wlo <= w_ && w_ <= r.whi && r.hlo <= h_ && h_ <= r.hhi)) return;  // stays awake
    cd.awake = false;
    ++cd.sleep;
    wLow_.push_back({r.wlo, c, cd.sleep});
    std::push_heap(wLow_.begin(), wLow_.end(), HighFirst);
    hLow_.push_back({r.hlo, c, cd.sleep});
    std::push_heap(hLow_.begin(), hLow_.end(), HighFirst);
    wHigh_.push_back({r.whi, c, cd.sleep});
    std::push_heap(wHigh_.begin(), wHigh_.end(), LowFirst);
    hHigh_.push_back({r.hhi, c, cd.sleep});
    std::push_heap(hHigh_.begin(), hHigh_.end(), LowFirst);
}

int LayoutPacker::BucketOf(double A) const {
    if (!(A < kInf)) return kBuckets - 1;
    if (!(A > 0)) return 0;
    const double b = std::floor(std::log2(A / widest_) * 32) + 768;
    return static_cast<int>(std::clamp(b, 0.0, kBuckets - 2.0));
}

void LayoutPacker::SleepUntilBoth(uint32_t c, double A, double B) {
    Candidate& cd = candidates_[c];
    cd.awake = false;
    cd.wakeW = A;
    ++cd.sleep;
    std::vector<Wake>& bucket = bothBuckets_[BucketOf(A)];
    bucket.push_back({B, c, cd.sleep});
    std::push_heap(bucket.begin(), bucket.end(), HighFirst);
    ++bothEntries_;
}

LayoutPacker::Range LayoutPacker::Refused(uint32_t c, const PlacedRect& q) const {
    const Point2D p = candidates_[c].p;
    const double m = 1e-9 * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(q.x) + std::fabs(q.y) +
                             std::fabs(q.right) + std::fabs(q.bottom) + std::fabs(gap_) + 1);
    return Range{(q.x - p.x - gap_) / 1.001 + m, (q.right - p.x) * 1000 - 1000 * m,
                 (q.y - p.y - gap_) / 1.001 + m, (q.bottom - p.y) * 1000 - 1000 * m};
}

void LayoutPacker::BorderLimits(uint32_t c, double& A, double& B, double& m) const {
    const Point2D p = candidates_[c].p;
    m = 1e-9 * (std::fabs(p.x) + std::fabs(p.y) + Wp_ + Hp_ + std::fabs(gap_) + 1);
    A = Wp_ * (std::trunc(p.x / Wp_) + 1) - p.x - gap_ + m;
    B = Hp_ * (std::trunc(p.y / Hp_) + 1) - p.y - gap_ + m;
}

void LayoutPacker::SleepOn(uint32_t c, const PlacedRect* q) {
    Candidate& cd = candidates_[c];
    double A = kInf, B = kInf, m = 0;
    for (int32_t b : cd.blockers) {
        if (b < 0) continue;
        const Range r = Refused(c, placed_[b]);
        if (!(r.whi >= maxWFrom_[i_] && r.hhi >= maxHFrom_[i_])) continue;
        if (r.wlo <= 0 && r.hlo <= 0) {
            cd.dropped = true;
            cd.awake = false;
            return;
        }
        if (r.hlo <= 0) A = std::min(A, r.wlo);
        if (r.wlo <= 0) B = std::min(B, r.hlo);
    }
    if (ruleForGood_) {
        double pa, pb;
        BorderLimits(c, pa, pb, m);
        A = std::min(A, pa);
        B = std::min(B, pb);
    }
    if ((A < kInf || B < kInf) && (w_ >= A || h_ >= B)) {
        SleepUntilBoth(c, A, B);
        return;
    }
    if (q) {
        SleepIn(c, Refused(c, *q));
        return;
    }
    // Asleep while the box reaches a border and fits a page.
    BorderLimits(c, A, B, m);
    if (!(w_ >= A || h_ >= B)) return;
    SleepUntilBoth(c, A, B);
    const uint32_t sleep = cd.sleep;
    wHigh_.push_back({Wp_ - gap_ - m, c, sleep});
    std::push_heap(wHigh_.begin(), wHigh_.end(), LowFirst);
    hHigh_.push_back({Hp_ - gap_ - m, c, sleep});
    std::push_heap(hHigh_.begin(), hHigh_.end(), LowFirst);
}

void LayoutPacker::WakeUp(uint32_t c) {
    Candidate& cd = candidates_[c];
    cd.awake = true;
    if (!cd.listed) awake_.push_back(c);
    cd.listed = true;
}

template <class Less, class Wakes>
void LayoutPacker::WakeFrom(std::vector<Wake>& heap, Less less, Wakes wakes) {
    while (!heap.empty() && wakes(heap.front().limit)) {
        const Wake top = heap.front();
        std::pop_heap(heap.begin(), heap.end(), less);
        heap.pop_back();
        Candidate& cd = candidates_[top.id];
        if (cd.awake || cd.dropped || cd.sleep != top.sleep) continue;
        WakeUp(top.id);
    }
}

void LayoutPacker::WakeSleepers() {
    const double w = w_, h = h_;
    WakeFrom(wLow_, HighFirst, [w](double lim) { return lim > w; });
    WakeFrom(hLow_, HighFirst, [h](double lim) { return lim > h; });
    WakeFrom(wHigh_, LowFirst, [w](double lim) { return lim < w; });
    WakeFrom(hHigh_, LowFirst, [h](double lim) { return lim < h; });
    const int own = BucketOf(w);
    std::vector<Wake> still;  // in the box's own bucket, not narrower
    for (int k = kBuckets - 1; k >= own; --k) {
        std::vector<Wake>& heap = bothBuckets_[k];
        while (!heap.empty() && heap.front().limit > h) {
            const Wake top = heap.front();
            std::pop_heap(heap.begin(), heap.end(), HighFirst);
            heap.pop_back();
            --bothEntries_;
            Candidate& cd = candidates_[top.id];
            if (cd.awake || cd.dropped || cd.sleep != top.sleep) continue;
            if (k == own && !(cd.wakeW > w)) {
                still.push_back(top);
                continue;
            }
            WakeUp(top.id);
        }
    }
    for (const Wake& x : still) {
        bothBuckets_[own].push_back(x);
        std::push_heap(bothBuckets_[own].begin(), bothBuckets_[own].end(), HighFirst);
        ++bothEntries_;
    }
}

void LayoutPacker::Prune() {
    auto stale = [this](const Wake& x) {
        const Candidate& cd = candidates_[x.id];
        return cd.awake || cd.dropped || cd.sleep != x.sleep;
    };
    auto prune = [&](std::vector<Wake>& heap, auto less) {
        if (heap.size() < 1024 || heap.size() < 8 * candidates_.size()) return;
        std::erase_if(heap, stale);
        std::make_heap(heap.begin(), heap.end(), less);
    };
    prune(wLow_, HighFirst);
    prune(hLow_, HighFirst);
    prune(wHigh_, LowFirst);
    prune(hHigh_, LowFirst);
    if (bothEntries_ > 1024 && bothEntries_ > 8 * candidates_.size()) {
        bothEntries_ = 0;
        for (auto& heap : bothBuckets_) {
            std::erase_if(heap, stale);
            std::make_heap(heap.begin(), heap.end(), HighFirst);
            bothEntries_ += heap.size();
        }
    }
}

void LayoutPacker::ScoreAwake() {
    scored_.clear();
    size_t keep = 0;
    for (size_t k = 0; k < awake_.size(); ++k) {
        const uint32_t c = awake_[k];
        Candidate& cd = candidates_[c];
        if (cd.dropped || !cd.awake) {
            cd.listed = false;
            continue;
        }
        const Point2D p = cd.p;
        int32_t refuser = -1;
        for (int32_t b : cd.blockers) {
            if (b >= 0 && Touches(p, placed_[b])) {
                refuser = b;
                break;
            }
        }
        if (refuser >= 0) {
            if (CoveredForGood(p, placed_[refuser])) {
                cd.dropped = true;
                continue;
            }
            SleepOn(c, &placed_[refuser]);
            if (!cd.awake) {
                cd.listed = false;
                continue;
            }
            awake_[keep++] = c;
            continue;
        }
        if (ruleApplies_ && (std::trunc(p.x / Wp_) != std::trunc((p.x + w_ + gap_) / Wp_) ||
                             std::trunc(p.y / Hp_) != std::trunc((p.y + h_ + gap_) / Hp_))) {
            SleepOn(c, nullptr);
            if (!cd.awake) {
                cd.listed = false;
                continue;
            }
            awake_[keep++] = c;
            continue;
        }
        awake_[keep++] = c;
        const double xr = std::max(X_, p.x + w_ + gap_);
        const double yb = std::max(Y_, p.y + h_ + gap_);
        const double score = yb / xr >= a_ ? yb * yb / a_ : xr * xr * a_;
        // A scan starting from the largest double never takes such a point.
        if (!(score < DBL_MAX)) continue;
        scored_.push_back({score, p.y, p.x, c});
    }
    awake_.resize(keep);
}

bool LayoutPacker::BestFree(size_t& chosenIndex, Point2D& chosen) {
    auto worse = [](const Scored& l, const Scored& r) { return Better(r, l); };
    std::make_heap(scored_.begin(), scored_.end(), worse);
    while (!scored_.empty()) {
        std::pop_heap(scored_.begin(), scored_.end(), worse);
        const Scored s = scored_.back();
        scored_.pop_back();
        Candidate& cd = candidates_[s.index];
        const Point2D p = cd.p;
        const int64_t hit = Collision(p);
        if (hit < 0) {
            chosenIndex = s.index;
            chosen = p;
            return true;
        }
        std::copy_backward(cd.blockers, cd.blockers + 3, cd.blockers + 4);
        cd.blockers[0] = static_cast<int32_t>(hit);
        if (CoveredForGood(p, placed_[hit])) {
            cd.dropped = true;
        } else {
            SleepOn(static_cast<uint32_t>(s.index), &placed_[hit]);
        }
    }
    return false;
}

Point2D LayoutPacker::FirstFreeCell() {
    // Whole page cells, in the order (1, 0), (0, 1), (1, 1), (2, 0), ...:
    // cell number j of ring k (the cells j = 0 .. 2k, k^2 - 1 cells before
    // the ring) is (k, j) for j < k, else (j - k, k). Without a printable
    // area the cells are as large as the layout so far, which the second
    // column always clears. Page cells that a placed part covers for every
    // box to come are passed over for good.
    double cw = Wp_, ch = Hp_;
    if (!pageArea_) cw = ch = std::max({X_, Y_, w_ + gap_, h_ + gap_, 1.0});
    // Parts many pages wide would cover more cells than can be walked; past
    // this many rings the first cell right of everything placed is taken.
    constexpr uint64_t kRingsWalked = 1024;
    for (uint64_t idx = pageArea_ ? firstLiveCell_ : 0;; ++idx) {
        const uint64_t k = static_cast<uint64_t>(std::sqrt(static_cast<double>(idx + 1)));
        const uint64_t ring = (k + 1) * (k + 1) - 1 <= idx ? k + 1
                              : k * k - 1 > idx            ? k - 1
                                                           : k;
        if (ring > kRingsWalked) return {std::max(std::ceil(X_ / cw) * cw, X_), 0.0};
        const uint64_t j = idx - (ring * ring - 1);
        const double c = static_cast<double>(j < ring ? ring : j - ring);
        const double r = static_cast<double>(j < ring ? j : ring);
        const Point2D p{c * cw, r * ch};
        const int64_t hit = Collision(p);
        if (hit < 0) return p;
        if (pageArea_ && idx == firstLiveCell_ && CoveredForGood(p, placed_[hit]))
            ++firstLiveCell_;
    }
}

void LayoutPacker::AddCandidate(Point2D q) {
    candidates_.emplace_back();
    candidates_.back().p = q;
    awake_.push_back(static_cast<uint32_t>(candidates_.size() - 1));
}

void LayoutPacker::Place(size_t i) {
    i_ = i;
    w_ = ws_[i];
    h_ = hs_[i];
    ruleApplies_ = pageRule_ && w_ + gap_ <= Wp_ && h_ + gap_ <= Hp_;
    ruleForGood_ = pageRule_ && maxWFrom_[i] + gap_ <= Wp_ && maxHFrom_[i] + gap_ <= Hp_;

    WakeSleepers();
    Prune();
    ScoreAwake();
    size_t chosenIndex = 0;
    Point2D p{};
    const bool fromList = BestFree(chosenIndex, p);
    if (!fromList) p = FirstFreeCell();

    X_ = std::max(X_, p.x + w_ + gap_);
    Y_ = std::max(Y_, p.y + h_ + gap_);
    AddCandidate({p.x + w_ + gap_, p.y});
    if (fromList) {
        const double Yb = p.y + h_ + gap_;
        double Xb = 0;
        rowIndex_->ForEachAt(Yb, [&](uint32_t id) {
            const PlacedRect& q = placed_[id];
            if (q.y < Yb && Yb < q.bottom && q.right > Xb) Xb = q.right;
        });
        AddCandidate({Xb, Yb});
        candidates_[chosenIndex].dropped = true;
    } else {
        AddCandidate({p.x, p.y + h_ + gap_});
    }

    placed_.push_back({p.x, p.y, p.x + w_ + gap_, p.y + h_ + gap_});
    rectIndex_->Insert(static_cast<uint32_t>(placed_.size() - 1));
    rowIndex_->Insert(static_cast<uint32_t>(placed_.size() - 1));
}

}  // namespace

LayoutPlan PackLayoutBoxes(const std::vector<LayoutBox>& boxes, const LayoutPackParams& params) {
    return LayoutPacker(boxes, params).Run(params.step);
}
