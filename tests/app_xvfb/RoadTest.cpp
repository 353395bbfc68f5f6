// The main road in the real window: start with a model on the command line,
// unfold it with 全自動 through the unfold bar, save it as a work file, quit;
// a fresh program opens the work file and shows the same development.
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/IdleText.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Model.h"
#include "io/WorkFile.h"
#include "support/ModelBuilders.h"

namespace {

const QString kModel = QStringLiteral(FOLDERON_CORPUS "/OBJ/box.obj");

// The core's own unfold of the model file, read as the open command reads it.
std::unique_ptr<PMdoc> CoreUnfold(const QString& path) {
    auto doc = std::make_unique<PMdoc>();
    settings::ApplyOptionsToDocument(*doc);
    doc->NewModel();
    doc->path = path.toStdString();
    const glue::ReaderTable readers = glue::ProgramReaders();
    const glue::ReaderEntry* reader = glue::FindReader(readers, path);
    int version = 0;
    if (!reader || reader->read(path.toStdString(), doc.get(), &version) != 0) return nullptr;
    doc->CleanUpModel(true);
    doc->PrepareModel();
    if (!builders::Unfold(*doc)) return nullptr;
    doc->development->owner = doc.get();
    return doc;
}

}  // namespace

TEST(Road, OpenUnfoldSaveAndReopen) {
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    QTemporaryDir out;
    const QString saved = out.filePath(QStringLiteral("box.kvx"));
    size_t parts = 0;
    QString sizeText;
    {
        CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kModel});
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.frame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_TRUE(CurrentDocument()->model);
        // The splash window takes the first click; wait until it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::Live() == nullptr, 5000);
        frame->unfoldBar()->scaleAuto->setChecked(true);
        frame->commands().UpdateAll();
        ASSERT_TRUE(frame->commands().action(cmd::kUnfoldButton)->isEnabled());
        ASSERT_TRUE(frame->unfoldBar()->unfoldButton->isEnabled());
        QTest::mouseClick(frame->unfoldBar()->unfoldButton, Qt::LeftButton);
        const PMdoc* d = CurrentDocument();
        ASSERT_TRUE(d->development);
        parts = d->development->parts.size();
        frame->commands().UpdateAll();
        EXPECT_EQ(frame->unfoldBar()->unfoldButton->text(), QStringLiteral("元に戻す"));
        sizeText = frame->sizePane()->text();
        auto core = CoreUnfold(kModel);
        ASSERT_TRUE(core);
        EXPECT_EQ(core->development->parts.size(), parts);
        EXPECT_EQ(sizeText, AssembledSizeText(*core, 1.0));
        EXPECT_TRUE(app.document()->IsModified());

        guard.files.answer = saved;
        frame->commands().Execute(cmd::kSaveAs);
        EXPECT_FALSE(app.document()->IsModified());
        EXPECT_EQ(frame->windowTitle().section(QStringLiteral(" - "), 0, 0), QStringLiteral("box"));
        frame->close();
        app.ExitInstance();
    }
    // The saved file reads back with the same development in the core.
    PMdoc back;
    back.NewModel();
    ASSERT_EQ(LoadWorkFile(saved.toStdString(), &back, 1, nullptr), 0);
    ASSERT_TRUE(back.development);
    EXPECT_EQ(back.development->parts.size(), parts);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", guard.config.path());
    env.insert("FOLDERON_QUIT_WHEN_SHOWN", "1");
    env.insert("FOLDERON_PRINT_SIZE", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(FOLDERON_EXE, {saved});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("shown\tbox - ")));
    EXPECT_EQ(lines[1], QStringLiteral("size\t") + sizeText);
}
