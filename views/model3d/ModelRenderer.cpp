#include "views/model3d/ModelRenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/base/Globals.h"
#include "core/base/Parallel.h"
#include "core/document/Document.h"
#include "core/edit/FoldAnimation.h"
#include "core/figure/DevFigure.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "views/gl/DisplayColors.h"
#include "views/gl/GlRecording.h"
#include "views/gl/GlSetup.h"
#include "views/gl/GluCache.h"
#include "views/model3d/ModelCamera.h"

const Material& FaceMaterial(const PMdoc& doc, int i) {
    const Model3D& m = *doc.model;
    if (i < 0 || i >= static_cast<int>(m.materials.size()) || !m.materials[i]) {
        return m.defaultMaterial;
    }
    return *m.materials[i];
}

bool ModelRenderer::Key::operator==(const Key& o) const {
    const auto& a = s;
    const auto& b = o.s;
    return doc == o.doc && model == o.model && development == o.development &&
           revision == o.revision && std::memcmp(colours, o.colours, sizeof colours) == 0 &&
           cull == o.cull && angleEps == o.angleEps && hoveredEdge == o.hoveredEdge && highlighted == o.highlighted &&
           a.switches.ShowModelFaces == b.switches.ShowModelFaces &&
           a.switches.ShowModelEdges == b.switches.ShowModelEdges &&
           a.switches.EmphasizeFoldLines == b.switches.EmphasizeFoldLines &&
           a.switches.HighlightPartsIn3D == b.switches.HighlightPartsIn3D &&
           a.lighting == b.lighting && a.faceColorMode == b.faceColorMode &&
           a.useEdgeColor == b.useEdgeColor && a.symmetricSelection == b.symmetricSelection &&
           a.editMode == b.editMode && a.devTool == b.devTool &&
           a.partsSeparateIndex == b.partsSeparateIndex;
}

namespace {

bool HasTexture(const Material& m) { return m.textureName > 0 && m.sourceImage; }

// Where a corner is drawn.
const double* CornerPos(const ModelHalfEdge* c, bool display) {
    return display ? c->extra : c->vertex->pos;
}

void SetLighting(bool on) {
    if (on) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
}
void SetBlend(bool on) {
    if (on) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
}

void ApplyFaceMaterial(const PMdoc& doc, int i) {
    const Material& m = FaceMaterial(doc, i);
    if (!HasTexture(m)) {
        glDisable(GL_TEXTURE_2D);
        m.ApplyGL();
    } else {
        doc.highlightMaterial.ApplyGL();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m.textureName));
    }
}

// Large models do not fit in the caches: a walk over faces asks for their
// records some faces ahead, a link at a time (the face, its corners, their
// vertices), as PrefetchFaceRecords does for a model's face list. faceAt(j)
// is the walk's j-th face; the walk ends before `end`.
constexpr size_t kAhead = 8;
template <typename FaceAt>
void PrefetchFaces(const FaceAt& faceAt, size_t j, size_t end) {
    if (j + 3 * kAhead < end) __builtin_prefetch(faceAt(j + 3 * kAhead));
    if (j + 2 * kAhead < end) {
        for (const auto& c : faceAt(j + 2 * kAhead)->corners) __builtin_prefetch(c.get());
    }
    if (j + kAhead < end) {
        for (const auto& c : faceAt(j + kAhead)->corners) __builtin_prefetch(c->vertex);
    }
}

enum FaceAttr { kWithTex = 1, kWithShade = 2, kReverse = 4, kShadeDim = 8 };

// What a face's recorded vertices carry.
int FaceAttributes(int attr) {
    return VertexSink::kNormal | (attr & kWithTex ? VertexSink::kTex : 0) |
           (attr & kWithShade ? VertexSink::kColor : 0);
}
// Indices of a polygon of n corners drawn as n - 2 triangles.
size_t FanIndices(size_t n) { return n >= 3 ? 3 * (n - 2) : 0; }

// The face's triangles (FaceTrianglesToDraw: display positions pull a
// face's corners at one vertex apart, and a triangle of no area drawn there
// would show as a sliver) as 3 (n - 2) indices of its recorded vertices
// counted from rel. A back side has its corners in reverse order
// (vertex k is corner (n - k) % n): each triangle is turned over and the
// list is walked backwards, so that a convex back is the fan round its
// vertex 0, as it has always been drawn.
// With `frontOrder` the back's vertices are the front's, in corner order.
void TriangleIndices(const ModelFace& f, bool rev, uint32_t* idx, uint32_t rel,
                     bool frontOrder = false) {
    const uint32_t n = static_cast<uint32_t>(f.corners.size());
    if (n < 3) return;
    thread_local std::vector<CornerTriangle> tris;
    tris.resize(n - 2);
    FaceTrianglesToDraw(f, tris.data());
    if (!rev) {
        for (const CornerTriangle& t : tris)
            for (uint32_t k : t) *idx++ = rel + k;
        return;
    }
    auto back = [n, frontOrder](uint32_t k) { return frontOrder ? k : (n - k) % n; };
    for (size_t i = tris.size(); i-- > 0;) {
        *idx++ = rel + back(tris[i][0]);
        *idx++ = rel + back(tris[i][2]);
        *idx++ = rel + back(tris[i][1]);
    }
}

