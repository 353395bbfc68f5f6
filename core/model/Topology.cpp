// Topology of the model and the data derived from it: corner links, normals,
// edges with their twins and fold angles, bounds and shades, and the
// whole-model changes that rebuild them.
#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/Geometry.h"
#include "core/model/FaceTriangles.h"
#include "core/model/LineRecords.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"

namespace {

// Degrees per radian, as the fold angles have always been computed.
constexpr double kDegPerRad = 57.29577951308232;
// Records per thread below which a pass is not worth splitting.
constexpr size_t kMinPerThread = 16384;

// Normals closer than this (dot product) count as one plane.
constexpr double kFlatDot = 0.99999;

// Storage for large scratch arrays whose every element is written before it
// is read: resize leaves the elements uninitialised, so the pages are first
// touched by the (parallel) pass that fills them, not by a zero fill first.
template <typename T>
struct UninitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <typename U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T>
using ScratchArray = std::vector<T, UninitAllocator<T>>;

uint64_t MixHash(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

uint64_t HashPointerPair(const void* a, const void* b) {
    return MixHash(reinterpret_cast<uintptr_t>(a) * 0x9e3779b97f4a7c15ull ^
                   MixHash(reinterpret_cast<uintptr_t>(b)));
}

void Cross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Length(const double* a) {
    return std::sqrt(Dot(a, a));
}

void RemoveFromList(std::vector<ModelHalfEdge*>& list, const ModelHalfEdge* c) {
    std::erase(list, c);
}

// Clears every partner link in the model that names one of the doomed edges.
void ClearPartnerLinksTo(Model3D* model, const std::unordered_set<const ModelEdge*>& doomed) {
    if (!model || doomed.empty()) return;
    for (const auto& obj : model->objects) {
        for (const auto& e : obj->edges) {
            if (e->partner && doomed.count(e->partner)) e->partner = nullptr;
        }
    }
}

bool AnyPartnerLink(const Model3D* model) {
    if (!model) return false;
    for (const auto& obj : model->objects) {
        for (const auto& e : obj->edges) {
            if (e->partner) return true;
        }
    }
    return false;
}

bool OwnsFace(const ModelObject* obj, const ModelFace* face) {
    return face && face->object == obj;
}

// The two triangles on the edge become one quadrilateral. The edge itself is
// left to the caller: its corners are deleted here, so it must go too.
bool MergeTriangles(ModelObject* obj, ModelEdge* edge) {
    if (!edge || !edge->a || !edge->b) return false;
    ModelHalfEdge* A = edge->a;
    ModelHalfEdge* B = edge->b;
    ModelFace* fa = A->face;
    ModelFace* fb = B->face;
    // Only two distinct triangles of this object can be merged; anything else
    // would drop corners and leave links into deleted ones.
    if (!OwnsFace(obj, fa) || !OwnsFace(obj, fb) || fa == fb) return false;
    if (fa->corners.size() != 3 || fb->corners.size() != 3) return false;
    if (!A->next || !A->next->next || !B->next || !B->next->next) return false;

    ModelHalfEdge* replaced[4] = {B->next, B->next->next, A->next, A->next->next};
    auto quad = std::make_unique<ModelFace>(obj);
    for (ModelHalfEdge* old : replaced) {
        ModelHalfEdge* nc = quad->AddCorner(old->vertex);
        ModelHalfEdge::ReplaceInEdge(old, nc);
    }
    quad->material = fa->material;
    for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (const auto& c : quad->corners) sum += c->vertex->pos[k];
        quad->center[k] = sum / 4.0;
    }
    quad->LinkCorners();
    quad->ComputeNormal();

    // Keep the vertices' corner lists and any joins exact without the old
    // corners.
    for (ModelFace* f : {fa, fb}) {
        for (const auto& c : f->corners) {
            if (c->vertex) RemoveFromList(c->vertex->corners, c.get());
            if (c->joinedTwin && c->joinedTwin->joinedTwin == c.get()) {
                c->joinedTwin->joinedTwin = nullptr;
            }
        }
    }
    for (const auto& c : quad->corners) {
        if (c->vertex) c->vertex->corners.push_back(c.get());
    }
    obj->faces.push_back(std::move(quad));
    std::erase_if(obj->faces, [fa, fb](const std::unique_ptr<ModelFace>& f) {
        return f.get() == fa || f.get() == fb;
    });
    return true;
}

// AngleBetweenVectors(a, b) < pi / 2, without the arc tangent where the sign
// of the dot product settles it beyond any rounding: a negative one puts the
// angle at pi / 2 or above, a positive one well above the cross product's
// length (a ratio of 1e6) puts it below pi / 2 - 1e-6.
bool AngleBelowRight(const double* a, const double* b) {
    double c[3];
    Cross(a, b, c);
    const double cross = Length(c);
    const double dot = Dot(a, b);
    if (dot < 0) return false;
    if (dot > 0 && cross <= dot * 1e6) return true;
    return AngleBetweenVectors(a, b) < kPi / 2;
}

// Dense numbers for the vertices that the corners of one object start at: the
// place in the object's vertex list, parked in the vertices' index words for
// the duration (and restored), so that looking a vertex up touches only the
// vertex itself. Vertices outside the list (only in broken input) get numbers
// after the list's.
class VertexNumbers {
  public:
    explicit VertexNumbers(ModelObject& obj) : obj_(obj), saved_(obj.vertices.size()) {
        for (size_t i = 0; i < obj.vertices.size(); ++i) {
            saved_[i] = obj.vertices[i]->index;
            obj.vertices[i]->index = static_cast<uint32_t>(i);
        }
    }
    ~VertexNumbers() {
        // Backwards, so that a vertex listed twice gets its own value back.
        for (size_t i = obj_.vertices.size(); i-- > 0;) obj_.vertices[i]->index = saved_[i];
    }
    VertexNumbers(const VertexNumbers&) = delete;
    VertexNumbers& operator=(const VertexNumbers&) = delete;

