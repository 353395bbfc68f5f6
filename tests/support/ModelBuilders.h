#pragma once
// Generated test models, each in a fresh document that has been through the
// post-load passes (clean-up, edges, normals, bounds, names). Every builder
// is deterministic: one set of arguments always gives the same model, on
// every machine. Faces face outward on the closed models.
//
// Used by the tests and by the benchmarks (which compile ModelBuilders.cpp
// into themselves), so nothing here depends on GoogleTest.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DevFigure;
class Model3D;
class ModelObject;
class PMdoc;
class TKpart;

namespace builders {

// A small deterministic generator: the same numbers on every machine.
class Lcg {
  public:
    explicit Lcg(uint32_t seed) : s_(seed) {}
    // Between lo and hi.
    double Uniform(double lo, double hi) {
        s_ = s_ * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((s_ >> 8) / 16777216.0);
    }
    // From lo to hi, both included.
    int Int(int lo, int hi) { return lo + static_cast<int>(Uniform(0, hi - lo + 1 - 1e-9)); }

  private:
    uint32_t s_;
};

// An axis-aligned cube of six quads, corner at the origin.
std::unique_ptr<PMdoc> MakeCube(double size = 10.0);

// A regular tetrahedron of four triangles with the given edge length.
std::unique_ptr<PMdoc> MakeTetrahedron(double edge = 10.0);

// A UV sphere about the origin, poles on the y axis: `segments` faces round
// each ring, `rings` rings (triangles at the poles, planar quads between).
// segments x rings faces.
std::unique_ptr<PMdoc> MakeUvSphere(int segments, int rings, double radius = 10.0);

// A sphere of 12 n^2 triangles of about equal size: each side of a cube cut
// into n x n cells, each cell into two triangles, blown up onto the sphere.
std::unique_ptr<PMdoc> MakeCubeSphere(int n, double radius = 10.0);

// The cube sphere with every vertex moved in or out along its radius by up
// to `noise` x radius (a seeded, portable generator): bumps that make many
// joins overlap.
std::unique_ptr<PMdoc> MakeNoisySphere(int n, double noise, uint64_t seed, double radius = 10.0);

// A torus about the y axis of rows x cols planar quads.
std::unique_ptr<PMdoc> MakeTorus(int rows, int cols, double major = 10.0, double minor = 3.0);

// An open height field over an nx x ny grid of cells, each split into two
// triangles: z = amplitude x sin(x) x cos(y) over the grid (amplitude 0 gives
// a flat sheet). Its outer sides are boundary edges.
std::unique_ptr<PMdoc> MakeOpenGrid(int nx, int ny, double cell = 1.0, double amplitude = 0.0);

// A ribbon wound round the y axis: `turns` turns of `perTurn` segments, each
// two triangles between the helix of `radius` and the one `width` further
// out, rising `pitch` per turn. Every segment is congruent to every other.
std::unique_ptr<PMdoc> MakeHelixRibbon(int turns, int perTurn, double radius = 10.0,
                                       double pitch = 2.0, double width = 1.0);

// A long thin strip of n quads, `length` by `width`, gently bent (by
// `bend`) so that its quads are not quite planar.
std::unique_ptr<PMdoc> MakeThinStrip(int n, double length = 100.0, double width = 0.5,
                                     double bend = 5.0);

// A flat sheet of n rows with T-junctions: every row starts with a unit
// square of a shared left column; even rows go on in unit squares, odd rows
// in 2 x 1 quads, so the corners of one row lie on the sides of the next
// with no shared end point.
std::unique_ptr<PMdoc> MakeTJunctionSheet(int n);

// Six equal triangles round one vertex with the given angle there, their
// rim going up and down: 60 degrees makes a flat hexagon, more a saddle.
std::unique_ptr<PMdoc> MakeVertexFan(double apexDegrees, double radius = 10.0);

// A model of one object from vertex positions and faces (vertex numbers in
// corner order), put through the post-load passes.
std::unique_ptr<PMdoc> MakeFromFaces(const std::vector<std::array<double, 3>>& vertices,
                                     const std::vector<std::vector<int>>& faces);

// A model of one face over the loop, points that are equal one vertex.
std::unique_ptr<PMdoc> MakeFromLoop(const std::vector<std::array<double, 3>>& loop);

// The vertex positions and faces (vertex numbers in corner order) of the
// document's first object: what MakeFromFaces takes, to build the model again
// with changes.
void ExtractFaces(const PMdoc& doc, std::vector<std::array<double, 3>>& vertices,
                  std::vector<std::vector<int>>& faces);

// The shade of every corner of the model, faces and corners in list order.
std::vector<std::array<float, 3>> CornerShades(const Model3D& model);

// The n of the cube sphere with the face count nearest `faces`.
int CubeSphereSideFor(int faces);

// What the Unfold command does to the model before it unfolds: both
// visibility bytes of every object set, bounds, flap angles and edge geometry
// brought up to date.
void PrepareForUnfold(PMdoc& doc);

// Unfolds the model as it stands (prepared or not) and stores the result as
// the development; false when no development came back.
bool UnfoldPrepared(PMdoc& doc);
// What the Unfold command does: PrepareForUnfold, then UnfoldPrepared.
bool Unfold(PMdoc& doc);

// A part of one w x h quadrilateral face of `obj`, placed at (x, y) in `fig`:
// its corners' 2D positions are the face's model x and y (z = 0).
TKpart* AddRectanglePart(DevFigure& fig, ModelObject* obj, double w, double h, double x = 0,
                         double y = 0);

}  // namespace builders