// The recorded face: each corner once (in reverse order for a back side),
// with the attributes FaceAttributes gives, written at w; the fan by indices
// counted from `rel` (its first vertex's) at idx, so a vertex is transformed
// once per face rather than once per triangle. Returns past its floats.
float* WriteFace(const ModelFace& f, bool display, int attr, float* w, uint32_t*& idx,
                 uint32_t rel) {
    const size_t n = f.corners.size();
    if (n < 3) return w;
    const bool rev = attr & kReverse;
    float normal[3];
    for (int i = 0; i < 3; ++i) normal[i] = static_cast<float>(rev ? -f.normal[i] : f.normal[i]);
    for (size_t k = 0; k < n; ++k) {
        const ModelHalfEdge* c = f.corners[rev ? (n - k) % n : k].get();
        const double* p = CornerPos(c, display);
        *w++ = static_cast<float>(p[0]);
        *w++ = static_cast<float>(p[1]);
        *w++ = static_cast<float>(p[2]);
        *w++ = normal[0];
        *w++ = normal[1];
        *w++ = normal[2];
        if (attr & kWithTex) {
            *w++ = static_cast<float>(c->u);
            *w++ = static_cast<float>(c->v);
        }
        if (attr & kWithShade) {
            for (int i = 0; i < 3; ++i) *w++ = attr & kShadeDim ? 0.7f * c->shade[i] : c->shade[i];
        }
    }
    TriangleIndices(f, rev, idx, rel);
    idx += FanIndices(n);
    return w;
}

// The face as triangles (inside a GL_TRIANGLES block).
void EmitFace(VertexSink& out, const ModelFace& f, bool display, int attr) {
    const size_t n = f.corners.size();
    if (n < 3) return;
    if (out.recording()) {
        const VertexSink::Room room =
            out.Reserve(static_cast<uint32_t>(n), FanIndices(n), FaceAttributes(attr));
        uint32_t* idx = room.indices;
        WriteFace(f, display, attr, room.floats, idx, room.firstVertex - room.batchFirst);
        out.Filled();
        return;
    }
    const bool rev = attr & kReverse;
    if (rev) out.Normal(-f.normal[0], -f.normal[1], -f.normal[2]);
    else out.Normal(f.normal[0], f.normal[1], f.normal[2]);
    auto vertex = [&](size_t k) {
        const ModelHalfEdge* c = f.corners[rev ? (n - k) % n : k].get();
        if (attr & kWithTex) out.TexCoord(c->u, c->v);
        if (attr & kWithShade) {
            if (attr & kShadeDim) out.Color(0.7f * c->shade[0], 0.7f * c->shade[1], 0.7f * c->shade[2]);
            else out.Color(c->shade[0], c->shade[1], c->shade[2]);
        }
        out.Vertex3(CornerPos(c, display));
    };
    thread_local std::vector<uint32_t> idx;
    idx.resize(FanIndices(n));
    TriangleIndices(f, rev, idx.data(), 0);
    for (uint32_t k : idx) vertex(k);
}

// Long batches are written by several threads: the walk is cut into
// contiguous pieces of at least `minPerThread` items, one per thread.
size_t Pieces(size_t n, size_t minPerThread) {
    const size_t most = minPerThread ? n / minPerThread : n;
    return std::clamp<size_t>(std::min(ParallelWorkerLimit(), most), 1, kMaxParallelWorkers);
}

struct Amount {
    size_t vertices = 0, indices = 0;
};

// Fills the open batch of a recording from `pieces` pieces of work, each on
// its own thread: count(p) is what piece p writes, and write(p, floats,
// indices, first vertex, its index) writes it at its own place, so the batch
// holds the very vertices and indices the pieces one after the other would
// give. OpenGL is called on this thread only, before and after.
template <typename Count, typename Write>
void FillBatch(VertexSink& out, size_t pieces, int attributes, const Count& count, const Write& write) {
    Amount amounts[kMaxParallelWorkers];
    ParallelFor(pieces, 1, [&](size_t b, size_t e) {
        for (size_t p = b; p < e; ++p) amounts[p] = count(p);
    });
    Amount total;
    for (size_t p = 0; p < pieces; ++p) {
        total.vertices += amounts[p].vertices;
        total.indices += amounts[p].indices;
    }
    if (total.vertices == 0 && total.indices == 0) return;
    const VertexSink::Room room =
        out.Reserve(static_cast<uint32_t>(total.vertices), total.indices, attributes);
    const size_t stride = static_cast<size_t>(VertexSink::FloatsPerVertex(attributes));
    ParallelFor(pieces, 1, [&](size_t b, size_t e) {
        for (size_t p = b; p < e; ++p) {
            Amount at;
            for (size_t q = 0; q < p; ++q) {
                at.vertices += amounts[q].vertices;
                at.indices += amounts[q].indices;
            }
            const uint32_t first = room.firstVertex + static_cast<uint32_t>(at.vertices);
            write(p, room.floats + at.vertices * stride, room.indices + at.indices, first,
                  first - room.batchFirst);
        }
    });
    out.Filled();
}

