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

// The outline corner nearest to a window point within `radius` pixels.
ModelHalfEdge* FindCornerNear(const DevViewCore& v, PMdoc& doc, ScreenPoint s, int radius);

// Whether the element's window rectangle (zero width or height widened to
// one pixel) meets the window rectangle from (l, t) to (r, b).
bool ElementIntersectsRect(const DevViewCore& v, const PMdoc& doc, const TKelement& el, int l,
                           int t, int r, int b);

// The elements a rubber band from `anchor` to `corner` (window pixels)
// touches: texts, images above and below, parts as their outermost group,
// each once.
std::vector<TKelement*> BandElements(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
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
