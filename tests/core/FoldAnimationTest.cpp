// The fold animation: face transforms at the ends and the middle of the fold,
// the visiting order over the joined faces, the animation dialog's stepping,
// its sliders, and the redo-unfold dialog's choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/edit/FoldAnimation.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

using Vec3 = std::array<double, 3>;

Vec3 Apply(const Matrix4& m, const double p[3]) {
    const double in[4] = {p[0], p[1], p[2], 1};
    double out[4];
    m.Transform(in, out);
    return {out[0], out[1], out[2]};
}

// The matrix applied to a direction (no translation).
Vec3 ApplyDir(const Matrix4& m, const double d[3]) {
    const double in[4] = {d[0], d[1], d[2], 0};
    double out[4];
    m.Transform(in, out);
    return {out[0], out[1], out[2]};
}

double Dist(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

double Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool IsIdentity(const Matrix4& m) {
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != (i % 5 == 0 ? 1.0 : 0.0)) return false;
    return true;
}

// A document whose model is one object built from the given vertices and
// faces (corner lists, outward faces counter-clockwise), with its topology,
// and a development with one part holding every face.
struct FoldWorld {
    fakes::PlatformGuard guard;
    PMdoc doc;
    ModelObject* obj = nullptr;
    TKpart* part = nullptr;

    FoldWorld(const std::vector<Vec3>& verts, const std::vector<std::vector<int>>& faces) {
        Model3D& model = doc.NewModel();
        obj = model.AddObject();
        for (const Vec3& v : verts) obj->AddVertex(v[0], v[1], v[2]);
        for (const auto& idx : faces) {
            ModelFace* f = obj->AddFace();
            for (int i : idx) f->AddCorner(obj->vertices[i].get());
            f->LinkCorners();
            f->ComputeNormal();
        }
        obj->BuildEdges();
        for (auto& e : obj->edges) e->ComputeGeometry();
        obj->RebuildVertexCornerLists();
        model.ComputeBounds();
        doc.SetDevelopment(std::make_unique<DevFigure>());
        DevFigure& fig = *doc.development;
        fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
        part = fig.parts.back().get();
        for (auto& f : obj->faces) {
            f->part = part;
            part->faces.push_back(f.get());
        }
    }

    ModelFace* face(int i) { return obj->faces[i].get(); }

    // Joins faces a and b across their common side.
    void Join(int a, int b) {
        for (auto& c : face(a)->corners) {
            if (c->twin && c->twin->face == face(b)) {
                c->joinedTwin = c->twin;
                c->twin->joinedTwin = c.get();
                return;
            }
        }
        ADD_FAILURE() << "faces " << a << " and " << b << " share no side";
    }

