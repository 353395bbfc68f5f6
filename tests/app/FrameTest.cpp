// The main window: bars, status texts, tool switch, splitter, user shortcuts,
// the command table's update rules and the close order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>
#include <QToolBar>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/ToolState.h"
#include "app/UnfoldCommands.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/base/FileUtil.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "views/DisplayState.h"
#include "support/ModelBuilders.h"

namespace {

// A frame on a fresh profile, created and shown.
struct FrameFixture {
    // Members are built top to bottom and destroyed bottom to top. The frame is constructed from
    // doc and *profile, so both must stay above it: they exist before it and outlive it. The guard
    // comes first and goes last, so its fakes cover the whole life of the others.
    appfakes::Guard guard;
    std::unique_ptr<QSettings> profile = settings::OpenProfile();
    CModelviewerDoc doc;
    CMainFrame frame{doc, *profile};
    std::vector<int> hints;
    // Pass false to finish the setup, such as shortcuts and extra widgets, before the window
    // appears; the test must then call show() itself.
    explicit FrameFixture(bool show = true) {
        // Registered before Create(), so hints holds the view hints in the order they were sent.
        // Tests look at back(), the latest one.
        doc.AddViewListener([this](int h) { hints.push_back(h); });
        EXPECT_TRUE(frame.Create());
        frame.resize(1000, 700);
        if (show) {
            frame.show();
            // Bar positions and splitter sizes are read right after construction, so the fixture
            // waits until the window system has exposed the window.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        }
    }
    ~FrameFixture() { frame.hide(); }
};

// The cube unfolded as the current document.
PMdoc& UnfoldedCube() {
    // Replaces the document that was current. The returned reference belongs to this cube, so a
    // test must not use it after another SetCurrentDocument.
    SetCurrentDocument(builders::MakeCube());
    PMdoc& d = *CurrentDocument();
    EXPECT_TRUE(builders::Unfold(d));
    return d;
}

// Reduces a toolbar to its command ids in display order. Separators become 0, so one vector
// comparison checks ids, order and grouping together. An action without data would also read as 0.
std::vector<int> Slots(QToolBar* bar) {
    std::vector<int> ids;
    for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

}  // namespace

TEST(Frame, BarsInTwoRowsWithTheirSlots) {
    FrameFixture f;
    // The vectors are compared whole: a button added, moved or regrouped needs the same change
    // here.
    EXPECT_EQ(Slots(f.frame.mainToolBar()),
              (std::vector<int>{57601, 32841, 0, 32779, 32866, 0, 32860, 32858, 0, 32819, 32844,
                                32865, 32840, 32908, 0, 32838, 32839}));
    EXPECT_EQ(Slots(f.frame.developmentToolBar()),
              (std::vector<int>{32859, 32854, 32869, 32943, 32818, 32884, 32945, 32910, 32880,
                                57644, 0, 33072, 32835, 32856, 32906, 32846, 32805, 57607}));
    EXPECT_EQ(Slots(f.frame.arrangeToolBar()),
              (std::vector<int>{33055, 33064, 33056, 33057, 33065, 33058, 0, 33059, 33060, 0,
                                33067, 33068}));
    // Row one: main toolbar and unfold bar; row two: development and arrangement.
    const int row1 = f.frame.mainToolBar()->y();
    // Rows are compared by their y positions relative to each other, not by fixed pixels, so the
    // style's toolbar height does not matter.
    const int row2 = f.frame.developmentToolBar()->y();
    EXPECT_LT(row1, row2);
    EXPECT_EQ(f.frame.unfoldBar()->y(), row1);
    EXPECT_EQ(f.frame.arrangeToolBar()->y(), row2);
    EXPECT_GT(f.frame.unfoldBar()->x(), f.frame.mainToolBar()->x());
    EXPECT_GT(f.frame.arrangeToolBar()->x(), f.frame.developmentToolBar()->x());
    EXPECT_EQ(f.frame.unfoldBar()->unfoldButton->text(), "展開");
    EXPECT_TRUE(f.frame.unfoldBar()->scaleAuto->isChecked());  // bTenkaizuScaleAuto
    // Every button has an icon and a tooltip.
    for (QToolBar* bar : {f.frame.mainToolBar(), f.frame.developmentToolBar(),
                          f.frame.arrangeToolBar()}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();
            // Rendering a pixmap is a stronger check than isNull(): a QIcon made from a missing
            // file name is not null itself, but gives a null pixmap.
            EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << a->data().toInt();
            EXPECT_FALSE(a->toolTip().isEmpty()) << a->data().toInt();
        }
    }
}

TEST(Frame, TitleStatusPanesAndSplitterAtStart) {
    FrameFixture f;
    EXPECT_EQ(f.frame.windowTitle(), "無題 - フォルデロンデザイナー３高解像度対応版");
    EXPECT_EQ(f.frame.messagePane()->text(), "ファイルを開いてください.");
    EXPECT_EQ(f.frame.sizePane()->text(), "");
    EXPECT_EQ(f.frame.sizePane()->width(), 380);
    const QList<int> sizes = f.frame.splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The handle takes a few pixels from both panes, hence the tolerance. With a handle of 4 in a
    // width of 1000, each pane gets 498 against the expected 500.
    EXPECT_NEAR(sizes[0], f.frame.splitter()->width() / 2, 3);
}

TEST(Frame, JapaneseTextsHaveGlyphsInTheirFont) {
    appfakes::Guard guard;
    // Installed before the fixture builds the frame, so that the fonts of its widgets resolve
    // through the substitutions.
    const QString family = shell::InstallFontSubstitutions();
    ASSERT_FALSE(family.isEmpty()) << "no Japanese font installed";
    FrameFixture f;
    auto covers = [](const QFont& font, const QString& text) {
        QFontMetrics m(font);
        // Iterates over whole code points: a character outside the basic plane is two QChars, and
        // neither half could be looked up alone. Spaces are skipped because they need no visible
        // glyph.
        for (char32_t c : text.toUcs4()) {
            if (c != U' ' && !m.inFontUcs4(c)) return false;
        }
        return true;
    };
    EXPECT_TRUE(covers(f.frame.messagePane()->font(), f.frame.messagePane()->text()));
    // The size pane is empty at start and an empty text would pass trivially, so its font is
    // tested against string 1 instead.
    EXPECT_TRUE(covers(f.frame.sizePane()->font(), shell::Str(1)));
    for (QAction* a : f.frame.menuBar()->actions()) {
        EXPECT_TRUE(covers(f.frame.menuBar()->font(), a->text())) << a->text().toStdString();
    }
    // The Windows names in texts and settings map to the installed face.
    EXPECT_EQ(QFont::substitute("ＭＳ ゴシック").toLower(), family.toLower());
    // QFont::substitute returns the name it was given when no substitution exists, so a missing
    // entry shows up as a mismatch. Lower case on both sides ignores differences in the spelling
    // of the family.
    EXPECT_EQ(QFont::substitute("MS Gothic").toLower(), family.toLower());
    // The application font is global to the process; a default one is put back so that nothing set
    // here carries over into later tests.
    QApplication::setFont(QFont());
}

TEST(Frame, EveryCommandIsReachableAndDisabledWithoutItsDocument) {
    FrameFixture f;
    QSet<QAction*> shown;
    // A std::function, because the lambda has to call itself for submenus. Entries that open a
    // submenu are not collected, just the leaf actions.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu()) walk(a->menu());
            else shown.insert(a);
        }
    };
    for (QAction* a : f.frame.menuBar()->actions()) walk(a->menu());
    // The flap and text commands are reached through the development view's
    // edge and text menus.
    const std::set<int> notInMenus = {cmd::kMirrorX, cmd::kMirrorY, cmd::kMirrorZ,
                                      cmd::kOverflowPaintPrompt, cmd::kUnfoldButton,
                                      32946, 33050, 33046, 33047, 33048, 33021, 33020, 33024,
                                      33023,
                                      // and the image commands through the image menu.
                                      32803, 32801, 32804, 32806, 32809, 32813, 33030, 32807,
                                      // and the text commands through the text menu.
                                      32903, 32905, 33052};
    for (const auto& c : f.frame.commands().commands()) {
        // Reached by a menu or not, a command the frame defines has its handler.
        if (notInMenus.count(c.id) && c.id >= 32000) {
            EXPECT_TRUE(static_cast<bool>(c.handler)) << c.id;
        }
        if (notInMenus.count(c.id)) continue;
        // Compares QAction pointers, so the menu must hold the very action of the command table; a
        // second action with the same text would not count.
        EXPECT_TRUE(shown.contains(c.action)) << c.id;
    }
    // Undo needs a model with more than one snapshot.
    EXPECT_FALSE(f.frame.commands().action(cmd::kUndo)->isEnabled());
    EXPECT_FALSE(f.frame.commands().action(cmd::kToolSelect)->isEnabled());
    // Split view concerns the window layout and not the document, so it stays enabled with nothing
    // loaded.
    EXPECT_TRUE(f.frame.commands().action(cmd::kSplitView)->isEnabled());
    // With a development the tools are enabled and the current one checked.
    UnfoldedCube();
    // UnfoldedCube changes the document alone; UpdateAll applies the update rules to the new state
    // before the actions are read.
    f.frame.commands().UpdateAll();
    EXPECT_TRUE(f.frame.commands().action(cmd::kToolSelect)->isEnabled());
    EXPECT_TRUE(f.frame.commands().action(cmd::kToolSelect)->isChecked());
    EXPECT_FALSE(f.frame.commands().action(cmd::kToolRotate)->isChecked());
}

