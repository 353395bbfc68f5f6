/*
 * Picks model parts under the pointer and edits the development through them. DevHover stores the
 * edge or vertex under the pointer in the shared picks; DevClick then selects, cuts or joins, or
 * measures, by the active tool. A cut or join acts on the edge stored by the last hover, while the
 * other clicks pick again at the pointer. Picks are held as record references and resolved on use,
 * since an edit can destroy what they name. The three entry points check that a model and a
 * development exist, and the helpers rely on it.
 */
#include "views/model3d/edit/ModelDevEdit.h"

#include <charconv>
#include <string>

#include "core/base/Geometry.h"
#include "core/base/Globals.h"
#include "core/base/UiHooks.h"
#include "core/document/Document.h"
#include "core/edit/PartEdit.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/figure/Selection.h"
#include "core/model/Model.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "views/model3d/edit/ModelDevPick.h"

namespace {

void UpdateAll(const ModelEditPorts& ports, int hint) {
    if (ports.updateAllViews)
        ports.updateAllViews(hint);
    else
        uiHooks().UpdateAllViews(hint);
}

platform::Messages& MessagesOf(const ModelEditPorts& ports) {
    // The returned reference is not owned; a messages object given through the ports has to
    // outlive the call.
    return ports.messages ? *ports.messages : platform::messages();
}

bool SelectsParts(DevTool t) {
    return t == DevTool::Select || t == DevTool::PartsList;
}

// The face under the pointer as the tool sees it: the parts-list tool on the
// display positions (the seams opened), the select tool on the model.
ModelFace* FaceUnder(PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
                     const ModelPointer& p) {
    const ModelRecordRef r = s.devTool == DevTool::PartsList
                                 ? PickModelFaceOnDisplay(*doc.model, snapshot, p.x, p.y)
                                 : PickModelFace(*doc.model, snapshot, p.x, p.y, false);
    // The document is ours to change: the ids resolve read-only only.
    return const_cast<ModelFace*>(ResolveFace(doc.model.get(), r));
}

// Two decimals, whatever the locale.
std::string Fixed2(double v) {
    char buf[64];
    // to_chars ignores the locale, so the decimal point stays a point: 2.5 gives 2.50.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

std::string MeasureText(const ModelVertex& a, const ModelVertex& b, double scale) {
    auto point = [scale](const ModelVertex& v) {
        // Coordinates and distance are scaled alike: with a scale of 10, an x of 1.5 is shown as
        // 15.00.
        return "(x=" + Fixed2(v.pos[0] * scale) + ", y=" + Fixed2(v.pos[1] * scale) +
               ", z=" + Fixed2(v.pos[2] * scale) + ")";
    };
    return "第1点 " + point(a) + "\n第2点 " + point(b) + "\n距離 " +
           Fixed2(Distance3D(a.pos, b.pos) * scale) + " mm";
}

bool SelectPart(PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
                const ModelEditPorts& ports, const ModelPointer& p) {
    DevFigure& fig = *doc.development;
    // The face marks left by a double click go on the next click, whatever it hits.
    ClearPartFaceMarks(fig);
    const ModelFace* face = FaceUnder(doc, snapshot, s, p);
    // A face that belongs to no part counts as empty space.
    if (TKpart* part = face ? face->part : nullptr) {
        if (p.ctrl || p.shift) {
            if (part->selected) {
                RemoveFromSelection(doc.selection, part);
                // The flag is cleared together with the list entry: the toggle above reads the
                // flag, not the list, so the two have to agree.
                part->selected = 0;
                if (s.devTool == DevTool::PartsList && ports.syncPartsList) ports.syncPartsList();
            } else {
                AddToSelection(doc.selection, part, true);
            }
        } else {
            // Without Ctrl or Shift the part replaces the whole selection, even if it was already
            // selected.
            SelectOnly(doc.selection, part, true);
        }
    } else if (s.devTool == DevTool::Select) {
        // The parts-list tool keeps its selection on empty space.
        ClearSelection(doc.selection, true);
        ClearPartFaceMarks(fig);
    }
    UpdateAll(ports, kHintRedraw);
    return true;
}

bool CutOrJoin(PMdoc& doc, ModelPickState& picks, const ModelEditPorts& ports) {
    // Remembered before the pick is cleared: if nothing can be cut or joined, the view still has
    // to redraw to remove the highlight.
    const bool hadEdge = !picks.hoveredEdge.empty();
    const ModelEdge* edge = ResolveEdge(doc.model.get(), picks.hoveredEdge);
    picks.hoveredEdge = {};
    ModelHalfEdge* c = edge ? edge->a : nullptr;
    // Covers a reference that no longer resolves as well as an edge whose first half has no
    // outline line to cut or join at.
    if (!c || !c->outline) return hadEdge;
    DevFigure& fig = *doc.development;
    // The twin tells which way to go: a joined edge is cut, an open one is joined, so clicking the
    // same edge twice separates the parts and puts them together again.
    if (c->joinedTwin) {
        CutPartAtEdge(&fig, c->outline);
    } else {
        // A slit inside one part is refused: the join would destroy the part
        // it should keep.
        if (!JoinsTwoParts(*c)) return true;
        JoinPartsAtEdge(&fig, c->outline);
    }
    // Cutting and joining change which seams are open, and the parts-list tool picks on these
    // positions.
    UpdateModelDisplayPositions(*doc.model);
    // The lines are classified before the undo entry is taken, in the order
    // the development view's edge tool keeps.
    ClassifyPartEdgeLines(fig);
    doc.PushUndoDevelopment(0);
    if (ports.setModified) ports.setModified();
    // Parts were made or destroyed: no pick outlives the edit here, and the
    // development view drops its own on the hint.
    picks = {};
    // The list and the picks are brought up to date before the hint goes out, so that views
    // reacting to it find no destroyed part.
    uiHooks().RebuildPartsList(fig);
    UpdateAll(ports, kHintJoinedFrom3D);
    if (ports.refreshIdleText) ports.refreshIdleText();
    return true;
}

// Works over two clicks, with the first vertex kept in the picks between them. A click that misses
// leaves it in place, so the second point can be tried again.
bool Measure(PMdoc& doc, const GLViewTransform& snapshot, ModelPickState& picks,
             const ModelEditPorts& ports, const ModelPointer& p) {
    const ModelRecordRef hit = PickModelVertex(*doc.model, snapshot, p.x, p.y);
    if (hit.empty()) return false;
    const ModelVertex* first = ResolveVertex(doc.model.get(), picks.firstVertex);
    // Also taken when the stored vertex no longer resolves; this click then starts a new
    // measurement.
    if (!first) {
        picks.firstVertex = hit;
        picks.hoveredVertex = {};
        return false;
    }
    // Clicking the first vertex again cancels the measurement instead of showing a distance of 0.
    if (hit == picks.firstVertex) {
        picks.firstVertex = {};
        return true;
    }
    const ModelVertex* second = ResolveVertex(doc.model.get(), hit);
    MessagesOf(ports).ShowInformation(MeasureText(*first, *second, doc.development->scale));
    picks.firstVertex = {};
    picks.hoveredVertex = {};
    return true;
}

}  // namespace

bool DevHover(const PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
              ModelPickState& picks, const ModelPointer& p) {
    if (!doc.model || !doc.development) return false;
    // Points at the one pick this tool owns, so that the comparison and the assignment below serve
    // both tools and the other pick is untouched.
    ModelRecordRef* pick = nullptr;
    ModelRecordRef now;
    if (s.devTool == DevTool::SeparateJoin) {
        pick = &picks.hoveredEdge;
        now = PickModelDevEdge(*doc.model, snapshot, p.x, p.y, s.partsSeparateIndex);
    } else if (s.devTool == DevTool::Measure) {
        pick = &picks.hoveredVertex;
        now = PickModelVertex(*doc.model, snapshot, p.x, p.y);
    } else {
        return false;
    }
    // Most moves stay on the same edge or vertex and need no redraw. Moving off it gives an empty
    // reference, which differs and so clears the highlight.
    if (*pick == now) return false;
    *pick = now;
    return true;
}

bool DevClick(PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
              ModelPickState& picks, const ModelEditPorts& ports, const ModelPointer& p) {
    if (!doc.model || !doc.development) return false;
    // The order of the tests does not matter, as a tool matches at most one; tools without an
    // action here change nothing.
    if (SelectsParts(s.devTool)) return SelectPart(doc, snapshot, s, ports, p);
    if (s.devTool == DevTool::SeparateJoin) return CutOrJoin(doc, picks, ports);
    if (s.devTool == DevTool::Measure) return Measure(doc, snapshot, picks, ports, p);
    return false;
}

bool DevDoubleClick(PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
                    ModelPickState&, const ModelEditPorts& ports, const ModelPointer& p) {
    if (!doc.model || !doc.development || !SelectsParts(s.devTool)) return false;
    ClearPartFaceMarks(*doc.development);
    ModelFace* face = FaceUnder(doc, snapshot, s, p);
    if (!face || !face->part) return false;
    // Ctrl and Shift are not looked at, so a double click leaves just this part selected. With the
    // marks cleared above, this face becomes the only marked one.
    SelectOnly(doc.selection, face->part, true);
    face->flag2 = 1;
    UpdateAll(ports, kHintRedraw);
    return true;
}
