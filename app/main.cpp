// The program's entry: the Qt application, the locale, the fonts, the
// platform services, then the application object's start-up.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QScreen>
#include <cstdio>
#include <memory>

#include "app/App.h"
#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "app/dialogs/DialogGallery.h"
#include "app/dialogs/ModalDialogs.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "views/gl/GlSetup.h"
#include <QCheckBox>
#include <QLabel>

namespace {

// Developer hooks for the screenshot script and the start-up timing:
// FOLDERON_SCREENSHOT=out.png writes the main window once the program has
// settled, then closes it; FOLDERON_QUIT_WHEN_SHOWN prints "shown" and the
// window title once the window is up, then closes it.

// What keeps the program from being photographed: a modal window (the
// orientation wizard, a message box), the progress window or the splash.
// Empty when none is up.
QString Unsettled(const CModelviewerApp& app) {
    if (app.StartupPending()) return QStringLiteral("the start-up file is not open yet");
    if (QWidget* w = QApplication::activeModalWidget()) {
        return QStringLiteral("a modal window is up (%1)").arg(w->metaObject()->className());
    }
    if (CSplashWnd::Live()) return QStringLiteral("the splash is up");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (w->objectName() == QLatin1String("ProgressWindow")) {
            return QStringLiteral("the progress window is up");
        }
        if (w->isModal()) {
            return QStringLiteral("a modal window is up (%1)").arg(w->metaObject()->className());
        }
    }
    return {};
}

// FOLDERON_UNFOLD=1 unfolds the opened model through the unfold command
// with 全自動 ticked, once nothing modal is up; FOLDERON_SCREENSHOT then
// waits for the development. Both watch the program's state on the event
// loop rather than a clock, since a loaded machine may take many seconds to
// open and unfold; a run that does not settle in time ends with a message
// and exit code 1 instead of a picture of the wrong state.
void WatchUnattendedRun(CModelviewerApp& app, const QString& shot, bool unfold) {
    constexpr qint64 kGiveUpMs = 180000;
    // Polls in a row that must find the program settled before the picture:
    // the views repaint in between.
    constexpr int kSettledPolls = 3;
    CMainFrame* frame = app.frame();
    struct Watch {
        QElapsedTimer clock;
        bool unfoldRun = false;
        bool inStep = false;  // the unfold pumps events, this poll among them
        int settled = 0;
    };
    auto watch = std::make_shared<Watch>();
    watch->clock.start();
    auto* poll = new QTimer(frame);
    poll->setInterval(100);
    auto giveUp = [&app, frame, poll, shot](const QString& why) {
        poll->stop();
        std::fprintf(stderr, "%s: gave up: %s\n", shot.isEmpty() ? "unfold" : "screenshot",
                     qPrintable(why));
        app.document()->SetModifiedFlag(false);
        frame->close();
        QCoreApplication::exit(1);
    };
    auto step = [&app, frame, shot, unfold, watch, poll, giveUp] {
        if (watch->inStep) return;
        const bool late = watch->clock.elapsed() > kGiveUpMs;
        if (const QString busy = Unsettled(app); !busy.isEmpty()) {
            watch->settled = 0;
            if (late) giveUp(busy);
            return;
        }
        const PMdoc* d = CurrentDocument();
        if (unfold && !watch->unfoldRun) {
            if (!d || !d->model) {
                giveUp(QStringLiteral("no model to unfold"));
                return;
            }
            watch->unfoldRun = true;
            watch->inStep = true;
            frame->unfoldBar()->scaleAuto->setChecked(true);
            frame->commands().UpdateAll();
            frame->commands().Execute(cmd::kUnfold);
            watch->inStep = false;
            watch->settled = 0;
            return;
        }
        if (unfold && (!d || !d->development)) {
            giveUp(QStringLiteral("the unfold made no development"));
            return;
        }
        if (shot.isEmpty()) {
            poll->stop();
            return;
        }
        frame->commands().UpdateAll();
        if (++watch->settled < kSettledPolls) return;
        poll->stop();
        // The picture is all this run is for: no save question.
        app.document()->SetModifiedFlag(false);
        const bool ok = frame->grab().save(shot, "PNG");
        std::fprintf(stderr, ok ? "screenshot: %s\n" : "screenshot failed: %s\n",
                     qPrintable(shot));
        frame->close();
        if (!ok) QCoreApplication::exit(1);
    };
    QObject::connect(poll, &QTimer::timeout, frame, step);
    poll->start();
}

