// The display switches and the model and development edits of the frame:
// what each command does to the document in each state (hint, modified flag,
// undo counts) and when each command is enabled.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cfloat>

#include "AppFakes.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/EditCommands.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/dialogs/FoldAnimationDialog.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/Selection.h"
#include "core/model/Model.h"
#include "io/WorkFile.h"
#include "views/DisplayState.h"
#include "support/CorpusModels.h"
#include "support/ModelBuilders.h"
#include "views/model3d/ModelRenderer.h"

namespace {

// An unreadable file gives an empty array, the same as an empty file. A caller that compares two
// results must first check that one is not empty, or two failed reads would count as equal.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order is fixed: UpdateRulesOverDocumentStates uses 0 to 5 as columns of its table, and
// failure traces print the number. From Model on, each state is built on top of the one before it.
enum class State { NoModel, Model, Dev, Sel1, Sel2, Group };

// One document, command table and set of counters per test. The listener and the window callbacks
// capture this, so a Fixture must stay where it was built and not be copied or moved. The guard is
// declared first and so is destroyed last, after the table and the document.
struct Fixture {
    appfakes::Guard guard;
    CModelviewerDoc doc;
    CommandTable table;
    // Hints in order of arrival, including any sent while Make builds the state. A test that wants
    // only a command's own hints clears the list just before running it.
    std::vector<int> hints;
    int animationStarts = 0, animationStops = 0, pickResets = 0;
    Fixture() {
        // The display state is shared by the whole process. Without this reset, a switch turned on
        // by one row or test would still be on in the next.
        displayState() = {};
        doc.AddViewListener([this](int h) { hints.push_back(h); });
        shell::DefineCommands(table);
        shell::EditCommandWindows w;
        // These callbacks take the place of the frame's windows. The animation pair also sets the
        // flag on the document, so that a second run of the same command finds an animation to
        // stop. They look the document up when called, because Make replaces it after they are
        // installed.
        w.startAnimation = [this] {
            ++animationStarts;
            CurrentDocument()->animating = 1;
        };
        w.stopAnimation = [this] {
            ++animationStops;
            CurrentDocument()->animating = 0;
        };
        w.resetPickStates = [this] { ++pickResets; };
        shell::InstallEditCommands(table, doc, w);
    }
    // Installs a new current document in the given state and returns it. Use the reference only
    // until the next Make or SetCurrentDocument, which puts another document in its place. The
    // steps build on each other, and each state returns as soon as it is reached.
    PMdoc& Make(State s) {
        if (s == State::NoModel) {
            SetCurrentDocument(std::make_unique<PMdoc>());
            return *CurrentDocument();
        }
        SetCurrentDocument(builders::MakeCube());
        PMdoc& d = *CurrentDocument();
        // As after opening: one snapshot of what was opened.
        d.undoModel.clear();
        // The baseline is one model snapshot, so an edit that stores its own leaves a count of 2.
        d.PushUndoModel();
        if (s == State::Model) return d;
        EXPECT_TRUE(builders::Unfold(d));
        // Drops whatever unfolding left in the lists, so that the push below gives exactly one
        // development snapshot. The expected counts in the tests start from that 1.
        d.undoDevelopment.clear();
        d.redoDevelopment.clear();
        d.PushUndoDevelopment(0);
        auto& parts = d.development->parts;
        // Sel2 and Group need parts[1], which the unfolded cube may not have. As parts is a
        // reference to the development's own list, the rectangle added here is seen through it
        // below.
        if (parts.size() < 2) {
            builders::AddRectanglePart(*d.development, d.model->objects[0].get(), 20, 10, 50, 50);
        }
        // Starts from an empty selection whatever the steps above left selected, so Sel1 holds
        // exactly one part and Sel2 exactly two.
        ClearSelection(d.selection, false);
        if (s == State::Sel1 || s == State::Sel2 || s == State::Group) {
            AddToSelection(d.selection, parts[0].get(), false);
        }
        if (s == State::Sel2 || s == State::Group) AddToSelection(d.selection, parts[1].get(), false);
        // Called on the document directly, not through the command. The kUngroup row expects 2
        // snapshots after one command, so this call must leave the count at 1.
        if (s == State::Group) d.GroupSelection();
        return d;
    }
    // Works the rule out afresh from the current state instead of reading the QAction, so no
    // UpdateAll is needed first. The id must be defined in the table, as the result of find is
    // dereferenced.
    bool Enabled(int id) { return table.Evaluate(*table.find(id), table.CurrentState()).enabled; }
    bool Checked(int id) { return table.Evaluate(*table.find(id), table.CurrentState()).checked; }
};

// Runs each command once from a known state and compares the last hint, the modified flag and the
// undo counts. For example kFlipFaces in Model starts with 1 model snapshot and must end with 2,
// hint 0 and the flag set.
TEST(EditCommands, CommandTable) {
    struct Row {
        int id;
        State state;
        int hint;  // -1: no update
        bool modified;
        int undoModel;  // count after; -1: not checked
        int undoDev;
    };
    // Undo counts include the baseline snapshot, so 1 means that none was added and 2 that one
    // was. kMirrorBoth is the exception: it empties the model list and leaves a single development
    // snapshot.
    const Row rows[] = {
        {cmd::kResetEdgeAttributes, State::Model, 0, true, 2, -1},
        {cmd::kCutAllEdges, State::Model, 0, true, 2, -1},
        {cmd::kJoinOrphanEdges, State::Model, 0, true, 1, -1},
        {cmd::kFlipTextureU, State::Model, 0, true, 2, -1},
        {cmd::kFlipTextureV, State::Model, 0, true, 2, -1},
        {cmd::kFlipFaces, State::Model, 0, true, 2, -1},
        {cmd::kMirrorX, State::Model, 2, true, 2, -1},
        {cmd::kMirrorY, State::Model, 2, true, 2, -1},
        {cmd::kMirrorZ, State::Model, 2, true, 2, -1},
        {cmd::kMirrorBoth, State::Dev, 0, true, 0, 1},
        {cmd::kGroup, State::Sel2, 0, true, -1, 2},
        {cmd::kUngroup, State::Group, 0, true, -1, 2},
        {cmd::kAlignLeft, State::Sel2, 0, true, -1, 2},
        {cmd::kAlignVCenter, State::Sel2, 0, true, -1, 2},
        {cmd::kRotateLeft, State::Sel1, 0, true, -1, 2},
        {cmd::kRotateRight, State::Sel1, 0, true, -1, 2},
        {cmd::kResetModelPosition, State::Model, 3, false, 1, -1},
        {cmd::kWholeFigure, State::Dev, 4, false, -1, 1},
        // The work file keeps these switches: changing one is an edit.
        {cmd::kShowFlaps, State::Dev, 12, true, -1, 1},
        {cmd::kShowEdgeNumbers, State::Dev, 0, true, -1, 1},
        {cmd::kTexturedFaces, State::Model, 0, true, -1, -1},
        {cmd::kShowGrid, State::NoModel, 0, false, -1, -1},
        {cmd::kLighting, State::Model, 0, false, 1, -1},
        {cmd::kEmphasizeFolds, State::Dev, 0, false, -1, 1},
        {cmd::kSnapToGrid, State::NoModel, -1, false, -1, -1},
        {cmd::kSymmetricSelection, State::Model, -1, false, 1, -1},
        // Disabled in the wrong state: nothing happens.
        {cmd::kMirrorX, State::Dev, -1, false, -1, 1},
        {cmd::kFlipFaces, State::NoModel, -1, false, -1, -1},
        {cmd::kGroup, State::Sel1, -1, false, -1, 1},
    };
    // A new Fixture for each row keeps one command's edits, switches and hints out of the next
    // row.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "command " << r.id << " state " << int(r.state));
        Fixture f;
        PMdoc& d = f.Make(r.state);
        // Building the state may itself set the flag or send hints. Both are cleared here, after
        // Make and before Execute, so that what is left comes from the command alone.
        f.doc.SetModifiedFlag(false);
        f.hints.clear();
        f.table.Execute(r.id);
        // A row with -1 demands that no hint was sent at all. Otherwise only the last one is
        // compared, so a command may send others before it.
        if (r.hint < 0) {
            EXPECT_TRUE(f.hints.empty());
        } else {
            ASSERT_FALSE(f.hints.empty());
            EXPECT_EQ(f.hints.back(), r.hint);
        }
        EXPECT_EQ(f.doc.IsModified(), r.modified);
        if (r.undoModel >= 0) {
            EXPECT_EQ(int(d.undoModel.size()), r.undoModel);
        }
        if (r.undoDev >= 0) {
            EXPECT_EQ(int(d.undoDevelopment.size()), r.undoDev);
        }
    }
}

