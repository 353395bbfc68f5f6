#include "core/OrphanJoin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CellHash.h"
#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Geometry.h"
#include "core/MirrorOps.h"
#include "core/Model.h"
#include "core/Parallel.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

constexpr int kStrJoinedEdges = 207;  // "%d個の辺を接合しました"
constexpr uint32_t kNone = UINT32_MAX;

// An edge that may take a second corner: it has its first and lacks the other.
inline bool IsOrphan(const ModelEdge* e) {
    return e->a && !e->b;
}

// For every vertex (by its number), the faces that use it, as chains of
// entries, so that a merged vertex's users are found without scanning the
// model, and a merged-away vertex's chain is handed on in one step.
class VertexFaceTable {
  public:
    VertexFaceTable(size_t vertices, size_t corners)
        : head_(vertices, kNone), tail_(vertices, kNone) {
        face_.reserve(corners);
        next_.reserve(corners);
    }
    void Add(uint32_t v, ModelFace* f) {
        const uint32_t k = static_cast<uint32_t>(face_.size());
        face_.push_back(f);
        next_.push_back(kNone);
        if (tail_[v] == kNone)
            head_[v] = k;
        else
            next_[tail_[v]] = k;
        tail_[v] = k;
    }
    // Appends from's chain to to's; from's is left empty.
    void MoveAll(uint32_t from, uint32_t to) {
        if (head_[from] == kNone || from == to) return;
        if (tail_[to] == kNone)
            head_[to] = head_[from];
        else
            next_[tail_[to]] = head_[from];
        tail_[to] = tail_[from];
        head_[from] = tail_[from] = kNone;
    }
    template <typename F>
    void ForFaces(uint32_t v, F&& f) const {
        for (uint32_t k = head_[v]; k != kNone; k = next_[k]) f(face_[k]);
    }

  private:
    std::vector<uint32_t> head_, tail_;
    std::vector<ModelFace*> face_;
    std::vector<uint32_t> next_;
};

// The orphan edges of one object by the cell of their second vertex, in an
// open table of hashed cells. Cells are at least as wide as the tolerance, so
// an edge whose second vertex lies within the tolerance of a point is in one
// of the cells that the tolerance box about the point touches. Each entry
// keeps the edge's end points as they were when it was entered, so that most
// candidates are turned away without reaching for the edge. The first
// entries lie together by cell (the search waits mostly for memory). A
// merged vertex moves its edges' ends by up to the tolerance: those edges
// are entered again, in chains beside the first entries, with their new
// ends; the stale entries only add candidates that the test against the
// live edge turns away.
class OrphanGrid {
  public:
    struct Entry {
        double p1[3];  // first vertex
        double p2[3];  // second vertex
        uint32_t edge;
        uint32_t next;  // in the chains of entries made again
    };

    // Enters every orphan edge of the list; each edge's sort key is set to
    // its list position.
    OrphanGrid(const RecordList<ModelEdge>& edges, double cell) : inv_(1.0 / cell) {
        const size_t n = edges.size();
        size_t cap = 16;
        while (cap < 2 * n) cap <<= 1;
        mask_ = cap - 1;
        std::vector<uint32_t> bucket(n);
        ParallelFor(n, 50000, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                ModelEdge* e = edges[i].get();
                // The list position travels in the sort key, which the mirror
                // partners fill anew at the end.
                e->sortKey = static_cast<double>(i);
                bucket[i] = IsOrphan(e) ? static_cast<uint32_t>(Bucket(e->v2->pos)) : kNone;
            }
        });
        start_.assign(cap + 1, 0);
        for (uint32_t b : bucket)
            if (b != kNone) ++start_[b + 1];
        for (size_t b = 0; b < cap; ++b) start_[b + 1] += start_[b];
        first_.resize(start_[cap]);
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            if (bucket[i] == kNone) continue;
            Set(first_[fill[bucket[i]]++], static_cast<uint32_t>(i), *edges[i]);
        }
        heads_.assign(cap, kNone);
    }
    void Insert(uint32_t edge, const ModelEdge& e) {
        const size_t h = Bucket(e.v2->pos);
        Entry n;
        Set(n, edge, e);
        n.next = heads_[h];
        more_.push_back(n);
        heads_[h] = static_cast<uint32_t>(more_.size() - 1);
    }
    // Calls f(entry) for the entries of every cell that the box p +- tol touches.
    template <typename F>
    void ForNear(const double* p, double tol, F&& f) const {
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = Cell(p[k] - tol);
            hi[k] = Cell(p[k] + tol);
        }
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const size_t h = HashCell3(x, y, z) & mask_;
                    for (uint32_t k = start_[h]; k < start_[h + 1]; ++k) f(first_[k]);
                    for (uint32_t k = heads_[h]; k != kNone; k = more_[k].next) f(more_[k]);
                }
    }
    int64_t Cell(double v) const { return static_cast<int64_t>(std::floor(v * inv_)); }

    // Asks for the place of p's cell ahead of time (step 1), then for its
    // first entries (step 2).
    void PrefetchCell(const double* p) const {
        __builtin_prefetch(&start_[Bucket(p)]);
        __builtin_prefetch(&heads_[Bucket(p)]);
    }
    void PrefetchEntries(const double* p) const {
        const Entry* e = first_.data() + start_[Bucket(p)];
        __builtin_prefetch(e);
        __builtin_prefetch(reinterpret_cast<const char*>(e) + 64);
        __builtin_prefetch(reinterpret_cast<const char*>(e) + 128);
    }

  private:
    static void Set(Entry& n, uint32_t edge, const ModelEdge& e) {
        std::copy(e.v1->pos, e.v1->pos + 3, n.p1);
        std::copy(e.v2->pos, e.v2->pos + 3, n.p2);
        n.edge = edge;
        n.next = kNone;
    }
    size_t Bucket(const double* p) const {
        return HashCell3(Cell(p[0]), Cell(p[1]), Cell(p[2])) & mask_;
    }
    double inv_;
    size_t mask_ = 0;
    std::vector<uint32_t> start_;  // first entries of bucket b: [start_[b], start_[b + 1])
    std::vector<Entry> first_;
    std::vector<uint32_t> heads_;  // chains of entries made again
    std::vector<Entry> more_;
};