// Edges bucketed by their style, drawn one GL_LINES block per style.
// The ends are kept as pointers to the model's positions, which stay put
// while a frame is compiled, or (End = uint32_t, recording only) as the
// numbers of recorded vertices at those positions, all in one batch.
template <typename End>
class EdgeBuckets {
  public:
    void Add(const EdgeStyle& st, End p, End q) {
        const Style key{st.width, st.rgb[0], st.rgb[1], st.rgb[2]};
        // Neighbouring edges mostly share a style.
        if (!last_ || lastKey_ != key) {
            last_ = &buckets_[key];
            lastKey_ = key;
        }
        last_->push_back(p);
        last_->push_back(q);
        size_ += 2;
    }
    void Draw(VertexSink& out) const { Draw(out, this, 1); }
    size_t Size() const { return size_; }
    // The edges of `n` buckets filled from consecutive pieces of one walk,
    // style by style, each style's edges in the order of the walk.
    // Numbered ends are the vertices of the recording's batch `source`.
    static void Draw(VertexSink& out, const EdgeBuckets* pieces, size_t n, int source = -1) {
        std::vector<Style> styles;
        for (size_t p = 0; p < n; ++p)
            for (const auto& kv : pieces[p].buckets_) styles.push_back(kv.first);
        std::sort(styles.begin(), styles.end());
        styles.erase(std::unique(styles.begin(), styles.end()), styles.end());
        for (const Style& k : styles) {
            glLineWidth(std::get<0>(k));
            glColor3f(std::get<1>(k), std::get<2>(k), std::get<3>(k));
            const std::vector<End>* lists[kMaxParallelWorkers] = {};
            for (size_t p = 0; p < n; ++p) {
                auto it = pieces[p].buckets_.find(k);
                if (it != pieces[p].buckets_.end()) lists[p] = &it->second;
            }
            out.Begin(GL_LINES);
            if constexpr (std::is_same_v<End, uint32_t>) {
                out.DrawPositionsOf(source);
                FillBatch(
                    out, n, 0,
                    [&](size_t p) {
                        return Amount{0, lists[p] ? lists[p]->size() : 0};
                    },
                    [&](size_t p, float*, uint32_t* idx, uint32_t first, uint32_t rel) {
                        if (!lists[p]) return;
                        for (uint32_t v : *lists[p]) *idx++ = v - first + rel;
                    });
            } else if (out.recording()) {
                FillBatch(
                    out, n, 0,
                    [&](size_t p) {
                        const size_t m = lists[p] ? lists[p]->size() : 0;
                        return Amount{m, m};
                    },
                    [&](size_t p, float* w, uint32_t* idx, uint32_t, uint32_t rel) {
                        if (!lists[p]) return;
                        for (const double* q : *lists[p]) {
                            *w++ = static_cast<float>(q[0]);
                            *w++ = static_cast<float>(q[1]);
                            *w++ = static_cast<float>(q[2]);
                            *idx++ = rel++;
                        }
                    });
            } else {
                for (size_t p = 0; p < n; ++p)
                    if (lists[p])
                        for (const double* q : *lists[p]) out.Vertex3(q);
            }
            out.End();
        }
        glLineWidth(1);
    }

  private:
    using Style = std::tuple<float, float, float, float>;
    std::map<Style, std::vector<End>> buckets_;
    std::vector<End>* last_ = nullptr;
    size_t size_ = 0;
    Style lastKey_{};
};

struct Pass {
    PMdoc& doc;
    VertexSink& out;
    const ModelRenderSettings& s;
    EdgeRuleContext rules;
    bool hasDev;
    bool display;  // faces at the corners' display positions

    bool SeparateSegments() const {
        return hasDev && s.partsSeparateIndex != 0 && s.devTool != DevTool::Measure &&
               !doc.animating;
    }

    // DrawCornerSegment's choice of the segment, bucketed by the edge rules.
    // Its ends: the model's positions, or (`vertex`, `next`) the recorded
    // vertices at them.
    template <typename End>
    void AddEdge(EdgeBuckets<End>& out, const ModelHalfEdge& c, bool plain, End vertex = {},
                 End next = {}) const {
        const EdgeStyle st = EdgeLineStyle(c, plain, rules);
        if (!st.draw || !c.next) return;
        auto add = [&](const double* p, const double* q) {
            if constexpr (std::is_same_v<End, uint32_t>)
                out.Add(st, vertex, next);
            else
                out.Add(st, p, q);
        };
        if (SeparateSegments()) {
            add(c.extra, c.next->extra);
            return;
        }
        // A shared edge is drawn once, from its first corner (unless that
        // corner's object is hidden).
        if (c.twin && c.edge && c.edge->a != &c && c.edge->a &&
            c.edge->a->face->object->IsVisible()) {
            return;
        }
        add(c.vertex->pos, c.next->vertex->pos);
    }

    // Faces per thread in a long batch.
    size_t minPerThread = kMinFacesPerThread;

    // The faces faceAt(0..n) into the open batch, as EmitFace draws them;
    // while recording, onFace(j, first vertex, vertex count) for each.
    template <typename FaceAt, typename OnFace>
    void EmitFaces(size_t n, const FaceAt& faceAt, int attr, const OnFace& onFace) const {
        if (!out.recording()) {
            for (size_t j = 0; j < n; ++j) EmitFace(out, *faceAt(j), display, attr);
            return;
        }
        const size_t pieces = Pieces(n, minPerThread);
        auto from = [&](size_t p) { return n * p / pieces; };
        FillBatch(
            out, pieces, FaceAttributes(attr),
            [&](size_t p) {
                Amount a;
                const size_t end = from(p + 1);
                for (size_t j = from(p); j < end; ++j) {
                    if (j + 4 * kAhead < end) __builtin_prefetch(faceAt(j + 4 * kAhead));
                    const size_t k = faceAt(j)->corners.size();
                    if (k < 3) continue;
                    a.vertices += k;
                    a.indices += FanIndices(k);
                }
                return a;
            },
            [&](size_t p, float* w, uint32_t* idx, uint32_t first, uint32_t rel) {
                const size_t end = from(p + 1);
                for (size_t j = from(p); j < end; ++j) {
                    PrefetchFaces(faceAt, j, end);
                    const ModelFace& f = *faceAt(j);
                    const uint32_t k = f.corners.size() >= 3 ? static_cast<uint32_t>(f.corners.size()) : 0;
                    onFace(j, first, k);
                    w = WriteFace(f, display, attr, w, idx, rel);
                    first += k;
                    rel += k;
                }
            });
    }

    // While recording: where each face's front vertices start, and how many
    // there are, by the face's place in the list last given to FrontFaces;
    // that list, and the batch holding all of them (-1: several batches).
    std::vector<uint32_t> frontBase, frontCount;
    const std::vector<const ModelFace*>* frontList = nullptr;
    int frontBatch = -1;

