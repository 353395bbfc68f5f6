#include "support/UnfoldChecker.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>

#include "core/DevFigure.h"
#include "core/Model.h"

namespace {

struct P {
    double x, y;
};

P Pos(const ModelHalfEdge* c) {
    return {c->pos2d[0], c->pos2d[1]};
}

double Dist(P a, P b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double Cross(P o, P a, P b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Distance from p to the segment a-b and the parameter of the nearest point.
double DistToSegment(P p, P a, P b, double& t) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    const double tc = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + tc * dx), p.y - (a.y + tc * dy));
}

class Checker {
  public:
    Checker(const Model3D& model, const DevFigure& fig, const UnfoldCheckOptions& opt)
        : model_(model), fig_(fig), opt_(opt) {}

    std::vector<std::string> Run() {
        CheckFaces();
        double extent = 0;
        for (const auto& part : fig_.parts)
            extent = std::max({extent, part->bounds.w, part->bounds.h});
        eps_ = std::max(extent, 1.0) * 1e-8;
        for (size_t i = 0; i < fig_.parts.size(); ++i) {
            CheckJoinsAndLengths(*fig_.parts[i], i);
            CheckOutline(*fig_.parts[i], i);
        }
        CheckFlaps();
        return std::move(out_);
    }

  private:
    const Model3D& model_;
    const DevFigure& fig_;
    const UnfoldCheckOptions& opt_;
    double eps_ = 1e-8;
    std::vector<std::string> out_;
    std::unordered_map<const ModelFace*, size_t> faceIndex_;

    template <class... Args>
    void Fail(Args&&... args) {
        std::ostringstream s;
        (s << ... << args);
        out_.push_back(s.str());
    }

    void CheckFaces() {
        std::unordered_map<const ModelFace*, size_t> seen;  // face -> part index + 1
        for (size_t pi = 0; pi < fig_.parts.size(); ++pi) {
            for (const ModelFace* f : fig_.parts[pi]->faces) {
                size_t& where = seen[f];
                if (where) Fail("a face lies in part ", where - 1, " and part ", pi);
                where = pi + 1;
                if (f->part != fig_.parts[pi].get())
                    Fail("part ", pi, ": a face's part link names another part");
            }
        }
        size_t index = 0;
        for (size_t oi = 0; oi < model_.objects.size(); ++oi) {
            const ModelObject& obj = *model_.objects[oi];
            for (size_t fi = 0; fi < obj.faces.size(); ++fi) {
                const ModelFace* f = obj.faces[fi].get();
                faceIndex_[f] = index++;
                const bool inPart = seen.count(f) != 0;
                if (obj.visible && !inPart) Fail("object ", oi, " face ", fi, " lies in no part");
                if (!obj.visible && inPart)
                    Fail("object ", oi, " face ", fi, " of a hidden object lies in a part");
            }
        }
        if (seen.size() > faceIndex_.size()) Fail("parts hold faces that are not the model's");
    }

    bool IsPlanar(const ModelFace* f) const {
        const double tol = std::max(model_.size, 1e-12) * 1e-9;
        for (const auto& c : f->corners) {
            const double* p = c->vertex->pos;
            const double d =
                f->normal[0] * p[0] + f->normal[1] * p[1] + f->normal[2] * p[2] + f->planeD;
            if (std::fabs(d) > tol) return false;
        }
        return true;
    }

    void CheckJoinsAndLengths(const TKpart& part, size_t pi) {
        for (const ModelFace* f : part.faces) {
            const bool planar = IsPlanar(f);
            for (const auto& cp : f->corners) {
                const ModelHalfEdge* c = cp.get();
                if (!std::isfinite(c->pos2d[0]) || !std::isfinite(c->pos2d[1])) {
                    Fail("part ", pi, ": a corner's 2D position is not finite");
                    continue;
                }
                const double len3 = Distance(c->vertex->pos, c->next->vertex->pos) * fig_.scale;
                const double len2 = Dist(Pos(c), Pos(c->next));
                const double rel = planar ? opt_.lengthTolerance : opt_.nonPlanarLengthTolerance;
                if (std::fabs(len2 - len3) > rel * len3 + opt_.lengthSlack)
                    Fail("part ", pi, ": a side is ", len2, " long in 2D, ", len3, " in 3D",
                         planar ? "" : " (face not planar)");

                const ModelHalfEdge* j = c->joinedTwin;
                if (!j) continue;
                if (j != c->twin) {
                    Fail("part ", pi, ": a corner is joined to a corner that is not its twin");
                    continue;
                }
                if (j->face->part != &part) Fail("part ", pi, ": a join leaves the part");
                if (j->joinedTwin != c) Fail("part ", pi, ": a join is one-sided");
                const double gap = std::max(Dist(Pos(c), Pos(j->next)), Dist(Pos(c->next), Pos(j)));
                if (gap > eps_ + opt_.lengthSlack)
                    Fail("part ", pi, ": the two sides of a fold lie ", gap, " apart");
            }
        }
    }

