#include "views/development/tools/HitTest.h"

#include <algorithm>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"

ModelHalfEdge* FindCornerNear(const DevViewCore& v, PMdoc& doc, ScreenPoint s, int radius) {
    if (!doc.development) return nullptr;
    ModelHalfEdge* best = nullptr;
    long long bestD = static_cast<long long>(radius) * radius + 1;
    for (const auto& part : doc.development->parts) {
        const Point2D org = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (!rec->a || rec->b) continue;
            const Point2D c = At(*rec->a, org);
            const ScreenPoint q = v.LayoutToScreen(doc, c.x, c.y);
            const long long dx = q.x - s.x, dy = q.y - s.y, d = dx * dx + dy * dy;
            if (d < bestD) bestD = d, best = rec->a;
        }
    }
    return best;
}

bool ElementIntersectsRect(const DevViewCore& v, const PMdoc& doc, const TKelement& el, int l,
                           int t, int r, int b) {
    const ScreenPoint p = v.LayoutToScreen(doc, el.bounds.x, el.bounds.y);
    const ScreenPoint q =
        v.LayoutToScreen(doc, el.bounds.x + el.bounds.w, el.bounds.y + el.bounds.h);
    int left = std::min(p.x, q.x), right = std::max(p.x, q.x);
    int top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
    if (right == left) ++right;
    if (bottom == top) ++bottom;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return left < r && l < right && top < b && t < bottom;
}

std::vector<TKelement*> BandElements(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
                                     ScreenPoint corner) {
    std::vector<TKelement*> out;
    if (!doc.development) return out;
    auto take = [&](TKelement* el) {
        if (!ElementIntersectsRect(v, doc, *el, anchor.x, anchor.y, corner.x, corner.y)) return;
        TKelement* top = el->GetTopGroup();
        if (std::find(out.begin(), out.end(), top) == out.end()) out.push_back(top);
    };
    DevFigure& fig = *doc.development;
    for (const auto& s : fig.texts) take(s.get());
    for (const auto& i : fig.imagesAbove) take(i.get());
    for (const auto& i : fig.imagesBelow) take(i.get());
    for (const auto& part : fig.parts) take(part.get());
    return out;
}

bool EdgeColourAcceptsSide(const PartOutlineEdge& rec, const DocSettings& s,
                           const EdgeColourTargets& t) {
    const uint32_t kind = rec.lineKind;
    if (s.bCullEdge && rec.edge && rec.edge->foldAngle > s.iAngleEps && kind != kLineCut &&
        kind != kLineFlapMountain && kind != kLineFlapValley)
        return false;
    if (rec.flat && !t.hidden) return false;
    if (!rec.flat) {
        if ((kind == kLineMountain || kind == kLineFlapMountain) && !t.mountain) return false;
        if ((kind == kLineValley || kind == kLineFlapValley) && !t.valley) return false;
    }
    if (kind != kLineCut || rec.flat) return true;
    return t.cut;
}