    uint32_t Of(const ModelVertex* v) {
        if (v) {
            const uint32_t i = v->index;
            if (i < obj_.vertices.size() && obj_.vertices[i].get() == v) return i;
        }
        auto [it, added] =
            strays_.emplace(v, static_cast<uint32_t>(obj_.vertices.size() + strays_.size()));
        return it->second;
    }
    size_t Count() const { return obj_.vertices.size() + strays_.size(); }
    // The place of a listed vertex; UINT32_MAX for any other (no new number
    // is given, so that threads may ask at once).
    uint32_t Find(const ModelVertex* v) const {
        if (v) {
            const uint32_t i = v->index;
            if (i < obj_.vertices.size() && obj_.vertices[i].get() == v) return i;
        }
        return UINT32_MAX;
    }

  private:
    ModelObject& obj_;
    std::vector<uint32_t> saved_;
    std::unordered_map<const ModelVertex*, uint32_t> strays_;
};

// Where each face's corners start in face and corner order (one more entry
// than faces: the total). The counts are read in parallel: the face records
// are spread over much memory.
ScratchArray<size_t> CornerOffsets(const RecordList<ModelFace>& faces) {
    ScratchArray<size_t> offsets(faces.size() + 1);
    offsets[0] = 0;
    ParallelFor(faces.size(), kMinPerThread, [&](size_t begin, size_t end) {
        constexpr size_t kAhead = 16;
        for (size_t f = begin; f < end; ++f) {
            if (f + kAhead < end) __builtin_prefetch(faces[f + kAhead].get());
            offsets[f + 1] = faces[f]->corners.size();
        }
    });
    for (size_t f = 0; f < faces.size(); ++f) offsets[f + 1] += offsets[f];
    return offsets;
}

}  // namespace

// ---------------------------------------------------------------- faces

void ModelFace::ComputeNormal() {
    double c[3];
    TwiceVectorArea(*this, c);
    const double len = Length(c);
    // A loop that encloses no area gives no direction: keep the old normal.
    if (!(len > 0)) return;
    for (int k = 0; k < 3; ++k) normal[k] = c[k] / len;
    planeD = -Dot(normal, corners[0]->vertex->pos);
}

double ModelFace::GetArea() const {
    double c[3];
    TwiceVectorArea(*this, c);
    return Length(c) / 2;
}

void ModelFace::ComputeCenter() {
    if (corners.empty()) return;
    double sum[3] = {0, 0, 0};
    for (const auto& c : corners) {
        for (int k = 0; k < 3; ++k) sum[k] += c->vertex->pos[k];
    }
    const double n = static_cast<double>(corners.size());
    for (int k = 0; k < 3; ++k) center[k] = sum[k] / n;
}

// ---------------------------------------------------------------- corners

namespace {

// Walks round the start (prev) or end (next) vertex of c across joined twins
// until a side without a joined twin turns up. Joined twins read from a file
// can form a loop that never returns to c; Brent's cycle check ends such a
// walk with null instead of spinning forever.
ModelHalfEdge* WalkToOutline(const ModelHalfEdge* c, bool forward) {
    if (!c || c->joinedTwin) return nullptr;
    auto step = [forward](const ModelHalfEdge* x) { return forward ? x->next : x->prev; };
    ModelHalfEdge* p = step(c);
    const ModelHalfEdge* checkpoint = p;
    size_t power = 1, steps = 0;
    while (p && p->joinedTwin) {
        p = step(p->joinedTwin);
        if (p == c) return nullptr;
        if (p == checkpoint) return nullptr;  // a loop that misses c
        if (++steps == power) {
            checkpoint = p;
            power <<= 1;
            steps = 0;
        }
    }
    return p;
}

}  // namespace

ModelHalfEdge* ModelHalfEdge::GetPrevOutlineCorner() const {
    return WalkToOutline(this, false);
}

ModelHalfEdge* ModelHalfEdge::GetNextOutlineCorner() const {
    return WalkToOutline(this, true);
}

void ModelHalfEdge::ReplaceInEdge(ModelHalfEdge* oldCorner, ModelHalfEdge* newCorner) {
    if (!oldCorner || !newCorner) return;
    newCorner->twin = oldCorner->twin;
    newCorner->edge = oldCorner->edge;
    newCorner->u = oldCorner->u;
    newCorner->v = oldCorner->v;
    if (ModelEdge* e = oldCorner->edge) {
        if (e->a == oldCorner) {
            e->a = newCorner;
        } else if (e->b == oldCorner) {
            e->b = newCorner;
        }
    }
    if (oldCorner->twin && oldCorner->twin->twin == oldCorner) oldCorner->twin->twin = newCorner;
}

// ---------------------------------------------------------------- edges

void ModelEdge::ComputeGeometry() {
    length = Distance3D(v1->pos, v2->pos);
    if (!b) {
        mountain = 1;
        foldAngle = 0;
        return;
    }
    const double* nA = a->face->normal;
    const double* nB = b->face->normal;
    double c[3];
    Cross(nA, nB, c);
    const double clen = Length(c);
    const double dot = Dot(nA, nB);
    if (dot > kFlatDot || (clen == 0 && dot >= 0)) {
        mountain = 1;
        foldAngle = 180;
        return;
    }
    if (clen == 0) {
        // Back to back (a fin): folded all the way over, not flat. The cross
        // product gives no direction, and a fold that far is a ridge.
        mountain = 1;
        foldAngle = 0;
        return;
    }
    const double u[3] = {c[0] / clen, c[1] / clen, c[2] / clen};
    double t[3] = {v2->pos[0] - v1->pos[0], v2->pos[1] - v1->pos[1], v2->pos[2] - v1->pos[2]};
    if (length > 0) {
        for (double& x : t) x /= length;
    }
    mountain = AngleBelowRight(u, t) ? 1 : 0;
    foldAngle = 180 - AngleBetweenVectors(nA, nB) * kDegPerRad;
}

