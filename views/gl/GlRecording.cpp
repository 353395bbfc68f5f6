#include "views/gl/GlRecording.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

int FloatsPerVertex(int attributes) {
    return 3 + (attributes & VertexSink::kNormal ? 3 : 0) + (attributes & VertexSink::kTex ? 2 : 0) +
           (attributes & VertexSink::kColor ? 4 : 0);
}

const void* At(size_t offset) {
    return reinterpret_cast<const void*>(offset);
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
}

void GlRecording::Release() {
    Free();
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) {
        if (buffer_) ctx->functions()->glDeleteBuffers(1, &buffer_);
        if (elements_) ctx->functions()->glDeleteBuffers(1, &elements_);
    }
    buffer_ = 0;
    elements_ = 0;
}

VertexSink::VertexSink(GlRecording& rec, size_t vertexHint, size_t indexHint) : rec_(&rec) {
    rec.Free();
    vertices.reserve(vertexHint);
    indices.reserve(indexHint);
    OpenStateList();
}

void VertexSink::OpenStateList() {
    GlRecording::Segment seg;
    seg.stateList = glGenLists(1);
    rec_->segments_.push_back(seg);
    glNewList(seg.stateList, GL_COMPILE);
}

void VertexSink::AddBackOf(uint32_t base, uint32_t n, bool dim) {
    const uint32_t first = VertexCount();
    for (uint32_t k = 0; k < n; ++k) {
        Vertex v = vertices[base + (n - k) % n];
        for (float& x : v.n) x = -x;
        if (dim) {
            for (int i = 0; i < 3; ++i) v.c[i] = 0.7f * v.c[i];
        }
        vertices.push_back(v);
    }
    for (uint32_t k = 1; k + 1 < n; ++k) {
        Index(first);
        Index(first + k);
        Index(first + k + 1);
    }
    if (n >= 3) {
        const Vertex& last = vertices.back();
        std::memcpy(cur_.n, last.n, sizeof cur_.n);
        std::memcpy(cur_.c, last.c, sizeof cur_.c);
        attributes_ |= kNormal | (dim ? kColor : 0);
    }
}

void VertexSink::Finish() {
    if (!rec_) return;
    glEndList();
    rec_->Upload(*this);
}

void GlRecording::Upload(VertexSink& sink) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    // The buffer keeps of each batch only what it draws (the edges their
    // positions alone), each batch's indices counted from its first vertex.
    size_t total = 0;
    for (const Segment& seg : segments_) {
        if (seg.count > 0) total += static_cast<size_t>(seg.vertexCount) * FloatsPerVertex(seg.attributes);
    }
    std::vector<float> packed(total);
    float* w = packed.data();
    for (Segment& seg : segments_) {
        if (seg.count == 0) continue;
        const int a = seg.attributes;
        seg.byteOffset = static_cast<size_t>(w - packed.data()) * sizeof(float);
        seg.stride = FloatsPerVertex(a) * static_cast<int>(sizeof(float));
        const VertexSink::Vertex* v = sink.vertices.data() + seg.firstVertex;
        const VertexSink::Vertex* end = v + seg.vertexCount;
        for (; v != end; ++v) {
            w[0] = v->p[0], w[1] = v->p[1], w[2] = v->p[2];
            w += 3;
            if (a & VertexSink::kNormal) {
                w[0] = v->n[0], w[1] = v->n[1], w[2] = v->n[2];
                w += 3;
            }
            if (a & VertexSink::kTex) {
                w[0] = v->t[0], w[1] = v->t[1];
                w += 2;
            }
            if (a & VertexSink::kColor) {
                w[0] = v->c[0], w[1] = v->c[1], w[2] = v->c[2], w[3] = v->c[3];
                w += 4;
            }
        }
        uint32_t* idx = sink.indices.data() + seg.first;
        for (int i = 0; i < seg.count; ++i) idx[i] -= seg.firstVertex;
    }
    sink.vertices = {};
    if (!buffer_) gl->glGenBuffers(1, &buffer_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<qopengl_GLsizeiptr>(packed.size() * sizeof(float)),
                     packed.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!elements_) gl->glGenBuffers(1, &elements_);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<qopengl_GLsizeiptr>(sink.indices.size() * sizeof(uint32_t)),
                     sink.indices.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    recorded_ = true;
}

void GlRecording::Replay() const {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_);
    for (const Segment& seg : segments_) {
        glCallList(seg.stateList);
        if (seg.count > 0) {
            // Positions, then normals, texture coordinates and colours as
            // the batch has them.
            size_t offset = seg.byteOffset;
            glVertexPointer(3, GL_FLOAT, seg.stride, At(offset));
            glEnableClientState(GL_VERTEX_ARRAY);
            offset += 3 * sizeof(float);
            if (seg.attributes & VertexSink::kNormal) {
                glNormalPointer(GL_FLOAT, seg.stride, At(offset));
                glEnableClientState(GL_NORMAL_ARRAY);
                offset += 3 * sizeof(float);
            }
            if (seg.attributes & VertexSink::kTex) {
                glTexCoordPointer(2, GL_FLOAT, seg.stride, At(offset));
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                offset += 2 * sizeof(float);
            }
            if (seg.attributes & VertexSink::kColor) {
                glColorPointer(4, GL_FLOAT, seg.stride, At(offset));
                glEnableClientState(GL_COLOR_ARRAY);
            }
            glDrawElements(seg.mode, seg.count, GL_UNSIGNED_INT, At(seg.first * sizeof(uint32_t)));
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
        }
        // Immediate mode leaves the last values current; later drawing may
        // rely on them.
        if (seg.attributes & VertexSink::kNormal) glNormal3fv(seg.lastNormal);
        if (seg.attributes & VertexSink::kTex) glTexCoord2fv(seg.lastTex);
        if (seg.attributes & VertexSink::kColor) glColor4fv(seg.lastColor);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}
