#include "core/base/Paper.h"

#include <cmath>

#include "core/base/Options.h"

namespace {

struct PaperSize {
    double width;
    double height;
};

// Portrait sizes in millimetres: ISO 216 A sizes, Japanese B sizes, US sizes.
constexpr PaperSize kPaperTable[CPaper::kCustomPaper] = {
    {210.0, 297.0},   // A4
    {297.0, 420.0},   // A3
    {420.0, 594.0},   // A2
    {594.0, 841.0},   // A1
    {182.0, 257.0},   // B5
    {257.0, 364.0},   // B4
    {364.0, 515.0},   // B3
    {515.0, 728.0},   // B2
    {728.0, 1030.0},  // B1
    {215.9, 279.4},   // Letter
    {215.9, 355.6},   // Legal
};

constexpr double kDefaultCustomWidth = 210.0;
constexpr double kDefaultCustomHeight = 297.0;

// Portrait size of a paper; an index outside the table (a damaged file or
// setting) measures as A4 rather than reading past the table.
PaperSize PortraitSize(const CPaper& p) {
    if (p.iPageType == CPaper::kCustomPaper) return {p.dCustomWidth, p.dCustomHeight};
    if (p.iPageType < CPaper::kCustomPaper) return kPaperTable[p.iPageType];
    return kPaperTable[0];
}

// Keeps `margin` within [0, largest whole margin that leaves `extent` - 2 *
// margin above zero]; returns whether it changed.
bool ClampMargin(int& margin, double extent) {
    int limited = margin < 0 ? 0 : margin;
    if (extent - 2.0 * limited <= 0.0) {
        // Only reached for extent <= 2 * INT_MAX, so the result fits an int.
        limited = static_cast<int>(std::ceil(extent / 2.0)) - 1;
        if (limited < 0) limited = 0;
    }
    const bool changed = limited != margin;
    margin = limited;
    return changed;
}

bool IsUsableLength(double v) {
    return std::isfinite(v) && v > 0.0;
}

}  // namespace

double CPaper::GetWidth() const {
    const PaperSize s = PortraitSize(*this);
    return bLandscape ? s.height : s.width;
}

double CPaper::GetHeight() const {
    const PaperSize s = PortraitSize(*this);
    return bLandscape ? s.width : s.height;
}

double CPaper::GetPageOriginX(int column) const {
    const double mx = dPageMarginSide;
    return (GetWidth() - 2 * mx) * column + 2 * mx;
}

double CPaper::GetPageOriginY(int row) const {
    const double my = dPageMarginTop;
    return (GetHeight() - 2 * my) * row + 2 * my;
}

Point2D CPaper::GetPageOrigin(int column, int row) const {
    return {GetPageOriginX(column), GetPageOriginY(row)};
}

bool CPaper::HasPrintableArea() const {
    const double w = GetWidth() - 2.0 * dPageMarginSide;
    const double h = GetHeight() - 2.0 * dPageMarginTop;
    return IsUsableLength(w) && IsUsableLength(h);
}

bool CPaper::ClampToValid() {
    bool changed = false;
    if (!IsUsableLength(dCustomWidth)) {
        dCustomWidth = kDefaultCustomWidth;
        changed = true;
    }
    if (!IsUsableLength(dCustomHeight)) {
        dCustomHeight = kDefaultCustomHeight;
        changed = true;
    }
    changed |= ClampMargin(dPageMarginSide, GetWidth());
    changed |= ClampMargin(dPageMarginTop, GetHeight());
    return changed;
}

CPaper PaperFromOptions(const Options& o) {
    CPaper p;
    p.iPageType = static_cast<uint32_t>(o.iPaperType);
    p.bLandscape = o.iPaperLayout != 0 ? 1 : 0;
    p.dPageMarginSide = o.iPaperMarginSideMM;
    p.dPageMarginTop = o.iPaperMarginTopMM;
    p.dCustomWidth = o.dPaperOtherWidthMM;
    p.dCustomHeight = o.dPaperOtherHeightMM;
    p.ClampToValid();
    return p;
}

void PaperToOptions(const CPaper& paper, Options& o) {
    o.iPaperType = static_cast<int>(paper.iPageType);
    o.iPaperLayout = paper.bLandscape != 0 ? 1 : 0;
    o.iPaperMarginSideMM = paper.dPageMarginSide;
    o.iPaperMarginTopMM = paper.dPageMarginTop;
    o.dPaperOtherWidthMM = paper.dCustomWidth;
    o.dPaperOtherHeightMM = paper.dCustomHeight;
}
