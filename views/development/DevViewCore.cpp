/*
 * Maps layout millimetres to window pixels and back around the centres of the page grid and the
 * client area, and holds picks by face serial so that they can be looked up again after edits.
 * Both directions of the transform share zoom, pan, the paper margins and the page counts, so a
 * change to one term must be made in each. Whatever alters the page counts has to correct the pan
 * or refit the view, because the grid's centre moves with them. Update hints are turned into those
 * view changes plus flags that tell the caller what is left to do.
 */
#include "views/development/DevViewCore.h"

#include <algorithm>
#include <cmath>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/figure/Selection.h"
#include "views/DisplayState.h"
#include "views/output/DeviceUnits.h"

CornerRef CornerRef::Of(const ModelHalfEdge* c) {
    CornerRef r;
    if (!c || !c->face) return r;
    const auto& corners = c->face->corners;
    // A corner missing from its own face's list leaves the reference empty, so it later resolves
    // to null rather than to a wrong corner.
    for (size_t i = 0; i < corners.size(); ++i)
        if (corners[i].get() == c) {
            r.faceSerial = c->face->serial;
            r.corner = static_cast<uint32_t>(i);
        }
    return r;
}

namespace {

// The face with this serial among the development's parts, and its part.
std::pair<ModelFace*, TKpart*> FindFace(const PMdoc& doc, uint64_t serial) {
    if (serial == 0 || !doc.development) return {};
    for (const auto& part : doc.development->parts)
        for (ModelFace* f : part->faces)
            if (f && f->serial == serial) return {f, part.get()};
    return {};
}

// The index is checked against the face as it is now, so a face that kept its serial but has fewer
// corners gives null.
ModelHalfEdge* CornerOf(ModelFace* f, uint32_t corner) {
    return f && corner < f->corners.size() ? f->corners[corner].get() : nullptr;
}

// A face of the first part found in the element (depth first).
ModelFace* AnchorFace(TKelement* el, int depth = 0) {
    if (!el || depth > 64) return nullptr;  // a damaged group tree may loop
    if (el->kind == kElementPart) {
        for (ModelFace* f : static_cast<TKpart*>(el)->faces)
            if (f) return f;
        return nullptr;
    }
    if (el->kind == kElementGroup)
        for (TKelement* child : static_cast<TKgroup*>(el)->children)
            if (ModelFace* f = AnchorFace(child, depth + 1)) return f;
    return nullptr;
}

}  // namespace

ModelHalfEdge* CornerRef::Resolve(const PMdoc& doc) const {
    if (empty()) return nullptr;
    return CornerOf(FindFace(doc, faceSerial).first, corner);
}

ElementRef ElementRef::Of(TKelement* el) {
    ElementRef r;
    if (ModelFace* f = AnchorFace(el)) r.faceSerial = f->serial;
    return r;
}

TKelement* ElementRef::Resolve(const PMdoc& doc) const {
    TKpart* part = FindFace(doc, faceSerial).second;
    return part ? part->GetTopGroup() : nullptr;
}

// The fifth lookup of a nonzero serial builds the table. Since emplace keeps the first entry for a
// serial, the table and the walk agree on which face wins.
std::pair<ModelFace*, TKpart*> CornerLookup::Find(uint64_t serial) {
    if (serial == 0 || !doc_.development) return {};
    // A walk costs as much as building the table: walk for the first few.
    if (!built_ && walks_ < 4) {
        ++walks_;
        return FindFace(doc_, serial);
    }
    if (!built_) {
        built_ = true;
        for (const auto& part : doc_.development->parts)
            for (ModelFace* f : part->faces)
                if (f) faces_.emplace(f->serial, std::pair{f, part.get()});
    }
    const auto it = faces_.find(serial);
    return it == faces_.end() ? std::pair<ModelFace*, TKpart*>{} : it->second;
}

ModelHalfEdge* CornerLookup::Resolve(const CornerRef& r) {
    if (r.empty()) return nullptr;
    return CornerOf(Find(r.faceSerial).first, r.corner);
}

TKelement* CornerLookup::Resolve(const ElementRef& r) {
    if (r.empty()) return nullptr;
    TKpart* part = Find(r.faceSerial).second;
    return part ? part->GetTopGroup() : nullptr;
}

TKpart* CornerLookup::PartOf(const ModelHalfEdge* c) {
    if (!c || !c->face) return nullptr;
    const auto [f, part] = Find(c->face->serial);
    // Compares addresses as well as serials: a face outside the development gets no part even if
    // its serial matches one inside.
    return f == c->face ? part : nullptr;
}

double DevViewCore::GridW(const PMdoc& doc) {
    // At least one page is counted, so the centre offset stays that of a single page while the
    // document has no pages.
    return doc.settings.paper.GetPageOriginX(std::max(doc.pagesAcross, 1));
}

double DevViewCore::GridH(const PMdoc& doc) {
    return doc.settings.paper.GetPageOriginY(std::max(doc.pagesDown, 1));
}