class OrphanJoiner {
  public:
    OrphanJoiner(Model3D* model, bool useGrid) : model_(model), useGrid_(useGrid) {}

    int Run() {
        const double size = model_->size;
        tol_ = size * 1e-6;
        size_t vertexCount = 0;
        for (const auto& obj : model_->objects) {
            for (const auto& v : obj->vertices) v->index = static_cast<uint32_t>(vertexCount++);
        }
        vertexCount_ = vertexCount;
        for (const auto& obj : model_->objects) {
            for (const auto& e : obj->edges) e->visited = 0;
            for (const auto& v : obj->vertices) v->flag = 0;
        }

        int pairs = 0;
        for (const auto& obj : model_->objects) {
            if (!obj->IsVisible()) continue;
            pairs += JoinInObject(*obj);
        }

        RelinkOutlineRecords();
        for (const auto& obj : model_->objects) {
            if (!changed_.count(obj.get())) continue;
            // The absorbed edges and merged-away vertices are no longer
            // referenced by anything: they are deleted with the lists' entries.
            RecordList<ModelEdge> edges;
            edges.reserve(obj->edges.size());
            for (auto& e : obj->edges)
                if (!e->visited) edges.push_back(std::move(e));
            obj->edges = std::move(edges);
            RecordList<ModelVertex> vertices;
            vertices.reserve(obj->vertices.size());
            for (auto& v : obj->vertices)
                if (!v->flag) vertices.push_back(std::move(v));
            obj->vertices = std::move(vertices);
        }
        for (const auto& obj : model_->objects) obj->RebuildVertexCornerLists();
        FindMirrorPartnerEdges(model_);
        return pairs;
    }

  private:
    // A development made before the join keeps outline records of absorbed
    // edges: they now stand for the edge that took the absorbed one's corner.
    void RelinkOutlineRecords() {
        PMdoc* doc = model_->owner;
        if (!doc || !doc->development) return;
        for (const auto& part : doc->development->parts)
            for (const auto& rec : part->outline)
                if (rec->edge && rec->edge->visited && rec->a) rec->edge = rec->a->edge;
    }

    int JoinInObject(ModelObject& obj) {
        auto& edges = obj.edges;
        const size_t n = edges.size();
        const bool grid = useGrid_ && GridUsable(obj);
        std::unique_ptr<OrphanGrid> cells;
        if (grid) {
            // Cells a thousandth of the model wide hold a few vertices each on
            // fine models, and never less than the tolerance.
            const double cell = model_->size > 0 ? std::max(tol_, model_->size / 1024) : 1.0;
            cells = std::make_unique<OrphanGrid>(edges, cell);
        }
        grid_ = cells.get();

        int pairs = 0;
        for (size_t i = 0; i < n; ++i) {
            if (grid) Prefetch(edges, i);
            ModelEdge* e = edges[i].get();
            if (e->visited || !IsOrphan(e)) continue;
            ModelEdge* f = grid ? FindByGrid(obj, i) : FindByScan(obj, i);
            if (!f) continue;
            // The table of each vertex's faces is needed only from the first merge.
            if (!table_) BuildTable();
            if (e->v1 != f->v2) Merge(f->v2, e->v1);
            if (e->v2 != f->v1) Merge(f->v1, e->v2);
            f->visited = 1;
            changed_.insert(&obj);
            e->b = f->a;
            f->a->edge = e;
            e->a->twin = e->b;
            e->b->twin = e->a;
            e->ComputeGeometry();
            ++pairs;
        }
        grid_ = nullptr;
        return pairs;
    }