namespace {

// The sides of an object's corners as vertex numbers, in face and corner
// order: the corner, the number of its start vertex and of its end vertex.
struct SideNumbers {
    ScratchArray<ModelHalfEdge*> sides;
    ScratchArray<uint32_t> starts, ends;
};

// What the pairing does besides making the edges.
struct PairingExtras {
    // Append each corner to the corner list of its start vertex, in face and
    // corner order (every start vertex is then a listed one).
    bool cornerLists = false;
    // ModelEdge::ComputeGeometry on every new edge (the faces' normals are
    // known).
    bool geometry = false;
    // With the corner lists: receives the number of listed vertices whose
    // list is still empty.
    size_t* cornerless = nullptr;
};

// The sides are grouped by start vertex (a counting sort) and, within a
// vertex, ordered by end vertex and then by the order in which the corners
// are met. The corners entered "before" corner k under a side are then a
// contiguous run found by binary search, and a corner's entry is empty once
// the corner is paired. This gives the pairing of a map of side lists filled
// in corner order, with look-ups that stay near the vertices at hand and
// without walking the (large) corner records more than needed: the pairing
// runs on the numbers alone. The records are read before it and linked after
// it in parallel (each corner by one thread); the pairing itself, and the
// making of the edges in their order, stay on the calling thread.
// The grouping by start vertex is also what the vertices' corner lists are
// made of: when asked, they are filled from it before the sort by end.
void PairSides(ModelObject& obj, const SideNumbers& numbered, size_t vertexCount,
               PairingExtras extras) {
    struct Entry {
        uint32_t order;  // place of the corner in face and corner order
        uint32_t end;    // number of its end vertex
    };
    constexpr size_t kAhead = 8;
    const auto& sides = numbered.sides;
    const auto& starts = numbered.starts;
    const auto& ends = numbered.ends;
    const size_t n = sides.size();

    std::vector<uint32_t> first(vertexCount + 1, 0);  // bucket offsets by start
    for (size_t k = 0; k < n; ++k) ++first[starts[k] + 1];
    for (size_t v = 0; v + 1 < first.size(); ++v) first[v + 1] += first[v];
    ScratchArray<Entry> entries(n);
    {
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (size_t k = 0; k < n; ++k) {
            entries[fill[starts[k]]++] = {static_cast<uint32_t>(k), ends[k]};
        }
    }
    // Per vertex (in parallel): its corner list from its bucket, in corner
    // order, then the bucket sorted by end.
    auto byEndThenOrder = [](const Entry& x, const Entry& y) {
        return x.end != y.end ? x.end < y.end : x.order < y.order;
    };
    std::atomic<size_t> cornerless{0};
    ParallelFor(vertexCount, kMinPerThread, [&](size_t begin, size_t end) {
        size_t none = 0;
        for (size_t v = begin; v < end; ++v) {
            const uint32_t from = first[v], to = first[v + 1];
            if (extras.cornerLists) {
                auto& list = obj.vertices[v]->corners;
                if (from == to) {
                    none += list.empty();
                } else {
                    list.reserve(list.size() + (to - from));
                    for (uint32_t i = from; i < to; ++i) list.push_back(sides[entries[i].order]);
                }
            }
            if (to - from > 1) std::sort(entries.begin() + from, entries.begin() + to, byEndThenOrder);
        }
        cornerless += none;
    });
    if (extras.cornerless) *extras.cornerless = cornerless;

    // The pairs: a corner is paired with the first unpaired corner entered
    // before it under the reversed side.
    constexpr uint32_t kUnpaired = UINT32_MAX;
    std::vector<uint32_t> twinOf(n, kUnpaired);
    size_t pairs = 0;
    bool warned = false;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t s = starts[k], e = ends[k], order = static_cast<uint32_t>(k);
        // Entries under (e, s) made so far: the run in e's bucket that ends at
        // s, up to this corner.
        const auto bucketEnd = entries.begin() + first[e + 1];
        const auto run =
            std::lower_bound(entries.begin() + first[e], bucketEnd, Entry{0, s}, byEndThenOrder);
        if (run == bucketEnd || run->end != s || run->order > order) continue;
        // Already paired, or a side from a vertex to itself finding its own
        // entry: no twin.
        if (twinOf[run->order] != kUnpaired || run->order == order) continue;
        twinOf[k] = run->order;
        twinOf[run->order] = order;
        ++pairs;
        const auto second = run + 1;
        if (second != bucketEnd && second->end == s && second->order <= order) {
            std::fputs("Warning: two or more halfedges are assigned to one halfedge\n", stdout);
            warned = true;
        }
    }
    if (warned) std::fflush(stdout);

    // One edge per pair, in the order of the pair's later corner; then the
    // unpaired sides, in face and corner order (a fixed order that does not
    // depend on where the records happen to lie in memory). The order is
    // settled here; the records are made and linked in parallel.
    const size_t count = n - pairs;
    std::vector<uint32_t> sideOf;
    sideOf.reserve(count);
    for (size_t k = 0; k < n; ++k)
        if (twinOf[k] < k) sideOf.push_back(static_cast<uint32_t>(k));
    for (size_t k = 0; k < n; ++k)
        if (twinOf[k] == kUnpaired) sideOf.push_back(static_cast<uint32_t>(k));
    // The memory is taken first, all or none, so that a refusal leaves the
    // list as it was; the records are then made in parallel.
    ScratchArray<void*> room(count);
    ModelEdge::AllocateMany(count, room.data());
    auto& edges = obj.edges;
    const size_t firstNew = edges.size();
    edges.resize(firstNew + count);
    ParallelFor(count, kMinPerThread, [&](size_t begin, size_t end) {
        for (size_t j = begin; j < end; ++j) {
            if (j + kAhead < end) {
                const uint32_t k = sideOf[j + kAhead];
                __builtin_prefetch(sides[k], 1);
                if (twinOf[k] != kUnpaired) __builtin_prefetch(sides[twinOf[k]], 1);
            }
            if (extras.geometry && j + kAhead / 2 < end) {
                // The faces and vertices the geometry reads, once the corners
                // asked for above are likely in.
                const uint32_t k = sideOf[j + kAhead / 2];
                const ModelHalfEdge* c = sides[k];
                __builtin_prefetch(c->face->normal);
                __builtin_prefetch(c->vertex->pos);
                if (twinOf[k] != kUnpaired) {
                    __builtin_prefetch(sides[twinOf[k]]->face->normal);
                    __builtin_prefetch(sides[twinOf[k]]->vertex->pos);
                }
            }
            const uint32_t k = sideOf[j];
            ModelHalfEdge* c = sides[k];
            ModelHalfEdge* t = twinOf[k] == kUnpaired ? nullptr : sides[twinOf[k]];
            auto* e = ::new (room[j]) ModelEdge(c, t, c->vertex, t ? t->vertex : c->next->vertex);
            edges[firstNew + j].reset(e);
            c->edge = e;
            c->twin = t;
            if (t) {
                t->edge = e;
                t->twin = c;
            }
            if (extras.geometry) e->ComputeGeometry();
        }
    });
}

}  // namespace

