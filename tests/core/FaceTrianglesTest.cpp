// The triangles that fill a face: the fan for a convex face, ears for a
// concave one, the fan again for a loop with no area.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "support/ConcaveLoops.h"

namespace {

using P3 = builders::LoopPoint;
using builders::LooseFace;
using builders::Rotated;

std::vector<CornerTriangle> Triangles(const ModelFace& f) {
    std::vector<CornerTriangle> t(f.corners.size() - 2, CornerTriangle{99, 99, 99});
    FaceTriangles(f, t.data());
    return t;
}

std::vector<CornerTriangle> Fan(uint32_t n) {
    std::vector<CornerTriangle> t;
    for (uint32_t k = 1; k + 1 < n; ++k) t.push_back({0, k, k + 1});
    return t;
}

// The bottom loop of tests/data/obj/concave_prism.obj (vertices 1, 16, 15,
// ..., 2 at z = 0), started `shift` corners later.
std::vector<P3> Concave16(int shift) {
    const double xy[16][2] = {{0.769, 0.085},   {0.361, 0.120},   {-0.385, 0.201}, {-0.084, 0.029},
                              {-0.769, -0.527}, {-0.477, -0.663}, {-0.210, -0.498}, {-0.217, -0.594},
                              {-0.074, -0.829}, {0.012, -0.208},  {0.093, -0.584},  {0.168, -0.717},
                              {0.233, -0.557},  {0.612, -0.762},  {0.253, -0.150},  {0.695, -0.024}};
    std::vector<P3> loop;
    for (int i = 0; i < 16; ++i) {
        const int v = (16 - i) % 16;  // 1, 16, 15, ..., 2 counted from 0
        loop.push_back({xy[v][0], xy[v][1], 0});
    }
    return Rotated(loop, shift);
}

// An L in a tilted plane (x + z = 1), so that no coordinate plane holds it.
std::vector<P3> TiltedL() {
    const double uv[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<P3> loop;
    for (const auto& q : uv) loop.push_back({q[0] * 0.6, q[1], 1 - q[0] * 0.6});
    return loop;
}

// How many times the face's loop winds round the point, in the plane of the
// face (the coordinate plane its normal leans on most).
int Winding(const ModelFace& f, const double* at) {
    int ax = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(f.normal[k]) > std::fabs(f.normal[ax])) ax = k;
    const int u = (ax + 1) % 3, v = (ax + 2) % 3;
    int w = 0;
    const size_t n = f.corners.size();
    for (size_t i = 0; i < n; ++i) {
        const double* a = f.corners[i]->vertex->pos;
        const double* b = f.corners[(i + 1) % n]->vertex->pos;
        const double side = (b[u] - a[u]) * (at[v] - a[v]) - (b[v] - a[v]) * (at[u] - a[u]);
        if (a[v] <= at[v] && b[v] > at[v] && side > 0) ++w;
        if (a[v] > at[v] && b[v] <= at[v] && side < 0) --w;
    }
    return w;
}

// Checks that the triangles tile the face: n - 2 of them, every one turning
// with the face's normal, with its centre in the face, but for at most
// `flats` of them that have no area (or all but none: their corners in a
// line, which only rounding puts out of it); their areas add up to the
// face's.
void ExpectTiling(const ModelFace& f, const std::vector<CornerTriangle>& tris, size_t flats = 0) {
    const size_t n = f.corners.size();
    ASSERT_EQ(tris.size(), n - 2);
    double size = 0;
    for (const auto& c : f.corners)
        for (double x : c->vertex->pos) size = std::max(size, std::fabs(x));
    double sum = 0;
    size_t flat = 0;
    for (const CornerTriangle& t : tris) {
        for (uint32_t i : t) ASSERT_LT(i, n);
        const double* a = f.corners[t[0]]->vertex->pos;
        const double* b = f.corners[t[1]]->vertex->pos;
        const double* c = f.corners[t[2]]->vertex->pos;
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double along = cr[0] * f.normal[0] + cr[1] * f.normal[1] + cr[2] * f.normal[2];
        sum += std::fabs(along) / 2;
        if (std::fabs(along) <= 1e-12 * size * size && flat < flats) {
            ++flat;
            continue;
        }
        EXPECT_GT(along, 0) << t[0] << " " << t[1] << " " << t[2];
        const double centre[3] = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        EXPECT_EQ(std::abs(Winding(f, centre)), 1) << t[0] << " " << t[1] << " " << t[2];
    }
    EXPECT_NEAR(sum, f.GetArea(), 1e-12 * std::max(1.0, f.GetArea()));
}

TEST(FaceTriangles, ConvexFacesKeepTheFan) {
    const std::vector<std::vector<P3>> loops = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
        // a corner in line with its neighbours still makes a convex face
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}},
    };
    for (const auto& loop : loops) {
        LooseFace lf(loop);
        EXPECT_EQ(Triangles(lf.face), Fan(static_cast<uint32_t>(loop.size())));
    }
}