    void FrontFaces(const std::vector<const ModelFace*>& faces, bool perFaceMaterial) {
        const int mode = s.faceColorMode;
        // Per material, so that a material is applied once per batch.
        std::map<int, std::vector<uint32_t>> byMaterial;
        int lastMaterial = 0;
        std::vector<uint32_t>* last = nullptr;
        for (size_t i = 0; i < faces.size(); ++i) {
            const int mat = perFaceMaterial ? faces[i]->material : 0;
            // Neighbouring faces mostly share a material.
            if (!last || mat != lastMaterial) {
                last = &byMaterial[mat];
                lastMaterial = mat;
            }
            last->push_back(static_cast<uint32_t>(i));
        }
        if (out.recording()) {
            frontBase.assign(faces.size(), 0);
            frontCount.assign(faces.size(), 0);
            frontList = &faces;
            frontBatch = -1;
        }
        for (const auto& [mat, list] : byMaterial) {
            int attr = 0;
            if (mode == 0 && perFaceMaterial) {
                ApplyFaceMaterial(doc, mat);
                if (HasTexture(FaceMaterial(doc, mat))) attr |= kWithTex;
            }
            if (mode == 2) attr |= kWithShade;
            out.Begin(GL_TRIANGLES);
            if (out.recording() && byMaterial.size() == 1) frontBatch = out.OpenBatch();
            EmitFaces(
                list.size(), [&](size_t j) { return faces[list[j]]; }, attr,
                [&](size_t j, uint32_t first, uint32_t k) {
                    frontBase[list[j]] = first;
                    frontCount[list[j]] = k;
                });
            out.End();
        }
        glDisable(GL_TEXTURE_2D);
    }

    void BackSides(const std::vector<const ModelFace*>& faces) const {
        glPolygonOffset(2, 5);
        glDisable(GL_TEXTURE_2D);
        doc.model->baseMaterial.ApplyGL();
        glColor3f(0.7f, 0.7f, 0.7f);
        out.Begin(GL_TRIANGLES);
        const bool dim = s.faceColorMode == 2;
        if (out.recording() && frontBase.size() == faces.size()) {
            // The fronts of these very faces are recorded. Where they are one
            // batch of these faces in this order, the backs are drawn at its
            // vertices, with the normals negated vertex for vertex; else they
            // are copied from the fronts, a forward read of the recording.
            const bool atFronts = !dim && &faces == frontList && frontBatch >= 0;
            if (atFronts) out.DrawPositionsOf(frontBatch);
            const uint32_t first = atFronts ? out.FirstVertexOf(frontBatch) : 0;
            const int attributes = atFronts ? VertexSink::kNormal | VertexSink::kNoPosition
                                            : VertexSink::BackAttributes(dim);
            const size_t stride = static_cast<size_t>(VertexSink::FloatsPerVertex(attributes));
            const size_t n = faces.size(), pieces = Pieces(n, minPerThread);
            auto from = [&](size_t p) { return n * p / pieces; };
            FillBatch(
                out, pieces, attributes,
                [&](size_t p) {
                    Amount a;
                    for (size_t i = from(p); i < from(p + 1); ++i) {
                        a.vertices += frontCount[i];
                        a.indices += FanIndices(frontCount[i]);
                    }
                    return a;
                },
                [&](size_t p, float* w, uint32_t* idx, uint32_t, uint32_t rel) {
                    size_t segment = 0;  // the batch of the last front, per thread
                    for (size_t i = from(p); i < from(p + 1); ++i) {
                        const uint32_t k = frontCount[i];
                        if (k)
                            TriangleIndices(*faces[i], true, idx,
                                            atFronts ? frontBase[i] - first : rel, atFronts);
                        if (atFronts)
                            out.WriteNegatedNormalsOf(frontBase[i], k, w, segment);
                        else
                            out.WriteBackOf(frontBase[i], k, dim, w, segment);
                        w += k * stride;
                        idx += FanIndices(k);
                        rel += k;
                    }
                });
        } else {
            const int attr = kReverse | (dim ? kWithShade | kShadeDim : 0);
            EmitFaces(faces.size(), [&](size_t j) { return faces[j]; }, attr, [](size_t, uint32_t, uint32_t) {});
        }
        out.End();
    }

    void Wash(const std::vector<const ModelFace*>& faces) const {
        glPolygonOffset(2, 2);
        SetLighting(true);
        SetBlend(true);
        glColor3f(1, 1, 1);
        doc.highlightMaterial.ApplyGL();
        glDisable(GL_TEXTURE_2D);
        out.Begin(GL_TRIANGLES);
        EmitFaces(faces.size(), [&](size_t j) { return faces[j]; }, 0, [](size_t, uint32_t, uint32_t) {});
        out.End();
        glPolygonOffset(2, 5);
    }

    // The edges of the faces (DrawEdgeLine, not plain), collected by pieces
    // of the list on their own threads.
    void Edges(const std::vector<const ModelFace*>& faces) const {
        if (!EdgesOfFronts(faces)) EdgesAt(faces, [](const ModelFace&, size_t) { return true; });
    }

    // While recording, where the faces' fronts are one batch at the very
    // positions the edges are drawn at: the edges as lines between the
    // fronts' vertices. False (nothing drawn) where a drawn edge's face has
    // no front.
    bool EdgesOfFronts(const std::vector<const ModelFace*>& faces) const {
        if (!out.recording() || &faces != frontList || frontBatch < 0 ||
            display != SeparateSegments()) {
            return false;
        }
        return EdgesAt<uint32_t>(
            faces, [&](const ModelFace& f, size_t j) { return frontCount[j] == f.corners.size(); });
    }

