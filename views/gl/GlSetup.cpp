/*
 * Sets the default surface format that later contexts start from, and turns a display-colour index
 * into the current OpenGL colour.
 */
#include "views/gl/GlSetup.h"

#include <GL/gl.h>

#include <QCoreApplication>
#include <QSurfaceFormat>

#include "views/gl/DisplayColors.h"

namespace viewsgl {
void PrepareOpenGL() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    // The glColor calls below are fixed-function, which a core profile does not have.
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    f.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(f);
}
}  // namespace viewsgl

void GLColorFromTable(int i) {
    const DisplayColor c = GetDisplayColor(i);
    glColor3ub(c.r, c.g, c.b);
}

void GLColorFromTableAlpha(int i, uint8_t alpha) {
    const DisplayColor c = GetDisplayColor(i);
    glColor4ub(c.r, c.g, c.b, alpha);
}