TEST(FaceTriangles, ConcaveFacesAreTiledFromEveryStartCorner) {
    for (int shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE("started " + std::to_string(shift) + " corners later");
        LooseFace lf(Concave16(shift));
        ASSERT_NEAR(lf.face.normal[2], -1, 1e-12);
        ExpectTiling(lf.face, Triangles(lf.face));
    }
    std::vector<P3> l = TiltedL();
    for (int shift = 0; shift < 6; ++shift) {
        SCOPED_TRACE("L started " + std::to_string(shift) + " corners later");
        const std::vector<P3> started = Rotated(l, shift);
        LooseFace lf(started);
        ExpectTiling(lf.face, Triangles(lf.face));
        // and the same L run the other way round
        std::vector<P3> back(started.rbegin(), started.rend());
        LooseFace lb(back);
        ExpectTiling(lb.face, Triangles(lb.face));
    }
}

TEST(FaceTriangles, LoopsWithoutAreaKeepTheFan) {
    const std::vector<std::vector<P3>> loops = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1.5, 0, 0}},  // all in one line
        {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},               // a bow tie
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},               // one point
    };
    for (const auto& loop : loops) {
        LooseFace lf(loop);
        EXPECT_EQ(Triangles(lf.face), Fan(static_cast<uint32_t>(loop.size())));
    }
}

// A loop that crosses itself but encloses area still gets n - 2 triangles.
TEST(FaceTriangles, CrossingLoopsStillGiveEveryTriangle) {
    LooseFace lf({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {1, -1, 0}, {0, 3, 0}});
    const auto tris = Triangles(lf.face);
    ASSERT_EQ(tris.size(), 3u);
    for (const CornerTriangle& t : tris)
        for (uint32_t i : t) EXPECT_LT(i, 5u);
}

// A square 10 wide with a square hole 4 wide, joined to it by a slit from
// corner to corner: the loop passes (0, 0) and (3, 3) twice each.
std::vector<P3> SlitSquare() {
    return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0},
            {3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}, {3, 3, 0}};
}

// A square 10 wide with a slit from the middle of its top side down to its
// centre: f 1 2 3 4 5 4 6, the loop turning back at the slit's end.
std::vector<P3> SquareWithASlit() {
    return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}};
}

// A hexagon 10 round with two slits half way to its centre, one from a
// corner, one from the middle of a side. Nowhere does its loop turn right.
std::vector<P3> HexagonWithTwoSlits() {
    const double kTurn = 6.283185307179586;
    std::vector<P3> h;
    for (int k = 0; k < 6; ++k) h.push_back({10 * std::cos(k * kTurn / 6), 10 * std::sin(k * kTurn / 6), 0});
    const P3 mid = {(h[2][0] + h[3][0]) / 2, (h[2][1] + h[3][1]) / 2, 0};
    return {h[0], {5, 0, 0}, h[0], h[1], h[2], mid, {mid[0] / 2, mid[1] / 2, 0}, mid, h[3], h[4], h[5]};
}

// Petals meeting at one point fill their outlines only, whichever corner the
// loop starts at: round the whole turn, and crowded to one side, where the
// loop turns left at the centre between the last petal and the first. A
// slit's loop turns left or runs straight on everywhere but at its end.
TEST(FaceTriangles, LoopsThroughOnePointSeveralTimesAreTiled) {
    for (int count : {3, 4, 5, 6, 8, 13}) {
        for (double spread : {1.0, 0.4}) {
            const auto loop = builders::Petals(count, spread);
            for (size_t shift = 0; shift < loop.size(); ++shift) {
                SCOPED_TRACE(std::to_string(count) + " petals over " + std::to_string(spread) +
                             " of a turn, started " + std::to_string(shift) + " corners later");
                LooseFace lf(Rotated(loop, shift));
                ExpectTiling(lf.face, Triangles(lf.face), 2 * count - 2);
            }
        }
    }
    const auto slit = SlitSquare();
    for (size_t shift = 0; shift < slit.size(); ++shift) {
        SCOPED_TRACE("slit square started " + std::to_string(shift) + " corners later");
        LooseFace lf(Rotated(slit, shift));
        ASSERT_NEAR(lf.face.GetArea(), 84, 1e-12);
        ExpectTiling(lf.face, Triangles(lf.face));
    }
    // {name, loop, area, slits}: a slit's two sides are two triangles of no
    // area
    const std::vector<std::tuple<std::string, std::vector<P3>, double, size_t>> slits = {
        {"square with a slit", SquareWithASlit(), 100, 1},
        {"hexagon with two slits", HexagonWithTwoSlits(), 150 * std::sqrt(3.0), 2},
    };
    for (const auto& [name, loop, area, count] : slits) {
        for (size_t shift = 0; shift < loop.size(); ++shift) {
            SCOPED_TRACE(name + " started " + std::to_string(shift) + " corners later");
            LooseFace lf(Rotated(loop, shift));
            ASSERT_NEAR(lf.face.GetArea(), area, 1e-12 * area);
            ExpectTiling(lf.face, Triangles(lf.face), 2 * count);
        }
    }
}

