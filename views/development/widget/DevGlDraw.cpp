#include "views/development/widget/DevGlDraw.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "views/DisplayState.h"
#include "views/development/DevViewCore.h"
#include "views/gl/DisplayColors.h"
#include "views/gl/GlMatrix.h"
#include "views/gl/GlSetup.h"
#include "views/gl/OutlineFont.h"
#include "views/output/FillTriangles.h"

namespace {

// Depth of each layer (a larger z lies nearer).
constexpr double kZShadow = -1, kZImagesBelow = 1, kZFlaps = 5, kZFaces = 10, kZHighlight = 12,
                 kZImagesAbove = 20, kZGuides = 25;

Point2D P(const ModelHalfEdge& c, Point2D origin) {
    return At(c, origin);
}

const Material& MaterialOf(const PMdoc& doc, int index) {
    const Model3D& model = *doc.model;
    if (index >= 0 && static_cast<size_t>(index) < model.materials.size() &&
        model.materials[static_cast<size_t>(index)])
        return *model.materials[static_cast<size_t>(index)];
    return model.defaultMaterial;
}

bool Selected(const TKpart& part) {
    return part.selected != 0;
}

// The dash pieces (start, end) of a line of the given length, in order; see
// DashPieces.
template <class Fn>
void ForEachDashPiece(double length, const double pattern[6], Fn&& fn) {
    if (!(pattern[0] >= 0.01) || !(length > 0) || !std::isfinite(length)) return;
    // The cycle: the leading whole pairs.
    int pairs = 0;
    while (pairs < 3) {
        const double on = pattern[2 * pairs], off = pattern[2 * pairs + 1];
        if (!(on > 0.01) || !(off > 0) || !std::isfinite(on) || !std::isfinite(off)) break;
        ++pairs;
    }
    if (pairs == 0) {
        fn(0.0, length);
        return;
    }
    double s = 0;
    int i = 0;
    for (;;) {
        const double e = s + pattern[2 * i];
        if (s >= length) break;  // (a piece at the very end would have no length)
        fn(s, std::min(e, length));
        if (e >= length) break;
        s = e + pattern[2 * i + 1];
        i = (i + 1) % pairs;
    }
}

// Attributes of a batch's vertices after the position (three floats): a
// colour (four floats), then texture coordinates (two).
enum : int { kColourAttr = 1, kTexAttr = 2 };

constexpr int FloatsPerVertex(int attributes) {
    return 3 + (attributes & kColourAttr ? 4 : 0) + (attributes & kTexAttr ? 2 : 0);
}

// The vertices one stretch of the walk writes into one batch, and the index
// of every vertex drawn, in order. For a vertex buffer each distinct vertex
// is kept once (bit for bit): corners and line ends are shared by several
// faces, flaps and lines, and Mesa's software renderer shades the vertex of
// each distinct index once, where a figure drawn from plain arrays of its
// vertices takes markedly longer. Drawn vertex by vertex, nothing is shared.
class VertexRun {
  public:
    std::vector<float> vertices;
    std::vector<uint32_t> indices;

    explicit VertexRun(bool share) : share_(share) {}
    // A vertex of n floats (the same n for every vertex of a run).
    void Add(const float* v, int n) {
        n_ = n;
        if (!share_) {
            vertices.insert(vertices.end(), v, v + n);
            indices.push_back(count_++);
            return;
        }
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        for (size_t s = Hash(v, n) & mask;; s = (s + 1) & mask) {
            const uint32_t at = slots_[s];
            if (at == 0) {
                slots_[s] = count_ + 1;
                vertices.insert(vertices.end(), v, v + n);
                indices.push_back(count_++);
                return;
            }
            if (std::memcmp(vertices.data() + size_t{at - 1} * static_cast<size_t>(n), v,
                            static_cast<size_t>(n) * sizeof(float)) == 0) {
                indices.push_back(at - 1);
                return;
            }
        }
    }
    uint32_t VertexCount() const { return count_; }
    // Frees the table of the vertices seen (once the run is complete).
    void Done() { slots_ = {}; }

  private:
    static uint64_t Hash(const float* v, int n) {
        uint64_t h = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t w;
            std::memcpy(&w, v + i, sizeof w);
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 33);
    }
    void Grow() {
        std::vector<uint32_t> table(std::max<size_t>(slots_.size() * 2, 1024), 0);
        const size_t mask = table.size() - 1;
        for (uint32_t i = 0; i < count_; ++i) {
            size_t s = Hash(vertices.data() + size_t{i} * static_cast<size_t>(n_), n_) & mask;
            while (table[s]) s = (s + 1) & mask;
            table[s] = i + 1;
        }
        slots_.swap(table);
    }

    std::vector<uint32_t> slots_;  // a vertex's index + 1; 0 free
    uint32_t count_ = 0;
    int n_ = 3;
    bool share_;
};

// One draw of the lower layers: its vertices and indices as the walk over
// the figure wrote them, a run per stretch of the walk, in order, until they
// are uploaded into the buffers.
struct Batch {
    GLenum mode = GL_TRIANGLES;
    int attributes = 0;
    int material = 0;  // of a textured batch
    std::vector<VertexRun> runs;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    size_t byteOffset = 0;       // of the first vertex in the vertex buffer
    size_t indexByteOffset = 0;  // of the first index in the index buffer
    // Immediate mode leaves the last colour current; a draw from arrays
    // leaves it undefined, so the draw sets it after.
    float lastColour[4] = {1, 1, 1, 1};

    Batch() = default;
    Batch(GLenum m, int a, int mat = 0) : mode(m), attributes(a), material(mat) {}
    void Add(VertexRun&& run) {
        if (run.indices.empty()) return;
        run.Done();
        vertexCount += run.VertexCount();
        indexCount += run.indices.size();
        if (attributes & kColourAttr) {
            const size_t last = size_t{run.indices.back()} * static_cast<size_t>(FloatsPerVertex(attributes));
            std::copy_n(run.vertices.begin() + static_cast<long>(last) + 3, 4, lastColour);
        }
        runs.push_back(std::move(run));
    }
};

