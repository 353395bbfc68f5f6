/*
 * Packs the objects of a model into a compact byte stream and builds them again from it. The
 * constructor of PackedModel turns each record into a fixed row of 64-bit words, and PackWriter
 * stores just the words that differ from the previous record of the same kind. UnpackInto walks
 * the stream through PackReader with the same starting state, so both sides must keep the same
 * record order and word layout. Links between records travel as relative numbers, held in the
 * copyLink fields while packing and set back to null at its end.
 */
#include "core/model/ModelPack.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "core/model/Model.h"

// Memory comes from malloc and is released with free because PackWriter::Trim shrinks it with
// realloc. The size counts the bytes written, not the bytes reserved.
struct PackedModel::Chunk {
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data;
    size_t size = 0;
};

namespace {

constexpr size_t kChunkBytes = size_t{1} << 20;

template <size_t N>
using Words = std::array<uint64_t, N>;

// Words are compared as bit patterns, so -0.0 and 0.0 count as different, a NaN equals the same
// NaN, and a value comes back bit for bit.
uint64_t Bits(double d) {
    uint64_t w;
    std::memcpy(&w, &d, sizeof w);
    return w;
}

double Real(uint64_t w) {
    double d;
    std::memcpy(&d, &w, sizeof d);
    return d;
}

// The first float takes the low 32 bits and the second the high 32, which is where Low and High
// look for them.
uint64_t Pair(float lo, float hi) {
    uint32_t a, b;
    std::memcpy(&a, &lo, sizeof a);
    std::memcpy(&b, &hi, sizeof b);
    return a | uint64_t{b} << 32;
}

float Low(uint64_t w) {
    const uint32_t a = static_cast<uint32_t>(w);
    float f;
    std::memcpy(&f, &a, sizeof f);
    return f;
}

float High(uint64_t w) {
    return Low(w >> 32);
}

// While packing, a record's copy link holds its number (from 1) among the
// records it may be named by; 0 is no number.
template <typename T>
void SetNumber(T*& link, size_t n) {
    // The stored value is not an address: nothing may follow the link until it has been set back
    // to null.
    link = reinterpret_cast<T*>(static_cast<uintptr_t>(n));
}

template <typename T>
size_t NumberOf(const T* link) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(link));
}

// A link to the record numbered `number` (0: none), as seen from the record
// numbered `at`: within an object the two mostly lie a fixed distance apart,
// which then packs to nothing.
uint64_t Ref(size_t number, size_t at) {
    // The lowest bit tells a link from none, since a record may name the one with its own number:
    // distance 0 packs to 1. Record 3 naming number 5 gives 2 << 1 | 1 = 5.
    if (number == 0) return 0;
    return static_cast<uint64_t>(static_cast<int64_t>(number) - static_cast<int64_t>(at)) << 1 | 1;
}

// The list entry a Ref names, or null.
template <typename T>
T* Deref(uint64_t ref, size_t at, const std::vector<T*>& list) {
    if (ref == 0) return nullptr;
    // Undoes Ref: the signed shift keeps a negative distance, and the last - 1 turns a number into
    // an index. Ref 5 seen from record 3 gives 3 + 2 - 1 = 4, the entry of number 5. An index
    // outside the list yields null.
    const int64_t i = static_cast<int64_t>(at) + (static_cast<int64_t>(ref) >> 1) - 1;
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}

}  // namespace

// Appends records to the chunks of a PackedModel. Each Put or Text reserves its worst case with
// Room, writes straight into the chunk and reports the real end through Commit. Records carry no
// mark of their kind, so a reader has to ask for the same sequence with the same N.
class PackWriter {
  public:
    explicit PackWriter(PackedModel& p) : p_(p) {}

    // The words that differ from `prev`, after a mask of which they are;
    // `prev` becomes `w`.
    template <size_t N>
    void Put(const Words<N>& w, Words<N>& prev) {
        static_assert(N <= 64);
        // Ten bytes are the longest varint of a 64-bit mask, followed by N full words at most.
        uint8_t* out = Room(10 + 8 * N);
        // Bit i stands for word i. A vertex that differs from the last one in pos[1] alone gets
        // mask 2 and takes 1 + 8 bytes; a record equal to the previous one takes a single zero
        // byte.
        uint64_t mask = 0;
        for (size_t i = 0; i < N; ++i)
            if (w[i] != prev[i]) mask |= uint64_t{1} << i;
        out = Varint(out, mask);
        for (size_t i = 0; i < N; ++i) {
            if (!(mask >> i & 1)) continue;
            std::memcpy(out, &w[i], 8);
            out += 8;
        }
        prev = w;
        Commit(out);
    }

