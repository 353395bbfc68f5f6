// The unfolder on awkward input: large planar regions of irregular
// triangles, closing of close corners next to other faces, faces that are
// not planar enough to lie flat as they are, and the checker's own output on
// outlines that pass many times through one point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/document/Document.h"
#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "support/CheckInvariants.h"
#include "support/FaceOverlap.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

// A box of nx x ny x nz cells whose sides are each one planar region of
// irregular triangles, as a CAD program writes them: the grid points inside
// a side are moved about in its plane, each cell is cut along a diagonal
// picked at random (two triangles per cell), and the coordinates are written
// in single precision, so the angles round a vertex inside a side add up to
// a full turn only to about 1e-7.
std::unique_ptr<PMdoc> MakeIrregularBox(int nx, int ny, int nz, double cell, uint32_t seed) {
    builders::Lcg rng(seed);
    std::vector<std::array<double, 3>> vs;
    std::map<std::tuple<int, int, int>, int> index;
    const int n[3] = {nx, ny, nz};
    auto vertex = [&](const int g[3], int u, int w) {
        const auto key = std::make_tuple(g[0], g[1], g[2]);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        std::array<double, 3> p{g[0] * cell, g[1] * cell, g[2] * cell};
        // Inside the side (not on the box's edges) a point moves in the side's plane.
        auto inner = [&](int k) { return g[k] > 0 && g[k] < n[k]; };
        if (inner(u) && inner(w)) {
            p[u] += rng.Uniform(-0.2, 0.2) * cell;
            p[w] += rng.Uniform(-0.2, 0.2) * cell;
        }
        for (double& x : p) x = static_cast<float>(x);
        vs.push_back(p);
        index.emplace(key, static_cast<int>(vs.size()) - 1);
        return static_cast<int>(vs.size()) - 1;
    };
    // Each side: the fixed axis and its value, then the two axes in the order
    // whose cross product points out of the box.
    struct Side {
        int fixed, at, u, w;
    };
    const Side sides[6] = {{2, 0, 1, 0},  {2, nz, 0, 1}, {1, 0, 0, 2},
                           {1, ny, 2, 0}, {0, 0, 2, 1},  {0, nx, 1, 2}};
    std::vector<std::vector<int>> faces;
    for (const Side& s : sides) {
        for (int i = 0; i < n[s.u]; ++i) {
            for (int j = 0; j < n[s.w]; ++j) {
                int q[4];
                const int du[4] = {0, 1, 1, 0}, dw[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    int g[3];
                    g[s.fixed] = s.at;
                    g[s.u] = i + du[k];
                    g[s.w] = j + dw[k];
                    q[k] = vertex(g, s.u, s.w);
                }
                if (rng.Uniform(0, 1) < 0.5) {
                    faces.push_back({q[0], q[1], q[2]});
                    faces.push_back({q[0], q[2], q[3]});
                } else {
                    faces.push_back({q[0], q[1], q[3]});
                    faces.push_back({q[1], q[2], q[3]});
                }
            }
        }
    }
    return builders::MakeFromFaces(vs, faces);
}

UnfoldCheckOptions AfterClosing() {
    UnfoldCheckOptions opt;
    opt.lengthSlack = CloseCornerJoinDistance();
    return opt;
}

TEST(UnfoldRobustness, IrregularPlanarRegionsPassTheCheck) {
    struct Case {
        int nx, ny, nz;
        double cell;
        uint32_t seed;
    };
    // About 10k faces each, in millimetre-like and metre-like units.
    for (const Case& c :
         {Case{48, 32, 16, 5.0, 1}, Case{48, 32, 16, 0.005, 2}, Case{40, 40, 20, 1.0, 3}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        fakes::PlatformGuard guard;
        auto doc = MakeIrregularBox(c.nx, c.ny, c.nz, c.cell, c.seed);
        ASSERT_TRUE(builders::Unfold(*doc));
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, AfterClosing()));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

// The unfolder and the checker judge a near touch by one distance. A U of
// one face and a triangle folded flat into its notch, the triangle's tip
// short of the notch's far wall by `gap` times the touch distance: nearer
// than that distance the join is refused (two parts), farther it is made and
// the check holds.
TEST(UnfoldRobustness, UnfolderAndCheckerAgreeOnATouch) {
    struct Case {
        double gap;
        size_t parts;
    };
    for (const Case& c : {Case{0.3, 2}, Case{3, 1}, Case{30, 1}}) {
        SCOPED_TRACE("gap " + std::to_string(c.gap));
        fakes::PlatformGuard guard;
        // The size the touch distance is taken from, before the faces exist.
        auto probe = builders::MakeFromFaces({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}}, {{0, 1, 2}});
        const double d = c.gap * OverlapTolerance(probe->model->size);
        auto doc = builders::MakeFromFaces({{0, 0, 0},
                                            {30, 0, 0},
                                            {30, 20, 0},
                                            {20, 20, 0},
                                            {20, 10, 0},
                                            {10, 10, 0},
                                            {10, 20, 0},
                                            {0, 20, 0},
                                            {20 - d, 15, 0}},
                                           {{0, 1, 2, 3, 4, 5, 6, 7}, {6, 5, 8}});
        ASSERT_EQ(doc->model->size, probe->model->size);
        ASSERT_TRUE(builders::Unfold(*doc));
        EXPECT_EQ(doc->development->parts.size(), c.parts);
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, AfterClosing()));
    }
}

