#pragma once
// Keeps the development view's current tool (the select tool by default),
// routes the view's events to it and says what to redraw. It handles what is
// the same for every tool: Esc ends the gesture in progress, and so does a
// lost release (a right press, which brings up a menu, the view losing the
// mouse, or an event that shows the left button up); a right click goes to
// the tool and else asks for the context menu, and a tool switch, an undo, a
// join or any edit that replaces parts resets the tool's picks.
#include <memory>

#include "views/development/tools/DevViewTool.h"

struct HintResult;

class ToolHost {
  public:
    ToolHost();
    ~ToolHost();
    ToolHost(const ToolHost&) = delete;
    ToolHost& operator=(const ToolHost&) = delete;

    DevTool Current() const { return current_->Kind(); }
    DevViewTool& tool() { return *current_; }
    const DevViewTool& tool() const { return *current_; }
    const ToolPreview& Preview() const { return current_->Preview(); }
    // A gesture of the current tool is in progress (a drag, a band).
    bool Busy() const { return current_->Busy(); }

    // Makes `t` current: the same tool stays as it is, another one starts
    // afresh. Returns what to redraw.
    ViewRedraw Select(DevTool t);

    // The view's events. Right and middle buttons only mark where a right
    // click began (the pan is the view's) and end a gesture in progress; the
    // left button goes to the tool.
    ViewRedraw Press(const ViewInput& in, ToolContext& ctx);
    ViewRedraw Move(const ViewInput& in, ToolContext& ctx);
    ViewRedraw Release(const ViewInput& in, ToolContext& ctx);
    ViewRedraw DoubleClick(const ViewInput& in, ToolContext& ctx);
    ViewRedraw Key(const ViewInput& in, ToolContext& ctx);
    // The view lost the mouse (focus gone, window deactivated, a popup): the
    // release of a gesture in progress will not come, so it ends as Esc ends
    // it.
    ViewRedraw LoseMouse(ToolContext& ctx);

    // After an update hint: its reset forgets every pick; picks that no
    // longer resolve go in any case.
    void AfterHint(const HintResult& r, const PMdoc& doc);
    // Forgets every pick of the current tool.
    void Reset() { current_->Reset(); }

    // A right press and release this close (squared window pixels) are a click.
    static constexpr int kClickDistance2 = 9;
    // The menu of the eight tools, opened by a right click that no tool used.
    static constexpr int kToolsMenu = 136;
    // The menus of a text and of an image under the pointer.
    static constexpr int kTextMenu = 137;
    static constexpr int kImageMenu = 139;

  private:
    static std::unique_ptr<DevViewTool> Make(DevTool t);
    void RightClick(const ViewInput& in, ToolContext& ctx);
    // Ends the gesture in progress as Esc does: what it changed stays, as
    // one undo entry.
    void EndGesture(ToolContext& ctx);
    template <class F>
    ViewRedraw Run(ToolContext& ctx, F&& f);

    std::unique_ptr<DevViewTool> current_;
    ScreenPoint rightPress_;
    bool rightDown_ = false;
};
