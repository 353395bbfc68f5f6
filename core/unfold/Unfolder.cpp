#include "core/unfold/Unfolder.h"

#include <algorithm>
#include <cmath>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/unfold/Layout.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/ProgressWnd.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

constexpr int kStrCancelled = 139;      // "展開図作成がキャンセルされました"
constexpr int kStrProgressTitle = 143;  // "展開図作成"
constexpr int kStrJoining = 144;        // "展開中..."

// Edges flatter than this (fold angle, degrees) are joined first.
constexpr double kNearlyFlatDegrees = 170.0;
// A part whose orientation votes add up to less than this share of the votes
// cast keeps its orientation.
constexpr double kVotesCancel = 1e-6;
// A face leaning more than this (radians) off its own plane does not vote on
// its part's orientation.
constexpr double kFlatFaceTolerance = 0.017453292519943295;

Point2D Pos(const ModelHalfEdge* c) {
    return {c->pos2d[0], c->pos2d[1]};
}

double Dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross3(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Length3(const double* a) {
    return std::sqrt(Dot3(a, a));
}

// The face's up direction in the 2D frame its corners are in now: a u1 + b u2
// with u1, u2 the unit vectors from corner 0 to corners 1 and 2.
Point2D UpDirection2D(const ModelFace* face) {
    if (face->corners.size() < 3) return {0, 0};
    const Point2D p0 = Pos(face->corners[0].get());
    Point2D u1 = Pos(face->corners[1].get()) - p0;
    Point2D u2 = Pos(face->corners[2].get()) - p0;
    u1.Normalize();
    u2.Normalize();
    return face->up[0] * u1 + face->up[1] * u2;
}

// A corner this close to corner 0, as a share of how far the corners before
// it reach from corner 0, lies on corner 0's point for laying the face out:
// laid from the two, the next corner's direction would be rounding noise.
constexpr double kOnePointShare = 1e-6;

// Every fan triangle of the face lies within the flatness tolerance of the
// face's normal. A fan triangle without area tells nothing about the face's
// shape and is passed over.
bool FaceIsFlat(const ModelFace* face) {
    const size_t n = face->corners.size();
    const double* p0 = face->corners[0]->vertex->pos;
    for (size_t i = 2; i < n; ++i) {
        const double* pp = face->corners[i - 1]->vertex->pos;
        const double* pi = face->corners[i]->vertex->pos;
        const double d1[3] = {p0[0] - pp[0], p0[1] - pp[1], p0[2] - pp[2]};
        const double d2[3] = {pp[0] - pi[0], pp[1] - pi[1], pp[2] - pi[2]};
        double c[3];
        Cross3(d1, d2, c);
        const double len = Length3(c);
        if (!(len > 0)) continue;
        for (double& x : c) x /= len;
        double cn[3];
        Cross3(c, face->normal, cn);
        const double angle = std::atan2(Length3(cn), Dot3(c, face->normal));
        if (!(angle <= kFlatFaceTolerance)) return false;
    }
    return true;
}

// Whether the face's loop passes one point twice: a vertex it visits again,
// or two corners laid on one place. No layout of such a face is sound, and
// its sides lie over each other by the thousand, so there is nothing for
// the crossing test to decide.
bool LoopPassesAPointTwice(const ModelFace* face) {
    const auto& cs = face->corners;
    const size_t n = cs.size();
    std::vector<const ModelVertex*> vs(n);
    for (size_t i = 0; i < n; ++i) vs[i] = cs[i]->vertex;
    std::sort(vs.begin(), vs.end());
    if (std::adjacent_find(vs.begin(), vs.end()) != vs.end()) return true;
    std::vector<Point2D> ps(n);
    for (size_t i = 0; i < n; ++i) ps[i] = Pos(cs[i].get());
    auto less = [](Point2D l, Point2D r) { return l.x < r.x || (l.x == r.x && l.y < r.y); };
    std::sort(ps.begin(), ps.end(), less);
    return std::adjacent_find(ps.begin(), ps.end()) != ps.end();
}

// Whether two sides of the face that are not neighbours cross on the paper.
// The sides are swept in the order of their left ends, so a face of many
// corners costs about what its sides' overlapping x ranges do.
// `pump` runs every so many side pairs: a face of many corners may take
// seconds here.
bool FlatOutlineCrosses(const ModelFace* face, const std::function<void()>& pump) {
    const auto& cs = face->corners;
    const size_t n = cs.size();
    if (n < 4) return false;
    // Broken geometry (NaN) is left as it is; it would also break the sort.
    for (const auto& c : cs)
        if (!std::isfinite(c->pos2d[0]) || !std::isfinite(c->pos2d[1])) return false;
    if (LoopPassesAPointTwice(face)) return false;
    // The sides side by side in memory: a face of many corners has as many
    // sides over each x, and each is met by all of them.
    struct Side {
        double left, right, bottom, top;
        Point2D a, b;
        size_t i;
    };
    std::vector<Side> sides(n);
    for (size_t i = 0; i < n; ++i) {
        const Point2D a = Pos(cs[i].get()), b = Pos(cs[(i + 1) % n].get());
        sides[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                    std::max(a.y, b.y), a, b, i};
    }
    std::sort(sides.begin(), sides.end(),
              [](const Side& l, const Side& r) { return l.left < r.left; });
    constexpr uint32_t kPairsPerPump = 1u << 16;
    uint32_t pairs = 0;
    for (size_t oi = 0; oi < n; ++oi) {
        const Side& s = sides[oi];
        for (size_t ok = oi + 1; ok < n && sides[ok].left <= s.right; ++ok) {
            if (++pairs == kPairsPerPump) {
                pairs = 0;
                pump();
            }
            const Side& t = sides[ok];
            // Apart in y: the crossing test's own first answer.
            if (t.top < s.bottom || s.top < t.bottom) continue;
            if ((t.i + 1) % n == s.i || (s.i + 1) % n == t.i) continue;
            if (SegmentsIntersect2D(s.a, s.b, t.a, t.b, false)) return true;
        }
    }
    return false;
}

// Turns (x, y) about (cx, cy) by the angle given by its cosine and sine.
void TurnAbout(double cx, double cy, double c, double s, double& x, double& y) {
    const double dx = x - cx;
    const double dy = y - cy;
    x = dx * c - dy * s + cx;
    y = dx * s + dy * c + cy;
}

// Weights are kept on a grid of 2^-24 degrees, so that weights equal but for
// rounding (the edges of a symmetric model, or one model in other units) are
// equal and keep their list order in the sort.
double OnWeightGrid(double w) {
    return std::nearbyint(w * 16777216.0) / 16777216.0;
}

// Orders NaN weights (only from broken geometry) after every number, so that
// the sort keeps a strict weak order.
bool WeightLess(const ModelEdge* l, const ModelEdge* r) {
    if (std::isnan(l->weight)) return false;
    if (std::isnan(r->weight)) return true;
    return l->weight < r->weight;
}

}  // namespace