    // The walk of Edges with ends of type End; `fronted(face, j)` says
    // whether the face's recorded vertices can be the ends. False (nothing
    // drawn) where an edge's face is not.
    template <typename End = const double*, typename Fronted>
    bool EdgesAt(const std::vector<const ModelFace*>& faces, const Fronted& fronted) const {
        const size_t n = faces.size(), pieces = Pieces(n, minPerThread);
        EdgeBuckets<End> buckets[kMaxParallelWorkers];
        bool missed[kMaxParallelWorkers] = {};
        auto faceAt = [&](size_t j) { return faces[j]; };
        ParallelFor(pieces, 1, [&](size_t b, size_t e) {
            for (size_t p = b; p < e; ++p) {
                const size_t end = n * (p + 1) / pieces;
                for (size_t j = n * p / pieces; j < end; ++j) {
                    PrefetchFaces(faceAt, j, end);
                    const ModelFace& f = *faces[j];
                    if constexpr (std::is_same_v<End, uint32_t>) {
                        // Corner k is front vertex k, its next corner k + 1.
                        const size_t m = f.corners.size();
                        const bool ok = fronted(f, j);
                        for (size_t k = 0; k < m; ++k) {
                            const ModelHalfEdge& c = *f.corners[k];
                            const size_t before = buckets[p].Size();
                            AddEdge<uint32_t>(buckets[p], c, false,
                                              frontBase[j] + static_cast<uint32_t>(k),
                                              frontBase[j] + static_cast<uint32_t>((k + 1) % m));
                            if (buckets[p].Size() != before &&
                                (!ok || c.next != f.corners[(k + 1) % m].get())) {
                                missed[p] = true;
                            }
                        }
                    } else {
                        for (auto& c : f.corners) AddEdge(buckets[p], *c, false);
                    }
                }
            }
        });
        for (size_t p = 0; p < pieces; ++p) {
            if (missed[p]) return false;
        }
        EdgeBuckets<End>::Draw(out, buckets, pieces, frontBatch);
        return true;
    }

    void FaceLighting() const {
        SetLighting(s.lighting && s.faceColorMode != 2);
        SetBlend(false);
    }
};

}  // namespace

namespace {

// Outlines of the faces of the highlighted material: yellow where the face has
// texture coordinates, white where it has none.
void DrawMaterialOutline(const PMdoc& doc, const Material* highlighted) {
    const Model3D& model = *doc.model;
    const bool dev = doc.development != nullptr;
    glDisable(GL_LIGHTING);
    glLineWidth(3);
    for (auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (auto& f : obj->faces) {
            if (&FaceMaterial(doc, f->material) != highlighted) continue;
            bool mapped = false;
            for (auto& c : f->corners) mapped = mapped || c->u != 0 || c->v != 0;
            if (mapped) glColor3f(1, 1, 0);
            else glColor3f(1, 1, 1);
            glBegin(GL_LINE_LOOP);
            for (auto& c : f->corners) glVertex3dv(dev ? c->extra : c->vertex->pos);
            glEnd();
        }
    }
    glLineWidth(1);
}

}  // namespace

void ModelRenderer::InitGLState() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(1, 1, 1, 1);
    glEnable(GL_CULL_FACE);
    const float amb[4] = {0.1f, 0.1f, 0.1f, 1.0f}, one[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
    glLightfv(GL_LIGHT0, GL_SPECULAR, one);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (maxSide > 0) MaxTextureSide = maxSide;
    haveKey_ = false;
}

void ModelRenderer::Release() {
    if (list_) glDeleteLists(list_, 1);
    list_ = 0;
    rec_.Release();
    haveKey_ = false;
}

bool ModelRenderer::Record(PMdoc* doc, const ModelRenderSettings& s, const ModelPicks& pick,
                           const Material* highlighted) {
    if (!GlRecording::Available()) return false;
    // Sized up front, as growing the arrays step by step would copy them
    // several times: from the model's sizes (each edge has at most two
    // corners; a face's vertex has at most 11 floats, an edge's 3), or the
    // former recording's when larger.
    size_t corners = 0, faces = 0;
    for (auto& obj : doc->model->objects) {
        if (!obj->IsVisible()) continue;
        corners += 2 * obj->edges.size();
        faces += obj->faces.size();
    }
    const size_t fan = corners > 2 * faces ? 3 * (corners - 2 * faces) : 0;  // indices per face pass
    const bool separate = doc->development && s.partsSeparateIndex != 0;
    const size_t passes = 2 + (s.switches.EmphasizeFoldLines ? 1 : 0);  // front, back, wash
    const size_t edgeVertices = (separate ? 2 : 1) * corners;
    const size_t faceFloats = s.faceColorMode == 2 ? 9 : 8;  // position, normal, texture or colour
    VertexSink sink(rec_, std::max(lastFloatCount_, passes * corners * faceFloats + 3 * edgeVertices),
                    std::max(lastIndexCount_, passes * fan + edgeVertices));
    CompileModel(doc, s, pick, highlighted, sink);
    lastFloatCount_ = sink.data.size();
    lastIndexCount_ = sink.indices.size();
    sink.Finish();
    return true;
}

