#include "views/gl/GlRecording.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const void* At(size_t offset) {
    return reinterpret_cast<const void*>(offset);
}

// Indices per draw call at most, each part sent on to be drawn at once. The
// software driver holds every primitive of the frame not yet sent on, and
// keeps that room: a large batch in one call raised the peak by tens of MB.
// A batch of separate primitives drawn in parts draws the same pixels in the
// same order.
constexpr int kIndicesPerDraw = 3 * 4 * 4096;

// Whether the mode draws separate primitives (not a strip, loop or polygon).
bool Separate(GLenum mode) {
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == GL_QUADS;
}

// Vertices per primitive of a mode of separate primitives.
uint32_t PrimitiveSize(GLenum mode) {
    return mode == GL_POINTS ? 1 : mode == GL_LINES ? 2 : mode == GL_QUADS ? 4 : 3;
}

size_t IndexSize(unsigned type) {
    return type == GL_UNSIGNED_SHORT ? sizeof(uint16_t)
           : type == GL_UNSIGNED_INT ? sizeof(uint32_t)
                                     : 0;
}

// Words of the index array that `count` indices of the type take.
size_t IndexWords(unsigned type, size_t count) {
    return (count * IndexSize(type) + sizeof(uint32_t) - 1) / sizeof(uint32_t);
}

}  // namespace

bool GlRecording::Available() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx && ctx->functions()->hasOpenGLFeature(QOpenGLFunctions::Buffers);
}

void GlRecording::Free() {
    for (const Segment& seg : segments_) glDeleteLists(seg.stateList, 1);
    segments_.clear();
    recorded_ = false;
    // The buffers go now, not when the next recording is uploaded: else the
    // driver's copy of the vertices is held beside the arrays the next
    // recording fills.
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        for (Run& r : runs_) {
            ctx->functions()->glDeleteBuffers(1, &r.buffer);
            ctx->functions()->glDeleteBuffers(1, &r.elements);
        }
    }
    runs_.clear();
    draws_.clear();
#ifdef __GLIBC__
    // The driver's copies are heap blocks that the C library keeps for later
    // allocations; the next recording's arrays are too large to take them.
    // Given back to the system, they do not count twice.
    if (uploadedBytes_ >= kRunBytes) malloc_trim(0);
#endif
    uploadedBytes_ = vertexBytes_ = 0;
}

VertexSink::VertexSink(GlRecording& rec, size_t floatHint, size_t indexHint) : rec_(&rec) {
    rec.Free();
    data.reserve(floatHint);
    indices.reserve(indexHint);
    OpenStateList();
}

void VertexSink::OpenStateList() {
    GlRecording::Segment seg;
    seg.stateList = glGenLists(1);
    rec_->segments_.push_back(seg);
    glNewList(seg.stateList, GL_COMPILE);
}

void VertexSink::End() {
    if (!rec_) return glEnd();
    GlRecording::Segment& seg = rec_->segments_.back();
    seg.count = static_cast<int>(indices.size()) - seg.first;
    seg.vertexCount = vertexCount_ - seg.firstVertex;
    seg.attributes =
        (batchAttributes_ < 0 ? 0 : batchAttributes_) | (seg.source >= 0 ? kNoPosition : 0);
    seg.stride = FloatsPerVertex(seg.attributes) * static_cast<int>(sizeof(float));
    std::memcpy(seg.lastNormal, cur_.n, sizeof cur_.n);
    std::memcpy(seg.lastTex, cur_.t, sizeof cur_.t);
    std::memcpy(seg.lastColor, cur_.c, sizeof cur_.c);
    PackIndices(seg);
    OpenStateList();
}

