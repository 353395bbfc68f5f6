// The unfolder: parts, joins and cuts, edge weights and their order, the
// overlap refusal, flaps, scaling, closing of close corners, mirror partners,
// Cancel, and the independent check of developments of generated models.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/unfold/Unfolder.h"
#include "platform/Strings.h"
#include "support/CheckInvariants.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

// Unfolds the model as it stands; every development made passes the
// independent check.
bool UnfoldPrepared(PMdoc& doc) {
    if (!builders::UnfoldPrepared(doc)) return false;
    UnfoldCheckOptions opt;
    opt.lengthSlack = CloseCornerJoinDistance();
    EXPECT_TRUE(UnfoldingHolds(*doc.model, *doc.development, opt));
    return true;
}
// What the Unfold command does: prepare the model, unfold, store the result.
bool UnfoldDoc(PMdoc& doc) {
    builders::PrepareForUnfold(doc);
    return UnfoldPrepared(doc);
}

std::vector<ModelEdge*> AllEdges(const Model3D& m) {
    std::vector<ModelEdge*> out;
    for (auto& obj : m.objects)
        for (auto& e : obj->edges) out.push_back(e.get());
    return out;
}

bool IsFold(const ModelEdge* e) {
    return e->a && e->b && e->a->joinedTwin == e->b;
}

size_t CountFolds(const Model3D& m) {
    size_t n = 0;
    for (ModelEdge* e : AllEdges(m)) n += IsFold(e) ? 1 : 0;
    return n;
}

size_t CountCuts(const Model3D& m) {
    size_t n = 0;
    for (ModelEdge* e : AllEdges(m)) n += (e->a && e->b && !e->a->joinedTwin) ? 1 : 0;
    return n;
}

size_t CountRecords(const DevFigure& fig) {
    size_t n = 0;
    for (auto& p : fig.parts) n += p->outline.size();
    return n;
}

// The face whose normal points along (x, y, z).
ModelFace* FaceFacing(const Model3D& m, double x, double y, double z) {
    for (auto& obj : m.objects)
        for (auto& f : obj->faces)
            if (f->normal[0] * x + f->normal[1] * y + f->normal[2] * z > 0.99) return f.get();
    return nullptr;
}

ModelEdge* EdgeBetween(const Model3D& m, const ModelFace* f, const ModelFace* g) {
    for (ModelEdge* e : AllEdges(m)) {
        if (!e->a || !e->b) continue;
        if ((e->a->face == f && e->b->face == g) || (e->a->face == g && e->b->face == f)) return e;
    }
    return nullptr;
}

// Places of the edges in the model's edge lists (for comparing two models
// built alike).
std::set<size_t> EdgeNumbers(const Model3D& m, const std::set<ModelEdge*>& edges) {
    const std::vector<ModelEdge*> all = AllEdges(m);
    std::set<size_t> out;
    for (ModelEdge* e : edges) out.insert(std::find(all.begin(), all.end(), e) - all.begin());
    return out;
}

struct Snapshot {
    std::vector<std::vector<std::pair<size_t, size_t>>> parts;  // faces by (object, face)
    std::vector<double> positions;
    std::vector<int> joins;  // per corner: the joined twin's corner number, or -1
    std::vector<uint32_t> flaps;
    std::vector<double> bounds;
};

Snapshot Take(const PMdoc& doc) {
    Snapshot s;
    std::vector<const ModelHalfEdge*> corners;
    for (auto& obj : doc.model->objects)
        for (auto& f : obj->faces)
            for (auto& c : f->corners) corners.push_back(c.get());
    auto number = [&](const ModelHalfEdge* c) {
        return c ? static_cast<int>(std::find(corners.begin(), corners.end(), c) - corners.begin())
                 : -1;
    };
    for (const ModelHalfEdge* c : corners) {
        s.positions.push_back(c->pos2d[0]);
        s.positions.push_back(c->pos2d[1]);
        s.joins.push_back(number(c->joinedTwin));
        s.flaps.push_back(c->flap.hasFlap);
    }
    for (auto& p : doc.development->parts) {
        std::vector<std::pair<size_t, size_t>> faces;
        for (ModelFace* f : p->faces) {
            for (size_t oi = 0; oi < doc.model->objects.size(); ++oi) {
                auto& list = doc.model->objects[oi]->faces;
                for (size_t fi = 0; fi < list.size(); ++fi)
                    if (list[fi].get() == f) faces.emplace_back(oi, fi);
            }
        }
        s.parts.push_back(faces);
        s.bounds.insert(s.bounds.end(), {p->bounds.x, p->bounds.y, p->bounds.w, p->bounds.h});
    }
    return s;
}

// ------------------------------------------------------------------- parts

TEST(Unfolder, ClosedCubeUnfoldsIntoOnePartWithFiveFoldsAndSevenCuts) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    ASSERT_TRUE(UnfoldDoc(*doc));
    const DevFigure& fig = *doc->development;
    ASSERT_EQ(fig.parts.size(), 1u);
    EXPECT_EQ(fig.parts[0]->faces.size(), 6u);
    EXPECT_EQ(CountFolds(*doc->model), 5u);
    EXPECT_EQ(CountCuts(*doc->model), 7u);
    // One record per fold, one per side of every cut.
    EXPECT_EQ(CountRecords(fig), 19u);
    EXPECT_TRUE(UnfoldingHolds(*doc->model, fig));
    EXPECT_TRUE(InvariantsHold(*doc));
    // The parts are numbered and named after their objects by the command;
    // the unfolder leaves the default name.
    EXPECT_EQ(fig.parts[0]->object, doc->model->objects[0].get());
}

