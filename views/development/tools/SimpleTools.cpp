/*
 * Turns clicks, bands and drags into flap, rotation, cut, join and edge colour edits. Between
 * events the tools keep their picks in preview_ as references and resolve them when a later event
 * needs the corner or element, skipping those that no longer resolve. Flap and colour bands gather
 * references during the drag and apply them together at the release. Rotation instead changes the
 * element at each drag step and closes with one Finish. After an edit the picks are dropped and
 * the views are asked to redraw.
 */
#include "views/development/tools/SimpleTools.h"

#include <cmath>

#include "core/base/Globals.h"
#include "core/base/UiHooks.h"
#include "core/document/Document.h"
#include "core/edit/PartEdit.h"
#include "core/figure/LineKinds.h"
#include "core/figure/Selection.h"
#include "views/DisplayState.h"
#include "views/development/tools/EditOps.h"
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

// OnDoubleClick and Cancel test this themselves; the handlers that use the document directly need
// it to be set before they are called.
bool HasDevelopment(const ToolContext& ctx) {
    return ctx.doc && ctx.doc->development && ctx.view;
}

Point2D BoxCentre(const TKelement& el) {
    return {el.bounds.x + el.bounds.w / 2, el.bounds.y + el.bounds.h / 2};
}

// Turns p about c by `angle` (layout frame, as TKelement::Rotate).
Point2D Turned(Point2D p, Point2D c, double angle) {
    const double dx = p.x - c.x, dy = p.y - c.y, co = std::cos(angle), si = std::sin(angle);
    // With c at (1, 0), p at (3, 0) and a quarter turn, dx is 2 and dy is 0, which gives (1, 2).
    return {c.x + dx * co - dy * si, c.y + dx * si + dy * co};
}

}  // namespace

// ------------------------------------------------------------------ flaps

PartOutlineEdge* FlapTool::PickedEdge(const PMdoc& doc) const {
    // Null both when the reference no longer resolves and when its corner has no outline record,
    // so callers must test the result.
    const ModelHalfEdge* c = preview_.pendingEdge.Resolve(doc);
    return c ? c->outline : nullptr;
}

void FlapTool::Hover(const ViewInput& in, ToolContext& ctx) {
    Hovered(preview_.hoverEdge, SideUnder(in, ctx), ctx);
}

void FlapTool::Click(const ViewInput& in, ToolContext& ctx) {
    if (PartOutlineEdge* rec = PickEdge(*ctx.view, *ctx.doc, in.px)) {
        // Set before the window is called, so that PickedEdge answers with the clicked side while
        // the flap is applied.
        preview_.pendingEdge = CornerRef::Of(rec->a);
        const ToolWindowPorts& w = toolWindowPorts();
        if (w.ApplyFlapToEdge(*rec)) {
            // A new shape keeps the line kinds; a flap added or taken away
            // changes them.
            if (w.FlapToolMode() == 1)
                OnLayoutChanged(ctx);
            else
                RebuildLayoutAndRefresh(ctx);
        }
    }
    // Both picks go even when the click hit no side, so a side chosen by an earlier right click is
    // forgotten too.
    preview_.pendingEdge = {};
    preview_.hoverEdge = {};
    ctx.Redraw(ViewRedraw::Overlay);
}

void FlapTool::Drag(const ViewInput& in, ToolContext& ctx) {
    if (!preview_.band.active) return;
    preview_.band.corner = in.px;
    // Mode 1 changes the shape of flaps, so the band looks for flaps; in any other mode it looks
    // for sides.
    const bool shape = toolWindowPorts().FlapToolMode() == 1;
    const std::vector<PartOutlineEdge*> recs =
        shape ? BandFlaps(*ctx.view, *ctx.doc, preview_.band.anchor, preview_.band.corner)
              : BandSides(*ctx.view, *ctx.doc, preview_.band.anchor, preview_.band.corner);
    // Rebuilt on each move, so that sides drop out again when the band shrinks.
    preview_.flapBand.clear();
    for (PartOutlineEdge* r : recs) preview_.flapBand.push_back({CornerRef::Of(r->a), shape});
    ctx.Redraw(ViewRedraw::Overlay);
}

void FlapTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    std::vector<PartOutlineEdge*> recs;
    {
        // The lookup lives only in this block and is gone before the flap window changes the
        // figure.
        CornerLookup look(*ctx.doc);
        for (const EdgeItemRef& item : preview_.flapBand)
            if (ModelHalfEdge* c = look.Resolve(item.corner))
                if (c->outline) recs.push_back(c->outline);
    }
    preview_.band = {};
    preview_.flapBand.clear();
    ctx.Redraw(ViewRedraw::Overlay);
    if (recs.empty()) return;
    // The whole band in one call, so that the window measures the figure and
    // shows its controls once, not once per side. As for a click: no undo
    // entry when the window changed nothing.
    if (toolWindowPorts().ApplyFlapToEdges(recs)) RebuildLayoutAndRefresh(ctx);
}

int FlapTool::OnRightClickMenu(const ViewInput&, ToolContext& ctx) {
    const ModelHalfEdge* c = preview_.hoverEdge.Resolve(*ctx.doc);
    if (!c) return 0;
    // The hovered side becomes the pending one, which is what PickedEdge hands to the menu
    // commands.
    preview_.pendingEdge = preview_.hoverEdge;
    return c->twin ? 253 : 254;
}

// ----------------------------------------------------------------- rotate

void RotateTool::Reset() {
    EditTool::Reset();
    suppressNextClick_ = false;
}

int RotateTool::State() const {
    // The guide stays set until the turn is finished or cancelled, so the button must be down as
    // well.
    if (leftDown_ && preview_.rotateGuide) return kRotating;
    return EditTool::State();
}

void RotateTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    if (preview_.rotationElement.Resolve(*ctx.doc)) {
        // The press takes hold for the turning drag: at the corner under the
        // pointer, else at the pointer.
        const PartOutlineEdge* v = PickVertex(*ctx.view, *ctx.doc, in.px);
        // Drag measures the whole turn from this point, so it stays fixed until the next press;
        // rotateReference starts here too but moves with the element.
        firstGrab_ = v ? CornerOnPaper(*v->a) : in.mm;
        preview_.rotateReference = firstGrab_;
        preview_.rotateGuide = true;
        // Drag applies the difference from this value, so a rest from an earlier turn would make
        // the first step jump.
        totalAngle_ = 0;
        ctx.Redraw(ViewRedraw::Overlay);
        return;
    }
    // A reference that no longer resolves is dropped here, because DragEnd asks only whether it is
    // empty and would take a drag of the selection for a turn.
    preview_.rotationElement = {};
    SelectUnder(in, ctx);
}

void RotateTool::Hover(const ViewInput& in, ToolContext& ctx) {
    const PartOutlineEdge* v = PickVertex(*ctx.view, *ctx.doc, in.px);
    const CornerRef corner = CornerRef::Of(v ? v->a : nullptr);
    // A corner wins over a side, so the two are never highlighted together.
    const CornerRef side = v ? CornerRef{} : SideUnder(in, ctx);
    if (corner == preview_.hoverCorner && side == preview_.hoverEdge) return;
    preview_.hoverCorner = corner;
    preview_.hoverEdge = side;
    ctx.Redraw(ViewRedraw::Overlay);
}

