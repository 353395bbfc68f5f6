// A face as the triangles that fill it, for every place that draws, prints
// or picks faces.
#pragma once

#include <array>
#include <cstdint>

class ModelFace;

// Three corner places of one face.
using CornerTriangle = std::array<uint32_t, 3>;

// Writes the face's n - 2 triangles (nothing below three corners) at out,
// each turning the way the face's loop does. A face convex in its plane (its
// loop turns left or runs straight on at every corner) gets the fan round
// corner 0, (0, k, k + 1) in order of k, as faces have always been drawn;
// any other gets ears clipped in its plane, so that together they cover the
// face and nothing outside it, also where the loop passes one point more
// than once (triangles of no area fill out the count there), and where it
// turns back on itself at the end of a slit. A loop that encloses no area
// keeps the fan; one that crosses itself gets ears as long as any are found,
// then the fan of the corners left.
//
// A concave face is clipped once: its triangles are kept, with its corners'
// positions, until the face changes (moved corners give new triangles) or
// goes; a convex face keeps nothing. Safe to call from several threads at
// once.
void FaceTriangles(const ModelFace& face, CornerTriangle* out);

// The same triangles for drawing where corners may be drawn away from their
// vertices (the parts of a development drawn apart): each one whose corners
// lie in one line in the face's plane, which covers nothing of the face,
// comes as its first corner three times, so that it stays a point wherever
// its corners are drawn.
void FaceTrianglesToDraw(const ModelFace& face, CornerTriangle* out);

// Twice the face's vector area: the sum of its fan triangles' cross products
// (p0 - p(i-1)) x (p(i-1) - p(i)), each signed by the way the loop turns
// there. Unlike any one fan triangle it follows the loop's turning for a
// concave face too, whichever corner the loop starts at; for a triangle it
// is that triangle's own cross product, to the bit (signed zeros too).
void TwiceVectorArea(const ModelFace& face, double* sum);

// Lets go of the triangles kept for the face (the face's destructor calls
// it when there are any).
void ForgetFaceTriangles(const ModelFace& face);
