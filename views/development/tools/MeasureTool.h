#pragma once
// Measure tool: a click picks the first corner (the outline corner within 5
// pixels, or none), and the corner under the pointer is the second; the
// overlay marks both and joins them with a line.
#include "views/development/tools/DevViewTool.h"

class MeasureTool : public DevViewTool {
  public:
    enum State : int {
        kIdle = 0,         // no first corner
        kFirstPicked = 1,  // a first corner is held
    };
    // Window pixels within which a corner is picked.
    static constexpr int kPickRadius = 5;

    DevTool Kind() const override { return DevTool::Measure; }
    void OnPress(const ViewInput& in, ToolContext& ctx) override;
    void OnMove(const ViewInput& in, ToolContext& ctx) override;
    // The second press of a double click picks like the first.
    void OnDoubleClick(const ViewInput& in, ToolContext& ctx) override { OnPress(in, ctx); }
    int State() const override { return preview_.measure.first.empty() ? kIdle : kFirstPicked; }
};
