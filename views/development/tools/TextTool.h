#pragma once
// The text tool (tool 5).
#include "views/development/tools/EditTool.h"

// Texts (tool 5): a press selects the element under the pointer and a drag
// moves the selection; a click asks for a text (the one under the pointer,
// else a new one there); a double click on a text edits it.
class TextTool : public EditTool {
  public:
    DevTool Kind() const override { return DevTool::Text; }
    void OnDoubleClick(const ViewInput& in, ToolContext& ctx) override;

  protected:
    void ToolPress(const ViewInput& in, ToolContext& ctx) override;
    void Click(const ViewInput& in, ToolContext& ctx) override;
    void DragEnd(const ViewInput& in, ToolContext& ctx) override;
    ToolCursor CursorAt(const ViewInput&, ToolContext&) override { return ToolCursor::Text; }
    bool OpensLinks() const override { return false; }
};
