// Parts whose faces are concave, on the paper: the L and the comb prisms of
// tests/data/obj, unfolded. A point is in a part where one of its faces' own
// outlines holds it, so the notch of a cap stays free for the flaps that
// stand in it, and those flaps are output whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "support/CorpusModels.h"
#include "support/FaceOverlap.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// Points closer than this to a face's side are on an outline, where the
// borders of triangles and the even-odd rule may differ.
constexpr double kOnOutlineMM = 1e-6;

// Whether some part has a face with a corner where its outline turns back
// (the paper positions cross the other way from the loop's own turning).
bool HasConcaveFace(const DevFigure& fig) {
    for (const auto& part : fig.parts)
        for (const ModelFace* f : part->faces) {
            const auto& cs = f->corners;
            const size_t n = cs.size();
            double area = 0;
            for (size_t i = 0; i < n; ++i) {
                const ModelHalfEdge& a = *cs[i];
                const ModelHalfEdge& b = *cs[(i + 1) % n];
                area += a.pos2d[0] * b.pos2d[1] - b.pos2d[0] * a.pos2d[1];
            }
            for (size_t i = 0; i < n; ++i) {
                const ModelHalfEdge& a = *cs[(i + n - 1) % n];
                const ModelHalfEdge& b = *cs[i];
                const ModelHalfEdge& c = *cs[(i + 1) % n];
                const double turn = (b.pos2d[0] - a.pos2d[0]) * (c.pos2d[1] - b.pos2d[1]) -
                                    (b.pos2d[1] - a.pos2d[1]) * (c.pos2d[0] - b.pos2d[0]);
                if (turn * area < 0) return true;
            }
        }
    return false;
}

Box2D PartsBox(const DevFigure& fig) {
    Box2D box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto& part : fig.parts) {
        const DevRect& r = part->bounds;
        box = {std::min(box.x0, r.x), std::min(box.y0, r.y), std::max(box.x1, r.x + r.w),
               std::max(box.y1, r.y + r.h)};
    }
    return box;
}

double Length(const OutputSegment& s) {
    return std::hypot(s.x2 - s.x1, s.y2 - s.y1);
}

// The prism of the file named by the parameter, unfolded.
class ConcavePartTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        doc = builders::LoadModelFile(std::string(FOLDERON_TEST_DATA) + "/obj/" + GetParam());
        ASSERT_TRUE(doc);
        ASSERT_TRUE(builders::Unfold(*doc));
        ASSERT_TRUE(HasConcaveFace(fig()));
    }
    DevFigure& fig() { return *doc->development; }

    fakes::PlatformGuard guard;
    std::unique_ptr<PMdoc> doc;
};

// With no flap counted yet, the point tests say exactly what the faces'
// outlines say, over a grid that covers every part and its notches.
TEST_P(ConcavePartTest, PointTestsFollowTheFaceOutlines) {
    DevFigure& fig = this->fig();
    for (const auto& part : fig.parts)
        for (const auto& rec : part->outline) rec->collected = 0;
    const FlapClipper clipper(fig);
    const Box2D box = PartsBox(fig);
    int inside = 0, outside = 0, wrongPart = 0, wrongClip = 0;
    // A step that is no fraction of the whole millimetres of the models.
    const double step = 0.37;
    for (double y = box.y0 + step / 3; y < box.y1; y += step)
        for (double x = box.x0 + step / 3; x < box.x1; x += step) {
            double nearest = 0;
            const auto holding = FacesHoldingPagePoint(fig, x, y, &nearest);
            if (nearest < kOnOutlineMM) continue;
            ++(holding.empty() ? outside : inside);
            for (const auto& part : fig.parts) {
                const bool want =
                    std::any_of(holding.begin(), holding.end(),
                                [&](const ModelFace* f) { return f->part == part.get(); });
                if (PointInPart({x, y}, *part) != want) ++wrongPart;
            }
            if (clipper.PointInPartOrFlap({x, y}) == holding.empty()) ++wrongClip;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
    EXPECT_EQ(wrongPart, 0);
    EXPECT_EQ(wrongClip, 0);
}

// The flap sides collected for output keep every stretch that lies outside
// all faces; none of them is dropped for lying in a cap's notch. The flaps of
// these two prisms do not lie over one another, so the clipping against
// earlier flaps takes nothing away here.
TEST_P(ConcavePartTest, FlapOutlinesOutsideThePartsAreKeptWhole) {
    DevFigure& fig = this->fig();
    ASSERT_TRUE(doc->settings.bDrawFlap);
    std::vector<OutputSegment> whole, kept;
    CollectFlapShapes(fig, whole, false);
    CollectFlapShapes(fig, kept, true);
    // The length of the whole flap sides outside every face, by samples
    // 0.01 mm apart.
    const double step = 0.01;
    double outside = 0;
    for (const OutputSegment& s : whole) {
        if (!s.flapSide) continue;
        const double len = Length(s);
        const int samples = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int i = 0; i < samples; ++i) {
            const double t = (i + 0.5) / samples;
            const double x = s.x1 + t * (s.x2 - s.x1), y = s.y1 + t * (s.y2 - s.y1);
            if (FacesHoldingPagePoint(fig, x, y, nullptr).empty()) outside += len / samples;
        }
    }
    double keptLength = 0;
    for (const OutputSegment& s : kept)
        if (s.flapSide) keptLength += Length(s);
    EXPECT_GT(outside, 100);
    EXPECT_NEAR(keptLength, outside, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Prisms, ConcavePartTest,
                         ::testing::Values("l_prism.obj", "comb_prism.obj"));

}  // namespace
