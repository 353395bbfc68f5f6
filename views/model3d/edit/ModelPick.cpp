/*
 * Converts model records to ids and back, and searches the visible objects for what lies under a
 * window point. An id is an object's serial plus an index into one of its lists, so it can outlive
 * the record without dangling; once stale it resolves to null or to whatever now has that index.
 * Each search projects its candidates through a copy of the view snapshot and replaces the best on
 * a strictly smaller depth, so the first found wins a tie and a miss returns the default id. For
 * edges, EdgeFitsShapeOperation narrows the candidates and SegmentNear measures them.
 */
#include "views/model3d/edit/ModelPick.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/base/Geometry.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "views/gl/ViewTransform.h"

namespace {

// A linear search that gives the empty id when the record is not in the list. The picks below
// avoid its cost by building their ids from the loop index.
template <class T>
ModelRecordRef RefIn(const ModelObject* obj, const RecordList<T>& list, const T* rec) {
    if (!obj || !rec) return {};
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == rec) return {obj->serial, static_cast<uint32_t>(i)};
    return {};
}

// Serial 0 names no object and is refused before the search.
const ModelObject* ObjectOf(const Model3D* model, uint64_t serial) {
    if (!model || serial == 0) return nullptr;
    for (const auto& obj : model->objects)
        if (obj->serial == serial) return obj.get();
    return nullptr;
}

// The range check turns an index left over from a longer list into null.
template <class T>
const T* At(const RecordList<T>& list, uint32_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

// The object that owns the vertex or edge: the face of its first corner.
const ModelObject* OwnerOf(const ModelHalfEdge* c) {
    return c && c->face ? c->face->object : nullptr;
}

}  // namespace

ModelRecordRef RefOf(const ModelFace* f) {
    if (!f || !f->object) return {};
    return RefIn(f->object, f->object->faces, f);
}

// The owner is found through side a, so an edge without that side gets the empty id even if it
// sits in an object's list.
ModelRecordRef RefOf(const ModelEdge* e) {
    if (!e) return {};
    const ModelObject* obj = OwnerOf(e->a);
    return obj ? RefIn(obj, obj->edges, e) : ModelRecordRef{};
}

// A vertex without corners gets no id here, although PickModelVertex can return one for it, since
// that walks the object's own list.
ModelRecordRef RefOf(const ModelVertex* v) {
    if (!v || v->corners.empty()) return {};
    const ModelObject* obj = OwnerOf(v->corners[0]);
    return obj ? RefIn(obj, obj->vertices, v) : ModelRecordRef{};
}

// A corner is named in two steps, its face's id and its place among that face's corners, and
// ResolveCorner undoes them in the same order.
ModelCornerRef RefOf(const ModelHalfEdge* c) {
    if (!c || !c->face) return {};
    const auto& corners = c->face->corners;
    for (size_t i = 0; i < corners.size(); ++i)
        if (corners[i].get() == c) return {RefOf(c->face), static_cast<uint32_t>(i)};
    return {};
}

const ModelFace* ResolveFace(const Model3D* model, const ModelRecordRef& r) {
    const ModelObject* obj = ObjectOf(model, r.objectSerial);
    return obj ? At(obj->faces, r.index) : nullptr;
}

const ModelEdge* ResolveEdge(const Model3D* model, const ModelRecordRef& r) {
    const ModelObject* obj = ObjectOf(model, r.objectSerial);
    return obj ? At(obj->edges, r.index) : nullptr;
}

const ModelVertex* ResolveVertex(const Model3D* model, const ModelRecordRef& r) {
    const ModelObject* obj = ObjectOf(model, r.objectSerial);
    return obj ? At(obj->vertices, r.index) : nullptr;
}

const ModelHalfEdge* ResolveCorner(const Model3D* model, const ModelCornerRef& r) {
    const ModelFace* f = ResolveFace(model, r.face);
    return f && r.corner < f->corners.size() ? f->corners[r.corner].get() : nullptr;
}