TEST(Frame, ToolSwitch) {
    FrameFixture f;
    PMdoc& d = UnfoldedCube();
    // A part of a hidden object, selected before the switch.
    ModelObject* hidden = d.model->AddObject();
    hidden->visible = 0;
    // The part belongs to an invisible object yet is the sole selected one. The switch to the
    // parts list has to drop it and select the parts of the visible objects, so a switch that
    // merely added to the selection would fail.
    TKpart* extra = builders::AddRectanglePart(*d.development, hidden, 5, 5, 100, 100);
    ClearSelection(d.selection, false);
    AddToSelection(d.selection, extra, false);

    f.frame.commands().Execute(cmd::kToolPartsList);
    EXPECT_EQ(shell::toolState().devTool, DevTool::PartsList);
    EXPECT_EQ(f.hints.back(), kHintToolSwitched);
    EXPECT_EQ(f.frame.messagePane()->text(), shell::Str(248));
    EXPECT_FALSE(f.frame.sizePane()->text().isEmpty());
    EXPECT_TRUE(f.frame.sizePane()->text().contains("パーツ数"));
    size_t visibleParts = 0;
    for (auto& p : d.development->parts) {
        const bool visible = p->object->IsVisible();
        visibleParts += visible;
        // Selection is held twice, as a flag on the part and as membership in d.selection. Both
        // must agree for each part.
        EXPECT_EQ(p->selected != 0, visible);
        EXPECT_EQ(d.selection.Contains(p.get()), visible);
    }
    // The loop can't notice a surplus entry in the selection, such as one for no part of this
    // development; the count does.
    EXPECT_EQ(d.selection.size(), visibleParts);
    EXPECT_TRUE(f.frame.partsListDialog()->isVisible());

    // The palette goes below the development toolbar the first time only.
    f.frame.commands().Execute(cmd::kToolEdgeColour);
    EXPECT_FALSE(f.frame.partsListDialog()->isVisible());
    ASSERT_TRUE(f.frame.edgeColourPalette()->isVisible());
    // The expected corner is taken in global coordinates, because the palette is a window of its
    // own and its pos() is relative to the screen.
    const QPoint below = f.frame.developmentToolBar()->mapToGlobal(
        QPoint(0, f.frame.developmentToolBar()->height()));
    EXPECT_EQ(f.frame.edgeColourPalette()->pos(), below);
    // Moves the palette as a user would. After the detour through the flap tool it must come back
    // at this offset of 40, 40 and not at the toolbar again.
    f.frame.edgeColourPalette()->move(below + QPoint(40, 40));
    f.frame.commands().Execute(cmd::kToolFlap);
    EXPECT_FALSE(f.frame.edgeColourPalette()->isVisible());
    EXPECT_TRUE(f.frame.flapTool()->isVisible());
    EXPECT_EQ(f.frame.messagePane()->text(), shell::Str(244));
    f.frame.commands().Execute(cmd::kToolEdgeColour);
    EXPECT_EQ(f.frame.edgeColourPalette()->pos(), below + QPoint(40, 40));
    // Without a tool, neither tool window may stay open and the message pane is emptied.
    f.frame.SetTenkaizuEditMode(DevTool::None);
    EXPECT_FALSE(f.frame.flapTool()->isVisible());
    EXPECT_FALSE(f.frame.edgeColourPalette()->isVisible());
    EXPECT_EQ(f.frame.messagePane()->text(), "");
}

