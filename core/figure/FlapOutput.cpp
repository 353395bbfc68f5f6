#include "core/figure/FlapOutput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "core/figure/LineKinds.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"

namespace {

// The mark time of a flap never switched on.
constexpr uint32_t kNever = 0xFFFFFFFFu;

// A flap triangle whose corners come closer than this is no area.
constexpr double kFlapDegenerateMM = 0.001;

double Distance(Point2D a, Point2D b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

bool TriangleHasArea(Point2D a, Point2D b, Point2D c) {
    return Distance(a, b) >= kFlapDegenerateMM && Distance(b, c) >= kFlapDegenerateMM &&
           Distance(c, a) >= kFlapDegenerateMM;
}

bool HasCollectableFlap(const ModelHalfEdge& c) {
    return c.flap.hasFlap && c.outline && c.next;
}

double Extent(const Box2D& b) {
    const double e = std::max(b.x1 - b.x0, b.y1 - b.y0);
    return std::isfinite(e) ? e : 0.0;
}

}  // namespace

uint8_t ColorFloatToByte(float f) {
    const float p = f * 255.0f;
    if (!(p > 0)) return 0;  // also NaN
    if (p >= 255) return 255;
    return static_cast<uint8_t>(p);
}

// ---------------------------------------------------------------- clipper

namespace {

// An item wider than this many cells is checked by every query instead.
constexpr size_t kMaxCellsPerItem = 1024;

}  // namespace

template <typename BoxOf>
void FlapClipper::CellGrid::Build(size_t count, BoxOf&& boxOf) {
    count_ = count;
    Box2D world;
    size_t finite = 0;
    double extent = 0;
    for (uint32_t id = 0; id < count_; ++id) {
        const Box2D b = boxOf(id);
        if (!b.IsFinite()) continue;
        world = finite ? Box2D{std::min(world.x0, b.x0), std::min(world.y0, b.y0),
                               std::max(world.x1, b.x1), std::max(world.y1, b.y1)}
                       : b;
        extent += Extent(b);
        ++finite;
    }
    everywhere_.clear();
    if (finite == 0) {
        // Nothing to place: every query checks every item.
        for (uint32_t id = 0; id < count_; ++id) everywhere_.push_back(id);
        start_.assign(2, 0);
        ids_.clear();
        return;
    }
    const double w = world.x1 - world.x0, h = world.y1 - world.y0;
    const double n = static_cast<double>(finite);
    // About four items per cell and no cell below half a typical item: an
    // item covers few cells and a query reads few ids it then drops.
    const double typical = extent / n;
    double cell = 2 * std::sqrt(w * h / n);
    if (std::isfinite(typical) && typical / 2 > cell) cell = typical / 2;
    grid_ = GridCells(world, n, cell);

    // Count, then place: each cell's ids end up together.
    const size_t cells = grid_.Count();
    start_.assign(cells + 1, 0);
    std::vector<uint8_t> placed(count_, 0);
    for (uint32_t id = 0; id < count_; ++id) {
        const Box2D b = boxOf(id);
        if (!b.IsFinite()) continue;
        const int cx0 = grid_.CellX(b.x0), cx1 = grid_.CellX(b.x1);
        const int cy0 = grid_.CellY(b.y0), cy1 = grid_.CellY(b.y1);
        if (static_cast<size_t>(cx1 - cx0 + 1) * static_cast<size_t>(cy1 - cy0 + 1) >
            kMaxCellsPerItem)
            continue;
        placed[id] = 1;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                ++start_[static_cast<size_t>(cy) * grid_.nx + cx + 1];
    }
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    ids_.resize(start_[cells]);
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (uint32_t id = 0; id < count_; ++id) {
        if (!placed[id]) {
            everywhere_.push_back(id);
            continue;
        }
        const Box2D b = boxOf(id);
        const int cx0 = grid_.CellX(b.x0), cx1 = grid_.CellX(b.x1);
        const int cy0 = grid_.CellY(b.y0), cy1 = grid_.CellY(b.y1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                ids_[fill[static_cast<size_t>(cy) * grid_.nx + cx]++] = id;
    }
}

template <typename F>
bool FlapClipper::CellGrid::AnyAt(Point2D pt, uint32_t limit, F&& f) const {
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) {
        for (uint32_t id = 0; id < std::min<size_t>(limit, count_); ++id)
            if (f(id)) return true;
        return false;
    }
    for (uint32_t id : everywhere_) {
        if (id >= limit) break;
        if (f(id)) return true;
    }
    const size_t c = static_cast<size_t>(grid_.CellY(pt.y)) * grid_.nx + grid_.CellX(pt.x);
    for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
        const uint32_t id = ids_[k];
        if (id >= limit) break;  // ids rise within a cell
        if (f(id)) return true;
    }
    return false;
}

