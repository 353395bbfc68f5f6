/*
 * Turns pointer events over the 3D view into picks and model edits. A press notes where it began
 * and, when a vertex may be moved, the gizmo handle under it; drags then move the vertex, and the
 * release closes that edit and, within the click distance, also acts as a click. The events share
 * picks_, whose ids are resolved against the model at each use. Edge and face clicks act on what
 * the last Hover left there, while vertex clicks search afresh. With a development, hovers and
 * clicks outside the rotation-centre mode go to DevHover and DevClick.
 */
#include "views/model3d/edit/ModelEditHost.h"

#include <cmath>

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/edit/MeshEdit.h"
#include "core/model/Model.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"
#include "views/gl/ViewTransform.h"
#include "views/model3d/edit/ModelDevEdit.h"

namespace {

constexpr int kStrSameObject = 153;  // "同じオブジェクトに含まれる2点を選択してください"

// Hover, the click and the double click all ask this, so a mode listed here gets edge marking in
// all three.
bool EdgeMode(ModelEditMode m) {
    return m == ModelEditMode::CutEdges || m == ModelEditMode::AvoidCutEdges ||
           m == ModelEditMode::SplitSmooth;
}

// True implies that doc and doc->model are non-null, which the callers rely on when they
// dereference them. A development rules the drag out even with the right mode and shape.
bool MovingVertex(const PMdoc* doc, const ModelEditState& s) {
    return doc && doc->model && !doc->development && s.mode == ModelEditMode::ShapeOps &&
           s.shape == ShapeOperation::MoveVertex;
}

// The object of a vertex: that of its first corner's face. A vertex without
// corners has none, and so shares an object with no other vertex.
const ModelObject* ObjectOfVertex(const ModelVertex* v) {
    if (!v || v->corners.empty() || !v->corners[0]->face) return nullptr;
    return v->corners[0]->face->object;
}

// The host holds picks as ids of the live model; an edit reaches the record
// through the document it was handed.
template <class T>
T* Mutable(const T* rec) {
    // Null stays null, which the shape operations need: they pass a face or an edge and leave the
    // other null.
    return const_cast<T*>(rec);
}

platform::Messages& MessagesOf(const ModelEditPorts& ports) {
    return ports.messages ? *ports.messages : platform::messages();
}

}  // namespace

GizmoAxisPick PickGizmoAxis(const GLViewTransform& snapshot, const double vertex[3],
                            double modelSize, double angleYDegrees, double x, double y) {
    GizmoAxisPick g;
    GLViewTransform t = snapshot;
    const double L = modelSize / 3, th = angleYDegrees * kPi / 180.0;
    ProjectedPoint pv, pl;
    // The second point lies L away from the vertex in the x-z plane, turned by the camera angle.
    // Its pixel distance gives the scale at the vertex's own depth.
    if (!t.ProjectPoint(pv, vertex[0], vertex[1], vertex[2]) ||
        !t.ProjectPoint(pl, vertex[0] + L * std::cos(th), vertex[1], vertex[2] + L * std::sin(th)))
        return g;
    const double D = std::hypot(pv.x - pl.x, pv.y - pl.y);
    // Written as a negation so that NaN is refused along with zero, which the next line would
    // divide by.
    if (!(D > 0)) return g;
    // With modelSize 30, L is 10; if that spans 100 pixels, a is 20 * (-20 / 100) = -4. The arms
    // are then (-4, 0, 0), (0, 4, 0) and (0, 0, -4), each 4 model units long, and 4 units are 40
    // pixels at that scale.
    const double a = 20 * (-2 * L / D);
    const double arms[3][3] = {{a, 0, 0}, {0, -a, 0}, {0, 0, a}};
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        ProjectedPoint pe;
        if (!t.ProjectPoint(pe, vertex[0] + arms[i][0], vertex[1] + arms[i][1],
                            vertex[2] + arms[i][2]))
            continue;
        const double sx = pe.x - pv.x, sy = pe.y - pv.y;
        if (!(std::hypot(sx, sy) >= 1.0)) continue;  // points at the viewer
        const double d = std::hypot(pe.x - x, pe.y - y);
        // The first handle in reach is taken whatever its distance, since best means nothing while
        // axis is 0; a later one must be strictly nearer. Distances of 6, 4 and 4 for x, y and z
        // therefore give y.
        if (!(d <= kGizmoPickRadius) || (g.axis != 0 && !(d < best))) continue;
        best = d;
        g.axis = i + 1;
        g.screen[0] = sx, g.screen[1] = sy;
        for (int k = 0; k < 3; ++k) g.model[k] = arms[i][k];
    }
    return g;
}

