#pragma once
// The textures of the core's materials in the views' shared OpenGL contexts.
#include <functional>

#include "platform/GlTextures.h"

class QOpenGLWidget;

namespace viewsgl {

class QtGlTextures : public platform::GlTextures {
  public:
    // makeCurrent/doneCurrent of a view, used to delete a texture when no
    // context is current (the names are shared by every view's context).
    void SetHost(std::function<void()> makeCurrent, std::function<void()> doneCurrent) {
        makeCurrent_ = std::move(makeCurrent);
        doneCurrent_ = std::move(doneCurrent);
    }
    int Create(int width, int height, const uint8_t* rgb, bool smooth) override;
    void Release(int textureName) override;
    void ApplyMaterial(const float displayColor[3], const float ambient[4], const float diffuse[4],
                       const float specular[4], const float emission[4],
                       float shininess) override;

  private:
    std::function<void()> makeCurrent_, doneCurrent_;
};

// The views' texture service: the first view to start offers it to the core
// (its context is made current to free a name when none is); a view that
// leaves withdraws it if it was the host.
void AdoptTextureHost(QOpenGLWidget* view);
void LeaveTextureHost(QOpenGLWidget* view);

// Sets the filter of every texture name given (GL_LINEAR or GL_NEAREST) in the
// current context.
void SetTextureFilter(unsigned textureName, bool smooth);

}  // namespace viewsgl