namespace {

constexpr uint32_t kNoCover = 0xFFFFFFFFu;
constexpr size_t kNoPlace = ~size_t{0};
// A cell with more triangles than this splits in four, as long as the split
// parts them and the tree stays within its budget of entries.
constexpr size_t kLeafTriangles = 8;
constexpr int kMaxTreeDepth = 48;
constexpr size_t kEntriesPerTriangle = 8;

enum class BoxInTriangle { kOutside, kInside, kMixed };

// Where the closed box lies against the triangle, with a margin far above the
// rounding of Cross2D: kOutside when every point of the box lies beyond one
// side (PointInTriangle2D then says false for each), kInside when every
// point lies within all three (it says true), else kMixed. A triangle too
// thin to tell its turn is never outside or inside by its sides.
BoxInTriangle Relation(Point2D a, Point2D b, Point2D c, const Box2D& box) {
    if (box.x1 < std::min({a.x, b.x, c.x}) || box.x0 > std::max({a.x, b.x, c.x}) ||
        box.y1 < std::min({a.y, b.y, c.y}) || box.y0 > std::max({a.y, b.y, c.y}))
        return BoxInTriangle::kOutside;
    auto l1 = [](Point2D p, Point2D q) { return std::fabs(q.x - p.x) + std::fabs(q.y - p.y); };
    const double edge = std::max({l1(a, b), l1(b, c), l1(c, a)});
    const double turn = Cross2D(a, b, c);
    if (!(std::fabs(turn) > 1e-9 * edge * edge)) return BoxInTriangle::kMixed;
    const double sign = turn > 0 ? 1.0 : -1.0;
    const Point2D corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    const double reach = (box.x1 - box.x0) + (box.y1 - box.y0) + l1(a, corners[0]) + edge;
    const double tol = 1e-9 * edge * reach;
    if (!std::isfinite(tol)) return BoxInTriangle::kMixed;
    bool inside = true;
    const Point2D ends[3][2] = {{a, b}, {b, c}, {c, a}};
    for (const auto& e : ends) {
        bool allOut = true;
        for (const Point2D& q : corners) {
            const double v = sign * Cross2D(e[0], e[1], q);
            if (!(v < -tol)) allOut = false;
            if (!(v > tol)) inside = false;
        }
        if (allOut) return BoxInTriangle::kOutside;
    }
    return inside ? BoxInTriangle::kInside : BoxInTriangle::kMixed;
}

bool BoxInRect(const Box2D& box, const DevRect& r) {
    return PointInBox2D(box.x0, box.y0, r.x, r.y, r.x + r.w, r.y + r.h) &&
           PointInBox2D(box.x1, box.y1, r.x, r.y, r.x + r.w, r.y + r.h);
}

// The box grown to a square from its low corner, so that a tree's cells are
// square: a long strip's world would split into slivers that thin items of
// every slant cross by the thousand.
Box2D Squared(Box2D b) {
    const double side = std::max(b.x1 - b.x0, b.y1 - b.y0);
    if (std::isfinite(b.x0 + side) && std::isfinite(b.y0 + side)) {
        b.x1 = std::max(b.x1, b.x0 + side);
        b.y1 = std::max(b.y1, b.y0 + side);
    }
    return b;
}

// Grows a tree of quarters below the root node (in place in `nodes`, holding
// `items`): a cell with more than `leafItems` splits while the split parts
// them and the entries stay within the budget, the fullest cells first, so
// that the budget goes where the items crowd. sort(quarter, items, out) puts
// the items that may meet the quarter into out (in their order) and returns
// the place in out of the first that covers it wholly (out.size(): none); a
// cell keeps its cover (onCover(node, id)) and drops the items after it.
// rootCover is that place for the root. The leaves' ids end up together in
// `ids`, each leaf's in a run.
template <typename Node, typename Sort, typename OnCover>
void GrowQuadTree(std::vector<Node>& nodes, std::vector<uint32_t>& ids, std::vector<uint32_t> items,
                  size_t rootCover, size_t leafItems, size_t budget, Sort&& sort,
                  OnCover&& onCover) {
    struct Work {
        uint32_t node;
        int depth;
        std::vector<uint32_t> items;
        size_t cover;
    };
    auto fuller = [](const Work& l, const Work& r) { return l.items.size() < r.items.size(); };
    std::vector<Work> heap, leaves;
    size_t entries = items.size();
    heap.push_back({0, 0, std::move(items), rootCover});
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), fuller);
        Work w = std::move(heap.back());
        heap.pop_back();
        const Box2D box = nodes[w.node].box;
        if (w.cover < w.items.size()) {
            onCover(nodes[w.node], w.items[w.cover]);
            w.items.resize(w.cover);
        }
        const double mx = 0.5 * (box.x0 + box.x1), my = 0.5 * (box.y0 + box.y1);
        bool split = w.items.size() > leafItems && w.depth < kMaxTreeDepth && mx > box.x0 &&
                     mx < box.x1 && my > box.y0 && my < box.y1 &&
                     entries + 3 * w.items.size() <= budget;
        std::vector<uint32_t> parts[4];
        size_t partCover[4] = {0, 0, 0, 0};
        const Box2D quarters[4] = {{box.x0, box.y0, mx, my},
                                   {mx, box.y0, box.x1, my},
                                   {box.x0, my, mx, box.y1},
                                   {mx, my, box.x1, box.y1}};
        if (split) {
            bool parted = false;
            for (int q = 0; q < 4; ++q) {
                partCover[q] = sort(quarters[q], w.items, parts[q]);
                parted = parted || parts[q].size() < w.items.size();
            }
            split = parted;
        }
        if (!split) {
            leaves.push_back(std::move(w));
            continue;
        }
        const auto first = static_cast<uint32_t>(nodes.size());
        nodes[w.node].child = first;
        entries -= w.items.size();
        for (int q = 0; q < 4; ++q) {
            Node child{};
            child.box = quarters[q];
            nodes.push_back(child);
            entries += parts[q].size();
            heap.push_back({first + q, w.depth + 1, std::move(parts[q]), partCover[q]});
            std::push_heap(heap.begin(), heap.end(), fuller);
        }
    }
    for (const Work& w : leaves) {
        nodes[w.node].begin = static_cast<uint32_t>(ids.size());
        ids.insert(ids.end(), w.items.begin(), w.items.end());
        nodes[w.node].end = static_cast<uint32_t>(ids.size());
    }
}

}  // namespace

