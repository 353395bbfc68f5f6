/*
 * Turns a figure's parts into line segments: first the flap sides, then the edge lines. When
 * clipping, one FlapClipper holds the sides and face triangles of the parts in two grids and takes
 * in each flap as its record is marked. Clip cuts a side at its crossings with those sides and
 * keeps the pieces whose middle lies in no part or collected flap. The collected marks are the
 * shared state: CollectFlapShapes clears them before it builds the clipper and marks a flap only
 * after its sides are out, so earlier flaps win over later ones. The free functions build a whole
 * index per call.
 */
#include "core/FlapOutput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "core/Document.h"
#include "core/LineKinds.h"
#include "core/Model.h"

namespace {

// A flap triangle whose corners come closer than this is no area.
constexpr double kFlapDegenerateMM = 0.001;

double Distance(Point2D a, Point2D b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Corners exactly 0.001 apart still count, 0.0005 apart do not. A NaN coordinate fails the
// comparisons and also gives no area.
bool TriangleHasArea(Point2D a, Point2D b, Point2D c) {
    return Distance(a, b) >= kFlapDegenerateMM && Distance(b, c) >= kFlapDegenerateMM &&
           Distance(c, a) >= kFlapDegenerateMM;
}

// Measure and the constructor share this test, so the flaps counted are the ones stored. The
// outline record must exist because it carries the collected mark and is the sort key.
bool HasCollectableFlap(const ModelHalfEdge& c) {
    return c.flap.hasFlap && c.outline && c.next;
}

// A non-finite extent counts as 0, so that one broken corner cannot spoil the averages that size
// the grids.
double Extent(const Box2D& b) {
    const double e = std::max(b.x1 - b.x0, b.y1 - b.y0);
    return std::isfinite(e) ? e : 0.0;
}

}  // namespace

// The limits are tested before the cast, because casting a float outside the byte's range is
// undefined. For example 0.5 gives 127.5 and so 127, and 1.0 gives 255.
uint8_t ColorFloatToByte(float f) {
    const float p = f * 255.0f;
    if (!(p > 0)) return 0;  // also NaN
    if (p >= 255) return 255;
    return static_cast<uint8_t>(p);
}

// ---------------------------------------------------------------- clipper

bool FlapClipper::ByRecord(const FlapCorner& l, const FlapCorner& r) {
    // The records are separate objects, for which a plain pointer comparison promises no order;
    // std::less does.
    return std::less<const PartOutlineEdge*>()(l.record, r.record);
}

// Compares field by field, part first. Flap sides are stored after the outline sides, so storage
// order will not do: a flap side of part 0 must come before an outline side of part 1.
bool FlapClipper::Order::operator<(const Order& o) const {
    if (part != o.part) return part < o.part;
    if (group != o.group) return group < o.group;
    if (face != o.face) return face < o.face;
    if (corner != o.corner) return corner < o.corner;
    return k < o.k;
}

// Walks the parts with the same conditions as the constructor, so the counts match what it
// inserts. Flaps are counted in full although they join later, which makes their share an upper
// bound.
FlapClipper::Survey FlapClipper::Measure(const DevFigure& fig) {
    Survey s;
    bool any = false;
    auto add = [&](Point2D p) {
        // A single NaN or infinite corner would otherwise make the world box useless for the
        // grids.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        if (!any) {
            s.world = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        s.world.x0 = std::min(s.world.x0, p.x);
        s.world.y0 = std::min(s.world.y0, p.y);
        s.world.x1 = std::max(s.world.x1, p.x);
        s.world.y1 = std::max(s.world.y1, p.y);
    };
    size_t outlineSides = 0;
    size_t flapCorners = 0;
    for (const auto& part : fig.parts) {
        const Point2D o = PartOrigin(*part);
        for (const ModelFace* f : part->faces) {
            if (!f) continue;
            const size_t n = f->corners.size();
            if (n >= 3) {
                Box2D box = Box2D::Around(At(*f->corners[0], o), At(*f->corners[1], o));
                for (const auto& c : f->corners) {
                    const Point2D p = At(*c, o);
                    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                           std::max(box.y1, p.y)};
                }
                // A face of n corners is cut into n - 2 triangles, and each is given the extent of
                // the whole face as an estimate.
                s.triangles += n - 2;
                s.triangleExtent += Extent(box) * static_cast<double>(n - 2);
            }
            for (const auto& c : f->corners) {
                add(At(*c, o));
                // A side with a joined twin is no outline side; the constructor skips it too.
                if (!c->joinedTwin && c->next) {
                    ++outlineSides;
                    s.sideExtent += Extent(Box2D::Around(At(*c, o), At(*c->next, o)));
                }
                if (HasCollectableFlap(*c)) {
                    add({c->flap.outer[0] + o.x, c->flap.outer[1] + o.y});
                    add({c->flap.outer[2] + o.x, c->flap.outer[3] + o.y});
                    ++flapCorners;
                }
            }
        }
    }
    if (outlineSides) s.sideExtent /= static_cast<double>(outlineSides);
    if (s.triangles) s.triangleExtent /= static_cast<double>(s.triangles);
    // Flap sides and triangles join the grids as their flaps are collected.
    s.sides = outlineSides + 3 * flapCorners;
    // Added only after the division above, since the extent sum holds no flap triangles and the
    // average would come out too small.
    s.triangles += 2 * flapCorners;
    return s;
}