void ModelObject::BuildEdges() {
    const size_t faceCount = faces.size();
    const auto offsets = CornerOffsets(faces);
    const size_t total = offsets[faceCount];
    VertexNumbers numbers(*this);
    // Every corner's side as numbers (in parallel over the faces); a corner
    // without a side leaves a null entry, and a vertex outside the list is
    // numbered afterwards.
    SideNumbers numbered;
    auto& sides = numbered.sides;
    auto& starts = numbered.starts;
    auto& ends = numbered.ends;
    sides.resize(total);
    starts.resize(total);
    ends.resize(total);
    std::atomic<bool> gaps{false}, strays{false};
    ParallelFor(faceCount, kMinPerThread / 4, [&](size_t begin, size_t end) {
        bool gap = false, stray = false;
        for (size_t fi = begin; fi < end; ++fi) {
            PrefetchFaceRecords(faces, fi, end);
            const auto& cs = faces[fi]->corners;
            const size_t m = cs.size();
            const size_t base = offsets[fi];
            for (size_t i = 0; i < m; ++i) {
                ModelHalfEdge* c = cs[i].get();
                if (!c->next) {  // an unlinked face has no sides to speak of
                    c->edge = nullptr;
                    c->twin = nullptr;
                    sides[base + i] = nullptr;
                    gap = true;
                    continue;
                }
                sides[base + i] = c;
                starts[base + i] = numbers.Find(c->vertex);
                // A side ends where the following corner starts.
                ends[base + i] = numbers.Find(c->next->vertex);
                stray = stray || starts[base + i] == UINT32_MAX || ends[base + i] == UINT32_MAX;
            }
        }
        if (gap) gaps = true;
        if (stray) strays = true;
    });
    if (gaps) {
        size_t kept = 0;
        for (size_t k = 0; k < total; ++k) {
            if (!sides[k]) continue;
            sides[kept] = sides[k];
            starts[kept] = starts[k];
            ends[kept] = ends[k];
            ++kept;
        }
        sides.resize(kept);
        starts.resize(kept);
        ends.resize(kept);
    }
    if (strays) {
        for (size_t k = 0; k < sides.size(); ++k) {
            if (starts[k] == UINT32_MAX) starts[k] = numbers.Of(sides[k]->vertex);
            if (ends[k] == UINT32_MAX) ends[k] = numbers.Of(sides[k]->next->vertex);
        }
    }
    PairSides(*this, numbered, numbers.Count(), PairingExtras{});
}

// Both passes number the corners by their start vertex and group them by it;
// together the corners are read once and grouped once.
bool ModelObject::AppendCornerListsAndBuildEdges(size_t* cornerless) {
    const size_t faceCount = faces.size();
    const auto offsets = CornerOffsets(faces);
    const size_t total = offsets[faceCount];
    VertexNumbers numbers(*this);
    SideNumbers numbered;
    numbered.sides.resize(total);
    numbered.starts.resize(total);
    numbered.ends.resize(total);
    std::atomic<bool> general{false};
    ParallelFor(faceCount, kMinPerThread / 4, [&](size_t begin, size_t end) {
        bool unusual = false;
        for (size_t fi = begin; fi < end && !unusual; ++fi) {
            // The records ahead, a link at a time: the face, its corner list,
            // the corners, then only the line of each vertex that holds its
            // number (the pass reads nothing else of a vertex).
            constexpr size_t kAhead = 8;
            if (fi + 4 * kAhead < end) __builtin_prefetch(faces[fi + 4 * kAhead].get());
            if (fi + 3 * kAhead < end) __builtin_prefetch(faces[fi + 3 * kAhead]->corners.data());
            if (fi + 2 * kAhead < end) {
                for (const auto& c : faces[fi + 2 * kAhead]->corners) __builtin_prefetch(c.get());
            }
            if (fi + kAhead < end) {
                for (const auto& c : faces[fi + kAhead]->corners) __builtin_prefetch(&c->vertex->index);
            }
            const auto& cs = faces[fi]->corners;
            const size_t base = offsets[fi];
            for (size_t i = 0; i < cs.size(); ++i) {
                ModelHalfEdge* c = cs[i].get();
                // A corner without a side, or one at a vertex outside the
                // list (or none): left to the separate passes.
                if (!c->next) {
                    unusual = true;
                    break;
                }
                const uint32_t s = numbers.Find(c->vertex);
                const uint32_t e = numbers.Find(c->next->vertex);
                if (s == UINT32_MAX || e == UINT32_MAX) {
                    unusual = true;
                    break;
                }
                numbered.sides[base + i] = c;
                numbered.starts[base + i] = s;
                numbered.ends[base + i] = e;
            }
        }
        if (unusual) general = true;
    });
    if (general) return false;
    PairingExtras extras;
    extras.cornerLists = true;
    extras.geometry = true;
    extras.cornerless = cornerless;
    PairSides(*this, numbered, numbers.Count(), extras);
    return true;
}

