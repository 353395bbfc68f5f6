#pragma once
// OpenGL set-up shared by both views: the default surface format (a
// compatibility-profile 2.1 context with a depth buffer) and context sharing,
// both to be set before the QApplication exists; and the current colour from
// the display-colour table.
#include <cstdint>

namespace viewsgl {
// Sets Qt::AA_ShareOpenGLContexts and the default QSurfaceFormat. Call before
// constructing the QApplication.
void PrepareOpenGL();
}  // namespace viewsgl

// glColor from display-colour entry i (with the given alpha byte).
void GLColorFromTable(int i);
void GLColorFromTableAlpha(int i, uint8_t alpha);
