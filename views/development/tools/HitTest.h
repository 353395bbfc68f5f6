#pragma once
// Pure hit tests of the development view: what lies under a window point or
// inside a window rectangle, and which outline sides the edge-colour tool
// acts on. They read the document and the view's transforms and change
// nothing.
#include <vector>

#include "views/development/DevViewCore.h"

class PMdoc;
class TKelement;
class ModelHalfEdge;
struct PartOutlineEdge;
struct DocSettings;

// Whether the element's window rectangle (zero width or height widened to
// one pixel) meets the window rectangle from (l, t) to (r, b).
bool ElementIntersectsRect(const DevViewCore& v, const PMdoc& doc, const TKelement& el, int l,
                           int t, int r, int b);

// The elements a rubber band from `anchor` to `corner` (window pixels)
// touches: texts, images above and below, parts as their outermost group,
// each once.
std::vector<TKelement*> BandElements(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
                                     ScreenPoint corner);

// Whether the segment from a to b (window pixels) touches the rectangle
// spanned by two window points (borders inside).
bool SegmentTouchesRect(Point2D a, Point2D b, ScreenPoint p, ScreenPoint q);
// The outline records whose side touches the band from `anchor` to `corner`
// (window pixels), sides shorter than a pixel left out, in part and record
// order.
std::vector<PartOutlineEdge*> BandSides(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
                                        ScreenPoint corner);
// The records of flap kind whose flap outline (corner, second outer point,
// first outer point, next corner) touches the band; outline segments shorter
// than a pixel do not count.
std::vector<PartOutlineEdge*> BandFlaps(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
                                        ScreenPoint corner);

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

// What lies under a window point. Every pick returns none without a
// development. Distances are measured in fractions of a pixel; the corner,
// side and flap picks look only into parts whose box grown by kPickMarginMM
// (borders inside) holds the point, and keep the first of equally near
// candidates.
constexpr double kPickRadiusPx = 5.0;
constexpr double kPickMarginMM = 5.0;
constexpr double kRotateHandleRadiusPx = 10.0;

// Which elements HitTestElement looks at.
enum class HitFilter { Any = 0, Parts = 1, Texts = 2, Images = 3 };
// The element under the point: texts, images above the parts, parts (a face
// under the point), images below, each list from the one drawn last. Boxes
// are strict on all sides. With Any and Parts a grouped element gives its
// outermost group.
TKelement* HitTestElement(const DevViewCore& v, PMdoc& doc, ScreenPoint s,
                          HitFilter filter = HitFilter::Any);
// The outline record whose start corner lies nearest, under 5 pixels.
PartOutlineEdge* PickVertex(const DevViewCore& v, PMdoc& doc, ScreenPoint s);
// The outline record whose side lies nearest, under 5 pixels; a side whose
// ends project less than a pixel apart is never picked.
PartOutlineEdge* PickEdge(const DevViewCore& v, PMdoc& doc, ScreenPoint s);
// As PickEdge, among outline sides whose corner has a twin: that corner.
ModelHalfEdge* PickJoinableEdge(const DevViewCore& v, PMdoc& doc, ScreenPoint s);
// The record whose flap outline lies nearest, among flap kinds; its corner
// holds the flap.
PartOutlineEdge* PickFlap(const DevViewCore& v, PMdoc& doc, ScreenPoint s);
// The side or flap the edge-colour tool acts on under the point.
struct EdgeColourPick {
    PartOutlineEdge* rec = nullptr;  // null: none
    bool flap = false;               // the flap of rec's corner rather than the side
};
EdgeColourPick PickEdgeForColour(const DevViewCore& v, PMdoc& doc, ScreenPoint s,
                                 const EdgeColourTargets& t);
// The face under the point.
ModelFace* PickFace(const DevViewCore& v, PMdoc& doc, ScreenPoint s);
// The selected part or group whose rotate handle (10 pixels above the middle
// of its window box's top side) lies nearest, under 10 pixels.
TKelement* HitRotateHandle(const DevViewCore& v, PMdoc& doc, ScreenPoint s);
// Where the rotate handle of the element sits (window pixels).
Point2D RotateHandleAt(const DevViewCore& v, const PMdoc& doc, const TKelement& el);
// The image resize handle under 5 pixels: 1 bottom-left, 2 left, 3 top-left,
// 4 bottom, 5 top, 6 bottom-right, 7 right, 8 top-right; 0 none.
int HitImageHandle(const DevViewCore& v, const PMdoc& doc, const TKelement& image, ScreenPoint s);
