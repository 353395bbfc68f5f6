// The object, parts and material lists as the user drives them: through the
// frame's tool switch and commands, and through each dialog's own controls,
// with the modal dialogs and message boxes answered by script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <functional>

#include "AppFakes.h"
#include "PartsListRows.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/dialogs/SmallControls.h"
#include "app/lists/ListLogic.h"
#include "app/lists/ListWindows.h"
#include "app/lists/MaterialListDialog.h"
#include "app/lists/ObjectListDialog.h"
#include "app/lists/PartsListDialog.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/edit/PartEdit.h"
#include "core/figure/DevFigure.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "support/CubeDevelopment.h"
#include "support/ModelBuilders.h"
#include "platform/ImageDecoder.h"
#include "platform/Services.h"

#include <sys/stat.h>

namespace {

// Three cubes side by side (a, b, c), unfolded when asked: one part each.
PMdoc& ThreeCubes(bool unfold) {
    auto doc = std::make_unique<PMdoc>();
    Model3D& m = doc->NewModel();
    const char* names[] = {"a", "b", "c"};
    // The step value is 0, 3 and 6 for a, b and c. The names matter to the object list tests,
    // which compare the rows' texts with them.
    for (int i = 0; i < 3; ++i) testdev::AddCubeObject(m, 3.0 * i)->name = names[i];
    doc->CleanUpModel(false);
    doc->PrepareModel();
    SetCurrentDocument(std::move(doc));
    // The document now belongs to the global slot and the local pointer is empty, so the reference
    // is taken again from there. It stands for the current document until a test sets another one.
    PMdoc& d = *CurrentDocument();
    // EXPECT, not ASSERT: the fatal form returns void and cannot be used in a function that
    // returns a reference. A failed unfold is recorded and the test runs on.
    if (unfold) EXPECT_TRUE(builders::Unfold(d));
    return d;
}

// The three cubes with one unnamed material.
PMdoc& CubesWithOneMaterial() {
    PMdoc& d = ThreeCubes(false);
    d.model->materials.push_back(std::make_unique<Material>());
    return d;
}

// What a list shows and which rows are selected, read through its model
// (the parts list is a list widget, the object list a view of its rows).
QStringList Texts(const QAbstractItemView& list) {
    QStringList t;
    for (int i = 0; i < list.model()->rowCount(); ++i) t << list.model()->index(i, 0).data().toString();
    return t;
}

// Counts selected indexes rather than rows; the two agree as long as the list's model has a single
// column.
int SelectedCount(const QAbstractItemView& list) {
    return static_cast<int>(list.selectionModel()->selectedIndexes().size());
}

bool RowSelected(const QAbstractItemView& list, int row) {
    return list.selectionModel()->isSelected(list.model()->index(row, 0));
}

// A 4 x 4 grey picture for any path; notes whether the wait cursor was up
// while it decoded.
class CursorWatchingDecoder : public platform::ImageDecoder {
  public:
    int decodes = 0;
    bool waitSeen = false;
    bool ReadSize(const std::string&, int& w, int& h) override {
        w = h = 4;
        return true;
    }
    bool Decode(const std::string&, platform::RgbImage& out, int, int) override {
        ++decodes;
        // overrideCursor() gives null when no override is set, hence the test before the shape is
        // read. The flag holds the answer of the latest decode.
        const QCursor* c = QApplication::overrideCursor();
        waitSeen = c && c->shape() == Qt::WaitCursor;
        out.width = out.height = 4;
        // Three bytes a pixel: 4 * 4 * 3 = 48 values, each 128.
        out.pixels.assign(4 * 4 * 3, 128);
        return true;
    }
};

// Answers the next modal dialog: `text` into edit `edit`, then OK.
std::function<int(QDialog&)> TypeAndOk(int edit, const QString& text) {
    // The number and the text are captured by value, because the script runs when the dialog
    // opens, long after this function has returned.
    return [edit, text](QDialog& dlg) {
        // The controls carry their numeric id as object name, so 1097 looks for the child called
        // "1097". The dialog must have that edit, as the pointer is used directly.
        dlg.findChild<QLineEdit*>(QString::number(edit))->setText(text);
        dlg.accept();
        return dlg.result();
    };
}

void Click(QPushButton* b) {
    // A missing button fails the test here, but ASSERT leaves this helper alone: the calling test
    // goes on to its next line.
    ASSERT_NE(b, nullptr);
    b->click();
}

// The member order counts. The frame holds on to the document and the profile, so both are built
// before it and destroyed after it, and the guard encloses them all.
struct FrameFixture {
    appfakes::Guard guard;
    std::unique_ptr<QSettings> profile = settings::OpenProfile();
    CModelviewerDoc doc;
    CMainFrame frame{doc, *profile};
    // EXPECT because a constructor cannot use the fatal assertions; a frame that was not created
    // shows up as a failure here and the test still runs.
    FrameFixture() { EXPECT_TRUE(frame.Create()); }
    CPartsListDialog& parts() { return *frame.listWindows()->parts(); }
};

// A dialog on its own, with the current document.
struct DialogFixture {
    appfakes::Guard guard;
    CModelviewerDoc doc;
    // The hints the document sent to its views, oldest first. Tests read back() for the latest
    // one, or compare the whole vector when the number of updates matters.
    std::vector<int> hints;
    // The listener keeps the fixture's address, so a fixture must stay where it was built and not
    // be copied or moved.
    DialogFixture() { doc.AddViewListener([this](int h) { hints.push_back(h); }); }
};

}  // namespace