bool ModelObject::MergeFacesAcrossEdge(ModelEdge* edge) {
    auto owned =
        std::find_if(edges.begin(), edges.end(),
                     [edge](const std::unique_ptr<ModelEdge>& e) { return e.get() == edge; });
    if (owned == edges.end()) return false;
    if (!MergeTriangles(this, edge)) return false;
    std::unique_ptr<ModelEdge> doomed = std::move(*owned);
    edges.erase(owned);
    ClearPartnerLinksTo(model, {doomed.get()});
    return true;
}

void ModelObject::RebuildVertexCornerLists() {
    FillVertexCornerLists(true);
}

void ModelObject::AppendVertexCornerLists() {
    FillVertexCornerLists(false);
}

// The corners are numbered by their vertex's place in the list (in parallel,
// over the faces), grouped by vertex with a counting sort, and each list is
// then set at once. A corner may start at a
// vertex outside the list (broken input): those are appended one by one, and
// when replacing, such a list is emptied the first time it is met.
void ModelObject::FillVertexCornerLists(bool replace) {
    constexpr uint32_t kStray = UINT32_MAX, kNoVertex = UINT32_MAX - 1;
    VertexNumbers numbers(*this);
    const size_t nv = vertices.size();
    const size_t nf = faces.size();
    const auto offsets = CornerOffsets(faces);
    const size_t total = offsets[nf];
    ScratchArray<uint32_t> place(total);
    ScratchArray<ModelHalfEdge*> corner(total);
    ParallelFor(nf, kMinPerThread / 4, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            PrefetchFaceRecords(faces, f, end);
            size_t k = offsets[f];
            for (const auto& c : faces[f]->corners) {
                corner[k] = c.get();
                place[k++] = c->vertex ? numbers.Find(c->vertex) : kNoVertex;
            }
        }
    });
    std::vector<uint32_t> first(nv + 1, 0);
    bool strays = false;
    for (size_t k = 0; k < total; ++k) {
        if (place[k] < nv) {
            ++first[place[k] + 1];
        } else {
            strays = strays || place[k] == kStray;
        }
    }
    for (size_t i = 0; i < nv; ++i) first[i + 1] += first[i];
    ScratchArray<ModelHalfEdge*> grouped(first[nv]);
    {
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (size_t k = 0; k < total; ++k)
            if (place[k] < nv) grouped[fill[place[k]]++] = corner[k];
    }
    // On one thread: the lists' memory comes from the general heap, which
    // threads would only queue for.
    for (size_t i = 0; i < nv; ++i) {
        auto& list = vertices[i]->corners;
        const auto from = grouped.begin() + first[i], to = grouped.begin() + first[i + 1];
        if (replace) {
            list.assign(from, to);
        } else {
            list.insert(list.end(), from, to);
        }
    }
    if (!strays) return;
    std::unordered_set<const ModelVertex*> cleared;
    for (size_t k = 0; k < total; ++k) {
        if (place[k] != kStray) continue;
        ModelVertex* v = corner[k]->vertex;
        if (replace && cleared.insert(v).second) v->corners.clear();
        v->corners.push_back(corner[k]);
    }
}

// ---------------------------------------------------------------- model

void Model3D::RebuildVertexCornerLists() {
    for (const auto& obj : objects) obj->RebuildVertexCornerLists();
}

void Model3D::UpdateEdgeGeometry() {
    // Large models do not fit in the caches; asking for the records a few
    // edges ahead hides most of the wait for them.
    constexpr size_t kAhead = 8;
    for (const auto& obj : objects) {
        const auto& list = obj->edges;
        ParallelFor(list.size(), kMinPerThread, [&](size_t begin, size_t n) {
            for (size_t i = begin; i < n; ++i) {
                if (i + 2 * kAhead < n) __builtin_prefetch(list[i + 2 * kAhead].get());
                if (i + kAhead < n) {
                    const ModelEdge* ahead = list[i + kAhead].get();
                    __builtin_prefetch(ahead->a);
                    __builtin_prefetch(ahead->b);
                    __builtin_prefetch(ahead->v1);
                    __builtin_prefetch(ahead->v2);
                }
                if (i + kAhead / 2 < n) {
                    const ModelEdge* ahead = list[i + kAhead / 2].get();
                    if (ahead->a) __builtin_prefetch(ahead->a->face->normal);
                    if (ahead->b) __builtin_prefetch(ahead->b->face->normal);
                }
                list[i]->ComputeGeometry();
            }
        });
    }
}

void Model3D::ComputeBounds() {
    struct Box {
        double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
        double hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
        bool any = false;
        void Take(const Box& b) {
            any = any || b.any;
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], b.lo[k]);
                hi[k] = std::max(hi[k], b.hi[k]);
            }
        }
    };
    Box all;
    for (const auto& obj : objects) {
        if (!obj->IsVisible()) continue;
        const auto& verts = obj->vertices;
        // Minima and maxima come out the same in any order of the ranges.
        std::mutex merging;
        ParallelFor(verts.size(), kMinPerThread, [&](size_t begin, size_t end) {
            Box box;
            for (size_t i = begin; i < end; ++i) {
                const double* p = verts[i]->pos;
                box.any = true;
                for (int k = 0; k < 3; ++k) {
                    box.lo[k] = std::min(box.lo[k], p[k]);
                    box.hi[k] = std::max(box.hi[k], p[k]);
                }
            }
            std::lock_guard<std::mutex> lock(merging);
            all.Take(box);
        });
    }
    const bool any = all.any;
    const double* lo = all.lo;
    const double* hi = all.hi;
    if (!any) {
        // Nothing visible: an empty box at the origin rather than the DBL_MAX
        // sentinels, whose size (-inf) would poison every tolerance.
        for (int k = 0; k < 3; ++k) minCorner[k] = maxCorner[k] = center[k] = 0;
        size = 0;
        thinAxis = 1;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        minCorner[k] = lo[k];
        maxCorner[k] = hi[k];
    }
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    size = std::max({dx, dy, dz});
    if (dy >= 0.01 * dx && dy >= 0.01 * dz) {
        thinAxis = 1;
    } else {
        thinAxis = dz <= dx ? 0 : 2;
    }
    for (int k = 0; k < 3; ++k) center[k] = (lo[k] + hi[k]) * 0.5;
}