    void Text(const std::string& s) {
        uint8_t* out = Varint(Room(10 + s.size()), s.size());
        if (!s.empty()) std::memcpy(out, s.data(), s.size());
        Commit(out + s.size());
    }

    // Gives back the unused end of the last chunk.
    void Finish() { Trim(); }

  private:
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. Returns the place after the last byte written.
    static uint8_t* Varint(uint8_t* out, uint64_t v) {
        while (v >= 0x80) {
            *out++ = static_cast<uint8_t>(v | 0x80);
            v >>= 7;
        }
        *out++ = static_cast<uint8_t>(v);
        return out;
    }

    // Room for n bytes in one chunk: a record never spans two.
    uint8_t* Room(size_t n) {
        // capacity_ belongs to the last chunk alone, so that chunk is trimmed before a new one
        // takes its place.
        if (p_.chunks_.empty() || capacity_ - p_.chunks_.back().size < n) {
            Trim();
            // A name longer than a whole chunk gets a chunk of its own size.
            const size_t size = std::max(kChunkBytes, n);
            auto* data = static_cast<uint8_t*>(std::malloc(size));
            if (!data) throw std::bad_alloc();
            p_.chunks_.push_back({});
            p_.chunks_.back().data.reset(data);
            capacity_ = size;
        }
        PackedModel::Chunk& c = p_.chunks_.back();
        return c.data.get() + c.size;
    }

    void Commit(uint8_t* end) {
        PackedModel::Chunk& c = p_.chunks_.back();
        c.size = static_cast<size_t>(end - c.data.get());
    }

    void Trim() {
        if (p_.chunks_.empty()) return;
        PackedModel::Chunk& c = p_.chunks_.back();
        // An empty chunk is left alone, as realloc to size 0 may free the block.
        if (c.size == capacity_ || c.size == 0) return;
        // Shrinking keeps the block where it is.
        if (void* q = std::realloc(c.data.get(), c.size)) {
            (void)c.data.release();
            // The old pointer is released first, because realloc has already taken that block over
            // and reset would free it again. When realloc fails, the old block and capacity_ stay
            // as they were.
            c.data.reset(static_cast<uint8_t*>(q));
            // With no room left in the chunk, a further write would open a new one.
            capacity_ = c.size;
        }
    }

    PackedModel& p_;
    size_t capacity_ = 0;
};

// Reads the records back in the order they were written. It holds a reference to the packed model,
// which must outlive it.
class PackReader {
  public:
    explicit PackReader(const PackedModel& p) : p_(p) {}

    // Words whose mask bit is clear keep their value in `prev`, so the caller has to pass the same
    // array for each record of a kind and leave it unchanged in between.
    template <size_t N>
    void Get(Words<N>& prev) {
        Next();
        const uint64_t mask = Varint();
        for (size_t i = 0; i < N; ++i) {
            if (!(mask >> i & 1)) continue;
            std::memcpy(&prev[i], at_, 8);
            at_ += 8;
        }
    }

    std::string Text() {
        Next();
        const size_t n = static_cast<size_t>(Varint());
        std::string s(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        return s;
    }

  private:
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = *at_++;
            // Puts each group of seven bits back in its place: 0xAC 0x02 gives 44 + (2 << 7) =
            // 300.
            v |= uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) return v;
        }
    }

    void Next() {
        // Both pointers start null, so the first call loads the first chunk. A record lies within
        // one chunk and takes at least one byte, so a check before each record is enough.
        while (at_ == end_ && chunk_ < p_.chunks_.size()) {
            const PackedModel::Chunk& c = p_.chunks_[chunk_++];
            at_ = c.data.get();
            end_ = at_ + c.size;
        }
    }

    const PackedModel& p_;
    size_t chunk_ = 0;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
};