// Checks the two copies of the selection against each other at each step: the list's selected
// rows, and the document's selection with the parts' flags.
TEST(PartsList, ToolSixSelectsEveryPartAndDeselectAllClearsThem) {
    FrameFixture f;
    PMdoc& d = ThreeCubes(true);
    ASSERT_EQ(d.development->parts.size(), 3u);
    f.frame.commands().Execute(cmd::kToolPartsList);
    ASSERT_TRUE(f.parts().isVisible());
    EXPECT_EQ(f.parts().list()->count(), 3);
    EXPECT_EQ(SelectedCount(*f.parts().list()), 3);
    EXPECT_EQ(d.selection.size(), 3u);

    Click(f.parts().findChild<QPushButton*>(QStringLiteral("1071")));
    EXPECT_EQ(SelectedCount(*f.parts().list()), 0);
    EXPECT_TRUE(d.selection.empty());
    for (const auto& p : d.development->parts) EXPECT_EQ(p->selected, 0);

    // The development view's selection reaches the list while tool 6 is on.
    AddToSelection(d.selection, d.development->parts[1].get(), true);
    // Part 1 of the development is row 1 of the list: the rows stand in the development's order.
    EXPECT_TRUE(f.parts().list()->item(1)->isSelected());

    // The close button goes back to the select tool.
    Click(f.parts().findChild<QPushButton*>(QStringLiteral("1")));
    // The tool state is global rather than a member of the frame, so it is read directly here.
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);
    EXPECT_FALSE(f.parts().isVisible());
}

// Cuts and joins one edge to change the number of parts under the list: 3, then 4, then 3 again,
// and 4 once more while the list is hidden.
TEST(PartsList, AJoinFrom3DRebuildsTheListAndAClickSelectsALivePart) {
    FrameFixture f;
    PMdoc& d = ThreeCubes(true);
    ModelObject* b = d.model->objects[1].get();
    // Looks for an edge of the middle cube along which two faces hang together in the development.
    // Several edges qualify and the last one found is kept; any of them would split the part in
    // two.
    ModelEdge* fold = nullptr;
    for (auto& e : b->edges)
        if (e->a && e->a->joinedTwin && e->a->outline) fold = e.get();
    ASSERT_NE(fold, nullptr);
    // The same call cuts a joined edge and joins a cut one. This first one cuts, so b has two
    // parts and the list opens with 1 + 2 + 1 = 4 rows.
    ASSERT_TRUE(CutOrJoinFrom3DView(d, fold));
    f.frame.commands().Execute(cmd::kToolPartsList);
    ASSERT_EQ(f.parts().list()->count(), 4);

    ASSERT_TRUE(CutOrJoinFrom3DView(d, fold));  // joins the two parts again
    ASSERT_EQ(d.development->parts.size(), 3u);
    // No command runs between the join and this check: the visible list has to follow the
    // development by itself.
    EXPECT_EQ(f.parts().list()->count(), 3);
    f.parts().show();
    QListWidget* list = f.parts().list();
    // Starts from an empty selection, so that the single selected part checked below can come from
    // the click alone.
    list->clearSelection();
    // The event goes to the viewport, since visualItemRect() gives viewport coordinates. The list
    // must be on screen for the row to have a place to click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(d.selection.size(), 1u);
    // PartAt() gives an id, not a pointer, and FindPart() looks it up in the present development.
    // A row left over from before the join would not lead to the selected part.
    EXPECT_EQ(d.selection.front(), lists::FindPart(d, f.parts().PartAt(2)));

    // Hidden, the list lets go of its items and leaves the parts' order.
    f.parts().hide();
    ASSERT_TRUE(CutOrJoinFrom3DView(d, fold));
    EXPECT_EQ(f.parts().list()->count(), 0);
    f.frame.commands().Execute(cmd::kPartsListDialog);
    EXPECT_EQ(f.parts().list()->count(), 4);
}

