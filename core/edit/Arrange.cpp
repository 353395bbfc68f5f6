#include "core/edit/Arrange.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/base/Geometry.h"
#include "core/base/OverlapTolerance.h"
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

// Where the corners of one closing were before it moved them.
struct Moved {
    ModelHalfEdge* c;
    double x, y;
};

// Moves the two placings of a and b to their midpoint, each with every corner
// joined round it: moving a lone corner would tilt its face against the
// faces folded to it there, and they would reach into each other. The moved
// corners and their old places are added to `moved`.
void MoveBothToMidpoint(ModelHalfEdge* a, ModelHalfEdge* b, std::vector<Moved>& moved) {
    const double x = (a->pos2d[0] + b->pos2d[0]) * 0.5;
    const double y = (a->pos2d[1] + b->pos2d[1]) * 0.5;
    std::vector<ModelHalfEdge*> placing;
    AddPlacing(a, placing);
    AddPlacing(b, placing);
    for (ModelHalfEdge* c : placing) {
        moved.push_back({c, c->pos2d[0], c->pos2d[1]});
        c->pos2d[0] = x;
        c->pos2d[1] = y;
    }
}

Point2D Pos(const ModelHalfEdge* c) {
    return {c->pos2d[0], c->pos2d[1]};
}

// What a closing in one part must keep: its sides as long as their edges in
// the model, its faces as they lie on the paper, and its outline clear of
// itself.
class ClosingGuard {
  public:
    ClosingGuard(TKpart& part, double distance) : part_(part), distance_(distance) {}

    // Whether the closing that moved these corners, its two corners now
    // joined, left every side at them within the distance of its edge's
    // length, every face at them with its area on the paper, and no outline
    // side at them crossing another outline side.
    bool Holds(const std::vector<Moved>& moved) {
        for (const Moved& m : moved) {
            if (!SideKeepsLength(m.c) || !SideKeepsLength(m.c->prev)) return false;
        }
        // A corner met twice in one closing (its placing reached from both
        // ends) was first recorded where it was before; later records hold
        // it already moved. At a crowded vertex the list is long: it is read
        // once into a map, not searched for each corner.
        before_.clear();
        for (const Moved& m : moved) before_.try_emplace(m.c, Point2D{m.x, m.y});
        if (!FacesKeepArea(moved)) return false;
        // The outline sides at the moved corners, each once.
        sides_.clear();
        for (const Moved& m : moved) {
            for (const ModelHalfEdge* k : {m.c, m.c->prev})
                if (k && k->next && !k->joinedTwin) sides_.push_back(k);
        }
        std::sort(sides_.begin(), sides_.end());
        sides_.erase(std::unique(sides_.begin(), sides_.end()), sides_.end());
        // The moved sides are filed where they lie now as well: the sides of
        // this closing must find each other. Should the closing be undone,
        // they are back where they were filed before.
        for (const ModelHalfEdge* k : sides_) Refile(k);
        for (const ModelHalfEdge* k : sides_) {
            if (CrossesOutline(k)) return false;
        }
        return true;
    }

    // Takes the part's scale and files its outline sides, before the first
    // closing moves a corner.
    void Prepare() {
        if (!measured_) Measure();
        if (!indexed_) Index();
    }

  private:
    // A side whose box covers more cells than this is kept in a list that
    // every query reads.
    static constexpr int64_t kMaxCellsPerSide = 64;

    TKpart& part_;
    double distance_;
    // Paper millimetres per model unit, as the part lies before the closings,
    // and the distance below which points count as one there.
    bool measured_ = false;
    double scale_ = 1.0;
    double tol_ = 0;
    // The outline sides by the grid cells their boxes cover, built before
    // the first closing tried; closing only ever takes sides off the outline.
    // A side may stay filed where it lay before a move: a query reads where
    // its sides lie now.
    bool indexed_ = false;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    std::unordered_map<uint64_t, std::vector<const ModelHalfEdge*>> cells_;
    std::vector<const ModelHalfEdge*> long_;
    std::vector<const ModelHalfEdge*> near_;
    std::vector<const ModelFace*> faces_;
    std::vector<const ModelHalfEdge*> sides_;
    // Where the corners the closing moved lay before it.
    using Places = std::unordered_map<const ModelHalfEdge*, Point2D>;
    Places before_;

