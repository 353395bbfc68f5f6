/*
 * Resolves a window point or a rubber band to the elements, outline records, corners, faces or
 * handles it meets. Boxes and parts are tested in layout millimetres after converting the point
 * with ScreenToLayout, while corners, sides, flaps and handles are projected to window pixels, so
 * their pick radius looks the same at any zoom. The corner, side and flap picks first narrow the
 * parts through ForNearbyParts, then keep the nearest candidate. Nothing is cached between calls,
 * and the results are non-owning pointers into the document, good only while it keeps those
 * objects.
 */
#include "views/development/tools/HitTest.h"

#include <algorithm>
#include <cmath>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"

bool ElementIntersectsRect(const DevViewCore& v, const PMdoc& doc, const TKelement& el, int l,
                           int t, int r, int b) {
    const ScreenPoint p = v.LayoutToScreen(doc, el.bounds.x, el.bounds.y);
    const ScreenPoint q =
        v.LayoutToScreen(doc, el.bounds.x + el.bounds.w, el.bounds.y + el.bounds.h);
    // The two projected corners are sorted, so the test does not depend on which way the view's
    // axes run.
    int left = std::min(p.x, q.x), right = std::max(p.x, q.x);
    int top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
    // Without the widening an element of zero width could never pass the strict comparisons below.
    // One at x = 40 becomes 40..41, so a band 40..50 meets it but a band 30..40 does not.
    if (right == left) ++right;
    if (bottom == top) ++bottom;
    // The band may be dragged in any direction, so its ends are put in order too. It is not
    // widened: a band of zero width hits only where it lies strictly between left and right.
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
        // The band is tested against the member's own box, not the group's, and the result is then
        // mapped to the outermost group. Several members of one group map to the same pointer,
        // hence the search before adding; its cost grows with the number of results.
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
    // This test comes before the palette switches and overrules them: with bCullEdge on, a side
    // whose foldAngle exceeds iAngleEps is refused whatever targets are on, unless its kind is a
    // cut or a flap line.
    if (s.bCullEdge && rec.edge && rec.edge->foldAngle > s.iAngleEps && kind != kLineCut &&
        kind != kLineFlapMountain && kind != kLineFlapValley)
        return false;
    // Flat sides answer to the hidden switch alone; the mountain, valley and cut switches are not
    // consulted for them.
    if (rec.flat && !t.hidden) return false;
    if (!rec.flat) {
        if ((kind == kLineMountain || kind == kLineFlapMountain) && !t.mountain) return false;
        if ((kind == kLineValley || kind == kLineFlapValley) && !t.valley) return false;
    }
    // Fold kinds that got this far have passed their own switch, and flat sides have passed the
    // hidden one, so just the non-flat cut side is left for the cut switch.
    if (kind != kLineCut || rec.flat) return true;
    return t.cut;
}

