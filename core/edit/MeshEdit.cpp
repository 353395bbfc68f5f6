#include "core/edit/MeshEdit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/model/Model.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kUvSame = 1e-8;

struct Uv {
    double u = 0, v = 0;
};
Uv UvOf(const ModelHalfEdge* c) { return c ? Uv{c->u, c->v} : Uv{}; }
void SetUv(ModelHalfEdge* c, Uv t) {
    c->u = t.u;
    c->v = t.v;
}
Uv Mean(Uv a, Uv b) { return {0.5 * (a.u + b.u), 0.5 * (a.v + b.v)}; }

void Midpoint(const double* p, const double* q, double* out) {
    for (int k = 0; k < 3; ++k) out[k] = 0.5 * (p[k] + q[k]);
}

// Clears every partner link in the model that names one of the doomed edges,
// and the doomed edges' own links, so that no edge keeps naming a freed one.
void DropPartners(Model3D* model, const std::unordered_set<const ModelEdge*>& doomed) {
    if (doomed.empty()) return;
    if (model) {
        for (const auto& obj : model->objects)
            for (const auto& e : obj->edges)
                if (e->partner && doomed.count(e->partner)) e->partner = nullptr;
    }
    for (const ModelEdge* e : doomed) const_cast<ModelEdge*>(e)->partner = nullptr;
}

// Puts `fresh` in the slot of `old` in the edge.
void ReplaceSlot(ModelEdge* e, const ModelHalfEdge* old, ModelHalfEdge* fresh) {
    if (!e) return;
    if (e->a == old)
        e->a = fresh;
    else if (e->b == old)
        e->b = fresh;
}

// An edge whose first slot emptied takes its second corner there; its end
// vertices follow its first corner.
void NormaliseEdge(ModelEdge* e) {
    if (!e->a && e->b) std::swap(e->a, e->b);
    if (e->a) {
        e->v1 = e->a->vertex;
        if (e->a->next) e->v2 = e->a->next->vertex;
    }
}

void RemoveFace(ModelObject* obj, const ModelFace* f) {
    std::erase_if(obj->faces, [f](const std::unique_ptr<ModelFace>& x) { return x.get() == f; });
}

void RemoveEdges(ModelObject* obj, const std::unordered_set<const ModelEdge*>& doomed) {
    std::erase_if(obj->edges,
                  [&](const std::unique_ptr<ModelEdge>& x) { return doomed.count(x.get()) != 0; });
}

ModelEdge* AppendEdge(ModelObject* obj, ModelHalfEdge* a, ModelHalfEdge* b) {
    auto e = std::make_unique<ModelEdge>(a, b, a->vertex, a->next ? a->next->vertex : nullptr);
    a->edge = e.get();
    a->twin = b;
    if (b) {
        b->edge = e.get();
        b->twin = a;
    }
    obj->edges.push_back(std::move(e));
    return obj->edges.back().get();
}

// A new face of the object over the vertices, material of `like`; corners
// linked, normal computed; not yet in the object's list.
std::unique_ptr<ModelFace> NewTriangle(ModelObject* obj, const ModelFace* like,
                                       std::initializer_list<ModelVertex*> vs) {
    auto f = std::make_unique<ModelFace>(obj);
    f->material = like->material;
    for (ModelVertex* v : vs) f->AddCorner(v);
    f->LinkCorners();
    f->ComputeNormal();
    return f;
}

bool IsTriangleFace(const ModelFace* f) { return f && f->corners.size() == 3; }

// A vertex is fixed when it lies on the boundary or on a cut-designated edge.
bool IsFixed(const ModelVertex* v) {
    for (const ModelHalfEdge* c : v->corners) {
        if (!c->twin) return true;
        if (c->edge && c->edge->designation == 1) return true;
    }
    return false;
}

// Refills the corner lists of the given vertices from every face of the
// object, in face and corner order.
void RefillCornerLists(ModelObject* obj, std::initializer_list<ModelVertex*> vs) {
    for (ModelVertex* v : vs) v->corners.clear();
    for (const auto& f : obj->faces)
        for (const auto& c : f->corners)
            for (ModelVertex* v : vs)
                if (c->vertex == v) {
                    v->corners.push_back(c.get());
                    break;
                }
}

