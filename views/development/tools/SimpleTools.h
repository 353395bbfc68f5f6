#pragma once
// The tools that so far only show feedback, or nothing: the select tool (the
// host's default), the tools whose gestures are yet to come, the rotate
// tool's corner hover and the measure tool.
#include "views/development/tools/DevViewTool.h"

// The default tool. Its gestures (select, move, band, rotate handle) come
// with their own change; it keeps the preview the overlays read.
class SelectTool : public DevViewTool {
  public:
    DevTool Kind() const override { return DevTool::Select; }
};

// A tool with no gestures of its own yet: it only holds its preview.
class PassiveTool : public DevViewTool {
  public:
    explicit PassiveTool(DevTool kind) : kind_(kind) {}
    DevTool Kind() const override { return kind_; }

  private:
    DevTool kind_;
};

// Rotate tool: the outline corner under the pointer (a candidate centre of
// rotation) follows the pointer.
class RotateTool : public DevViewTool {
  public:
    DevTool Kind() const override { return DevTool::Rotate; }
    void OnMove(const ViewInput& in, ToolContext& ctx) override;
};
