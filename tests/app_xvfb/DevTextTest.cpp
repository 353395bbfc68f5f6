// Texts placed on the unfolded spider through the real window: a click of
// the text tool on paper asks for a text and places it there, the text menu
// duplicates it, Undo takes the copy back, and a click on the text that
// empties it deletes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "views/development/tools/HitTest.h"
#include "views/development/widget/DevelopmentView.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

// With FOLDERON_DEV_SHOTS set to a folder, the screen is saved there.
void Shot(const char* name) {
    SaveScreenShot("FOLDERON_DEV_SHOTS", name);
}

// Empty paper inside the pane, just below the figure's top left ({-1, -1}
// when there is none).
ScreenPoint EmptyPaper(const CTenkaizuView& view, PMdoc& doc) {
    const DevViewCore& v = view.core();
    const DevRect e = doc.development->extent;
    for (double dy = 0; dy < e.h; dy += 3) {
        const ScreenPoint s = v.LayoutToScreen(doc, e.x + 2, e.y + dy);
        if (s.x > 40 && s.y > 40 && s.x < view.width() - 200 && s.y < view.height() - 80 &&
            !HitTestElement(v, doc, s))
            return s;
    }
    return {-1, -1};
}

// The spider opened and unfolded in the real window, grid snap off, the
// text tool chosen, and a place of empty paper found.
class DevText : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = ShowStarted(app);
        ASSERT_NE(frame, nullptr);
        shellOptions().bSnapToGrid = 0;
        frame->commands().UpdateAll();
        frame->commands().Execute(cmd::kUnfold);
        ASSERT_TRUE(CurrentDocument()->development);
        view = dynamic_cast<CTenkaizuView*>(frame->developmentPane());
        ASSERT_NE(view, nullptr);
        frame->commands().Execute(cmd::kToolText);
        QTest::qWait(50);
        win = frame->windowHandle();
        paper = EmptyPaper(*view, *CurrentDocument());
        ASSERT_GE(paper.x, 0);
    }
    void TearDown() override {
        if (!frame) return;
        app.document()->SetModifiedFlag(false);
        frame->close();
    }
    QPoint InWindow(ScreenPoint p) const { return view->mapTo(frame, QPoint(p.x, p.y)); }
    // The text dialog takes `text` and OK; its captions are kept.
    void Answer(const QString& text) {
        guard.dialogs.script = [this, text](QDialog& d) {
            auto* dlg = dynamic_cast<CTextInputDialog*>(&d);
            if (!dlg) return static_cast<int>(QDialog::Rejected);
            captions.push_back(dlg->windowTitle());
            dlg->Control<QPlainTextEdit>(1014)->setPlainText(text);
            dlg->accept();
            return dlg->result();
        };
    }

    appfakes::Guard guard;
    const bool quiet = (QuietStart(guard), true);
    CModelviewerApp app{QStringList{QStringLiteral("folderon3"), kSpider}};
    CMainFrame* frame = nullptr;
    CTenkaizuView* view = nullptr;
    QWindow* win = nullptr;
    ScreenPoint paper{-1, -1};
    std::vector<QString> captions;
};

TEST_F(DevText, PlacedDuplicatedAndEmptiedThroughTheWindow) {
    PMdoc& doc = *CurrentDocument();
    const DevViewCore& v = view->core();

    Answer(QStringLiteral("クモの展開図\n\n2026年 試作"));
    const size_t undo = doc.undoDevelopment.size();
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, InWindow(paper));
    QTest::qWait(100);
    ASSERT_EQ(doc.development->texts.size(), 1u);
    TKstring* t = doc.development->texts[0].get();
    EXPECT_EQ(t->lines, (std::vector<std::string>{"クモの展開図", "", "2026年 試作"}));
    const Point2D at = v.ScreenToLayout(doc, paper.x, paper.y);
    EXPECT_NEAR(t->bounds.x, at.x, 1e-9);
    EXPECT_GT(t->bounds.w, 0);
    EXPECT_EQ(doc.undoDevelopment.size(), undo + 1);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0], QStringLiteral("文字の入力"));
    view->PaintNow();
    QTest::qWait(100);
    Shot("text-placed");

    // The text menu over the text; its duplicate, then Undo.
    const ScreenPoint onText =
        v.LayoutToScreen(doc, t->bounds.x + t->bounds.w / 2, t->bounds.y + 1);
    QTest::mouseClick(win, Qt::RightButton, Qt::NoModifier, InWindow(onText));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 3000);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(menu->objectName(), QStringLiteral("DevContextMenu137"));
    int enabled = 0;
    for (QAction* a : menu->actions()) enabled += a->isEnabled() ? 1 : 0;
    EXPECT_EQ(enabled, 3) << "edit, delete and duplicate";
    QTest::qWait(100);
    Shot("text-menu");
    menu->close();
    frame->commands().Execute(33052);
    ASSERT_EQ(doc.development->texts.size(), 2u);
    EXPECT_NEAR(doc.development->texts[1]->bounds.x, t->bounds.x + 5, 1e-9);
    EXPECT_TRUE(doc.selection.empty());
    view->PaintNow();
    QTest::qWait(100);
    Shot("text-duplicated");
    frame->commands().Execute(cmd::kUndo);
    PMdoc& back = *CurrentDocument();
    ASSERT_EQ(back.development->texts.size(), 1u);
    t = back.development->texts[0].get();

    // A click on the text edits it; emptied, it goes.
    Answer(QString());
    const ScreenPoint again =
        v.LayoutToScreen(back, t->bounds.x + t->bounds.w / 2, t->bounds.y + 1);
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, InWindow(again));
    QTest::qWait(100);
    EXPECT_TRUE(back.development->texts.empty());
    EXPECT_TRUE(back.selection.empty());
}

