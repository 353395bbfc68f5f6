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

void MeasureTool::OnPress(const ViewInput& in, ToolContext& ctx) {
    if (!ctx.doc || !ctx.view) return;
    ModelHalfEdge* at = CornerUnder(in, ctx);
    const ModelHalfEdge* first = preview_.measure.first.Resolve(*ctx.doc);
    ctx.Redraw(ViewRedraw::Overlay);
    if (!first) {
        preview_.measure.first = CornerRef::Of(at);
        return;
    }
    if (!at) return;  // the first corner stays
    if (at != first)
        ctx.Messages().ShowInformation(MeasureText(CornerOnPaper(*first), CornerOnPaper(*at)));
    preview_.measure = {};
}

void MeasureTool::OnMove(const ViewInput& in, ToolContext& ctx) {
    preview_.pointer = in.px;
    if (!ctx.doc || !ctx.view) return;
    const CornerRef h = CornerRef::Of(CornerUnder(in, ctx));
    if (h == preview_.measure.second) return;
    preview_.measure.second = h;
    ctx.Redraw(ViewRedraw::Overlay);
}
