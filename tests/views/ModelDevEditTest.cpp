// The 3D view's events once a development exists: the edge and face picks
// on the opened seams, part selection, cutting and joining at a clicked
// edge, the face mark of a double click and the two-point measure, on fixed
// camera snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/edit/PartEdit.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/views/IdentitySnapshot.h"
#include "views/gl/ViewTransform.h"
#include "views/model3d/edit/ModelDevEdit.h"
#include "views/model3d/edit/ModelDevPick.h"

namespace {

// The edge between two vertices of the first object.
const ModelEdge* EdgeOf(const PMdoc& doc, int v1, int v2) {
    const ModelObject& o = *doc.model->objects[0];
    for (const auto& e : o.edges)
        if ((e->v1 == o.vertices[v1].get() && e->v2 == o.vertices[v2].get()) ||
            (e->v1 == o.vertices[v2].get() && e->v2 == o.vertices[v1].get()))
            return e.get();
    return nullptr;
}

// Three unit-high squares in a row in z = 0, 0.4 wide, from x = -0.6: on the
// identity snapshot their inner edges E1 (x = -0.2) and E2 (x = 0.2) lie on
// pixel columns 80 and 120. Vertices 0-3 run along the top, 4-7 the bottom.
std::unique_ptr<PMdoc> Strip() {
    std::vector<std::array<double, 3>> v;
    for (double y : {0.5, -0.5})
        for (int i = 0; i < 4; ++i) v.push_back({-0.6 + 0.4 * i, y, 0});
    return builders::MakeFromFaces(v, {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}});
}

// Display positions: each face's corners at their vertices moved by the
// face's x shift; z from `depth` (top vertices, bottom vertices) per face.
void Display(PMdoc& doc, const std::array<double, 3>& shift,
             const std::array<std::array<double, 2>, 3>& depth = {}) {
    const ModelObject& o = *doc.model->objects[0];
    for (size_t f = 0; f < 3; ++f)
        for (const auto& c : o.faces[f]->corners) {
            c->extra[0] = c->vertex->pos[0] + shift[f];
            c->extra[1] = c->vertex->pos[1];
            c->extra[2] = depth[f][c->vertex->pos[1] > 0 ? 0 : 1];
        }
}

TEST(ModelDevPick, EdgesOnVerticesOrOnEachSideOfTheOpenedSeam) {
    auto doc = Strip();
    const GLViewTransform t = IdentitySnapshot();
    const ModelRecordRef e1 = RefOf(EdgeOf(*doc, 1, 5)), e2 = RefOf(EdgeOf(*doc, 2, 6)), none;
    ASSERT_FALSE(e1.empty());
    // Opened: E1's sides on columns 70 (face 0) and 85 (face 1), E2's on
    // 125 (face 1) and 135 (face 2).
    Display(*doc, {-0.1, 0.05, 0.15});
    struct Case {
        double x, y;
        ModelRecordRef closed, opened;
    } cases[] = {
        {80, 50, e1, none},     // the vertices' line; 5 pixels from face 1's side
        {120, 50, e2, none},    // likewise for E2
        {70, 50, none, e1},     // face 0's side
        {86, 50, none, e1},     // 1 pixel from face 1's side, 6 from the vertices'
        {134, 50, none, e2},    // face 2's side
        {40, 25, none, none},   // the top of face 0: a boundary has one side
        {100, 50, none, none},  // between the edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_TRUE(PickModelDevEdge(*doc->model, t, c.x, c.y, 0) == c.closed);
        EXPECT_TRUE(PickModelDevEdge(*doc->model, t, c.x, c.y, 2) == c.opened);
    }
    // Face 1 leans from near at its top to far at its bottom, and face 2 is
    // moved so that its side of E2 runs 2 pixels right of face 1's side of
    // E1: the depth along each side decides, not the mean.
    Display(*doc, {-0.1, 0, -0.38}, {{{0, 0}, {-0.8, 0.8}, {0, 0}}});
    EXPECT_TRUE(PickModelDevEdge(*doc->model, t, 81, 30, 1) == e1);
    EXPECT_TRUE(PickModelDevEdge(*doc->model, t, 81, 70, 1) == e2);
    doc->model->objects[0]->visible = 0;
    EXPECT_TRUE(PickModelDevEdge(*doc->model, t, 70, 50, 1).empty());
}