void FlapClipper::TriangleTree::Build(const std::vector<Triangle>& triangles,
                                      const std::vector<DevRect>& partBounds) {
    nodes_.clear();
    ids_.clear();
    std::vector<uint32_t> items;
    Box2D world;
    for (uint32_t id = 0; id < triangles.size(); ++id) {
        const Triangle& t = triangles[id];
        const Box2D b = Box2D::Around(t.a, t.b, t.c);
        // A triangle with a non-finite corner holds no point: left out.
        if (!b.IsFinite()) continue;
        world = items.empty() ? b
                              : Box2D{std::min(world.x0, b.x0), std::min(world.y0, b.y0),
                                      std::max(world.x1, b.x1), std::max(world.y1, b.y1)};
        items.push_back(id);
    }
    if (items.empty()) return;
    world = Squared(world);
    auto relation = [&](uint32_t id, const Box2D& b) {
        const Triangle& t = triangles[id];
        return Relation(t.a, t.b, t.c, b);
    };
    // The first triangle that covers the whole cell answers for every point
    // of it from its mark on; those numbered after it are not needed.
    auto covers = [&](uint32_t id, BoxInTriangle r, const Box2D& box) {
        const Triangle& t = triangles[id];
        return r == BoxInTriangle::kInside &&
               (t.part < 0 || BoxInRect(box, partBounds[static_cast<size_t>(t.part)]));
    };
    nodes_.push_back({world, 0, 0, 0, kNoCover});
    size_t rootCover = items.size();
    for (size_t k = 0; k < items.size(); ++k)
        if (covers(items[k], relation(items[k], world), world)) {
            rootCover = k;
            break;
        }
    const size_t budget = kEntriesPerTriangle * items.size();
    auto sort = [&](const Box2D& quarter, const std::vector<uint32_t>& in,
                    std::vector<uint32_t>& out) {
        size_t cover = kNoPlace;
        for (uint32_t id : in) {
            const BoxInTriangle r = relation(id, quarter);
            if (r == BoxInTriangle::kOutside) continue;
            if (cover == kNoPlace && covers(id, r, quarter)) cover = out.size();
            out.push_back(id);
        }
        return cover == kNoPlace ? out.size() : cover;
    };
    GrowQuadTree(nodes_, ids_, std::move(items), rootCover, kLeafTriangles, budget, sort,
                 [](Node& node, uint32_t id) { node.cover = id; });
}

