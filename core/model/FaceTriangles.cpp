// The triangles that fill a face: the fan for a convex face; for a concave
// one, ears clipped in the face's plane, found with a tree of the corners
// that can block an ear, and kept for the face while its corners stay put.
#include "core/model/FaceTriangles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/Model.h"

void TwiceVectorArea(const ModelFace& face, double* sum) {
    sum[0] = sum[1] = sum[2] = 0;
    const auto& cs = face.corners;
    const double* p0 = cs.size() >= 3 ? cs[0]->vertex->pos : nullptr;
    for (size_t i = 2; i < cs.size(); ++i) {
        const double* p1 = cs[i - 1]->vertex->pos;
        const double* p2 = cs[i]->vertex->pos;
        const double a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
        const double b[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
        const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        for (int k = 0; k < 3; ++k) sum[k] = i == 2 ? c[k] : sum[k] + c[k];
    }
}

namespace {

using Point = std::array<double, 2>;

// Twice the signed area of a, b, c: positive where they turn left.
double Orient(const Point& a, const Point& b, const Point& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Ear clipping of a loop that turns counter-clockwise, in about n log n on
// the faces users bring (a triangle costs about the boxes it crosses).
//
// A corner b (between a and c) is an ear when it turns left and no part of
// the loop reaches into the triangle a, b, c. In a simple loop only a corner
// that does not turn left can be the first of the loop to lie in such a
// triangle, so only those are looked for, in a tree of boxes (a k-d tree)
// that is walked only where its boxes meet the triangle itself, not just its
// bounding box: long thin triangles (a fan across a comb's back, from the
// far side of a spiral's band) read few boxes. Where the loop passes one
// point more than once (petals meeting at a point, a hole joined by a slit),
// a corner at a triangle's own corner blocks it only when one of its sides
// leads into the triangle; all such corners are in the tree as well.
//
// Cutting an ear changes whether a corner is an ear only for its two
// neighbours: they go to the back of the queue, so that a pass along the loop
// cuts every other corner rather than a fan of thin triangles round one.
// Where the loop turns back on itself (a spike, a point twice in a row) the
// corner goes at once, as a triangle without area. Should the queue run dry
// before the end, every corner left is tried once more; failing that,
// corners on a straight stretch go as triangles without area; failing that
// too (a loop that crosses itself), the corners left are filled as a fan.
class Ears {
  public:
    Ears(const std::vector<Point>& p, CornerTriangle* out)
        : p_(p), n_(static_cast<uint32_t>(p.size())), out_(out), left_(n_),
          prev_(n_), next_(n_), qprev_(n_), qnext_(n_), state_(n_, 0) {
        for (uint32_t k = 0; k < n_; ++k) prev_[k] = (k + n_ - 1) % n_, next_[k] = (k + 1) % n_;
    }

    void Run() {
        for (uint32_t k = 0; k < n_; ++k) touched_.push_back(k);
        CutFlats(false);
        queueing_ = true;
        MarkRepeated();
        BuildTree();
        size_t cuts = 0, cutsAtPass = SIZE_MAX;
        while (left_ > 3) {
            if (qhead_ == kNone) {
                if (cuts == cutsAtPass) {
                    // No ear in a whole pass: the corners in line with their
                    // neighbours go; without any, the loop crosses itself.
                    const uint32_t before = left_;
                    TouchAll();
                    CutFlats(true);
                    if (left_ == before) return FanRest();
                    continue;
                }
                cutsAtPass = cuts;
                TouchAll();
                for (uint32_t k : touched_) Requeue(k);
                touched_.clear();
                continue;
            }
            const uint32_t b = Pop();
            if ((state_[b] & kGone) || !IsEar(b)) continue;
            touched_.push_back(prev_[b]);
            touched_.push_back(next_[b]);
            Cut(b);
            CutFlats(false);
            ++cuts;
        }
        const uint32_t b = some_;
        out_[t_++] = {prev_[b], b, next_[b]};
    }

  private:
    static constexpr uint8_t kGone = 1, kRepeated = 2, kInTree = 4, kQueued = 8;
    static constexpr uint32_t kNone = UINT32_MAX;

    double Turn(uint32_t k) const { return Orient(p_[prev_[k]], p_[k], p_[next_[k]]); }

    void Cut(uint32_t b) {
        const uint32_t a = prev_[b], c = next_[b];
        out_[t_++] = {a, b, c};
        next_[a] = c;
        prev_[c] = a;
        state_[b] |= kGone;
        --left_;
        some_ = a;
        if (state_[b] & kInTree) Unlist(b);
    }

    // Cuts the touched corners that are in line with their neighbours, and
    // those that this puts in line; then queues again the corners next to
    // them, whose triangles have changed. Without `all`, only those where
    // the loop turns back (a spike, a point twice in a row): these leave no
    // other way to fill the face, while one on a straight stretch (between
    // its neighbours) is better a corner of triangles with area.
    void CutFlats(bool all) {
        for (size_t i = 0; i < touched_.size() && left_ > 3; ++i) {
            const uint32_t k = touched_[i];
            if ((state_[k] & kGone) || Turn(k) != 0) continue;
            const Point &a = p_[prev_[k]], &b = p_[k], &c = p_[next_[k]];
            if (!all && (a[0] - b[0]) * (c[0] - b[0]) + (a[1] - b[1]) * (c[1] - b[1]) < 0) continue;
            touched_.push_back(prev_[k]);
            touched_.push_back(next_[k]);
            Cut(k);
        }
        for (uint32_t k : touched_) {
            if (state_[k] & kGone) continue;
            // A corner that turns left now will not turn right again.
            if ((state_[k] & (kInTree | kRepeated)) == kInTree && Turn(k) > 0) Unlist(k);
            if (queueing_) Requeue(k);
        }
        touched_.clear();
    }

    void TouchAll() {
        uint32_t k = some_;
        do {
            touched_.push_back(k);
            k = next_[k];
        } while (k != some_);
    }

    // Puts k at the back of the queue (taking it out of its place first).
    void Requeue(uint32_t k) {
        if (state_[k] & kQueued) {
            if (k == qtail_) return;
            const uint32_t before = qprev_[k], after = qnext_[k];
            (before == kNone ? qhead_ : qnext_[before]) = after;
            qprev_[after] = before;
        }
        qprev_[k] = qtail_;
        qnext_[k] = kNone;
        (qtail_ == kNone ? qhead_ : qnext_[qtail_]) = k;
        qtail_ = k;
        state_[k] |= kQueued;
    }

    uint32_t Pop() {
        const uint32_t k = qhead_;
        qhead_ = qnext_[k];
        (qhead_ == kNone ? qtail_ : qprev_[qhead_]) = kNone;
        state_[k] &= ~kQueued;
        return k;
    }

    // Marks the corners that share their point with another corner: sorted
    // by a hash of the point (then by the point), equal points fall together.
    void MarkRepeated() {
        auto bits = [](double v) {
            uint64_t u;
            v += 0.0;  // -0 and 0 alike
            std::memcpy(&u, &v, sizeof u);
            return u;
        };
        std::vector<std::pair<uint64_t, uint32_t>> order;
        order.reserve(left_);
        for (uint32_t k = 0; k < n_; ++k) {
            if (state_[k] & kGone) continue;
            uint64_t h = bits(p_[k][0]) * 0x9e3779b97f4a7c15ull ^ bits(p_[k][1]);
            h ^= h >> 29;
            order.push_back({h * 0xbf58476d1ce4e5b9ull, k});
        }
        std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : p_[x.second] < p_[y.second];
        });
        for (size_t i = 1; i < order.size(); ++i) {
            const uint32_t j = order[i - 1].second, k = order[i].second;
            if (p_[j] != p_[k]) continue;
            state_[j] |= kRepeated;
            state_[k] |= kRepeated;
        }
    }

    // The tree of the corners that may block an ear.
    void BuildTree() {
        for (uint32_t k = 0; k < n_; ++k) {
            if (state_[k] & kGone) continue;
            if ((state_[k] & kRepeated) || !(Turn(k) > 0)) {
                items_.push_back({p_[k], k});
                state_[k] |= kInTree;
            }
        }
        if (items_.empty()) return;
        leafOf_.resize(n_);
        nodes_.reserve(2 * items_.size() / kLeafSize + 2);
        Build(0, static_cast<uint32_t>(items_.size()), kNone);
    }

    // A box of items_[first, end), halved across its longer side down to
    // leaves of a few corners.
    uint32_t Build(uint32_t first, uint32_t end, uint32_t parent) {
        const uint32_t at = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({});
        Box box{};
        box.parent = parent;
        box.live = end - first;
        box.lo = box.hi = items_[first].at;
        for (uint32_t i = first + 1; i < end; ++i) {
            const Point& q = items_[i].at;
            for (int d = 0; d < 2; ++d) {
                box.lo[d] = std::min(box.lo[d], q[d]);
                box.hi[d] = std::max(box.hi[d], q[d]);
            }
        }
        box.first = first;
        box.end = end;
        if (end - first <= kLeafSize) {
            for (uint32_t i = first; i < end; ++i) leafOf_[items_[i].corner] = at;
        } else {
            const int d = box.hi[0] - box.lo[0] >= box.hi[1] - box.lo[1] ? 0 : 1;
            const uint32_t mid = first + (end - first) / 2;
            std::nth_element(items_.begin() + first, items_.begin() + mid, items_.begin() + end,
                             [d](const Item& i, const Item& j) { return i.at[d] < j.at[d]; });
            box.left = Build(first, mid, at);
            box.right = Build(mid, end, at);
        }
        nodes_[at] = box;
        return at;
    }

    void Unlist(uint32_t k) {
        state_[k] &= ~kInTree;
        for (uint32_t b = leafOf_[k]; b != kNone; b = nodes_[b].parent) --nodes_[b].live;
    }

    // Whether the triangle a, b, c (turning left) certainly misses the box:
    // the box lies right of one of the triangle's sides, beyond any rounding
    // of the test. Its corner furthest to the left of the side tells.
    static bool Misses(const Point& lo, const Point& hi, const Point& a, const Point& b, const Point& c) {
        for (const auto& [s, e] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}}) {
            const double dx = (*e)[0] - (*s)[0], dy = (*e)[1] - (*s)[1];
            const double l = dx * ((dx > 0 ? hi[1] : lo[1]) - (*s)[1]);
            const double r = dy * ((dy > 0 ? lo[0] : hi[0]) - (*s)[0]);
            if (l - r < -1e-15 * (std::fabs(l) + std::fabs(r))) return true;
        }
        return false;
    }

    bool IsEar(uint32_t b) const {
        const uint32_t a = prev_[b], c = next_[b];
        const Point &pa = p_[a], &pb = p_[b], &pc = p_[c];
        if (!(Orient(pa, pb, pc) > 0)) return false;
        const double x0 = std::min({pa[0], pb[0], pc[0]}), x1 = std::max({pa[0], pb[0], pc[0]});
        const double y0 = std::min({pa[1], pb[1], pc[1]}), y1 = std::max({pa[1], pb[1], pc[1]});
        if (nodes_.empty()) return true;
        uint32_t stack[128];
        size_t depth = 0;
        stack[depth++] = 0;
        while (depth) {
            const Box& box = nodes_[stack[--depth]];
            if (!box.live || box.hi[0] < x0 || box.lo[0] > x1 || box.hi[1] < y0 || box.lo[1] > y1 ||
                Misses(box.lo, box.hi, pa, pb, pc))
                continue;
            if (box.left != kNone) {
                stack[depth++] = box.left;
                stack[depth++] = box.right;
                continue;
            }
            for (uint32_t i = box.first; i < box.end; ++i) {
                const Point& q = items_[i].at;
                if (q[0] < x0 || q[0] > x1 || q[1] < y0 || q[1] > y1) continue;
                const uint32_t k = items_[i].corner;
                if (!(state_[k] & kInTree) || k == a || k == b || k == c) continue;
                if ((state_[k] & kRepeated) && (q == pa || q == pb || q == pc)) {
                    if (LeadsInto(k, pa, pb, pc)) return false;
                    continue;
                }
                if (Turn(k) > 0) continue;
                if (Orient(pa, pb, q) >= 0 && Orient(pb, pc, q) >= 0 && Orient(pc, pa, q) >= 0)
                    return false;
            }
        }
        return true;
    }

    // Whether a side of corner k, which lies on a corner of the triangle
    // a, b, c, leads into the triangle.
    bool LeadsInto(uint32_t k, const Point& pa, const Point& pb, const Point& pc) const {
        const Point& q = p_[k];
        for (uint32_t j : {prev_[k], next_[k]}) {
            const Point& r = p_[j];
            const double ab = Orient(pa, pb, r), bc = Orient(pb, pc, r), ca = Orient(pc, pa, r);
            if (q == pa ? ab > 0 && ca > 0 : q == pb ? ab > 0 && bc > 0 : bc > 0 && ca > 0) return true;
        }
        return false;
    }

    // No ear left in a loop that crosses itself: the fan of the corners left.
    void FanRest() {
        const uint32_t r = some_;
        for (uint32_t k = next_[r]; next_[k] != r; k = next_[k]) out_[t_++] = {r, k, next_[k]};
    }

    const std::vector<Point>& p_;
    const uint32_t n_;
    CornerTriangle* out_;
    uint32_t t_ = 0, left_, some_ = 0;
    std::vector<uint32_t> prev_, next_;
    // The queue of corners to try, a list through qprev_ and qnext_.
    std::vector<uint32_t> qprev_, qnext_;
    uint32_t qhead_ = kNone, qtail_ = kNone;
    std::vector<uint8_t> state_;
    std::vector<uint32_t> touched_;
    bool queueing_ = false;  // not while the loop is first set up
    // The tree: box 0 holds every listed corner; a leaf's corners are
    // items_[first, end) (a copy of their points, read in a row), those
    // still listed marked kInTree.
    static constexpr uint32_t kLeafSize = 16;
    struct Box {
        Point lo, hi;
        uint32_t first, end, left = kNone, right = kNone, parent, live;
    };
    std::vector<Box> nodes_;
    struct Item {
        Point at;
        uint32_t corner;
    };
    std::vector<Item> items_;
    std::vector<uint32_t> leafOf_;
};

}  // namespace