// A face lies flat as it is: every two of its corners keep their distance
// (times the scale), a concave face included. Alone it has no flaps.
TEST(Unfolder, ModelOfOneFaceGivesOnePartWithoutFlaps) {
    fakes::PlatformGuard guard;
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> vertices;
    };
    const Case cases[] = {
        {"rectangle", {{0, 0, 0}, {0, 0, 3}, {4, 0, 3}, {4, 0, 0}}},
        {"L-shaped hexagon", {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}}},
        {"arrow", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {2, 0, 1}, {0, 0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> face;
        for (size_t i = 0; i < c.vertices.size(); ++i) face.push_back(static_cast<int>(i));
        auto doc = builders::MakeFromFaces(c.vertices, {face});
        ASSERT_TRUE(UnfoldDoc(*doc));
        const DevFigure& fig = *doc->development;
        ASSERT_EQ(fig.parts.size(), 1u);
        ASSERT_EQ(fig.parts[0]->faces.size(), 1u);
        const ModelFace* f = fig.parts[0]->faces[0];
        EXPECT_EQ(fig.parts[0]->outline.size(), c.vertices.size());
        for (auto& p : f->corners) {
            EXPECT_EQ(p->flap.hasFlap, 0u);
            for (auto& q : f->corners) {
                const double d2 = std::hypot(p->pos2d[0] - q->pos2d[0], p->pos2d[1] - q->pos2d[1]);
                const double d3 = std::sqrt(std::pow(p->vertex->pos[0] - q->vertex->pos[0], 2) +
                                            std::pow(p->vertex->pos[2] - q->vertex->pos[2], 2));
                EXPECT_NEAR(d2, d3 * fig.scale, 1e-9 * fig.scale);
            }
        }
        EXPECT_TRUE(UnfoldingHolds(*doc->model, fig));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST(Unfolder, TetrahedronWithEveryEdgeCutGivesFourParts) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeTetrahedron();
    builders::PrepareForUnfold(*doc);
    for (ModelEdge* e : AllEdges(*doc->model)) e->designation = 1;
    ASSERT_TRUE(UnfoldPrepared(*doc));
    const DevFigure& fig = *doc->development;
    ASSERT_EQ(fig.parts.size(), 4u);
    for (auto& p : fig.parts) {
        ASSERT_EQ(p->faces.size(), 1u);
        EXPECT_EQ(p->outline.size(), 3u);
    }
    EXPECT_EQ(CountFolds(*doc->model), 0u);
    EXPECT_EQ(CountCuts(*doc->model), 6u);
    EXPECT_TRUE(UnfoldingHolds(*doc->model, fig));
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(Unfolder, EdgeDesignatedCutIsNeverJoined) {
    fakes::PlatformGuard guard;
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE("edge " + std::to_string(i));
        auto doc = builders::MakeCube();
        builders::PrepareForUnfold(*doc);
        ModelEdge* cut = AllEdges(*doc->model).at(i);
        cut->designation = 1;
        ASSERT_TRUE(UnfoldPrepared(*doc));
        EXPECT_FALSE(IsFold(cut));
        EXPECT_EQ(cut->weight, -1.0);
        EXPECT_EQ(doc->development->parts.size(), 1u);
        EXPECT_EQ(CountFolds(*doc->model), 5u);
    }
}

// Edges designated "avoid cutting" (2), and edges flatter than 170 degrees,
// weigh 0 and are joined before every edge of positive weight. Each cube edge
// of positive weight, so marked, is joined, once the edges that weigh 0 of
// themselves (between side faces, whose up directions agree) are cut.
TEST(Unfolder, AvoidCutAndNearlyFlatEdgesAreJoinedFirst) {
    fakes::PlatformGuard guard;
    auto plain = builders::MakeCube();
    ASSERT_TRUE(UnfoldDoc(*plain));
    const std::vector<ModelEdge*> plainEdges = AllEdges(*plain->model);
    size_t cutInPlain = 0;
    for (bool byDesignation : {true, false}) {
        for (size_t i = 0; i < plainEdges.size(); ++i) {
            if (!(plainEdges[i]->weight > 0)) continue;
            SCOPED_TRACE(std::string(byDesignation ? "designation 2" : "fold angle 175") +
                         ", edge " + std::to_string(i));
            if (byDesignation && !IsFold(plainEdges[i])) ++cutInPlain;
            auto doc = builders::MakeCube();
            builders::PrepareForUnfold(*doc);
            const std::vector<ModelEdge*> edges = AllEdges(*doc->model);
            for (size_t k = 0; k < edges.size(); ++k)
                if (plainEdges[k]->weight == 0) edges[k]->designation = 1;
            ModelEdge* e = edges[i];
            if (byDesignation) {
                e->designation = 2;
            } else {
                e->foldAngle = 175;
            }
            ASSERT_TRUE(UnfoldPrepared(*doc));
            EXPECT_EQ(e->weight, 0.0);
            EXPECT_TRUE(IsFold(e));
            EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));
        }
    }
    // Some of those edges are cut when nothing is marked.
    EXPECT_GT(cutInPlain, 0u);
}

TEST(Unfolder, WeightsOfTheWorkingList) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    builders::PrepareForUnfold(*doc);
    CUnfolder probe;
    const std::vector<ModelEdge*> plain = probe.PrepareUnfold(doc->model.get());
    ASSERT_EQ(plain.size(), 12u);
    // Between a side face and the top the up directions meet at an angle.
    ModelEdge* e = EdgeBetween(*doc->model, FaceFacing(*doc->model, 0, 1, 0),
                               FaceFacing(*doc->model, 1, 0, 0));
    ASSERT_NE(e, nullptr);
    const double computed = e->weight;
    EXPECT_EQ(computed, 90.0);

    struct Case {
        const char* name;
        double foldAngle;
        uint32_t designation;
        double expected;  // NaN: the computed weight
    };
    const double kComputed = std::nan("");
    const Case cases[] = {
        {"fold 90", 90, 0, kComputed},
        {"fold exactly 170", 170, 0, kComputed},
        {"fold above 170", 170.000001, 0, 0},
        {"avoid cutting", 90, 2, 0},
        {"cut here", 90, 1, -1},
        {"cut here beats flat", 179, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = builders::MakeCube();
        builders::PrepareForUnfold(*d);
        ModelEdge* x =
            EdgeBetween(*d->model, FaceFacing(*d->model, 0, 1, 0), FaceFacing(*d->model, 1, 0, 0));
        x->foldAngle = c.foldAngle;
        x->designation = c.designation;
        x->visited = 1;
        CUnfolder u;
        const std::vector<ModelEdge*> list = u.PrepareUnfold(d->model.get());
        EXPECT_EQ(x->weight, std::isnan(c.expected) ? computed : c.expected);
        EXPECT_EQ(x->visited, 0);
        // Ascending; equal weights keep the edges' list order.
        const std::vector<ModelEdge*> all = AllEdges(*d->model);
        for (size_t i = 1; i < list.size(); ++i) {
            ASSERT_LE(list[i - 1]->weight, list[i]->weight);
            if (list[i - 1]->weight == list[i]->weight) {
                auto pos = [&](ModelEdge* y) { return std::find(all.begin(), all.end(), y); };
                EXPECT_LT(pos(list[i - 1]), pos(list[i]));
            }
        }
    }
    // A boundary edge weighs -1.
    auto sheet = builders::MakeOpenGrid(1, 1);
    builders::PrepareForUnfold(*sheet);
    CUnfolder u;
    for (ModelEdge* b : u.PrepareUnfold(sheet->model.get()))
        EXPECT_EQ(b->weight, b->b ? 0.0 : -1.0);
}

// The weights of the cube's edges, worked out by hand. Up on the top face
// is -z (a face looking up points its up direction to -z), on the bottom +z,
// on the sides +y. Unfolded about their common edge, the front side (+z)
// lies beyond the top at larger z with its up along -z, as the top's: 0; the
// back side's up then runs along +z: 180; a side facing +x or -x turns its
// up to -x or +x: 90. Round the bottom likewise (front 0, back 180, +-x 90),
// and two sides beside each other keep +y: 0.
TEST(Unfolder, CubeEdgeWeightsWorkedOutByHand) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    builders::PrepareForUnfold(*doc);
    CUnfolder u;
    u.PrepareUnfold(doc->model.get());
    Model3D& m = *doc->model;
    struct Case {
        int a[3], b[3];
        double weight;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}, 0},   {{0, 1, 0}, {0, 0, -1}, 180}, {{0, 1, 0}, {1, 0, 0}, 90},
        {{0, 1, 0}, {-1, 0, 0}, 90}, {{0, -1, 0}, {0, 0, 1}, 0},   {{0, -1, 0}, {0, 0, -1}, 180},
        {{0, -1, 0}, {1, 0, 0}, 90}, {{0, -1, 0}, {-1, 0, 0}, 90}, {{1, 0, 0}, {0, 0, 1}, 0},
        {{0, 0, 1}, {-1, 0, 0}, 0},  {{-1, 0, 0}, {0, 0, -1}, 0},  {{0, 0, -1}, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        ModelEdge* e = EdgeBetween(m, FaceFacing(m, c.a[0], c.a[1], c.a[2]),
                                   FaceFacing(m, c.b[0], c.b[1], c.b[2]));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->weight, c.weight)
            << c.a[0] << c.a[1] << c.a[2] << " / " << c.b[0] << c.b[1] << c.b[2];
    }
}

