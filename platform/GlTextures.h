#pragma once
// Upload of texture images to OpenGL, implemented by the views (which own the
// shared GL contexts). The core only hands over pixels and keeps the returned
// name; releasing makes the creating context current again.
#include <cstdint>

namespace platform {

class GlTextures {
  public:
    virtual ~GlTextures() = default;
    // Uploads an RGB image (level 0 only, GL_REPEAT wrap, linear or nearest
    // filter). Returns the texture name, or -1 when no context is current.
    virtual int Create(int width, int height, const uint8_t* rgb, bool smooth) = 0;
    // Deletes a name made by Create, in the context that created it.
    virtual void Release(int textureName) = 0;
    // glColor3f and glMaterialfv (front and back) for a material's colour block.
    virtual void ApplyMaterial(const float displayColor[3], const float ambient[4],
                               const float diffuse[4], const float specular[4],
                               const float emission[4], float shininess) = 0;
};

}  // namespace platform