// 180 minus the angle between the normals of triangles (p0, p1, p2) and
// (q0, q1, q2), as ModelEdge::ComputeGeometry measures a fold; 180 when a
// normal has no length.
double FoldBetween(const double* p0, const double* p1, const double* p2, const double* q0,
                   const double* q1, const double* q2) {
    auto normal = [](const double* a, const double* b, const double* c, double* n) {
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        n[0] = u[1] * w[2] - u[2] * w[1];
        n[1] = u[2] * w[0] - u[0] * w[2];
        n[2] = u[0] * w[1] - u[1] * w[0];
        return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    };
    double n1[3], n2[3];
    const double l1 = normal(p0, p1, p2, n1);
    const double l2 = normal(q0, q1, q2, n2);
    if (l1 == 0 || l2 == 0) return 180.0;
    for (int k = 0; k < 3; ++k) {
        n1[k] /= l1;
        n2[k] /= l2;
    }
    return 180.0 - AngleBetweenVectors(n1, n2) * kDegPerRad;
}

}  // namespace

EdgeSubdivSettings& edgeSubdivSettings() {
    static EdgeSubdivSettings s;
    return s;
}

int SetEdgeSubdivSettings(double splitLimitPercent, double smoothLimitDegrees) {
    if (!(splitLimitPercent >= 1 && splitLimitPercent <= 25)) return 168;
    if (!(smoothLimitDegrees >= 90 && smoothLimitDegrees <= 180)) return 169;
    edgeSubdivSettings().splitLimitPercent = splitLimitPercent;
    edgeSubdivSettings().smoothLimitDegrees = smoothLimitDegrees;
    return 0;
}

// ---------------------------------------------------------------- quad split

void SplitQuadIntoTriangles(ModelFace* face, bool rebuildLists) {
    if (!face || face->corners.size() != 4) return;
    ModelObject* obj = face->object;
    ModelHalfEdge* c[4];
    for (int i = 0; i < 4; ++i) c[i] = face->corners[i].get();
    ModelVertex* A = c[0]->vertex;
    ModelVertex* B = c[1]->vertex;
    ModelVertex* C = c[2]->vertex;
    ModelVertex* D = c[3]->vertex;

    auto t1 = NewTriangle(obj, face, {A, B, C});
    auto t2 = NewTriangle(obj, face, {A, C, D});
    ModelHalfEdge* t1c[3] = {t1->corners[0].get(), t1->corners[1].get(), t1->corners[2].get()};
    ModelHalfEdge* t2c[3] = {t2->corners[0].get(), t2->corners[1].get(), t2->corners[2].get()};

    auto diag = std::make_unique<ModelEdge>(t1c[2], t2c[0], C, A);
    t1c[2]->edge = diag.get();
    t2c[0]->edge = diag.get();
    t1c[2]->twin = t2c[0];
    t2c[0]->twin = t1c[2];

    ModelHalfEdge::ReplaceInEdge(c[0], t1c[0]);
    ModelHalfEdge::ReplaceInEdge(c[1], t1c[1]);
    ModelHalfEdge::ReplaceInEdge(c[2], t2c[1]);
    ModelHalfEdge::ReplaceInEdge(c[3], t2c[2]);
    SetUv(t1c[2], UvOf(c[2]));
    SetUv(t2c[0], UvOf(c[0]));

    diag->ComputeGeometry();
    obj->edges.push_back(std::move(diag));

    if (!rebuildLists) {
        // Keep the lists exact without a full rebuild: no list may name a
        // corner of the face about to go.
        for (int i = 0; i < 4; ++i) std::erase(c[i]->vertex->corners, c[i]);
        for (auto* f : {t1.get(), t2.get()})
            for (auto& k : f->corners) k->vertex->corners.push_back(k.get());
    }
    RemoveFace(obj, face);
    obj->faces.push_back(std::move(t1));
    obj->faces.push_back(std::move(t2));
    if (rebuildLists) obj->RebuildVertexCornerLists();
}

