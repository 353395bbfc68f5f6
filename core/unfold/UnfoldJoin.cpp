// The join phase of the unfolder: the overlap test and the merge of two parts.
//
// The overlap test asks whether any outline side of the placed part crosses
// any outline side of the other. Tested pair by pair this is quadratic in the
// outline lengths and, run once per candidate edge, dominates the whole
// unfolding. Here the outline sides of a part with many of them are kept in
// a hash grid, so a placed side meets only the sides whose boxes share a cell
// with its own; pairs whose boxes are apart never cross (the exact test
// starts with that box test), so the answer is the same.
//
// While JoinAlongEdges runs, the parts keep their faces in linked lists, the
// smaller part of a join is the one placed beside the larger (crossing is
// symmetric), and the larger one's grid lives on. Each face is so moved
// O(log n) times instead of once per join of its part, and a refused join
// tests only the placed sides that reach where the two parts' boxes meet.
// The joined part keeps the faces in the order of placing the twin's part
// (those of a's part first) and a's part's place in the figure; at the end
// each part is turned back into the frame of its first face, which is where
// placing the twin's part every time would have left it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/Geometry.h"
#include "core/base/OverlapTolerance.h"
#include "core/model/Model.h"
#include "core/base/ProgressWnd.h"
#include "core/unfold/Unfolder.h"
#include "platform/Strings.h"

namespace {

constexpr int kStrJoining = 144;  // "展開中..."

// Parts with at least this many outline sides get a grid; smaller ones are
// scanned side by side.
constexpr size_t kGridFrom = 24;
// Cell indices are held to this range so that they pack into one key; a side
// beyond it is kept in a list that every query scans.
constexpr double kCellLimit = 1 << 27;

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

using CrossingsSeen = std::unordered_map<const ModelHalfEdge*, const ModelHalfEdge*>;

// The overlap test walks at least this many steps each way along the placed
// part's outline from the edge, and at most the part's outline sides over
// kNearShare.
constexpr size_t kNearSteps = 16;
constexpr size_t kNearShare = 16;

Point2D Pos(const ModelHalfEdge* c) {
    return {c->pos2d[0], c->pos2d[1]};
}
Point2D Tentative(const ModelHalfEdge* c) {
    return {c->extra[3], c->extra[4]};
}

// Angles of sides round a common point: equal within this (radians) counts
// as equal, far above the rounding of a side's direction.
constexpr double kAngleTolerance = kOverlapAngleTolerance;
constexpr double kTwoPi = 2 * 3.14159265358979323846;

// The turn from direction u to direction v (given by their angles, as
// atan2 gives them), counter-clockwise, in [0, 2 pi).
double TurnFrom(double u, double v) {
    double t = v - u;
    while (t < 0) t += kTwoPi;
    while (t >= kTwoPi) t -= kTwoPi;
    return t;
}

// The inside's turn at a pass from the arriving side (pointing back along
// it) to the leaving side. Faces are laid clockwise, so the inside lies
// counter-clockwise from the arriving side to the leaving one. A turn of
// about nothing is a full turn: no corner of a face has an angle of 0.
double InsideTurn(double in, double out) {
    const double t = TurnFrom(in, out);
    return t < kAngleTolerance || t > kTwoPi - kAngleTolerance ? kTwoPi : t;
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Box Around(Point2D a, Point2D b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    void Add(const Box& o) {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
    Box Grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    // Closed boxes; NaN meets everything, so the exact test decides.
    bool Meets(const Box& o) const { return !(x1 < o.x0 || o.x1 < x0 || y1 < o.y0 || o.y1 < y0); }
    bool IsFinite() const {
        return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    }
};

// Sides of corners that will not move while they are indexed, in a grid of
// levels: level k has square cells 2^(k - kLevelZero) times the base size,
// and a side is kept at the finest level whose cells are as large as its box,
// in the few cells that box covers. A table from (level, cell) holds each
// cell's chain of entries; a cell is in the table when it or a finer cell
// within it ever held an entry. A query descends from a coarse cell only into
// such cells that reach the query's box (and its line, when given), so a long
// side passes the many short sides of a fan's rim in the few cells where it
// meets them, and one grid serves sides of any length.
class SideGrid {
  public:
    // A line through `from` along `dir`: a side that stays on one side of it,
    // farther than `reach` (a cross product with dir), is never wanted.
    struct Line {
        Point2D from, dir;
        double reach;
    };

    explicit SideGrid(double cell) {
        for (int k = 0; k < kLevels; ++k) {
            inv_[k] = std::ldexp(1.0 / cell, kLevelZero - k);
            size_[k] = 1.0 / inv_[k];
        }
    }

    // Sides inserted, those joined since included.
    size_t Sides() const { return sides_; }

    void Insert(ModelHalfEdge* c) {
        ++sides_;
        const Point2D p = Pos(c), q = Pos(c->next);
        const Box b = Box::Around(p, q);
        const int k = LevelOf(b);
        int32_t x0, y0, x1, y1;
        if (k < 0 || !Range(b, k, x0, y0, x1, y1)) {
            wide_.push_back({c, p, q, 0});
            return;
        }
        const auto id = static_cast<uint32_t>(entries_.size());
        entries_.push_back({c, p, q, 0});
        minLevel_ = std::min(minLevel_, k);
        maxLevel_ = std::max(maxLevel_, k);
        held_[k] = true;
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                uint32_t& head = Head(k, x, y);
                records_.push_back({id, head == kOpen ? kNone : head});
                head = static_cast<uint32_t>(records_.size() - 1);
                // Mark the coarser cells round this one; once one is marked,
                // so are all above it.
                int32_t ax = x, ay = y;
                for (int j = k + 1; j < kLevels; ++j) {
                    ax >>= 1;
                    ay >>= 1;
                    if (FindSlot(Key(j, ax, ay)) != kNoSlot) break;
                    Head(j, ax, ay);
                }
            }
        }
    }

    // Calls f(side, start, end) for every indexed side whose box may meet b
    // (and, with a line, that does not lie wholly beyond its reach), each
    // once, until f returns true; returns whether it did. The end points are
    // those of the side when it was indexed (they do not move). False in
    // `usable` when b is not finite or too large: the caller then scans
    // itself. Sides joined since they were indexed are never reported; their
    // entries are dropped on the way, so that the sides of a fan are passed
    // over once and not at every later join.
    template <class F>
    bool Visit(const Box& b, bool& usable, F&& f, const Line* line = nullptr) {
        const int s0 = LevelOf(b);
        int32_t x0, y0, x1, y1;
        usable = s0 >= 0 && Range(b, s0, x0, y0, x1, y1);
        if (!usable) return false;
        std::erase_if(wide_, [](const Entry& e) { return e.side->joinedTwin != nullptr; });
        for (const Entry& e : wide_)
            if (f(e.side, e.p, e.q)) return true;
        if (entries_.empty()) return false;
        if (++epoch_ == 0) {
            for (Entry& e : entries_) e.seen = 0;
            epoch_ = 1;
        }
        auto chain = [&](size_t slot) {
            uint32_t prev = kNone;
            for (uint32_t i = heads_[slot] == kOpen ? kNone : heads_[slot]; i != kNone;) {
                const Record r = records_[i];
                Entry& e = entries_[r.entry];
                if (e.side->joinedTwin) {
                    if (prev == kNone)
                        heads_[slot] = r.next == kNone ? kOpen : r.next;
                    else
                        records_[prev].next = r.next;
                    i = r.next;
                    continue;
                }
                prev = i;
                i = r.next;
                if (e.seen == epoch_) continue;
                e.seen = epoch_;
                if (f(e.side, e.p, e.q)) return true;
            }
            return false;
        };
        // Whether cell (k, x, y), grown a little against rounding, may hold
        // a wanted side.
        auto wanted = [&](int k, int32_t x, int32_t y) {
            const double h = size_[k], m = h * 1e-6;
            const Box cb{x * h - m, y * h - m, (x + 1.0) * h + m, (y + 1.0) * h + m};
            if (!cb.Meets(b)) return false;
            if (!line) return true;
            // The cross product over the cell: its value at the centre, give
            // or take what the half sides add (the margin dwarfs rounding).
            const double cx = (cb.x0 + cb.x1) / 2, cy = (cb.y0 + cb.y1) / 2;
            const double cr = line->dir.x * (cy - line->from.y) - line->dir.y * (cx - line->from.x);
            const double w =
                (std::fabs(line->dir.x) * (cb.y1 - cb.y0) + std::fabs(line->dir.y) * (cb.x1 - cb.x0)) / 2;
            return !(cr - w > line->reach) && !(cr + w < -line->reach);
        };
        // The cell's slot when it is in the table and wanted, else kNoSlot.
        auto open = [&](int k, int32_t x, int32_t y) {
            const size_t slot = FindSlot(Key(k, x, y));
            return slot != kNoSlot && wanted(k, x, y) ? slot : kNoSlot;
        };
        auto descend = [&](auto& self, int k, int32_t x, int32_t y, size_t slot) -> bool {
            if (chain(slot)) return true;
            if (k <= minLevel_) return false;
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const int32_t cx = 2 * x + dx, cy = 2 * y + dy;
                    const size_t child = open(k - 1, cx, cy);
                    if (child != kNoSlot && self(self, k - 1, cx, cy, child)) return true;
                }
            return false;
        };
        // Above the query's own level the box spans a cell or two a level
        // (the cells of the query's range halved, which is what the floor of
        // the coarser level gives); only levels that ever held a side are
        // looked at.
        for (int k = maxLevel_; k > s0; --k) {
            if (!held_[k]) continue;
            const int up = std::min(k - s0, 31);
            for (int32_t y = y0 >> up; y <= y1 >> up; ++y)
                for (int32_t x = x0 >> up; x <= x1 >> up; ++x) {
                    const size_t slot = open(k, x, y);
                    if (slot != kNoSlot && chain(slot)) return true;
                }
        }
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const size_t slot = open(s0, x, y);
                if (slot != kNoSlot && descend(descend, s0, x, y, slot)) return true;
            }
        return false;
    }

  private:
    // Level kLevelZero has cells of the base size.
    static constexpr int kLevels = 40;
    static constexpr int kLevelZero = 20;

    struct Entry {
        ModelHalfEdge* side;
        Point2D p, q;   // the side's end points (kept here to spare a visit)
        uint32_t seen;  // the last query that reported it
    };
    struct Record {
        uint32_t entry;
        uint32_t next;  // the next record of the same cell
    };

    static uint64_t Key(int k, int32_t x, int32_t y) {
        return (uint64_t(k) << 58) ^ (uint64_t{static_cast<uint32_t>(x) & 0x1FFFFFFFu} << 29) ^
               (static_cast<uint32_t>(y) & 0x1FFFFFFFu);
    }
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The finest level whose cells are as large as the box; -1 when none is
    // (or the box is not finite).
    int LevelOf(const Box& b) const {
        // Level k's scale is level 0's halved k times, so the extent in
        // level 0's cells, rounded once, decides: the least k with t <= 2^k.
        const double t = std::max(b.x1 - b.x0, b.y1 - b.y0) * inv_[0];
        if (t <= 1) return 0;
        if (!(t <= std::ldexp(1.0, kLevels - 1))) return -1;
        int e = 0;
        const double m = std::frexp(t, &e);  // t = m 2^e, m in [1/2, 1)
        return m == 0.5 ? e - 1 : e;
    }
    // The table slot of the cell; kNoSlot when the cell was never used.
    static constexpr size_t kNoSlot = SIZE_MAX;
    size_t FindSlot(uint64_t key) const {
        if (keys_.empty()) return kNoSlot;
        const size_t mask = keys_.size() - 1;
        for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
            if (heads_[i] == kNone) return kNoSlot;
            if (keys_[i] == key) return i;
        }
    }
    // The chain head of the cell, made empty when the cell is new.
    uint32_t& Head(int k, int32_t x, int32_t y) {
        const uint64_t key = Key(k, x, y);
        if (2 * (used_ + 1) > keys_.size()) Grow();
        const size_t mask = keys_.size() - 1;
        size_t i = Mix(key) & mask;
        while (heads_[i] != kNone && keys_[i] != key) i = (i + 1) & mask;
        if (heads_[i] == kNone) {
            keys_[i] = key;
            heads_[i] = kOpen;
            ++used_;
        }
        return heads_[i];
    }
    void Grow() {
        std::vector<uint64_t> keys = std::move(keys_);
        std::vector<uint32_t> heads = std::move(heads_);
        const size_t size = std::max<size_t>(64, keys.size() * 2);
        keys_.assign(size, 0);
        heads_.assign(size, kNone);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (heads[i] == kNone) continue;
            size_t j = Mix(keys[i]) & (size - 1);
            while (heads_[j] != kNone) j = (j + 1) & (size - 1);
            keys_[j] = keys[i];
            heads_[j] = heads[i];
        }
    }
    bool Cell(double v, int k, int32_t& out) const {
        const double t = std::floor(v * inv_[k]);
        if (!(std::abs(t) <= kCellLimit)) return false;
        out = static_cast<int32_t>(t);
        return true;
    }
    bool Range(const Box& b, int k, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
        return Cell(b.x0, k, x0) && Cell(b.y0, k, y0) && Cell(b.x1, k, x1) && Cell(b.y1, k, y1);
    }

    // A cell that exists but has no entry (the end of a chain is kNone,
    // which also marks an empty slot): kOpen stands for that end.
    static constexpr uint32_t kOpen = kNone - 1;

    double inv_[kLevels];
    double size_[kLevels];
    std::vector<Entry> entries_;
    std::vector<Record> records_;
    std::vector<uint64_t> keys_;
    std::vector<uint32_t> heads_;
    size_t used_ = 0;
    int minLevel_ = kLevels, maxLevel_ = -1;
    bool held_[kLevels] = {};  // whether the level ever held a side
    uint32_t epoch_ = 0;
    std::vector<Entry> wide_;
    size_t sides_ = 0;
};

