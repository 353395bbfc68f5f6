// Arranging the development: alignment on the selection's box, quarter turns
// of parts, and closing up cut edges whose sides meet inside one part.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Options.h"
#include "core/figure/Selection.h"
#include "support/CheckInvariants.h"
#include "support/CubeDevelopment.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

using testdev::AddCube;
using testdev::AddPart;
using testdev::Install;
using testdev::PlaceBottom;
using testdev::PlaceFront;
using testdev::SharedCorner;

// --------------------------------------------------------------- alignment

// Three texts selected in the order A, B, C:
//   A (10, 20) 30 x 10    B (50, 5) 10 x 40    C (25, 70) 20 x 20
// Their common box runs from x 10 to 60 and from y 5 to 90.
class Align : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    PMdoc doc;

    void SetUp() override {
        AddCube(doc);
        auto fig = std::make_unique<DevFigure>(&doc);
        const DevRect rects[3] = {{10, 20, 30, 10}, {50, 5, 10, 40}, {25, 70, 20, 20}};
        for (const DevRect& r : rects) {
            fig->texts.push_back(std::make_unique<TKstring>());
            fig->texts.back()->bounds = r;
        }
        doc.SetDevelopment(std::move(fig));
        for (auto& t : doc.development->texts) AddToSelection(doc.selection, t.get(), false);
        doc.PushUndoDevelopment(0);
    }
    const DevRect& Rect(size_t i) const { return doc.development->texts[i]->bounds; }
};

struct AlignCase {
    int op;
    std::array<double, 3> x, y;  // of A, B and C afterwards
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << "op " << c.op;
}

class AlignOps : public Align, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignOps, MovesEverySelectedElementOntoTheBox) {
    AlignSelectedElements(doc, GetParam().op);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(Rect(i).x, GetParam().x[i]) << "element " << i;
        EXPECT_DOUBLE_EQ(Rect(i).y, GetParam().y[i]) << "element " << i;
    }
    EXPECT_EQ(doc.undoDevelopment.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Ops, AlignOps,
    ::testing::Values(AlignCase{kAlignLeft, {10, 10, 10}, {20, 5, 70}},
                      AlignCase{kAlignRight, {30, 50, 40}, {20, 5, 70}},
                      AlignCase{kAlignTop, {10, 50, 25}, {5, 5, 5}},
                      AlignCase{kAlignBottom, {10, 50, 25}, {80, 50, 70}},
                      // Centres on x = 35 and on y = 47.5.
                      AlignCase{kAlignCentreHorizontal, {20, 30, 25}, {20, 5, 70}},
                      AlignCase{kAlignCentreVertical, {10, 50, 25}, {42.5, 27.5, 37.5}},
                      AlignCase{6, {10, 50, 25}, {20, 5, 70}},
                      AlignCase{-1, {10, 50, 25}, {20, 5, 70}}),
    [](const auto& info) {
        return info.param.op < 0 ? std::string("Negative") : "Op" + std::to_string(info.param.op);
    });

TEST_F(Align, ASingleSelectedElementStays) {
    SelectOnly(doc.selection, doc.development->texts[1].get(), false);
    for (int op = 0; op < 6; ++op) {
        AlignSelectedElements(doc, op);
        EXPECT_EQ(Rect(1).x, 50) << "op " << op;
        EXPECT_EQ(Rect(1).y, 5) << "op " << op;
    }
}

TEST_F(Align, AnEmptySelectionOnlyPushes) {
    ClearSelection(doc.selection, false);
    AlignSelectedElements(doc, kAlignLeft);
    EXPECT_EQ(Rect(1).x, 50);
    EXPECT_EQ(doc.undoDevelopment.size(), 2u);
}

TEST_F(Align, AGroupMovesWithItsChildren) {
    // A and B grouped; the group and C selected.
    SelectOnly(doc.selection, doc.development->texts[0].get(), false);
    AddToSelection(doc.selection, doc.development->texts[1].get(), false);
    doc.GroupSelection();
    AddToSelection(doc.selection, doc.development->texts[2].get(), false);
    AlignSelectedElements(doc, kAlignBottom);  // the box ends at y 90
    EXPECT_EQ(Rect(0).y, 20 + 45);
    EXPECT_EQ(Rect(1).y, 5 + 45);
    EXPECT_EQ(Rect(2).y, 70);
    EXPECT_TRUE(InvariantsHold(doc));
}

