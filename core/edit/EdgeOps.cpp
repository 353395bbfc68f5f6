/*
 * Changes the marks on a model's edges and moves its vertices as a whole. An edge carries two
 * independent marks, designation (1 cut, 2 avoid) and splitMark, and the edit mode decides which
 * of them an operation writes. The click functions near the end check the pick, hand path and loop
 * work to FindShortestEdgePath and PropagateAlongEdgeLoop, and push the undo entry after the marks
 * have changed. The searches use scratch fields stored in the model itself: the vertices' index
 * and flag and the edges' visited byte. FormatLockFingerprint and FindShortestEdgePath both
 * renumber index, so a numbering holds only until the next call of either.
 */
#include "core/edit/EdgeOps.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <queue>
#include <span>
#include <utility>
#include <vector>

#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/Model.h"
#include "core/base/ToolModes.h"
#include "core/base/UiHooks.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

std::string FormatLockFingerprint(Model3D& model, int32_t value) {
    uint32_t number = 0;
    for (const auto& obj : model.objects) {
        for (const auto& v : obj->vertices) v->index = number++;
    }
    // The fingerprint is defined on 32-bit words: unsigned arithmetic wraps
    // the same way without the undefined behaviour of a signed overflow.
    uint32_t faces = 0, corners = 0, sum = 0;
    // Faces count on through all objects, so the weight does not restart at 1 for the next object.
    // One triangle on vertices 0, 1, 2 gives (0+1+2) x 1 = 3; a second on 1, 2, 3 adds 6 x 2 = 12.
    // With value 7 the text is "lock72615": 2 faces, 6 corners, sum 15, with no separators.
    for (const auto& obj : model.objects) {
        for (const auto& f : obj->faces) {
            ++faces;
            for (const auto& c : f->corners) {
                ++corners;
                sum += c->vertex->index * faces;
            }
        }
    }
    // Four 32-bit numbers take at most 11 characters each with sign, so "lock", the numbers and
    // the terminator need at most 49 bytes.
    char buf[64];
    std::snprintf(buf, sizeof buf, "lock%" PRId32 "%" PRId32 "%" PRId32 "%" PRId32, value,
                  static_cast<int32_t>(faces), static_cast<int32_t>(corners),
                  static_cast<int32_t>(sum));
    return buf;
}

namespace {

constexpr int kStrNoPath = 152;  // "2点を結ぶ経路が見つかりませんでした"
// More settled vertices than this end the path search unsuccessfully.
constexpr size_t kMaxSettled = 10000;

bool NoPath() {
    platform::messages().Show(platform::LoadStr(kStrNoPath));
    return false;
}

// Marks one edge of the path for the edit mode.
void MarkForEditMode(ModelEdge* e, ModelEditMode mode) {
    // Cut and avoid share one field, so marking for one replaces the other, while a split mark
    // leaves the designation as it was.
    switch (mode) {
        case ModelEditMode::CutEdges:
            e->designation = 1;
            break;
        case ModelEditMode::AvoidCutEdges:
            e->designation = 2;
            break;
        case ModelEditMode::SplitSmooth:
            e->splitMark = 1;
            break;
        default:
            break;
    }
}

void ComputeAllNormals(Model3D& model) {
    for (const auto& obj : model.objects)
        for (const auto& f : obj->faces) f->ComputeNormal();
}

}  // namespace

void SetAllEdgesCut(Model3D& model) {
    for (const auto& obj : model.objects)
        for (const auto& e : obj->edges) e->designation = 1;
    if (model.owner) model.owner->PushUndoModel();
}