void PutVertex(VertexRun& out, Point2D p, double z) {
    const float v[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(z)};
    out.Add(v, 3);
}

void PutVertex(VertexRun& out, Point2D p, double z, const float colour[4]) {
    const float v[7] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(z),
                        colour[0], colour[1], colour[2], colour[3]};
    out.Add(v, 7);
}

void PutVertex(VertexRun& out, Point2D p, double z, double u, double v) {
    const float w[5] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(z),
                        static_cast<float>(u), static_cast<float>(v)};
    out.Add(w, 5);
}

// The vertices of one kind of batch per material, materials in the order they
// first appear and items in their own order within a material: one texture
// bind and one draw per material.
class MaterialRuns {
  public:
    explicit MaterialRuns(bool share) : share_(share) {}
    VertexRun& For(int material) {
        if (material != lastMaterial_ || runs_.empty()) {
            const auto [at, added] = place_.try_emplace(material, runs_.size());
            if (added) runs_.emplace_back(material, VertexRun(share_));
            lastMaterial_ = material;
            last_ = at->second;
        }
        return runs_[last_].second;
    }
    // Appends the runs to the batches of their materials (made as needed).
    void MoveInto(std::vector<Batch>& batches, GLenum mode, int attributes,
                  std::unordered_map<int, size_t>& place) {
        for (auto& [material, run] : runs_) {
            const auto [at, added] = place.try_emplace(material, batches.size());
            if (added) batches.emplace_back(mode, attributes, material);
            batches[at->second].Add(std::move(run));
        }
        runs_.clear();
        place_.clear();
    }

  private:
    std::vector<std::pair<int, VertexRun>> runs_;
    std::unordered_map<int, size_t> place_;  // models may have a material per face
    int lastMaterial_ = 0;
    size_t last_ = 0;
    bool share_;
};

// Calls visit(stretch, part index, item index) for every item (outline record
// or face, `count(part)` of them) of every part in order. The items are cut
// into contiguous stretches walked on several threads; each visit writes
// only into its stretch's output (a copy of `blank`), so that the outputs
// taken stretch by stretch come in the items' order.
template <class Out, class Count, class Visit>
std::vector<Out> WalkParts(const DevFigure& fig, const Out& blank, Count count, Visit visit) {
    std::vector<size_t> start(fig.parts.size() + 1, 0);
    for (size_t p = 0; p < fig.parts.size(); ++p) start[p + 1] = start[p] + count(*fig.parts[p]);
    const size_t total = start.back();
    constexpr size_t kItemsPerStretch = 4096, kMostStretches = 16;
    const size_t stretches = std::clamp<size_t>(total / kItemsPerStretch, 1, kMostStretches);
    std::vector<Out> outs(stretches, blank);
    ParallelFor(stretches, 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) {
            const size_t begin = total * k / stretches, end = total * (k + 1) / stretches;
            if (begin == end) continue;
            size_t p = static_cast<size_t>(std::upper_bound(start.begin(), start.end(), begin) -
                                           start.begin()) -
                       1;
            for (size_t i = begin; i < end; ++i) {
                while (i >= start[p + 1]) ++p;
                visit(outs[k], p, i - start[p]);
            }
        }
    });
    return outs;
}

}  // namespace

// The lower layers (offset fill, flaps, faces, fold tint, lines, fold
// emphasis) as batches, and the switches they were made with.
struct DevGlLowerFigure {
    bool offsetFill = false;
    bool flapPaint = false;
    bool drawFlaps = false;
    bool tint = false;
    bool emphasis = false;
    std::vector<Batch> bands;     // offset fill, per material
    std::vector<Batch> pictures;  // painted flaps, per material
    Batch flapFills{GL_QUADS, kColourAttr};
    Batch flapLines{GL_LINES, kColourAttr};
    Batch plainFaces{GL_TRIANGLES, kColourAttr};
    std::vector<Batch> texturedFaces;  // per material
    Batch tintFaces{GL_TRIANGLES, 0};
    Batch lines{GL_LINES, kColourAttr};
    Batch emphasisLines{GL_LINES, kColourAttr};

    template <class Fn>
    void ForEachBatch(Fn&& fn) {
        for (Batch& b : bands) fn(b);
        for (Batch& b : pictures) fn(b);
        for (Batch* b : {&flapFills, &flapLines, &plainFaces}) fn(*b);
        for (Batch& b : texturedFaces) fn(b);
        for (Batch* b : {&tintFaces, &lines, &emphasisLines}) fn(*b);
    }
};

