#pragma once
// Saving: Save, Save As, the numbered backup of the old file, the export for
// the previous major version, the edit-protected export, and the two
// read-only file commands beside them (import of a work file, model
// information). The writing itself is the work-file writer's atomic save.
#include <QString>
#include <functional>
#include <string>

class CModelviewerDoc;
class CLockPassInputDialog;
class CommandTable;
class PMdoc;

namespace shell {

// The backup name beside `path`: its folder and name without extension,
// "_" and the first free number of four digits, ".kvx"; the name numbered
// 9999 when all 10,000 are taken.
QString BackupNameFor(const QString& path);
// The default name of the save dialog for a document at `docPath`.
QString DefaultSaveName(const QString& docPath);

class SaveCommands {
  public:
    explicit SaveCommands(CModelviewerDoc& doc);

    // Collaborators; tests replace them.
    std::function<int(const std::string& path, PMdoc* doc, int formatMode)> write;
    // Copies `from` to `to`, replacing `to`; false when nothing was copied.
    std::function<bool(const QString& from, const QString& to)> copyFile;
    // The edit-protect dialog; true on OK.
    std::function<bool(CLockPassInputDialog&)> runLockPass;
    std::function<void(const QString&)> addToRecent;
    // Imports a work file (the document glue's import).
    std::function<bool(const QString&)> importWorkFile;

    // True when a file was written.
    bool SaveWorkFileWithBackup(const QString& path, bool exportCopy);
    bool SaveWorkFileAs();
    bool ExportPreviousVersion(const QString& path);

    bool OnFileSave();
    bool OnFileSaveAs();
    void OnExportPreviousVersion();
    void OnExportEditProtected();
    void OnImportWorkFile();
    void OnModelInfo();

    // Handlers into the command table and the document's save question.
    void Install(CommandTable& table);

  private:
    QString AskSavePath();
    CModelviewerDoc& doc_;
};

}  // namespace shell
