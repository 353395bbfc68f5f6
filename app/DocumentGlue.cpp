/*
 * Opens and imports files by reading them into a separate PMdoc and touching the current document
 * only once that one is accepted. OpenFile picks a reader by extension, runs the preparation its
 * post-load code asks for, installs the result, then joins edges or runs the wizard and records
 * the first undo entry. ImportWorkFile reads the same way but merges into the current document. Up
 * to the install or merge, failures are thrown and turned into at most one message in the catch
 * blocks.
 */
#include "app/DocumentGlue.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <memory>

#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/LineRecords.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/ProgressWnd.h"
#include "core/edit/OrphanJoin.h"
#include "io/EditProtection.h"
#include "io/Loader3DS.h"
#include "io/Loader6KS.h"
#include "io/LoaderDAE.h"
#include "io/LoaderDXF.h"
#include "io/LoaderKML.h"
#include "io/LoaderLWO.h"
#include "io/LoaderMQO.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"
#include "io/WorkFile.h"
#include "platform/Strings.h"
#include "views/DisplayState.h"
#include "views/gl/DisplayColors.h"

namespace glue {
namespace {

using shell::Answer;
using shell::Buttons;
using shell::Icon;

using shell::WaitCursor;

// Adapts a two-argument loader to the reader signature at compile time. The version argument is
// ignored, so the caller's value stays 0.
template <int (*F)(const std::string&, PMdoc*)>
int Plain(const std::string& path, PMdoc* doc, int*) {
    return F(path, doc);
}

int ReadWorkFile(const std::string& path, PMdoc* doc, int* version) {
    return LoadWorkFile(path, doc, 0, version);
}

int ReadStl(const std::string& path, PMdoc* doc, int*) {
    return LoadSTL(path, doc);
}

// Works on the file name alone, so a dot in a folder name is not taken for an extension. "a.b.DXF"
// gives ".dxf"; a name without a dot gives an empty string.
QString LowerExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// The file name without folder and extension.
QString BareName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Null object slots are skipped, and one face in one object is enough.
bool HasFaces(const Model3D& model) {
    for (const auto& obj : model.objects) {
        if (obj && obj->faces.size() > 0) return true;
    }
    return false;
}

// Joins the orphan edges of a model just read. Where that is long work (many
// edges) it shows the file-reading progress window, whose Cancel stops the
// join; false when it was cancelled.
bool JoinOrphansOnOpen(Model3D* m) {
    size_t edges = 0;
    for (const auto& obj : m->objects) edges += obj->edges.size();
    // The total over all objects counts: 199,999 edges are joined without a window, 200,000 bring
    // up the progress window.
    if (edges < 200000) {
        JoinAdjacentOrphanEdges(m, false);
        return true;
    }
    CProgressWnd progress(platform::LoadStr(140), true, false);
    progress.GoModal("Progress", false);
    progress.SetText("%s", platform::LoadStr(142).c_str());
    JoinAdjacentOrphanEdges(m, false, &progress);
    // A cancel does not undo the pairs already joined; the caller decides whether to refuse the
    // model or keep it.
    return !progress.Cancelled();
}

// Places both guides at half the printable size. With a width of 210 and a side margin of 10,
// GuideLineX is (210 - 20) * 0.5 = 95, measured without the margin.
void SetGuideLines(const PMdoc& doc) {
    const CPaper& p = doc.settings.paper;
    displayState().GuideLineX = (p.GetWidth() - 2.0 * p.dPageMarginSide) * 0.5;
    displayState().GuideLineY = (p.GetHeight() - 2.0 * p.dPageMarginTop) * 0.5;
}

}  // namespace

ReaderTable ProgramReaders() {
    // In the order of the open dialog's filter.
    return {
        {".kvx", ReadWorkFile, true, kPostWorkFileBinary},
        {".dxf", Plain<LoadDXF>, false, kPostPlain},
        {".mqo", Plain<LoadMQO>, false, kPostMqo},
        {".obj", Plain<LoadOBJ>, false, kPostPlain},
        {".3ds", Plain<Load3DS>, false, kPostPlain},
        {".lwo", Plain<LoadLWO>, false, kPostPlain},
        {".stl", ReadStl, false, kPostPlain},
        {".kmz", Plain<LoadKMZ>, true, kPostGeo},
        {".kml", Plain<LoadKML>, true, kPostGeo},
        {".dae", Plain<LoadDAE>, true, kPostGeo},
        {".6ks", Plain<Load6KS>, false, kPostSixKs},
        {".6kt", Plain<Load6KS>, false, kPostSixKs},
    };
}

const ReaderEntry* FindReader(const ReaderTable& table, const QString& path) {
    const QString ext = LowerExtension(path);
    // Without this test, a path with no extension would match a table entry whose extension is
    // empty.
    if (ext.isEmpty()) return nullptr;
    for (const ReaderEntry& e : table) {
        if (ext == QString::fromStdString(e.extension)) return &e;
    }
    return nullptr;
}

QString OpenFilter() {
    return shell::Str(134);
}

DocumentGlue::DocumentGlue(CModelviewerDoc& doc) : doc_(doc) {
    // The third argument is the only difference from ReadWorkFile: 1 for an import, 0 for an open.
    importRead = [](const std::string& path, PMdoc* d, int* version) {
        return LoadWorkFile(path, d, 1, version);
    };
}

void DocumentGlue::Show(const QString& text) {
    // The empty text is what makes a Failure without a message end silently.
    if (!text.isEmpty()) shell::services().messages->Show(text, Buttons::Ok, Icon::None);
}

void DocumentGlue::OpenInViewer(const QString& path) {
    if (!launchViewer || !launchViewer(path)) {
        // The document stays and so does the program.
        Show(shell::Str(184));
        return;
    }
    const PMdoc* current = CurrentDocument();
    // The program closes only after the viewer has started and when no model is loaded here, so
    // open work is never closed this way.
    if ((!current || !current->model) && closeProgram) closeProgram();
}

// Must be called inside the caller's try block, because a refusal is thrown as a Failure. After
// false the caller must return at once: on the viewer path doc is already null.
bool DocumentGlue::KeepLockedFile(std::unique_ptr<PMdoc>& doc, const QString& path, bool import) {
    const LockReleaseRunner run = [this](CLockReleaseDialog& dlg) {
        // Without an installed unlock dialog the answer is Cancel, so a missing collaborator
        // cannot unlock a file.
        return runLockRelease ? runLockRelease(*dlg.document) : int(CLockReleaseDialog::kCancel);
    };
    const LockedFileAction action =
        import ? DecideImportLockedFile(*doc, run) : DecideOpenLockedFile(*doc, run);
    if (action == LockedFileAction::kRefuse) throw Failure{shell::Str(131)};
    if (action == LockedFileAction::kDiscard) return false;
    if (action == LockedFileAction::kOpenInViewer) {
        // The document just read is released before the viewer starts on the same file.
        doc.reset();
        OpenInViewer(path);
        return false;
    }
    return true;
}

bool DocumentGlue::OpenFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        Show(shell::Str(176));
        return false;
    }

    std::unique_ptr<PMdoc> doc;
    int post = kPostPlain;
    bool workFile = false;
    // The work-file readers set the "use materials" flag; a file that is not
    // opened must not change it for the open document.
    struct KeepFlag {
        // The destructor restores the flag on each way out, early returns and exceptions included,
        // until opened is set just before the install.
        int before = NoMaterialFlag;
        bool opened = false;
        ~KeepFlag() {
            if (!opened) NoMaterialFlag = before;
        }
    } keepFlag;
    try {
        doc = std::make_unique<PMdoc>();
        // The program's options go in before the reader runs, so whatever a reader writes into the
        // settings afterwards replaces them.
        settings::ApplyOptionsToDocument(*doc);
        Model3D& model = doc->NewModel();
        doc->path = path.toStdString();
        const DisplayColor c0 = GetDisplayColor(kColorDefaultFace);
        model.defaultMaterial.SetColor(c0.r / 255.0f, c0.g / 255.0f, c0.b / 255.0f);

        const ReaderEntry* reader = FindReader(readers, path);
        if (!reader || !reader->read) throw Failure{shell::Str(174)};
        post = reader->postLoad;
        int version = 0;
        int status;
        {
            // The inner block ends the wait cursor as soon as the reader returns, before a failure
            // message or the unlock dialog can appear.
            WaitCursor wait(reader->waitCursor);
            status = reader->read(path.toStdString(), doc.get(), &version);
        }
        // Status 3 ends the open without a message; any other nonzero status reports string 131.
        if (status == 3) throw Failure{};
        if (status != 0) throw Failure{shell::Str(131)};
        if (post == kPostWorkFileBinary || post == kPostWorkFileText) {
            // The table's code for a work file is provisional. Version 3 takes the binary branch
            // below and any other version the text branch.
            post = version == 3 ? kPostWorkFileBinary : kPostWorkFileText;
        }
        if (!doc->model) throw Failure{shell::Str(131)};
        Model3D* m = doc->model.get();
        // A file that gave no face at all fails here, with one message, before
        // the clean-up would report removing what little it gave.
        if (!HasFaces(*m)) throw Failure{shell::Str(131)};
        // A model the clean-up leaves without a face is refused in every
        // format, as one that gave none: an empty window is no open.
        auto cleanUp = [&] {
            // The clean-up can remove faces, so the check made before it is repeated here on what
            // remains.
            doc->CleanUpModel(true);
            if (!HasFaces(*m)) throw Failure{shell::Str(131)};
        };

        switch (post) {
            case kPostPlain:
                cleanUp();
                doc->PrepareModel();
                break;
            case kPostMqo:
                cleanUp();
                doc->PrepareModel();
                FindMirrorPartnerEdges(m);
                break;
            case kPostGeo: {
                cleanUp();
                doc->PrepareModel();
                WaitCursor wait(true);
                // Here a cancelled join refuses the whole file silently, unlike the optional join
                // after the install, where a cancel keeps the model.
                if (!JoinOrphansOnOpen(m)) throw Failure{};
                FindMirrorPartnerEdges(m);
                break;
            }
            case kPostSixKs:
                cleanUp();
                // The line records are applied between the clean-up and PrepareModel, so the
                // preparation works on a model that already carries them.
                ApplyLineRecords(m);
                doc->PrepareModel();
                FindMirrorPartnerEdges(m);
                break;
            case kPostWorkFileText: {
                // A locked file of this layout is not opened here whatever the answer: Yes only
                // starts the viewer, and both answers return false with the current document
                // unchanged.
                if (doc->v2LockFlag) {
                    doc.reset();
                    if (shell::services().messages->Show(shell::Str(163), Buttons::YesNo,
                                                         Icon::Question) == Answer::Yes) {
                        OpenInViewer(path);
                    }
                    return false;
                }
                const WaitCursor wait;
                doc->PrepareModel();
                if (doc->development) doc->development->UpdateExtent(true);
                FindMirrorPartnerEdges(m);
                if (doc->development) UpdateModelDisplayPositions(*m);
                workFile = true;
                break;
            }
            case kPostWorkFileBinary: {
                // Comes before any preparation, since the call may have dropped the document;
                // using doc or m after a false result would touch freed memory.
                if (!KeepLockedFile(doc, path, false)) return false;
                const WaitCursor wait;
                doc->PrepareModel();
                FindMirrorPartnerEdges(m);
                if (doc->development) UpdateModelDisplayPositions(*m);
                workFile = true;
                break;
            }
            default:
                throw Failure{shell::Str(131)};
        }
        // Only work files bring a development with texts of their own, and the fonts are replaced
        // before the views see the document.
        if (workFile && doc->development) ReplaceMissingTextFonts(*doc->development);
    } catch (const Failure& f) {
        // The new document goes; the current one was never touched.
        doc.reset();
        Show(f.message);
        return false;
    } catch (...) {
        doc.reset();
        Show(shell::Str(131));
        return false;
    }

    // Install.
    keepFlag.opened = true;
    // From here on the open no longer fails: later steps change the installed document and the
    // result is true. The moved-from doc is null, so the code below goes through d.
    SetCurrentDocument(std::move(doc));
    PMdoc& d = *CurrentDocument();
    {
        // The lists and the views are built anew for the new model: long work
        // for a large one.
        const WaitCursor wait;
        doc_.SetWorkFile(workFile);
        if (d.development) ClassifyPartEdgeLines(*d.development);

        const QString bare = BareName(path);
        // BareName removes only the last extension, so "work.tmp.kvx" gives "work.tmp" and is
        // taken as a temporary file. It gets the title from string 208 and enters neither the
        // recent list nor the remembered folder.
        if (bare.endsWith(QStringLiteral(".tmp"), Qt::CaseInsensitive)) {
            doc_.SetTitle(shell::Str(208));
        } else {
            doc_.SetTitle(bare);
            options().sLastDataOpenedDir = info.absolutePath().toStdString();
            if (addToRecent) addToRecent(path);
        }
        doc_.SetModifiedFlag(false);
        // The face-colour switch and the work file's "use materials" flag are
        // one setting: a work file brings its own, a model keeps the switch.
        if (workFile) {
            // The two branches copy in opposite directions: a work file's flag sets the switch,
            // while for a model the switch sets the flag. Afterwards both agree.
            displayState().FaceColorMode = NoMaterialFlag ? 1 : 0;
        } else {
            NoMaterialFlag = displayState().FaceColorMode == 0 ? 0 : 1;
        }

        shell::toolState().modelMode = ModelEditMode::View;
        shell::toolState().devTool = DevTool::Select;
        // The window work runs before the display positions are updated and the views are told, so
        // the views refresh against rebuilt lists.
        if (afterInstall) afterInstall();
        if (d.development) UpdateModelDisplayPositions(*d.model);
        SetGuideLines(d);
        doc_.UpdateAllViews(kHintFileLoaded);
    }

    bool again = false;
    bool partnersFound = false;
    if (post == kPostPlain && orientationWizard) again = orientationWizard();
    // Geo formats are left out because their orphan edges were already joined during preparation,
    // and work files keep their joins as saved.
    if (post != kPostGeo && options().bAutoMergeOrphanEdgesWhenOpenModel && !workFile) {
        // A cancel here keeps the model as read, with the pairs joined so far.
        // The join ends (cancelled or not) by finding the mirror partners.
        JoinOrphansOnOpen(d.model.get());
        again = true;
        partnersFound = true;
    }
    if (again) {
        // Needed only when the wizard alone changed the model, because the join has already found
        // the partners.
        if (!partnersFound) FindMirrorPartnerEdges(d.model.get());
        doc_.UpdateAllViews(kHintFileLoaded);
    }

    // The first undo entry is taken last, after the wizard and the join, so undoing later edits
    // leads back to the model as shown after opening.
    if (d.development) d.PushUndoDevelopment(0);
    else d.PushUndoModel();
    return true;
}

