#pragma once
// Joining orphan edges: many model files give every face its own copies of
// its corner points, so after the edges are built each side of a seam is an
// edge with a single corner. Pairs of such edges that run between the same two
// points in opposite directions, inside one visible object, become one edge
// with two corners; their vertices are merged.
class CProgressWnd;
class Model3D;

// Joins the orphan edges of every visible object (tolerance: model size x
// 1e-6, inclusive), drops the absorbed edges and merged-away vertices,
// rebuilds the vertices' corner lists and the mirror partners. Shows
// "%d個の辺を接合しました" when `report` is set or a pair was joined. Returns
// the number of joined pairs. The time grows with the number of edges (times
// their logarithm), also where many edges share their ends.
//
// With a progress window, its bar follows the work and input is pumped now
// and then. Once the window is cancelled no further pair is joined: the pairs
// joined so far stay, the model is left whole and nothing is shown; the
// caller reads progress->Cancelled().
int JoinAdjacentOrphanEdges(Model3D* model, bool report, CProgressWnd* progress = nullptr);

namespace orphan_detail {
// The same joins found by scanning each object's later edges one by one: the
// reference of the tests.
int JoinAdjacentOrphanEdgesPairwise(Model3D* model, bool report);
}  // namespace orphan_detail