// The outline sides of one part in its own frame, for the overlap test. The
// sides are read from the part's faces (corners without a joined twin); a
// part with many of them also has them in a grid.
struct SideSet {
    size_t live = 0;
    Box box;
    bool hasBox = false;
    std::unique_ptr<SideGrid> grid;

    void Add(ModelHalfEdge* c) {
        ++live;
        const Box b = Box::Around(Pos(c), Pos(c->next));
        if (hasBox) {
            box.Add(b);
        } else {
            box = b;
            hasBox = true;
        }
        if (grid) grid->Insert(c);
    }

    // Makes the grid once the part has many sides, and makes it anew when
    // sides joined since outnumber the live ones. forFaces(f) calls f on
    // every face of the part until f returns true.
    template <class ForFaces>
    void Tidy(double cell, ForFaces&& forFaces) {
        if (grid && grid->Sides() > 2 * live + 64) grid.reset();
        if (grid || live < kGridFrom) return;
        grid = std::make_unique<SideGrid>(cell);
        forFaces([this](ModelFace* f) {
            for (const auto& c : f->corners)
                if (!c->joinedTwin && c->next) grid->Insert(c.get());
            return false;
        });
    }

    // Whether the side s1-s2 of corner sc (in this part's frame) overlaps a
    // live side under the rule.
    template <class ForFaces>
    bool Crosses(const ModelHalfEdge* sc, Point2D s1, Point2D s2, const JoinOverlapRule& rule,
                 ForFaces&& forFaces) const {
        if (!hasBox) return false;
        const Box b = Box::Around(s1, s2).Grown(rule.Tolerance());
        if (!box.Meets(b) && b.IsFinite() && box.IsFinite()) return false;
        // A side that lies wholly on one side of the line through s1-s2,
        // farther than the tolerance, can neither cross nor touch it nor
        // have an end at one of its ends: the thin faces of a fan put many
        // such sides in the cells that a long side passes.
        const Point2D d = s2 - s1;
        const double reach = rule.Tolerance() * std::sqrt(d.x * d.x + d.y * d.y) * (1 + 1e-6);
        auto apart = [&](Point2D t1, Point2D t2) {
            const double c1 = d.x * (t1.y - s1.y) - d.y * (t1.x - s1.x);
            const double c2 = d.x * (t2.y - s1.y) - d.y * (t2.x - s1.x);
            return (c1 > reach && c2 > reach) || (c1 < -reach && c2 < -reach);
        };
        auto test = [&](const ModelHalfEdge* t, Point2D t1, Point2D t2) {
            return !t->joinedTwin && !apart(t1, t2) && rule.Overlap(sc, s1, s2, t, t1, t2);
        };
        if (grid) {
            bool usable = false;
            const SideGrid::Line line{s1, d, reach};
            const bool hit = grid->Visit(b, usable, test, &line);
            if (usable) return hit;
        }
        return forFaces([&](const ModelFace* f) {
            for (const auto& c : f->corners)
                if (c->next && test(c.get(), Pos(c.get()), Pos(c->next))) return true;
            return false;
        });
    }
};

