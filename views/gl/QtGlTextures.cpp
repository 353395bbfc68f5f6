/*
 * Creates and deletes textures and sets material state through one shared QtGlTextures object.
 * AdoptTextureHost registers it with the platform and gives it callbacks into a view, which
 * Release uses when no context is current. The callbacks hold the view's raw pointer, so the host
 * must call LeaveTextureHost before it is destroyed.
 */
#include "views/gl/QtGlTextures.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLWidget>

#include "platform/Services.h"

namespace viewsgl {

void SetTextureFilter(unsigned textureName, bool smooth) {
    glBindTexture(GL_TEXTURE_2D, textureName);
    const GLint f = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    // The default minifying filter needs mipmaps; Create uploads level 0 only, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
}

int QtGlTextures::Create(int width, int height, const uint8_t* rgb, bool smooth) {
    if (!QOpenGLContext::currentContext() || !rgb || width <= 0 || height <= 0) return -1;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return -1;
    // Rows are packed without padding: 5 pixels take 15 bytes, where the default alignment of 4
    // would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    SetTextureFilter(name, smooth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glBindTexture(GL_TEXTURE_2D, 0);
    return static_cast<int>(name);
}

void QtGlTextures::Release(int textureName) {
    // Create's failure value -1 ends here too, so it can be released harmlessly.
    if (textureName <= 0) return;
    const GLuint name = static_cast<GLuint>(textureName);
    if (QOpenGLContext::currentContext()) {
        glDeleteTextures(1, &name);
    } else if (makeCurrent_) {
        makeCurrent_();
        // Checked again, since makeCurrent_ may leave no context current.
        if (QOpenGLContext::currentContext()) glDeleteTextures(1, &name);
        if (doneCurrent_) doneCurrent_();
    }
}

namespace {
QtGlTextures& SharedTextures() {
    static QtGlTextures t;
    return t;
}
QOpenGLWidget* g_host = nullptr;
}  // namespace

void AdoptTextureHost(QOpenGLWidget* view) {
    if (platform::glTextures()) return;
    platform::SetGlTextures(&SharedTextures());
    g_host = view;
    SharedTextures().SetHost([view] { view->makeCurrent(); }, [view] { view->doneCurrent(); });
}

void LeaveTextureHost(QOpenGLWidget* view) {
    if (g_host != view) return;
    g_host = nullptr;
    SharedTextures().SetHost(nullptr, nullptr);
    // Withdrawn only while it is still the registered service, so that another one set since then
    // stays.
    if (platform::glTextures() == &SharedTextures()) platform::SetGlTextures(nullptr);
}

void QtGlTextures::ApplyMaterial(const float displayColor[3], const float ambient[4],
                                 const float diffuse[4], const float specular[4],
                                 const float emission[4], float shininess) {
    // The current colour serves unlit drawing; the material values count only with lighting on.
    glColor3fv(displayColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

}  // namespace viewsgl
