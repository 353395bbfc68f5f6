#pragma once
// A recording of fixed-function drawing: the vertices of every batch in one
// vertex buffer (with their indices in an element buffer) and the state
// changes between two batches in small display lists. Building it costs a
// walk over the drawn data, each vertex written once in the buffer's layout,
// where compiling a display list of immediate-mode calls costs a library
// call per vertex attribute (several times longer with software OpenGL).
// Replaying it draws the same pixels.
// A batch's indices are kept only where they are not its vertices in order
// (then the vertices are drawn in order), and then in 16 bits, in parts each
// drawn from its own first vertex, where a part's vertices span less than
// 2^16 (else in 32 bits).
// The batches go to OpenGL in a few buffers, each holding a run of
// consecutive batches: uploaded last first, each run's room in the arrays is
// given back as soon as the driver has copied it, so that a large model's
// vertices are not held twice over (the arrays and the driver's copy) but
// for the run being uploaded.
//
// The drawing code writes its vertices through a VertexSink, which sends them
// either straight to OpenGL (immediate mode, also inside a display list being
// compiled) or into a recording.
#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// A growable array of plain values that leaves new elements unset (a vector
// would zero them first) and grows in place where the allocator can.
template <typename T>
class PodArray {
  public:
    PodArray() = default;
    ~PodArray() { std::free(p_); }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T& operator[](size_t i) { return p_[i]; }
    const T& operator[](size_t i) const { return p_[i]; }
    void reserve(size_t n) {
        if (n > cap_) Reallocate(n);
    }
    // n more elements, unset; returns the first of them.
    T* Extend(size_t n) {
        if (n > cap_ - size_) Reallocate(std::max(size_ + n, 2 * cap_));
        T* at = p_ + size_;
        size_ += n;
        return at;
    }
    void push_back(T v) { *Extend(1) = v; }
    // Keeps the first n elements (and the room).
    void Truncate(size_t n) { size_ = std::min(size_, n); }
    // Keeps the first n elements and gives the room after them back.
    void ShrinkTo(size_t n) {
        if (n == 0) return Free();
        if (n < size_) Reallocate(n);
        size_ = std::min(size_, n);
    }
    void Free() {
        std::free(p_);
        p_ = nullptr;
        size_ = cap_ = 0;
    }

  private:
    void Reallocate(size_t n) {
        void* q = std::realloc(p_, n * sizeof(T));
        if (!q) throw std::bad_alloc();
        p_ = static_cast<T*>(q);
        cap_ = n;
    }
    T* p_ = nullptr;
    size_t size_ = 0, cap_ = 0;
};

class GlRecording {
  public:
    // One batch of vertices drawn from the buffer, after its state list.
    struct Segment {
        unsigned stateList = 0;
        unsigned mode = 0;
        // Its indices from the `first` word on (in the sink's array; after
        // the upload, in its run's buffer); count: the indices drawn, or
        // the vertices where the batch has no indices; 0: state only.
        int first = 0, count = 0;
        unsigned indexType = 0;                 // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT; 0: none
        uint32_t firstDraw = 0, drawCount = 0;  // its parts
        int attributes = 0;        // normals, texture coordinates, colours
        int source = -1;           // the batch whose positions it draws, having none
        uint32_t firstVertex = 0, vertexCount = 0;
        // Of its first vertex in the sink's array; after the upload, in its
        // run's buffer (and `first` counts from the run's first index).
        size_t byteOffset = 0;
        int stride = 0;  // bytes from one vertex to the next
        int run = -1;    // the buffers holding it, after the upload
        float lastNormal[3] = {}, lastTex[2] = {}, lastColor[3] = {};
    };

    GlRecording() = default;
    GlRecording(const GlRecording&) = delete;
    GlRecording& operator=(const GlRecording&) = delete;

    // Whether the current context has vertex buffers.
    static bool Available();
    bool recorded() const { return recorded_; }
    // Deletes the state lists and the buffers (needs the context current).
    void Free();
    void Release() { Free(); }
    // Draws the recording.
    void Replay() const;
    // A run of batches takes at most this many bytes of vertices, unless one
    // batch alone takes more (tests make it small to split small models).
    static constexpr size_t kRunBytes = size_t{8} << 20;
    void SetRunBytes(size_t bytes) { runBytes_ = bytes; }
    size_t RunCount() const { return runs_.size(); }
    // Bytes of vertices and of indices in the buffers.
    size_t VertexBytes() const { return vertexBytes_; }
    size_t IndexBytes() const { return uploadedBytes_ - vertexBytes_; }

  private:
    friend class VertexSink;
    // Uploads what the sink recorded into the buffers, emptying its arrays.
    void Upload(class VertexSink& sink);
    // The vertex arrays of the batch from its vertex `base` on; `bound` is
    // the run whose vertex buffer is bound.
    void SetPointers(const Segment& seg, uint32_t base, int& bound) const;

    struct Run {
        unsigned buffer = 0;    // vertices
        unsigned elements = 0;  // their indices, batch after batch
    };
    // A part of a batch drawn by one call: `count` indices (or vertices)
    // from its `first`, the indices counted from vertex `base`.
    struct Draw {
        uint32_t first = 0, count = 0, base = 0;
    };
    std::vector<Segment> segments_;
    std::vector<Draw> draws_;
    std::vector<Run> runs_;
    size_t runBytes_ = kRunBytes;
    size_t uploadedBytes_ = 0;  // in the buffers
    size_t vertexBytes_ = 0;
    bool recorded_ = false;
};

// Everything drawn between Begin and End passes through the sink; any other
// call goes to OpenGL (and, while recording, into the open state list).
class VertexSink {
  public:
    // kNoPosition: a batch's vertices take their positions from its source.
    enum : int { kNormal = 1, kTex = 2, kColor = 4, kNoPosition = 8 };

