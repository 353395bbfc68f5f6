#include "views/development/tools/ToolHost.h"

#include "views/development/tools/MeasureTool.h"
#include "views/development/tools/SimpleTools.h"

ToolHost::ToolHost() : current_(Make(DevTool::Select)) {}
ToolHost::~ToolHost() = default;

std::unique_ptr<DevViewTool> ToolHost::Make(DevTool t) {
    switch (t) {
        case DevTool::Select:
            return std::make_unique<SelectTool>();
        case DevTool::Rotate:
            return std::make_unique<RotateTool>();
        case DevTool::Measure:
            return std::make_unique<MeasureTool>();
        default:
            return std::make_unique<PassiveTool>(t);
    }
}

ViewRedraw ToolHost::Select(DevTool t) {
    if (t == current_->Kind()) return ViewRedraw::None;
    current_ = Make(t);
    return ViewRedraw::Overlay;
}

template <class F>
ViewRedraw ToolHost::Run(ToolContext& ctx, F&& f) {
    ctx.redraw = ViewRedraw::None;
    f();
    const ViewRedraw r = ctx.redraw;
    ctx.redraw = ViewRedraw::None;
    return r;
}

ViewRedraw ToolHost::Press(const ViewInput& in, ToolContext& ctx) {
    if (in.button == kButtonRight) {
        rightPress_ = in.px;
        rightDown_ = true;
        return ViewRedraw::None;
    }
    if (in.button != kButtonLeft) return ViewRedraw::None;
    return Run(ctx, [&] { current_->OnPress(in, ctx); });
}

ViewRedraw ToolHost::Move(const ViewInput& in, ToolContext& ctx) {
    return Run(ctx, [&] { current_->OnMove(in, ctx); });
}

ViewRedraw ToolHost::Release(const ViewInput& in, ToolContext& ctx) {
    if (in.button == kButtonRight) {
        if (!rightDown_) return ViewRedraw::None;
        rightDown_ = false;
        const int dx = in.px.x - rightPress_.x, dy = in.px.y - rightPress_.y;
        if (dx * dx + dy * dy > kClickDistance2) return ViewRedraw::None;  // it was a pan
        return Run(ctx, [&] {
            if (!current_->OnRightClick(in, ctx) && ctx.requestMenu)
                ctx.requestMenu(kToolsMenu, in.px);
        });
    }
    if (in.button != kButtonLeft) return ViewRedraw::None;
    return Run(ctx, [&] { current_->OnRelease(in, ctx); });
}

ViewRedraw ToolHost::DoubleClick(const ViewInput& in, ToolContext& ctx) {
    if (in.button != kButtonLeft) return ViewRedraw::None;
    return Run(ctx, [&] { current_->OnDoubleClick(in, ctx); });
}

ViewRedraw ToolHost::Key(const ViewInput& in, ToolContext& ctx) {
    return Run(ctx, [&] {
        if (current_->OnKey(in, ctx)) return;
        if (in.key == ViewKey::Escape && current_->Busy()) {
            current_->Cancel(ctx);
            ctx.Redraw(ViewRedraw::Overlay);
        }
    });
}

void ToolHost::AfterHint(const HintResult& r, const PMdoc& doc) {
    if (r.resetPicks) current_->Reset();
    current_->DropStale(doc);
}
