// The 3D view's edit modes through the real window on the spider: a click on
// a model edge in the cut-edges mode marks it and Undo clears the mark; the
// rotation centre command takes the next click and gives the previous mode
// back; a vertex picked for the shape gizmo. FOLDERON_MODEL_SHOTS=folder
// saves the screen after each step, to look at by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <cmath>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "views/DisplayState.h"
#include "views/model3d/ModelView.h"
#include "views/model3d/edit/ModelEditHost.h"
#include "views/model3d/edit/ModelPick.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

void Shot(const char* name) {
    SaveScreenShot("FOLDERON_MODEL_SHOTS", name);
}

// Two clicks at one place make a double click unless this much time passes.
void PastDoubleClick() {
    // The extra 100 ms keep the next press clear of the interval itself, so it counts as a new
    // single click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
}

// The view's last frame around a point, three times enlarged.
void CloseUp(CModelviewerView& view, QPoint at, const char* name) {
    // Without the folder it returns before the frame is grabbed, so a normal run pays nothing for
    // the close-ups.
    const QString folder = qEnvironmentVariable("FOLDERON_MODEL_SHOTS");
    if (folder.isEmpty()) return;
    // The cut is 120 by 120 pixels with the point at its centre. A point may lie only 40 pixels
    // from the border, so the square can reach past the frame; QImage::copy fills that part with
    // blank pixels.
    const QImage frame = view.grabFramebuffer().copy(at.x() - 60, at.y() - 60, 120, 120);
    frame.scaled(360, 360).save(
        QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")), "PNG");
}

// The edge is kept as indexes into the model, not as a pointer, so it can be looked up afresh
// after each command. `at` is in the view's own pixels.
struct EdgeAt {
    size_t object = 0, index = 0;
    QPoint at;
};

// An edge with two sides whose midpoint shows well inside the view and
// picks that very edge.
bool FindPickableEdge(const CModelviewerView& view, const Model3D& model, EdgeAt& out) {
    // One snapshot serves the whole search, so every edge is projected and picked with the same
    // camera.
    const GLViewTransform snap = const_cast<CModelviewerView&>(view).camera().Snapshot();
    for (size_t o = 0; o < model.objects.size(); ++o) {
        const ModelObject& obj = *model.objects[o];
        for (size_t i = 0; i < obj.edges.size(); ++i) {
            const ModelEdge& e = *obj.edges[i];
            // An edge with only one side is passed over.
            if (!e.b) continue;
            GLViewTransform t = snap;
            ProjectedPoint p;
            if (!t.ProjectPoint(p, (e.v1->pos[0] + e.v2->pos[0]) / 2,
                                (e.v1->pos[1] + e.v2->pos[1]) / 2,
                                (e.v1->pos[2] + e.v2->pos[2]) / 2))
                continue;
            // Mouse events take whole pixels, so the pick below is tried at the rounded point, the
            // same one that is clicked later.
            const QPoint at(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
            if (at.x() < 40 || at.y() < 40 || at.x() > view.width() - 40 ||
                at.y() > view.height() - 40)
                continue;
            // Another edge may be picked at this pixel, so the result has to name this very edge:
            // the object by its serial, not by its place in the list, and the edge by its index.
            if (PickModelEdge(model, snap, at.x(), at.y(), ModelEditMode::CutEdges) ==
                ModelRecordRef{obj.serial, static_cast<uint32_t>(i)}) {
                out = {o, i, at};
                return true;
            }
        }
    }
    return false;
}

TEST(ModelEdit, ClickMarksAnEdgeUndoClearsItAndTheRotationCentreReturns) {
    // Declared before the app, so it is destroyed after it.
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    PMdoc* doc = CurrentDocument();
    ASSERT_TRUE(doc && doc->model);
    auto* view = dynamic_cast<CModelviewerView*>(frame->modelPane());
    ASSERT_NE(view, nullptr);
    // The picks, the mouse points and the grabbed frame share the same numbers, which holds only
    // at one device pixel per unit.
    ASSERT_EQ(view->devicePixelRatioF(), 1.0);
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kModeCutEdges);
    ASSERT_EQ(shell::toolState().modelMode, ModelEditMode::CutEdges);
    QTest::qWait(50);

    EdgeAt edge;
    ASSERT_TRUE(FindPickableEdge(*view, *doc->model, edge));
    // Goes through the current document at each call, so no edge pointer is held across the click
    // and the Undo.
    auto edgeNow = [&] {
        return CurrentDocument()->model->objects[edge.object]->edges[edge.index].get();
    };
    // The edge must start unmarked, or the 1 expected after the click would prove nothing.
    ASSERT_EQ(edgeNow()->designation, 0u);
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](QPoint p) { return view->mapTo(frame, p); };
    // The pointer starts 30 pixels below the edge, so the next move really arrives on it and sets
    // the hover.
    QTest::mouseMove(win, inWindow(edge.at + QPoint(0, 30)));
    QTest::qWait(20);
    QTest::mouseMove(win, inWindow(edge.at));
    QTest::qWait(50);
    EXPECT_FALSE(view->pickState().hoveredEdge.empty()) << "the hover shows the edge";
    Shot("1-hovered-edge");
    CloseUp(*view, edge.at, "1-hovered-edge-closeup");
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, inWindow(edge.at));
    QTest::qWait(50);
    EXPECT_EQ(edgeNow()->designation, 1u);
    // The pointer leaves the edge first, so the picture shows the mark and not the hover.
    QTest::mouseMove(win, inWindow(edge.at + QPoint(0, 30)));
    QTest::qWait(50);
    Shot("2-marked-edge");
    CloseUp(*view, edge.at, "2-marked-edge-closeup");

    frame->commands().UpdateAll();
    ASSERT_TRUE(frame->commands().action(cmd::kUndo)->isEnabled());
    frame->commands().Execute(cmd::kUndo);
    QTest::qWait(20);
    EXPECT_EQ(edgeNow()->designation, 0u);

    // The rotation centre: the next click picks a vertex, then the cut-edges
    // mode is back.
    frame->commands().UpdateAll();
    ASSERT_TRUE(frame->commands().action(cmd::kRotationCentre)->isEnabled());
    frame->commands().Execute(cmd::kRotationCentre);
    ASSERT_EQ(shell::toolState().modelMode, ModelEditMode::RotationCentre);
    const ModelVertex* vertex = edgeNow()->v1;
    GLViewTransform t = view->camera().Snapshot();
    const ProjectedPoint pv = t.Project(vertex->pos[0], vertex->pos[1], vertex->pos[2]);
    const QPoint vAt(static_cast<int>(std::lround(pv.x)), static_cast<int>(std::lround(pv.y)));
    // The pixel of `v1` may pick a different vertex, so the checks below use what the pick returns
    // there, not `v1` itself.
    const ModelVertex* picked = ResolveVertex(
        CurrentDocument()->model.get(), PickModelVertex(*CurrentDocument()->model, t, vAt.x(), vAt.y()));
    ASSERT_NE(picked, nullptr);
    PastDoubleClick();
    QTest::mouseMove(win, inWindow(vAt));
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, inWindow(vAt));
    QTest::qWait(50);
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::CutEdges);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(view->camera().centre[k], picked->pos[k]);
    EXPECT_EQ(edgeNow()->designation, 0u) << "the centre's click marks nothing";

    // The shape gizmo on a clicked vertex.
    frame->commands().Execute(cmd::kModeShapeOps);
    ASSERT_EQ(shell::toolState().modelMode, ModelEditMode::ShapeOps);
    shell::toolState().shapeOperation = ShapeOperation::MoveVertex;
    // The last click moved the camera's centre, so the old snapshot can no longer tell where the
    // vertex shows.
    t = view->camera().Snapshot();
    const ProjectedPoint pg = t.Project(picked->pos[0], picked->pos[1], picked->pos[2]);
    const QPoint gAt(static_cast<int>(std::lround(pg.x)), static_cast<int>(std::lround(pg.y)));
    PastDoubleClick();
    QTest::mouseMove(win, inWindow(gAt));
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, inWindow(gAt));
    QTest::qWait(50);
    EXPECT_FALSE(view->pickState().firstVertex.empty());
    Shot("3-gizmo");
    CloseUp(*view, gAt, "3-gizmo-closeup");

    // A handle dragged: the vertex moves and the frame shows it moved.
    QPoint handle;
    bool found = false;
    // Searches row by row from the top left of a 101 by 101 pixel square round the vertex and
    // takes the first hit on any axis. Points near the vertex are skipped: (10, 5) adds up to 15
    // and is passed over, (10, 6) to 16 and is tried.
    for (int dy = -50; dy <= 50 && !found; ++dy)
        for (int dx = -50; dx <= 50 && !found; ++dx)
            if (std::abs(dx) + std::abs(dy) > 15 &&
                PickGizmoAxis(t, picked->pos, CurrentDocument()->model->size,
                              view->camera().angleY, gAt.x() + dx, gAt.y() + dy)
                        .axis != 0) {
                handle = gAt + QPoint(dx, dy);
                found = true;
            }
    ASSERT_TRUE(found);
    // Copied by value, because `picked` points at the live vertex that the drag changes.
    const double before[3] = {picked->pos[0], picked->pos[1], picked->pos[2]};
    const int compiled = view->renderer().compileCount();
    const size_t undo = CurrentDocument()->undoModel.size();
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(handle));
    // The moves go to (4, 3), (8, 6), (12, 9) and (16, 12) from the handle, and the release comes
    // at the last of them.
    for (int k = 1; k <= 4; ++k) {
        QTest::mouseMove(win, inWindow(handle + QPoint(4 * k, 3 * k)));
        QTest::qWait(20);
    }
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow(handle + QPoint(16, 12)));
    QTest::qWait(50);
    // Which axis was found is not known, so a change in any one coordinate is enough.
    EXPECT_TRUE(before[0] != picked->pos[0] || before[1] != picked->pos[1] ||
                before[2] != picked->pos[2]);
    EXPECT_GT(view->renderer().compileCount(), compiled);
    // Four moves in one drag still make a single undo entry.
    EXPECT_EQ(CurrentDocument()->undoModel.size(), undo + 1);
    EXPECT_TRUE(app.document()->IsModified());
    CloseUp(*view, gAt, "4-vertex-dragged-closeup");

    // The drag left the document modified; the flag is cleared before the window is closed.
    app.document()->SetModifiedFlag(false);
    frame->close();
}

}  // namespace
