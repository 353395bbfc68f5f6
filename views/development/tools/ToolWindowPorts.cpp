/*
 * Keeps the process's ports in a static built on first call.
 */
#include "views/development/tools/ToolWindowPorts.h"

ToolWindowPorts& toolWindowPorts() {
    static ToolWindowPorts ports;
    return ports;
}