void ModelEditHost::ClearHover() {
    picks_.hoveredFace = picks_.hoveredEdge = picks_.hoveredVertex = {};
    picks_.hoveredCorner = {};
}

bool ModelEditHost::Hover(const PMdoc* doc, const GLViewTransform& snapshot,
                          const ModelEditState& s, const ModelPointer& p) {
    if (!doc || !doc->model) return false;
    const Model3D& m = *doc->model;
    // Copied before anything is cleared, so that clearing a pick and finding the same record again
    // counts as no change and asks for no redraw.
    const ModelPickState before = picks_;
    if (doc->development && s.mode != ModelEditMode::RotationCentre)
        return DevHover(*doc, snapshot, s, picks_, p);
    // Only what the current mode shows stays hovered (a mode may have
    // changed without a hint).
    ClearHover();
    // With a development this point is reached in the rotation-centre mode alone. The corner's
    // display position is used because one vertex may be drawn in several places.
    if (doc->development) {
        picks_.hoveredCorner = PickModelCorner(m, snapshot, p.x, p.y, true);
    } else if (EdgeMode(s.mode)) {
        if (s.edgeSelectionMethod == 0)
            picks_.hoveredEdge = PickModelEdge(m, snapshot, p.x, p.y, s.mode);
        else
            picks_.hoveredVertex = PickModelVertex(m, snapshot, p.x, p.y);
    } else if (s.mode == ModelEditMode::ShapeOps) {
        switch (s.shape) {
            case ShapeOperation::MoveVertex:
                picks_.hoveredVertex = PickModelVertex(m, snapshot, p.x, p.y);
                break;
            case ShapeOperation::SplitQuad:
                picks_.hoveredFace = PickModelFace(m, snapshot, p.x, p.y, true);
                break;
            // The shape goes along so that an edge the operation does not fit is never hovered.
            // The click takes the hovered edge without testing it again, so this filter protects
            // the operation too.
            default:
                picks_.hoveredEdge = PickModelEdge(m, snapshot, p.x, p.y, s.mode, s.shape);
                break;
        }
    } else if (s.mode == ModelEditMode::RotationCentre) {
        picks_.hoveredVertex = PickModelVertex(m, snapshot, p.x, p.y);
    }
    return !(picks_ == before);
}

void ModelEditHost::LeftPress(const PMdoc* doc, const GLViewTransform& snapshot,
                              const ModelEditState& s, const ModelPointer& p,
                              double cameraAngleY) {
    leftDown_ = true;
    downX_ = lastX_ = p.x;
    downY_ = lastY_ = p.y;
    // Cleared on every press: a press that misses the handles, or falls in another mode, must
    // leave LeftDrag nothing to move.
    picks_.gizmoAxis = 0;
    if (!MovingVertex(doc, s)) return;
    const ModelVertex* v = ResolveVertex(doc->model.get(), picks_.firstVertex);
    if (!v) return;
    picks_.hoveredVertex = {};
    // The handle's screen and model vectors are stored as they are at the press, and LeftDrag uses
    // the same pair for the whole drag.
    const GizmoAxisPick g = PickGizmoAxis(snapshot, v->pos, doc->model->size, cameraAngleY, p.x, p.y);
    picks_.gizmoAxis = g.axis;
    for (int k = 0; k < 2; ++k) picks_.gizmoScreen[k] = g.screen[k];
    for (int k = 0; k < 3; ++k) picks_.gizmoModel[k] = g.model[k];
}

