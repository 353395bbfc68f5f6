#pragma once
// The tool and edit mode the shell has current. The commands set them; the
// views and the core operations are handed them, never read them here.
#include "core/base/ToolModes.h"

namespace shell {

struct ToolState {
    DevTool devTool = DevTool::Select;
    ModelEditMode modelMode = ModelEditMode::View;
    ShapeOperation shapeOperation = ShapeOperation::MoveVertex;
    bool symmetricEdgeEdit = false;  // the symmetric selection switch of the 3D edge tools
};
ToolState& toolState();

}  // namespace shell
