#pragma once
// A unit cube in a document, and parts of its faces laid out by hand, for tests
// of the operations on a development.
//
// Vertex i of the cube lies at (i & 1, i >> 1 & 1, i >> 2). Faces, in order:
//   0 {0,2,3,1} z = 0    1 {4,5,7,6} z = 1    2 {0,1,5,4} y = 0
//   3 {2,6,7,3} y = 1    4 {0,4,6,2} x = 0    5 {1,3,7,5} x = 1
// Faces 0 and 2 share the side from vertex 0 to vertex 1.
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"

namespace testdev {

// A 2D place (millimetres, relative to the part) for a 3D vertex.
using Place = std::function<void(const ModelVertex&, double& x, double& y)>;

// Face 0 flat as it lies, 10 mm per unit: (x, y).
inline void PlaceBottom(const ModelVertex& v, double& x, double& y) {
    x = v.pos[0] * 10;
    y = v.pos[1] * 10;
}
// Face 2 turned down about the shared side: (x, -z), so that it meets face 0
// along that side.
inline void PlaceFront(const ModelVertex& v, double& x, double& y) {
    x = v.pos[0] * 10;
    y = -v.pos[2] * 10;
}
// Any face, by dropping the coordinate along its normal.
inline void PlaceAny(const ModelVertex& v, const ModelFace& f, double& x, double& y) {
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(f.normal[i]) > std::abs(f.normal[axis])) axis = i;
    const int a = axis == 0 ? 1 : 0;
    const int b = axis == 2 ? 1 : 2;
    x = v.pos[a] * 10;
    y = v.pos[b] * 10;
}

// Appends the raw faces and vertices of a unit cube moved by dx along x;
// PMdoc::CleanUpModel builds the rest.
inline ModelObject* AddCubeObject(Model3D& model, double dx = 0) {
    ModelObject* cube = model.AddObject();
    ModelVertex* v[8];
    for (int i = 0; i < 8; ++i) v[i] = cube->AddVertex((i & 1) + dx, i >> 1 & 1, i >> 2);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        ModelFace* f = cube->AddFace();
        for (int i : q) f->AddCorner(v[i]);
    }
    return cube;
}

// Corner links, normals, edges and vertex corner lists of one object, for an
// object added to a model that must keep the records it has.
inline void BuildTopology(ModelObject& obj) {
    for (auto& f : obj.faces) {
        f->LinkCorners();
        f->ComputeNormal();
    }
    obj.BuildEdges();
    for (auto& e : obj.edges) e->ComputeGeometry();
    obj.RebuildVertexCornerLists();
}

// A cleaned unit cube as the document's new model (edges, twins, normals and
// vertex corner lists built).
inline ModelObject* AddCube(PMdoc& doc) {
    ModelObject* cube = AddCubeObject(doc.NewModel());
    doc.CleanUpModel(false);
    doc.PrepareModel();
    return cube;
}

// Appends to `fig` a part of the given faces, placed at (x, y); each corner's
// 2D position comes from `place` (PlaceAny when empty).
inline TKpart* AddPart(DevFigure& fig, std::initializer_list<ModelFace*> faces, double x, double y,
                       const Place& place = {}) {
    ModelObject* obj = faces.size() ? (*faces.begin())->object : nullptr;
    fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
    TKpart* part = fig.parts.back().get();
    part->bounds.x = x;
    part->bounds.y = y;
    for (ModelFace* f : faces) {
        part->faces.push_back(f);
        f->part = part;
        for (auto& c : f->corners) {
            if (place)
                place(*c->vertex, c->pos2d[0], c->pos2d[1]);
            else
                PlaceAny(*c->vertex, *f, c->pos2d[0], c->pos2d[1]);
        }
    }
    return part;
}

// Joins two corners on one edge inside their part (before the outline records
// are made).
inline void JoinInPart(ModelHalfEdge* c) {
    c->joinedTwin = c->twin;
    c->twin->joinedTwin = c;
}

// Makes the records, the bounds and installs `fig` as the document's
// development (the selection follows the selected flags).
inline void Install(PMdoc& doc, std::unique_ptr<DevFigure> fig) {
    fig->owner = &doc;
    fig->CreateOutlineRecords();
    for (auto& p : fig->parts) p->RecalcBounds();
    doc.SetDevelopment(std::move(fig));
}

// The corner of face `f` whose twin lies in face `g`; null when none.
inline ModelHalfEdge* SharedCorner(ModelFace* f, ModelFace* g) {
    for (auto& c : f->corners)
        if (c->twin && c->twin->face == g) return c.get();
    return nullptr;
}

}  // namespace testdev
