// The Qt side of the platform services: messages, the progress window with
// Cancel, Esc and its remembered place, and the STL format question.
#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/App.h"
#include "app/AppStrings.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "core/base/ProgressWnd.h"
#include "core/document/Document.h"
#include "io/LoaderSTL.h"
#include "platform/ImageDecoder.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/Services.h"
#include <clocale>
#include <cstdio>

namespace {

// The progress window on the screen, if one is shown.
QWidget* ShownProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "ProgressWindow" && w->isVisible()) return w;
    }
    return nullptr;
}

}  // namespace

TEST(QtPlatform, CoreMessagesReachTheShellsMessageBoxes) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    guard.messages.answers = {shell::Answer::Ok, shell::Answer::Yes};
    platform::messages().Show("テスト");
    EXPECT_TRUE(platform::messages().AskYesNo("はい？"));
    guard.messages.checkBoxAnswer = true;
    EXPECT_TRUE(platform::messages().ShowWithCheckBox("注意", "今後表示しない"));
    EXPECT_EQ(guard.messages.shown, QStringList({"テスト", "はい？", "注意"}));
}

TEST(QtPlatform, ProgressWindowCancelsByButtonAndByEscape) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    for (bool escape : {false, true}) {
        CProgressWnd progress("展開図作成");
        ASSERT_TRUE(progress.GoModal("展開図作成"));
        progress.SetRange(0, 10);
        progress.SetPos(5);
        QWidget* window = ShownProgressWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowTitle().contains("[50%]"));
        if (escape) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window, &esc);
        } else {
            window->findChild<QPushButton*>("CancelButton")->click();
        }
        progress.PeekAndPump(true);
        EXPECT_TRUE(progress.Cancelled()) << escape;
    }
    // Esc is ignored when the caller does not allow it.
    CProgressWnd progress("読み込み");
    progress.GoModal("読み込み");
    QWidget* window = ShownProgressWindow();
    ASSERT_NE(window, nullptr);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &esc);
    progress.PeekAndPump(false);
    EXPECT_FALSE(progress.Cancelled());
}

// Work pumps after every unit, many thousand times a second; the events
// are handled every few milliseconds, so that an Esc waiting in the queue
// still cancels the work, and one posted after the last handling is seen.
TEST(QtPlatform, ProgressWindowPumpedOftenStillSeesQueuedEsc) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    CProgressWnd progress("展開図作成");
    ASSERT_TRUE(progress.GoModal("展開図作成"));
    QWidget* window = ShownProgressWindow();
    ASSERT_NE(window, nullptr);
    for (int unit = 0; unit < 1000; ++unit) progress.PeekAndPump(true);
    EXPECT_FALSE(progress.Cancelled());
    QCoreApplication::postEvent(window,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QElapsedTimer clock;
    clock.start();
    while (!progress.Cancelled() && clock.elapsed() < 5000) progress.PeekAndPump(true);
    EXPECT_TRUE(progress.Cancelled());
}

namespace {
// Starts the program as main() wires it: the frame registered as the main
// window and the dialogs' parent. No splash: it takes the first key press
// for itself.
bool StartWired(CModelviewerApp& app, shell::QtPlatform& platform) {
    CSplashWnd::EnableSplashScreen(false);
    const bool started = app.InitInstance();
    CSplashWnd::EnableSplashScreen(true);
    if (started) platform.SetMainWindow(app.frame());
    return started;
}
}  // namespace

// Wired as the program wires it (the frame registered as the main window
// and as the dialogs' parent), the frame is disabled during the work but the
// progress window's Cancel button and Esc still work.
TEST(QtPlatform, ProgressWindowCancelsWhileTheFrameIsDisabled) {
    for (bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Esc" : "button");
        appfakes::Guard guard;
        shell::QtPlatform platform;
        CModelviewerApp app({"folderon3"});
        ASSERT_TRUE(StartWired(app, platform));
        {
            CProgressWnd progress("展開図作成");
            ASSERT_TRUE(progress.GoModal("展開図作成"));
            EXPECT_FALSE(app.frame()->isEnabled());
            QWidget* window = ShownProgressWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isEnabled());
            auto* cancel = window->findChild<QPushButton*>("CancelButton");
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(cancel->isEnabled());
            if (byEscape) QTest::keyClick(window, Qt::Key_Escape);
            else cancel->click();  // does nothing on a disabled button
            progress.PeekAndPump(true);
            EXPECT_TRUE(progress.Cancelled());
        }
        EXPECT_TRUE(app.frame()->isEnabled());
        app.frame()->close();
    }
}

