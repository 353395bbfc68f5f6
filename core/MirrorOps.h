#pragma once
// Operations over the whole model or the whole development that several
// commands and the loaders share: mirror partners across x = 0, mirroring
// model and development, merging an imported document, replacing missing
// text fonts, and ordering the parts by name.
#include <cstdint>

class DevFigure;
class Model3D;

// Links every edge to its mirror image across the plane x = 0 (its partner;
// null when none). An edge's end points are the start vertices of its first
// corner and of the corner after that. Edges are ordered by the squared
// distance of their folded midpoint (x made positive) from (S, S, S), S the
// model size; an edge pairs with the nearest edge before it in that order, else
// the nearest after it, whose key lies within tol = (0.005 S)^2 of its own,
// that lies on the other side of x = 0 (x = 0 counts as positive) and whose
// end points mirror its own within tol (squared distance, strict). A pairing
// is written both ways and overwrites an earlier partner of the other edge.
void FindMirrorPartnerEdges(Model3D* model);

// Orders the parts by name (UTF-16 code units, a prefix first; equal names
// keep their order) and gives each its label: the name with every "#"
// replaced by its number among the parts of that name, counted from 1 in the
// new order; the name itself when it holds no "#".
void SortPartsByName(DevFigure& fig);

namespace mirror_detail {
// The same result by trying every edge of each key window in turn: the
// reference of the tests, and the way taken when coordinates are too large
// to hash into cells.
void FindMirrorPartnerEdgesPairwise(Model3D* model);
// Key windows of at most `limit` edges are walked one by one, wider ones
// searched through a grid of midpoints (default 64; the tests lower it to
// take the grid everywhere). Returns the limit it replaces.
int64_t SetWalkLimit(int64_t limit);
}  // namespace mirror_detail
