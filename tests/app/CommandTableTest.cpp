// The command table's rows and its central gates: every id and shortcut
// once, the gates of the edit lock, the fold animation and a drag over every
// row, and every check mark following the switch its command toggles.
#include <QAction>
#include <QKeySequence>
#include <QSettings>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/Selection.h"
#include "support/ModelBuilders.h"

namespace {

// A cube as opened (one model snapshot, one more after an edit), or unfolded
// with an edit to undo and two parts selected.
std::unique_ptr<PMdoc> Opened(bool unfolded) {
    auto d = builders::MakeCube();
    d->undoModel.clear();
    d->PushUndoModel();
    d->PushUndoModel();
    if (!unfolded) return d;
    EXPECT_TRUE(builders::Unfold(*d));
    auto& parts = d->development->parts;
    if (parts.size() < 2) {
        builders::AddRectanglePart(*d->development, d->model->objects[0].get(), 20, 10, 50, 50);
    }
    d->undoDevelopment.clear();
    d->PushUndoDevelopment(0);
    d->PushUndoDevelopment(0);
    ClearSelection(d->selection, false);
    AddToSelection(d->selection, parts[0].get(), false);
    AddToSelection(d->selection, parts[1].get(), false);
    return d;
}

struct Table {
    appfakes::Guard guard;
    CommandTable table;
    Table() { shell::DefineCommands(table); }
};

}  // namespace

TEST(CommandTable, IdsAndShortcutsAreUnique) {
    std::set<int> ids;
    std::map<QKeySequence, int> keys;
    for (const shell::CommandDef& d : shell::CommandDefinitions()) {
        EXPECT_TRUE(ids.insert(d.id).second) << "id " << d.id << " twice";
        if (!d.key) continue;
        const QKeySequence k(QString::fromLatin1(d.key), QKeySequence::PortableText);
        EXPECT_FALSE(k.isEmpty()) << d.id;
        const auto [it, fresh] = keys.emplace(k, d.id);
        EXPECT_TRUE(fresh) << d.key << " on " << it->second << " and " << d.id;
    }
    // The table holds each row once, with its action's key.
    Table t;
    EXPECT_EQ(t.table.commands().size(), ids.size());
    for (const auto& [key, id] : keys) EXPECT_EQ(t.table.action(id)->shortcut(), key) << id;
}

TEST(CommandTable, GatesCloseWhatTheyGuard) {
    // Enabled under each state alone, from a document in which the row's own
    // rule enables it: lock level 1, lock level 2, animation, drag.
    struct Row {
        int id;
        bool lock1, lock2, animating, dragging;
    };
    const Row rows[] = {
        // Edits of the model or the development.
        {cmd::kUndo, 0, 0, 0, 0},
        {cmd::kFlipFaces, 0, 0, 0, 0},
        {cmd::kGroup, 0, 0, 0, 0},
        {cmd::kUnfoldButton, 0, 0, 0, 0},
        {cmd::kWorkInfo, 0, 0, 0, 0},
        {cmd::kToolSelect, 0, 0, 0, 0},
        {cmd::kModeCutEdges, 0, 0, 0, 0},
        // Textures may still change under a lock of level 1.
        {cmd::kTextureSettings, 1, 0, 0, 0},
        // Replacing the document, rebuilding what a drag or the animation
        // works on, and the tools that only look.
        {cmd::kFileOpen, 1, 1, 0, 0},
        {cmd::kFileNew, 1, 1, 0, 0},
        {cmd::kShowFlaps, 1, 1, 0, 0},
        {cmd::kHighlightSeams, 1, 1, 0, 0},
        {cmd::kToolPartsList, 1, 1, 0, 0},
        {cmd::kToolMeasure, 1, 1, 0, 0},
        // The animation command stops the animation.
        {cmd::kAnimation, 1, 1, 1, 0},
        // Looking, writing files out, printing.
        {cmd::kShowGrid, 1, 1, 1, 1},
        {cmd::kLighting, 1, 1, 1, 1},
        {cmd::kSave, 1, 1, 1, 1},
        {cmd::kExportDxf, 1, 1, 1, 1},
        {cmd::kFilePrint, 1, 1, 1, 1},
        {cmd::kSplitView, 1, 1, 1, 1},
    };
    Table t;
    const std::unique_ptr<PMdoc> docs[] = {Opened(false), Opened(true)};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "command " << r.id);
        const CommandTable::Command& c = *t.table.find(r.id);
        const PMdoc* base = nullptr;
        for (const auto& d : docs) {
            CommandState s;
            s.doc = d.get();
            if (!base && t.table.Evaluate(c, s).enabled) base = d.get();
        }
        ASSERT_NE(base, nullptr) << "no document enables it";
        CommandState s;
        s.doc = base;
        s.editLock = 1;
        EXPECT_EQ(t.table.Evaluate(c, s).enabled, r.lock1) << "lock 1";
        s.editLock = 2;
        EXPECT_EQ(t.table.Evaluate(c, s).enabled, r.lock2) << "lock 2";
        s.editLock = 0;
        s.animating = true;
        EXPECT_EQ(t.table.Evaluate(c, s).enabled, r.animating) << "animation";
        s.animating = false;
        s.dragging = true;
        EXPECT_EQ(t.table.Evaluate(c, s).enabled, r.dragging) << "drag";
    }
}