// Running mean of side lengths, for the grid's cell size.
struct MeanSide {
    double sum = 0;
    size_t n = 0;

    void Add(const ModelHalfEdge* c) {
        const Point2D d = Pos(c->next) - Pos(c);
        const double len = std::sqrt(d.x * d.x + d.y * d.y);
        if (!std::isfinite(len)) return;
        sum += len;
        ++n;
    }
    double Get() const {
        const double mean = n ? sum / static_cast<double>(n) : 0.0;
        return mean > 0 && std::isfinite(mean) ? mean : 1.0;
    }
};

// The placement of the twin's part beside a's: the turn that lays b's side
// along a's side, running the other way, with b on a's next corner.
struct Placement {
    double c = 1, s = 0;
    Point2D pivot, target;

    Point2D Apply(Point2D p) const {
        const double dx = p.x - pivot.x;
        const double dy = p.y - pivot.y;
        return {dx * c - dy * s + target.x, dx * s + dy * c + target.y};
    }
    Point2D Apply(const ModelHalfEdge* x) const { return Apply(Pos(x)); }
    // The point that Apply takes to p.
    Point2D Unapply(Point2D p) const {
        const double dx = p.x - target.x, dy = p.y - target.y;
        return {dx * c + dy * s + pivot.x, -dx * s + dy * c + pivot.y};
    }
};

// The box around the four placed corners of b.
Box PlacedBox(const Placement& p, const Box& b) {
    const Point2D q[4] = {p.Apply({b.x0, b.y0}), p.Apply({b.x1, b.y0}), p.Apply({b.x0, b.y1}),
                          p.Apply({b.x1, b.y1})};
    Box r = Box::Around(q[0], q[1]);
    r.Add(Box::Around(q[2], q[3]));
    return r;
}

// The box around the four corners of b taken back from the placed frame.
Box UnplacedBox(const Placement& p, const Box& b) {
    auto undo = [&p](double x, double y) { return p.Unapply({x, y}); };
    const Point2D q[4] = {undo(b.x0, b.y0), undo(b.x1, b.y0), undo(b.x0, b.y1), undo(b.x1, b.y1)};
    Box r = Box::Around(q[0], q[1]);
    r.Add(Box::Around(q[2], q[3]));
    return r;
}

// Slack for boxes carried between frames, far above the rounding of a turn,
// plus the overlap test's tolerance.
double FrameSlack(const Box& a, const Box& b, const Placement& p, double tol) {
    const double m = std::max({std::fabs(a.x0), std::fabs(a.x1), std::fabs(a.y0), std::fabs(a.y1),
                               std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0), std::fabs(b.y1),
                               std::fabs(p.pivot.x), std::fabs(p.pivot.y), std::fabs(p.target.x),
                               std::fabs(p.target.y)});
    return 1e-9 * m + tol;
}

// Places the part of `moved` (a corner of the edge) so that its side lies on
// the side of `stays`, its twin.
Placement PlaceBeside(const ModelHalfEdge* stays, const ModelHalfEdge* moved) {
    const Point2D d1 = Pos(stays) - Pos(stays->next);
    const Point2D d2 = Pos(moved->next) - Pos(moved);
    const double theta = std::atan2(d1.y, d1.x) - std::atan2(d2.y, d2.x);
    Placement p;
    p.c = std::cos(theta);
    p.s = std::sin(theta);
    p.pivot = Pos(moved);
    p.target = Pos(stays->next);
    return p;
}

void SetTentative(const Placement& p, ModelFace* face) {
    for (const auto& c : face->corners) {
        const Point2D q = p.Apply(c.get());
        c->extra[3] = q.x;
        c->extra[4] = q.y;
    }
}

// Moves the placed face's tentative points into its 2D positions.
void CommitTentative(ModelFace* face) {
    for (const auto& c : face->corners) {
        c->pos2d[0] = c->extra[3];
        c->pos2d[1] = c->extra[4];
    }
}

// Tests the outline sides of a face just placed (tentative points) against
// the part that stays.
template <class ForFaces>
bool FaceCrosses(const ModelFace* face, const SideSet& stays, const JoinOverlapRule& rule,
                 ForFaces&& staysFaces) {
    for (const auto& c : face->corners) {
        if (c->joinedTwin || !c->next) continue;
        if (stays.Crosses(c.get(), Tentative(c.get()), Tentative(c->next), rule, staysFaces))
            return true;
    }
    return false;
}

void AddOutlineSides(const ModelFace* face, SideSet& set, MeanSide* mean = nullptr) {
    for (const auto& c : face->corners) {
        if (c->joinedTwin || !c->next) continue;
        set.Add(c.get());
        if (mean) mean->Add(c.get());
    }
}

// The survivor of a join takes the identity of a's part, whose place in the
// figure it takes (only the faces differ between the two).
void AdoptIdentity(TKpart& keep, TKpart& from) {
    keep.bounds = from.bounds;
    keep.selected = from.selected;
    keep.parent = from.parent;
    keep.sourceLink = from.sourceLink;
    keep.object = from.object;
    std::copy(std::begin(from.flags), std::end(from.flags), keep.flags);
    keep.overlap = from.overlap;
    keep.name = from.name;
    keep.label = from.label;
}

// Outline records (none exist while parts are joined; kept sound anyway)
// follow their corners into the surviving part.
void MoveOutlineRecords(TKpart& from, TKpart& to) {
    for (auto& rec : from.outline) to.outline.push_back(std::move(rec));
    from.outline.clear();
}