// ---------------------------------------------------------------- model links

void ComputeFaceUpDirections(Model3D* model) {
    if (!model) return;
    for (const auto& obj : model->objects) {
        for (const auto& face : obj->faces) {
            face->up[0] = face->up[1] = 0;
            if (face->corners.size() < 3) continue;
            const double* p0 = face->corners[0]->vertex->pos;
            const double* p1 = face->corners[1]->vertex->pos;
            const double* p2 = face->corners[2]->vertex->pos;
            double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const double l1 = Length3(e1), l2 = Length3(e2);
            for (int k = 0; k < 3; ++k) {
                e1[k] /= l1;
                e2[k] /= l2;
            }
            // The model's +y axis projected into the face's plane.
            double n[3] = {face->normal[0], face->normal[1], face->normal[2]};
            const double nl = Length3(n);
            for (double& x : n) x /= nl;
            const double q[3] = {p0[0], p0[1] + 1, p0[2]};
            const double t = (Dot3(n, q) + face->planeD) / Length3(n);
            double v[3] = {q[0] - t * n[0] - p0[0], q[1] - t * n[1] - p0[1],
                           q[2] - t * n[2] - p0[2]};
            const double vl = Length3(v);
            if (vl >= 0.01) {
                for (double& x : v) x /= vl;
            } else {
                // A nearly horizontal face: up is the model's -z when it
                // faces up, +z when it faces down.
                v[0] = v[1] = 0;
                v[2] = t >= 0 ? -1 : 1;
            }
            // v = a e1 + b e2, solved on the pair of coordinates with the
            // best conditioned determinant. NaN determinants (a degenerate
            // side) fail every test and leave a = b = 0.
            const double dxy = e1[0] * e2[1] - e1[1] * e2[0];
            const double dxz = e1[0] * e2[2] - e1[2] * e2[0];
            const double dyz = e1[1] * e2[2] - e1[2] * e2[1];
            const double axy = std::fabs(dxy), axz = std::fabs(dxz), ayz = std::fabs(dyz);
            int i = -1, j = -1;
            double det = 0;
            if (axy >= axz && axy >= ayz && axy > 1e-10) {
                i = 0, j = 1, det = dxy;
            } else if (axz >= ayz && axz > 1e-10) {
                i = 0, j = 2, det = dxz;
            } else if (ayz > 1e-10) {
                i = 1, j = 2, det = dyz;
            }
            if (i < 0) continue;
            face->up[0] = (v[i] * e2[j] - v[j] * e2[i]) / det;
            face->up[1] = (e1[i] * v[j] - e1[j] * v[i]) / det;
        }
    }
}

