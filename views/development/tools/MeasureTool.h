#pragma once
// Measure tool: a click picks the first corner (the outline corner within 5
// pixels, or none); with one held, a click on another corner shows both
// corners' places on the paper and their distance and starts afresh, a click
// on the same corner drops it, a click on nothing keeps it. The corner under
// the pointer is the second; the overlay marks both and joins them.
#include "views/development/tools/DevViewTool.h"

class MeasureTool : public DevViewTool {
  public:
    enum State : int {
        kIdle = 0,         // no first corner
        kFirstPicked = 1,  // a first corner is held
    };

    DevTool Kind() const override { return DevTool::Measure; }
    void OnPress(const ViewInput& in, ToolContext& ctx) override;
    void OnMove(const ViewInput& in, ToolContext& ctx) override;
    // The second press of a double click picks like the first.
    void OnDoubleClick(const ViewInput& in, ToolContext& ctx) override { OnPress(in, ctx); }
    int State() const override { return preview_.measure.first.empty() ? kIdle : kFirstPicked; }
};
