/*
 * Builds the document glue and ties it to the running program in both directions. The glue gets
 * callbacks for what it needs from the application, the frame and the dialogs, while the
 * document's open handler and the frame's commands are pointed back at the glue. The callbacks
 * hold plain pointers, so these objects have to exist before the call and stay alive as long as a
 * command can run.
 */
#include "app/GlueWiring.h"

#include <QDialog>

#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/OrientWizard.h"
#include "app/ModelReload.h"
#include "app/ShellServices.h"
#include "app/dialogs/ModalDialogs.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/UiHooks.h"
#include "app/settings/ShellOptions.h"
#include "io/LoaderSTL.h"
#include "views/DisplayState.h"

namespace glue {

std::unique_ptr<DocumentGlue> MakeProgramGlue(CModelviewerApp& app) {
    auto g = std::make_unique<DocumentGlue>(*app.document());
    // The caller becomes the owner through the returned pointer; this plain copy is what the
    // handlers keep, so the glue must not be destroyed while they can still be called.
    DocumentGlue* glue = g.get();
    CMainFrame* frame = app.frame();
    CModelviewerDoc* doc = app.document();

    glue->addToRecent = [&app](const QString& path) { app.AddToRecentFileList(path); };
    glue->orientationWizard = [doc] { return shell::ChangeModelCoordinates(*doc); };
    glue->closeProgram = [frame] { frame->close(); };
    glue->launchViewer = [](const QString& path) { return LaunchViewer(path); };
    glue->runLockRelease = [](PMdoc& d) {
        CLockReleaseWindow dlg(d);
        return dlg.DoModal();
    };
    glue->afterInstall = [frame] {
        // No 2D tool window stays over a document it does not belong to.
        for (QDialog* w : {frame->partsListDialog(), frame->edgeColourPalette(), frame->flapTool()}) {
            if (w) w->hide();
        }
        frame->StopModelWatch();
        // Looked up when the callback runs, not when it is set, so the lists are filled from the
        // document just installed. The model and the development are tested apart because either
        // may be absent.
        PMdoc* d = CurrentDocument();
        if (d && d->model) uiHooks().RebuildObjectList(*d->model);
        if (d && d->development) uiHooks().RebuildPartsList(*d->development);
        frame->OnSetMessageString(cmd::kIdlePrompt);
    };

    // The format goes in as the dialog's first choice and comes back changed only after OK; on
    // false the caller's value is untouched.
    SetStlFormatChooser([](int& format) {
        CSTLFormatSelectDialog dlg;
        dlg.format = format;
        if (dlg.DoModal() != QDialog::Accepted) return false;
        format = dlg.format;
        return true;
    });

    doc->SetOpenFileHandler([glue](const QString& path) { return glue->OpenFile(path); });
    CommandTable& commands = frame->commands();
    commands.SetHandler(cmd::kFileOpen, [glue] { glue->OnFileOpen(); });
    commands.SetHandler(cmd::kImportWorkFile, [glue] {
        const QString path = shell::services().files->GetOpenFileName(
            QString(), QString(),
            QStringLiteral("フォルデロンデザイナー ファイル (*.kvx)|*.kvx||"));
        // An empty path means the user cancelled, and nothing is imported.
        if (!path.isEmpty()) glue->ImportWorkFile(path);
    });
    // Switches the display only: the views redraw, but the document is not marked as modified.
    commands.SetHandler(cmd::kShowFaces, [doc] {
        displayState().ShowModelFaces = !displayState().ShowModelFaces;
        doc->UpdateAllViews(kHintRedraw);
    });
    commands.SetHandler(cmd::kShowEdges, [doc] {
        displayState().ShowModelEdges = !displayState().ShowModelEdges;
        doc->UpdateAllViews(kHintRedraw);
    });
    return g;
}

}  // namespace glue