// Whether crosses(side, start, end) holds for c's side or one of the outline
// sides within `steps` steps of it along its part's outline, either way,
// nearer sides first. The sides are taken in runs that double in length as
// the walk goes out; a run is passed over whole when meets(run, count) tells
// that nothing lies near it, and halved until its pieces are passed over or
// hold a few sides, which are tested one by one. So a walk out to where the
// parts cross costs about the runs that pass near the other part, not the
// sides on the way. On false, `loop` is the length of c's outline loop when
// the walk went all round it (each side tested once: a short outline is not
// gone round again), else 0. After each round out, stop(walked) may end the
// walk: it then returns true.
template <class Meets, class F, class Stop>
bool NearSidesCross(const ModelHalfEdge* c, size_t steps, Meets&& meets, F&& crosses,
                    Stop&& stop, size_t& loop) {
    constexpr size_t kOneByOne = 8;
    loop = 0;
    auto test = [&](const ModelHalfEdge* s) { return s->next && crosses(s, Pos(s), Pos(s->next)); };
    auto check = [&](auto& self, const ModelHalfEdge* const* run, size_t n) -> bool {
        if (n <= kOneByOne) {
            for (size_t i = 0; i < n; ++i)
                if (test(run[i])) return true;
            return false;
        }
        if (!meets(run, n)) return false;
        const size_t half = n / 2;
        return self(self, run, half) || self(self, run + half, n - half);
    };
    if (test(c)) return true;
    size_t tested = 1;
    const ModelHalfEdge* ahead = c;
    const ModelHalfEdge* behind = c;
    std::vector<const ModelHalfEdge*> run;
    size_t walked = 0;
    for (size_t length = 1; walked < steps; length *= 2) {
        const size_t take = std::min(length, steps - walked);
        walked += take;
        for (const bool forward : {true, false}) {
            const ModelHalfEdge*& end = forward ? ahead : behind;
            const ModelHalfEdge* other = forward ? behind : ahead;
            run.clear();
            bool closed = false, broken = false;
            while (run.size() < take) {
                const ModelHalfEdge* s =
                    forward ? end->GetNextOutlineCorner() : end->GetPrevOutlineCorner();
                if (!s) {
                    broken = true;
                    break;
                }
                if (s == c || s == other) {
                    closed = true;
                    break;
                }
                run.push_back(s);
                end = s;
            }
            if (check(check, run.data(), run.size())) return true;
            tested += run.size();
            if (closed) loop = tested;
            if (closed || broken) return false;
        }
        if (walked < steps && stop(walked)) return true;
    }
    return false;
}

// Refused tries of one part along the edges of another: the side that
// crossed at the edge beside this one usually crosses again, or one near it
// along the outline does, wherever the walk from the edge would find it only
// after many sides. The sides within kNearEarlier steps of that side are
// tested first; whether the try is refused does not depend on the order.
constexpr size_t kNearEarlier = 4;
constexpr size_t kFarCrossing = 2 * kNearSteps;
// The region's sides tried before the walk from the edge goes far.
constexpr size_t kProbeSides = 16;

template <class Mine, class F>
bool NearEarlierCrossing(const ModelHalfEdge* edge, const CrossingsSeen& seen, Mine&& mine,
                         F&& crosses) {
    if (seen.empty()) return false;
    const ModelHalfEdge* hint = nullptr;
    for (const ModelHalfEdge* n : {edge->GetNextOutlineCorner(), edge->GetPrevOutlineCorner()}) {
        if (!n) continue;
        const auto it = seen.find(n);
        if (it != seen.end()) {
            hint = it->second;
            break;
        }
    }
    // Parts change only by a join, which forgets what was seen: kept safe
    // against a side of another part all the same.
    if (!hint || !mine(hint)) return false;
    auto test = [&](const ModelHalfEdge* s) { return s->next && crosses(s, Pos(s), Pos(s->next)); };
    if (test(hint)) return true;
    const ModelHalfEdge* ahead = hint;
    const ModelHalfEdge* behind = hint;
    for (size_t i = 0; i < kNearEarlier; ++i) {
        if (ahead) ahead = ahead->GetNextOutlineCorner();
        if (ahead == hint || ahead == behind) ahead = nullptr;
        if (ahead && test(ahead)) return true;
        if (behind) behind = behind->GetPrevOutlineCorner();
        if (behind == hint || behind == ahead) behind = nullptr;
        if (behind && test(behind)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- overlap rule

double OverlapTolerance(const ModelHalfEdge* a) {
    double size = 0;
    if (a && a->face && a->face->object && a->face->object->model)
        size = a->face->object->model->size;
    if (const double tol = OverlapTolerance(size); tol > 0) return tol;
    size = 0;
    if (a && a->next) {
        const Point2D d = Pos(a->next) - Pos(a);
        size = std::sqrt(d.x * d.x + d.y * d.y);
    }
    if (!(size > 0) || !std::isfinite(size)) size = 1;
    return kOverlapRelTolerance * size;
}

JoinOverlapRule::JoinOverlapRule(const ModelHalfEdge* a, double tolerance, Where where)
    : a_(a), b_(a ? a->twin : nullptr), tol_(tolerance), where_(std::move(where)) {}

// The corner joined to c once the join under test is made.
const ModelHalfEdge* JoinOverlapRule::Joined(const ModelHalfEdge* c) const {
    if (c->joinedTwin) return c->joinedTwin;
    if (c == a_) return b_;
    if (c == b_) return a_;
    return nullptr;
}

// Whether corners c and d (both leaving one vertex) are one placing of it:
// linked round the vertex through joined edges. The walk goes both ways from
// c and gives up after the vertex's corner count and a few more steps.
bool JoinOverlapRule::SamePlacing(const ModelHalfEdge* c, const ModelHalfEdge* d) const {
    if (c == d) return true;
    if (placingOf_) {
        // The join under test links a's placing with that of the corner
        // after b (at a's vertex), and b's with that after a.
        const uint32_t pc = placingOf_(c), pd = placingOf_(d);
        if (!edgePlacingsKnown_) {
            // Those of the edge's ends stay the same while the join is tested.
            edgePlacings_[0] = placingOf_(a_);
            edgePlacings_[1] = a_->next ? placingOf_(a_->next) : kUnknownPlacing;
            edgePlacings_[2] = b_ ? placingOf_(b_) : kUnknownPlacing;
            edgePlacings_[3] = b_ && b_->next ? placingOf_(b_->next) : kUnknownPlacing;
            edgePlacingsKnown_ = true;
        }
        const uint32_t a0 = edgePlacings_[0], a1 = edgePlacings_[1];
        const uint32_t b0 = edgePlacings_[2], b1 = edgePlacings_[3];
        if (pc != kUnknownPlacing && pd != kUnknownPlacing && a0 != kUnknownPlacing &&
            a1 != kUnknownPlacing && b0 != kUnknownPlacing && b1 != kUnknownPlacing) {
            if (pc == pd) return true;
            auto linked = [&](uint32_t x, uint32_t y) {
                return (pc == x && pd == y) || (pc == y && pd == x);
            };
            return linked(a0, b1) || linked(b0, a1);
        }
    }
    const size_t limit = (c->vertex ? c->vertex->corners.size() : 0) + 6;
    const ModelHalfEdge* x = c;
    for (size_t i = 0; i < limit; ++i) {
        const ModelHalfEdge* j = Joined(x);
        if (!j || !j->next) break;
        x = j->next;
        if (x == d) return true;
        if (x == c) return false;
    }
    x = c;
    for (size_t i = 0; i < limit; ++i) {
        if (!x->prev) break;
        const ModelHalfEdge* j = Joined(x->prev);
        if (!j) break;
        x = j;
        if (x == d) return true;
        if (x == c) return false;
    }
    return false;
}

// The outline's pass through the placing of e's vertex that e belongs to:
// the directions from that point back along the arriving side and along the
// leaving side. False when the walk round the vertex does not end.
bool JoinOverlapRule::Pass(const ModelHalfEdge* e, double& in, double& out) const {
    KnownPass& known = knownPasses_[SlotOf(e, kKnownPassBits)];
    if (known.e != e) {
        known.e = e;
        const uint32_t id = stayed_ ? stayedId_(e) : kUnknownPlacing;
        StayedPass* kept = stayed_ && id < stayed_->passes.size() ? &stayed_->passes[id] : nullptr;
        // The walks round the vertex ended at corners without a joined twin;
        // at one of the edge's own they would now go on.
        if (kept && kept->age == stayed_->age && !IsEdgeEnd(kept->leave) &&
            !IsEdgeEnd(kept->arrive)) {
            known.found = true;
            known.in = kept->in;
            known.out = kept->out;
            in = known.in;
            out = known.out;
            return true;
        }
        Point2D i, o;
        const ModelHalfEdge* ends[2] = {};
        known.found = WorkOutPass(e, i, o, ends);
        if (known.found) {
            known.in = std::atan2(i.y, i.x);
            known.out = std::atan2(o.y, o.x);
            if (kept && ends[0] && ends[1] && !IsEdgeEnd(ends[0]) && !IsEdgeEnd(ends[1]))
                *kept = {known.in, known.out, ends[0], ends[1], stayed_->age};
        }
    }
    in = known.in;
    out = known.out;
    return known.found;
}

bool JoinOverlapRule::IsEdgeEnd(const ModelHalfEdge* c) const {
    return c == a_ || c == b_;
}

bool JoinOverlapRule::WorkOutPass(const ModelHalfEdge* e, Point2D& in, Point2D& out,
                                  const ModelHalfEdge* (&ends)[2]) const {
    const size_t limit = (e->vertex ? e->vertex->corners.size() : 0) + 6;
    const Point2D p = where_(e);
    // The walks' ends, or null when a walk passed the edge under test.
    bool viaEdge = false;
    const ModelHalfEdge* leave = e;
    for (size_t i = 0; leave && Joined(leave); ++i) {
        if (i > limit) return false;
        viaEdge = viaEdge || IsEdgeEnd(leave);
        leave = Joined(leave)->next;
    }
    const ModelHalfEdge* arrive = e->prev;
    for (size_t i = 0; arrive && Joined(arrive); ++i) {
        if (i > limit) return false;
        viaEdge = viaEdge || IsEdgeEnd(arrive);
        arrive = Joined(arrive)->prev;
    }
    if (!leave || !leave->next || !arrive) return false;
    ends[0] = viaEdge ? nullptr : leave;
    ends[1] = viaEdge ? nullptr : arrive;
    out = where_(leave->next) - p;
    in = where_(arrive) - p;
    // The turns below take the faces as the unfolder lays them, clockwise;
    // a face laid the other way is looked at in the mirror.
    if (e->face && Mirrored(e->face)) {
        out.y = -out.y;
        in.y = -in.y;
    }
    return true;
}

// Corners and faces lie a few hundred bytes apart in memory: the address is
// mixed so that those of one face do not fall on a few slots.
size_t JoinOverlapRule::SlotOf(const void* p, int bits) {
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p) >> 4);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// Whether the face lies counter-clockwise while the join is tested; the
// passes through its corners ask in turn.
bool JoinOverlapRule::Mirrored(const ModelFace* face) const {
    KnownFace& known = knownFaces_[SlotOf(face, kKnownFaceBits)];
    if (known.face != face) {
        known.face = face;
        known.mirrored = LaidArea(face) > 0;
    }
    return known.mirrored;
}

// The face's signed area where it lies while the join is tested. A kept
// area gives the sign whenever it lies clear of what rounding can make of
// the sum here: of the terms' size (the coordinates' square, times the
// corners' count squared) and of the corners moved by the placings (a part
// is placed a few dozen times at most).
double JoinOverlapRule::LaidArea(const ModelFace* face) const {
    const auto& cs = face->corners;
    const size_t n = cs.size();
    constexpr size_t kManyCorners = 16;
    if (kept_ && n >= kManyCorners) {
        auto [it, fresh] = kept_->try_emplace(face);
        KeptArea& k = it->second;
        const Point2D p0 = where_(cs[0].get());
        if (fresh) {
            Point2D u = {0, 0};
            for (size_t i = 0; i < n; ++i) {
                const Point2D v = where_(cs[(i + 1) % n].get()) - p0;
                k.area += u.x * v.y - v.x * u.y;
                k.reach = std::max(k.reach, std::hypot(v.x, v.y));
                k.perimeter += std::hypot(v.x - u.x, v.y - u.y);
                u = v;
            }
        }
        const double x = (std::max(std::fabs(p0.x), std::fabs(p0.y)) + k.reach) * (1 + 1e-9);
        const double nn = static_cast<double>(n) * static_cast<double>(n);
        const double margin = 1e-15 * nn * x * x + 1e-12 * x * k.perimeter;
        if (std::fabs(k.area) > 2 * margin) return k.area;
    }
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point2D u = where_(cs[i].get());
        const Point2D v = where_(cs[(i + 1) % n].get());
        area += u.x * v.y - v.x * u.y;
    }
    return area;
}

// Whether the insides of the two passes through one point (of the placings
// of e's and f's vertices) keep apart: the inside of f's pass lies in what
// e's pass leaves free, counter-clockwise from e's leaving side to its
// arriving side. Sides along one line touch without overlapping when the
// insides lie on either side of it.
bool JoinOverlapRule::PassesApart(const ModelHalfEdge* e, const ModelHalfEdge* f) const {
    double in1, out1, in2, out2;
    if (!Pass(e, in1, out1) || !Pass(f, in2, out2)) return false;
    const double free1 = kTwoPi - InsideTurn(in1, out1);
    double start = TurnFrom(out1, in2);
    if (start > kTwoPi - kAngleTolerance) start = 0;
    return start + InsideTurn(in2, out2) <= free1 + kAngleTolerance;
}

bool JoinOverlapRule::Overlap(const ModelHalfEdge* s, Point2D s1, Point2D s2,
                              const ModelHalfEdge* t, Point2D t1, Point2D t2) const {
    const ModelHalfEdge* se[2] = {s, s->next};
    const ModelHalfEdge* te[2] = {t, t->next};
    for (const ModelHalfEdge* x : se)
        for (const ModelHalfEdge* y : te)
            if (x && y && x->vertex == y->vertex && SamePlacing(x, y)) return false;
    const Point2D sp[2] = {s1, s2};
    const Point2D tp[2] = {t1, t2};
    bool meet = false;
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 2; ++k) {
            const Point2D d = sp[i] - tp[k];
            if (!(d.x * d.x + d.y * d.y <= tol_ * tol_)) continue;
            meet = true;
            if (!se[i] || !te[k] || !PassesApart(se[i], te[k])) return true;
        }
    }
    if (meet) return false;
    return SidesTouch2D(s1, s2, t1, t2, tol_);
}