ScreenPoint DevViewCore::LayoutToScreen(const PMdoc& doc, double px, double py) const {
    const CPaper& paper = doc.settings.paper;
    // Takes the offset from the grid's centre, scales it and adds the window's centre. With margin
    // 10, grid 210, pan 0, zoom 2 and width 800, layout 0 lands on (10 - 105) x 2 + 400 = 210. The
    // halved client size is an integer division, which the inverse must repeat to match for odd
    // sizes.
    const double x =
        (paper.dPageMarginSide + px - GridW(doc) / 2 + panX) * zoom + clientW / 2;
    const double y = (paper.dPageMarginTop + py - GridH(doc) / 2 + panY) * zoom + clientH / 2;
    return {TruncToInt(x), TruncToInt(y)};
}

Point2D DevViewCore::LayoutToScreenF(const PMdoc& doc, double px, double py) const {
    const CPaper& paper = doc.settings.paper;
    return {(paper.dPageMarginSide + px - GridW(doc) / 2 + panX) * zoom + clientW / 2,
            (paper.dPageMarginTop + py - GridH(doc) / 2 + panY) * zoom + clientH / 2};
}

// Solves LayoutToScreen for the layout point, so zoom must not be zero. The result can differ from
// the original point by less than a pixel's worth of millimetres, because the pixel was truncated.
Point2D DevViewCore::ScreenToLayout(const PMdoc& doc, int x, int y) const {
    const CPaper& paper = doc.settings.paper;
    return {(x - clientW / 2) / zoom - panX - paper.dPageMarginSide + GridW(doc) / 2,
            (y - clientH / 2) / zoom - panY - paper.dPageMarginTop + GridH(doc) / 2};
}

bool DevViewCore::Resize(const PMdoc& doc, int w, int h) {
    if (w <= 0 || h <= 0 || (w == clientW && h == clientH)) return false;
    clientW = w;
    clientH = h;
    // With a development, zoom and pan are kept; as positions are measured from the window's
    // centre, the same layout point stays in the middle.
    if (!doc.development) ViewAll(doc);
    return true;
}

void DevViewCore::ViewAll(const PMdoc& doc) {
    panX = panY = 0;
    double ew, eh;
    if (doc.development) {
        ew = GridW(doc);
        eh = GridH(doc);
    } else {
        ew = doc.settings.paper.GetWidth();
        eh = doc.settings.paper.GetHeight();
    }
    // The tighter direction decides: a client of 860 x 660 and a grid of 200 x 300 give min(4, 2)
    // = 2.
    double z = std::min((clientW - 60) / ew, (clientH - 60) / eh);
    // A pane of 60 pixels or less would give no zoom at all, and the inverse
    // transform would divide by it.
    if (!(z > 1e-3) || !std::isfinite(z)) z = 1e-3;
    zoom = z;
}

bool DevViewCore::UpdatePageGrid(PMdoc& doc, bool flag) {
    const int oldX = doc.pagesAcross, oldY = doc.pagesDown;
    // The extents must be read before the recount, which changes the counts they are computed
    // from.
    const double oldW = GridW(doc), oldH = GridH(doc);
    doc.UpdatePageCount(flag);
    if (doc.pagesAcross == oldX && doc.pagesDown == oldY) return false;
    // The transform subtracts half the grid, so a grid growing from 200 to 400 would shift the
    // content by -100; adding 100 to the pan cancels it.
    panX += (GridW(doc) - oldW) / 2;
    panY += (GridH(doc) - oldH) / 2;
    return true;
}

bool DevViewCore::Wheel(const PMdoc& doc, int delta, bool invert, ScreenPoint at) {
    const double old = zoom;
    // A delta of 120 multiplies the zoom by 0.88, or by 1.12 when inverted.
    const double factor = invert ? 1 + delta / 1000.0 : 1 - delta / 1000.0;
    zoom *= factor;
    const CPaper& p = doc.settings.paper;
    // The limit applies to the page less its margins on both sides. The pan is touched only after
    // this test, so a refusal needs just the zoom put back.
    if ((p.GetWidth() - 2 * p.dPageMarginSide) * zoom >= 5.0 &&
        (p.GetHeight() - 2 * p.dPageMarginTop) * zoom >= 5.0 && std::isfinite(zoom)) {
        // Keeps (x - centre) / zoom - pan constant. For a pointer 100 pixels right of the centre
        // and a zoom going from 1 to 0.88, the pan grows by 113.6 - 100 = 13.6.
        panX += (at.x - clientW / 2) / zoom - (at.x - clientW / 2) / old;
        panY += (at.y - clientH / 2) / zoom - (at.y - clientH / 2) / old;
        return true;
    }
    zoom = old;
    return false;
}

void DevViewCore::PanBy(ScreenPoint p) {
    panX += (p.x - lastPointer.x) / zoom;
    panY += (p.y - lastPointer.y) / zoom;
    lastPointer = p;
}

