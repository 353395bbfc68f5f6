#include "app/ModelReload.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "app/AppStrings.h"
#include "app/CommandTable.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "app/settings/Settings.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/FileUtil.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/LineRecords.h"
#include "core/edit/EdgeOps.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/edit/OrphanJoin.h"
#include "core/base/UiHooks.h"
#include "core/unfold/Unfolder.h"
#include "views/gl/DisplayColors.h"

namespace glue {
namespace {

using shell::Answer;
using shell::Buttons;
using shell::Icon;

void Show(const QString& text) {
    if (!text.isEmpty()) shell::services().messages->Show(text, Buttons::Ok, Icon::None);
}

// String 191 with "all files" added before its end.
QString AllFilesFilter() {
    QString f = shell::Str(191);
    while (f.endsWith('|')) f.chop(1);
    return f + QString::fromUtf8("|すべてのファイル|*||");
}

// Thrown when the file changed while it was read.
struct ChangedWhileRead {};

}  // namespace

FileStamp StampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    return {true, info.size(), GetFileModifyTime(path.toStdString())};
}

bool SettleWatch::Tick(const FileStamp& now, int64_t readTime) {
    if (!now.exists || now.time == readTime) {
        seen_ = 0;
        return false;
    }
    if (seen_ > 0 && now == last_) {
        ++seen_;
    } else {
        last_ = now;
        seen_ = 1;
    }
    // Seen at three ticks in a row: unchanged over two intervals.
    if (seen_ < 3) return false;
    seen_ = 0;
    return true;
}

bool ReloadModel(CModelviewerDoc& doc, const ReloadHooks& hooks, const QString& path,
                 bool askAutoReload) {
    if (!QFileInfo(path).isFile()) {
        Show(shell::Str(176));
        return false;
    }
    PMdoc* old = CurrentDocument();
    if (!old || !old->model) return false;

    // The time is taken before the read, so a change during it is seen by
    // the comparison after it and by the next tick of the watch.
    const FileStamp before = StampOf(path);
    auto fresh = std::make_unique<PMdoc>();
    try {
        Model3D& model = fresh->NewModel();
        fresh->sourceModelPath = path.toStdString();
        const DisplayColor c0 = GetDisplayColor(kColorDefaultFace);
        model.defaultMaterial.SetColor(c0.r / 255.0f, c0.g / 255.0f, c0.b / 255.0f);

        const ReaderEntry* reader = FindReader(hooks.readers, path);
        // A work file is not a model to reload.
        if (!reader || !reader->read || reader->postLoad == kPostWorkFileBinary ||
            reader->postLoad == kPostWorkFileText)
            throw QString(shell::Str(174));
        int version = 0;
        int status;
        {
            const shell::WaitCursor wait(reader->waitCursor);
            status = reader->read(path.toStdString(), fresh.get(), &version);
        }
        if (status == 3) throw QString();
        if (status != 0 || !fresh->model) throw QString(shell::Str(131));
        Model3D* m = fresh->model.get();
        fresh->CleanUpModel(false);
        if (reader->postLoad == kPostSixKs) ApplyLineRecords(m);
        fresh->PrepareModel();
        if (m->objects.empty()) throw QString(shell::Str(131));
        if (reader->postLoad == kPostGeo) JoinAdjacentOrphanEdges(m, false);
        // The orphan join of an open reaches the new model here, before the
        // re-unfold matches its faces.
        else if (options().bAutoMergeOrphanEdgesWhenOpenModel && !doc.IsWorkFile())
            JoinAdjacentOrphanEdges(m, false);

        // The fresh model is rebuilt as the current one stands: turned and
        // mirrored (faces reversed where mirrored), then flipped as the user
        // flipped it; shades and partners from the result.
        const Model3D& om = *old->model;
        TransformVertices(*m, om.orientation, om.orientationOffset);
        std::copy(std::begin(om.orientation), std::end(om.orientation), std::begin(m->orientation));
        std::copy(std::begin(om.orientationOffset), std::end(om.orientationOffset),
                  std::begin(m->orientationOffset));
        if (om.facesFlipped) m->FlipFaces(false);
        if (om.uFlipped) m->FlipTexture('u');
        if (om.vFlipped) m->FlipTexture('v');
        m->ComputeCornerShades();
        if (reader->postLoad != kPostPlain || options().bAutoMergeOrphanEdgesWhenOpenModel)
            FindMirrorPartnerEdges(m);
        fresh->settings = old->settings;
        fresh->path = old->path;

        bool ok;
        {
            const shell::WaitCursor wait;
            CUnfolder unfolder;
            ok = unfolder.UnfoldAfterReload(fresh.get(), old);
        }
        if (!ok) throw QString(shell::Str(276));
        if (!(StampOf(path) == before)) throw ChangedWhileRead{};
    } catch (const ChangedWhileRead&) {
        fresh.reset();
        if (askAutoReload) {
            Show(shell::Str(131));
        } else if (hooks.startWatch) {
            hooks.startWatch();
        }
        return false;
    } catch (const QString& message) {
        fresh.reset();
        Show(message);
        return false;
    } catch (...) {
        fresh.reset();
        Show(shell::Str(131));
        return false;
    }

    fresh->modelFileTime = before.time;
    SetCurrentDocument(std::move(fresh));
    PMdoc& d = *CurrentDocument();
    if (d.development) {
        ClassifyPartEdgeLines(*d.development);
        UpdateModelDisplayPositions(*d.model);
    }
    doc.SetModifiedFlag(true);
    if (hooks.afterInstall) hooks.afterInstall();
    doc.UpdateAllViews(kHintFileLoaded);
    if (d.development) d.PushUndoDevelopment(0);
    else d.PushUndoModel();

    if (!askAutoReload ||
        shell::services().messages->Show(shell::Str(267), Buttons::YesNo, Icon::Information) ==
            Answer::Yes) {
        if (hooks.startWatch) hooks.startWatch();
    }
    return true;
}