// The pointers hold just until the model's records next change, so they are for immediate use; the
// ids in the state are what may be kept.
ModelPicks ResolvePicks(const Model3D* model, const ModelPickState& s) {
    ModelPicks p;
    p.hoveredFace = ResolveFace(model, s.hoveredFace);
    p.hoveredEdge = ResolveEdge(model, s.hoveredEdge);
    p.hoveredCorner = ResolveCorner(model, s.hoveredCorner);
    p.firstVertex = ResolveVertex(model, s.firstVertex);
    p.hoveredVertex = ResolveVertex(model, s.hoveredVertex);
    return p;
}

ModelRecordRef PickModelVertex(const Model3D& model, const GLViewTransform& snapshot, double x,
                               double y) {
    GLViewTransform t = snapshot;
    ModelRecordRef best;
    double bestDepth = std::numeric_limits<double>::infinity();
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (size_t i = 0; i < obj->vertices.size(); ++i) {
            const double* p = obj->vertices[i]->pos;
            ProjectedPoint q;
            if (!t.ProjectPoint(q, p[0], p[1], p[2])) continue;
            const double dx = q.x - x, dy = q.y - y;
            // The radius itself is out of reach here, unlike that of the gizmo handles. Comparing
            // squares saves the root, and the negated form refuses NaN.
            if (!(dx * dx + dy * dy < kVertexPickRadius * kVertexPickRadius)) continue;
            if (q.depth < bestDepth) bestDepth = q.depth, best = {obj->serial, uint32_t(i)};
        }
    }
    return best;
}

ModelRecordRef PickModelFace(const Model3D& model, const GLViewTransform& snapshot, double x,
                             double y, bool quadsOnly, bool displayPositions) {
    GLViewTransform t = snapshot;
    ModelRecordRef best;
    double bestDepth = std::numeric_limits<double>::infinity();
    std::vector<CornerTriangle> tris;
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (size_t i = 0; i < obj->faces.size(); ++i) {
            const auto& cs = obj->faces[i]->corners;
            // Fewer than three corners must be skipped before the resize below: the size is
            // unsigned, so 1 - 2 would wrap to a huge count.
            if (cs.size() < 3 || (quadsOnly && cs.size() != 4)) continue;
            // A face of n corners is drawn as n - 2 triangles, so a pentagon needs 3. The buffer
            // must have its size before the call fills it, and is reused from face to face.
            tris.resize(cs.size() - 2);
            FaceTrianglesToDraw(*obj->faces[i], tris.data());
            for (const CornerTriangle& tri : tris) {
                double depth = 0;
                auto at = [&](uint32_t k) -> const double* {
                    return displayPositions ? cs[k]->extra : cs[k]->vertex->pos;
                };
                if (!t.HitTriangle(x, y, at(tri[0]), at(tri[1]), at(tri[2]), &depth)) continue;
                if (depth < bestDepth) bestDepth = depth, best = {obj->serial, uint32_t(i)};
                // The first triangle hit stands for the face, whether or not it was nearer than
                // the best so far; the later ones are not tested.
                break;
            }
        }
    }
    return best;
}

ModelCornerRef PickModelCorner(const Model3D& model, const GLViewTransform& snapshot, double x,
                               double y, bool displayPositions) {
    GLViewTransform t = snapshot;
    ModelCornerRef best;
    double bestDepth = std::numeric_limits<double>::infinity();
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (size_t i = 0; i < obj->faces.size(); ++i) {
            const auto& cs = obj->faces[i]->corners;
            // Corners that share a vertex are separate candidates. On vertex positions they tie in
            // depth and the first face in the list wins; on display positions they can lie apart
            // and be told from each other.
            for (size_t k = 0; k < cs.size(); ++k) {
                const double* p = displayPositions ? cs[k]->extra : cs[k]->vertex->pos;
                ProjectedPoint q;
                if (!t.ProjectPoint(q, p[0], p[1], p[2])) continue;
                const double dx = q.x - x, dy = q.y - y;
                if (!(dx * dx + dy * dy < kVertexPickRadius * kVertexPickRadius)) continue;
                if (q.depth < bestDepth)
                    bestDepth = q.depth, best = {{obj->serial, uint32_t(i)}, uint32_t(k)};
            }
        }
    }
    return best;
}

