#include "app/SaveCommands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "app/dialogs/LockPassWindow.h"
#include "app/dialogs/ModalDialogs.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "io/EditProtection.h"
#include "io/WorkFile.h"
#include "platform/AtomicFile.h"

namespace shell {
namespace {

const char kWriteFailed[] = "Error: File write failed";

QString WorkFileFilter() {
    return Str(135);
}

bool HasModel() {
    const PMdoc* d = CurrentDocument();
    return d && d->model;
}

}  // namespace

QString BackupNameFor(const QString& path) {
    const QFileInfo fi(path);
    const QString base = fi.dir().filePath(fi.completeBaseName());
    auto name = [&base](int n) {
        return base + QStringLiteral("_%1.kvx").arg(n, 4, 10, QLatin1Char('0'));
    };
    for (int n = 0; n < 10000; ++n) {
        if (!QFileInfo::exists(name(n))) return name(n);
    }
    return name(9999);
}

QString DefaultSaveName(const QString& docPath) {
    const QString name = QFileInfo(docPath).completeBaseName();
    if (name.endsWith(QStringLiteral(".tmp"), Qt::CaseInsensitive)) {
        return Str(208) + QStringLiteral(".kvx");
    }
    return name + QStringLiteral(".kvx");
}

SaveCommands::SaveCommands(CModelviewerDoc& doc) : doc_(doc) {
    write = [](const std::string& path, PMdoc* d, int mode) { return SaveWorkFile(path, d, mode); };
    copyFile = [](const QString& from, const QString& to) {
        // Copy beside the target, then rename over it: a failed copy never
        // leaves a half backup under the numbered name.
        const QString part = to + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(from, part)) return false;
        QFile::remove(to);
        if (!QFile::rename(part, to)) {
            QFile::remove(part);
            return false;
        }
        return true;
    };
    runLockPass = [](CLockPassInputDialog& model) {
        CLockPassInputWindow dlg(model);
        return dlg.DoModal() == QDialog::Accepted;
    };
}

bool SaveCommands::SaveWorkFileWithBackup(const QString& path, bool exportCopy) {
    PMdoc* d = CurrentDocument();
    if (!d) return false;
    WaitCursor wait;
    // A file the user made read-only is refused before any backup is made.
    if (platform::IsWriteProtected(path.toStdString())) {
        services().messages->Show(QString::fromLatin1(kWriteFailed), Buttons::Ok, Icon::None);
        return false;
    }
    if (options().bBackUpOldFile && !exportCopy && QFileInfo::exists(path)) {
        // A backup that cannot be made stops the save: the user asked for the
        // old version to be kept, so it is not replaced without one.
        if (!copyFile(path, BackupNameFor(path))) {
            services().messages->Show(QString::fromLatin1(kWriteFailed), Buttons::Ok, Icon::None);
            return false;
        }
    }
    if (write(path.toStdString(), d, 5) != 0) {
        services().messages->Show(QString::fromLatin1(kWriteFailed), Buttons::Ok, Icon::None);
        return false;
    }
    if (!exportCopy) {
        doc_.SetModifiedFlag(false);
        doc_.SetTitle(QFileInfo(path).completeBaseName());
        d->path = path.toStdString();
        doc_.SetWorkFile(true);
        if (addToRecent) addToRecent(path);
    }
    return true;
}

QString SaveCommands::AskSavePath() {
    const PMdoc* d = CurrentDocument();
    const QString docPath = d ? QString::fromStdString(d->path) : QString();
    return services().files->GetSaveFileName(QString(), DefaultSaveName(docPath), WorkFileFilter(),
                                             QStringLiteral("kvx"));
}

namespace {

// The document's edit-lock fields, set aside while a file is written with
// other ones and put back unless the document became that file. A cancelled
// dialog or an unlocked copy must not leave the document unlocked: the next
// plain save would write its file unprotected.
class KeepLockFields {
  public:
    explicit KeepLockFields(PMdoc& d)
        : d_(d), level_(d.lockLevel), passSet_(d.passSet), showAuthor_(d.showAuthor), pass_(d.pass) {}
    ~KeepLockFields() {
        if (!restore_) return;
        d_.lockLevel = level_;
        d_.passSet = passSet_;
        d_.showAuthor = showAuthor_;
        d_.pass = pass_;
    }
    KeepLockFields(const KeepLockFields&) = delete;
    KeepLockFields& operator=(const KeepLockFields&) = delete;
    void Unlock() {
        d_.lockLevel = 0;
        d_.pass.clear();
    }
    // The document now is the file just written: keep its fields.
    void Keep() { restore_ = false; }

