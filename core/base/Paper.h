#pragma once
// The paper the development is laid out on and printed on: a size from a fixed
// table or a custom one, the orientation and the margins. Pages of the
// development lie side by side in steps of the printable width and height
// (the paper less twice the side and top margins).
#include <cstdint>

#include "core/base/Geometry.h"

struct Options;

class CPaper {
  public:
    // Paper indices: 0 A4, 1 A3, 2 A2, 3 A1, 4 B5, 5 B4, 6 B3, 7 B2, 8 B1,
    // 9 Letter, 10 Legal, 11 custom size.
    static constexpr uint32_t kCustomPaper = 11;
    static constexpr uint32_t kPaperCount = 12;

    // Field order and names as in the work file.
    uint32_t iPageType = 0;        // paper index; an unknown one is kept but measures as A4
    uint32_t bLandscape = 0;       // non-zero: width and height exchanged
    int dPageMarginSide = 15;      // whole millimetres, left and right (an int despite the name)
    int dPageMarginTop = 15;       // whole millimetres, top and bottom
    double dCustomWidth = 210.0;   // millimetres, used for index 11
    double dCustomHeight = 297.0;  // millimetres, used for index 11

    CPaper() = default;
    CPaper(const CPaper&) = default;
    CPaper& operator=(const CPaper&) = default;
    virtual ~CPaper() = default;

    // Paper width and height in millimetres for the current orientation.
    double GetWidth() const;
    double GetHeight() const;

    // Origin of page (column, row): (W - 2 mx) * column + 2 mx across and
    // (H - 2 my) * row + 2 my down.
    Point2D GetPageOrigin(int column, int row) const;
    double GetPageOriginX(int column) const;
    double GetPageOriginY(int row) const;

    // True when the printable width and height are both above zero (and
    // finite), so that they can divide.
    bool HasPrintableArea() const;

    // Brings values that no dialog produces back into range: a custom size
    // that is not finite or not above zero gets its default, a negative margin
    // becomes 0, and a margin that leaves no printable extent becomes the
    // largest whole margin that leaves some. The paper index stays as it is.
    // Readers of stored papers call this. Returns whether anything changed.
    bool ClampToValid();
};

// The program-wide paper setting, held in the options' iPaperType ...
// dPaperOtherHeightMM: read as a paper (brought into range) and stored back.
CPaper PaperFromOptions(const Options& o);
void PaperToOptions(const CPaper& paper, Options& o);
