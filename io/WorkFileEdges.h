#pragma once
// What the two work-file readers (io/WorkFile.h, io/WorkFileV2.h) share: the
// edge records of both layouts name the faces and vertices of a side.
#include <cstdint>

class ModelEdge;
class ModelFace;
class ModelObject;
class ModelVertex;

namespace io {

// The edge of a work-file record of `obj` (both layouts): its first corner is
// the corner of face A from v1 to v2, its second the corner of face B from v2
// to v1 (none without face B), each one no edge has claimed yet. Matching the
// whole side keeps a face that passes through one vertex twice from handing
// out the wrong corner. Appends and links the edge (twins, and joined twins
// with `joined`); null, adding nothing, when a corner is not there.
ModelEdge* AddWorkFileEdge(ModelObject& obj, ModelFace* faceA, ModelFace* faceB, ModelVertex* v1,
                           ModelVertex* v2, bool joined);
// Whether every corner of the object has its edge (the model's operations
// rely on it).
bool EveryCornerHasEdge(const ModelObject& obj);

// The corners the readers have looked at to find the corners the records
// name, on this thread; the tests read it to see that a read stays in
// proportion to its corners.
uint64_t CornersLookedAt();
void CountCornersLookedAt(uint64_t n);

}  // namespace io