  private:
    PMdoc& d_;
    int level_;
    uint8_t passSet_, showAuthor_;
    std::string pass_;
    bool restore_ = true;
};

}  // namespace

bool SaveCommands::SaveWorkFileAs() {
    const QString path = AskSavePath();
    if (path.isEmpty()) return false;
    const PMdoc* d = CurrentDocument();
    return SaveWorkFileWithBackup(path, d && d->lockLevel != 0);
}

bool SaveCommands::ExportPreviousVersion(const QString& path) {
    WaitCursor wait;
    // A failed copy is reported like a failed save, so it is not taken for
    // written; the old file stays (atomic save).
    if (write(path.toStdString(), CurrentDocument(), 4) == 0) return true;
    services().messages->Show(QString::fromLatin1(kWriteFailed), Buttons::Ok, Icon::None);
    return false;
}

bool SaveCommands::OnFileSave() {
    PMdoc* d = CurrentDocument();
    if (doc_.IsWorkFile() && d && !d->path.empty()) {
        return SaveWorkFileWithBackup(QString::fromStdString(d->path), false);
    }
    return OnFileSaveAs();
}

bool SaveCommands::OnFileSaveAs() {
    if (!HasModel()) return false;
    PMdoc* d = CurrentDocument();
    // The new file is written unlocked; the document takes that state only
    // when it became the new file.
    KeepLockFields lock(*d);
    lock.Unlock();
    const bool saved = SaveWorkFileAs();
    if (saved) lock.Keep();
    return saved;
}

void SaveCommands::OnExportPreviousVersion() {
    if (!HasModel()) return;
    PMdoc* d = CurrentDocument();
    // An unlocked copy: the document keeps its own lock.
    KeepLockFields lock(*d);
    lock.Unlock();
    const QString path = AskSavePath();
    if (!path.isEmpty()) ExportPreviousVersion(path);
}

void SaveCommands::OnExportEditProtected() {
    PMdoc* d = CurrentDocument();
    if (!d || !d->model) return;
    CLockPassInputDialog model;
    if (!runLockPass(model)) return;
    // A protected copy: the document keeps the lock it had before.
    KeepLockFields lock(*d);
    model.ApplyTo(*d);
    SaveWorkFileAs();
}

void SaveCommands::OnImportWorkFile() {
    const QString dir = QString::fromStdString(options().sLastDataOpenedDir);
    const QString start = !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
    const QString path = services().files->GetOpenFileName(QString(), start, WorkFileFilter());
    if (!path.isEmpty() && importWorkFile) importWorkFile(path);
}

void SaveCommands::OnModelInfo() {
    const PMdoc* d = CurrentDocument();
    if (!d || !d->model) return;
    const Model3D& m = *d->model;
    CModelInfoDialog dlg;
    dlg.materials = m.materials.empty() ? 1 : static_cast<int>(m.materials.size());
    dlg.objects = static_cast<int>(m.objects.size());
    bool textured = false;
    for (const auto& mat : m.materials) textured = textured || mat->sourceImage != nullptr;
    dlg.uvInfo = Str(textured ? 150 : 151);
    dlg.faces = static_cast<int>(m.GetFaceCount(false));
    size_t vertices = 0;
    for (const auto& o : m.objects) vertices += o->vertices.size();
    dlg.vertices = static_cast<int>(vertices);
    dlg.DoModal();
}

void SaveCommands::Install(CommandTable& table) {
    table.SetHandler(cmd::kSave, [this] { OnFileSave(); });
    table.SetHandler(cmd::kSaveAs, [this] { OnFileSaveAs(); });
    table.SetHandler(cmd::kExportPreviousVersion, [this] { OnExportPreviousVersion(); });
    table.SetHandler(cmd::kExportEditProtected, [this] { OnExportEditProtected(); });
    table.SetHandler(cmd::kImportWorkFile, [this] { OnImportWorkFile(); });
    table.SetHandler(cmd::kModelInfo, [this] { OnModelInfo(); });
    // The save question's Yes saves the same way as Save.
    doc_.SetSaveHandler([this] { return OnFileSave(); });
}

}  // namespace shell