namespace {

// The records' words: what their copy constructors copy.
using ObjectWords = Words<4>;
using VertexWords = Words<3>;
using FaceWords = Words<11>;
using CornerWords = Words<18>;
using EdgeWords = Words<10>;

// The previous record of each kind, all zero at the start.
struct Previous {
    // Packing and unpacking each start from a zeroed set and carry it across objects. Resetting it
    // on one side alone would garble the records that follow.
    ObjectWords object{};
    VertexWords vertex{};
    FaceWords face{};
    CornerWords corner{};
    EdgeWords edge{};
};

// Edge links are left out on purpose: their numbers have to last until the partners of all objects
// are packed.
void ClearLinks(ModelObject& obj) {
    for (auto& v : obj.vertices) v->copyLink = nullptr;
    for (auto& f : obj.faces)
        for (auto& c : f->corners) c->copyLink = nullptr;
}

}  // namespace

// The source is not const because its copyLink fields serve as scratch space. Whatever they held
// before is lost, and no other pass may be using them meanwhile.
PackedModel::PackedModel(Model3D& src) {
    std::copy(std::begin(src.orientation), std::end(src.orientation), std::begin(orientation_));
    std::copy(std::begin(src.orientationOffset), std::end(src.orientationOffset),
              std::begin(orientationOffset_));
    facesFlipped_ = src.facesFlipped;
    uFlipped_ = src.uFlipped;
    vFlipped_ = src.vFlipped;
    objects_ = src.objects.size();

    // Partners may lie in any object: edges are numbered across the model.
    size_t edgeNumber = 0;
    for (auto& obj : src.objects) {
        // Edges are numbered before any is packed, since a partner may come later in the model.
        // Clearing the other links here keeps leftover values from being read as numbers.
        for (auto& e : obj->edges) SetNumber(e->copyLink, ++edgeNumber);
        ClearLinks(*obj);
    }

    PackWriter out(*this);
    Previous prev;
    edgeNumber = 0;
    for (auto& obj : src.objects) {
        // The three counts tell UnpackInto how many records of each kind follow the name.
        out.Put(ObjectWords{uint64_t{obj->visible} | uint64_t{obj->shown} << 8,
                            obj->vertices.size(), obj->faces.size(), obj->edges.size()},
                prev.object);
        out.Text(obj->name);
        for (size_t i = 0; i < obj->vertices.size(); ++i) {
            const ModelVertex& v = *obj->vertices[i];
            // Vertices and corners are numbered from 1 within their object, unlike edges.
            SetNumber(obj->vertices[i]->copyLink, i + 1);
            out.Put(VertexWords{Bits(v.pos[0]), Bits(v.pos[1]), Bits(v.pos[2])}, prev.vertex);
        }
        size_t corner = 0;
        // Corner numbers run on through the faces of the object. They are needed once the edges
        // are packed.
        for (auto& f : obj->faces)
            for (auto& c : f->corners) SetNumber(c->copyLink, ++corner);
        corner = 0;
        for (auto& f : obj->faces) {
            // The material goes through uint32_t first: a plain -1 would widen to 64 set bits and
            // swamp the flag stored in the upper half.
            out.Put(FaceWords{Bits(f->normal[0]), Bits(f->normal[1]), Bits(f->normal[2]),
                              Bits(f->planeD), Bits(f->center[0]), Bits(f->center[1]),
                              Bits(f->center[2]), Bits(f->up[0]), Bits(f->up[1]),
                              static_cast<uint32_t>(f->material) | uint64_t{f->flag} << 32,
                              f->corners.size()},
                    prev.face);
            for (auto& cp : f->corners) {
                const ModelHalfEdge& c = *cp;
                const FlapParam& fl = c.flap;
                // The vertex is measured from this corner's own number, which UnpackInto gets
                // again from the count of corners it has made so far.
                out.Put(CornerWords{Ref(c.vertex ? NumberOf(c.vertex->copyLink) : 0, corner + 1),
                                    Bits(c.u), Bits(c.v), Bits(c.pos2d[0]), Bits(c.pos2d[1]),
                                    Bits(fl.width), Bits(fl.angle1), Bits(fl.angle2),
                                    Bits(fl.outer[0]), Bits(fl.outer[1]), Bits(fl.outer[2]),
                                    Bits(fl.outer[3]), fl.hasFlap | uint64_t{c.work1} << 32,
                                    Pair(fl.fillColor[0], fl.fillColor[1]),
                                    Pair(fl.fillColor[2], c.lineColor[0]),
                                    Pair(c.lineColor[1], c.lineColor[2]),
                                    Pair(c.shade[0], c.shade[1]), Pair(c.shade[2], 0)},
                        prev.corner);
                ++corner;
            }
        }
        for (size_t i = 0; i < obj->edges.size(); ++i) {
            const ModelEdge& e = *obj->edges[i];
            ++edgeNumber;
            // Remembers whether any edge has a partner, so that UnpackInto can skip collecting
            // edges when none has.
            partners_ = partners_ || e.partner;
            // The corner and vertex links are measured from the edge's place in its object, the
            // partner from its number across the model.
            out.Put(EdgeWords{Ref(e.a ? NumberOf(e.a->copyLink) : 0, i + 1),
                              Ref(e.b ? NumberOf(e.b->copyLink) : 0, i + 1),
                              Ref(e.v1 ? NumberOf(e.v1->copyLink) : 0, i + 1),
                              Ref(e.v2 ? NumberOf(e.v2->copyLink) : 0, i + 1), Bits(e.length),
                              Bits(e.foldAngle), Bits(e.weight),
                              static_cast<uint32_t>(e.workInt) | uint64_t{e.designation} << 32,
                              e.mountain | uint64_t{e.splitMark} << 8,
                              Ref(e.partner ? NumberOf(e.partner->copyLink) : 0, edgeNumber)},
                    prev.edge);
        }
        // A later object's link into this one stays unnumbered.
        ClearLinks(*obj);
    }
    for (auto& obj : src.objects)
        for (auto& e : obj->edges) e->copyLink = nullptr;
    out.Finish();
}

