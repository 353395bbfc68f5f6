#include "views/development/tools/SimpleTools.h"

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/Selection.h"
#include "views/development/tools/ToolWindowPorts.h"

namespace {

// Sets the pick and asks for the overlay when it changed.
void Hovered(CornerRef& slot, const CornerRef& now, ToolContext& ctx) {
    if (slot == now) return;
    slot = now;
    ctx.Redraw(ViewRedraw::Overlay);
}

CornerRef SideUnder(const ViewInput& in, ToolContext& ctx) {
    const PartOutlineEdge* rec = PickEdge(*ctx.view, *ctx.doc, in.px);
    return CornerRef::Of(rec ? rec->a : nullptr);
}

}  // namespace

// ------------------------------------------------------------------ flaps

PartOutlineEdge* FlapTool::PickedEdge(const PMdoc& doc) const {
    const ModelHalfEdge* c = preview_.pendingEdge.Resolve(doc);
    return c ? c->outline : nullptr;
}

void FlapTool::Hover(const ViewInput& in, ToolContext& ctx) {
    Hovered(preview_.hoverEdge, SideUnder(in, ctx), ctx);
}

void FlapTool::Drag(const ViewInput& in, ToolContext& ctx) {
    if (!preview_.band.active) return;
    preview_.band.corner = in.px;
    ctx.Redraw(ViewRedraw::Overlay);
}

void FlapTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    preview_.band = {};
    preview_.flapBand.clear();
    ctx.Redraw(ViewRedraw::Overlay);
}

int FlapTool::OnRightClickMenu(const ViewInput&, ToolContext& ctx) {
    const ModelHalfEdge* c = preview_.hoverEdge.Resolve(*ctx.doc);
    if (!c) return 0;
    preview_.pendingEdge = preview_.hoverEdge;
    return c->twin ? 253 : 254;
}

// ----------------------------------------------------------------- rotate

void RotateTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    // With an element to turn the press belongs to the turning drag.
    if (!preview_.rotationElement.empty()) return;
    SelectUnder(in, ctx);
}

void RotateTool::Hover(const ViewInput& in, ToolContext& ctx) {
    const PartOutlineEdge* v = PickVertex(*ctx.view, *ctx.doc, in.px);
    const CornerRef corner = CornerRef::Of(v ? v->a : nullptr);
    const CornerRef side = v ? CornerRef{} : SideUnder(in, ctx);
    if (corner == preview_.hoverCorner && side == preview_.hoverEdge) return;
    preview_.hoverCorner = corner;
    preview_.hoverEdge = side;
    ctx.Redraw(ViewRedraw::Overlay);
}

void RotateTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    if (!preview_.rotationElement.empty()) return;
    ClearSelection(ctx.selection(), true);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

bool RotateTool::OnRightClick(const ViewInput&, ToolContext& ctx) {
    if (preview_.rotationElement.empty()) return false;
    preview_.rotationElement = {};
    ctx.Redraw(ViewRedraw::Overlay);
    return true;
}

// ----------------------------------------------------- separate and join

void SeparateJoinTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    if (!PickEdge(*ctx.view, *ctx.doc, in.px)) SelectUnder(in, ctx);
}

void SeparateJoinTool::Hover(const ViewInput& in, ToolContext& ctx) {
    if (preview_.pendingEdge.empty())
        Hovered(preview_.hoverEdge, SideUnder(in, ctx), ctx);
    else
        ctx.Redraw(ViewRedraw::Overlay);
}

void SeparateJoinTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    ClearIfAny(ctx);
}

bool SeparateJoinTool::OnRightClick(const ViewInput&, ToolContext& ctx) {
    if (preview_.pendingEdge.empty()) return false;
    preview_.pendingEdge = {};
    ctx.Redraw(ViewRedraw::Overlay);
    return true;
}

// ------------------------------------------------------------ edge colour

void EdgeColourTool::Hover(const ViewInput& in, ToolContext& ctx) {
    const EdgeColourPick p =
        PickEdgeForColour(*ctx.view, *ctx.doc, in.px, toolWindowPorts().EdgeColour());
    std::vector<EdgeItemRef> items;
    if (p.rec) items.push_back({CornerRef::Of(p.rec->a), p.flap});
    if (items != preview_.colourItems) preview_.colourItems = std::move(items);
    ctx.Redraw(ViewRedraw::Overlay);
}

void EdgeColourTool::Drag(const ViewInput& in, ToolContext& ctx) {
    if (!preview_.band.active) return;
    preview_.band.corner = in.px;
    ctx.Redraw(ViewRedraw::Overlay);
}

void EdgeColourTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    preview_.band = {};
    ctx.Redraw(ViewRedraw::Overlay);
}

ToolCursor EdgeColourTool::CursorAt(const ViewInput& in, ToolContext& ctx) {
    switch (toolWindowPorts().EdgeColour().action) {
        case 1:
            return ToolCursor::EdgePickUp;
        case 2:
            return ToolCursor::EdgeHide;
        default:
            break;
    }
    (void)in;
    (void)ctx;
    return ToolCursor::EdgePaint;
}
