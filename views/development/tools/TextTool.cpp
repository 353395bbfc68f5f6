#include "views/development/tools/TextTool.h"

void TextTool::ToolPress(const ViewInput& in, ToolContext& ctx) {
    SelectUnder(in, ctx);
}

void TextTool::DragEnd(const ViewInput&, ToolContext& ctx) {
    ClearIfAny(ctx);
}
