#pragma once
// Operations over the whole model or the whole development that several
// commands and the loaders share: mirror partners across x = 0, mirroring
// model and development, merging an imported document, replacing missing
// text fonts, and ordering the parts by name.
#include <cstdint>
#include <string>
#include <vector>

class DevFigure;
class Model3D;
class PMdoc;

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

// Mirrors the document's model (x negated) and its development left to
// right: faces keep facing outward (their corner lists are reversed), each
// corner's flap, record, colours and shade stay with their edge, each part is
// mirrored in its own box and its place in the figure's extent. Texts and
// images stay where they are. Nothing without a development.
void MirrorModelAndFigure(PMdoc& doc);

// Moves the imported document's objects, materials and (when both documents
// have one) its development's parts, texts and images into the current
// document. The imported elements are scaled to the current development's
// scale and placed to the right of its extent, or below it when the extent
// is wider than it is tall. Groups are not carried over. The imported
// document keeps nothing it handed over and may then be deleted.
void MergeImportedDocument(PMdoc& current, PMdoc& imported);

// Texts whose font is neither among the installed font names (exact
// comparison) nor resolved by the font system (platform::fonts()) get the
// default font "ＭＳ ゴシック"; when any did, message 173 is shown once. A
// text already in the default font is left alone.
void ReplaceMissingTextFonts(DevFigure& fig);

// Orders the parts by name (UTF-16 code units, a prefix first; equal names
// keep their order) and gives each its label: the name with every "#"
// replaced by its number among the parts of that name, counted from 1 in the
// new order; the name itself when it holds no "#".
void SortPartsByName(DevFigure& fig);

// The display name of every part, in the order of the figure's parts: the
// label SortPartsByName would give it, without moving any part.
std::vector<std::string> PartDisplayNames(const DevFigure& fig);

namespace mirror_detail {
// The same result by trying every edge of each key window in turn: the
// reference of the tests, and the way taken when coordinates are too large
// to hash into cells.
void FindMirrorPartnerEdgesPairwise(Model3D* model);
// Key windows of at most `limit` edges are walked one by one, wider ones
// searched through a grid of midpoints (default 512; the tests lower it to
// take the grid everywhere). Returns the limit it replaces.
int64_t SetWalkLimit(int64_t limit);
// How many times FindMirrorPartnerEdges has run in this process (the tests
// count the searches of one command).
int64_t SearchCount();
}  // namespace mirror_detail
