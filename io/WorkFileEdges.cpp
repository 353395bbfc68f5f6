/*
 * Turns the edge records of a work file into linked edges. AddWorkFileEdge looks up one or two
 * corners through the finder, then sets their edge pointers, which makes later lookups pass over
 * them. A final sweep can confirm that no corner was left unclaimed.
 */
#include "io/WorkFileEdges.h"

namespace {

thread_local uint64_t cornersLookedAt = 0;

}  // namespace

namespace io {

uint64_t CornersLookedAt() {
    return cornersLookedAt;
}

void CountCornersLookedAt(uint64_t n) {
    cornersLookedAt += n;
}

// Built once per face and not refreshed, so the face needs all its corners before the first
// lookup.
CornerFinder::Table& CornerFinder::TableOf(const ModelFace& face) {
    auto [at, made] = tables_.try_emplace(&face);
    Table& t = at->second;
    if (!made) return t;
    t.byVertex.reserve(face.corners.size());
    for (const auto& c : face.corners) t.byVertex.emplace_back(c->vertex, c.get());
    // Stability keeps face order within a vertex: corners at P, Q, P sort to 0, 2, 1 if P has the
    // lower address.
    std::stable_sort(t.byVertex.begin(), t.byVertex.end(), [](const auto& a, const auto& b) {
        return std::less<>()(a.first, b.first);
    });
    t.firstFree.resize(t.byVertex.size());
    for (size_t k = 0; k < t.firstFree.size(); ++k) t.firstFree[k] = static_cast<uint32_t>(k);
    return t;
}

ModelEdge* AddWorkFileEdge(ModelObject& obj, CornerFinder& finder, ModelFace* faceA,
                           ModelFace* faceB, ModelVertex* v1, ModelVertex* v2, bool joined) {
    // Every edge of the program has its first corner.
    if (!faceA) return nullptr;
    const auto claimed = [](const ModelHalfEdge& c) { return c.edge != nullptr; };
    const auto endsAt = [](const ModelVertex* to) {
        return [to](const ModelHalfEdge& c) { return c.next && c.next->vertex == to; };
    };
    ModelHalfEdge* a = finder.Find(*faceA, v1, claimed, endsAt(v2));
    if (!a) return nullptr;
    ModelHalfEdge* b = nullptr;
    if (faceB) {
        b = finder.Find(*faceB, v2, claimed, endsAt(v1));
        // Neither corner is claimed yet, so one face with v1 equal to v2 could yield the same
        // corner twice.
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
