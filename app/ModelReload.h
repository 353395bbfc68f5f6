#pragma once
// Reading the 3D model again without losing the development, by command and
// automatically when the file changes on disk; and starting the viewer
// program for edit-locked work files.
#include <QString>
#include <cstdint>
#include <functional>

#include "app/DocumentGlue.h"

class CMainFrame;
class CModelviewerDoc;
class CommandTable;

namespace glue {

struct ReloadHooks {
    ReaderTable readers = ProgramReaders();
    // Arms the automatic reload (the frame's timer 101).
    std::function<void()> startWatch;
    // Window work after the new document is installed (lists, idle text).
    std::function<void()> afterInstall;
};

// The size and modification time of a file, as the automatic reload
// compares them; a missing file has exists false.
struct FileStamp {
    bool exists = false;
    int64_t size = 0;
    int64_t time = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path);

// Decides, tick by tick of the watch timer, when a changed model file may be
// read again: its time differs from the one the document was read at (either
// way: an older copy put back is a change too), and its size and time have
// then stayed the same over two ticks, so that a file still being written is
// never taken half-way.
class SettleWatch {
  public:
    // One tick: true when the file is to be read now.
    bool Tick(const FileStamp& now, int64_t readTime);
    void Reset() { seen_ = 0; }

  private:
    FileStamp last_;
    int seen_ = 0;  // ticks in a row that saw last_
};

// Reads `path` into a new document that takes the current one's orientation,
// flips and settings, re-unfolds it against the current development and
// swaps it in. Every failure (missing file 176, other extension or work file
// 174, unreadable 131, too different 276) leaves the current document. With
// askAutoReload the user is asked (267) whether to watch the file; without,
// the watch is armed again at once. A file that changes while it is read is
// not taken: the watch waits for it to settle (the command says it could not
// read it). True when the document was replaced.
bool ReloadModel(CModelviewerDoc& doc, const ReloadHooks& hooks, const QString& path,
                 bool askAutoReload);

// Starts the viewer program (setting sViewerPath) on the file; when it cannot
// be started, says so (184) and lets the user locate the program.
bool LaunchViewer(const QString& path);

// The reload command (33004) and the frame's automatic reload.
void InstallReloadCommand(CommandTable& table, CModelviewerDoc& doc, CMainFrame& frame);

}  // namespace glue
