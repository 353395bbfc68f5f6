#pragma once
// Automatic layout: places every part of a development on the grid of printable
// page areas, largest first, each at the candidate corner point that keeps the
// whole layout closest to the page's proportions, with a gap between parts and,
// when asked, without letting a part that fits a page straddle a page border.
// With automatic scale the figure is then scaled to fit one printable page.
//
// The packing works on plain boxes (PackLayoutBoxes in core/unfold/LayoutPacker.h),
// so that it can be checked and measured apart from the figure;
// AutoLayout::Run feeds it the parts.
#include <functional>

#include "core/unfold/LayoutPacker.h"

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

    // Called between units of the work (before each part is placed, and
    // between the passes over all parts) when set, so that a progress window
    // can be drawn and heard; it may throw to stop the run, which then
    // leaves the parts wherever they got to.
    std::function<void()> pump;

  private:
    DevFigure* figure_;
    bool useOptions_;
    LayoutSettings settings_;
};