namespace {

// The offset fill's triangles, one batch per material.
std::vector<Batch> OffsetBands(const DevGlFrame& f, bool shareVertices) {
    DevFigure& fig = *f.doc->development;
    const double h = f.options.virtualFlapHeightMM;
    std::vector<TexturedTriangle> tris;
    for (size_t i = 0; i < fig.parts.size(); ++i) {
        const auto& part = fig.parts[i];
        if (f.partMask && !(*f.partMask)[i]) continue;
        if (part->flags[0] == 1) continue;  // kept out of the overflow fill
        AddPartOverflowBand(tris, *part, h, fig.mirrored != 0);
    }
    MaterialRuns runs(shareVertices);
    for (const TexturedTriangle& t : tris) {
        VertexRun& out = runs.For(t.material);
        for (int i = 0; i < 3; ++i) PutVertex(out, {t.x[i], t.y[i]}, kZFlaps, t.u[i], t.v[i]);
    }
    std::vector<Batch> bands;
    std::unordered_map<int, size_t> place;
    runs.MoveInto(bands, GL_TRIANGLES, kTexAttr, place);
    return bands;
}

// The walk over the figure: every vertex of the lower layers, batch by batch,
// each distinct one once per stretch with shareVertices.
DevGlLowerFigure BuildLowerFigure(const DevGlFrame& f, bool shareVertices) {
    PMdoc& doc = *f.doc;
    const DevFigure& fig = *doc.development;
    const DocSettings& ds = doc.settings;
    const DevDrawOptions& o = f.options;
    const DisplayState& d = displayState();
    DevGlLowerFigure lf;
    const bool paintMode = o.overflowPaint && o.faceColorMode == 0;
    // Flaps are left unfilled for the offset fill even without a model to
    // paint it.
    const bool unfilledFlaps = paintMode && !o.paintFlapWithNeighbour && d.EmphasizeFoldLines;
    lf.offsetFill = unfilledFlaps && doc.model;
    lf.flapPaint = paintMode && o.paintFlapWithNeighbour && doc.model;
    lf.drawFlaps = fig.DrawFlap();
    lf.tint = d.EmphasizeFoldLines && o.faceColorMode == 0;
    lf.emphasis = d.EmphasizeFoldLines;
    if (lf.offsetFill) lf.bands = OffsetBands(f, shareVertices);

    std::vector<Point2D> origins;
    for (const auto& part : fig.parts) origins.push_back(PartOrigin(*part));
    auto rgba = [](DisplayColor c, int alpha) {
        return std::array<float, 4>{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha / 255.0f};
    };
    const std::array<float, 4> editColour = rgba(GetDisplayColor(kColorEditElement), 255);
    const std::array<float, 4> mountainEmphasis = rgba(GetDisplayColor(kColorMountain), 128);
    const std::array<float, 4> valleyEmphasis = rgba(GetDisplayColor(kColorValley), 128);
    const float red[4] = {1, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const float lineAlpha = o.applyLineAlpha ? static_cast<float>(o.lineAlphaValue) : 1.0f;
    auto lineColour = [lineAlpha](const float rgb[3]) {
        return std::array<float, 4>{rgb[0], rgb[1], rgb[2], lineAlpha};
    };

    // Outline records: flaps, lines and fold emphasis.
    struct OutlineOut {
        VertexRun fills, flapLines, lines, emphasis;
        MaterialRuns pictures;
    };
    const VertexRun run(shareVertices);
    // The walks count the parts in order: whether the pass draws the next one.
    size_t counted = 0;
    auto drawn = [&] {
        const bool on = !f.partMask || (*f.partMask)[counted];
        counted = (counted + 1) % fig.parts.size();
        return on;
    };
    auto outlines = WalkParts(
        fig, OutlineOut{run, run, run, run, MaterialRuns(shareVertices)},
        [&](const TKpart& p) { return drawn() ? p.outline.size() : 0; },
        [&](OutlineOut& out, size_t p, size_t i) {
            const TKpart& part = *fig.parts[p];
            const PartOutlineEdge& rec = *part.outline[i];
            const Point2D org = origins[p];
            const ModelHalfEdge* c = rec.a;
            Point2D q[4];  // Q1, O2, O1, Q2
            if (lf.drawFlaps && IsFlapLineKind(rec.lineKind) && c && FlapOutlinePoints(*c, org, q)) {
                const bool marked = (d.InterferenceCheckFlaps && c->flap.lastWord) ||
                                    (d.InterferenceCheckOn && part.overlap);
                if (marked || !(unfilledFlaps || lf.flapPaint)) {
                    for (int k : {0, 3, 2, 1}) PutVertex(out.fills, q[k], kZFlaps, marked ? red : white);
                } else if (lf.flapPaint) {
                    // Painted with the picture of the flap's face.
                    const ModelHalfEdge* n = c->next;
                    VertexRun& pic = out.pictures.For(c->face->material);
                    PutVertex(pic, q[0], kZFlaps, c->u, c->v);
                    PutVertex(pic, q[3], kZFlaps, n->u, n->v);
                    PutVertex(pic, q[2], kZFlaps, n->u, n->v);
                    PutVertex(pic, q[1], kZFlaps, c->u, c->v);
                }
                const auto colour = lineColour(c->flap.fillColor);
                for (int k : {3, 2, 2, 1, 1, 0}) PutVertex(out.flapLines, q[k], kZFlaps, colour.data());
            }
            if (!c || !c->next) return;
            const int style = OutlineLineStyle(rec, ds);
            const Point2D a = P(*c, org), b = P(*c->next, org);
            if (style >= 0) {
                if (style != 0 && ds.bDrawWhiteBkLine) {
                    PutVertex(out.lines, a, kZFaces, white);
                    PutVertex(out.lines, b, kZFaces, white);
                }
                const auto colour = lineColour(c->lineColor);
                if (style == 0) {
                    PutVertex(out.lines, a, kZFaces, colour.data());
                    PutVertex(out.lines, b, kZFaces, colour.data());
                } else {
                    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
                    const double ux = dx / len, uy = dy / len;
                    ForEachDashPiece(len, style == 2 ? ds.valleyDash : ds.mountainDash,
                                     [&](double s, double e) {
                                         PutVertex(out.lines, {a.x + ux * s, a.y + uy * s}, kZFaces,
                                                   colour.data());
                                         PutVertex(out.lines, {a.x + ux * e, a.y + uy * e}, kZFaces,
                                                   colour.data());
                                     });
                }
            }
            if (lf.emphasis) {
                const uint32_t k = rec.lineKind;
                const float* colour = k == kLineMountain || k == kLineFlapMountain ? mountainEmphasis.data()
                                      : k == kLineValley || k == kLineFlapValley   ? valleyEmphasis.data()
                                                                                   : nullptr;
                if (colour) {
                    PutVertex(out.emphasis, a, kZFaces, colour);
                    PutVertex(out.emphasis, b, kZFaces, colour);
                }
            }
        });
    std::unordered_map<int, size_t> place;
    for (OutlineOut& out : outlines) {
        lf.flapFills.Add(std::move(out.fills));
        out.pictures.MoveInto(lf.pictures, GL_QUADS, kTexAttr, place);
        lf.flapLines.Add(std::move(out.flapLines));
        lf.lines.Add(std::move(out.lines));
        lf.emphasisLines.Add(std::move(out.emphasis));
    }

    // Faces: plain ones with their colour per vertex, textured ones per
    // material, and the fold tint.
    struct FaceOut {
        VertexRun plain, tint;
        MaterialRuns textured;
    };
    const bool keepSelected = f.tool == DevTool::PartsList || d.HighlightPartsIn3D;
    auto faces = WalkParts(
        fig, FaceOut{run, run, MaterialRuns(shareVertices)},
        [&](const TKpart& p) { return drawn() ? p.faces.size() : 0; },
        [&](FaceOut& out, size_t p, size_t i) {
            const TKpart& part = *fig.parts[p];
            const ModelFace* face = part.faces[i];
            if (!face) return;
            const auto& cs = face->corners;
            if (cs.size() < 3) return;
            const Point2D org = origins[p];
            // The face's triangles, as flat corner places; the paper face is
            // congruent to the 3D one, so its triangles fill it too.
            thread_local std::vector<CornerTriangle> tris;
            tris.resize(cs.size() - 2);
            FaceTriangles(*face, tris.data());
            if (lf.tint && !(keepSelected && Selected(part))) {
                // Selected parts keep their plain look in those two cases.
                for (const CornerTriangle& t : tris)
                    for (uint32_t k : t) PutVertex(out.tint, P(*cs[k], org), kZFaces);
            }
            std::array<float, 4> colour{1, 1, 1, 1};
            if (face->flag2 || (d.InterferenceCheckOn && part.overlap)) {
                colour = editColour;
            } else if (o.faceColorMode == 0 && doc.model) {
                const Material& m = MaterialOf(doc, face->material);
                if (m.sourceImage) {
                    VertexRun& tex = out.textured.For(face->material);
                    for (const CornerTriangle& t : tris)
                        for (uint32_t k : t)
                            PutVertex(tex, P(*cs[k], org), kZFaces, cs[k]->u, cs[k]->v);
                    return;
                }
                std::copy(m.displayColor, m.displayColor + 3, colour.begin());
            }
            for (const CornerTriangle& t : tris)
                for (uint32_t k : t) PutVertex(out.plain, P(*cs[k], org), kZFaces, colour.data());
        });
    place.clear();
    for (FaceOut& out : faces) {
        lf.plainFaces.Add(std::move(out.plain));
        out.textured.MoveInto(lf.texturedFaces, GL_TRIANGLES, kTexAttr, place);
        lf.tintFaces.Add(std::move(out.tint));
    }
    return lf;
}

const void* BufferOffset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// The buffers the lower layers are drawn from.
struct LowerBuffers {
    unsigned vertices = 0;
    unsigned indices = 0;
};

// Draws a batch: from the buffers when there are any, else vertex by vertex
// in immediate mode (also into a display list being compiled).
void DrawBatch(const Batch& b, const LowerBuffers* buffers) {
    if (b.indexCount == 0) return;
    const bool colour = b.attributes & kColourAttr, tex = b.attributes & kTexAttr;
    const int floats = FloatsPerVertex(b.attributes);
    if (!buffers) {
        glBegin(b.mode);
        for (const VertexRun& run : b.runs) {
            for (uint32_t i : run.indices) {
                const float* v = run.vertices.data() + size_t{i} * static_cast<size_t>(floats);
                if (colour) glColor4fv(v + 3);
                if (tex) glTexCoord2fv(v + (colour ? 7 : 3));
                glVertex3fv(v);
            }
        }
        glEnd();
        return;
    }
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    const int stride = floats * static_cast<int>(sizeof(float));
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers->vertices);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers->indices);
    glVertexPointer(3, GL_FLOAT, stride, BufferOffset(b.byteOffset));
    glEnableClientState(GL_VERTEX_ARRAY);
    if (colour) {
        glColorPointer(4, GL_FLOAT, stride, BufferOffset(b.byteOffset + 3 * sizeof(float)));
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (tex) {
        glTexCoordPointer(2, GL_FLOAT, stride,
                          BufferOffset(b.byteOffset + (colour ? 7 : 3) * sizeof(float)));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // The range given, so that the library need not look through the indices.
    glDrawRangeElements(b.mode, 0, static_cast<GLuint>(b.vertexCount - 1),
                        static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                        BufferOffset(b.indexByteOffset));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (colour) glColor4fv(b.lastColour);
}

bool HaveVertexBuffers() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx && ctx->functions()->hasOpenGLFeature(QOpenGLFunctions::Buffers);
}

// Uploads every batch into the buffers (made when their names are 0) and
// frees the vertices. False, with nothing changed, without vertex buffers.
bool UploadLowerFigure(DevGlLowerFigure& lf, LowerBuffers& buffers) {
    if (!HaveVertexBuffers()) return false;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    size_t bytes = 0, indexBytes = 0;
    lf.ForEachBatch([&](Batch& b) {
        b.byteOffset = bytes;
        b.indexByteOffset = indexBytes;
        bytes += b.vertexCount * static_cast<size_t>(FloatsPerVertex(b.attributes)) * sizeof(float);
        indexBytes += b.indexCount * sizeof(uint32_t);
    });
    if (!buffers.vertices) gl->glGenBuffers(1, &buffers.vertices);
    if (!buffers.indices) gl->glGenBuffers(1, &buffers.indices);
    if (!buffers.vertices || !buffers.indices) return false;
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }  // earlier errors are not ours
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers.vertices);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<qopengl_GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<qopengl_GLsizeiptr>(indexBytes), nullptr,
                     GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        // No room for the buffers: the figure goes into a display list.
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return false;
    }
    lf.ForEachBatch([gl](Batch& b) {
        size_t at = b.byteOffset, indexAt = b.indexByteOffset;
        uint32_t first = 0;  // the run's first vertex in the batch
        for (VertexRun& run : b.runs) {
            const size_t n = run.vertices.size() * sizeof(float);
            gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<qopengl_GLintptr>(at),
                                static_cast<qopengl_GLsizeiptr>(n), run.vertices.data());
            at += n;
            for (uint32_t& i : run.indices) i += first;
            const size_t m = run.indices.size() * sizeof(uint32_t);
            gl->glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<qopengl_GLintptr>(indexAt),
                                static_cast<qopengl_GLsizeiptr>(m), run.indices.data());
            indexAt += m;
            first += run.VertexCount();
        }
        b.runs = {};
    });
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Binds each batch's material and draws it.
void DrawMaterialBatches(const DevGlFrame& f, const std::vector<Batch>& batches,
                         const LowerBuffers* buffers,
                         bool white) {
    for (const Batch& b : batches) {
        BindFaceMaterial(f, b.material);
        if (white) glColor4f(1, 1, 1, 1);
        DrawBatch(b, buffers);
    }
}

