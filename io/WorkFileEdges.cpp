#include "io/WorkFileEdges.h"

#include "core/model/Model.h"

namespace {

ModelHalfEdge* FindSideCorner(ModelFace& face, const ModelVertex* from, const ModelVertex* to) {
    for (auto& c : face.corners)
        if (c->vertex == from && c->next && c->next->vertex == to && !c->edge) return c.get();
    return nullptr;
}

}  // namespace

namespace io {

ModelEdge* AddWorkFileEdge(ModelObject& obj, ModelFace* faceA, ModelFace* faceB, ModelVertex* v1,
                           ModelVertex* v2, bool joined) {
    // Every edge of the program has its first corner.
    if (!faceA) return nullptr;
    ModelHalfEdge* a = FindSideCorner(*faceA, v1, v2);
    if (!a) return nullptr;
    ModelHalfEdge* b = nullptr;
    if (faceB) {
        b = FindSideCorner(*faceB, v2, v1);
        if (!b || b == a) return nullptr;
    }
    auto* e = new ModelEdge(a, b, v1, v2);
    obj.edges.emplace_back(e);
    a->edge = e;
    if (b) {
        b->edge = e;
        a->twin = b;
        b->twin = a;
        if (joined) {
            a->joinedTwin = b;
            b->joinedTwin = a;
        }
    }
    return e;
}

bool EveryCornerHasEdge(const ModelObject& obj) {
    for (const auto& f : obj.faces)
        for (const auto& c : f->corners)
            if (!c->edge) return false;
    return true;
}

}  // namespace io
