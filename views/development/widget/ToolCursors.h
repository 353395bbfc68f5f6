#pragma once
// The development tools' own cursor pictures (rotate, text, the three
// edge-colour actions), drawn here in code, and the toolkit's shapes for the
// rest.
#include <QCursor>

#include "views/development/tools/ToolContext.h"

QCursor ToolCursorOf(ToolCursor c);
// Whether the cursor is one of the pictures drawn here.
bool IsDrawnCursor(ToolCursor c);