// Tool 6 selects exactly the parts of the shown objects, in the
// development's order, whatever was selected before; the list shows that
// selection, and follows the view's later changes (a drag on the paper
// empties the selection, a Shift click adds a part, a click picks one).
TEST(PartsList, ToolSixSelectsTheShownObjectsPartsAndTheRowsFollow) {
    // setUp runs after the unfold and before the tool switch, so each case is the state the switch
    // finds.
    struct Case {
        const char* name;
        std::function<void(PMdoc&)> setUp;
    };
    const Case cases[] = {
        {"every object shown", [](PMdoc&) {}},
        {"the middle object's parts hidden", [](PMdoc& d) { d.model->objects[1]->shown = 0; }},
        {"every object's parts hidden",
         [](PMdoc& d) {
             for (auto& o : d.model->objects) o->shown = 0;
         }},
        {"a part cut in two, a text and a hidden object's part selected before",
         [](PMdoc& d) {
             ModelObject* b = d.model->objects[1].get();
             ModelEdge* fold = nullptr;
             for (auto& e : b->edges)
                 if (e->a && e->a->joinedTwin && e->a->outline) fold = e.get();
             ASSERT_NE(fold, nullptr);
             // After this cut there are four parts: one of a, two of b, one of c. With c hidden
             // below, the switch must select three and drop both c's part and the text.
             ASSERT_TRUE(CutOrJoinFrom3DView(d, fold));
             d.model->objects[2]->shown = 0;
             d.development->texts.push_back(std::make_unique<TKstring>());
             // The last argument is false for this preparation; the later steps that stand for the
             // view's own changes pass true, and after those the rows are expected to match.
             AddToSelection(d.selection, d.development->texts.back().get(), false);
             for (auto& p : d.development->parts)
                 if (p->object == d.model->objects[2].get())
                     AddToSelection(d.selection, p.get(), false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each case, so that no selection or tool carries over from the case
        // before.
        FrameFixture f;
        PMdoc& d = ThreeCubes(true);
        c.setUp(d);
        // An ASSERT inside setUp leaves just the lambda. Without this check the loop would go on
        // with a half-prepared document.
        if (testing::Test::HasFatalFailure()) return;
        // Collected in the development's order, so the comparison below checks the order of the
        // selection as well as its members. With every object hidden it is empty, and the switch
        // must select nothing.
        std::vector<const TKelement*> expected;
        for (const auto& p : d.development->parts)
            if (p->object->IsVisible()) expected.push_back(p.get());

        f.frame.commands().Execute(cmd::kToolPartsList);
        ASSERT_TRUE(f.parts().isVisible());
        EXPECT_EQ(std::vector<const TKelement*>(d.selection.begin(), d.selection.end()), expected);
        // Dropping the text from the selection is not enough; its own flag has to be cleared too.
        for (const auto& t : d.development->texts) EXPECT_EQ(t->selected, 0);
        ExpectRowsFollowFlags(f.parts(), d, "after the switch");

        ClearSelection(d.selection, true);
        ExpectRowsFollowFlags(f.parts(), d, "after a drag on the paper");
        TKpart* last = d.development->parts.back().get();
        AddToSelection(d.selection, last, true);
        ExpectRowsFollowFlags(f.parts(), d, "after a Shift click");
        SelectOnly(d.selection, d.development->parts.front().get(), true);
        ExpectRowsFollowFlags(f.parts(), d, "after a click");
        // Holds even in the case where every object is hidden: their parts keep their rows, and
        // the view can still select them one at a time.
        EXPECT_EQ(SelectedCount(*f.parts().list()), 1);
    }
}

// The list takes a whole new selection in one step, not row by row: each
// step of the list's selection is dearer the more rows are selected, which
// made the switch to tool 6 freeze on figures of many parts.
TEST(PartsList, TheListTakesANewSelectionInOneStep) {
    FrameFixture f;
    SetCurrentDocument(builders::MakeCubeSphere(2));
    PMdoc& d = *CurrentDocument();
    // Cutting every edge keeps the faces from hanging together, which gives the figure many parts.
    SetAllEdgesCut(*d.model);
    ASSERT_TRUE(builders::Unfold(d));
    const size_t parts = d.development->parts.size();
    // Keeps the test meaningful: a selection made row by row would give 20 or more signals, far
    // above the limit of two below.
    ASSERT_GE(parts, 20u);
    int steps = 0;
    QObject::connect(f.parts().list()->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [&steps] { ++steps; });

    f.frame.commands().Execute(cmd::kToolPartsList);
    EXPECT_EQ(d.selection.size(), parts);
    EXPECT_EQ(SelectedCount(*f.parts().list()), static_cast<int>(parts));
    // Two steps leave room for emptying the list and then selecting all its rows at once, however
    // many parts there are.
    EXPECT_LE(steps, 2) << "the switch";

    steps = 0;
    ClearSelection(d.selection, true);
    EXPECT_EQ(SelectedCount(*f.parts().list()), 0);
    // Clearing a selection that is already in place needs no rebuild, so here the count is exact.
    EXPECT_EQ(steps, 1) << "a sync";
}

// The keyboard changes the lists' selection as the mouse does, and the
// objects' visibility and the parts' selection follow either way.
TEST(Lists, KeyboardSelectionDrivesTheObjectsAndTheParts) {
    {
        // Each half has its own block, so the first dialog and document listener are gone before
        // the second set is built.
        DialogFixture f;
        PMdoc& d = ThreeCubes(false);
        CObjectListDialog dlg(f.doc, nullptr);
        dlg.show();
        QAbstractItemView* list = dlg.list();
        // The object list is filled by its constructor and its selection mirrors visibility: three
        // visible cubes, three selected rows.
        ASSERT_EQ(SelectedCount(*list), 3);
        list->setFocus();
        // NoUpdate moves the current row to b without touching the selection. Space then toggles b
        // alone, and the other two stay as they were.
        list->selectionModel()->setCurrentIndex(list->model()->index(1, 0),
                                                QItemSelectionModel::NoUpdate);
        QTest::keyClick(list, Qt::Key_Space);  // b off
        EXPECT_EQ(d.model->objects[1]->visible, 0);
        EXPECT_EQ(d.model->objects[0]->visible, 1);
        ASSERT_FALSE(f.hints.empty());
        EXPECT_EQ(f.hints.back(), kHintRedraw);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);  // all on
        for (const auto& obj : d.model->objects) EXPECT_EQ(obj->visible, 1);
    }
    {
        DialogFixture f;
        PMdoc& d = ThreeCubes(true);
        CPartsListDialog dlg(f.doc, nullptr);
        // Unlike the object list above, the parts list is filled here by an explicit call.
        dlg.RebuildList();
        dlg.show();
        QListWidget* list = dlg.list();
        // For the parts a selected row means a selected part, and a fresh unfold has none, so this
        // list starts empty of selection where the object list started full.
        ASSERT_EQ(SelectedCount(*list), 0);
        list->setFocus();
        list->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        QTest::keyClick(list, Qt::Key_Space);
        ASSERT_EQ(d.selection.size(), 1u);
        EXPECT_EQ(d.selection.front(), lists::FindPart(d, dlg.PartAt(2)));
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(d.selection.size(), 3u);
        for (const auto& p : d.development->parts) EXPECT_EQ(p->selected, 1);
        // Buttons and rebuilds set the list themselves: one update each.
        f.hints.clear();
        Click(dlg.findChild<QPushButton*>(QStringLiteral("1071")));
        // Comparing the whole vector shows that clearing three rows sent one redraw, not one for
        // each row.
        EXPECT_EQ(f.hints, std::vector<int>{kHintRedraw});
        EXPECT_TRUE(d.selection.empty());
    }
}

TEST(PartsList, RenamingSelectedPartsWithHashNumbersThem) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(true);
    CPartsListDialog dlg(f.doc, nullptr);
    dlg.RebuildList();
    // Nothing selected: no dialog.
    dlg.OnRenameSelected();
    EXPECT_TRUE(f.guard.dialogs.ran.isEmpty());

    dlg.OnSelectAll();
    EXPECT_EQ(SelectedCount(*dlg.list()), 3);
    f.guard.dialogs.script = TypeAndOk(1104, QStringLiteral("パーツ#"));
    dlg.OnRenameSelected();
    EXPECT_EQ(f.guard.dialogs.ran, QStringList{QStringLiteral("CPartsNameChangeDialog")});
    EXPECT_EQ(Texts(*dlg.list()),
              (QStringList{QStringLiteral("パーツ1"), QStringLiteral("パーツ2"), QStringLiteral("パーツ3")}));
    // The parts keep the "#" as typed. The numbers 1 to 3 exist in the list's texts and are worked
    // out when the rows are shown.
    for (const auto& p : d.development->parts) EXPECT_EQ(p->name, "パーツ#");
    EXPECT_TRUE(f.doc.IsModified());
}

TEST(PartsList, RightClickRenamesOnePart) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(true);
    CPartsListDialog dlg(f.doc, nullptr);
    dlg.RebuildList();
    QStringList menuTexts;
    // Stands in for the popup, which would otherwise wait for a user: it notes the entries and
    // picks the first.
    dlg.runMenu = [&menuTexts](QMenu& m) {
        for (QAction* a : m.actions()) menuTexts << a->text();
        return m.actions().front();
    };
    f.guard.dialogs.script = TypeAndOk(1097, QStringLiteral("zz"));
    // The id is taken before the rename, so that the part can be found again afterwards whatever
    // row it then has.
    const uint64_t id = dlg.PartAt(0);
    dlg.OnRightClick(0);
    EXPECT_EQ(menuTexts, QStringList{QStringLiteral("名前の変更")});
    EXPECT_EQ(lists::FindPart(d, id)->name, "zz");
    EXPECT_TRUE(Texts(*dlg.list()).contains(QStringLiteral("zz")));
    EXPECT_TRUE(f.doc.IsModified());
}