    static double ModelLength(const ModelHalfEdge* c) {
        const double* p = c->vertex->pos;
        const double* q = c->next->vertex->pos;
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    }

    // The part's scale is taken from the part itself (its sides against
    // their edges), not from the figure: a model resized under its
    // development, or a part laid by hand, keeps its own.
    void Measure() {
        measured_ = true;
        double paper = 0, model = 0;
        for (const ModelFace* f : part_.faces) {
            if (!f) continue;
            for (const auto& k : f->corners) {
                if (!k->next || !k->vertex || !k->next->vertex) continue;
                paper += Distance2D(k.get(), k->next);
                model += ModelLength(k.get());
            }
        }
        const double scale = paper / model;
        if (scale > 0 && std::isfinite(scale)) scale_ = scale;
        const Model3D* m = part_.object ? part_.object->model : nullptr;
        tol_ = OverlapTolerance(m ? m->size : 0.0) * scale_;
    }

    bool SideKeepsLength(const ModelHalfEdge* c) const {
        if (!c || !c->next || !c->vertex || !c->next->vertex) return true;
        return std::fabs(Distance2D(c, c->next) - ModelLength(c) * scale_) <= distance_;
    }

    // Twice the signed area of the face on the paper; `before` gives the
    // corners the places they had before the closing.
    static double Area2D(const ModelFace* f, const Places* before) {
        auto at = [before](const ModelHalfEdge* k) {
            if (before) {
                const auto it = before->find(k);
                if (it != before->end()) return it->second;
            }
            return Pos(k);
        };
        // From the first corner: a sliver's area is far below the rounding
        // of products of whole coordinates.
        const size_t n = f->corners.size();
        if (n < 3) return 0;
        const Point2D o = at(f->corners[0].get());
        double a = 0;
        for (size_t i = 1; i + 1 < n; ++i) {
            const Point2D p = at(f->corners[i].get()) - o, q = at(f->corners[i + 1].get()) - o;
            a += p.x * q.y - q.x * p.y;
        }
        return a;
    }

    // Every face at a moved corner still covers paper, on the side it did.
    // Ends a few micrometres apart may belong to a sliver: closing them
    // would lay it flat, and rounding would leave it mirror-imaged.
    bool FacesKeepArea(const std::vector<Moved>& moved) {
        // A face left with less than this share of its area has collapsed.
        constexpr double kLeastAreaShare = 1e-3;
        faces_.clear();
        for (const Moved& m : moved)
            if (m.c->face) faces_.push_back(m.c->face);
        std::sort(faces_.begin(), faces_.end());
        faces_.erase(std::unique(faces_.begin(), faces_.end()), faces_.end());
        for (const ModelFace* f : faces_) {
            const double was = Area2D(f, &before_);
            if (!(was != 0) || !std::isfinite(was)) continue;
            const double now = Area2D(f, nullptr);
            if (!(std::copysign(1.0, was) * now > kLeastAreaShare * std::fabs(was))) return false;
        }
        return true;
    }

