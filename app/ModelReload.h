#pragma once
// Reading the 3D model again without losing the development, by command and
// automatically when the file changes on disk; and starting the viewer
// program for edit-locked work files.
#include <QString>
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

// Reads `path` into a new document that takes the current one's orientation,
// flips and settings, re-unfolds it against the current development and
// swaps it in. Every failure (missing file 176, other extension or work file
// 174, unreadable 131, too different 276) leaves the current document. With
// askAutoReload the user is asked (267) whether to watch the file; without,
// the watch is armed again at once. True when the document was replaced.
bool ReloadModel(CModelviewerDoc& doc, const ReloadHooks& hooks, const QString& path,
                 bool askAutoReload);

// Starts the viewer program (setting sViewerPath) on the file; when it cannot
// be started, says so (184) and lets the user locate the program.
bool LaunchViewer(const QString& path);

// The reload command (33004) and the frame's automatic reload.
void InstallReloadCommand(CommandTable& table, CModelviewerDoc& doc, CMainFrame& frame);

}  // namespace glue