    // Lays the part flat, true to size: face 0 in its own plane, every other
    // face turned about the joined side it is first reached by (breadth
    // first), onto the far side of it. Then the part is placed at (x, y), the
    // development scaled to `scale`, and its extent measured.
    void Flatten(double x, double y, double scale) {
        ModelFace* root = face(0);
        const double* p0 = root->corners[0]->vertex->pos;
        const double* p1 = root->corners[1]->vertex->pos;
        Vec3 e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double l1 = std::sqrt(Dot(e1, e1));
        for (double& v : e1) v /= l1;
        const double* n = root->normal;
        const Vec3 e2{n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2],
                      n[0] * e1[1] - n[1] * e1[0]};
        for (auto& c : root->corners) {
            const double* v = c->vertex->pos;
            const Vec3 d{v[0] - p0[0], v[1] - p0[1], v[2] - p0[2]};
            c->pos2d[0] = Dot(d, e1);
            c->pos2d[1] = -Dot(d, e2);
        }
        std::set<ModelFace*> placed{root};
        std::queue<ModelFace*> queue;
        queue.push(root);
        while (!queue.empty()) {
            ModelFace* f = queue.front();
            queue.pop();
            double cx = 0, cy = 0;
            for (auto& c : f->corners) {
                cx += c->pos2d[0] / f->corners.size();
                cy += c->pos2d[1] / f->corners.size();
            }
            for (auto& c : f->corners) {
                ModelHalfEdge* j = c->joinedTwin;
                if (!j || placed.count(j->face)) continue;
                const double* A = c->vertex->pos;
                const double* B = c->next->vertex->pos;
                Vec3 e{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
                const double le = std::sqrt(Dot(e, e));
                for (double& v : e) v /= le;
                const double ax = c->pos2d[0], ay = c->pos2d[1];
                double ex = c->next->pos2d[0] - ax, ey = c->next->pos2d[1] - ay;
                const double l2 = std::hypot(ex, ey);
                ex /= l2;
                ey /= l2;
                double nx = -ey, ny = ex;
                if (nx * (cx - ax) + ny * (cy - ay) > 0) nx = -nx, ny = -ny;
                for (auto& k : j->face->corners) {
                    const double* v = k->vertex->pos;
                    const Vec3 d{v[0] - A[0], v[1] - A[1], v[2] - A[2]};
                    const double t = Dot(d, e);
                    const Vec3 perp{d[0] - t * e[0], d[1] - t * e[1], d[2] - t * e[2]};
                    const double h = std::sqrt(Dot(perp, perp));
                    k->pos2d[0] = ax + t * ex + h * nx;
                    k->pos2d[1] = ay + t * ey + h * ny;
                }
                placed.insert(j->face);
                queue.push(j->face);
            }
        }
        part->bounds.x = x;
        part->bounds.y = y;
        part->RecalcBounds();
        doc.development->SetScale(scale, false);
        doc.development->UpdateExtent(false);
    }

    // Where the development puts a corner in the model's space at fraction 0.
    Vec3 Target(const ModelHalfEdge& c, double s) const {
        const DevRect& ext = doc.development->extent;
        const double cx = ext.x + ext.w / 2, cy = -(ext.y + ext.h / 2);
        const double qx = c.pos2d[0] + part->bounds.x, qy = -(c.pos2d[1] + part->bounds.y);
        const double* m = doc.model->center;
        return {m[0] + (qx - cx) * s, m[1] + (qy - cy) * s, m[2]};
    }
};

// Unit cube, faces: 0 bottom, 1 top, 2 front, 3 back, 4 left, 5 right.
std::unique_ptr<FoldWorld> CubeCross() {
    const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    auto w = std::make_unique<FoldWorld>(
        v, std::vector<std::vector<int>>{
               {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}});
    for (int side : {2, 3, 4, 5}) w->Join(0, side);
    w->Join(2, 1);
    return w;
}

// Two faces meeting at a valley: the second rises from the first's right side.
std::unique_ptr<FoldWorld> Valley() {
    const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}};
    auto w =
        std::make_unique<FoldWorld>(v, std::vector<std::vector<int>>{{0, 1, 2, 3}, {2, 1, 4, 5}});
    w->Join(0, 1);
    return w;
}