TEST(EditCommands, UpdateRulesOverDocumentStates) {
    // Enabled per state: NoModel, Model, Dev, Sel1, Sel2, Group.
    struct Row {
        int id;
        // Indexed by the value of State, so the columns must keep the order of the enum.
        bool on[6];
    };
    // kFlipFaces is on only until the model is unfolded. kGroup needs two parts that are not yet
    // grouped, so it is off for Sel1 and again for Group. kUndo is off in every column although
    // Model already holds one snapshot: the baseline alone is nothing to go back to.
    const Row rows[] = {
        {cmd::kLighting, {0, 1, 1, 1, 1, 1}},
        {cmd::kFlipFaces, {0, 1, 0, 0, 0, 0}},
        {cmd::kMirrorBoth, {0, 0, 1, 1, 1, 1}},
        {cmd::kShowEdgeNumbers, {0, 0, 1, 1, 1, 1}},
        {cmd::kShowFlaps, {0, 0, 1, 1, 1, 1}},
        {cmd::kAnimation, {0, 0, 1, 1, 1, 1}},
        {cmd::kShowGrid, {1, 1, 1, 1, 1, 1}},
        {cmd::kAlignLeft, {0, 0, 0, 1, 1, 1}},
        {cmd::kRotateRight, {0, 0, 0, 1, 1, 1}},
        {cmd::kGroup, {0, 0, 0, 0, 1, 0}},
        {cmd::kUngroup, {0, 0, 0, 0, 0, 1}},
        {cmd::kUndo, {0, 0, 0, 0, 0, 0}},
        {cmd::kRedo, {0, 0, 0, 0, 0, 0}},
        {cmd::kWorkInfo, {0, 1, 1, 1, 1, 1}},
        {cmd::kJoinNearEdges, {0, 0, 1, 1, 1, 1}},
    };
    const State states[] = {State::NoModel, State::Model, State::Dev,
                            State::Sel1,    State::Sel2,  State::Group};
    // One Fixture serves all rows of a state, because Enabled only evaluates the rules and runs no
    // command.
    for (int s = 0; s < 6; ++s) {
        Fixture f;
        f.Make(states[s]);
        for (const Row& r : rows) {
            EXPECT_EQ(f.Enabled(r.id), r.on[s]) << "command " << r.id << " state " << s;
        }
    }
}

