// The automatic reload in the real program: a rewritten model file is read
// again within two ticks of the watch, keeping the development's parts; a
// tick while a modal dialog is open does nothing.
#include <sys/time.h>

#include <QDialog>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "support/ModelBuilders.h"

namespace {

// Rewrites the file and dates it `ahead` seconds from now, so that the change
// shows whatever the file system's time resolution.
void Touch(const QString& path, const QByteArray& bytes, int ahead) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec += ahead;
    tv[1] = tv[0];
    ASSERT_EQ(utimes(path.toLocal8Bit().constData(), tv), 0);
}

bool WaitForNewDocument(PMdoc* old, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (CurrentDocument() != old) return true;
        QTest::qWait(50);
    }
    return CurrentDocument() != old;
}

}  // namespace

TEST(Reload, RewrittenModelIsReadAgainOnceSettled) {
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    CModelviewerApp app(QStringList{"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
    QTemporaryDir dir;
    const QString path = dir.filePath("box.obj");
    QFile src(QStringLiteral(FOLDERON_CORPUS "/OBJ/box.obj"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray bytes = src.readAll();
    Touch(path, bytes, 0);
    ASSERT_TRUE(app.document()->OpenFile(path));
    ASSERT_TRUE(builders::Unfold(*CurrentDocument()));
    const size_t parts = CurrentDocument()->development->parts.size();

    // The command, with Yes to the watch question.
    guard.files.answer = path;
    guard.messages.answers = {shell::Answer::Yes};
    PMdoc* before = CurrentDocument();
    app.frame()->commands().Execute(cmd::kReloadModel);
    ASSERT_NE(CurrentDocument(), before) << guard.messages.shown.join("|").toStdString();
    ASSERT_TRUE(app.frame()->ModelWatchRunning());

    // A modal dialog holds the reload back.
    QDialog modal(app.frame());
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
    before = CurrentDocument();
    Touch(path, bytes, 5);
    EXPECT_FALSE(WaitForNewDocument(before, 2300));
    modal.hide();

    // Once it is gone, the file that has stayed the same over two ticks is
    // read: three ticks of one second.
    EXPECT_TRUE(WaitForNewDocument(before, 3800));
    ASSERT_TRUE(CurrentDocument()->development);
    EXPECT_EQ(CurrentDocument()->development->parts.size(), parts);
    EXPECT_TRUE(app.frame()->ModelWatchRunning());
    app.document()->SetModifiedFlag(false);
    app.frame()->close();
}
