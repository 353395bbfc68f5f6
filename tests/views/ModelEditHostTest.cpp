// The 3D view's edit host: the clicks and drags of every edit mode without
// a development on small models under a known camera, which events drop the
// first picked vertex, and which update hints clear every pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "platform/Strings.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "tests/views/IdentitySnapshot.h"
#include "views/model3d/ModelCamera.h"
#include "views/model3d/edit/ModelDevEdit.h"
#include "views/model3d/edit/ModelEditHost.h"

namespace {

// A square of four triangles round its centre (vertex 4). Under the identity
// snapshot the corners lie at pixels (50, 25), (150, 25), (150, 75), (50, 75)
// and the centre at (100, 50); the spokes' midpoints are a quarter of the
// way in from the corners.
std::unique_ptr<PMdoc> Square() {
    return builders::MakeFromFaces(
        {{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}, {0, 0, 0}},
        {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}});
}

ModelObject& Obj(PMdoc& doc) {
    return *doc.model->objects[0];
}

ModelEdge* EdgeOf(PMdoc& doc, int v1, int v2) {
    ModelObject& o = Obj(doc);
    for (auto& e : o.edges)
        if ((e->v1 == o.vertices[v1].get() && e->v2 == o.vertices[v2].get()) ||
            (e->v1 == o.vertices[v2].get() && e->v2 == o.vertices[v1].get()))
            return e.get();
    return nullptr;
}

ModelPointer At(double x, double y) {
    ModelPointer p;
    p.x = x, p.y = y;
    return p;
}

// Ports that count what the host asked for.
struct Ports {
    fakes::RecordingMessages messages;
    std::vector<int> hints;
    int sounds = 0;
    ModelEditPorts ports;
    Ports() {
        ports.updateAllViews = [this](int h) { hints.push_back(h); };
        ports.playPickSound = [this] { ++sounds; };
        ports.messages = &messages;
    }
};

// A click as the view sends it: the pointer moves there, the button goes
// down and comes up (dx, dy) further on.
ModelEditResult Click(ModelEditHost& host, PMdoc& doc, const ModelEditState& s, Ports& p,
                      double x, double y, double dx = 0, double dy = 0) {
    const GLViewTransform t = IdentitySnapshot();
    host.Hover(&doc, t, s, At(x, y));
    host.LeftPress(&doc, t, s, At(x, y), 0);
    return host.LeftRelease(&doc, t, s, p.ports, At(x + dx, y + dy));
}

ModelEditState Mode(ModelEditMode m, int method = 0, bool symmetric = false) {
    ModelEditState s;
    s.mode = m;
    s.edgeSelectionMethod = method;
    s.symmetric = symmetric;
    return s;
}