TEST(PartsList, NothingWithoutDevelopment) {
    DialogFixture f;
    ThreeCubes(false);
    CPartsListDialog dlg(f.doc, nullptr);
    // The document has a model but no development, and each call below must be a quiet no-op: no
    // row, no hint to the views, no dialog.
    dlg.RebuildList();
    EXPECT_EQ(dlg.list()->count(), 0);
    dlg.OnSelectAll();
    dlg.OnDeselectAll();
    dlg.OnRenameSelected();
    EXPECT_TRUE(f.hints.empty());
    EXPECT_TRUE(f.guard.dialogs.ran.isEmpty());
}

// A rebuild gives the rows their selection in one step (row by row, each
// step laid the whole list out again: a model of many objects froze the
// open), and the buttons and a click act on every object.
TEST(ObjectList, ARebuildSelectsTheShownObjectsInOneStep) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(false);
    // Hidden before the dialog exists, so the list has to take the state from the object and not
    // from an action of its own.
    d.model->objects[1]->visible = 0;
    CObjectListDialog dlg(f.doc, nullptr);
    QAbstractItemView* list = dlg.list();
    int steps = 0;
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [&steps] { ++steps; });
    // The constructor has already filled the list; counting starts after that, so the steps seen
    // belong to this rebuild.
    dlg.RebuildList();
    EXPECT_LE(steps, 2) << "emptied, then selected in one step";
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_TRUE(RowSelected(*list, 0));
    EXPECT_FALSE(RowSelected(*list, 1));
    EXPECT_TRUE(RowSelected(*list, 2));
    // Setting the rows from the objects must not be taken for a user's change, or the rebuild
    // would write back to the objects and send redraws.
    EXPECT_TRUE(f.hints.empty());

    // Reads the flags afresh at each call, in object order: {1, 0, 1} means that b is hidden.
    auto shown = [&d] {
        std::vector<int> v;
        for (const auto& obj : d.model->objects) v.push_back(obj->visible);
        return v;
    };
    dlg.OnDeselectAll();
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(SelectedCount(*list), 0);
    dlg.OnSelectAll();
    EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(SelectedCount(*list), 3);
    // Goes through the selection model, the same way a click or a key changes the list, and one
    // row changes one object.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Deselect);
    EXPECT_EQ(shown(), (std::vector<int>{1, 0, 1}));
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1}));
}