// ---------------------------------------------------------------- join state

struct CUnfolder::JoinState {
    struct Part {
        TKpart* part = nullptr;
        size_t slot = 0;  // place in the figure's list
        uint32_t head = kNone, tail = kNone;
        size_t faceCount = 0;
        SideSet sides;
        bool alive = false;
        // Whether the part still lies in the frame of its first face, and
        // that face's corner 0 and the corner farthest from it as they were
        // when the joins began.
        bool firstFaceFrame = true;
        ModelHalfEdge* ref0 = nullptr;
        ModelHalfEdge* refK = nullptr;
        Point2D p0, pk;
    };

    std::vector<ModelFace*> faces;  // by id
    std::vector<uint32_t> savedIndex;
    std::vector<uint32_t> nextFace;
    std::vector<uint32_t> partOf;  // face id -> part
    std::vector<Part> parts;
    double cell = 1.0;
    double tol = 0;  // the overlap test's tolerance
    // The placings of the vertices: corners (numbered from their face's
    // first) that leave one vertex and are linked round it through joined
    // edges, as sets that joins unite.
    std::vector<uint32_t> cornerBase;  // face id -> number of its first corner
    std::vector<uint32_t> placing;     // corner -> a corner of its set (the set's own: itself)

    // The numbers of the corners of faces with many of them, which a scan
    // of the face would find only after as many steps.
    static constexpr size_t kManyCorners = 16;
    std::unordered_map<const ModelHalfEdge*, uint32_t> manyCornerIds;
    // The overlap test's kept face areas (faces are only moved meanwhile).
    JoinOverlapRule::KeptAreas areas;
    // The passes through corners of the part that stays, since the last join.
    JoinOverlapRule::StayedPasses stayedPasses;
    // The placed side that crossed, by the placed part's corner of the
    // refused edge, since the last join.
    CrossingsSeen crossings;
    // The parts (placed, stayed) of the last try that a few of the meeting
    // region's sides refused, since the last join.
    static constexpr uint64_t kNoPair = ~uint64_t{0};
    uint64_t probedPair = kNoPair;