void RotateTool::Drag(const ViewInput& in, ToolContext& ctx) {
    TKelement* el = preview_.rotationElement.Resolve(*ctx.doc);
    if (!el || !preview_.rotateGuide) {
        DragSelection(in, ctx);
        return;
    }
    const Point2D c = preview_.pivot;
    // The total is taken afresh from the grab point and only the difference is applied, so
    // snapping acts on the whole turn and not on each step. Totals of 0.5 and then 0.75 radians
    // apply steps of 0.5 and 0.25.
    const double total =
        RotateTotalAngle(c, firstGrab_, in.mm, RotateSnapTolerance(in.modifiers));
    const double step = total - totalAngle_;
    ApplyRotation(ctx, *el, c.x, c.y, step);
    // Turned by the same step as the element, so the guide's end stays on the point that was
    // grabbed.
    preview_.rotateReference = Turned(preview_.rotateReference, c, step);
    totalAngle_ = total;
    // The compiled figure shows the element where the turn began.
    preview_.ghosts.transform.angle = total;
    preview_.ghosts.transform.centre = c;
    ctx.Redraw(ViewRedraw::Transform);
}

void RotateTool::DragEnd(const ViewInput& in, ToolContext& ctx) {
    // With an element chosen the release goes the way of a click, which finishes the turn;
    // otherwise it ends a drag of the selection.
    if (!preview_.rotationElement.empty()) {
        RotateClick(in, ctx);
        return;
    }
    ClearSelection(ctx.selection(), true);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

void RotateTool::RotateClick(const ViewInput& in, ToolContext& ctx) {
    // Swallows one click only, the release that belongs to a squaring double click.
    if (suppressNextClick_) {
        suppressNextClick_ = false;
        return;
    }
    if (!ctx.selection().empty()) {
        ClearSelection(ctx.selection(), true);
        ctx.UpdateAll(kHintRedraw);
        ctx.Redraw(ViewRedraw::Figure);
    }
    // A click with an element held ends the turn and goes no further, so the same click does not
    // choose a new pivot.
    if (TKelement* el = preview_.rotationElement.Resolve(*ctx.doc)) {
        Finish(*el, ctx);
        return;
    }
    preview_.rotationElement = {};
    if (const PartOutlineEdge* v = PickVertex(*ctx.view, *ctx.doc, in.px)) {
        if (TKpart* part = v->a->face ? v->a->face->part : nullptr) {
            // The outermost group is turned, not the part alone, so that grouped elements keep
            // their places relative to each other.
            TKelement* top = part->GetTopGroup();
            preview_.pivot = CornerOnPaper(*v->a);
            preview_.rotationElement = ElementRef::Of(top);
            // Kept apart from the pivot: the element turns about the corner, while Finish needs
            // the box centre from before the turn.
            centre_ = BoxCentre(*top);
        }
    }
    ctx.Redraw(ViewRedraw::Overlay);
}

void RotateTool::Finish(TKelement& el, ToolContext& ctx) {
    // Must run before the resets below. Once the element reference is empty, the next click
    // chooses a pivot again.
    FinishRotation(ctx, el, centre_, ctx.KeepCenterAfterRotate());
    preview_.rotationElement = {};
    preview_.rotateGuide = false;
    preview_.ghosts.transform = {};
    totalAngle_ = 0;
}

void RotateTool::OnDoubleClick(const ViewInput& in, ToolContext& ctx) {
    // Corners are left alone, since there a click chooses the pivot.
    if (!HasDevelopment(ctx) || PickVertex(*ctx.view, *ctx.doc, in.px)) return;
    PartOutlineEdge* rec = PickEdge(*ctx.view, *ctx.doc, in.px);
    TKpart* part = rec && rec->a->face ? rec->a->face->part : nullptr;
    // The side runs from its corner to the next one, so both are needed to find its direction.
    if (!part || !rec->a->next) return;
    preview_.pendingEdge = CornerRef::Of(rec->a);
    TKelement* top = part->GetTopGroup();
    // Taken before the turn: turning about the side's first corner moves the box and with it the
    // centre.
    const Point2D centre = BoxCentre(*top);
    const Point2D a = CornerOnPaper(*rec->a), b = CornerOnPaper(*rec->a->next);
    ApplyRotation(ctx, *top, a.x, a.y, SquaringTurn(a, b));
    FinishRotation(ctx, *top, centre, ctx.KeepCenterAfterRotate());
    // The release of this double click comes as a click of its own: it must
    // not pick a pivot or finish a turn.
    suppressNextClick_ = true;
    // This handler does not go through OnPress, so the button state and press position are
    // recorded by hand for the release that follows.
    leftDown_ = true;
    down_ = last_ = in.px;
}

bool RotateTool::OnRightClick(const ViewInput&, ToolContext& ctx) {
    // False tells the caller that there was nothing to cancel.
    if (preview_.rotationElement.empty() && preview_.pendingEdge.empty()) return false;
    // The status help promises that a right click cancels the chosen centre.
    preview_.rotationElement = {};
    preview_.pendingEdge = {};
    preview_.rotateGuide = false;
    ctx.Redraw(ViewRedraw::Overlay);
    return true;
}

void RotateTool::Cancel(ToolContext& ctx) {
    // Esc during a turn keeps what was turned, as one undo step.
    if (preview_.rotateGuide && HasDevelopment(ctx))
        if (TKelement* el = preview_.rotationElement.Resolve(*ctx.doc)) Finish(*el, ctx);
    // Comes after Finish, which still needs the element reference and centre_.
    EditTool::Cancel(ctx);
}

// ----------------------------------------------------- separate and join

void SeparateJoinTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    // On a side nothing is selected, because the click that follows will cut or join there.
    if (!PickEdge(*ctx.view, *ctx.doc, in.px)) SelectUnder(in, ctx);
}