TEST(ObjectList, RenameAndTheContextMenu) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(false);
    CObjectListDialog dlg(f.doc, nullptr);
    EXPECT_EQ(Texts(*dlg.list()), (QStringList{"a", "b", "c"}));

    QMenu menu;
    QAction* rename = nullptr;
    QAction* remove = nullptr;
    // Building the menu also settles which row the later commands mean: OnRename() takes no
    // argument and works on row 1 here.
    ASSERT_TRUE(dlg.BuildContextMenu(1, menu, rename, remove));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("bの削除"));

    // "a" is already the first cube's name, so the rename is refused with a message, and b and the
    // modified flag stay as they were.
    f.guard.dialogs.script = TypeAndOk(1097, QStringLiteral("a"));
    dlg.OnRename();
    EXPECT_EQ(f.guard.messages.shown,
              QStringList{QStringLiteral("同じ名前のオブジェクトが既に存在します。")});
    EXPECT_EQ(d.model->objects[1]->name, "b");
    EXPECT_FALSE(f.doc.IsModified());

    // Row 1 is selected beforehand so that the check after the rename shows that a new text does
    // not cost the row its selection.
    dlg.list()->selectionModel()->select(dlg.list()->model()->index(1, 0),
                                         QItemSelectionModel::Select);
    f.guard.dialogs.script = TypeAndOk(1097, QStringLiteral("脚"));
    dlg.OnRename();
    EXPECT_EQ(d.model->objects[1]->name, "脚");
    EXPECT_EQ(Texts(*dlg.list()), (QStringList{"a", "脚", "c"}));
    EXPECT_TRUE(RowSelected(*dlg.list(), 1));
    EXPECT_TRUE(f.doc.IsModified());

    // A shorter name: the rows after it keep theirs.
    f.guard.dialogs.script = TypeAndOk(1097, QStringLiteral("e"));
    dlg.OnRename();
    EXPECT_EQ(Texts(*dlg.list()), (QStringList{"a", "e", "c"}));

    // One object: no delete entry.
    SetCurrentDocument(builders::MakeCube());
    // The list still shows the three cubes of the replaced document until it is rebuilt; d must
    // not be used from here on.
    dlg.RebuildList();
    QMenu single;
    ASSERT_TRUE(dlg.BuildContextMenu(0, single, rename, remove));
    // The variable still held the first menu's entry, so the builder has to set it to null itself
    // when it adds none.
    EXPECT_EQ(remove, nullptr);
    EXPECT_EQ(single.actions().size(), 1);
}