TEST(Frame, SplitterKeepsItsRatio) {
    FrameFixture f;
    CMySplitter* s = f.frame.splitter();
    // A drag to three quarters.
    const int pos = s->width() * 3 / 4;
    // Emitting the signal runs the connected handler as a drag would, but does not itself move the
    // handle. A position of 750 in a width of 1000 gives the ratio 0.75, which the next resize has
    // to apply.
    emit s->splitterMoved(pos, 1);
    EXPECT_NEAR(displayState().SplitterRatio, 0.75, 0.01);
    f.frame.resize(1400, 700);
    // Lets the pending resize and layout events run; sizes() could otherwise still give the old
    // widths.
    QCoreApplication::processEvents();
    // The tolerance of 0.01 is 14 pixels in a width of 1400, enough for the handle and rounding.
    EXPECT_NEAR(static_cast<double>(s->sizes()[0]) / s->width(), 0.75, 0.01);
    // Development only keeps the 3D pane at width 0 on resize; split view halves.
    f.frame.commands().Execute(cmd::kDevelopmentOnly);
    f.frame.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->sizes()[0], 0);
    // Split view goes to equal halves and does not return to the 0.75 dragged before: about 650 of
    // 1300 after the resize.
    f.frame.commands().Execute(cmd::kSplitView);
    f.frame.resize(1300, 700);
    QCoreApplication::processEvents();
    EXPECT_NEAR(s->sizes()[0], s->width() / 2, 3);
}