    int64_t Cell(double v, double origin) const {
        const double k = std::floor((v - origin) / cell_);
        return static_cast<int64_t>(std::clamp(k, -1e9, 1e9));
    }
    static uint64_t Key(int64_t x, int64_t y) {
        return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y & 0xFFFFFFFF);
    }

    // Calls f(key) for the cells of the box; false (and no calls) when they
    // are more than `most`.
    template <class F>
    bool ForCells(Point2D a, Point2D b, double grow, int64_t most, F&& f) const {
        const int64_t cx0 = Cell(std::min(a.x, b.x) - grow, x0_);
        const int64_t cx1 = Cell(std::max(a.x, b.x) + grow, x0_);
        const int64_t cy0 = Cell(std::min(a.y, b.y) - grow, y0_);
        const int64_t cy1 = Cell(std::max(a.y, b.y) + grow, y0_);
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > most) return false;
        for (int64_t x = cx0; x <= cx1; ++x)
            for (int64_t y = cy0; y <= cy1; ++y) f(Key(x, y));
        return true;
    }

    // The cells a side's box covers, grown by the tolerance; `listed` when
    // the side is kept in the list of long sides instead.
    struct CellBox {
        int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool listed = true;
        bool Has(int64_t x, int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    };
    CellBox CellsOf(Point2D a, Point2D b) const {
        CellBox r;
        if (!std::isfinite(a.x + a.y + b.x + b.y)) return r;
        r.x0 = Cell(std::min(a.x, b.x) - tol_, x0_);
        r.x1 = Cell(std::max(a.x, b.x) + tol_, x0_);
        r.y0 = Cell(std::min(a.y, b.y) - tol_, y0_);
        r.y1 = Cell(std::max(a.y, b.y) + tol_, y0_);
        r.listed = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > kMaxCellsPerSide;
        return r;
    }

    // Files k by its box `now`. `was` is where it was filed before (null for
    // the first filing): every outline side is filed in the cells of where
    // it lies, or listed as long, and only what that leaves out is added. So
    // sides moved by many closings at one vertex do not fill its cells or
    // the long list with copies.
    void File(const ModelHalfEdge* k, const CellBox& now, const CellBox* was) {
        if (now.listed) {
            if (!was || !was->listed) long_.push_back(k);
            return;
        }
        // A listed side is read by every query wherever it lies.
        if (was && was->listed) return;
        for (int64_t x = now.x0; x <= now.x1; ++x)
            for (int64_t y = now.y0; y <= now.y1; ++y)
                if (!was || !was->Has(x, y)) cells_[Key(x, y)].push_back(k);
    }

    void Insert(const ModelHalfEdge* k) {
        if (!k || !k->next || k->joinedTwin) return;
        File(k, CellsOf(Pos(k), Pos(k->next)), nullptr);
    }

    // Where a corner lay before the closing being checked.
    Point2D Before(const ModelHalfEdge* k) const {
        const auto it = before_.find(k);
        return it != before_.end() ? it->second : Pos(k);
    }

    // Files an outline side the closing moved where it lies now; it is
    // filed where it lay before the closing already.
    void Refile(const ModelHalfEdge* k) {
        const CellBox was = CellsOf(Before(k), Before(k->next));
        File(k, CellsOf(Pos(k), Pos(k->next)), &was);
    }

    void Index() {
        indexed_ = true;
        std::vector<const ModelHalfEdge*> sides;
        double x1 = -DBL_MAX, y1 = -DBL_MAX;
        x0_ = y0_ = DBL_MAX;
        for (const ModelFace* f : part_.faces) {
            if (!f) continue;
            for (const auto& k : f->corners) {
                if (k->joinedTwin || !k->next) continue;
                sides.push_back(k.get());
                if (!std::isfinite(k->pos2d[0]) || !std::isfinite(k->pos2d[1])) continue;
                x0_ = std::min(x0_, k->pos2d[0]);
                y0_ = std::min(y0_, k->pos2d[1]);
                x1 = std::max(x1, k->pos2d[0]);
                y1 = std::max(y1, k->pos2d[1]);
            }
        }
        if (!(x1 >= x0_ && y1 >= y0_)) x0_ = y0_ = x1 = y1 = 0;
        cell_ = std::max(x1 - x0_, y1 - y0_) / std::max(1.0, std::sqrt(double(sides.size())));
        if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
        for (const ModelHalfEdge* k : sides) Insert(k);
    }

    // The side of c, when it is on the outline, crosses or touches another
    // outline side of the part that does not end where it does.
    bool CrossesOutline(const ModelHalfEdge* c) {
        if (!c || !c->next || c->joinedTwin) return false;
        const Point2D s1 = Pos(c), s2 = Pos(c->next);
        const double tol2 = tol_ * tol_;
        auto apart = [tol2](Point2D u, Point2D v) {
            const Point2D d = u - v;
            return d.x * d.x + d.y * d.y > tol2;
        };
        auto crosses = [&](const ModelHalfEdge* k) {
            if (k == c || k->joinedTwin) return false;
            const Point2D t1 = Pos(k), t2 = Pos(k->next);
            // Sides that meet at an end meet at a vertex of the outline.
            if (!apart(s1, t1) || !apart(s1, t2) || !apart(s2, t1) || !apart(s2, t2)) return false;
            return SidesTouch2D(s1, s2, t1, t2, tol_);
        };
        // The long sides are many round a crowded vertex, each listed once:
        // they are read as they are.
        if (std::any_of(long_.begin(), long_.end(), crosses)) return true;
        near_.clear();
        const bool few = std::isfinite(s1.x + s1.y + s2.x + s2.y) &&
                         ForCells(s1, s2, tol_, kMaxCellsPerSide * 4, [&](uint64_t key) {
                             const auto it = cells_.find(key);
                             if (it != cells_.end())
                                 near_.insert(near_.end(), it->second.begin(), it->second.end());
                         });
        if (!few) {
            // A side across many cells reads every filed side, once per
            // cell it is filed in: cheaper than gathering them to sort.
            for (const auto& [key, list] : cells_)
                if (std::any_of(list.begin(), list.end(), crosses)) return true;
            return false;
        }
        // A side filed in several of the cells is tried once.
        std::sort(near_.begin(), near_.end());
        near_.erase(std::unique(near_.begin(), near_.end()), near_.end());
        return std::any_of(near_.begin(), near_.end(), crosses);
    }
};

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
    // The work file and each history entry store the extent: it follows the
    // elements before the push (their own boxes are current).
    if (doc.development) doc.development->UpdateExtent(false);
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
    if (doc.development) doc.development->UpdateExtent(false);
    doc.PushUndoDevelopment(0);
}

