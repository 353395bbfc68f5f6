// The 3D view drawn by Mesa under Xvfb, probed pixel by pixel with tolerances.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QTest>
#include <cstdlib>
#include <string>

#include <GL/gl.h>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "platform/Services.h"
#include "support/ConcaveLoops.h"
#include "support/ModelBuilders.h"
#include "tests/views_gl/PixelProbes.h"
#include "views/gl/DisplayColors.h"
#include "views/DisplayState.h"
#include "views/gl/GluCache.h"
#include "views/gl/OutlineFont.h"
#include "views/gl/GlSetup.h"
#include "views/model3d/ModelView.h"

namespace {

using builders::MakeCube;

class ModelViewGl : public ::testing::Test {
  protected:
    void SetUp() override {
        displayColorTable() = {};
        displayState() = {};
        SetCurrentDocument(std::make_unique<PMdoc>());
    }
    void TearDown() override {
        views_.clear();
        SetCurrentDocument(nullptr);
    }
    CModelviewerView* NewView(std::function<void(ModelRenderSettings&)> source = nullptr,
                              QSize size = {160, 120}) {
        auto v = std::make_unique<CModelviewerView>();
        v->SetSettingsSource(std::move(source));
        v->resize(size);
        v->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        views_.push_back(std::move(v));
        return views_.back().get();
    }
    // A cube whose every face shows one red texture, in front of the camera.
    void InstallTexturedCube() {
        auto doc = MakeCube(10.0);
        auto mat = std::make_unique<Material>();
        auto* img = new TextureImage;
        ASSERT_TRUE(img->Allocate(4, 4));
        for (int i = 0; i < 16; ++i) {
            img->pixels[3 * i] = 255, img->pixels[3 * i + 1] = 0, img->pixels[3 * i + 2] = 0;
        }
        ASSERT_TRUE(mat->SetTextureImage(img));
        doc->model->materials.push_back(std::move(mat));
        for (auto& obj : doc->model->objects) {
            for (auto& f : obj->faces) {
                f->material = 0;
                for (auto& c : f->corners) c->u = 0.5, c->v = 0.5;
            }
        }
        doc->model->ComputeBounds();
        SetCurrentDocument(std::move(doc));
    }
    static void FaceTheFront(CModelviewerView* v) {
        v->camera().angleX = 0;
        v->camera().angleY = 0;
        v->SetupProjection();
    }
    std::vector<std::unique_ptr<CModelviewerView>> views_;
};

TEST_F(ModelViewGl, GradientBackgroundTopAndBottomRows) {
    CModelviewerView* v = NewView();
    QImage img = v->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    const int w = img.width(), h = img.height();
    for (int x : {0, w / 2, w - 1}) {
        EXPECT_TRUE(ColourIs(img.pixel(x, 0), 255, 255, 255, 4)) << "top row, x " << x;
        EXPECT_TRUE(ColourIs(img.pixel(x, h - 1), 220, 220, 200, 4)) << "bottom row, x " << x;
    }
    // Equal colours: one plain clear.
    SetDisplayColor(7, RgbWord(10, 20, 30), nullptr);
    SetDisplayColor(8, RgbWord(10, 20, 30), nullptr);
    img = v->grabFramebuffer();
    EXPECT_TRUE(ColourIs(img.pixel(w / 2, 0), 10, 20, 30, 2));
    EXPECT_TRUE(ColourIs(img.pixel(w / 2, h - 1), 10, 20, 30, 2));
    EXPECT_EQ(qAlpha(img.pixel(w / 2, h / 2)), 255);
}

TEST_F(ModelViewGl, TexturedCubeFaceShowsTheTextureColour) {
    InstallTexturedCube();
    CModelviewerView* v = NewView([](ModelRenderSettings& s) { s.switches.ShowModelEdges = 0; });
    v->OnUpdate(kHintFileLoaded);
    ASSERT_GT(CurrentDocument()->model->materials[0]->textureName, 0);
    FaceTheFront(v);
    const QImage img = v->grabFramebuffer();
    const QRgb c = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_GT(qRed(c), 180);
    EXPECT_LT(qGreen(c), 40);
    EXPECT_LT(qBlue(c), 40);
}

TEST_F(ModelViewGl, TextureMadeInOneViewDrawsInTheOther) {
    InstallTexturedCube();
    CModelviewerView* a = NewView();
    CModelviewerView* b = NewView([](ModelRenderSettings& s) { s.switches.ShowModelEdges = 0; });
    // Only view a makes the texture, in its own context.
    a->OnUpdate(kHintFileLoaded);
    Material& m = *CurrentDocument()->model->materials[0];
    ASSERT_GT(m.textureName, 0);
    QOpenGLContext* ca = a->context();
    QOpenGLContext* cb = b->context();
    ASSERT_NE(ca, cb);
    EXPECT_TRUE(QOpenGLContext::areSharing(ca, cb));
    b->ResetCamera();
    FaceTheFront(b);
    b->renderer().Invalidate();
    const QImage img = b->grabFramebuffer();
    const QRgb c = img.pixel(img.width() / 2, img.height() / 2);
    EXPECT_GT(qRed(c), 180);
    EXPECT_LT(qGreen(c), 40);
}

TEST_F(ModelViewGl, FaceColorModeTwoDrawsEdgesInItsColour) {
    auto doc = MakeCube(10.0);
    doc->model->ComputeBounds();
    SetCurrentDocument(std::move(doc));
    SetDisplayColor(7, RgbWord(255, 255, 255), nullptr);
    SetDisplayColor(8, RgbWord(255, 255, 255), nullptr);
    CModelviewerView* v = NewView([](ModelRenderSettings& s) {
        s.faceColorMode = 2;
        s.switches.ShowModelFaces = 0;
    });
    v->OnUpdate(kHintFileLoaded);
    const QImage img = v->grabFramebuffer();
    // The middle of every cube edge that is in front: look round it for the
    // edge colour (0.6, 0.6, 0.5).
    const ModelObject& obj = *CurrentDocument()->model->objects[0];
    GLViewTransform t = v->camera().Snapshot();
    int found = 0, probed = 0;
    for (auto& e : obj.edges) {
        ProjectedPoint p = t.Project((e->v1->pos[0] + e->v2->pos[0]) / 2,
                                     (e->v1->pos[1] + e->v2->pos[1]) / 2,
                                     (e->v1->pos[2] + e->v2->pos[2]) / 2);
        const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
        if (px < 2 || py < 2 || px >= img.width() - 2 || py >= img.height() - 2) continue;
        ++probed;
        bool hit = false;
        for (int dy = -2; dy <= 2 && !hit; ++dy)
            for (int dx = -2; dx <= 2 && !hit; ++dx)
                hit = Near(img.pixel(px + dx, py + dy), 153, 153, 128, 20);
        if (hit) ++found;
    }
    // Where two edges cross in the picture their smoothed pixels mix: one
    // probe may miss.
    EXPECT_GE(probed, 6);
    EXPECT_GE(found, probed - 1);
    // And no line in the fold colours anywhere.
    int blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) blue += Near(img.pixel(x, y), 0, 0, 255, 60);
    EXPECT_EQ(blue, 0);
}