// Steps 1 to 8 of the parts: offset fill, images below, flaps, faces, fold
// tint, lines and fold emphasis. Flap fills, flap outlines, faces in plain
// colours, lines and the fold emphasis are one draw each (the colour per
// vertex), textured faces and painted flaps one draw per material: a frame
// of thousands of them would otherwise be thousands of draws, each with its
// texture switched. Faces overlap only where parts do, and there the later
// batch shows.
void DrawLowerLayers(const DevGlFrame& f, const DevGlLowerFigure& lf, const LowerBuffers* buffers) {
    PMdoc& doc = *f.doc;
    DevFigure& fig = *doc.development;
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    if (lf.offsetFill) DrawMaterialBatches(f, lf.bands, buffers, false);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    if (!f.partsOnly) DrawImages(f, fig.imagesBelow, kZImagesBelow);

    if (lf.drawFlaps) {
        glDisable(GL_LINE_STIPPLE);
        glDisable(GL_BLEND);
        if (lf.flapPaint) DrawMaterialBatches(f, lf.pictures, buffers, false);
        glDisable(GL_TEXTURE_2D);
        DrawBatch(lf.flapFills, buffers);
        glEnable(GL_BLEND);
        DrawBatch(lf.flapLines, buffers);
    }

    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    DrawBatch(lf.plainFaces, buffers);
    DrawMaterialBatches(f, lf.texturedFaces, buffers, true);
    glDisable(GL_TEXTURE_2D);

    // The fold tint: the faces lit by a light straight on, blended over.
    if (lf.tint) {
        glPolygonOffset(0, -1);
        glEnable(GL_POLYGON_OFFSET_FILL);
        const float pos[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        doc.highlightMaterial.ApplyGL();
        glDisable(GL_TEXTURE_2D);
        DrawBatch(lf.tintFaces, buffers);
        glPolygonOffset(0, 0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
    }

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_STIPPLE);
    DrawBatch(lf.lines, buffers);

    if (lf.emphasis) {
        glLineWidth(3);
        DrawBatch(lf.emphasisLines, buffers);
        glLineWidth(1);
    }
}

// Step 9: the rotate tool's guide, drawn at every frame.
void DrawRotateGuide(const DevGlFrame& f) {
    if (!f.preview) return;
    const ToolPreview& v = *f.preview;
    if (!v.rotateGuide || !v.rotationElement.Resolve(*f.doc)) return;
    glDisable(GL_LINE_STIPPLE);
    GLColorFromTable(kColorEditElement);
    glLineWidth(2);
    glBegin(GL_LINES);
    glVertex3d(v.pivot.x, v.pivot.y, kZFaces);
    glVertex3d(v.rotateReference.x, v.rotateReference.y, kZFaces);
    glEnd();
    glLineWidth(1);
}

// Steps 10 to 12: the highlighted material, images above, edge numbers.
void DrawUpperLayers(const DevGlFrame& f) {
    PMdoc& doc = *f.doc;
    DevFigure& fig = *doc.development;
    const DocSettings& ds = doc.settings;
    if (f.highlighted && doc.model) DrawMaterialHighlight(f);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    if (!f.partsOnly) DrawImages(f, fig.imagesAbove, kZImagesAbove);
    if (!(f.options.useOpenGLToDrawEdgeID && ds.bDrawNumber && f.fontBase)) return;
    const double s = ds.iEdgeNumberFontSize * 0.352777778 * 1.2;
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 1);
    const bool swap = (fig.mirrored != 0) != (ds.bEdgeIdReverse != 0);
    for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
        const auto& part = fig.parts[pi];
        if (f.partMask && !(*f.partMask)[pi]) continue;
        const Point2D org = PartOrigin(*part);
        for (const ModelFace* face : part->faces) {
            if (!face) continue;
            for (const auto& c : face->corners) {
                if (!c->next || !c->edge || c->edge->workInt == -1) continue;
                Point2D a = P(*c, org), b = P(*c->next, org);
                if (swap) std::swap(a, b);
                const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
                // A zero-length edge has no direction to write along.
                if (!(len > 1e-9) || !std::isfinite(len)) continue;
                const double angle = dx != 0 ? std::atan(dy / dx) * 180.0 / kPi : 90.0;
                const Point2D n{-dy / len, dx / len};
                glPushMatrix();
                glTranslated((a.x + b.x) / 2 + n.x, (a.y + b.y) / 2 + n.y, kZHighlight);
                glScaled(s, -s, s);
                glRotated(angle, 0, 0, 1);
                DrawOutlineText(std::to_string(c->edge->workInt), f.fontBase);
                glPopMatrix();
            }
        }
    }
}

