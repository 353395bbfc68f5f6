#include "support/UnfoldChecker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <unordered_map>

#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"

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
        // Whether two points of a part are one, or a point lies on a side, is
        // decided by the distance the joins were tested with.
        touch_ = OverlapTolerance(model_.size) * fig_.scale;
        for (size_t i = 0; i < fig_.parts.size(); ++i) {
            CheckJoinsAndLengths(*fig_.parts[i], i);
            CheckFaceShapes(*fig_.parts[i], i);
            CheckWinding(*fig_.parts[i], i);
            CheckOutline(*fig_.parts[i], i);
            if (opt_.checkPlacement) CheckInsideBounds(*fig_.parts[i], i);
        }
        CheckFlaps();
        if (opt_.checkPlacement) CheckPartsApart();
        return std::move(out_);
    }

  private:
    const Model3D& model_;
    const DevFigure& fig_;
    const UnfoldCheckOptions& opt_;
    double eps_ = 1e-8;   // placement on the paper
    double touch_ = 0;    // points of one part that count as one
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

    // Every planar face lies congruent to the model: each pair of its corners,
    // not only each side, as far apart on paper as in the model times the
    // scale. Sides alone let a part of the face turn about a point its loop
    // passes twice. Faces that are not planar keep only their sides. The
    // error allowed is relative to the pair's distance plus the face's size,
    // so corners that are one point in the model must nearly meet.
    void CheckFaceShapes(const TKpart& part, size_t pi) {
        // Beyond this many corners each corner is compared with a spread of
        // reference corners only, so a huge face stays cheap.
        constexpr size_t kAllPairsUpTo = 256;
        constexpr size_t kReferences = 16;
        for (const ModelFace* f : part.faces) {
            if (!IsPlanar(f)) continue;
            const auto& cs = f->corners;
            const size_t n = cs.size();
            const double* p0 = n ? cs[0]->vertex->pos : nullptr;
            double size = 0;
            for (const auto& c : cs) size = std::max(size, Distance(p0, c->vertex->pos));
            size *= 2 * fig_.scale;
            const size_t step = n <= kAllPairsUpTo ? 1 : n / kReferences;
            bool bad = false;
            for (size_t i = 0; i < n && !bad; i += step) {
                const size_t from = step == 1 ? i + 1 : 0;
                for (size_t k = from; k < n && !bad; ++k) {
                    const ModelHalfEdge* a = cs[i].get();
                    const ModelHalfEdge* b = cs[k].get();
                    const double d3 = Distance(a->vertex->pos, b->vertex->pos) * fig_.scale;
                    const double d2 = Dist(Pos(a), Pos(b));
                    if (std::fabs(d2 - d3) <= opt_.lengthTolerance * (d3 + size) + opt_.lengthSlack)
                        continue;
                    Fail("part ", pi, ": two corners of a face lie ", d2, " apart in 2D, ", d3,
                         " in 3D");
                    bad = true;
                }
            }
        }
    }

    // Twice the signed area of the face in the plane through its corners,
    // seen from the side its normal points to.
    static double Area3D(const ModelFace* f) {
        double n[3] = {0, 0, 0};
        const size_t k = f->corners.size();
        for (size_t i = 0; i < k; ++i) {
            const double* p = f->corners[i]->vertex->pos;
            const double* q = f->corners[(i + 1) % k]->vertex->pos;
            n[0] += p[1] * q[2] - p[2] * q[1];
            n[1] += p[2] * q[0] - p[0] * q[2];
            n[2] += p[0] * q[1] - p[1] * q[0];
        }
        return n[0] * f->normal[0] + n[1] * f->normal[1] + n[2] * f->normal[2];
    }
    // Twice the signed area on paper, taken with the page's y axis pointing
    // down (so counter-clockwise as seen on the page counts positive).
    static double AreaOnPaper(const ModelFace* f) {
        double a = 0;
        const size_t k = f->corners.size();
        for (size_t i = 0; i < k; ++i) {
            const P p = Pos(f->corners[i].get()), q = Pos(f->corners[(i + 1) % k].get());
            a += p.x * q.y - q.x * p.y;
        }
        return -a;
    }

    // Every face lies on the paper with its outside up: its corners turn
    // round on the page as they turn round its outward normal in the model.
    // A face laid mirror-imaged (mountain and valley swapped) turns the
    // other way.
    void CheckWinding(const TKpart& part, size_t pi) {
        for (const ModelFace* f : part.faces) {
            const double a3 = Area3D(f);
            const double a2 = AreaOnPaper(f);
            if (!(std::fabs(a3) > 0) || !(std::fabs(a2) > 0)) continue;
            if ((a3 > 0) != (a2 > 0)) {
                Fail("part ", pi, ": a face lies mirror-imaged on the paper");
                return;
            }
        }
    }

    struct Seg {
        P a, b;
        double x0, x1, y0, y1;
        const ModelHalfEdge* c;
    };

    // The two ends of the sides lie on one point (one of each).
    bool SharesEnd(const Seg& s, const Seg& t) const {
        return Dist(s.a, t.a) <= touch_ || Dist(s.a, t.b) <= touch_ || Dist(s.b, t.a) <= touch_ ||
               Dist(s.b, t.b) <= touch_;
    }

    // The side the outline takes after the side of c: round the vertex where
    // c's side ends, across the folds there.
    static const ModelHalfEdge* NextOutline(const ModelHalfEdge* c) {
        const ModelHalfEdge* n = c->next;
        for (size_t hops = 0; n && n->joinedTwin; ++hops) {
            if (hops > 1000) return nullptr;
            n = n->joinedTwin->next;
        }
        return n;
    }

    // Where the outline runs through one point more than once, the part's
    // inside along each pass (the turn from the arriving side to the leaving
    // one, on the inner side) must keep clear of the inside along every other
    // pass: otherwise the part lies over itself there, whatever the sides do
    // elsewhere.
    struct Pass {
        P at;
        double in, span;  // direction back along the arriving side; inside turn
        // The point in the model the pass turns about, and whether a face
        // whose sides the pass takes runs through that point more than once.
        const double* where;
        bool pinch;
    };

    // Directions this close count as one, as in the joins' test.
    static constexpr double kAngleTol = kOverlapAngleTolerance;

    static double Turn(double a) {
        while (a <= kAngleTol) a += 2 * M_PI;
        while (a > 2 * M_PI + kAngleTol) a -= 2 * M_PI;
        return a;
    }

    // The insides along two passes through one point touch at most.
    static bool Apart(const Pass& p, const Pass& q) {
        // Both insides as turns from a common direction: they may touch but
        // not share any turn.
        double start = q.in - p.in;
        while (start < 0) start += 2 * M_PI;
        while (start >= 2 * M_PI) start -= 2 * M_PI;
        // From p's arriving side to q's.
        if (start < kAngleTol || start > 2 * M_PI - kAngleTol) return false;
        // q's inside from `start` to start + q.span, p's from 0 to p.span:
        // apart when q's starts after p's ends and ends before p's starts
        // again.
        return start + kAngleTol >= p.span && start + q.span <= 2 * M_PI + kAngleTol;
    }

    // The model points the face's loop passes more than once (kept per face:
    // a face of many corners has many passes).
    std::unordered_map<const ModelFace*, std::vector<std::array<double, 3>>> pinches_;

    bool LoopPassesTwice(const ModelFace* f, const double* x) {
        auto it = pinches_.find(f);
        if (it == pinches_.end()) {
            std::vector<std::array<double, 3>> ps;
            for (const auto& c : f->corners)
                ps.push_back({c->vertex->pos[0], c->vertex->pos[1], c->vertex->pos[2]});
            std::sort(ps.begin(), ps.end());
            std::vector<std::array<double, 3>> twice;
            for (size_t i = 1; i < ps.size(); ++i)
                if (ps[i] == ps[i - 1] && (twice.empty() || twice.back() != ps[i]))
                    twice.push_back(ps[i]);
            it = pinches_.emplace(f, std::move(twice)).first;
        }
        const std::array<double, 3> key{x[0], x[1], x[2]};
        return std::find(it->second.begin(), it->second.end(), key) != it->second.end();
    }

    // A face whose loop passes one point twice has its insides there between
    // its sides in turn order, whichever of its passes brought them: a bow
    // tie's loop arrives from one lobe and leaves into the other, so the
    // loop's own pairing overlaps by construction. Where the loop's pairing
    // overlaps, such passes through one model point are paired again, each
    // arriving side with the first leaving side its inside turns to; when
    // that pairs them one to one, the insides lie apart and the face is
    // sound there. Otherwise the loop's pairing stands.
    static void PairPinchedPasses(std::vector<Pass>& passes, double touch) {
        std::vector<size_t> pinched;
        for (size_t i = 0; i < passes.size(); ++i)
            if (passes[i].pinch) pinched.push_back(i);
        std::vector<bool> done(passes.size(), false);
        for (size_t gi : pinched) {
            if (done[gi]) continue;
            std::vector<size_t> group;
            for (size_t k : pinched) {
                const Pass& p = passes[gi];
                const Pass& q = passes[k];
                if (done[k] || Dist(p.at, q.at) > touch || p.where[0] != q.where[0] ||
                    p.where[1] != q.where[1] || p.where[2] != q.where[2])
                    continue;
                group.push_back(k);
                done[k] = true;
            }
            bool overlap = false;
            for (size_t a = 0; a < group.size() && !overlap; ++a)
                for (size_t b = a + 1; b < group.size() && !overlap; ++b)
                    overlap = !Apart(passes[group[a]], passes[group[b]]);
            if (!overlap) continue;
            std::vector<double> outs;
            for (size_t k : group) outs.push_back(passes[k].in + passes[k].span);
            std::vector<double> spans;
            std::vector<bool> taken(group.size(), false);
            bool oneToOne = true;
            for (size_t a = 0; a < group.size() && oneToOne; ++a) {
                size_t best = group.size();
                double bestTurn = 0;
                for (size_t b = 0; b < group.size(); ++b) {
                    const double t = Turn(outs[b] - passes[group[a]].in);
                    if (best == group.size() || t < bestTurn) best = b, bestTurn = t;
                }
                oneToOne = !taken[best];
                taken[best] = true;
                spans.push_back(bestTurn);
            }
            if (!oneToOne) continue;
            for (size_t a = 0; a < group.size(); ++a) passes[group[a]].span = spans[a];
        }
    }

    void CheckPasses(const std::vector<Seg>& segs, const TKpart& part, size_t pi) {
        // Inside lies to the right of a side on paper when faces turn
        // clockwise (y down: counter-clockwise in these numbers), to the left
        // otherwise.
        double area = 0;
        for (const ModelFace* f : part.faces) area += AreaOnPaper(f);
        const double sense = area > 0 ? 1 : -1;
        std::vector<Pass> passes;
        for (const Seg& s : segs) {
            const ModelHalfEdge* n = NextOutline(s.c);
            if (!n) continue;
            const P at = s.b;
            const P out = Pos(n->next);
            const double in = std::atan2(sense * (s.a.y - at.y), s.a.x - at.x);
            const double span = Turn(std::atan2(sense * (out.y - at.y), out.x - at.x) - in);
            const double* where = n->vertex->pos;
            const bool pinch = LoopPassesTwice(s.c->face, where) || LoopPassesTwice(n->face, where);
            passes.push_back({at, in, span, where, pinch});
        }
        PairPinchedPasses(passes, touch_);
        std::sort(passes.begin(), passes.end(),
                  [](const Pass& l, const Pass& r) { return l.at.x < r.at.x; });
        size_t reported = 0;
        for (size_t i = 0; i < passes.size() && reported < 5; ++i) {
            for (size_t k = i + 1; k < passes.size() && reported < 5 &&
                                   passes[k].at.x - passes[i].at.x <= touch_;
                 ++k) {
                if (Dist(passes[i].at, passes[k].at) > touch_) continue;
                if (Apart(passes[i], passes[k])) continue;
                Fail("part ", pi,
                     ": the part lies over itself where its outline passes twice "
                     "through (",
                     passes[i].at.x, ",", passes[i].at.y, ")");
                ++reported;
            }
        }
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
            if (DistToSegment(p, s.a, s.b, u) <= touch_) return true;
        for (P p : {s.a, s.b})
            if (DistToSegment(p, t.a, t.b, u) <= touch_) return true;
        return false;
    }

    void CheckOutline(const TKpart& part, size_t pi) {
        std::vector<Seg> segs;
        for (const ModelFace* f : part.faces) {
            for (const auto& c : f->corners) {
                if (c->joinedTwin) continue;
                Seg s{Pos(c.get()), Pos(c->next), 0, 0, 0, 0, c.get()};
                s.x0 = std::min(s.a.x, s.b.x) - touch_;
                s.x1 = std::max(s.a.x, s.b.x) + touch_;
                s.y0 = std::min(s.a.y, s.b.y) - touch_;
                s.y1 = std::max(s.a.y, s.b.y) + touch_;
                segs.push_back(s);
            }
        }
        CheckPasses(segs, part, pi);
        std::sort(segs.begin(), segs.end(), [](const Seg& l, const Seg& r) { return l.x0 < r.x0; });
        size_t reported = 0;
        for (size_t i = 0; i < segs.size() && reported < 5; ++i) {
            for (size_t k = i + 1; k < segs.size() && reported < 5 && segs[k].x0 <= segs[i].x1;
                 ++k) {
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

    // The part's corners and its drawn flaps lie within its bounds.
    void CheckInsideBounds(const TKpart& part, size_t pi) {
        const double w = part.bounds.w, h = part.bounds.h;
        auto inside = [&](double x, double y) {
            return x >= -eps_ && y >= -eps_ && x <= w + eps_ && y <= h + eps_;
        };
        const bool flaps = fig_.DrawFlap();
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        auto widen = [&](double x, double y) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        };
        for (const ModelFace* f : part.faces) {
            for (const auto& c : f->corners) {
                if (!inside(c->pos2d[0], c->pos2d[1]))
                    Fail("part ", pi, ": a corner lies outside the part's bounds");
                widen(c->pos2d[0], c->pos2d[1]);
                if (flaps && c->flap.hasFlap && !c->joinedTwin) {
                    if (!inside(c->flap.outer[0], c->flap.outer[1]) ||
                        !inside(c->flap.outer[2], c->flap.outer[3]))
                        Fail("part ", pi, ": a flap reaches outside the part's bounds");
                    widen(c->flap.outer[0], c->flap.outer[1]);
                    widen(c->flap.outer[2], c->flap.outer[3]);
                }
            }
        }
        // Only what is drawn takes room: the flap a fold keeps does not.
        const double slack = eps_ + opt_.lengthSlack;
        if (x1 >= x0 && (x0 > slack || y0 > slack || x1 < w - slack || y1 < h - slack))
            Fail("part ", pi, ": the bounds are larger than the corners and drawn flaps");
    }

    // No part, flaps included, reaches over another part or its flaps: the
    // parts' bounds keep apart on the paper.
    void CheckPartsApart() {
        struct R {
            double x0, y0, x1, y1;
            size_t i;
        };
        std::vector<R> rs;
        for (size_t i = 0; i < fig_.parts.size(); ++i) {
            const auto& b = fig_.parts[i]->bounds;
            rs.push_back({b.x, b.y, b.x + b.w, b.y + b.h, i});
        }
        std::sort(rs.begin(), rs.end(), [](const R& l, const R& r) { return l.x0 < r.x0; });
        size_t reported = 0;
        for (size_t i = 0; i < rs.size() && reported < 5; ++i) {
            for (size_t k = i + 1; k < rs.size() && rs[k].x0 < rs[i].x1 - eps_; ++k) {
                if (rs[k].y0 >= rs[i].y1 - eps_ || rs[i].y0 >= rs[k].y1 - eps_) continue;
                Fail("parts ", rs[i].i, " and ", rs[k].i, " (flaps included) lie over each other");
                ++reported;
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
