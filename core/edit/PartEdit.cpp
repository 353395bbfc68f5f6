/*
 * Turns a fold of the development into a cut and a cut back into a fold, then runs the follow-up
 * work after a click in either view. A fold is two corners whose joinedTwin links name each other
 * and that share one outline record; a cut side has no joinedTwin and has a record of its own.
 * Parts own the records, while faces are plain pointers whose part link must agree with the list
 * that holds them. Corner positions are relative to their part's bounds, so whenever faces change
 * parts, the origin has to be carried over or the positions converted. Connectivity is found by
 * clearing the faces' visited marks, flood filling from one face and treating the unmarked faces
 * as cut off. The click functions change the geometry first, then refresh what depends on it, and
 * push the undo entry after the lines are classified.
 */
#include "core/edit/PartEdit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "core/base/Paper.h"
#include "core/figure/Selection.h"
#include "core/base/UiHooks.h"

namespace {

// Share of the printable width by which each of two parts cut apart moves.
constexpr double kCutApartShare = 0.025;

TKpart* PartOf(const ModelHalfEdge* c) {
    return c && c->face ? c->face->part : nullptr;
}

// Takes `rec` out of the part's list, handing over its ownership; null when
// the list does not hold it.
std::unique_ptr<PartOutlineEdge> TakeRecord(TKpart& part, const PartOutlineEdge* rec) {
    auto it = std::find_if(part.outline.begin(), part.outline.end(),
                           [rec](const auto& p) { return p.get() == rec; });
    if (it == part.outline.end()) return nullptr;
    std::unique_ptr<PartOutlineEdge> out = std::move(*it);
    part.outline.erase(it);
    return out;
}

// Sets both directions of the group link, since the groups' walks go down through children and the
// part's own removal goes up through parent. A part outside any group gives an ungrouped new part.
void AddToGroupOf(const TKpart& from, TKpart& part) {
    part.parent = from.parent;
    if (from.parent) from.parent->children.push_back(&part);
}

double PrintableWidth(const DevFigure& fig) {
    const CPaper paper = fig.owner ? fig.owner->settings.paper : CPaper();
    return paper.GetWidth() - 2.0 * paper.dPageMarginSide;
}

void ClearVisited(const std::vector<ModelFace*>& faces) {
    for (ModelFace* f : faces)
        if (f) f->visited = 0;
}

// Removes the part from its group, the selection and the figure's parts, and
// deletes it.
void DestroyPart(DevFigure& fig, TKpart* part) {
    // JoinPartsAtEdge has already taken the part out of its group and cleared parent, so this step
    // does nothing on that path.
    if (part->parent) {
        auto& ch = part->parent->children;
        ch.erase(std::remove(ch.begin(), ch.end(), part), ch.end());
        part->parent = nullptr;
    }
    // The selection holds plain pointers, so the part must leave it before the erase below frees
    // the part.
    if (fig.owner) RemoveFromSelection(fig.owner->selection, part);
    part->selected = 0;
    auto it = std::find_if(fig.parts.begin(), fig.parts.end(),
                           [part](const auto& p) { return p.get() == part; });
    if (it != fig.parts.end()) fig.parts.erase(it);
}

}  // namespace

