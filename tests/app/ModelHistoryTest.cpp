// The history of model edits driven through the frame's commands: every
// edit of the model can be undone and redone, the 3D view's rotation centre
// stays on the model through them, and display switches leave the history's
// bytes alone.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFakes.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/EditCommands.h"
#include "app/ToolState.h"
#include "app/UnfoldCommands.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "io/WorkFile.h"
#include "support/ModelBuilders.h"
#include "views/DisplayState.h"
#include "views/development/DevViewCore.h"
#include "views/model3d/ModelView.h"

namespace {

using Positions = std::vector<std::array<double, 3>>;

Positions PositionsOf(const Model3D& m) {
    Positions out;
    for (const auto& o : m.objects)
        for (const auto& v : o->vertices) out.push_back({v->pos[0], v->pos[1], v->pos[2]});
    return out;
}

// The orientation's matrix, then its offset.
std::array<double, 12> OrientationOf(const Model3D& m) {
    std::array<double, 12> out;
    std::copy(m.orientation, m.orientation + 9, out.begin());
    std::copy(m.orientationOffset, m.orientationOffset + 3, out.begin() + 9);
    return out;
}

struct Fixture {
    appfakes::Guard guard;
    CModelviewerDoc doc;
    CommandTable table;
    shell::UnfoldCommands unfolds{doc, nullptr};
    std::deque<int> results;  // the wizard's dialogs, one result each
    QTemporaryDir dir;