TEST(Frame, UserShortcutsGoFirstUnlessATextFieldHasFocus) {
    FrameFixture f(false);
    UnfoldedCube();
    // Ctrl+B is the grid's menu shortcut; the user gives it to the rotate tool.
    int gridToggles = 0;
    // Replaces the real handler by a counter, so that the test can tell whether the menu shortcut
    // fired.
    f.frame.commands().SetHandler(cmd::kShowGrid, [&] { ++gridToggles; });
    shellOptions().UserShortcutTable[1] = {1 | 8, 'B', cmd::kToolRotate};
    // The table was changed directly, so the accelerators must be rebuilt from it before a key can
    // find the new entry.
    f.frame.RebuildUserAccelerators();
    ASSERT_TRUE(f.frame.HasUserAccelerators());
    auto* field = new QLineEdit(f.frame.unfoldBar());
    f.frame.unfoldBar()->addWidget(field);
    f.frame.show();
    QApplication::setActiveWindow(&f.frame);
    // Qt delivers shortcuts to the active window, so the keys may not be sent before the
    // activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
    // The rotate tool needs a development; the rules must have enabled its action before its key
    // is pressed.
    f.frame.commands().UpdateAll();

    f.frame.developmentPane()->setFocus();
    QTest::keyClick(f.frame.developmentPane(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shell::toolState().devTool, DevTool::Rotate);
    // A count of 0 shows that the key was consumed by the user's entry and did not reach the menu
    // as well.
    EXPECT_EQ(gridToggles, 0);

    // Set back directly, so that a rotate command run by the next key press would be seen.
    shell::toolState().devTool = DevTool::Select;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);
    // In a text field the user's entry is passed over, but the menu's own Ctrl+B still works: the
    // count goes from 0 to 1.
    EXPECT_EQ(gridToggles, 1);
}

