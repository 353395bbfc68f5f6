// The program's entry: the Qt application, the locale, the fonts, the
// platform services, then the application object's start-up.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QDialog>
#include <QScreen>
#include <cstdio>

#include "app/App.h"
#include "app/AppStrings.h"
#include "app/MainFrame.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "app/dialogs/ModalDialogs.h"
#include "core/DevFigure.h"
#include "core/Globals.h"
#include "core/Document.h"
#include "core/Model.h"
#include "core/Unfolder.h"
#include "views/gl/GlSetup.h"
#include <QLabel>

namespace {

// Developer hooks for the screenshot script and the start-up timing:
// FOLDERON_SCREENSHOT=out.png writes the main window once the splash is gone
// and the program is idle, then closes it; FOLDERON_QUIT_WHEN_SHOWN prints
// "shown" and the window title once the window is up, then closes it.

// FOLDERON_UNFOLD_FIRST=1 (the screenshot script's --unfold) unfolds the
// model with the core's unfold before the picture is taken, so that the
// development view has parts to show.
void UnfoldForScreenshot(CModelviewerApp& app) {
    PMdoc* doc = CurrentDocument();
    if (!doc || !doc->model) return;
    Model3D& m = *doc->model;
    for (auto& obj : m.objects) obj->visible = obj->shown = 1;
    m.ComputeBounds();
    m.ResetFlapAngles();
    m.UpdateEdgeGeometry();
    CUnfolder unfolder;
    std::unique_ptr<DevFigure> fig = unfolder.Unfold(doc->model.get());
    if (!fig) return;
    doc->SetDevelopment(std::move(fig));
    doc->settings.bDrawNumber = 1;
    app.document()->UpdateAllViews(kHintUnfolded);
}

void InstallDeveloperHooks(CModelviewerApp& app) {
    CMainFrame* frame = app.frame();
    const QString shot = qEnvironmentVariable("FOLDERON_SCREENSHOT");
    if (!shot.isEmpty()) {
        // With the unfold, the picture waits a little longer: the views redraw
        // after its hints.
        const bool unfold = qEnvironmentVariableIsSet("FOLDERON_UNFOLD_FIRST");
        if (unfold) QTimer::singleShot(900, frame, [&app] { UnfoldForScreenshot(app); });
        QTimer::singleShot(unfold ? 1800 : 1200, frame, [frame, shot] {
            frame->commands().UpdateAll();
            QTimer::singleShot(0, frame, [frame, shot] {
                const bool ok = frame->grab().save(shot, "PNG");
                std::fprintf(stderr, ok ? "screenshot: %s\n" : "screenshot failed: %s\n",
                             qPrintable(shot));
                frame->close();
            });
        });
    }
    if (qEnvironmentVariableIsSet("FOLDERON_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, frame, [frame] {
            // The title, the status text and the open model's face count.
            long faces = 0;
            if (const PMdoc* d = CurrentDocument(); d && d->model) {
                for (const auto& obj : d->model->objects) faces += static_cast<long>(obj->faces.size());
            }
            std::printf("shown\t%s\t%s\t%ld\n", qPrintable(frame->windowTitle()),
                        qPrintable(frame->messagePane()->text()), faces);
            std::fflush(stdout);
            frame->close();
        });
    }
}

// While the developer hooks run the program unattended, the orientation
// wizard that opening a model brings up is passed without a change (each
// step closed as by Escape), and a message box (the clean-up or join report
// of an open) is answered with its default button, its text going to
// standard error. FOLDERON_WIZARD_SHOT=out.png first saves the
// screen with the wizard's second step and its marker up.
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
        if (!dlg || !dlg->objectName().startsWith(QLatin1String("CAxisChangeDialog"))) return;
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