TEST(ObjectList, DeletingWithADevelopmentAsksAndOkEmptiesTheUndoList) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(true);
    d.PushUndoDevelopment(0);  // the unfold's snapshot
    d.PushUndoDevelopment(0);  // and an edit
    ASSERT_EQ(d.undoDevelopment.size(), 2u);
    CObjectListDialog dlg(f.doc, nullptr);
    QMenu menu;
    QAction* rename = nullptr;
    QAction* remove = nullptr;
    ASSERT_TRUE(dlg.BuildContextMenu(0, menu, rename, remove));

    // Cancel with the box ticked: nothing deleted, the tick kept.
    f.guard.dialogs.script = [](QDialog& box) {
        // The cast is right because this is the dialog OnDelete() opens here; its class name is
        // checked just below.
        static_cast<CMessageBoxWithCheckBoxOKCancel&>(box).check = 1;
        return int(QDialog::Rejected);
    };
    dlg.OnDelete();
    EXPECT_EQ(f.guard.dialogs.ran, QStringList{QStringLiteral("CMessageBoxWithCheckBoxOKCancel")});
    EXPECT_EQ(d.model->objects.size(), 3u);
    EXPECT_EQ(shellOptions().bDontShowMessageBox_DeleteObjectWithTenkaizu, 1);

    // Takes back the tick kept from the cancelled run, so the second delete starts without it.
    shellOptions().bDontShowMessageBox_DeleteObjectWithTenkaizu = 0;
    f.guard.dialogs.script = [](QDialog&) { return int(QDialog::Accepted); };
    dlg.OnDelete();
    EXPECT_EQ(d.model->objects.size(), 2u);
    EXPECT_EQ(d.development->parts.size(), 2u);
    // The two entries pushed above give way to a single one, so there is no step back to a figure
    // with the deleted object's part.
    EXPECT_EQ(d.undoDevelopment.size(), 1u);
    EXPECT_EQ(Texts(*dlg.list()), (QStringList{"b", "c"}));
    EXPECT_EQ(f.hints.back(), kHintObjectDeleted);
    EXPECT_TRUE(f.doc.IsModified());
}

