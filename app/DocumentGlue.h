#pragma once
// Opening, importing and the save question: the operations that replace or
// extend the document data. Each builds the new PMdoc completely and swaps it
// in only when everything succeeded; every failure ends in at most one
// message and leaves the current document, its title, modified flag and undo
// lists as they were.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CModelviewerDoc;
class PMdoc;

namespace glue {

// What the open operation does after a reader returned 0.
enum PostLoad : int {
    kPostWorkFileBinary = 0,
    kPostWorkFileText = 1,
    kPostSixKs = 2,
    kPostMqo = 3,
    kPostGeo = 4,      // KMZ, KML, DAE
    kPostPlain = 99,   // DXF, OBJ, 3DS, LWO, STL: orientation wizard too
};

// One reader: its extension (lower case, with the dot), the entry (status as
// the importers return it; `version` receives the work-file layout), whether
// a wait cursor shows while it runs and the post-load code. A work-file
// entry sets its post-load code from the version it reads.
struct ReaderEntry {
    std::string extension;
    std::function<int(const std::string& path, PMdoc* doc, int* version)> read;
    bool waitCursor = false;
    int postLoad = kPostPlain;
};
using ReaderTable = std::vector<ReaderEntry>;

// The readers of the program, one entry per format that has a reader.
ReaderTable ProgramReaders();
// The entry for `path` by the text from its last dot, case ignored; null for
// any other extension.
const ReaderEntry* FindReader(const ReaderTable& table, const QString& path);

// The framework filter of the open dialog (string 134).
QString OpenFilter();

class DocumentGlue {
  public:
    explicit DocumentGlue(CModelviewerDoc& doc);

    ReaderTable readers = ProgramReaders();
    // The work-file read of an import (the imported file's settings are not
    // taken over).
    std::function<int(const std::string& path, PMdoc* doc, int* version)> importRead;

    // Collaborators; tests replace them. Each may stay empty.
    // The orientation wizard over the new model; true when it ran.
    std::function<bool()> orientationWizard;
    // Starts the viewer program on the file; false when it did not start.
    std::function<bool(const QString&)> launchViewer;
    // Closes the program (the frame's close handler).
    std::function<void()> closeProgram;
    // Runs the unlock dialog (1 OK, 2 Cancel, 100 open in the viewer).
    std::function<int(PMdoc&)> runLockRelease;
    // The recent-file list.
    std::function<void(const QString&)> addToRecent;
    // Window work after an install: hide the 2D tool windows and the shape
    // dialog, stop the animation and the reload timer, rebuild the lists and
    // the idle status text.
    std::function<void()> afterInstall;

    // Opens a work file or a 3D model; true when it replaced the document.
    bool OpenFile(const QString& path);
    // File > Open: the save question, the open dialog, OpenFile.
    void OnFileOpen();
    // Merges the parts of another work file into the current document.
    bool ImportWorkFile(const QString& path);

  private:
    struct Failure {
        QString message;  // empty: nothing to show
    };
    void Show(const QString& text);
    void OpenInViewer(const QString& path);
    // Carries out the edit-protection decision on a version-3 document just
    // read for opening or for import: true to go on with it; false when it
    // has been dropped (and the viewer started on the file where the decision
    // says so). A digest that does not match throws the read failure.
    bool KeepLockedFile(std::unique_ptr<PMdoc>& doc, const QString& path, bool import);
    CModelviewerDoc& doc_;
};

}  // namespace glue