// The model undo count goes 1 after opening, 2 after the flip, 1 after the undo and 2 after the
// redo. Undo is enabled from 2 on, and redo only between the undo and the redo.
TEST(EditCommands, UndoFollowsTheFirstEditAndRedoTheUndo) {
    Fixture f;
    PMdoc& d = f.Make(State::Model);
    EXPECT_FALSE(f.Enabled(cmd::kUndo));
    f.table.Execute(cmd::kFlipFaces);
    EXPECT_TRUE(f.Enabled(cmd::kUndo));
    EXPECT_FALSE(f.Enabled(cmd::kRedo));
    // The flip has already set the flag. Clearing it shows that undo counts as a change of its
    // own.
    f.doc.SetModifiedFlag(false);
    f.hints.clear();
    f.table.Execute(cmd::kUndo);
    EXPECT_EQ(f.hints.back(), kHintUndoRedo);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(d.undoModel.size(), 1u);
    EXPECT_TRUE(f.Enabled(cmd::kRedo));
    f.table.Execute(cmd::kRedo);
    EXPECT_EQ(d.undoModel.size(), 2u);
    EXPECT_FALSE(f.Enabled(cmd::kRedo));
}

TEST(EditCommands, EdgeNumbersAndFoldAnglesAreExclusive) {
    Fixture f;
    PMdoc& d = f.Make(State::Dev);
    EXPECT_FALSE(f.Checked(cmd::kShowEdgeNumbers));
    EXPECT_FALSE(f.Checked(cmd::kShowFoldAngles));
    f.table.Execute(cmd::kShowEdgeNumbers);
    // This switch is kept in the document's settings, so it is checked there as well as through
    // the command's check mark.
    EXPECT_TRUE(d.settings.bDrawNumber);
    f.table.Execute(cmd::kShowFoldAngles);
    EXPECT_TRUE(f.Checked(cmd::kShowFoldAngles));
    EXPECT_FALSE(f.Checked(cmd::kShowEdgeNumbers));
    f.table.Execute(cmd::kShowEdgeNumbers);
    EXPECT_TRUE(f.Checked(cmd::kShowEdgeNumbers));
    EXPECT_FALSE(f.Checked(cmd::kShowFoldAngles));
    // Running the switch that is on turns it off and does not bring the other one back, so both
    // can be off together.
    f.table.Execute(cmd::kShowEdgeNumbers);
    EXPECT_FALSE(f.Checked(cmd::kShowEdgeNumbers));
    EXPECT_FALSE(f.Checked(cmd::kShowFoldAngles));
}