// The unit square in the plane z = 0, facing +z, listed from each of its
// corners in turn. Laid flat, corner 0 goes to the origin and corner 1 along
// +x, the rest below: so the model's +y (up on this face) lies along -y on
// paper when the list starts at (0, 0, 0), along +x when it starts at
// (1, 0, 0), along +y from (1, 1, 0) and along -x from (0, 1, 0). The turn
// that points it along -y (counter-clockwise positive) is 0, -90, 180 and
// +90 degrees.
TEST(Unfolder, FaceUpAngleWorkedOutByHand) {
    fakes::PlatformGuard guard;
    const std::vector<std::array<double, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const double expected[4] = {0, -90, 180, 90};  // by first corner
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        std::vector<int> face;
        for (int k = 0; k < 4; ++k) face.push_back((start + k) % 4);
        auto doc = builders::MakeFromFaces(square, {face});
        builders::PrepareForUnfold(*doc);
        CUnfolder u;
        u.PrepareUnfold(doc->model.get());
        ModelFace* f = doc->model->objects[0]->faces[0].get();
        // The list may start elsewhere after the post-load passes; the
        // expectation follows the corner that comes first.
        const double* p0 = f->corners[0]->vertex->pos;
        const int first = p0[0] == 0 ? (p0[1] == 0 ? 0 : 3) : (p0[1] == 0 ? 1 : 2);
        const double angle = u.FaceUpAngle(f) * 180 / kPi;
        if (expected[first] == 180) {
            EXPECT_NEAR(std::fabs(angle), 180.0, 1e-9);
        } else {
            EXPECT_NEAR(angle, expected[first], 1e-9);
        }
        // OrientPart turns the face by that angle: the model's +y then runs
        // up the page (-y on paper), from the corner at y = 0 to the one
        // above it at y = 1.
        u.OrientPart(u.figure->parts[0].get());
        const ModelHalfEdge* low = nullptr;
        const ModelHalfEdge* high = nullptr;
        for (auto& c : f->corners) {
            if (c->vertex->pos[0] == 0 && c->vertex->pos[1] == 0) low = c.get();
            if (c->vertex->pos[0] == 0 && c->vertex->pos[1] == 1) high = c.get();
        }
        ASSERT_TRUE(low && high);
        EXPECT_NEAR(high->pos2d[0] - low->pos2d[0], 0.0, 1e-12);
        EXPECT_NEAR(high->pos2d[1] - low->pos2d[1], -1.0, 1e-12);
    }
}

