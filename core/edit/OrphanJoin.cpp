#include "core/edit/OrphanJoin.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/CellHash.h"
#include "core/base/Geometry.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "core/base/PointGrid.h"
#include "core/base/ProgressWnd.h"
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

// What the grid of one object's orphan edges keeps of each, by the cell of
// its second vertex: the edge's end points as they were when it was
// entered, so that most candidates are turned away without reaching for the
// edge. The end points in single precision halve the entries' memory; the
// test on them allows for the rounding, so it never turns a match away. A
// merged vertex moves its edges' ends by up to the tolerance: those edges
// are entered again with their new ends; the stale entries only add
// candidates that the test against the live edge turns away.
struct OrphanEntry {
    float p1[3];  // first vertex
    float p2[3];  // second vertex
    uint32_t edge;
};
using OrphanGrid = PointGrid<OrphanEntry>;

OrphanEntry EntryOf(uint32_t edge, const double* p1, const double* p2) {
    OrphanEntry n;
    for (int k = 0; k < 3; ++k) {
        n.p1[k] = static_cast<float>(p1[k]);
        n.p2[k] = static_cast<float>(p2[k]);
    }
    n.edge = edge;
    return n;
}

// Whether the point q may lie within tol of the entry's rounded point r.
inline bool MayBeNear(const double* q, const float* r, double tol) {
    double d = 0, mag = 0;
    for (int k = 0; k < 3; ++k) {
        const double x = r[k];
        d += (q[k] - x) * (q[k] - x);
        mag += std::fabs(x);
    }
    // Rounding moved r by at most 2^-24 of each coordinate (a little more is
    // allowed, for the sums here, for the exact test's own rounding and for
    // numbers too small for single precision); a NaN never turns a match
    // away.
    const double slack = (tol + mag * 1.2e-7) * (1 + 1e-9) + 1e-37;
    return !(d > slack * slack);
}

// The orphans of one object by the cells of both their ends (second vertex
// first), in list order within each pair of cells: a search reads only the
// edges that run between the two cells it asks for, however many edges share
// one end (copies of one triangle, or a fan round one vertex). Edges that
// have found their partner, or were taken as one, are passed over once and
// then skipped.
class OrphanPairIndex {
  public:
    // orphans: edge numbers, ascending; ends(k, p1, p2) gives orphan k's end
    // points.
    template <typename Ends>
    void Build(const OrphanGrid& cells, const std::vector<uint32_t>& orphans, Ends&& ends) {
        const size_t n = orphans.size();
        items_.resize(n);
        ParallelFor(n, 50000, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                const double *p1, *p2;
                ends(k, p1, p2);
                items_[k] = {KeyOf(cells, p2, p1), EntryOf(orphans[k], p1, p2)};
            }
        });
        // A stable sort keeps each pair of cells in list order.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& l, const Item& r) { return l.key < r.key; });
        jump_.resize(n);
        for (size_t k = 0; k < n; ++k) jump_[k] = static_cast<uint32_t>(k);
    }

    static uint64_t KeyOf(const OrphanGrid& cells, const double* second, const double* first) {
        return KeyOfCells(cells.Cell(second[0]), cells.Cell(second[1]), cells.Cell(second[2]),
                          cells.Cell(first[0]), cells.Cell(first[1]), cells.Cell(first[2]));
    }
    static uint64_t KeyOfCells(int64_t x2, int64_t y2, int64_t z2, int64_t x1, int64_t y1,
                               int64_t z1) {
        const uint64_t a = HashCell3(x2, y2, z2), b = HashCell3(x1, y1, z1);
        return a ^ (b * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    }

    // Calls f(entry) on the entries of the key after edge number `after`, in
    // list order, until f returns true. dead(entry) tells an edge that can
    // never be taken again; with `prune` such entries are skipped from then
    // on (not while searches run across threads).
    template <typename Dead, typename F>
    void ForKey(uint64_t key, uint32_t after, bool prune, Dead&& dead, F&& f) {
        const auto lo = std::lower_bound(items_.begin(), items_.end(), key,
                                         [](const Item& it, uint64_t k) { return it.key < k; });
        const auto hi = std::upper_bound(lo, items_.end(), key,
                                         [](uint64_t k, const Item& it) { return k < it.key; });
        const size_t end = static_cast<size_t>(hi - items_.begin());
        // The first entry after `after` (the key's entries are in list order).
        size_t p = static_cast<size_t>(
            std::upper_bound(lo, hi, after,
                             [](uint32_t a, const Item& it) { return a < it.entry.edge; }) -
            items_.begin());
        for (p = Live(p, prune); p < end; p = Live(p + 1, prune)) {
            const OrphanEntry& e = items_[p].entry;
            if (dead(e)) {
                if (prune) jump_[p] = static_cast<uint32_t>(p + 1);
                continue;
            }
            if (f(e)) return;
        }
    }

  private:
    struct Item {
        uint64_t key;
        OrphanEntry entry;
    };
    // The first place at or after p not known to be dead.
    size_t Live(size_t p, bool prune) {
        size_t r = p;
        while (r < jump_.size() && jump_[r] != r) r = jump_[r];
        if (prune) {
            while (p < jump_.size() && jump_[p] != p) {
                const size_t next = jump_[p];
                jump_[p] = static_cast<uint32_t>(r);
                p = next;
            }
        }
        return r;
    }

    std::vector<Item> items_;
    std::vector<uint32_t> jump_;
};

