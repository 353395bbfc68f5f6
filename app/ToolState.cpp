/*
 * Keeps one tool state, made on first call and shared by callers.
 */
#include "app/ToolState.h"

namespace shell {

ToolState& toolState() {
    static ToolState state;
    return state;
}

}  // namespace shell