TEST(Frame, CloseSavesSettingsAndPlacementEvenWhenCancelled) {
    FrameFixture f;
    f.frame.setGeometry(50, 60, 900, 650);
    QCoreApplication::processEvents();
    f.doc.SetModifiedFlag(true);
    // The modified flag makes close() ask, and this scripted answer refuses it. The settings must
    // be in the profile all the same, so they are written whether or not the close goes through.
    f.guard.messages.answers = {shell::Answer::Cancel};
    EXPECT_FALSE(f.frame.close());
    EXPECT_TRUE(f.frame.isVisible());
    // Starts at 9, neither false nor true, so the 0 expected below must come from the profile.
    uint8_t first = 9;
    EXPECT_TRUE(settings::ReadRegBool(*f.profile, "MyOptions/bFirstLaunch", first));
    EXPECT_EQ(first, 0);
    // The placement is stored as edges, so the width is their difference: 950 - 50 = 900 for a
    // left edge at 50.
    EXPECT_EQ(f.profile->value("Window/right").toInt() - f.profile->value("Window/left").toInt(),
              f.frame.geometry().width());
    EXPECT_FALSE(f.profile->value("ControlBars/State").toByteArray().isEmpty());
    // Leaves no unsaved change behind for the teardown to ask about.
    f.doc.SetModifiedFlag(false);
}

TEST(Frame, CloseAfterResetWritesNoPlacement) {
    FrameFixture f;
    // After a reset, the close must not write the window's state back, or the reset would be
    // undone at once. The three groups stay absent while MySettings is present.
    settings::ResetSettings(*f.profile);
    EXPECT_TRUE(f.frame.close());
    EXPECT_FALSE(f.profile->childGroups().contains("Window"));
    EXPECT_FALSE(f.profile->childGroups().contains("ControlBars"));
    EXPECT_FALSE(f.profile->childGroups().contains("MyOptions"));
    EXPECT_TRUE(f.profile->childGroups().contains("MySettings"));
}

TEST(Frame, TheUnfoldButtonNamesWhatItWillDo) {
    FrameFixture f;
    QPushButton* button = f.frame.unfoldBar()->unfoldButton;
    // An empty handler gives the button a command without unfolding anything; the test sets the
    // document's state itself.
    f.frame.commands().SetHandler(cmd::kUnfoldButton, [] {});
    f.frame.commands().UpdateAll();
    EXPECT_EQ(button->text(), "展開");
    EXPECT_FALSE(button->isEnabled());
    UnfoldedCube();
    // No UpdateAll here: the view update alone has to refresh the button's text and enabled state.
    f.doc.UpdateAllViews(kHintUnfolded);
    EXPECT_EQ(button->text(), "元に戻す");
    EXPECT_TRUE(button->isEnabled());
    // A fresh cube has a model but no development, so the button offers to unfold again.
    SetCurrentDocument(builders::MakeCube());
    f.frame.commands().UpdateAll();
    EXPECT_EQ(button->text(), "展開");
}

// Check box 全自動 shows bTenkaizuScaleAuto after every command that sets
// it: the layout dialog of the automatic layout and of an unfold with the box
// clear, and the profile at start.
TEST(Frame, TheScaleAutoBoxShowsTheSetting) {
    {
        appfakes::Guard guard;
        // The temporary QSettings is destroyed at the end of this statement, which writes its
        // changes out; the profile opened next can therefore read the 0. The block ends this guard
        // and frame before the fixture creates its own.
        settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bTenkaizuScaleAuto", 0);
        std::unique_ptr<QSettings> profile = settings::OpenProfile();
        CModelviewerDoc doc;
        CMainFrame frame(doc, *profile);
        ASSERT_TRUE(frame.Create());
        EXPECT_FALSE(frame.unfoldBar()->scaleAuto->isChecked());
    }
    FrameFixture f;
    shell::UnfoldCommands unfolds(f.doc, &f.frame);
    unfolds.Install(f.frame.commands());
    QCheckBox* box = f.frame.unfoldBar()->scaleAuto;
    int method = 0;  // 0 用紙サイズに合わせて自動計算, 1 値の指定
    int layoutDialogs = 0;
    // Stands in for the user at each modal dialog. A layout dialog is counted, gets the radio
    // button 1050 or 1051 chosen by method, and is accepted; others are rejected. Script and test
    // share method and layoutDialogs by reference, so changing method sets the next answer.
    f.guard.dialogs.script = [&](QDialog& d) {
        auto* layout = dynamic_cast<CLayoutDialog*>(&d);
        if (!layout) return int(QDialog::Rejected);
        ++layoutDialogs;
        layout->Control<QRadioButton>(1050 + method)->click();
        layout->accept();
        return layout->result();
    };
    auto run = [&f](int id) {
        // Refreshes the enabled states first, since the commands before have changed the document.
        f.frame.commands().UpdateAll();
        f.frame.commands().Execute(id);
    };
    SetCurrentDocument(builders::MakeCube());
    EXPECT_TRUE(box->isChecked());
    run(cmd::kUnfold);
    ASSERT_TRUE(CurrentDocument()->development);
    // With the box checked, unfolding takes the automatic scale without asking.
    EXPECT_EQ(layoutDialogs, 0);

    method = 1;
    run(cmd::kAutoLayout);
    EXPECT_EQ(layoutDialogs, 1);
    // Method 1, a given value, clears the setting, and the box must follow without being clicked.
    EXPECT_EQ(options().bTenkaizuScaleAuto, 0);
    EXPECT_FALSE(box->isChecked());

    method = 0;
    run(cmd::kAutoLayout);
    EXPECT_EQ(options().bTenkaizuScaleAuto, 1);
    EXPECT_TRUE(box->isChecked());

    // Unfolding with the box clear asks, and the answer is shown.
    SetCurrentDocument(builders::MakeCube());
    // The click goes the other way, from the box to the setting: 1 becomes 0.
    box->click();
    EXPECT_EQ(options().bTenkaizuScaleAuto, 0);
    run(cmd::kUnfold);
    // Two automatic layouts and this unfold make 3. method is still 0, so the answer turns the
    // setting on again.
    EXPECT_EQ(layoutDialogs, 3);
    EXPECT_EQ(options().bTenkaizuScaleAuto, 1);
    EXPECT_TRUE(box->isChecked());
}