    uint32_t CornerId(const ModelHalfEdge* c) const {
        const uint32_t f = c ? IdOf(c->face) : kNone;
        if (f == kNone) return kNone;
        const auto& cs = faces[f]->corners;
        if (cs.size() >= kManyCorners) {
            const auto it = manyCornerIds.find(c);
            return it == manyCornerIds.end() ? kNone : it->second;
        }
        for (size_t i = 0; i < cs.size(); ++i)
            if (cs[i].get() == c) return cornerBase[f] + static_cast<uint32_t>(i);
        return kNone;
    }
    uint32_t PlacingOf(const ModelHalfEdge* c) {
        uint32_t i = CornerId(c);
        if (i == kNone) return kNone;
        while (placing[i] != i) {
            placing[i] = placing[placing[i]];
            i = placing[i];
        }
        return i;
    }
    // The placings of a joined corner pair's two vertices are one.
    void LinkPlacings(const ModelHalfEdge* a) {
        const ModelHalfEdge* b = a->joinedTwin;
        if (!b) return;
        const std::pair<const ModelHalfEdge*, const ModelHalfEdge*> pairs[2] = {{a, b->next},
                                                                                  {b, a->next}};
        for (const auto& [x, y] : pairs) {
            const uint32_t px = PlacingOf(x), py = y ? PlacingOf(y) : kNone;
            if (px != kNone && py != kNone && px != py) placing[std::max(px, py)] = std::min(px, py);
        }
    }

    // The face's id, or kNone for a face that is in no part of the figure.
    uint32_t IdOf(const ModelFace* f) const {
        if (!f) return kNone;
        const uint32_t i = f->index;
        return i < faces.size() && faces[i] == f ? i : kNone;
    }
    uint32_t PartOf(const ModelFace* f) const {
        const uint32_t id = IdOf(f);
        return id == kNone ? kNone : partOf[id];
    }
    // Calls f on the part's faces in order until f returns true.
    template <class F>
    bool ForFaces(const Part& p, F&& f) const {
        for (uint32_t id = p.head; id != kNone; id = nextFace[id])
            if (f(faces[id])) return true;
        return false;
    }
    auto FacesOf(const Part& p) const {
        return [this, &p](auto&& f) { return ForFaces(p, f); };
    }
};

void CUnfolder::JoinStateDeleter::operator()(JoinState* s) const {
    delete s;
}

void CUnfolder::BeginJoin() {
    auto st = std::unique_ptr<JoinState, JoinStateDeleter>(new JoinState);
    MeanSide mean;
    const size_t partCount = figure->parts.size();
    st->parts.resize(partCount);
    size_t faceCount = 0;
    for (const auto& tp : figure->parts)
        if (tp) faceCount += tp->faces.size();
    st->faces.reserve(faceCount);
    st->savedIndex.reserve(faceCount);
    st->nextFace.reserve(faceCount);
    st->partOf.reserve(faceCount);
    for (size_t slot = 0; slot < partCount; ++slot) {
        TKpart* tp = figure->parts[slot].get();
        if (!tp) continue;
        JoinState::Part& p = st->parts[slot];
        p.part = tp;
        p.slot = slot;
        p.alive = true;
        for (ModelFace* f : tp->faces) {
            if (!f) continue;
            // The face's index word holds its id while the joins run (put
            // back at the end).
            const uint32_t id = static_cast<uint32_t>(st->faces.size());
            st->faces.push_back(f);
            st->savedIndex.push_back(f->index);
            f->index = id;
            st->nextFace.push_back(kNone);
            st->partOf.push_back(static_cast<uint32_t>(slot));
            if (p.tail == kNone) {
                p.head = id;
            } else {
                st->nextFace[p.tail] = id;
            }
            p.tail = id;
            ++p.faceCount;
            AddOutlineSides(f, p.sides, &mean);
        }
        if (p.head == kNone) continue;
        const ModelFace* first = st->faces[p.head];
        if (first->corners.empty()) continue;
        p.ref0 = first->corners[0].get();
        p.refK = p.ref0;
        p.p0 = Pos(p.ref0);
        double best = -1;
        for (const auto& c : first->corners) {
            const Point2D d = Pos(c.get()) - p.p0;
            const double dd = d.x * d.x + d.y * d.y;
            if (dd > best) {
                best = dd;
                p.refK = c.get();
            }
        }
        p.pk = Pos(p.refK);
    }
    st->cornerBase.resize(st->faces.size());
    uint32_t corners = 0;
    for (size_t f = 0; f < st->faces.size(); ++f) {
        st->cornerBase[f] = corners;
        const auto& cs = st->faces[f]->corners;
        if (cs.size() >= JoinState::kManyCorners)
            for (size_t i = 0; i < cs.size(); ++i)
                st->manyCornerIds.emplace(cs[i].get(), corners + static_cast<uint32_t>(i));
        corners += static_cast<uint32_t>(cs.size());
    }
    st->placing.resize(corners);
    st->stayedPasses.passes.resize(corners);
    for (uint32_t i = 0; i < corners; ++i) st->placing[i] = i;
    for (ModelFace* f : st->faces)
        for (const auto& c : f->corners) st->LinkPlacings(c.get());
    st->cell = mean.Get();
    st->tol = st->faces.empty() || st->faces[0]->corners.empty()
                  ? kOverlapRelTolerance
                  : OverlapTolerance(st->faces[0]->corners[0].get());
    for (auto& p : st->parts)
        if (p.alive) p.sides.Tidy(st->cell, st->FacesOf(p));
    join_ = std::move(st);
}

void CUnfolder::EndJoin() {
    if (!join_) return;
    JoinState& st = *join_;
    for (JoinState::Part& p : st.parts) {
        if (!p.alive) continue;
        TKpart* tp = p.part;
        tp->faces.clear();
        tp->faces.reserve(p.faceCount);
        st.ForFaces(p, [tp](ModelFace* f) {
            tp->faces.push_back(f);
            return false;
        });
        if (p.firstFaceFrame || !p.ref0) continue;
        // Back into the frame of the first face: its corner 0 and far corner
        // where they were when the joins began.
        const Point2D q0 = Pos(p.ref0), qk = Pos(p.refK);
        const double theta =
            std::atan2(p.pk.y - p.p0.y, p.pk.x - p.p0.x) - std::atan2(qk.y - q0.y, qk.x - q0.x);
        const double c = std::cos(theta), s = std::sin(theta);
        for (ModelFace* f : tp->faces) {
            for (const auto& corner : f->corners) {
                const double dx = corner->pos2d[0] - q0.x;
                const double dy = corner->pos2d[1] - q0.y;
                corner->pos2d[0] = dx * c - dy * s + p.p0.x;
                corner->pos2d[1] = dx * s + dy * c + p.p0.y;
            }
        }
    }
    std::erase_if(figure->parts, [](const std::unique_ptr<TKpart>& p) { return !p; });
    for (size_t i = st.faces.size(); i-- > 0;) st.faces[i]->index = st.savedIndex[i];
    join_.reset();
}

// ---------------------------------------------------------------- joining

void CUnfolder::JoinAlongEdges(std::vector<ModelEdge*>& edges) {
    if (!figure) return;
    const std::string& text = platform::LoadStr(kStrJoining);
    const size_t count = edges.size();
    const int n = static_cast<int>(std::min<size_t>(count, std::numeric_limits<int>::max()));
    if (progress) {
        progress->SetRange(0, n, 1);
        progress->SetText("%s", text.c_str());
    }
    BeginJoin();
    struct EndOnExit {
        CUnfolder* u;
        ~EndOnExit() { u->EndJoin(); }
    } endOnExit{this};

    for (size_t i = 0; i < count; ++i) {
        if (progress) {
            const int k =
                static_cast<int>(std::min<size_t>(i + 1, std::numeric_limits<int>::max()));
            progress->SetText("%s  %d/%d", text.c_str(), k, n);
            progress->SetPos(k);
            progress->PeekAndPump(true);
            progress->Show();
            if (progress->Cancelled()) throw UnfoldCancelled{};
        }
        ModelEdge* e = edges[i];
        if (!e || e->visited || e->weight < 0 || !e->a || !e->b) continue;
        const uint32_t pa = join_->PartOf(e->a->face);
        const uint32_t pb = join_->PartOf(e->b->face);
        if (pa == kNone || pb == kNone || pa == pb) continue;
        if (WouldOverlap(e->a)) {
            e->visited = 1;
            e->weight = -1.0;
            continue;
        }
        MergeParts(e->a);
        JoinPartner(e);
    }
}

