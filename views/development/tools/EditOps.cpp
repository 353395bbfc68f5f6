#include "views/development/tools/EditOps.h"

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "views/DisplayState.h"
#include "views/development/tools/ToolContext.h"
#include "views/development/tools/ToolWindowPorts.h"

bool IsFlapCommand(int id) {
    using namespace flapcmd;
    for (int c : {kSwitchSide, kClear, kRemove, kMountain, kValley, kNoFold, kThisSide, kOtherSide,
                  kBothSides, kNeitherSide})
        if (c == id) return true;
    return false;
}

bool ApplyFlapCommand(int id, PartOutlineEdge& rec) {
    using namespace flapcmd;
    if (!rec.a) return false;
    FlapParam& mine = rec.a->flap;
    FlapParam* theirs = rec.a->twin ? &rec.a->twin->flap : nullptr;
    auto sides = [&](uint32_t a, uint32_t b) {
        mine.hasFlap = a;
        if (theirs) theirs->hasFlap = b;
    };
    switch (id) {
        case kSwitchSide:
            if (theirs) {
                mine.hasFlap = !mine.hasFlap;
                theirs->hasFlap = !theirs->hasFlap;
            } else if (rec.boundaryStyle == 0) {
                rec.boundaryStyle = 1;
                mine.hasFlap = 1;
            } else {
                rec.boundaryStyle = 0;
                mine.hasFlap = 0;
            }
            return true;
        case kClear:
            mine.hasFlap = 0;
            return true;
        case kRemove:
            mine.hasFlap = 0;
            rec.boundaryStyle = 0;
            return true;
        case kMountain:
        case kValley:
        case kNoFold:
            rec.boundaryStyle = id == kMountain ? 1 : id == kValley ? 2 : 3;
            mine.hasFlap = 1;
            return true;
        case kThisSide:
            sides(1, 0);
            return true;
        case kOtherSide:
            sides(0, 1);
            return true;
        case kBothSides:
            sides(1, 1);
            return true;
        case kNeitherSide:
            sides(0, 0);
            return true;
        default:
            return false;
    }
}

namespace {

void CheckInterferenceWhenOn(PMdoc& doc) {
    if (displayState().InterferenceCheckOn && doc.development) doc.development->CheckInterference();
}

void UpdatePageGrid(ToolContext& ctx) {
    if (ctx.view)
        ctx.view->UpdatePageGrid(*ctx.doc, false);
    else
        ctx.doc->UpdatePageCount(false);
}

}  // namespace

void OnLayoutChanged(ToolContext& ctx) {
    if (!ctx.doc) return;
    UpdatePageGrid(ctx);
    ctx.doc->PushUndoDevelopment(0);
    CheckInterferenceWhenOn(*ctx.doc);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

void RebuildLayoutAndRefresh(ToolContext& ctx) {
    if (!ctx.doc || !ctx.doc->development) return;
    ctx.doc->development->UpdateExtent(true);
    ClassifyPartEdgeLines(*ctx.doc->development);
    OnLayoutChanged(ctx);
}

void RunFlapCommand(int id, PartOutlineEdge* rec, ToolContext& ctx) {
    if (!rec || !ctx.doc || !ctx.doc->development || !ApplyFlapCommand(id, *rec)) return;
    if (id != flapcmd::kSwitchSide) {
        RebuildLayoutAndRefresh(ctx);
        return;
    }
    DevFigure& fig = *ctx.doc->development;
    fig.UpdateExtent(true);
    ClassifyPartEdgeLines(fig);
    UpdatePageGrid(ctx);
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

void ApplyRotation(ToolContext& ctx, TKelement& el, double cx, double cy, double angle) {
    ctx.Modified();
    el.Rotate(cx, cy, angle);
    if (!ctx.doc) return;
    UpdatePageGrid(ctx);
    CheckInterferenceWhenOn(*ctx.doc);
}

std::uint32_t ApplyEdgeColor(const EdgeColourPick& item, int action, std::uint32_t rgb) {
    if (!item.rec || !item.rec->a) return 0;
    ModelHalfEdge& c = *item.rec->a;
    float* colour = item.flap ? c.flap.fillColor : c.lineColor;
    switch (action) {
        case 0: {
            const float f[3] = {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                                (rgb & 0xFF) / 255.0f};
            auto paint = [&f](float* to) {
                for (int k = 0; k < 3; ++k) to[k] = f[k];
            };
            paint(colour);
            if (!item.flap) {
                item.rec->flat = 0;
                if (item.rec->b) paint(item.rec->b->lineColor);
            }
            return 0;
        }
        case 1: {
            auto byte = [](float v) {
                const double b = static_cast<double>(v) * 255;
                return b <= 0 ? 0u : b >= 255 ? 255u : static_cast<std::uint32_t>(b);
            };
            const std::uint32_t picked =
                (byte(colour[0]) << 16) | (byte(colour[1]) << 8) | byte(colour[2]);
            if (toolWindowPorts().pickUpEdgeColour) toolWindowPorts().pickUpEdgeColour(picked);
            return picked;
        }
        case 2:
            if (!item.flap) item.rec->flat = 1;
            return 0;
        default:
            return 0;
    }
}
