#include "views/development/tools/SimpleTools.h"

#include "views/development/tools/HitTest.h"

void RotateTool::OnMove(const ViewInput& in, ToolContext& ctx) {
    preview_.pointer = in.px;
    if (!ctx.doc || !ctx.view) return;
    const CornerRef h = CornerRef::Of(FindCornerNear(*ctx.view, *ctx.doc, in.px, 5));
    if (h == preview_.hoverCorner) return;
    preview_.hoverCorner = h;
    ctx.Redraw(ViewRedraw::Overlay);
}