template <typename F>
int FlapClipper::TriangleTree::AnyAt(Point2D pt, uint32_t limit, F&& holds) const {
    if (nodes_.empty()) return 0;
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return -1;
    const Box2D& world = nodes_[0].box;
    if (pt.x < world.x0 || pt.x > world.x1 || pt.y < world.y0 || pt.y > world.y1) return 0;
    uint32_t n = 0;
    for (;;) {
        const Node& node = nodes_[n];
        if (node.cover < limit) return holds(node.cover) ? 1 : -1;
        if (!node.child) break;
        const double mx = 0.5 * (node.box.x0 + node.box.x1);
        const double my = 0.5 * (node.box.y0 + node.box.y1);
        n = node.child + (pt.x < mx ? 0 : 1) + (pt.y < my ? 0 : 2);
    }
    const Node& leaf = nodes_[n];
    for (uint32_t k = leaf.begin; k < leaf.end; ++k) {
        if (ids_[k] >= limit) break;
        if (holds(ids_[k])) return 1;
    }
    return 0;
}

namespace {

// A side tree cell with more sides than this splits in four, as long as the
// split parts them and the tree stays within its budget of entries.
constexpr size_t kLeafSides = 16;
constexpr size_t kEntriesPerSide = 8;

// Whether the segment may pass within the closed box: false only when the box
// lies beyond the segment's box or wholly on one side of its line, by a margin
// far above the rounding of Cross2D.
bool SegmentMayMeetBox(Point2D p, Point2D q, const Box2D& box) {
    if (std::max(p.x, q.x) < box.x0 || std::min(p.x, q.x) > box.x1 ||
        std::max(p.y, q.y) < box.y0 || std::min(p.y, q.y) > box.y1)
        return false;
    const double len = std::fabs(q.x - p.x) + std::fabs(q.y - p.y);
    const double reach =
        (box.x1 - box.x0) + (box.y1 - box.y0) + std::fabs(box.x0 - p.x) + std::fabs(box.y0 - p.y) + len;
    const double tol = 1e-9 * len * reach;
    if (!std::isfinite(tol)) return true;
    const Point2D corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    bool above = true, below = true;
    for (const Point2D& c : corners) {
        const double v = Cross2D(p, q, c);
        if (!(v > tol)) above = false;
        if (!(v < -tol)) below = false;
    }
    return !above && !below;
}

Box2D Grown(const Box2D& b, double m) { return {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m}; }

}  // namespace

void FlapClipper::SideTree::Build(const std::vector<Side>& sides) {
    nodes_.clear();
    ids_.clear();
    everywhere_.clear();
    count_ = sides.size();
    largest_ = 0;
    for (const Side& s : sides)
        for (const Point2D& e : {s.p, s.q})
            if (std::isfinite(e.x) && std::isfinite(e.y))
                largest_ = std::max({largest_, std::fabs(e.x), std::fabs(e.y)});
    // A side that counts as crossing another passes within twice the range
    // tolerance (over a diagonal) of it; the rest is room for rounding.
    margin_ = 4 * kRangeTolerance + 1e-9 * largest_;
    std::vector<uint32_t> items;
    Box2D world;
    for (uint32_t id = 0; id < sides.size(); ++id) {
        const Box2D b = Box2D::Around(sides[id].p, sides[id].q);
        if (!b.IsFinite()) {
            everywhere_.push_back(id);
            continue;
        }
        world = items.empty() ? b
                              : Box2D{std::min(world.x0, b.x0), std::min(world.y0, b.y0),
                                      std::max(world.x1, b.x1), std::max(world.y1, b.y1)};
        items.push_back(id);
    }
    if (items.empty()) return;
    world = Squared(Grown(world, 2 * margin_));  // room for the margin at the border
    nodes_.push_back({world, 0, 0, 0});
    auto sort = [&](const Box2D& quarter, const std::vector<uint32_t>& in,
                    std::vector<uint32_t>& out) {
        const Box2D grown = Grown(quarter, margin_);
        for (uint32_t id : in)
            if (SegmentMayMeetBox(sides[id].p, sides[id].q, grown)) out.push_back(id);
        return out.size();  // a side covers nothing
    };
    const size_t count = items.size();
    GrowQuadTree(nodes_, ids_, std::move(items), count, kLeafSides, kEntriesPerSide * count, sort,
                 [](Node&, uint32_t) {});
}