TEST(CommandTable, EveryRowUnderEveryGateState) {
    // A gate can only close a row, never open it, and leaves its check mark
    // alone; a row without gates is the same in every state.
    Table t;
    const std::unique_ptr<PMdoc> docs[] = {std::make_unique<PMdoc>(), Opened(false), Opened(true)};
    for (const auto& d : docs) {
        for (const CommandTable::Command& c : t.table.commands()) {
            CommandState free;
            free.doc = d.get();
            const CmdUI open = t.table.Evaluate(c, free);
            for (int lock = 0; lock <= 2; ++lock) {
                for (int bits = 0; bits < 4; ++bits) {
                    CommandState s = free;
                    s.editLock = lock;
                    s.animating = bits & 1;
                    s.dragging = bits & 2;
                    const CmdUI ui = t.table.Evaluate(c, s);
                    const bool closed = CommandTable::Gated(c.gates, s);
                    EXPECT_EQ(ui.enabled, open.enabled && !closed)
                        << c.id << " lock " << lock << " bits " << bits;
                    EXPECT_EQ(ui.checked, open.checked) << c.id;
                    if (c.gates == 0) {
                        EXPECT_FALSE(closed) << c.id;
                    }
                }
            }
        }
    }
}

TEST(CommandTable, TheStateComesFromTheDocumentAndTheQueries) {
    appfakes::Guard guard;
    // Only a lock whose pass was not entered protects the document.
    struct Lock {
        int level;
        const char* pass;
        int inForce;
    };
    for (const Lock& l : {Lock{0, "", 0}, Lock{1, "", 1}, Lock{2, "", 2}, Lock{2, "pw", 0}}) {
        PMdoc d;
        d.lockLevel = l.level;
        d.pass = l.pass;
        EXPECT_EQ(shell::EditLockInForce(d), l.inForce) << l.level << " " << l.pass;
    }
    bool drag = false;
    shell::CommandQueries q;
    q.dragInProgress = [&drag] { return drag; };
    SetCurrentDocument(Opened(true));
    CurrentDocument()->animating = 1;
    CurrentDocument()->lockLevel = 2;
    CommandState s = shell::ReadCommandState(q);
    EXPECT_EQ(s.doc, CurrentDocument());
    EXPECT_TRUE(s.animating);
    EXPECT_EQ(s.editLock, 2);
    EXPECT_FALSE(s.dragging);
    drag = true;
    EXPECT_TRUE(shell::ReadCommandState(q).dragging);
    EXPECT_FALSE(shell::ReadCommandState({}).dragging);
}

TEST(CommandTable, AGatedCommandDoesNotRunFromItsShortcut) {
    // A key can arrive before the idle pass greys the action out.
    Table t;
    SetCurrentDocument(Opened(true));
    bool drag = false;
    int runs = 0;
    shell::CommandQueries q;
    q.dragInProgress = [&drag] { return drag; };
    t.table.SetStateSource([q] { return shell::ReadCommandState(q); });
    t.table.SetHandler(cmd::kUndo, [&runs] { ++runs; });
    t.table.UpdateAll();
    ASSERT_TRUE(t.table.action(cmd::kUndo)->isEnabled());
    drag = true;
    t.table.Execute(cmd::kUndo);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(t.table.action(cmd::kUndo)->isEnabled());
    drag = false;
    t.table.Execute(cmd::kUndo);
    EXPECT_EQ(runs, 1);
}

TEST(CommandTable, EveryCheckMarkFollowsItsCommand) {
    // In the whole program: a checkable command that is enabled and not
    // checked shows its check after it ran; a switch loses it again when run
    // once more. Tools, 3D modes, edge pick methods and the shown parts list
    // stay on.
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    CommandTable& table = app.frame()->commands();
    const std::set<int> choices = {
        cmd::kToolSelect,    cmd::kToolFlap,       cmd::kToolRotate,         cmd::kToolSeparateJoin,
        cmd::kToolText,      cmd::kToolPartsList,  cmd::kToolEdgeColour,     cmd::kToolMeasure,
        cmd::kModeCutEdges,  cmd::kModeAvoidCutEdges, cmd::kModeSplitSmooth, cmd::kModeShapeOps,
        cmd::kEdgePickSingle, cmd::kEdgePickShortestPath, cmd::kPartsListDialog};
    std::set<int> seen;
    for (bool unfolded : {false, true}) {
        SetCurrentDocument(Opened(unfolded));
        for (const CommandTable::Command& c : table.commands()) {
            if (!c.action->isCheckable()) continue;
            table.UpdateAll();
            if (!c.action->isEnabled()) continue;
            seen.insert(c.id);
            if (c.action->isChecked()) {
                if (choices.count(c.id)) continue;
                table.Execute(c.id);  // off first, then on
            }
            ASSERT_FALSE(c.action->isChecked()) << c.id;
            table.Execute(c.id);
            EXPECT_TRUE(c.action->isChecked()) << c.id;
            if (choices.count(c.id)) continue;
            table.Execute(c.id);
            EXPECT_FALSE(c.action->isChecked()) << c.id;
        }
    }
    // Every checkable command was enabled in one of the two documents.
    for (const shell::CommandDef& d : shell::CommandDefinitions()) {
        if (d.check) {
            EXPECT_TRUE(seen.count(d.id)) << d.id;
        }
    }
    app.document()->SetModifiedFlag(false);
    app.frame()->close();
}