// An item of the menus that can be ticked shows its tick, not its icon
// (表示 > 折り線の強調表示 among them); the toolbars keep the icons.
TEST(Frame, CheckableMenuItemsShowTheirCheckMark) {
    FrameFixture f;
    QAction* emphasize = f.frame.commands().action(cmd::kEmphasizeFolds);
    ASSERT_TRUE(emphasize->isCheckable());
    EXPECT_FALSE(emphasize->icon().isNull());
    // The toolbars share this action, so the icon itself stays and is merely hidden in menus.
    EXPECT_FALSE(emphasize->isIconVisibleInMenu());
    int checkable = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) walk(a->menu());
            if (!a->isCheckable()) continue;
            ++checkable;
            EXPECT_FALSE(a->isIconVisibleInMenu()) << a->text().toStdString();
        }
    };
    for (QAction* a : f.frame.menuBar()->actions()) {
        if (a->menu()) walk(a->menu());
    }
    // Keeps the test from passing because the walk found nothing to check.
    EXPECT_GT(checkable, 5);
}

TEST(Frame, ADragInAViewClosesTheEditsTillItEnds) {
    FrameFixture f;
    PMdoc& d = UnfoldedCube();
    // Undo needs more than one snapshot, hence two pushes; without them it would be disabled for
    // another reason than the drag.
    d.PushUndoDevelopment(0);
    d.PushUndoDevelopment(0);
    bool dragging = false;
    // The query captures the flag by reference, so setting dragging is enough to change the answer
    // at the next UpdateAll.
    f.frame.SetDragQuery([&dragging] { return dragging; });
    f.frame.commands().SetHandler(cmd::kUndo, [] {});
    QAction* undo = f.frame.commands().action(cmd::kUndo);
    QAction* grid = f.frame.commands().action(cmd::kShowGrid);
    f.frame.commands().UpdateAll();
    EXPECT_TRUE(undo->isEnabled());
    dragging = true;
    f.frame.commands().UpdateAll();
    EXPECT_FALSE(undo->isEnabled());
    // Showing the grid does not edit the document, so it stays available during a drag.
    EXPECT_TRUE(grid->isEnabled());
    dragging = false;
    f.frame.commands().UpdateAll();
    EXPECT_TRUE(undo->isEnabled());
}