void VertexSink::PackIndices(GlRecording::Segment& seg) {
    auto& draws = rec_->draws_;
    seg.firstDraw = static_cast<uint32_t>(draws.size());
    const uint32_t n = static_cast<uint32_t>(seg.count);
    uint32_t* idx = indices.data() + seg.first;
    // Parts of separate primitives at most kIndicesPerDraw long; any other
    // mode in one part.
    const bool separate = Separate(seg.mode);
    const uint32_t step = separate ? kIndicesPerDraw : n;
    const uint32_t primitive = separate ? PrimitiveSize(seg.mode) : n;
    // Parts of `step` from vertex 0 on.
    auto wholeParts = [&] {
        for (uint32_t at = 0; at < n; at += step) draws.push_back({at, std::min(step, n - at), 0});
    };
    bool inOrder = n == seg.vertexCount;
    for (uint32_t i = 0; inOrder && i < n; ++i) inOrder = idx[i] == i;
    if (n == 0 || inOrder) {
        indices.Truncate(static_cast<size_t>(seg.first));
        wholeParts();
        seg.drawCount = static_cast<uint32_t>(draws.size()) - seg.firstDraw;
        return;
    }
    // Parts of whole primitives whose vertices span at most 2^16, each
    // counted from its lowest vertex.
    bool narrow = true;
    for (uint32_t at = 0; narrow && at < n;) {
        uint32_t lo = UINT32_MAX, hi = 0, end = at;
        while (end < n && end - at < step) {
            const uint32_t e = std::min(end + primitive, n);
            uint32_t plo = lo, phi = hi;
            for (uint32_t k = end; k < e; ++k) {
                plo = std::min(plo, idx[k]);
                phi = std::max(phi, idx[k]);
            }
            if (phi - plo > 0xFFFF) break;
            lo = plo;
            hi = phi;
            end = e;
        }
        narrow = end > at;  // else one primitive spans more
        if (narrow) draws.push_back({at, end - at, lo});
        at = end;
    }
    if (!narrow) {
        draws.resize(seg.firstDraw);
        seg.indexType = GL_UNSIGNED_INT;
        wholeParts();
    } else {
        // Written over the 32-bit ones, never ahead of those still to read.
        seg.indexType = GL_UNSIGNED_SHORT;
        auto* out = reinterpret_cast<unsigned char*>(idx);
        for (size_t d = seg.firstDraw; d < draws.size(); ++d) {
            const GlRecording::Draw& part = draws[d];
            for (uint32_t k = part.first; k < part.first + part.count; ++k) {
                const uint16_t v = static_cast<uint16_t>(idx[k] - part.base);
                std::memcpy(out + k * sizeof v, &v, sizeof v);
            }
        }
        indices.Truncate(static_cast<size_t>(seg.first) + IndexWords(seg.indexType, n));
    }
    seg.drawCount = static_cast<uint32_t>(draws.size()) - seg.firstDraw;
}

const GlRecording::Segment& VertexSink::SegmentOf(uint32_t i, size_t& hint) const {
    const auto& segs = rec_->segments_;
    auto holds = [i](const GlRecording::Segment& s) {
        return s.vertexCount > 0 && i >= s.firstVertex && i - s.firstVertex < s.vertexCount;
    };
    // Faces are mostly asked for in the order they were recorded.
    if (hint < segs.size() && holds(segs[hint])) return segs[hint];
    for (size_t k = 0; k < segs.size(); ++k) {
        if (holds(segs[k])) {
            hint = k;
            return segs[k];
        }
    }
    return segs.back();  // not reached: the front vertices are recorded
}

VertexSink::Room VertexSink::Reserve(uint32_t vertices, size_t indexCount, int attributes) {
    attributes_ |= attributes & ~kNoPosition;
    const GlRecording::Segment& seg = rec_->segments_.back();
    if (seg.source >= 0) attributes |= kNoPosition;
    if (vertices > 0 && batchAttributes_ < 0) batchAttributes_ = attributes;
    Room room;
    room.floats = data.Extend(static_cast<size_t>(vertices) * static_cast<size_t>(FloatsPerVertex(attributes)));
    room.indices = indices.Extend(indexCount);
    room.firstVertex = vertexCount_;
    room.batchFirst =
        rec_->segments_[static_cast<size_t>(seg.source >= 0 ? seg.source : OpenBatch())]
            .firstVertex;
    vertexCount_ += vertices;
    return room;
}

void VertexSink::Filled() {
    if (batchAttributes_ < 0) return;  // no vertex in this batch yet
    const float* v = data.data() + data.size() - FloatsPerVertex(batchAttributes_) +
                     (batchAttributes_ & kNoPosition ? 0 : 3);
    if (batchAttributes_ & kNormal) {
        std::memcpy(cur_.n, v, sizeof cur_.n);
        v += 3;
    }
    if (batchAttributes_ & kTex) {
        std::memcpy(cur_.t, v, sizeof cur_.t);
        v += 2;
    }
    if (batchAttributes_ & kColor) std::memcpy(cur_.c, v, sizeof cur_.c);
}