void ClearUnfoldLinks(Model3D* model) {
    if (!model) return;
    for (const auto& obj : model->objects) {
        if (!obj->visible) continue;
        for (const auto& face : obj->faces) {
            face->part = nullptr;
            for (const auto& c : face->corners) {
                c->joinedTwin = nullptr;
                c->outline = nullptr;
                c->flap.hasFlap = 0;
            }
        }
    }
}

// ---------------------------------------------------------------- CUnfolder

CUnfolder::CUnfolder() : ownedFigure_(std::make_unique<DevFigure>()) {
    figure = ownedFigure_.get();
}

CUnfolder::~CUnfolder() = default;

std::unique_ptr<DevFigure> CUnfolder::TakeFigure() {
    return std::move(ownedFigure_);
}

std::unique_ptr<DevFigure> CUnfolder::Unfold(Model3D* model) {
    if (!ownedFigure_) return nullptr;
    const std::string& title = platform::LoadStr(kStrProgressTitle);
    auto window = std::make_unique<CProgressWnd>(title);
    window->GoModal(title);
    progress = window.get();
    // The window is drawn with its message before any work starts.
    window->SetText("%s", platform::LoadStr(kStrJoining).c_str());

    try {
        Pump();
        std::vector<ModelEdge*> edges = PrepareUnfold(model);
        JoinAlongEdges(edges);
        FinishUnfold(model);
    } catch (const UnfoldCancelled&) {
        progress = nullptr;
        window.reset();
        platform::messages().Show(platform::LoadStr(kStrCancelled));
        // No face or corner may keep pointing at the discarded parts.
        ClearUnfoldLinks(model);
        figure->Reset();
        ownedFigure_.reset();
        figure = nullptr;
        return nullptr;
    } catch (...) {
        // Out of memory: the same clean state, and the failure passes on.
        progress = nullptr;
        ClearUnfoldLinks(model);
        figure->Reset();
        throw;
    }
    progress = nullptr;
    window.reset();
    return TakeFigure();
}

std::vector<ModelEdge*> CUnfolder::PrepareUnfold(Model3D* model) {
    if (!model || !figure) return {};
    figure->owner = model->owner;
    ClearUnfoldLinks(model);
    for (const auto& obj : model->objects) {
        if (!obj->visible) continue;
        for (const auto& face : obj->faces) {
            Pump();
            AddFace(face.get());
        }
    }
    Pump();
    ComputeFaceUpDirections(model);
    Pump();
    std::vector<ModelEdge*> edges = WeighEdges(model);
    Pump();
    return edges;
}

void CUnfolder::Pump() {
    if (!progress) return;
    progress->PeekAndPump(true);
    if (progress->Cancelled()) throw UnfoldCancelled{};
}

