#include "views/development/tools/MeasureTool.h"

#include "views/development/tools/HitTest.h"

void MeasureTool::OnPress(const ViewInput& in, ToolContext& ctx) {
    if (!ctx.doc || !ctx.view) return;
    preview_.measure.first = CornerRef::Of(FindCornerNear(*ctx.view, *ctx.doc, in.px, kPickRadius));
    ctx.Redraw(ViewRedraw::Overlay);
}

void MeasureTool::OnMove(const ViewInput& in, ToolContext& ctx) {
    preview_.pointer = in.px;
    if (!ctx.doc || !ctx.view) return;
    const CornerRef h = CornerRef::Of(FindCornerNear(*ctx.view, *ctx.doc, in.px, kPickRadius));
    if (h == preview_.measure.second) return;
    preview_.measure.second = h;
    ctx.Redraw(ViewRedraw::Overlay);
}
