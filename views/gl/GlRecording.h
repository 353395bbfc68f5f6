#pragma once
// A recording of fixed-function drawing: the vertices of every batch in one
// vertex buffer (with their indices in an element buffer) and the state
// changes between two batches in small display lists. Building it costs a
// walk over the drawn data and one copy, where compiling a display list of
// immediate-mode calls costs a library call per vertex attribute (several
// times longer with software OpenGL). Replaying it draws the same pixels.
//
// The drawing code writes its vertices through a VertexSink, which sends them
// either straight to OpenGL (immediate mode, also inside a display list being
// compiled) or into a recording.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class GlRecording {
  public:
    // One batch of vertices drawn from the buffer, after its state list.
    struct Segment {
        unsigned stateList = 0;
        unsigned mode = 0;
        int first = 0, count = 0;  // indices; count 0: state only
        int attributes = 0;        // normals, texture coordinates, colours
        uint32_t firstVertex = 0, vertexCount = 0;
        size_t byteOffset = 0;  // of its first vertex in the buffer
        int stride = 0;         // bytes from one vertex to the next
        float lastNormal[3] = {}, lastTex[2] = {}, lastColor[4] = {};
    };

    GlRecording() = default;
    GlRecording(const GlRecording&) = delete;
    GlRecording& operator=(const GlRecording&) = delete;

    // Whether the current context has vertex buffers.
    static bool Available();
    bool recorded() const { return recorded_; }
    // Deletes the state lists (the buffers are kept for the next recording).
    void Free();
    // Deletes lists and buffers (needs the context current).
    void Release();
    // Draws the recording.
    void Replay() const;

  private:
    friend class VertexSink;
    // Packs what the sink recorded into the buffers.
    void Upload(class VertexSink& sink);

    std::vector<Segment> segments_;
    unsigned buffer_ = 0;    // vertices
    unsigned elements_ = 0;  // their indices, batch after batch
    bool recorded_ = false;
};

class VertexSink {
  public:
    struct Vertex {
        float p[3];
        float n[3];
        float t[2];
        float c[4];
    };
    enum : int { kNormal = 1, kTex = 2, kColor = 4 };

    VertexSink() = default;  // straight to OpenGL
    // Records into `rec` (freed first) until Finish; the caller has checked
    // GlRecording::Available. The arrays are sized for about the given
    // numbers of vertices and indices.
    VertexSink(GlRecording& rec, size_t vertexHint, size_t indexHint);
    VertexSink(const VertexSink&) = delete;
    VertexSink& operator=(const VertexSink&) = delete;

    void Begin(GLenum mode) {
        if (!rec_) return glBegin(mode);
        glEndList();
        GlRecording::Segment& seg = rec_->segments_.back();
        seg.mode = mode;
        seg.first = static_cast<int>(indices.size());
        seg.firstVertex = VertexCount();
        attributes_ = 0;
    }
    void End() {
        if (!rec_) return glEnd();
        GlRecording::Segment& seg = rec_->segments_.back();
        seg.count = static_cast<int>(indices.size()) - seg.first;
        seg.vertexCount = VertexCount() - seg.firstVertex;
        seg.attributes = attributes_;
        std::memcpy(seg.lastNormal, cur_.n, sizeof cur_.n);
        std::memcpy(seg.lastTex, cur_.t, sizeof cur_.t);
        std::memcpy(seg.lastColor, cur_.c, sizeof cur_.c);
        OpenStateList();
    }
    void Normal(double x, double y, double z) {
        if (!rec_) return glNormal3d(x, y, z);
        cur_.n[0] = static_cast<float>(x);
        cur_.n[1] = static_cast<float>(y);
        cur_.n[2] = static_cast<float>(z);
        attributes_ |= kNormal;
    }
    void TexCoord(double u, double v) {
        if (!rec_) return glTexCoord2d(u, v);
        cur_.t[0] = static_cast<float>(u);
        cur_.t[1] = static_cast<float>(v);
        attributes_ |= kTex;
    }
    // Inside a batch the colour is given for every vertex or for none.
    void Color(float r, float g, float b) {
        if (!rec_) return glColor3f(r, g, b);
        Color4(r, g, b, 1.0f);
    }
    void Color4(float r, float g, float b, float a) {
        if (!rec_) return glColor4f(r, g, b, a);
        cur_.c[0] = r;
        cur_.c[1] = g;
        cur_.c[2] = b;
        cur_.c[3] = a;
        attributes_ |= kColor;
    }
    void Vertex3(const double* p) {
        if (!rec_) return glVertex3dv(p);
        Index(AddVertex(p));
    }
    bool recording() const { return rec_ != nullptr; }
    // Recording only: a vertex with the current attributes, drawn where its
    // index is given.
    uint32_t AddVertex(const double* p) {
        cur_.p[0] = static_cast<float>(p[0]);
        cur_.p[1] = static_cast<float>(p[1]);
        cur_.p[2] = static_cast<float>(p[2]);
        vertices.push_back(cur_);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Index(uint32_t i) { indices.push_back(i); }
    uint32_t VertexCount() const { return static_cast<uint32_t>(vertices.size()); }
    // Recording only: the back of a face recorded from its front vertices
    // (n of them from `base`): corners in reverse order, normal negated, and
    // with `dim` each colour times 0.7 (else the colours are not drawn).
    void AddBackOf(uint32_t base, uint32_t n, bool dim);
    // Closes the last state list and uploads the recording (recording only).
    void Finish();

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

  private:
    void OpenStateList();

    GlRecording* rec_ = nullptr;
    Vertex cur_ = {{0, 0, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}};
    int attributes_ = 0;
};