void CUnfolder::JoinPartner(ModelEdge* e) {
    ModelEdge* p = e->partner;
    if (!p || p->designation == 1 || p->visited || !p->b || !p->a) return;
    // A face outside the figure (a hidden object's) is never joined.
    const uint32_t pa = join_ ? join_->PartOf(p->a->face) : kNone;
    const uint32_t pb = join_ ? join_->PartOf(p->b->face) : kNone;
    if (pa == kNone || pb == kNone || pa == pb) return;
    if (WouldOverlap(p->a)) {
        p->visited = 1;
        p->weight = -1.0;
    } else {
        MergeParts(p->a);
    }
}

bool CUnfolder::WouldOverlap(ModelHalfEdge* a) {
    if (!a || !a->twin || !a->next || !a->twin->next) return true;
    return join_ ? JoinWouldOverlap(a) : PlainWouldOverlap(a);
}

void CUnfolder::MergeParts(ModelHalfEdge* a) {
    if (!a || !a->twin) return;
    if (join_) {
        JoinMergeParts(a);
    } else {
        PlainMergeParts(a);
    }
}

// ---------------------------------------------------------------- one call

bool CUnfolder::PlainWouldOverlap(ModelHalfEdge* a) {
    ModelHalfEdge* b = a->twin;
    TKpart* partA = a->face->part;
    TKpart* partB = b->face->part;
    if (!partA || !partB || partA == partB) return true;
    auto facesOfA = [partA](auto&& f) {
        for (ModelFace* face : partA->faces)
            if (face && f(face)) return true;
        return false;
    };
    SideSet stays;
    MeanSide mean;
    for (const ModelFace* f : partA->faces)
        if (f) AddOutlineSides(f, stays, &mean);
    stays.Tidy(mean.Get(), facesOfA);
    const Placement place = PlaceBeside(a, b);
    const JoinOverlapRule rule(a, OverlapTolerance(a), [&](const ModelHalfEdge* c) {
        return c->face && c->face->part == partB ? place.Apply(c) : Pos(c);
    });
    for (ModelFace* f : partB->faces) {
        if (!f) continue;
        SetTentative(place, f);
        if (FaceCrosses(f, stays, rule, facesOfA)) return true;
    }
    return false;
}

void CUnfolder::PlainMergeParts(ModelHalfEdge* a) {
    ModelHalfEdge* b = a->twin;
    TKpart* partA = a->face->part;
    TKpart* partB = b->face->part;
    if (!partA || !partB || partA == partB || !figure) return;
    for (ModelFace* f : partB->faces) {
        if (!f) continue;
        CommitTentative(f);
        f->part = partA;
        partA->faces.push_back(f);
    }
    partB->faces.clear();
    MoveOutlineRecords(*partB, *partA);
    auto it = std::find_if(figure->parts.begin(), figure->parts.end(),
                           [partB](const auto& p) { return p.get() == partB; });
    if (it != figure->parts.end()) figure->parts.erase(it);
    a->joinedTwin = b;
    b->joinedTwin = a;
}

// ---------------------------------------------------------------- join phase

