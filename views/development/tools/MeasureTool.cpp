/*
 * Measures between two outline corners. Hover keeps the corner under the pointer as the second one
 * for the overlay, while Click holds the first as a reference and resolves it against the document
 * before using it.
 */
#include "views/development/tools/MeasureTool.h"

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "platform/Messages.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/HitTest.h"

namespace {

ModelHalfEdge* CornerUnder(const ViewInput& in, ToolContext& ctx) {
    const PartOutlineEdge* v = PickVertex(*ctx.view, *ctx.doc, in.px);
    return v ? v->a : nullptr;
}

}  // namespace

void MeasureTool::Click(const ViewInput& in, ToolContext& ctx) {
    ModelHalfEdge* at = CornerUnder(in, ctx);
    const ModelHalfEdge* first = preview_.measure.first.Resolve(*ctx.doc);
    ctx.Redraw(ViewRedraw::Overlay);
    // Also taken when a held corner no longer resolves, so the click then starts a new
    // measurement.
    if (!first) {
        preview_.measure.first = CornerRef::Of(at);
        return;
    }
    if (!at) return;  // the first corner stays
    // Both corners go before the message box: it runs its own event loop.
    preview_.measure = {};
    if (at != first)
        ctx.Messages().ShowInformation(MeasureText(CornerOnPaper(*first), CornerOnPaper(*at)));
}

void MeasureTool::Hover(const ViewInput& in, ToolContext& ctx) {
    const CornerRef h = CornerRef::Of(CornerUnder(in, ctx));
    // No redraw while the pointer stays on the same corner.
    if (h == preview_.measure.second) return;
    preview_.measure.second = h;
    ctx.Redraw(ViewRedraw::Overlay);
}