bool ModelEditHost::LeftDrag(PMdoc* doc, const ModelEditState& s, const ModelPointer& p) {
    if (!leftDown_) return false;
    const double dx = p.x - lastX_, dy = p.y - lastY_;
    // Advanced before the checks below, so each call measures its own step and movement made while
    // nothing could be dragged does not pile up into a jump.
    lastX_ = p.x, lastY_ = p.y;
    if (!MovingVertex(doc, s) || picks_.gizmoAxis == 0) return false;
    ModelVertex* v = Mutable(ResolveVertex(doc->model.get(), picks_.firstVertex));
    if (!v) return false;
    // The projection follows the pointer along the axis: the pointer's
    // movement along the axis's screen vector A, in units of |A|, times the
    // handle's model vector.
    const double len = std::hypot(picks_.gizmoScreen[0], picks_.gizmoScreen[1]);
    if (!(len >= 1.0)) return false;
    // With a screen vector of (40, 0) and a model vector of (-4, 0, 0), a step of (10, 5) gives k
    // = 400 / 1600 = 0.25 and moves the vertex by -1 in x. The part of the step across the axis,
    // here the 5, has no effect.
    const double k = (dx * picks_.gizmoScreen[0] + dy * picks_.gizmoScreen[1]) / (len * len);
    // Worked out aside first, so that one non-finite coordinate leaves the whole vertex where it
    // was.
    double moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = v->pos[i] + picks_.gizmoModel[i] * k;
        if (!std::isfinite(moved[i])) return false;
    }
    for (int i = 0; i < 3; ++i) v->pos[i] = moved[i];
    // Normals first: an edge's fold angle reads both of its faces.
    for (ModelHalfEdge* c : v->corners)
        if (c->face) c->face->ComputeNormal();
    // A corner's own edge runs to the next corner and its predecessor's edge runs into this one,
    // so the two calls cover both edges of the face that meet at the vertex. At an open boundary
    // one edge starts at no corner of this vertex and is reached through prev alone.
    for (ModelHalfEdge* c : v->corners) {
        if (c->edge) c->edge->ComputeGeometry();
        if (c->prev && c->prev->edge) c->prev->edge->ComputeGeometry();
    }
    // Tells LeftRelease that there is an edit to close. Corner shades and the undo entry wait
    // until then, so a drag of many steps makes one entry.
    picks_.vertexDragged = true;
    return true;
}

ModelEditResult ModelEditHost::LeftRelease(PMdoc* doc, const GLViewTransform& snapshot,
                                           const ModelEditState& s, const ModelEditPorts& ports,
                                           const ModelPointer& p) {
    ModelEditResult r;
    // A release whose press was not taken does nothing; DoubleClick clears the flag to get exactly
    // this.
    const bool wasDown = leftDown_;
    leftDown_ = false;
    if (!doc || !doc->model || !wasDown) return r;
    // A moved vertex ends its edit even when the pointer came back within
    // a click's reach: the model changed and must be undoable.
    if (MovingVertex(doc, s) && picks_.vertexDragged) {
        doc->model->ComputeCornerShades();
        doc->PushUndoModel();
        picks_.vertexDragged = false;
        r.modified = r.redraw = true;
    }
    const double dx = p.x - downX_, dy = p.y - downY_;
    // A movement of (3, 0) gives 9 and is still a click; (2, 3) gives 13 and is not.
    if (dx * dx + dy * dy > kClickSlop2) return r;
    // Tested before the development branch, because this mode is handled here whether or not the
    // model is unfolded.
    if (s.mode == ModelEditMode::RotationCentre) return PickRotationCentre(*doc, snapshot, p);
    if (doc->development) {
        r.redraw = DevClick(*doc, snapshot, s, picks_, ports, p);
        return r;
    }
    const ModelEditResult click = ClickWithoutDevelopment(*doc, snapshot, s, ports, p);
    // Combined rather than assigned: a vertex drag that ended near its start has already set both
    // flags, and a click that changes nothing must not clear them.
    r.redraw |= click.redraw;
    r.modified |= click.modified;
    return r;
}