void Model3D::ComputeCornerShades() {
    constexpr size_t kAhead = 8;
    const double light[3] = {center[0] + size / 2, center[1] + size / 2, center[2] + size / 2};
    // The fold term of a vertex (over the corners that leave it).
    auto foldTerm = [](const ModelVertex* v) {
        double sum = 0;
        for (const ModelHalfEdge* c : v->corners) {
            const ModelEdge* e = c->edge;
            if (!e) continue;
            sum += e->mountain ? 180 - e->foldAngle : -(180 - e->foldAngle);
        }
        const double k = static_cast<double>(v->corners.size());
        return 2 * ((180 * k + sum) / k / 360);
    };
    auto distanceTerm = [&](const ModelVertex* v) {
        return 1 - Distance3D(v->pos, light) * 0.2 / size;
    };
    // Where every corner of the object is listed exactly once, under its own
    // vertex, the shades are written from the vertices: each vertex's terms
    // go straight to its corners, without a second walk over the faces and
    // without looking the vertex up again per corner.
    auto fromVertices = [&](ModelObject& obj) {
        if (!(size > 0)) return false;
        const auto& verts = obj.vertices;
        const auto& faces = obj.faces;
        std::atomic<size_t> cornerCount{0};
        ParallelFor(faces.size(), kMinPerThread, [&](size_t begin, size_t end) {
            size_t count = 0;
            for (size_t i = begin; i < end; ++i) {
                if (i + kAhead < end) __builtin_prefetch(faces[i + kAhead].get());
                count += faces[i]->corners.size();
            }
            cornerCount += count;
        });
        std::atomic<size_t> written{0};
        std::atomic<bool> unlisted{false};
        ParallelFor(verts.size(), kMinPerThread, [&](size_t begin, size_t end) {
            size_t count = 0;
            std::vector<const ModelHalfEdge*> seen;
            for (size_t i = begin; i < end; ++i) {
                if (i + 4 * kAhead < end) __builtin_prefetch(verts[i + 4 * kAhead].get());
                if (i + 3 * kAhead < end)
                    __builtin_prefetch(verts[i + 3 * kAhead]->corners.data());
                if (i + 2 * kAhead < end) {
                    for (const ModelHalfEdge* c : verts[i + 2 * kAhead]->corners)
                        __builtin_prefetch(c);
                }
                if (i + kAhead < end) {
                    for (const ModelHalfEdge* c : verts[i + kAhead]->corners) {
                        // The two fields the fold term reads lie a line apart.
                        if (const ModelEdge* e = c->edge) {
                            __builtin_prefetch(&e->foldAngle);
                            __builtin_prefetch(&e->mountain);
                        }
                        __builtin_prefetch(c->face->normal);
                        __builtin_prefetch(c->shade, 1);
                    }
                }
                const ModelVertex* v = verts[i].get();
                const auto& list = v->corners;
                if (list.empty()) continue;
                // A corner listed twice would be counted twice.
                bool twice = false;
                if (list.size() <= 16) {
                    for (size_t a = 1; a < list.size(); ++a)
                        for (size_t b = 0; b < a; ++b) twice = twice || list[a] == list[b];
                } else {
                    seen.assign(list.begin(), list.end());
                    std::sort(seen.begin(), seen.end());
                    twice = std::adjacent_find(seen.begin(), seen.end()) != seen.end();
                }
                if (twice) {
                    unlisted = true;
                    return;
                }
                const double fv = foldTerm(v);
                const double dv = distanceTerm(v);
                for (ModelHalfEdge* c : list) {
                    if (c->vertex != v || !c->face || c->face->object != &obj) {
                        unlisted = true;
                        return;
                    }
                    const double* n = c->face->normal;
                    double shade = fv * (1 - (n[0] - n[1] - n[2]) * 0.1) * dv;
                    if (shade > 1.0) shade = 1.0;
                    c->shade[0] = static_cast<float>(shade);
                    c->shade[1] = static_cast<float>(shade);
                    c->shade[2] = static_cast<float>(0.95 * shade);
                }
                count += list.size();
            }
            written += count;
        });
        // Distinct corners of the object's faces, as many as the faces hold:
        // every corner has its shade.
        return !unlisted && written == cornerCount;
    };
    for (const auto& obj : objects) {
        if (fromVertices(*obj)) continue;
        // The two vertex terms once per vertex rather than once per corner.
        VertexNumbers numbers(*obj);
        const size_t nv = obj->vertices.size();
        std::vector<double> fold(nv), distance(nv);
        const auto& verts = obj->vertices;
        ParallelFor(nv, kMinPerThread, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                // The records of the vertices ahead, a link at a time: vertex,
                // its corner list, the corners, their edges.
                if (i + 4 * kAhead < end) __builtin_prefetch(verts[i + 4 * kAhead].get());
                if (i + 3 * kAhead < end) __builtin_prefetch(verts[i + 3 * kAhead]->corners.data());
                if (i + 2 * kAhead < end) {
                    for (const ModelHalfEdge* c : verts[i + 2 * kAhead]->corners)
                        __builtin_prefetch(c);
                }
                if (i + kAhead < end) {
                    for (const ModelHalfEdge* c : verts[i + kAhead]->corners)
                        __builtin_prefetch(c->edge);
                }
                const ModelVertex* v = verts[i].get();
                if (v->corners.empty() || !(size > 0)) continue;
                fold[i] = foldTerm(v);
                distance[i] = distanceTerm(v);
            }
        });
        const auto& faces = obj->faces;
        ParallelFor(faces.size(), kMinPerThread / 4, [&](size_t begin, size_t end) {
            for (size_t fi = begin; fi < end; ++fi) {
                PrefetchFaceRecords(faces, fi, end);
                const double* n = faces[fi]->normal;
                for (const auto& c : faces[fi]->corners) {
                    const ModelVertex* v = c->vertex;
                    double shade = 1.0;
                    // No leaving corners (lists not built) or a model without
                    // extent: plain full shade instead of a division by zero.
                    if (v && !v->corners.empty() && size > 0) {
                        const uint32_t i = numbers.Find(v);
                        const double fv = i < nv ? fold[i] : foldTerm(v);
                        const double dv = i < nv ? distance[i] : distanceTerm(v);
                        shade = fv * (1 - (n[0] - n[1] - n[2]) * 0.1) * dv;
                        if (shade > 1.0) shade = 1.0;
                    }
                    c->shade[0] = static_cast<float>(shade);
                    c->shade[1] = static_cast<float>(shade);
                    c->shade[2] = static_cast<float>(0.95 * shade);
                }
            }
        });
    }
}

