// The main road in the real window: start with a model on the command line,
// answer the orientation wizard's real dialogs (one quarter turn, then
// finish), unfold it with 全自動 through the unfold bar, enlarge, undo and
// redo, save it as a work file, quit; a fresh program opens the work file
// and shows the same development. FOLDERON_ROAD_SHOTS=folder writes a
// screenshot after each step into the folder, to look at by eye.
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/IdleText.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "app/OrientWizard.h"
#include "core/figure/DevFigure.h"
#include "core/edit/EdgeOps.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/WorkFile.h"
#include "support/ModelBuilders.h"

namespace {

const QString kModel = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

// The core's own unfold of the model file, read as the open command reads it
// and given the wizard's quarter turn about axis 2 (when `turn`).
std::unique_ptr<PMdoc> CoreUnfold(const QString& path, bool turn = true) {
    auto doc = std::make_unique<PMdoc>();
    settings::ApplyOptionsToDocument(*doc);
    doc->NewModel();
    doc->path = path.toStdString();
    const glue::ReaderTable readers = glue::ProgramReaders();
    const glue::ReaderEntry* reader = glue::FindReader(readers, path);
    int version = 0;
    if (!reader || reader->read(path.toStdString(), doc.get(), &version) != 0) return nullptr;
    doc->CleanUpModel(true);
    if (turn) {
        RotateModelAboutAxis(*doc->model, 2, 0, 1);
        doc->model->ComputeBounds();
    }
    doc->PrepareModel();
    if (!builders::Unfold(*doc)) return nullptr;
    doc->development->owner = doc.get();
    return doc;
}

// Screenshots of the road, only when FOLDERON_ROAD_SHOTS names a folder.
void Shot(const QString& name, QWidget* window = nullptr) {
    static const QString folder = qEnvironmentVariable("FOLDERON_ROAD_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QPixmap pixmap = window ? window->grab()
                                  : QGuiApplication::primaryScreen()->grabWindow(0);
    if (!pixmap.save(path, "PNG")) ADD_FAILURE() << "screenshot failed: " << path.toStdString();
}

// Runs a wizard step's dialog for real and clicks the button named by its
// object name once the dialog is on the screen (a dialog that never shows is
// closed after 20 s, so the test fails instead of hanging).
int ClickWhenShown(QDialog& dialog, const QString& button) {
    QPointer<QDialog> dlg(&dialog);
    auto* poll = new QTimer(&dialog);
    poll->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &dialog, [dlg, poll, button, ticks] {
        if (!dlg) return;
        const bool shown = dlg->isVisible() && dlg->windowHandle() && dlg->windowHandle()->isExposed();
        if (!shown) {
            if (++*ticks < 1000) return;
            ADD_FAILURE() << dlg->objectName().toStdString() << " never showed";
            poll->stop();
            dlg->reject();
            return;
        }
        poll->stop();
        Shot(QStringLiteral("1-wizard-") + dlg->objectName());
        auto* b = dlg->findChild<QAbstractButton*>(button);
        if (b) b->click();
        else dlg->reject();
    });
    poll->start();
    return dialog.exec();
}

}  // namespace

