#include "core/edit/Arrange.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/figure/Selection.h"

namespace {

// Joining distance when the setting for close corners is off: only corners
// that already coincide up to rounding are closed.
constexpr double kExactCornerDistanceMM = 0.0001;

double Distance2D(const ModelHalfEdge* a, const ModelHalfEdge* b) {
    return std::hypot(a->pos2d[0] - b->pos2d[0], a->pos2d[1] - b->pos2d[1]);
}

// Every corner of the part that starts at the same placing of c's vertex: c
// and the corners linked to it round the vertex through joined sides.
void AddPlacing(ModelHalfEdge* c, std::vector<ModelHalfEdge*>& out) {
    out.push_back(c);
    const size_t limit = (c->vertex ? c->vertex->corners.size() : 0) + 6;
    ModelHalfEdge* x = c;
    for (size_t i = 0; i < limit; ++i) {
        ModelHalfEdge* j = x->joinedTwin;
        if (!j || !j->next || j->next == c) break;
        x = j->next;
        out.push_back(x);
    }
    x = c;
    for (size_t i = 0; i < limit; ++i) {
        ModelHalfEdge* j = x->prev ? x->prev->joinedTwin : nullptr;
        if (!j || j == c) break;
        x = j;
        out.push_back(x);
    }
}

// Moves the two placings of a and b to their midpoint, each with every corner
// joined round it: moving a lone corner would tilt its face against the
// faces folded to it there, and they would reach into each other.
void MoveBothToMidpoint(ModelHalfEdge* a, ModelHalfEdge* b) {
    const double x = (a->pos2d[0] + b->pos2d[0]) * 0.5;
    const double y = (a->pos2d[1] + b->pos2d[1]) * 0.5;
    std::vector<ModelHalfEdge*> moved;
    AddPlacing(a, moved);
    AddPlacing(b, moved);
    for (ModelHalfEdge* c : moved) {
        c->pos2d[0] = x;
        c->pos2d[1] = y;
    }
}

// Deletes `rec` from the part's outline records.

}  // namespace

void AlignSelectedElements(PMdoc& doc, int op) {
    if (!doc.selection.empty()) {
        double left = DBL_MAX, top = DBL_MAX, right = -DBL_MAX, bottom = -DBL_MAX;
        for (const TKelement* e : doc.selection) {
            const DevRect& r = e->bounds;
            left = std::min(left, r.x);
            top = std::min(top, r.y);
            right = std::max(right, r.x + r.w);
            bottom = std::max(bottom, r.y + r.h);
        }
        for (TKelement* e : doc.selection) {
            const DevRect& r = e->bounds;
            double dx = 0;
            double dy = 0;
            switch (op) {
                case kAlignLeft:
                    dx = left - r.x;
                    break;
                case kAlignRight:
                    dx = right - r.w - r.x;
                    break;
                case kAlignTop:
                    dy = top - r.y;
                    break;
                case kAlignBottom:
                    dy = bottom - r.h - r.y;
                    break;
                case kAlignCentreHorizontal:
                    dx = (left + right) * 0.5 - r.w * 0.5 - r.x;
                    break;
                case kAlignCentreVertical:
                    dy = (top + bottom) * 0.5 - r.h * 0.5 - r.y;
                    break;
                default:
                    continue;
            }
            e->Move(dx, dy);
        }
    }
    doc.PushUndoDevelopment(0);
}

void RotateSelectedPartsQuarterTurn(PMdoc& doc, int direction) {
    for (TKelement* e : doc.selection) {
        auto* part = dynamic_cast<TKpart*>(e);
        if (!part) continue;
        const double cx = part->bounds.x + part->bounds.w / 2;
        const double cy = part->bounds.y + part->bounds.h / 2;
        for (ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners) {
                const double x = c->pos2d[0];
                const double y = c->pos2d[1];
                if (direction == 0) {
                    c->pos2d[0] = y;
                    c->pos2d[1] = -x;
                } else {
                    c->pos2d[0] = -y;
                    c->pos2d[1] = x;
                }
            }
        }
        part->RecalcBounds();
        part->bounds.x = cx - part->bounds.w / 2;
        part->bounds.y = cy - part->bounds.h / 2;
        // A grouped part changes its group's box too.
        if (part->parent) part->GetTopGroup()->RecalcBounds();
    }
    doc.PushUndoDevelopment(0);
}

bool JoinCloseCorners(TKpart& part, double distance) {
    // Records made redundant are removed in one pass at the end: one by one
    // the removal is quadratic in the part's outline.
    std::unordered_set<const PartOutlineEdge*> dropped;
    bool joined = false;
    for (ModelFace* f : part.faces) {
        if (!f) continue;
        for (const auto& corner : f->corners) {
            ModelHalfEdge* c = corner.get();
            ModelHalfEdge* t = c->twin;
            if (c->joinedTwin || !t || t == c || !t->face || t->face->part != &part) continue;
            // A twin joined to some other corner is a broken link; leave it.
            if (t->joinedTwin || !c->next || !t->next) continue;
            if (!(Distance2D(c, t->next) < distance && Distance2D(c->next, t) < distance)) continue;

            MoveBothToMidpoint(c, t->next);
            MoveBothToMidpoint(c->next, t);

            // The two sides now share one record: c's, with t as its corner B.
            // t's own record is deleted (nothing else names it: t was not
            // joined). Before the records exist, the corners are only joined.
            PartOutlineEdge* keep = c->outline;
            PartOutlineEdge* drop = t->outline;
            if (keep) {
                if (drop && drop != keep) dropped.insert(drop);
                t->outline = keep;
                keep->b = t;
            } else if (drop) {
                c->outline = drop;
                drop->b = c;
            }
            c->joinedTwin = t;
            t->joinedTwin = c;
            joined = true;
        }
    }
    if (!dropped.empty())
        std::erase_if(part.outline, [&](const auto& r) { return dropped.count(r.get()) != 0; });
    return joined;
}

void JoinCloseCornersAllParts(DevFigure& fig, double distance) {
    for (const auto& part : fig.parts) JoinCloseCorners(*part, distance);
}

double CloseCornerJoinDistance() {
    const Options& opt = options();
    return opt.bMergeNearEdgeOnTenkaizu ? opt.dMergeNearEdgeOnTenkaizuEPSMM
                                        : kExactCornerDistanceMM;
}