size_t Model3D::GetFaceCount(bool visibleOnly) const {
    size_t count = 0;
    for (const auto& obj : objects) {
        if (visibleOnly && !obj->IsVisible()) continue;
        count += obj->faces.size();
    }
    return count;
}

Material* Model3D::FindMaterialByName(const std::string& name) const {
    for (const auto& m : materials) {
        if (m->name == name) return m.get();
    }
    return nullptr;
}

void Model3D::ResetEdgeAttributes() {
    for (const auto& obj : objects) {
        for (const auto& e : obj->edges) {
            e->designation = 0;
            e->splitMark = 0;
        }
    }
}

void Model3D::ResetFlapAngles() {
    // Each corner's angles depend only on its twin face's vertices.
    for (const auto& obj : objects) {
        const auto& faces = obj->faces;
        ParallelFor(faces.size(), kMinPerThread, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                PrefetchFaceRecords(faces, i, end);
                for (const auto& c : faces[i]->corners) {
                    c->flap.angle1 = GetCornerAngleForFlap(c.get(), true);
                    c->flap.angle2 = GetCornerAngleForFlap(c.get(), false);
                }
            }
        });
    }
}

void Model3D::FlipTexture(char axis) {
    if (axis != 'u' && axis != 'v') return;
    if (axis == 'u') {
        uFlipped = !uFlipped;
    } else {
        vFlipped = !vFlipped;
    }
    for (const auto& obj : objects) {
        for (const auto& f : obj->faces) {
            for (const auto& c : f->corners) {
                if (axis == 'u') {
                    c->u = 1 - c->u;
                } else {
                    c->v = 1 - c->v;
                }
            }
        }
    }
}

namespace {

struct VertexPairHash {
    size_t operator()(const std::pair<const ModelVertex*, const ModelVertex*>& p) const {
        return static_cast<size_t>(HashPointerPair(p.first, p.second));
    }
};

std::pair<const ModelVertex*, const ModelVertex*> UnorderedPair(const ModelVertex* a,
                                                                const ModelVertex* b) {
    return std::less<const ModelVertex*>()(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
}

}  // namespace

void Model3D::FlipFaces(bool visibleOnly) {
    facesFlipped = !facesFlipped;
    ReverseFaces(visibleOnly);
    // The normals and fold kinds changed: so did the lighting.
    ComputeCornerShades();
}

void Model3D::ReverseFaces(bool visibleOnly) {
    RecordList<ModelEdge> oldEdges;
    for (const auto& obj : objects) {
        if (visibleOnly && obj->visible == 0) continue;
        RecordList<ModelEdge> old = std::move(obj->edges);
        obj->edges.clear();
        for (const auto& f : obj->faces) {
            for (int k = 0; k < 3; ++k) f->normal[k] = -f->normal[k];
            f->planeD = -f->planeD;
            for (const auto& c : f->corners) {
                if (c->joinedTwin && c->joinedTwin->joinedTwin == c.get()) {
                    c->joinedTwin->joinedTwin = nullptr;
                }
                c->edge = nullptr;
                c->twin = nullptr;
                c->next = nullptr;
                c->prev = nullptr;
                c->joinedTwin = nullptr;
            }
            std::reverse(f->corners.begin(), f->corners.end());
            f->LinkCorners();
        }
        const size_t firstNew = obj->edges.size();
        obj->BuildEdges();
        for (size_t i = firstNew; i < obj->edges.size(); ++i) obj->edges[i]->ComputeGeometry();

        // The first new edge over the same two vertices takes an old edge's
        // cut designation; looked up by vertex pair instead of a search per
        // old edge.
        std::unordered_map<std::pair<const ModelVertex*, const ModelVertex*>, ModelEdge*,
                           VertexPairHash>
            firstByPair;
        firstByPair.reserve(obj->edges.size());
        for (const auto& e : obj->edges) firstByPair.emplace(UnorderedPair(e->v1, e->v2), e.get());
        for (const auto& e : old) {
            if (e->designation == 0) continue;
            auto it = firstByPair.find(UnorderedPair(e->v1, e->v2));
            if (it != firstByPair.end()) it->second->designation = e->designation;
        }
        for (auto& e : old) oldEdges.push_back(std::move(e));
    }
    std::unordered_set<const ModelEdge*> doomed;
    doomed.reserve(oldEdges.size());
    for (const auto& e : oldEdges) doomed.insert(e.get());
    ClearPartnerLinksTo(this, doomed);
    oldEdges.clear();
}

void Model3D::Mirror(char axis) {
    if (axis < 'x' || axis > 'z') return;
    const int m = axis - 'x';
    for (const auto& obj : objects) {
        for (const auto& v : obj->vertices) v->pos[m] = -v->pos[m];
        for (const auto& f : obj->faces) {
            for (int k = 0; k < 3; ++k) {
                if (k != m) f->normal[k] = -f->normal[k];
            }
            f->planeD = -f->planeD;
            // The centre follows its vertices.
            f->center[m] = -f->center[m];
        }
    }
    ReverseFaces(false);
    double s[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    s[4 * m] = -1;
    const double origin[3] = {0, 0, 0};
    ComposeOrientation(s, origin);
    ComputeBounds();
    // The shades light the model from beside its new bounds.
    ComputeCornerShades();
}

// ---------------------------------------------------------------- line records

std::vector<Edge6KS>& LineRecords() {
    static std::vector<Edge6KS> records;
    return records;
}

void ClearLineRecords() {
    LineRecords().clear();
    LineRecords().shrink_to_fit();
}

namespace {

// End points of a line record match an edge's vertices when each lies closer
// than this (squared distance).
constexpr double kLineMatchSq = 1e-10;
// Grid cell of the edge index: the matching distance, so that a match lies in
// one of the 27 cells around a point.
constexpr double kLineCell = 1e-5;
// Coordinates beyond this are not put on the grid (the cell index would not
// fit); such edges are checked for every record.
constexpr double kGridLimit = 1e12;

double DistSq(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        return static_cast<size_t>(
            MixHash(static_cast<uint64_t>(k.x) ^
                    MixHash(static_cast<uint64_t>(k.y) ^ MixHash(static_cast<uint64_t>(k.z)))));
    }
};

bool CellOf(const double* p, CellKey& out) {
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(p[k]) || std::fabs(p[k]) > kGridLimit) return false;
    }
    out = {static_cast<int64_t>(std::floor(p[0] / kLineCell)),
           static_cast<int64_t>(std::floor(p[1] / kLineCell)),
           static_cast<int64_t>(std::floor(p[2] / kLineCell))};
    return true;
}