    Fixture() {
        displayState() = {};
        shell::DefineCommands(table);
        shell::InstallEditCommands(table, doc, {});
        unfolds.Install(table);
        unfolds.scaleAutoTicked = [] { return true; };
        guard.dialogs.script = [this](QDialog&) {
            if (results.empty()) return 3;  // "閉じる"/"完了": end
            const int r = results.front();
            results.pop_front();
            return r;
        };
        shell::toolState().modelMode = ModelEditMode::View;
    }
    // A cube away from the origin, as after opening it: one entry.
    PMdoc& Cube() {
        SetCurrentDocument(builders::MakeCube());
        PMdoc& d = *CurrentDocument();
        d.undoModel.clear();
        d.PushUndoModel();
        return d;
    }
    void Run(int id) {
        table.UpdateAll();
        table.Execute(id);
    }
    bool Enabled(int id) {
        table.UpdateAll();
        return table.action(id)->isEnabled();
    }
    // The orientation wizard through its command, with the dialogs' results.
    void Wizard(std::initializer_list<int> codes) {
        results.assign(codes);
        Run(cmd::kChangeCoordinates);
        EXPECT_TRUE(results.empty());
    }
    QByteArray Bytes() {
        const QString path = dir.filePath(QStringLiteral("history.kvx"));
        if (SaveWorkFile(path.toStdString(), CurrentDocument(), kWorkFileModeCurrent) != 0) return {};
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The model edits that moved the model without an undo entry of their own.
struct Edit {
    const char* name;
    std::function<void(Fixture&)> run;
};

const std::vector<Edit>& MovingEdits() {
    static const std::vector<Edit> edits = {
        {"mirror x", [](Fixture& f) { f.Run(cmd::kMirrorX); }},
        {"mirror y", [](Fixture& f) { f.Run(cmd::kMirrorY); }},
        {"mirror z", [](Fixture& f) { f.Run(cmd::kMirrorZ); }},
        // No flip, a quarter turn on the front page, next, no mirror.
        {"wizard quarter turn", [](Fixture& f) { f.Wizard({2, 100, 1, 3}); }},
        // No flip, next, next, mirror.
        {"wizard mirror", [](Fixture& f) { f.Wizard({2, 1, 1, 1}); }},
    };
    return edits;
}

// Flip the faces (an entry), then the edit, undo, redo: undo gives the
// flipped cube, redo the edited model and the work file of before the undo.
TEST(ModelHistory, UndoThenRedoKeepsTheEdit) {
    for (const Edit& e : MovingEdits()) {
        SCOPED_TRACE(e.name);
        Fixture f;
        PMdoc& d = f.Cube();
        f.Run(cmd::kFlipFaces);
        const Positions flipped = PositionsOf(*d.model);
        const auto flippedOrientation = OrientationOf(*d.model);

        e.run(f);
        const Positions edited = PositionsOf(*d.model);
        const auto editedOrientation = OrientationOf(*d.model);
        ASSERT_NE(edited, flipped);
        EXPECT_TRUE(f.doc.IsModified());
        const QByteArray bytes = f.Bytes();
        ASSERT_FALSE(bytes.isEmpty());

        f.Run(cmd::kUndo);
        EXPECT_EQ(PositionsOf(*d.model), flipped);
        // A reload turns the fresh model as the objects are turned.
        EXPECT_EQ(OrientationOf(*d.model), flippedOrientation);
        EXPECT_TRUE(f.Enabled(cmd::kUndo)) << "the flip is still there to undo";

        f.Run(cmd::kRedo);
        EXPECT_EQ(PositionsOf(*d.model), edited);
        EXPECT_EQ(OrientationOf(*d.model), editedOrientation);
        EXPECT_TRUE(f.Bytes() == bytes);
        EXPECT_FALSE(f.Enabled(cmd::kRedo));
    }
}

// A wizard run that changes nothing takes no entry; one that only flips the
// faces takes one; a run after opening leaves the first entry to the opener.
TEST(ModelHistory, WizardTakesOneEntryWhenItChangedTheModel) {
    const struct {
        const char* name;
        std::vector<int> codes;
        size_t entries;
    } rows[] = {
        {"closed at once", {3}, 1},
        {"through without a change", {2, 1, 1, 3}, 1},
        {"faces flipped only", {1, 1, 1, 3}, 2},
        {"two turns and the mirror", {2, 100, 101, 1}, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        PMdoc& d = f.Cube();
        f.doc.SetModifiedFlag(false);
        f.results.assign(row.codes.begin(), row.codes.end());
        f.Run(cmd::kChangeCoordinates);
        EXPECT_EQ(d.undoModel.size(), row.entries);
        EXPECT_EQ(f.doc.IsModified(), row.entries > 1);
    }
}

// The rotation centre stays on the model when a mirror moves the model's
// centre, and again when undo and redo move it back and forth; a centre the
// user picked keeps its offset from the model's centre.
TEST(ModelHistory, RotationCentreFollowsTheModel) {
    const struct {
        const char* name;
        std::function<void(Fixture&)> run;
        std::array<double, 3> picked;  // offset of a picked centre
    } rows[] = {
        {"mirror x", [](Fixture& f) { f.Run(cmd::kMirrorX); }, {0, 0, 0}},
        {"mirror x, picked centre", [](Fixture& f) { f.Run(cmd::kMirrorX); }, {1, -2, 3}},
        {"mirror z, picked centre", [](Fixture& f) { f.Run(cmd::kMirrorZ); }, {0.5, 0, -4}},
        {"wizard mirror", [](Fixture& f) { f.Wizard({2, 1, 1, 1}); }, {0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        PMdoc& d = f.Cube();
        CModelviewerView view;
        f.doc.AddViewListener([&view](int h) { view.OnUpdate(h); });
        view.OnUpdate(kHintFileLoaded);
        ModelCamera& cam = view.camera();
        for (int k = 0; k < 3; ++k) cam.centre[k] = d.model->center[k] + row.picked[k];

        auto expectOnModel = [&](const char* when) {
            for (int k = 0; k < 3; ++k)
                EXPECT_DOUBLE_EQ(cam.centre[k], d.model->center[k] + row.picked[k]) << when << " " << k;
        };
        const std::array<double, 3> before = {d.model->center[0], d.model->center[1],
                                              d.model->center[2]};
        row.run(f);
        ASSERT_NE((std::array<double, 3>{d.model->center[0], d.model->center[1], d.model->center[2]}),
                  before);
        expectOnModel("after the edit");
        f.Run(cmd::kUndo);
        expectOnModel("after undo");
        f.Run(cmd::kRedo);
        expectOnModel("after redo");
    }
}

// Unfold, enlarge, the flap switch once or more: undo to the start and redo
// to the end give the work file of before, flaps shown or hidden.
TEST(ModelHistory, FlapSwitchLeavesTheHistorysBytes) {
    for (int switches : {1, 2, 3}) {
        SCOPED_TRACE(switches);
        Fixture f;
        PMdoc& d = f.Cube();
        // The development view measures the figure again on its hints.
        DevViewCore view;
        f.doc.AddViewListener([&view](int h) { view.OnUpdate(*CurrentDocument(), h); });
        f.Run(cmd::kUnfold);
        ASSERT_TRUE(d.development);
        f.Run(cmd::kFigureEnlarge);
        for (int i = 0; i < switches; ++i) f.Run(cmd::kShowFlaps);
        ASSERT_EQ(d.settings.bDrawFlap != 0, switches % 2 == 0);
        const QByteArray before = f.Bytes();
        ASSERT_FALSE(before.isEmpty());

        int undos = 0;
        while (f.Enabled(cmd::kUndo) && undos < 100) f.Run(cmd::kUndo), ++undos;
        EXPECT_EQ(undos, 1);  // the enlarge; the switch is no step of its own
        for (int i = 0; i < undos && f.Enabled(cmd::kRedo); ++i) f.Run(cmd::kRedo);
        EXPECT_TRUE(f.Bytes() == before);
    }
}

// Mirroring the model and the figure moves the parts to start at the left
// edge: the extent the work file and the history entry keep follows them,
// so that undo and redo past the mirror give the figure as it was.
TEST(ModelHistory, MirrorOfModelAndFigureKeepsTheExtentCurrent) {
    Fixture f;
    PMdoc& d = f.Cube();
    f.Run(cmd::kUnfold);
    ASSERT_TRUE(d.development);
    DevFigure& fig = *d.development;
    // Parts partly left of the page's origin, as a drag leaves them.
    for (const auto& p : fig.parts) p->Move(-40, 5);
    fig.UpdateExtent(false);
    f.Run(cmd::kMirrorBoth);
    const DevRect mirrored = fig.extent;
    ASSERT_EQ(d.undoDevelopment.size(), 1u);
    const DevRect kept = d.undoDevelopment.back()->development->extent;
    fig.UpdateExtent(false);
    for (const DevRect& r : {mirrored, kept}) {
        EXPECT_DOUBLE_EQ(r.x, fig.extent.x);
        EXPECT_DOUBLE_EQ(r.y, fig.extent.y);
        EXPECT_DOUBLE_EQ(r.w, fig.extent.w);
        EXPECT_DOUBLE_EQ(r.h, fig.extent.h);
    }
    // A move after it, undone and redone.
    fig.parts.front()->Move(3, 0);
    fig.UpdateExtent(false);
    d.PushUndoDevelopment(0);
    const QByteArray before = f.Bytes();
    f.Run(cmd::kUndo);
    f.Run(cmd::kRedo);
    EXPECT_TRUE(f.Bytes() == before);
}


// The cube [0, 2]^3 with each face cut into two triangles along a diagonal:
// the flaps' side angles differ from side to side.
std::unique_ptr<PMdoc> TriangulatedCube() {
    const std::vector<std::array<double, 3>> v = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                                  {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<std::vector<int>> faces;
    for (const auto& q : quads) {
        faces.push_back({q[0], q[1], q[2]});
        faces.push_back({q[0], q[2], q[3]});
    }
    return builders::MakeFromFaces(v, faces);
}

// Model edits, then an unfold cancelled in the layout dialog: the cancel
// leaves the work as it was, so undo to the start and redo to the end give
// the work file of before.
TEST(ModelHistory, CancelledUnfoldLeavesTheHistorysBytes) {
    const struct {
        const char* name;
        std::function<void(Fixture&)> edits;
    } rows[] = {
        {"flipped, mirrored, flipped",
         [](Fixture& f) {
             f.Run(cmd::kFlipFaces);
             f.Run(cmd::kMirrorX);
             f.Run(cmd::kFlipFaces);
         }},
        // As a work file saved with the object hidden opens.
        {"an object hidden",
         [](Fixture&) {
             PMdoc& d = *CurrentDocument();
             d.model->objects[0]->visible = 0;
             d.model->ComputeBounds();
             d.PushUndoModel();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        SetCurrentDocument(TriangulatedCube());
        PMdoc& d = *CurrentDocument();
        d.undoModel.clear();
        d.PushUndoModel();
        row.edits(f);
        int dialogs = 0;
        f.unfolds.scaleAutoTicked = [] { return false; };
        f.unfolds.runLayoutDialog = [&dialogs] { return ++dialogs, false; };
        const QByteArray edited = f.Bytes();
        ASSERT_FALSE(edited.isEmpty());
        f.Run(cmd::kUnfold);
        ASSERT_EQ(dialogs, 1);
        ASSERT_FALSE(d.development);
        const QByteArray before = f.Bytes();
        EXPECT_TRUE(before == edited) << "the cancel changed the work";

        int undos = 0;
        while (f.Enabled(cmd::kUndo) && undos < 100) f.Run(cmd::kUndo), ++undos;
        EXPECT_GE(undos, 1);
        for (int i = 0; i < undos && f.Enabled(cmd::kRedo); ++i) f.Run(cmd::kRedo);
        EXPECT_TRUE(f.Bytes() == before);
    }
}

}  // namespace