namespace {

// Projects p onto the line through a and b and clamps the result to the segment, so beyond an end
// the distance is to that end. With a = (0,0), b = (10,0) and p = (13,4), t = 1.3 is clamped to 1
// and the distance is hypot(3,4) = 5.
double SegmentDistance(Point2D p, Point2D a, Point2D b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // A segment of zero length takes t = 0 and is measured from a, which avoids dividing by zero.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Visits the parts whose grown box holds the point, with the point in
// millimetres and in window pixels.
template <class F>
void ForNearbyParts(const DevViewCore& v, PMdoc& doc, ScreenPoint s, F&& f) {
    if (!doc.development) return;
    const Point2D mm = v.ScreenToLayout(doc, s.x, s.y);
    for (const auto& part : doc.development->parts) {
        const DevRect& b = part->bounds;
        // The margin lets a point slightly outside a part's box still reach the sides on its
        // border.
        if (mm.x < b.x - kPickMarginMM || mm.x > b.x + b.w + kPickMarginMM ||
            mm.y < b.y - kPickMarginMM || mm.y > b.y + b.h + kPickMarginMM)
            continue;
        f(*part);
    }
}

// The distance (pixels) from the point to the record's side, or a negative
// value for a side shorter than a pixel on the screen.
double SideDistance(const DevViewCore& v, const PMdoc& doc, const PartOutlineEdge& rec, Point2D org,
                    Point2D p) {
    // A record without a corner or a following corner has no side to measure; it gives the same
    // negative value as a side that is too short.
    if (!rec.a || !rec.a->next) return -1;
    const Point2D a = At(*rec.a, org), b = At(*rec.a->next, org);
    const Point2D sa = v.LayoutToScreenF(doc, a.x, a.y), sb = v.LayoutToScreenF(doc, b.x, b.y);
    if (std::hypot(sb.x - sa.x, sb.y - sa.y) < 1.0) return -1;
    return SegmentDistance(p, sa, sb);
}

// The filter runs before the distance is compared, so a refused side never hides an accepted one
// that lies farther away but still within the radius.
template <class Accept>
PartOutlineEdge* NearestSide(const DevViewCore& v, PMdoc& doc, ScreenPoint s, Accept&& accept) {
    const Point2D p{static_cast<double>(s.x), static_cast<double>(s.y)};
    PartOutlineEdge* best = nullptr;
    // Starting at the radius makes one variable serve as both limit and best distance so far; a
    // side exactly 5 pixels away is not picked.
    double bestD = kPickRadiusPx;
    ForNearbyParts(v, doc, s, [&](TKpart& part) {
        const Point2D org = PartOrigin(part);
        for (const auto& rec : part.outline) {
            if (!accept(*rec)) continue;
            const double d = SideDistance(v, doc, *rec, org, p);
            // The check for d >= 0 matters: the -1 of an unusable side would otherwise beat any
            // real distance.
            if (d >= 0 && d < bestD) bestD = d, best = rec.get();
        }
    });
    return best;
}

// With strict borders a box of zero width or height holds no point, so such an element cannot be
// hit here.
bool StrictlyInBox(const DevRect& b, Point2D p) {
    return b.x < p.x && p.x < b.x + b.w && b.y < p.y && p.y < b.y + b.h;
}

}  // namespace

// The order of the searches is the stacking order from front to back, and the first hit returns at
// once. Parts are tested by PointInPart rather than by their box, so a point in a gap of a part's
// box can still reach an image below.
TKelement* HitTestElement(const DevViewCore& v, PMdoc& doc, ScreenPoint s, HitFilter filter) {
    if (!doc.development) return nullptr;
    DevFigure& fig = *doc.development;
    const Point2D p = v.ScreenToLayout(doc, s.x, s.y);
    // A search limited to texts or images returns the element itself even when it is grouped, so
    // that a single member can be reached inside its group.
    const bool own = filter == HitFilter::Texts || filter == HitFilter::Images;
    auto found = [own](TKelement* el) { return own ? el : el->GetTopGroup(); };
    auto images = [&](auto& list) -> TKelement* {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (StrictlyInBox((*it)->bounds, p)) return found(it->get());
        return nullptr;
    };
    const bool any = filter == HitFilter::Any;
    if (any || filter == HitFilter::Texts)
        for (auto it = fig.texts.rbegin(); it != fig.texts.rend(); ++it)
            if (StrictlyInBox((*it)->bounds, p)) return found(it->get());
    if (any || filter == HitFilter::Images)
        if (TKelement* el = images(fig.imagesAbove)) return el;
    if (any || filter == HitFilter::Parts)
        for (auto it = fig.parts.rbegin(); it != fig.parts.rend(); ++it)
            if (PointInPart(p, **it)) return found(it->get());
    if (any || filter == HitFilter::Images)
        if (TKelement* el = images(fig.imagesBelow)) return el;
    return nullptr;
}

// Needs only the record's start corner, so unlike the side picks it also considers records whose
// side is too short on the screen.
PartOutlineEdge* PickVertex(const DevViewCore& v, PMdoc& doc, ScreenPoint s) {
    const Point2D p{static_cast<double>(s.x), static_cast<double>(s.y)};
    PartOutlineEdge* best = nullptr;
    double bestD = kPickRadiusPx;
    ForNearbyParts(v, doc, s, [&](TKpart& part) {
        const Point2D org = PartOrigin(part);
        for (const auto& rec : part.outline) {
            if (!rec->a) continue;
            const Point2D c = At(*rec->a, org);
            const Point2D q = v.LayoutToScreenF(doc, c.x, c.y);
            const double d = std::hypot(q.x - p.x, q.y - p.y);
            if (d < bestD) bestD = d, best = rec.get();
        }
    });
    return best;
}

PartOutlineEdge* PickEdge(const DevViewCore& v, PMdoc& doc, ScreenPoint s) {
    return NearestSide(v, doc, s, [](const PartOutlineEdge&) { return true; });
}

// The filter has already ensured that a is set on the record found, so only a missing record needs
// a check before returning its corner.
ModelHalfEdge* PickJoinableEdge(const DevViewCore& v, PMdoc& doc, ScreenPoint s) {
    PartOutlineEdge* rec = NearestSide(
        v, doc, s, [](const PartOutlineEdge& r) { return r.b == nullptr && r.a && r.a->twin; });
    return rec ? rec->a : nullptr;
}

PartOutlineEdge* PickFlap(const DevViewCore& v, PMdoc& doc, ScreenPoint s) {
    const Point2D p{static_cast<double>(s.x), static_cast<double>(s.y)};
    PartOutlineEdge* best = nullptr;
    double bestD = kPickRadiusPx;
    ForNearbyParts(v, doc, s, [&](TKpart& part) {
        const Point2D org = PartOrigin(part);
        for (const auto& rec : part.outline) {
            if (!rec->a || !IsFlapLineKind(rec->lineKind)) continue;
            Point2D pts[4];
            if (!FlapOutlinePoints(*rec->a, org, pts)) continue;
            // Four points give three segments. The closing one, from the last point back to the
            // first, is the side the flap sits on and is left out, so pointing at the middle of
            // that side does not count as pointing at the flap.
            for (int i = 0; i < 3; ++i) {
                const Point2D a = v.LayoutToScreenF(doc, pts[i].x, pts[i].y);
                const Point2D b = v.LayoutToScreenF(doc, pts[i + 1].x, pts[i + 1].y);
                if (std::hypot(b.x - a.x, b.y - a.y) < 1.0) continue;
                const double d = SegmentDistance(p, a, b);
                if (d < bestD) bestD = d, best = rec.get();
            }
        }
    });
    return best;
}

// Flaps are tried first, and one within the radius wins even when a side lies nearer to the point.
EdgeColourPick PickEdgeForColour(const DevViewCore& v, PMdoc& doc, ScreenPoint s,
                                 const EdgeColourTargets& t) {
    if (EdgeColourAcceptsFlaps(t))
        if (PartOutlineEdge* f = PickFlap(v, doc, s)) return {f, true};
    PartOutlineEdge* rec = PickEdge(v, doc, s);
    // The nearest side is chosen before the switches are checked. If they refuse it the pick is
    // empty; no farther side is tried, unlike the filtering inside NearestSide.
    if (!rec || !EdgeColourAcceptsSide(*rec, doc.settings, t)) return {};
    return {rec, false};
}

ModelFace* PickFace(const DevViewCore& v, PMdoc& doc, ScreenPoint s) {
    if (!doc.development) return nullptr;
    const Point2D mm = v.ScreenToLayout(doc, s.x, s.y);
    const Point2D p{static_cast<double>(s.x), static_cast<double>(s.y)};
    for (const auto& part : doc.development->parts) {
        const DevRect& b = part->bounds;
        // No margin here, since a face must contain the point rather than lie near it.
        if (mm.x < b.x || mm.x > b.x + b.w || mm.y < b.y || mm.y > b.y + b.h) continue;
        const Point2D org = PartOrigin(*part);
        // Corners are projected to pixels for the triangle test, so it uses the unconverted window
        // point p, while the box check above uses the millimetre one.
        auto px = [&](const ModelHalfEdge& k) {
            const Point2D c = At(k, org);
            return v.LayoutToScreenF(doc, c.x, c.y);
        };
        for (ModelFace* face : part->faces)
            if (face && PointInFaceTriangles(*face, p, px)) return face;
    }
    return nullptr;
}

Point2D RotateHandleAt(const DevViewCore& v, const PMdoc& doc, const TKelement& el) {
    const ScreenPoint a = v.LayoutToScreen(doc, el.bounds.x, el.bounds.y);
    const ScreenPoint b = v.LayoutToScreen(doc, el.bounds.x + el.bounds.w, el.bounds.y);
    // Dividing by 2.0 keeps half pixels: top corners at x = 100 and 201 with y = 80 give a handle
    // at (150.5, 70). The smaller y is the upper one on the screen.
    return {(a.x + b.x) / 2.0, std::min(a.y, b.y) - kRotateHandleRadiusPx};
}

TKelement* HitRotateHandle(const DevViewCore& v, PMdoc& doc, ScreenPoint s) {
    if (!doc.development) return nullptr;
    TKelement* best = nullptr;
    double bestD = kRotateHandleRadiusPx;
    for (TKelement* el : doc.selection) {
        // Texts and images in the selection are passed over, as rotation handles are offered for
        // parts and groups alone.
        if (el->kind != kElementPart && el->kind != kElementGroup) continue;
        const Point2D h = RotateHandleAt(v, doc, *el);
        const double d = std::hypot(h.x - s.x, h.y - s.y);
        if (d < bestD) bestD = d, best = el;
    }
    return best;
}

int HitImageHandle(const DevViewCore& v, const PMdoc& doc, const TKelement& image, ScreenPoint s) {
    // Indexed by column then row: i runs from left to right and j from top to bottom. So i = 2, j
    // = 0 is the point at x + w, y and gives 8.
    static constexpr int kCodes[3][3] = {{3, 2, 1}, {5, 0, 4}, {8, 7, 6}};
    const DevRect& b = image.bounds;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;
            const Point2D h = v.LayoutToScreenF(doc, b.x + i * b.w / 2, b.y + j * b.h / 2);
            // The first handle in range wins, not the nearest. On an image so small that handles
            // overlap, the left column goes first, from top to bottom.
            if (std::hypot(h.x - s.x, h.y - s.y) < 5.0) return kCodes[i][j];
        }
    return 0;
}