TEST_F(ModelViewGl, EqualConesShareOneListAndTextDarkensPixels) {
    CModelviewerView* v = NewView();
    v->makeCurrent();
    const int before = CachedListCount(kGluCone);
    DrawCone(2, 8);
    DrawCone(2, 8);
    EXPECT_EQ(CachedListCount(kGluCone), before + 1);
    DrawCone(2, 8.5);
    DrawCone(2.5, 8);
    EXPECT_EQ(CachedListCount(kGluCone), before + 3);
    const unsigned base = BuildOutlineFont("Liberation Sans");
    ASSERT_NE(base, 0u);
    EXPECT_GT(OutlineGlyphMetrics()['1'].cellIncX, 0.3f);
    EXPECT_GT(OutlineTextWidth("123"), 1.0);
    DeleteOutlineFont(base);
    v->doneCurrent();
}

TEST_F(ModelViewGl, UpdateHintTable) {
    InstallTexturedCube();
    CModelviewerView* v = NewView();
    std::vector<int> told;
    v->SetUpdateAllViews([&](int h) { told.push_back(h); });
    v->OnUpdate(kHintFileLoaded);
    const Model3D& m = *CurrentDocument()->model;
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(v->camera().centre[i], m.center[i]);
    // After loading, the cube stands in the middle of the view.
    QImage img = v->grabFramebuffer();
    EXPECT_GT(qRed(img.pixel(img.width() / 2, img.height() / 2)), 120);
    EXPECT_LT(qGreen(img.pixel(img.width() / 2, img.height() / 2)), 60);

    auto turned = [&] {
        v->camera().angleX = 5;
        v->camera().angleY = 6;
        v->pickState().hoveredFace = {42, 0};  // an id; whether it resolves does not matter here
    };
    struct Case { int hint; bool reset; bool pickCleared; double angleX; } cases[] = {
        {kHintModelMirrored, false, false, 5},  {kHintModelPositionReset, true, false, 30},
        {kHintAxesChanged, true, false, 30},    {kHintAxesChanged2, true, false, -30},
        {kHintUnfolded, false, true, 5},        {kHintUndoRedo, false, true, 5},
        {kHintObjectDeleted, false, true, 5},   {kHintEditModeChanged, false, true, 5},
        {kHintRedraw, false, false, 5},         {kHintFileLoaded, true, true, 30}};
    for (const Case& c : cases) {
        turned();
        v->OnUpdate(c.hint);
        EXPECT_DOUBLE_EQ(v->camera().angleX, c.angleX) << "hint " << c.hint;
        EXPECT_DOUBLE_EQ(v->camera().angleY, c.reset ? -30 : 6) << "hint " << c.hint;
        EXPECT_EQ(v->pickState().hoveredFace.empty(), c.pickCleared) << "hint " << c.hint;
    }
    v->pickState() = {};
    EXPECT_TRUE(told.empty());
    v->OnUpdate(kHintTextureFilterChanged);
    EXPECT_EQ(told, std::vector<int>{kHintRedraw});
    EXPECT_GT(CurrentDocument()->model->materials[0]->textureName, 0);
}