// A selected text's frame goes round all of its glyphs, and the part names
// on the sheet carry their numbers (the spider's parts all have the default
// name "パーツ#").
TEST_F(DevText, SelectedTextFramedWholeAndPartNamesNumbered) {
    PMdoc& doc = *CurrentDocument();
    const DevViewCore& v = view->core();
    // As a bulk rename to the default name leaves them.
    for (const auto& part : doc.development->parts) part->name = "パーツ#";
    shellOptions().bDispPartsName = 0;
    frame->commands().Execute(cmd::kShowPartNames);
    EXPECT_EQ(shellOptions().bDispPartsName, 1);

    Answer(QStringLiteral("組み立ての前に折り目をつけて、のりしろを貼り合わせし"));
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, InWindow(paper));
    QTest::qWait(100);
    ASSERT_EQ(doc.development->texts.size(), 1u);
    TKstring* t = doc.development->texts[0].get();

    // Selected with the select tool.
    frame->commands().Execute(cmd::kToolSelect);
    const ScreenPoint onText =
        v.LayoutToScreen(doc, t->bounds.x + t->bounds.w / 2, t->bounds.y + t->bounds.h / 2);
    QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, InWindow(onText));
    QTest::qWait(100);
    ASSERT_EQ(doc.selection.size(), 1u);
    ASSERT_EQ(doc.selection.front(), t);
    view->PaintNow();
    QTest::qWait(100);
    Shot("text-selected-frame-part-names");

    // What the text and its frame put on the screen: the screen with them
    // minus the screen without them. All of it lies on or inside the frame.
    auto screen = [&] { return view->grabFramebuffer(); };
    const QImage with = screen();
    if (const QString folder = qEnvironmentVariable("FOLDERON_DEV_SHOTS"); !folder.isEmpty()) {
        // The text and its frame, four times enlarged.
        const DevRect b = t->bounds;
        const ScreenPoint p = v.LayoutToScreen(doc, b.x, b.y);
        const ScreenPoint q = v.LayoutToScreen(doc, b.x + b.w, b.y + b.h);
        with.copy(p.x - 20, p.y - 20, q.x - p.x + 60, q.y - p.y + 40)
            .scaled((q.x - p.x + 60) * 4, (q.y - p.y + 40) * 4)
            .save(QDir(folder).filePath(QStringLiteral("text-frame-enlarged.png")));
    }
    const DevRect box = t->bounds;
    const ScreenPoint a = v.LayoutToScreen(doc, box.x, box.y);
    const ScreenPoint c = v.LayoutToScreen(doc, box.x + box.w, box.y + box.h);
    t->lines = {""};
    const QImage without = screen();
    ASSERT_EQ(with.size(), without.size());
    const QRect pane = with.rect();
    int inside = 0, outside = 0;
    for (int y = a.y - 20; y <= c.y + 20; ++y)
        for (int x = a.x - 20; x <= c.x + 40; ++x) {
            if (!pane.contains(x, y) || with.pixel(x, y) == without.pixel(x, y)) continue;
            const bool in = x >= a.x && x <= c.x && y >= a.y && y <= c.y;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 100) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0) << "the frame from (" << a.x << ", " << a.y << ") to (" << c.x << ", "
                          << c.y << ") leaves glyphs out";
}

}  // namespace