// ---------------------------------------------------------------- edge split

void SplitEdgeInteractive(ModelEdge* e) {
    if (!e || !e->a || !e->a->face) return;
    ModelObject* obj = e->a->face->object;
    // A face of five or more corners cannot be split into the triangles the
    // operation works on.
    for (ModelHalfEdge* s : {e->a, e->b})
        if (s && (s->face->corners.size() > 4 || s->face->corners.size() < 3)) return;
    if (e->b && e->b->face == e->a->face) return;
    for (ModelHalfEdge* s : {e->a, e->b})
        if (s && s->face->corners.size() == 4) SplitQuadIntoTriangles(s->face, true);
    ModelHalfEdge* a = e->a;
    ModelHalfEdge* b = e->b;

    ModelHalfEdge* aq = a->next;  // q -> r
    ModelHalfEdge* ar = aq->next;
    ModelVertex* p = a->vertex;
    ModelVertex* q = aq->vertex;
    ModelVertex* r = ar->vertex;
    const Uv meanA = Mean(UvOf(a), UvOf(aq));
    const Uv meanB = b ? Mean(UvOf(b), UvOf(b->next)) : Uv{};

    double mid[3];
    Midpoint(p->pos, q->pos, mid);
    ModelVertex* M = obj->AddVertex(mid[0], mid[1], mid[2]);

    // Side A: p, q, r becomes p, M, r and a new M, q, r.
    auto ta = NewTriangle(obj, a->face, {M, q, r});
    ModelHalfEdge* ta0 = ta->corners[0].get();  // M -> q
    ModelHalfEdge* ta1 = ta->corners[1].get();  // q -> r
    ModelHalfEdge* ta2 = ta->corners[2].get();  // r -> M
    ModelHalfEdge::ReplaceInEdge(aq, ta1);
    SetUv(ta0, meanA);
    SetUv(ta2, UvOf(ar));
    aq->vertex = M;
    SetUv(aq, meanA);

    // Side B: q, p, s becomes M, p, s and a new q, M, s.
    std::unique_ptr<ModelFace> tb;
    ModelHalfEdge *tb0 = nullptr, *tb1 = nullptr, *bs = nullptr;
    if (b) {
        bs = b->prev;  // s -> q
        ModelVertex* s = bs->vertex;
        tb = NewTriangle(obj, b->face, {q, M, s});
        tb0 = tb->corners[0].get();  // q -> M
        tb1 = tb->corners[1].get();  // M -> s
        ModelHalfEdge* tb2 = tb->corners[2].get();  // s -> q
        ModelHalfEdge::ReplaceInEdge(bs, tb2);
        SetUv(tb0, UvOf(b));
        SetUv(tb1, meanB);
        b->vertex = M;
        SetUv(b, meanB);
    }
    e->v2 = M;

    obj->faces.push_back(std::move(ta));
    if (tb) obj->faces.push_back(std::move(tb));
    ModelEdge* e2 = AppendEdge(obj, ta0, tb0);
    e2->designation = e->designation;
    ModelEdge* innerA = AppendEdge(obj, aq, ta2);
    ModelEdge* innerB = b ? AppendEdge(obj, tb1, bs) : nullptr;

    for (ModelHalfEdge* s : {a, b, ta0, tb0})
        if (s) s->face->ComputeNormal();
    for (ModelEdge* x : {e, e2, innerA, innerB})
        if (x) x->ComputeGeometry();
    for (ModelHalfEdge* s : {ta0, tb0})
        if (s)
            for (auto& k : s->face->corners)
                if (k->edge) k->edge->ComputeGeometry();
    obj->RebuildVertexCornerLists();
}

// ---------------------------------------------------------------- subdivision

namespace {

// A corner of a face being rebuilt: vertex, texture coordinates and the two
// flags of the side it starts.
struct NewCorner {
    ModelVertex* vertex;
    Uv uv;
    uint8_t marked;
    uint8_t cut;
};

}  // namespace