class OrphanJoiner {
  public:
    OrphanJoiner(Model3D* model, bool useGrid, CProgressWnd* progress)
        : model_(model), useGrid_(useGrid), progress_(progress) {}

    bool Cancelled() const { return cancelled_; }

    int Run() {
        const double size = model_->size;
        tol_ = size * 1e-6;
        size_t vertexCount = 0;
        for (const auto& obj : model_->objects) vertexCount += obj->vertices.size();
        verts_.resize(vertexCount);
        parent_.resize(vertexCount);
        vertexCount = 0;
        for (const auto& obj : model_->objects) {
            for (const auto& v : obj->vertices) {
                verts_[vertexCount] = v.get();
                parent_[vertexCount] = static_cast<uint32_t>(vertexCount);
                v->index = static_cast<uint32_t>(vertexCount++);
            }
        }
        vertexCount_ = vertexCount;
        for (const auto& obj : model_->objects) {
            for (const auto& e : obj->edges) e->visited = 0;
            for (const auto& v : obj->vertices) v->flag = 0;
        }

        if (progress_) {
            for (const auto& obj : model_->objects)
                if (obj->IsVisible()) work_ += obj->edges.size();
            progress_->SetRange(0, 100);
        }
        int pairs = 0;
        for (const auto& obj : model_->objects) {
            if (cancelled_) break;
            if (!obj->IsVisible()) continue;
            pairs += JoinInObject(*obj);
            done_ += obj->edges.size();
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
        // An object without joins keeps its (exact) corner lists.
        for (const auto& obj : model_->objects)
            if (changed_.count(obj.get())) obj->RebuildVertexCornerLists();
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
        // A size that is not a number matches nothing; an edge whose vertex
        // is not in the model's lists cannot be followed through the merges.
        if (!(tol_ >= 0) || HasStrayVertex(obj)) return 0;
        const bool grid = useGrid_ && GridUsable(obj);
        // The edges that may look for a partner, in list order (no edge
        // becomes an orphan on the way).
        std::vector<uint32_t> orphans;
        std::unique_ptr<OrphanGrid> cells;
        if (!grid) {
            for (size_t i = 0; i < n; ++i)
                if (IsOrphan(edges[i].get())) orphans.push_back(static_cast<uint32_t>(i));
        } else {
            // The list position travels in the sort key, which the mirror
            // partners fill anew at the end; the edges are read across
            // threads.
            {
                std::vector<uint8_t> orphan(n);
                ParallelFor(n, 50000, [&](size_t begin, size_t end) {
                    for (size_t i = begin; i < end; ++i) {
                        edges[i]->sortKey = static_cast<double>(i);
                        orphan[i] = IsOrphan(edges[i].get());
                    }
                });
                for (size_t i = 0; i < n; ++i)
                    if (orphan[i]) orphans.push_back(static_cast<uint32_t>(i));
            }
            // Cells a thousandth of the model wide hold a few vertices each on
            // fine models, and never less than the tolerance. The orphans go
            // in by the cells of both ends; the grid of single points takes
            // the edges whose ends a merge moves.
            cells = std::make_unique<OrphanGrid>(CellWidth());
            pairs_ = std::make_unique<OrphanPairIndex>();
            pairs_->Build(*cells, orphans, [&](size_t k, const double*& p1, const double*& p2) {
                const ModelEdge& e = *edges[orphans[k]];
                p1 = e.v1->pos;
                p2 = e.v2->pos;
            });
        }
        grid_ = cells.get();
        // Each orphan's partner as the model stands before any join, found
        // across threads (the searches only read). While no merge has moved
        // an end point (copies at one place, the usual case), joins only take
        // candidates away: a first guess still free is the answer, and no
        // guess means no partner. Once an end point has moved, the search
        // runs on the model as it then stands.
        std::vector<uint32_t> guess;
        if (grid) {
            guess.assign(orphans.size(), kNone);
            parallel_ = true;
            ParallelFor(orphans.size(), 20000, [&](size_t begin, size_t end) {
                for (size_t k = begin; k < end; ++k) {
                    const ModelEdge* f = FindByGrid(obj, orphans[k]);
                    if (f) guess[k] = static_cast<uint32_t>(f->sortKey);
                }
            });
            parallel_ = false;
        }
        moved_ = false;
        membersBuilt_ = false;
        int pairs = 0;
        for (size_t k = 0; k < orphans.size(); ++k) {
            if (progress_ && k % kOrphansPerPump == 0 && k > 0 && Pump(k)) break;
            const size_t i = orphans[k];
            ModelEdge* e = edges[i].get();
            if (e->visited || !IsOrphan(e)) continue;
            ModelEdge* f = nullptr;
            if (!grid) {
                f = FindByScan(obj, i);
            } else if (!moved_ && (guess[k] == kNone || !edges[guess[k]]->visited)) {
                f = guess[k] == kNone ? nullptr : edges[guess[k]].get();
            } else {
                f = FindByGrid(obj, i);
            }
            if (!f) continue;
            if (grid) {
                const uint32_t x1 = Root(f->v2->index), y1 = Root(e->v1->index);
                if (x1 != y1) Unite(obj, x1, y1);
                const uint32_t x2 = Root(f->v1->index), y2 = Root(e->v2->index);
                if (x2 != y2) Unite(obj, x2, y2);
                e->v1 = verts_[Root(e->v1->index)];
                e->v2 = verts_[Root(e->v2->index)];
            } else {
                // The table of each vertex's faces is needed only from the
                // first merge.
                if (!table_) BuildTable();
                if (e->v1 != f->v2) Merge(f->v2, e->v1);
                if (e->v2 != f->v1) Merge(f->v1, e->v2);
            }
            f->visited = 1;
            changed_.insert(&obj);
            e->b = f->a;
            f->a->edge = e;
            e->a->twin = e->b;
            e->b->twin = e->a;
            e->ComputeGeometry();
            ++pairs;
        }
        if (grid && pairs > 0) Repoint(obj);
        grid_ = nullptr;
        pairs_.reset();
        return pairs;
    }

    // Moves the bar to the share of the work done with the object's first k
    // orphans, pumps input, and tells whether the user has cancelled.
    bool Pump(size_t k) {
        const size_t at = done_ + k;
        progress_->SetPos(work_ ? static_cast<int>(std::min<size_t>(100, at * 100 / work_)) : 0);
        progress_->PeekAndPump(true);
        cancelled_ = progress_->Cancelled();
        return cancelled_;
    }

    // The vertex that stands for vertex number i now: merges link each
    // merged-away vertex to the one it went into. Halves the path on the
    // way, except while searches run across threads (nothing has been
    // merged in the object then).
    uint32_t Root(uint32_t i) const {
        if (parallel_) {
            while (parent_[i] != i) i = parent_[i];
            return i;
        }
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    const ModelVertex* Cur(const ModelVertex* v) const { return verts_[Root(v->index)]; }

    // Merges vertex x into vertex y (both standing for themselves). The
    // corners and edges are pointed at y once the object is done (Repoint);
    // until then the searches read through Root. An edge whose end moves
    // is entered in the grid again, which needs each merged set's members and
    // the edges at each vertex (made at the first such merge).
    void Unite(ModelObject& obj, uint32_t x, uint32_t y) {
        const bool moves = !std::equal(verts_[x]->pos, verts_[x]->pos + 3, verts_[y]->pos);
        if (moves && !membersBuilt_) BuildMembers(obj);
        parent_[x] = y;
        verts_[x]->flag = 1;
        if (!membersBuilt_) return;
        if (moves) {
            moved_ = true;
            for (uint32_t u = memberHead_[x - base_]; u != kNone; u = memberNext_[u - base_]) {
                for (uint32_t k = edgeStart_[u - base_]; k < edgeStart_[u - base_ + 1]; ++k) {
                    const uint32_t j = edgeAt_[k];
                    const ModelEdge* edge = obj.edges[j].get();
                    if (IsOrphan(edge) && !edge->visited)
                        grid_->Add(Cur(edge->v2)->pos,
                                   EntryOf(j, Cur(edge->v1)->pos, Cur(edge->v2)->pos));
                }
            }
        }
        // x's members join y's.
        if (memberHead_[x - base_] != kNone) {
            if (memberHead_[y - base_] == kNone)
                memberHead_[y - base_] = memberHead_[x - base_];
            else
                memberNext_[memberTail_[y - base_] - base_] = memberHead_[x - base_];
            memberTail_[y - base_] = memberTail_[x - base_];
            memberHead_[x - base_] = memberTail_[x - base_] = kNone;
        }
    }

    // The members of every merged set of the object's vertices (by the
    // vertex standing for it), and the edges at each vertex. The object's
    // vertices are numbered consecutively from base_.
    void BuildMembers(const ModelObject& obj) {
        const size_t nv = obj.vertices.size();
        base_ = nv ? obj.vertices.front()->index : 0;
        memberHead_.assign(nv, kNone);
        memberTail_.assign(nv, kNone);
        memberNext_.assign(nv, kNone);
        for (const auto& v : obj.vertices) {
            const uint32_t r = Root(v->index) - base_;
            const uint32_t u = v->index;
            if (memberHead_[r] == kNone)
                memberHead_[r] = u;
            else
                memberNext_[memberTail_[r] - base_] = u;
            memberTail_[r] = u;
        }
        edgeStart_.assign(nv + 1, 0);
        for (const auto& e : obj.edges) {
            ++edgeStart_[e->v1->index - base_ + 1];
            ++edgeStart_[e->v2->index - base_ + 1];
        }
        for (size_t k = 0; k < nv; ++k) edgeStart_[k + 1] += edgeStart_[k];
        edgeAt_.resize(edgeStart_[nv]);
        std::vector<uint32_t> fill(edgeStart_.begin(), edgeStart_.end() - 1);
        for (size_t j = 0; j < obj.edges.size(); ++j) {
            const ModelEdge* e = obj.edges[j].get();
            edgeAt_[fill[e->v1->index - base_]++] = static_cast<uint32_t>(j);
            edgeAt_[fill[e->v2->index - base_]++] = static_cast<uint32_t>(j);
        }
        membersBuilt_ = true;
    }

    bool Ours(const ModelVertex* v) const {
        return v && v->index < verts_.size() && verts_[v->index] == v;
    }

    bool HasStrayVertex(const ModelObject& obj) const {
        std::atomic<bool> stray{false};
        ParallelFor(obj.edges.size(), 50000, [&](size_t begin, size_t end) {
            bool found = false;
            for (size_t i = begin; i < end && !found; ++i) {
                const ModelEdge* e = obj.edges[i].get();
                found = !Ours(e->v1) || !Ours(e->v2);
            }
            if (found) stray = true;
        });
        return stray;
    }

    // Points every corner and edge of the object at the vertex standing for
    // its own.
    void Repoint(ModelObject& obj) {
        for (const auto& v : obj.vertices) parent_[v->index] = Root(v->index);
        ParallelFor(obj.faces.size(), 20000, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                for (const auto& c : obj.faces[i]->corners)
                    c->vertex = verts_[parent_[c->vertex->index]];
        });
        ParallelFor(obj.edges.size(), 20000, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                ModelEdge* e = obj.edges[i].get();
                e->v1 = verts_[parent_[e->v1->index]];
                e->v2 = verts_[parent_[e->v2->index]];
            }
        });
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
        return f != e && !f->visited && IsOrphan(f) &&
               Distance3D(Cur(e->v1)->pos, Cur(f->v2)->pos) <= tol_ &&
               Distance3D(Cur(e->v2)->pos, Cur(f->v1)->pos) <= tol_;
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
    // position among the candidates that run from near e's second vertex to
    // near its first.
    ModelEdge* FindByGrid(ModelObject& obj, size_t i) const {
        const ModelEdge* e = obj.edges[i].get();
        uint32_t best = kNone;
        // A box a little wider than the tolerance: rounding at a cell border
        // cannot hide a match.
        const double r = tol_ * 1.001;
        const double* a1 = Cur(e->v1)->pos;
        const double* a2 = Cur(e->v2)->pos;
        // Whether the scan of one pair of cells can stop (the entries come
        // in list order).
        auto consider = [&](const OrphanEntry& n) {
            const uint32_t j = n.edge;
            if (j >= best) return true;
            if (j <= i || !MayBeNear(a1, n.p2, tol_) || !MayBeNear(a2, n.p1, tol_)) return false;
            if (!Matches(e, obj.edges[j].get())) return false;
            best = j;
            return true;
        };
        int64_t lo[6], hi[6];
        for (int k = 0; k < 6; ++k) {
            const double c = k < 3 ? a1[k] : a2[k - 3];
            const double a = c - r, b = c + r;
            if (!(a <= b)) return nullptr;
            lo[k] = grid_->Cell(a);
            hi[k] = grid_->Cell(b);
        }
        auto dead = [&](const OrphanEntry& n) {
            const ModelEdge* f = obj.edges[n.edge].get();
            return f->visited || !IsOrphan(f);
        };
        for (int64_t x2 = lo[0]; x2 <= hi[0]; ++x2)
            for (int64_t y2 = lo[1]; y2 <= hi[1]; ++y2)
                for (int64_t z2 = lo[2]; z2 <= hi[2]; ++z2)
                    for (int64_t x1 = lo[3]; x1 <= hi[3]; ++x1)
                        for (int64_t y1 = lo[4]; y1 <= hi[4]; ++y1)
                            for (int64_t z1 = lo[5]; z1 <= hi[5]; ++z1)
                                pairs_->ForKey(
                                    OrphanPairIndex::KeyOfCells(x2, y2, z2, x1, y1, z1),
                                    static_cast<uint32_t>(i), !parallel_, dead, consider);
        grid_->ForNear(a1, r, [&](const OrphanEntry& n) { consider(n); });
        return best == kNone ? nullptr : obj.edges[best].get();
    }

