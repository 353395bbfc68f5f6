// Fold angles at their extremes, the range of the unfold weights, and part
// boxes that hold exactly what is drawn: faults that made the development
// depend on rounding (and so on the model's units).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

const ModelEdge* EdgeBetween(const ModelObject& obj, size_t i, size_t j) {
    const ModelVertex* a = obj.vertices[i].get();
    const ModelVertex* b = obj.vertices[j].get();
    for (const auto& e : obj.edges)
        if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) return e.get();
    return nullptr;
}

// Two triangles back to back (exactly opposite normals) are folded all the
// way over: a fin is no flat edge, and the unfolder weighs it as a fold.
TEST(FoldAngles, BackToBackFacesAreAFullFold) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeFromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.8, 0}},
                                       {{0, 1, 2}, {1, 0, 3}});
    const ModelObject& obj = *doc->model->objects.front();
    ASSERT_EQ(obj.faces.size(), 2u);
    const double* n0 = obj.faces[0]->normal;
    const double* n1 = obj.faces[1]->normal;
    ASSERT_EQ(n0[2], -n1[2]);  // the fixture's normals are exactly opposite
    const ModelEdge* e = EdgeBetween(obj, 0, 1);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->b, nullptr);
    EXPECT_EQ(e->foldAngle, 0.0);
    EXPECT_EQ(e->mountain, 1);

    builders::PrepareForUnfold(*doc);
    CUnfolder u;
    u.PrepareUnfold(doc->model.get());
    EXPECT_NE(e->weight, 0.0);
}

// Turns the face's corners in its own frame by k quarter turns (exactly:
// coordinates only swap and change sign).
void TurnFace(ModelFace& f, int k) {
    for (const auto& c : f.corners) {
        for (int i = 0; i < k; ++i) {
            const double x = c->pos2d[0];
            c->pos2d[0] = -c->pos2d[1];
            c->pos2d[1] = x;
        }
    }
}

// Every weight is -1 (never joined) or the angle between two up directions,
// in [0, 180], and it does not depend on how each face lies on the paper
// before the joins: the turns it is computed from may lie whole turns apart.
// Models with exactly horizontal faces (whose up directions are the model's
// depth axis) and faces turned every way.
TEST(UnfoldWeights, EveryWeightIsMinusOneOrInZeroTo180) {
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> (*make)();
    };
    const Case cases[] = {
        {"cube", [] { return builders::MakeCube(); }},
        {"stepped pyramid",
         [] {
             // Three stacked boxes, each smaller: horizontal rings between
             // vertical walls.
             std::vector<std::array<double, 3>> v;
             std::vector<std::vector<int>> f;
             const double half[] = {3, 2, 1};
             for (int level = 0; level < 3; ++level) {
                 const double h = half[level], y0 = level, y1 = level + 1;
                 const int base = static_cast<int>(v.size());
                 for (double y : {y0, y1})
                     for (auto [x, z] : {std::array<double, 2>{-h, -h}, {h, -h}, {h, h}, {-h, h}})
                         v.push_back({x, y, z});
                 for (int k = 0; k < 4; ++k) {
                     const int a = base + k, b = base + (k + 1) % 4;
                     f.push_back({a, b, b + 4, a + 4});
                 }
                 f.push_back({base + 4, base + 5, base + 6, base + 7});
                 f.push_back({base + 3, base + 2, base + 1, base + 0});
             }
             return builders::MakeFromFaces(v, f);
         }},
        {"uv sphere 16x8", [] { return builders::MakeUvSphere(16, 8); }},
        {"noisy sphere 8", [] { return builders::MakeNoisySphere(8, 0.3, 7); }},
        {"helix ribbon", [] { return builders::MakeHelixRibbon(3, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::PlatformGuard guard;
        auto doc = c.make();
        builders::PrepareForUnfold(*doc);
        CUnfolder u;
        const std::vector<ModelEdge*> edges = u.PrepareUnfold(doc->model.get());
        ASSERT_FALSE(edges.empty());
        std::vector<std::pair<ModelEdge*, double>> first;
        for (ModelEdge* e : edges) first.push_back({e, e->weight});
        // Each face (a part of its own) turned by 0 to 3 quarter turns, by
        // its place in the list and the round.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (round > 0) {
                size_t i = 0;
                for (const auto& obj : doc->model->objects)
                    for (const auto& f : obj->faces) TurnFace(*f, static_cast<int>((i++ + round) % 4));
                u.WeighEdges(doc->model.get());
            }
            size_t outside = 0, changed = 0;
            double worst = 0;
            for (const auto& [e, w] : first) {
                if (!(e->weight == -1.0 || (e->weight >= 0 && e->weight <= 180))) {
                    ++outside;
                    worst = e->weight;
                }
                changed += !(std::fabs(e->weight - w) <= 1e-6);
            }
            EXPECT_EQ(outside, 0u) << "e.g. " << worst;
            EXPECT_EQ(changed, 0u);
        }
    }
}

// The box of a part after the unfold: its corners and the flaps that are
// drawn (those of cut sides), in the part's frame.
struct Box {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void Add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

Box DrawnBox(const TKpart& part, bool flaps) {
    Box b;
    for (const ModelFace* f : part.faces) {
        for (const auto& c : f->corners) {
            b.Add(c->pos2d[0], c->pos2d[1]);
            if (flaps && c->flap.hasFlap && !c->joinedTwin) {
                b.Add(c->flap.outer[0], c->flap.outer[1]);
                b.Add(c->flap.outer[2], c->flap.outer[3]);
            }
        }
    }
    return b;
}

// A part's box is the box of its corners and drawn flaps; the flap a fold
// side carries (kept for when the fold is cut) takes no room. Wide flaps, or
// narrow faces, make a folded side's flap reach past its neighbour face.
TEST(PartBounds, PartBoxHoldsCornersAndDrawnFlapsOnly) {
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> (*make)();
        double flapWidth;  // 0: the automatic width
    };
    const Case cases[] = {
        {"cube", [] { return builders::MakeCube(10.0); }, 0},
        {"cube, wide flaps", [] { return builders::MakeCube(10.0); }, 100},
        {"thin strip", [] { return builders::MakeThinStrip(20); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::PlatformGuard guard;
        auto doc = c.make();
        ASSERT_TRUE(builders::Unfold(*doc));
        DevFigure& fig = *doc->development;
        if (c.flapWidth > 0) {
            for (const auto& obj : doc->model->objects)
                for (const auto& f : obj->faces)
                    for (const auto& corner : f->corners) corner->flap.width = c.flapWidth;
            for (const auto& p : fig.parts) p->RecalcBounds();
        }
        size_t folds = 0;
        for (const auto& obj : doc->model->objects)
            for (const auto& e : obj->edges)
                folds += e->a && e->b && e->a->joinedTwin == e->b &&
                         (e->a->flap.hasFlap || e->b->flap.hasFlap);
        ASSERT_GT(folds, 0u) << "the fixture has folds that carry a flap";
        for (size_t i = 0; i < fig.parts.size(); ++i) {
            SCOPED_TRACE("part " + std::to_string(i));
            const TKpart& part = *fig.parts[i];
            const Box b = DrawnBox(part, fig.DrawFlap());
            const double tol = 1e-9 * std::max(part.bounds.w, part.bounds.h);
            EXPECT_NEAR(b.x0, 0, tol);
            EXPECT_NEAR(b.y0, 0, tol);
            EXPECT_NEAR(b.x1 - b.x0, part.bounds.w, tol);
            EXPECT_NEAR(b.y1 - b.y0, part.bounds.h, tol);
        }
    }
}

}  // namespace