void SeparateJoinTool::Hover(const ViewInput& in, ToolContext& ctx) {
    if (preview_.pendingEdge.empty())
        Hovered(preview_.hoverEdge, SideUnder(in, ctx), ctx);
    else
        ctx.Redraw(ViewRedraw::Overlay);  // the arrow follows the pointer
}

void SeparateJoinTool::Click(const ViewInput& in, ToolContext& ctx) {
    ClearIfAny(ctx);
    PMdoc& doc = *ctx.doc;
    const bool check = displayState().InterferenceCheckOn;
    // Passes the edit functions' int flag on to the view as a bool; any value but 0 counts as
    // true.
    const PageGridUpdate grid = [&ctx](int flag) { ctx.view->UpdatePageGrid(*ctx.doc, flag != 0); };
    // A pending side takes this click wherever it lands. The click's place on the paper goes along
    // because it decides which of the two parts is kept.
    if (ModelHalfEdge* pending = preview_.pendingEdge.Resolve(doc)) {
        EdgeToolCompleteJoin(doc, pending->outline, in.mm, check, grid);
        AfterEdit(ctx);
    } else if (PartOutlineEdge* rec = PickEdge(*ctx.view, doc, in.px)) {
        // Only a cut changes the figure at the first click; a pending join just stores the side
        // and waits for the next one.
        switch (EdgeToolFirstClick(doc, rec, check, grid)) {
            case EdgeToolClick::kCut:
                AfterEdit(ctx);
                break;
            case EdgeToolClick::kJoinPending:
                preview_.pendingEdge = CornerRef::Of(rec->a);
                ctx.Redraw(ViewRedraw::Overlay);
                break;
            case EdgeToolClick::kNothing:
                break;
        }
    } else {
        // Reached when the click hit no side; it also drops a pending reference that no longer
        // resolves.
        preview_.pendingEdge = {};
    }
    if (ctx.refreshIdleText) ctx.refreshIdleText();
}

void SeparateJoinTool::AfterEdit(ToolContext& ctx) {
    // The picks go before the views are told, so that no redraw shows them on the changed outline.
    preview_.pendingEdge = {};
    preview_.hoverEdge = {};
    ctx.Modified();
    uiHooks().RebuildPartsList(*ctx.doc->development);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

void SeparateJoinTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    ClearIfAny(ctx);
}

