// The 3D view's pure parts: projection snapshot and hit tests, the camera and
// its animated turn, the display colours and the edge rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"
#include "views/gl/DisplayColors.h"
#include "views/gl/Trackball.h"
#include "tests/views/IdentitySnapshot.h"
#include "views/gl/ViewTransform.h"
#include "views/model3d/EdgeStyle.h"
#include "views/model3d/ModelCamera.h"

namespace {

using builders::MakeCube;

// The snapshot stands for a 200 by 100 viewport. Window x is (x + 1) * 100, window y is (1 - y) *
// 50 because y runs downwards on screen, and depth is (z + 1) / 2. So (0.5, 0.5, 0) lands on (150,
// 25) at depth 0.5.
TEST(ViewTransform, ProjectsToWindowPixelsWithTopLeftOrigin) {
    GLViewTransform t = IdentitySnapshot();
    struct Case { double x, y, z, px, py, depth; } cases[] = {
        {0, 0, 0, 100, 50, 0.5}, {-1, 1, -1, 0, 0, 0}, {1, -1, 1, 200, 100, 1}, {0.5, 0.5, 0, 150, 25, 0.5}};
    for (const Case& c : cases) {
        ProjectedPoint p;
        ASSERT_TRUE(t.ProjectPoint(p, c.x, c.y, c.z));
        EXPECT_DOUBLE_EQ(p.x, c.px);
        EXPECT_DOUBLE_EQ(p.y, c.py);
        EXPECT_DOUBLE_EQ(p.depth, c.depth);
    }
}

TEST(ViewTransform, PointBehindTheEyeIsNotProjected) {
    ModelCamera cam;
    cam.Resize(200, 100);
    GLViewTransform t = cam.Snapshot();
    // Marker values: a failed projection has to leave the caller's point as it was, so x must
    // still read 7 afterwards.
    ProjectedPoint p{7, 8, 9};
    // Far behind the eye along the view axis (the camera looks down -z).
    EXPECT_FALSE(t.ProjectPoint(p, 0, 0, 100));
    EXPECT_EQ(p.x, 7);
}

TEST(ViewTransform, HitTriangleTable) {
    GLViewTransform t = IdentitySnapshot();
    // All corners lie at z = 0, so a hit must report depth 0.5. A position is outside the slanted
    // side once px / 200 + py / 100 exceeds 1: (150, 60) gives 0.75 + 0.6 = 1.35.
    const double a[3] = {-1, 1, 0}, b[3] = {1, 1, 0}, c[3] = {-1, -1, 0};  // px (0,0) (200,0) (0,100)
    struct Case { double px, py; bool hit; } cases[] = {
        {10, 10, true}, {0, 0, true},       // inside; a corner
        {100, 0, true}, {50, 50, true},     // on an edge; on the diagonal edge
        {150, 60, false}, {-1, 10, false},  // outside
    };
    for (const Case& k : cases) {
        // -1 lies outside the 0 to 1 depth range, which shows that a miss doesn't write to the
        // depth argument.
        double depth = -1;
        EXPECT_EQ(t.HitTriangle(k.px, k.py, a, b, c, &depth), k.hit) << k.px << "," << k.py;
        // Swapping b and c reverses the winding, which must not change the answer. The call also
        // leaves out the depth pointer, which is optional.
        EXPECT_EQ(t.HitTriangle(k.px, k.py, a, c, b), k.hit) << "other winding";
        if (k.hit) EXPECT_DOUBLE_EQ(depth, 0.5);
        else EXPECT_EQ(depth, -1);
    }
    // Collinear corners: hit on their line only.
    const double d[3] = {0, 0, 0};
    // These corners project to the row y = 50 from x = 0 to 200, so (150, 50) is on the line and
    // (150, 40) is ten pixels off it.
    const double l0[3] = {-1, 0, 0}, l1[3] = {0, 0, 0}, l2[3] = {1, 0, 0};
    EXPECT_TRUE(t.HitTriangle(150, 50, l0, l1, l2));
    EXPECT_FALSE(t.HitTriangle(150, 40, l0, l1, l2));
    // Three corners on one point take no pointer position but that point.
    EXPECT_FALSE(t.HitTriangle(10, 10, d, d, d));
    EXPECT_TRUE(t.HitTriangle(100, 50, d, d, d));
}

TEST(ViewTransform, HitRect2DBordersAndEitherCornerFirst) {
    GLViewTransform t = IdentitySnapshot();
    // The rectangle from -0.5 to 0.5 covers x 50 to 150 and y 25 to 75 in pixels. Its borders
    // count as hits, while 151 and 24 are one pixel outside.
    struct Case { double px, py; bool hit; } cases[] = {
        {100, 50, true}, {50, 25, true}, {150, 75, true}, {151, 50, false}, {100, 24, false}};
    for (const Case& k : cases) {
        EXPECT_EQ(t.HitRect2D(k.px, k.py, -0.5, -0.5, 0.5, 0.5), k.hit);
        EXPECT_EQ(t.HitRect2D(k.px, k.py, 0.5, 0.5, -0.5, -0.5), k.hit);
    }
    // The same corners as in the triangle table above, given without z.
    const double a[2] = {-1, 1}, b[2] = {1, 1}, c[2] = {-1, -1};
    EXPECT_TRUE(t.HitTriangle2D(10, 10, a, b, c));
}

TEST(ModelCamera, ModelCentreProjectsToViewportCentre) {
    auto doc = MakeCube(10.0);
    doc->model->ComputeBounds();
    // A wide, a tall and a one-pixel viewport, so that neither the aspect ratio nor a tiny size
    // may shift the centre.
    for (auto [w, h] : {std::pair{640, 480}, {300, 700}, {1, 1}}) {
        ModelCamera cam;
        cam.SetModel(doc->model.get());
        cam.ResetCamera();
        cam.Resize(w, h);
        for (double ax : {30.0, -75.0, 180.0}) {
            // The angles are written straight to the fields, so SetupProjection has to run before
            // the snapshot is taken for the turn to count.
            cam.angleX = ax;
            cam.angleY = ax * 0.7;
            cam.SetupProjection();
            ProjectedPoint p = cam.Snapshot().Project(doc->model->center[0], doc->model->center[1],
                                                      doc->model->center[2]);
            EXPECT_NEAR(p.x, w / 2.0, 0.5);
            EXPECT_NEAR(p.y, h / 2.0, 0.5);
        }
    }
}

TEST(ModelCamera, ModelOfNoExtentIsShownUnscaled) {
    Model3D model;  // size 0
    model.center[0] = 3;
    ModelCamera cam;
    cam.SetModel(&model);
    cam.ResetCamera();
    cam.Resize(100, 100);
    // A scale found by dividing by the model's size would put infinity or NaN into the matrix
    // here, since the size is 0.
    for (double v : cam.projection) EXPECT_TRUE(std::isfinite(v));
    ProjectedPoint p = cam.Snapshot().Project(3, 0, 0);
    EXPECT_NEAR(p.x, 50, 0.5);
    EXPECT_NEAR(p.y, 50, 0.5);
}

// The result tells whether the size changed. A zero in either dimension is refused as a whole, so
// the width stays 100 after Resize(10, 0).
TEST(ModelCamera, ResizeIgnoresZeroAndSameSize) {
    ModelCamera cam;
    EXPECT_TRUE(cam.Resize(100, 50));
    EXPECT_FALSE(cam.Resize(100, 50));
    EXPECT_FALSE(cam.Resize(0, 50));
    EXPECT_FALSE(cam.Resize(10, 0));
    EXPECT_EQ(cam.width, 100);
}

// The steps build on each other: each move is measured from the pointer position of the one
// before, and angles, pan and distance carry over. Inserting or reordering a step changes the
// expected numbers after it.
TEST(ModelCamera, MouseNavigation) {
    auto doc = MakeCube(10.0);
    doc->model->ComputeBounds();
    ModelCamera cam;
    cam.Resize(200, 200);
    CameraInput in;
    in.right = true;
    in.x = 10;
    EXPECT_FALSE(cam.MouseMove(in)) << "nothing without a model";
    cam.SetModel(doc->model.get());
    // Sets the point the first drag is measured from. The turn is 0.7 degrees per pixel, so moving
    // to (10, 20) adds 7 to the Y angle and 14 to the X angle, starting from -30 and 30.
    cam.RButtonDown(0, 0);
    in.x = 10, in.y = 20;
    EXPECT_TRUE(cam.MouseMove(in));
    EXPECT_DOUBLE_EQ(cam.angleY, -30 + 7);
    EXPECT_DOUBLE_EQ(cam.angleX, 30 + 14);
    in.keyX = true;  // only the Y angle turns
    in.x = 20, in.y = 30;
    cam.MouseMove(in);
    EXPECT_DOUBLE_EQ(cam.angleX, 44);
    EXPECT_DOUBLE_EQ(cam.angleY, -16);
    in.keyX = false;
    // The pan is measured from (20, 30), so the last y was remembered although the X angle ignored
    // it. Ten pixels right and ten up each give 0.02; the sign of y is turned because window y
    // grows downwards.
    in.ctrl = true;  // pan
    in.x = 30, in.y = 20;
    cam.MouseMove(in);
    EXPECT_DOUBLE_EQ(cam.panX, 0.02);
    EXPECT_DOUBLE_EQ(cam.panY, 0.02);
    in.ctrl = false;
    in.shift = true;  // zoom drag, clamped outwards at -30
    in.x = -5000, in.y = -5000;
    cam.MouseMove(in);
    EXPECT_DOUBLE_EQ(cam.distance, -30.0);
    // The wheel: in without limit, out to -30 at most.
    EXPECT_TRUE(cam.Wheel(-7500, false));
    // The wheel moves the distance by one unit per 750, so -7500 brings it from -30 to -20.
    EXPECT_DOUBLE_EQ(cam.distance, -20.0);
    cam.Wheel(120000, false);
    EXPECT_DOUBLE_EQ(cam.distance, -30.0);
    // The second argument reverses the wheel's direction: -75000 now asks for 100 units outwards
    // and is held at -30, and +75000 goes 100 inwards to 70.
    cam.Wheel(-750 * 100, true);
    EXPECT_DOUBLE_EQ(cam.distance, -30.0);
    cam.Wheel(750 * 100, true);
    EXPECT_DOUBLE_EQ(cam.distance, 70.0);
    // An arrow key turns by 5 degrees: -16 becomes -21 and 44 becomes 49. A key with no camera
    // action returns false.
    EXPECT_TRUE(cam.KeyDown(CameraKey::Left));
    EXPECT_DOUBLE_EQ(cam.angleY, -21);
    EXPECT_TRUE(cam.KeyDown(CameraKey::Down));
    EXPECT_DOUBLE_EQ(cam.angleX, 49);
    EXPECT_FALSE(cam.KeyDown(CameraKey::Other));
}

TEST(ModelCamera, AnimatedTurnEndsOnTargetsAfterTenTicksAndIgnoresSecondStart) {
    ModelCamera cam;
    cam.Resize(100, 100);
    ASSERT_TRUE(cam.StartRotateTo(-47.3, 123.9));
    EXPECT_FALSE(cam.StartRotateTo(0, 0)) << "a second start while running is ignored";
    int ticks = 0;
    while (cam.AnimationTick()) ++ticks;
    // The last tick returns false and so isn't counted by the loop body: nine are counted there
    // and the tenth here.
    ++ticks;
    EXPECT_EQ(ticks, ModelCamera::kAnimationTicks);
    EXPECT_EQ(ticks, 10);
    EXPECT_DOUBLE_EQ(cam.angleX, -47.3);
    EXPECT_DOUBLE_EQ(cam.angleY, 123.9);
    EXPECT_FALSE(cam.Animating());
    EXPECT_TRUE(cam.StartRotateTo(0, 0)) << "a new turn after the last tick";
    // Indices 0 to 2 select a period; 3 and -1 lie outside them and both give 75 ms.
    for (auto [index, ms] : {std::pair{0, 25}, {1, 60}, {2, 110}, {3, 75}, {-1, 75}}) {
        EXPECT_EQ(ModelCamera::AnimationPeriodMs(index), ms);
    }
}

TEST(DisplayColors, DefaultsAndEntryZeroFeedsTheDefaultMaterial) {
    // The colour table is shared state that outlives a test, so it is put back to its defaults
    // before any entry is read.
    displayColorTable() = {};
    EXPECT_EQ(GetDisplayColor(8).r, 220);
    EXPECT_EQ(GetDisplayColor(8).b, 200);
    SetDisplayColor(3, RgbWord(1, 2, 3), nullptr);
    EXPECT_EQ(GetDisplayColor(3).g, 2);
    SetDisplayColor(0, RgbWord(255, 0, 51), nullptr);  // no model: only stored
    EXPECT_EQ(GetDisplayColor(0).b, 51);
    auto doc = MakeCube(1.0);
    // The colour word carries no alpha, so the material's own value must survive the change. The
    // channels are divided by 255: 51 becomes 0.2.
    const float alpha = doc->model->defaultMaterial.diffuse[3];
    SetDisplayColor(0, RgbWord(255, 0, 51), doc->model.get());
    EXPECT_FLOAT_EQ(doc->model->defaultMaterial.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(doc->model->defaultMaterial.ambient[2], 0.2f);
    EXPECT_FLOAT_EQ(doc->model->defaultMaterial.displayColor[1], 0.0f);
    EXPECT_FLOAT_EQ(doc->model->defaultMaterial.diffuse[3], alpha);
    // Undoes the change to entry 3 and leaves the shared table at its defaults for later tests.
    ResetDisplayColors();
    EXPECT_EQ(displayColorTable().entries[3], DisplayColorTable::kDefaults[3]);
}

TEST(Trackball, QuaternionIdentities) {
    // Quaternions are stored x, y, z, w, so the identity has its 1 in the last place.
    const float id[4] = {0, 0, 0, 1}, q[4] = {0.1f, 0.2f, 0.3f, 0.927f};
    float out[4];
    QuatMultiply(out, id, q);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], q[i]);
    Matrix4f m;
    SetRotationXYZW(m, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(m.m[0], 1);
    EXPECT_FLOAT_EQ(m.m[1], 0);
    Trackball tb;
    tb.radius = 100;
    float p[4];
    // A pointer on the ball's centre maps to the pole facing the viewer, z = 1. At x = 250 it is
    // 200 from the centre, beyond the radius of 100, and is pulled back to the rim, where z is 0.
    tb.MapToSphere(p, 50, 50, 50, 50);
    EXPECT_FLOAT_EQ(p[2], 1);
    tb.MapToSphere(p, 250, 50, 50, 50);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[2], 0);
}

