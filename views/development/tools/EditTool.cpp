/*
 * Turns press, move and release events into edits of the selected elements. A press records its
 * point and hands over to the tool; each move then changes the elements at once, using the step
 * since the last point. The release snaps if asked, pushes a single undo entry for the whole drag,
 * and then reports either a click or a drag end. The gesture flags, the two points and the preview
 * data are shared by these steps, so their resets must keep the order shown. Arrow keys and Delete
 * act outside a gesture and push their own undo entries.
 */
#include "views/development/tools/EditTool.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/figure/Selection.h"
#include "platform/Messages.h"
#include "views/DisplayState.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ImageOps.h"

namespace {

// Stays squared to match kClickDistance2: an offset of (3, 0) gives 9 and is still a click, while
// (2, 3) gives 13 and is a drag.
int Dist2(ScreenPoint a, ScreenPoint b) {
    const int dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The helpers below and most of the drag code use the document, the development and the view
// without testing them, so entry points have to pass this check first.
bool HasDevelopment(const ToolContext& ctx) {
    return ctx.doc && ctx.doc->development && ctx.view;
}

void UpdatePageGrid(ToolContext& ctx) {
    ctx.view->UpdatePageGrid(*ctx.doc, false);
}

void CheckInterferenceWhenOn(ToolContext& ctx) {
    if (displayState().InterferenceCheckOn) ctx.doc->development->CheckInterference();
}

// Takes the element out of its list and its group and frees it.
template <class T>
bool EraseFrom(std::vector<std::unique_ptr<T>>& list, TKelement* el) {
    auto it = std::find_if(list.begin(), list.end(), [el](const auto& p) { return p.get() == el; });
    if (it == list.end()) return false;
    // The group holds a plain pointer to the element, so it must be dropped before the erase frees
    // the object. The element is read only once it has been found in this list; after a true
    // result the caller's pointer is dead.
    if (TKgroup* g = el->parent) {
        auto& ch = g->children;
        ch.erase(std::remove(ch.begin(), ch.end(), el), ch.end());
    }
    list.erase(it);
    return true;
}

}  // namespace

// The kind test makes the cast to TKstring valid. The prefix must stand at the very start of the
// first line and in lower case, and the strict parse must also find a host, so a bare scheme
// yields an empty string.
std::string LinkOf(const TKelement& el) {
    if (el.kind != kElementText) return {};
    const auto& text = static_cast<const TKstring&>(el);
    if (text.lines.empty()) return {};
    const std::string& line = text.lines.front();
    if (line.rfind("http://", 0) != 0 && line.rfind("https://", 0) != 0) return {};
    const QUrl url(QString::fromStdString(line), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return {};
    return line;
}

void SelectUnder(const ViewInput& in, ToolContext& ctx) {
    if (TKelement* el = HitTestElement(*ctx.view, *ctx.doc, in.px)) {
        SelectOnly(ctx.selection(), el, true);
        ctx.UpdateAll(kHintRedraw);
        ctx.Redraw(ViewRedraw::Figure);
    }
}

void ClearIfAny(ToolContext& ctx) {
    // An already empty selection causes no update of the views.
    if (ctx.selection().empty()) return;
    ClearSelection(ctx.selection(), true);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

// The order of the tests decides which state wins: a held image handle comes before a turn, and a
// turn before a band. A rotation element counts as rotating only in the select tool.
int EditTool::State() const {
    if (!leftDown_) return kIdle;
    if (handle_) return kResizing;
    if (!preview_.rotationElement.empty() && Kind() == DevTool::Select) return kRotating;
    if (preview_.band.active) return kBanding;
    if (editDrag_) return kMoving;
    return kPressed;
}

void EditTool::Reset() {
    preview_ = {};
    leftDown_ = editDrag_ = moved_ = false;
    addedOnPress_ = nullptr;
    totalAngle_ = 0;
    handle_ = 0;
    bandElements_.clear();
}

void EditTool::ResetPickState(ToolContext& ctx, bool clearSelection) {
    if (clearSelection && ctx.doc) ClearSelection(ctx.selection(), true);
    // Reset clears leftDown_, and OnRelease ignores a release without it. Putting the flag and
    // points back lets a gesture that is still under way reach its normal end.
    const bool down = leftDown_;
    const ScreenPoint d = down_, l = last_;
    Reset();
    // The gesture under way keeps its points.
    leftDown_ = down;
    down_ = d;
    last_ = l;
    if (ctx.doc && ctx.doc->development) ClearPartFaceMarks(*ctx.doc->development);
}

void EditTool::SelectOnlyElement(TKelement* el, ToolContext& ctx) {
    SelectOnly(ctx.selection(), el, true);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

void EditTool::ClearAndTell(ToolContext& ctx) {
    ClearSelection(ctx.selection(), true);
    ctx.UpdateAll(kHintRedraw);
    ctx.Redraw(ViewRedraw::Figure);
}

void EditTool::StartBand(ScreenPoint at, ToolContext& ctx) {
    preview_.band = {true, at, at};
    bandElements_.clear();
    ctx.Redraw(ViewRedraw::Overlay);
}

void EditTool::CollectBand(ToolContext& ctx) {
    // The list is replaced on every call, so elements drop out again when the band shrinks.
    bandElements_ = BandElements(*ctx.view, *ctx.doc, preview_.band.anchor, preview_.band.corner);
}

void EditTool::OnPress(const ViewInput& in, ToolContext& ctx) {
    // Set before the development check, so that the tool counts as busy and the matching release
    // is accepted even without a development.
    leftDown_ = true;
    preview_.buttonDown = true;
    preview_.pointer = in.px;
    if (!HasDevelopment(ctx)) return;
    ClearPartFaceMarks(*ctx.doc->development);
    down_ = last_ = in.px;
    editDrag_ = moved_ = false;
    preview_.ghosts.transform = {};
    if (displayState().ShowGuides) {
        // A guide line under the pointer takes the press before the tool sees it. The non-zero
        // guideDrag then steers OnMove and OnRelease past the tool's drag and click.
        if (const int g = ctx.view->HitGuideLine(*ctx.doc, in.px)) {
            ctx.view->guideDrag = g;
            return;
        }
    }
    ToolPress(in, ctx);
}

void EditTool::OnMove(const ViewInput& in, ToolContext& ctx) {
    preview_.pointer = in.px;
    if (!HasDevelopment(ctx)) return;
    if (leftDown_ && ctx.view->guideDrag) {
        ctx.view->DragGuideLines(*ctx.doc, in.px);
        ctx.Redraw(ViewRedraw::Overlay);
    } else if (leftDown_ && (in.buttons & kButtonLeft)) {
        // Once set, this stays set for the gesture, even if the pointer comes back to where it was
        // pressed.
        if (Dist2(in.px, down_) > kClickDistance2) moved_ = true;
        Drag(in, ctx);
    } else {
        Hover(in, ctx);
        cursor_ = CursorAt(in, ctx);
    }
    // Updated only after Drag, because DragSelection measures its step from the previous point.
    last_ = in.px;
}

void EditTool::OnRelease(const ViewInput& in, ToolContext& ctx) {
    if (!leftDown_) return;
    leftDown_ = false;
    preview_.buttonDown = false;
    if (!HasDevelopment(ctx)) return;
    if (ctx.view->guideDrag) {
        ctx.view->guideDrag = 0;
        ctx.Redraw(ViewRedraw::Overlay);
        return;
    }
    // Must run before the rotation element is cleared below, since it uses that element to tell a
    // turn from a move and to skip snapping.
    if (editDrag_) FinishEditDrag(in, ctx);
    if (Kind() == DevTool::Select && !preview_.rotationElement.empty()) {
        preview_.rotationElement = {};
        ctx.Redraw(ViewRedraw::Overlay);
    }
    preview_.ghosts.transform = {};
    // Only the distance between press and release counts, so a drag that returns to its start is
    // finished above and then also handled as a click. The band is cleared before Click, but is
    // still there for DragEnd.
    if (Dist2(in.px, down_) <= kClickDistance2) {
        if (preview_.band.active) ctx.Redraw(ViewRedraw::Overlay);
        preview_.band = {};
        bandElements_.clear();
        if (OpensLinks() && OpenLink(in, ctx)) return;
        Click(in, ctx);
    } else {
        DragEnd(in, ctx);
    }
    // Cleared last, so that Click and DragEnd can still use it.
    addedOnPress_ = nullptr;
}

void EditTool::FinishEditDrag(const ViewInput& in, ToolContext& ctx) {
    SelectionList& sel = ctx.selection();
    const bool snapping = ctx.snapToGrid || displayState().ShowGuides;
    // Snapping needs a real move of exactly one element; resized or turned elements and larger
    // selections stay where they were dropped.
    if (!(in.px == down_) && snapping && sel.size() == 1 && handle_ == 0 &&
        preview_.rotationElement.empty()) {
        // Window managers often take Alt-drag for themselves: Alt held at
        // the release also leaves the element where it was dropped.
        if (in.Alt()) {
            if (ctx.showStatus)
                ctx.showStatus("Alt キーが押されているため、スナップしませんでした");
        } else {
            ctx.view->SnapToGuides(*sel.front(), false, ctx.snapToGrid, ctx.gridMM);
            // The snap may carry the element over a page border.
            UpdatePageGrid(ctx);
        }
    }
    editDrag_ = false;
    CheckInterferenceWhenOn(ctx);
    ctx.Redraw(ViewRedraw::Figure);
    // Pushed after the snap, so that undo and redo work with the final position.
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    // Cleared at the end because the snapping test above relies on it.
    handle_ = 0;
}

bool EditTool::OpenLink(const ViewInput& in, ToolContext& ctx) {
    TKelement* t = HitTestElement(*ctx.view, *ctx.doc, in.px, HitFilter::Texts);
    if (!t) return false;
    const std::string link = LinkOf(*t);
    if (link.empty()) return false;
    // When the user declines, the result is false and OnRelease passes the click on to the tool.
    if (!ctx.Messages().AskYesNo(link + "\nをブラウザで開きますか？")) return false;
    if (ctx.openUrl) ctx.openUrl(link);
    ResetPickState(ctx, true);
    ctx.Redraw(ViewRedraw::Figure);
    return true;
}

void EditTool::DragSelection(const ViewInput& in, ToolContext& ctx) {
    PMdoc& doc = *ctx.doc;
    SelectionList& sel = ctx.selection();
    if (TKelement* el = preview_.rotationElement.Resolve(doc)) {
        const Point2D c = preview_.pivot;
        // With y growing downwards, a pointer straight above the pivot gives 0 and one to its
        // right gives 90 degrees.
        const double a = -std::atan2(-(in.mm.x - c.x), -(in.mm.y - c.y));
        // ApplyRotation adds to earlier turns, so only the difference is passed: going from 20 to
        // 30 degrees turns by 10. A jump from 179 to -179 gives -358, which is the same as turning
        // by 2.
        const double step = a - totalAngle_;
        ApplyRotation(ctx, *el, c.x, c.y, step);
        editDrag_ = true;
        totalAngle_ = a;
        preview_.ghosts.transform.angle = a;
        preview_.ghosts.transform.centre = c;
        ctx.Redraw(ViewRedraw::Transform);
    } else if (!sel.empty()) {
        if (handle_) {
            TKelement& img = *sel.front();
            // The box is worked out from its state at the press and the current pointer, not from
            // the last move, so rounding does not build up. This relies on the first selected
            // element being the image whose handle is held.
            img.bounds = ReshapeImageBox(imageBoxAtPress_, handle_, in.mm, in.Shift());
            UpdatePageGrid(ctx);
            editDrag_ = true;
            ctx.Redraw(ViewRedraw::Figure);
            return;
        }
        // Converts window pixels to millimetres: 8 pixels at a zoom of 4 move the selection by 2
        // mm. With both lock keys held, X wins and the move stays horizontal.
        double dx = (in.px.x - last_.x) / ctx.view->zoom;
        double dy = (in.px.y - last_.y) / ctx.view->zoom;
        if (in.keyX)
            dy = 0;
        else if (in.keyY)
            dx = 0;
        // A step this small does not set editDrag_, so a motionless drag leaves no undo entry
        // behind.
        if (std::hypot(dx, dy) <= 0.0001) {
            ctx.Redraw(ViewRedraw::Overlay);
            return;
        }
        editDrag_ = true;
        for (TKelement* el : sel) el->Move(dx, dy);
        UpdatePageGrid(ctx);
        preview_.ghosts.transform.dx += dx;
        preview_.ghosts.transform.dy += dy;
        ctx.Redraw(ViewRedraw::Transform);
    } else if (preview_.band.active) {
        preview_.band.corner = in.px;
        CollectBand(ctx);
        ctx.Redraw(ViewRedraw::Overlay);
    } else {
        ctx.Redraw(ViewRedraw::Overlay);
    }
}

bool EditTool::OnKey(const ViewInput& in, ToolContext& ctx) {
    if (!HasDevelopment(ctx)) return false;
    // Arrows act when the key goes down, Delete when it comes up and only in the select tool.
    if (!in.keyRelease) return NudgeSelection(in.key, ctx);
    if (in.key == ViewKey::Delete && Kind() == DevTool::Select) {
        DeleteTextsAndImages(ctx);
        return true;
    }
    return false;
}

bool NudgeSelection(ViewKey key, ToolContext& ctx) {
    const double n = EditTool::kNudgeMM;
    double dx = 0, dy = 0;
    switch (key) {
        case ViewKey::Left:
            dx = -n;
            break;
        case ViewKey::Up:
            dy = -n;
            break;
        case ViewKey::Right:
            dx = n;
            break;
        case ViewKey::Down:
            dy = n;
            break;
        default:
            return false;
    }
    if (!HasDevelopment(ctx)) return false;
    SelectionList& sel = ctx.selection();
    // An arrow key counts as handled even with nothing selected, but then no undo entry is pushed.
    if (sel.empty()) return true;
    for (TKelement* el : sel) el->Move(dx, dy);
    // A part nudged off the last page counts like any other move.
    UpdatePageGrid(ctx);
    ctx.doc->PushUndoDevelopment(0);
    CheckInterferenceWhenOn(ctx);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
    return true;
}

void EditTool::DeleteTextsAndImages(ToolContext& ctx) {
    DevFigure& fig = *ctx.doc->development;
    SelectionList& sel = ctx.selection();
    // Collected first, because RemoveFromSelection changes the list that would otherwise be
    // walked. Selected elements of other kinds are not deleted, though they are deselected at the
    // end.
    std::vector<TKelement*> doomed;
    for (TKelement* el : sel)
        if (el->kind == kElementText || el->kind == kElementImage) doomed.push_back(el);
    bool deleted = false;
    for (TKelement* el : doomed) {
        // Has to happen before EraseFrom frees the element, or the selection would keep a dead
        // pointer. The search stops at the first list that held it.
        RemoveFromSelection(sel, el);
        deleted |= EraseFrom(fig.texts, el) || EraseFrom(fig.imagesAbove, el) ||
                   EraseFrom(fig.imagesBelow, el);
    }
    if (deleted) {
        // Erasing took members out of their groups, so the groups are tidied before the undo entry
        // is pushed.
        fig.TidyGroups();
        ctx.doc->PushUndoDevelopment(0);
        ctx.Modified();
    }
    ClearSelection(sel, true);
    UpdatePageGrid(ctx);
    ctx.Redraw(ViewRedraw::Figure);
}

void EditTool::Cancel(ToolContext& ctx) {
    // The moves made so far stay, as one undo step.
    if (editDrag_ && HasDevelopment(ctx)) {
        editDrag_ = false;
        CheckInterferenceWhenOn(ctx);
        ctx.doc->PushUndoDevelopment(0);
        ctx.Modified();
        ctx.Redraw(ViewRedraw::Figure);
    }
    // With this flag down, a release that arrives later is ignored by OnRelease.
    leftDown_ = false;
    handle_ = 0;
    addedOnPress_ = nullptr;
    if (preview_.band.active) {
        // What the band had gathered (flaps, edge colours) goes with it.
        preview_.flapBand.clear();
        preview_.colourItems.clear();
    }
    preview_.band = {};
    preview_.buttonDown = false;
    preview_.ghosts.transform = {};
    bandElements_.clear();
    if (ctx.view) ctx.view->guideDrag = 0;
    if (Kind() == DevTool::Select) preview_.rotationElement = {};
}

ToolCursor EditTool::CursorAt(const ViewInput& in, ToolContext& ctx) {
    // Guides are tested before links, in the same order as a press, so the cursor shows what a
    // press would take hold of. OnMove has already made sure that the view and document exist.
    if (displayState().ShowGuides) {
        switch (ctx.view->HitGuideLine(*ctx.doc, in.px)) {
            case 1:
                return ToolCursor::SizeWE;
            case 2:
                return ToolCursor::SizeNS;
            case 3:
                return ToolCursor::SizeAll;
            default:
                break;
        }
    }
    if (OpensLinks())
        if (TKelement* t = HitTestElement(*ctx.view, *ctx.doc, in.px, HitFilter::Texts))
            if (!LinkOf(*t).empty()) return ToolCursor::Hand;
    return ToolCursor::Default;
}