ModelEditResult ModelEditHost::PickRotationCentre(const PMdoc& doc,
                                                  const GLViewTransform& snapshot,
                                                  const ModelPointer& p) {
    ModelEditResult r;
    const Model3D* m = doc.model.get();
    const double* at = nullptr;
    if (doc.development) {
        if (const ModelHalfEdge* c =
                ResolveCorner(m, PickModelCorner(*m, snapshot, p.x, p.y, true)))
            at = c->extra;
    } else if (const ModelVertex* v = ResolveVertex(m, PickModelVertex(*m, snapshot, p.x, p.y))) {
        at = v->pos;
    }
    // A miss leaves centrePicked false, yet the mode ends all the same, as the lines below run
    // either way.
    if (at) {
        r.centrePicked = true;
        for (int k = 0; k < 3; ++k) r.centre[k] = at[k];
    }
    Reset();
    r.leaveRotationCentre = r.redraw = true;
    return r;
}

ModelEditResult ModelEditHost::ClickWithoutDevelopment(PMdoc& doc, const GLViewTransform& snapshot,
                                                       const ModelEditState& s,
                                                       const ModelEditPorts& ports,
                                                       const ModelPointer& p) {
    ModelEditResult r;
    Model3D& m = *doc.model;
    if (s.mode == ModelEditMode::ShapeOps) {
        r.redraw = true;
        if (s.shape == ShapeOperation::MoveVertex) {
            const ModelRecordRef v = PickModelVertex(m, snapshot, p.x, p.y);
            // A click on empty space yields the empty id and so drops the first vertex; clicking
            // the vertex already held needs no redraw.
            r.redraw = !(v == picks_.firstVertex);
            picks_.firstVertex = v;
            return r;
        }
        const ModelFace* face = nullptr;
        const ModelEdge* edge = nullptr;
        if (s.shape == ShapeOperation::SplitQuad) {
            face = ResolveFace(&m, picks_.hoveredFace);
            picks_.hoveredFace = {};
            if (!face) return r;
        } else {
            // The hovered id is used up by the click. Another click finds no edge until a hover
            // sets one again, so it cannot act on an index the operation has shifted.
            edge = ResolveEdge(&m, picks_.hoveredEdge);
            picks_.hoveredEdge = {};
            if (!edge) return r;
        }
        // Shades and the model undo entry come with the operation.
        if (RunShapeOperation(doc, ToIndex(s.shape), Mutable(face), Mutable(edge))) {
            // The records the other ids named may be gone or renumbered.
            Reset();
            r.modified = true;
        }
        return r;
    }
    if (!EdgeMode(s.mode)) return r;  // view only: a click does nothing
    if (s.edgeSelectionMethod == 0) {
        const ModelEdge* edge = ResolveEdge(&m, picks_.hoveredEdge);
        picks_.hoveredEdge = {};
        if (!edge) return r;
        ToggleEdgeMarkByClick(doc, Mutable(edge), s.mode, s.symmetric);  // pushes the undo entry
        if (ports.playPickSound) ports.playPickSound();
        r.modified = r.redraw = true;
        return r;
    }
    // The shortest path between two clicked vertices.
    const ModelRecordRef picked = PickModelVertex(m, snapshot, p.x, p.y);
    const ModelVertex* second = ResolveVertex(&m, picked);
    // A click beside every vertex keeps the first one, so the path can still be completed.
    if (!second) return r;
    const ModelVertex* first = ResolveVertex(&m, picks_.firstVertex);
    // An id that no longer resolves counts as no first vertex, and the click starts a new path.
    if (!first) {
        picks_.firstVertex = picked;
        picks_.hoveredVertex = {};
        return r;
    }
    const ModelObject* o1 = ObjectOfVertex(first);
    // The null test matters: two vertices without an object would both give null and compare as
    // equal. After the message the first vertex stays, so another second one can be tried.
    if (!o1 || o1 != ObjectOfVertex(second)) {
        MessagesOf(ports).Show(platform::LoadStr(kStrSameObject));
        return r;
    }
    r.redraw = true;
    // The same vertex twice, or a search that returns false, pushes no undo entry, but the first
    // vertex is still dropped below.
    if (first != second &&
        FindShortestEdgePath(m, Mutable(first), Mutable(second), s.mode)) {
        doc.PushUndoModel();
        r.modified = true;
    }
    picks_.firstVertex = {};
    picks_.hoveredVertex = {};
    return r;
}