bool JoinCloseCorners(TKpart& part, double distance) {
    // Records made redundant are removed in one pass at the end: one by one
    // the removal is quadratic in the part's outline.
    std::unordered_set<const PartOutlineEdge*> dropped;
    bool joined = false;
    ClosingGuard guard(part, distance);
    std::vector<Moved> moved;
    for (ModelFace* f : part.faces) {
        if (!f) continue;
        for (const auto& corner : f->corners) {
            ModelHalfEdge* c = corner.get();
            ModelHalfEdge* t = c->twin;
            if (c->joinedTwin || !t || t == c || !t->face || t->face->part != &part) continue;
            // A twin joined to some other corner is a broken link; leave it.
            if (t->joinedTwin || !c->next || !t->next) continue;
            if (!(Distance2D(c, t->next) < distance && Distance2D(c->next, t) < distance)) continue;

            // A closing that would stretch a side beyond the distance (moves
            // of earlier closings add up) or carry a side across another
            // outline side of the part is not made: the cut stays open, as
            // one whose ends lie farther apart does.
            guard.Prepare();
            moved.clear();
            MoveBothToMidpoint(c, t->next, moved);
            MoveBothToMidpoint(c->next, t, moved);
            c->joinedTwin = t;
            t->joinedTwin = c;
            if (!guard.Holds(moved)) {
                c->joinedTwin = nullptr;
                t->joinedTwin = nullptr;
                for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                    it->c->pos2d[0] = it->x;
                    it->c->pos2d[1] = it->y;
                }
                continue;
            }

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
