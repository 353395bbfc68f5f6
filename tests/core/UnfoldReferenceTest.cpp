// The unfolder's indexed overlap test against the literal one: every placed
// outline side tested against every outline side of the other part, face by
// face. On a table of generated models the development of CUnfolder::Unfold
// (grid index, smaller part placed during the joins) must equal the one built
// with the literal loops: the same parts with the same faces in the same
// order, the same joins, flaps and refused edges, and the same positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "support/CheckInvariants.h"
#include "support/ConcaveLoops.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

// The overlap test as the loops run it: part B is placed beside part A, then
// every outline side of part B is tested against every outline side of part
// A under the pair rule of the unfolder.
bool LiteralWouldOverlap(ModelHalfEdge* a) {
    ModelHalfEdge* b = a->twin;
    TKpart* partA = a->face->part;
    TKpart* partB = b->face->part;
    const ModelHalfEdge* an = a->next;
    const ModelHalfEdge* bn = b->next;
    const double theta = std::atan2(a->pos2d[1] - an->pos2d[1], a->pos2d[0] - an->pos2d[0]) -
                         std::atan2(bn->pos2d[1] - b->pos2d[1], bn->pos2d[0] - b->pos2d[0]);
    const double c = std::cos(theta), s = std::sin(theta);
    const double px = b->pos2d[0], py = b->pos2d[1];
    const double tx = an->pos2d[0], ty = an->pos2d[1];
    for (ModelFace* fb : partB->faces) {
        for (auto& corner : fb->corners) {
            const double dx = corner->pos2d[0] - px;
            const double dy = corner->pos2d[1] - py;
            corner->extra[3] = dx * c - dy * s + tx;
            corner->extra[4] = dx * s + dy * c + ty;
        }
    }
    auto at = [partB](const ModelHalfEdge* x) {
        return x->face->part == partB ? Point2D{x->extra[3], x->extra[4]}
                                      : Point2D{x->pos2d[0], x->pos2d[1]};
    };
    const JoinOverlapRule rule(a, OverlapTolerance(a), at);
    for (ModelFace* fb : partB->faces) {
        for (auto& cb : fb->corners) {
            if (cb->joinedTwin) continue;
            for (ModelFace* fa : partA->faces) {
                for (auto& ca : fa->corners) {
                    if (ca->joinedTwin) continue;
                    if (rule.Overlap(cb.get(), at(cb.get()), at(cb->next), ca.get(), at(ca.get()),
                                     at(ca->next)))
                        return true;
                }
            }
        }
    }
    return false;
}

using OverlapTest = std::function<bool(CUnfolder&, ModelHalfEdge*)>;

// The join loop as written, with the given overlap test and the one-call
// merge (part B's faces moved into part A, part B removed from the list).
void LiteralJoinAlongEdges(CUnfolder& u, std::vector<ModelEdge*>& edges, const OverlapTest& test) {
    auto joinable = [](const ModelEdge* e) {
        return e->a && e->b && e->a->face->part && e->b->face->part &&
               e->a->face->part != e->b->face->part;
    };
    for (ModelEdge* e : edges) {
        if (e->visited || e->weight < 0 || !joinable(e)) continue;
        if (test(u, e->a)) {
            e->visited = 1;
            e->weight = -1.0;
            continue;
        }
        u.MergeParts(e->a);
        ModelEdge* p = e->partner;
        if (!p || p->designation == 1 || p->visited || !joinable(p)) continue;
        if (test(u, p->a)) {
            p->visited = 1;
            p->weight = -1.0;
        } else {
            u.MergeParts(p->a);
        }
    }
}

enum class Path { Indexed, Literal, OneCallIndexed };

void UnfoldBy(PMdoc& doc, Path path) {
    builders::PrepareForUnfold(doc);
    CUnfolder u;
    if (path == Path::Indexed) {
        doc.SetDevelopment(u.Unfold(doc.model.get()));
        return;
    }
    std::vector<ModelEdge*> edges = u.PrepareUnfold(doc.model.get());
    if (path == Path::Literal) {
        LiteralJoinAlongEdges(u, edges,
                              [](CUnfolder&, ModelHalfEdge* a) { return LiteralWouldOverlap(a); });
    } else {
        LiteralJoinAlongEdges(u, edges,
                              [](CUnfolder& un, ModelHalfEdge* a) { return un.WouldOverlap(a); });
    }
    u.FinishUnfold(doc.model.get());
    doc.SetDevelopment(u.TakeFigure());
}

// Mirror partners across x = 0, as the mirror pairing links them.
void LinkMirrorPartners(Model3D& m) {
    std::map<std::tuple<long long, long long, long long>, ModelEdge*> byMid;
    auto key = [](const ModelEdge* e, double sign) {
        auto q = [](double v) { return std::llround(v * 1e6); };
        return std::make_tuple(q(sign * (e->v1->pos[0] + e->v2->pos[0]) / 2),
                               q((e->v1->pos[1] + e->v2->pos[1]) / 2),
                               q((e->v1->pos[2] + e->v2->pos[2]) / 2));
    };
    for (auto& obj : m.objects)
        for (auto& e : obj->edges) byMid[key(e.get(), 1)] = e.get();
    for (auto& obj : m.objects)
        for (auto& e : obj->edges) {
            auto it = byMid.find(key(e.get(), -1));
            if (it != byMid.end() && it->second != e.get()) e->partner = it->second;
        }
}