// Defined here because Chunk is complete in this file, and destroying the chunks needs the full
// type.
PackedModel::~PackedModel() = default;

// Counts the packed bytes alone, without unused chunk space or the chunk records themselves.
size_t PackedModel::bytes() const {
    size_t n = 0;
    for (const Chunk& c : chunks_) n += c.size;
    return n;
}

// Replaces the objects of `dst` and sets its orientation and flip flags; its materials, bounds and
// owner are not touched. Fields that were not packed keep what the constructors of the new records
// give them.
void PackedModel::UnpackInto(Model3D& dst) const {
    dst.objects.clear();
    dst.objects.reserve(objects_);
    PackReader in(*this);
    Previous prev;
    std::vector<ModelVertex*> vertices;
    std::vector<ModelHalfEdge*> corners;
    // Every edge, and its partner's Ref, when any edge has a partner.
    std::vector<ModelEdge*> edges;
    std::vector<uint64_t> partnerRefs;
    for (size_t o = 0; o < objects_; ++o) {
        in.Get(prev.object);
        const ObjectWords& h = prev.object;
        auto obj = std::make_unique<ModelObject>(&dst);
        obj->name = in.Text();
        obj->visible = static_cast<uint8_t>(h[0]);
        obj->shown = static_cast<uint8_t>(h[0] >> 8);
        const size_t vertexCount = h[1], faceCount = h[2], edgeCount = h[3];

        // This list and the corner list start afresh for each object, matching the numbering used
        // while packing. The edge list must keep growing across objects.
        vertices.clear();
        obj->vertices.reserve(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i) {
            in.Get(prev.vertex);
            const VertexWords& w = prev.vertex;
            obj->vertices.push_back(std::make_unique<ModelVertex>(Real(w[0]), Real(w[1]), Real(w[2])));
            vertices.push_back(obj->vertices.back().get());
        }
        corners.clear();
        obj->faces.reserve(faceCount);
        for (size_t i = 0; i < faceCount; ++i) {
            in.Get(prev.face);
            const FaceWords& w = prev.face;
            auto f = std::make_unique<ModelFace>(obj.get());
            for (int k = 0; k < 3; ++k) {
                f->normal[k] = Real(w[k]);
                f->center[k] = Real(w[4 + k]);
            }
            f->planeD = Real(w[3]);
            f->up[0] = Real(w[7]);
            f->up[1] = Real(w[8]);
            f->material = static_cast<int>(static_cast<uint32_t>(w[9]));
            f->flag = static_cast<uint8_t>(w[9] >> 32);
            f->corners.reserve(w[10]);
            for (size_t k = 0, n = w[10]; k < n; ++k) {
                in.Get(prev.corner);
                const CornerWords& cw = prev.corner;
                // The position is taken before this corner joins the list, so it equals the corner
                // + 1 used in packing. The flap width set by the constructor is overwritten below.
                auto c = std::make_unique<ModelHalfEdge>(Deref(cw[0], corners.size() + 1, vertices),
                                                         f.get());
                c->u = Real(cw[1]);
                c->v = Real(cw[2]);
                c->pos2d[0] = Real(cw[3]);
                c->pos2d[1] = Real(cw[4]);
                FlapParam& fl = c->flap;
                fl.width = Real(cw[5]);
                fl.angle1 = Real(cw[6]);
                fl.angle2 = Real(cw[7]);
                for (int j = 0; j < 4; ++j) fl.outer[j] = Real(cw[8 + j]);
                fl.hasFlap = static_cast<uint32_t>(cw[12]);
                c->work1 = static_cast<uint32_t>(cw[12] >> 32);
                fl.fillColor[0] = Low(cw[13]);
                fl.fillColor[1] = High(cw[13]);
                fl.fillColor[2] = Low(cw[14]);
                c->lineColor[0] = High(cw[14]);
                c->lineColor[1] = Low(cw[15]);
                c->lineColor[2] = High(cw[15]);
                c->shade[0] = Low(cw[16]);
                c->shade[1] = High(cw[16]);
                c->shade[2] = Low(cw[17]);
                corners.push_back(c.get());
                f->corners.push_back(std::move(c));
            }
            // In the packed order: LinkCorners might turn the list.
            f->LinkCornersInOrder();
            obj->faces.push_back(std::move(f));
        }
        obj->edges.reserve(edgeCount);
        for (size_t i = 0; i < edgeCount; ++i) {
            in.Get(prev.edge);
            const EdgeWords& w = prev.edge;
            // Corners and vertices of the object exist by now, so the four links resolve at once.
            // A boundary edge gets a null b.
            auto e = std::make_unique<ModelEdge>(
                Deref(w[0], i + 1, corners), Deref(w[1], i + 1, corners),
                Deref(w[2], i + 1, vertices), Deref(w[3], i + 1, vertices));
            e->length = Real(w[4]);
            e->foldAngle = Real(w[5]);
            e->weight = Real(w[6]);
            e->workInt = static_cast<int>(static_cast<uint32_t>(w[7]));
            e->designation = static_cast<uint32_t>(w[7] >> 32);
            e->mountain = static_cast<uint8_t>(w[8]);
            e->splitMark = static_cast<uint8_t>(w[8] >> 8);
            // Twins are not packed: they follow from the two corners of an edge. On a boundary
            // edge the remaining corner's twin becomes null.
            if (e->a) {
                e->a->twin = e->b;
                e->a->edge = e.get();
            }
            if (e->b) {
                e->b->twin = e->a;
                e->b->edge = e.get();
            }
            if (partners_) {
                edges.push_back(e.get());
                partnerRefs.push_back(w[9]);
            }
            obj->edges.push_back(std::move(e));
        }
        dst.objects.push_back(std::move(obj));
    }
    // Partners wait until the last object is built, as one may lie in a later object. Here i + 1
    // equals the edge's number across the model; with no partners the list is empty and nothing is
    // done.
    for (size_t i = 0; i < edges.size(); ++i) edges[i]->partner = Deref(partnerRefs[i], i + 1, edges);

    std::copy(std::begin(orientation_), std::end(orientation_), std::begin(dst.orientation));
    std::copy(std::begin(orientationOffset_), std::end(orientationOffset_),
              std::begin(dst.orientationOffset));
    dst.facesFlipped = facesFlipped_;
    dst.uFlipped = uFlipped_;
    dst.vFlipped = vFlipped_;
}
