#pragma once
// The development view's state apart from any widget: zoom and pan of the
// layout, the conversions between layout millimetres and window pixels, the
// page grid kept in step with the figure, the update hints, wheel zoom, drag
// pan and the guide lines. The tools' picks and feedback are the tools' own
// (views/development/tools). The widget and the tests drive it alike; it
// needs no display.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/Geometry.h"

class PMdoc;
class TKelement;
class TKpart;
class ModelFace;
class ModelHalfEdge;
struct PartOutlineEdge;
struct DocSettings;

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// A corner of the development held by identity, never by address: the face's
// serial and the corner's index. Edits that replace or delete faces (undo,
// redo, a join, a new unfold) leave a stale reference that simply resolves to
// nothing.
struct CornerRef {
    uint64_t faceSerial = 0;  // 0: none
    uint32_t corner = 0;
    bool empty() const { return faceSerial == 0; }
    static CornerRef Of(const ModelHalfEdge* c);
    // The corner, when its face is still part of the document's development.
    ModelHalfEdge* Resolve(const PMdoc& doc) const;
    bool operator==(const CornerRef&) const = default;
};

// An outline side of a part, or the flap on it, held by the side's corner.
struct EdgeItemRef {
    CornerRef corner;
    bool flap = false;  // the flap rather than the side
    bool operator==(const EdgeItemRef&) const = default;
};

// A part or group held through one face of one of its parts. It resolves to
// the outermost group that now holds that part (the part itself at top
// level), so regrouping never leaves it pointing at a deleted group. A group
// without parts cannot be held.
struct ElementRef {
    uint64_t faceSerial = 0;  // 0: none
    bool empty() const { return faceSerial == 0; }
    static ElementRef Of(TKelement* el);
    TKelement* Resolve(const PMdoc& doc) const;
    bool operator==(const ElementRef&) const = default;
};

// Resolves many ids against the development: the first few by a walk over
// the parts, then through a table of the development's faces built once.
// The development must not change while the lookup lives.
class CornerLookup {
  public:
    explicit CornerLookup(const PMdoc& doc) : doc_(doc) {}
    ModelHalfEdge* Resolve(const CornerRef& r);
    TKelement* Resolve(const ElementRef& r);
    // The part holding the corner's face, when that face belongs to the
    // development (a twin's face may lie in no part).
    TKpart* PartOf(const ModelHalfEdge* c);

  private:
    std::pair<ModelFace*, TKpart*> Find(uint64_t serial);
    const PMdoc& doc_;
    int walks_ = 0;
    bool built_ = false;
    std::unordered_map<uint64_t, std::pair<ModelFace*, TKpart*>> faces_;
};

// What the widget does after a hint.
struct HintResult {
    bool redraw = false;
    bool keepFigure = false;  // the overlay or the parts' places only: the compiled figure stays
    bool resetPicks = false;  // the tools forget their picks and highlights
    bool reloadTextures = false;  // hint 1000: create the image materials' textures
    bool textureFilter = false;   // hint 14: set the texture filters
};

class DevViewCore {
  public:
    int clientW = 0;
    int clientH = 0;
    double zoom = 1.0;  // window pixels per millimetre
    double panX = 0;    // millimetres
    double panY = 0;
    int guideDrag = 0;  // 0 none, 1 vertical guide, 2 horizontal, 3 both
    ScreenPoint lastPointer;
    ScreenPoint rightPress;
    bool dragging = false;  // right or middle drag in progress

    // Window pixel of a layout point (truncated towards zero).
    ScreenPoint LayoutToScreen(const PMdoc& doc, double px, double py) const;
    Point2D ScreenToLayout(const PMdoc& doc, int x, int y) const;
    // The same window position before truncation: picks measure distances
    // in fractions of a pixel.
    Point2D LayoutToScreenF(const PMdoc& doc, double px, double py) const;

    // A new client size; false (nothing changes) for a zero or unchanged
    // size. Without a development the view then shows the whole sheet.
    bool Resize(const PMdoc& doc, int w, int h);
    // Pan 0 and the zoom that shows the whole page grid (the sheet without a
    // development) with at least 30 pixels to spare on each side.
    void ViewAll(const PMdoc& doc);
    // Recounts the pages; when the grid grew or shrank the pan follows so that
    // the content stays where it was. True when the counts changed.
    bool UpdatePageGrid(PMdoc& doc, bool flag);
    // One wheel step about the pointer at `at`: the layout point under it
    // stays where it is. False when refused (a page would fall below 5 pixels).
    bool Wheel(const PMdoc& doc, int delta, bool invert, ScreenPoint at);
    // Pans by the pointer's movement since the last pointer position, which
    // becomes `p`.
    void PanBy(ScreenPoint p);
    // Right or middle press: starts a drag pan.
    void StartDrag(ScreenPoint p, bool right);
    // 0 none, 1 the vertical guide, 2 the horizontal guide, 3 the crossing.
    int HitGuideLine(const PMdoc& doc, ScreenPoint p) const;
    void DragGuideLines(const PMdoc& doc, ScreenPoint p);
    // Snaps a dropped element to the guides, else to the grid.
    void SnapToGuides(TKelement& el, bool altDown, bool snapToGrid, int gridMM) const;

    // The view's part of an update hint; the tools' part is in the result
    // (ToolHost::AfterHint).
    HintResult OnUpdate(PMdoc& doc, int hint);

    // Extent of the page grid (millimetres) and its centre offsets.
    static double GridW(const PMdoc& doc);
    static double GridH(const PMdoc& doc);
};