bool FindShortestEdgePath(Model3D& model, ModelVertex* start, ModelVertex* end,
                          ModelEditMode mode) {
    (void)model;
    // The object is found through the start vertex's first corner, so a vertex without corners has
    // no object to search.
    if (!start || !end || start->corners.empty() || !start->corners[0]->face) return NoPath();
    ModelObject& obj = *start->corners[0]->face->object;
    const size_t n = obj.vertices.size();
    // The numbering must come first: index is the key into all the arrays below and also what
    // inObject tests.
    for (size_t i = 0; i < n; ++i) {
        ModelVertex* v = obj.vertices[i].get();
        v->index = static_cast<uint32_t>(i);
        v->flag = 0;
    }
    // A vertex of another object may hold any index, even one below n, so the pointer at that
    // place is compared as well.
    auto inObject = [&](const ModelVertex* v) {
        return v && v->index < n && obj.vertices[v->index].get() == v;
    };
    // Each vertex's edges, in list order, at edgesOf[first[v] .. first[v + 1]).
    // An edge reaching outside the object's vertex list is no way.
    std::vector<uint32_t> first(n + 1, 0);
    // Counts are stored one place up so that the running sum turns them into start offsets. Edges
    // 0-1 and 1-2 on three vertices count as {0, 1, 2, 1} and sum to {0, 1, 3, 4}: vertex 1 owns
    // slots 1 and 2.
    for (const auto& e : obj.edges) {
        if (!inObject(e->v1) || !inObject(e->v2)) continue;
        ++first[e->v1->index + 1];
        ++first[e->v2->index + 1];
    }
    for (size_t i = 0; i < n; ++i) first[i + 1] += first[i];
    std::vector<ModelEdge*> edgesOf(first[n]);
    {
        // The write positions advance in a copy, because first must keep the start offsets for
        // edgesAt. Both passes must skip the same edges, or the slots would not match the counts.
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (const auto& e : obj.edges) {
            if (!inObject(e->v1) || !inObject(e->v2)) continue;
            edgesOf[fill[e->v1->index]++] = e.get();
            edgesOf[fill[e->v2->index]++] = e.get();
        }
    }
    auto edgesAt = [&](const ModelVertex* v) {
        return std::span<ModelEdge* const>(edgesOf.data() + first[v->index],
                                           first[v->index + 1] - first[v->index]);
    };
    if (!inObject(start) || !inObject(end)) return NoPath();

    // Dijkstra with a heap ordered by (distance, vertex number): it settles
    // the vertices in the order of a scan for the smallest distance, lowest
    // number first; stale heap entries are passed over.
    std::vector<double> dist(n, std::numeric_limits<double>::max());
    std::vector<ModelVertex*> pred(n, nullptr);
    using Item = std::pair<double, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    dist[start->index] = 0;
    queue.push({0.0, start->index});
    size_t settled = 0;
    while (!queue.empty()) {
        const Item top = queue.top();
        queue.pop();
        ModelVertex* cur = obj.vertices[top.second].get();
        if (cur->flag || top.first != dist[top.second]) continue;
        cur->flag = 1;
        // The search does not stop when it settles end, so the limit applies to all vertices
        // reachable from start: 10000 pass, the 10001st fails.
        if (++settled > kMaxSettled) return NoPath();
        for (ModelEdge* e : edgesAt(cur)) {
            ModelVertex* w = e->v1 == cur ? e->v2 : e->v1;
            if (w == cur || w->flag) continue;
            const double d = dist[cur->index] + e->length;
            // The strict comparison keeps the earlier predecessor when a second way is equally
            // long. A shorter way pushes a new entry and leaves the old one in the heap to be
            // recognised as stale by its distance.
            if (d < dist[w->index]) {
                dist[w->index] = d;
                pred[w->index] = cur;
                queue.push({d, w->index});
            }
        }
    }

    // An end that was not reached has no predecessor, so the walk fails at its first step, before
    // anything is marked. With end equal to start nothing is marked and the result is true.
    for (ModelVertex* w = end; w != start;) {
        ModelVertex* u = pred[w->index];
        if (!u) return NoPath();
        for (ModelEdge* e : edgesAt(w)) {
            if (e->v1 == u || e->v2 == u) MarkForEditMode(e, mode);
        }
        w = u;
    }
    return true;
}

namespace {

// Unit direction from a to b (zero when they coincide).
void UnitDirection(const double* a, const double* b, double* d) {
    double len = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = b[k] - a[k];
        len += d[k] * d[k];
    }
    len = std::sqrt(len);
    // Coinciding points would divide by zero; their direction stays zero instead.
    if (len > 0)
        for (int k = 0; k < 3; ++k) d[k] /= len;
}

