#pragma once
// Automatic layout: places every part of a development on the grid of printable
// page areas, largest first, each at the candidate corner point that keeps the
// whole layout closest to the page's proportions, with a gap between parts and,
// when asked, without letting a part that fits a page straddle a page border.
// With automatic scale the figure is then scaled to fit one printable page.
//
// The packing works on plain boxes (PackLayoutBoxes), so that it can be checked
// and measured apart from the figure; AutoLayout::Run feeds it the parts.
#include <vector>

#include "core/Geometry.h"

class DevFigure;
struct Options;

// The values one layout run reads.
struct LayoutSettings {
    bool scaleAuto = true;         // bTenkaizuScaleAuto: scale the result to one page
    bool avoidPageBorders = true;  // bLayoutAvoidPageBorders (only without scaleAuto)
    int gapPercent = 5;            // iLayoutGapPercent: gap in % of the model size (scaleAuto)
    double gapMM = 15.0;           // dLayoutGapMM: gap in millimetres otherwise
};

// The layout values of the program options.
LayoutSettings LayoutSettingsFromOptions(const Options& o);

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

class AutoLayout {
  public:
    // Lays out `figure` with the layout values of the program options at the
    // time of Run.
    explicit AutoLayout(DevFigure* figure);
    // Lays out `figure` with the given values in place of the options.
    AutoLayout(DevFigure* figure, const LayoutSettings& settings);

    // Places every part (texts, images and groups stay where they are): parts
    // sorted by area, largest first (equal areas keep the figure's order),
    // packed, then moved by half the gap. With automatic scale the gap is a
    // share of the model size, the packing is done at scale 1 (the unfolded
    // size), and the figure is then brought to the scale at which it fits one
    // printable page; the default flap width of the figure's document is
    // taken to one decimal. The paper and the model size are those of the
    // figure's document; a figure not yet handed to one is measured through
    // the model of its parts and the paper of that model's document.
    void Run();

  private:
    DevFigure* figure_;
    bool useOptions_;
    LayoutSettings settings_;
};