TEST(MaterialList, ListsLoadsReleasesAndHighlights) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(false);
    for (const char* name : {"", "", "木目", ""}) {
        d.model->materials.push_back(std::make_unique<Material>());
        d.model->materials.back()->name = name;
    }
    CMaterialListDialog dlg(f.doc, nullptr);
    std::vector<const Material*> marked;
    // Notes every call in order, null included, so the test can tell one highlight from several
    // and see it being taken away.
    dlg.setHighlight = [&marked](const Material* m) { marked.push_back(m); };
    // The numbers count along the rows that have no name of their own: 木目 takes none, so the last
    // row is 3 and not 4.
    EXPECT_EQ(Texts(*dlg.list()), (QStringList{QStringLiteral("パターン-1"), QStringLiteral("パターン-2"),
                                               QStringLiteral("木目"), QStringLiteral("パターン-3")}));
    dlg.show();
    dlg.SelectFirstMaterial();
    Material* first = d.model->materials[0].get();
    ASSERT_EQ(marked, std::vector<const Material*>{first});
    EXPECT_EQ(dlg.sizeText()->text(), QStringLiteral("画像無し"));
    EXPECT_FALSE(dlg.releaseButton()->isEnabled());

    // A real picture with unequal sides, so that swapped width and height would show in the size
    // text.
    QImage png(40, 20, QImage::Format_RGB888);
    png.fill(Qt::red);
    const QString path = f.guard.config.filePath(QStringLiteral("tex.png"));
    ASSERT_TRUE(png.save(path));
    // The file dialog is not shown; the guard's answer is the path it would have returned.
    f.guard.files.answer = path;
    int reloads = 0;
    dlg.reloadTextures = [&reloads] { ++reloads; };
    dlg.OnLoadTexture();
    ASSERT_NE(first->sourceImage, nullptr);
    EXPECT_EQ(dlg.sizeText()->text(), QStringLiteral("40 x 20"));
    EXPECT_TRUE(dlg.releaseButton()->isEnabled());
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(f.doc.IsModified());
    // Compared as directories rather than strings, so that a different spelling of the same
    // folder, such as a trailing slash, does not fail the test.
    EXPECT_EQ(QDir(QString::fromStdString(options().sLastTextureOpenedDir)),
              QDir(f.guard.config.path()));

    // Cleared before each step, so that the release and the rename must each mark the work as
    // modified by themselves.
    f.doc.SetModifiedFlag(false);
    dlg.OnReleaseTexture();
    EXPECT_EQ(first->sourceImage, nullptr);
    EXPECT_EQ(dlg.sizeText()->text(), QStringLiteral("画像無し"));
    EXPECT_FALSE(dlg.releaseButton()->isEnabled());
    EXPECT_TRUE(f.doc.IsModified());

    // Renaming by double click.
    f.doc.SetModifiedFlag(false);
    f.guard.dialogs.script = TypeAndOk(1097, QStringLiteral("布"));
    dlg.OnRename();
    EXPECT_EQ(first->name, "布");
    EXPECT_EQ(dlg.list()->item(0)->text(), QStringLiteral("布"));
    EXPECT_TRUE(f.doc.IsModified());

    // Hidden from code as well as closed: the highlight goes.
    dlg.hide();
    EXPECT_EQ(marked.back(), nullptr);
}

// A texture file that is gone when it is read, or is a folder or a FIFO:
// the missing-file message, the material as it was, the work not modified.
TEST(MaterialList, AFileThatIsGoneOrNotAFileChangesNothing) {
    DialogFixture f;
    PMdoc& d = CubesWithOneMaterial();
    CMaterialListDialog dlg(f.doc, nullptr);
    dlg.SelectFirstMaterial();
    int reloads = 0;
    dlg.reloadTextures = [&reloads] { ++reloads; };
    const QDir dir(f.guard.config.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.png")));
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    // Opening a FIFO for reading blocks until someone writes to it. The load must notice the
    // file's kind before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {dir.filePath(QStringLiteral("gone.png")),
                                dir.filePath(QStringLiteral("folder.png")), fifo}) {
        SCOPED_TRACE(path.toStdString());
        // One dialog serves all three paths, so the messages are emptied each time; the reload
        // count is left to add up and must still be 0 at the end.
        f.guard.messages.shown.clear();
        f.guard.files.answer = path;
        dlg.OnLoadTexture();
        EXPECT_EQ(f.guard.messages.shown, QStringList{QStringLiteral("ファイルが存在しません")});
        EXPECT_EQ(d.model->materials[0]->sourceImage, nullptr);
        EXPECT_FALSE(f.doc.IsModified());
        EXPECT_EQ(reloads, 0);
        EXPECT_EQ(dlg.sizeText()->text(), QStringLiteral("画像無し"));
    }
}