// A fingerprint of everything the compiled layers show that may change
// without an update hint: the options, colours and switches, the parts'
// places and flags, the images.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
};

// With `moving`, the places of the parts it marks are left out: a drag moves
// them without touching the compiled rest.
uint64_t FrameKey(const DevGlFrame& f, uint64_t revision, const std::vector<char>* moving) {
    Hasher k;
    const PMdoc& doc = *f.doc;
    const DevFigure& fig = *doc.development;
    const DevDrawOptions& o = f.options;
    const DisplayState& d = displayState();
    k.Add(revision);
    k.Add(f.doc);
    k.Add(doc.development.get());
    k.Add(doc.model.get());
    k.Add(f.useTextureObjects);
    k.Add(f.fontBase);
    k.Add(f.highlighted);
    k.Add(f.tool == DevTool::PartsList);
    for (bool b : {o.applyLineAlpha, o.overflowPaint, o.paintFlapWithNeighbour,
                   o.useOpenGLToDrawEdgeID, d.EmphasizeFoldLines, d.InterferenceCheckOn,
                   d.InterferenceCheckFlaps, d.HighlightPartsIn3D})
        k.Add(b);
    k.Add(o.faceColorMode);
    k.Add(o.textureSmooth);
    k.Add(o.lineAlphaValue);
    k.Add(o.virtualFlapHeightMM);
    k.Bytes(displayColorTable().entries, sizeof displayColorTable().entries);
    const DocSettings& s = doc.settings;
    k.Add(s.bDrawFlap);
    k.Add(s.bDrawNumber);
    k.Add(s.bEdgeIdReverse);
    k.Add(s.bDrawWhiteBkLine);
    k.Add(s.iYamaLineType);
    k.Add(s.iTaniLineType);
    k.Add(s.iCutLineType);
    k.Add(s.iEdgeNumberFontSize);
    k.Bytes(s.mountainDash, sizeof s.mountainDash);
    k.Bytes(s.valleyDash, sizeof s.valleyDash);
    k.Add(fig.mirrored);
    k.Add(fig.parts.size());
    auto element = [&k](const TKelement* el) {
        k.Add(el);
        k.Add(el->bounds.x);
        k.Add(el->bounds.y);
        k.Add(el->bounds.w);
        k.Add(el->bounds.h);
    };
    k.Add(moving != nullptr);
    for (size_t i = 0; i < fig.parts.size(); ++i) {
        const auto& part = fig.parts[i];
        if (moving && (*moving)[i]) {
            k.Add(part.get());
            k.Add(i);
        } else {
            element(part.get());
        }
        k.Add(part->selected);
        k.Add(part->overlap);
        k.Add(part->flags[0]);
        k.Add(part->faces.size());
        k.Add(part->outline.size());
    }
    for (const auto* list : {&fig.imagesBelow, &fig.imagesAbove}) {
        k.Add(list->size());
        for (const auto& img : *list) {
            element(img.get());
            k.Add(img->material);
            if (img->material) k.Add(img->material->textureName);
        }
    }
    return k.h;
}

}  // namespace

