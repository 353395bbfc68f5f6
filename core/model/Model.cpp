#include "core/model/Model.h"
#include "core/model/ModelBound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "core/base/DocSettings.h"
#include "core/base/Geometry.h"
#include "core/base/RecordPool.h"
#include "core/model/FaceTriangles.h"

namespace {

template <typename Record>
RecordPool& PoolOf() {
    static_assert(sizeof(Record) <= RecordPool::kMaxRecordSize);
    static_assert(alignof(Record) <= RecordPool::kAlignment);
    static RecordPool& pool = SharedRecordPool(sizeof(Record));
    return pool;
}

// A derived class (none today) would be larger: it takes the general heap.
template <typename Record>
void* NewRecord(std::size_t size) {
    return size == sizeof(Record) ? PoolOf<Record>().Allocate() : ::operator new(size);
}

template <typename Record>
void DeleteRecord(void* p, std::size_t size) noexcept {
    if (size == sizeof(Record)) return PoolOf<Record>().Free(p);
    ::operator delete(p);
}

}  // namespace

void* ModelVertex::operator new(std::size_t size) {
    return NewRecord<ModelVertex>(size);
}
void ModelVertex::operator delete(void* p, std::size_t size) noexcept {
    DeleteRecord<ModelVertex>(p, size);
}
void* ModelFace::operator new(std::size_t size) {
    return NewRecord<ModelFace>(size);
}
void ModelFace::operator delete(void* p, std::size_t size) noexcept {
    DeleteRecord<ModelFace>(p, size);
}
void* ModelHalfEdge::operator new(std::size_t size) {
    return NewRecord<ModelHalfEdge>(size);
}
void ModelHalfEdge::operator delete(void* p, std::size_t size) noexcept {
    DeleteRecord<ModelHalfEdge>(p, size);
}
void* ModelEdge::operator new(std::size_t size) {
    return NewRecord<ModelEdge>(size);
}
void ModelEdge::operator delete(void* p, std::size_t size) noexcept {
    DeleteRecord<ModelEdge>(p, size);
}
void ModelEdge::AllocateMany(std::size_t n, void** out) {
    PoolOf<ModelEdge>().AllocateMany(n, out);
}

uint64_t NewRecordSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

double DefaultFlapWidthOf(const PMdoc* doc) {
    return doc ? SettingsOf(*doc).defaultFlapWidth : kDefaultFlapWidthMM;
}

void FlapParam::CopyFrom(const FlapParam& src) {
    width = src.width;
    angle1 = src.angle1;
    angle2 = src.angle2;
    hasFlap = src.hasFlap;
    std::copy(std::begin(src.outer), std::end(src.outer), std::begin(outer));
    std::copy(std::begin(src.fillColor), std::end(src.fillColor), std::begin(fillColor));
    lastWord = 0;
}

ModelVertex::ModelVertex(const ModelVertex& src) : pos{src.pos[0], src.pos[1], src.pos[2]} {}

static const PMdoc* DocOfFace(const ModelFace* face) {
    if (!face || !face->object || !face->object->model) return nullptr;
    return face->object->model->owner;
}

ModelHalfEdge::ModelHalfEdge(ModelVertex* start, ModelFace* owner)
    : vertex(start), face(owner), flap(DefaultFlapWidthOf(DocOfFace(owner))) {
    flap.owner = this;
}

ModelHalfEdge::ModelHalfEdge(ModelFace* owner, const ModelHalfEdge& src)
    : vertex(src.vertex ? src.vertex->copyLink : nullptr), face(owner) {
    u = src.u;
    v = src.v;
    // A development that was discarded leaves its 2D positions on the
    // corners, and the work file stores them: a copy for the history keeps
    // them, so that undo and redo give back the same work.
    pos2d[0] = src.pos2d[0];
    pos2d[1] = src.pos2d[1];
    flap.CopyFrom(src.flap);
    flap.owner = this;
    std::copy(std::begin(src.lineColor), std::end(src.lineColor), std::begin(lineColor));
    std::copy(std::begin(src.shade), std::end(src.shade), std::begin(shade));
    work1 = src.work1;
}

ModelFace::ModelFace(ModelObject* owner, const ModelFace& src) : object(owner) {
    std::copy(std::begin(src.normal), std::end(src.normal), std::begin(normal));
    planeD = src.planeD;
    std::copy(std::begin(src.center), std::end(src.center), std::begin(center));
    std::copy(std::begin(src.up), std::end(src.up), std::begin(up));
    material = src.material;
    flag = src.flag;
    corners.reserve(src.corners.size());
    for (const auto& c : src.corners) {
        auto copy = std::make_unique<ModelHalfEdge>(this, *c);
        c->copyLink = copy.get();
        corners.push_back(std::move(copy));
    }
    // Linked in the source's order: LinkCorners may turn the list by one
    // place, which on every copy would move the face's first corner.
    LinkCornersInOrder();
}