void VertexSink::WriteBackOf(uint32_t base, uint32_t n, bool dim, float* w, size_t& hint) const {
    if (n == 0) return;
    const GlRecording::Segment& front = SegmentOf(base, hint);
    const int fa = front.attributes;
    const size_t stride = static_cast<size_t>(front.stride) / sizeof(float);
    const size_t normalAt = 3, colourAt = 3 + (fa & kNormal ? 3 : 0) + (fa & kTex ? 2 : 0);
    const float* frontStart = data.data() + front.byteOffset / sizeof(float);
    for (uint32_t k = 0; k < n; ++k) {
        const float* v = frontStart + (base + (n - k) % n - front.firstVertex) * stride;
        *w++ = v[0];
        *w++ = v[1];
        *w++ = v[2];
        // The fronts always carry normals (and colours where backs are
        // dimmed); else the current values stand.
        for (int i = 0; i < 3; ++i) *w++ = fa & kNormal ? -v[normalAt + i] : cur_.n[i];
        if (dim) {
            for (int i = 0; i < 3; ++i) *w++ = fa & kColor ? 0.7f * v[colourAt + i] : cur_.c[i];
        }
    }
}

void VertexSink::WriteNegatedNormalsOf(uint32_t base, uint32_t n, float* w, size_t& hint) const {
    if (n == 0) return;
    const GlRecording::Segment& front = SegmentOf(base, hint);
    const size_t stride = static_cast<size_t>(front.stride) / sizeof(float);
    const float* v =
        data.data() + front.byteOffset / sizeof(float) + (base - front.firstVertex) * stride;
    for (uint32_t k = 0; k < n; ++k, v += stride) {
        for (int i = 0; i < 3; ++i) *w++ = front.attributes & kNormal ? -v[3 + i] : cur_.n[i];
    }
}

void VertexSink::Finish() {
    if (!rec_) return;
    glEndList();
    rec_->Upload(*this);
    data.Free();
    indices.Free();
}

void GlRecording::Upload(VertexSink& sink) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    // Runs of consecutive batches with vertices, each ending where the next
    // batch would take it past runBytes_ (a longer batch makes a run alone).
    std::vector<size_t> runStarts;
    size_t runBegin = 0;
    bool open = false;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Segment& seg = segments_[i];
        if (seg.count <= 0) continue;
        const size_t end = seg.byteOffset + size_t{seg.vertexCount} * static_cast<size_t>(seg.stride);
        if (!open || end - runBegin > runBytes_) {
            runStarts.push_back(i);
            runBegin = seg.byteOffset;
            open = true;
        }
    }
    runs_.resize(runStarts.size());
    // Last run first: each run's room in the arrays goes back once the driver
    // has its copy.
    for (size_t r = runStarts.size(); r-- > 0;) {
        const size_t from = runStarts[r];
        const size_t to = r + 1 < runStarts.size() ? runStarts[r + 1] : segments_.size();
        const size_t byteBegin = segments_[from].byteOffset;
        const int indexBegin = segments_[from].first;
        size_t byteEnd = byteBegin;
        int indexEnd = indexBegin;
        for (size_t i = from; i < to; ++i) {
            Segment& seg = segments_[i];
            if (seg.count <= 0) continue;
            byteEnd = seg.byteOffset + size_t{seg.vertexCount} * static_cast<size_t>(seg.stride);
            indexEnd = seg.first +
                       static_cast<int>(IndexWords(seg.indexType, static_cast<size_t>(seg.count)));
            seg.byteOffset -= byteBegin;
            seg.first -= indexBegin;
            seg.run = static_cast<int>(r);
        }
        Run& run = runs_[r];
        gl->glGenBuffers(1, &run.buffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, run.buffer);
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<qopengl_GLsizeiptr>(byteEnd - byteBegin),
                         reinterpret_cast<const char*>(sink.data.data()) + byteBegin, GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (indexEnd > indexBegin) {  // else every batch draws its vertices in order
            gl->glGenBuffers(1, &run.elements);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, run.elements);
            gl->glBufferData(
                GL_ELEMENT_ARRAY_BUFFER,
                static_cast<qopengl_GLsizeiptr>(size_t(indexEnd - indexBegin) * sizeof(uint32_t)),
                sink.indices.data() + indexBegin, GL_STATIC_DRAW);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        uploadedBytes_ += byteEnd - byteBegin + size_t(indexEnd - indexBegin) * sizeof(uint32_t);
        vertexBytes_ += byteEnd - byteBegin;
        sink.data.ShrinkTo(byteBegin / sizeof(float));
        sink.indices.ShrinkTo(static_cast<size_t>(indexBegin));
    }
    recorded_ = true;
}