TEST(EditCommands, SwitchesToggleTheirChecks) {
    Fixture f;
    f.Make(State::Dev);
    // Each command runs twice and must end where it began, so one Fixture can serve the whole
    // list. That also lets the two overflow commands, which share a flag, both stand in it. The
    // Dev state is needed because some of these, such as kShowFlaps, are disabled without a
    // development.
    for (int id : {cmd::kLighting, cmd::kHideFaces, cmd::kTexturedFaces, cmd::kEmphasizeFolds,
                   cmd::kShowPageNumbers, cmd::kShowFlaps, cmd::kOverflowPaint,
                   cmd::kOverflowPaintPrompt, cmd::kShowPartNames, cmd::kLineAlphaOnScreen,
                   cmd::kInterferenceCheck, cmd::kShowGrid, cmd::kShowGuides, cmd::kSnapToGrid,
                   cmd::kHighlightSeams}) {
        const bool before = f.Checked(id);
        f.table.Execute(id);
        EXPECT_NE(f.Checked(id), before) << id;
        f.table.Execute(id);
        EXPECT_EQ(f.Checked(id), before) << id;
    }
    // The two overflow commands switch one flag.
    f.table.Execute(cmd::kOverflowPaint);
    EXPECT_TRUE(f.Checked(cmd::kOverflowPaintPrompt));
    f.table.Execute(cmd::kInterferenceCheck);
    // Turning the interference check on also turns on its flap part.
    EXPECT_TRUE(displayState().InterferenceCheckFlaps);
}

TEST(EditCommands, RotationCentreRemembersThePreviousMode) {
    Fixture f;
    f.Make(State::Model);
    shell::toolState().modelMode = ModelEditMode::CutEdges;
    f.table.Execute(cmd::kRotationCentre);
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::RotationCentre);
    // Run again while the mode is already RotationCentre, the command must not store that as the
    // previous mode. The mode to go back to stays CutEdges.
    f.table.Execute(cmd::kRotationCentre);
    EXPECT_EQ(displayState().PreviousModelEditMode, ModelEditMode::CutEdges);
    // Unfolded too: the centre is then picked on the display positions.
    f.Make(State::Dev);
    EXPECT_TRUE(f.Enabled(cmd::kRotationCentre));
}

TEST(EditCommands, StoppingTheAnimationLeavesNoTool) {
    Fixture f;
    f.Make(State::Dev);
    // Both tools start away from their resting values, so that View and None at the end can only
    // come from the command.
    shell::toolState().modelMode = ModelEditMode::CutEdges;
    shell::toolState().devTool = DevTool::Rotate;
    f.table.Execute(cmd::kAnimation);
    EXPECT_EQ(f.animationStarts, 1);
    f.table.Execute(cmd::kAnimation);
    EXPECT_EQ(f.animationStops, 1);
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::View);
    EXPECT_EQ(shell::toolState().devTool, DevTool::None);
    // Counted over the start and the stop together: the picks are reset once in the whole cycle.
    EXPECT_EQ(f.pickResets, 1);
}