ModelEditResult ModelEditHost::DoubleClick(PMdoc* doc, const GLViewTransform& snapshot,
                                           const ModelEditState& s, const ModelEditPorts& ports,
                                           const ModelPointer& p) {
    ModelEditResult r;
    // The second press of a double click is not a press: its release is no
    // click.
    leftDown_ = false;
    if (!doc || !doc->model) return r;
    if (doc->development) {
        r.redraw = DevDoubleClick(*doc, snapshot, s, picks_, ports, p);
        return r;
    }
    // Only the edge modes have a mark to carry along the loop.
    if (s.edgeSelectionMethod != 0 || !EdgeMode(s.mode)) return r;
    // Picked afresh, since a click in these modes clears the hovered edge and the first click of
    // the pair may have done so.
    ModelEdge* edge =
        Mutable(ResolveEdge(doc->model.get(), PickModelEdge(*doc->model, snapshot, p.x, p.y, s.mode)));
    if (!edge) return r;
    PropagateAlongEdgeLoop(edge, s.mode);
    doc->PushUndoModel();
    picks_.hoveredEdge = {};
    if (ports.updateAllViews) ports.updateAllViews(kHintRedraw);
    r.modified = r.redraw = true;
    return r;
}

// The bound is strict here: (2, 2) gives 8 and is a click, (3, 0) gives 9 and is not, whereas
// LeftRelease still accepts 9.
bool ModelEditHost::RightRelease(const ModelEditState& s, int dx, int dy) {
    if (s.edgeSelectionMethod != 1 || picks_.firstVertex.empty() || dx * dx + dy * dy >= 9)
        return false;
    picks_.firstVertex = {};
    return true;
}

bool ModelEditHost::EscapeReleased() {
    picks_.firstVertex = {};
    return true;
}

bool ModelEditHost::FollowState(const ModelEditState& s) {
    const bool changed = s.mode != seen_.mode || s.shape != seen_.shape ||
                         s.devTool != seen_.devTool ||
                         s.edgeSelectionMethod != seen_.edgeSelectionMethod;
    // Stored even when nothing below counts as a change. A switch of symmetric or
    // partsSeparateIndex alone leaves the hovered picks, and the first vertex survives any change
    // seen here.
    seen_ = s;
    if (!changed) return false;
    // What the old tool or mode showed under the pointer is not the new
    // one's; the next move picks afresh.
    ClearHover();
    return true;
}

// Ids hold an index into an object's list, so once the records are replaced an old id could
// resolve to a different record instead of to null. Hence the full Reset, which also drops the
// first vertex and the gizmo state.
bool ModelEditHost::OnHint(int hint) {
    switch (hint) {
        case kHintUnfolded:
        case kHintUndoRedo:
        case kHintObjectDeleted:
        case kHintEditModeChanged:
        case kHintFileLoaded:
            Reset();
            return true;
        default:
            return false;
    }
}
