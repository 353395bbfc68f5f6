#pragma once
// The text tool (tool 5).
#include "views/development/tools/EditTool.h"

// Texts (tool 5): a press selects the element under the pointer, a drag
// moves the selection.
class TextTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::Text; }

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
    ToolCursor CursorAt(const ViewInput&, ToolContext&) override { return ToolCursor::Text; }
    bool OpensLinks() const override { return false; }
};
