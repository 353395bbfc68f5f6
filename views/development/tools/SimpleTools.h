#pragma once
// The editing tools whose own click and drag actions come later: here they
// keep what every tool does (the hover picks their overlays show, the bands
// of the flap and edge-colour tools, the drag of the selection, the cancel
// of a pending pick by a right click).
#include "views/development/tools/EditTool.h"
#include "views/development/tools/HitTest.h"

// Flaps (tool 2): the side under the pointer; a right click on it makes it
// the side the edge menus act on.
class FlapTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::Flap; }
    // The side the flap commands act on (the last one right-clicked).
    PartOutlineEdge* PickedEdge(const PMdoc& doc) const;
    // Menu 253 for a side with a twin, 254 for a boundary side; 0 when no
    // side is under the pointer.
    int OnRightClickMenu(const ViewInput& in, ToolContext& ctx) override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override { StartBand(in.px, ctx); }
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void Drag(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
};

// Rotate parts (tool 3): the corner, else the side, under the pointer; a
// press selects the element under it; without an element being turned a
// drag moves the selection.
class RotateTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::Rotate; }
    bool OnRightClick(const ViewInput& in, ToolContext& ctx) override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
};

// Separate and join faces (tool 4): the side under the pointer; a press
// away from sides selects the element there.
class SeparateJoinTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::SeparateJoin; }
    bool OnRightClick(const ViewInput& in, ToolContext& ctx) override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
};

// Edge colours (tool 7): the sides and flaps the palette acts on under the
// pointer; a press opens a band.
class EdgeColourTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::EdgeColour; }

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override { StartBand(in.px, ctx); }
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void Drag(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
    ToolCursor CursorAt(const ViewInput& in, ToolContext& ctx) override;
};