// Counts the paint events of the progress window's message line, bar and
// Cancel button.
struct ProgressPaints : QObject {
    int message = 0, bar = 0, button = 0;
    QString messageText;
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Paint && w && w->window()->objectName() == "ProgressWindow") {
            if (auto* label = qobject_cast<QLabel*>(w)) {
                ++message;
                messageText = label->text();
            }
            if (qobject_cast<QProgressBar*>(w)) ++bar;
            if (qobject_cast<QPushButton*>(w)) ++button;
        }
        return false;
    }
};

// The work after the window shows may take seconds before its first pump:
// the window is drawn, bar and Cancel button, as it shows, and its message
// with the first pump after the message is set.
TEST(QtPlatform, ProgressWindowIsDrawnAsItShows) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    ProgressPaints paints;
    qApp->installEventFilter(&paints);
    CProgressWnd progress("展開図作成");
    ASSERT_TRUE(progress.GoModal("展開図作成"));
    ASSERT_NE(ShownProgressWindow(), nullptr);
    EXPECT_GT(paints.message, 0);
    EXPECT_GT(paints.bar, 0);
    EXPECT_GT(paints.button, 0);
    progress.SetText("展開中...");
    progress.PeekAndPump(true);
    EXPECT_EQ(paints.messageText, QString("展開中..."));
    qApp->removeEventFilter(&paints);
}

// While the window is up, the frame's own repaint waits (drawing a large
// model there would keep the window from being drawn and heard for
// seconds); it comes once the window is gone.
TEST(QtPlatform, FrameRepaintWaitsForTheProgressWindow) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(StartWired(app, platform));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
    struct FramePaints : QObject {
        QWidget* frame = nullptr;
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Paint && w && w->window() == frame) ++count;
            return false;
        }
    } paints;
    paints.frame = app.frame();
    qApp->installEventFilter(&paints);
    {
        CProgressWnd progress("展開図作成");
        ASSERT_TRUE(progress.GoModal("展開図作成"));
        paints.count = 0;
        app.frame()->update();
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            progress.PeekAndPump(true);
        }
        EXPECT_EQ(paints.count, 0);
    }
    QTest::qWait(50);
    EXPECT_GT(paints.count, 0);
    qApp->removeEventFilter(&paints);
    app.frame()->close();
}

TEST(QtPlatform, ProgressWindowRemembersItsPlace) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    {
        CProgressWnd progress("展開図作成");
        ShownProgressWindow()->move(40, 50);
    }
    EXPECT_EQ(platform::profile().GetInt("Settings", "X", -1), 40);
    EXPECT_EQ(platform::profile().GetInt("Settings", "Y", -1), 50);
    CProgressWnd again("展開図作成");
    ASSERT_NE(ShownProgressWindow(), nullptr);
    EXPECT_EQ(ShownProgressWindow()->pos(), QPoint(40, 50));
}

TEST(QtPlatform, StlFormatQuestion) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    guard.dialogs.script = [](QDialog& dlg) {
        auto buttons = dlg.findChildren<QRadioButton*>();
        EXPECT_EQ(buttons.size(), 3);
        EXPECT_TRUE(buttons[2]->isChecked());  // automatic at first
        buttons[1]->setChecked(true);
        return int(QDialog::Accepted);
    };
    int format = kStlAutomatic;
    EXPECT_TRUE(shell::AskStlFormat(format));
    EXPECT_EQ(format, kStlAscii);
    guard.dialogs.script = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(shell::AskStlFormat(format));
    EXPECT_EQ(guard.dialogs.ran, QStringList({"StlFormatDialog", "StlFormatDialog"}));
}

TEST(QtPlatform, NumbersStayLocaleFreeUnderADecimalCommaLocale) {
    const QByteArray old = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    shell::SetUpLocale();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 0.5);
    EXPECT_STREQ(buf, "0.50");
    if (old.isNull()) qunsetenv("LC_ALL");
    else qputenv("LC_ALL", old);
    std::setlocale(LC_ALL, "C");
}

