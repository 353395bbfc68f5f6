#pragma once
// The polyhedral 3D model: objects, vertices, faces, corners (half-edges) and
// edges. Ownership runs downward (model -> objects -> faces/edges/vertices,
// face -> corners) through unique_ptr lists; every other link is a plain
// non-owning pointer, cleared by whoever deletes its target.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/DocSettings.h"
#include "core/model/Material.h"
#include "core/base/Matrix4.h"

// An object's list of its records.
template <typename T>
using RecordList = std::vector<std::unique_ptr<T>>;

class PMdoc;
class TKpart;
struct PartOutlineEdge;
class Model3D;
class ModelObject;
class ModelVertex;
class ModelFace;
class ModelHalfEdge;
class ModelEdge;

constexpr double kPi = 3.14159265358979323846;
// Default side angle of a flap (pi / 4).
constexpr double kDefaultFlapAngle = 0.7853981633974483;

// The flap (glue tab) on one side of a face.
struct FlapParam {
    uint32_t kind = 0;  // marks a flap among hit results; not copied
    uint32_t hasFlap = 0;
    double width = kDefaultFlapWidthMM;
    double angle1 = kDefaultFlapAngle;  // at the end vertex of the owner's side
    double angle2 = kDefaultFlapAngle;  // at its start vertex
    double outer[4] = {};               // x1, y1, x2, y2 in the part's plane
    ModelHalfEdge* owner = nullptr;     // not copied
    float fillColor[3] = {};
    uint32_t lastWord = 0;

    FlapParam() = default;
    explicit FlapParam(double defaultWidth) : width(defaultWidth) {}
    void CopyFrom(const FlapParam& src);
    // Writes the two outer points from the owner's 2D position and its next
    // corner's; mirrored puts the flap to the right of the directed side.
    void ComputeShape(bool mirrored);
};

// A number no other face or object of the session has had: the identity of
// a record that memory reuse cannot fake (a record made where a freed one
// lay has the same address, never the same serial).
uint64_t NewRecordSerial();

class ModelVertex {
  public:
    double pos[3];
    std::vector<ModelHalfEdge*> corners;  // leaving corners, not owned
    uint32_t flag = 0;
    uint32_t index = 0;
    ModelVertex* copyLink = nullptr;
    double extra[5] = {};

    ModelVertex(double x, double y, double z) : pos{x, y, z} {}
    ModelVertex(const ModelVertex& src);  // copies the position only
    ModelVertex& operator=(const ModelVertex&) = delete;

    // Records come from a pool of their own (see core/base/RecordPool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

};

// Millions of corners make up most of a large model's memory: the fields are
// ordered so that no padding is left, and the links every pass follows fill
// the first 64 bytes.
class ModelHalfEdge {
  public:
    ModelEdge* edge = nullptr;
    ModelVertex* vertex;
    ModelFace* face;
    ModelHalfEdge* twin = nullptr;
    ModelHalfEdge* next = nullptr;
    ModelHalfEdge* prev = nullptr;
    ModelHalfEdge* joinedTwin = nullptr;
    uint32_t work1 = 0;  // copied with the corner
    uint32_t work2 = 0;
    double u = 0, v = 0;
    // [0..2] display position in the 3D view, [3..4] a tentative 2D point of
    // the unfolder's overlap test.
    double extra[5] = {};
    ModelHalfEdge* copyLink = nullptr;
    double pos2d[2] = {};  // start vertex in its part, relative to the part
    PartOutlineEdge* outline = nullptr;
    FlapParam flap;
    float lineColor[3] = {};
    float shade[3] = {};
    // The matched corner of the other model while a reload re-unfolds.
    ModelHalfEdge* matchLink = nullptr;

    // New corner; its flap takes the default flap width of the document that
    // owns the face's model (5.0 mm when there is none).
    ModelHalfEdge(ModelVertex* start, ModelFace* owner);
    // Copy into a new face: the vertex is the copy of the source's vertex.
    ModelHalfEdge(ModelFace* owner, const ModelHalfEdge& src);
    ModelHalfEdge(const ModelHalfEdge&) = delete;
    ModelHalfEdge& operator=(const ModelHalfEdge&) = delete;