// The work file stores the development's extent and the history keeps it with
// each entry: moving elements brings it up to date before the push.
TEST_F(Align, TheExtentFollowsTheMovedElements) {
    doc.development->UpdateExtent(false);
    AlignSelectedElements(doc, kAlignLeft);  // the elements now end at x 40
    const DevRect& e = doc.development->extent;
    EXPECT_DOUBLE_EQ(e.x, 10);
    EXPECT_DOUBLE_EQ(e.w, 30);
    const DevRect& kept = doc.undoDevelopment.back()->development->extent;
    EXPECT_DOUBLE_EQ(kept.w, 30);
}

// ------------------------------------------------------------ quarter turns

// Faces 0 and 2 of a cube joined in one part, laid out as a 10 x 20 rectangle
// with flaps on face 2's cut sides, at (40, 30); face 4 alone in a second part.
class QuarterTurn : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    PMdoc doc;
    ModelObject* cube = nullptr;

    void SetUp() override {
        cube = AddCube(doc);
        auto fig = std::make_unique<DevFigure>(&doc);
        AddPart(*fig, {Face(0)}, 40, 30, PlaceBottom);
        for (auto& c : Face(2)->corners) PlaceFront(*c->vertex, c->pos2d[0], c->pos2d[1]);
        fig->parts[0]->faces.push_back(Face(2));
        Face(2)->part = fig->parts[0].get();
        testdev::JoinInPart(SharedCorner(Face(0), Face(2)));
        for (auto& c : Face(2)->corners) c->flap.hasFlap = c->joinedTwin ? 0 : 1;
        AddPart(*fig, {Face(4)}, 0, 0);
        Install(doc, std::move(fig));
        ASSERT_TRUE(InvariantsHold(doc));
        SelectOnly(doc.selection, Part(0), false);
    }

    ModelFace* Face(int i) const { return cube->faces[static_cast<size_t>(i)].get(); }
    TKpart* Part(size_t i) const { return doc.development->parts[i].get(); }

    // The corners of the part in absolute development coordinates.
    std::vector<double> Corners(const TKpart* p) const {
        std::vector<double> out;
        for (const ModelFace* f : p->faces)
            for (auto& c : f->corners) {
                out.push_back(p->bounds.x + c->pos2d[0]);
                out.push_back(p->bounds.y + c->pos2d[1]);
            }
        return out;
    }
    static double CentreX(const TKpart* p) { return p->bounds.x + p->bounds.w / 2; }
    static double CentreY(const TKpart* p) { return p->bounds.y + p->bounds.h / 2; }
};

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << "value " << i;
}

