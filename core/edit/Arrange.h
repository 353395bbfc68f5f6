#pragma once
// Arranging the development: aligning the selected elements on their common
// box, turning the selected parts by a quarter turn, and closing up cut edges
// whose two sides lie in the same part and have come to lie on each other.
class DevFigure;
class PMdoc;
class TKpart;

// Alignments of AlignSelectedElements: which side or centre line of the
// selection's common box the selected elements are moved onto.
enum AlignOp : int {
    kAlignLeft = 0,
    kAlignRight = 1,
    kAlignTop = 2,
    kAlignBottom = 3,
    kAlignCentreHorizontal = 4,  // horizontal centres on the box's vertical centre line
    kAlignCentreVertical = 5,    // vertical centres on the box's horizontal centre line
};

// Moves each selected element, in selection order, onto the selection's
// common box as `op` says (other values move nothing); then pushes a
// development undo entry, also for an empty selection.
void AlignSelectedElements(PMdoc& doc, int op);

// Turns every selected part by 90 degrees about its own centre: direction 0
// maps each corner (x, y) to (y, -x), any other direction to (-y, x). Then
// pushes a development undo entry.
void RotateSelectedPartsQuarterTurn(PMdoc& doc, int direction);

// Closes every cut edge of the part whose two sides both lie in the part and
// run between the same two points, each end closer than `distance` (strict):
// both ends move to their midpoints, each with the corners joined round it
// there, and the two corners become joined twins
// sharing one outline record. The edge's line kind is set by the next
// ClassifyPartEdgeLines. True when it joined anything.
bool JoinCloseCorners(TKpart& part, double distance);
// JoinCloseCorners on every part, in list order.
void JoinCloseCornersAllParts(DevFigure& fig, double distance);

// The distance for closing corners at the end of an unfolding and after a
// join: the setting dMergeNearEdgeOnTenkaizuEPSMM when bMergeNearEdgeOnTenkaizu
// is on, else 0.0001 mm.
double CloseCornerJoinDistance();
