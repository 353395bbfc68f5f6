/*
 * Checks which payloads a PointGrid hands to a ForNear callback, and in what order. The helpers
 * fill a grid, by repeated Add calls or by a single Build, and collect the visited payloads; a
 * payload is the point's index, so a result can be traced back to its point. The first test
 * compares exact visiting orders on small hand-made sets, the second holds pseudo-random points
 * against a brute-force box check. Both tests run their points through both ways of filling, which
 * must meet the same expectations.
 */
#include "core/base/PointGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using P = std::array<double, 3>;

// The payloads a search visits, in visiting order.
std::vector<uint32_t> Visit(const PointGrid<uint32_t>& grid, const P& q, double r) {
    std::vector<uint32_t> out;
    grid.ForNear(q.data(), r, [&](uint32_t i) { out.push_back(i); });
    return out;
}

// The grid of the points, payload = number, entered all at once or one by
// one.
PointGrid<uint32_t> Grid(const std::vector<P>& pts, double cell, bool oneByOne) {
    PointGrid<uint32_t> grid(cell);
    if (oneByOne) {
        for (size_t i = 0; i < pts.size(); ++i) grid.Add(pts[i].data(), static_cast<uint32_t>(i));
    } else {
        grid.Build(
            pts.size(), [&](size_t i) { return pts[i].data(); },
            [](size_t i) { return static_cast<uint32_t>(i); });
    }
    return grid;
}

TEST(PointGridTest, FindsThePointsInTheCellsTheBoxTouches) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<P> pts;
        P q;
        double r;
        // Selection goes by cell, not by exact distance: around 1.5 with radius 0.5 the box
        // touches cells 1 and 2, so 2.0001 is expected although it is 0.5001 away, while 0.9999 in
        // cell 0 is not.
        std::vector<uint32_t> expected;  // in visiting order
    };
    // Cells come in ascending order, x before y before z. In "negative coordinates" point 0 lies
    // in cell (-4, -8, -1) and point 1 in (-4, -9, 0), so y decides and 1 comes first.
    const std::vector<Case> cases = {
        {"across a cell border, not beyond the box",
         {{0.95, 0.5, 0.5}, {1.05, 0.5, 0.5}, {2.5, 0.5, 0.5}},
         {1.0, 0.5, 0.5},
         0.1,
         {0, 1}},
        {"across the corner of eight cells",
         {{0.01, 0.01, 0.01}, {-0.01, -0.01, -0.01}, {-0.01, 0.01, -0.01}, {0.01, -0.01, 0.01}},
         {0, 0, 0},
         0.05,
         {1, 2, 3, 0}},
        {"negative coordinates",
         {{-3.2, -7.9, -0.1}, {-3.3, -8.05, 0.05}, {3.2, 7.9, 0.1}},
         {-3.25, -8.0, 0},
         0.2,
         {1, 0}},
        {"radius exactly on a border, both sides",
         {{2.0, 0.5, 0.5}, {1.0, 0.5, 0.5}, {2.0001, 0.5, 0.5}, {0.9999, 0.5, 0.5}},
         {1.5, 0.5, 0.5},
         0.5,
         {1, 0, 2}},
        {"radius exactly on a border, negative side",
         {{-2.0, -0.5, -0.5}, {-1.0, -0.5, -0.5}, {-2.0001, -0.5, -0.5}},
         {-1.5, -0.5, -0.5},
         0.5,
         {0, 1}},
        {"one cell, entries in their order", {{0.3, 0.3, 0.3}, {0.1, 0.2, 0.3}, {0.2, 0.1, 0.9}},
         {0.5, 0.5, 0.5}, 0.01, {0, 1, 2}},
        {"empty grid", {}, {0, 0, 0}, 10, {}},
        {"a point that is not a number is near nothing",
         {{nan, 0, 0}, {0, 0, 0}},
         {0, 0, 0},
         0.5,
         {1}},
        {"a query that is not a number finds nothing", {{0, 0, 0}}, {nan, 0, 0}, 0.5, {}},
        {"far out, the outermost cells are shared",
         {{1e300, 0, 0}, {inf, 0, 0}, {-1e300, 0, 0}},
         {2e300, 0, 0},
         0.5,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool oneByOne : {false, true}) {
            SCOPED_TRACE(oneByOne ? "added one by one" : "built at once");
            const PointGrid<uint32_t> grid = Grid(c.pts, 1.0, oneByOne);
            EXPECT_EQ(Visit(grid, c.q, c.r), c.expected);
        }
    }
}

// Against the distance to every point: nothing within the radius is missed,
// whatever the cell width, and entries added later (which grow the table)
// keep the order of entry.
TEST(PointGridTest, MissesNothingWithinTheRadius) {
    std::vector<P> pts;
    // A fixed seed gives the same points on each run, so a failing index can be reproduced.
    uint64_t s = 12345;
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0 * 8 - 4;  // [-4, 4)
    };
    for (int i = 0; i < 3000; ++i) pts.push_back({next(), next(), next()});
    // The widths run from far below the radius, where the box spans about 17 cells per axis, to
    // one where the points fill just cells -1 and 0 on each axis.
    for (double cell : {0.05, 0.3, 1.0, 7.0}) {
        SCOPED_TRACE(cell);
        for (bool oneByOne : {false, true}) {
            const PointGrid<uint32_t> grid = Grid(pts, cell, oneByOne);
            ASSERT_EQ(grid.Size(), pts.size());
            for (size_t k = 0; k < pts.size(); k += 97) {
                const P& q = pts[k];
                const double r = 0.4;
                std::vector<bool> seen(pts.size(), false);
                uint32_t last = 0;
                // No point here can lie in this cell, so the first visit skips the order check and
                // payload 0 may come first.
                int64_t lastCell[3] = {INT64_MIN, 0, 0};
                grid.ForNear(q.data(), r, [&](uint32_t i) {
                    seen[i] = true;
                    const int64_t c[3] = {grid.Cell(pts[i][0]), grid.Cell(pts[i][1]),
                                          grid.Cell(pts[i][2])};
                    if (std::equal(c, c + 3, lastCell)) {
                        EXPECT_GT(i, last);
                    }
                    std::copy(c, c + 3, lastCell);
                    last = i;
                });
                for (size_t i = 0; i < pts.size(); ++i) {
                    bool within = true;
                    // Compares per axis, so this is the box around q; it demands more than the
                    // sphere of radius r would.
                    for (int a = 0; a < 3; ++a) within = within && std::fabs(pts[i][a] - q[a]) <= r;
                    if (within) {
                        EXPECT_TRUE(seen[i]) << "point " << i;
                    }
                }
            }
        }
    }
}

}  // namespace
