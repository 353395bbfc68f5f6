#pragma once
// The frame's display switches and its model and development edits: the
// handlers and update rules of those commands, installed into the command
// table on top of the shared rules. Every handler changes the document data
// or a switch, tells the views with its hint and, for an edit, sets the
// document's modified flag so that closing never loses it without asking.
#include <cstdint>
#include <functional>

#include "core/ToolModes.h"

class CommandTable;
class CModelviewerDoc;

namespace shell {

// Switches of the two views that live for the run and start at their
// defaults at every start (none of them is saved).
struct FrameSwitches {
    uint8_t ShowGrid = 0;
    uint8_t ShowGuides = 0;
    uint8_t ShowCheckPageNumbers = 0;
    uint8_t InterferenceCheckOn = 0;
    uint8_t InterferenceCheckFlaps = 1;
    // The document's fold-angle and overflow-painting display switches; the
    // renderers read them through RenderSettings.
    uint8_t ShowFoldAngles = 0;
    uint8_t OverflowPaint = 0;
    // The 3D mode to go back to after the rotation centre was picked.
    ModelEditMode PreviousModelEditMode = ModelEditMode::View;
};
FrameSwitches& frameSwitches();

// The windows the commands reach; each may stay empty (tests, or a window
// that does not exist yet).
struct EditCommandWindows {
    // The drawing-settings dialog follows the lighting, face colour and
    // seam switches.
    std::function<void()> refreshRenderSettings;
    std::function<void()> showRenderSettings;
    std::function<void()> showObjectList;
    std::function<void()> showPartsList;
    std::function<bool()> partsListVisible;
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