// The hovered edge shows green until the pointer moves again; a tool
// switch takes it off at once.
TEST_F(ModelViewGl, AToolSwitchTakesTheHoveredEdgeOffAtOnce) {
    InstallTexturedCube();
    DevTool tool = DevTool::SeparateJoin;
    CModelviewerView* v = NewView([&tool](ModelRenderSettings& s) { s.devTool = tool; });
    v->OnUpdate(kHintFileLoaded);
    FaceTheFront(v);
    auto greens = [v] {
        const QImage img = v->grabFramebuffer();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                n += qGreen(p) > 120 && qRed(p) < 60 && qBlue(p) < 60;
            }
        return n;
    };
    v->OnUpdate(kHintRedraw);
    // An edge that shows from the front, hovered.
    bool shown = false;
    for (const auto& e : CurrentDocument()->model->objects[0]->edges) {
        v->pickState().hoveredEdge = RefOf(e.get());
        if ((shown = greens() > 0)) break;
    }
    ASSERT_TRUE(shown) << "a hovered edge is drawn green";
    tool = DevTool::Measure;
    v->OnUpdate(kHintToolSwitched);
    EXPECT_TRUE(v->pickState().hoveredEdge.empty());
    EXPECT_EQ(greens(), 0);
}

TEST_F(ModelViewGl, OutlineTextDarkensPixelsWhereItIsDrawn) {
    CModelviewerView* v = NewView();
    v->makeCurrent();
    const unsigned base = BuildOutlineFont("Liberation Sans");
    ASSERT_NE(base, 0u);
    const int w = 160 * v->devicePixelRatio(), h = 120 * v->devicePixelRatio();
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(1, 1, 1, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(w / 2.0f, h / 2.0f - 15, 0);
    glScalef(40, 40, 1);
    glColor3f(0, 0, 0);
    DrawOutlineText("123", base);
    glFinish();
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    DeleteOutlineFont(base);
    v->doneCurrent();
    // Dark pixels only in the text's box (centred, about 67 x 29 pixels).
    const double half = OutlineTextWidth("123") * 40 / 2;
    int inside = 0, outside = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (px[(static_cast<size_t>(y) * w + x) * 4] > 100) continue;
            const bool inBox = std::abs(x - w / 2.0) <= half + 2 && y >= h / 2 - 18 && y <= h / 2 + 15;
            (inBox ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
}

// The CPU matrices equal what OpenGL's own matrix calls build.
TEST_F(ModelViewGl, ProjectionMatchesOpenGLMatrixCalls) {
    InstallTexturedCube();
    CModelviewerView* v = NewView();
    v->OnUpdate(kHintFileLoaded);
    ModelCamera& cam = v->camera();
    cam.panX = 0.013;
    cam.distance = -1.7;
    cam.angleX = 12.5;
    cam.angleY = -101;
    cam.SetupProjection();
    const Model3D& m = *CurrentDocument()->model;
    v->makeCurrent();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const double w = cam.width, h = cam.height, n = cam.k * 0.1;
    glFrustum(-0.05, 0.05, -0.05 * h / w, 0.05 * h / w, n, 2000.0);
    glTranslatef(0, 0, -30 * n);
    glTranslatef(cam.panX, cam.panY, 0);
    glTranslatef(0, 0, cam.distance);
    glRotated(cam.angleX, 1, 0, 0);
    glRotated(cam.angleY, 0, 1, 0);
    glScaled(2.0 / m.size, 2.0 / m.size, 2.0 / m.size);
    glTranslatef(-cam.centre[0], -cam.centre[1], -cam.centre[2]);
    double gl[16];
    glGetDoublev(GL_PROJECTION_MATRIX, gl);
    glLoadIdentity();
    glOrtho(-3, 5, -2, 7, -1, 9);
    double glo[16];
    glGetDoublev(GL_PROJECTION_MATRIX, glo);
    glPopMatrix();
    v->doneCurrent();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(cam.projection[i], gl[i], 1e-5 * (1 + std::abs(gl[i]))) << i;
    double o[16];
    MatIdentity(o);
    MatOrtho(o, -3, 5, -2, 7, -1, 9);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(o[i], glo[i], 1e-6) << i;
}

// With one part selected, the other parts are faint blue ghosts.
TEST_F(ModelViewGl, PartsHighlightShowsOtherPartsAsGhosts) {
    auto doc = MakeCube(10.0);
    for (auto& e : doc->model->objects[0]->edges) e->designation = 1;
    ASSERT_TRUE(builders::Unfold(*doc));
    ASSERT_GE(doc->development->parts.size(), 2u);
    UpdateModelDisplayPositions(*doc->model);
    // The part of the back face (normal -z) is selected; the front face is a ghost.
    ModelFace* back = nullptr;
    ModelFace* front = nullptr;
    for (auto& f : doc->model->objects[0]->faces) {
        if (f->normal[2] < -0.9) back = f.get();
        if (f->normal[2] > 0.9) front = f.get();
    }
    ASSERT_TRUE(back && front && back->part && front->part && back->part != front->part);
    back->part->selected = 1;
    SetCurrentDocument(std::move(doc));
    SetDisplayColor(7, RgbWord(255, 255, 255), nullptr);
    SetDisplayColor(8, RgbWord(255, 255, 255), nullptr);
    CModelviewerView* v = NewView([](ModelRenderSettings& s) {
        s.switches.ShowModelEdges = 0;
        s.lighting = false;
    });
    v->OnUpdate(kHintFileLoaded);
    FaceTheFront(v);
    QImage img = v->grabFramebuffer();
    QRgb c = img.pixel(img.width() / 2, img.height() / 2);
    // Without highlighting the front face shows in colour 0 (no material).
    EXPECT_TRUE(ColourIs(c, 217, 217, 255, 3));
    displayState().HighlightPartsIn3D = 1;
    img = v->grabFramebuffer();
    c = img.pixel(img.width() / 2, img.height() / 2);
    // The grey back side of the selected back face seen through a ghost of
    // alpha 0.1 in (0.5, 0.5, 0.8): blue exceeds red by a tenth of 0.3.
    EXPECT_FALSE(Near(c, 217, 217, 255, 20));
    EXPECT_EQ(qRed(c), qGreen(c));
    EXPECT_NEAR(qBlue(c) - qRed(c), 0.1 * (204 - 127.5), 3);
}

// Every drawing path runs without an OpenGL error: markers, gizmo, material
// outline, the overlays, the wash, the folding animation.
TEST_F(ModelViewGl, EveryDrawingPathLeavesNoGlError) {
    InstallTexturedCube();
    PMdoc& doc = *CurrentDocument();
    ModelObject& obj = *doc.model->objects[0];
    obj.faces[0]->flag2 = 1;  // a marked face
    ModelEditMode editMode = ModelEditMode::ShapeOps;
    CModelviewerView* v = NewView([&](ModelRenderSettings& s) {
        s.editMode = editMode;
        s.shapeSubMode = ShapeOperation::MoveVertex;
        s.devTool = DevTool::Measure;
    });
    v->OnUpdate(kHintFileLoaded);
    v->pickState().firstVertex = RefOf(obj.vertices[0].get());
    v->pickState().hoveredVertex = RefOf(obj.vertices[1].get());
    v->pickState().hoveredCorner = RefOf(obj.faces[1]->corners[0].get());
    v->pickState().hoveredEdge = RefOf(obj.edges[0].get());
    v->highlightedMaterial = doc.model->materials[0].get();
    auto drawn = [&](const char* what) {
        v->grabFramebuffer();
        v->makeCurrent();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
        v->doneCurrent();
    };
    v->makeCurrent();
    while (glGetError() != GL_NO_ERROR) {}
    v->doneCurrent();
    drawn("markers and gizmo");
    for (int mode : {1, 2, 3}) {
        displayState().ModelOverlayMode = mode;
        drawn("overlay");
    }
    displayState().EmphasizeFoldLines = 1;
    editMode = ModelEditMode::SplitSmooth;
    drawn("wash");
    builders::Unfold(doc);
    UpdateModelDisplayPositions(*doc.model);
    v->OnUpdate(kHintUnfolded);
    drawn("with a development");
    doc.animating = 1;
    doc.foldFraction = 0.5;
    drawn("folding animation");
    doc.animating = 0;
    displayState().HighlightPartsIn3D = 1;
    drawn("parts");
}

// Draws the view's model both ways (a display list of immediate-mode calls,
// then the recording) and expects the very same pixels; the recording also
// with its long batches split across four threads, in pieces of one face on
// and in pieces of 40 (some batches then too short to split), and with every
// batch in buffers of its own.
void ExpectRecordingMatchesImmediate(CModelviewerView* v, const char* what) {
    const int compiled = v->renderer().compileCount();
    v->renderer().SetUseVertexBuffers(false);
    const QImage immediate = v->grabFramebuffer();
    v->renderer().SetUseVertexBuffers(true);
    ASSERT_FALSE(immediate.isNull());
    // The model covers the middle of the picture.
    EXPECT_NE(immediate.pixel(immediate.width() / 2, immediate.height() / 2), immediate.pixel(1, 1))
        << what;
    const size_t savedLimit = ParallelWorkerLimit();
    const struct {
        size_t minPerThread, runBytes;
    } splits[] = {{kMinFacesPerThread, GlRecording::kRunBytes},
                  {1, GlRecording::kRunBytes},
                  {40, GlRecording::kRunBytes},
                  {kMinFacesPerThread, 1}};
    for (const auto& split : splits) {
        SetParallelWorkerLimit(split.minPerThread == kMinFacesPerThread ? savedLimit : 4);
        v->renderer().SetMinFacesPerThread(split.minPerThread);
        v->renderer().SetRecordingRunBytes(split.runBytes);
        const QImage recorded = v->grabFramebuffer();
        int differ = 0;
        for (int y = 0; y < immediate.height(); ++y)
            for (int x = 0; x < immediate.width(); ++x) differ += immediate.pixel(x, y) != recorded.pixel(x, y);
        EXPECT_EQ(differ, 0) << what << ", at least " << split.minPerThread
                             << " faces per thread, buffers of " << split.runBytes << " bytes ("
                             << v->renderer().RecordingRuns() << ")";
        if (split.runBytes == 1) {
            EXPECT_GT(v->renderer().RecordingRuns(), 1u) << what;
        }
    }
    SetParallelWorkerLimit(savedLimit);
    v->renderer().SetMinFacesPerThread(kMinFacesPerThread);
    v->renderer().SetRecordingRunBytes(GlRecording::kRunBytes);
    EXPECT_EQ(v->renderer().compileCount(), compiled + 1 + std::size(splits)) << what;
}

// The recording in vertex buffers draws the very pixels that the display list
// of immediate-mode calls draws, in every drawing mode.
TEST_F(ModelViewGl, VertexBuffersDrawTheSamePixelsAsImmediateMode) {
    auto owned = builders::MakeCubeSphere(4);
    PMdoc& doc = *owned;
    Model3D& m = *doc.model;
    auto plain = std::make_unique<Material>();
    plain->SetColor(0.2f, 0.8f, 0.3f);
    m.materials.push_back(std::move(plain));
    auto textured = std::make_unique<Material>();
    auto* img = new TextureImage;
    ASSERT_TRUE(img->Allocate(8, 8));
    for (int i = 0; i < 8 * 8 * 3; ++i) img->pixels[i] = static_cast<uint8_t>(i * 37);
    ASSERT_TRUE(textured->SetTextureImage(img));
    m.materials.push_back(std::move(textured));
    int k = 0;
    for (auto& obj : m.objects) {
        for (auto& f : obj->faces) {
            f->material = k % 3 == 2 ? -1 : k % 3;
            for (auto& c : f->corners) {
                c->u = c->vertex->pos[0] / 7;
                c->v = c->vertex->pos[1] / 7;
                for (int i = 0; i < 3; ++i) c->shade[i] = static_cast<float>((k * 13 + i * 71) % 100) / 100;
            }
            ++k;
        }
    }
    m.objects[0]->faces[3]->flag2 = 1;  // a marked face
    m.ComputeBounds();
    SetCurrentDocument(std::move(owned));
    ModelRenderSettings settings;
    CModelviewerView* v = NewView([&](ModelRenderSettings& s) {
        const DisplayState sw = s.switches;
        s = settings;
        s.switches = sw;
    });
    v->OnUpdate(kHintFileLoaded);
    v->camera().angleX = 20;
    v->camera().angleY = 35;
    v->SetupProjection();
    v->highlightedMaterial = m.materials[0].get();
    auto same = [&](const char* what) { ExpectRecordingMatchesImmediate(v, what); };
    same("materials, textures and edges");
    settings.faceColorMode = 2;
    same("corner shades");
    settings.faceColorMode = 1;
    same("one colour");
    settings.faceColorMode = 0;
    settings.lighting = false;
    same("lighting off");
    settings.lighting = true;
    displayState().EmphasizeFoldLines = 1;
    same("the wash over textured faces");
    displayState().EmphasizeFoldLines = 0;
    for (auto& e : m.objects[0]->edges) e->designation = (e->v1->pos[0] > 0) ? 1 : 0;
    ASSERT_TRUE(builders::Unfold(doc));
    ASSERT_GE(doc.development->parts.size(), 2u);
    UpdateModelDisplayPositions(m);
    doc.development->parts[0]->selected = 1;
    v->OnUpdate(kHintUnfolded);
    v->pickState().hoveredEdge = RefOf(m.objects[0]->edges[5].get());
    same("development: display positions and a selected part");
    settings.partsSeparateIndex = 0;
    same("development: edges at the vertices");
    displayState().HighlightPartsIn3D = 1;
    same("parts, the others as ghosts");
    settings.faceColorMode = 2;
    same("parts in corner shades");
}

// The back sides (copied from the recorded fronts) show where a model is
// open: a wavy sheet seen from below, in grey and in dimmed corner shades.
TEST_F(ModelViewGl, RecordedBackSidesMatchImmediateMode) {
    auto owned = builders::MakeOpenGrid(8, 8, 2.0, 2.0);
    int k = 0;
    for (auto& obj : owned->model->objects)
        for (auto& f : obj->faces) {
            for (auto& c : f->corners)
                for (int i = 0; i < 3; ++i) c->shade[i] = static_cast<float>((k * 17 + i * 53) % 100) / 100;
            ++k;
        }
    owned->model->ComputeBounds();
    SetCurrentDocument(std::move(owned));
    int mode = 0;
    CModelviewerView* v = NewView([&](ModelRenderSettings& s) { s.faceColorMode = mode; });
    v->OnUpdate(kHintFileLoaded);
    for (double angle : {25.0, -25.0}) {  // from above, from below
        v->camera().angleX = angle;
        v->camera().angleY = 10;
        v->SetupProjection();
        for (mode = 0; mode <= 2; mode += 2) {
            const std::string what = "mode " + std::to_string(mode) + " at " + std::to_string(angle);
            ExpectRecordingMatchesImmediate(v, what.c_str());
        }
    }
}

// Large batches, of more vertices than 16-bit indices reach: the fronts'
// vertices drawn in order (triangles) or by 16-bit indices in parts, each
// part counted from its own first vertex (quads); the backs at the fronts'
// positions with normals of their own, and the edges as lines between the
// fronts' vertices, both by 16-bit indices in parts. The pixels are the
// immediate mode's; the buffers hold the fronts' vertices (position and
// normal) and the backs' normals and no others, and two bytes per index.
TEST_F(ModelViewGl, LargeBatchesDrawFromNarrowIndicesTheSamePixels) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<PMdoc>()> make;
        size_t cornersPerFace;
        bool frontsInOrder;
    } cases[] = {
        {"triangles", [] { return builders::MakeCubeSphere(43); }, 3, true},
        {"quads", [] { return builders::MakeTorus(130, 128); }, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = c.make();
        size_t faces = 0, edges = 0;
        for (auto& obj : owned->model->objects) {
            faces += obj->faces.size();
            edges += obj->edges.size();
        }
        const size_t corners = faces * c.cornersPerFace;
        ASSERT_GT(corners, 65536u);
        owned->model->ComputeBounds();
        SetCurrentDocument(std::move(owned));
        CModelviewerView* v = NewView();
        v->OnUpdate(kHintFileLoaded);
        v->camera().angleX = 20;
        v->camera().angleY = 30;
        v->SetupProjection();
        ExpectRecordingMatchesImmediate(v, c.what);
        v->grabFramebuffer();
        const ModelRenderer& r = v->renderer();
        EXPECT_EQ(r.RecordingVertexBytes(), corners * 9 * sizeof(float));
        const size_t fan = faces * 3 * (c.cornersPerFace - 2);
        const size_t faceIndices = (c.frontsInOrder ? 1 : 2) * fan;
        EXPECT_GE(r.RecordingIndexBytes(), 2 * faceIndices);
        EXPECT_LE(r.RecordingIndexBytes(), 2 * (faceIndices + 2 * edges) + 64);
        views_.clear();
    }
}

// Several objects, one of them hidden, split across threads: the pieces run
// over the objects' faces as one list, and the hidden one's are left out.
TEST_F(ModelViewGl, RecordingOfSeveralObjectsWithAHiddenOneMatchesImmediateMode) {
    auto owned = builders::MakeCubeSphere(3);
    Model3D& m = *owned->model;
    for (double dx : {25.0, -25.0}) {
        auto other = builders::MakeCubeSphere(2, 8.0);
        std::unique_ptr<ModelObject> moved = std::move(other->model->objects[0]);
        moved->model = &m;
        for (auto& vx : moved->vertices) vx->pos[0] += dx;
        m.objects.push_back(std::move(moved));
    }
    m.objects[1]->visible = 0;
    int k = 0;
    for (auto& obj : m.objects)
        for (auto& f : obj->faces) {
            for (auto& c : f->corners)
                for (int i = 0; i < 3; ++i) c->shade[i] = static_cast<float>((k * 29 + i * 41) % 100) / 100;
            ++k;
        }
    m.ComputeBounds();
    PMdoc& doc = *owned;
    SetCurrentDocument(std::move(owned));
    int mode = 0;
    CModelviewerView* v = NewView([&](ModelRenderSettings& s) { s.faceColorMode = mode; });
    v->OnUpdate(kHintFileLoaded);
    v->camera().angleX = 20;
    v->camera().angleY = 30;
    v->SetupProjection();
    for (mode = 0; mode <= 2; mode += 2) ExpectRecordingMatchesImmediate(v, "model");
    mode = 0;
    ASSERT_TRUE(builders::Unfold(doc));
    UpdateModelDisplayPositions(m);
    v->OnUpdate(kHintUnfolded);
    ExpectRecordingMatchesImmediate(v, "development");
    displayState().HighlightPartsIn3D = 1;
    ExpectRecordingMatchesImmediate(v, "parts");
}

// After an unfold a face's corners at one vertex are drawn apart. Where the
// face's loop passes that vertex more than once (petals), the triangles of
// no area that fill out the count must not open into slivers, which show
// their grey back sides: the face, seen from the front, shows its front
// colour only, drawn together or apart.
TEST_F(ModelViewGl, FacesThroughOnePointSeveralTimesDrawNoSliversApart) {
    for (int count : {4, 5}) {
        SCOPED_TRACE(std::to_string(count) + " petals");
        auto owned = builders::MakeFromLoop(builders::Petals(count, 1.0));
        PMdoc& doc = *owned;
        SetCurrentDocument(std::move(owned));
        SetDisplayColor(7, RgbWord(255, 255, 255), nullptr);
        SetDisplayColor(8, RgbWord(255, 255, 255), nullptr);
        CModelviewerView* v = NewView(
            [](ModelRenderSettings& s) {
                s.switches.ShowModelEdges = 0;
                s.lighting = false;
            },
            {480, 360});
        v->OnUpdate(kHintFileLoaded);
        FaceTheFront(v);
        // Pixels of the front colour (colour 0, no material) and of grey.
        auto pixels = [](const QImage& img, bool front) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y) {
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = img.pixel(x, y);
                    n += front ? Near(c, 217, 217, 255, 3)
                               : qRed(c) < 240 && std::abs(qRed(c) - qGreen(c)) <= 3 && std::abs(qGreen(c) - qBlue(c)) <= 3;
                }
            }
            return n;
        };
        const QImage together = v->grabFramebuffer();
        EXPECT_GT(pixels(together, true), 480 * 360 / 10);
        EXPECT_EQ(pixels(together, false), 0);
        ASSERT_TRUE(builders::Unfold(doc));
        UpdateModelDisplayPositions(*doc.model);
        v->OnUpdate(kHintUnfolded);
        const QImage apart = v->grabFramebuffer();
        EXPECT_GT(pixels(apart, true), 480 * 360 / 10);
        EXPECT_EQ(pixels(apart, false), 0);
    }
}

TEST_F(ModelViewGl, FaceMaterialFallsBackToTheDefaultMaterial) {
    InstallTexturedCube();
    const PMdoc& doc = *CurrentDocument();
    EXPECT_EQ(&FaceMaterial(doc, 0), doc.model->materials[0].get());
    EXPECT_EQ(&FaceMaterial(doc, -1), &doc.model->defaultMaterial);
    EXPECT_EQ(&FaceMaterial(doc, 1), &doc.model->defaultMaterial);
}

}  // namespace

int main(int argc, char** argv) {
    viewsgl::PrepareOpenGL();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