// The corner whose edge continues the loop after corner c, or null.
ModelHalfEdge* NextInLoop(ModelHalfEdge* c) {
    if (!c->next) return nullptr;
    ModelVertex* v = c->next->vertex;
    double d[3];
    UnitDirection(c->vertex->pos, v->pos, d);
    ModelHalfEdge* best = nullptr;
    // The score is the length of the sum of two unit directions, 2 cos(turn / 2): straight on
    // gives 2, a 60 degree turn about 1.732, and a right angle 1.41421, which just passes this
    // start value. An edge of zero length scores at most 1 and is not chosen.
    double bestS = 1.4142;
    for (ModelHalfEdge* k : v->corners) {
        // Edges bordering either face beside the incoming edge are passed over, here and in the
        // next test. At an inner vertex of a quad grid, with four edges, this leaves just the
        // opposite one. Corners without a twin are boundary edges and end the loop.
        if (!k->twin || k->face == c->face || k == c->twin || !k->next) continue;
        if (c->twin && k->twin->face == c->twin->face) continue;
        double dk[3];
        UnitDirection(v->pos, k->next->vertex->pos, dk);
        const double s =
            std::sqrt((d[0] + dk[0]) * (d[0] + dk[0]) + (d[1] + dk[1]) * (d[1] + dk[1]) +
                      (d[2] + dk[2]) * (d[2] + dk[2]));
        if (s > bestS) {
            bestS = s;
            best = k;
        }
    }
    return best;
}

void ClearVisited(Model3D& model) {
    for (const auto& obj : model.objects)
        for (const auto& e : obj->edges) e->visited = 0;
}

}  // namespace

void PropagateAlongEdgeLoop(ModelEdge* edge, ModelEditMode mode) {
    if (!edge || !edge->a || !edge->b || !edge->a->face) return;
    Model3D& model = *edge->a->face->object->model;
    ClearVisited(model);
    edge->visited = 1;
    // The edge's two corners run in opposite directions, so each starts one half of the walk. If
    // the loop closes, the first walk comes back to the visited start edge, and the second stops
    // at once on an edge already visited.
    for (ModelHalfEdge* from : {edge->a, edge->b}) {
        for (ModelHalfEdge* c = NextInLoop(from); c && c->edge && !c->edge->visited;
             c = NextInLoop(c)) {
            ModelEdge* e = c->edge;
            e->visited = 1;
            // The value is copied, not set, so an unmarked start edge clears the marks along its
            // loop.
            if (mode == ModelEditMode::CutEdges)
                e->designation = edge->designation;
            else if (mode == ModelEditMode::SplitSmooth)
                e->splitMark = edge->splitMark;
        }
    }
    ClearVisited(model);
}

void ImportCutLinesAsSplitEdges(Model3D& model) {
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        // Split marks are only added: those already set stay, and the cut designation is kept too.
        for (const auto& e : obj->edges)
            if (e->designation == 1) e->splitMark = 1;
    }
}

bool HasCutOrOpenEdge(const ModelObject& obj) {
    for (const auto& e : obj.edges)
        if (e->designation == 1 || !e->b) return true;
    return false;
}

void TransformVertices(Model3D& model, const double m[9], const double t[3]) {
    for (const auto& obj : model.objects)
        for (const auto& v : obj->vertices) {
            // Each row needs all three old coordinates, so they are copied before the first one is
            // overwritten.
            const double p[3] = {v->pos[0], v->pos[1], v->pos[2]};
            for (int r = 0; r < 3; ++r)
                v->pos[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2] + t[r];
        }
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // A mirror turns every face inside out; reversed, they face outward again.
    if (det < 0) model.ReverseFaces(false);
    // This comes after the possible reversal, so that the normals are taken from the final corner
    // order.
    for (const auto& obj : model.objects)
        for (const auto& f : obj->faces) {
            f->ComputeNormal();
            f->ComputeCenter();
        }
    model.UpdateEdgeGeometry();
    model.ComputeBounds();
}

void AxisTurnMatrix(int axis, double c, double s, double m[9]) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Starting from the identity leaves the turning axis unchanged, and the branches fill in the
    // other two. For axis 3 with c = 0 and s = 1, (1, 0, 0) goes to (0, 1, 0).
    std::copy(id, id + 9, m);
    if (axis == 1) {
        m[4] = c, m[5] = -s, m[7] = s, m[8] = c;
    } else if (axis == 2) {
        m[0] = c, m[2] = s, m[6] = -s, m[8] = c;
    } else if (axis == 3) {
        m[0] = c, m[1] = -s, m[3] = s, m[4] = c;
    }
}