// A picture decodes under the wait cursor, which goes again afterwards.
TEST(MaterialList, ThePictureLoadsUnderTheWaitCursor) {
    DialogFixture f;
    PMdoc& d = CubesWithOneMaterial();
    CMaterialListDialog dlg(f.doc, nullptr);
    dlg.SelectFirstMaterial();
    CursorWatchingDecoder decoder;
    // The decoder is installed by address and lives on this test's stack, so it is taken out again
    // right after the load.
    platform::SetImageDecoder(&decoder);
    const QString path = f.guard.config.filePath(QStringLiteral("big.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has to exist although its contents do not matter: a missing one is turned away with
    // a message before anything is decoded.
    file.write("not read: the decoder is a stand-in");
    file.close();
    f.guard.files.answer = path;
    dlg.OnLoadTexture();
    platform::SetImageDecoder(nullptr);
    EXPECT_EQ(decoder.decodes, 1);
    EXPECT_TRUE(decoder.waitSeen);
    // Null means that every override was taken back, so the wait cursor did not outlive the load.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(d.model->materials[0]->sourceImage, nullptr);
    EXPECT_TRUE(f.doc.IsModified());
}

TEST(MaterialList, MaterialsReplacedUnderTheListDropTheHighlight) {
    DialogFixture f;
    PMdoc& d = ThreeCubes(false);
    d.model->materials.push_back(std::make_unique<Material>());
    CMaterialListDialog dlg(f.doc, nullptr);
    const Material* marked = nullptr;
    dlg.setHighlight = [&marked](const Material* m) { marked = m; };
    dlg.SelectFirstMaterial();
    ASSERT_EQ(marked, d.model->materials[0].get());
    // Made while the old material still exists, so the two cannot share an address. Otherwise a
    // check by pointer could take the new material for the old one.
    auto fresh = std::make_unique<Material>();
    d.model->materials.clear();
    d.model->materials.push_back(std::move(fresh));
    dlg.RebuildIfStale();
    EXPECT_EQ(marked, nullptr);
    EXPECT_EQ(dlg.list()->count(), 1);
    // The new material has its row, but the selection is not handed on to it just because it
    // stands in the same place.
    EXPECT_EQ(dlg.SelectedMaterial(), nullptr);
}

// A hidden object list holds no rows (a model may have hundreds of
// thousands of objects); the menu command shows it rebuilt.
TEST(ObjectList, AHiddenListLetsGoOfItsRowsAndTheCommandRebuildsThem) {
    FrameFixture f;
    PMdoc& d = ThreeCubes(false);
    ListWindows& w = *f.frame.listWindows();
    f.frame.commands().Execute(cmd::kObjectList);
    ASSERT_EQ(w.objects()->list()->count(), 3);
    w.objects()->hide();
    // The rebuild is asked for while the window is hidden, so it must leave the list empty and not
    // fill it for nobody.
    w.RebuildObjectList(*d.model);  // an undo's rebuild
    EXPECT_EQ(w.objects()->list()->count(), 0);
    f.frame.commands().Execute(cmd::kObjectList);
    ASSERT_EQ(w.objects()->list()->count(), 3);
    w.objects()->hide();
    f.doc.UpdateAllViews(kHintFileLoaded);  // an open's
    EXPECT_EQ(w.objects()->list()->count(), 0);
    f.frame.commands().Execute(cmd::kObjectList);
    EXPECT_EQ(Texts(*w.objects()->list()), (QStringList{"a", "b", "c"}));
    // Shown, the list follows the rebuilds.
    d.model->objects[2]->name = "z";
    // The same call that left the hidden list empty now refills it, and the changed name is read
    // from the model.
    w.RebuildObjectList(*d.model);
    EXPECT_EQ(Texts(*w.objects()->list()), (QStringList{"a", "b", "z"}));
}

TEST(Lists, TheMenuCommandsOpenTheWindows) {
    FrameFixture f;
    PMdoc& d = ThreeCubes(true);
    d.model->materials.push_back(std::make_unique<Material>());
    ListWindows& w = *f.frame.listWindows();
    f.frame.commands().Execute(cmd::kObjectList);
    EXPECT_TRUE(w.objects()->isVisible());
    EXPECT_EQ(w.objects()->list()->count(), 3);
    f.frame.commands().Execute(cmd::kPartsListDialog);
    EXPECT_TRUE(w.parts()->isVisible());
    EXPECT_EQ(w.parts()->list()->count(), 3);
    f.frame.commands().Execute(cmd::kTextureSettings);
    EXPECT_TRUE(w.materials()->isVisible());
    // The command also selects the first material, so the window opens with its controls on a real
    // entry.
    EXPECT_EQ(w.materials()->SelectedMaterial(), d.model->materials[0].get());
}
