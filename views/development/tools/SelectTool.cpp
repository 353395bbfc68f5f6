/*
 * Turns presses, clicks and drags into changes of the selection, for both the selecting tool and
 * the parts-list tool. ToolPress decides what the gesture is about by testing image handles, then
 * the rotate handle, then elements, then empty paper. Click and DragEnd finish what it began,
 * using the element noted in addedOnPress_ and the band elements. Hover and double click work
 * apart from that path and mark corresponding edges and faces.
 */
#include "views/development/tools/SelectTool.h"

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/figure/Selection.h"
#include "views/DisplayState.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ToolWindowPorts.h"

namespace {

// The image selected alone, or null.
TKelement* LoneImage(const SelectionList& sel) {
    return sel.size() == 1 && sel.front()->kind == kElementImage ? sel.front() : nullptr;
}

}  // namespace

void SelectTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    PMdoc& doc = *ctx.doc;
    SelectionList& sel = ctx.selection();
    // Click reads this to tell an element added by the same press from one selected earlier. Left
    // over from an older press, it would stop a Ctrl click from removing anything.
    addedOnPress_ = nullptr;
    if (TKelement* img = LoneImage(sel)) {
        // Handles are numbered from 1, so 0 means that none was hit.
        if (const int h = HitImageHandle(*ctx.view, doc, *img, in.px)) {
            handle_ = h;
            imageBoxAtPress_ = img->bounds;
            editDrag_ = true;
            return;
        }
    }
    if (kind_ == DevTool::Select && !displayState().HighlightPartsIn3D) {
        if (TKelement* el = HitRotateHandle(*ctx.view, doc, in.px)) {
            preview_.rotationElement = ElementRef::Of(el);
            // The pivot is the middle of the box: x 10 and width 40 give 30.
            preview_.pivot = {el->bounds.x + el->bounds.w / 2, el->bounds.y + el->bounds.h / 2};
            totalAngle_ = 0;
            ctx.Redraw(ViewRedraw::Overlay);
            return;
        }
    }
    if (TKelement* el = HitTestElement(*ctx.view, doc, in.px)) {
        // A plain press on a selected element keeps the others selected too, so that a drag can
        // move them together.
        if (sel.Contains(el)) return;  // a Ctrl or Shift click may remove it later
        if (in.Ctrl() || in.Shift()) {
            AddToSelection(sel, el, true);
            addedOnPress_ = el;
            ctx.UpdateAll(kHintRedraw);
            ctx.Redraw(ViewRedraw::Figure);
        } else {
            SelectOnlyElement(el, ctx);
        }
        return;
    }
    // With Ctrl or Shift held, a miss keeps the selection and starts no band.
    if (in.Ctrl() || in.Shift()) return;
    ResetPickState(ctx, true);
    preview_.buttonDown = true;
    if (kind_ == DevTool::Select) StartBand(in.px, ctx);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

void SelectTool::Click(const ViewInput& in, ToolContext& ctx) {
    SelectionList& sel = ctx.selection();
    TKelement* el = HitTestElement(*ctx.view, *ctx.doc, in.px);
    // An element that this very press added stays; without the last test a Ctrl click would add
    // and remove it at once.
    if (el && sel.Contains(el) && (in.Ctrl() || in.Shift()) && !addedOnPress_) {
        RemoveFromSelection(sel, el);
        el->selected = 0;
        if (kind_ == DevTool::PartsList) SyncPartsListSelection();
    }
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

void SelectTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    SelectionList& sel = ctx.selection();
    if (kind_ == DevTool::PartsList) {
        ClearSelection(sel, true);
        ctx.Redraw(ViewRedraw::Figure);
        return;
    }
    if (!preview_.band.active) return;
    // Each touched element is toggled: with A and B selected, a band over B and C leaves A and C.
    for (TKelement* el : bandElements_) {
        if (sel.Contains(el)) {
            RemoveFromSelection(sel, el);
            el->selected = 0;
        } else {
            AddToSelection(sel, el, false);
        }
    }
    preview_.band = {};
    bandElements_.clear();
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

ToolCursor SelectTool::CursorAt(const ViewInput& in, ToolContext& ctx) {
    if (kind_ == DevTool::Select) {
        // The same condition as in ToolPress, so the rotate cursor shows only where a press would
        // take hold of the handle.
        if (!displayState().HighlightPartsIn3D && HitRotateHandle(*ctx.view, *ctx.doc, in.px))
            return ToolCursor::Rotate;
        if (TKelement* img = LoneImage(ctx.selection())) {
            // The two handles that share a cursor add up to 9; 0 leaves the choice to the base
            // class.
            switch (HitImageHandle(*ctx.view, *ctx.doc, *img, in.px)) {
                case 1:
                case 8:
                    return ToolCursor::SizeNESW;
                case 2:
                case 7:
                    return ToolCursor::SizeWE;
                case 3:
                case 6:
                    return ToolCursor::SizeNWSE;
                case 4:
                case 5:
                    return ToolCursor::SizeNS;
                default:
                    break;
            }
        }
    }
    return EditTool::CursorAt(in, ctx);
}

void SelectTool::Hover(const ViewInput& in, ToolContext& ctx) {
    if (kind_ != DevTool::PartsList) return;
    ModelHalfEdge* c = PickJoinableEdge(*ctx.view, *ctx.doc, in.px);
    const CornerRef now = CornerRef::Of(c);
    // The run of corresponding edges is worked out again only when the edge under the pointer
    // changes.
    if (now == preview_.hoverEdge) return;
    preview_.hoverEdge = now;
    preview_.correspondence.clear();
    for (ModelHalfEdge* r : CorrespondenceRun(c)) preview_.correspondence.push_back(CornerRef::Of(r));
    ctx.Redraw(ViewRedraw::Overlay);
}

void SelectTool::OnDoubleClick(const ViewInput& in, ToolContext& ctx) {
    if (!ctx.doc || !ctx.doc->development || !ctx.view) return;
    PMdoc& doc = *ctx.doc;
    // Cleared before the pick, so a double click beside the faces leaves none marked.
    ClearPartFaceMarks(*doc.development);
    if (ModelFace* face = PickFace(*ctx.view, doc, in.px)) {
        face->flag2 = 1;
        if (face->part) SelectOnly(ctx.selection(), face->part, true);
        const auto& turn = toolWindowPorts().startRotateTo;
        // The test for corners also keeps the division by their number below from dividing by
        // zero.
        if (ctx.AnimateFaceCheck() && turn && doc.model && !face->corners.empty()) {
            double c[3] = {};
            for (const auto& k : face->corners)
                for (int i = 0; i < 3; ++i) c[i] += k->vertex->pos[i];
            const double n = static_cast<double>(face->corners.size());
            // The mean of the corners, relative to the model's centre: x values 0, 4 and 2 with a
            // centre at 1.5 give 0.5.
            for (int i = 0; i < 3; ++i) c[i] = c[i] / n - doc.model->center[i];
            const auto [ax, ay] = FaceCheckAngles(face->normal, c);
            turn(ax, ay);
        }
    }
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}