void RotateModelAboutAxis(Model3D& model, int axis, double cos, double sin) {
    if (axis < 1 || axis > 3) return;
    // The cosine and sine must belong to one angle; otherwise the vertices would also be scaled
    // about this centre.
    const double ctr[3] = {model.center[0], model.center[1], model.center[2]};
    for (const auto& obj : model.objects)
        for (const auto& v : obj->vertices) {
            const double x = v->pos[0] - ctr[0], y = v->pos[1] - ctr[1], z = v->pos[2] - ctr[2];
            double r[3];
            if (axis == 1) {
                r[0] = x;
                r[1] = y * cos - z * sin;
                r[2] = z * cos + y * sin;
            } else if (axis == 2) {
                r[0] = z * sin + x * cos;
                r[1] = y;
                r[2] = z * cos - x * sin;
            } else {
                r[0] = x * cos - y * sin;
                r[1] = y * cos + x * sin;
                r[2] = z;
            }
            for (int k = 0; k < 3; ++k) v->pos[k] = r[k] + ctr[k];
        }
    ComputeAllNormals(model);
    double turn[9];
    // The matrix must agree in sign with the formulas above, since the orientation records through
    // it the turn that the vertices have already made.
    AxisTurnMatrix(axis, cos, sin, turn);
    model.ComposeOrientation(turn, ctr);
}

namespace {

constexpr int kStrSameObject = 153;  // "同じオブジェクトに含まれる2点を選択してください"

const ModelObject* ObjectOf(const ModelVertex* v) {
    if (!v || v->corners.empty() || !v->corners[0]->face) return nullptr;
    return v->corners[0]->face->object;
}

}  // namespace

void ToggleEdgeMarkByClick(PMdoc& doc, ModelEdge* edge, ModelEditMode mode, bool symmetric) {
    if (!edge) return;
    if (mode == ModelEditMode::ShapeOps || mode == ModelEditMode::RotationCentre) return;
    ModelEdge* partner = symmetric ? edge->partner : nullptr;
    if (mode == ModelEditMode::CutEdges || mode == ModelEditMode::AvoidCutEdges) {
        // The mode's index is itself the designation written, so it has to agree with the 1 and 2
        // of MarkForEditMode. In the cut mode an edge with 2 becomes 1 on the first click and 0 on
        // the second.
        const uint32_t mark = static_cast<uint32_t>(ToIndex(mode));
        edge->designation = edge->designation == mark ? 0 : mark;
        // The partner takes the result instead of being switched itself, so the pair agrees even
        // if the two differed before.
        if (partner) partner->designation = edge->designation;
    } else if (mode == ModelEditMode::SplitSmooth) {
        edge->splitMark = edge->splitMark ? 0 : 1;
        if (partner) partner->splitMark = edge->splitMark;
    }
    doc.PushUndoModel();
}

EdgePathClick ShortestPathByClicks(PMdoc& doc, ModelVertex* first, ModelVertex* second,
                                   ModelEditMode mode) {
    // Two vertices that both lack a face compare equal here; if they are different vertices, the
    // path search then reports the failure.
    if (ObjectOf(first) != ObjectOf(second)) {
        platform::messages().Show(platform::LoadStr(kStrSameObject));
        return EdgePathClick::kOtherObject;
    }
    if (first == second) return EdgePathClick::kSameVertex;
    if (!doc.model || !FindShortestEdgePath(*doc.model, first, second, mode))
        return EdgePathClick::kNoPath;
    // Reached only after a successful search, so a failed one adds no undo entry.
    doc.PushUndoModel();
    return EdgePathClick::kMarked;
}

void PropagateEdgeLoopByDoubleClick(PMdoc& doc, ModelEdge* edge, ModelEditMode mode) {
    if (!edge) return;
    PropagateAlongEdgeLoop(edge, mode);
    // The entry is pushed even when the loop walk returned early, as it does for an edge with a
    // single corner.
    doc.PushUndoModel();
    uiHooks().UpdateAllViews(kHintRedraw);
}
