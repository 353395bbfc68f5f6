/*
 * Passes the view's mouse and key events to the one current tool and returns the redraw level
 * raised meanwhile. Handlers that call the tool do so inside Run, which reads that level from the
 * context. A gesture whose release was lost is cancelled before the tool gets the next left press,
 * move or double click. Right clicks are paired from press and release here, then offered to the
 * tool before a menu is chosen.
 */
#include "views/development/tools/ToolHost.h"

#include "core/document/Document.h"
#include "core/figure/Selection.h"
#include "views/development/tools/EditTool.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/MeasureTool.h"
#include "views/development/tools/SelectTool.h"
#include "views/development/tools/SimpleTools.h"
#include "views/development/tools/TextTool.h"

ToolHost::ToolHost() : current_(Make(DevTool::Select)) {}
ToolHost::~ToolHost() = default;

std::unique_ptr<DevViewTool> ToolHost::Make(DevTool t) {
    switch (t) {
        case DevTool::Flap:
            return std::make_unique<FlapTool>();
        case DevTool::Rotate:
            return std::make_unique<RotateTool>();
        case DevTool::SeparateJoin:
            return std::make_unique<SeparateJoinTool>();
        case DevTool::Text:
            return std::make_unique<TextTool>();
        case DevTool::PartsList:
            return std::make_unique<SelectTool>(DevTool::PartsList);
        case DevTool::EdgeColour:
            return std::make_unique<EdgeColourTool>();
        case DevTool::Measure:
            return std::make_unique<MeasureTool>();
        default:
            return std::make_unique<SelectTool>(t);
    }
}

ViewRedraw ToolHost::Select(DevTool t) {
    if (t == current_->Kind()) return ViewRedraw::None;
    current_ = Make(t);
    // The old tool's picks went with its object, so the overlay is redrawn without them.
    return ViewRedraw::Overlay;
}

template <class F>
ViewRedraw ToolHost::Run(ToolContext& ctx, F&& f) {
    // Cleared first so that a level left over from earlier does not count, and again after the
    // call so that it is not reported twice. Redraw keeps the highest level: a body that raises
    // Overlay and then Figure returns Figure.
    ctx.redraw = ViewRedraw::None;
    f();
    const ViewRedraw r = ctx.redraw;
    ctx.redraw = ViewRedraw::None;
    return r;
}

void ToolHost::EndGesture(ToolContext& ctx) {
    // An idle tool is neither cancelled nor redrawn, so callers may call this on every event.
    if (!current_->Busy()) return;
    current_->Cancel(ctx);
    ctx.Redraw(ViewRedraw::Overlay);
}

ViewRedraw ToolHost::LoseMouse(ToolContext& ctx) {
    return Run(ctx, [&] { EndGesture(ctx); });
}

ViewRedraw ToolHost::Press(const ViewInput& in, ToolContext& ctx) {
    if (in.button == kButtonRight) {
        rightPress_ = in.px;
        rightDown_ = true;
        // The right click's menu would take the left button's release: the
        // gesture ends here, as Esc ends it.
        return Run(ctx, [&] { EndGesture(ctx); });
    }
    if (in.button != kButtonLeft) return ViewRedraw::None;
    return Run(ctx, [&] {
        // A press while a gesture still runs: its release was lost.
        EndGesture(ctx);
        current_->OnPress(in, ctx);
    });
}

ViewRedraw ToolHost::Move(const ViewInput& in, ToolContext& ctx) {
    return Run(ctx, [&] {
        // The left button went up where this view did not see it.
        if (!(in.buttons & kButtonLeft)) EndGesture(ctx);
        // Runs even when the gesture was just ended, so the tool still learns the pointer's new
        // place.
        current_->OnMove(in, ctx);
    });
}

ViewRedraw ToolHost::Release(const ViewInput& in, ToolContext& ctx) {
    if (in.button == kButtonRight) {
        // A release whose press was not seen here has no start point to measure from.
        if (!rightDown_) return ViewRedraw::None;
        rightDown_ = false;
        // The squared distance avoids a root: 3 pixels sideways give 9, still a click, while 3
        // across and 1 down give 10, a pan.
        const int dx = in.px.x - rightPress_.x, dy = in.px.y - rightPress_.y;
        if (dx * dx + dy * dy > kClickDistance2) return ViewRedraw::None;  // it was a pan
        return Run(ctx, [&] { RightClick(in, ctx); });
    }
    if (in.button != kButtonLeft) return ViewRedraw::None;
    return Run(ctx, [&] { current_->OnRelease(in, ctx); });
}

ViewRedraw ToolHost::DoubleClick(const ViewInput& in, ToolContext& ctx) {
    if (in.button != kButtonLeft) return ViewRedraw::None;
    return Run(ctx, [&] {
        EndGesture(ctx);
        current_->OnDoubleClick(in, ctx);
    });
}

ViewRedraw ToolHost::Key(const ViewInput& in, ToolContext& ctx) {
    return Run(ctx, [&] {
        // The order decides who gets a key: one the tool uses goes no further, so Escape ends the
        // gesture here only when the tool left it alone. Key releases skip the nudge, or one
        // stroke could move the selection twice.
        if (current_->OnKey(in, ctx)) return;
        // The arrows move the selection in every tool.
        if (!in.keyRelease && NudgeSelection(in.key, ctx)) return;
        if (in.key == ViewKey::Escape) EndGesture(ctx);
    });
}

void ToolHost::AfterHint(const HintResult& r, const PMdoc& doc) {
    if (r.resetPicks) current_->Reset();
    // Also runs without a reset, since an edit may remove the target of a single pick while the
    // others stay good.
    current_->DropStale(doc);
}

void ToolHost::RightClick(const ViewInput& in, ToolContext& ctx) {
    if (current_->OnRightClick(in, ctx)) return;
    auto menu = [&](int id) {
        if (ctx.requestMenu) ctx.requestMenu(id, in.px);
    };
    if (ctx.doc && ctx.doc->development && ctx.view) {
        // An image or a text under the pointer becomes the selection and
        // brings up its own menu.
        for (const auto& [filter, id] : {std::pair{HitFilter::Images, kImageMenu},
                                         std::pair{HitFilter::Texts, kTextMenu}}) {
            // Images are tried first, so an image wins where it and a text both lie under the
            // pointer.
            if (TKelement* el = HitTestElement(*ctx.view, *ctx.doc, in.px, filter)) {
                // Selected before the menu opens, because the text menu's commands work on the
                // first selected element.
                SelectOnly(ctx.selection(), el, true);
                ctx.Redraw(ViewRedraw::Figure);
                menu(id);
                return;
            }
        }
        // An id of 0 means the tool has no menu here, and the tools menu below is used.
        if (const int id = current_->OnRightClickMenu(in, ctx)) {
            ctx.Redraw(ViewRedraw::Overlay);
            menu(id);
            return;
        }
    }
    ctx.Redraw(ViewRedraw::Overlay);
    menu(kToolsMenu);
}