void CutPartAtEdge(DevFigure* figure, PartOutlineEdge* record) {
    if (!figure || !record || !record->a || !record->a->joinedTwin) return;
    ModelHalfEdge* c = record->a;
    ModelHalfEdge* t = c->joinedTwin;
    TKpart* p = PartOf(c);
    if (!p || !c->next) return;

    // 1. The push apart, along the edge's normal in the part's plane.
    const double dx = c->next->pos2d[0] - c->pos2d[0];
    // The normal of a side (dx, dy) is (dy, -dx) divided by its length. With a printable width of
    // 200 and a side from (0, 0) to (10, 0), the offset is (0, -5): the old part moves by -5 in y
    // and the new one by +5, leaving them 10 apart. A mirrored figure reverses the direction. A
    // side of zero length has no normal, so the cut is made without a push.
    const double dy = c->next->pos2d[1] - c->pos2d[1];
    const double len = std::sqrt(dx * dx + dy * dy);
    double ox = 0, oy = 0;
    if (len > 0) {
        const double w = PrintableWidth(*figure);
        ox = kCutApartShare * w * dy / len;
        oy = kCutApartShare * w * -dx / len;
        if (figure->mirrored) {
            ox = -ox;
            oy = -oy;
        }
    }

    // 2, 3. Both sides become cut sides with a record each.
    c->joinedTwin = nullptr;
    // Both links must be cleared before the new record is constructed: the constructor follows
    // joinedTwin and would claim the corner on the other side as well, taking its outline link
    // away from the old record.
    t->joinedTwin = nullptr;
    auto r2 = std::make_unique<PartOutlineEdge>(t);
    r2->a = t;
    r2->b = nullptr;
    r2->edge = record->edge;
    t->outline = r2.get();
    record->b = nullptr;
    // The new record starts in the old part's list; if its face turns out to be cut off, the
    // record split below moves it on.
    p->outline.push_back(std::move(r2));

    // 4, 5. What the clicked side no longer reaches.
    ClearVisited(p->faces);
    FloodFillConnectedFaces(c->face, c);
    std::vector<ModelFace*> apart;
    for (ModelFace* f : p->faces)
        if (f && !f->visited) apart.push_back(f);
    // The far side still hangs on through other folds, so the cut is only a slit: the part stays
    // whole and the offset goes unused.
    if (apart.empty()) return;

    // 6. The new part, beside the old one in its group.
    auto owned = std::make_unique<TKpart>(figure, p->object);
    // The plain pointer stays valid after the ownership moves into the figure's list, because only
    // the unique_ptr moves and not the part.
    TKpart* q = owned.get();
    q->name = p->name;
    AddToGroupOf(*p, *q);
    figure->parts.push_back(std::move(owned));

    // 7, 8. Faces and then records move over, in the old part's order.
    for (ModelFace* f : apart) {
        q->faces.push_back(f);
        // The part link is set first because both the removal from the old face list and the split
        // of the records decide by it.
        f->part = q;
    }
    p->faces.erase(std::remove_if(p->faces.begin(), p->faces.end(),
                                  [q](ModelFace* f) { return f && f->part == q; }),
                   p->faces.end());
    std::vector<std::unique_ptr<PartOutlineEdge>> kept;
    for (auto& rec : p->outline) {
        // A record goes where the face of its first corner went; a record without that corner
        // stays with the old part.
        if (rec->a && PartOf(rec->a) == q)
            q->outline.push_back(std::move(rec));
        else
            kept.push_back(std::move(rec));
    }
    p->outline = std::move(kept);

    // 9. Each fits its own faces without moving its drawing; then apart.
    q->bounds.x = p->bounds.x;
    q->bounds.y = p->bounds.y;
    q->RecalcBounds();
    p->RecalcBounds();
    p->bounds.x += ox;
    p->bounds.y += oy;
    q->bounds.x -= ox;
    q->bounds.y -= oy;

    // 10.
    figure->UpdateExtent(true);
}

void JoinPartsAtEdge(DevFigure* figure, PartOutlineEdge* record) {
    if (!figure || !record || !record->a) return;
    ModelHalfEdge* c = record->a;
    ModelHalfEdge* t = c->twin;
    if (c->joinedTwin || !t || !c->next || !t->next) return;
    ModelHalfEdge* cn = c->next;
    ModelHalfEdge* tn = t->next;
    TKpart* a = PartOf(c);
    TKpart* b = PartOf(t);
    if (!a || !b) return;  // the other side was never unfolded

    // 1, 2. The part that will disappear leaves its group first.
    const bool same = a == b;
    // The part to be merged must be out of its group before the collapse, which looks for groups
    // with a single child left. The collapse also measures every part again and may shift corner
    // positions, so the angle and the anchor points are read only after it.
    if (!same && b->parent) {
        auto& ch = b->parent->children;
        ch.erase(std::remove(ch.begin(), ch.end(), b), ch.end());
        b->parent = nullptr;
        figure->CollapseSingleChildGroups();
    }

    // 3, 4, 5. Turn the moving side so that t lands on cn and tn on c.
    const double theta = std::atan2(c->pos2d[1] - cn->pos2d[1], c->pos2d[0] - cn->pos2d[0]) -
                         std::atan2(tn->pos2d[1] - t->pos2d[1], tn->pos2d[0] - t->pos2d[0]);
    const double cs = std::cos(theta), sn = std::sin(theta);
    // The pivot is copied because t is itself one of the corners that the loop moves. Neither
    // part's bounds enter the sum: matching the edge takes positions straight from the moving
    // part's coordinates into the fixed part's.
    const double tx = t->pos2d[0], ty = t->pos2d[1];
    const double ax = cn->pos2d[0], ay = cn->pos2d[1];
    std::vector<ModelFace*> moving = same ? std::vector<ModelFace*>{t->face} : b->faces;
    for (ModelFace* f : moving) {
        if (!f) continue;
        for (const auto& p : f->corners) {
            const double dx = p->pos2d[0] - tx, dy = p->pos2d[1] - ty;
            p->pos2d[0] = dx * cs - dy * sn + ax;
            p->pos2d[1] = dx * sn + dy * cs + ay;
        }
        // False for a slit, where the face is already in this part's list and must not be added
        // twice.
        if (f->part != a) {
            f->part = a;
            a->faces.push_back(f);
        }
    }

    // 6. Records.
    if (same) {
        // The slit's far side gives up its own record, since it will share the fixed side's record
        // once the fold is made.
        TakeRecord(*a, t->outline);  // discarded
        for (const auto& k : t->face->corners) {
            if (k.get() == t || !k->joinedTwin) continue;
            ModelHalfEdge* j = k->joinedTwin;
            PartOutlineEdge* shared = k->outline;
            // The swung face leaves its other neighbours behind, so these folds become cuts. As in
            // a cut, both links go before the new record is constructed.
            k->joinedTwin = nullptr;
            j->joinedTwin = nullptr;
            // The record stays with the corner it names first; the other gets
            // a record of its own.
            ModelHalfEdge* other = shared && shared->a == k.get() ? j : k.get();
            if (shared) shared->b = nullptr;
            auto rec = std::make_unique<PartOutlineEdge>(other);
            rec->a = other;
            rec->b = nullptr;
            rec->edge = k->edge;
            other->outline = rec.get();
            a->outline.push_back(std::move(rec));
        }
    } else {
        for (auto& rec : b->outline) {
            if (rec.get() == t->outline) continue;  // destroyed with b's list
            a->outline.push_back(std::move(rec));
        }
        // This frees the twin's old record, and t->outline keeps its address until the fold is set
        // below, so nothing may read that link in between.
        b->outline.clear();
        b->faces.clear();
        DestroyPart(*figure, b);
    }

    // 7. The fold.
    c->joinedTwin = t;
    t->joinedTwin = c;
    record->b = t;
    t->outline = record;

    // 8, 9, 10.
    if (same) BuildPartFromFaces(figure, a);
    JoinCloseCorners(*a, CloseCornerJoinDistance());
    figure->UpdateExtent(true);
}

