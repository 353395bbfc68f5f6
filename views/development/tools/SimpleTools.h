#pragma once
// The editing tools of flaps, rotation, separating and joining, and edge
// colours: each adds its click, drag and double click to what every tool
// does (the hover picks their overlays show, the drag of the selection, the
// cancel of a pending pick by a right click).
#include "views/development/tools/EditTool.h"
#include "views/development/tools/HitTest.h"

// Flaps (tool 2): a click hands the side under the pointer to the flap tool
// window; a band hands it every side (presence mode) or flap (shape mode) it
// touches; a right click on a side makes it the side the edge menus act on.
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
    void Click(const ViewInput& in, ToolContext& ctx) override;
    void Drag(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
};

// Rotate parts (tool 3): a click on a corner makes it the pivot and the
// outermost group of its part the element to turn; a drag then turns it
// (snapping the pointer's direction to 45 degrees), and the release or the
// next click finishes the turn with one undo entry. A double click on a side
// lays it along an axis. Without an element a press selects what is under
// it and a drag moves the selection.
class RotateTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::Rotate; }
    void OnDoubleClick(const ViewInput& in, ToolContext& ctx) override;
    // Drops the element to turn and the last squared side.
    bool OnRightClick(const ViewInput& in, ToolContext& ctx) override;
    void Cancel(ToolContext& ctx) override;
    void Reset() override;
    int State() const override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void Click(const ViewInput& in, ToolContext& ctx) override { RotateClick(in, ctx); }
    void Drag(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;

  private:
    void RotateClick(const ViewInput& in, ToolContext& ctx);
    // The turn's end: one undo entry, the element dropped.
    void Finish(TKelement& el, ToolContext& ctx);

    bool suppressNextClick_ = false;  // the release of a squaring double click
    Point2D centre_;                  // the element's box centre when it was chosen
    Point2D firstGrab_;               // where the turning drag took hold
};

// Separate and join faces (tool 4): a click on a fold cuts it; a click on a
// cut side whose twin lies in another part makes it the pending join, and
// the next click joins the two parts, keeping the part whose side lies
// nearer the click. A press away from sides selects the element there.
class SeparateJoinTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::SeparateJoin; }
    bool OnRightClick(const ViewInput& in, ToolContext& ctx) override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void Click(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;

  private:
    // After a cut or a join: the picks forgotten, the parts list rebuilt,
    // the modified flag, every view told.
    void AfterEdit(ToolContext& ctx);
};

// Edge colours (tool 7): a click gives the side or flap under the pointer the
// palette's action (paint, pick up, hide), a band gives it to all it touches;
// with the pick-up action a click on nothing takes the colour of the pixel.
class EdgeColourTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::EdgeColour; }

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override { StartBand(in.px, ctx); }
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void Click(const ViewInput& in, ToolContext& ctx) override;
    void Drag(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
    ToolCursor CursorAt(const ViewInput& in, ToolContext& ctx) override;

  private:
    // The palette's action on each side and flap of the colour list, then
    // the line kinds, one undo entry and every view told.
    void ApplyToItems(const std::vector<EdgeColourPick>& items, ToolContext& ctx);
};
