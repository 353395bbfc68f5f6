#include "views/model3d/edit/ModelDevPick.h"

#include <limits>

#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "views/gl/ViewTransform.h"

namespace {

// Distance within the edge radius and the depth interpolated at the nearest
// point of the projected segment p-q; false when the segment is too far or
// an end has no place in the window.
bool SegmentNear(GLViewTransform& t, const double* p, const double* q, double x, double y,
                 double& depth) {
    ProjectedPoint a, b;
    if (!t.ProjectPoint(a, p[0], p[1], p[2]) || !t.ProjectPoint(b, q[0], q[1], q[2])) return false;
    double s = 0;
    const double d = DistancePointToSegment2D(a.x, a.y, b.x, b.y, x, y, s);
    if (!(d < kEdgePickRadius)) return false;
    depth = s * b.depth + (1 - s) * a.depth;
    return true;
}

}  // namespace

ModelRecordRef PickModelDevEdge(const Model3D& model, const GLViewTransform& snapshot, double x,
                                double y, int partsSeparateIndex) {
    GLViewTransform t = snapshot;
    ModelRecordRef best;
    double bestDepth = std::numeric_limits<double>::infinity();
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (size_t i = 0; i < obj->edges.size(); ++i) {
            const ModelEdge& e = *obj->edges[i];
            if (!e.a || !e.b) continue;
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