namespace {

// False for a missing side, so FlipEdge below also demands that the edge has two.
bool IsTriangle(const ModelHalfEdge* c) {
    return c && c->face && c->face->corners.size() == 3;
}

// Three corners, each with a twin: a vertex inside the surface where only
// three edges meet.
bool ThreeInnerCorners(const ModelVertex* v) {
    if (!v || v->corners.size() != 3) return false;
    for (const ModelHalfEdge* c : v->corners)
        if (!c->twin) return false;
    return true;
}

bool OnBoundary(const ModelHalfEdge* c) {
    return c && c->edge && !c->edge->b;
}

}  // namespace

bool EdgeFitsShapeOperation(const ModelEdge& e, ShapeOperation shape) {
    switch (shape) {
        case ShapeOperation::FlipEdge:
            // A flip takes the edge away from both of its ends. An inner vertex where three edges
            // meet would be left with two, so such an edge is refused.
            return IsTriangle(e.a) && IsTriangle(e.b) && !ThreeInnerCorners(e.v1) &&
                   !ThreeInnerCorners(e.v2);
        case ShapeOperation::CollapseEdge:
            for (const ModelHalfEdge* side : {e.a, e.b}) {
                if (!side) continue;
                // In a triangle the previous corner is the one opposite the edge. Collapsing the
                // edge removes the triangle and with it one corner of that vertex, so 3 would
                // become 2.
                if (IsTriangle(side) && side->prev && side->prev->vertex &&
                    side->prev->vertex->corners.size() == 3)
                    return false;
            }
            // Refuses a boundary edge whose two neighbours in the face are boundary edges too,
            // such as any edge of a lone triangle.
            if (!e.b && e.a && OnBoundary(e.a->next) && OnBoundary(e.a->prev)) return false;
            return true;
        default:
            return true;
    }
}

bool SegmentNear(GLViewTransform& t, const double* p, const double* q, double x, double y,
                 double& depth) {
    ProjectedPoint a, b;
    // Both ends must project, so an edge with one end that cannot is passed over even where the
    // rest is in view. On false, depth is not written.
    if (!t.ProjectPoint(a, p[0], p[1], p[2]) || !t.ProjectPoint(b, q[0], q[1], q[2])) return false;
    double s = 0;
    const double d = DistancePointToSegment2D(a.x, a.y, b.x, b.y, x, y, s);
    if (!(d < kEdgePickRadius)) return false;
    // Past an end the nearest point is the end itself.
    s = std::clamp(s, 0.0, 1.0);
    // With depths 0.2 at a and 0.6 at b, s = 0.25 gives 0.15 + 0.15 = 0.3. An s outside 0 to 1
    // would give a depth beyond both ends and upset the comparison with other edges.
    depth = s * b.depth + (1 - s) * a.depth;
    return true;
}

ModelRecordRef PickModelEdge(const Model3D& model, const GLViewTransform& snapshot, double x,
                             double y, ModelEditMode mode, ShapeOperation shape) {
    GLViewTransform t = snapshot;
    // SplitSmooth is not among these, so that mode can also pick an edge with one side.
    const bool needsTwoSides =
        mode == ModelEditMode::CutEdges || mode == ModelEditMode::AvoidCutEdges;
    const bool shapeFilter = mode == ModelEditMode::ShapeOps;
    ModelRecordRef best;
    double bestDepth = std::numeric_limits<double>::infinity();
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (size_t i = 0; i < obj->edges.size(); ++i) {
            const ModelEdge& e = *obj->edges[i];
            if (!e.v1 || !e.v2 || (needsTwoSides && !e.b)) continue;
            // An edge that does not fit is skipped rather than blocking the pointer, so a fitting
            // one behind it can still be picked.
            if (shapeFilter && !EdgeFitsShapeOperation(e, shape)) continue;
            double depth = 0;
            if (!SegmentNear(t, e.v1->pos, e.v2->pos, x, y, depth)) continue;
            if (depth < bestDepth) bestDepth = depth, best = {obj->serial, uint32_t(i)};
        }
    }
    return best;
}