TEST(Road, OpenUnfoldSaveAndReopen) {
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    QTemporaryDir out;
    const QString saved = out.filePath(QStringLiteral("spider.kvx"));
    // Step 1: keep the faces; step 2: the first colour (a quarter turn
    // about axis 2); step 3: finish.
    guard.dialogs.script = [](QDialog& d) {
        const QString name = d.objectName();
        if (name == QLatin1String("CAxisChangeDialog0")) return ClickWhenShown(d, QStringLiteral("2"));
        if (name == QLatin1String("CAxisChangeDialog1")) return ClickWhenShown(d, QStringLiteral("1003"));
        if (name == QLatin1String("CAxisChangeDialog2")) return ClickWhenShown(d, QStringLiteral("2"));
        return static_cast<int>(QDialog::Rejected);
    };
    size_t parts = 0;
    QString sizeText;
    double savedScale = 0;
    std::vector<double> savedVertices;
    {
        CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kModel});
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.frame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        ASSERT_TRUE(CurrentDocument()->model);
        // The splash window takes the first click; wait until it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::Live() == nullptr, 5000);
        EXPECT_EQ(guard.dialogs.ran, (QStringList{QStringLiteral("CAxisChangeDialog0"),
                                                  QStringLiteral("CAxisChangeDialog1"),
                                                  QStringLiteral("CAxisChangeDialog2")}));
        // The model turned: its orientation holds the quarter turn, and its
        // first vertex sits where the core's turned copy has it.
        {
            double turn[9];
            AxisTurnMatrix(2, 0, 1, turn);
            const Model3D& m = *CurrentDocument()->model;
            for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m.orientation[i], turn[i]) << i;
            auto turned = CoreUnfold(kModel);
            auto plain = CoreUnfold(kModel, false);
            ASSERT_TRUE(turned && plain);
            const double* p = m.objects[0]->vertices[0]->pos;
            const double* t = turned->model->objects[0]->vertices[0]->pos;
            const double* o = plain->model->objects[0]->vertices[0]->pos;
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], t[i], 1e-9) << i;
            EXPECT_GT(std::abs(p[0] - o[0]) + std::abs(p[1] - o[1]) + std::abs(p[2] - o[2]), 0.5);
        }
        Shot(QStringLiteral("2-oriented"), frame);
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
        // The quarter turn shows in the size pane: two extents swapped.
        auto plain = CoreUnfold(kModel, false);
        ASSERT_TRUE(plain);
        EXPECT_NE(sizeText, AssembledSizeText(*plain, 1.0));
        EXPECT_TRUE(app.document()->IsModified());
        QAction* undo = frame->commands().action(cmd::kUndo);
        QAction* redo = frame->commands().action(cmd::kRedo);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        Shot(QStringLiteral("3-unfolded"), frame);

        // An undoable edit, its undo and its redo: the scale and the size
        // pane go back and forth, the parts stay.
        const double scale = d->development->scale;
        frame->commands().Execute(cmd::kFigureEnlarge);
        frame->commands().UpdateAll();
        const QString enlarged = frame->sizePane()->text();
        EXPECT_NE(enlarged, sizeText);
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        Shot(QStringLiteral("4-enlarged"), frame);
        frame->commands().Execute(cmd::kUndo);
        frame->commands().UpdateAll();
        EXPECT_DOUBLE_EQ(CurrentDocument()->development->scale, scale);
        EXPECT_EQ(CurrentDocument()->development->parts.size(), parts);
        EXPECT_EQ(frame->sizePane()->text(), sizeText);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_TRUE(redo->isEnabled());
        Shot(QStringLiteral("5-undone"), frame);
        frame->commands().Execute(cmd::kRedo);
        frame->commands().UpdateAll();
        EXPECT_DOUBLE_EQ(CurrentDocument()->development->scale, scale * 1.1);
        EXPECT_EQ(CurrentDocument()->development->parts.size(), parts);
        EXPECT_EQ(frame->sizePane()->text(), enlarged);
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        Shot(QStringLiteral("6-redone"), frame);
        sizeText = enlarged;
        savedScale = CurrentDocument()->development->scale;
        for (const auto& o : CurrentDocument()->model->objects) {
            for (const auto& v : o->vertices) savedVertices.insert(savedVertices.end(), v->pos, v->pos + 3);
        }

        guard.files.answer = saved;
        frame->commands().Execute(cmd::kSaveAs);
        EXPECT_FALSE(app.document()->IsModified());
        EXPECT_EQ(frame->windowTitle().section(QStringLiteral(" - "), 0, 0), QStringLiteral("spider"));
        Shot(QStringLiteral("7-saved"), frame);
        frame->close();
        app.ExitInstance();
    }
    // The saved file reads back with the same development in the core.
    PMdoc back;
    back.NewModel();
    ASSERT_EQ(LoadWorkFile(saved.toStdString(), &back, 1, nullptr), 0);
    ASSERT_TRUE(back.development);
    EXPECT_EQ(back.development->parts.size(), parts);
    EXPECT_DOUBLE_EQ(back.development->scale, savedScale);
    // The work file keeps the turned vertices (not the orientation matrix).
    ASSERT_TRUE(back.model);
    std::vector<double> backVertices;
    for (const auto& o : back.model->objects) {
        for (const auto& v : o->vertices) backVertices.insert(backVertices.end(), v->pos, v->pos + 3);
    }
    EXPECT_EQ(backVertices, savedVertices);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", guard.config.path());
    env.insert("FOLDERON_QUIT_WHEN_SHOWN", "1");
    env.insert("FOLDERON_PRINT_SIZE", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsSet("FOLDERON_ROAD_SHOTS")) {
        env.insert("FOLDERON_SCREENSHOT",
                   QDir(qEnvironmentVariable("FOLDERON_ROAD_SHOTS")).filePath("8-reopened.png"));
    }
    p.setProcessEnvironment(env);
    p.start(FOLDERON_EXE, {saved});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("shown\tspider - ")));
    EXPECT_EQ(lines[1], QStringLiteral("size\t") + sizeText);
}