void ModelRenderer::DrawBackgroundGradient() {
    const DisplayColor top = GetDisplayColor(kColorBackgroundTop);
    const DisplayColor bottom = GetDisplayColor(kColorBackgroundBottom);
    // Blended pixels must not leave the window's alpha below one.
    glColorMask(1, 1, 1, 1);
    if (top.r == bottom.r && top.g == bottom.g && top.b == bottom.b) {
        glClearColor(top.r / 255.0f, top.g / 255.0f, top.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(1, 1, 1, 0);
        return;
    }
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor3ub(bottom.r, bottom.g, bottom.b);
    glVertex2d(-1, -1);
    glVertex2d(1, -1);
    glColor3ub(top.r, top.g, top.b);
    glVertex2d(1, 1);
    glVertex2d(-1, 1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void ModelRenderer::RenderScene(PMdoc* doc, const ModelRenderSettings& s,
                                const ModelPickState& pickIds, ModelCamera& camera,
                                const Material* highlightedMaterial) {
    glViewport(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(camera.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(camera.modelview);
    DrawBackgroundGradient();
    Model3D* model = doc ? doc->model.get() : nullptr;
    const ModelPicks pick = ResolvePicks(model, pickIds);
    if (model) {
        const double* P = camera.projection;
        const float pos[4] = {static_cast<float>(-P[2]), static_cast<float>(-P[6]),
                              static_cast<float>(-P[10]), 0.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glEnable(GL_LIGHT0);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_BLEND);
        glEnable(GL_LINE_SMOOTH);
        glPolygonOffset(2, 5);
        if (doc->animating) {
            // The fold transforms change on every frame: drawn directly.
            VertexSink direct;
            CompileModel(doc, s, pick, highlightedMaterial, direct);
        } else {
            Key k;
            k.doc = doc;
            k.model = model;
            k.development = doc->development.get();
            k.revision = revision_;
            k.s = s;
            std::memcpy(k.colours, displayColorTable().entries, sizeof k.colours);
            k.cull = doc->settings.bCullEdge;
            k.angleEps = doc->settings.iAngleEps;
            k.hoveredEdge = pick.hoveredEdge;
            k.highlighted = highlightedMaterial;
            if (!haveKey_ || !(k == key_) || (!rec_.recorded() && list_ == 0)) {
                rec_.Free();
                if (useBuffers_ && Record(doc, s, pick, highlightedMaterial)) {
                    if (list_) glDeleteLists(list_, 1);
                    list_ = 0;
                } else {
                    if (list_ == 0) list_ = glGenLists(1);
                    glNewList(list_, GL_COMPILE);
                    VertexSink direct;
                    CompileModel(doc, s, pick, highlightedMaterial, direct);
                    glEndList();
                }
                ++compileCount_;
                key_ = k;
                haveKey_ = true;
            }
            if (rec_.recorded()) rec_.Replay();
            else glCallList(list_);
        }
        DrawMarkers(doc, s, pick, camera);
        if (s.switches.ModelOverlayMode != -1) DrawModelOverlay(doc, s.switches.ModelOverlayMode);
    }
    glFlush();
}

void ModelRenderer::CompileModel(PMdoc* docPtr, const ModelRenderSettings& s,
                                 const ModelPicks& pick, const Material* highlighted,
                                 VertexSink& out) {
    PMdoc& doc = *docPtr;
    Model3D& model = *doc.model;
    DevFigure* dev = doc.development.get();
    Pass pass{doc, out, s, {}, dev != nullptr, false, kMinFacesPerThread, {}, {}};
    pass.minPerThread = minFacesPerThread_;
    pass.rules.hoveredEdge = pick.hoveredEdge;
    pass.rules.hasDevelopment = dev != nullptr;
    pass.rules.symmetricSelection = s.symmetricSelection;
    pass.rules.editMode = s.editMode;
    pass.rules.faceColorMode = s.faceColorMode;
    pass.rules.useEdgeColor = s.useEdgeColor;
    pass.rules.emphasizeFoldLines = s.switches.EmphasizeFoldLines != 0;
    pass.rules.cullEdge = doc.settings.bCullEdge != 0;
    pass.rules.angleEps = doc.settings.iAngleEps;
    const int mode = s.faceColorMode;
    glDisable(GL_TEXTURE_2D);

    if (doc.animating) {
        // Folding animation: each face under its fold transform.
        ComputeFoldTransforms(doc, doc.foldFraction);
        auto withMatrix = [](const ModelFace& f, auto&& draw) {
            double m[16];
            const Matrix4& t = f.FoldTransform();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m[c * 4 + r] = t.m[r * 4 + c];
            glPushMatrix();
            glMultMatrixd(m);
            draw();
            glPopMatrix();
        };
        pass.FaceLighting();
        for (auto& obj : model.objects) {
            if (!obj->IsVisible()) continue;
            for (auto& f : obj->faces) {
                withMatrix(*f, [&] {
                    int attr = mode == 2 ? kWithShade : 0;
                    if (mode == 1) doc.highlightMaterial.ApplyGL();
                    if (mode == 0) {
                        ApplyFaceMaterial(doc, f->material);
                        if (HasTexture(FaceMaterial(doc, f->material))) attr |= kWithTex;
                    }
                    out.Begin(GL_TRIANGLES);
                    EmitFace(out, *f, false, attr);
                    out.End();
                    glDisable(GL_TEXTURE_2D);
                    model.baseMaterial.ApplyGL();
                    glColor3f(0.7f, 0.7f, 0.7f);
                    out.Begin(GL_TRIANGLES);
                    EmitFace(out, *f, false, kReverse | (mode == 2 ? kWithShade | kShadeDim : 0));
                    out.End();
                });
            }
        }
        SetLighting(false);
        for (auto& obj : model.objects) {
            if (!obj->IsVisible()) continue;
            for (auto& f : obj->faces) {
                EdgeBuckets<const double*> edges;
                for (auto& c : f->corners) {
                    const EdgeStyle st = EdgeLineStyle(*c, true, pass.rules);
                    if (st.draw && c->next) edges.Add(st, c->vertex->pos, c->next->vertex->pos);
                }
                withMatrix(*f, [&] { edges.Draw(out); });
            }
        }
        return;
    }

    const bool partsMode =
        s.switches.HighlightPartsIn3D || (s.devTool == DevTool::PartsList && dev);
    if (!partsMode) {
        pass.display = dev && s.devTool != DevTool::Measure;
        // The visible objects' faces, and the unmarked ones among them.
        std::vector<const ModelFace*> all, faces;
        size_t count = 0;
        for (auto& obj : model.objects) {
            if (obj->IsVisible()) count += obj->faces.size();
        }
        all.reserve(count);
        faces.reserve(count);
        for (auto& obj : model.objects) {
            if (!obj->IsVisible()) continue;
            for (auto& f : obj->faces) {
                all.push_back(f.get());
                if (!f->flag2) faces.push_back(f.get());
            }
        }
        const bool anyMarkedFaces = faces.size() < all.size();
        if (s.switches.ShowModelFaces) {
            pass.FaceLighting();
            if (mode == 1) doc.highlightMaterial.ApplyGL();
            pass.FrontFaces(faces, mode == 0);
            if (s.switches.EmphasizeFoldLines && mode == 0) pass.Wash(faces);
            // Selection: marked faces and the faces of selected parts.
            glPolygonOffset(2, 1);
            const float red[4] = {1, 0, 0, 0.5f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, red);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
            glDisable(GL_TEXTURE_2D);
            glColor3f(1, 0, 0);
            // Mostly nothing is marked or selected: then no face is asked.
            bool anySelected = false;
            if (dev) {
                for (auto& p : dev->parts) anySelected = anySelected || p->selected;
            }
            const bool anyMarked = anyMarkedFaces;
            // One batch per run of faces with the same marking, so that a
            // selected part of many faces is one batch.
            int batchMarked = -1;
            const size_t walked = anyMarked || anySelected ? all.size() : 0;
            for (size_t i = 0; i < walked; ++i) {
                const ModelFace* f = all[i];
                const bool marked = f->flag2 != 0;
                const bool selected = anySelected && f->part && f->part->selected;
                if (!marked && !selected) continue;
                if (batchMarked != static_cast<int>(marked)) {
                    if (batchMarked != -1) out.End();
                    SetLighting(!marked);
                    SetBlend(!marked);
                    out.Begin(GL_TRIANGLES);
                    batchMarked = marked;
                }
                EmitFace(out, *f, pass.display, 0);
                if (selected) EmitFace(out, *f, pass.display, kReverse);
            }
            if (batchMarked != -1) out.End();
            SetLighting(true);
            pass.BackSides(faces);
        }
        glDisable(GL_TEXTURE_2D);
        SetLighting(false);
        SetBlend(true);
        // With no face marked, `faces` is `all`: the list whose fronts the
        // edges may draw from.
        if (s.switches.ShowModelEdges) pass.Edges(anyMarkedFaces ? all : faces);
        if (highlighted) DrawMaterialOutline(doc, highlighted);
        return;
    }

    // The development's parts.
    pass.display = true;
    bool anySelected = false;
    for (auto& p : dev->parts) anySelected = anySelected || p->selected;
    std::vector<const ModelFace*> drawn, ghosts;
    for (auto& p : dev->parts) {
        if (p->object && !p->object->IsVisible()) continue;
        const bool solid = !anySelected || p->selected;
        for (ModelFace* f : p->faces) {
            if (solid) drawn.push_back(f);
            else if (!f->flag2) ghosts.push_back(f);
        }
    }
    pass.FaceLighting();
    if (mode == 1) doc.highlightMaterial.ApplyGL();
    pass.FrontFaces(drawn, mode == 0);
    if (s.switches.EmphasizeFoldLines && mode == 0 && !anySelected) pass.Wash(drawn);
    SetLighting(false);
    glDisable(GL_TEXTURE_2D);
    GLColorFromTable(kColorEditElement);
    out.Begin(GL_TRIANGLES);
    for (auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (auto& f : obj->faces) {
            if (!f->flag2) continue;
            EmitFace(out, *f, true, 0);
            EmitFace(out, *f, true, kReverse);
        }
    }
    out.End();
    SetLighting(true);
    pass.BackSides(drawn);
    SetLighting(false);
    SetBlend(true);
    if (s.switches.ShowModelEdges) pass.Edges(drawn);
    SetLighting(true);
    if (!ghosts.empty()) {
        SetLighting(false);
        glColor4f(0.5f, 0.5f, 0.8f, 0.1f);
        SetBlend(true);
        glDisable(GL_CULL_FACE);
        out.Begin(GL_TRIANGLES);
        pass.EmitFaces(ghosts.size(), [&](size_t j) { return ghosts[j]; }, 0, [](size_t, uint32_t, uint32_t) {});
        out.End();
        SetBlend(false);
        glEnable(GL_CULL_FACE);
    }
}

void ModelRenderer::DrawMarkers(PMdoc* doc, const ModelRenderSettings& s, const ModelPicks& pick,
                                ModelCamera& camera) {
    Model3D& model = *doc->model;
    DevFigure* dev = doc->development.get();
    glDisable(GL_TEXTURE_2D);
    SetLighting(false);
    SetBlend(true);
    const bool partsMode =
        s.switches.HighlightPartsIn3D || (s.devTool == DevTool::PartsList && dev);
    if (partsMode || doc->animating) return;
    // Vertices as points in the edit modes that pick them.
    using M = ModelEditMode;
    const bool moveVertex =
        s.editMode == M::ShapeOps && s.shapeSubMode == ShapeOperation::MoveVertex;
    const bool showVertices =
        !dev && (moveVertex || ((s.editMode == M::CutEdges || s.editMode == M::SplitSmooth) &&
                                s.edgeSelectionMethod == 1));
    if (showVertices) {
        glPointSize(5);
        glColor3f(0, 0, 0);
        glBegin(GL_POINTS);
        for (auto& obj : model.objects) {
            if (!obj->IsVisible()) continue;
            for (auto& v : obj->vertices) glVertex3dv(v->pos);
        }
        glEnd();
    }
    if (s.devTool == DevTool::Measure && pick.firstVertex && pick.hoveredVertex) {
        glLineWidth(2);
        glColor3f(1, 0, 0);
        glBegin(GL_LINES);
        glVertex3dv(pick.firstVertex->pos);
        glVertex3dv(pick.hoveredVertex->pos);
        glEnd();
        glLineWidth(1);
    }
    glPointSize(8);
    if (pick.hoveredVertex) {
        glColor3f(1, 0, 0);
        glBegin(GL_POINTS);
        glVertex3dv(pick.hoveredVertex->pos);
        glEnd();
    }
    if (pick.hoveredCorner) {
        glColor3f(0, 0.6f, 0);
        glBegin(GL_POINTS);
        glVertex3dv(dev ? pick.hoveredCorner->extra : pick.hoveredCorner->vertex->pos);
        glEnd();
    }
    if (pick.firstVertex) {
        glColor3f(1, 0, 0);
        glBegin(GL_POINTS);
        glVertex3dv(pick.firstVertex->pos);
        glEnd();
        if (moveVertex) {
            // The shape gizmo: three arms with coloured cones, a fixed size on
            // screen.
            const double L = model.size / 3, th = camera.angleY * kPi / 180.0;
            GLViewTransform t = camera.Snapshot();
            const double* v = pick.firstVertex->pos;
            ProjectedPoint a, b;
            if (t.ProjectPoint(a, v[0], v[1], v[2]) &&
                t.ProjectPoint(b, v[0] + L * std::cos(th), v[1], v[2] + L * std::sin(th))) {
                const double D = std::hypot(a.x - b.x, a.y - b.y);
                if (D > 0) DrawAxisGizmo(v, -2 * L / D);
            }
        }
    }
    glPointSize(1);
    if (pick.hoveredFace && s.editMode == M::ShapeOps &&
        s.shapeSubMode == ShapeOperation::SplitQuad) {
        glLineWidth(3);
        glColor3f(0, 0.6f, 0);
        glBegin(GL_LINE_LOOP);
        for (auto& c : pick.hoveredFace->corners) glVertex3dv(c->vertex->pos);
        glEnd();
        glLineWidth(1);
    }
}

void DrawAxisGizmo(const double vertex[3], double s) {
    glPushMatrix();
    glTranslated(vertex[0], vertex[1], vertex[2]);
    glScaled(s, s, s);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);
    glLineWidth(1);
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    glVertex3d(0, 0, 0);
    glVertex3d(20, 0, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, -20, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, 20);
    glEnd();
    // Cones along +z, turned onto each arm.
    struct Arm {
        float rgb[3];
        double angle, ax, ay, az;
        double end[3];
    };
    const Arm arms[3] = {{{1, 0, 0}, 90, 0, 1, 0, {20, 0, 0}},
                         {{0, 1, 0}, 90, 1, 0, 0, {0, -20, 0}},
                         {{0, 0, 1}, 0, 1, 0, 0, {0, 0, 20}}};
    for (const Arm& a : arms) {
        glColor3fv(a.rgb);
        glPushMatrix();
        glTranslated(a.end[0], a.end[1], a.end[2]);
        if (a.angle != 0) glRotated(a.angle, a.ax, a.ay, a.az);
        DrawCone(2, 8);
        glRotated(180, 1, 0, 0);
        DrawCone(2, 0);
        glPopMatrix();
    }
    glFrontFace(GL_CCW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

void ModelRenderer::DrawModelOverlay(PMdoc* doc, int mode) {
    const Model3D& m = *doc->model;
    glPushMatrix();
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glTranslated(m.center[0], m.center[1], m.center[2]);
    const double h = m.size * 0.5;
    glScaled(h, h, h);
    auto plane = [](int axis, double at, float r, float g, float b) {
        glColor4f(r, g, b, 0.5f);
        glBegin(GL_QUADS);
        const double sq[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& q : sq) {
            double p[3];
            p[axis] = at;
            p[(axis + 1) % 3] = q[0];
            p[(axis + 2) % 3] = q[1];
            glVertex3dv(p);
        }
        glEnd();
    };
    if (mode == 1 || mode == 2) {
        if (mode == 2) glRotated(90, 1, 0, 0);
        glDisable(GL_BLEND);
        glColor3f(1, 0, 0);
        glBegin(GL_POLYGON);
        glVertex3d(-0.1, 0, 1);
        glVertex3d(-0.1, 0, 1.21);
        glVertex3d(0.1, 0, 1.21);
        glVertex3d(0.1, 0, 1);
        glEnd();
        glBegin(GL_POLYGON);
        glVertex3d(-0.25, 0, 1.2);
        glVertex3d(0, 0, 1.5);
        glVertex3d(0.25, 0, 1.2);
        glEnd();
        glBegin(GL_LINES);
        glVertex3d(-1, 0, 1);
        glVertex3d(1, 0, 1);
        glVertex3d(0, -1, 1);
        glVertex3d(0, 1, 1);
        glEnd();
        glEnable(GL_BLEND);
        plane(0, 1, 1, 0, 0);
        plane(0, -1, 0, 1, 0);
        plane(1, 1, 0, 0, 1);
        if (mode == 1) {
            plane(1, -1, 1, 1, 0);
            plane(2, -1, 1, 0, 1);
        }
    } else if (mode == 3) {
        glEnable(GL_BLEND);
        plane(0, 0, 1, 1, 0);
    }
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}