TEST(EditCommands, MirrorModelAndDevelopmentLeavesOneSnapshot) {
    Fixture f;
    PMdoc& d = f.Make(State::Dev);
    // Makes two development snapshots, so a final count of 1 shows that the history was replaced
    // and not merely added to.
    d.PushUndoDevelopment(0);
    f.table.Execute(cmd::kMirrorBoth);
    EXPECT_EQ(d.undoDevelopment.size(), 1u);
    // Even the baseline snapshot from Make is gone, so no model from before the mirror can be
    // restored.
    EXPECT_TRUE(d.undoModel.empty());
    EXPECT_TRUE(d.redoDevelopment.empty());
    EXPECT_EQ(f.pickResets, 1);
}

TEST(EditCommands, WorkInformationWritesBackOnOk) {
    Fixture f;
    PMdoc& d = f.Make(State::Model);
    d.author = "a";
    // The script acts as the user while the dialog runs. It finds the fields by object name, so
    // those names must stay in step with the dialog. The non-ASCII author also checks the
    // conversion from the field to the stored string.
    f.guard.dialogs.script = [](QDialog& dlg) {
        dlg.findChild<QLineEdit*>(QStringLiteral("1030"))->setText(QStringLiteral("作者"));
        dlg.findChild<QPlainTextEdit*>(QStringLiteral("1031"))->setPlainText(QStringLiteral("c"));
        dlg.accept();
        return int(QDialog::Accepted);
    };
    f.table.Execute(cmd::kWorkInfo);
    EXPECT_EQ(d.author, "作者");
    EXPECT_EQ(d.comment, "c");
    EXPECT_TRUE(f.doc.IsModified());
    // Cancel changes nothing.
    f.doc.SetModifiedFlag(false);
    // With no script the dialog ends as cancelled, so the author from the first run must survive
    // and the flag must stay clear.
    f.guard.dialogs.script = nullptr;
    f.table.Execute(cmd::kWorkInfo);
    EXPECT_EQ(d.author, "作者");
    EXPECT_FALSE(f.doc.IsModified());
}

TEST(EditCommands, JoinNearEdgesStoresTheDistance) {
    Fixture f;
    PMdoc& d = f.Make(State::Dev);
    QString shown;
    f.guard.dialogs.script = [&shown](QDialog& dlg) {
        auto* e = dlg.findChild<QLineEdit*>(QStringLiteral("1101"));
        // Read before it is overwritten: this is the distance the dialog offers, checked below as
        // text with two decimals.
        shown = e->text();
        e->setText(QStringLiteral("0.5"));
        dlg.accept();
        return dlg.result();
    };
    f.table.Execute(cmd::kJoinNearEdges);
    EXPECT_EQ(shown, QStringLiteral("0.10"));
    // The accepted distance is kept in the shell options, not in the document.
    EXPECT_DOUBLE_EQ(shellOptions().dMergeNearEdgeOnTenkaizuEPSMMByDialog, 0.5);
    // The baseline from Make plus one for the join.
    EXPECT_EQ(d.undoDevelopment.size(), 2u);
    EXPECT_TRUE(f.doc.IsModified());
}

// The joins move corners by up to the distance: afterwards every part's box,
// the extent and the page count are what measuring them afresh gives.
TEST(EditCommands, JoinNearEdgesMeasuresThePartsAgain) {
    // The larger distance lets corners move further, so boxes left unmeasured would show more
    // clearly.
    for (const char* distance : {"0.5", "5"}) {
        SCOPED_TRACE(distance);
        Fixture f;
        SetCurrentDocument(builders::LoadCorpusModel("OBJ/spider.obj"));
        PMdoc& d = *CurrentDocument();
        ASSERT_TRUE(builders::Unfold(d));
        // This document does not come from Make, so the baseline snapshot is pushed by hand.
        d.PushUndoDevelopment(0);
        f.guard.dialogs.script = [distance](QDialog& dlg) {
            dlg.findChild<QLineEdit*>(QStringLiteral("1101"))->setText(QString::fromLatin1(distance));
            dlg.accept();
            return dlg.result();
        };
        f.table.Execute(cmd::kJoinNearEdges);

        auto& parts = d.development->parts;
        // Copies, not references: the UpdatePageCount call below measures the parts again in
        // place, and references would compare the new boxes with themselves.
        std::vector<DevRect> kept;
        for (const auto& p : parts) kept.push_back(p->bounds);
        const DevRect extent = d.development->extent;
        const int across = d.pagesAcross, down = d.pagesDown;
        // Measures everything afresh. If the join already left the figures right, this changes
        // nothing beyond rounding, which the 1e-9 tolerance allows for.
        d.UpdatePageCount(true);
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(i);
            const DevRect& fresh = parts[i]->bounds;
            EXPECT_NEAR(kept[i].x, fresh.x, 1e-9);
            EXPECT_NEAR(kept[i].y, fresh.y, 1e-9);
            EXPECT_NEAR(kept[i].w, fresh.w, 1e-9);
            EXPECT_NEAR(kept[i].h, fresh.h, 1e-9);
        }
        EXPECT_NEAR(extent.x, d.development->extent.x, 1e-9);
        EXPECT_NEAR(extent.y, d.development->extent.y, 1e-9);
        EXPECT_NEAR(extent.w, d.development->extent.w, 1e-9);
        EXPECT_NEAR(extent.h, d.development->extent.h, 1e-9);
        EXPECT_EQ(across, d.pagesAcross);
        EXPECT_EQ(down, d.pagesDown);
    }
}