namespace {

// The faces' fold transforms, by face serial (a freed face's address may be
// taken again; its serial never is). Never destroyed: a face may go after
// the statics have, at exit.
struct FoldTransforms {
    std::mutex mutex;
    std::unordered_map<uint64_t, Matrix4> bySerial;
};

FoldTransforms& FoldTransformTable() {
    static FoldTransforms* table = new FoldTransforms;
    return *table;
}

}  // namespace

const Matrix4& ModelFace::FoldTransform() const {
    static const Matrix4 kNone;  // all zero
    if (!keptFoldTransform) return kNone;
    FoldTransforms& t = FoldTransformTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.bySerial[serial];
}

Matrix4& ModelFace::MutableFoldTransform() {
    FoldTransforms& t = FoldTransformTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    keptFoldTransform = 1;
    return t.bySerial[serial];
}

ModelFace::~ModelFace() {
    if (keptTriangles.load(std::memory_order_relaxed)) ForgetFaceTriangles(*this);
    if (keptFoldTransform) {
        FoldTransforms& t = FoldTransformTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.bySerial.erase(serial);
    }
    corners.clear();
}

ModelHalfEdge* ModelFace::AddCorner(ModelVertex* v) {
    corners.push_back(std::make_unique<ModelHalfEdge>(v, this));
    return corners.back().get();
}

void ModelFace::LinkCornersInOrder() {
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        corners[i]->next = corners[(i + 1) % n].get();
        corners[i]->prev = corners[(i + n - 1) % n].get();
    }
}

void ModelFace::LinkCorners() {
    const size_t n = corners.size();
    if (n == 0) return;
    LinkCornersInOrder();
    if (n > 3) {
        auto dist = [](const ModelVertex* a, const ModelVertex* b) {
            const double dx = a->pos[0] - b->pos[0], dy = a->pos[1] - b->pos[1],
                         dz = a->pos[2] - b->pos[2];
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        };
        const double d1 = dist(corners[0]->vertex, corners[2]->vertex);
        const double d2 = dist(corners[1]->vertex, corners[3]->vertex);
        // The first fan diagonal should be the shorter one.
        if (d2 < d1) std::rotate(corners.begin(), corners.begin() + 1, corners.end());
    }
}

ModelEdge::ModelEdge(const ModelEdge& src)
    : a(src.a ? src.a->copyLink : nullptr),
      b(src.b ? src.b->copyLink : nullptr),
      v1(src.v1 ? src.v1->copyLink : nullptr),
      v2(src.v2 ? src.v2->copyLink : nullptr) {
    length = src.length;
    foldAngle = src.foldAngle;
    mountain = src.mountain;
    workInt = src.workInt;
    designation = src.designation;
    splitMark = src.splitMark;
    weight = src.weight;
    if (a) {
        a->twin = b;
        a->edge = this;
    }
    if (b) {
        b->twin = a;
        b->edge = this;
    }
}

ModelObject::ModelObject(Model3D* owner, const ModelObject& src) : model(owner) {
    name = src.name;
    visible = src.visible;
    shown = src.shown;
    vertices.reserve(src.vertices.size());
    for (const auto& v : src.vertices) {
        auto copy = std::make_unique<ModelVertex>(*v);
        v->copyLink = copy.get();
        vertices.push_back(std::move(copy));
    }
    faces.reserve(src.faces.size());
    for (const auto& f : src.faces) faces.push_back(std::make_unique<ModelFace>(this, *f));
    edges.reserve(src.edges.size());
    for (const auto& e : src.edges) {
        auto copy = std::make_unique<ModelEdge>(*e);
        e->copyLink = copy.get();
        edges.push_back(std::move(copy));
    }
}

ModelObject::~ModelObject() {
    faces.clear();
    edges.clear();
    vertices.clear();
}

ModelVertex* ModelObject::AddVertex(double x, double y, double z) {
    vertices.push_back(std::make_unique<ModelVertex>(x, y, z));
    return vertices.back().get();
}

ModelFace* ModelObject::AddFace() {
    faces.push_back(std::make_unique<ModelFace>(this));
    return faces.back().get();
}

Model3D::Model3D(PMdoc* doc) : owner(doc) {
    const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float params[17];
    std::copy(grey, grey + 4, params);
    std::copy(grey, grey + 4, params + 4);
    std::copy(black, black + 4, params + 8);
    std::copy(black, black + 4, params + 12);
    params[16] = 0.0f;
    baseMaterial.SetParameters(params);
}