void InstallDeveloperHooks(CModelviewerApp& app) {
    CMainFrame* frame = app.frame();
    const QString shot = qEnvironmentVariable("FOLDERON_SCREENSHOT");
    const bool unfold = qEnvironmentVariableIsSet("FOLDERON_UNFOLD");
    if (unfold || !shot.isEmpty()) WatchUnattendedRun(app, shot, unfold);
    if (qEnvironmentVariableIsSet("FOLDERON_QUIT_WHEN_SHOWN")) {
        // After the start-up file has been opened (from the event loop).
        auto* wait = new QTimer(frame);
        wait->setInterval(20);
        QObject::connect(wait, &QTimer::timeout, frame, [&app, wait] {
            if (app.StartupPending()) return;
            wait->stop();
            wait->deleteLater();
            CMainFrame* frame = app.frame();
            // The title, the status text and the open model's face count.
            long faces = 0;
            if (const PMdoc* d = CurrentDocument(); d && d->model) {
                for (const auto& obj : d->model->objects) faces += static_cast<long>(obj->faces.size());
            }
            std::printf("shown\t%s\t%s\t%ld\n", qPrintable(frame->windowTitle()),
                        qPrintable(frame->messagePane()->text()), faces);
            // FOLDERON_PRINT_SIZE: a second line with the size pane's text.
            if (qEnvironmentVariableIsSet("FOLDERON_PRINT_SIZE")) {
                std::printf("size\t%s\n", qPrintable(frame->sizePane()->text()));
            }
            std::fflush(stdout);
            // With a screenshot asked for too, that hook closes the window.
            if (!qEnvironmentVariableIsSet("FOLDERON_SCREENSHOT")) frame->close();
        });
        wait->start();
    }
}

// While the developer hooks run the program unattended, the orientation
// wizard that opening a model brings up is passed without a change (each
// step closed as by Escape), a file dialog (nobody is there to choose a file)
// is cancelled, and any other message box or dialog (the clean-up or join
// report of an open) is answered with its default button, its text going to
// standard error. FOLDERON_WIZARD_SHOT=out.png first saves the screen with
// the wizard's second step and its marker up.
void PassOrientationWizard(QObject* owner) {
    const bool unattended = qEnvironmentVariableIsSet("FOLDERON_SCREENSHOT") ||
                            qEnvironmentVariableIsSet("FOLDERON_QUIT_WHEN_SHOWN") ||
                            qEnvironmentVariableIsSet("FOLDERON_WIZARD_SHOT");
    if (!unattended) return;
    auto* timer = new QTimer(owner);
    timer->setInterval(300);
    QObject::connect(timer, &QTimer::timeout, owner, [] {
        static bool shot = false;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            if (QAbstractButton* b = box->defaultButton()) b->click();
            else box->close();
            return;
        }
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        // Accepting an open dialog without a selection leaves it up.
        if (qobject_cast<QFileDialog*>(dlg)) {
            std::fprintf(stderr, "file dialog cancelled: %s\n", qPrintable(dlg->windowTitle()));
            dlg->reject();
            return;
        }
        if (!dlg->objectName().startsWith(QLatin1String("CAxisChangeDialog"))) {
            std::fprintf(stderr, "dialog: %s\n", dlg->metaObject()->className());
            dlg->accept();
            return;
        }
        const QString out = qEnvironmentVariable("FOLDERON_WIZARD_SHOT");
        if (!out.isEmpty() && !shot && dlg->objectName() == QLatin1String("CAxisChangeDialog1")) {
            shot = true;
            QScreen* screen = QGuiApplication::primaryScreen();
            if (screen) screen->grabWindow(0).save(out, "PNG");
        }
        dlg->reject();
    });
    timer->start();
}

// FOLDERON_DIALOG_SHOTS=folder: writes one PNG per modal dialog and check-box
// message box into the folder, named after the dialog's class, and ends.
int WriteDialogShots(const QString& folder) {
    int written = 0;
    const auto gallery = MakeDialogGallery(nullptr);
    for (const auto& [name, dialog] : gallery) {
        dialog->adjustSize();
        dialog->show();
        QCoreApplication::processEvents();
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (dialog->grab().save(path, "PNG")) ++written;
        else std::fprintf(stderr, "screenshot failed: %s\n", qPrintable(path));
        dialog->hide();
        delete dialog;
    }
    std::fprintf(stderr, "dialog screenshots: %d\n", written);
    return written == static_cast<int>(gallery.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The two views share their textures and display lists, on a
    // compatibility-profile context.
    viewsgl::PrepareOpenGL();
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(shell::MakerName());
    QCoreApplication::setApplicationName(shell::AppTitle());
    shell::SetUpLocale();
    shell::InstallQtJapaneseTexts();
    shell::InstallFontSubstitutions();

    const QString dialogShots = qEnvironmentVariable("FOLDERON_DIALOG_SHOTS");
    if (!dialogShots.isEmpty()) return WriteDialogShots(dialogShots);

    shell::QtPlatform platform;
    CModelviewerApp app(qapp.arguments());
    PassOrientationWizard(&qapp);
    if (!app.InitInstance()) return 1;
    platform.SetMainWindow(app.frame());
    InstallDeveloperHooks(app);
    const int rc = qapp.exec();
    const int exitCode = app.ExitInstance();
    return rc != 0 ? rc : exitCode;
}
