/*
 * Finds the edge or face under a window point, for models whose parts may be drawn apart. The edge
 * search runs here on SegmentNear and keeps the smallest depth; the face search is PickModelFace,
 * told to use display positions and accept faces of any corner count.
 */
#include "views/model3d/edit/ModelDevPick.h"

#include <limits>

#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "views/gl/ViewTransform.h"

ModelRecordRef PickModelDevEdge(const Model3D& model, const GLViewTransform& snapshot, double x,
                                double y, int partsSeparateIndex) {
    // SegmentNear takes the transform by non-const reference, so the caller's const snapshot is
    // copied once per pick.
    GLViewTransform t = snapshot;
    ModelRecordRef best;
    double bestDepth = std::numeric_limits<double>::infinity();
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (size_t i = 0; i < obj->edges.size(); ++i) {
            const ModelEdge& e = *obj->edges[i];
            if (!e.a || !e.b) continue;
            // Infinity stands for a miss: it fails the strict comparison below, so an edge with no
            // side in reach cannot become the pick.
            double depth = std::numeric_limits<double>::infinity();
            if (partsSeparateIndex != 0) {
                // Each side on its own seam; the nearer of the two counts.
                for (const ModelHalfEdge* c : {e.a, e.b}) {
                    double d = 0;
                    if (c->next && SegmentNear(t, c->extra, c->next->extra, x, y, d) && d < depth)
                        depth = d;
                }
            } else if (e.v1 && e.v2) {
                double d = 0;
                if (SegmentNear(t, e.v1->pos, e.v2->pos, x, y, d)) depth = d;
            }
            if (depth < bestDepth) bestDepth = depth, best = {obj->serial, uint32_t(i)};
        }
    }
    return best;
}

ModelRecordRef PickModelFaceOnDisplay(const Model3D& model, const GLViewTransform& snapshot,
                                      double x, double y) {
    return PickModelFace(model, snapshot, x, y, false, true);
}