template <typename F>
void FlapClipper::SideTree::ForSegment(Point2D a, Point2D b, uint32_t limit,
                                       std::vector<uint32_t>& seen, uint32_t& stamp,
                                       F&& f) const {
    // A segment far beyond every side (or with a non-finite end) rounds
    // beyond the margin: it meets every side.
    const double reach = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
    if (!(reach <= 2 * largest_ + 1)) {
        for (uint32_t id = 0; id < std::min<size_t>(limit, count_); ++id) f(id);
        return;
    }
    for (uint32_t id : everywhere_) {
        if (id >= limit) break;
        f(id);
    }
    if (nodes_.empty()) return;
    if (seen.size() != count_) {
        seen.assign(count_, 0);
        stamp = 0;
    }
    if (++stamp == 0) {  // wrapped: old stamps could match again
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    uint32_t stack[4 * kMaxTreeDepth + 4];
    size_t top = 0;
    stack[top++] = 0;
    while (top) {
        const Node& node = nodes_[stack[--top]];
        if (!SegmentMayMeetBox(a, b, Grown(node.box, margin_))) continue;
        if (node.child) {
            for (uint32_t q = 0; q < 4; ++q) stack[top++] = node.child + q;
            continue;
        }
        for (uint32_t k = node.begin; k < node.end; ++k) {
            const uint32_t id = ids_[k];
            if (id >= limit) break;  // ids rise within a leaf
            if (seen[id] == stamp) continue;
            seen[id] = stamp;
            f(id);
        }
    }
}

FlapClipper::FlapClipper(const DevFigure& fig) {
    // Room for the usual case (triangles, each with a flap or an outline
    // side at most), so that the lists are not copied as they grow.
    size_t faces = 0;
    for (const auto& part : fig.parts) faces += part->faces.size();
    sides_.reserve(faces);
    triangles_.reserve(faces);
    flapCorners_.reserve(faces);
    partBounds_.reserve(fig.parts.size());
    std::vector<CornerTriangle> tris;
    for (uint32_t pi = 0; pi < fig.parts.size(); ++pi) {
        const TKpart& part = *fig.parts[pi];
        partBounds_.push_back(part.bounds);
        const Point2D o = PartOrigin(part);
        for (uint32_t fi = 0; fi < part.faces.size(); ++fi) {
            const ModelFace* f = part.faces[fi];
            if (!f) continue;
            for (uint32_t ci = 0; ci < f->corners.size(); ++ci) {
                const ModelHalfEdge& c = *f->corners[ci];
                if (c.joinedTwin || !c.next) continue;
                sides_.push_back({At(c, o), At(*c.next, o), {pi, 0, fi, ci, 0}, -1});
            }
            if (f->corners.size() >= 3) {
                // The face's own triangles: a concave face's notch stays
                // free for the flaps that stand in it.
                tris.resize(f->corners.size() - 2);
                FaceTriangles(*f, tris.data());
                for (const CornerTriangle& t : tris)
                    triangles_.push_back({At(*f->corners[t[0]], o), At(*f->corners[t[1]], o),
                                          At(*f->corners[t[2]], o), static_cast<int32_t>(pi), -1});
            }
            for (uint32_t ci = 0; ci < f->corners.size(); ++ci) {
                const ModelHalfEdge& c = *f->corners[ci];
                if (!HasCollectableFlap(c)) continue;
                const auto index = static_cast<uint32_t>(flapCorners_.size());
                flapCorners_.push_back({c.outline, index, pi, fi, ci, 0});
                markedAt_.push_back(c.outline->collected ? 0 : kNever);
            }
        }
    }
    auto byRecord = [](const FlapCorner& l, const FlapCorner& r) {
        return std::less<const PartOutlineEdge*>()(l.record, r.record);
    };
    std::stable_sort(flapCorners_.begin(), flapCorners_.end(), byRecord);

    // The order the collection switches the flaps on: flaps marked already
    // first, then the records of a flap kind in part and list order, then
    // the rest (switched on only by a caller of its own).
    for (FlapCorner& fc : flapCorners_) fc.rank = fc.record->collected ? 0 : kNever;
    uint32_t rank = 1;
    for (const auto& part : fig.parts)
        for (const auto& rec : part->outline) {
            if (!IsFlapLineKind(rec->lineKind) || rec->collected) continue;
            const FlapCorner key{rec.get(), 0, 0, 0, 0, 0};
            auto [first, last] =
                std::equal_range(flapCorners_.begin(), flapCorners_.end(), key, byRecord);
            for (auto it = first; it != last; ++it) it->rank = std::min(it->rank, rank);
            ++rank;
        }
    std::vector<const FlapCorner*> byRank;
    byRank.reserve(flapCorners_.size());
    for (const FlapCorner& fc : flapCorners_) byRank.push_back(&fc);
    std::stable_sort(byRank.begin(), byRank.end(), [](const FlapCorner* l, const FlapCorner* r) {
        if (l->rank != r->rank) return l->rank < r->rank;
        return l->index < r->index;
    });

    now_.sideLimit = static_cast<uint32_t>(sides_.size());
    now_.triangleLimit = static_cast<uint32_t>(triangles_.size());
    sides_.reserve(sides_.size() + 3 * flapCorners_.size());
    triangles_.reserve(triangles_.size() + 2 * flapCorners_.size());
    flapSideEnd_.assign(flapCorners_.size(), 0);
    flapTriangleBegin_.assign(flapCorners_.size(), 0);
    flapTriangleEnd_.assign(flapCorners_.size(), 0);
    for (const FlapCorner* fc : byRank) {
        const auto flap = static_cast<int32_t>(fc->index);
        Point2D pts[4];
        const ModelFace& f = *fig.parts[fc->part]->faces[fc->face];
        flapTriangleBegin_[fc->index] = static_cast<uint32_t>(triangles_.size());
        if (FlapOutlinePoints(*f.corners[fc->corner], PartOrigin(*fig.parts[fc->part]), pts)) {
            for (uint32_t k = 0; k < 3; ++k)
                sides_.push_back(
                    {pts[k], pts[k + 1], {fc->part, 1, fc->face, fc->corner, k}, flap});
            // The quadrilateral as two triangles; a triangle that has shrunk
            // to a line or a point (a pointed flap has one) holds no area.
            const Triangle tris[2] = {{pts[0], pts[1], pts[2], -1, flap},
                                      {pts[0], pts[2], pts[3], -1, flap}};
            for (const Triangle& t : tris)
                if (TriangleHasArea(t.a, t.b, t.c)) triangles_.push_back(t);
        }
        flapSideEnd_[fc->index] = static_cast<uint32_t>(sides_.size());
        flapTriangleEnd_[fc->index] = static_cast<uint32_t>(triangles_.size());
        if (markedAt_[fc->index] == 0) {
            now_.sideLimit = flapSideEnd_[fc->index];
            now_.triangleLimit = flapTriangleEnd_[fc->index];
        }
    }
    // The three indexes share nothing: built side by side.
    ParallelFor(3, 1, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            if (k == 0) sideTree_.Build(sides_);
            if (k == 1)
                triangleGrid_.Build(triangles_.size(), [&](uint32_t id) {
                    const Triangle& t = triangles_[id];
                    return Box2D::Around(t.a, t.b, t.c);
                });
            if (k == 2) triangleTree_.Build(triangles_, partBounds_);
        }
    });
}

