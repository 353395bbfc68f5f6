// The settings sheet: what each page shows and writes back, the range checks
// on leaving a tab and at OK, the actions that take effect at once (colours,
// dash patterns), the undo trimming and the user shortcuts it rebuilds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "app/settings/sheet/SettingsSheet.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "support/ModelBuilders.h"
#include "views/gl/DisplayColors.h"

using sheet::CSettingPropertySheet;

namespace {

// The values are the tab positions, used both for `page()` and for `setCurrentIndex()`, so their
// order must match the order of the sheet's pages.
enum Tab { kLineStyle, kColour, kShortcut, kGeneral, kAdvanced };

// The tab is needed because control numbers repeat between pages: 1026 is the flat angle on the
// line-style page and the sound box on the general page. A missing control is logged with number
// and tab before the null pointer goes back to the caller.
template <class T>
T* Find(CSettingPropertySheet& s, int tab, int id) {
    T* w = s.page(tab)->Control<T>(id);
    EXPECT_NE(w, nullptr) << "control " << id << " on tab " << tab;
    return w;
}

// Looks for a combo box first and treats anything else as a line edit. An editable combo takes
// free text, which is how "99" or a word can be entered as a size; a fixed one can only select an
// entry it lists.
void SetText(CSettingPropertySheet& s, int tab, int id, const QString& text) {
    if (auto* combo = s.page(tab)->Control<QComboBox>(id)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
        return;
    }
    Find<QLineEdit>(s, tab, id)->setText(text);
}

// Runs the 設定 command's sheet over `doc`: `edit` changes controls, then OK
// is pressed (or Cancel when `ok` is false). Returns the sheet's result.
struct SheetRun {
    // Borrowed from the test, so the guard must outlive this object.
    appfakes::Guard& guard;
    // Collects over all runs of the same object, in the order sent; `rebuilt` likewise adds up.
    std::vector<int> hints;
    int rebuilt = 0;
    // Answers the dialogs the sheet opens (the dash and colour dialogs).
    std::function<int(QDialog&)> inner;

    // The script placed in the guard is called for each dialog that opens, the sheet as well as
    // those opened from it. It refers to the parameters of this call, so it is valid only until
    // Run returns; a second Run installs a new one.
    int Run(PMdoc& doc, const std::function<void(CSettingPropertySheet&)>& edit, bool ok = true) {
        guard.dialogs.script = [&](QDialog& d) -> int {
            // A click inside `edit` can open a dash or colour dialog, which enters this script
            // again while the sheet's own call is still active. The cast tells the two apart, and
            // without an `inner` handler such a dialog counts as cancelled.
            auto* s = dynamic_cast<CSettingPropertySheet*>(&d);
            if (!s) return inner ? inner(d) : int(QDialog::Rejected);
            if (edit) edit(*s);
            if (!ok) return QDialog::Rejected;
            // `accept()` may refuse because of a bad field and leave the sheet open. Returning the
            // sheet's result instead of a fixed Accepted lets a refusal reach the test as
            // Rejected.
            s->accept();
            return s->result();
        };
        sheet::SheetPorts ports;
        ports.rebuildShortcuts = [this] { ++rebuilt; };
        ports.updateAllViews = [this](int h) { hints.push_back(h); };
        return sheet::OnOptions(doc, nullptr, ports);
    }
};

}  // namespace

