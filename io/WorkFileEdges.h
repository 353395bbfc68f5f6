#pragma once
// What the two work-file readers (io/WorkFile.h, io/WorkFileV2.h) share: the
// edge records of both layouts name the faces and vertices of a side, and the
// outline records of the version-3 layout name a corner by face and vertex.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/Model.h"

namespace io {

// Finds a face's corner by the vertex it starts at, for the records that name
// corners so. A face of a few corners is walked; a face of many gets a table
// of its corners by vertex the first time it is asked, so that the n records
// of a face of n corners cost O(n log n), not O(n^2).
class CornerFinder {
  public:
    // The first corner of `face`, in its order, that starts at `v`, is not
    // `used` and `fits`; null when none. A corner once used stays used: the
    // table steps past those for good.
    template <class Used, class Fits>
    ModelHalfEdge* Find(const ModelFace& face, const ModelVertex* v, Used used, Fits fits);

  private:
    // Faces of up to this many corners are walked.
    static constexpr size_t kWalkedCorners = 16;
    struct Table {
        // The face's corners by vertex (address order), in face order within
        // a vertex.
        std::vector<std::pair<const ModelVertex*, ModelHalfEdge*>> byVertex;
        // At the first entry of each vertex: the first entry of that vertex
        // that may not be used yet.
        std::vector<uint32_t> firstFree;
    };
    Table& TableOf(const ModelFace& face);
    std::unordered_map<const ModelFace*, Table> tables_;
};

// The corners CornerFinder has looked at on this thread; the tests read it to
// see that a read stays in proportion to its corners.
uint64_t CornersLookedAt();
void CountCornersLookedAt(uint64_t n);

template <class Used, class Fits>
ModelHalfEdge* CornerFinder::Find(const ModelFace& face, const ModelVertex* v, Used used,
                                  Fits fits) {
    uint64_t looked = 0;
    ModelHalfEdge* found = nullptr;
    if (face.corners.size() <= kWalkedCorners) {
        for (const auto& c : face.corners) {
            ++looked;
            if (c->vertex == v && !used(*c) && fits(*c)) {
                found = c.get();
                break;
            }
        }
    } else {
        Table& t = TableOf(face);
        const auto byAddress = [](const std::pair<const ModelVertex*, ModelHalfEdge*>& e,
                                  const ModelVertex* key) { return std::less<>()(e.first, key); };
        const auto begin = t.byVertex.begin();
        const auto first = std::lower_bound(begin, t.byVertex.end(), v, byAddress);
        if (first != t.byVertex.end() && first->first == v) {
            uint32_t& from = t.firstFree[static_cast<size_t>(first - begin)];
            bool leading = true;
            for (size_t k = from; k < t.byVertex.size() && t.byVertex[k].first == v; ++k) {
                ++looked;
                ModelHalfEdge* c = t.byVertex[k].second;
                if (used(*c)) {
                    if (leading) from = static_cast<uint32_t>(k + 1);
                    continue;
                }
                leading = false;
                if (fits(*c)) {
                    found = c;
                    break;
                }
            }
        }
    }
    CountCornersLookedAt(looked);
    return found;
}

// The edge of a work-file record of `obj` (both layouts): its first corner is
// the corner of face A from v1 to v2, its second the corner of face B from v2
// to v1 (none without face B), each one no edge has claimed yet. Matching the
// whole side keeps a face that passes through one vertex twice from handing
// out the wrong corner. Appends and links the edge (twins, and joined twins
// with `joined`); null, adding nothing, when a corner is not there. `finder`
// serves the records of one object.
ModelEdge* AddWorkFileEdge(ModelObject& obj, CornerFinder& finder, ModelFace* faceA,
                           ModelFace* faceB, ModelVertex* v1, ModelVertex* v2, bool joined);
// Whether every corner of the object has its edge (the model's operations
// rely on it).
bool EveryCornerHasEdge(const ModelObject& obj);

}  // namespace io