// One row per rule of the edge colours.
TEST(EdgeStyle, RulesInOrder) {
    // The expected colours come from the shared table's defaults. Edge and context are changed
    // step by step and keep earlier settings, so each check also shows which rule wins over those
    // still active.
    displayColorTable() = {};
    auto doc = MakeCube(10.0);
    ModelObject& obj = *doc->model->objects[0];
    ModelHalfEdge& corner = *obj.faces[0]->corners[0];
    ModelEdge& edge = *corner.edge;
    // Without a twin the side would count as a boundary and the fold rules below would not be
    // reached.
    ASSERT_NE(corner.twin, nullptr);
    edge.foldAngle = 90;
    edge.mountain = 1;
    // Rounds to whole bytes, halves away from zero: 0.6 gives 153 and 0.5, which is 127.5, gives
    // 128.
    auto rgb = [](const EdgeStyle& s) {
        return std::array<int, 3>{int(std::lround(s.rgb[0] * 255)), int(std::lround(s.rgb[1] * 255)),
                                  int(std::lround(s.rgb[2] * 255))};
    };
    EdgeRuleContext ctx;
    EdgeStyle s = EdgeLineStyle(corner, false, ctx);
    EXPECT_TRUE(s.draw);
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{0, 0, 255})) << "mountain: entry 1";
    edge.mountain = 0;
    ctx.emphasizeFoldLines = true;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{0, 255, 255})) << "valley: entry 2";
    // Without edge colours the line is black and thin, although emphasizeFoldLines is still set.
    ctx.useEdgeColor = false;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(s.width, 1);
    ctx.useEdgeColor = true;
    ctx.faceColorMode = 2;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{153, 153, 128})) << "mode 2: (0.6, 0.6, 0.5)";
    edge.designation = 1;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{255, 100, 0})) << "designated cut wins over mode 2";
    EXPECT_EQ(s.width, 3);
    // The split mark takes precedence over the designation, which is still 1.
    ctx.editMode = ModelEditMode::SplitSmooth;
    edge.splitMark = 1;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{255, 0, 255}));
    ctx.hoveredEdge = &edge;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(s.width, 5);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{0, 153, 0})) << "hovered wins";
    // The second argument asks for plain drawing: hover, split mark and designation are all
    // skipped and the colour of mode 2 shows again.
    s = EdgeLineStyle(corner, true, ctx);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{153, 153, 128})) << "plain drawing has no marks";
    // Only the context returns to its defaults; the edge keeps its fields, so the designation has
    // to be cleared separately.
    ctx = {};
    edge.designation = 0;
    edge.foldAngle = 176;  // nearly flat: left out
    EXPECT_FALSE(EdgeLineStyle(corner, false, ctx).draw);
    // The angle is still 176, so cullEdge alone decides whether a nearly flat edge is left out.
    ctx.cullEdge = false;
    EXPECT_TRUE(EdgeLineStyle(corner, false, ctx).draw);
    edge.foldAngle = 90;
    // A boundary side: entry 3, width 3.
    ModelHalfEdge* twin = corner.twin;
    corner.twin = nullptr;
    s = EdgeLineStyle(corner, false, ctx);
    EXPECT_EQ(rgb(s), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(s.width, 3);
    // Restores the link that was cut for the boundary case, so the model is whole again before the
    // document is destroyed.
    corner.twin = twin;
}

}  // namespace