bool SeparateJoinTool::OnRightClick(const ViewInput&, ToolContext& ctx) {
    // Only a pending join is cancelled here; otherwise the result is false and nothing changes.
    if (preview_.pendingEdge.empty()) return false;
    preview_.pendingEdge = {};
    ctx.Redraw(ViewRedraw::Overlay);
    return true;
}

// ------------------------------------------------------------ edge colour

void EdgeColourTool::Hover(const ViewInput& in, ToolContext& ctx) {
    const EdgeColourPick p =
        PickEdgeForColour(*ctx.view, *ctx.doc, in.px, toolWindowPorts().EdgeColour());
    // At most one entry while hovering; the band fills the same list with many.
    std::vector<EdgeItemRef> items;
    if (p.rec) items.push_back({CornerRef::Of(p.rec->a), p.flap});
    if (items != preview_.colourItems) preview_.colourItems = std::move(items);
    ctx.Redraw(ViewRedraw::Overlay);
}

void EdgeColourTool::Click(const ViewInput& in, ToolContext& ctx) {
    const ToolWindowPorts& w = toolWindowPorts();
    const EdgeColourTargets t = w.EdgeColour();
    const EdgeColourPick p = PickEdgeForColour(*ctx.view, *ctx.doc, in.px, t);
    if (p.rec) {
        ApplyToItems({p}, ctx);
        return;
    }
    // The pixel is read only for the pick-up action, and only when both the pixel reader and the
    // port to receive the colour are set.
    if (t.action != 1 || !ctx.pixelAt || !w.pickUpEdgeColour) return;
    if (const std::optional<std::uint32_t> rgb = ctx.pixelAt(in.px)) w.pickUpEdgeColour(*rgb);
}

void EdgeColourTool::Drag(const ViewInput& in, ToolContext& ctx) {
    if (!preview_.band.active) return;
    preview_.band.corner = in.px;
    const EdgeColourTargets t = toolWindowPorts().EdgeColour();
    const ScreenPoint a = preview_.band.anchor, b = preview_.band.corner;
    preview_.colourItems.clear();
    // Sides are tested one by one against the palette's targets, whereas flaps are let in or left
    // out all together by a single test.
    for (PartOutlineEdge* r : BandSides(*ctx.view, *ctx.doc, a, b))
        if (EdgeColourAcceptsSide(*r, ctx.doc->settings, t))
            preview_.colourItems.push_back({CornerRef::Of(r->a), false});
    if (EdgeColourAcceptsFlaps(t))
        for (PartOutlineEdge* r : BandFlaps(*ctx.view, *ctx.doc, a, b))
            preview_.colourItems.push_back({CornerRef::Of(r->a), true});
    ctx.Redraw(ViewRedraw::Overlay);
}

void EdgeColourTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    // A list of its own is needed because ApplyToItems clears preview_.colourItems. Entries that
    // no longer resolve, or have no outline record, are left out.
    std::vector<EdgeColourPick> items;
    {
        CornerLookup look(*ctx.doc);
        for (const EdgeItemRef& item : preview_.colourItems)
            if (ModelHalfEdge* c = look.Resolve(item.corner))
                if (c->outline) items.push_back({c->outline, item.flap});
    }
    preview_.band = {};
    ctx.Redraw(ViewRedraw::Overlay);
    if (!items.empty()) ApplyToItems(items, ctx);
    preview_.colourItems.clear();
}

void EdgeColourTool::ApplyToItems(const std::vector<EdgeColourPick>& items, ToolContext& ctx) {
    const ToolWindowPorts& w = toolWindowPorts();
    // Action and colour are read once, so the whole band gets the same treatment.
    const int action = w.EdgeColour().action;
    const std::uint32_t rgb = w.EdgeColourRgb();
    for (const EdgeColourPick& p : items) ApplyEdgeColor(p, action, rgb);
    // Runs once after the loop and before the undo entry, so the entry is made with the line kinds
    // already matching the new colours.
    ClassifyPartEdgeLines(*ctx.doc->development);
    preview_.colourItems.clear();
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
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