void CUnfolder::FinishUnfold(Model3D* model) {
    if (!figure) return;
    for (const auto& part : figure->parts) {
        Pump();
        OrientPart(part.get());
    }
    Pump();
    CreateEdgeRecords();
    Pump();

    const bool autoScale = options().bTenkaizuScaleAuto != 0;
    PMdoc* doc = figure->owner;
    // At the scale it has already, scaling would change nothing that the
    // origins' bounds pass does not recompute anyway.
    const double scale = autoScale ? 1.0 : (doc ? doc->developmentScale : 1.0);
    if (scale != figure->scale) figure->SetScale(scale, false);
    ResetPartOrigins();

    const double modelSize = model ? model->size : 0.0;
    double width = autoScale ? modelSize * 0.05 : 5.0;
    if (doc) {
        doc->settings.defaultFlapWidth = width;
        width = doc->settings.defaultFlapWidth;
    }
    PlaceFlaps(width);

    AutoLayout layout(figure);
    layout.pump = [this] { Pump(); };
    layout.Run();
    // The layout measured every part; a part whose close corners are joined
    // is measured again, so that the development leaves here with bounds and
    // flap shapes that match its corners and nobody has to walk every part.
    const double joinDistance = CloseCornerJoinDistance();
    for (const auto& part : figure->parts) {
        Pump();
        if (JoinCloseCorners(*part, joinDistance)) part->RecalcBounds();
    }
    Pump();
    ClassifyPartEdgeLines(*figure);
}