void FlapClipper::MarkCollected(PartOutlineEdge& rec) {
    if (rec.collected) return;  // already counted
    rec.collected = 1;
    auto first = std::lower_bound(flapCorners_.begin(), flapCorners_.end(), &rec,
                                  [](const FlapCorner& l, const PartOutlineEdge* r) {
                                      return std::less<const PartOutlineEdge*>()(l.record, r);
                                  });
    ++now_.time;
    for (auto it = first; it != flapCorners_.end() && it->record == &rec; ++it) {
        markedAt_[it->index] = now_.time;
        now_.sideLimit = std::max(now_.sideLimit, flapSideEnd_[it->index]);
        now_.triangleLimit = std::max(now_.triangleLimit, flapTriangleEnd_[it->index]);
    }
}

bool FlapClipper::PointInPartOrFlap(Point2D pt) const {
    return PointInPartOrFlapAt(now_, pt, scratch_.hints);
}

bool FlapClipper::PointInPartOrFlapAt(const Moment& at, Point2D pt, Hints& hints,
                                      const int32_t* near, int nearCount) const {
    auto holds = [&](uint32_t id) {
        const Triangle& t = triangles_[id];
        if (!FlapOn(at, t.flap)) return false;
        if (t.part >= 0) {
            // A part counts only where its box holds the point.
            const DevRect& r = partBounds_[static_cast<size_t>(t.part)];
            if (!PointInBox2D(pt.x, pt.y, r.x, r.y, r.x + r.w, r.y + r.h)) return false;
        }
        return PointInTriangle2D(pt, t.a, t.b, t.c);
    };
    // Any triangle that holds the point gives the answer: those that held
    // the last few points are asked first.
    for (size_t k = 1; k <= Hints::kCount; ++k) {
        const uint32_t id = hints.ids[(hints.next + Hints::kCount - k) % Hints::kCount];
        if (id < at.triangleLimit && holds(id)) return true;
    }
    for (int k = 0; k < nearCount; ++k) {
        if (near[k] < 0 || !FlapOn(at, near[k])) continue;
        const auto f = static_cast<size_t>(near[k]);
        for (uint32_t id = flapTriangleBegin_[f]; id < flapTriangleEnd_[f]; ++id)
            if (holds(id)) {
                hints.Add(id);
                return true;
            }
    }
    const int tree = triangleTree_.AnyAt(pt, at.triangleLimit, [&](uint32_t id) {
        if (!holds(id)) return false;
        hints.Add(id);
        return true;
    });
    if (tree >= 0) return tree == 1;
    return triangleGrid_.AnyAt(pt, at.triangleLimit, [&](uint32_t id) {
        if (!holds(id)) return false;
        hints.Add(id);
        return true;
    });
}