    // The search of edge i waits mostly for memory: its first vertex, the
    // chain head of its cell and the first entry. They are asked for some
    // edges ahead, one link per step, as the edge's links stand now (a merge
    // in between only makes a guess miss).
    void Prefetch(const RecordList<ModelEdge>& edges, size_t i) const {
        const size_t n = edges.size();
        // Half the edges are passed over at once (absorbed ones): the
        // distances are twice the steps that the others take.
        if (i + 32 < n) __builtin_prefetch(edges[i + 32].get());
        if (i + 24 < n) __builtin_prefetch(edges[i + 24]->v1);
        if (i + 16 < n) grid_->PrefetchCell(edges[i + 16]->v1->pos);
        if (i + 8 < n) grid_->PrefetchEntries(edges[i + 8]->v1->pos);
    }

    void BuildTable() {
        size_t corners = 0;
        for (const auto& obj : model_->objects)
            for (const auto& f : obj->faces) corners += f->corners.size();
        table_ = std::make_unique<VertexFaceTable>(vertexCount_, corners);
        for (const auto& obj : model_->objects)
            for (const auto& f : obj->faces)
                for (const auto& c : f->corners) table_->Add(c->vertex->index, f.get());
    }

    bool Matches(const ModelEdge* e, const ModelEdge* f) const {
        return f != e && !f->visited && IsOrphan(f) && Distance3D(e->v1->pos, f->v2->pos) <= tol_ &&
               Distance3D(e->v2->pos, f->v1->pos) <= tol_;
    }

    ModelEdge* FindByScan(ModelObject& obj, size_t i) const {
        const ModelEdge* e = obj.edges[i].get();
        for (size_t j = i; j < obj.edges.size(); ++j) {
            ModelEdge* f = obj.edges[j].get();
            if (Matches(e, f)) return f;
        }
        return nullptr;
    }

    // The first matching edge after i in list order: the lowest list
    // position among the candidates near e's first vertex.
    ModelEdge* FindByGrid(ModelObject& obj, size_t i) const {
        const ModelEdge* e = obj.edges[i].get();
        uint32_t best = kNone;
        // A box a little wider than the tolerance: rounding at a cell border
        // cannot hide a match.
        const double* a1 = e->v1->pos;
        const double* a2 = e->v2->pos;
        grid_->ForNear(a1, tol_ * 1.001, [&](const OrphanGrid::Entry& n) {
            const uint32_t j = n.edge;
            if (j <= i || j >= best) return;
            if (Distance3D(a1, n.p2) > tol_ || Distance3D(a2, n.p1) > tol_) return;
            if (Matches(e, obj.edges[j].get())) best = j;
        });
        return best == kNone ? nullptr : obj.edges[best].get();
    }

    // Every corner that starts at `from` and every edge that ends at it, in
    // the faces that use it, now refer to `to`.
    void Merge(ModelVertex* from, ModelVertex* to) {
        from->flag = 1;
        // Copies at the very same place (the usual case) leave the entries
        // of their edges true.
        const bool moves = !std::equal(from->pos, from->pos + 3, to->pos);
        table_->ForFaces(from->index, [&](ModelFace* face) {
            for (const auto& c : face->corners) {
                if (c->vertex == from) c->vertex = to;
                ModelEdge* edge = c->edge;
                if (!edge) continue;
                bool moved = false;
                if (edge->v1 == from) {
                    edge->v1 = to;
                    moved = true;
                }
                if (edge->v2 == from) {
                    edge->v2 = to;
                    moved = true;
                }
                if (moved && moves && grid_ && IsOrphan(edge) && !edge->visited)
                    grid_->Insert(static_cast<uint32_t>(edge->sortKey), *edge);
            }
        });
        table_->MoveAll(from->index, to->index);
    }

    // Positions whose cell numbers fit comfortably in 64 bits.
    bool GridUsable(const ModelObject& obj) const {
        if (obj.edges.size() >= kNone) return false;
        const double cell = model_->size > 0 ? std::max(tol_, model_->size / 1024) : 1.0;
        const double limit = 1e15 * cell;
        if (!(tol_ < limit)) return false;
        for (const auto& v : obj.vertices)
            for (double x : v->pos)
                if (!(std::fabs(x) < limit)) return false;
        return true;
    }

    Model3D* model_;
    bool useGrid_;
    double tol_ = 0;
    size_t vertexCount_ = 0;
    std::unique_ptr<VertexFaceTable> table_;
    std::unordered_set<const ModelObject*> changed_;  // objects with joins
    OrphanGrid* grid_ = nullptr;
};

int JoinOrphans(Model3D* model, bool report, bool useGrid) {
    const int pairs = OrphanJoiner(model, useGrid).Run();
    if (report || pairs > 0) {
        std::string text = platform::LoadStr(kStrJoinedEdges);
        const size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(pairs));
        platform::messages().Show(text);
    }
    return pairs;
}

}  // namespace

int JoinAdjacentOrphanEdges(Model3D* model, bool report) {
    return JoinOrphans(model, report, true);
}

int orphan_detail::JoinAdjacentOrphanEdgesPairwise(Model3D* model, bool report) {
    return JoinOrphans(model, report, false);
}
