// Picks of the 3D view: ids that survive no replacement of their records,
// and the pure vertex, face and edge picks on a fixed camera snapshot.
#include <gtest/gtest.h>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"
#include "tests/views/IdentitySnapshot.h"
#include "views/gl/ViewTransform.h"
#include "views/model3d/edit/ModelPick.h"

namespace {

// Two squares over the same pixels, [-0.5, 0.5] square: face 0 far (z 0.5,
// vertices 0-3), face 1 near (z -0.5, vertices 4-7).
std::unique_ptr<PMdoc> TwoSquares() {
    return builders::MakeFromFaces({{-0.5, 0.5, 0.5},
                                    {0.5, 0.5, 0.5},
                                    {0.5, -0.5, 0.5},
                                    {-0.5, -0.5, 0.5},
                                    {-0.5, 0.5, -0.5},
                                    {0.5, 0.5, -0.5},
                                    {0.5, -0.5, -0.5},
                                    {-0.5, -0.5, -0.5}},
                                   {{0, 1, 2, 3}, {4, 5, 6, 7}});
}

const ModelObject& Obj(const PMdoc& doc) {
    return *doc.model->objects[0];
}

// The edge between two vertices of the first object.
const ModelEdge* EdgeOf(const PMdoc& doc, int v1, int v2) {
    const ModelObject& o = Obj(doc);
    for (const auto& e : o.edges)
        if ((e->v1 == o.vertices[v1].get() && e->v2 == o.vertices[v2].get()) ||
            (e->v1 == o.vertices[v2].get() && e->v2 == o.vertices[v1].get()))
            return e.get();
    return nullptr;
}

TEST(ModelPick, IdsResolveToTheirRecordsUntilTheModelIsReplaced) {
    auto doc = TwoSquares();
    const ModelObject& o = Obj(*doc);
    const Model3D* m = doc->model.get();
    const ModelHalfEdge* corner = o.faces[1]->corners[2].get();
    EXPECT_EQ(ResolveFace(m, RefOf(o.faces[1].get())), o.faces[1].get());
    EXPECT_EQ(ResolveEdge(m, RefOf(o.edges[3].get())), o.edges[3].get());
    EXPECT_EQ(ResolveVertex(m, RefOf(o.vertices[5].get())), o.vertices[5].get());
    EXPECT_EQ(ResolveCorner(m, RefOf(corner)), corner);
    EXPECT_TRUE(RefOf(static_cast<const ModelFace*>(nullptr)).empty());
    // An index past the list, and another model built from the same data.
    EXPECT_EQ(ResolveFace(m, {o.serial, 7}), nullptr);
    auto again = TwoSquares();
    EXPECT_EQ(ResolveFace(again->model.get(), RefOf(o.faces[1].get())), nullptr);
    EXPECT_EQ(ResolveFace(nullptr, RefOf(o.faces[1].get())), nullptr);
    // The picks as the view holds them resolve together.
    ModelPickState s;
    s.hoveredCorner = RefOf(corner);
    s.firstVertex = RefOf(o.vertices[0].get());
    const ModelPicks p = ResolvePicks(m, s);
    EXPECT_EQ(p.hoveredCorner, corner);
    EXPECT_EQ(p.firstVertex, o.vertices[0].get());
    EXPECT_EQ(p.hoveredFace, nullptr);
}

TEST(ModelPick, NearestDepthWinsWithinTheRadius) {
    auto doc = TwoSquares();
    const ModelObject& o = Obj(*doc);
    const GLViewTransform t = IdentitySnapshot();
    const ModelRecordRef none;
    struct Case {
        const char* name;
        double x, y;
        ModelRecordRef vertex, face, edge;
    } cases[] = {
        {"the centre: the near face", 100, 50, none, RefOf(o.faces[1].get()), none},
        {"9.9 pixels out from a corner: the near vertex", 43, 18, RefOf(o.vertices[4].get()), none,
         none},
        {"10.04 pixels out: nothing", 42.9, 17.9, none, none, none},
        {"the top side: the near edge", 100, 25, none, RefOf(o.faces[1].get()),
         RefOf(EdgeOf(*doc, 4, 5))},
        {"4.9 pixels above it", 100, 20.1, none, none, RefOf(EdgeOf(*doc, 4, 5))},
        {"5 pixels above: nothing", 100, 20, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PickModelVertex(*doc->model, t, c.x, c.y) == c.vertex);
        EXPECT_TRUE(PickModelFace(*doc->model, t, c.x, c.y, false) == c.face);
        EXPECT_TRUE(PickModelEdge(*doc->model, t, c.x, c.y, ModelEditMode::View) == c.edge);
    }
    // A hidden object offers nothing.
    doc->model->objects[0]->shown = 0;
    EXPECT_TRUE(PickModelFace(*doc->model, t, 100, 50, false).empty());
    EXPECT_TRUE(PickModelVertex(*doc->model, t, 50, 25).empty());
}

TEST(ModelPick, QuadsOnlyAndBoundariesByMode) {
    // Two triangles sharing the diagonal from (-0.5, 0.5) to (0.5, -0.5).
    auto doc = builders::MakeFromFaces(
        {{-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}, {-0.5, -0.5, 0}}, {{0, 1, 2}, {0, 2, 3}});
    const GLViewTransform t = IdentitySnapshot();
    EXPECT_FALSE(PickModelFace(*doc->model, t, 120, 40, false).empty());
    EXPECT_TRUE(PickModelFace(*doc->model, t, 120, 40, true).empty());
    const ModelRecordRef diagonal = RefOf(EdgeOf(*doc, 0, 2));
    const ModelRecordRef top = RefOf(EdgeOf(*doc, 0, 1));
    ASSERT_FALSE(diagonal.empty());
    struct Case {
        ModelEditMode mode;
        ModelRecordRef atDiagonal, atTop;
    } cases[] = {
        {ModelEditMode::View, diagonal, top},
        {ModelEditMode::CutEdges, diagonal, {}},
        {ModelEditMode::AvoidCutEdges, diagonal, {}},
        {ModelEditMode::SplitSmooth, diagonal, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_TRUE(PickModelEdge(*doc->model, t, 100, 50, c.mode) == c.atDiagonal);
        EXPECT_TRUE(PickModelEdge(*doc->model, t, 100, 25, c.mode) == c.atTop);
    }
}

}  // namespace
