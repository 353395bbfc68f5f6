#pragma once
// Measure tool: a click picks the first corner (the outline corner within 5
// pixels, or none); with one held, a click on another corner shows both
// corners' places on the paper and their distance and starts afresh, a click
// on the same corner drops it, a click on nothing keeps it. The corner under
// the pointer is the second; the overlay marks both and joins them. A press
// that is dragged away is no click and measures nothing; the guide lines and
// link texts work as in every tool.
#include "views/development/tools/EditTool.h"

class MeasureTool : public EditTool {
  public:
    enum State : int {
        kIdle = 0,         // no first corner
        kFirstPicked = 1,  // a first corner is held
    };

    DevTool Kind() const override { return DevTool::Measure; }
    // The second press of a double click is a press like the first: its
    // release is the click.
    void OnDoubleClick(const ViewInput& in, ToolContext& ctx) override { OnPress(in, ctx); }
    int State() const override { return preview_.measure.first.empty() ? kIdle : kFirstPicked; }

  protected:
    void Hover(const ViewInput& in, ToolContext& ctx) override;
    // A drag neither moves nor measures anything.
    void Drag(const ViewInput&, ToolContext&) override {}
    void Click(const ViewInput& in, ToolContext& ctx) override;
};
