#pragma once
// The 3D view's events once a development exists: selecting parts on the
// model, cutting and joining parts along a clicked edge, measuring between
// two vertices, and marking a face by double click. The host calls these
// for the development tools that act in the 3D view (select, separate or
// join, parts list, measure); the rotation centre stays the host's.
#include <functional>

#include "views/model3d/edit/ModelEditHost.h"

class GLViewTransform;
class PMdoc;
namespace platform {
class Messages;
}

// What an edit event of the 3D view reaches out to; tests hand fakes.
struct ModelEditPorts {
    // Tells every view to update with the hint (core/base/Globals.h).
    std::function<void(int hint)> updateAllViews;
    // The parts list window follows the document's selection.
    std::function<void()> syncPartsList;
    // The pick sound; silent when the sound file is missing.
    std::function<void()> playPickSound;
    // Sets the document's modified flag.
    std::function<void()> setModified;
    // Refreshes the status bar's idle text and sizes (the part count
    // changes with a cut or a join).
    std::function<void()> refreshIdleText;
    // Message boxes; null: the platform's.
    platform::Messages* messages = nullptr;
};

// A mouse event of the 3D view in window pixels (device pixels, as the
// camera's snapshot projects).
struct ModelPointer {
    double x = 0, y = 0;
    bool ctrl = false, shift = false;
};

// Hover with a development: the separate-or-join tool shows the edge under
// the pointer, the measure tool the vertex. True when a pick changed (the
// view redraws).
bool DevHover(const PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
              ModelPickState& picks, const ModelPointer& p);
// A click (not a drag) with a development. The select and parts-list tools
// select the part of the face under the pointer (Ctrl or Shift toggles it);
// the separate-or-join tool cuts the hovered edge's fold or joins its cut,
// refusing a slit inside one part, and then clears every pick; the measure
// tool takes two vertices and shows their distance at the development's
// scale. True when the view must redraw.
bool DevClick(PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
              ModelPickState& picks, const ModelEditPorts& ports, const ModelPointer& p);
// A double click with a development: the select and parts-list tools select
// the part of the face under the pointer and mark that face. True when it
// was used (the default handling is skipped).
bool DevDoubleClick(PMdoc& doc, const GLViewTransform& snapshot, const ModelEditState& s,
                    ModelPickState& picks, const ModelEditPorts& ports, const ModelPointer& p);
