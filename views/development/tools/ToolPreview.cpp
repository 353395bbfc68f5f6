/*
 * Forgets picks whose target is gone from the document: single ones become empty references, list
 * entries are erased.
 */
#include "views/development/tools/ToolPreview.h"

#include <algorithm>

// The band, ghosts, snap marks and pivot are left as they are.
void ToolPreview::DropStale(const PMdoc& doc) {
    CornerLookup look(doc);
    for (CornerRef* r : {&hoverCorner, &hoverEdge, &pendingEdge, &measure.first, &measure.second})
        if (!look.Resolve(*r)) *r = {};
    std::erase_if(flapBand, [&](const EdgeItemRef& i) { return !look.Resolve(i.corner); });
    std::erase_if(colourItems, [&](const EdgeItemRef& i) { return !look.Resolve(i.corner); });
    std::erase_if(correspondence, [&](const CornerRef& r) { return !look.Resolve(r); });
    if (!look.Resolve(rotationElement)) rotationElement = {};
}