// Measures first and delegates, because the grids need the survey in the initializer list.
FlapClipper::FlapClipper(const DevFigure& fig) : FlapClipper(fig, Measure(fig)) {}

FlapClipper::FlapClipper(const DevFigure& fig, const Survey& survey)
    : fig_(fig),
      sideGrid_(survey.world, survey.sides, survey.sideExtent),
      triangleGrid_(survey.world, survey.triangles, survey.triangleExtent),
      boxMet_(fig.parts.size(), -1) {
    for (uint32_t pi = 0; pi < fig.parts.size(); ++pi) {
        const TKpart& part = *fig.parts[pi];
        const Point2D o = PartOrigin(part);
        for (uint32_t fi = 0; fi < part.faces.size(); ++fi) {
            const ModelFace* f = part.faces[fi];
            if (!f) continue;
            for (uint32_t ci = 0; ci < f->corners.size(); ++ci) {
                const ModelHalfEdge& c = *f->corners[ci];
                if (c.joinedTwin || !c.next) continue;
                const Side side{At(c, o), At(*c.next, o), {pi, 0, fi, ci, 0}};
                // The id given to a grid is the index the item is about to get, so Insert and
                // push_back must stay paired. The triangles follow the same rule.
                sideGrid_.Insert(static_cast<uint32_t>(sides_.size()),
                                 Box2D::Around(side.p, side.q));
                sides_.push_back(side);
            }
            if (f->corners.size() >= 3) {
                const Point2D c0 = At(*f->corners[0], o);
                // A fan around corner 0: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4.
                for (size_t i = 1; i + 1 < f->corners.size(); ++i) {
                    const Triangle t{c0, At(*f->corners[i], o), At(*f->corners[i + 1], o),
                                     static_cast<int32_t>(pi)};
                    triangleGrid_.Insert(static_cast<uint32_t>(triangles_.size()),
                                         Box2D::Around(t.a, t.b, t.c));
                    triangles_.push_back(t);
                }
            }
        }
    }
    // Flaps after every part's own sides, so that the index numbers follow the
    // part walk; flaps already marked count from the start.
    for (uint32_t pi = 0; pi < fig.parts.size(); ++pi) {
        const TKpart& part = *fig.parts[pi];
        for (uint32_t fi = 0; fi < part.faces.size(); ++fi) {
            const ModelFace* f = part.faces[fi];
            if (!f) continue;
            for (uint32_t ci = 0; ci < f->corners.size(); ++ci) {
                const ModelHalfEdge& c = *f->corners[ci];
                if (!HasCollectableFlap(c)) continue;
                const FlapCorner fc{c.outline, &c, pi, fi, ci};
                flapCorners_.push_back(fc);
                if (c.outline->collected) AddFlap(fc);
            }
        }
    }
    // MarkCollected finds a record's corners by binary search and needs this order. Being stable,
    // the sort leaves corners of one record in the order of the part walk.
    std::stable_sort(flapCorners_.begin(), flapCorners_.end(), ByRecord);
}

// Adds the three sides from pts[0] to pts[3]; the closing line back to pts[0] is not stored as a
// side, though the triangles cover the whole shape. A corner without outline points adds nothing.
void FlapClipper::AddFlap(const FlapCorner& fc) {
    Point2D pts[4];
    if (!FlapOutlinePoints(*fc.corner, PartOrigin(*fig_.parts[fc.part]), pts)) return;
    for (uint32_t k = 0; k < 3; ++k) {
        const Side side{pts[k], pts[k + 1], {fc.part, 1, fc.face, fc.index, k}};
        sideGrid_.Insert(static_cast<uint32_t>(sides_.size()), Box2D::Around(side.p, side.q));
        sides_.push_back(side);
    }
    // The quadrilateral as two triangles; a triangle that has shrunk to a line
    // or a point (a pointed flap has one) holds no area.
    const Triangle tris[2] = {{pts[0], pts[1], pts[2], -1}, {pts[0], pts[2], pts[3], -1}};
    for (const Triangle& t : tris) {
        if (!TriangleHasArea(t.a, t.b, t.c)) continue;
        triangleGrid_.Insert(static_cast<uint32_t>(triangles_.size()),
                             Box2D::Around(t.a, t.b, t.c));
        triangles_.push_back(t);
    }
}

