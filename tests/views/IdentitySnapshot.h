#pragma once
// A camera snapshot with identity model-view and projection onto a 200 x 100
// viewport: model (x, y) in -1..1 lands on pixel ((x + 1) 100, (1 - y) 50)
// at depth (z + 1) / 2, so tests can name the pixels of known points.
#include "views/gl/ViewTransform.h"

inline GLViewTransform IdentitySnapshot() {
    GLViewTransform t;
    const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int vp[4] = {0, 0, 200, 100};
    t.Set(id, id, vp);
    return t;
}