void Model3D::ComposeOrientation(const double m[9], const double c[3]) {
    // v -> M v + t followed by v -> m (v - c) + c is v -> (m M) v + m (t - c) + c.
    double product[9], offset[3];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            product[r * 3 + k] = m[r * 3] * orientation[k] + m[r * 3 + 1] * orientation[3 + k] +
                                 m[r * 3 + 2] * orientation[6 + k];
        offset[r] = c[r];
        for (int k = 0; k < 3; ++k) offset[r] += m[r * 3 + k] * (orientationOffset[k] - c[k]);
    }
    std::copy(product, product + 9, orientation);
    std::copy(offset, offset + 3, orientationOffset);
}

Model3D::Model3D(const Model3D& src) : owner(nullptr) {
    std::copy(std::begin(src.orientation), std::end(src.orientation), std::begin(orientation));
    std::copy(std::begin(src.orientationOffset), std::end(src.orientationOffset),
              std::begin(orientationOffset));
    facesFlipped = src.facesFlipped;
    uFlipped = src.uFlipped;
    vFlipped = src.vFlipped;
    lastWord = src.lastWord;
    objects.reserve(src.objects.size());
    for (const auto& o : src.objects) objects.push_back(std::make_unique<ModelObject>(this, *o));
    // Partners may lie in any object, so they are resolved once all exist.
    for (const auto& o : src.objects) {
        for (const auto& e : o->edges) {
            if (e->partner && e->copyLink) e->copyLink->partner = e->partner->copyLink;
        }
    }
}

Model3D::~Model3D() {
    objects.clear();
    materials.clear();
}

ModelObject* Model3D::AddObject() {
    objects.push_back(std::make_unique<ModelObject>(this));
    return objects.back().get();
}

bool ModelWithinBound(const Model3D& model) {
    for (const auto& obj : model.objects)
        for (const auto& v : obj->vertices)
            for (double x : v->pos)
                if (!::WithinModelBound(x)) return false;
    return true;
}

void Model3D::DeleteObject(ModelObject* obj) {
    if (!obj) return;
    DeleteObjects({obj});
}

void Model3D::DeleteObjects(const std::vector<ModelObject*>& list) {
    // Each object once, in the given order: the order decides which partner
    // links the partner-clearing step below still finds, as it would when
    // the objects were deleted one after the other.
    std::unordered_set<const ModelObject*> doomed;
    std::vector<ModelObject*> order;
    order.reserve(list.size());
    for (ModelObject* obj : list) {
        if (obj && doomed.insert(obj).second) order.push_back(obj);
    }
    if (order.empty()) return;
    // One object (the object list's delete) needs no hashing.
    auto isDoomed = [&](const ModelObject* o) {
        return order.size() == 1 ? o == order.front() : doomed.count(o) != 0;
    };
    for (ModelObject* obj : order) {
        for (const auto& e : obj->edges) {
            if (e->partner && e->partner != e.get()) e->partner->partner = nullptr;
        }
    }
    // A partner link need not be mutual (files can say anything): drop every
    // link that would point into a deleted object. One pass over the model
    // for all of them, so that deleting many objects stays linear.
    for (const auto& other : objects) {
        if (isDoomed(other.get())) continue;
        for (const auto& e : other->edges) {
            if (e->partner && e->partner->a && isDoomed(e->partner->a->face->object))
                e->partner = nullptr;
        }
    }
    // The objects go when the list has been closed up.
    std::vector<std::unique_ptr<ModelObject>> gone;
    gone.reserve(order.size());
    for (auto& p : objects) {
        if (p && isDoomed(p.get())) gone.push_back(std::move(p));
    }
    std::erase_if(objects, [](const auto& p) { return p == nullptr; });
}

bool Model3D::FitTextureCopies(uint64_t total) {
    struct Texture {
        Material* material;
        uint64_t bound;
        uint64_t bytes;
    };
    std::vector<Texture> textures;
    uint64_t sum = 0;
    for (const auto& m : materials) {
        if (!m || !m->sourceImage || !m->sourceImage->pixels) continue;
        const uint64_t bytes = m->CopyBytesWithin(kMaxTextureCopyBytes);
        textures.push_back({m.get(), kMaxTextureCopyBytes, bytes});
        sum += bytes;
    }
    // The texture whose copies take most halves its bound, until the sum
    // fits; on equal sizes the earlier material first.
    auto smaller = [&](size_t a, size_t b) {
        return textures[a].bytes != textures[b].bytes ? textures[a].bytes < textures[b].bytes
                                                       : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(smaller)> largest(smaller);
    for (size_t i = 0; i < textures.size(); ++i) largest.push(i);
    while (sum > total && !largest.empty()) {
        const size_t i = largest.top();
        largest.pop();
        Texture& t = textures[i];
        if (t.bound / 2 < kMinTextureCopyBytes) continue;
        t.bound /= 2;
        sum -= t.bytes;
        t.bytes = t.material->CopyBytesWithin(t.bound);
        sum += t.bytes;
        largest.push(i);
    }
    bool ok = true;
    for (const Texture& t : textures) ok = t.material->SetCopyBound(t.bound) && ok;
    return ok;
}
