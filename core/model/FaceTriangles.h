// A face as the triangles that fill it, for every place that draws, prints
// or picks faces.
#pragma once

#include <array>
#include <cstdint>

class ModelFace;

// Three corner places of one face.
using CornerTriangle = std::array<uint32_t, 3>;

// Writes the face's n - 2 triangles (nothing below three corners) at out,
// each turning the way the face's loop does. A face convex in its plane gets
// the fan round corner 0, (0, k, k + 1) in order of k, as faces have always
// been drawn; a concave one gets ears clipped in its plane, so that no
// triangle covers anything outside the face. A loop that encloses no area or
// crosses itself keeps the fan.
void FaceTriangles(const ModelFace& face, CornerTriangle* out);