bool SubdivideMarkedEdges(ModelObject* obj) {
    if (!obj) return false;
    const double size = obj->model ? obj->model->size : 0.0;
    const double limit = edgeSubdivSettings().splitLimitPercent * size * 0.01;

    for (auto& v : obj->vertices) {
        v->index = 0;
        v->extra[2] = v->extra[3] = v->extra[4] = 0;
    }
    for (auto& e : obj->edges) {
        if (!e->splitMark) continue;
        e->v1->index += 1;
        e->v2->index += 1;
        for (int k = 0; k < 3; ++k) {
            e->v1->extra[2 + k] += e->v2->pos[k];
            e->v2->extra[2 + k] += e->v1->pos[k];
        }
    }
    for (auto& v : obj->vertices) {
        for (int k = 0; k < 3; ++k)
            v->extra[2 + k] =
                v->index == 2 ? 0.125 * v->extra[2 + k] + 0.75 * v->pos[k] : v->pos[k];
    }
    std::unordered_map<const ModelEdge*, ModelVertex*> newVertex;
    for (size_t i = 0, n = obj->edges.size(); i < n; ++i) {
        ModelEdge* e = obj->edges[i].get();
        if (e->splitMark && e->length > limit && (e->v1->index == 2 || e->v2->index == 2)) {
            double mid[3];
            Midpoint(e->v1->pos, e->v2->pos, mid);
            newVertex[e] = obj->AddVertex(mid[0], mid[1], mid[2]);
        }
    }

    bool result = false;
    std::vector<std::vector<NewCorner>> built;
    built.reserve(obj->faces.size());
    std::vector<const ModelFace*> like;
    for (auto& fp : obj->faces) {
        ModelFace* f = fp.get();
        const size_t n = f->corners.size();
        std::vector<NewCorner> old(n);
        std::vector<ModelVertex*> split(n, nullptr);
        std::vector<Uv> splitUv(n);
        int splitCount = 0;
        for (size_t i = 0; i < n; ++i) {
            ModelHalfEdge* c = f->corners[i].get();
            NewCorner& k = old[i];
            k.vertex = c->vertex;
            k.uv = UvOf(c);
            k.marked = 0;
            k.cut = c->edge && c->edge->designation == 1;
            ModelEdge* e = c->edge;
            if (e && e->splitMark) {
                k.marked = 1;
                auto it = newVertex.find(e);
                if (it != newVertex.end()) {
                    split[i] = it->second;
                    splitUv[i] = Mean(UvOf(c), UvOf(f->corners[(i + 1) % n].get()));
                    ++splitCount;
                    result = true;
                } else {
                    e->splitMark = 0;
                }
            }
        }
        auto tri = [&](NewCorner x, NewCorner y, NewCorner z) {
            built.push_back({x, y, z});
            like.push_back(f);
        };
        if (n != 3 || splitCount == 0) {
            built.push_back(old);
            like.push_back(f);
            continue;
        }
        // Vi: the old corner i; Mi: the new vertex on side i, carrying the
        // side's flags when it runs along the side.
        auto V = [&](int i, int side) {
            NewCorner k = old[i % 3];
            if (side < 0) k.marked = k.cut = 0;
            return k;
        };
        auto Mk = [&](int i, bool alongSide) {
            i %= 3;
            NewCorner k{split[i], splitUv[i], 0, 0};
            if (alongSide) {
                k.marked = 1;
                k.cut = old[i].cut;
            }
            return k;
        };
        if (splitCount == 1) {
            int i = 0;
            while (!split[i]) ++i;
            // (Vi, M, Vi+2) then (M, Vi+1, Vi+2).
            tri(V(i, 0), Mk(i, false), V(i + 2, 0));
            tri(Mk(i, true), V(i + 1, 0), V(i + 2, -1));
        } else if (splitCount == 3) {
            tri(V(0, 0), Mk(0, false), Mk(2, true));
            tri(V(1, 0), Mk(1, false), Mk(0, true));
            tri(V(2, 0), Mk(2, false), Mk(1, true));
            tri(Mk(0, false), Mk(1, false), Mk(2, false));
        } else {
            int k = 0;
            while (split[k]) ++k;  // the side left whole
            // The triangle at the vertex the two split sides share.
            tri(Mk(k + 1, true), V(k + 2, 0), Mk(k + 2, false));
            const int first = std::min((k + 1) % 3, (k + 2) % 3);
            if (first == (k + 1) % 3) {
                // Diagonal from M(k+1) to Vk.
                tri(V(k, 0), V(k + 1, 0), Mk(k + 1, false));
                tri(V(k, -1), Mk(k + 1, false), Mk(k + 2, true));
            } else {
                // Diagonal from M(k+2) to V(k+1).
                tri(V(k + 1, 0), Mk(k + 1, false), Mk(k + 2, false));
                tri(V(k + 1, -1), Mk(k + 2, true), V(k, 0));
            }
        }
    }

    // The old faces and edges go; no partner anywhere may keep naming them.
    std::unordered_set<const ModelEdge*> doomed;
    for (auto& e : obj->edges) doomed.insert(e.get());
    DropPartners(obj->model, doomed);
    obj->edges.clear();
    std::vector<std::unique_ptr<ModelFace>> oldFaces = std::move(obj->faces);
    obj->faces.clear();
    for (auto& v : obj->vertices)
        if (v->index >= 2)
            for (int k = 0; k < 3; ++k) v->pos[k] = v->extra[2 + k];

    std::unordered_map<const ModelHalfEdge*, std::pair<uint8_t, uint8_t>> flags;
    for (size_t i = 0; i < built.size(); ++i) {
        auto f = std::make_unique<ModelFace>(obj);
        f->material = like[i]->material;
        for (const NewCorner& k : built[i]) {
            ModelHalfEdge* c = f->AddCorner(k.vertex);
            SetUv(c, k.uv);
            flags[c] = {k.marked, k.cut};
        }
        f->LinkCorners();
        f->ComputeNormal();
        obj->faces.push_back(std::move(f));
    }
    oldFaces.clear();
    obj->BuildEdges();
    for (auto& e : obj->edges) {
        e->ComputeGeometry();
        for (const ModelHalfEdge* c : {e->a, e->b}) {
            if (!c) continue;
            const auto& fl = flags[c];
            if (fl.first) e->splitMark = 1;
            if (fl.second) e->designation = 1;
        }
    }
    obj->RebuildVertexCornerLists();
    return result;
}

