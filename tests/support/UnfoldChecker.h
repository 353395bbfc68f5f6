#pragma once
// An independent check of a development against the model it was unfolded
// from. It reads only the model's faces, corners and edges and the figure's
// parts, and knows nothing of how the unfolder got there:
//   - every face of every visible object (visible byte set) lies in exactly
//     one part, and its part link names that part;
//   - every join is along a real shared edge: the joined twin is the twin, it
//     lies in the same part, and the two sides meet end to end in 2D;
//   - every side of every face is as long in 2D as in 3D times the figure's
//     scale (relative error below 1e-9 for planar faces); and every pair of
//     corners of a planar face lies as far apart in 2D as in 3D times the
//     scale (the same error, relative to the pair's distance plus the
//     face's size), so no part of a face is laid turned about a point;
//   - every face lies outside up: its corners turn round on the page as
//     they turn round its outward normal (no face mirror-imaged);
//   - no two outline sides of one part cross or touch, except where they
//     share an end point; and where the outline passes more than once
//     through one point, the part's insides along the passes keep clear of
//     each other (where a face's own loop passes a point twice, its insides
//     there lie between its sides in turn order, whichever pass brought
//     them). Points count as one, and a point as lying on a side,
//     within the unfolder's own touch distance (OverlapTolerance of the
//     model's size, times the figure's scale);
//   - every cut edge between two faces carries exactly one flap;
//   - (laid-out developments) every part's corners and drawn flaps lie in
//     its bounds and fill them (a fold's flap, never drawn, takes no room),
//     and no two parts' bounds overlap, so no flap lies over another part or
//     another part's flap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

class DevFigure;
class Model3D;

struct UnfoldCheckOptions {
    // Relative error allowed in the side lengths and corner distances of
    // planar faces.
    double lengthTolerance = 1e-9;
    // Absolute error (development millimetres) allowed on top of it: the
    // closing of close corners after layout moves each end of a side by up
    // to half its distance. 0 when closing was switched off.
    double lengthSlack = 0;
    // Relative error allowed for the sides of faces that are not planar.
    double nonPlanarLengthTolerance = 1e-6;
    // Check the placement on the paper (bounds and parts apart), as after a
    // layout; off for developments whose parts were never laid out.
    bool checkPlacement = true;
};

// One line per violation; empty when the development is sound. Crossing
// sides and overlapping passes give at most five lines per part each.
std::vector<std::string> CheckUnfolding(const Model3D& model, const DevFigure& fig,
                                        const UnfoldCheckOptions& opt = {});

// gtest form: the failure message lists the violations (the first 20).
::testing::AssertionResult UnfoldingHolds(const Model3D& model, const DevFigure& fig,
                                          const UnfoldCheckOptions& opt = {});