void DevViewCore::StartDrag(ScreenPoint p, bool right) {
    if (right) {
        lastPointer = p;
        // PanBy moves lastPointer along with the drag, while this keeps the place of the press.
        rightPress = p;
    }
    dragging = true;
}

int DevViewCore::HitGuideLine(const PMdoc& doc, ScreenPoint p) const {
    const DisplayState& d = displayState();
    const ScreenPoint g = LayoutToScreen(doc, d.GuideLineX, d.GuideLineY);
    const bool onX = std::abs(p.x - g.x) < 3, onY = std::abs(p.y - g.y) < 3;
    // The crossing is tested first, since either single test would also match there. The codes are
    // the ones DragGuideLines expects in guideDrag.
    if (onX && onY) return 3;
    if (onX) return 1;
    if (onY) return 2;
    return 0;
}

void DevViewCore::DragGuideLines(const PMdoc& doc, ScreenPoint p) {
    const Point2D l = ScreenToLayout(doc, p.x, p.y);
    DisplayState& d = displayState();
    if (guideDrag == 1 || guideDrag == 3) d.GuideLineX = l.x;
    if (guideDrag == 2 || guideDrag == 3) d.GuideLineY = l.y;
}

void DevViewCore::SnapToGuides(TKelement& el, bool altDown, bool snapToGrid, int gridMM) const {
    if (altDown) return;
    const DisplayState& d = displayState();
    // A copy, so the distances below refer to the position before any move.
    const DevRect b = el.bounds;
    if (d.ShowGuides) {
        double dx = 0, dy = 0;
        bool snapped = false;
        // The reach is 5 window pixels, which is 2.5 mm at zoom 2. When both opposite sides are
        // within reach, the later test wins and the right or bottom side is aligned.
        if (std::abs(b.x - d.GuideLineX) * zoom < 5) dx = d.GuideLineX - b.x, snapped = true;
        if (std::abs(b.x + b.w - d.GuideLineX) * zoom < 5)
            dx = d.GuideLineX - b.w - b.x, snapped = true;
        if (std::abs(b.y - d.GuideLineY) * zoom < 5) dy = d.GuideLineY - b.y, snapped = true;
        if (std::abs(b.y + b.h - d.GuideLineY) * zoom < 5)
            dy = d.GuideLineY - b.h - b.y, snapped = true;
        el.Move(dx, dy);
        // A snap on one axis also rules out the grid on the other, so the element is never pulled
        // by both.
        if (snapped) return;
    }
    if (snapToGrid && gridMM > 0) {
        const double g = gridMM;
        // Rounds the top left corner to the nearest grid line: 12.6 on a grid of 5 goes to 15.
        // Using floor makes negative positions round to the nearest line as well, -7.6 to -10.
        el.Move(std::floor(b.x / g + 0.5) * g - b.x, std::floor(b.y / g + 0.5) * g - b.y);
    }
}

HintResult DevViewCore::OnUpdate(PMdoc& doc, int hint) {
    HintResult r;
    r.redraw = true;
    switch (hint) {
        case kHintShowWholeDevelopment:
            ViewAll(doc);
            break;
        case kHintPaperChanged:
            // The count is updated without correcting the pan, as ViewAll sets it to zero anyway.
            doc.UpdatePageCount(true);
            ViewAll(doc);
            break;
        case kHintUnfolded:
            // The unfold command sends this right after bringing the
            // extent up to date; a pass over every part of a large
            // development would only repeat what the unfolder measured.
            doc.UpdatePageCount(false);
            r.resetPicks = true;
            ClearSelection(doc.selection, false);
            ViewAll(doc);
            break;
        case kHintToolSwitched:
            r.resetPicks = true;
            ClearSelection(doc.selection, false);
            break;
        case kHintUndoRedo:
            r.resetPicks = true;
            // Keeps the user's zoom and place on the sheet, unlike the hints that refit the view.
            UpdatePageGrid(doc, true);
            break;
        case kHintJoinedFrom3D:
        case kHintObjectDeleted:
            // Both replace or delete parts: no pick may outlive them.
            r.resetPicks = true;
            if (hint == kHintJoinedFrom3D) UpdatePageGrid(doc, true);
            break;
        case kHintOverlay:
        case kHintTransform:
            r.keepFigure = true;
            break;
        case kHintFlapsShown:
            UpdatePageGrid(doc, true);
            break;
        case kHintTextureFilterChanged:
            r.redraw = false;
            r.textureFilter = true;
            break;
        case kHintFileLoaded:
            r.reloadTextures = true;
            // A pan begun on the previous document must not carry on over the new one.
            dragging = false;
            r.resetPicks = true;
            ClearSelection(doc.selection, false);
            doc.UpdatePageCount(true);
            ViewAll(doc);
            break;
        default:
            break;
    }
    return r;
}