TEST(ModelDevPick, FacesOnDisplayPositions) {
    auto doc = Strip();
    const GLViewTransform t = IdentitySnapshot();
    const ModelObject& o = *doc->model->objects[0];
    Display(*doc, {-0.1, 0.05, 0.15});  // face 0 on columns 30-70, face 1 on 85-125
    const ModelRecordRef f0 = RefOf(o.faces[0].get()), f1 = RefOf(o.faces[1].get()), none;
    struct Case {
        double x;
        ModelRecordRef onDisplay, onVertices;
    } cases[] = {{35, f0, none}, {75, none, f0}, {100, f1, f1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(PickModelFaceOnDisplay(*doc->model, t, c.x, 50) == c.onDisplay);
        EXPECT_TRUE(PickModelFace(*doc->model, t, c.x, 50, false) == c.onVertices);
    }
}

// A camera on the unit cube (corner at the origin) looking at the face
// whose outward normal is `n`: that face fills pixels 50-150 x 25-75 of the
// 200 x 100 window, nearer than anything behind it. Looking along +z the
// point (x, y, 0) lands on pixel ((x + 0.5) 100, (1.5 - y) 50).
GLViewTransform LookAtFace(const double n[3]) {
    const double u[3] = {std::abs(n[0]) > 0.5 ? 0.0 : 1.0, std::abs(n[0]) > 0.5 ? 1.0 : 0.0, 0};
    const double w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                         n[0] * u[1] - n[1] * u[0]};
    const double* rows[3] = {u, w, n};
    const double sign[3] = {1, n[2] < -0.5 ? -1.0 : 1.0, -1};
    double mv[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int r = 0; r < 3; ++r) {
        double centre = 0;
        for (int k = 0; k < 3; ++k) {
            mv[4 * k + r] = sign[r] * rows[r][k];
            centre += sign[r] * rows[r][k] * 0.5;
        }
        mv[12 + r] = -centre;
    }
    GLViewTransform t = IdentitySnapshot();
    t.Set(mv, t.projection, t.viewport);
    return t;
}

// The unit cube unfolded in one part, its first undo entry taken.
struct UnfoldedCube {
    fakes::PlatformGuard platform;
    fakes::UiHooksGuard hooks;
    std::unique_ptr<PMdoc> doc = builders::MakeCube(1.0);
    std::vector<int> hints;
    int modified = 0, syncs = 0;
    ModelEditPorts ports;
    ModelPickState picks;
    ModelEditState state;

    UnfoldedCube() {
        EXPECT_TRUE(builders::Unfold(*doc));
        ClassifyPartEdgeLines(fig());
        doc->PushUndoDevelopment(0);
        ports.updateAllViews = [this](int h) { hints.push_back(h); };
        ports.setModified = [this] { ++modified; };
        ports.syncPartsList = [this] { ++syncs; };
        ports.messages = &platform.messages;
    }
    DevFigure& fig() { return *doc->development; }
    // A face with exactly one folded side: a leaf of the net.
    ModelFace* Leaf() {
        for (const auto& f : doc->model->objects[0]->faces)
            if (std::count_if(f->corners.begin(), f->corners.end(),
                              [](const auto& c) { return c->joinedTwin != nullptr; }) == 1)
                return f.get();
        return nullptr;
    }
    bool Hover(const GLViewTransform& t, double x, double y) {
        return DevHover(*doc, t, state, picks, {x, y});
    }
    bool Click(const GLViewTransform& t, double x, double y, bool ctrl = false,
               bool shift = false) {
        return DevClick(*doc, t, state, picks, ports, {x, y, ctrl, shift});
    }
};

