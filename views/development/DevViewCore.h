#pragma once
// The development view's state apart from any widget: zoom and pan of the
// layout, the conversions between layout millimetres and window pixels, the
// page grid kept in step with the figure, the update hints, wheel zoom, drag
// pan, the guide lines and the view's picks. The widget and the tests drive
// it alike; it needs no display.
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

// The edge-colour palette's target switches and click action.
struct EdgeColourTargets {
    bool cut = true;  // the main frame turns the first three on
    bool mountain = true;
    bool valley = true;
    bool hidden = false;
    int action = 0;  // 0 paint, 1 pick up, 2 hide
};
// Whether the edge-colour tool acts on this outline side under the switches
// and the document's leaving out of nearly flat fold lines.
bool EdgeColourAcceptsSide(const PartOutlineEdge& rec, const DocSettings& s,
                           const EdgeColourTargets& t);
// Whether it acts on flaps at all: only on cut lines, and never to hide.
inline bool EdgeColourAcceptsFlaps(const EdgeColourTargets& t) {
    return t.cut && t.action != 2;
}

// What the widget does after a hint.
struct HintResult {
    bool redraw = false;
    bool reloadTextures = false;  // hint 1000: create the image materials' textures
    bool textureFilter = false;   // hint 14: set the texture filters
};

// Display switches of the development view that the commands set; they
// start at their defaults at every start and are never saved.
struct DevDisplayState {
    bool showGrid = false;
    bool showGuides = false;
    double guideLineX = 0;  // layout millimetres
    double guideLineY = 0;
    bool showCheckPageNumbers = false;
    bool emphasizeFoldLines = false;
    bool interferenceCheckOn = false;
    bool interferenceCheckFlaps = true;
    bool highlightPartsIn3D = false;
};
DevDisplayState& devDisplay();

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
    // Rubber band of the editing tools.
    bool bandActive = false;
    ScreenPoint bandAnchor;
    bool leftDown = false;  // the left button is held
    // Picks, held as checked ids.
    CornerRef hoverCorner;
    CornerRef pickedCorner;  // first corner of the measure tool
    // Tool feedback that the overlays draw, held as checked ids as well.
    CornerRef hoverEdge;                    // the outline side under the pointer (tools 2, 3, 4)
    CornerRef pendingEdge;                  // tool 4: the cut side waiting for its join
    std::vector<EdgeItemRef> flapBand;      // tool 2: sides or flaps in the band
    std::vector<CornerRef> correspondence;  // tool 6: sides whose twins lie on one other part
    std::vector<EdgeItemRef> colourItems;   // tool 7: sides and flaps under the pointer
    ElementRef rotationElement;             // part or group being rotated (tools 1, 3)
    Point2D pivot;                          // its centre of rotation, millimetres
    // Rotate tool: while the element is being rotated with the button down
    // (rotate-drag flag), the frame shows a guide from the pivot to the
    // reference point (layout millimetres). Off by default.
    bool rotateGuide = false;
    Point2D rotateReference;

    // Window pixel of a layout point (truncated towards zero).
    ScreenPoint LayoutToScreen(const PMdoc& doc, double px, double py) const;
    Point2D ScreenToLayout(const PMdoc& doc, int x, int y) const;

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

    // Whether the element's window rectangle (zero width or height widened to
    // one pixel) meets the window rectangle from (l, t) to (r, b).
    bool ElementIntersectsRect(const PMdoc& doc, const TKelement& el, int l, int t, int r,
                               int b) const;
    // The elements a tool-1 rubber band touches, worked out from the band's
    // rectangle (anchor to last pointer) rather than kept, so nothing stale
    // is ever held: texts, images above and below, parts as their outermost
    // group, each once. Empty without an active band.
    std::vector<TKelement*> BandElements(PMdoc& doc) const;

    // Clears the picks (and with clearSelection the document's selection).
    void ResetPickState(PMdoc& doc, bool clearSelection);
    // Forgets every pick that no longer resolves in the development.
    void DropStalePicks(const PMdoc& doc);
    HintResult OnUpdate(PMdoc& doc, int hint);

    // Extent of the page grid (millimetres) and its centre offsets.
    static double GridW(const PMdoc& doc);
    static double GridH(const PMdoc& doc);
};
