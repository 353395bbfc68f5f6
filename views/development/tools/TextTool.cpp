/*
 * Turns clicks and double clicks into EditText calls on the text hit; presses and drags only touch
 * the selection.
 */
#include "views/development/tools/TextTool.h"

#include "core/document/Document.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/TextOps.h"

namespace {

TKstring* TextUnder(const ViewInput& in, ToolContext& ctx) {
    return static_cast<TKstring*>(HitTestElement(*ctx.view, *ctx.doc, in.px, HitFilter::Texts));
}

}  // namespace

void TextTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    SelectUnder(in, ctx);
}

void TextTool::Click(const ViewInput& in, ToolContext& ctx) {
    ClearIfAny(ctx);
    // A miss gives null, which EditText takes as a new text at the pointer.
    EditText(ctx, TextUnder(in, ctx), in.mm);
}

void TextTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    ClearIfAny(ctx);
}

void TextTool::OnDoubleClick(const ViewInput& in, ToolContext& ctx) {
    if (!ctx.doc || !ctx.doc->development || !ctx.view) return;
    TKstring* t = TextUnder(in, ctx);
    // Null must stop here, or a double click on empty paper would make a text.
    if (!t) return;
    EditText(ctx, t, in.mm);
    ResetPickState(ctx, true);
    ctx.Redraw(ViewRedraw::Figure);
}