// Undo of a mirror brings back the vertices from before it, and the centre,
// bounds and size (which the orientation wizard, the fold animation and the
// work file use) come back with them.
TEST(EditCommands, UndoAfterAMirrorBringsTheCentreBackWithTheVertices) {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::vector<int>> faces;
    builders::ExtractFaces(*builders::MakeCube(2.0), vertices, faces);
    // The cube is moved off the origin by a different amount on each axis, giving the centre 11,
    // 21, -4. A centre left over from the mirror, or taken from another axis, then shows up.
    for (auto& v : vertices) {  // x 10..12, y 20..22, z -5..-3
        v[0] += 10;
        v[1] += 20;
        v[2] -= 5;
    }
    for (int mirror : {cmd::kMirrorX, cmd::kMirrorY, cmd::kMirrorZ}) {
        SCOPED_TRACE(mirror);
        Fixture f;
        SetCurrentDocument(builders::MakeFromFaces(vertices, faces));
        PMdoc& d = *CurrentDocument();
        d.undoModel.clear();
        d.PushUndoModel();
        // The flip comes first so that the undo of the mirror returns to a snapshot pushed by an
        // edit, not to the opening one. The model list grows from 1 to 2 with the flip and to 3
        // with the mirror.
        f.table.Execute(cmd::kFlipFaces);
        f.table.Execute(mirror);
        f.table.Execute(cmd::kUndo);

        // Bound only after the undo, so that it is the model the undo put in place.
        const Model3D& m = *d.model;
        // The limits start at the opposite extremes so that the first vertex sets both. The upper
        // one needs -DBL_MAX, as DBL_MIN is the smallest positive value and would be wrong for z,
        // which lies wholly below zero.
        double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
        for (const auto& v : m.objects[0]->vertices)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v->pos[k]);
                hi[k] = std::max(hi[k], v->pos[k]);
            }
        EXPECT_EQ(lo[0], 10.0);
        for (int k = 0; k < 3; ++k) {
            // The expected values come from the restored vertices. On x they run from 10 to 12, so
            // the centre must be 11.
            EXPECT_DOUBLE_EQ(m.center[k], (lo[k] + hi[k]) / 2) << k;
            EXPECT_EQ(m.minCorner[k], lo[k]) << k;
            EXPECT_EQ(m.maxCorner[k], hi[k]) << k;
        }
        EXPECT_DOUBLE_EQ(m.size, 2.0);

        // The file agrees with itself: opening it and saving again gives the
        // same bytes.
        QTemporaryDir dir;
        const QString first = dir.filePath("first.kvx"), second = dir.filePath("second.kvx");
        ASSERT_EQ(SaveWorkFile(first.toStdString(), &d, kWorkFileModeCurrent), 0);
        glue::DocumentGlue glue{f.doc};
        ASSERT_TRUE(glue.OpenFile(first));
        // Opening the file installs another document, so this saves CurrentDocument() and no
        // longer uses d or m.
        ASSERT_EQ(SaveWorkFile(second.toStdString(), CurrentDocument(), kWorkFileModeCurrent), 0);
        const QByteArray saved = ReadAll(first);
        // Without this check, two files that could not be read would compare equal below.
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_TRUE(ReadAll(second) == saved);
    }
}

