#pragma once
// Picks of the 3D view held by identity, never by address: a record is its
// object's serial and its index in that object's list. An edit that replaces
// the model or its objects (undo, an unfold, a reload) leaves a stale pick
// that simply resolves to nothing. The picks themselves are pure functions
// of a camera snapshot: they project the model and compare window pixels.
#include <cstdint>

#include "core/base/ToolModes.h"

class GLViewTransform;
class Model3D;
class ModelEdge;
class ModelFace;
class ModelHalfEdge;
class ModelVertex;

// A face, edge or vertex: which of the three the holder knows.
struct ModelRecordRef {
    uint64_t objectSerial = 0;  // 0: none
    uint32_t index = 0;
    bool empty() const { return objectSerial == 0; }
    bool operator==(const ModelRecordRef&) const = default;
};

// A corner: its face and its place in the face.
struct ModelCornerRef {
    ModelRecordRef face;
    uint32_t corner = 0;
    bool empty() const { return face.empty(); }
    bool operator==(const ModelCornerRef&) const = default;
};

// The ids of live records (empty for null or a record outside its object's list).
ModelRecordRef RefOf(const ModelFace* f);
ModelRecordRef RefOf(const ModelEdge* e);
ModelRecordRef RefOf(const ModelVertex* v);
ModelCornerRef RefOf(const ModelHalfEdge* c);

// The records, when they still exist in the model (null model: none).
const ModelFace* ResolveFace(const Model3D* model, const ModelRecordRef& r);
const ModelEdge* ResolveEdge(const Model3D* model, const ModelRecordRef& r);
const ModelVertex* ResolveVertex(const Model3D* model, const ModelRecordRef& r);
const ModelHalfEdge* ResolveCorner(const Model3D* model, const ModelCornerRef& r);

// What the pointer is over, as the view holds it.
struct ModelPickState {
    ModelRecordRef hoveredFace;
    ModelRecordRef hoveredEdge;
    ModelCornerRef hoveredCorner;  // rotation-centre candidate
    ModelRecordRef firstVertex;
    ModelRecordRef hoveredVertex;
    bool operator==(const ModelPickState&) const = default;
};

// The same picks resolved against one model, for one frame.
struct ModelPicks {
    const ModelFace* hoveredFace = nullptr;
    const ModelEdge* hoveredEdge = nullptr;
    const ModelHalfEdge* hoveredCorner = nullptr;
    const ModelVertex* firstVertex = nullptr;
    const ModelVertex* hoveredVertex = nullptr;
};
ModelPicks ResolvePicks(const Model3D* model, const ModelPickState& s);

// Pick radii in window pixels (a candidate must lie strictly closer).
constexpr double kVertexPickRadius = 10.0;
constexpr double kEdgePickRadius = 5.0;

// The picks below search the visible objects only (both visibility bytes
// set); among candidates the smallest window depth wins and the first found
// wins a tie. (x, y) is a window point as mouse events give it; the snapshot
// is the view's camera at the time of the event.

// The vertex whose projection lies within kVertexPickRadius.
ModelRecordRef PickModelVertex(const Model3D& model, const GLViewTransform& snapshot, double x,
                               double y);
// The face one of whose fan triangles (corner 0, k, k + 1) holds the point
// (quadsOnly: faces of exactly four corners only); its depth is that
// triangle's mean depth.
ModelRecordRef PickModelFace(const Model3D& model, const GLViewTransform& snapshot, double x,
                             double y, bool quadsOnly);
// The edge whose projected segment passes within kEdgePickRadius; its depth
// is interpolated along the segment. In the cut and avoid-cut modes edges
// with one side (boundaries) are left out.
ModelRecordRef PickModelEdge(const Model3D& model, const GLViewTransform& snapshot, double x,
                             double y, ModelEditMode mode);