std::vector<std::pair<double, double>> DashPieces(double length, const double pattern[6]) {
    std::vector<std::pair<double, double>> out;
    ForEachDashPiece(length, pattern, [&out](double s, double e) { out.emplace_back(s, e); });
    return out;
}

int OutlineLineStyle(const PartOutlineEdge& rec, const DocSettings& ds) {
    if (rec.flat) return -1;
    int style;
    switch (rec.lineKind) {
        case kLineMountain:
        case kLineFlapMountain:
            style = ds.iYamaLineType;
            break;
        case kLineValley:
        case kLineFlapValley:
            style = ds.iTaniLineType;
            break;
        case kLineCut:
            style = ds.iCutLineType;
            break;
        default:
            return -1;
    }
    // Style 1 draws nothing; an unknown style draws solid.
    if (style == 1) return -1;
    return style == 2 || style == 3 ? style : 0;
}

void InitDevGLState(bool textureSmooth) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    const GLint filter = textureSmooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    const float amb[4] = {0.1f, 0.1f, 0.1f, 1.0f}, one[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
}

void SetupDevProjection(const DevViewCore& v, const PMdoc& doc, double dpr) {
    if (v.clientW <= 0 || v.clientH <= 0) return;
    const int cw = v.clientW, ch = v.clientH;
    glViewport(0, 0, static_cast<int>(std::lround(cw * dpr)), static_cast<int>(std::lround(ch * dpr)));
    double proj[16];
    MatIdentity(proj);
    MatOrtho(proj, 0, cw, -ch, 0, -100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(proj);
    double mv[16];
    MatIdentity(mv);
    const double flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatMultiplyRight(mv, flip);
    MatTranslate(mv, cw / 2, ch / 2, 0);
    const double zoom[16] = {v.zoom, 0, 0, 0, 0, v.zoom, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatMultiplyRight(mv, zoom);
    MatTranslate(mv, -DevViewCore::GridW(doc) / 2, -DevViewCore::GridH(doc) / 2, 0);
    MatTranslate(mv, doc.settings.paper.dPageMarginSide, doc.settings.paper.dPageMarginTop, 0);
    MatTranslate(mv, v.panX, v.panY, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(mv);
}

void RenderLayoutGL(const DevGlFrame& f, DevGlFigureLists* lists) {
    // Blended pixels must not leave the window's alpha below one.
    glColorMask(1, 1, 1, 1);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor3f(0.5f, 0.5f, 0.5f);
    glVertex2d(-1, -1);
    glVertex2d(1, -1);
    glColor3f(0.8f, 0.8f, 0.8f);
    glVertex2d(1, 1);
    glVertex2d(-1, 1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    DrawPaperSheets(f);
    DrawPartsGL(f, lists);
    glFlush();
}

void DrawPaperSheets(const DevGlFrame& f) {
    const PMdoc& doc = *f.doc;
    const DevViewCore& v = *f.view;
    const CPaper& paper = doc.settings.paper;
    const double mS = paper.dPageMarginSide, mT = paper.dPageMarginTop;
    const int nx = std::max(doc.pagesAcross, 1), ny = std::max(doc.pagesDown, 1);
    const double pw = paper.GetWidth() - 2 * mS, ph = paper.GetHeight() - 2 * mT;
    const double Wt = DevViewCore::GridW(doc), Ht = DevViewCore::GridH(doc);
    const DisplayState& d = displayState();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1);
    glPushMatrix();
    glTranslated(-mS, -mT, 0);
    auto rect = [&](GLenum mode, double x0, double y0, double x1, double y1, double z) {
        glBegin(mode);
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y0, z);
        glVertex3d(x1, y1, z);
        glVertex3d(x0, y1, z);
        glEnd();
    };
    auto line = [](double x0, double y0, double x1, double y1, double z) {
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y1, z);
    };
    glColor3f(0, 0, 0);
    const double sh = 3 / v.zoom;
    rect(GL_QUADS, sh, sh, Wt + sh, Ht + sh, kZShadow);
    glColor3f(1, 1, 1);
    rect(GL_QUADS, 0, 0, Wt, Ht, 0);
    glColor3f(0, 0, 0);
    rect(GL_LINE_LOOP, 0, 0, Wt, Ht, 0);
    const bool grid = d.ShowGrid && f.options.gridMM > 0;
    if (grid) {
        glColor3f(0.8f, 0.8f, 0.8f);
        const double g = f.options.gridMM;
        glBegin(GL_LINES);
        for (int k = 1; k * g < nx * pw; ++k) line(mS + k * g, mT, mS + k * g, mT + ny * ph, 0);
        for (int k = 1; k * g < ny * ph; ++k) line(mS, mT + k * g, mS + nx * pw, mT + k * g, 0);
        glEnd();
    }
    auto seams = [&] {
        glBegin(GL_LINES);
        for (int i = 0; i <= nx; ++i) line(mS + i * pw, mT, mS + i * pw, mT + ny * ph, 0);
        for (int j = 0; j <= ny; ++j) line(mS, mT + j * ph, mS + nx * pw, mT + j * ph, 0);
        glEnd();
    };
    if (grid) {
        // Solid white first, so that the gaps of the dashes show white over the grid.
        glColor3f(1, 1, 1);
        seams();
    }
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glColor3f(0.6f, 0.6f, 0.6f);
    seams();
    glDisable(GL_LINE_STIPPLE);
    if (d.ShowGuides) {
        glEnable(GL_DEPTH_TEST);
        glLineWidth(2);
        glColor3f(0.2f, 0.6f, 0.2f);
        glBegin(GL_LINES);
        line(mS + d.GuideLineX, mT, mS + d.GuideLineX, mT + ny * ph, kZGuides);
        line(mS, mT + d.GuideLineY, mS + nx * pw, mT + d.GuideLineY, kZGuides);
        glEnd();
        glLineWidth(1);
    }
    glPopMatrix();
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
}

DevGlFigureLists::DevGlFigureLists() = default;
DevGlFigureLists::~DevGlFigureLists() = default;

void DevGlFigureLists::Release() {
    if (lists_) glDeleteLists(lists_, 2);
    lists_ = 0;
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        for (unsigned* name :
             {&vertexBuffer_, &indexBuffer_, &movingVertexBuffer_, &movingIndexBuffer_})
            if (*name) ctx->functions()->glDeleteBuffers(1, name);
    }
    vertexBuffer_ = indexBuffer_ = movingVertexBuffer_ = movingIndexBuffer_ = 0;
    uploaded_ = movingUploaded_ = false;
    lower_.reset();
    movingLower_.reset();
    haveKey_ = false;
}

