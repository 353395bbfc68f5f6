/*
 * Builds test models from formulas and takes them through unfolding. Most generators fill a
 * Builder's single object with vertices and faces and end with Finish, which runs the document's
 * passes and hands the document over; the others gather plain index lists and go through
 * MakeFromFaces. Faces meet by using the same ModelVertex pointers, so corners are looked up
 * rather than added again. PrepareForUnfold brings a model up to date, UnfoldPrepared unfolds it
 * as it stands, and Unfold runs both.
 */
#include "ModelBuilders.h"  // beside it: the benchmarks compile this file too

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"

namespace builders {
namespace {

struct Builder {
    std::unique_ptr<PMdoc> doc = std::make_unique<PMdoc>();
    ModelObject* obj;

    Builder() { obj = doc->NewModel().AddObject(); }

    ModelVertex* Vertex(double x, double y, double z) { return obj->AddVertex(x, y, z); }

    void Face(std::initializer_list<ModelVertex*> corners) {
        ModelFace* f = obj->AddFace();
        for (ModelVertex* v : corners) f->AddCorner(v);
    }

    // The face, turned so that its normal points away from `centre` (for
    // convex closed shapes).
    void FaceOutward(std::vector<ModelVertex*> vs, const double* centre) {
        double n[3] = {0, 0, 0}, mid[3] = {0, 0, 0};
        for (size_t i = 0; i < vs.size(); ++i) {
            const double* p = vs[i]->pos;
            const double* q = vs[(i + 1) % vs.size()]->pos;
            n[0] += (p[1] - q[1]) * (p[2] + q[2]);
            n[1] += (p[2] - q[2]) * (p[0] + q[0]);
            n[2] += (p[0] - q[0]) * (p[1] + q[1]);
            for (int k = 0; k < 3; ++k) mid[k] += p[k] / static_cast<double>(vs.size());
        }
        // A negative d means the normal looks towards the centre. For the side z = 0 of a cube of
        // size 10, corners 0, 1, 3, 2 give n = (0, 0, 200) and mid - centre = (0, 0, -5), so d =
        // -1000 and the order is reversed.
        double d = 0;
        for (int k = 0; k < 3; ++k) d += n[k] * (mid[k] - centre[k]);
        if (d < 0) std::reverse(vs.begin(), vs.end());
        ModelFace* f = obj->AddFace();
        for (ModelVertex* v : vs) f->AddCorner(v);
    }

    // Moves the document out and leaves doc null, so a Builder can be finished only once; obj then
    // lives as long as the caller's document.
    std::unique_ptr<PMdoc> Finish() {
        doc->CleanUpModel(false);
        doc->PrepareModel();
        return std::move(doc);
    }
};

// splitmix64: a portable, seeded sequence (the standard library's
// distributions differ between implementations).
double Unit(uint64_t seed, uint64_t i) {
    // Value i comes straight from seed and i with no running state, so the order in which values
    // are asked for does not matter.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * (i + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, and scaling by 2^-53 puts the result in [0, 1): 0 can
    // come out, 1 cannot.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// Creates each lattice point at its first use, so the cube sides share the points along their
// common edges and the surface closes without duplicate vertices.
std::unique_ptr<PMdoc> CubeSphere(int n, double radius, double noise, uint64_t seed) {
    if (n < 1) n = 1;
    Builder b;
    const int m = n + 1;
    std::vector<ModelVertex*> lattice(static_cast<size_t>(m) * m * m, nullptr);
    auto vertex = [&](int x, int y, int z) {
        // Unique per lattice point, and also the index of its noise value, so a bump does not
        // depend on which side gets there first. For n = 2, point (1, 2, 0) has key (1 * 3 + 2) *
        // 3 + 0 = 15.
        const size_t key = (static_cast<size_t>(x) * m + y) * m + z;
        ModelVertex*& v = lattice[key];
        if (!v) {
            // Cube point, spread by tan so the cells come out nearly equal.
            const double q = kPi / 4;
            double p[3] = {std::tan(q * (2.0 * x / n - 1)), std::tan(q * (2.0 * y / n - 1)),
                           std::tan(q * (2.0 * z / n - 1))};
            // A surface point has at least one coordinate at -1 or 1, so len is never below 1 and
            // the divisions hold.
            const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            double r = radius;
            if (noise != 0) r *= 1 + noise * (2 * Unit(seed, key) - 1);
            v = b.Vertex(p[0] / len * r, p[1] / len * r, p[2] / len * r);
        }
        return v;
    };
    // Per cube side: the fixed axis and its value, and the two running axes
    // in the order whose cross product points outward.
    struct Side {
        int axis, value, u, v;
    };
    // In {0, n, 1, 2}, y cross z is +x, outward at x = n; the opposite side swaps the two axes to
    // get -x. Swapping u and v in a row would turn that side's triangles inwards.
    const Side sides[6] = {{0, n, 1, 2}, {0, 0, 2, 1}, {1, n, 2, 0},
                           {1, 0, 0, 2}, {2, n, 0, 1}, {2, 0, 1, 0}};
    for (const Side& s : sides) {
        auto at = [&](int i, int j) {
            int c[3];
            c[s.axis] = s.value;
            c[s.u] = i;
            c[s.v] = j;
            return vertex(c[0], c[1], c[2]);
        };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                ModelVertex* q0 = at(i, j);
                ModelVertex* q1 = at(i + 1, j);
                ModelVertex* q2 = at(i + 1, j + 1);
                ModelVertex* q3 = at(i, j + 1);
                b.Face({q0, q1, q2});
                b.Face({q0, q2, q3});
            }
        }
    }
    return b.Finish();
}

}  // namespace

