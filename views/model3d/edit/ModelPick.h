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
    // The shape gizmo's axis under the press (0 none, 1 x, 2 y, 3 z), the
    // screen vector from the vertex to the axis handle and the handle's model
    // vector; the vertex moves along it while the button is held.
    int gizmoAxis = 0;
    double gizmoScreen[2] = {};
    double gizmoModel[3] = {};
    bool vertexDragged = false;  // a drag moved the first vertex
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
// The face one of whose triangles as drawn (FaceTrianglesToDraw) holds the point
// (quadsOnly: faces of exactly four corners only); its depth is that
// triangle's mean depth. displayPositions: the corners' display positions
// (the model as the development shows it) in place of the vertices'.
ModelRecordRef PickModelFace(const Model3D& model, const GLViewTransform& snapshot, double x,
                             double y, bool quadsOnly, bool displayPositions = false);
// The corner whose position lies within kVertexPickRadius: its display
// position (extra[0..2]) when the model is unfolded, else its vertex's.
ModelCornerRef PickModelCorner(const Model3D& model, const GLViewTransform& snapshot, double x,
                               double y, bool displayPositions);
// Whether the projected segment p-q passes within kEdgePickRadius of the
// window point; depth is then interpolated at the nearest point (an end's own
// past that end). False too when an end has no place in the window.
bool SegmentNear(GLViewTransform& snapshot, const double* p, const double* q, double x, double y,
                 double& depth);
// The edge whose projected segment passes within kEdgePickRadius; its depth
// is interpolated along the segment. In the cut and avoid-cut modes edges
// with one side (boundaries) are left out; in the shape mode the flip and
// collapse operations offer only the edges they can change without leaving
// a vertex of two corners (EdgeFitsShapeOperation).
ModelRecordRef PickModelEdge(const Model3D& model, const GLViewTransform& snapshot, double x,
                             double y, ModelEditMode mode,
                             ShapeOperation shape = ShapeOperation::MoveVertex);
// Whether the shape operation may be offered on the edge: a flip needs two
// triangles and no end vertex of three corners, all inside the surface; a
// collapse needs no triangle on either side whose third vertex has three
// corners, and no boundary edge between two other boundary edges. Other
// operations take every edge.
bool EdgeFitsShapeOperation(const ModelEdge& e, ShapeOperation shape);
