#pragma once
// Independent tests of the faces on the paper, one face against another and
// each face against itself. They read only the corners' 2D positions and the
// parts' face lists, never the unfolder's own rules.
#include <cstddef>
#include <string>
#include <vector>

class DevFigure;
class ModelFace;

// Pairs of faces of one part whose insides overlap deeper than `depth`
// (development millimetres): a corner of one lies inside the other farther
// than `depth` from its outline, two sides cross with the crossing farther
// than `depth` from all four ends, or the two faces lie on one another. One
// line per pair, at most `cap` lines.
std::vector<std::string> FindFaceOverlaps(const DevFigure& fig, double depth = 1e-7,
                                          size_t cap = 20);

// Faces whose own outline on the paper crosses or touches itself: two sides
// that are not neighbours meet, or two neighbouring sides fold back onto
// each other. One line per face, at most `cap` lines.
std::vector<std::string> FindSelfCrossingFaces(const DevFigure& fig, size_t cap = 20);

// The faces whose own outline on the paper (corners at their part's place;
// even-odd rule, no triangles) holds the page point (x, y), in part and face
// order; `nearest` gets the distance from the point to the nearest side of
// any face, so that a caller can pass over points on an outline.
std::vector<const ModelFace*> FacesHoldingPagePoint(const DevFigure& fig, double x, double y,
                                                    double* nearest);