namespace {

// Triangles of a concave face kept with the corner positions they were made
// from, so that a face whose corners moved in place (a transform, an edit,
// undo) no longer matches: no change of a vertex needs to tell the store.
struct KeptFace {
    std::vector<double> at;  // each corner's x, y, z
    std::vector<CornerTriangle> tris;
    std::vector<uint32_t> flats;  // the places of those without area

    bool Matches(const ModelFace& f) const {
        if (at.size() != 3 * f.corners.size()) return false;
        for (size_t k = 0; k < f.corners.size(); ++k)
            if (std::memcmp(&at[3 * k], f.corners[k]->vertex->pos, 3 * sizeof(double)) != 0) return false;
        return true;
    }
};

// The kept faces by serial (which no other face of the session has had), in
// shards under their own locks, so that the views' threads seldom wait for
// each other. A face's flag says, under its shard's lock, whether it has an
// entry: only faces with one look here, and their destructor drops it.
class KeptFaces {
  public:
    std::shared_ptr<const KeptFace> Find(const ModelFace& f) {
        Shard& s = shards_[f.serial % kShards];
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.faces.find(f.serial);
        return it == s.faces.end() ? nullptr : it->second;
    }
    void Put(const ModelFace& f, std::shared_ptr<const KeptFace> kept) {
        Shard& s = shards_[f.serial % kShards];
        std::lock_guard<std::mutex> lock(s.mutex);
        s.faces[f.serial] = std::move(kept);
        f.keptTriangles.store(1, std::memory_order_relaxed);
    }
    void Drop(const ModelFace& f) {
        std::shared_ptr<const KeptFace> gone;  // freed once the lock is let go
        Shard& s = shards_[f.serial % kShards];
        std::lock_guard<std::mutex> lock(s.mutex);
        f.keptTriangles.store(0, std::memory_order_relaxed);
        const auto it = s.faces.find(f.serial);
        if (it == s.faces.end()) return;
        gone = std::move(it->second);
        s.faces.erase(it);
    }