struct State {
    std::vector<std::vector<size_t>> parts;  // faces by number
    std::vector<int> joins;                  // per corner: joined twin's number or -1
    std::vector<uint32_t> flaps;
    std::vector<double> positions;
    std::vector<double> bounds;
    std::vector<int> refused;  // visited edges
    double scale = 0;
};

State Capture(const PMdoc& doc) {
    State s;
    std::map<const ModelFace*, size_t> faceNo;
    std::map<const ModelHalfEdge*, int> cornerNo;
    for (auto& obj : doc.model->objects)
        for (auto& f : obj->faces) {
            faceNo[f.get()] = faceNo.size();
            for (auto& c : f->corners) cornerNo[c.get()] = static_cast<int>(cornerNo.size());
        }
    for (auto& obj : doc.model->objects)
        for (auto& f : obj->faces)
            for (auto& c : f->corners) {
                s.joins.push_back(c->joinedTwin ? cornerNo.at(c->joinedTwin) : -1);
                s.flaps.push_back(c->flap.hasFlap);
                s.positions.push_back(c->pos2d[0]);
                s.positions.push_back(c->pos2d[1]);
            }
    for (auto& obj : doc.model->objects)
        for (size_t i = 0; i < obj->edges.size(); ++i)
            if (obj->edges[i]->visited) s.refused.push_back(static_cast<int>(i));
    for (auto& p : doc.development->parts) {
        std::vector<size_t> faces;
        for (ModelFace* f : p->faces) faces.push_back(faceNo.at(f));
        s.parts.push_back(faces);
        s.bounds.insert(s.bounds.end(), {p->bounds.x, p->bounds.y, p->bounds.w, p->bounds.h});
    }
    s.scale = doc.development->scale;
    return s;
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// n thin triangles round vertex 0, 64 a turn, the rim rising `climb` a
// triangle: long spokes beside short rim sides, the joined fan winding over
// itself when it climbs.
std::unique_ptr<PMdoc> MakeThinFan(int n, double climb) {
    std::vector<std::array<double, 3>> v{{0, 0, 0}};
    const double turn = 2 * 3.14159265358979323846 / 64;
    for (int k = 0; k <= n; ++k)
        v.push_back({10 * std::cos(k * turn), climb * k, 10 * std::sin(k * turn)});
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < n; ++k) faces.push_back({0, k + 2, k + 1});
    return builders::MakeFromFaces(v, faces);
}

struct Model {
    const char* name;
    std::function<std::unique_ptr<PMdoc>()> make;
    bool partners = false;
    bool cutAll = false;
    bool mustRefuse = false;  // the model forces joins to be refused
};

