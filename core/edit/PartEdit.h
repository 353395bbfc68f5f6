#pragma once
// Cutting and joining parts of the development along an edge: a fold becomes
// a cut (the part falls in two when nothing else holds it together), a cut
// becomes a fold (the other side is turned onto this side's edge). Only the
// development and the development-side links of the model's corners change.
//
// The second half holds the call sequences of the two views' edge tool, so
// that each view calls one function per click.
#include <functional>

#include "core/base/Geometry.h"

class DevFigure;
class ModelEdge;
class ModelHalfEdge;
class PMdoc;
class TKpart;
struct PartOutlineEdge;

// Turns the fold of the record into a cut. When the faces on the far side of
// the edge are no longer connected to the record's corner's face, they become
// a new part of the same name, and the two parts move apart along the edge's
// normal by 2.5 % of the printable paper width each. Nothing when the
// record's corner has no joined twin.
void CutPartAtEdge(DevFigure* figure, PartOutlineEdge* record);

// Turns the cut of the record into a fold: the record's part stays fixed and
// the other side is turned and moved onto its edge. Another part is merged
// into this one (and leaves its group, the selection and the figure); within
// one part only the twin's face swings over, its other folds are cut and what
// falls off becomes new parts. Nothing when the record's corner has a joined
// twin, no twin, or a twin outside the development.
void JoinPartsAtEdge(DevFigure* figure, PartOutlineEdge* record);

// Splits the faces of the part that are not connected to its first face into
// new parts of the default name, one per connected piece.
void BuildPartFromFaces(DevFigure* figure, TKpart* part);

// The development view's page-grid update (0 after a cut, 1 after a join):
// it recounts the pages and keeps the view's centre. Without one the
// document's page count is recounted.
using PageGridUpdate = std::function<void(int flag)>;

// A cut side whose twin lies in another part: a join there merges two parts.
// A slit inside one part is never joined (the join would destroy the part it
// should keep); a boundary side has nothing to join.
bool JoinsTwoParts(const ModelHalfEdge& corner);

// What a first click of the development view's edge tool did.
enum class EdgeToolClick {
    kNothing,      // no twin: a boundary side
    kCut,          // the fold was cut; the caller sets the modified flag and redraws
    kJoinPending,  // a cut side between two parts: the pending join; the caller redraws
};

// Development view, edge tool, a click on the outline record `record`: clears
// the selection; cuts a fold at once (then sorts the parts by name, updates
// the 3D display positions, the page grid, the line kinds, pushes a
// development undo entry and, with checkInterference (the interference
// check switch), checks interference).
EdgeToolClick EdgeToolFirstClick(PMdoc& doc, PartOutlineEdge* record, bool checkInterference,
                                 const PageGridUpdate& pageGrid = nullptr);

// Development view, edge tool, the next click while `pending` waits: the side
// of the edge whose midpoint lies nearer the cursor (development millimetres;
// the twin's side on a tie) stays fixed and the other is joined onto it. Then
// the display positions, the sort by name, the page grid, the line kinds, a
// development undo entry and the interference check with checkInterference.
// The caller clears its pending join, sets the modified flag and redraws.
void EdgeToolCompleteJoin(PMdoc& doc, PartOutlineEdge* pending, Point2D cursor,
                          bool checkInterference, const PageGridUpdate& pageGrid = nullptr);

// 3D view, edge tool, a click on a model edge while a development exists: the
// edge's first corner's record is cut when it is a fold, else joined. Then the
// display positions, the line kinds, a development undo entry and every view
// told with hint 9. Returns false (nothing done) without a development or a
// record for the edge, or for a slit inside one part; the caller marks the
// document modified when true.
bool CutOrJoinFrom3DView(PMdoc& doc, ModelEdge* edge);
