// A face that is not convex: its normal and area follow the turning of its
// whole loop, wherever the loop starts. The model is a prism over a concave
// 16-gon; its bottom face is the concave one, written starting at each of its
// corners in turn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/RunTempFolder.h"
#include "support/UnfoldChecker.h"

namespace {

const std::string kFixture = std::string(FOLDERON_TEST_DATA) + "/obj/concave_prism.obj";

std::vector<std::string> FixtureLines() {
    std::ifstream in(kFixture);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The fixture with its bottom face ("f 1 16 15 ... 2") started `shift`
// corners later; the path of the file written.
std::string PrismStartedAt(int shift) {
    std::ostringstream out;
    for (const std::string& line : FixtureLines()) {
        if (line.rfind("f 1 16 ", 0) != 0) {
            out << line << '\n';
            continue;
        }
        std::istringstream words(line.substr(2));
        std::vector<std::string> loop;
        for (std::string w; words >> w;) loop.push_back(w);
        out << 'f';
        for (size_t i = 0; i < loop.size(); ++i)
            out << ' ' << loop[(i + static_cast<size_t>(shift)) % loop.size()];
        out << '\n';
    }
    const std::string path = (testsupport::RunTempFolder() /
                              ("concave_prism_" + std::to_string(shift) + ".obj"))
                                 .string();
    std::ofstream(path) << out.str();
    return path;
}

// The true area of the 16-gon, by the shoelace formula over the fixture's
// first 16 vertices.
double ShoelaceArea() {
    std::vector<std::array<double, 2>> ps;
    for (const std::string& line : FixtureLines()) {
        if (line.rfind("v ", 0) != 0 || ps.size() == 16) continue;
        std::istringstream in(line.substr(2));
        double x, y;
        in >> x >> y;
        ps.push_back({x, y});
    }
    double twice = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        const auto& p = ps[i];
        const auto& q = ps[(i + 1) % ps.size()];
        twice += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(twice) / 2;
}

const ModelFace* BottomFace(const PMdoc& doc) {
    for (const auto& obj : doc.model->objects)
        for (const auto& f : obj->faces) {
            bool bottom = f->corners.size() == 16;
            for (const auto& c : f->corners) bottom = bottom && c->vertex->pos[2] == 0;
            if (bottom) return f.get();
        }
    return nullptr;
}

TEST(ConcaveFace, NormalAndAreaFollowTheLoopFromEveryStartCorner) {
    const double area = ShoelaceArea();
    ASSERT_NEAR(area, 0.67, 0.01);
    for (int shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE("bottom loop started " + std::to_string(shift) + " corners later");
        fakes::PlatformGuard guard;
        auto doc = builders::LoadModelFile(PrismStartedAt(shift));
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->model->GetFaceCount(false), 18);
        const ModelFace* bottom = BottomFace(*doc);
        ASSERT_NE(bottom, nullptr);

        // The loop runs clockwise seen from +z: the outside is below.
        EXPECT_NEAR(bottom->normal[0], 0, 1e-12);
        EXPECT_NEAR(bottom->normal[1], 0, 1e-12);
        EXPECT_NEAR(bottom->normal[2], -1, 1e-12);
        EXPECT_NEAR(bottom->planeD, 0, 1e-12);
        EXPECT_NEAR(bottom->GetArea(), area, 1e-12);

        ASSERT_TRUE(builders::Unfold(*doc));
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development));

        // Every side of the bottom meets a wall at a right angle, a mountain
        // fold; on the paper a fold of it is a mountain line and a flap on it
        // is a mountain edge's.
        for (const auto& c : bottom->corners) {
            ASSERT_NE(c->edge, nullptr);
            EXPECT_NEAR(c->edge->foldAngle, 90, 1e-9);
            EXPECT_EQ(c->edge->mountain, 1);
            ASSERT_NE(c->outline, nullptr);
            const uint32_t kind = c->outline->lineKind;
            if (c->joinedTwin) EXPECT_EQ(kind, kLineMountain);
            else EXPECT_TRUE(kind == kLineCut || kind == kLineFlapMountain) << kind;
        }
    }
}

}  // namespace