    VertexSink() = default;  // straight to OpenGL
    // Records into `rec` (freed first) until Finish; the caller has checked
    // GlRecording::Available. The arrays are sized for about the given
    // numbers of floats and indices.
    VertexSink(GlRecording& rec, size_t floatHint, size_t indexHint);
    VertexSink(const VertexSink&) = delete;
    VertexSink& operator=(const VertexSink&) = delete;

    void Begin(GLenum mode) {
        if (!rec_) return glBegin(mode);
        glEndList();
        GlRecording::Segment& seg = rec_->segments_.back();
        seg.mode = mode;
        seg.first = static_cast<int>(indices.size());
        seg.firstVertex = vertexCount_;
        seg.byteOffset = data.size() * sizeof(float);
        attributes_ = 0;
        batchAttributes_ = -1;
    }
    void End();
    // The open batch (its number, for DrawPositionsOf).
    int OpenBatch() const { return static_cast<int>(rec_->segments_.size()) - 1; }
    // Recording only, right after Begin: the batch draws the positions of
    // the vertices of an earlier batch (of one vertex layout), its indices
    // counted from that batch's first vertex. Its own vertices (from
    // Reserve, not AddVertex) carry its other attributes only, vertex for
    // vertex with that batch's; it may have none.
    void DrawPositionsOf(int batch) { rec_->segments_.back().source = batch; }
    uint32_t FirstVertexOf(int batch) const {
        return rec_->segments_[static_cast<size_t>(batch)].firstVertex;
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
    void Color(float r, float g, float b) {
        if (!rec_) return glColor3f(r, g, b);
        cur_.c[0] = r;
        cur_.c[1] = g;
        cur_.c[2] = b;
        attributes_ |= kColor;
    }
    void Vertex3(const double* p) {
        if (!rec_) return glVertex3dv(p);
        Index(AddVertex(p));
    }
    bool recording() const { return rec_ != nullptr; }
    // Recording only: a vertex with the current attributes, drawn where its
    // index is given. A batch keeps the attributes its first vertex has: the
    // drawing gives every vertex of a batch the same ones.
    uint32_t AddVertex(const double* p) {
        if (batchAttributes_ < 0) batchAttributes_ = attributes_;
        float* w = data.Extend(static_cast<size_t>(FloatsPerVertex(batchAttributes_)));
        *w++ = static_cast<float>(p[0]);
        *w++ = static_cast<float>(p[1]);
        *w++ = static_cast<float>(p[2]);
        if (batchAttributes_ & kNormal) w = Put(w, cur_.n, 3);
        if (batchAttributes_ & kTex) w = Put(w, cur_.t, 2);
        if (batchAttributes_ & kColor) Put(w, cur_.c, 3);
        return vertexCount_++;
    }
    // Indices are kept counted from the batch's first vertex.
    void Index(uint32_t i) { indices.push_back(i - rec_->segments_.back().firstVertex); }
    uint32_t VertexCount() const { return vertexCount_; }
    // Filling a batch in bulk, also from several threads (recording only).
    // Room: `vertices` more vertices with `attributes` (the batch's, as its
    // first vertex fixes them) and `indexCount` more indices, all unset.
    struct Room {
        float* floats;
        uint32_t* indices;
        uint32_t firstVertex;  // the number of the first new vertex
        uint32_t batchFirst;   // indices count from this vertex (the source's)
    };
    Room Reserve(uint32_t vertices, size_t indexCount, int attributes);
    // After the room is written: the current attributes are the last vertex's.
    void Filled();
    // The attributes a back copy of the front vertices has.
    static int BackAttributes(bool dim) { return kNormal | (dim ? kColor : 0); }
    // The back of a face recorded from its front vertices (n of them from
    // `base`, in an earlier batch): corners in reverse order, normal negated,
    // and with `dim` each colour times 0.7 (else the colours are not drawn).
    // Written at w (the vertices only: the caller writes the indices of the
    // face's triangles); `hint` is a batch to look in first, kept per
    // thread. Reads the recording only.
    void WriteBackOf(uint32_t base, uint32_t n, bool dim, float* w, size_t& hint) const;
    // The negated normals of n front vertices from `base`, in their order,
    // written at w (a back drawn at the fronts' positions).
    void WriteNegatedNormalsOf(uint32_t base, uint32_t n, float* w, size_t& hint) const;
    // Closes the last state list and uploads the recording (recording only).
    void Finish();

    static int FloatsPerVertex(int attributes) {
        return (attributes & kNoPosition ? 0 : 3) + (attributes & kNormal ? 3 : 0) +
               (attributes & kTex ? 2 : 0) + (attributes & kColor ? 3 : 0);
    }

    PodArray<float> data;  // the vertices as the buffer holds them
    PodArray<uint32_t> indices;

  private:
    static float* Put(float* w, const float* v, int n) {
        for (int i = 0; i < n; ++i) *w++ = v[i];
        return w;
    }
    void OpenStateList();
    // At the end of the open batch: its indices as they are drawn, and its
    // parts.
    void PackIndices(GlRecording::Segment& seg);
    // The batch holding vertex i (recording only), looked for first at
    // `hint`, which is left at the batch found.
    const GlRecording::Segment& SegmentOf(uint32_t i, size_t& hint) const;

    struct Current {
        float n[3] = {0, 0, 1};
        float t[2] = {0, 0};
        float c[3] = {1, 1, 1};
    };
    GlRecording* rec_ = nullptr;
    Current cur_;
    int attributes_ = 0;
    int batchAttributes_ = -1;  // fixed at a batch's first vertex
    uint32_t vertexCount_ = 0;
};