    // The literal merge of the reference: every corner that starts at `from`
    // and every edge that ends at it, in the faces that use it, now refer to
    // `to`.
    void Merge(ModelVertex* from, ModelVertex* to) {
        from->flag = 1;
        table_->ForFaces(from->index, [&](ModelFace* face) {
            for (const auto& c : face->corners) {
                if (c->vertex == from) c->vertex = to;
                ModelEdge* edge = c->edge;
                if (!edge) continue;
                if (edge->v1 == from) edge->v1 = to;
                if (edge->v2 == from) edge->v2 = to;
            }
        });
        table_->MoveAll(from->index, to->index);
    }

    double CellWidth() const {
        return model_->size > 0 ? std::max(tol_, model_->size / 1024) : 1.0;
    }

    // Positions whose cell numbers fit comfortably in 64 bits.
    bool GridUsable(const ModelObject& obj) const {
        if (obj.edges.size() >= OrphanGrid::kMaxEntries) return false;
        const double cell = CellWidth();
        if (!OrphanGrid::Fits(cell)) return false;
        const double limit = 1e15 * cell;
        if (!(tol_ < limit)) return false;
        std::atomic<bool> far{false};
        ParallelFor(obj.vertices.size(), 50000, [&](size_t begin, size_t end) {
            bool found = false;
            for (size_t i = begin; i < end && !found; ++i)
                for (double x : obj.vertices[i]->pos) found = found || !(std::fabs(x) < limit);
            if (found) far = true;
        });
        return !far;
    }