TEST(ModelEditHost, EdgeClicksToggleTheMarkAndFollowTheSymmetricPartner) {
    using M = ModelEditMode;
    struct Case {
        const char* name;
        M mode;
        bool symmetric;
        int v1, v2;             // the clicked spoke
        bool partnerFollows;    // the mirrored spoke takes the new value
        uint32_t designation;   // after one click (split mark in the split mode)
    } cases[] = {
        {"cut", M::CutEdges, false, 4, 0, false, 1},
        {"cut, symmetric", M::CutEdges, true, 4, 0, true, 1},
        {"avoid cutting, symmetric", M::AvoidCutEdges, true, 4, 0, true, 2},
        {"split mark, symmetric", M::SplitSmooth, true, 4, 0, true, 1},
        {"symmetric, an edge without a partner changes alone", M::CutEdges, true, 4, 3, false, 1},
    };
    // The midpoints of the spokes to vertices 0 and 3.
    const double mid[5][2] = {{75, 37.5}, {}, {}, {75, 62.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Square();
        ModelEdge* left = EdgeOf(*doc, 4, 0);
        ModelEdge* right = EdgeOf(*doc, 4, 1);
        left->partner = right, right->partner = left;
        ModelEdge* clicked = EdgeOf(*doc, c.v1, c.v2);
        auto mark = [&](const ModelEdge* e) {
            return c.mode == M::SplitSmooth ? uint32_t(e->splitMark) : e->designation;
        };
        ModelEditHost host;
        Ports p;
        const size_t undo = doc->undoModel.size();
        for (int round = 1; round <= 2; ++round) {
            const ModelEditResult r =
                Click(host, *doc, Mode(c.mode, 0, c.symmetric), p, mid[c.v2][0], mid[c.v2][1]);
            EXPECT_TRUE(r.modified && r.redraw);
            const uint32_t expected = round == 1 ? c.designation : 0;
            EXPECT_EQ(mark(clicked), expected) << "round " << round;
            EXPECT_EQ(mark(right), c.partnerFollows ? expected : 0) << "round " << round;
            EXPECT_EQ(doc->undoModel.size(), undo + round);  // one entry per toggle
            EXPECT_EQ(p.sounds, round);
            EXPECT_TRUE(host.picks().hoveredEdge.empty());
        }
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST(ModelEditHost, AMovementOfThreePixelsIsAClickAndFourADrag) {
    struct Case {
        double dx, dy;
        bool click;
    } cases[] = {{3, 0, true}, {0, -3, true}, {2, 2, true}, {4, 0, false}, {3, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        auto doc = Square();
        ModelEditHost host;
        Ports p;
        Click(host, *doc, Mode(ModelEditMode::CutEdges), p, 75, 37.5, c.dx, c.dy);
        EXPECT_EQ(EdgeOf(*doc, 4, 0)->designation, c.click ? 1u : 0u);
    }
}

TEST(ModelEditHost, ShortestPathBetweenTwoClickedVertices) {
    const ModelEditState s = Mode(ModelEditMode::CutEdges, 1);
    auto doc = Square();
    ModelEditHost host;
    Ports p;
    const size_t undo = doc->undoModel.size();
    // The first vertex, then the same again: the selection is cancelled.
    EXPECT_FALSE(Click(host, *doc, s, p, 51, 26).redraw);
    EXPECT_FALSE(host.picks().firstVertex.empty());
    EXPECT_TRUE(host.picks().hoveredVertex.empty());
    EXPECT_TRUE(Click(host, *doc, s, p, 50, 25).redraw);
    EXPECT_TRUE(host.picks().firstVertex.empty());
    // Empty space does nothing.
    Click(host, *doc, s, p, 20, 90);
    EXPECT_TRUE(host.picks().firstVertex.empty());
    // Corner 0 to corner 2: through the centre.
    Click(host, *doc, s, p, 50, 25);
    const ModelEditResult r = Click(host, *doc, s, p, 150, 75);
    EXPECT_TRUE(r.modified);
    EXPECT_EQ(EdgeOf(*doc, 4, 0)->designation, 1u);
    EXPECT_EQ(EdgeOf(*doc, 4, 2)->designation, 1u);
    EXPECT_EQ(EdgeOf(*doc, 0, 1)->designation, 0u);
    EXPECT_EQ(doc->undoModel.size(), undo + 1);
    EXPECT_TRUE(host.picks().firstVertex.empty());
    EXPECT_TRUE(p.messages.shown.empty());
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(ModelEditHost, TwoObjectsOrAVertexWithoutCornersBringString153) {
    const ModelEditState s = Mode(ModelEditMode::CutEdges, 1);
    const std::string text = platform::LoadStr(153);
    struct Case {
        const char* name;
        bool otherObject;  // else a vertex without corners in the same object
    } cases[] = {{"another object", true}, {"a vertex without corners", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Square();
        if (c.otherObject) {
            // A second square beside the first (its corner 0 at pixel 150, 25
            // is over the first square's corner 1: moved to 190, 90).
            auto other = Square();
            std::unique_ptr<ModelObject> obj = std::move(other->model->objects[0]);
            other->model->objects.clear();
            obj->model = doc->model.get();
            obj->vertices[2]->pos[0] = 0.9, obj->vertices[2]->pos[1] = -0.8;
            doc->model->objects.push_back(std::move(obj));
        } else {
            Obj(*doc).AddVertex(0.9, -0.8, 0);
            Obj(*doc).AddVertex(0.9, 0.8, 0);  // pixel (190, 10)
        }
        ModelEditHost host;
        Ports p;
        Click(host, *doc, s, p, 50, 25);
        const ModelRecordRef first = host.picks().firstVertex;
        const ModelEditResult r = Click(host, *doc, s, p, 190, 90);
        EXPECT_FALSE(r.modified);
        ASSERT_EQ(p.messages.shown.size(), 1u);
        EXPECT_EQ(p.messages.shown[0], text);
        EXPECT_TRUE(host.picks().firstVertex == first);  // kept
        // Clicked first, the lone vertex is as foreign.
        ModelEditHost reversed;
        Click(reversed, *doc, s, p, 190, 90);
        Click(reversed, *doc, s, p, 50, 25);
        EXPECT_EQ(p.messages.shown.size(), 2u);
        if (!c.otherObject) {
            // Two vertices without corners share no object either.
            ModelEditHost lone;
            Click(lone, *doc, s, p, 190, 90);
            Click(lone, *doc, s, p, 190, 10);
            ASSERT_EQ(p.messages.shown.size(), 3u);
            EXPECT_EQ(p.messages.shown[2], text);
        }
    }
}

TEST(ModelEditHost, RotationCentreIsPickedOnceThenThePreviousModeReturns) {
    ModelEditState s = Mode(ModelEditMode::RotationCentre);
    s.previousMode = ModelEditMode::SplitSmooth;
    auto doc = Square();
    ModelEditHost host;
    Ports p;
    const ModelEditResult hit = Click(host, *doc, s, p, 148, 77);
    EXPECT_TRUE(hit.leaveRotationCentre);
    ASSERT_TRUE(hit.centrePicked);
    EXPECT_EQ(hit.centre[0], 0.5);
    EXPECT_EQ(hit.centre[1], -0.5);
    EXPECT_TRUE(host.picks() == ModelPickState{});
    // A miss ends the mode too, the centre unchanged.
    const ModelEditResult miss = Click(host, *doc, s, p, 20, 90);
    EXPECT_TRUE(miss.leaveRotationCentre);
    EXPECT_FALSE(miss.centrePicked);
    EXPECT_FALSE(miss.modified);
    // Unfolded, the corner's display position is the centre.
    ASSERT_TRUE(builders::Unfold(*doc));
    for (auto& f : Obj(*doc).faces)
        for (auto& c : f->corners) c->extra[0] = c->extra[1] = c->extra[2] = 5;  // off screen
    ModelHalfEdge* shown = Obj(*doc).faces[1]->corners[0].get();
    shown->extra[0] = -0.2, shown->extra[1] = 0.4, shown->extra[2] = 0;  // pixel (80, 30)
    const ModelEditResult dev = Click(host, *doc, s, p, 81, 31);
    ASSERT_TRUE(dev.centrePicked);
    EXPECT_EQ(dev.centre[0], -0.2);
    EXPECT_EQ(dev.centre[1], 0.4);
}

// Two triangles over the diagonal from pixel (50, 25) to (150, 75).
std::unique_ptr<PMdoc> TwoTriangles() {
    return builders::MakeFromFaces(
        {{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}}, {{0, 1, 2}, {0, 2, 3}});
}
std::unique_ptr<PMdoc> Quad() {
    return builders::MakeFromFaces(
        {{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}}, {{0, 1, 2, 3}});
}

TEST(ModelEditHost, ShapeOperationsPushOneUndoEntryEach) {
    using S = ShapeOperation;
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> (*make)();
        S shape;
        double x, y;
        size_t faces;  // after the click
        bool changed;
    } cases[] = {
        {"split a spoke", Square, S::SplitEdge, 75, 37.5, 6, true},
        {"collapse a spoke", Square, S::CollapseEdge, 75, 37.5, 2, true},
        {"flip the diagonal", TwoTriangles, S::FlipEdge, 100, 50, 2, true},
        {"a boundary is not offered to flip", TwoTriangles, S::FlipEdge, 100, 25, 2, false},
        {"split a quadrilateral", Quad, S::SplitQuad, 100, 50, 2, true},
        {"triangles are not offered to split", Square, S::SplitQuad, 100, 40, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = c.make();
        ModelEditState s = Mode(ModelEditMode::ShapeOps);
        s.shape = c.shape;
        ModelEditHost host;
        Ports p;
        const size_t undo = doc->undoModel.size();
        const ModelEditResult r = Click(host, *doc, s, p, c.x, c.y);
        EXPECT_EQ(Obj(*doc).faces.size(), c.faces);
        EXPECT_EQ(r.modified, c.changed);
        EXPECT_EQ(doc->undoModel.size(), undo + (c.changed ? 1 : 0));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

// A snapshot onto a 256 x 128 viewport (model x, y in -1..1 to pixels
// ((x + 1) 128, (1 - y) 64)) whose projection leans y and z over: clip x =
// x + a1 y + a2 z, clip y = y + b2 z. With a model of size 3 at the origin
// the gizmo's arms are 40 pixels long on screen and end at x (-40, 0),
// y (40 a1, -20) and z (-40 a2, 20 b2) from the vertex at (128, 64).
GLViewTransform Leaning(double a1, double a2, double b2) {
    GLViewTransform t;
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double proj[16] = {1, 0, 0, 0, a1, 1, 0, 0, a2, b2, 1, 0, 0, 0, 0, 1};
    const int vp[4] = {0, 0, 256, 128};
    t.Set(id, proj, vp);
    return t;
}

TEST(ModelEditHost, GizmoAxisTable) {
    const double v[3] = {0, 0, 0};
    struct Case {
        const char* name;
        double a1, a2, b2;
        double dx, dy;  // pointer from the vertex
        int axis;
    } cases[] = {
        {"x handle exactly 10 pixels away: taken", 0, 0, 1, -30, 0, 1},
        {"10.5 pixels: nothing", 0, 0, 1, -40, 10.5, 0},
        {"y handle at 10 pixels", 0, 0, 1, 0, -10, 2},
        {"z handle at 10 pixels", 0, 0, 1, 0, 10, 3},
        {"x and y equally near: x", -1, 0, 1, -40, -10, 1},
        {"x and z equally near: x", 0, 1, 1, -40, 10, 1},
        {"y and z equally near: y", 0, 0, -1, 0, -20, 2},
        {"z points at the viewer: refused", 0, 0, 0, 0, 0, 0},
        {"z refused, y still taken", 0, 0, 0, 0, -15, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GizmoAxisPick g =
            PickGizmoAxis(Leaning(c.a1, c.a2, c.b2), v, 3.0, 0, 128 + c.dx, 64 + c.dy);
        EXPECT_EQ(g.axis, c.axis);
    }
    // The x handle's vectors: 40 pixels left, a model arm of -0.3125.
    const GizmoAxisPick x = PickGizmoAxis(Leaning(0, 0, 1), v, 3.0, 0, 90, 64);
    EXPECT_EQ(x.screen[0], -40);
    EXPECT_EQ(x.screen[1], 0);
    EXPECT_EQ(x.model[0], -0.3125);
}

TEST(ModelEditHost, VertexDragFollowsThePointerAndPushesOneUndoEntry) {
    auto doc = Square();
    ModelEditState s = Mode(ModelEditMode::ShapeOps);
    ModelEditHost host;
    Ports p;
    const GLViewTransform t = IdentitySnapshot();
    // The arms are 40 pixels long on screen: the x handle of corner 0 ends
    // at (10, 25); the z handle points at the viewer.
    Click(host, *doc, s, p, 50, 25);
    ASSERT_FALSE(host.picks().firstVertex.empty());
    const size_t undo = doc->undoModel.size();
    host.LeftPress(doc.get(), t, s, At(50 - 40, 25), 0);
    ASSERT_EQ(host.picks().gizmoAxis, 1);
    EXPECT_TRUE(host.LeftDrag(doc.get(), s, At(50 - 40 + 6, 25)));
    EXPECT_TRUE(host.LeftDrag(doc.get(), s, At(50 - 40 + 10, 27)));  // off the axis: x only
    const ModelEditResult r = host.LeftRelease(doc.get(), t, s, p.ports, At(20, 27));
    EXPECT_TRUE(r.modified);
    EXPECT_EQ(doc->undoModel.size(), undo + 1);
    const ModelVertex& v0 = *Obj(*doc).vertices[0];
    EXPECT_NEAR(v0.pos[0], -0.4, 1e-12);  // 10 pixels right
    EXPECT_EQ(v0.pos[1], 0.5);
    EXPECT_FALSE(host.picks().vertexDragged);
    // Two pixels along the handle and back within a click's reach: the
    // vertex moved, so its edit is undoable too.
    host.LeftPress(doc.get(), t, s, At(20, 25), 0);
    ASSERT_EQ(host.picks().gizmoAxis, 1);
    EXPECT_TRUE(host.LeftDrag(doc.get(), s, At(22, 25)));
    EXPECT_TRUE(host.LeftRelease(doc.get(), t, s, p.ports, At(22, 25)).modified);
    EXPECT_NEAR(v0.pos[0], -0.38, 1e-12);
    EXPECT_EQ(doc->undoModel.size(), undo + 2);
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(ModelEditHost, NoDragWritesANonFiniteCoordinateLookingDownTheZAxis) {
    auto doc = Square();
    ModelCamera camera;
    camera.SetModel(doc->model.get());
    camera.ResetCamera();
    camera.angleX = camera.angleY = 0;
    camera.Resize(400, 300);
    const GLViewTransform t = camera.Snapshot();
    ModelEditState s = Mode(ModelEditMode::ShapeOps);
    Ports p;
    // The centre lies mid-screen, corner 0 off the axis of view.
    for (int vertex : {4, 0}) {
        ModelEditHost host;
        const ModelVertex& v = *Obj(*doc).vertices[vertex];
        host.picks().firstVertex = RefOf(&v);
        GLViewTransform probe = t;
        const ProjectedPoint c = probe.Project(v.pos[0], v.pos[1], v.pos[2]);
        for (double dx = -12; dx <= 12; dx += 3) {
            for (double dy = -12; dy <= 12; dy += 3) {
                host.LeftPress(doc.get(), t, s, At(c.x + dx, c.y + dy), camera.angleY);
                if (vertex == 4) EXPECT_NE(host.picks().gizmoAxis, 3);
                host.LeftDrag(doc.get(), s, At(c.x + dx + 7, c.y + dy - 5));
                host.LeftRelease(doc.get(), t, s, p.ports, At(c.x + dx + 7, c.y + dy - 5));
            }
        }
    }
    for (const auto& v : Obj(*doc).vertices)
        for (double x : v->pos) EXPECT_TRUE(std::isfinite(x));
}

TEST(ModelEditHost, DoubleClickCarriesTheMarkAlongTheLoop) {
    auto doc = builders::MakeOpenGrid(4, 2);
    ModelEditHost host;
    Ports p;
    // The grid lies in the x-z plane; the camera looks down on it at 60
    // degrees.
    ModelCamera camera;
    camera.SetModel(doc->model.get());
    camera.ResetCamera();
    camera.angleX = 60;
    camera.angleY = 0;
    camera.Resize(400, 300);
    GLViewTransform t = camera.Snapshot();
    ModelEdge* e = nullptr;
    // The middle row's edge (z 1) from x 1 to 2: the loop runs along the row.
    for (auto& edge : Obj(*doc).edges)
        if (edge->b && edge->v1->pos[2] == 1 && edge->v2->pos[2] == 1 &&
            std::min(edge->v1->pos[0], edge->v2->pos[0]) == 1 &&
            std::max(edge->v1->pos[0], edge->v2->pos[0]) == 2)
            e = edge.get();
    ASSERT_NE(e, nullptr);
    const ProjectedPoint m = t.Project((e->v1->pos[0] + e->v2->pos[0]) / 2,
                                       (e->v1->pos[1] + e->v2->pos[1]) / 2,
                                       (e->v1->pos[2] + e->v2->pos[2]) / 2);
    const size_t undo = doc->undoModel.size();
    // The view mode has no mark to carry.
    EXPECT_FALSE(host.DoubleClick(doc.get(), t, Mode(ModelEditMode::View), p.ports, At(m.x, m.y))
                     .modified);
    e->designation = 1;
    const ModelEditResult r =
        host.DoubleClick(doc.get(), t, Mode(ModelEditMode::CutEdges), p.ports, At(m.x, m.y));
    EXPECT_TRUE(r.modified);
    EXPECT_EQ(doc->undoModel.size(), undo + 1);
    EXPECT_EQ(p.hints, std::vector<int>{kHintRedraw});
    int marked = 0;
    for (auto& edge : Obj(*doc).edges) marked += edge->designation == 1;
    EXPECT_GT(marked, 1);
    // Its release is no click.
    EXPECT_FALSE(host.LeftDown());
}

const ModelRecordRef kVertex{7, 3};  // an id; the host never resolves it

TEST(ModelEditHost, RightClickInShortestPathModeDropsTheFirstVertex) {
    struct Case {
        const char* name;
        int method, dx, dy;
        bool dropped;
    } cases[] = {
        {"shortest path, a click", 1, 2, 2, true},
        {"shortest path, 3 pixels: a drag", 1, 3, 0, false},
        {"one edge per click", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelEditHost host;
        host.picks().firstVertex = kVertex;
        ModelEditState s;
        s.edgeSelectionMethod = c.method;
        EXPECT_EQ(host.RightRelease(s, c.dx, c.dy), c.dropped);
        EXPECT_EQ(host.picks().firstVertex.empty(), c.dropped);
    }
    ModelEditHost none;
    ModelEditState s;
    s.edgeSelectionMethod = 1;
    EXPECT_FALSE(none.RightRelease(s, 0, 0));  // nothing to drop: no redraw
}

TEST(ModelEditHost, EscapeDropsTheFirstVertexAndHintsClearEveryPick) {
    ModelEditHost host;
    host.picks().firstVertex = kVertex;
    host.picks().hoveredVertex = kVertex;
    EXPECT_TRUE(host.EscapeReleased());
    EXPECT_TRUE(host.picks().firstVertex.empty());
    EXPECT_FALSE(host.picks().hoveredVertex.empty());
    struct Case {
        int hint;
        bool clears;
    } cases[] = {{kHintUnfolded, true},       {kHintUndoRedo, true},
                 {kHintObjectDeleted, true},  {kHintEditModeChanged, true},
                 {kHintFileLoaded, true},     {kHintRedraw, false},
                 {kHintModelMirrored, false}, {kHintJoinedFrom3D, false}};
    for (const Case& c : cases) {
        host.picks().hoveredEdge = kVertex;
        EXPECT_EQ(host.OnHint(c.hint), c.clears) << c.hint;
        EXPECT_EQ(host.picks().hoveredEdge.empty(), c.clears) << c.hint;
    }
}

// A change of tool or mode seen at an update clears what the old one showed
// under the pointer (the separate/join tool's edge, the measure tool's
// vertex) but keeps the first vertex of a measure or a shortest path.
TEST(ModelEditHost, AToolOrModeSwitchClearsTheHover) {
    auto state = [](DevTool t, ModelEditMode m, int method = 0) {
        ModelEditState s;
        s.devTool = t;
        s.mode = m;
        s.edgeSelectionMethod = method;
        return s;
    };
    using M = ModelEditMode;
    struct Case {
        const char* name;
        ModelEditState now;
        bool clears;
    } cases[] = {
        {"the same tool and mode", state(DevTool::SeparateJoin, M::View), false},
        {"separate/join to measure", state(DevTool::Measure, M::View), true},
        {"still measuring", state(DevTool::Measure, M::View), false},
        {"edges to keep", state(DevTool::Measure, M::AvoidCutEdges), true},
        {"shortest path", state(DevTool::Measure, M::AvoidCutEdges, 1), true},
    };
    ModelEditHost host;
    host.FollowState(state(DevTool::SeparateJoin, M::View));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.picks().firstVertex = kVertex;
        host.picks().hoveredEdge = kVertex;
        host.picks().hoveredVertex = kVertex;
        host.picks().hoveredFace = kVertex;
        host.picks().hoveredCorner.face = kVertex;
        EXPECT_EQ(host.FollowState(c.now), c.clears);
        EXPECT_EQ(host.picks().hoveredEdge.empty(), c.clears);
        EXPECT_EQ(host.picks().hoveredVertex.empty(), c.clears);
        EXPECT_EQ(host.picks().hoveredFace.empty(), c.clears);
        EXPECT_EQ(host.picks().hoveredCorner.empty(), c.clears);
        EXPECT_FALSE(host.picks().firstVertex.empty());
    }
}

}  // namespace
