#pragma once
// A mouse tool of the development view: a small state machine fed with
// ViewInput events, reaching out only through its ToolContext, and showing
// its feedback as a ToolPreview. One class per tool; the ToolHost keeps the
// current one.
#include "core/base/ToolModes.h"
#include "views/development/tools/ToolContext.h"
#include "views/development/tools/ToolPreview.h"
#include "views/development/tools/ViewInput.h"

class DevViewTool {
  public:
    virtual ~DevViewTool() = default;
    virtual DevTool Kind() const = 0;

    // Left button events (right and middle belong to the view's pan).
    virtual void OnPress(const ViewInput&, ToolContext&) {}
    // Pointer moves, with or without the left button held.
    virtual void OnMove(const ViewInput&, ToolContext&) {}
    virtual void OnRelease(const ViewInput&, ToolContext&) {}
    virtual void OnDoubleClick(const ViewInput&, ToolContext&) {}
    // A key; true when the tool used it.
    virtual bool OnKey(const ViewInput&, ToolContext&) { return false; }
    // A right click (not a drag); true when the tool used it, for instance to
    // drop a pending pick. Otherwise the host asks for the context menu.
    virtual bool OnRightClick(const ViewInput&, ToolContext&) { return false; }
    // A right click that neither the tool, an image nor a text took: the
    // tool's own context menu, 0 for the tools menu.
    virtual int OnRightClickMenu(const ViewInput&, ToolContext&) { return 0; }
    // Esc: ends the gesture in progress without finishing it.
    virtual void Cancel(ToolContext&) {}
    // Forgets every pick and highlight (tool switch, undo, join, unfold).
    virtual void Reset() { preview_ = {}; }

    // The tool's own state number (0: idle); each tool names its states.
    virtual int State() const { return 0; }
    // A gesture that Esc would end is in progress.
    virtual bool Busy() const { return false; }
    virtual ToolCursor Cursor() const { return ToolCursor::Default; }
    const ToolPreview& Preview() const { return preview_; }
    // The preview to fill by hand: tools whose gestures are still to come,
    // and tests that draw a given state.
    ToolPreview& MutablePreview() { return preview_; }
    // Forgets the picks that no longer resolve.
    void DropStale(const PMdoc& doc) { preview_.DropStale(doc); }

  protected:
    ToolPreview preview_;
};