    struct Seg {
        P a, b;
        double x0, x1, y0, y1;
    };

    bool SharesEnd(const Seg& s, const Seg& t) const {
        return Dist(s.a, t.a) <= eps_ || Dist(s.a, t.b) <= eps_ || Dist(s.b, t.a) <= eps_ ||
               Dist(s.b, t.b) <= eps_;
    }

    // A proper crossing, or an end of one lying on the other (a T contact).
    bool Meet(const Seg& s, const Seg& t) const {
        const double d1 = Cross(s.a, s.b, t.a), d2 = Cross(s.a, s.b, t.b);
        const double e1 = Cross(t.a, t.b, s.a), e2 = Cross(t.a, t.b, s.b);
        if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) &&
            ((e1 > 0 && e2 < 0) || (e1 < 0 && e2 > 0)))
            return true;
        double u;
        for (P p : {t.a, t.b})
            if (DistToSegment(p, s.a, s.b, u) <= eps_) return true;
        for (P p : {s.a, s.b})
            if (DistToSegment(p, t.a, t.b, u) <= eps_) return true;
        return false;
    }

    void CheckOutline(const TKpart& part, size_t pi) {
        std::vector<Seg> segs;
        for (const ModelFace* f : part.faces) {
            for (const auto& c : f->corners) {
                if (c->joinedTwin) continue;
                Seg s{Pos(c.get()), Pos(c->next), 0, 0, 0, 0};
                s.x0 = std::min(s.a.x, s.b.x) - eps_;
                s.x1 = std::max(s.a.x, s.b.x) + eps_;
                s.y0 = std::min(s.a.y, s.b.y) - eps_;
                s.y1 = std::max(s.a.y, s.b.y) + eps_;
                segs.push_back(s);
            }
        }
        std::sort(segs.begin(), segs.end(), [](const Seg& l, const Seg& r) { return l.x0 < r.x0; });
        size_t reported = 0;
        for (size_t i = 0; i < segs.size() && reported < 5; ++i) {
            for (size_t k = i + 1; k < segs.size() && segs[k].x0 <= segs[i].x1; ++k) {
                const Seg& s = segs[i];
                const Seg& t = segs[k];
                if (t.y1 < s.y0 || s.y1 < t.y0) continue;
                if (SharesEnd(s, t) || !Meet(s, t)) continue;
                Fail("part ", pi, ": outline sides (", s.a.x, ",", s.a.y, ")-(", s.b.x, ",", s.b.y,
                     ") and (", t.a.x, ",", t.a.y, ")-(", t.b.x, ",", t.b.y, ") cross");
                ++reported;
            }
        }
    }

    void CheckFlaps() {
        for (size_t oi = 0; oi < model_.objects.size(); ++oi) {
            const ModelObject& obj = *model_.objects[oi];
            if (!obj.visible) continue;
            for (size_t ei = 0; ei < obj.edges.size(); ++ei) {
                const ModelEdge& e = *obj.edges[ei];
                if (!e.a || !e.b || e.a->joinedTwin) continue;
                const int flaps = (e.a->flap.hasFlap ? 1 : 0) + (e.b->flap.hasFlap ? 1 : 0);
                if (flaps != 1)
                    Fail("object ", oi, " edge ", ei, ": a cut edge with ", flaps, " flaps");
            }
        }
    }

    static double Distance(const double* a, const double* b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    }
};

}  // namespace

std::vector<std::string> CheckUnfolding(const Model3D& model, const DevFigure& fig,
                                        const UnfoldCheckOptions& opt) {
    return Checker(model, fig, opt).Run();
}

::testing::AssertionResult UnfoldingHolds(const Model3D& model, const DevFigure& fig,
                                          const UnfoldCheckOptions& opt) {
    const std::vector<std::string> v = CheckUnfolding(model, fig, opt);
    if (v.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << v.size() << " violation(s):";
    for (size_t i = 0; i < v.size() && i < 20; ++i) r << "\n  " << v[i];
    return r;
}
