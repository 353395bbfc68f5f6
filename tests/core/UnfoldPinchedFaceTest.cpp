// Faces whose corner loop passes one point twice, as modellers write a face
// with a hole (its outline joined to the hole along a seam run both ways) or
// two lobes meeting at one point: the unfolder lays them congruent to the
// model at every scale, and the checker judges such faces, laid right and
// laid wrong, correctly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

using Points = std::vector<std::array<double, 3>>;

// A 10 x 10 square with a 4 x 4 hole; the hole runs the other way round.
const Points kKeyhole = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                         {3, 3, 0}, {3, 7, 0},  {7, 7, 0},   {7, 3, 0}};

// Two triangles meeting at vertex 0.
const Points kBowTie = {{0, 0, 0}, {10, -5, 0}, {10, 4, 0}, {-9, 6, 0}, {-11, -3, 0}};

// Three triangles meeting at vertex 0, a third of a turn apart.
Points ThreeLobes() {
    const double deg = 3.14159265358979323846 / 180;
    auto at = [&](double r, double a) {
        return std::array<double, 3>{r * std::cos(a * deg), r * std::sin(a * deg), 0};
    };
    return {{0, 0, 0}, at(10, -20), at(8, 20), at(10, 100), at(10, 140), at(9, 220), at(10, 260)};
}

struct Shape {
    const char* name;
    Points points;
    std::vector<int> face;
};

std::vector<Shape> Shapes() {
    return {
        {"keyhole, seam at corner 0", kKeyhole, {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}},
        {"keyhole, started on the hole", kKeyhole, {4, 5, 6, 7, 4, 0, 1, 2, 3, 0}},
        {"keyhole, started off the seam", kKeyhole, {1, 2, 3, 0, 4, 5, 6, 7, 4, 0}},
        {"bow tie, started at the pinch", kBowTie, {0, 1, 2, 0, 3, 4}},
        {"bow tie, started off the pinch", kBowTie, {1, 2, 0, 3, 4, 0}},
        {"three lobes", ThreeLobes(), {0, 1, 2, 0, 3, 4, 0, 5, 6}},
    };
}

// The points scaled by k, and with `tilt` turned out of the xy plane about
// the x axis (by the angle whose cosine is 0.6: corners that tie on distance
// in the plane still tie).
Points Placed(const Points& ps, double k, bool tilt) {
    Points out;
    for (const auto& p : ps) {
        const double x = p[0] * k, y = p[1] * k;
        out.push_back(tilt ? std::array<double, 3>{x, 0.6 * y, 0.8 * y}
                           : std::array<double, 3>{x, y, 0});
    }
    return out;
}