void FlapClipper::Clip(OutputSegment side, std::vector<OutputSegment>& list) {
    ClipAt(now_, side, list, scratch_);
}

void FlapClipper::ClipAt(const Moment& at, OutputSegment side, std::vector<OutputSegment>& list,
                         Scratch& scratch) const {
    const Point2D a{side.x1, side.y1};
    const Point2D b{side.x2, side.y2};
    if (partBounds_.empty()) {
        if (!PointInPartOrFlapAt(at, 0.5 * (a + b), scratch.hints)) list.push_back(side);
        return;
    }

    // Crossings with the outline sides and counted flap sides of every part
    // whose box the side meets, in the order a walk over the parts finds them
    // (equal distances keep that order below).
    if (scratch.boxMet.size() != partBounds_.size()) scratch.boxMet.assign(partBounds_.size(), -1);
    auto& stops = scratch.stops;
    stops.clear();
    bool finite = true;
    sideTree_.ForSegment(a, b, at.sideLimit, scratch.sideSeen, scratch.sideStamp,
                         [&](uint32_t id) {
        const Side& s = sides_[id];
        if (!FlapOn(at, s.flap)) return;
        int8_t& met = scratch.boxMet[s.order[0]];
        if (met < 0) {
            const DevRect& r = partBounds_[s.order[0]];
            met = SegmentHitsRect(a, b, r.x, r.y, r.w, r.h) ? 1 : 0;
            scratch.boxTouched.push_back(s.order[0]);
        }
        if (!met) return;
        Point2D x;
        if (SegmentIntersectionPoint2D(a, b, s.p, s.q, x) != 1) return;
        const double dist = Distance(a, x);
        finite = finite && std::isfinite(dist);
        stops.push_back({x, dist, s.order, false, s.flap});
    });
    for (uint32_t p : scratch.boxTouched) scratch.boxMet[p] = -1;
    scratch.boxTouched.clear();
    // The end after every crossing at its distance.
    stops.push_back({b, Distance(a, b), {~0u, ~0u, ~0u, ~0u, ~0u}, true, -1});
    if (finite && std::isfinite(stops.back().dist)) {
        std::sort(stops.begin(), stops.end(), [](const Stop& l, const Stop& r) {
            return l.dist < r.dist || (l.dist == r.dist && l.order < r.order);
        });
    } else {
        // Distances that do not order: walk order, then distance where it
        // tells.
        std::sort(stops.begin(), stops.end(),
                  [](const Stop& l, const Stop& r) { return l.order < r.order; });
        std::stable_sort(stops.begin(), stops.end(),
                         [](const Stop& l, const Stop& r) { return l.dist < r.dist; });
    }

    Point2D prev = a;
    int32_t near[2] = {-1, -1};
    for (const Stop& s : stops) {
        near[1] = s.flap;
        if (!PointInPartOrFlapAt(at, 0.5 * (prev + s.p), scratch.hints, near, 2)) {
            OutputSegment piece = side;
            piece.x1 = prev.x;
            piece.y1 = prev.y;
            piece.x2 = s.p.x;
            piece.y2 = s.p.y;
            piece.mark = 0;
            list.push_back(piece);
        }
        prev = s.p;
        near[0] = s.flap;
        if (s.end) break;  // crossings found a hair beyond the end are not drawn
    }
}

// ------------------------------------------------------- public entries

void ClipFlapSide(const DevFigure& fig, OutputSegment side, std::vector<OutputSegment>& list) {
    FlapClipper(fig).Clip(side, list);
}

bool PointInPartOrFlap(const DevFigure& fig, Point2D pt) {
    return FlapClipper(fig).PointInPartOrFlap(pt);
}

int OutputLineType(const DocSettings& settings, uint32_t lineKind) {
    switch (lineKind) {
        case kLineMountain:
        case kLineFlapMountain:
            return settings.iYamaLineType;
        case kLineValley:
        case kLineFlapValley:
            return settings.iTaniLineType;
        case kLineCut:
            return settings.iCutLineType;
        default:
            return -1;  // kinds 3 and 6
    }
}

void CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip) {
    CollectFlapShapes(fig, list, clip, std::vector<uint8_t>(fig.parts.size(), 1));
}