bool LaunchViewer(const QString& path) {
    auto start = [&] {
        const QString program = QString::fromStdString(options().sViewerPath);
        return !program.isEmpty() && QFileInfo(program).isExecutable() &&
               shell::services().desktop->StartDetached(program, {path});
    };
    if (start()) return true;
    Show(shell::Str(184));
    // Linux programs carry no ".exe": all files are offered as well.
    const QString chosen = shell::services().files->GetOpenFileName(
        shell::Str(190), QCoreApplication::applicationDirPath(),
        AllFilesFilter());
    if (chosen.isEmpty()) return false;
    options().sViewerPath = chosen.toStdString();
    if (start()) return true;
    Show(shell::Str(184));
    return false;
}

void InstallReloadCommand(CommandTable& table, CModelviewerDoc& doc, CMainFrame& frame) {
    auto hooks = std::make_shared<ReloadHooks>();
    CMainFrame* f = &frame;
    CModelviewerDoc* d = &doc;
    hooks->afterInstall = [f] {
        PMdoc* cur = CurrentDocument();
        if (cur && cur->model) uiHooks().RebuildObjectList(*cur->model);
        if (cur && cur->development) uiHooks().RebuildPartsList(*cur->development);
        f->OnSetMessageString(cmd::kIdlePrompt);
    };
    // The automatic reload: the frame's timer calls back with the watched path.
    // The callback holds the hooks weakly: the hooks hold the callback (through
    // startWatch), and the command's handler is what keeps both alive.
    std::shared_ptr<std::function<void()>> watch = std::make_shared<std::function<void()>>();
    hooks->startWatch = [f, watch] { f->StartModelWatch(*watch); };
    *watch = [d, weak = std::weak_ptr<ReloadHooks>(hooks)] {
        const std::shared_ptr<ReloadHooks> h = weak.lock();
        const PMdoc* cur = CurrentDocument();
        if (h && cur) ReloadModel(*d, *h, QString::fromStdString(cur->sourceModelPath), false);
    };
    table.SetHandler(cmd::kReloadModel, [d, hooks] {
        QString folder = QString::fromStdString(options().sLastDataOpenedDir);
        if (!QDir(folder).exists()) folder.clear();
        const QString path =
            shell::services().files->GetOpenFileName(QString(), folder, shell::Str(266));
        if (!path.isEmpty()) ReloadModel(*d, *hooks, path, true);
    });
}

}  // namespace glue
