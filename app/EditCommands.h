#pragma once
// The frame's display switches and its model and development edits: the
// handlers of those commands (their update rules are the command table's,
// in CommandDefs.cpp). Every handler changes the document data or a switch,
// tells the views with its hint and, for an edit, sets the document's
// modified flag so that closing never loses it without asking.
#include <functional>

#include "core/base/ToolModes.h"

class CommandTable;
class CModelviewerDoc;

namespace shell {

// The windows the commands reach; each may stay empty (tests, or a window
// that does not exist yet).
struct EditCommandWindows {
    // The drawing-settings dialog follows the lighting, face colour and
    // seam switches.
    std::function<void()> refreshRenderSettings;
    std::function<void()> showRenderSettings;
    std::function<void()> showObjectList;
    std::function<void()> showPartsList;
    // Forgets what the pointer was over in the 3D and development views.
    std::function<void()> resetPickStates;
    // The 3D view's camera and projection back to their start.
    std::function<void()> resetCamera;
    // A command that the development view carries out (copy, paste image,
    // image exports, print, print preview).
    std::function<void(int id)> forwardToDevelopment;
    // The animation dialog: shown and started, or hidden and stopped.
    std::function<void()> startAnimation;
    std::function<void()> stopAnimation;
};

// The shape-operation tool closed with OK (it hides itself): the
// split-and-smooth tool hides too and the 3D view leaves its edit mode.
void EndShapeOperationMode(CModelviewerDoc& doc, const std::function<void()>& hideSplitSmooth);

void InstallEditCommands(CommandTable& table, CModelviewerDoc& doc, EditCommandWindows windows);

}  // namespace shell