// The window point of the middle of a corner's side.
ProjectedPoint SideMiddle(GLViewTransform t, const ModelHalfEdge& c) {
    const double* a = c.vertex->pos;
    const double* b = c.next->vertex->pos;
    return t.Project((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
}

// Each part's line kinds, in part order and record order.
std::vector<std::vector<uint32_t>> Kinds(const DevFigure& fig) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& p : fig.parts) {
        out.emplace_back();
        for (const auto& r : p->outline) out.back().push_back(r->lineKind);
    }
    return out;
}

TEST(ModelDevEdit, EdgeClickCutsAFoldJoinsACutAndRefusesASlit) {
    UnfoldedCube f;
    f.state.devTool = DevTool::SeparateJoin;
    ModelFace* leaf = f.Leaf();
    ASSERT_NE(leaf, nullptr);
    const GLViewTransform t = LookAtFace(leaf->normal);
    const ModelHalfEdge* fold = nullptr;
    const ModelHalfEdge* slit = nullptr;
    for (const auto& c : leaf->corners) (c->joinedTwin ? fold : slit) = c.get();
    const ProjectedPoint atFold = SideMiddle(t, *fold), atSlit = SideMiddle(t, *slit);
    ASSERT_EQ(f.fig().parts.size(), 1u);

    // A cut side whose two faces lie in one part: nothing happens.
    EXPECT_TRUE(f.Hover(t, atSlit.x, atSlit.y));
    EXPECT_TRUE(f.picks.hoveredEdge == RefOf(slit->edge));
    EXPECT_FALSE(f.Hover(t, atSlit.x, atSlit.y));  // no change, no redraw
    const auto kinds = Kinds(f.fig());
    f.Click(t, atSlit.x, atSlit.y);
    EXPECT_EQ(f.fig().parts.size(), 1u);
    EXPECT_EQ(f.doc->undoDevelopment.size(), 1u);
    EXPECT_EQ(Kinds(f.fig()), kinds);
    EXPECT_TRUE(f.hints.empty());
    EXPECT_EQ(f.modified, 0);
    EXPECT_TRUE(f.picks.hoveredEdge.empty());

    // The fold is cut, then the cut joined again; each time every pick goes.
    struct Step {
        size_t parts;
    } steps[] = {{2}, {1}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(f.Hover(t, atFold.x, atFold.y));
        ASSERT_TRUE(f.picks.hoveredEdge == RefOf(fold->edge));
        f.picks.firstVertex = RefOf(leaf->corners[0]->vertex);
        const int rebuilds = f.hooks.partsListRebuilds;
        EXPECT_TRUE(f.Click(t, atFold.x, atFold.y));
        EXPECT_EQ(f.fig().parts.size(), steps[i].parts);
        EXPECT_EQ(f.doc->undoDevelopment.size(), i + 2);
        EXPECT_EQ(f.hints, std::vector<int>(i + 1, kHintJoinedFrom3D));
        EXPECT_EQ(f.modified, int(i) + 1);
        EXPECT_EQ(f.picks, ModelPickState{});
        EXPECT_GT(f.hooks.partsListRebuilds, rebuilds);
    }
    // A click with nothing hovered does nothing.
    EXPECT_FALSE(f.Click(t, 5, 5));
    EXPECT_EQ(f.doc->undoDevelopment.size(), 3u);

    f.doc->Undo();
    ASSERT_EQ(f.fig().parts.size(), 2u);
    const auto restored = Kinds(f.fig());
    ClassifyPartEdgeLines(f.fig());
    EXPECT_EQ(restored, Kinds(f.fig()));
}

// The cube cut into the leaf face's part P and the rest Q, seen from the
// leaf: the middle of the window is P, the corner empty.
struct TwoParts : UnfoldedCube {
    ModelFace* leaf = Leaf();
    GLViewTransform t = LookAtFace(leaf->normal);
    TKpart* P = nullptr;
    TKpart* Q = nullptr;
    ModelFace* other = nullptr;  // a face of Q

