#include "io/WorkFileEdges.h"

#include "core/model/Model.h"

namespace {

thread_local uint64_t cornersLookedAt = 0;

ModelHalfEdge* FindSideCorner(ModelFace& face, const ModelVertex* from, const ModelVertex* to) {
    uint64_t looked = 0;
    for (auto& c : face.corners) {
        ++looked;
        if (c->vertex == from && c->next && c->next->vertex == to && !c->edge) {
            io::CountCornersLookedAt(looked);
            return c.get();
        }
    }
    io::CountCornersLookedAt(looked);
    return nullptr;
}

}  // namespace

namespace io {

uint64_t CornersLookedAt() {
    return cornersLookedAt;
}

void CountCornersLookedAt(uint64_t n) {
    cornersLookedAt += n;
}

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