namespace {

// FlipEdge once the preconditions hold; the corner lists of the four
// vertices are refilled by `refill`.
template <class Refill>
void FlipChecked(ModelEdge* e, Refill refill) {
    ModelHalfEdge* a = e->a;
    ModelHalfEdge* b = e->b;
    ModelHalfEdge* aq = a->next;   // q -> r
    ModelHalfEdge* ar = aq->next;  // r -> p
    ModelHalfEdge* bp = b->next;   // p -> s
    ModelHalfEdge* bs = bp->next;  // s -> q
    ModelVertex* p = a->vertex;
    ModelVertex* q = aq->vertex;
    ModelVertex* r = ar->vertex;
    ModelVertex* s = bs->vertex;
    const Uv aP = UvOf(a), aQ = UvOf(aq), aR = UvOf(ar), bS = UvOf(bs);

    // Each outer side moves to the corner that runs along it afterwards:
    // q-r to ar, r-p to bp, p-s to bs, s-q to aq.
    struct Move {
        ModelHalfEdge* from;
        ModelHalfEdge* to;
        ModelEdge* edge;
        ModelHalfEdge* twin;
        bool slotA;
    };
    Move moves[4] = {{aq, ar, nullptr, nullptr, false},
                     {ar, bp, nullptr, nullptr, false},
                     {bp, bs, nullptr, nullptr, false},
                     {bs, aq, nullptr, nullptr, false}};
    for (Move& m : moves) {
        m.edge = m.from->edge;
        m.twin = m.from->twin;
        m.slotA = m.edge && m.edge->a == m.from;
    }
    for (Move& m : moves) {
        m.to->edge = m.edge;
        m.to->twin = m.twin;
        if (m.twin) m.twin->twin = m.to;
        if (m.edge) (m.slotA ? m.edge->a : m.edge->b) = m.to;
    }
    a->vertex = r;
    aq->vertex = s;
    ar->vertex = q;
    b->vertex = s;
    bp->vertex = r;
    bs->vertex = p;
    SetUv(a, aR);
    SetUv(ar, aQ);
    SetUv(bs, aP);
    SetUv(aq, bS);
    SetUv(b, bS);
    SetUv(bp, aR);
    e->v1 = r;
    e->v2 = s;
    for (Move& m : moves) {
        if (m.edge) {
            m.edge->v1 = m.edge->a->vertex;
            m.edge->v2 = m.edge->a->next->vertex;
        }
    }
    a->face->ComputeNormal();
    b->face->ComputeNormal();
    for (ModelFace* f : {a->face, b->face})
        for (auto& c : f->corners)
            if (c->edge) c->edge->ComputeGeometry();
    refill(p, q, r, s);
}

bool CanFlip(ModelEdge* e) {
    if (!e || !e->a || !e->b) return false;
    ModelFace* fa = e->a->face;
    ModelFace* fb = e->b->face;
    if (!IsTriangleFace(fa) || !IsTriangleFace(fb) || fa == fb) return false;
    if (!e->a->next || !e->b->next) return false;
    // FA must hold a corner at q, and the two far vertices must differ (else
    // the flip would make a degenerate edge).
    ModelVertex* q = e->a->next->vertex;
    if (e->b->vertex != q) return false;
    return e->a->prev->vertex != e->b->prev->vertex;
}

}  // namespace