    TwoParts() {
        for (const auto& c : leaf->corners)
            if (c->joinedTwin) CutPartAtEdge(&fig(), c->outline);
        UpdateModelDisplayPositions(*doc->model);
        EXPECT_EQ(fig().parts.size(), 2u);
        P = leaf->part;
        Q = fig().parts[0].get() == P ? fig().parts[1].get() : fig().parts[0].get();
        other = Q->faces[0];
    }
    void Select(std::initializer_list<TKpart*> parts) {
        ClearSelection(doc->selection, false);
        for (TKpart* p : parts) AddToSelection(doc->selection, p, false);
    }
    std::vector<TKelement*> Selected() const {
        return {doc->selection.begin(), doc->selection.end()};
    }
};

TEST(ModelDevEdit, ClickSelectsThePartOfTheFace) {
    enum At { OnP, Empty, Aside };
    struct Case {
        const char* name;
        DevTool tool;
        bool ctrl, shift;
        At at;
        std::vector<int> before, after;  // 0 is P, 1 is Q
        int syncs;
    } cases[] = {
        {"select", DevTool::Select, false, false, OnP, {1}, {0}, 0},
        {"parts list", DevTool::PartsList, false, false, OnP, {1}, {0}, 0},
        {"Ctrl adds", DevTool::Select, true, false, OnP, {1}, {1, 0}, 0},
        {"Shift adds", DevTool::PartsList, false, true, OnP, {1}, {1, 0}, 0},
        {"Shift takes away, tells the list", DevTool::PartsList, false, true, OnP, {0, 1}, {1}, 1},
        {"Ctrl takes away", DevTool::Select, true, false, OnP, {0}, {}, 0},
        {"empty space clears", DevTool::Select, false, false, Empty, {0, 1}, {}, 0},
        {"the list keeps it", DevTool::PartsList, false, false, Empty, {0}, {0}, 0},
        {"with Ctrl too", DevTool::PartsList, true, false, Empty, {1}, {1}, 0},
        // The leaf shown out of the window: the parts list finds the face
        // behind it, the select tool still the model's leaf.
        {"the list sees the faces as shown", DevTool::PartsList, false, false, Aside, {}, {1}, 0},
        {"select sees the model", DevTool::Select, false, false, Aside, {}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoParts f;
        TKpart* parts[2] = {f.P, f.Q};
        auto list = [&](const std::vector<int>& ids) {
            std::vector<TKelement*> out;
            for (int i : ids) out.push_back(parts[i]);
            return out;
        };
        f.Select({});
        for (int i : c.before) AddToSelection(f.doc->selection, parts[i], false);
        f.other->flag2 = 1;
        f.state.devTool = c.tool;
        if (c.at == Aside)
            for (const auto& corner : f.leaf->corners)
                for (int k = 0; k < 3; ++k) corner->extra[k] += 3 * f.leaf->normal[(k + 1) % 3];
        const bool empty = c.at == Empty;
        EXPECT_TRUE(f.Click(f.t, empty ? 10 : 100, empty ? 10 : 50, c.ctrl, c.shift));
        EXPECT_EQ(f.Selected(), list(c.after));
        for (TKpart* p : parts) EXPECT_EQ(p->selected != 0, f.doc->selection.Contains(p));
        EXPECT_EQ(f.syncs, c.syncs);
        EXPECT_EQ(f.other->flag2, 0);
        EXPECT_EQ(f.hints, std::vector<int>{kHintRedraw});
    }
}

TEST(ModelDevEdit, DoubleClickSelectsThePartAndMarksTheFace) {
    struct Case {
        DevTool tool;
        double x, y;
        bool used;
    } cases[] = {
        {DevTool::Select, 100, 50, true},
        {DevTool::PartsList, 100, 50, true},
        {DevTool::Select, 10, 10, false},
        {DevTool::Measure, 100, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ToIndex(c.tool) << " at " << c.x);
        TwoParts f;
        f.Select({f.Q});
        f.other->flag2 = 1;
        f.state.devTool = c.tool;
        EXPECT_EQ(DevDoubleClick(*f.doc, f.t, f.state, f.picks, f.ports, {c.x, c.y}), c.used);
        EXPECT_EQ(f.leaf->flag2, c.used ? 1 : 0);
        EXPECT_EQ(f.Selected(), std::vector<TKelement*>{c.used ? f.P : f.Q});
        // Another tool leaves the marks alone; a miss clears them.
        EXPECT_EQ(f.other->flag2, c.tool == DevTool::Measure ? 1 : 0);
        EXPECT_EQ(f.hints, c.used ? std::vector<int>{kHintRedraw} : std::vector<int>{});
    }
}

TEST(ModelDevEdit, MeasureTwoVerticesAtTheDevelopmentScale) {
    UnfoldedCube f;
    f.state.devTool = DevTool::Measure;
    f.fig().scale = 2.5;
    const double towardsZ[3] = {0, 0, -1};
    const GLViewTransform t = LookAtFace(towardsZ);
    const ModelRecordRef a = PickModelVertex(*f.doc->model, t, 50, 25);  // (0, 1, 0)
    const ModelVertex* va = ResolveVertex(f.doc->model.get(), a);
    ASSERT_NE(va, nullptr);
    ASSERT_EQ(va->pos[1], 1.0);

    EXPECT_TRUE(f.Hover(t, 50, 25));
    EXPECT_TRUE(f.picks.hoveredVertex == a);
    EXPECT_FALSE(f.Click(t, 100, 50));  // no vertex
    EXPECT_FALSE(f.Click(t, 50, 25));   // the first: no redraw yet
    EXPECT_TRUE(f.picks.firstVertex == a);
    EXPECT_TRUE(f.picks.hoveredVertex.empty());
    EXPECT_TRUE(f.Click(t, 51, 26));  // the same again cancels
    EXPECT_TRUE(f.picks.firstVertex.empty());
    EXPECT_TRUE(f.platform.messages.shown.empty());

    f.Click(t, 50, 25);
    f.Hover(t, 150, 75);
    EXPECT_TRUE(f.Click(t, 150, 75));
    EXPECT_EQ(f.platform.messages.information,
              std::vector<std::string>{"第1点 (x=0.00, y=2.50, z=0.00)\n"
                                       "第2点 (x=2.50, y=0.00, z=0.00)\n"
                                       "距離 3.54 mm"});
    EXPECT_EQ(f.picks, ModelPickState{});
    EXPECT_TRUE(f.hints.empty());
    EXPECT_EQ(f.modified, 0);
}

TEST(ModelDevEdit, HoverFollowsTheToolAndNeedsADevelopment) {
    UnfoldedCube f;
    const double towardsZ[3] = {0, 0, -1};
    const GLViewTransform t = LookAtFace(towardsZ);
    struct Case {
        DevTool tool;
        double x, y;
        bool edge, vertex;
    } cases[] = {
        {DevTool::SeparateJoin, 100, 25, true, false},
        {DevTool::Measure, 50, 25, false, true},
        {DevTool::Select, 100, 25, false, false},
        {DevTool::PartsList, 50, 25, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToIndex(c.tool));
        f.picks = {};
        f.state.devTool = c.tool;
        EXPECT_EQ(f.Hover(t, c.x, c.y), c.edge || c.vertex);
        EXPECT_EQ(!f.picks.hoveredEdge.empty(), c.edge);
        EXPECT_EQ(!f.picks.hoveredVertex.empty(), c.vertex);
    }
    // Without a development the model's own modes pick.
    f.doc->SetDevelopment(nullptr);
    f.picks = {};
    f.state.devTool = DevTool::SeparateJoin;
    EXPECT_FALSE(f.Hover(t, 100, 25));
    EXPECT_FALSE(f.Click(t, 100, 25));
    EXPECT_EQ(f.picks, ModelPickState{});
}

}  // namespace