// Save and export dialogs start beside the document, then where the user
// last saved; never in the program's working folder.
TEST(ShellServices, SaveDialogsStartInTheDocumentsFolderThenTheLastOneUsed) {
    appfakes::Guard guard;
    QTemporaryDir model, other;
    auto doc = std::make_unique<PMdoc>();
    doc->path = QDir(model.path()).filePath("cube.obj").toStdString();
    SetCurrentDocument(std::move(doc));
    EXPECT_EQ(shell::SaveDialogStart("/elsewhere/a.kvx"), "/elsewhere/a.kvx");
    EXPECT_EQ(shell::SaveDialogStart("cube.kvx"), QDir(model.path()).filePath("cube.kvx"));
    shell::RememberSaveFolder(QDir(other.path()).filePath("chosen.eps"));
    EXPECT_EQ(shell::SaveDialogStart("cube.dxf"), QDir(other.path()).filePath("cube.dxf"));
    SetCurrentDocument(nullptr);
}

// A short message still gives a box wide enough for the program's name in
// its title bar.
TEST(ShellServices, MessageBoxesAreWideEnoughForTheirTitle) {
    QMessageBox box;
    box.setWindowTitle(shell::AppTitle());
    box.setText(QStringLiteral("OK"));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    shell::FitTitle(box);
    box.adjustSize();
    EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(shell::AppTitle()) + 100);
}

TEST(ShellServices, FrameworkFiltersBecomeQtFilters) {
    EXPECT_EQ(shell::QtFilterFromFramework(
                  "作品ファイル (*.kvx)|*.kvx|六角大王 (*.6kt, *.6ks)|*.6kt;*.6ks|KML|*kml|"
                  "すべてのファイル (*.*)|*.*||"),
              "作品ファイル (*.kvx);;六角大王 (*.6kt *.6ks);;KML (*kml);;すべてのファイル (*.*)");
}

// The program's file dialogs, open and save: a name column wide enough for
// long names (the default fits about 26 letters) and Japanese texts.
TEST(QtPlatform, FileDialogsShowJapaneseAndAWideNameColumn) {
    appfakes::Guard guard;
    shell::QtPlatform platform;
    shell::InstallQtJapaneseTexts();  // as the program starts
    const shell::Services qt = shell::QtServices();
    QTemporaryDir dir;
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        bool seen = false;
        QTimer::singleShot(200, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(tree, nullptr);
            EXPECT_GE(tree->header()->sectionSize(0), 300);
            // The visible labels and buttons carry no English words.
            static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
            for (QLabel* l : dlg->findChildren<QLabel*>())
                if (l->isVisible()) EXPECT_FALSE(l->text().contains(english)) << l->text().toStdString();
            for (QPushButton* b : dlg->findChildren<QPushButton*>())
                if (b->isVisible()) EXPECT_FALSE(b->text().contains(english)) << b->text().toStdString();
            dlg->reject();
        });
        if (save) qt.files->GetSaveFileName("保存", dir.path() + "/a.kvx", "作業ファイル|*.kvx|", "kvx");
        else qt.files->GetOpenFileName("開く", dir.path(), "作業ファイル|*.kvx|");
        EXPECT_TRUE(seen);
    }
}

// Every picture decoded through the platform (the model's textures at open
// among them) decodes under the wait cursor while the Qt platform is in
// place; the decoder found before comes back afterwards.
TEST(QtPlatform, PicturesDecodeUnderTheWaitCursor) {
    appfakes::Guard guard;
    struct Watching : platform::ImageDecoder {
        bool waitSeen = false;
        bool ReadSize(const std::string&, int& w, int& h) override {
            w = h = 1;
            return true;
        }
        bool Decode(const std::string&, platform::RgbImage& out, int, int) override {
            const QCursor* c = QApplication::overrideCursor();
            waitSeen = c && c->shape() == Qt::WaitCursor;
            out.width = out.height = 1;
            out.pixels.assign(3, 0);
            return true;
        }
    } inner;
    platform::SetImageDecoder(&inner);
    {
        shell::QtPlatform qt;
        platform::RgbImage image;
        EXPECT_TRUE(platform::imageDecoder().Decode("texture.png", image, 0, 0));
        EXPECT_TRUE(inner.waitSeen);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(&platform::imageDecoder(), &inner);
    platform::SetImageDecoder(nullptr);
}