void FlipEdge(ModelObject* obj, ModelEdge* e) {
    if (!obj || !CanFlip(e)) return;
    FlipChecked(e, [obj](ModelVertex* p, ModelVertex* q, ModelVertex* r, ModelVertex* s) {
        RefillCornerLists(obj, {p, q, r, s});
    });
}

void SmoothBySwappingEdges(ModelObject* obj) {
    if (!obj) return;
    const double limit = edgeSubdivSettings().smoothLimitDegrees;
    auto touchesCurve = [](const ModelFace* f) {
        for (auto& c : f->corners)
            if (c->edge && c->edge->splitMark) return true;
        return false;
    };
    for (auto& e : obj->edges) {
        e->visited = 0;
        const ModelHalfEdge* a = e->a;
        const ModelHalfEdge* b = e->b;
        if (!a || !b || e->splitMark || a->face->material != b->face->material ||
            !IsTriangleFace(a->face) || !IsTriangleFace(b->face) || !touchesCurve(a->face) ||
            !touchesCurve(b->face))
            e->visited = 1;
    }
    // Face positions let a flip refill four corner lists from the corners
    // round those vertices instead of from every face: the same lists, since
    // flips never reorder the faces.
    std::unordered_map<const ModelFace*, size_t> position;
    for (size_t i = 0; i < obj->faces.size(); ++i) position[obj->faces[i].get()] = i;
    auto refill = [&position](ModelVertex* p, ModelVertex* q, ModelVertex* r, ModelVertex* s) {
        std::vector<ModelHalfEdge*> around;
        for (ModelVertex* v : {p, q, r, s})
            for (ModelHalfEdge* c : v->corners)
                for (auto& k : c->face->corners) around.push_back(k.get());
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
        auto key = [&position](const ModelHalfEdge* c) {
            const auto& cs = c->face->corners;
            size_t i = 0;
            while (cs[i].get() != c) ++i;
            return std::make_pair(position.at(c->face), i);
        };
        std::sort(around.begin(), around.end(),
                  [&](const ModelHalfEdge* x, const ModelHalfEdge* y) { return key(x) < key(y); });
        for (ModelVertex* v : {p, q, r, s}) v->corners.clear();
        for (ModelHalfEdge* c : around)
            for (ModelVertex* v : {p, q, r, s})
                if (c->vertex == v) {
                    v->corners.push_back(c);
                    break;
                }
    };
    auto pinned = [](const ModelVertex* v) {
        if (v->corners.size() != 3) return false;
        for (const ModelHalfEdge* c : v->corners)
            if (!c->twin) return false;
        return true;
    };
    for (int sweep = 1;; ++sweep) {
        int flips = 0;
        for (size_t i = 0; i < obj->edges.size(); ++i) {
            ModelEdge* e = obj->edges[i].get();
            if (e->visited || e->foldAngle < limit) continue;
            if (pinned(e->v1) || pinned(e->v2)) continue;
            if (!CanFlip(e)) continue;
            const double* p = e->a->vertex->pos;
            const double* q = e->a->next->vertex->pos;
            const double* r = e->a->prev->vertex->pos;
            const double* s = e->b->prev->vertex->pos;
            const double after = FoldBetween(r, s, q, s, r, p);
            if (e->foldAngle < after) {
                FlipChecked(e, refill);
                ++flips;
            }
        }
        if (!(flips > 0 && sweep <= 1000)) break;
    }
}