// Every option the pages show survives an OK without edits, and each page's
// controls give back exactly the values they were loaded with.
TEST(SettingsSheet, OkWritesBackWhatThePagesShow) {
    appfakes::Guard guard;
    PMdoc& doc = *CurrentDocument();
    Options& o = options();
    ShellOptions& so = shellOptions();
    DocSettings& ds = doc.settings;
    // The check boxes get the values that a click produces in EachControlLandsInItsOption, such as
    // backup on and texture smoothing off. A page that showed the defaults instead of the stored
    // options would therefore be found out.
    ds.iCutLineType = 1;
    ds.iYamaLineType = 0;
    ds.iTaniLineType = 1;
    ds.bDrawWhiteBkLine = 1;
    ds.bCullEdge = 0;
    ds.iAngleEps = 120;
    ds.bEdgeIdReverse = 1;
    ds.iEdgeNumberFontSize = 12;
    // In the flags, 8 is Ctrl and 4 with 16 are Shift and Alt, on top of the 1 that these entries
    // carry. The first entry is thus Q with Alt and Shift, the second Z with Ctrl.
    so.UserShortcutTable[2] = {1 | 4 | 16, 'Q', 32869};
    so.UserShortcutTable[7] = {1 | 8, 'Z', 32958};
    so.bSoundForPick = 1;
    so.bZoomWheelInvert = 1;
    so.bCheckNewVersionAtStart = 1;
    o.bBackUpOldFile = 1;
    so.bKeepCenterAfterRotate = 0;
    so.bUseAnimationForFaceCheck = 0;
    so.iGridSizeMM = 17;
    so.iVirtualFlapHeightMM = 2.5;
    o.sViewerPath = "/opt/ビューワー/folderon_viewer3";
    o.bTextureSmooth = 0;
    so.bUseMIPMAPforPrint = 0;
    o.bAutoMergeOrphanEdgesWhenOpenModel = 0;
    o.bMergeNearEdgeOnTenkaizu = 0;
    o.dMergeNearEdgeOnTenkaizuEPSMM = 0.25;
    o.bSetFlapAngleAutoForOldKVX = 1;
    so.bConnectOutlineEdgesWhenOutput = 0;
    so.bPaintFlapWithNeighboringFaceInsteadOfOffsetFill = 1;
    o.iMaxFlapBaseAngle = 70;
    o.iUndoStackSize = 33;
    so.bSlideColorToWhite = 0;

    const sheet::SheetPages before = sheet::FillPages(doc);
    // Each page: controls loaded from the values give the same values back.
    {
        // Works on a copy, so `before` stays as the reference. The sheet writes its controls into
        // this copy and the options are not involved yet.
        sheet::SheetPages pages = before;
        CSettingPropertySheet s(pages, doc);
        for (int tab = 0; tab < 5; ++tab) EXPECT_TRUE(s.page(tab)->Save()) << tab;
        EXPECT_TRUE(pages.lineStyle == before.lineStyle);
        EXPECT_TRUE(pages.shortcuts == before.shortcuts);
        EXPECT_TRUE(pages.general == before.general);
        EXPECT_TRUE(pages.advanced == before.advanced);
    }
    SheetRun run{guard};
    // No edit function: the sheet is opened and OK is pressed. This is the full way round, from
    // options to controls and back to options.
    ASSERT_EQ(run.Run(doc, nullptr), QDialog::Accepted);
    EXPECT_TRUE(sheet::FillPages(doc) == before);
    EXPECT_EQ(so.UserShortcutTable[2].fVirt, 1 | 4 | 16);
    EXPECT_EQ(so.UserShortcutTable[7].key, 'Z');
    // The line-style options now follow the document.
    EXPECT_EQ(so.iCutLineStyle, 1);
    // The document's line types are carried over to the options on OK, as are the flat-edge
    // settings: 120 becomes the flat angle and a culling flag of 0 becomes "do not omit".
    EXPECT_EQ(so.iMountainLineStyle, 0);
    EXPECT_EQ(so.iValleyLineStyle, 1);
    EXPECT_EQ(o.iFlatEdgeAngle, 120);
    EXPECT_EQ(o.bOmitFlatEdge, 0);
    // OK rebuilds the shortcuts once, even when none of them was edited.
    EXPECT_EQ(run.rebuilt, 1);
    EXPECT_TRUE(guard.messages.shown.isEmpty());
}

