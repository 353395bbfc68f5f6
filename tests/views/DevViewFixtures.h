#pragma once
// An unfolded 10 mm cube shown in a development view, and a fold to cut in
// it: the start of the tests that edit the figure under the view's picks.
#include <memory>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "support/ModelBuilders.h"
#include "views/development/DevViewCore.h"

namespace devfix {

// Null when the cube does not unfold.
inline std::unique_ptr<PMdoc> UnfoldedCubeInView(DevViewCore& v, int w, int h) {
    auto doc = builders::MakeCube(10);
    if (!builders::Unfold(*doc)) return nullptr;
    ClassifyPartEdgeLines(*doc->development);
    doc->UpdatePageCount(true);
    v.Resize(*doc, w, h);
    v.OnUpdate(*doc, kHintUnfolded);
    return doc;
}

// The first outline record that is a fold inside a part, or null.
inline PartOutlineEdge* FirstFold(const DevFigure& fig) {
    for (const auto& p : fig.parts)
        for (const auto& r : p->outline)
            if (r->b) return r.get();
    return nullptr;
}

}  // namespace devfix