void SubdivideAllEdges(Model3D* model) {
    if (!model) return;
    for (auto& objp : model->objects) {
        ModelObject* obj = objp.get();
        if (!obj->visible) continue;
        std::vector<ModelFace*> quads;
        for (auto& f : obj->faces) {
            if (f->corners.size() != 4) continue;
            for (auto& c : f->corners)
                if (c->edge && c->edge->splitMark) {
                    quads.push_back(f.get());
                    break;
                }
        }
        for (ModelFace* f : quads) SplitQuadIntoTriangles(f, false);
        obj->RebuildVertexCornerLists();
        for (int pass = 0; pass < 11; ++pass) {
            const bool split = SubdivideMarkedEdges(obj);
            obj->RebuildVertexCornerLists();
            for (auto& e : obj->edges)
                if (e->splitMark) e->designation = 1;
            if (!split) break;
            SmoothBySwappingEdges(obj);
        }
    }
}

// ---------------------------------------------------------------- collapse

void MergeEdgeVertices(ModelEdge* e) {
    if (!e || !e->a || !e->a->face || !e->a->next) return;
    for (ModelHalfEdge* s : {e->a, e->b})
        if (s && (s->face->corners.size() > 4 || s->face->corners.size() < 3)) return;
    if (e->b && e->b->face == e->a->face) return;
    ModelObject* obj = e->a->face->object;
    Model3D* model = obj->model;
    obj->RebuildVertexCornerLists();

    ModelHalfEdge* a = e->a;
    ModelHalfEdge* b = e->b;
    ModelVertex* p = a->vertex;
    ModelVertex* q = a->next->vertex;
    const bool pFixed = IsFixed(p);
    const bool qFixed = IsFixed(q);
    double target[3];
    Uv sideA, sideB;
    if (pFixed && !qFixed) {
        std::copy(p->pos, p->pos + 3, target);
        sideA = UvOf(a);
        sideB = b ? UvOf(b->next) : Uv{};
    } else if (qFixed && !pFixed) {
        std::copy(q->pos, q->pos + 3, target);
        sideA = UvOf(a->next);
        sideB = UvOf(b);
    } else {
        Midpoint(p->pos, q->pos, target);
        sideA = Mean(UvOf(a), UvOf(a->next));
        sideB = b ? Mean(UvOf(b), UvOf(b->next)) : Uv{};
    }

    // The splits replace a and b by new corners: read them again after.
    if (b) {
        for (ModelFace* f : {a->face, b->face})
            if (f->corners.size() == 4) SplitQuadIntoTriangles(f, true);
    } else if (a->face->corners.size() == 4) {
        SplitQuadIntoTriangles(a->face, false);
    }
    a = e->a;
    b = e->b;
    auto near = [](Uv x, Uv y) { return std::hypot(x.u - y.u, x.v - y.v) < kUvSame; };
    const Uv aUv = UvOf(a), bUv = UvOf(b);
    if (b) {
        for (ModelHalfEdge* c : p->corners) SetUv(c, near(UvOf(c), aUv) ? sideA : sideB);
        for (ModelHalfEdge* c : q->corners) {
            SetUv(c, near(UvOf(c), bUv) ? sideB : sideA);
            c->vertex = p;
        }
    } else {
        for (ModelHalfEdge* c : p->corners) SetUv(c, sideA);
        for (ModelHalfEdge* c : q->corners) {
            SetUv(c, sideA);
            c->vertex = p;
        }
    }

    ModelFace* fa = a->face;
    ModelFace* fb = b ? b->face : nullptr;
    ModelHalfEdge* an = a->next;  // q -> r, removed edge
    ModelHalfEdge* ap = a->prev;  // r -> p, surviving edge
    std::unordered_set<const ModelEdge*> doomed{e, an->edge};
    // The two outer edges of a removed triangle become one: the record of
    // `survivor`'s edge stays and names, in survivor's place, the corner
    // across the removed edge of `gone`; the two outer corners become twins.
    auto fuse = [&doomed](ModelHalfEdge* survivor, ModelHalfEdge* gone) {
        doomed.insert(gone->edge);
        ModelEdge* keep = survivor->edge;
        ModelHalfEdge* outer = gone->twin;
        ModelHalfEdge* other = survivor->twin;
        ReplaceSlot(keep, survivor, outer);
        if (outer) {
            outer->edge = keep;
            outer->twin = other;
        }
        if (other) other->twin = outer;
        if (!outer && !other) doomed.insert(keep);
    };
    fuse(ap, an);
    if (b) fuse(b->next, b->prev);  // p -> s stays, s -> q goes
    std::copy(target, target + 3, p->pos);

    // After a collapse no partner in the model may point at this object's
    // edges: the mirror pairing no longer holds.
    std::unordered_set<const ModelEdge*> ours;
    for (auto& x : obj->edges) ours.insert(x.get());
    DropPartners(model, ours);

    std::unique_ptr<ModelVertex> qOwned;
    for (auto& v : obj->vertices)
        if (v.get() == q) qOwned = std::move(v);
    std::erase_if(obj->vertices, [](const std::unique_ptr<ModelVertex>& v) { return !v; });
    RemoveFace(obj, fa);
    if (fb) RemoveFace(obj, fb);
    RemoveEdges(obj, doomed);
    obj->RebuildVertexCornerLists();
    for (auto& f : obj->faces) f->ComputeNormal();
    for (auto& x : obj->edges) {
        if (x->v1 == q) x->v1 = p;
        if (x->v2 == q) x->v2 = p;
        NormaliseEdge(x.get());
        x->ComputeGeometry();
        x->partner = nullptr;
    }
}

// ---------------------------------------------------------------- commands

namespace {

bool Editable(const PMdoc& doc) { return doc.model && !doc.development; }

void FinishModelEdit(PMdoc& doc) {
    doc.model->ComputeCornerShades();
    doc.PushUndoModel();
}

}  // namespace

bool RunShapeOperation(PMdoc& doc, int operation, ModelFace* face, ModelEdge* edge) {
    if (!Editable(doc)) return false;
    switch (operation) {
        case 1:
            if (!edge || !edge->a) return false;
            FlipEdge(edge->a->face->object, edge);
            break;
        case 2:
            if (!edge) return false;
            MergeEdgeVertices(edge);
            break;
        case 3:
            if (!edge) return false;
            SplitEdgeInteractive(edge);
            break;
        case 4:
            if (!face) return false;
            SplitQuadIntoTriangles(face, true);
            break;
        default:
            return false;
    }
    FinishModelEdit(doc);
    return true;
}

bool RunEdgeSubdivision(PMdoc& doc) {
    if (!Editable(doc)) return false;
    SubdivideAllEdges(doc.model.get());
    FinishModelEdit(doc);
    return true;
}