// The test looks only where the two parts can meet: the placed part's box
// against the box of the part that stays. Only the placed sides that reach
// into that region (found in the placed part's own grid) are placed and
// tested, each against the nearby sides of the part that stays. Every pair
// of sides whose boxes meet is still tested, so the answer is that of the
// full test; a refused join costs what lies in the region.
bool CUnfolder::JoinWouldOverlap(ModelHalfEdge* a) {
    JoinState& st = *join_;
    ModelHalfEdge* b = a->twin;
    const uint32_t ia = st.PartOf(a->face);
    const uint32_t ib = st.PartOf(b->face);
    if (ia == kNone || ib == kNone || ia == ib) return true;
    const JoinState::Part& pa = st.parts[ia];
    const JoinState::Part& pb = st.parts[ib];
    // The smaller part is placed; on equal sizes the twin's, as in one call.
    const bool moveA = pa.faceCount < pb.faceCount;
    const JoinState::Part& moved = moveA ? pa : pb;
    const JoinState::Part& stays = moveA ? pb : pa;
    if (!moved.sides.hasBox || !stays.sides.hasBox) return false;
    const Placement place = moveA ? PlaceBeside(b, a) : PlaceBeside(a, b);
    const uint32_t movedId = moveA ? ia : ib;
    JoinOverlapRule rule(a, st.tol, [&](const ModelHalfEdge* c) {
        return st.PartOf(c->face) == movedId ? place.Apply(c) : Pos(c);
    });
    rule.SetPlacingOf([&st](const ModelHalfEdge* c) { return st.PlacingOf(c); });
    rule.KeepAreasIn(&st.areas);
    rule.KeepStayedPassesIn(&st.stayedPasses, [&](const ModelHalfEdge* c) {
        return st.PartOf(c->face) != movedId ? st.CornerId(c) : kNone;
    });
    const auto staysFaces = st.FacesOf(stays);
    const Box& staysBox = stays.sides.box;
    const ModelHalfEdge* edge = moveA ? a : b;
    size_t tests = 0;
    bool nearEarlier = false;
    auto crosses = [&](const ModelHalfEdge* c, Point2D p, Point2D q) {
        const Point2D s1 = place.Apply(p), s2 = place.Apply(q);
        const Box sideBox = Box::Around(s1, s2).Grown(st.tol);
        if (!staysBox.Meets(sideBox) && sideBox.IsFinite() && staysBox.IsFinite()) return false;
        ++tests;
        if (c->joinedTwin || !stays.sides.Crosses(c, s1, s2, rule, staysFaces)) return false;
        // Kept where an earlier crossing led to it or the walk from the
        // edge went far to find it.
        if (nearEarlier || tests > kFarCrossing) st.crossings[edge] = c;
        return true;
    };
    const Box placed = PlacedBox(place, moved.sides.box);
    const double slack = FrameSlack(moved.sides.box, staysBox, place, st.tol);
    const Box region = placed.Grown(slack);
    const Box near = staysBox.Grown(st.tol);
    if (region.IsFinite() && near.IsFinite() && !region.Meets(near)) return false;
    // Whether a side of the part that stays may lie near a run of placed
    // sides: within the tolerance, with slack, of the run's box and of the
    // line from its first point to its last (as far out as the run's points
    // reach). Any side that overlaps one of the run does.
    const double margin = 4 * slack;
    std::vector<Point2D> points;
    auto meets = [&](const ModelHalfEdge* const* run, size_t n) {
        points.clear();
        for (size_t i = 0; i < n; ++i) {
            if (!run[i]->next) continue;
            points.push_back(place.Apply(run[i]));
            points.push_back(place.Apply(run[i]->next));
        }
        if (points.empty()) return false;
        Box box = Box::Around(points[0], points[0]);
        for (const Point2D& q : points) box.Add(Box::Around(q, q));
        box = box.Grown(margin);
        if (!box.IsFinite() || !staysBox.IsFinite()) return true;
        if (!box.Meets(staysBox)) return false;
        if (!stays.sides.grid) return true;
        const Point2D from = points.front();
        const Point2D d = points.back() - from;
        const double length = std::sqrt(d.x * d.x + d.y * d.y);
        SideGrid::Line line{from, d, 0};
        for (const Point2D& q : points)
            line.reach = std::max(line.reach, std::fabs(d.x * (q.y - from.y) - d.y * (q.x - from.x)));
        line.reach = (line.reach + margin * length) * (1 + 1e-9);
        const bool useLine = length > 0 && std::isfinite(line.reach);
        auto close = [&](const ModelHalfEdge* t, Point2D t1, Point2D t2) {
            if (t->joinedTwin || !Box::Around(t1, t2).Meets(box)) return false;
            if (!useLine) return true;
            const double c1 = d.x * (t1.y - from.y) - d.y * (t1.x - from.x);
            const double c2 = d.x * (t2.y - from.y) - d.y * (t2.x - from.x);
            return !((c1 > line.reach && c2 > line.reach) || (c1 < -line.reach && c2 < -line.reach));
        };
        bool usable = false;
        const bool hit = stays.sides.grid->Visit(box, usable, close, useLine ? &line : nullptr);
        return !usable || hit;
    };
    // A join that overlaps nearly always does so near the edge: the placed
    // part's outline sides there go first, walked outwards from the edge. A
    // concave face of many corners beside a long strip, or two halves of a
    // wound band's prism laid over each other, would otherwise visit
    // thousands of sides, in the grid's order, at every edge they are
    // refused along. The walk goes a share of the outline far, so that it
    // stays small beside what the region's visit costs a join that is made.
    // A part of a few sides (no grid) is scanned at once.
    // The placed sides where the two parts' boxes meet, found in the placed
    // part's grid and tested until f stops the visit; false in `usable` when
    // the grid cannot answer.
    auto visitRegion = [&](bool& usable, auto&& f) {
        usable = false;
        if (!moved.sides.grid || !region.IsFinite() || !near.IsFinite()) return false;
        const Box meet{std::max(region.x0, near.x0), std::max(region.y0, near.y0),
                       std::min(region.x1, near.x1), std::min(region.y1, near.y1)};
        // The meeting box, taken back into the placed part's frame, is a
        // turned rectangle: its band along the longer axis passes over far
        // fewer cells than the box around it when the stayed part is long
        // and thin (a strip of sides beside a large face).
        const bool alongX = meet.x1 - meet.x0 >= meet.y1 - meet.y0;
        const Point2D centre{(meet.x0 + meet.x1) / 2, (meet.y0 + meet.y1) / 2};
        const Point2D axis = alongX ? Point2D{place.c, -place.s} : Point2D{place.s, place.c};
        const Point2D from = place.Unapply(centre);
        const double half = alongX ? meet.y1 - centre.y : meet.x1 - centre.x;
        const SideGrid::Line band{from, axis, (half + 2 * slack) * (1 + 1e-9)};
        return moved.sides.grid->Visit(UnplacedBox(place, meet).Grown(slack), usable, f, &band);
    };
    if (moved.sides.grid) {
        nearEarlier = true;
        auto mine = [&](const ModelHalfEdge* c) { return st.PartOf(c->face) == movedId; };
        if (NearEarlierCrossing(edge, st.crossings, mine, crosses)) return true;
        nearEarlier = false;
        // Two large parts laid over one another may cross far along the
        // outline from the edge but early in the region's order: once the
        // walk has gone a little way out, a few of the region's sides are
        // tried. A visit that ends within them has tested them all, and
        // gives the answer.
        int probed = -1;  // the probe's answer: 1 crossing, 0 none
        const uint64_t pair = (uint64_t{movedId} << 32) | (moveA ? ib : ia);
        auto probe = [&](size_t walked) {
            if (walked < kNearSteps || probed >= 0) return false;
            size_t left = kProbeSides;
            bool over = false;
            auto some = [&](const ModelHalfEdge* c, Point2D p, Point2D q) {
                if (left == 0) return over = true;
                --left;
                return crosses(c, p, q);
            };
            bool usable = false;
            const bool hit = visitRegion(usable, some);
            if (!usable || over) {
                probed = 2;  // not settled: the walk goes on
                return false;
            }
            probed = hit ? 1 : 0;
            if (hit) st.probedPair = pair;
            return true;
        };
        // The tries of one part along the edges of another follow one
        // another: when the last was refused by the probe, this one most
        // likely is too, and the walk would go out far for nothing. The
        // probe then goes first, and once only.
        if (st.probedPair == pair) {
            if (probe(kNearSteps)) return probed != 0;
            st.probedPair = JoinState::kNoPair;
        }
        size_t loop = 0;
        const size_t steps = std::max<size_t>(kNearSteps, moved.sides.live / kNearShare);
        if (NearSidesCross(moveA ? a : b, steps, meets, crosses, probe, loop))
            return probed != 0;
        // An outline of one loop walked all round: every side was tested.
        if (loop == moved.sides.live) return false;
    }
    {
        bool usable = false;
        const bool hit = visitRegion(usable, crosses);
        if (usable) return hit;
    }
    return st.ForFaces(moved, [&](const ModelFace* f) {
        for (const auto& c : f->corners)
            if (c->next && crosses(c.get(), Pos(c.get()), Pos(c->next))) return true;
        return false;
    });
}

void CUnfolder::JoinMergeParts(ModelHalfEdge* a) {
    JoinState& st = *join_;
    ModelHalfEdge* b = a->twin;
    const uint32_t ia = st.PartOf(a->face);
    const uint32_t ib = st.PartOf(b->face);
    if (ia == kNone || ib == kNone || ia == ib) return;
    JoinState::Part& pa = st.parts[ia];
    JoinState::Part& pb = st.parts[ib];
    // Placed as the test placed it (nothing has moved since).
    const bool moveA = pa.faceCount < pb.faceCount;
    const Placement place = moveA ? PlaceBeside(b, a) : PlaceBeside(a, b);

    const uint32_t iKeep = moveA ? ib : ia;
    JoinState::Part& keep = st.parts[iKeep];
    JoinState::Part& gone = moveA ? pa : pb;
    TKpart* keepPart = keep.part;

    a->joinedTwin = b;
    b->joinedTwin = a;
    st.LinkPlacings(a);
    if (!st.crossings.empty()) st.crossings.clear();
    st.probedPair = JoinState::kNoPair;
    st.stayedPasses.Forget();
    // The placed part's faces move in, and its outline joins the index of
    // the part that stayed (less the side just joined; the stayed part's own
    // side of the edge is now joined too).
    keep.sides.live -= 1;
    st.ForFaces(gone, [&](ModelFace* f) {
        for (const auto& c : f->corners) {
            const Point2D q = place.Apply(c.get());
            c->pos2d[0] = q.x;
            c->pos2d[1] = q.y;
        }
        f->part = keepPart;
        st.partOf[f->index] = iKeep;
        AddOutlineSides(f, keep.sides);
        return false;
    });

    // Faces in the order of one call: a's part's, then the twin's.
    const uint32_t head = pa.head;
    const uint32_t tail = pb.tail;
    st.nextFace[pa.tail] = pb.head;
    keep.head = head;
    keep.tail = tail;
    keep.faceCount = pa.faceCount + pb.faceCount;

    // The joined part takes a's part's place and its first face.
    if (moveA) {
        AdoptIdentity(*keepPart, *pa.part);
        MoveOutlineRecords(*pa.part, *keepPart);
        keep.ref0 = pa.ref0;
        keep.refK = pa.refK;
        keep.p0 = pa.p0;
        keep.pk = pa.pk;
        keep.firstFaceFrame = false;
        figure->parts[pa.slot] = std::move(figure->parts[pb.slot]);
        keep.slot = pa.slot;
    } else {
        MoveOutlineRecords(*pb.part, *keepPart);
        figure->parts[pb.slot].reset();
    }
    keep.sides.Tidy(st.cell, st.FacesOf(keep));

    gone.alive = false;
    gone.part = nullptr;
    gone.head = gone.tail = kNone;
    gone.faceCount = 0;
    gone.sides = SideSet{};
}