double Dist3(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Every pair of the face's corners lies as far apart on the paper as in the
// model times the figure's scale: within 1e-6 of that distance, and within
// 1e-9 of the face's size for corners that are one point in the model.
::testing::AssertionResult CongruentOnPaper(const ModelFace& f, double scale) {
    const auto& cs = f.corners;
    double size = 0;
    for (size_t i = 0; i < cs.size(); ++i)
        for (size_t k = i + 1; k < cs.size(); ++k)
            size = std::max(size, Dist3(cs[i]->vertex->pos, cs[k]->vertex->pos) * scale);
    for (size_t i = 0; i < cs.size(); ++i) {
        for (size_t k = i + 1; k < cs.size(); ++k) {
            const double d3 = Dist3(cs[i]->vertex->pos, cs[k]->vertex->pos) * scale;
            const double d2 =
                std::hypot(cs[i]->pos2d[0] - cs[k]->pos2d[0], cs[i]->pos2d[1] - cs[k]->pos2d[1]);
            if (!(std::fabs(d2 - d3) <= 1e-6 * d3 + 1e-9 * size))
                return ::testing::AssertionFailure()
                       << "corners " << i << " and " << k << " lie " << d2 << " apart on paper, "
                       << d3 << " in the model";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(UnfoldPinchedFace, LaidCongruentAtEveryScale) {
    for (const Shape& shape : Shapes()) {
        for (const double k : {0.001, 1.0, 1000.0}) {
            for (const bool tilt : {false, true}) {
                SCOPED_TRACE(std::string(shape.name) + " x" + std::to_string(k) +
                             (tilt ? " tilted" : ""));
                fakes::PlatformGuard guard;
                const Points pts = Placed(shape.points, k, tilt);
                auto doc = builders::MakeFromFaces(pts, {shape.face});
                // The post-load passes keep the face, starting where it was
                // written.
                ASSERT_EQ(doc->model->objects.size(), 1u);
                ASSERT_EQ(doc->model->objects[0]->faces.size(), 1u);
                const ModelFace& f = *doc->model->objects[0]->faces[0];
                ASSERT_EQ(f.corners.size(), shape.face.size());
                ASSERT_EQ(f.corners[0]->vertex->pos[0], pts[shape.face[0]][0]);
                ASSERT_EQ(f.corners[0]->vertex->pos[1], pts[shape.face[0]][1]);

                ASSERT_TRUE(builders::Unfold(*doc));
                const DevFigure& fig = *doc->development;
                ASSERT_EQ(fig.parts.size(), 1u);
                EXPECT_TRUE(UnfoldingHolds(*doc->model, fig));
                EXPECT_TRUE(CongruentOnPaper(f, fig.scale));
            }
        }
    }
}

// A face that is not planar keeps its sides, pinched or not: a bow tie with
// one lobe bent out of the other's plane.
TEST(UnfoldPinchedFace, BentFaceKeepsItsSides) {
    Points bent = kBowTie;
    bent[3][2] = 4;
    bent[4][2] = -2;
    for (const double k : {0.001, 1.0, 1000.0}) {
        SCOPED_TRACE(k);
        fakes::PlatformGuard guard;
        auto doc = builders::MakeFromFaces(Placed(bent, k, false), {{0, 1, 2, 0, 3, 4}});
        ASSERT_EQ(doc->model->objects.at(0)->faces.size(), 1u);
        ASSERT_TRUE(builders::Unfold(*doc));
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));
    }
}

// The shape unfolded, then its corners put on the paper again by hand: model
// x and -y (the page's y runs down) times the figure's scale, with the
// corners from `from` on turned by `turn` radians about corner `about`. The
// check leaves out the placement on the paper.
std::vector<std::string> CheckLaidByHand(const Shape& shape, size_t about = 0, size_t from = 0,
                                         double turn = 0) {
    auto doc = builders::MakeFromFaces(shape.points, {shape.face});
    if (!builders::Unfold(*doc)) return {"no development"};
    ModelFace* f = doc->model->objects.at(0)->faces.at(0).get();
    const double* o = f->corners.at(about)->vertex->pos;
    for (size_t i = 0; i < f->corners.size(); ++i) {
        const double* p = f->corners[i]->vertex->pos;
        const double k = doc->development->scale;
        double x = (p[0] - o[0]) * k, y = -(p[1] - o[1]) * k;
        if (i >= from && turn != 0) {
            const double c = std::cos(turn), s = std::sin(turn);
            const double tx = x * c - y * s;
            y = x * s + y * c;
            x = tx;
        }
        f->corners[i]->pos2d[0] = x;
        f->corners[i]->pos2d[1] = y;
    }
    UnfoldCheckOptions opt;
    opt.checkPlacement = false;
    return CheckUnfolding(*doc->model, *doc->development, opt);
}

// Laid exactly, a pinched face is sound: the loop's two passes through the
// pinch may pair up either way there.
TEST(UnfoldPinchedFace, CheckerPassesAFaceLaidExactly) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        fakes::PlatformGuard guard;
        const auto lines = CheckLaidByHand(shape);
        EXPECT_TRUE(lines.empty()) << lines.front();
    }
}

// The hole turned about the seam's end on the outline: every side keeps its
// length, but the hole lies out of its place (turned by 135 degrees, outside
// the square).
TEST(UnfoldPinchedFace, CheckerSeesAHoleTurnedAboutThePinch) {
    fakes::PlatformGuard guard;
    const Shape keyhole = Shapes().front();
    for (const double degrees : {135.0, 10.0}) {
        SCOPED_TRACE(degrees);
        const auto lines = CheckLaidByHand(keyhole, 0, 5, degrees * 3.14159265358979323846 / 180);
        ASSERT_FALSE(lines.empty());
        bool pair = false;
        for (const auto& l : lines) pair = pair || l.find("two corners of a face") != l.npos;
        EXPECT_TRUE(pair) << lines.front();
    }
}

}  // namespace