namespace {

// The motion since the moving figure was compiled, about the drag's centre.
void ApplyMotionSince(const Transform2D& now, const Transform2D& then) {
    glTranslated(now.dx - then.dx, now.dy - then.dy, 0);
    const double turn = now.angle - then.angle;
    if (turn != 0) {
        glTranslated(now.centre.x, now.centre.y, 0);
        glRotated(turn * 180.0 / kPi, 0, 0, 1);
        glTranslated(-now.centre.x, -now.centre.y, 0);
    }
}

}  // namespace

void DevGlFigureLists::Draw(const DevGlFrame& f, int which) {
    if (which == 0) {
        // The parts a drag carries, marked by index.
        dragging_ = f.moving && !f.moving->empty();
        if (dragging_) {
            const auto& parts = f.doc->development->parts;
            movingMask_.assign(parts.size(), 0);
            restMask_.assign(parts.size(), 1);
            std::unordered_set<const TKpart*> carried(f.moving->begin(), f.moving->end());
            for (size_t i = 0; i < parts.size(); ++i)
                if (carried.count(parts[i].get())) movingMask_[i] = 1, restMask_[i] = 0;
        }
        const uint64_t k = FrameKey(f, revision_, dragging_ ? &movingMask_ : nullptr);
        DevGlFrame rest = f;
        if (dragging_) rest.partMask = &restMask_;
        if (!haveKey_ || k != key_ || !lower_) {
            const bool vbo = HaveVertexBuffers();
            lower_ = std::make_unique<DevGlLowerFigure>(BuildLowerFigure(rest, vbo));
            LowerBuffers buffers{vertexBuffer_, indexBuffer_};
            uploaded_ = UploadLowerFigure(*lower_, buffers);
            vertexBuffer_ = buffers.vertices;
            indexBuffer_ = buffers.indices;
            if (lists_ == 0) lists_ = glGenLists(2);
            if (lists_ != 0) {
                if (!uploaded_) {
                    // No vertex buffers: the lower layers in a display list.
                    glNewList(lists_, GL_COMPILE);
                    DrawLowerLayers(rest, *lower_, nullptr);
                    glEndList();
                    lower_->ForEachBatch([](Batch& b) { b.runs = {}; });
                }
                glNewList(lists_ + 1, GL_COMPILE);
                DrawUpperLayers(rest);
                glEndList();
            }
            movingLower_.reset();
            if (dragging_) {
                DevGlFrame carried = f;
                carried.partMask = &movingMask_;
                carried.partsOnly = true;
                movingLower_ = std::make_unique<DevGlLowerFigure>(BuildLowerFigure(carried, vbo));
                LowerBuffers mb{movingVertexBuffer_, movingIndexBuffer_};
                movingUploaded_ = UploadLowerFigure(*movingLower_, mb);
                movingVertexBuffer_ = mb.vertices;
                movingIndexBuffer_ = mb.indices;
                motionAtBuild_ = f.motion;
            }
            ++compileCount_;
            key_ = k;
            haveKey_ = true;
        }
        if (uploaded_) {
            const LowerBuffers buffers{vertexBuffer_, indexBuffer_};
            DrawLowerLayers(rest, *lower_, &buffers);
        } else if (lists_ != 0) {
            glCallList(lists_);
        } else {
            DrawLowerLayers(rest, *lower_, nullptr);
        }
        if (dragging_ && movingLower_) {
            DevGlFrame carried = f;
            carried.partMask = &movingMask_;
            carried.partsOnly = true;
            glPushMatrix();
            ApplyMotionSince(f.motion, motionAtBuild_);
            const LowerBuffers mb{movingVertexBuffer_, movingIndexBuffer_};
            DrawLowerLayers(carried, *movingLower_, movingUploaded_ ? &mb : nullptr);
            glPopMatrix();
        }
        return;
    }
    if (lists_ == 0) {
        DevGlFrame rest = f;
        if (dragging_) rest.partMask = &restMask_;
        DrawUpperLayers(rest);
    } else {
        glCallList(lists_ + 1);
    }
    if (dragging_ && movingLower_) {
        // The carried parts' edge numbers and highlight, at their new place.
        DevGlFrame carried = f;
        carried.partMask = &movingMask_;
        carried.partsOnly = true;
        glPushMatrix();
        ApplyMotionSince(f.motion, motionAtBuild_);
        DrawUpperLayers(carried);
        glPopMatrix();
    }
}

