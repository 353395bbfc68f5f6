#pragma once
// Select and move (tool 1), and the parts-list tool (6) which selects the
// same way: a press picks the element under the pointer (Ctrl or Shift adds
// it, and a later Ctrl or Shift click removes it), grabs an image's resize
// handle or a part's rotate handle, or on empty paper starts the rubber
// band; a drag moves the selection; the band toggles what it touched.
#include "views/development/tools/EditTool.h"

class SelectTool : public EditTool {
  public:
    explicit SelectTool(DevTool kind = DevTool::Select) : kind_(kind) {}
    DevTool Kind() const override { return kind_; }
    void OnDoubleClick(const ViewInput& in, ToolContext& ctx) override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    void Click(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
    ToolCursor CursorAt(const ViewInput& in, ToolContext& ctx) override;

  private:
    DevTool kind_;
};