void CUnfolder::AddFace(ModelFace* face) {
    if (!face || !figure) return;
    face->flag = 1;
    auto& cs = face->corners;
    const size_t n = cs.size();
    if (n > 0) {
        cs[0]->pos2d[0] = 0;
        cs[0]->pos2d[1] = 0;
    }
    if (n > 1) {
        const ModelEdge* e = cs[0]->edge;
        cs[1]->pos2d[0] = e ? e->length : Distance3D(cs[0]->vertex->pos, cs[1]->vertex->pos);
        cs[1]->pos2d[1] = 0;
    }
    // Every later corner goes to the right of the ray from corner 0 to the
    // previous corner, except a corner that turns the other way about the
    // polygon's own normal (a reflex corner of a concave face): laying that
    // one to the right as well would fold the face over itself.
    double area[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const double* p = cs[i]->vertex->pos;
        const double* q = cs[(i + 1) % n]->vertex->pos;
        area[0] += (p[1] - q[1]) * (p[2] + q[2]);
        area[1] += (p[2] - q[2]) * (p[0] + q[0]);
        area[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    // A loop may come back to corner 0's point (a face with a hole joined to
    // its outline along a seam run both ways, or lobes meeting at corner 0).
    // A corner laid after that visit would have two distances from one
    // point, which say nothing of its direction: it is laid from the placed
    // corner farthest from that point instead of corner 0, which lays
    // a planar face congruent still. Only a corner that comes back to corner
    // 0's point, compared with how far the corners laid before it reach from
    // corner 0, counts; other faces are laid as they always were.
    std::vector<double> fromZero(n, 0.0);
    for (size_t k = 1; k < n; ++k) fromZero[k] = Distance3D(cs[k]->vertex->pos, cs[0]->vertex->pos);
    // reach[i]: how far the farthest of corners 1 to i - 2 lies from corner
    // 0, and farthest[i] which one it is. A corner on corner 0's point is
    // laid from that one: it lies as far from corner 0's point as any placed
    // corner (kept as a running maximum, so a loop that comes back to corner
    // 0 many times stays linear).
    std::vector<double> reach(n, 0.0);
    std::vector<size_t> farthest(n, 0);
    for (size_t i = 3; i < n; ++i) {
        reach[i] = reach[i - 1];
        farthest[i] = farthest[i - 1];
        if (fromZero[i - 2] > reach[i]) reach[i] = fromZero[i - 2], farthest[i] = i - 2;
    }
    auto reference = [&](size_t i) -> size_t {
        return fromZero[i - 1] <= reach[i] * kOnePointShare ? farthest[i] : 0;
    };
    // A face too twisted for its own plane (a quad whose corners cross there)
    // would come out as a bow-tie; it is laid as its fan triangles instead,
    // each to the right, which never crosses for a quad. A face that crosses
    // itself either way (one drawn crossed in the model) stays as drawn.
    std::vector<Point2D> drawn;
    const std::function<void()> pump = [this] { Pump(); };
    for (const bool fan : {false, true}) {
        for (size_t i = 2; i < n; ++i) {
            // The fan is laid round corner 0 itself.
            const size_t r = fan ? 0 : reference(i);
            const double* p0 = cs[r]->vertex->pos;
            const double rB = Distance3D(cs[i]->vertex->pos, cs[i - 1]->vertex->pos);
            const double rA = Distance3D(cs[i]->vertex->pos, p0);
            const double* pp = cs[i - 1]->vertex->pos;
            const double* pi = cs[i]->vertex->pos;
            const double u[3] = {pp[0] - p0[0], pp[1] - p0[1], pp[2] - p0[2]};
            const double w[3] = {pi[0] - p0[0], pi[1] - p0[1], pi[2] - p0[2]};
            double turn[3];
            Cross3(u, w, turn);
            const bool reflex = !fan && Dot3(turn, area) < 0;
            const Point2D p =
                ThirdPointFromDistances2D(Pos(cs[r].get()), Pos(cs[i - 1].get()), rB, rA, !reflex);
            cs[i]->pos2d[0] = p.x;
            cs[i]->pos2d[1] = p.y;
        }
        if (fan) {
            if (!FlatOutlineCrosses(face, pump)) break;
            for (size_t i = 0; i < n; ++i) {
                cs[i]->pos2d[0] = drawn[i].x;
                cs[i]->pos2d[1] = drawn[i].y;
            }
        } else {
            if (!FlatOutlineCrosses(face, pump)) break;
            for (const auto& c : cs) drawn.push_back(Pos(c.get()));
        }
    }
    figure->parts.push_back(std::make_unique<TKpart>(figure, face->object));
    TKpart* part = figure->parts.back().get();
    part->faces.push_back(face);
    face->part = part;
}

double CUnfolder::FaceUpAngle(const ModelFace* face) const {
    const Point2D u = UpDirection2D(face);
    return -std::atan2(u.x, -u.y);
}

double CUnfolder::JoinedFaceUpAngle(const ModelFace* faceB, const ModelHalfEdge* a) const {
    const ModelHalfEdge* b = a->twin;
    const Point2D da = Pos(a->next) - Pos(a);
    const Point2D db = Pos(b) - Pos(b->next);
    const Point2D ub = UpDirection2D(faceB);
    return std::atan2(da.x, da.y) - std::atan2(db.x, db.y) - std::atan2(ub.x, -ub.y);
}

std::vector<ModelEdge*> CUnfolder::WeighEdges(Model3D* model) {
    std::vector<ModelEdge*> list;
    if (!model) return list;
    for (const auto& obj : model->objects) {
        if (!obj->visible) continue;
        for (const auto& e : obj->edges) {
            ModelHalfEdge* ca = e->a;
            ModelHalfEdge* cb = e->b;
            double w;
            if (!ca || !cb || e->designation == 1) {
                w = -1.0;
            } else if (e->foldAngle > kNearlyFlatDegrees || e->designation == 2) {
                w = 0.0;
            } else {
                const double angleA = FaceUpAngle(ca->face);
                const double angleB = JoinedFaceUpAngle(cb->face, ca);
                // The two turns are sums of arc tangents and may lie more
                // than a full turn apart: whole turns go first, then the
                // angle between the up directions is the shorter way round.
                w = std::fmod(std::fabs(angleA - angleB) * 180 / kPi, 360.0);
                if (w > 180) w = 360 - w;
                w = OnWeightGrid(w);
            }
            e->weight = w;
            e->visited = 0;
            list.push_back(e.get());
        }
    }
    std::stable_sort(list.begin(), list.end(), WeightLess);
    return list;
}

void CUnfolder::OrientPart(TKpart* part) {
    if (!part || part->faces.empty()) return;
    double sx = 0, sy = 0, votes = 0;
    for (const ModelFace* face : part->faces) {
        if (!(std::hypot(face->up[0], face->up[1]) >= 1e-6)) continue;
        if (face->corners.size() < 3 || !FaceIsFlat(face)) continue;
        const Point2D u = UpDirection2D(face);
        Point2D d{u.x, -u.y};
        const double len = std::hypot(d.x, d.y);
        if (!(len > 0)) continue;
        d.x /= len;
        d.y /= len;
        const double area = face->GetArea();
        sx += d.x * area;
        sy += d.y * area;
        votes += std::fabs(area);
    }
    // Votes that cancel out leave the part as it is. The limit is a share of
    // the votes cast, so that it does not depend on the model's units.
    if (!(std::hypot(sx, sy) >= kVotesCancel * votes) || !(votes > 0)) return;
    const double theta = -std::atan2(sx, sy);
    const ModelFace* first = part->faces.front();
    if (first->corners.empty()) return;
    const double cx = first->corners[0]->pos2d[0];
    const double cy = first->corners[0]->pos2d[1];
    const double c = std::cos(theta), s = std::sin(theta);
    for (ModelFace* face : part->faces) {
        for (const auto& corner : face->corners)
            TurnAbout(cx, cy, c, s, corner->pos2d[0], corner->pos2d[1]);
    }
}

void CUnfolder::CreateEdgeRecords() {
    if (!figure) return;
    for (const auto& part : figure->parts) {
        size_t corners = part->outline.size();
        for (const ModelFace* f : part->faces) corners += f->corners.size();
        part->outline.reserve(corners);
    }
    figure->CreateOutlineRecords([this] { Pump(); });
}

void CUnfolder::ResetPartOrigins() {
    if (!figure) return;
    for (const auto& part : figure->parts) {
        Pump();
        part->RecalcBounds();
        part->bounds.x = 0;
        part->bounds.y = 0;
    }
}

double FaceAreas::Of(const ModelFace* face) {
    // A small face costs no more than a look-up.
    constexpr size_t kManyCorners = 16;
    if (face->corners.size() < kManyCorners) return face->GetArea();
    auto [it, added] = kept_.try_emplace(face, 0.0);
    if (added) it->second = face->GetArea();
    return it->second;
}

void CUnfolder::PlaceFlapsOnSmallerFaces(TKpart& part, double width, bool reload,
                                         FaceAreas& areas) {
    for (ModelFace* face : part.faces) {
        const double area = areas.Of(face);
        for (const auto& c : face->corners) {
            c->flap.width = width;
            ModelHalfEdge* t = c->twin;
            if (!t) {
                if (!reload) c->flap.hasFlap = 0;
                continue;
            }
            if (reload && t->face->matchFace) {
                // The flap goes where the kept side has none.
                if (t->matchLink) c->flap.hasFlap = t->matchLink->flap.hasFlap ? 0 : 1;
                continue;
            }
            if (t->flap.hasFlap) continue;
            if (areas.Of(t->face) < area) {
                t->flap.hasFlap = 1;
                c->flap.hasFlap = 0;
            } else {
                c->flap.hasFlap = 1;
                t->flap.hasFlap = 0;
            }
        }
    }
}

void CUnfolder::PlaceFlaps(double width) {
    if (!figure) return;
    FaceAreas areas;
    for (const auto& part : figure->parts) {
        Pump();
        PlaceFlapsOnSmallerFaces(*part, width, false, areas);
    }
    // Along each outline the flaps then alternate sides, so that two
    // neighbouring cut edges are not glued from the same side.
    for (const auto& part : figure->parts) {
        Pump();
        ModelHalfEdge* start = nullptr;
        for (ModelFace* face : part->faces) {
            for (const auto& c : face->corners) {
                if (!c->joinedTwin) {
                    start = c.get();
                    break;
                }
            }
            if (start) break;
        }
        if (start) {
            if (start->twin) {
                start->flap.hasFlap = 1;
                start->twin->flap.hasFlap = 0;
            }
            const size_t limit = 3 * part->faces.size() + 6;
            uint32_t t = 0;
            ModelHalfEdge* c = start;
            for (size_t step = 0; step < limit; ++step) {
                ModelHalfEdge* next = c->next;
                if (!next) break;
                // Round the vertex where c ends, across the folds there.
                const size_t k = next->vertex ? next->vertex->corners.size() : 0;
                size_t hops = 0;
                while (next && next->joinedTwin) {
                    if (++hops > k + 6) {
                        next = nullptr;
                        break;
                    }
                    next = next->joinedTwin->next;
                }
                if (!next) break;
                if (next->twin) {
                    next->flap.hasFlap = t;
                    next->twin->flap.hasFlap = t ? 0 : 1;
                }
                t = t ? 0 : 1;
                if (next == start) break;
                c = next;
            }
        }
    }
    // The bounds take in the flaps, once every part's walk has set them (a
    // later part's walk sets the flaps of its cut edges on both sides), so
    // that the layout keeps flaps off other parts as the layout command does.
    for (const auto& part : figure->parts) {
        Pump();
        part->RecalcBounds();
        part->bounds.x = 0;
        part->bounds.y = 0;
    }
}