void DrawPartsGL(const DevGlFrame& f, DevGlFigureLists* lists) {
    if (!f.doc || !f.doc->development) return;
    if (lists) {
        lists->Draw(f, 0);
        DrawRotateGuide(f);
        lists->Draw(f, 1);
    } else {
        DrawLowerLayers(f, BuildLowerFigure(f, false), nullptr);
        DrawRotateGuide(f);
        DrawUpperLayers(f);
    }
}

void DrawOffsetFill(const DevGlFrame& f) {
    DrawMaterialBatches(f, OffsetBands(f, false), nullptr, false);
    glDisable(GL_TEXTURE_2D);
}

void DrawMaterialHighlight(const DevGlFrame& f) {
    PMdoc& doc = *f.doc;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(3);
    const auto& parts = doc.development->parts;
    for (size_t pi = 0; pi < parts.size(); ++pi) {
        const auto& part = parts[pi];
        if (f.partMask && !(*f.partMask)[pi]) continue;
        const Point2D org = PartOrigin(*part);
        for (const ModelFace* face : part->faces) {
            if (!face || &MaterialOf(doc, face->material) != f.highlighted) continue;
            bool mapped = false;
            for (const auto& c : face->corners) mapped = mapped || c->u != 0 || c->v != 0;
            if (mapped)
                glColor3f(1, 1, 0);
            else
                glColor3f(1, 1, 1);
            glBegin(GL_LINE_LOOP);
            for (const auto& c : face->corners) {
                const Point2D p = P(*c, org);
                glVertex3d(p.x, p.y, kZHighlight);
            }
            glEnd();
        }
    }
    glLineWidth(1);
}

void DrawDashedLine(double x1, double y1, double x2, double y2, const double pattern[6]) {
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    glBegin(GL_LINES);
    ForEachDashPiece(len, pattern, [&](double s, double e) {
        glVertex3d(x1 + ux * s, y1 + uy * s, kZFaces);
        glVertex3d(x1 + ux * e, y1 + uy * e, kZFaces);
    });
    glEnd();
}

void BindMaterialTexture(const Material& m, bool useTextureObjects, bool smooth,
                         unsigned uploadTexture) {
    if (!m.sourceImage) {
        glDisable(GL_TEXTURE_2D);
        m.ApplyGL();
        return;
    }
    glEnable(GL_TEXTURE_2D);
    if (useTextureObjects && m.textureName != -1) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m.textureName));
    } else if (m.powerOfTwoImage && m.powerOfTwoImage->pixels && uploadTexture != 0) {
        // Never into texture 0: the default texture of a context that shares
        // its objects with the other view's must keep no picture.
        glBindTexture(GL_TEXTURE_2D, uploadTexture);
        const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m.powerOfTwoImage->width, m.powerOfTwoImage->height,
                     0, GL_RGB, GL_UNSIGNED_BYTE, m.powerOfTwoImage->pixels);
    } else {
        // No picture to show: the material's colour.
        glDisable(GL_TEXTURE_2D);
        m.ApplyGL();
    }
}

void BindFaceMaterial(const DevGlFrame& f, int materialIndex) {
    if (!f.doc->model) return;
    BindMaterialTexture(MaterialOf(*f.doc, materialIndex), f.useTextureObjects,
                        f.options.textureSmooth, f.uploadTexture);
}

void DrawImages(const DevGlFrame& f, const std::vector<std::unique_ptr<TKimage>>& images,
                double z) {
    for (const auto& img : images) {
        if (!img || !img->material) continue;
        BindMaterialTexture(*img->material, f.useTextureObjects, f.options.textureSmooth,
                            f.uploadTexture);
        const DevRect& b = img->bounds;
        glBegin(GL_QUADS);
        glTexCoord2d(0, 1);
        glVertex3d(b.x, b.y + b.h, z);
        glTexCoord2d(1, 1);
        glVertex3d(b.x + b.w, b.y + b.h, z);
        glTexCoord2d(1, 0);
        glVertex3d(b.x + b.w, b.y, z);
        glTexCoord2d(0, 0);
        glVertex3d(b.x, b.y, z);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}
