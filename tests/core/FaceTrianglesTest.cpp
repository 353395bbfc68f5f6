// The triangles that fill a face: the fan for a convex face, ears for a
// concave one, the fan again for a loop with no area.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"

namespace {

using P3 = std::array<double, 3>;

// A face of its own (no object, no model) over the given loop.
struct LooseFace {
    std::vector<std::unique_ptr<ModelVertex>> vertices;
    ModelFace face{nullptr};

    explicit LooseFace(const std::vector<P3>& loop) {
        for (const P3& p : loop) {
            vertices.push_back(std::make_unique<ModelVertex>(p[0], p[1], p[2]));
            face.AddCorner(vertices.back().get());
        }
        face.LinkCornersInOrder();
        face.ComputeNormal();
    }
};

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
    std::vector<P3> started;
    for (int i = 0; i < 16; ++i) started.push_back(loop[(i + shift) % 16]);
    return started;
}

// An L in a tilted plane (x + z = 1), so that no coordinate plane holds it.
std::vector<P3> TiltedL() {
    const double uv[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<P3> loop;
    for (const auto& q : uv) loop.push_back({q[0] * 0.6, q[1], 1 - q[0] * 0.6});
    return loop;
}

// Checks that the triangles tile the face: n - 2 of them, every one turning
// with the face's normal, their areas adding up to the face's.
void ExpectTiling(const ModelFace& f, const std::vector<CornerTriangle>& tris) {
    const size_t n = f.corners.size();
    ASSERT_EQ(tris.size(), n - 2);
    double sum = 0;
    for (const CornerTriangle& t : tris) {
        for (uint32_t i : t) ASSERT_LT(i, n);
        const double* a = f.corners[t[0]]->vertex->pos;
        const double* b = f.corners[t[1]]->vertex->pos;
        const double* c = f.corners[t[2]]->vertex->pos;
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double along = cr[0] * f.normal[0] + cr[1] * f.normal[1] + cr[2] * f.normal[2];
        EXPECT_GT(along, 0) << t[0] << " " << t[1] << " " << t[2];
        sum += std::fabs(along) / 2;
    }
    EXPECT_NEAR(sum, f.GetArea(), 1e-12);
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
        std::vector<P3> started;
        for (int i = 0; i < 6; ++i) started.push_back(l[(i + shift) % 6]);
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

}  // namespace