void BuildPartFromFaces(DevFigure* figure, TKpart* part) {
    if (!figure || !part || part->faces.empty()) return;
    ClearVisited(part->faces);
    FloodFillConnectedFaces(part->faces.front(), nullptr);
    std::vector<ModelFace*> rest;
    for (ModelFace* f : part->faces)
        if (f && !f->visited) rest.push_back(f);
    if (rest.empty()) return;

    // The records of the faces that fall off wait, marked, for their new part.
    std::unordered_map<const PartOutlineEdge*, std::unique_ptr<PartOutlineEdge>> waiting;
    part->faces.erase(std::remove_if(part->faces.begin(), part->faces.end(),
                                     [](ModelFace* f) { return f && !f->visited; }),
                      part->faces.end());
    // The record of a fold is met from both of its corners. The first meeting takes it out of the
    // part; at the second TakeRecord finds nothing and the mark is merely set again.
    for (ModelFace* f : rest)
        for (const auto& c : f->corners) {
            PartOutlineEdge* rec = c->outline;
            if (!rec) continue;
            if (auto owned = TakeRecord(*part, rec)) waiting.emplace(rec, std::move(owned));
            rec->collected = 1;
        }

    // Each pass takes one connected piece and relies on the fill marking its starting face, so the
    // list shrinks until it is empty. If A and B are joined and C is alone, the first pass makes a
    // part of A and B and the second a part of C.
    while (!rest.empty()) {
        ClearVisited(rest);
        FloodFillConnectedFaces(rest.front(), nullptr);
        auto owned = std::make_unique<TKpart>(figure, part->object);
        TKpart* n = owned.get();
        AddToGroupOf(*part, *n);
        figure->parts.push_back(std::move(owned));
        std::vector<ModelFace*> left;
        for (ModelFace* f : rest) {
            if (!f->visited) {
                left.push_back(f);
                continue;
            }
            n->faces.push_back(f);
            f->part = n;
            for (const auto& c : f->corners) {
                PartOutlineEdge* rec = c->outline;
                if (!rec || !rec->collected) continue;
                // Clearing the mark makes the fold's other corner skip the record, which has
                // already been handed over.
                rec->collected = 0;
                auto it = waiting.find(rec);
                if (it != waiting.end()) {
                    n->outline.push_back(std::move(it->second));
                    waiting.erase(it);
                }
            }
        }
        // The same origin keeps the piece in place on the page while it is measured. The part that
        // lost the faces is not measured here; JoinPartsAtEdge does that through UpdateExtent.
        n->bounds.x = part->bounds.x;
        n->bounds.y = part->bounds.y;
        n->RecalcBounds();
        rest = std::move(left);
    }
}

