// The program's entry: the Qt application, the locale, the fonts, the
// platform services, then the application object's start-up.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/App.h"
#include "app/AppStrings.h"
#include "app/MainFrame.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Globals.h"
#include "core/Unfolder.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "views/gl/GlSetup.h"

namespace {

// Developer hooks for the screenshot script and the start-up timing:
// FOLDERON_SCREENSHOT=out.png writes the main window once the splash is gone
// and the program is idle, then closes it; FOLDERON_QUIT_WHEN_SHOWN prints
// "shown" and the window title once the window is up, then closes it.
// Until the document glue opens model files, FOLDERON_SCREENSHOT_MODEL names
// an OBJ or STL file that is read with the core readers and installed as the
// current document (only when nothing was opened otherwise).
void InstallScreenshotModel(CModelviewerApp& app) {
    const QString path = qEnvironmentVariable("FOLDERON_SCREENSHOT_MODEL");
    if (path.isEmpty()) return;
    PMdoc* current = CurrentDocument();
    if (current && current->model && current->model->GetFaceCount(false) > 0) return;
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    const std::string file = path.toStdString();
    const int rc = path.endsWith(QLatin1String(".stl"), Qt::CaseInsensitive)
                       ? LoadSTL(file, doc.get())
                       : LoadOBJ(file, doc.get());
    if (rc != 0 || !doc->model) {
        std::fprintf(stderr, "screenshot model not read: %s\n", qPrintable(path));
        return;
    }
    // The clean-up's notices go to standard error here, not to a message box.
    platform::Messages* shown = &platform::messages();
    platform::SetMessages(nullptr);
    doc->CleanUpModel(false);
    doc->PrepareModel();
    platform::SetMessages(shown);
    doc->path = file;
    SetCurrentDocument(std::move(doc));
    app.document()->UpdateAllViews(kHintFileLoaded);
}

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
    InstallScreenshotModel(app);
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
            std::printf("shown\t%s\n", qPrintable(frame->windowTitle()));
            std::fflush(stdout);
            frame->close();
        });
    }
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

    shell::QtPlatform platform;
    CModelviewerApp app(qapp.arguments());
    if (!app.InitInstance()) return 1;
    platform.SetMainWindow(app.frame());
    InstallDeveloperHooks(app);
    const int rc = qapp.exec();
    const int exitCode = app.ExitInstance();
    return rc != 0 ? rc : exitCode;
}
