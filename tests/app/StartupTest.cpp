// The application's start-up order, the command line, the recent-file filter
// and the save question before another file is opened.
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QSettings>
#include <algorithm>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/App.h"
#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Options.h"

using shell::Answer;

namespace {

// Stores the two values that steer a start, and has to run before the application starts. The
// QSettings object is destroyed on return, which writes its changes out, so the start that follows
// finds them. Options not stored here load as their defaults.
void Seed(uint8_t firstLaunch, uint8_t checkAtStart) {
    auto p = settings::OpenProfile();
    settings::WriteRegBool(*p, "MyOptions/bFirstLaunch", firstLaunch);
    settings::WriteRegBool(*p, "MyOptions/bCheckNewVersionAtStart", checkAtStart);
}

}  // namespace

// Plays one whole start per row with the update check and the file open replaced by recorders,
// then compares the messages shown, the order of events and the setting left behind.
TEST(Startup, FirstStartQuestionsAndUpdateChecks) {
    struct Case {
        const char* what;
        uint8_t firstLaunch, checkAtStart;
        std::deque<Answer> answers;
        bool checkSucceeds;
        std::vector<int> messages;
        std::vector<std::string> events;  // checks and the command-line open, in order
        uint8_t checkAtStartAfter;
    };
    // Third row traced: 290 is answered Yes, so the verbose check runs; it returns false, so 291
    // appears; 292 follows in either case and its No leaves the check at start off. The file is
    // opened after all that. A returning user gets no question, and the silent check comes after
    // the open instead of before it. In the fourth row, No to 290 leaves a stored 1 as it was.
    const Case cases[] = {
        {"first start, No", 1, 0, {Answer::No}, true, {290}, {"open"}, 0},
        {"first start, Yes and Yes", 1, 0, {Answer::Yes, Answer::Yes}, true, {290, 292},
         {"verbose", "open"}, 1},
        {"first start, Yes, failed check, No", 1, 0, {Answer::Yes, Answer::No}, false,
         {290, 291, 292}, {"verbose", "open"}, 0},
        {"not yet closed normally, check on", 1, 1, {Answer::No}, true, {290}, {"open"}, 1},
        {"returning user, check on", 0, 1, {}, true, {}, {"open", "silent"}, 1},
        {"returning user, check off", 0, 0, {}, true, {}, {"open"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appfakes::Guard guard;
        Seed(c.firstLaunch, c.checkAtStart);
        guard.messages.answers = c.answers;
        std::vector<std::string> events;
        CModelviewerApp app({"folderon3", "/tmp/model.obj"});
        // Both hooks are set before InitInstance, so that nothing the start triggers escapes the
        // record.
        app.checkForUpdate = [&](bool verbose) {
            events.push_back(verbose ? "verbose" : "silent");
            return c.checkSucceeds;
        };
        // Starts as false, so the expectation further down also fails when the open hook is never
        // called.
        bool frameShownAtOpen = false;
        app.openFile = [&](const QString& path) {
            EXPECT_EQ(path, "/tmp/model.obj");
            frameShownAtOpen = app.frame() && app.frame()->isVisible();
            events.push_back("open");
            // The open reports failure, and the title check below therefore expects the untitled
            // document.
            return false;
        };
        ASSERT_TRUE(app.InitInstance());
        // The file is opened from the running event loop, not before it.
        EXPECT_EQ(std::count(events.begin(), events.end(), "open"), 0);
        QCoreApplication::processEvents();
        // Translates the shown texts back into message numbers, keeping their order. A text that
        // matches none of the three is dropped here, which is why the total number of messages is
        // compared as well.
        std::vector<int> shownIds;
        for (const QString& t : guard.messages.shown) {
            for (int id : {290, 291, 292}) {
                if (t == shell::Str(id)) shownIds.push_back(id);
            }
        }
        EXPECT_EQ(shownIds, c.messages);
        EXPECT_EQ(guard.messages.shown.size(), static_cast<qsizetype>(c.messages.size()));
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(frameShownAtOpen);
        EXPECT_EQ(shellOptions().bCheckNewVersionAtStart, c.checkAtStartAfter);
        EXPECT_EQ(app.frame()->windowTitle(), "無題 - フォルデロンデザイナー３高解像度対応版");
        // A normal close ends the first-start questions.
        app.frame()->close();
        auto p = settings::OpenProfile();
        // 9 is neither stored value, so a read that leaves the variable untouched cannot pass for
        // a 0.
        uint8_t first = 9;
        EXPECT_TRUE(settings::ReadRegBool(*p, "MyOptions/bFirstLaunch", first));
        EXPECT_EQ(first, 0);
    }
}

TEST(Startup, PathFromTheCommandLine) {
    struct Case {
        QStringList args;
        QString path;
    };
    // The program name is skipped and the remaining arguments are joined with a space, so a path
    // that the shell split at its blank, "/m/my" and "cube.obj", becomes "/m/my cube.obj" again.
    // With the program name alone the path is empty.
    const Case cases[] = {
        {{"folderon3"}, ""},
        {{"folderon3", "/m/cube.obj"}, "/m/cube.obj"},
        {{"folderon3", "/m/my", "cube.obj"}, "/m/my cube.obj"},
        {{"folderon3", "\"/m/cube.obj\""}, "/m/cube.obj"},
        // A leading quote without its partner keeps the last character.
        {{"folderon3", "\"/m/cube.obj"}, "/m/cube.obj"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CModelviewerApp::PathFromCommandLine(c.args), c.path) << c.args.join(' ').toStdString();
    }
}

TEST(Startup, RecentFilesLeaveOutTemporaryWorkFiles) {
    appfakes::Guard guard;
    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    // The two names ending in ".tmp.6KT" are left out whatever their letter case, while a bare
    // ".6KT" is an ordinary name and stays. Adding "/a/one.kvx" a second time moves it ahead of
    // "/a/two.obj" instead of listing it twice.
    for (const char* p : {"/a/one.kvx", "/a/x.tmp.6KT", "/a/y.TMP.6kt", "/a/two.obj", "/a/one.kvx",
                          ".6KT"}) {
        app.AddToRecentFileList(p);
    }
    EXPECT_EQ(app.recentFiles()->files(),
              QStringList({".6KT", "/a/one.kvx", "/a/two.obj"}));
    // Twelve more names, /f0 to /f11, overflow the limit of ten. The three older entries drop out
    // together with /f0 and /f1, so the last place belongs to /f2.
    for (int i = 0; i < 12; ++i) app.AddToRecentFileList(QStringLiteral("/f%1.kvx").arg(i));
    EXPECT_EQ(app.recentFiles()->files().size(), 10);
    EXPECT_EQ(app.recentFiles()->files().front(), "/f11.kvx");
    // Kept in the profile as File1..File10, newest first.
    auto p = settings::OpenProfile();
    // Read while the frame is still open: the list has to reach the profile as it changes, not at
    // the close.
    EXPECT_EQ(p->value("Recent File List/File1").toString(), "/f11.kvx");
    EXPECT_EQ(p->value("Recent File List/File10").toString(), "/f2.kvx");
    app.frame()->close();
}

// A recent file that no longer opens leaves the list; one that opens stays.
TEST(Startup, ARecentFileThatNoLongerOpensLeavesTheList) {
    appfakes::Guard guard;
    // With both values 0 the start shows no message and makes no update check, so nothing but the
    // step under test uses the message fakes.
    Seed(0, 0);
    CModelviewerApp app({"folderon3"});
    // One path opens and the other fails, so a single pair of calls covers both the entry that
    // stays and the one that goes.
    app.openFile = [](const QString& p) { return p == "/a/there.obj"; };
    ASSERT_TRUE(app.InitInstance());
    app.AddToRecentFileList("/a/gone.obj");
    app.AddToRecentFileList("/a/there.obj");
    app.OpenRecentFile("/a/there.obj");
    app.OpenRecentFile("/a/gone.obj");
    EXPECT_EQ(app.recentFiles()->files(), QStringList({"/a/there.obj"}));
    app.frame()->close();
}

TEST(Startup, OpeningOverAModifiedDocumentAsksFirst) {
    struct Case {
        Answer answer;
        bool saveWrites;
        bool opens;
    };
    // Cancel stops the open and No goes ahead without saving. For Yes the result of the save
    // decides, which is why that answer appears twice.
    const Case cases[] = {
        {Answer::Cancel, true, false},
        {Answer::No, false, true},
        {Answer::Yes, true, true},
        // A save that writes nothing keeps the document: nothing is opened.
        {Answer::Yes, false, false},
    };
    for (const Case& c : cases) {
        appfakes::Guard guard;
        Seed(0, 0);
        CModelviewerApp app({"folderon3"});
        int opened = 0;
        // The comma expression counts the call and then reports success, without touching the
        // document. That is why the modified flag is still set afterwards, even in the rows that
        // open.
        app.openFile = [&](const QString&) { return ++opened, true; };
        ASSERT_TRUE(app.InitInstance());
        app.document()->SetSaveHandler([&] { return c.saveWrites; });
        app.document()->SetModifiedFlag(true);
        guard.messages.answers = {c.answer};
        app.OpenDocumentFile("/m/other.obj");
        // Fatal on purpose, because the next line reads the first message.
        ASSERT_EQ(guard.messages.shown.size(), 1);
        EXPECT_EQ(guard.messages.shown[0], "無題 への変更を保存しますか？");
        EXPECT_EQ(opened, c.opens ? 1 : 0) << int(c.answer) << c.saveWrites;
        EXPECT_TRUE(app.document()->IsModified());  // only a successful open clears it
        // Cleared by hand so that the close finds no unsaved changes to ask about.
        app.document()->SetModifiedFlag(false);
        app.frame()->close();
    }
}

TEST(Startup, AboutBoxNamesProgramVersionAndBuild) {
    appfakes::Guard guard;
    Seed(0, 0);
    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    QStringList texts;
    // The script stands in for the user at the modal dialog: it gathers the label texts while the
    // dialog exists and returns its result code, so the command comes back without waiting for
    // input.
    guard.dialogs.script = [&](QDialog& dlg) {
        for (QLabel* l : dlg.findChildren<QLabel*>()) texts << l->text();
        return int(QDialog::Accepted);
    };
    app.frame()->commands().Execute(57664);
    EXPECT_EQ(guard.dialogs.ran, QStringList({"AboutBox"}));
    EXPECT_TRUE(texts.contains("フォルデロンデザイナー３高解像度対応版"));
    EXPECT_TRUE(texts.contains("バージョン 3　ビルド 7"));
    app.frame()->close();
}

TEST(Startup, ResetCommandAsksAndMarksTheSettingsReset) {
    // Cancel is the control case: the same command and the same question, but the profile must
    // survive.
    for (Answer answer : {Answer::Cancel, Answer::Ok}) {
        appfakes::Guard guard;
        Seed(0, 0);
        CModelviewerApp app({"folderon3"});
        ASSERT_TRUE(app.InitInstance());
        guard.messages.answers = {answer};
        app.frame()->commands().Execute(32911);
        ASSERT_EQ(guard.messages.shown.size(), 1);  // the question only, never 198
        EXPECT_EQ(guard.messages.shown[0], shell::Str(166));
        EXPECT_EQ(shellOptions().SettingsWereReset, answer == Answer::Ok ? 1 : 0);
        app.frame()->close();
        // After a reset the next start asks the first-start question again.
        auto p = settings::OpenProfile();
        // An ordinary close writes both groups, so they exist after Cancel. After Ok the reset has
        // deleted them, and the close must not write them back, or the old options would return at
        // the next start.
        EXPECT_EQ(p->childGroups().contains("MyOptions"), answer != Answer::Ok);
        EXPECT_EQ(p->childGroups().contains("Window"), answer != Answer::Ok);
    }
}