// Two squares side by side in one plane, the second listed from another
// corner than the first: once attached, the second's up direction is the
// first's, so its joined angle is the first's own turn (mod 360), whatever
// frame the second lies in; and the edge weighs 0.
TEST(Unfolder, JoinedFaceUpAngleWorkedOutByHand) {
    fakes::PlatformGuard guard;
    const std::vector<std::array<double, 3>> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                                  {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    for (const std::vector<int>& second :
         {std::vector<int>{1, 4, 5, 2}, {4, 5, 2, 1}, {5, 2, 1, 4}, {2, 1, 4, 5}}) {
        auto doc = builders::MakeFromFaces(v, {{3, 0, 1, 2}, second});
        builders::PrepareForUnfold(*doc);
        CUnfolder u;
        u.PrepareUnfold(doc->model.get());
        ModelFace* a = doc->model->objects[0]->faces[0].get();
        ModelFace* b = doc->model->objects[0]->faces[1].get();
        ModelHalfEdge* shared = nullptr;
        for (auto& c : a->corners)
            if (c->twin) shared = c.get();
        ASSERT_NE(shared, nullptr);
        double d = u.JoinedFaceUpAngle(b, shared) - u.FaceUpAngle(a);
        d = std::remainder(d, 2 * kPi);
        EXPECT_NEAR(d, 0.0, 1e-9);
        EXPECT_EQ(shared->edge->weight, 0.0);
    }
}

// After an unfold every part stands upright: the model's vertical axis,
// projected into each face (a face lying flat points it to -z when it looks
// up, to +z when it looks down) and carried onto the paper by the face's own
// corners, adds up over the part, weighted by area, to a direction straight
// up the page (-y on paper). Worked out here from the corners alone.
TEST(Unfolder, PartsStandUprightOnThePage) {
    fakes::PlatformGuard guard;
    for (auto make : {+[] { return builders::MakeUvSphere(16, 8); },
                      +[] { return builders::MakeNoisySphere(6, 0.3, 3); },
                      +[] { return builders::MakeTorus(16, 8); }}) {
        auto doc = make();
        ASSERT_TRUE(UnfoldDoc(*doc));
        for (const auto& part : doc->development->parts) {
            double sx = 0, sy = 0, total = 0;
            for (const ModelFace* f : part->faces) {
                const double* n = f->normal;
                double v[3] = {-n[1] * n[0], 1 - n[1] * n[1], -n[1] * n[2]};
                const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (len < 0.01) {
                    v[0] = v[1] = 0;
                    v[2] = n[1] >= 0 ? -1 : 1;
                }
                // v = a (P1 - P0) + b (P2 - P0), solved by least squares,
                // then the same combination of the corners on paper.
                const double* p0 = f->corners[0]->vertex->pos;
                const double* p1 = f->corners[1]->vertex->pos;
                const double* p2 = f->corners[2]->vertex->pos;
                const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                auto dot = [](const double* x, const double* y) {
                    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
                };
                const double g11 = dot(e1, e1), g12 = dot(e1, e2), g22 = dot(e2, e2);
                const double r1 = dot(v, e1), r2 = dot(v, e2);
                const double det = g11 * g22 - g12 * g12;
                const double a = (r1 * g22 - r2 * g12) / det, b = (g11 * r2 - g12 * r1) / det;
                const ModelHalfEdge* c0 = f->corners[0].get();
                const double ux = a * (f->corners[1]->pos2d[0] - c0->pos2d[0]) +
                                  b * (f->corners[2]->pos2d[0] - c0->pos2d[0]);
                const double uy = a * (f->corners[1]->pos2d[1] - c0->pos2d[1]) +
                                  b * (f->corners[2]->pos2d[1] - c0->pos2d[1]);
                const double ul = std::hypot(ux, uy);
                const double area = f->GetArea();
                sx += ux / ul * area;
                sy += uy / ul * area;
                total += area;
            }
            if (std::hypot(sx, sy) < 1e-3 * total) continue;  // votes cancel out
            EXPECT_NEAR(std::atan2(sx, -sy), 0.0, 1e-3);
        }
    }
}

// ---------------------------------------------------------------- overlaps

const std::vector<std::array<double, 3>> kNotched = {{0, 0, 0}, {2, 0, 0}, {2, 0, 1},
                                                     {1, 0, 1}, {1, 0, 2}, {0, 0, 2}};

// The L-shaped hexagon in the plane y = 0 with a triangle hinged into its
// notch along (1, 1)-(2, 1); the triangle's tip decides whether the joined
// part would cross itself.
std::unique_ptr<PMdoc> NotchWithTip(double tipX, double tipZ) {
    std::vector<std::array<double, 3>> v = kNotched;
    v.push_back({tipX, 0, tipZ});
    return builders::MakeFromFaces(v, {{0, 1, 2, 3, 4, 5}, {3, 2, 6}});
}

TEST(Unfolder, JoinThatWouldCrossIsRefused) {
    fakes::PlatformGuard guard;
    struct Case {
        const char* name;
        double tipX, tipZ;
        bool joined;
    };
    const Case cases[] = {
        {"tip in the notch", 1.5, 1.5, true},
        {"tip inside the hexagon", 0.9, 1.5, false},
        {"tip on the notch's far corner", 1.0, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = NotchWithTip(c.tipX, c.tipZ);
        ASSERT_TRUE(UnfoldDoc(*doc));
        ModelEdge* hinge = nullptr;
        for (ModelEdge* e : AllEdges(*doc->model))
            if (e->b) hinge = e;
        ASSERT_NE(hinge, nullptr);
        EXPECT_EQ(IsFold(hinge), c.joined);
        EXPECT_EQ(doc->development->parts.size(), c.joined ? 1u : 2u);
        if (!c.joined) {
            EXPECT_EQ(hinge->visited, 1);
            EXPECT_EQ(hinge->weight, -1.0);
        }
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

// The overlap test on exact coordinates: both faces laid where they lie in
// the plane, so that placing the triangle beside the hexagon moves nothing.
// Touching counts, except at shared corners.
TEST(Unfolder, OverlapTestCountsTouchingButNotSharedCorners) {
    fakes::PlatformGuard guard;
    struct Case {
        const char* name;
        double tipX, tipZ;
        bool overlap;
    };
    const Case cases[] = {
        {"clear of the hexagon", 1.5, 1.5, false},
        {"tip on the notch's side", 1.0, 1.5, true},
        {"tip inside", 0.9, 1.5, true},
        {"side on the notch's side, corners shared", 1.0, 2.0, false},
        {"tip on the far corner of the notch's top", 2.0, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = NotchWithTip(c.tipX, c.tipZ);
        builders::PrepareForUnfold(*doc);
        CUnfolder u;
        u.PrepareUnfold(doc->model.get());
        ASSERT_EQ(u.figure->parts.size(), 2u);
        ModelHalfEdge* a = nullptr;
        for (auto& f : doc->model->objects[0]->faces) {
            for (auto& corner : f->corners) {
                corner->pos2d[0] = corner->vertex->pos[0];
                corner->pos2d[1] = corner->vertex->pos[2];
                if (f->corners.size() == 6 && corner->twin) a = corner.get();
            }
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(u.WouldOverlap(a), c.overlap);
        if (!c.overlap) {
            for (auto& corner : a->twin->face->corners) {
                EXPECT_EQ(corner->extra[3], corner->pos2d[0]);
                EXPECT_EQ(corner->extra[4], corner->pos2d[1]);
            }
            u.MergeParts(a);
            ASSERT_EQ(u.figure->parts.size(), 1u);
            EXPECT_EQ(u.figure->parts[0]->faces.size(), 2u);
            EXPECT_EQ(a->joinedTwin, a->twin);
            EXPECT_EQ(a->twin->joinedTwin, a);
            EXPECT_EQ(a->twin->face->part, a->face->part);
        }
        ClearUnfoldLinks(doc->model.get());
    }
}

// Two sides whose ends lie on one point without being one placing of a
// vertex: whether they overlap is decided by the order of the sides round
// that point. The triangle's tip is put on the hexagon's corner (1, 2) (on
// paper (1, -2): faces lie clockwise); the triangle reaching into the
// hexagon's corner overlaps it, one lying outside does not, although the
// two sides meet only at that point either way.
TEST(Unfolder, SidesMeetingAtOnePointOverlapByTheOrderRoundIt) {
    fakes::PlatformGuard guard;
    auto doc = NotchWithTip(1.5, 1.5);
    builders::PrepareForUnfold(*doc);
    ModelFace* hex = doc->model->objects[0]->faces[0].get();
    ModelFace* tri = doc->model->objects[0]->faces[1].get();
    ASSERT_EQ(hex->corners.size(), 6u);
    auto cornerAt = [](ModelFace* f, double x, double z) -> ModelHalfEdge* {
        for (auto& c : f->corners)
            if (c->vertex->pos[0] == x && c->vertex->pos[2] == z) return c.get();
        return nullptr;
    };
    ModelHalfEdge* hinge = cornerAt(hex, 2, 1);
    ModelHalfEdge* corner = cornerAt(hex, 1, 2);
    ModelHalfEdge* tip = cornerAt(tri, 1.5, 1.5);
    ASSERT_TRUE(hinge && corner && tip && hinge->twin);
    struct Case {
        const char* name;
        Point2D next, other;  // where the tip's next corner and the third one lie
        bool overlap;
    };
    const Case cases[] = {
        {"reaching into the hexagon", {0.2, -1.8}, {0.5, -1.5}, true},
        {"outside the hexagon", {1.5, -2.5}, {1.2, -2.8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto where = [&](const ModelHalfEdge* x) -> Point2D {
            if (x == tip) return {1, -2};
            if (x == tip->next) return c.next;
            if (x->face == tri) return c.other;
            return {x->vertex->pos[0], -x->vertex->pos[2]};
        };
        const JoinOverlapRule rule(hinge, OverlapTolerance(hinge), where);
        EXPECT_EQ(rule.Overlap(tip, where(tip), where(tip->next), corner, where(corner),
                               where(corner->next)),
                  c.overlap);
        EXPECT_EQ(rule.Overlap(corner, where(corner), where(corner->next), tip, where(tip),
                               where(tip->next)),
                  c.overlap);
    }
}

// Six triangles round one vertex. At 60 degrees each they make a flat
// hexagon, which joins into one part; at 75 degrees each (a saddle of 450
// degrees) no chain of five fits in a turn, and the joins that would cross
// are refused.
TEST(Unfolder, FanBeyondAFullTurnIsCutWhereItWouldOverlap) {
    fakes::PlatformGuard guard;
    for (double apex : {60.0, 75.0}) {
        SCOPED_TRACE(apex);
        auto doc = builders::MakeVertexFan(apex);
        ASSERT_TRUE(UnfoldDoc(*doc));
        size_t refused = 0;
        for (ModelEdge* e : AllEdges(*doc->model)) refused += e->visited ? 1 : 0;
        if (apex == 60.0) {
            EXPECT_EQ(doc->development->parts.size(), 1u);
            EXPECT_EQ(refused, 0u);
        } else {
            EXPECT_GE(refused, 1u);
            EXPECT_LE(CountFolds(*doc->model), 4u);
        }
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

// ------------------------------------------------------------------- flaps

TEST(Unfolder, FlapsAlternateAlongTheOutline) {
    fakes::PlatformGuard guard;
    // Even: the cube's single outline of 14 sides, walked round, alternates.
    auto cube = builders::MakeCube();
    ASSERT_TRUE(UnfoldDoc(*cube));
    const TKpart& part = *cube->development->parts[0];
    ModelHalfEdge* start = nullptr;
    for (ModelFace* f : part.faces) {
        for (auto& c : f->corners)
            if (!start && !c->joinedTwin) start = c.get();
    }
    ASSERT_NE(start, nullptr);
    std::vector<uint32_t> flags;
    ModelHalfEdge* c = start;
    do {
        flags.push_back(c->flap.hasFlap);
        c = c->GetNextOutlineCorner();
        ASSERT_NE(c, nullptr);
    } while (c != start && flags.size() < 100);
    ASSERT_EQ(flags.size(), 14u);
    for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i], i % 2 == 0 ? 1u : 0u) << i;

    // Odd: a tetrahedron face cut off on all three sides. Its start corner's
    // edge and the next one both end with the flap on the far side.
    auto tet = builders::MakeTetrahedron();
    builders::PrepareForUnfold(*tet);
    ModelFace* alone = tet->model->objects[0]->faces.back().get();
    for (auto& corner : alone->corners) corner->edge->designation = 1;
    ASSERT_TRUE(UnfoldPrepared(*tet));
    ASSERT_EQ(tet->development->parts.size(), 2u);
    const uint32_t expected[3] = {0, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(alone->corners[i]->flap.hasFlap, expected[i]) << i;
        EXPECT_EQ(alone->corners[i]->twin->flap.hasFlap, 1 - expected[i]) << i;
    }
    EXPECT_TRUE(UnfoldingHolds(*tet->model, *tet->development));
}

// A prism on twelve-sided caps, its top cap cut off all round. The outline
// walk of the cap's part stops after 3 x 1 + 6 steps, so its last two sides
// keep the flap of the first rule (on the smaller face).
std::unique_ptr<PMdoc> CutCapPrism() {
    std::vector<std::array<double, 3>> v;
    for (int k = 0; k < 12; ++k) {
        const double t = k * kPi / 6;
        v.push_back({10 * std::cos(t), 0, 10 * std::sin(t)});
        v.push_back({10 * std::cos(t), 5, 10 * std::sin(t)});
    }
    auto bottom = [](int k) { return 2 * (k % 12); };
    auto top = [](int k) { return 2 * (k % 12) + 1; };
    std::vector<std::vector<int>> faces;
    std::vector<int> capTop, capBottom;
    for (int k = 0; k < 12; ++k) {
        capTop.push_back(top(11 - k));
        capBottom.push_back(bottom(k));
        faces.push_back({bottom(k), top(k), top(k + 1), bottom(k + 1)});
    }
    faces.push_back(capTop);
    faces.push_back(capBottom);
    auto doc = builders::MakeFromFaces(v, faces);
    builders::PrepareForUnfold(*doc);
    for (auto& corner : doc->model->objects[0]->faces[12]->corners) corner->edge->designation = 1;
    return doc;
}

// A flat ring of two (or six) curved faces round a 30-gon, the ring's inner
// edges all designated cut. The ring's part walks 3 x 2 + 6 = 12 (or 24)
// steps along its outer rim, which has no flaps, and never reaches the inner
// rim;
// the 30-gon's part walks 3 x 1 + 6 = 9 steps from its first corner. So the
// 30-gon's first ten sides get flaps alternating (its first side on its own
// side, then the far side, ...), and the twenty sides no walk reaches keep
// the first rule: the flap on the smaller face (by the faces' areas, those
// of the concave ring faces included), the 30-gon's beside two large ring
// faces, the ring's beside six small ones. A walk one step longer or shorter changes the
// eleventh or the tenth side in one of the two.
TEST(Unfolder, FlapsBeyondTheWalkGoOnTheSmallerFace) {
    fakes::PlatformGuard guard;
    for (int pieces : {2, 6}) {
        SCOPED_TRACE(pieces);
        const double outerRadius = 20;
        const int span = 30 / pieces;
        std::vector<std::array<double, 3>> v;
        for (int k = 0; k < 30; ++k) {
            const double t = k * kPi / 15;
            v.push_back({10 * std::cos(t), 0, 10 * std::sin(t)});
            v.push_back({outerRadius * std::cos(t), 0, outerRadius * std::sin(t)});
        }
        auto inner = [](int k) { return 2 * (k % 30); };
        auto outer = [](int k) { return 2 * (k % 30) + 1; };
        std::vector<std::vector<int>> faces(pieces + 1);
        for (int p = 0; p < pieces; ++p) {
            std::vector<int>& f = faces[p];
            for (int k = span * p + span; k >= span * p; --k) f.push_back(outer(k));
            for (int k = span * p; k <= span * p + span; ++k) f.push_back(inner(k));
        }
        for (int k = 0; k < 30; ++k) faces[pieces].push_back(inner(29 - k));
        auto doc = builders::MakeFromFaces(v, faces);
        builders::PrepareForUnfold(*doc);
        ModelFace* disc = doc->model->objects[0]->faces[pieces].get();
        ASSERT_EQ(disc->corners.size(), 30u);
        for (auto& c : disc->corners) {
            ASSERT_NE(c->twin, nullptr);
            c->edge->designation = 1;
        }
        ASSERT_TRUE(UnfoldPrepared(*doc));
        ASSERT_EQ(doc->development->parts.size(), 2u);
        const double ringArea = doc->model->objects[0]->faces[0]->GetArea();
        ASSERT_NE(disc->GetArea(), ringArea);
        const uint32_t onDisc = disc->GetArea() < ringArea ? 1 : 0;
        EXPECT_EQ(onDisc, pieces == 2 ? 1u : 0u);
        for (size_t i = 0; i < 30; ++i) {
            const uint32_t expected = i == 0 ? 1 : i <= 9 ? (i % 2 == 1 ? 0 : 1) : onDisc;
            EXPECT_EQ(disc->corners[i]->flap.hasFlap, expected) << i;
            EXPECT_EQ(disc->corners[i]->twin->flap.hasFlap, 1 - expected) << i;
        }
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));
    }
}

// A flat fan of n triangles closing round one vertex, a tip cut off beyond
// each rim side: the fan joins into one part, its last spoke a slit whose
// two sides lie on each other. The outline walk
// turns round the fan's centre through n - 1 folds to get from one side of
// the slit to the other; it gives up after k + 6 such hops, k being the
// number of corners listed at the vertex. With the centre's list emptied
// (k = 0), 6 hops (n = 7) still go through, and the flaps are those of the
// intact model; 7 hops (n = 8) do not, and the walk stops at the centre.
TEST(Unfolder, WalkRoundAVertexGivesUpAfterItsCornersAndSixHops) {
    fakes::PlatformGuard guard;
    auto flapsOf = [](int n, bool emptied) {
        std::vector<std::array<double, 3>> v = {{0, 0, 0}};
        for (int k = 0; k < n; ++k)
            v.push_back({10 * std::cos(2 * kPi * k / n), 0, 10 * std::sin(2 * kPi * k / n)});
        for (int k = 0; k < n; ++k) {
            const double t = 2 * kPi * (k + 0.5) / n;
            v.push_back({15 * std::cos(t), 0, 15 * std::sin(t)});
        }
        // The tips first, so that the fan's part comes last and its walk has
        // the last word on the rim.
        std::vector<std::vector<int>> faces;
        for (int k = 0; k < n; ++k) faces.push_back({1 + k, 1 + (k + 1) % n, 1 + n + k});
        for (int k = 0; k < n; ++k) faces.push_back({0, 1 + (k + 1) % n, 1 + k});
        auto doc = builders::MakeFromFaces(v, faces);
        builders::PrepareForUnfold(*doc);
        for (int k = 0; k < n; ++k)
            for (auto& c : doc->model->objects[0]->faces[k]->corners)
                if (c->twin) c->edge->designation = 1;
        CUnfolder u;
        std::vector<ModelEdge*> edges = u.PrepareUnfold(doc->model.get());
        u.JoinAlongEdges(edges);
        EXPECT_EQ(u.figure->parts.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(CountFolds(*doc->model), static_cast<size_t>(n - 1));
        ModelVertex* centre = doc->model->objects[0]->faces[n]->corners[0]->vertex;
        if (emptied) centre->corners.clear();
        u.PlaceFlaps(5.0);
        std::vector<uint32_t> flaps;
        for (auto& f : doc->model->objects[0]->faces)
            for (auto& c : f->corners) flaps.push_back(c->flap.hasFlap);
        return flaps;
    };
    EXPECT_EQ(flapsOf(7, true), flapsOf(7, false));
    EXPECT_NE(flapsOf(8, true), flapsOf(8, false));
}

// Flaps left in the corners by an earlier development (of the same model, or
// set by hand) do not carry over: the new development's flaps are those of a
// fresh model, one on every cut edge.
TEST(Unfolder, FlapsOfAnEarlierDevelopmentDoNotCarryOver) {
    fakes::PlatformGuard guard;
    auto fresh = CutCapPrism();
    ASSERT_TRUE(UnfoldPrepared(*fresh));
    EXPECT_TRUE(UnfoldingHolds(*fresh->model, *fresh->development));

    auto stale = CutCapPrism();
    for (auto& f : stale->model->objects[0]->faces)
        for (auto& c : f->corners) c->flap.hasFlap = 1;
    ASSERT_TRUE(UnfoldPrepared(*stale));
    EXPECT_TRUE(UnfoldingHolds(*stale->model, *stale->development));
    EXPECT_EQ(Take(*fresh).flaps, Take(*stale).flaps);
}

TEST(Unfolder, FlapWidthAndScaleFollowTheAutoScaleSetting) {
    fakes::PlatformGuard guard;
    {
        SCOPED_TRACE("auto scale on");
        auto doc = builders::MakeCube(10.0);
        ASSERT_TRUE(UnfoldDoc(*doc));
        const DevFigure& fig = *doc->development;
        // 5 % of the model size at scale 1, then scaled with the figure; the
        // document's width is taken to one decimal.
        const double scaled = 0.5 * fig.scale;
        EXPECT_NE(fig.scale, 1.0);
        EXPECT_DOUBLE_EQ(doc->settings.defaultFlapWidth, std::trunc(scaled * 10 + 0.5) * 0.1);
        for (ModelFace* f : fig.parts[0]->faces)
            for (auto& c : f->corners) EXPECT_NEAR(c->flap.width, scaled, 1e-12);
    }
    {
        SCOPED_TRACE("auto scale off");
        options().bTenkaizuScaleAuto = 0;
        auto doc = builders::MakeCube(10.0);
        doc->developmentScale = 2.0;
        ASSERT_TRUE(UnfoldDoc(*doc));
        const DevFigure& fig = *doc->development;
        EXPECT_EQ(fig.scale, 2.0);
        EXPECT_EQ(doc->settings.defaultFlapWidth, 5.0);
        for (ModelFace* f : fig.parts[0]->faces)
            for (auto& c : f->corners) EXPECT_EQ(c->flap.width, 5.0);
        // Every side of the net is twice its length in the model.
        EXPECT_TRUE(UnfoldingHolds(*doc->model, fig));
    }
}

// A flat sheet unfolds onto itself: every cut between two of its faces lies
// on itself and is closed up after layout, unless closing is switched off.
TEST(Unfolder, CloseCornersAreJoinedAfterLayout) {
    fakes::PlatformGuard guard;
    struct Case {
        const char* name;
        unsigned char merge;
        double eps;
        bool closed;
    };
    const Case cases[] = {{"merge on, 0.01", 1, 0.01, true},
                          {"merge off: 0.0001 still", 0, 0.0, true},
                          {"merge on, distance 0", 1, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options().bMergeNearEdgeOnTenkaizu = c.merge;
        options().dMergeNearEdgeOnTenkaizuEPSMM = c.eps;
        auto doc = builders::MakeOpenGrid(4, 4);
        ASSERT_TRUE(UnfoldDoc(*doc));
        ASSERT_EQ(doc->development->parts.size(), 1u);
        // 32 triangles joined along 31 of their 40 shared edges.
        EXPECT_EQ(CountCuts(*doc->model), c.closed ? 0u : 9u);
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

// ------------------------------------------------------------ other inputs

TEST(Unfolder, HiddenObjectIsLeftOut) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeCube();
    auto other = builders::MakeTetrahedron();
    std::unique_ptr<ModelObject> moved = std::move(other->model->objects[0]);
    other->model->objects.clear();
    moved->model = doc->model.get();
    doc->model->objects.push_back(std::move(moved));
    builders::PrepareForUnfold(*doc);
    ModelObject* hidden = doc->model->objects[1].get();
    hidden->visible = 0;
    ASSERT_TRUE(UnfoldPrepared(*doc));
    for (auto& p : doc->development->parts) EXPECT_EQ(p->object, doc->model->objects[0].get());
    for (auto& f : hidden->faces) EXPECT_EQ(f->part, nullptr);
    EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));
    EXPECT_TRUE(InvariantsHold(*doc));
}

// Two cubes mirrored across x = 0 in one object, each edge the partner of its
// mirror image: joining an edge joins its partner at once, whatever the
// partner's own weight, unless the partner is designated cut.
TEST(Unfolder, MirrorPartnerIsJoinedWithItsEdge) {
    fakes::PlatformGuard guard;
    auto makePair = [](bool partners) {
        std::vector<std::array<double, 3>> v;
        for (int side : {1, -1})
            for (int i = 0; i < 8; ++i)
                v.push_back({side * (i & 1 ? 11.0 : 1.0), i & 2 ? 10.0 : 0.0, i & 4 ? 10.0 : 0.0});
        // Outward quads of the right cube; the left one's run the other way.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        std::vector<std::vector<int>> faces;
        for (const auto& q : quads) faces.push_back({q[0], q[1], q[2], q[3]});
        for (const auto& q : quads) faces.push_back({8 + q[3], 8 + q[2], 8 + q[1], 8 + q[0]});
        auto doc = builders::MakeFromFaces(v, faces);
        builders::PrepareForUnfold(*doc);
        if (partners) {
            auto mid = [](const ModelEdge* e) {
                return std::array<double, 3>{(e->v1->pos[0] + e->v2->pos[0]) / 2,
                                             (e->v1->pos[1] + e->v2->pos[1]) / 2,
                                             (e->v1->pos[2] + e->v2->pos[2]) / 2};
            };
            for (ModelEdge* e : AllEdges(*doc->model)) {
                for (ModelEdge* f : AllEdges(*doc->model)) {
                    const auto m = mid(e), n = mid(f);
                    if (std::fabs(m[0] + n[0]) < 1e-9 && m[0] != 0 &&
                        std::fabs(m[1] - n[1]) < 1e-9 && std::fabs(m[2] - n[2]) < 1e-9)
                        e->partner = f;
                }
            }
        }
        return doc;
    };
    auto rightCube = [](const Model3D& m, bool right) {
        std::set<ModelEdge*> out;
        for (ModelEdge* e : AllEdges(m))
            if ((e->v1->pos[0] > 0) == right) out.insert(e);
        return out;
    };
    // The cross tree on the right cube, by designation.
    auto designateCross = [&](PMdoc& doc) {
        std::set<ModelEdge*> tree;
        for (ModelEdge* e : rightCube(*doc.model, true)) {
            const bool top = e->v1->pos[1] == 10 && e->v2->pos[1] == 10;
            const bool bottomFront = e->v1->pos[1] == 0 && e->v2->pos[1] == 0 &&
                                     e->v1->pos[0] == 11 && e->v2->pos[0] == 11;
            if (top || bottomFront) {
                e->designation = 2;
                tree.insert(e);
            }
        }
        return tree;
    };

    // The left cube's folds are the partners of the right cube's: each join
    // on the right is followed at once by its partner's.
    auto partnersOfRightFolds = [&](PMdoc& doc) {
        std::set<ModelEdge*> out;
        for (ModelEdge* e : rightCube(*doc.model, true))
            if (IsFold(e) && e->partner) out.insert(e->partner);
        return out;
    };
    auto leftFolds = [&](PMdoc& doc) {
        std::set<ModelEdge*> out;
        for (ModelEdge* e : rightCube(*doc.model, false))
            if (IsFold(e)) out.insert(e);
        return out;
    };
    auto paired = makePair(true);
    designateCross(*paired);
    ASSERT_TRUE(UnfoldPrepared(*paired));
    const std::set<ModelEdge*> left = leftFolds(*paired);
    EXPECT_EQ(left.size(), 5u);
    EXPECT_EQ(left, partnersOfRightFolds(*paired));
    EXPECT_EQ(paired->development->parts.size(), 2u);
    EXPECT_TRUE(UnfoldingHolds(*paired->model, *paired->development));
    EXPECT_TRUE(InvariantsHold(*paired));

    // Without partners the left cube unfolds its own way, so the partners
    // made the difference.
    auto plain = makePair(false);
    designateCross(*plain);
    ASSERT_TRUE(UnfoldPrepared(*plain));
    EXPECT_EQ(leftFolds(*plain).size(), 5u);
    EXPECT_NE(EdgeNumbers(*plain->model, leftFolds(*plain)), EdgeNumbers(*paired->model, left));

    // A partner designated cut stays cut.
    auto refused = makePair(true);
    designateCross(*refused);
    // The partner of an edge that the right cube folds.
    const size_t number = *EdgeNumbers(*paired->model, partnersOfRightFolds(*paired)).begin();
    ModelEdge* blocked = AllEdges(*refused->model)[number];
    blocked->designation = 1;
    ASSERT_TRUE(UnfoldPrepared(*refused));
    EXPECT_FALSE(IsFold(blocked));
    EXPECT_TRUE(UnfoldingHolds(*refused->model, *refused->development));
}

// ------------------------------------------------------------------ Cancel

namespace {

// What a cancel leaves: message 139 alone, and no face or corner pointing at
// a discarded part.
void ExpectCancelledCleanly(const PMdoc& doc, const fakes::PlatformGuard& guard) {
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0], platform::LoadStr(139));
    for (auto& obj : doc.model->objects)
        for (auto& f : obj->faces) {
            EXPECT_EQ(f->part, nullptr);
            for (auto& c : f->corners) {
                EXPECT_EQ(c->joinedTwin, nullptr);
                EXPECT_EQ(c->outline, nullptr);
            }
        }
    EXPECT_TRUE(InvariantsHold(doc));
}

}  // namespace

TEST(Unfolder, CancelGivesMessageNoDevelopmentAndACleanDocument) {
    for (int pump : {1, 6, 12}) {
        SCOPED_TRACE("cancel at pump " + std::to_string(pump));
        fakes::PlatformGuard guard;
        fakes::ProgressGuard progress;
        progress.factory.CancelAtPump(pump);
        auto doc = builders::MakeCube();
        ASSERT_EQ(AllEdges(*doc->model).size(), 12u);
        EXPECT_FALSE(UnfoldDoc(*doc));
        EXPECT_EQ(doc->development, nullptr);
        ExpectCancelledCleanly(*doc, guard);
        // The window is gone and the main window usable again.
        ASSERT_EQ(progress.factory.windows.size(), 1u);
        EXPECT_TRUE(progress.factory.last().destroyed);
        EXPECT_TRUE(progress.factory.mainWindowEnabled);
        // A later unfolding of the same model works.
        progress.factory.script.clear();
        ASSERT_TRUE(UnfoldDoc(*doc));
        EXPECT_EQ(doc->development->parts.size(), 1u);
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST(Unfolder, ProgressCountsTheEdges) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    auto doc = builders::MakeCube();
    ASSERT_TRUE(UnfoldDoc(*doc));
    ASSERT_EQ(progress.factory.windows.size(), 1u);
    const fakes::ProgressRecord& w = progress.factory.last();
    EXPECT_EQ(w.title, platform::LoadStr(143));
    EXPECT_FALSE(w.cancelDisabled);
    EXPECT_EQ(w.lower, 0);
    EXPECT_EQ(w.upper, 12);
    ASSERT_EQ(w.messages.size(), 13u);
    EXPECT_EQ(w.messages[0], platform::LoadStr(144));
    EXPECT_EQ(w.messages[1], platform::LoadStr(144) + "  1/12");
    EXPECT_EQ(w.messages[12], platform::LoadStr(144) + "  12/12");
    EXPECT_TRUE(w.destroyed);
    EXPECT_TRUE(progress.factory.mainWindowEnabled);
    EXPECT_TRUE(guard.messages.shown.empty());
}

// The window is up with its message before the first face is laid, and it
// is pumped all through: before the joins move the bar and after the bar has
// reached its end.
TEST(Unfolder, ProgressIsPumpedFromTheStartAndInEveryStep) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    auto doc = builders::MakeCube();
    int beforeBar = 0, atEnd = 0;
    progress.factory.onPeek = [&](fakes::ProgressRecord& w) {
        if (w.peeks == 1) {
            EXPECT_TRUE(w.visible);
            ASSERT_FALSE(w.messages.empty());
            EXPECT_EQ(w.messages.back(), platform::LoadStr(144));
            for (auto& obj : doc->model->objects)
                for (auto& f : obj->faces) EXPECT_EQ(f->part, nullptr);
        }
        if (w.positions.empty()) ++beforeBar;
        else if (w.positions.back() == w.upper) ++atEnd;
    };
    ASSERT_TRUE(UnfoldDoc(*doc));
    ASSERT_EQ(progress.factory.windows.size(), 1u);
    // One pump at least per face laid, and per part in each step after the
    // joins (orientation, outline records, origins, flaps, layout, closing
    // of close corners): the joins' own last pump is one of them.
    EXPECT_GE(beforeBar, 6);
    EXPECT_GE(atEnd, 6);
}

// Cancel is heard in every step, not only while the joins count: the result
// is the cancel's (message 139, no development, a clean model).
TEST(Unfolder, CancelIsHeardInEveryStep) {
    auto doc = builders::MakeCube();
    const struct {
        const char* step;
        std::function<bool(const fakes::ProgressRecord&)> now;
    } cases[] = {
        {"before any work", [](const fakes::ProgressRecord& w) { return w.peeks == 1; }},
        {"laying the faces",
         [&doc](const fakes::ProgressRecord& w) {
             return w.positions.empty() && doc->model->objects[0]->faces[2]->part;
         }},
        {"after the joins, with outline records",
         [&doc](const fakes::ProgressRecord&) {
             return doc->model->objects[0]->faces[0]->corners[0]->outline != nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        fakes::PlatformGuard guard;
        fakes::ProgressGuard progress;
        doc = builders::MakeCube();
        bool cancelled = false;
        progress.factory.onPeek = [&](fakes::ProgressRecord& w) {
            if (!cancelled && c.now(w)) {
                cancelled = true;
                w.pending.push_back(platform::PendingInput::CancelButtonRelease);
            }
        };
        EXPECT_FALSE(UnfoldDoc(*doc));
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(doc->development, nullptr);
        ExpectCancelledCleanly(*doc, guard);
        EXPECT_TRUE(progress.factory.mainWindowEnabled);
    }
}

// ------------------------------------------------------------ determinism

TEST(Unfolder, UnfoldingAgainGivesTheSameDevelopment) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeNoisySphere(4, 0.3, 7);
    ASSERT_TRUE(UnfoldDoc(*doc));
    const Snapshot first = Take(*doc);
    // No clearing in between: the unfolder clears the old links itself.
    ASSERT_TRUE(UnfoldDoc(*doc));
    const Snapshot second = Take(*doc);
    EXPECT_EQ(first.parts, second.parts);
    EXPECT_EQ(first.joins, second.joins);
    EXPECT_EQ(first.flaps, second.flaps);
    EXPECT_EQ(first.positions, second.positions);
    EXPECT_EQ(first.bounds, second.bounds);
    EXPECT_TRUE(InvariantsHold(*doc));
    // And a second model built the same way gives the same development.
    auto twin = builders::MakeNoisySphere(4, 0.3, 7);
    ASSERT_TRUE(UnfoldDoc(*twin));
    const Snapshot third = Take(*twin);
    EXPECT_EQ(first.parts, third.parts);
    EXPECT_EQ(first.joins, third.joins);
    EXPECT_EQ(first.positions, third.positions);
}

// ------------------------------------------------------ generated models

// Every generated model unfolds into a sound development: with the default
// closing of close corners (whose moves the length check allows for), and
// with closing off, when every side must keep its length within 1e-9.
TEST(Unfolder, DevelopmentsOfGeneratedModelsPassTheIndependentCheck) {
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> (*make)();
    };
    const Case cases[] = {
        {"cube", [] { return builders::MakeCube(); }},
        {"tetrahedron", [] { return builders::MakeTetrahedron(); }},
        {"uv sphere 12x6", [] { return builders::MakeUvSphere(12, 6); }},
        {"uv sphere 32x16", [] { return builders::MakeUvSphere(32, 16); }},
        {"cube sphere 5", [] { return builders::MakeCubeSphere(5); }},
        {"noisy sphere 5", [] { return builders::MakeNoisySphere(5, 0.3, 11); }},
        {"torus 16x8", [] { return builders::MakeTorus(16, 8); }},
        {"open grid, wavy", [] { return builders::MakeOpenGrid(8, 8, 1.0, 1.0); }},
        {"open grid, flat", [] { return builders::MakeOpenGrid(6, 6); }},
    };
    for (const Case& c : cases) {
        for (bool closing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (closing ? ", closing" : ", no closing"));
            fakes::PlatformGuard guard;
            if (!closing) options().dMergeNearEdgeOnTenkaizuEPSMM = 0;
            auto doc = c.make();
            ASSERT_TRUE(UnfoldDoc(*doc));
            UnfoldCheckOptions opt;
            opt.lengthSlack = closing ? CloseCornerJoinDistance() : 0;
            EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, opt));
            EXPECT_TRUE(InvariantsHold(*doc));
        }
    }
}

// A prism over n corners, 20 high, y up, each cap one face of n corners:
// corner k at angle 2 pi k / n and radius radius(k).
template <class Radius>
std::unique_ptr<PMdoc> MakePrism(int n, Radius radius) {
    std::vector<std::array<double, 3>> vertices;
    for (double y : {0.0, 20.0})
        for (int k = 0; k < n; ++k) {
            const double a = 2 * kPi * k / n, r = radius(k);
            vertices.push_back({r * std::cos(a), y, r * std::sin(a)});
        }
    std::vector<std::vector<int>> faces(2);
    for (int k = n; k-- > 0;) faces[0].push_back(n + k);
    for (int k = 0; k < n; ++k) faces[1].push_back(k);
    for (int k = 0; k < n; ++k) faces.push_back({k, n + k, n + (k + 1) % n, (k + 1) % n});
    return builders::MakeFromFaces(vertices, faces);
}

// Caps of many corners: the sides join into a strip, and a cap joins it only
// along an edge where it crosses no side of the strip. A concave cap (a star)
// stays apart along every edge; a convex one joins. Every cut edge has one
// flap (the checker).
TEST(Unfolder, PrismsOverCapsOfManyCorners) {
    constexpr int n = 2000;
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> doc;
        std::multiset<size_t> faces;  // of each part
    };
    uint64_t seed = 12345;
    auto random = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) * 0x1.0p-53;
    };
    std::vector<double> star(n);
    for (double& r : star) r = 100 * (1 + 0.3 * random());
    Case cases[] = {
        {"star", MakePrism(n, [&](int k) { return star[k]; }), {1, 1, n}},
        {"regular polygon", MakePrism(n, [](int) { return 100.0; }), {n + 2}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::PlatformGuard guard;
        ASSERT_TRUE(UnfoldDoc(*c.doc));
        std::multiset<size_t> sizes;
        for (const auto& part : c.doc->development->parts) sizes.insert(part->faces.size());
        EXPECT_EQ(sizes, c.faces);
        EXPECT_TRUE(InvariantsHold(*c.doc));
    }
}

}  // namespace