// One edit per row: the control, the text or click, and where it lands.
TEST(SettingsSheet, EachControlLandsInItsOption) {
    // `value` is a function because the result must be read after the sheet has closed, not when
    // the table is built.
    struct Row {
        const char* what;
        int tab;
        int id;
        const char* text;  // null: click the control
        std::function<double()> value;
        double expected;
    };
    // Fetches the current document at each call and returns a copy of its settings, so a row never
    // holds on to an older state.
    const auto doc = [] { return CurrentDocument()->settings; };
    // Rows without text click once, so a check box row expects the opposite of its starting value.
    // The edge number size is corrected instead of refused: 99 becomes 50, while 0 and a word
    // become 4. Mountain dashed is the third radio button but is stored as 3, because 2 has no
    // button there.
    const std::vector<Row> rows = {
        {"cut none", kLineStyle, 1055, nullptr, [&] { return doc().iCutLineType; }, 1},
        {"mountain none", kLineStyle, 1050, nullptr, [&] { return doc().iYamaLineType; }, 1},
        {"mountain dashed", kLineStyle, 1051, nullptr,
         [] { return shellOptions().iMountainLineStyle; }, 3},
        {"valley solid", kLineStyle, 1056, nullptr, [] { return shellOptions().iValleyLineStyle; },
         0},
        {"white gaps", kLineStyle, 1021, nullptr,
         [] { return shellOptions().bDrawWhiteLineBefore; }, 1},
        {"omit flat", kLineStyle, 1025, nullptr, [] { return options().bOmitFlatEdge; }, 0},
        {"flat angle", kLineStyle, 1026, "90", [&] { return doc().iAngleEps; }, 90},
        {"sound", kGeneral, 1026, nullptr, [] { return shellOptions().bSoundForPick; }, 1},
        {"wheel", kGeneral, 1018, nullptr, [] { return shellOptions().bZoomWheelInvert; }, 1},
        {"edge ids inside", kGeneral, 1023, nullptr, [&] { return doc().bEdgeIdReverse; }, 1},
        {"edge size 12", kGeneral, 1073, "12", [&] { return doc().iEdgeNumberFontSize; }, 12},
        {"edge size 99", kGeneral, 1073, "99", [&] { return doc().iEdgeNumberFontSize; }, 50},
        {"edge size 0", kGeneral, 1073, "0", [&] { return doc().iEdgeNumberFontSize; }, 4},
        {"edge size text", kGeneral, 1073, "大", [&] { return doc().iEdgeNumberFontSize; }, 4},
        {"update check", kGeneral, 1068, nullptr,
         [] { return shellOptions().bCheckNewVersionAtStart; }, 1},
        {"backup", kGeneral, 1043, nullptr, [] { return options().bBackUpOldFile; }, 1},
        {"keep centre", kGeneral, 1106, nullptr,
         [] { return shellOptions().bKeepCenterAfterRotate; }, 0},
        {"face check turn", kGeneral, 1140, nullptr,
         [] { return shellOptions().bUseAnimationForFaceCheck; }, 0},
        {"grid", kGeneral, 1030, "50", [] { return shellOptions().iGridSizeMM; }, 50},
        {"overflow", kGeneral, 1107, "1.5", [] { return shellOptions().iVirtualFlapHeightMM; },
         1.5},
        {"smooth", kAdvanced, 1019, nullptr, [] { return options().bTextureSmooth; }, 0},
        {"mipmap", kAdvanced, 1138, nullptr, [] { return shellOptions().bUseMIPMAPforPrint; }, 0},
        {"orphans", kAdvanced, 1130, nullptr,
         [] { return options().bAutoMergeOrphanEdgesWhenOpenModel; }, 0},
        {"near edges", kAdvanced, 1091, nullptr, [] { return options().bMergeNearEdgeOnTenkaizu; },
         0},
        {"threshold", kAdvanced, 1100, "0.5",
         [] { return options().dMergeNearEdgeOnTenkaizuEPSMM; }, 0.5},
        {"old flaps", kAdvanced, 1090, nullptr, [] { return options().bSetFlapAngleAutoForOldKVX; },
         1},
        {"outlines", kAdvanced, 1043, nullptr,
         [] { return shellOptions().bConnectOutlineEdgesWhenOutput; }, 0},
        {"neighbour paint", kAdvanced, 1136, nullptr,
         [] { return shellOptions().bPaintFlapWithNeighboringFaceInsteadOfOffsetFill; }, 1},
        {"flap angle", kAdvanced, 1099, "90", [] { return options().iMaxFlapBaseAngle; }, 90},
        {"undo", kAdvanced, 1094, "0", [] { return options().iUndoStackSize; }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new guard for each row, so the messages checked at the end belong to this row alone.
        appfakes::Guard guard;
        SheetRun run{guard};
        const int r = run.Run(*CurrentDocument(), [&](CSettingPropertySheet& s) {
            if (row.text)
                SetText(s, row.tab, row.id, QString::fromUtf8(row.text));
            else
                Find<QAbstractButton>(s, row.tab, row.id)->click();
        });
        EXPECT_EQ(r, QDialog::Accepted);
        // Flags and integers are compared as doubles so that one column serves all types.
        EXPECT_DOUBLE_EQ(row.value(), row.expected);
        EXPECT_TRUE(guard.messages.shown.isEmpty()) << guard.messages.shown.join('|').toStdString();
    }
}

// A bad number keeps the sheet open with its page in front and the focus on
// the field, whether found at OK or on leaving the tab.
TEST(SettingsSheet, RangeChecksKeepTheSheetOpen) {
    struct Row {
        int tab;
        int id;
        const char* text;
        const char* message;
    };
    // Integer fields have separate messages for "not an integer" and "out of range". The field
    // 1107 takes fractions but keeps the range of 1 to 50, and infinities get its range message.
    // The field 1100 answers words and non-finite numbers with the same text.
    const Row rows[] = {
        {kGeneral, 1030, "51", "1 から 50 までの整数を入力してください。"},
        {kGeneral, 1030, "0", "1 から 50 までの整数を入力してください。"},
        {kGeneral, 1030, "五", "整数を入力してください。"},
        {kGeneral, 1107, "50.5", "1 から 50 までの数字を入力してください。"},
        {kGeneral, 1107, "", "数字を入力してください。"},
        {kLineStyle, 1026, "181", "0 から 180 までの整数を入力してください。"},
        {kAdvanced, 1099, "44", "45 から 90 までの整数を入力してください。"},
        {kAdvanced, 1094, "101", "0 から 100 までの整数を入力してください。"},
        {kAdvanced, 1094, "-1", "0 から 100 までの整数を入力してください。"},
        {kAdvanced, 1100, "abc", "数字を入力してください。"},
        // Not finite numbers: NaN compares false with both bounds.
        {kGeneral, 1107, "nan", "1 から 50 までの数字を入力してください。"},
        {kGeneral, 1107, "inf", "1 から 50 までの数字を入力してください。"},
        {kGeneral, 1107, "-inf", "1 から 50 までの数字を入力してください。"},
        {kAdvanced, 1100, "nan", "数字を入力してください。"},
        {kAdvanced, 1100, "inf", "数字を入力してください。"},
        {kAdvanced, 1100, "-inf", "数字を入力してください。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        appfakes::Guard guard;
        // Taken before the sheet opens, to show at the end that a refused sheet has written
        // nothing, neither to the document nor to the options.
        const sheet::SheetPages before = sheet::FillPages(*CurrentDocument());
        SheetRun run{guard};
        const int r = run.Run(*CurrentDocument(), [&](CSettingPropertySheet& s) {
            // The sheet must be shown and active, because a widget has keyboard focus only inside
            // the active window and `isVisible()` is checked below.
            s.show();
            QApplication::setActiveWindow(&s);
            QLineEdit* field = Find<QLineEdit>(s, row.tab, row.id);
            // The order counts: the row's page has to be in front before the text is entered, or
            // the tab change that follows would not be leaving that page.
            s.tabs()->setCurrentIndex(row.tab);
            SetText(s, row.tab, row.id, QString::fromUtf8(row.text));
            // Leaving the page brings it back.
            s.tabs()->setCurrentIndex(row.tab == kColour + 1 ? kColour : kColour + 1);
            // The change went to the shortcut page and was taken back by the check.
            EXPECT_EQ(s.tabs()->currentIndex(), row.tab);
            EXPECT_TRUE(field->hasFocus());
            // OK from another page brings it back too.
            s.ShowPage(s.page(kColour));
            // Drops the focus the first refusal gave, so the next focus check can be met only by
            // `accept()`.
            field->clearFocus();
            s.accept();
            EXPECT_EQ(s.tabs()->currentIndex(), row.tab);
            EXPECT_TRUE(field->hasFocus());
            EXPECT_TRUE(s.isVisible());
        });
        // Left once, OK here, OK by the run: three refusals, never accepted.
        EXPECT_EQ(r, QDialog::Rejected);
        // `ShowPage()` moves to the colour page without checking the page it leaves; otherwise
        // there would be a fourth message.
        EXPECT_EQ(guard.messages.shown, QStringList(3, QString::fromUtf8(row.message)));
        EXPECT_TRUE(sheet::FillPages(*CurrentDocument()) == before);
    }
}

// The must-show case, step by step with the focus.
TEST(SettingsSheet, Grid51ShowsTheRangeAndFocusesTheField) {
    appfakes::Guard guard;
    PMdoc& doc = *CurrentDocument();
    // Builds the sheet directly, without Run, so the test can look at it between the steps. The
    // results then land in `pages`.
    sheet::SheetPages pages = sheet::FillPages(doc);
    CSettingPropertySheet s(pages, doc);
    s.show();
    QApplication::setActiveWindow(&s);
    // Focus is reported only once the window is active, and activation may arrive later through
    // the event loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    s.tabs()->setCurrentIndex(kGeneral);
    QLineEdit* grid = Find<QLineEdit>(s, kGeneral, 1030);
    grid->setText("51");
    s.tabs()->setCurrentIndex(kLineStyle);  // the page is left
    EXPECT_EQ(s.tabs()->currentIndex(), kGeneral);
    ASSERT_EQ(guard.messages.shown.size(), 1);
    EXPECT_EQ(guard.messages.shown[0], QStringLiteral("1 から 50 までの整数を入力してください。"));
    EXPECT_TRUE(grid->hasFocus());
    s.accept();
    EXPECT_TRUE(s.isVisible());
    // The second refusal, this time from OK. The sheet stays open and can be corrected.
    EXPECT_EQ(guard.messages.shown.size(), 2);
    // The upper bound belongs to the range: 50 passes where 51 failed.
    grid->setText("50");
    s.accept();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_EQ(pages.general.gridSize, 50);
}

// Stored line types without a radio of their own show as the first choice and
// are written back as it.
TEST(SettingsSheet, LineTypesWithoutAChoiceBecomeSolid) {
    // Three groups of three: the stored types, the position of the radio button that must be
    // checked, and the types written back on OK.
    struct Row {
        int cut, mountain, valley;
        int cutChoice, mountainChoice, valleyChoice;
        int cutBack, mountainBack, valleyBack;
    };
    // Dashed is stored as 3 for mountain and as 2 for valley, though both are the third button. In
    // the first row the numbers are the wrong way round, so both fall back to position 0. An
    // unknown cut type such as 5 shows as the second button and comes back as 1.
    const Row rows[] = {
        {0, 2, 3, 0, 0, 0, 0, 0, 0},
        {1, 3, 2, 1, 2, 2, 1, 3, 2},
        {5, 1, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.cut << ' ' << row.mountain << ' ' << row.valley);
        appfakes::Guard guard;
        PMdoc& doc = *CurrentDocument();
        doc.settings.iCutLineType = row.cut;
        doc.settings.iYamaLineType = row.mountain;
        doc.settings.iTaniLineType = row.valley;
        SheetRun run{guard};
        // The edit only looks at the buttons. Pressing OK without a change is what replaces the
        // types that have no button.
        run.Run(doc, [&](CSettingPropertySheet& s) {
            // The buttons of a group have consecutive numbers, so the first number plus the
            // position gives the button.
            EXPECT_TRUE(Find<QRadioButton>(s, kLineStyle, 1054 + row.cutChoice)->isChecked());
            EXPECT_TRUE(Find<QRadioButton>(s, kLineStyle, 1049 + row.mountainChoice)->isChecked());
            EXPECT_TRUE(Find<QRadioButton>(s, kLineStyle, 1056 + row.valleyChoice)->isChecked());
        });
        EXPECT_EQ(doc.settings.iCutLineType, row.cutBack);
        EXPECT_EQ(doc.settings.iYamaLineType, row.mountainBack);
        EXPECT_EQ(doc.settings.iTaniLineType, row.valleyBack);
        EXPECT_EQ(shellOptions().iMountainLineStyle, row.mountainBack);
    }
}

TEST(SettingsSheet, DashFieldsGiveAPattern) {
    // A row may give fewer than six texts; the remaining fields stay empty.
    struct Row {
        std::vector<const char*> texts;
        bool mountain;
        double expected[6];
    };
    // The fields are read in pairs. A bad first pair gives the default, {1, 1} for mountain and
    // {2, 1, 0.5, 1} for valley; a bad later pair ends the pattern, and -1 marks the unused
    // entries. Values are capped at 100 and rounded to tenths, so 1.26 becomes 1.3. Zero is
    // refused before rounding, which is why 0.04 is accepted and becomes 0.0.
    const Row rows[] = {
        {{"3", "0", "2", "1"}, true, {1, 1, -1, -1, -1, -1}},
        {{"3", "0", "2", "1"}, false, {2, 1, 0.5, 1, -1, -1}},
        {{"150", "2"}, true, {100, 2, -1, -1, -1, -1}},
        {{"1.26", "0.04", "2", "3"}, true, {1.3, 0.0, 2, 3, -1, -1}},
        {{"1.24", "abc", "2", "3"}, true, {1, 1, -1, -1, -1, -1}},
        {{"4", "1", "1", "1", "0.5", "1"}, false, {4, 1, 1, 1, 0.5, 1}},
        {{"4", "1", "", "1", "0.5", "1"}, false, {4, 1, -1, -1, -1, -1}},
    };
    for (const Row& row : rows) {
        QString texts[6];
        for (size_t i = 0; i < row.texts.size(); ++i) texts[i] = QString::fromUtf8(row.texts[i]);
        double pattern[6] = {};
        sheet::DashPattern(texts, row.mountain, pattern);
        for (int i = 0; i < 6; ++i) {
            // Rounding to tenths gives values that may differ in the last binary digits, hence the
            // small tolerance.
            EXPECT_NEAR(pattern[i], row.expected[i], 1e-9)
                << texts[0].toStdString() << " entry " << i;
        }
    }
    // The opposite direction: one decimal for each used entry and an empty text for -1.
    const double shown[6] = {2, 1, 0.5, 1, -1, -1};
    QString texts[6];
    sheet::DashTexts(shown, texts);
    EXPECT_EQ(QStringList(texts, texts + 6).join('|'), QStringLiteral("2.0|1.0|0.5|1.0||"));
}

// The dash dialog writes into the document at once: Cancel of the sheet keeps
// it there but leaves the stored line styles as they were.
TEST(SettingsSheet, DashEditStaysInTheDocumentAfterCancel) {
    appfakes::Guard guard;
    PMdoc& doc = *CurrentDocument();
    SheetRun run{guard};
    QStringList offered;
    run.inner = [&](QDialog& d) -> int {
        auto* dash = dynamic_cast<CConfigDotLineDialog*>(&d);
        if (!dash) return QDialog::Rejected;
        // Keeps what the dialog was opened with, before the fields are overwritten, to show that
        // it starts from the pattern in use.
        offered = QStringList(dash->lengths, dash->lengths + 6);
        // 150 is capped to 100 and 2.04 is rounded to 2. The zero spoils the second pair, so the
        // pattern ends after the first.
        const char* typed[6] = {"150", "2.04", "0", "1", "", ""};
        for (int i = 0; i < 6; ++i) dash->lengths[i] = QString::fromUtf8(typed[i]);
        return QDialog::Accepted;
    };
    double preview = 0;
    run.Run(
        doc,
        [&](CSettingPropertySheet& s) {
            // The click returns after the dash dialog has been answered through `inner`, so the
            // preview can be read on the next line. It must be read here, while the sheet still
            // exists.
            Find<QPushButton>(s, kLineStyle, 1060)->click();
            preview = Find<CDotLineViewButton>(s, kLineStyle, 1059)->lengths[0];
        },
        false);
    EXPECT_EQ(offered.join('|'), QStringLiteral("2.0|1.0|0.5|1.0||"));
    const double expected[6] = {100, 2, -1, -1, -1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(doc.settings.valleyDash[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(preview, 100);
    // The stored line style still has its old first length of 2, while the document already has
    // 100.
    EXPECT_DOUBLE_EQ(shellOptions().dValleyDot[0], 2);
    EXPECT_TRUE(run.hints.empty());
}

TEST(SettingsSheet, LoweringTheUndoCountDropsTheOldestEntries) {
    appfakes::Guard guard;
    // The document must be replaced before the reference below is taken.
    SetCurrentDocument(builders::MakeCube());
    PMdoc& doc = *CurrentDocument();
    ASSERT_TRUE(builders::Unfold(doc));
    // Unfolding may leave entries of its own. Starting from an empty list makes the tags 1 to 30
    // the whole content.
    doc.ClearUndoDevelopment();
    for (uint32_t tag = 1; tag <= 30; ++tag) doc.PushUndoDevelopment(tag);
    ASSERT_EQ(doc.undoDevelopment.size(), 30u);
    SheetRun run{guard};
    run.Run(doc, [](CSettingPropertySheet& s) { SetText(s, kAdvanced, 1094, "10"); });
    ASSERT_EQ(doc.undoDevelopment.size(), 10u);
    // New entries go to the back, so trimming takes them from the front: 30 entries less 20 leaves
    // the tags 21 to 30.
    EXPECT_EQ(doc.undoDevelopment.front()->tag, 21u);
    EXPECT_EQ(doc.undoDevelopment.back()->tag, 30u);
    EXPECT_EQ(options().iUndoStackSize, 10);
}

TEST(SettingsSheet, OnlyTheTextureSmoothingSendsItsHint) {
    struct Row {
        const char* what;
        int id;
        int hint;
    };
    for (const Row& row :
         {Row{"smoothing", 1019, kHintTextureFilterChanged}, Row{"mipmap", 1138, 0}}) {
        SCOPED_TRACE(row.what);
        appfakes::Guard guard;
        SheetRun run{guard};
        run.Run(*CurrentDocument(),
                [&](CSettingPropertySheet& s) { Find<QCheckBox>(s, kAdvanced, row.id)->click(); });
        // OK sends one hint in either case. The smoothing changes its value and does not add a
        // second one; other changes send 0.
        EXPECT_EQ(run.hints, std::vector<int>{row.hint});
    }
}

// `before` is the table entry the row is applied to, which matters when the text is empty and part
// of the entry is kept.
TEST(SettingsSheet, ShortcutRowsToTableEntries) {
    struct Row {
        const char* text;
        int alt, ctrl, shift;
        UserShortcut before;
        uint8_t flags;
        uint16_t key;
    };
    // "K" with Ctrl gives flags 1 | 8 = 9 and key 75, the code of the letter. A space clears the
    // key but keeps the entry. In the last row Alt and Shift replace the old flags with 1 | 4 |
    // 16.
    const Row rows[] = {
        {"K", 0, 1, 0, {1, 0, 32859}, 9, 75},
        {" ", 0, 1, 0, {9, 'B', 32859}, 9, 0},
        {"", 1, 1, 1, {9, 'B', 32859}, 9, 0},  // empty: key cleared, flags kept
        {"A", 1, 0, 1, {1, 0, 32859}, 1 | 4 | 16, 'A'},
    };
    for (const Row& row : rows) {
        // A copy, because the function changes the entry in place. The command number must come
        // through untouched whatever is typed.
        UserShortcut e = row.before;
        sheet::EntryFromShortcutRow(e, QString::fromUtf8(row.text), row.alt, row.ctrl, row.shift);
        EXPECT_EQ(e.fVirt, row.flags) << row.text;
        EXPECT_EQ(e.key, row.key) << row.text;
        EXPECT_EQ(e.command, 32859);
    }
}

TEST(SettingsSheet, ViewerProgramNames) {
    struct Row {
        const char* path;
        bool accepted;
    };
    // The file name alone decides: /opt/folderon/viewer is refused although its folder contains
    // the missing word. Letter case, a digit at the end and .exe make no difference.
    const Row rows[] = {
        {"/opt/folderon/folderon_viewer3", true}, {"/opt/folderon/FOLDERON_VIEWER3.EXE", true},
        {"/opt/folderon/FolderonViewer", true},   {"/opt/folderon/folderon3", false},
        {"/opt/folderon/Folderon3.exe", false},   {"/opt/folderon/viewer", false},
        {"/opt/folderon/folder", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(sheet::IsViewerProgram(row.path), row.accepted) << row.path;

    appfakes::Guard guard;
    options().sViewerPath = "/opt/old/folderon_viewer3";
    SheetRun run{guard};
    // Both picks happen in one opening of the sheet: the refused program is reported and does not
    // prevent the next choice. The message is checked between them, before the accepted pick could
    // add one.
    run.Run(*CurrentDocument(), [&](CSettingPropertySheet& s) {
        guard.files.answer = "/usr/bin/folderon3";
        Find<QPushButton>(s, kGeneral, 1128)->click();
        EXPECT_EQ(guard.messages.shown, QStringList{shell::Str(286)});
        guard.files.answer = "/usr/bin/folderon_viewer3";
        Find<QPushButton>(s, kGeneral, 1128)->click();
    });
    // The path from before the run has been replaced on OK by the second choice.
    EXPECT_EQ(options().sViewerPath, "/usr/bin/folderon_viewer3");
}

// A colour takes effect at once and stays after Cancel; the chooser shows the
// toolkit's custom colours and leaves the program's own sixteen alone.
TEST(SettingsSheet, ColoursChangeAtOnceAndResetToDefaults) {
    appfakes::Guard guard;
    // Two separate stores of custom colours get different values, so the checks can tell which one
    // the chooser shows and whether the other was touched.
    QColorDialog::setCustomColor(0, QColor(10, 20, 30));
    shellOptions().CustomColors[0] = Rgb(1, 2, 3);
    SheetRun run{guard};
    QColor customSeen;
    // Answers each chooser opened during the run with the same colour, so both buttons clicked
    // below receive it.
    run.inner = [&](QDialog& d) -> int {
        auto* chooser = qobject_cast<QColorDialog*>(&d);
        if (!chooser) return QDialog::Rejected;
        customSeen = QColorDialog::customColor(0);
        chooser->setCurrentColor(QColor(12, 34, 56));
        return QDialog::Accepted;
    };
    uint32_t valleyDuring = 0;
    run.Run(
        *CurrentDocument(),
        [&](CSettingPropertySheet& s) {
            Find<QPushButton>(s, kColour, 1065)->click();
            EXPECT_EQ(Find<CSimpleColorButton>(s, kColour, 1065)->color, Rgb(12, 34, 56));
            Find<QPushButton>(s, kColour, 1060)->click();
            // Read while the sheet is still open, which proves that the colour does not wait for
            // OK or for the sheet to close.
            valleyDuring = displayColorTable().entries[kColorValley];
        },
        false);
    // The run ended with Cancel, and the colour is still in the table.
    EXPECT_EQ(displayColorTable().entries[kColorBackgroundTop], Rgb(12, 34, 56));
    EXPECT_EQ(valleyDuring, Rgb(12, 34, 56));
    EXPECT_EQ(customSeen, QColor(10, 20, 30));
    EXPECT_EQ(shellOptions().CustomColors[0], Rgb(1, 2, 3));

    // The second run starts with two changed colours left by the first. The reset button must
    // restore the whole table, and the Cancel that follows must not undo it.
    run.Run(
        *CurrentDocument(),
        [&](CSettingPropertySheet& s) {
            Find<QPushButton>(s, kColour, 1047)->click();
            EXPECT_EQ(Find<CSimpleColorButton>(s, kColour, 1060)->color,
                      DisplayColorTable::kDefaults[kColorValley]);
        },
        false);
    for (int i = 0; i < kDisplayColorCount; ++i) {
        EXPECT_EQ(displayColorTable().entries[i], DisplayColorTable::kDefaults[i]) << i;
    }
}

// Both views repaint as soon as a display colour changes, while the sheet is
// still open; a chooser cancelled changes nothing and repaints nothing.
TEST(SettingsSheet, AChangedColourRepaintsTheViewsAtOnce) {
    appfakes::Guard guard;
    SheetRun run{guard};
    bool choose = true;
    run.inner = [&](QDialog& d) -> int {
        auto* chooser = qobject_cast<QColorDialog*>(&d);
        if (!chooser || !choose) return QDialog::Rejected;
        chooser->setCurrentColor(QColor(1, 2, 3));
        return QDialog::Accepted;
    };
    // Copies of the hint list taken after each click, so the checks can tell at which click a
    // repaint was sent.
    std::vector<std::vector<int>> during;
    run.Run(
        *CurrentDocument(),
        [&](CSettingPropertySheet& s) {
            Find<QPushButton>(s, kColour, 1066)->click();
            during.push_back(run.hints);
            // From here on the chooser is cancelled, so the next click must leave the list at one
            // hint.
            choose = false;
            Find<QPushButton>(s, kColour, 1058)->click();
            during.push_back(run.hints);
            Find<QPushButton>(s, kColour, 1047)->click();
            during.push_back(run.hints);
        },
        false);
    ASSERT_EQ(during.size(), 3u);
    EXPECT_EQ(during[0], std::vector<int>{kHintRedraw});
    EXPECT_EQ(during[1], std::vector<int>{kHintRedraw});
    // Resetting the colours sends one repaint for the whole table, not one for each colour.
    EXPECT_EQ(during[2], (std::vector<int>{kHintRedraw, kHintRedraw}));
    EXPECT_EQ(run.hints, during[2]);  // Cancel adds none
}

// Through the frame: 設定 opens the sheet, Ctrl+K given to 選択と移動 switches
// to that tool, and the profile holds the entry after closing.
TEST(SettingsSheet, UserShortcutFromTheSheetWorksAndIsStored) {
    appfakes::Guard guard;
    // Declared before the frame, which is given a reference to it; it is read again after the
    // frame has closed.
    std::unique_ptr<QSettings> profile = settings::OpenProfile();
    CModelviewerDoc doc;
    CMainFrame frame{doc, *profile};
    ASSERT_TRUE(frame.Create());
    SetCurrentDocument(builders::MakeCube());
    ASSERT_TRUE(builders::Unfold(*CurrentDocument()));
    // Runs without SheetRun, since the sheet is opened by the frame's own command and uses the
    // frame's real connections.
    guard.dialogs.script = [](QDialog& d) -> int {
        auto* s = dynamic_cast<CSettingPropertySheet*>(&d);
        if (!s) return QDialog::Rejected;
        EXPECT_EQ(s->windowTitle(), QStringLiteral("各種設定"));
        // No shortcut row is selected first, so the key and the Ctrl box apply to the row the page
        // starts with. That row is entry 0, read back from the profile below.
        s->page(kShortcut)->Control<QComboBox>(1121)->setCurrentText("K");
        s->page(kShortcut)->Control<QCheckBox>(1092)->setChecked(true);
        s->accept();
        return s->result();
    };
    // Brings the enabled states up to date first: triggering a disabled action does nothing, and
    // the sheet would not open.
    frame.commands().UpdateAll();
    frame.commands().action(cmd::kOptions)->trigger();
    ASSERT_EQ(guard.dialogs.ran, QStringList{"CSettingPropertySheet"});
    ASSERT_TRUE(frame.HasUserAccelerators());

    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.commands().UpdateAll();
    // Starts from a different tool, so that ending at Select can only be the work of the key
    // press.
    shell::toolState().devTool = DevTool::Rotate;
    // The key is sent to the pane, and a shortcut depends on an active window and a focused
    // widget, hence the preparations above.
    frame.developmentPane()->setFocus();
    QTest::keyClick(frame.developmentPane(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);

    EXPECT_TRUE(frame.close());
    // The starting zeros differ from the expected numbers, so a read that stored nothing could not
    // pass for the entry.
    int32_t key = 0, flags = 0, command = 0;
    EXPECT_TRUE(settings::ReadRegInt(*profile, "MyOptions/iAccelKey0", key));
    EXPECT_TRUE(settings::ReadRegInt(*profile, "MyOptions/iAccelVirt0", flags));
    EXPECT_TRUE(settings::ReadRegInt(*profile, "MyOptions/iAccelComm0", command));
    // 75 is the letter K and 9 is 1 | 8, the Ctrl combination, as in ShortcutRowsToTableEntries.
    EXPECT_EQ(key, 75);
    EXPECT_EQ(flags, 9);
    EXPECT_EQ(command, 32859);
}