bool CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip,
                       const std::vector<uint8_t>& wanted, const CollectProgress* progress) {
    const DocSettings& settings = SettingsOf(fig);
    auto isWanted = [&](size_t i) { return i < wanted.size() && wanted[i]; };

    if (settings.bDrawFlap) {
        for (const auto& part : fig.parts)
            for (const auto& rec : part->outline) rec->collected = 0;
        std::optional<FlapClipper> clipper;
        if (clip) clipper.emplace(fig);
        // With clipping, the sides are gathered with the flaps counted before
        // each and clipped afterwards, in runs on several threads.
        struct Job {
            OutputSegment side;
            FlapClipper::Moment at;
        };
        std::vector<Job> jobs;
        size_t records = 0;
        for (const auto& part : fig.parts) records += part->outline.size();
        if (clipper) jobs.reserve(3 * records);
        for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
            const auto& part = fig.parts[pi];
            const Point2D o = PartOrigin(*part);
            const bool emit = isWanted(pi);
            for (const auto& rec : part->outline) {
                if (!IsFlapLineKind(rec->lineKind)) continue;
                const ModelHalfEdge* c = rec->a;
                Point2D pts[4];
                if (emit && c && FlapOutlinePoints(*c, o, pts)) {
                    for (int k = 0; k < 3; ++k) {
                        OutputSegment s;
                        s.x1 = pts[k].x;
                        s.y1 = pts[k].y;
                        s.x2 = pts[k + 1].x;
                        s.y2 = pts[k + 1].y;
                        s.part = part.get();
                        s.lineType = 0;
                        s.flapSide = 1;
                        s.r = ColorFloatToByte(c->flap.fillColor[0]);
                        s.g = ColorFloatToByte(c->flap.fillColor[1]);
                        s.b = ColorFloatToByte(c->flap.fillColor[2]);
                        s.lineKind = rec->lineKind;
                        s.mark = 0;
                        if (clipper)
                            jobs.push_back({s, clipper->Now()});
                        else
                            list.push_back(s);
                    }
                }
                if (clipper)
                    clipper->MarkCollected(*rec);
                else
                    rec->collected = 1;
            }
        }
        if (clipper) {
            constexpr size_t kSidesPerRun = 256;
            const size_t runs = (jobs.size() + kSidesPerRun - 1) / kSidesPerRun;
            std::vector<std::vector<OutputSegment>> pieces(runs);
            // The runs go in batches, so that the calling thread can report
            // between them; a crowded development takes long.
            const size_t batch = progress ? 2 * kMaxParallelWorkers : runs;
            for (size_t first = 0; first < runs; first += batch) {
                const size_t count = std::min(batch, runs - first);
                ParallelFor(count, 2, [&](size_t begin, size_t end) {
                    FlapClipper::Scratch scratch;
                    for (size_t r = first + begin; r < first + end; ++r) {
                        const size_t last = std::min(jobs.size(), (r + 1) * kSidesPerRun);
                        for (size_t j = r * kSidesPerRun; j < last; ++j)
                            clipper->ClipAt(jobs[j].at, jobs[j].side, pieces[r], scratch);
                    }
                });
                if (progress && *progress && first + count < runs &&
                    !(*progress)(static_cast<double>(first + count) / runs))
                    return false;
            }
            size_t total = list.size() + records;  // room for the edge lines too
            for (const auto& run : pieces) total += run.size();
            list.reserve(total);
            for (const auto& run : pieces) list.insert(list.end(), run.begin(), run.end());
        }
    }

    for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
        if (!isWanted(pi)) continue;
        const auto& part = fig.parts[pi];
        const Point2D o = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (rec->flat) continue;
            const int lineType = OutputLineType(settings, rec->lineKind);
            if (lineType < 0 || lineType == 1) continue;  // no line, or the "none" type
            const ModelHalfEdge* c = rec->a;
            if (!c || !c->next) continue;
            OutputSegment s;
            const Point2D p = At(*c, o);
            const Point2D q = At(*c->next, o);
            s.x1 = p.x;
            s.y1 = p.y;
            s.x2 = q.x;
            s.y2 = q.y;
            s.part = part.get();
            s.lineType = lineType;
            s.flapSide = 0;
            // The side's own line colour (the edge colour tool sets it).
            s.r = ColorFloatToByte(c->lineColor[0]);
            s.g = ColorFloatToByte(c->lineColor[1]);
            s.b = ColorFloatToByte(c->lineColor[2]);
            s.lineKind = rec->lineKind;
            s.mark = 0;
            list.push_back(s);
        }
    }
    return true;
}
