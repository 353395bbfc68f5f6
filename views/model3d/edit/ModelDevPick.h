#pragma once
// Picks of the 3D view that read the development: the edges a click can cut
// or join, and the faces as the view shows them when the parts are drawn
// apart. Like the picks of ModelPick.h they search the visible objects only,
// take the smallest window depth (the first found on a tie) and return ids.
#include "views/model3d/edit/ModelPick.h"

// The edge with two sides whose projected segment passes within
// kEdgePickRadius, its depth interpolated along the segment. With
// partsSeparateIndex zero the segment runs between the edge's vertices;
// otherwise each side is tried on its own, between its corner's and the next
// corner's display positions, since the view draws the seams opened.
ModelRecordRef PickModelDevEdge(const Model3D& model, const GLViewTransform& snapshot, double x,
                                double y, int partsSeparateIndex);

// PickModelFace on the corners' display positions (quadsOnly is not needed
// here): the face the parts-list tool sees under the pointer.
ModelRecordRef PickModelFaceOnDisplay(const Model3D& model, const GLViewTransform& snapshot,
                                      double x, double y);