void DocumentGlue::OnFileOpen() {
    // The save question, here with the exclamation icon. A cancelled or
    // failed save opens nothing over the unsaved work.
    if (doc_.IsModified()) {
        const Answer a = shell::services().messages->Show(
            shell::Format(192, {doc_.GetTitle()}), Buttons::YesNoCancel, Icon::Warning);
        if (a == Answer::Cancel) return;
        // Yes continues only if something was saved. No falls through to the open dialog, and the
        // modified flag stays set unless a file is then opened.
        if (a == Answer::Yes && !doc_.Save()) return;
    }
    QString folder = QString::fromStdString(options().sLastDataOpenedDir);
    // A remembered folder that no longer exists is cleared, so the dialog is not given a missing
    // path.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder.clear();
    const QString chosen =
        shell::services().files->GetOpenFileName(QString(), folder, OpenFilter());
    if (!chosen.isEmpty()) OpenFile(chosen);
}

// Needs a current document with a model, otherwise it returns false without a message. Up to the
// merge only the imported document is filled, so a refusal there leaves the current parts and undo
// lists alone.
bool DocumentGlue::ImportWorkFile(const QString& path) {
    PMdoc* current = CurrentDocument();
    if (!current || !current->model) return false;
    std::unique_ptr<PMdoc> imported;
    try {
        imported = std::make_unique<PMdoc>();
        imported->NewModel();
        imported->path = path.toStdString();
        if (LowerExtension(path) != QStringLiteral(".kvx")) throw Failure{shell::Str(174)};
        int version = 0;
        // With no import reader installed the status is 1, which ends in the ordinary read failure
        // message.
        const int status =
            importRead ? importRead(path.toStdString(), imported.get(), &version) : 1;
        if (status == 3) throw Failure{};
        if (status != 0 || !imported->model) throw Failure{shell::Str(131)};
        if (version == 3) {
            // Version 3 goes through the unlock decision; an older file with its lock flag set is
            // refused outright, with no offer of the viewer.
            if (!KeepLockedFile(imported, path, true)) return false;
        } else if (imported->v2LockFlag) {
            throw Failure{shell::Str(131)};
        }
        // The negations compare presence, not pointers: both documents must have a development or
        // both must lack one. A model-only file cannot be merged into a document with a
        // development, nor the reverse.
        if (!current->development != !imported->development) throw Failure{shell::Str(186)};
        // Differing mirror states only bring a warning: Yes goes on with the merge, and any other
        // answer drops the imported document.
        if (current->development && imported->development &&
            !current->development->mirrored != !imported->development->mirrored) {
            const QString text =
                current->development->mirrored
                    ? QStringLiteral("警告: この展開図は反転されていますが、追加読み込みする展開図は反転されていません。\n 以降の編集作業に問題を生じる可能性があります。\n 処理を続けますか？")
                    : QStringLiteral("警告: 追加読み込みする展開図が反転設定されています。\n 以降の編集作業に問題を生じる可能性があります。\n 処理を続けますか？");
            if (shell::services().messages->Show(text, Buttons::YesNo, Icon::Warning) !=
                Answer::Yes) {
                return false;
            }
        }
        if (imported->development) ReplaceMissingTextFonts(*imported->development);
    } catch (const Failure& f) {
        imported.reset();
        Show(f.message);
        return false;
    } catch (...) {
        imported.reset();
        Show(shell::Str(131));
        return false;
    }

    // The point of no return: the current document changes from here on, so all checks and
    // questions come before it.
    MergeImportedDocument(*current, *imported);
    imported.reset();
    if (current->development) UpdateModelDisplayPositions(*current->model);
    // Bounds and corner shades are computed again because the merged model contains new geometry.
    current->model->ComputeBounds();
    current->model->ComputeCornerShades();
    if (afterInstall) afterInstall();
    if (current->development) ClassifyPartEdgeLines(*current->development);
    doc_.UpdateAllViews(kHintFileLoaded);
    doc_.SetModifiedFlag(true);
    // Both histories are emptied and restarted from the merged state, so an import cannot be
    // undone and no older entry can bring back a state without the imported parts.
    current->ClearUndoDevelopment();
    current->ClearUndoModel();
    current->PushUndoDevelopment(0);
    return true;
}

}  // namespace glue