// A flat sheet of n x n unit cells cut into triangles, its middle vertex
// lifted by `lift`: the faces round it then have a little less than a full
// turn, so their fan cannot close on the paper and leaves a thin gap that
// closing close corners shuts.
std::unique_ptr<PMdoc> MakeLiftedSheet(int n, double cell, double lift, uint32_t seed) {
    builders::Lcg rng(seed);
    std::vector<std::array<double, 3>> vs;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vs.push_back({i * cell, j * cell, i == n / 2 && j == n / 2 ? lift : 0.0});
    std::vector<std::vector<int>> faces;
    auto at = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (rng.Uniform(0, 1) < 0.5) {
                faces.push_back({a, b, c});
                faces.push_back({a, c, d});
            } else {
                faces.push_back({a, b, d});
                faces.push_back({b, c, d});
            }
        }
    }
    return builders::MakeFromFaces(vs, faces);
}

// Closing a gap moves its ends; the faces folded to those corners must move
// with them, or they reach into each other by a fraction of the gap.
TEST(UnfoldRobustness, ClosingCloseCornersLeavesNoFaceOverlap) {
    for (double lift : {0.001, 0.002, 0.004, 0.01, 0.02}) {
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE("lift " + std::to_string(lift) + " seed " + std::to_string(seed));
            fakes::PlatformGuard guard;
            auto doc = MakeLiftedSheet(6, 10.0, lift, seed);
            ASSERT_TRUE(builders::Unfold(*doc));
            const auto overlaps = FindFaceOverlaps(*doc->development);
            EXPECT_TRUE(overlaps.empty())
                << overlaps.size() << " overlaps, first: " << (overlaps.empty() ? "" : overlaps[0]);
            EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, AfterClosing()));
            EXPECT_TRUE(InvariantsHold(*doc));
        }
    }
}

// A quad whose corners, seen along its best plane, run round as a bow-tie
// (as scanned models have them): on the paper it must not cross itself.
TEST(UnfoldRobustness, TwistedQuadDoesNotCrossItself) {
    using Quad = std::vector<std::array<double, 3>>;
    const Quad quads[] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0.05}, {1, 1.5, -0.05}},
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0.2}, {1, 1.5, -0.2}},
        {{0, 0, 0}, {1, 0, 0}, {0.2, 1, 0.5}, {1.5, 1.2, -0.5}},
        {{0, 0, 0}, {2, 0, 0}, {1, 1, 0.2}, {1, -0.5, -0.2}},
    };
    for (size_t i = 0; i < std::size(quads); ++i) {
        SCOPED_TRACE("quad " + std::to_string(i));
        fakes::PlatformGuard guard;
        auto doc = builders::MakeFromFaces(quads[i], {{0, 1, 2, 3}});
        ASSERT_TRUE(builders::Unfold(*doc));
        ASSERT_EQ(doc->development->parts.size(), 1u);
        ASSERT_EQ(doc->development->parts[0]->faces.at(0)->corners.size(), 4u);
        const auto crossing = FindSelfCrossingFaces(*doc->development);
        EXPECT_TRUE(crossing.empty());
    }
}

// An outline of many corners over three points passes each point hundreds
// of times: the check reports a bounded number of lines, not one per pair.
TEST(UnfoldRobustness, CheckerCapsRepeatedPassReports) {
    fakes::PlatformGuard guard;
    constexpr int kCorners = 3000;
    std::vector<std::array<double, 3>> vs;
    std::vector<int> face;
    for (int i = 0; i < kCorners; ++i) {
        const double t = 2 * 3.14159265358979323846 * i / kCorners;
        vs.push_back({10 * std::cos(t), 10 * std::sin(t), 0});
        face.push_back(i);
    }
    auto doc = builders::MakeFromFaces(vs, {face});
    builders::PrepareForUnfold(*doc);
    CUnfolder unfolder;
    unfolder.PrepareUnfold(doc->model.get());
    ASSERT_EQ(unfolder.figure->parts.size(), 1u);
    const double points[3][2] = {{0, 0}, {0, 10}, {10, 0}};
    const ModelFace* f = unfolder.figure->parts[0]->faces.at(0);
    ASSERT_EQ(f->corners.size(), static_cast<size_t>(kCorners));
    for (int i = 0; i < kCorners; ++i) {
        f->corners[i]->pos2d[0] = points[i % 3][0];
        f->corners[i]->pos2d[1] = points[i % 3][1];
    }
    UnfoldCheckOptions opt;
    opt.checkPlacement = false;
    opt.lengthTolerance = opt.nonPlanarLengthTolerance = 1e9;
    const auto lines = CheckUnfolding(*doc->model, *unfolder.figure, opt);
    size_t passes = 0;
    for (const std::string& l : lines) passes += l.find("passes twice") != std::string::npos;
    EXPECT_GT(passes, 0u);
    EXPECT_LE(lines.size(), 20u);
}

}  // namespace
