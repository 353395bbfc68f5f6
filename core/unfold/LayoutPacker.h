#pragma once
// The packing of the automatic layout (core/unfold/Layout.h) on plain boxes: each box
// at the candidate corner point that keeps the whole layout closest to the
// page's proportions, with a gap between boxes and, when asked, without
// letting a box that fits a page straddle a page border.
#include <cmath>
#include <functional>
#include <vector>

#include "core/base/Geometry.h"

// Size of one box to place (a part's bounds).
struct LayoutBox {
    double w = 0;
    double h = 0;
};

struct LayoutPackParams {
    double pageW = 0;  // printable page width (Wp)
    double pageH = 0;  // printable page height (Hp)
    double gap = 0;    // space between boxes
    // Keep boxes that fit a page (with their gap) from straddling page borders,
    // and fall back to whole page cells when no candidate point is free.
    bool pageRule = false;
    // Called before each box is placed, when set: a long packing lets a
    // progress window be drawn and heard (it may throw to stop the packing).
    std::function<void()> step;
};

struct LayoutPlan {
    std::vector<Point2D> positions;  // top-left corner of each box, in input order
    double extentX = 0;              // extent of the layout, gap included
    double extentY = 0;
};

// Places the boxes in the order given (the caller sorts them). A box whose
// width or height is not a finite number at least 0 is placed as a point.
// Candidates are scored against the page's proportions (Hp / Wp; 1 when the
// printable area is empty); ties go to the higher point, then to the one
// further left, then to the earlier candidate. A candidate is refused when the
// box, shifted by a thousandth of its size and grown by the gap, touches or
// overlaps a box placed before it (itself grown by the gap). When no candidate
// is free, the first free page cell is taken, in the order (1, 0), (0, 1),
// (1, 1), (2, 0), (2, 1), (0, 2), ... as (column, row); without a printable
// area the cells are as large as the layout so far.
LayoutPlan PackLayoutBoxes(const std::vector<LayoutBox>& boxes, const LayoutPackParams& params);

// A length the packing can divide by: finite and above 0.
inline bool IsUsableLength(double v) {
    return std::isfinite(v) && v > 0;
}
// A box size as the packing takes it: 0 for one that is not finite or not
// above 0.
inline double SanitizedSize(double v) {
    return std::isfinite(v) && v > 0 ? v : 0.0;
}
