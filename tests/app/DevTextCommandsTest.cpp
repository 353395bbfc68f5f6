// The text input dialog behind the tools' port, typed into as a user would,
// and the text menu's enable rule.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>

#include "AppFakes.h"
#include "app/CommandDefs.h"
#include "app/CommandTable.h"
#include "app/DevTextCommands.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "views/development/tools/TextOps.h"

namespace {

using Lines = std::vector<std::string>;

// The dialog runs through the fake runner: `act` types into the text field,
// then OK (or Cancel) is pressed.
void Script(appfakes::Guard& g, bool ok, std::function<void(QPlainTextEdit&)> act,
            QString* title = nullptr, int* fonts = nullptr) {
    // Captured by value because Script returns before the dialog runs. `title` and `fonts` are
    // copied as pointers, so what they point to must live until then.
    g.dialogs.script = [=](QDialog& d) {
        // The cast is unchecked: this script fits only code that opens a CTextInputDialog.
        auto& dlg = static_cast<CTextInputDialog&>(d);
        if (title) *title = dlg.windowTitle();
        if (fonts) *fonts = dlg.Control<QComboBox>(1063)->count();
        auto* edit = dlg.Control<QPlainTextEdit>(1014);
        if (act) act(*edit);
        // Cancel comes after `act`, so the typed text is in the field and has to be dropped by the
        // caller.
        if (!ok) return static_cast<int>(QDialog::Rejected);
        dlg.accept();
        // The result is read back rather than assumed, since accept() may refuse the input and
        // leave the dialog open.
        return dlg.result();
    };
}

TEST(DevTextDialog, AnEmptyMiddleLineTypedInTheEditorStays) {
    appfakes::Guard g;
    QString title;
    int fonts = 0;
    Script(
        g, true,
        [](QPlainTextEdit& e) {
            e.setFocus();
            QTest::keyClicks(&e, "a");
            QTest::keyClick(&e, Qt::Key_Return);
            // The second Return makes the empty line between the two letters, which splitting must
            // not swallow.
            QTest::keyClick(&e, Qt::Key_Return);
            QTest::keyClicks(&e, "b");
        },
        &title, &fonts);
    TextMemory mem;
    // No existing text means a new one: the dialog then takes its input title, while a text passed
    // in gives the edit title.
    TextDialogValues v = DialogValuesFor(nullptr, mem);
    ASSERT_TRUE(shell::RunTextInputDialog(v, nullptr));
    EXPECT_EQ(v.text, "a\n\nb") << "Qt's editor gives bare line feeds";
    EXPECT_EQ(SplitTextLines(v.text), (Lines{"a", "", "b"}));
    EXPECT_EQ(title, QStringLiteral("文字の入力"));
    EXPECT_EQ(fonts, static_cast<int>(QFontDatabase::families().size()));
    EXPECT_EQ(shellOptions().LastTextInfoSet, 1) << "the style is saved for the next run";
}

TEST(DevTextDialog, AnExistingTextReadsBackUnchanged) {
    appfakes::Guard g;
    TKstring t;
    // The hard case is the last, empty line: the joined text then ends in a line feed, and
    // splitting has to bring back four lines, not three.
    t.lines = {"a", "", "b", ""};
    t.size = 14;
    t.lineSpacing = 5;
    TextMemory mem;
    QString title;
    // Without an `act` the fields are accepted just as the dialog loaded them, so any difference
    // afterwards comes from the round trip itself.
    Script(g, true, nullptr, &title);
    TextDialogValues v = DialogValuesFor(&t, mem);
    ASSERT_TRUE(shell::RunTextInputDialog(v, nullptr));
    EXPECT_EQ(title, QStringLiteral("文字の編集"));
    EXPECT_EQ(SplitTextLines(v.text), t.lines);
    EXPECT_EQ(ReadWholeNumber(v.sizeText), 14);
    EXPECT_EQ(v.lineSpacing, 5);

    // Cancel: false, nothing marked for saving.
    shellOptions().LastTextInfoSet = 0;
    // The field holds "x" when Cancel is pressed, yet `w` must keep the joined lines it started
    // with.
    Script(g, false, [](QPlainTextEdit& e) { e.setPlainText("x"); });
    TextDialogValues w = DialogValuesFor(&t, mem);
    EXPECT_FALSE(shell::RunTextInputDialog(w, nullptr));
    EXPECT_EQ(w.text, JoinTextLines(t.lines));
    EXPECT_EQ(shellOptions().LastTextInfoSet, 0);
    // OK on an emptied field: an empty text, nothing to save either.
    Script(g, true, [](QPlainTextEdit& e) { e.clear(); });
    // `w` goes on from the cancelled run, so its text is still full until OK stores the emptied
    // field.
    ASSERT_TRUE(shell::RunTextInputDialog(w, nullptr));
    EXPECT_EQ(w.text, "");
    EXPECT_EQ(shellOptions().LastTextInfoSet, 0);
}

TEST(DevTextDialog, TheStoredStyleIsOfferedWhenTheProfileSaysSo) {
    for (uint8_t stored : {0, 1}) {
        appfakes::Guard g;
        // The memory is global, so it is reset on each pass: the flag found below must come from
        // the profile, not from the pass before.
        textMemory() = {};
        {
            // The block ends the life of the writing profile before the settings are read through
            // a newly opened one.
            auto p = settings::OpenProfile();
            settings::WriteRegBool(*p, "MyOptions/bLoadLastTextInfo", stored);
        }
        settings::LoadSettings(*settings::OpenProfile(), nullptr);
        EXPECT_EQ(textMemory().offerStored, stored != 0);
    }
    // Puts the global memory back to its defaults for the tests that follow.
    textMemory() = {};
}

// 32903, 32905 and 33052 are enabled only when the first selected element is
// a text, the image menu's commands only when it is an image; both act
// through the development view and are disabled without it.
TEST(DevTextCommands, EnabledOnlyWithATextSelectedFirst) {
    appfakes::Guard g;
    CommandTable table;
    shell::DefineCommands(table);
    PMdoc doc;
    doc.SetDevelopment(std::make_unique<DevFigure>(&doc));
    DevFigure& fig = *doc.development;
    fig.texts.push_back(std::make_unique<TKstring>());
    fig.imagesAbove.push_back(std::make_unique<TKimage>());
    // The figure owns both elements; the cases and the selection only borrow these pointers.
    TKelement* text = fig.texts[0].get();
    TKelement* image = fig.imagesAbove[0].get();
    struct Case {
        const char* name;
        std::vector<TKelement*> selection;
        bool enabled;
        bool imageEnabled;
    };
    // Only the first element decides. An image followed by the text enables the image commands
    // alone, and the reverse order the text commands alone, so the two flags are never both true.
    const Case cases[] = {{"nothing selected", {}, false, false},
                          {"an image", {image}, false, true},
                          {"an image, then the text", {image, text}, false, true},
                          {"the text", {text}, true, false},
                          {"the text, then an image", {text, image}, true, false}};
    for (const Case& c : cases) {
        // Without this the element chosen first in the previous case would stay first and decide
        // this one too.
        ClearSelection(doc.selection, false);
        for (TKelement* e : c.selection) AddToSelection(doc.selection, e, false);
        // Each selection is tried with and without the view. Without it the expected value is
        // false even for a fitting element.
        for (bool devView : {true, false}) {
            // The state is filled in by hand and passed to Evaluate, so no action has to be
            // updated first.
            CommandState s;
            s.doc = &doc;
            s.devView = devView;
            for (int id : {32903, 32905, 33052})
                EXPECT_EQ(table.Evaluate(*table.find(id), s).enabled, c.enabled && devView)
                    << c.name << " " << id << " view " << devView;
            for (int id : {32803, 32801, 32804, 32806, 32809, 32813, 33030, 32807})
                EXPECT_EQ(table.Evaluate(*table.find(id), s).enabled, c.imageEnabled && devView)
                    << c.name << " " << id << " view " << devView;
        }
    }
    ClearSelection(doc.selection, false);
    AddToSelection(doc.selection, text, false);
    CommandState s;
    // A fresh document without a development: the command must cope with that and answer disabled,
    // even with the view present.
    PMdoc bare;
    s.doc = &bare;
    s.devView = true;
    EXPECT_FALSE(table.Evaluate(*table.find(32903), s).enabled) << "no development";
    // Emptied before `doc` goes away, so that no selected pointer outlives its element.
    ClearSelection(doc.selection, false);
}

}  // namespace