std::unique_ptr<PMdoc> MakeCube(double size) {
    Builder b;
    ModelVertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = b.Vertex(i & 1 ? size : 0, i & 2 ? size : 0, i & 4 ? size : 0);
    const double centre[3] = {size / 2, size / 2, size / 2};
    // Each row goes round its side without crossing over, but the turning directions are mixed;
    // FaceOutward settles them.
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) b.FaceOutward({v[q[0]], v[q[1]], v[q[2]], v[q[3]]}, centre);
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeTetrahedron(double edge) {
    Builder b;
    // The vertices are alternate corners of a cube of side 2s, so an edge is a face diagonal, 2s *
    // sqrt(2). Edge 10 gives s of about 3.54.
    const double s = edge / (2 * std::sqrt(2.0));
    ModelVertex* v[4] = {b.Vertex(s, s, s), b.Vertex(s, -s, -s), b.Vertex(-s, s, -s),
                         b.Vertex(-s, -s, s)};
    const double centre[3] = {0, 0, 0};
    for (int omit = 0; omit < 4; ++omit) {
        std::vector<ModelVertex*> tri;
        for (int i = 0; i < 4; ++i)
            if (i != omit) tri.push_back(v[i]);
        b.FaceOutward(tri, centre);
    }
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeUvSphere(int segments, int rings, double radius) {
    if (segments < 3) segments = 3;
    if (rings < 2) rings = 2;
    Builder b;
    ModelVertex* top = b.Vertex(0, radius, 0);
    // ring[0] and ring[rings] stay empty because the poles are single vertices outside the table.
    std::vector<std::vector<ModelVertex*>> ring(static_cast<size_t>(rings + 1));
    for (int k = 1; k < rings; ++k) {
        const double phi = kPi * k / rings;
        for (int j = 0; j < segments; ++j) {
            const double theta = 2 * kPi * j / segments;
            ring[k].push_back(b.Vertex(radius * std::sin(phi) * std::cos(theta),
                                       radius * std::cos(phi),
                                       radius * std::sin(phi) * std::sin(theta)));
        }
    }
    ModelVertex* bottom = b.Vertex(0, -radius, 0);
    for (int j = 0; j < segments; ++j) {
        const int j1 = (j + 1) % segments;
        b.Face({top, ring[1][j1], ring[1][j]});
        // Quads fill only the gaps between rings, so rings = 2 has none. With 8 segments and 4
        // rings the faces are 8 + 8 * 2 + 8 = 32.
        for (int k = 1; k + 1 < rings; ++k)
            b.Face({ring[k][j], ring[k][j1], ring[k + 1][j1], ring[k + 1][j]});
        b.Face({ring[rings - 1][j], ring[rings - 1][j1], bottom});
    }
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeCubeSphere(int n, double radius) {
    return CubeSphere(n, radius, 0.0, 0);
}

std::unique_ptr<PMdoc> MakeNoisySphere(int n, double noise, uint64_t seed, double radius) {
    return CubeSphere(n, radius, noise, seed);
}

std::unique_ptr<PMdoc> MakeTorus(int rows, int cols, double major, double minor) {
    if (rows < 3) rows = 3;
    if (cols < 3) cols = 3;
    Builder b;
    std::vector<ModelVertex*> v;
    v.reserve(static_cast<size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i) {
        const double a = 2 * kPi * i / rows;
        for (int j = 0; j < cols; ++j) {
            const double t = 2 * kPi * j / cols;
            const double rr = major + minor * std::cos(t);
            v.push_back(b.Vertex(rr * std::cos(a), minor * std::sin(t), rr * std::sin(a)));
        }
    }
    // Wrapping both indices joins the last row and column to the first: with rows = 8, at(8, j) is
    // at(0, j).
    auto at = [&](int i, int j) { return v[static_cast<size_t>((i % rows) * cols + (j % cols))]; };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            b.Face({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeOpenGrid(int nx, int ny, double cell, double amplitude) {
    if (nx < 1) nx = 1;
    if (ny < 1) ny = 1;
    Builder b;
    std::vector<ModelVertex*> v;
    for (int i = 0; i <= nx; ++i) {
        for (int j = 0; j <= ny; ++j) {
            const double x = i * cell, z = j * cell;
            // The height goes into y, over a grid in x and z. The waves follow position, not
            // index, so a smaller cell samples the same surface more finely.
            v.push_back(b.Vertex(x, amplitude * std::sin(0.7 * x) * std::cos(0.7 * z), z));
        }
    }
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i * (ny + 1) + j)]; };
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            // Both triangles face +y.
            b.Face({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            b.Face({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    }
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeFromFaces(const std::vector<std::array<double, 3>>& vertices,
                                     const std::vector<std::vector<int>>& faces) {
    Builder b;
    std::vector<ModelVertex*> v;
    for (const auto& p : vertices) v.push_back(b.Vertex(p[0], p[1], p[2]));
    for (const auto& f : faces) {
        ModelFace* face = b.obj->AddFace();
        // A number outside the vertex list makes at() throw; a negative one turns into a huge
        // size_t and throws as well.
        for (int i : f) face->AddCorner(v.at(static_cast<size_t>(i)));
    }
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeFromLoop(const std::vector<std::array<double, 3>>& loop) {
    std::vector<std::array<double, 3>> vertices;
    std::vector<int> face;
    for (const auto& p : loop) {
        // Only exactly equal points become one vertex. When none matches, the distance to the end
        // is the number the new vertex is about to get, so it is taken before the push. Loop A, B,
        // C, A, D becomes face 0, 1, 2, 0, 3.
        const auto at = std::find(vertices.begin(), vertices.end(), p);
        face.push_back(static_cast<int>(at - vertices.begin()));
        if (at == vertices.end()) vertices.push_back(p);
    }
    return MakeFromFaces(vertices, {face});
}

std::unique_ptr<PMdoc> MakeHelixRibbon(int turns, int perTurn, double radius, double pitch,
                                       double width) {
    Builder b;
    std::vector<ModelVertex*> inner, outer;
    // The ribbon is open at both ends, so n segments need n + 1 vertex pairs: 2 turns of 12 give
    // 24 segments, 25 pairs and 48 triangles.
    const int n = std::max(turns, 1) * std::max(perTurn, 3);
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * 3.14159265358979323846 * i / std::max(perTurn, 3);
        const double y = pitch * t / (2 * 3.14159265358979323846);
        inner.push_back(b.Vertex(radius * std::cos(t), y, radius * std::sin(t)));
        outer.push_back(
            b.Vertex((radius + width) * std::cos(t), y, (radius + width) * std::sin(t)));
    }
    for (int i = 0; i < n; ++i) {
        b.Face({inner[i], inner[i + 1], outer[i + 1]});
        b.Face({inner[i], outer[i + 1], outer[i]});
    }
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeThinStrip(int n, double length, double width, double bend) {
    Builder b;
    std::vector<ModelVertex*> lo, hi;
    n = std::max(n, 1);
    for (int i = 0; i <= n; ++i) {
        const double x = length * i / n;
        const double z = bend * std::sin(3.0 * x / length);
        lo.push_back(b.Vertex(x, 0, z));
        // The extra offset of this side varies along the strip, which twists the quads out of
        // plane; with bend 0 it vanishes and they are flat.
        hi.push_back(b.Vertex(x, width, z + bend * 0.1 * std::cos(5.0 * x / length)));
    }
    for (int i = 0; i < n; ++i) b.Face({lo[i], hi[i], hi[i + 1], lo[i + 1]});
    return b.Finish();
}

std::unique_ptr<PMdoc> MakeTJunctionSheet(int n) {
    n = std::max(n, 1);
    // Rows of bricks: even rows of unit squares, odd rows of 2 x 1 quads (the
    // first and last shifted by half). An odd row's quads share their top and
    // bottom sides with nothing; the rows hang together through a column of
    // unit squares on the left that every row starts with.
    std::vector<std::array<double, 3>> v;
    std::vector<std::vector<int>> f;
    // Whole half-units as keys avoid comparing rounded coordinates. Only corners at the same
    // position share a vertex; one that falls inside a neighbour's side is missing from that
    // neighbour's face, which makes the T-junction.
    std::map<std::pair<int, int>, int> index;
    auto at = [&](int x2, int y) {  // x in halves
        auto key = std::make_pair(x2, y);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        v.push_back({x2 * 0.5, 0.0, static_cast<double>(y)});
        return index[key] = static_cast<int>(v.size() - 1);
    };
    const int w = 2 * n;  // width in halves
    for (int y = 0; y < n; ++y) {
        // The left column: a unit square shared by every row.
        f.push_back({at(0, y), at(0, y + 1), at(2, y + 1), at(2, y)});
        const int step = (y % 2 == 0) ? 2 : 4;
        for (int x = 2; x < w; x += step) {
            // Cuts the last quad off at the sheet's edge: for n = 4, w is 8 and an odd row has
            // quads from 2 to 6 and from 6 to 8.
            const int x1 = std::min(x + step, w);
            f.push_back({at(x, y), at(x, y + 1), at(x1, y + 1), at(x1, y)});
        }
    }
    return MakeFromFaces(v, f);
}

std::unique_ptr<PMdoc> MakeVertexFan(double apexDegrees, double radius) {
    const double pi = 3.14159265358979323846;
    const double ca = std::cos(apexDegrees * pi / 180);
    // For radius 1, neighbouring rim points lie 60 degrees apart at heights h and -h, so the
    // cosine at the apex is (0.5 - h^2) / (1 + h^2), solved here for h. 90 degrees gives about
    // 0.707. Angles under 60 are clamped to the flat hexagon, and 180 must not be reached, as the
    // divisor becomes 0 there.
    const double h = std::sqrt(std::max(0.0, (0.5 - ca) / (1 + ca)));
    std::vector<std::array<double, 3>> v{{0, 0, 0}};
    for (int k = 0; k < 6; ++k) {
        const double t = k * pi / 3;
        v.push_back({radius * std::cos(t), radius * (k % 2 ? -h : h), radius * std::sin(t)});
    }
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < 6; ++k) faces.push_back({0, 1 + (k + 1) % 6, 1 + k});
    return MakeFromFaces(v, faces);
}

int CubeSphereSideFor(int faces) {
    // Solves faces = 12 n^2 and rounds n itself: 100 gives 2.89, so 3, a sphere of 108 faces.
    // Anything below 12 counts as 12.
    const int n = static_cast<int>(std::lround(std::sqrt(std::max(faces, 12) / 12.0)));
    return std::max(n, 1);
}

// Hidden objects stay visible afterwards, as the document itself is changed. Without a model
// nothing happens.
void PrepareForUnfold(PMdoc& doc) {
    if (!doc.model) return;
    Model3D& m = *doc.model;
    for (auto& obj : m.objects) {
        obj->visible = 1;
        obj->shown = 1;
    }
    m.ComputeBounds();
    m.ResetFlapAngles();
    m.UpdateEdgeGeometry();
}

TKpart* AddRectanglePart(DevFigure& fig, ModelObject* obj, double w, double h, double x, double y) {
    ModelFace* f = obj->AddFace();
    const double pts[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    for (const auto& p : pts) f->AddCorner(obj->AddVertex(p[0], p[1], 0));
    f->LinkCorners();
    fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
    TKpart* part = fig.parts.back().get();
    part->faces.push_back(f);
    f->part = part;
    // The 2D corners are relative to the part's own origin; its place on the paper goes into
    // bounds alone.
    for (size_t i = 0; i < 4; ++i) {
        f->corners[i]->pos2d[0] = pts[i][0];
        f->corners[i]->pos2d[1] = pts[i][1];
    }
    part->bounds.x = x;
    part->bounds.y = y;
    part->RecalcBounds();
    return part;
}

void ExtractFaces(const PMdoc& doc, std::vector<std::array<double, 3>>& vertices,
                  std::vector<std::vector<int>>& faces) {
    const ModelObject& obj = *doc.model->objects[0];
    std::unordered_map<const ModelVertex*, int> num;
    for (const auto& v : obj.vertices) {
        // Counting from the current size keeps the numbers right when the caller's list already
        // holds vertices, since both lists are appended to.
        num[v.get()] = static_cast<int>(vertices.size());
        vertices.push_back({v->pos[0], v->pos[1], v->pos[2]});
    }
    for (const auto& f : obj.faces) {
        faces.emplace_back();
        for (const auto& c : f->corners) faces.back().push_back(num.at(c->vertex));
    }
}

std::vector<std::array<float, 3>> CornerShades(const Model3D& model) {
    std::vector<std::array<float, 3>> out;
    for (const auto& o : model.objects)
        for (const auto& f : o->faces)
            for (const auto& c : f->corners) out.push_back({c->shade[0], c->shade[1], c->shade[2]});
    return out;
}

bool UnfoldPrepared(PMdoc& doc) {
    CUnfolder unfolder;
    std::unique_ptr<DevFigure> fig = unfolder.Unfold(doc.model.get());
    // On failure the document keeps whatever development it had.
    if (!fig) return false;
    doc.SetDevelopment(std::move(fig));
    return true;
}

bool Unfold(PMdoc& doc) {
    PrepareForUnfold(doc);
    return UnfoldPrepared(doc);
}

}  // namespace builders