void FlapClipper::MarkCollected(PartOutlineEdge& rec) {
    // Without this return a second call would put the flap's sides and triangles into the grids
    // twice.
    if (rec.collected) return;  // already counted
    rec.collected = 1;
    const FlapCorner key{&rec, nullptr, 0, 0, 0};
    // Several corners may share the record, and the flap of each becomes occupied.
    auto [first, last] = std::equal_range(flapCorners_.begin(), flapCorners_.end(), key, ByRecord);
    for (auto it = first; it != last; ++it) AddFlap(*it);
}

// The cached answer holds for one segment only, so Clip has to reset the touched entries before
// the next side.
bool FlapClipper::PartBoxMet(uint32_t part, Point2D a, Point2D b) {
    int8_t& met = boxMet_[part];
    if (met < 0) {
        met = fig_.parts[part]->SegmentHitsBounds(a, b) ? 1 : 0;
        boxTouched_.push_back(part);
    }
    return met != 0;
}

// The grid only proposes candidates; the exact triangle test decides. Although const, the method
// writes the shared scratch list, so calls on one clipper must not run at the same time.
bool FlapClipper::PointInPartOrFlap(Point2D pt) const {
    triangleGrid_.Query({pt.x, pt.y, pt.x, pt.y}, pointNear_);
    for (uint32_t id : pointNear_) {
        const Triangle& t = triangles_[id];
        if (t.part >= 0) {
            // A part counts only where its box holds the point.
            const DevRect& r = fig_.parts[static_cast<size_t>(t.part)]->bounds;
            if (!PointInBox2D(pt.x, pt.y, r.x, r.y, r.x + r.w, r.y + r.h)) continue;
        }
        if (PointInTriangle2D(pt, t.a, t.b, t.c)) return true;
    }
    return false;
}

// Take a side from 0 to 10 that a part covers from 3 to 7. The stops are 3, 7 and 10 and the piece
// middles 1.5, 5 and 8.5; the second is covered, so 0 to 3 and 7 to 10 are appended. A crossing
// with free space on both sides still splits the line in two.
void FlapClipper::Clip(OutputSegment side, std::vector<OutputSegment>& list) {
    const Point2D a{side.x1, side.y1};
    const Point2D b{side.x2, side.y2};
    if (fig_.parts.empty()) {
        // Without parts there are no triangles either, so the side goes out whole and keeps its
        // mark.
        if (!PointInPartOrFlap(0.5 * (a + b))) list.push_back(side);
        return;
    }

    // Crossings with the outline sides and collected flap sides of every part
    // whose box the side meets, in the order a walk over the parts finds them
    // (equal distances keep that order below).
    sideGrid_.Query(Box2D::Around(a, b), near_);
    hits_.clear();
    for (uint32_t id : near_) {
        const Side& s = sides_[id];
        if (!PartBoxMet(s.order.part, a, b)) continue;
        Point2D x;
        if (SegmentIntersectionPoint2D(a, b, s.p, s.q, x) == 1) hits_.emplace_back(s.order, x);
    }
    // Resets just the parts this side asked about, which spares a pass over the whole cache.
    for (uint32_t p : boxTouched_) boxMet_[p] = -1;
    boxTouched_.clear();
    std::sort(hits_.begin(), hits_.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });

    stops_.clear();
    for (const auto& h : hits_) stops_.push_back({h.second, Distance(a, h.second), false});
    // Pushed last, so that after the stable sort a crossing at exactly the end's distance still
    // comes before the end.
    stops_.push_back({b, Distance(a, b), true});
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const Stop& l, const Stop& r) { return l.dist < r.dist; });

    Point2D prev = a;
    for (const Stop& s : stops_) {
        // No crossing found lies between two neighbouring stops, so the middle point speaks for
        // the whole piece.
        if (!PointInPartOrFlap(0.5 * (prev + s.p))) {
            OutputSegment piece = side;
            piece.x1 = prev.x;
            piece.y1 = prev.y;
            piece.x2 = s.p.x;
            piece.y2 = s.p.y;
            piece.mark = 0;
            list.push_back(piece);
        }
        // Moves on even when the piece was dropped, as the next one starts at this stop.
        prev = s.p;
        if (s.end) break;  // crossings found a hair beyond the end are not drawn
    }
}