TEST_F(QuarterTurn, OneTurnSwapsTheSidesAboutTheCentre) {
    const double cx = CentreX(Part(0)), cy = CentreY(Part(0));
    const double w = Part(0)->bounds.w, h = Part(0)->bounds.h;
    ASSERT_NE(w, h);
    // A corner at offset (dx, dy) from the centre ends at (dy, -dx).
    const double x0 = Corners(Part(0))[0] - cx, y0 = Corners(Part(0))[1] - cy;
    const auto other = Corners(Part(1));

    RotateSelectedPartsQuarterTurn(doc, 0);
    EXPECT_NEAR(Part(0)->bounds.w, h, 1e-9);
    EXPECT_NEAR(Part(0)->bounds.h, w, 1e-9);
    EXPECT_NEAR(CentreX(Part(0)), cx, 1e-9);
    EXPECT_NEAR(CentreY(Part(0)), cy, 1e-9);
    EXPECT_NEAR(Corners(Part(0))[0] - cx, y0, 1e-9);
    EXPECT_NEAR(Corners(Part(0))[1] - cy, -x0, 1e-9);
    EXPECT_EQ(Corners(Part(1)), other);  // not selected
    EXPECT_EQ(doc.undoDevelopment.size(), 1u);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(QuarterTurn, TurnsThatAddUpToNothingRestoreEveryCorner) {
    const auto start = Corners(Part(0));
    const double cx = CentreX(Part(0)), cy = CentreY(Part(0));
    for (const std::vector<int>& turns :
         {std::vector<int>{0, 0, 1, 1}, std::vector<int>{0, 0, 0, 0}, std::vector<int>{1, 1, 1, 1},
          std::vector<int>{1, 0}}) {
        for (int dir : turns) {
            RotateSelectedPartsQuarterTurn(doc, dir);
            EXPECT_NEAR(CentreX(Part(0)), cx, 1e-9);
            EXPECT_NEAR(CentreY(Part(0)), cy, 1e-9);
        }
        ExpectNear(Corners(Part(0)), start);
    }
}

TEST_F(QuarterTurn, AGroupedPartKeepsItsGroupsBoxCurrent) {
    AddToSelection(doc.selection, Part(1), false);
    doc.GroupSelection();
    TKgroup* g = doc.development->groups[0].get();
    ClearSelection(doc.selection, false);
    AddToSelection(doc.selection, Part(0), false);  // as the parts list can
    RotateSelectedPartsQuarterTurn(doc, 1);

    const DevRect box = g->bounds;
    g->RecalcBounds();
    EXPECT_DOUBLE_EQ(box.x, g->bounds.x);
    EXPECT_DOUBLE_EQ(box.y, g->bounds.y);
    EXPECT_DOUBLE_EQ(box.w, g->bounds.w);
    EXPECT_DOUBLE_EQ(box.h, g->bounds.h);
}

// The work file stores the development's extent and the history keeps it with
// each entry: a turn brings it up to date before the push.
TEST_F(QuarterTurn, TheExtentFollowsTheTurnedPart) {
    doc.development->UpdateExtent(true);
    RotateSelectedPartsQuarterTurn(doc, 1);  // the oblong part, far side of the extent
    const DevRect turned = doc.development->extent;
    const DevRect kept = doc.undoDevelopment.back()->development->extent;
    doc.development->UpdateExtent(true);
    const DevRect& e = doc.development->extent;
    for (const DevRect& r : {turned, kept}) {
        EXPECT_DOUBLE_EQ(r.x, e.x);
        EXPECT_DOUBLE_EQ(r.y, e.y);
        EXPECT_DOUBLE_EQ(r.w, e.w);
        EXPECT_DOUBLE_EQ(r.h, e.h);
    }
}

// ------------------------------------------------------------ close corners

// Faces 0 and 2 of a cube in one part, their shared side cut, face 2 laid
// against face 0 and then shifted down by `gap`, so that both ends of the cut
// lie `gap` apart; face 4 in a second part.
class CloseCorners : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    PMdoc doc;
    ModelObject* cube = nullptr;
    ModelHalfEdge* c = nullptr;  // face 0's corner on the shared side
    ModelHalfEdge* t = nullptr;  // its twin in face 2

    void Build(double gap) {
        cube = AddCube(doc);
        auto fig = std::make_unique<DevFigure>(&doc);
        TKpart* p = AddPart(*fig, {Face(0)}, 0, 0, PlaceBottom);
        for (auto& k : Face(2)->corners) {
            PlaceFront(*k->vertex, k->pos2d[0], k->pos2d[1]);
            k->pos2d[1] -= gap;
        }
        p->faces.push_back(Face(2));
        Face(2)->part = p;
        AddPart(*fig, {Face(4)}, 40, 0);
        // Positions stay as laid (no bounds pass that would move them).
        fig->owner = &doc;
        fig->CreateOutlineRecords();
        doc.SetDevelopment(std::move(fig));
        c = SharedCorner(Face(0), Face(2));
        t = c->twin;
    }

    ModelFace* Face(int i) const { return cube->faces[static_cast<size_t>(i)].get(); }
    TKpart* Part(size_t i) const { return doc.development->parts[i].get(); }
};