    // Records come from a pool of their own (see core/base/RecordPool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;


    // The outline sides of this corner's part that end at this side's start
    // (prev) or start at its end (next), walking round the vertex across joined
    // twins; null when this side is joined or the walk closes.
    ModelHalfEdge* GetPrevOutlineCorner() const;
    ModelHalfEdge* GetNextOutlineCorner() const;
    // newCorner takes oldCorner's place on its edge: twin, edge, u and v, and
    // the back-links of the edge and the twin.
    static void ReplaceInEdge(ModelHalfEdge* oldCorner, ModelHalfEdge* newCorner);
};

class ModelFace {
  public:
    std::vector<std::unique_ptr<ModelHalfEdge>> corners;
    ModelObject* object;
    TKpart* part = nullptr;
    double normal[3] = {};
    double planeD = 0;  // n.p + d = 0
    double center[3] = {};
    double up[2] = {};
    int material = -1;
    uint8_t flag = 0;
    uint8_t flag2 = 0;      // not copied
    // Whether FaceTriangles keeps triangles for this face (a concave one);
    // set and cleared there. In the padding: no extra bytes.
    mutable std::atomic<uint8_t> keptTriangles{0};  // not copied
    // Whether the face has a fold transform of its own (see FoldTransform).
    uint8_t keptFoldTransform = 0;  // not copied
    uint32_t visited = 0;
    uint32_t index = 0;
    uint32_t matchMark = 0;
    const uint64_t serial = NewRecordSerial();  // not copied
    // The matched face of the other model while a reload re-unfolds.
    ModelFace* matchFace = nullptr;

    explicit ModelFace(ModelObject* owner) : object(owner) {}
    ModelFace(ModelObject* owner, const ModelFace& src);
    ModelFace(const ModelFace&) = delete;
    ModelFace& operator=(const ModelFace&) = delete;
    ~ModelFace();

    // Records come from a pool of their own (see core/base/RecordPool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // The transform the fold animation draws the face with: all zero until
    // the face is given one, and for a copy. Only an animated face has one,
    // kept apart from the face (a matrix on every face of a large model
    // cost more than the rest of the face). One thread at a time.
    const Matrix4& FoldTransform() const;
    // The face's own transform to set, made (all zero) when it has none.
    Matrix4& MutableFoldTransform();

    // Appends a new corner starting at v; returns it.
    ModelHalfEdge* AddCorner(ModelVertex* v);
    // Sets next and prev of the corners cyclically, then (four corners or
    // more) turns the list by one place when that makes the first fan
    // diagonal the shorter one.
    void LinkCorners();
    // Sets next and prev of the corners cyclically and keeps their order: a
    // face read back from a work file keeps the first corner it was saved
    // with.
    void LinkCornersInOrder();
    // Unit normal and plane constant from the face's vector area (the sum
    // of its fan triangles' cross products), so that a concave face faces
    // the way its loop turns; unchanged when the loop encloses no area.
    void ComputeNormal();
    // Length of the face's vector area; 0 below three corners.
    double GetArea() const;
    // Mean of the corner vertices' positions.
    void ComputeCenter();
};

// A model has about twice as many edges as faces: the bytes go last, so that
// no padding is left between the fields.
class ModelEdge {
  public:
    ModelHalfEdge* a;
    ModelHalfEdge* b;  // null for a boundary edge
    ModelVertex* v1;
    ModelVertex* v2;
    ModelEdge* partner = nullptr;
    double length = 0;
    double foldAngle = 0;  // degrees: 180 flat, 0 boundary
    double weight = 0;
    double sortKey = 0;
    ModelEdge* copyLink = nullptr;
    int workInt = -1;
    uint32_t designation = 0;  // 0 none, 1 cut here, 2 avoid cutting
    uint8_t mountain = 1;
    uint8_t splitMark = 0;
    uint8_t visited = 0;

