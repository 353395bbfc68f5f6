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
#include "app/settings/Settings.h"
#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Globals.h"
#include "core/Unfolder.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"
#include "platform/Messages.h"
#include "platform/Services.h"

namespace {

// Developer hooks for the screenshot script and the start-up timing:
// FOLDERON_SCREENSHOT=out.png writes the main window once the splash is gone
// and the program is idle, then closes it; FOLDERON_QUIT_WHEN_SHOWN prints
// "shown" and the window title once the window is up, then closes it.
// FOLDERON_UNFOLD_FIRST=1 (the screenshot script's --unfold) loads the model
// named on the command line when the document has none yet, and unfolds it
// with the core's unfold, so that the development view has parts to show.
// Messages of the load go to standard error: no box may wait for a click.
class QuietMessages final : public platform::Messages {
  public:
    void Show(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&) override { return false; }
    bool ShowWithCheckBox(const std::string&, const std::string&) override { return false; }
};

void UnfoldForScreenshot(CModelviewerApp& app) {
    static QuietMessages quiet;
    platform::Messages& previous = platform::messages();
    platform::SetMessages(&quiet);
    struct Restore {
        platform::Messages& m;
        ~Restore() { platform::SetMessages(&m); }
    } restore{previous};
    PMdoc* doc = CurrentDocument();
    if (doc && (!doc->model || doc->model->objects.empty())) {
        const QString path = CModelviewerApp::PathFromCommandLine(QCoreApplication::arguments());
        auto fresh = std::make_unique<PMdoc>();
        settings::ApplyOptionsToDocument(*fresh);
        fresh->NewModel();
        fresh->path = path.toStdString();
        const bool stl = path.endsWith(QStringLiteral(".stl"), Qt::CaseInsensitive);
        if ((stl ? LoadSTL(fresh->path, fresh.get()) : LoadOBJ(fresh->path, fresh.get())) != 0)
            return;
        fresh->CleanUpModel(false);
        fresh->PrepareModel();
        SetCurrentDocument(std::move(fresh));
        doc = CurrentDocument();
        app.document()->UpdateAllViews(kHintFileLoaded);
    }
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
        QTimer::singleShot(1200, frame, [&app, frame, shot] {
            if (qEnvironmentVariableIsSet("FOLDERON_UNFOLD_FIRST")) UnfoldForScreenshot(app);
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
    // The two views share their textures and display lists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