// Square pyramid without its base; the four sides joined all round, so the
// joins close a ring and the visiting order decides which side the last
// face hangs on.
std::unique_ptr<FoldWorld> PyramidRing() {
    const std::vector<Vec3> v = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 1.5}};
    auto w = std::make_unique<FoldWorld>(
        v, std::vector<std::vector<int>>{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    w->Join(0, 1);
    w->Join(1, 2);
    w->Join(2, 3);
    w->Join(3, 0);
    return w;
}

// The cube with every edge joined: each face has four joined neighbours, so a
// depth-first walk and a breadth-first one build different trees.
std::unique_ptr<FoldWorld> CubeAllJoined() {
    auto w = CubeCross();
    for (auto [a, b] : {std::pair{1, 3}, {1, 4}, {1, 5}, {2, 4}, {2, 5}, {3, 4}, {3, 5}})
        w->Join(a, b);
    return w;
}

// The development scale s that the root face's placement uses.
double RootScale(const FoldWorld& w, const ModelFace* root) {
    const ModelHalfEdge& c0 = *root->corners[0];
    const ModelHalfEdge& c1 = *root->corners[1];
    const double* p0 = c0.vertex->pos;
    const double* p1 = c1.vertex->pos;
    const double l3 =
        std::sqrt((p1[0] - p0[0]) * (p1[0] - p0[0]) + (p1[1] - p0[1]) * (p1[1] - p0[1]) +
                  (p1[2] - p0[2]) * (p1[2] - p0[2]));
    (void)w;
    return l3 / std::hypot(c1.pos2d[0] - c0.pos2d[0], c1.pos2d[1] - c0.pos2d[1]);
}

TEST(FoldTransforms, AtOneEveryFaceRestsInTheModel) {
    auto w = CubeCross();
    w->Flatten(20, 30, 1.0);
    ComputeFoldTransforms(w->doc, 0.3);  // leave something behind first
    ComputeFoldTransforms(w->doc, 1.0);
    for (auto& f : w->obj->faces) EXPECT_TRUE(IsIdentity(f->FoldTransform()));
}

// At 0 every corner lies where the development puts it, flat in the plane of
// the model's centre: mountain and valley folds alike, at any scale.
TEST(FoldTransforms, AtZeroEveryFaceLiesFlatWhereTheDevelopmentPutsIt) {
    struct Case {
        const char* name;
        std::unique_ptr<FoldWorld> (*make)();
        double scale;
    };
    const Case cases[] = {{"cube, mountain folds", CubeCross, 1.0},
                          {"cube at scale 2", CubeCross, 2.0},
                          {"valley", Valley, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = c.make();
        w->Flatten(35, 12, c.scale);
        ComputeFoldTransforms(w->doc, 0.0);
        const ModelFace* root = FindPartCentreFace(*w->part);
        const double s = RootScale(*w, root);
        EXPECT_NEAR(s, 1.0 / c.scale, 1e-12);
        for (auto& f : w->obj->faces) {
            for (auto& corner : f->corners) {
                const Vec3 got = Apply(f->FoldTransform(), corner->vertex->pos);
                EXPECT_LT(Dist(got, w->Target(*corner, s)), 1e-9);
            }
        }
    }
    // The valley fixture does turn a valley edge.
    auto v = Valley();
    bool valley = false;
    for (auto& e : v->obj->edges) valley |= e->b && e->mountain == 0;
    EXPECT_TRUE(valley);
}

// Halfway the part is folded up as in the model and sits on the central
// face's development place: every face moves with the root.
TEST(FoldTransforms, HalfwayEveryFaceMovesWithTheCentralFace) {
    auto w = CubeCross();
    w->Flatten(0, 0, 1.0);
    ComputeFoldTransforms(w->doc, 0.5);
    const ModelFace* root = FindPartCentreFace(*w->part);
    for (auto& f : w->obj->faces)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(f->FoldTransform().m[i], root->FoldTransform().m[i]);
    const double s = RootScale(*w, root);
    for (auto& corner : root->corners)
        EXPECT_LT(Dist(Apply(root->FoldTransform(), corner->vertex->pos), w->Target(*corner, s)),
                  1e-9);
}

// A quarter of the way every fold is half open: the cube's right angles
// become 45 degrees between neighbouring faces.
TEST(FoldTransforms, AQuarterOfTheWayEveryFoldIsHalfOpen) {
    auto w = CubeCross();
    w->Flatten(0, 0, 1.0);
    ComputeFoldTransforms(w->doc, 0.25);
    int folds = 0;
    for (auto& f : w->obj->faces) {
        for (auto& c : f->corners) {
            if (!c->joinedTwin) continue;
            const ModelFace* g = c->joinedTwin->face;
            const Vec3 n1 = ApplyDir(f->FoldTransform(), f->normal);
            const Vec3 n2 = ApplyDir(g->FoldTransform(), g->normal);
            EXPECT_NEAR(std::acos(std::clamp(Dot(n1, n2), -1.0, 1.0)), kPi / 4, 1e-9);
            ++folds;
        }
    }
    EXPECT_EQ(folds, 10);  // five joins, seen from both sides
}

TEST(FoldTransforms, APartOfOneFaceOnlyMoves) {
    FoldWorld w({{3, 1, 2}, {5, 2, -1}, {4, 4, 3}}, {{0, 1, 2}});
    w.Flatten(50, 60, 1.0);
    for (double f : {0.0, 0.2, 0.5, 0.7, 0.9, 1.0}) {
        SCOPED_TRACE(f);
        ComputeFoldTransforms(w.doc, f);
        const Matrix4& m = w.face(0)->FoldTransform();
        // A rigid motion: orthonormal columns, no mirroring.
        double r[9];
        m.GetRotation(r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(r[i] * r[j] + r[3 + i] * r[3 + j] + r[6 + i] * r[6 + j],
                            i == j ? 1.0 : 0.0, 1e-12);
        const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                           r[2] * (r[3] * r[7] - r[4] * r[6]);
        EXPECT_NEAR(det, 1.0, 1e-12);
        if (f <= 0.5) {
            for (auto& c : w.face(0)->corners)
                EXPECT_LT(Dist(Apply(m, c->vertex->pos), w.Target(*c, 1.0)), 1e-9);
        }
    }
}

// The faces are visited depth first in corner order, as a recursion over the
// faces would visit them: each face hangs on the neighbour that reached it
// first, which decides where a face on a closed ring of joins goes.
TEST(FoldTransforms, FacesHangOnTheNeighbourARecursionReachesThemFrom) {
    struct Case {
        const char* name;
        std::unique_ptr<FoldWorld> (*make)();
        int joins;
    };
    const Case cases[] = {{"ring of four", PyramidRing, 4},
                          {"cube, all joined", CubeAllJoined, 12}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto w = k.make();
        w->Flatten(0, 0, 1.0);
        ComputeFoldTransforms(w->doc, 0.2);

        // The recursion, for the tree it builds: the corner each face is
        // reached across.
        std::map<const ModelFace*, const ModelHalfEdge*> hinge;
        std::set<const ModelFace*> visited;
        auto fold = [&](auto&& self, const ModelFace* child, const ModelHalfEdge* c) -> void {
            if (visited.count(child)) return;
            visited.insert(child);
            hinge[child] = c;
            for (auto& n : child->corners)
                if (n->joinedTwin && !visited.count(n->joinedTwin->face))
                    self(self, n->joinedTwin->face, n.get());
        };
        const ModelFace* root = FindPartCentreFace(*w->part);
        visited.insert(root);
        for (auto& c : root->corners)
            if (c->joinedTwin && !visited.count(c->joinedTwin->face))
                fold(fold, c->joinedTwin->face, c.get());
        const int faces = static_cast<int>(w->obj->faces.size());
        ASSERT_EQ(static_cast<int>(hinge.size()), faces - 1);

        // Each face keeps its hinge side where its parent holds it; the other
        // joined sides stay open.
        int open = 0;
        for (auto& f : w->obj->faces) {
            for (auto& c : f->corners) {
                if (!c->joinedTwin) continue;
                const ModelFace* g = c->joinedTwin->face;
                const double* a = c->vertex->pos;
                const double* b = c->next->vertex->pos;
                const double gap =
                    std::max(Dist(Apply(f->FoldTransform(), a), Apply(g->FoldTransform(), a)),
                             Dist(Apply(f->FoldTransform(), b), Apply(g->FoldTransform(), b)));
                const bool treeSide = (hinge.count(g) && hinge[g] == c.get()) ||
                                      (hinge.count(f.get()) && hinge[f.get()] == c->joinedTwin);
                if (treeSide) {
                    EXPECT_LT(gap, 1e-12);
                } else if (gap > 1e-6) {
                    ++open;
                }
            }
        }
        EXPECT_EQ(open, 2 * (k.joins - (faces - 1)));  // seen from both sides
    }
}

// A long chain of joined faces is folded without a call per face on the
// machine stack.
TEST(FoldTransforms, ALongChainOfFacesIsFolded) {
    const int n = 30000;
    std::vector<Vec3> v;
    for (int i = 0; i <= n / 2; ++i) {
        v.push_back({double(i), 0, 0});
        v.push_back({i + 0.5, 1, 0.2 * (i % 2)});
    }
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < n / 2; ++i) {
        faces.push_back({2 * i, 2 * i + 2, 2 * i + 1});
        faces.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
    }
    FoldWorld w(v, faces);
    for (int i = 0; i + 1 < n; ++i) w.Join(i, i + 1);
    w.Flatten(0, 0, 1.0);
    ComputeFoldTransforms(w.doc, 0.0);
    const double s = RootScale(w, FindPartCentreFace(*w.part));
    for (int i : {0, n / 3, n - 1}) {
        for (auto& c : w.face(i)->corners)
            EXPECT_LT(Dist(Apply(w.face(i)->FoldTransform(), c->vertex->pos), w.Target(*c, s)), 1e-6);
    }
    ComputeFoldTransforms(w.doc, 1.0);
    for (int i : {0, n / 2, n - 1}) EXPECT_TRUE(IsIdentity(w.face(i)->FoldTransform()));
}

// Without a development nothing is computed: the faces' transforms stay as
// they were (null faces are passed over too).
TEST(FoldTransforms, NothingWithoutADevelopment) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    ASSERT_EQ(doc->development, nullptr);
    for (auto& f : doc->model->objects[0]->faces) f->MutableFoldTransform().SetZero();
    ComputeFoldTransforms(*doc, 0.4);
    PlaceRootFace(nullptr, 1.0);
    FoldChildFace(nullptr, nullptr, nullptr, 1.0);
    for (auto& f : doc->model->objects[0]->faces)
        for (double x : f->FoldTransform().m) EXPECT_EQ(x, 0.0);
}

// The animation dialog's logic, driven tick by tick.
struct Animation {
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    PMdoc doc;
    FoldAnimationController anim;

    Animation() {
        anim.OnInitDialog();
        anim.StartAnimation(doc);
        anim.OnPlay();
    }
};

// Runs of equal fractions, each with its length in ticks.
std::vector<std::pair<double, int>> Holds(const std::vector<double>& fractions) {
    std::vector<std::pair<double, int>> runs;
    for (double f : fractions) {
        if (!runs.empty() && runs.back().first == f) {
            ++runs.back().second;
        } else {
            runs.push_back({f, 1});
        }
    }
    std::vector<std::pair<double, int>> holds;
    for (const auto& r : runs)
        if (r.second > 1) holds.push_back(r);
    return holds;
}

TEST(FoldAnimationController, DefaultSpeedHoldsAtHalfOneHalfAndZero) {
    Animation a;
    EXPECT_EQ(a.doc.animating, 1);
    EXPECT_EQ(a.doc.foldStep, 0.01);
    EXPECT_TRUE(a.anim.timerRunning);
    std::vector<double> fractions;
    int firstHalf = 0;
    for (int tick = 1; tick <= 400; ++tick) {
        a.anim.OnTimer(a.doc);
        fractions.push_back(a.doc.foldFraction);
        if (!firstHalf && a.doc.foldFraction == 0.5) firstHalf = tick;
        ASSERT_GE(a.doc.foldFraction, 0.0);
        ASSERT_LE(a.doc.foldFraction, 1.0);
        EXPECT_EQ(a.anim.position, static_cast<int>(std::trunc(a.doc.foldFraction * 100)));
    }
    // 0.01 fifty times passes 0.5 (by a rounding error): the half pause starts
    // at tick 50.
    EXPECT_EQ(firstHalf, 50);
    const auto holds = Holds(fractions);
    ASSERT_GE(holds.size(), 4u);
    const double expected[4] = {0.5, 1.0, 0.5, 0.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(holds[i].first, expected[i]) << "hold " << i;
        EXPECT_EQ(holds[i].second, kFoldPauseTicks) << "hold " << i;
    }
    // After the hold at 0 the fraction rises again.
    const auto atZero = std::find(fractions.begin(), fractions.end(), 0.0);
    ASSERT_LT(atZero + kFoldPauseTicks, fractions.end());
    EXPECT_GT(*(atZero + kFoldPauseTicks), 0.0);
    // The views update on every tick but the held ones.
    size_t held = 0;
    for (const auto& h : holds) held += h.second - 1;
    EXPECT_EQ(a.hooks.hints.size(), fractions.size() - held);
    for (int h : a.hooks.hints) EXPECT_EQ(h, kHintRedraw);
}

TEST(FoldAnimationController, SpeedSliderSetsTheStep) {
    const double steps[3] = {0.005, 0.01, 0.05};
    for (int index = 0; index <= 2; ++index) {
        Animation a;
        a.anim.OnSpeedSlider(a.doc, {index, 0});
        EXPECT_EQ(a.anim.speedIndex, index);
        EXPECT_EQ(a.doc.foldStep, steps[index]);
        EXPECT_EQ(FoldStepForSpeed(index), steps[index]);
    }
    Animation a;
    a.anim.StopAnimation(a.doc);
    a.anim.OnSpeedSlider(a.doc, {2, 0});
    EXPECT_EQ(a.doc.foldStep, 0.01);  // not animating: the sliders change nothing
    EXPECT_EQ(a.anim.speedIndex, 1);
}

TEST(FoldAnimationController, PositionSliderSetsTheFractionAtOnce) {
    Animation a;
    a.anim.OnPositionSlider(a.doc, {1, 30});
    EXPECT_DOUBLE_EQ(a.doc.foldFraction, 0.3);
    EXPECT_EQ(a.anim.position, 30);
    ASSERT_EQ(a.hooks.hints.size(), 1u);
    EXPECT_EQ(a.hooks.hints[0], kHintRedraw);
    a.anim.StopAnimation(a.doc);
    a.anim.OnPositionSlider(a.doc, {1, 80});
    EXPECT_DOUBLE_EQ(a.doc.foldFraction, 0.3);
    EXPECT_EQ(a.hooks.hints.size(), 1u);
}

TEST(FoldAnimationController, CloseStopsAndStartBeginsAgainAtZero) {
    Animation a;
    a.anim.OnSpeedSlider(a.doc, {2, 0});
    for (int i = 0; i < 13; ++i) a.anim.OnTimer(a.doc);
    EXPECT_TRUE(a.anim.pausedAtHalf);  // 0.05 eleven times passes 0.5
    a.anim.OnStop();
    EXPECT_FALSE(a.anim.timerRunning);
    a.anim.OnOK(a.doc);
    EXPECT_EQ(a.doc.animating, 0);
    EXPECT_EQ(a.hooks.hints.back(), kHintRedraw);

    a.anim.StartAnimation(a.doc);
    EXPECT_EQ(a.doc.animating, 1);
    EXPECT_EQ(a.doc.foldFraction, 0.0);
    EXPECT_EQ(a.doc.foldStep, 0.01);
    EXPECT_EQ(a.anim.speedIndex, 1);
    EXPECT_EQ(a.anim.position, 0);
    EXPECT_FALSE(a.anim.pausedAtHalf);
    EXPECT_EQ(a.anim.pauseCountdown, 0);
    EXPECT_FALSE(a.anim.timerRunning);  // until play
}

TEST(UnfoldUndoDialog, TextsCanBeReusedOnlyWhenTheDevelopmentHasOne) {
    fakes::PlatformGuard guard;
    PMdoc doc;
    EXPECT_FALSE(CanReuseTextsOnUnfoldUndo(doc));
    doc.SetDevelopment(std::make_unique<DevFigure>());
    EXPECT_FALSE(CanReuseTextsOnUnfoldUndo(doc));
    doc.development->texts.push_back(std::make_unique<TKstring>());
    EXPECT_TRUE(CanReuseTextsOnUnfoldUndo(doc));
    const UnfoldUndoChoices choices;
    EXPECT_EQ(choices.reuseTexts, 1);
    EXPECT_EQ(choices.applyCutsToModel, 1);
}

}  // namespace