// ------------------------------------------------------- public entries

void ClipFlapSide(const DevFigure& fig, OutputSegment side, std::vector<OutputSegment>& list) {
    FlapClipper(fig).Clip(side, list);
}

bool PointInPartOrFlap(const DevFigure& fig, Point2D pt) {
    return FlapClipper(fig).PointInPartOrFlap(pt);
}

int OutputLineType(const DocSettings& settings, uint32_t lineKind) {
    switch (lineKind) {
        case kLineMountain:
        case kLineFlapMountain: return settings.iYamaLineType;
        case kLineValley:
        case kLineFlapValley: return settings.iTaniLineType;
        case kLineCut: return settings.iCutLineType;
        default: return -1;  // kinds 3 and 6
    }
}

void CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip) {
    CollectFlapShapes(fig, list, clip, std::vector<uint8_t>(fig.parts.size(), 1));
}

void CollectFlapShapes(DevFigure& fig, std::vector<OutputSegment>& list, bool clip,
                       const std::vector<uint8_t>& wanted) {
    const DocSettings& settings = SettingsOf(fig);
    // Parts beyond the end of a short list count as not wanted.
    auto isWanted = [&](size_t i) { return i < wanted.size() && wanted[i]; };

    if (settings.bDrawFlap) {
        // Must come before the clipper is built: its constructor takes marked flaps as occupied,
        // and marks left from an earlier run would cut the new flaps.
        for (const auto& part : fig.parts)
            for (const auto& rec : part->outline) rec->collected = 0;
        std::optional<FlapClipper> clipper;
        if (clip) clipper.emplace(fig);
        for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
            const auto& part = fig.parts[pi];
            const Point2D o = PartOrigin(*part);
            const bool emit = isWanted(pi);
            for (const auto& rec : part->outline) {
                if (!IsFlapLineKind(rec->lineKind)) continue;
                // Only this corner's flap is drawn, while marking the record occupies the flaps of
                // all its corners.
                const ModelHalfEdge* c = rec->a;
                Point2D pts[4];
                if (emit && c && FlapOutlinePoints(*c, o, pts)) {
                    for (int k = 0; k < 3; ++k) {
                        OutputSegment s;
                        s.x1 = pts[k].x;
                        s.y1 = pts[k].y;
                        s.x2 = pts[k + 1].x;
                        s.y2 = pts[k + 1].y;
                        // A borrowed pointer, valid only as long as the figure keeps the part.
                        s.part = part.get();
                        s.lineType = 0;
                        s.flapSide = 1;
                        s.r = ColorFloatToByte(c->flap.fillColor[0]);
                        s.g = ColorFloatToByte(c->flap.fillColor[1]);
                        s.b = ColorFloatToByte(c->flap.fillColor[2]);
                        s.lineKind = rec->lineKind;
                        s.mark = 0;
                        if (clipper)
                            clipper->Clip(s, list);
                        else
                            list.push_back(s);
                    }
                }
                // Done after the flap's own sides are clipped, so that it does not cut itself, and
                // also for unwanted parts or flaps without points, so that later flaps come out
                // the same.
                if (clipper)
                    clipper->MarkCollected(*rec);
                else
                    rec->collected = 1;
            }
        }
    }

    // Edge lines are added whether or not flaps are drawn, and they are not clipped.
    for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
        if (!isWanted(pi)) continue;
        const auto& part = fig.parts[pi];
        const Point2D o = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (rec->flat) continue;
            const int lineType = OutputLineType(settings, rec->lineKind);
            if (lineType < 0 || lineType == 1) continue;  // no line, or the "none" type
            const ModelHalfEdge* c = rec->a;
            if (!c || !c->next) continue;
            OutputSegment s;
            const Point2D p = At(*c, o);
            const Point2D q = At(*c->next, o);
            s.x1 = p.x;
            s.y1 = p.y;
            s.x2 = q.x;
            s.y2 = q.y;
            s.part = part.get();
            s.lineType = lineType;
            s.flapSide = 0;
            // The side's own line colour (the edge colour tool sets it).
            s.r = ColorFloatToByte(c->lineColor[0]);
            s.g = ColorFloatToByte(c->lineColor[1]);
            s.b = ColorFloatToByte(c->lineColor[2]);
            s.lineKind = rec->lineKind;
            s.mark = 0;
            list.push_back(s);
        }
    }
}