TEST(Frame, UpdateRulesRunBeforeAMenuShowsAndAfterViewUpdates) {
    FrameFixture f;
    QAction* undo = f.frame.commands().action(cmd::kUndo);
    f.frame.commands().SetHandler(cmd::kUndo, [] {});
    f.frame.commands().UpdateAll();
    EXPECT_FALSE(undo->isEnabled());
    PMdoc& d = UnfoldedCube();
    d.PushUndoDevelopment(0);
    d.PushUndoDevelopment(0);
    f.doc.UpdateAllViews(kHintUnfolded);
    EXPECT_TRUE(undo->isEnabled());
    // An empty document takes the place of the cube; d must not be used from here on.
    SetCurrentDocument(std::make_unique<PMdoc>());
    QMenu* edit = nullptr;
    for (QAction* a : f.frame.menuBar()->actions()) {
        // Finds the menu by the action it contains, so its title and position may change freely.
        if (a->menu() && a->menu()->actions().contains(undo)) edit = a->menu();
    }
    ASSERT_NE(edit, nullptr);
    // Emitting the signal runs what is connected to it without opening a popup, which would grab
    // the input.
    emit edit->aboutToShow();
    EXPECT_FALSE(undo->isEnabled());
}

TEST(Frame, FileNewMakesAnEmptyDocumentWithTheProgramsPaperAndLines) {
    FrameFixture f;
    // Set before the command, because the new document takes its paper and line style from these
    // options when it is created.
    options().iPaperType = 1;
    shellOptions().iMountainLineStyle = 0;
    // Starts from a document with a model, so the missing model below proves that it was replaced.
    UnfoldedCube();
    f.frame.commands().Execute(cmd::kFileNew);
    PMdoc* d = CurrentDocument();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->model);
    EXPECT_EQ(d->settings.paper.iPageType, 1u);
    EXPECT_EQ(d->settings.iYamaLineType, 0);
    EXPECT_EQ(f.hints.back(), kHintFileLoaded);
    EXPECT_EQ(f.frame.windowTitle(), "無題 - フォルデロンデザイナー３高解像度対応版");
}

TEST(Frame, TheModelWatchReloadsOnlyOutsideModalWindows) {
    FrameFixture f;
    QTemporaryFile model(QDir::tempPath() + "/watchXXXXXX.obj");
    ASSERT_TRUE(model.open());
    model.write("v 0 0 0\n");
    // The watch looks at the file on disk, so the text has to leave the write buffer first.
    model.flush();
    PMdoc& d = *CurrentDocument();
    d.sourceModelPath = model.fileName().toStdString();
    d.modelFileTime = 0;  // older than the file
    int reloads = 0;
    f.frame.StartModelWatch([&] { ++reloads; });
    ASSERT_TRUE(f.frame.ModelWatchRunning());
    // A modal window keeps the document in use: no reload, the timer goes on.
    QDialog modal(&f.frame);
    modal.setModal(true);
    // show() and not exec(), which would block the test in its own event loop.
    modal.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    // Ticks are given by calling the timer handler directly, so the test does not wait for real
    // time to pass.
    f.frame.OnTimer(101);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(f.frame.ModelWatchRunning());
    modal.hide();
    // The changed file is read once it has stayed the same over two ticks.
    f.frame.OnTimer(101);
    f.frame.OnTimer(101);
    EXPECT_EQ(reloads, 0);
    f.frame.OnTimer(101);
    EXPECT_EQ(reloads, 1);
    // The watch ends itself with the reload, so it has to be started again for the next part.
    EXPECT_FALSE(f.frame.ModelWatchRunning());
    // An unchanged file is left alone.
    d.modelFileTime = GetFileModifyTime(d.sourceModelPath);
    f.frame.StartModelWatch([&] { ++reloads; });
    // Four ticks are one more than the changed file needed above, so a wrong reload would have had
    // time to happen.
    for (int i = 0; i < 4; ++i) f.frame.OnTimer(101);
    EXPECT_EQ(reloads, 1);
}

TEST(Frame, ADroppedFileGoesToTheOpenPath) {
    FrameFixture f;
    QStringList opened;
    f.frame.SetDropHandler([&](const QString& p) { opened << p; });
    QMimeData data;
    // The web address comes first on purpose: it must be passed over and not end the search for a
    // local file.
    data.setUrls({QUrl("https://example.org/x.obj"), QUrl::fromLocalFile("/m/cube.obj")});
    EXPECT_TRUE(f.frame.OpenDroppedFile(data));
    EXPECT_EQ(opened, QStringList({"/m/cube.obj"}));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x.obj")});
    // With no local file in the drop, the result is false and the handler has nothing to open.
    EXPECT_FALSE(f.frame.OpenDroppedFile(remote));
}