// At the starting speed of 1, five ticks bring the fraction to 0.05, so one tick adds 0.01. The
// position slider counts in hundredths: 5 stands for 0.05 and 40 for 0.4.
TEST(FoldAnimationDialog, StartTickAndClose) {
    Fixture f;
    PMdoc& d = f.Make(State::Dev);
    CUnfoldAnimationDialog dlg;
    dlg.Start();
    EXPECT_TRUE(d.animating);
    EXPECT_TRUE(dlg.TimerRunning());
    EXPECT_EQ(dlg.speedSlider()->value(), 1);
    // The ticks are called directly and no event loop runs in between, so the dialog's own timer
    // cannot add to the five.
    for (int i = 0; i < 5; ++i) dlg.Tick();
    EXPECT_NEAR(d.foldFraction, 0.05, 1e-9);
    EXPECT_EQ(dlg.positionSlider()->value(), 5);
    // The slider works both ways: ticks move it, and moving it sets the fraction in the document.
    dlg.positionSlider()->setValue(40);
    EXPECT_NEAR(d.foldFraction, 0.4, 1e-9);
    dlg.speedSlider()->setValue(2);
    // Speed 2 gives a step of 0.05 per tick, five times that of speed 1.
    EXPECT_DOUBLE_EQ(d.foldStep, 0.05);
    // Closing must also end the animation in the document and stop the timer, or the commands
    // would still see it as running.
    dlg.reject();
    EXPECT_FALSE(d.animating);
    EXPECT_FALSE(dlg.TimerRunning());
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace

namespace {

TEST(EditCommands, EndingTheShapeToolLeavesTheEditMode) {
    Fixture f;
    f.Make(State::Model);
    shell::toolState().modelMode = ModelEditMode::ShapeOps;
    bool hidden = false;
    // Called directly, not through a command. The callback stands for hiding the tool's window,
    // which this function leaves to its caller.
    shell::EndShapeOperationMode(f.doc, [&hidden] { hidden = true; });
    EXPECT_TRUE(hidden);
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::View);
    EXPECT_EQ(f.hints.back(), kHintEditModeChanged);
}

}  // namespace


namespace {

// The commands reach the real frame's windows.
TEST(EditCommands, FrameRunsTheAnimationDialogAndThePaperSettings) {
    appfakes::Guard guard;
    std::unique_ptr<QSettings> profile = settings::OpenProfile();
    CModelviewerDoc doc;
    // The frame is built on references to the document and the profile, so both are declared
    // before it and outlive it. It brings its own command table, which is why this test uses no
    // Fixture.
    CMainFrame frame(doc, *profile);
    ASSERT_TRUE(frame.Create());
    SetCurrentDocument(builders::MakeCube());
    ASSERT_TRUE(builders::Unfold(*CurrentDocument()));
    frame.commands().Execute(cmd::kAnimation);
    EXPECT_TRUE(CurrentDocument()->animating);
    EXPECT_TRUE(frame.animationDialog()->isVisible());
    // The same command starts and stops. The second run must clear the flag, hide the dialog and
    // leave no development tool chosen.
    frame.commands().Execute(cmd::kAnimation);
    EXPECT_FALSE(CurrentDocument()->animating);
    EXPECT_FALSE(frame.animationDialog()->isVisible());
    EXPECT_EQ(shell::toolState().devTool, DevTool::None);

    frame.commands().Execute(cmd::kPaperAndPrint);
    // The guard records the class name of each dialog that is run, so this proves the command
    // reached the right one.
    EXPECT_TRUE(guard.dialogs.ran.contains(QStringLiteral("CConfigPaperAndPrintDialog")));
}

}  // namespace

// Pasting a picture is the image commands' (DevImageCommandsTest).
TEST(EditCommands, CopyingTheDevelopmentIsEnabledWithOne) {
    Fixture f;
    f.Make(State::Dev);
    // This test reads the QAction itself, which shows the rules only after UpdateAll has applied
    // them. Enabled would pass that step by.
    f.table.UpdateAll();
    EXPECT_TRUE(f.table.action(cmd::kCopy)->isEnabled());
}