namespace {

void UpdatePageGrid(PMdoc& doc, const PageGridUpdate& pageGrid, int flag) {
    if (pageGrid)
        pageGrid(flag);
    else
        doc.UpdatePageCount(false);
}

// Midpoint of a corner's side on the page.
Point2D SideMidpoint(const ModelHalfEdge& c) {
    const TKpart* part = c.face ? c.face->part : nullptr;
    // Sides in different parts can only be compared in page coordinates, hence the added origin: a
    // side from (0, 0) to (10, 0) in a part at (100, 50) has its midpoint at (105, 50). A corner
    // without a next one stands for itself.
    const double px = part ? part->bounds.x : 0, py = part ? part->bounds.y : 0;
    const ModelHalfEdge* n = c.next ? c.next : &c;
    return {(c.pos2d[0] + n->pos2d[0]) * 0.5 + px, (c.pos2d[1] + n->pos2d[1]) * 0.5 + py};
}

}  // namespace

bool JoinsTwoParts(const ModelHalfEdge& c) {
    const TKpart* mine = c.face ? c.face->part : nullptr;
    const TKpart* theirs = c.twin && c.twin->face ? c.twin->face->part : nullptr;
    return mine && theirs && mine != theirs;
}

EdgeToolClick EdgeToolFirstClick(PMdoc& doc, PartOutlineEdge* record, bool checkInterference,
                                 const PageGridUpdate& pageGrid) {
    // The selection is cleared before the checks, so even a click that cuts nothing drops it.
    if (!doc.selection.empty()) ClearSelection(doc.selection, true);
    if (!doc.development || !record || !record->a) return EdgeToolClick::kNothing;
    DevFigure& fig = *doc.development;
    if (record->a->joinedTwin) {
        CutPartAtEdge(&fig, record);
        SortPartsByName(fig);
        if (doc.model) UpdateModelDisplayPositions(*doc.model);
        UpdatePageGrid(doc, pageGrid, 0);
        ClassifyPartEdgeLines(fig);
        doc.PushUndoDevelopment(0);
        if (checkInterference) fig.CheckInterference();
        return EdgeToolClick::kCut;
    }
    // Nothing has been joined yet: the next click's position decides which part stays fixed.
    return JoinsTwoParts(*record->a) ? EdgeToolClick::kJoinPending : EdgeToolClick::kNothing;
}

void EdgeToolCompleteJoin(PMdoc& doc, PartOutlineEdge* pending, Point2D cursor,
                          bool checkInterference, const PageGridUpdate& pageGrid) {
    if (!doc.development || !pending || !pending->a || !pending->a->twin) return;
    DevFigure& fig = *doc.development;
    ModelHalfEdge* c = pending->a;
    ModelHalfEdge* t = c->twin;
    // Both midpoints are taken before the join, which moves one of them.
    const Point2D mc = SideMidpoint(*c), mt = SideMidpoint(*t);
    const double dc = std::hypot(mc.x - cursor.x, mc.y - cursor.y);
    const double dt = std::hypot(mt.x - cursor.x, mt.y - cursor.y);
    // With the midpoints at (105, 50) and (180, 50) and the cursor at (120, 50), the distances are
    // 15 and 60, so the pending side's part stays. Otherwise the twin's own record is passed,
    // which makes the twin's part the fixed one.
    PartOutlineEdge* fixed = dc < dt ? pending : t->outline;
    JoinPartsAtEdge(&fig, fixed);
    if (doc.model) UpdateModelDisplayPositions(*doc.model);
    SortPartsByName(fig);
    UpdatePageGrid(doc, pageGrid, 1);
    ClassifyPartEdgeLines(fig);
    doc.PushUndoDevelopment(0);
    if (checkInterference) fig.CheckInterference();
}

bool CutOrJoinFrom3DView(PMdoc& doc, ModelEdge* edge) {
    if (!doc.development || !edge || !edge->a || !edge->a->outline) return false;
    DevFigure& fig = *doc.development;
    ModelHalfEdge* c = edge->a;
    if (c->joinedTwin) {
        CutPartAtEdge(&fig, c->outline);
    } else {
        // A slit inside one part is refused: the join would destroy the part
        // it should keep.
        if (!JoinsTwoParts(*c)) return false;
        // There is no cursor position to choose by here, so the part of the edge's first corner
        // stays and the other one moves.
        JoinPartsAtEdge(&fig, c->outline);
    }
    if (doc.model) UpdateModelDisplayPositions(*doc.model);
    // Classified before the undo entry, so that the entry holds these lines.
    ClassifyPartEdgeLines(fig);
    doc.PushUndoDevelopment(0);
    uiHooks().UpdateAllViews(kHintJoinedFrom3D);
    return true;
}
