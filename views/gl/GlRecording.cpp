#include "views/gl/GlRecording.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstring>

namespace {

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
    seg.attributes = batchAttributes_ < 0 ? 0 : batchAttributes_;
    seg.stride = FloatsPerVertex(seg.attributes) * static_cast<int>(sizeof(float));
    std::memcpy(seg.lastNormal, cur_.n, sizeof cur_.n);
    std::memcpy(seg.lastTex, cur_.t, sizeof cur_.t);
    std::memcpy(seg.lastColor, cur_.c, sizeof cur_.c);
    OpenStateList();
}

const GlRecording::Segment& VertexSink::SegmentOf(uint32_t i) {
    const auto& segs = rec_->segments_;
    auto holds = [i](const GlRecording::Segment& s) {
        return s.vertexCount > 0 && i >= s.firstVertex && i - s.firstVertex < s.vertexCount;
    };
    // Faces are mostly asked for in the order they were recorded.
    if (lastSegment_ < segs.size() && holds(segs[lastSegment_])) return segs[lastSegment_];
    for (size_t k = 0; k < segs.size(); ++k) {
        if (holds(segs[k])) {
            lastSegment_ = k;
            return segs[k];
        }
    }
    return segs.back();  // not reached: the front vertices are recorded
}

void VertexSink::AddBackOf(uint32_t base, uint32_t n, bool dim) {
    if (n == 0) return;
    const GlRecording::Segment& front = SegmentOf(base);
    const int fa = front.attributes;
    const size_t stride = static_cast<size_t>(front.stride) / sizeof(float);
    const size_t normalAt = 3, colourAt = 3 + (fa & kNormal ? 3 : 0) + (fa & kTex ? 2 : 0);
    const size_t frontStart = front.byteOffset / sizeof(float);
    attributes_ |= kNormal | (dim ? kColor : 0);
    const uint32_t first = vertexCount_;
    for (uint32_t k = 0; k < n; ++k) {
        // The front vertex's place in `data` (which AddVertex may move).
        const size_t v = frontStart + (base + (n - k) % n - front.firstVertex) * stride;
        const double p[3] = {data[v], data[v + 1], data[v + 2]};
        if (fa & kNormal) {
            for (int i = 0; i < 3; ++i) cur_.n[i] = -data[v + normalAt + i];
        }
        if (dim && (fa & kColor)) {
            for (int i = 0; i < 3; ++i) cur_.c[i] = 0.7f * data[v + colourAt + i];
        }
        AddVertex(p);
    }
    for (uint32_t k = 1; k + 1 < n; ++k) {
        Index(first);
        Index(first + k);
        Index(first + k + 1);
    }
}

void VertexSink::Finish() {
    if (!rec_) return;
    glEndList();
    rec_->Upload(*this);
}

void GlRecording::Upload(VertexSink& sink) {
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    if (!buffer_) gl->glGenBuffers(1, &buffer_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<qopengl_GLsizeiptr>(sink.data.size() * sizeof(float)),
                     sink.data.data(), GL_STATIC_DRAW);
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
                glColorPointer(3, GL_FLOAT, seg.stride, At(offset));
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
        if (seg.attributes & VertexSink::kColor) glColor3fv(seg.lastColor);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}