void GlRecording::SetPointers(const Segment& seg, uint32_t base, int& bound) const {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    auto bind = [&](int run) {
        if (run == bound) return;
        bound = run;
        gl->glBindBuffer(GL_ARRAY_BUFFER, runs_[static_cast<size_t>(run)].buffer);
    };
    // Positions (the source's where it has one), then normals, texture
    // coordinates and colours as the batch has them.
    const Segment& at = seg.source >= 0 ? segments_[static_cast<size_t>(seg.source)] : seg;
    bind(at.run);
    glVertexPointer(3, GL_FLOAT, at.stride,
                    At(at.byteOffset + size_t{base} * static_cast<size_t>(at.stride)));
    if (!(seg.attributes & (VertexSink::kNormal | VertexSink::kTex | VertexSink::kColor))) return;
    bind(seg.run);
    size_t offset = seg.byteOffset + size_t{base} * static_cast<size_t>(seg.stride) +
                    (seg.attributes & VertexSink::kNoPosition ? 0 : 3 * sizeof(float));
    if (seg.attributes & VertexSink::kNormal) {
        glNormalPointer(GL_FLOAT, seg.stride, At(offset));
        offset += 3 * sizeof(float);
    }
    if (seg.attributes & VertexSink::kTex) {
        glTexCoordPointer(2, GL_FLOAT, seg.stride, At(offset));
        offset += 2 * sizeof(float);
    }
    if (seg.attributes & VertexSink::kColor) glColorPointer(3, GL_FLOAT, seg.stride, At(offset));
}

void GlRecording::Replay() const {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    int boundVertices = -1, boundIndices = -1;
    for (const Segment& seg : segments_) {
        glCallList(seg.stateList);
        if (seg.count > 0) {
            if (seg.run != boundIndices) {
                boundIndices = seg.run;
                gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                                 runs_[static_cast<size_t>(boundIndices)].elements);
            }
            glEnableClientState(GL_VERTEX_ARRAY);
            if (seg.attributes & VertexSink::kNormal) glEnableClientState(GL_NORMAL_ARRAY);
            if (seg.attributes & VertexSink::kTex) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            if (seg.attributes & VertexSink::kColor) glEnableClientState(GL_COLOR_ARRAY);
            for (uint32_t d = 0; d < seg.drawCount; ++d) {
                const Draw& part = draws_[seg.firstDraw + d];
                if (d == 0 || part.base != draws_[seg.firstDraw + d - 1].base) {
                    SetPointers(seg, part.base, boundVertices);
                }
                // Each part sent on before the next.
                if (d > 0) glFlush();
                if (seg.indexType == 0) {
                    glDrawArrays(seg.mode, static_cast<GLint>(part.first),
                                 static_cast<GLsizei>(part.count));
                } else {
                    glDrawElements(seg.mode, static_cast<GLsizei>(part.count), seg.indexType,
                                   At(static_cast<size_t>(seg.first) * sizeof(uint32_t) +
                                      size_t{part.first} * IndexSize(seg.indexType)));
                }
            }
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
        }
        // Immediate mode leaves the last values current; later drawing may
        // rely on them.
        if (seg.attributes & VertexSink::kNormal) glNormal3fv(seg.lastNormal);
        if (seg.attributes & VertexSink::kTex) glTexCoord2fv(seg.lastTex);
        if (seg.attributes & VertexSink::kColor) glColor3fv(seg.lastColor);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}
