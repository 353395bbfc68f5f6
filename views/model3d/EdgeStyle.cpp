/*
 * Picks an edge's line style by a cascade of early returns, so the order of the tests is the
 * priority. Hover and designation marks come before the culling tests, which keeps a marked edge
 * visible even when it is nearly flat. An empty style means that nothing is drawn.
 */
#include "views/model3d/EdgeStyle.h"

#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "views/gl/DisplayColors.h"

namespace {

EdgeStyle Style(float width, float r, float g, float b) {
    EdgeStyle s;
    s.draw = true;
    s.width = width;
    s.rgb[0] = r, s.rgb[1] = g, s.rgb[2] = b;
    return s;
}

EdgeStyle TableStyle(float width, int entry) {
    const DisplayColor c = GetDisplayColor(entry);
    return Style(width, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
}

}  // namespace

EdgeStyle EdgeLineStyle(const ModelHalfEdge& corner, bool plain, const EdgeRuleContext& ctx) {
    const ModelEdge* edge = corner.edge;
    if (!plain && edge) {
        if (ctx.hoveredEdge && edge == ctx.hoveredEdge) return Style(5, 0, 0.6f, 0);
        if (!ctx.hasDevelopment) {
            // Testing hoveredEdge first keeps an edge without a partner from matching when nothing
            // is hovered.
            if (ctx.symmetricSelection && ctx.hoveredEdge && edge->partner == ctx.hoveredEdge) {
                return Style(5, 0, 0.6f, 0);
            }
            using M = ModelEditMode;
            const M m = ctx.editMode;
            if ((m == M::View || m == M::CutEdges || m == M::AvoidCutEdges || m == M::ShapeOps) &&
                edge->designation == 1) {
                return TableStyle(3, kColorCutDesignated);
            }
            if (m == M::SplitSmooth && edge->splitMark) return Style(3, 1, 0, 1);
        }
    }
    // The limit itself is still drawn: with angleEps 175, an angle of 176 is dropped and 175 is
    // not. With a development, only sides joined to their twin are dropped, so cut sides stay.
    if (edge && ctx.cullEdge && edge->foldAngle > ctx.angleEps &&
        (!ctx.hasDevelopment || corner.joinedTwin)) {
        return {};
    }
    if (ctx.hasDevelopment && corner.outline && corner.outline->flat && corner.joinedTwin) return {};
    if (ctx.faceColorMode == 2) return Style(1, 0.6f, 0.6f, 0.5f);
    if (!plain && !corner.twin) {
        return ctx.useEdgeColor ? TableStyle(3, kColorBoundary) : Style(1, 0, 0, 0);
    }
    if (!ctx.useEdgeColor) return Style(1, 0, 0, 0);
    // A corner without an edge counts as mountain.
    const bool mountain = !edge || edge->mountain;
    return TableStyle(ctx.emphasizeFoldLines ? 3 : 1, mountain ? kColorMountain : kColorValley);
}