const std::vector<Model>& Models() {
    static const std::vector<Model> models = {
        {"cube", [] { return builders::MakeCube(); }},
        {"tetrahedron, every edge cut", [] { return builders::MakeTetrahedron(); }, false, true},
        {"uv sphere 12x6", [] { return builders::MakeUvSphere(12, 6); }},
        {"uv sphere 32x16", [] { return builders::MakeUvSphere(32, 16); }},
        {"uv sphere 32x16, mirror partners", [] { return builders::MakeUvSphere(32, 16); }, true},
        {"cube sphere 10", [] { return builders::MakeCubeSphere(10); }},
        {"noisy sphere 6", [] { return builders::MakeNoisySphere(6, 0.3, 3); }, false, false, true},
        {"noisy sphere 10", [] { return builders::MakeNoisySphere(10, 0.25, 5); }, false, false,
         true},
        {"torus 16x8", [] { return builders::MakeTorus(16, 8); }},
        {"torus 36x12", [] { return builders::MakeTorus(36, 12); }},
        {"open grid 8x8, wavy", [] { return builders::MakeOpenGrid(8, 8, 1.0, 1.0); }},
        {"open grid 12x12, flat", [] { return builders::MakeOpenGrid(12, 12); }},
        // Sides that lie along each other with no shared end point.
        {"sheet with T-junctions", [] { return builders::MakeTJunctionSheet(8); }},
        // Congruent parts, whose areas tie in the layout's order.
        {"helix ribbon", [] { return builders::MakeHelixRibbon(6, 20); }, false, false, true},
        {"thin strip", [] { return builders::MakeThinStrip(300); }},
        // Six triangles round a vertex, turning 450 degrees (joins that would
        // lay a triangle over the first), and turning exactly 360 (the last
        // cut lies along itself).
        {"saddle fan", [] { return builders::MakeVertexFan(75); }, false, false, true},
        {"flat fan", [] { return builders::MakeVertexFan(60); }},
        // Many thin triangles round one vertex, winding four turns.
        {"thin winding fan", [] { return MakeThinFan(256, 1.0 / 64); }, false, false, true},
        {"noisy sphere 12, fine bumps", [] { return builders::MakeNoisySphere(12, 0.05, 9); },
         false, false, true},
        // Prisms over one long winding or striped face: halves of the band
        // laid over each other, crossing far from the edge along the
        // outline; caps of many corners beside strips of sides.
        {"prism over a wound band",
         [] { return builders::MakeLoopPrism(builders::ThickSpiral(160, 3), 20); }, false, false,
         true},
        // One turn of many corners: the halves cross far along the outline
        // from the edge, and each try starts where the one beside it crossed.
        {"prism over one turn of a band",
         [] { return builders::MakeLoopPrism(builders::ThickSpiral(300, 1), 20); }, false, false,
         true},
        {"prism over a comb", [] { return builders::MakeLoopPrism(builders::Comb(40), 20); },
         false, false, true},
        {"prism over a comb turned a quarter",
         [] { return builders::MakeLoopPrism(builders::TurnedQuarter(builders::Comb(40)), 20); },
         false, false, true},
        // Parts of some hundreds of sides each laid over one another: the
        // tries that find no crossing near the edge look into the region
        // where the parts meet before walking on.
        {"prism over a long comb turned a quarter",
         [] { return builders::MakeLoopPrism(builders::TurnedQuarter(builders::Comb(250)), 20); },
         false, false, true},
        // Long runs of tries of one such part along the edges of another,
        // each refused within the first of the region's sides: the next try
        // of the run looks there before it walks.
        {"prism over a longer comb turned a quarter",
         [] { return builders::MakeLoopPrism(builders::TurnedQuarter(builders::Comb(270)), 25); },
         false, false, true},
    };
    return models;
}

std::unique_ptr<PMdoc> Build(const Model& m) {
    auto doc = m.make();
    if (m.partners) LinkMirrorPartners(*doc->model);
    if (m.cutAll)
        for (auto& obj : doc->model->objects)
            for (auto& e : obj->edges) e->designation = 1;
    return doc;
}

void ExpectSame(const State& want, const State& got) {
    EXPECT_EQ(want.parts, got.parts);
    EXPECT_EQ(want.joins, got.joins);
    EXPECT_EQ(want.flaps, got.flaps);
    EXPECT_EQ(want.refused, got.refused);
    EXPECT_NEAR(want.scale, got.scale, 1e-12 * want.scale);
    ASSERT_EQ(want.positions.size(), got.positions.size());
    ASSERT_EQ(want.bounds.size(), got.bounds.size());
    // Placing the smaller part moves other corners than placing the twin's
    // part would; the two agree to rounding.
    EXPECT_LE(MaxDifference(want.positions, got.positions), 1e-9);
    EXPECT_LE(MaxDifference(want.bounds, got.bounds), 1e-9);
}

TEST(UnfoldReference, IndexedOverlapTestGivesTheLiteralDevelopment) {
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.name);
        fakes::PlatformGuard guard;
        auto literalDoc = Build(m);
        UnfoldBy(*literalDoc, Path::Literal);
        const State want = Capture(*literalDoc);

        auto indexedDoc = Build(m);
        UnfoldBy(*indexedDoc, Path::Indexed);
        ASSERT_NE(indexedDoc->development, nullptr);
        const State got = Capture(*indexedDoc);
        ExpectSame(want, got);

        UnfoldCheckOptions opt;
        opt.lengthSlack = CloseCornerJoinDistance();
        EXPECT_TRUE(UnfoldingHolds(*indexedDoc->model, *indexedDoc->development, opt));
        EXPECT_TRUE(InvariantsHold(*indexedDoc));
        if (m.mustRefuse) {
            EXPECT_FALSE(got.refused.empty());
        }
    }
}

// The overlap test called on its own (outside the join loop, as the reload
// uses it) indexes the part that stays for each call; it too gives the
// literal development.
TEST(UnfoldReference, OverlapTestCalledAloneGivesTheLiteralDevelopment) {
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.name);
        fakes::PlatformGuard guard;
        auto literalDoc = Build(m);
        UnfoldBy(*literalDoc, Path::Literal);
        auto oneCallDoc = Build(m);
        UnfoldBy(*oneCallDoc, Path::OneCallIndexed);
        const State want = Capture(*literalDoc);
        const State got = Capture(*oneCallDoc);
        // Same placements throughout: equal to the last bit.
        EXPECT_EQ(want.parts, got.parts);
        EXPECT_EQ(want.joins, got.joins);
        EXPECT_EQ(want.flaps, got.flaps);
        EXPECT_EQ(want.refused, got.refused);
        EXPECT_EQ(want.positions, got.positions);
        EXPECT_EQ(want.bounds, got.bounds);
    }
}

}  // namespace