struct CloseCase {
    const char* name;
    double gap;
    double distance;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseCornersCases : public CloseCorners, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseCornersCases, ClosesOnlySidesCloserThanTheDistance) {
    Build(GetParam().gap);
    ASSERT_TRUE(InvariantsHold(doc));
    ASSERT_EQ(Part(0)->outline.size(), 8u);
    const double cx = c->pos2d[0], cy = c->pos2d[1];
    const double nx = t->next->pos2d[0], ny = t->next->pos2d[1];

    JoinCloseCornersAllParts(*doc.development, GetParam().distance);
    EXPECT_TRUE(InvariantsHold(doc));
    if (!GetParam().closes) {
        EXPECT_EQ(c->joinedTwin, nullptr);
        EXPECT_EQ(Part(0)->outline.size(), 8u);
        EXPECT_EQ(c->pos2d[0], cx);
        EXPECT_EQ(c->pos2d[1], cy);
        return;
    }
    EXPECT_EQ(c->joinedTwin, t);
    EXPECT_EQ(t->joinedTwin, c);
    ASSERT_EQ(Part(0)->outline.size(), 7u);  // t's record is gone
    EXPECT_EQ(t->outline, c->outline);
    EXPECT_EQ(c->outline->a, c);
    EXPECT_EQ(c->outline->b, t);
    // Both ends met at their midpoints.
    EXPECT_DOUBLE_EQ(c->pos2d[0], (cx + nx) / 2);
    EXPECT_DOUBLE_EQ(c->pos2d[1], (cy + ny) / 2);
    EXPECT_EQ(t->next->pos2d[0], c->pos2d[0]);
    EXPECT_EQ(t->next->pos2d[1], c->pos2d[1]);
    EXPECT_EQ(t->pos2d[0], c->next->pos2d[0]);
    EXPECT_EQ(t->pos2d[1], c->next->pos2d[1]);
    // The rest of the part is not touched.
    EXPECT_EQ(Part(1)->outline.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, CloseCornersCases,
    ::testing::Values(CloseCase{"HalfOfDefault", 0.005, 0.01, true},
                      CloseCase{"HalfOfDefaultExact", 0.005, 0.0001, false},
                      CloseCase{"Coincident", 0.0, 0.0001, true},
                      // Exactly the distance apart (both values exact in binary).
                      CloseCase{"ExactlyTheDistance", 0.5, 0.5, false},
                      CloseCase{"JustInside", 0.5, 0.5000001, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseCorners, TheSettingChoosesTheDistance) {
    Build(0.005);
    EXPECT_EQ(CloseCornerJoinDistance(), 0.01);
    options().bMergeNearEdgeOnTenkaizu = 0;
    EXPECT_EQ(CloseCornerJoinDistance(), 0.0001);
    JoinCloseCornersAllParts(*doc.development, CloseCornerJoinDistance());
    EXPECT_EQ(c->joinedTwin, nullptr);
    options().bMergeNearEdgeOnTenkaizu = 1;
    JoinCloseCornersAllParts(*doc.development, CloseCornerJoinDistance());
    EXPECT_EQ(c->joinedTwin, t);
}

TEST_F(CloseCorners, SidesInTwoPartsNeverClose) {
    Build(0.0);
    // Face 2 moves into a part of its own, its sides still on face 0's.
    TKpart* p0 = Part(0);
    auto fig = doc.development.get();
    fig->parts.push_back(std::make_unique<TKpart>(fig, cube));
    TKpart* p2 = fig->parts.back().get();
    p0->faces.pop_back();
    p2->faces.push_back(Face(2));
    Face(2)->part = p2;
    for (auto it = p0->outline.begin(); it != p0->outline.end();) {
        if ((*it)->a->face == Face(2)) {
            p2->outline.push_back(std::move(*it));
            it = p0->outline.erase(it);
        } else {
            ++it;
        }
    }
    ASSERT_TRUE(InvariantsHold(doc));
    JoinCloseCornersAllParts(*fig, 1.0);
    EXPECT_EQ(c->joinedTwin, nullptr);
    EXPECT_EQ(t->joinedTwin, nullptr);
    EXPECT_TRUE(InvariantsHold(doc));
}

TEST_F(CloseCorners, CornersWithoutRecordsAreJoinedAndShareOneLater) {
    Build(0.0);
    for (auto& p : doc.development->parts) {
        for (ModelFace* f : p->faces)
            for (auto& k : f->corners) k->outline = nullptr;
        p->outline.clear();
    }
    JoinCloseCorners(*Part(0), 0.01);
    EXPECT_EQ(c->joinedTwin, t);
    doc.development->CreateOutlineRecords();
    EXPECT_EQ(Part(0)->outline.size(), 7u);
    EXPECT_EQ(c->outline, t->outline);
    EXPECT_TRUE(InvariantsHold(doc));
}

// Parts laid by hand from a flat model: every face in one part, each corner
// at its vertex's (x, -y) plus a nudge, no joins. Every pair of faces on a
// common edge is a cut whose ends lie as close as the nudges make them.
struct HandPart {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::vector<int>> faces;
    struct Nudge {
        size_t face;
        int vertex;
        double dx, dy;
    };
    std::vector<Nudge> nudges;
    // Faces moved as a whole, by face number.
    std::vector<std::array<double, 2>> shifts;
    // Faces turned about the origin (radians, before the shift), by face
    // number.
    std::vector<double> turns;
};

// O in the middle, A on +x, B and C up and down to the left: faces OAB and
// OCA on the cut OA, A of OCA nudged 0.008 out along OA and 0.001 down, so
// closing the cut moves A of OAB by half that and its side AB turns out by
// up to 0.0016. A third face runs along AB, `gap` outside it.
HandPart SideNextToASlit(double gap) {
    const double h = 8.660254037844386;
    HandPart p;
    p.vertices = {{0, 0, 0}, {10, 0, 0}, {-5, h, 0}, {-5, -h, 0}};
    const std::array<double, 3> b = p.vertices[2];
    const double ab[2] = {15, -h};                // from B to A
    const double n[2] = {0.5, h / 10};            // out of OAB across AB
    auto along = [&](double t, double out) {
        return std::array<double, 3>{b[0] + t * ab[0] + out * n[0], b[1] + t * ab[1] + out * n[1], 0};
    };
    p.vertices.push_back(along(0.1, gap));
    p.vertices.push_back(along(0.9, gap));
    p.vertices.push_back(along(0.5, 3));
    p.faces = {{0, 1, 2}, {0, 3, 1}, {4, 5, 6}};
    p.nudges = {{1, 1, 0.008, -0.001}};
    return p;
}

// Triangles round V, 60 degrees each, every one shifted by `step` further
// towards 210 degrees than the one before: every gap opens (no two sides
// slide along each other) and nothing overlaps. Each cut closes within 0.01
// on its own, but every closing moves V of the first triangle again, and its
// side to P0 grows by 0.0024, 0.0061, then 0.0103.
HandPart DriftFromSeveralClosings(int triangles, double step) {
    const double pi = 3.14159265358979323846;
    HandPart p;
    p.vertices.push_back({0, 0, 0});
    for (int k = 0; k <= triangles; ++k)
        p.vertices.push_back({10 * std::cos(k * pi / 3), 10 * std::sin(k * pi / 3), 0});
    for (int k = 0; k < triangles; ++k) {
        p.faces.push_back({0, k + 1, k + 2});
        p.shifts.push_back({k * step * std::cos(7 * pi / 6), k * step * std::sin(7 * pi / 6)});
    }
    return p;
}

// The slit of SideNextToASlit, whose closing is refused, and at its mouth by
// A two faces on a cut PR whose ends lie 0.009 apart: RPS in the slit, PRU
// outside the tip of OAB. Closing PR would put P inside OAB, the sides SP
// and UP across the slit's side OA.
HandPart SlitOfARefusedClosingNextToACut() {
    HandPart p = SideNextToASlit(0.001);
    const std::array<double, 2> v = {0.009, 0.001};  // PRU off where it joins RPS
    const int k = static_cast<int>(p.vertices.size());
    p.vertices.push_back({9.992, -0.0004, 0});          // P
    p.vertices.push_back({9.996, -0.0008, 0});          // R
    p.vertices.push_back({5, -0.0002, 0});              // S
    p.vertices.push_back({15 - v[0], -0.3 - v[1], 0});  // U
    p.faces.push_back({k + 1, k, k + 2});
    p.faces.push_back({k, k + 1, k + 3});
    p.shifts.assign(p.faces.size(), {0, 0});
    p.shifts.back() = v;
    return p;
}

// Triangles round V over 300 degrees, each turned about V a little further
// than the one before: the gaps open at the rim and meet at V. Every
// `wide`-th gap is 0.02 at the rim, too wide to close; the others are 0.005.
// Each closing moves V of all the triangles joined round it so far, and its
// checks see them all.
HandPart CrowdedVertex(int triangles, int wide) {
    const double pi = 3.14159265358979323846;
    HandPart p;
    p.vertices.push_back({0, 0, 0});
    for (int k = 0; k <= triangles; ++k) {
        const double t = 5 * pi / 3 * k / triangles;
        p.vertices.push_back({10 * std::cos(t), 10 * std::sin(t), 0});
    }
    double turn = 0;
    for (int k = 0; k < triangles; ++k) {
        if (k > 0) turn += k % wide == 0 ? 0.002 : 0.0005;
        p.faces.push_back({0, k + 1, k + 2});
        p.turns.push_back(turn);
    }
    return p;
}

struct GuardCase {
    const char* name;
    std::function<HandPart()> make;
    size_t openCuts;  // cuts inside the part still open afterwards
};

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseCornersGuard : public ::testing::TestWithParam<GuardCase> {
  protected:
    fakes::PlatformGuard guard;
};

TEST_P(CloseCornersGuard, AClosingThatWouldSpoilThePartIsNotMade) {
    const HandPart hp = GetParam().make();
    auto doc = builders::MakeFromFaces(hp.vertices, hp.faces);
    ModelObject* obj = doc->model->objects.at(0).get();
    ASSERT_EQ(obj->faces.size(), hp.faces.size());
    auto fig = std::make_unique<DevFigure>(doc.get());
    fig->parts.push_back(std::make_unique<TKpart>(fig.get(), obj));
    TKpart* part = fig->parts.back().get();
    for (size_t fi = 0; fi < obj->faces.size(); ++fi) {
        ModelFace* f = obj->faces[fi].get();
        part->faces.push_back(f);
        f->part = part;
        const double turn = fi < hp.turns.size() ? hp.turns[fi] : 0.0;
        for (auto& k : f->corners) {
            const double* v = k->vertex->pos;
            k->pos2d[0] = v[0] * std::cos(turn) - v[1] * std::sin(turn);
            k->pos2d[1] = -(v[0] * std::sin(turn) + v[1] * std::cos(turn));
            if (fi < hp.shifts.size()) {
                k->pos2d[0] += hp.shifts[fi][0];
                k->pos2d[1] -= hp.shifts[fi][1];
            }
            for (const HandPart::Nudge& nd : hp.nudges) {
                if (nd.face != fi || k->vertex != obj->vertices.at(static_cast<size_t>(nd.vertex)).get())
                    continue;
                k->pos2d[0] += nd.dx;
                k->pos2d[1] -= nd.dy;
            }
        }
    }
    // One flap on every cut edge, as the unfolder leaves them.
    for (auto& e : obj->edges)
        if (e->a && e->b) e->a->flap.hasFlap = 1;
    fig->CreateOutlineRecords();
    doc->SetDevelopment(std::move(fig));

    constexpr double kDistance = 0.01;
    JoinCloseCorners(*part, kDistance);
    UnfoldCheckOptions opt;
    opt.checkPlacement = false;
    opt.lengthSlack = kDistance;
    EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, opt));
    size_t open = 0;
    for (auto& e : obj->edges) open += e->a && e->b && !e->a->joinedTwin;
    EXPECT_EQ(open, GetParam().openCuts);
    EXPECT_TRUE(InvariantsHold(*doc));
}

INSTANTIATE_TEST_SUITE_P(
    Mechanisms, CloseCornersGuard,
    ::testing::Values(
        // 0.0016 across a side 0.001 away would cross it.
        GuardCase{"SideCarriedAcrossANeighbour", [] { return SideNextToASlit(0.001); }, 1},
        GuardCase{"NeighbourFarEnough", [] { return SideNextToASlit(0.003); }, 0},
        // The third closing would take a side 0.0103 beyond its edge.
        GuardCase{"DriftBeyondTheDistance", [] { return DriftFromSeveralClosings(4, 0.0056); }, 1},
        GuardCase{"DriftWithinTheDistance", [] { return DriftFromSeveralClosings(3, 0.0056); }, 0},
        // The refused closing's sides stay on the outline, where they were.
        GuardCase{"AcrossTheSidesOfARefusedClosing", SlitOfARefusedClosingNextToACut, 2},
        GuardCase{"ACrowdedVertex", [] { return CrowdedVertex(240, 8); }, 29}),
    [](const auto& info) { return std::string(info.param.name); });

// A sliver 3 micrometres high, its two faces back to back, unfolds into one
// part whose short sides are cuts with ends a few micrometres apart. Closing
// them would lay the apex on the base line: the face's area on the paper
// would fall to nothing or turn over by rounding.
TEST(CloseCornersSliver, AClosingNeverFlattensOrTurnsAFace) {
    for (double k : {1.0, 0.001, 1000.0}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        fakes::PlatformGuard guard;
        auto doc = builders::MakeFromFaces({{0, 0, 0}, {k, 0, 0}, {0.37 * k, 3e-6 * k, 0}},
                                           {{0, 1, 2}, {2, 1, 0}});
        ASSERT_TRUE(builders::Unfold(*doc));
        UnfoldCheckOptions opt;
        opt.lengthSlack = CloseCornerJoinDistance();
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, opt));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

}  // namespace