  private:
    static constexpr size_t kShards = 64;
    struct Shard {
        std::mutex mutex;
        std::unordered_map<uint64_t, std::shared_ptr<const KeptFace>> faces;
    };
    Shard shards_[kShards];
};

KeptFaces& Kept() {
    // Never destroyed: a face may go after the statics have, at exit.
    static KeptFaces* kept = new KeptFaces;
    return *kept;
}

}  // namespace

void ForgetFaceTriangles(const ModelFace& face) { Kept().Drop(face); }

namespace {

// The turn of the loop from a through b to c: positive to the left.
double Turn(const Point& a, const Point& b, const Point& c) {
    return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
}
// How far the loop goes on ahead at b: negative where it turns back.
double Ahead(const Point& a, const Point& b, const Point& c) {
    return (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]);
}

// FaceTriangles; with kMark, also marks at flat (1, else 0) each triangle
// whose corners lie in one line in the face's plane: it covers nothing of a
// face that has area.
template <bool kMark>
void Fill(const ModelFace& face, CornerTriangle* out, uint8_t* flat) {
    const auto& cs = face.corners;
    const uint32_t n = static_cast<uint32_t>(cs.size());
    if (n < 3) return;
    if (kMark) std::fill(flat, flat + (n - 2), uint8_t{0});
    auto fan = [&] {
        for (uint32_t k = 1; k + 1 < n; ++k) out[k - 1] = {0, k, k + 1};
    };
    if (n == 3) return fan();
    if (face.keptTriangles.load(std::memory_order_relaxed)) {
        const auto kept = Kept().Find(face);
        if (kept && kept->Matches(face)) {
            std::copy(kept->tris.begin(), kept->tris.end(), out);
            if (kMark)
                for (uint32_t i : kept->flats) flat[i] = 1;
            return;
        }
        ForgetFaceTriangles(face);
    }

    // Into the plane of the face: drop the axis the vector area leans on
    // most, keeping the other two in the order that makes the loop turn
    // counter-clockwise.
    double area[3];
    TwiceVectorArea(face, area);
    int ax = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(area[k]) > std::fabs(area[ax])) ax = k;
    if (!(std::fabs(area[ax]) > 0) || !std::isfinite(area[ax])) return fan();
    int u = (ax + 1) % 3, v = (ax + 2) % 3;
    if (area[ax] < 0) std::swap(u, v);
    // Read in place first: most faces turn out convex, and these cost no
    // memory.
    auto p = [&](uint32_t k) {
        const double* q = cs[k]->vertex->pos;
        return Point{q[u], q[v]};
    };
    // Convex: the loop turns left at every corner, or runs straight on. Where
    // it turns back on itself instead (the end of a slit), or a point comes
    // twice in a row (behind which it may turn back), the loop is looked at
    // again, each point once.
    bool convex = true, inLine = false, again = false;
    for (uint32_t k = 0; k < n && convex; ++k) {
        const Point a = p((k + n - 1) % n), b = p(k), c = p((k + 1) % n);
        const double t = Turn(a, b, c);
        if (t > 0) continue;
        if (!(t == 0)) convex = false;
        else inLine = true, again |= !(Ahead(a, b, c) > 0);
    }
    if (convex && again) {
        uint32_t s = 0;  // a corner whose point is not the one before's
        while (s < n && p(s) == p((s + n - 1) % n)) ++s;
        Point a = p((s + n - 1) % n), b = p(s % n);
        for (uint32_t i = 1; i <= n && convex; ++i) {
            const Point c = p((s + i) % n);
            if (c == b) continue;
            const double t = Turn(a, b, c);
            convex = t > 0 || (t == 0 && Ahead(a, b, c) >= 0);
            a = b;
            b = c;
        }
    }
    if (convex) {
        fan();
        if (kMark && inLine)
            for (uint32_t k = 1; k + 1 < n; ++k) flat[k - 1] = Orient(p(0), p(k), p(k + 1)) == 0;
        return;
    }

    std::vector<Point> at(n);
    for (uint32_t k = 0; k < n; ++k) {
        at[k] = p(k);
        if (!std::isfinite(at[k][0]) || !std::isfinite(at[k][1])) return fan();
    }
    Ears(at, out).Run();

    auto kept = std::make_shared<KeptFace>();
    kept->at.reserve(3 * size_t{n});
    for (const auto& c : cs) kept->at.insert(kept->at.end(), c->vertex->pos, c->vertex->pos + 3);
    kept->tris.assign(out, out + (n - 2));
    for (uint32_t i = 0; i + 2 < n; ++i) {
        if (Orient(at[out[i][0]], at[out[i][1]], at[out[i][2]]) != 0) continue;
        kept->flats.push_back(i);
        if (kMark) flat[i] = 1;
    }
    Kept().Put(face, std::move(kept));
}

}  // namespace

void FaceTriangles(const ModelFace& face, CornerTriangle* out) { Fill<false>(face, out, nullptr); }

void FaceTrianglesToDraw(const ModelFace& face, CornerTriangle* out) {
    const size_t n = face.corners.size();
    if (n <= 3) return Fill<false>(face, out, nullptr);  // a triangle has area or is all the face
    thread_local std::vector<uint8_t> flat;
    flat.resize(n - 2);
    Fill<true>(face, out, flat.data());
    for (size_t i = 0; i + 2 < n; ++i)
        if (flat[i]) out[i] = {out[i][0], out[i][0], out[i][0]};
}