    ModelEdge(ModelHalfEdge* cornerA, ModelHalfEdge* cornerB, ModelVertex* vert1,
              ModelVertex* vert2)
        : a(cornerA), b(cornerB), v1(vert1), v2(vert2) {}
    // Copy: corners and vertices are the copies of the source's (through their
    // copy links); links the copied corners as twins of each other.
    explicit ModelEdge(const ModelEdge& src);
    ModelEdge& operator=(const ModelEdge&) = delete;

    // Records come from a pool of their own (see core/base/RecordPool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Room for n records (each freed with operator delete), all or none.
    static void AllocateMany(std::size_t n, void** out);


    // Length, fold angle and mountain flag (needs the faces' normals).
    void ComputeGeometry();
};

class ModelObject {
  public:
    Model3D* model;
    std::string name;
    RecordList<ModelFace> faces;
    RecordList<ModelEdge> edges;
    RecordList<ModelVertex> vertices;
    std::vector<std::pair<double, double>> texturePairs;
    uint8_t visible = 1;
    uint8_t shown = 1;
    uint8_t severalParts = 0;  // not copied
    uint32_t partCounter = 0;
    const uint64_t serial = NewRecordSerial();  // not copied

    explicit ModelObject(Model3D* owner) : model(owner) {}
    // Copies vertices, faces and edges in order; partner links are resolved by
    // the model copy once every object exists.
    ModelObject(Model3D* owner, const ModelObject& src);
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;
    ~ModelObject();

    bool IsVisible() const { return visible != 0 && shown != 0; }
    ModelVertex* AddVertex(double x, double y, double z);
    ModelFace* AddFace();

    // Pairs twin corners and appends one edge per paired side and per unpaired
    // side (needs the corners' next links). Appends: empty the list to rebuild.
    void BuildEdges();
    // AppendVertexCornerLists, then BuildEdges with ModelEdge::ComputeGeometry
    // on each new edge (the faces' normals must be known), in one pass over
    // the corners. Returns false, changing nothing, when a corner has no next
    // link or starts or ends at a vertex outside the list: those need the
    // separate passes. `cornerless` (if given) receives the number of
    // listed vertices whose corner list is still empty.
    bool AppendCornerListsAndBuildEdges(size_t* cornerless = nullptr);
    // Replaces the two triangles on a two-corner edge by one quadrilateral and
    // removes and deletes the edge. Returns false, changing nothing, when the
    // edge is not shared by two triangles of this object.
    bool MergeFacesAcrossEdge(ModelEdge* edge);
    // Every vertex lists exactly the corners that start at it, in face order.
    void RebuildVertexCornerLists();
    // Appends each corner, in face order, to the list of the vertex it starts
    // at; lists are not emptied first.
    void AppendVertexCornerLists();

  private:
    void FillVertexCornerLists(bool replace);
};

class Model3D {
  public:
    // Where the model as it stands lies against the coordinates its file
    // gives: every vertex v of the file is at orientation v + orientationOffset
    // (orientation row by row). Every turn and mirror since the model was read
    // adds to it, so that a reload can rebuild the model as it stands.
    double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double orientationOffset[3] = {0, 0, 0};
    // Toggled by each flip of the faces the user asked for (a mirror reverses
    // the faces too, but is held in the orientation instead).
    uint8_t facesFlipped = 0;
    uint8_t uFlipped = 0;
    uint8_t vFlipped = 0;
    std::vector<std::unique_ptr<ModelObject>> objects;
    std::vector<std::unique_ptr<Material>> materials;
    Material defaultMaterial;
    Material baseMaterial;
    double center[3] = {};
    int thinAxis = 1;
    double minCorner[3] = {};
    double maxCorner[3] = {};
    double size = 0;
    PMdoc* owner;
    uint32_t lastWord = 0;

