#pragma once
// Matching of a freshly read model against the model of the old development,
// for CUnfolder::UnfoldAfterReload (core/unfold/Unfolder.h). A new face matches the
// first unmatched old face (objects and faces in list order) that has a
// part, the same number of corners, a centre within the tolerance, and
// corners within the tolerance when both faces are walked from the old corner
// nearest to the new face's first corner.
#include <cstddef>

class Model3D;
class PMdoc;

// Centres recomputed, the match fields of both models cleared, then matched:
// matched faces name each other (matchFace), paired corners name each other
// (matchLink) and the new face's flag byte becomes 1. Returns the number of
// matched faces. The old faces are found through a hash grid of their
// centres; `literal` scans them in list order instead (same result).
size_t MatchFacesAfterReload(Model3D& newModel, Model3D& oldModel, double tol,
                             bool literal = false);

// Clears the match fields of every face and corner of the model.
void ClearReloadMatches(Model3D& model);

// The core of the reload command, on the freshly read document and the
// current one: true when newDoc is to replace oldDoc. An old document without
// a development has nothing to carry over (true, newDoc as it is); otherwise
// CUnfolder::UnfoldAfterReload decides, and false means the model changed too
// much (the caller shows message 276 and keeps oldDoc unchanged).
bool ReunfoldForReload(PMdoc& newDoc, PMdoc& oldDoc);
