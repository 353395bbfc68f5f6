// Re-unfolding after a reload: the development of the old document carried
// over to the freshly read model, face by face where the geometry still
// matches, the rest unfolded anew below the old layout.
#include "core/unfold/Reunfold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/unfold/Layout.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/PointGrid.h"
#include "core/unfold/Unfolder.h"

namespace {

double DistSq3(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

bool Within(const double* a, const double* b, double tol) {
    return std::sqrt(DistSq3(a, b)) <= tol;
}

// The old corner where the walk starts, when O matches N; -1 otherwise.
int MatchWalk(const ModelFace* n, const ModelFace* o, double tol) {
    const size_t k = n->corners.size();
    if (o->corners.size() != k || k == 0) return -1;
    if (!Within(n->center, o->center, tol)) return -1;
    const double* start = n->corners[0]->vertex->pos;
    size_t best = 0;
    double bestD = DistSq3(start, o->corners[0]->vertex->pos);
    for (size_t i = 1; i < k; ++i) {
        const double d = DistSq3(start, o->corners[i]->vertex->pos);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    for (size_t i = 0; i < k; ++i)
        if (!Within(n->corners[i]->vertex->pos, o->corners[(best + i) % k]->vertex->pos, tol))
            return -1;
    return static_cast<int>(best);
}

void Link(ModelFace* n, ModelFace* o, int start) {
    n->matchFace = o;
    o->matchFace = n;
    const size_t k = n->corners.size();
    for (size_t i = 0; i < k; ++i) {
        ModelHalfEdge* a = n->corners[i].get();
        ModelHalfEdge* b = o->corners[(start + i) % k].get();
        a->matchLink = b;
        b->matchLink = a;
    }
    n->flag = 1;
}

void ClearWorkFields(Model3D& model, bool clearFlag) {
    for (auto& obj : model.objects) {
        for (auto& f : obj->faces) {
            f->ComputeCenter();
            f->matchFace = nullptr;
            f->matchMark = 0;
            f->visited = 0;
            if (clearFlag) f->flag = 0;
            for (auto& c : f->corners) {
                c->matchLink = nullptr;
                c->copyLink = nullptr;
            }
        }
    }
}

// Absolute position of a corner in its development.
void AbsolutePos(const ModelHalfEdge* c, double* out) {
    const TKpart* p = c->face ? c->face->part : nullptr;
    out[0] = c->pos2d[0] + (p ? p->bounds.x : 0);
    out[1] = c->pos2d[1] + (p ? p->bounds.y : 0);
}

void CopyCornerLook(ModelHalfEdge* to, const ModelHalfEdge* from) {
    to->flap.CopyFrom(from->flap);
    to->flap.lastWord = 0;
    std::copy(std::begin(from->lineColor), std::end(from->lineColor), std::begin(to->lineColor));
}

}  // namespace

void ClearReloadMatches(Model3D& model) {
    for (auto& obj : model.objects)
        for (auto& f : obj->faces) {
            f->matchFace = nullptr;
            for (auto& c : f->corners) c->matchLink = nullptr;
        }
}

size_t MatchFacesAfterReload(Model3D& newModel, Model3D& oldModel, double tol, bool literal) {
    ClearWorkFields(oldModel, false);
    ClearWorkFields(newModel, true);
    // Only old faces that lie in the old development can hand a place over.
    std::vector<ModelFace*> old;
    for (auto& obj : oldModel.objects)
        for (auto& f : obj->faces)
            if (f->part && !f->corners.empty()) old.push_back(f.get());
    size_t matched = 0;
    // The first unmatched candidate (in list order) that passes the tests.
    auto matchFirst = [&matched](ModelFace* nf, auto&& candidates, double t) {
        for (ModelFace* of : candidates) {
            if (of->matchFace) continue;
            const int k = MatchWalk(nf, of, t);
            if (k < 0) continue;
            Link(nf, of, k);
            ++matched;
            return;
        }
    };
    auto matchAll = [&] {
        for (auto& obj : newModel.objects)
            for (auto& nf : obj->faces) matchFirst(nf.get(), old, tol);
        return matched;
    };
    if (literal) return matchAll();
    // The old faces' centres in cells far wider than the tolerance, so that
    // a search touches one cell, or two across a side. The candidates are
    // tried in list order, which gives the literal scan's answer.
    const double cell = tol > 0 ? tol * 64 : 1.0;
    if (!PointGrid<uint32_t>::Fits(cell)) return matchAll();
    PointGrid<uint32_t> grid(cell);
    grid.Build(
        old.size(), [&](size_t i) { return old[i]->center; },
        [](size_t i) { return static_cast<uint32_t>(i); });
    // A little wider than the tolerance, for the rounding of the distance.
    const double reach = std::max(tol, 0.0) + cell * 1e-6;
    std::vector<uint32_t> cand;
    std::vector<ModelFace*> near;
    for (auto& obj : newModel.objects)
        for (auto& nf : obj->faces) {
            cand.clear();
            grid.ForNear(nf->center, reach, [&](uint32_t i) { cand.push_back(i); });
            if (!std::is_sorted(cand.begin(), cand.end())) std::sort(cand.begin(), cand.end());
            near.clear();
            for (uint32_t i : cand) near.push_back(old[i]);
            matchFirst(nf.get(), near, tol);
        }
    return matched;
}

bool CUnfolder::UnfoldAfterReload(PMdoc* newDoc, PMdoc* oldDoc) {
    if (!newDoc || !oldDoc || !newDoc->model || !oldDoc->model || !ownedFigure_) return false;
    // Without an old development there is nothing to carry over; the caller
    // installs the new model as it is.
    if (!oldDoc->development) return false;
    Model3D& model = *newDoc->model;
    Model3D& oldModel = *oldDoc->model;
    DevFigure& oldFig = *oldDoc->development;
    figure->owner = newDoc;

    // New flaps take the old document's width, and the new document keeps it.
    const double flapWidth = oldDoc->settings.defaultFlapWidth;
    newDoc->settings.defaultFlapWidth = flapWidth;

    const double tol = oldModel.size * 1e-10;
    const size_t matched = MatchFacesAfterReload(model, oldModel, tol);
    ComputeFaceUpDirections(&model);
    if (matched == 0) {
        ClearReloadMatches(model);
        ClearReloadMatches(oldModel);
        newDoc->SetDevelopment(TakeFigure());
        return false;
    }

    auto isMatched = [](const ModelHalfEdge* c) { return c && c->face->matchFace; };
    // The seam between kept and new faces stays cut.
    for (auto& obj : model.objects)
        for (auto& e : obj->edges)
            if (e->a && e->b && isMatched(e->a) != isMatched(e->b)) e->designation = 1;

    // --- the new faces, unfolded as a fresh development
    for (auto& obj : model.objects)
        for (auto& f : obj->faces)
            if (!f->matchFace) AddFace(f.get());
    std::vector<ModelEdge*> edges = WeighEdges(&model);
    // Edges along a kept face are never joined here (JoinAlongEdges skips
    // negative weights, so their order in the list does not matter).
    for (ModelEdge* e : edges)
        if (isMatched(e->a) || isMatched(e->b)) e->weight = -1.0;
    progress = nullptr;
    JoinAlongEdges(edges);
    for (const auto& part : figure->parts) OrientPart(part.get());
    CreateEdgeRecords();
    figure->SetScale(oldFig.scale, false);
    newDoc->settings.defaultFlapWidth = flapWidth;
    ResetPartOrigins();

    FaceAreas areas;
    for (const auto& part : figure->parts) {
        PlaceFlapsOnSmallerFaces(*part, flapWidth, true, areas);
        part->RecalcBounds();
        part->bounds.x = 0;
        part->bounds.y = 0;
    }
    LayoutSettings layout = LayoutSettingsFromOptions(options());
    layout.scaleAuto = false;
    layout.avoidPageBorders = false;
    AutoLayout(figure, layout).Run();
    for (const auto& part : figure->parts) part->Move(0, oldFig.extent.h);
    JoinCloseCornersAllParts(*figure, CloseCornerJoinDistance());
    if (oldFig.mirrored) MirrorPartsHorizontally(*figure);
    ClassifyPartEdgeLines(*figure);
    for (const auto& part : figure->parts) part->flags[0] = 0;

    // --- the kept faces, each a part at its old place
    std::vector<std::unique_ptr<TKpart>> kept;
    std::unordered_map<const TKpart*, size_t> keptIndex;
    for (auto& obj : model.objects)
        for (auto& f : obj->faces) {
            if (!f->matchFace) continue;
            auto part = std::make_unique<TKpart>(figure, obj.get());
            part->flags[0] = 1;
            part->faces.push_back(f.get());
            f->part = part.get();
            for (auto& c : f->corners) {
                double p[2];
                AbsolutePos(c->matchLink, p);
                c->pos2d[0] = c->extra[3] = p[0];
                c->pos2d[1] = c->extra[4] = p[1];
            }
            keptIndex[part.get()] = kept.size();
            kept.push_back(std::move(part));
        }

    // Rejoin what was joined. A merge only ever joins a later part into the
    // current one and never makes an earlier corner qualify, so going on from
    // the current corner finds what a scan from the first part would.
    auto oldJoinMatches = [](const ModelHalfEdge* c, const ModelHalfEdge* t) {
        const ModelHalfEdge* o = c->matchLink;
        return o && o->joinedTwin && o->joinedTwin->face->matchFace == t->face &&
               o->face->matchFace == c->face;
    };
    for (size_t pi = 0; pi < kept.size(); ++pi) {
        TKpart* a = kept[pi].get();
        if (!a) continue;
        for (size_t fi = 0; fi < a->faces.size(); ++fi) {
            ModelFace* f = a->faces[fi];
            for (auto& cp : f->corners) {
                ModelHalfEdge* c = cp.get();
                ModelHalfEdge* t = c->twin;
                if (!t || c->joinedTwin || !t->face->part || t->face->part == a) continue;
                if (!oldJoinMatches(c, t)) continue;
                TKpart* b = t->face->part;
                for (ModelFace* g : b->faces) {
                    g->part = a;
                    a->faces.push_back(g);
                }
                b->faces.clear();
                kept[keptIndex.at(b)].reset();
                c->joinedTwin = t;
                t->joinedTwin = c;
            }
        }
    }
    for (auto& part : kept) {
        if (!part) continue;
        for (ModelFace* f : part->faces)
            for (auto& cp : f->corners) {
                ModelHalfEdge* c = cp.get();
                ModelHalfEdge* t = c->twin;
                if (c->joinedTwin || !t || t->face->part != part.get() || t->joinedTwin) continue;
                if (c->matchLink && c->matchLink->joinedTwin) {
                    c->joinedTwin = t;
                    t->joinedTwin = c;
                }
            }
        figure->parts.push_back(std::move(part));
    }
    for (const auto& part : figure->parts) part->RecalcBounds();
    CreateEdgeRecords();

    // The kept edges' look, from the old records.
    for (const auto& part : figure->parts) {
        if (part->flags[0] != 1) continue;
        for (const auto& rec : part->outline) {
            ModelHalfEdge* c = rec->a;
            const ModelHalfEdge* o = c ? c->matchLink : nullptr;
            if (!o) continue;
            if (const PartOutlineEdge* old = o->outline) {
                rec->lineKind = old->lineKind;
                rec->flat = old->flat;
                rec->boundaryStyle = old->boundaryStyle;
            }
            CopyCornerLook(c, o);
            if (rec->b && o->twin) {
                CopyCornerLook(rec->b, o->twin);
            } else if (!rec->b && o->joinedTwin && o->joinedTwin->matchLink) {
                // A joint whose other side no longer matches became a cut:
                // one flap, on the smaller face.
                ModelHalfEdge* other = o->joinedTwin->matchLink;
                const bool mine = c->face->GetArea() <= other->face->GetArea();
                c->flap.hasFlap = mine ? 1 : 0;
                other->flap.hasFlap = mine ? 0 : 1;
            }
        }
        // The old bounds held the flaps: so do these.
        part->RecalcBounds();
    }
    ClassifyPartEdgeLines(*figure);
    UpdateModelDisplayPositions(model);

    for (auto& t : oldFig.texts) {
        TKelement* keep = t->sourceLink;
        figure->texts.push_back(std::make_unique<TKstring>(*t));
        // Neither document may keep a link into the other.
        figure->texts.back()->sourceLink = nullptr;
        t->sourceLink = keep;
    }
    auto copyImages = [this](const std::vector<std::unique_ptr<TKimage>>& from,
                             std::vector<std::unique_ptr<TKimage>>& to) {
        for (const auto& img : from) {
            auto copy = std::make_unique<TKimage>();
            copy->bounds = img->bounds;
            if (img->material) {
                auto m = std::make_unique<Material>();
                m->CopyFrom(*img->material);
                m->CreateGLTexture();
                copy->material = m.get();
                figure->imageMaterials.push_back(std::move(m));
            }
            to.push_back(std::move(copy));
        }
    };
    copyImages(oldFig.imagesAbove, figure->imagesAbove);
    copyImages(oldFig.imagesBelow, figure->imagesBelow);
    figure->UpdateExtent(false);

    // The links into the old model must not outlive it.
    ClearReloadMatches(model);
    ClearReloadMatches(oldModel);
    newDoc->SetDevelopment(TakeFigure());
    newDoc->NamePartsAfterObjects();
    return true;
}

bool ReunfoldForReload(PMdoc& newDoc, PMdoc& oldDoc) {
    if (!oldDoc.development) return true;
    CUnfolder unfolder;
    return unfolder.UnfoldAfterReload(&newDoc, &oldDoc);
}
