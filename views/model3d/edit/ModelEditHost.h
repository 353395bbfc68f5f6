#pragma once
// The 3D view's edit modes apart from the widget: the picks, held as ids,
// and the events that act on them. Navigation is the camera's
// (ModelCamera); the widget maps its events, calls both, and redraws when
// either says so.
#include "core/base/ToolModes.h"
#include "views/model3d/edit/ModelPick.h"

// The shell's modes and switches an edit event depends on.
struct ModelEditState {
    ModelEditMode mode = ModelEditMode::View;
    ShapeOperation shape = ShapeOperation::MoveVertex;
    DevTool devTool = DevTool::Select;
    int edgeSelectionMethod = 0;  // 0 one edge per click, 1 shortest path between two vertices
    bool symmetric = false;
    int partsSeparateIndex = 0;  // non-zero: a cut edge's sides are picked apart
};

class ModelEditHost {
  public:
    ModelPickState& picks() { return picks_; }
    const ModelPickState& picks() const { return picks_; }

    // The right button went up (dx, dy) window pixels from where it went
    // down. A click (under 3 pixels) in the shortest-path selection drops
    // the first vertex. True when the view must redraw.
    bool RightRelease(const ModelEditState& s, int dx, int dy);
    // Esc went up: the first vertex goes. The view redraws.
    bool EscapeReleased();
    // An update hint: those that replace the model's records or change the
    // edit mode clear every pick. True when they did.
    bool OnHint(int hint);
    void Reset() { picks_ = {}; }

  private:
    ModelPickState picks_;
};