// The triangles to draw are the face's triangles, but that each one of no
// area is one corner three times: a point, wherever its corners are drawn.
TEST(FaceTriangles, TrianglesToDrawOfNoAreaArePoints) {
    // {name, loop, triangles of no area}
    const std::vector<std::tuple<std::string, std::vector<P3>, size_t>> cases = {
        {"5 petals", builders::Petals(5, 1.0), 8},
        {"square with a slit", SquareWithASlit(), 2},
        {"hexagon with two slits", HexagonWithTwoSlits(), 4},
        {"convex, corner 1 in line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}}, 1},
        {"concave", Concave16(0), 0},
    };
    for (const auto& [name, loop, flats] : cases) {
        SCOPED_TRACE(name);
        LooseFace lf(loop);
        const auto tris = Triangles(lf.face);
        std::vector<CornerTriangle> drawn(tris.size());
        FaceTrianglesToDraw(lf.face, drawn.data());
        size_t points = 0;
        for (size_t i = 0; i < tris.size(); ++i) {
            const CornerTriangle& t = tris[i];
            const double* a = lf.face.corners[t[0]]->vertex->pos;
            const double* b = lf.face.corners[t[1]]->vertex->pos;
            const double* c = lf.face.corners[t[2]]->vertex->pos;
            double area = 0;  // squared, times 4
            for (int k = 0; k < 3; ++k) {
                const int u = (k + 1) % 3, v = (k + 2) % 3;
                const double cross = (b[u] - a[u]) * (c[v] - a[v]) - (b[v] - a[v]) * (c[u] - a[u]);
                area += cross * cross;
            }
            if (drawn[i] == t) {
                EXPECT_GT(area, 0) << i;
                continue;
            }
            ++points;
            EXPECT_EQ(drawn[i], (CornerTriangle{t[0], t[0], t[0]})) << i;
            EXPECT_EQ(area, 0) << i;
        }
        EXPECT_EQ(points, flats);
    }
}

// Large faces of the shapes users bring: a random star, a thick spiral, a
// comb, a coastline.
TEST(FaceTriangles, LargeConcaveFacesAreTiled) {
    // {name, loop, corners that may be left in line with their neighbours}
    struct Case {
        std::string name;
        std::vector<P3> loop;
        size_t flats;
    };
    const std::vector<Case> cases = {
        {"random star", builders::RandomStar(2000, 3), 0},
        {"thick spiral", builders::ThickSpiral(2000), 0},
        {"comb", builders::Comb(100), 400},
        {"Koch snowflake", builders::KochSnowflake(4), 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LooseFace lf(c.loop);
        ExpectTiling(lf.face, Triangles(lf.face), c.flats);
    }
}

// Triangles kept for a face are given only while its corners stay where they
// were: corners moved in place (as transforms, edits and undo move them)
// give the triangles of the new shape, convex ones the fan again.
TEST(FaceTriangles, MovedCornersGiveNewTriangles) {
    const int n = 200;
    LooseFace lf(builders::RandomStar(n, 1));
    ExpectTiling(lf.face, Triangles(lf.face));
    EXPECT_EQ(Triangles(lf.face), Triangles(lf.face));
    auto moveTo = [&](const std::vector<P3>& loop) {
        for (int k = 0; k < n; ++k)
            for (int d = 0; d < 3; ++d) lf.vertices[k]->pos[d] = loop[k][d];
        lf.face.ComputeNormal();
    };
    moveTo(builders::RandomStar(n, 2));
    ExpectTiling(lf.face, Triangles(lf.face));
    // started at another corner: the same points, in other places
    moveTo(Rotated(builders::RandomStar(n, 2), 1));
    ExpectTiling(lf.face, Triangles(lf.face));
    std::vector<P3> round;
    for (int k = 0; k < n; ++k) round.push_back({std::cos(k * 6.283185307179586 / n), std::sin(k * 6.283185307179586 / n), 0});
    moveTo(round);
    EXPECT_EQ(Triangles(lf.face), Fan(n));
    moveTo(builders::RandomStar(n, 1));
    ExpectTiling(lf.face, Triangles(lf.face));
}

// The views ask from several threads at once, the first time as well as
// later: every thread gets the face's own triangles.
TEST(FaceTriangles, ThreadsAskingAtOnceGetTheSameTriangles) {
    std::vector<std::unique_ptr<LooseFace>> faces;
    std::vector<std::vector<CornerTriangle>> alone;
    for (int f = 0; f < 8; ++f) {
        faces.push_back(std::make_unique<LooseFace>(builders::RandomStar(300, 10 + f)));
        LooseFace twin(builders::RandomStar(300, 10 + f));
        alone.push_back(Triangles(twin.face));
    }
    std::vector<std::vector<std::vector<CornerTriangle>>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const auto& f : faces) got[t].push_back(Triangles(f->face));
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (size_t i = 0; i < got[t].size(); ++i) EXPECT_EQ(got[t][i], alone[i % faces.size()]);
}

}  // namespace