// The edges of one object, indexed by the grid cell of their first vertex.
// Edges merged away during the pass are marked dead and removed at its end,
// so list indices stay valid while records are applied.
class EdgeIndex {
  public:
    explicit EdgeIndex(ModelObject* obj) : obj_(obj), alive_(obj->edges.size(), true) {
        for (uint32_t i = 0; i < obj->edges.size(); ++i) {
            CellKey key;
            if (CellOf(obj->edges[i]->v1->pos, key)) {
                cells_[key].push_back(i);
            } else {
                offGrid_.push_back(i);
            }
        }
    }

    // Lowest list index of a live edge whose end points match p and q in
    // either pairing (and that has two corners, when asked); -1 when none.
    int64_t FindFirst(const double* p, const double* q, bool needTwoCorners) const {
        int64_t best = -1;
        auto consider = [&](uint32_t i) {
            if (!alive_[i] || (best >= 0 && i >= best)) return;
            const ModelEdge* e = obj_->edges[i].get();
            if (needTwoCorners && !e->b) return;
            const bool straight =
                DistSq(e->v1->pos, p) < kLineMatchSq && DistSq(e->v2->pos, q) < kLineMatchSq;
            const bool crossed =
                DistSq(e->v1->pos, q) < kLineMatchSq && DistSq(e->v2->pos, p) < kLineMatchSq;
            if (straight || crossed) best = i;
        };
        for (const double* end : {p, q}) {
            CellKey centre;
            if (!CellOf(end, centre)) {
                // A point off the grid can only match edges off the grid too,
                // or lie out of reach of every cell.
                continue;
            }
            for (int64_t dx = -1; dx <= 1; ++dx) {
                for (int64_t dy = -1; dy <= 1; ++dy) {
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        auto it = cells_.find({centre.x + dx, centre.y + dy, centre.z + dz});
                        if (it == cells_.end()) continue;
                        for (uint32_t i : it->second) consider(i);
                    }
                }
            }
        }
        for (uint32_t i : offGrid_) consider(i);
        return best;
    }

    void Kill(size_t i) { alive_[i] = false; }
    bool AnyDead() const { return std::find(alive_.begin(), alive_.end(), false) != alive_.end(); }
    bool Alive(size_t i) const { return alive_[i]; }

  private:
    ModelObject* obj_;
    std::vector<bool> alive_;
    std::unordered_map<CellKey, std::vector<uint32_t>, CellKeyHash> cells_;
    std::vector<uint32_t> offGrid_;
};

}  // namespace

void ApplyLineRecords(Model3D* model) {
    if (!model) {
        ClearLineRecords();
        return;
    }
    std::unordered_map<ModelObject*, std::unique_ptr<EdgeIndex>> indexes;
    for (const auto& obj : model->objects) indexes.emplace(obj.get(), nullptr);
    const bool partners = AnyPartnerLink(model);
    std::unordered_set<const ModelEdge*> merged;

    for (const Edge6KS& rec : LineRecords()) {
        if (rec.kind < 2 && !rec.diagonal) continue;
        auto found = indexes.find(rec.object);
        if (found == indexes.end()) continue;
        ModelObject* obj = rec.object;
        if (!found->second) found->second = std::make_unique<EdgeIndex>(obj);
        EdgeIndex& index = *found->second;
        const int64_t i = index.FindFirst(rec.pointA, rec.pointB, rec.diagonal != 0);
        if (i < 0) continue;
        ModelEdge* edge = obj->edges[static_cast<size_t>(i)].get();
        if (!rec.diagonal) {
            edge->designation = 1;
            continue;
        }
        // A diagonal between faces other than two triangles is left alone.
        if (MergeTriangles(obj, edge)) {
            index.Kill(static_cast<size_t>(i));
            merged.insert(edge);
        }
    }

    // Links to the merged edges go before the edges themselves.
    if (partners) ClearPartnerLinksTo(model, merged);
    for (const auto& obj : model->objects) {
        const std::unique_ptr<EdgeIndex>& index = indexes[obj.get()];
        if (!index || !index->AnyDead()) continue;
        RecordList<ModelEdge> kept;
        kept.reserve(obj->edges.size());
        for (size_t k = 0; k < obj->edges.size(); ++k) {
            if (index->Alive(k)) kept.push_back(std::move(obj->edges[k]));
        }
        obj->edges = std::move(kept);
    }
    for (const auto& obj : model->objects) obj->RebuildVertexCornerLists();
    ClearLineRecords();
}