bool SegmentTouchesRect(Point2D a, Point2D b, ScreenPoint p, ScreenPoint q) {
    const double l = std::min(p.x, q.x), r = std::max(p.x, q.x);
    const double t = std::min(p.y, q.y), bot = std::max(p.y, q.y);
    // Clip the segment's parameter range to the four slabs.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Each call stands for the condition den * u <= num on the parameter u: a positive den lowers
    // the end t1, a negative one raises the start t0. For a = (0,5), b = (10,5) and a rectangle
    // spanning x 4..6, y 0..10, the range shrinks to 0.4..0.6 and stays non-empty, so they touch.
    auto clip = [&](double den, double num) {
        // A zero difference cannot be divided by, and the segment then lies wholly on one side of
        // this border. Zero counts as inside, so running along the border is a touch.
        if (den == 0) return num >= 0;  // parallel: inside the slab or not
        const double u = num / den;
        if (den > 0)
            t1 = std::min(t1, u);
        else
            t0 = std::max(t0, u);
        return t0 <= t1;
    };
    return clip(-dx, a.x - l) && clip(dx, r - a.x) && clip(-dy, a.y - t) && clip(dy, bot - a.y);
}

// Tests the projected side itself, not the part's box, so a band lying wholly inside a face
// without reaching a side returns nothing for it.
std::vector<PartOutlineEdge*> BandSides(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
                                        ScreenPoint corner) {
    std::vector<PartOutlineEdge*> out;
    if (!doc.development) return out;
    for (const auto& part : doc.development->parts) {
        const Point2D org = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (!rec->a || !rec->a->next) continue;
            const Point2D a = At(*rec->a, org), b = At(*rec->a->next, org);
            const Point2D sa = v.LayoutToScreenF(doc, a.x, a.y), sb = v.LayoutToScreenF(doc, b.x, b.y);
            if (std::hypot(sb.x - sa.x, sb.y - sa.y) < 1.0) continue;
            if (SegmentTouchesRect(sa, sb, anchor, corner)) out.push_back(rec.get());
        }
    }
    return out;
}

// As in PickFlap, the side carrying the flap is not among the three segments, and a band wholly
// inside the flap touches none of them.
std::vector<PartOutlineEdge*> BandFlaps(const DevViewCore& v, PMdoc& doc, ScreenPoint anchor,
                                        ScreenPoint corner) {
    std::vector<PartOutlineEdge*> out;
    if (!doc.development) return out;
    for (const auto& part : doc.development->parts) {
        const Point2D org = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (!rec->a || !IsFlapLineKind(rec->lineKind)) continue;
            Point2D pts[4];
            if (!FlapOutlinePoints(*rec->a, org, pts)) continue;
            for (int i = 0; i < 3; ++i) {
                const Point2D a = v.LayoutToScreenF(doc, pts[i].x, pts[i].y);
                const Point2D b = v.LayoutToScreenF(doc, pts[i + 1].x, pts[i + 1].y);
                if (std::hypot(b.x - a.x, b.y - a.y) < 1.0) continue;
                if (SegmentTouchesRect(a, b, anchor, corner)) {
                    out.push_back(rec.get());
                    // One touching segment is enough; going on could add the same record up to
                    // three times.
                    break;
                }
            }
        }
    }
    return out;
}