    explicit Model3D(PMdoc* doc = nullptr);
    // Deep copy of the objects (for model snapshots); no materials, no owner.
    Model3D(const Model3D& src);
    Model3D& operator=(const Model3D&) = delete;
    ~Model3D();

    ModelObject* AddObject();
    // Clears the partner links that point into the object, removes it from the
    // list and deletes it.
    void DeleteObject(ModelObject* obj);
    // The same for many objects at once, in one pass over the model: the
    // result of DeleteObject on each in the given order.
    void DeleteObjects(const std::vector<ModelObject*>& list);

    // ModelEdge::ComputeGeometry on every edge of every object.
    void UpdateEdgeGeometry();
    // Bounds, centre, size and thin-axis code of the visible objects; all 0
    // (thin axis 1) when no visible vertex exists.
    void ComputeBounds();
    // Display shade of every corner (needs bounds, fold angles and the
    // vertices' corner lists).
    void ComputeCornerShades();
    size_t GetFaceCount(bool visibleOnly) const;
    // First material of the list with exactly this name, or null.
    Material* FindMaterialByName(const std::string& name) const;
    // Every edge: designation 0, split mark 0.
    void ResetEdgeAttributes();
    // Every corner's flap side angles from the neighbouring faces.
    void ResetFlapAngles();
    // 'u' or 'v': toggles that flag and turns every corner's coordinate into
    // 1 - coordinate; other letters change nothing.
    void FlipTexture(char axis);
    // Reverses every face (of the visible objects only, when asked) and
    // rebuilds the edges, keeping the cut designations; toggles the
    // faces-flipped flag; the corner shades follow.
    void FlipFaces(bool visibleOnly);
    // The same reversal of every face, without touching the flag: what a
    // mirror does to keep the faces facing outward.
    void ReverseFaces(bool visibleOnly);
    // Mirrors the model in 'x', 'y' or 'z' about the origin; faces keep
    // facing outward. The mirror goes into the orientation; the faces-flipped
    // flag stays as it was. Bounds and corner shades follow.
    void Mirror(char axis);
    // Records that every vertex v went through m (v - c) + c (m row by row):
    // the orientation becomes that map after the one it held.
    void ComposeOrientation(const double m[9], const double c[3]);
    void RebuildVertexCornerLists();
    // Scales the copies of the materials' textures down, the largest first,
    // until they take at most `total` bytes together (or each is at
    // kMinTextureCopyBytes). False when memory ran out for a copy: that
    // material is left without texture.
    bool FitTextureCopies(uint64_t total = kMaxModelTextureCopyBytes);
};

// The side angle (radians) a flap on this corner may take at one end of its
// side: at the side's end vertex with `end`, at its start vertex without. The
// flap-angle setting, capped by the neighbouring face's interior angle there so
// that the flap never leans out beyond the face it is glued to.
double GetCornerAngleForFlap(const ModelHalfEdge* corner, bool end);

// Default flap width of a document (its settings), 5.0 mm without one.
double DefaultFlapWidthOf(const PMdoc* doc);

// Large models do not fit in the caches: a loop over the faces asks for the
// records of the faces a few places ahead, a link at a time (the face, its
// corners, their vertices), which hides most of the wait for them.
inline void PrefetchFaceRecords(const RecordList<ModelFace>& faces, size_t i,
                                size_t end = SIZE_MAX) {
    constexpr size_t kAhead = 8;
    const size_t n = std::min(faces.size(), end);
    if (i + 4 * kAhead < n) __builtin_prefetch(faces[i + 4 * kAhead].get());
    // The corner list lies apart from its face.
    if (i + 3 * kAhead < n) __builtin_prefetch(faces[i + 3 * kAhead]->corners.data());
    if (i + 2 * kAhead < n) {
        for (const auto& c : faces[i + 2 * kAhead]->corners) __builtin_prefetch(c.get());
    }
    if (i + kAhead < n) {
        for (const auto& c : faces[i + kAhead]->corners) __builtin_prefetch(c->vertex);
    }
}