    // Orphans looked at between two pumps of the progress window.
    static constexpr size_t kOrphansPerPump = 4096;

    Model3D* model_;
    bool useGrid_;
    CProgressWnd* progress_;
    bool cancelled_ = false;
    size_t work_ = 0, done_ = 0;  // edges of the visible objects: all, and behind us
    std::unique_ptr<OrphanPairIndex> pairs_;
    double tol_ = 0;
    size_t vertexCount_ = 0;
    std::unique_ptr<VertexFaceTable> table_;
    std::unordered_set<const ModelObject*> changed_;  // objects with joins
    OrphanGrid* grid_ = nullptr;
    bool moved_ = false;  // a merge has moved an end point in this object
    // Merged sets (see Root and Unite).
    std::vector<ModelVertex*> verts_;  // by vertex number
    mutable std::vector<uint32_t> parent_;
    bool parallel_ = false;
    bool membersBuilt_ = false;
    uint32_t base_ = 0;  // number of the object's first vertex
    std::vector<uint32_t> memberHead_, memberTail_, memberNext_;
    std::vector<uint32_t> edgeStart_, edgeAt_;
};

int JoinOrphans(Model3D* model, bool report, bool useGrid, CProgressWnd* progress) {
    OrphanJoiner joiner(model, useGrid, progress);
    const int pairs = joiner.Run();
    if (!joiner.Cancelled() && (report || pairs > 0)) {
        std::string text = platform::LoadStr(kStrJoinedEdges);
        const size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(pairs));
        platform::messages().ShowInformation(text);
    }
    return pairs;
}

}  // namespace

int JoinAdjacentOrphanEdges(Model3D* model, bool report, CProgressWnd* progress) {
    return JoinOrphans(model, report, true, progress);
}

int orphan_detail::JoinAdjacentOrphanEdgesPairwise(Model3D* model, bool report) {
    return JoinOrphans(model, report, false, nullptr);
}
