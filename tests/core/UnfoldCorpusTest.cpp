// End to end: real OBJ files read by the importer, put through the post-load
// passes and unfolded; the independent check holds on every development.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "support/CheckInvariants.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

bool UnfoldDoc(PMdoc& doc) {
    return builders::Unfold(doc);
}

TEST(UnfoldCorpus, ObjModelsUnfoldIntoSoundDevelopments) {
    for (const char* rel :
         {"OBJ/box.obj", "OBJ/cube_usemtl.obj", "OBJ/concave_polygon.obj", "OBJ/spider.obj"}) {
        SCOPED_TRACE(rel);
        fakes::PlatformGuard guard;
        auto doc = builders::LoadCorpusModel(rel);
        ASSERT_NE(doc, nullptr);
        ASSERT_FALSE(doc->model->objects.empty());
        ASSERT_TRUE(UnfoldDoc(*doc));
        UnfoldCheckOptions opt;
        opt.lengthSlack = CloseCornerJoinDistance();
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, opt));
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST(UnfoldCorpus, BoxUnfoldsIntoOneNet) {
    fakes::PlatformGuard guard;
    auto doc = builders::LoadCorpusModel("OBJ/box.obj");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(UnfoldDoc(*doc));
    ASSERT_EQ(doc->development->parts.size(), 1u);
    EXPECT_EQ(doc->development->parts[0]->faces.size(), 6u);
}

// One concave face of 66 corners: laid flat as it is, every two corners at
// their distance in the model times the scale.
TEST(UnfoldCorpus, ConcavePolygonKeepsItsShape) {
    fakes::PlatformGuard guard;
    auto doc = builders::LoadCorpusModel("OBJ/concave_polygon.obj");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(UnfoldDoc(*doc));
    const DevFigure& fig = *doc->development;
    ASSERT_EQ(fig.parts.size(), 1u);
    ASSERT_EQ(fig.parts[0]->faces.size(), 1u);
    const ModelFace* f = fig.parts[0]->faces[0];
    ASSERT_GT(f->corners.size(), 60u);
    double worst = 0;
    for (auto& p : f->corners) {
        for (auto& q : f->corners) {
            const double d2 = std::hypot(p->pos2d[0] - q->pos2d[0], p->pos2d[1] - q->pos2d[1]);
            const double d3 = Distance3D(p->vertex->pos, q->vertex->pos) * fig.scale;
            worst = std::max(worst, std::fabs(d2 - d3));
        }
    }
    EXPECT_LT(worst, 1e-9 * fig.scale * doc->model->size);
}

}  // namespace
