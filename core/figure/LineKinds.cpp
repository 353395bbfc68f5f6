#include "core/figure/LineKinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/base/DocSettings.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/Parallel.h"
#include "core/base/SpatialIndex.h"

const DocSettings& SettingsOf(const DevFigure& fig) {
    static const DocSettings kDefaults;
    return fig.owner ? SettingsOf(*fig.owner) : kDefaults;
}

namespace {

// Calls fn(p, q) for each side that the hit tests see on the record: the cut
// side for kind 0, the three flap sides for kinds 4 to 6, nothing for folds.
// Stops and returns true as soon as fn does.
template <class Fn>
bool AnyHitSide(const PartOutlineEdge& rec, Point2D offset, Fn&& fn) {
    const ModelHalfEdge* c = rec.a;
    if (!c || !c->next) return false;
    if (rec.lineKind == kLineCut) return fn(At(*c, offset), At(*c->next, offset));
    if (!IsFlapLineKind(rec.lineKind)) return false;
    Point2D pts[4];
    FlapOutlinePoints(*c, offset, pts);
    for (int k = 0; k < 3; ++k)
        if (fn(pts[k], pts[k + 1])) return true;
    return false;
}

// Calls fn(point) for each outline point of the record: the corner of a cut
// side; the corner and the flap's outer points 2 and 1 for a flap kind.
template <class Fn>
bool AnyOutlinePoint(const PartOutlineEdge& rec, Point2D offset, Fn&& fn) {
    const ModelHalfEdge* c = rec.a;
    if (!c) return false;
    if (rec.lineKind == kLineCut) return fn(At(*c, offset));
    if (!IsFlapLineKind(rec.lineKind)) return false;
    if (fn(At(*c, offset))) return true;
    if (fn(Point2D{c->flap.outer[2] + offset.x, c->flap.outer[3] + offset.y})) return true;
    return fn(Point2D{c->flap.outer[0] + offset.x, c->flap.outer[1] + offset.y});
}

// The next UTF-16 code unit of a UTF-8 text; a byte that starts no valid
// sequence reads as U+FFFD. `pending` holds the low surrogate of a character
// beyond the basic plane.
class Utf16Reader {
  public:
    explicit Utf16Reader(std::string_view s) : s_(s) {}

    bool Next(uint16_t& unit) {
        if (pending_) {
            unit = pending_;
            pending_ = 0;
            return true;
        }
        if (i_ >= s_.size()) return false;
        const uint32_t cp = DecodeOne();
        if (cp < 0x10000) {
            unit = static_cast<uint16_t>(cp);
        } else {
            const uint32_t v = cp - 0x10000;
            unit = static_cast<uint16_t>(0xD800 + (v >> 10));
            pending_ = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
        }
        return true;
    }

  private:
    uint32_t DecodeOne() {
        const auto b0 = static_cast<unsigned char>(s_[i_]);
        int len;
        uint32_t cp;
        uint32_t min;
        if (b0 < 0x80) {
            ++i_;
            return b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            ++i_;
            return 0xFFFD;
        }
        if (i_ + len > s_.size()) {
            ++i_;
            return 0xFFFD;
        }
        for (int k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s_[i_ + k]);
            if ((b & 0xC0) != 0x80) {
                ++i_;
                return 0xFFFD;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++i_;
            return 0xFFFD;
        }
        i_ += len;
        return cp;
    }

    std::string_view s_;
    size_t i_ = 0;
    uint16_t pending_ = 0;
};

}  // namespace

bool FlapOutlinePoints(const ModelHalfEdge& corner, Point2D offset, Point2D out[4]) {
    if (!corner.next) return false;
    out[0] = At(corner, offset);
    out[1] = {corner.flap.outer[2] + offset.x, corner.flap.outer[3] + offset.y};
    out[2] = {corner.flap.outer[0] + offset.x, corner.flap.outer[1] + offset.y};
    out[3] = At(*corner.next, offset);
    return true;
}

// ------------------------------------------------------------- line kinds

void ClassifyPartEdgeLines(DevFigure& fig) {
    const DocSettings& s = SettingsOf(fig);

    // The numbers are reset in the model the figure is made of, which need not
    // be the document's (a reload builds a figure for a model not yet
    // installed).
    std::vector<Model3D*> models;
    auto addModel = [&models](Model3D* m) {
        if (m && std::find(models.begin(), models.end(), m) == models.end()) models.push_back(m);
    };
    if (fig.owner) addModel(ModelOf(*fig.owner));
    for (const auto& part : fig.parts) {
        if (part->object) addModel(part->object->model);
        for (const ModelFace* f : part->faces)
            if (f && f->object) addModel(f->object->model);
    }
    for (Model3D* m : models)
        for (const auto& obj : m->objects)
            for (const auto& e : obj->edges) e->workInt = -1;

    int n = 1;
    for (const auto& part : fig.parts) {
        for (const auto& rec : part->outline) {
            ModelHalfEdge* c = rec->a;
            if (!c) continue;
            ModelEdge* e = c->edge;
            const bool mountain = e ? e->mountain != 0 : true;
            if (!c->twin) {
                // A boundary edge of the model draws as its style says.
                switch (rec->boundaryStyle) {
                    case 0:
                        rec->lineKind = kLineCut;
                        break;
                    case 1:
                        rec->lineKind = kLineFlapMountain;
                        break;
                    case 2:
                        rec->lineKind = kLineFlapValley;
                        break;
                    case 3:
                        rec->lineKind = kLineFlapBoundary;
                        break;
                    default:
                        break;
                }
            } else if (!c->joinedTwin) {
                const bool hasFlap = c->flap.hasFlap != 0;
                if (hasFlap && e && e->workInt == -1) e->workInt = n++;
                if (hasFlap && s.bDrawFlap)
                    rec->lineKind = mountain ? kLineFlapMountain : kLineFlapValley;
                else
                    rec->lineKind = kLineCut;
            } else if (rec->flat) {
                rec->lineKind = kLineNone;
            } else if (s.bCullEdge && e && e->foldAngle > s.iAngleEps) {
                rec->lineKind = kLineNone;
            } else {
                rec->lineKind = mountain ? kLineMountain : kLineValley;
            }
        }
    }
}

// ------------------------------------------------------------ seam display

void UpdateModelDisplayPositions(Model3D& model) {
    // Each corner takes its own vertex's place: split across threads.
    for (const auto& obj : model.objects) {
        const auto& faces = obj->faces;
        ParallelFor(faces.size(), 16384, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                PrefetchFaceRecords(faces, i, end);
                for (const auto& c : faces[i]->corners) {
                    if (!c->vertex) continue;
                    for (int k = 0; k < 3; ++k) c->extra[k] = c->vertex->pos[k];
                }
            }
        });
    }

    // A negative level (a damaged setting) shows the model closed as 0 does.
    const int level = options().iPartsSeparateIndex;
    if (level <= 0) return;

    double sum = 0;
    size_t count = 0;
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible()) continue;
        for (const auto& e : obj->edges) {
            sum += e->length;
            ++count;
        }
    }
    // Without edges there is no length to open the seams by.
    double d = count ? sum / static_cast<double>(count) * 0.025 * std::min(level, 4) : 0.0;
    if (!std::isfinite(d)) d = 0;

    std::vector<ModelHalfEdge*> fan;
    for (const auto& obj : model.objects) {
        if (!obj->IsVisible() || d == 0) continue;
        size_t objectCorners = 0;
        for (const auto& f : obj->faces) objectCorners += f->corners.size();
        for (const auto& f : obj->faces) {
            for (const auto& cp : f->corners) {
                ModelHalfEdge* c = cp.get();
                if (!c->prev || c->prev->joinedTwin || !c->vertex || !c->prev->vertex) continue;
                const ModelVertex* v = c->vertex;
                // The corners round v from this outline side across joined
                // sides up to the next outline side. Joined twins damaged into
                // a loop end the walk once it has seen as many corners as the
                // object holds.
                fan.assign(1, c);
                for (ModelHalfEdge* cur = c; cur->joinedTwin && fan.size() <= objectCorners;) {
                    ModelHalfEdge* nx = cur->joinedTwin->next;
                    if (!nx || nx == c || nx->vertex != v) break;
                    fan.push_back(nx);
                    cur = nx;
                }
                double s[3];
                for (int k = 0; k < 3; ++k) s[k] = c->prev->vertex->pos[k] - v->pos[k];
                bool complete = true;
                for (const ModelHalfEdge* fc : fan) {
                    if (!fc->next || !fc->next->vertex) {
                        complete = false;
                        break;
                    }
                    for (int k = 0; k < 3; ++k) s[k] += fc->next->vertex->pos[k] - v->pos[k];
                }
                if (!complete) continue;
                const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
                if (!(len >= 0.00001)) continue;
                for (ModelHalfEdge* fc : fan)
                    for (int k = 0; k < 3; ++k) fc->extra[k] += d * s[k] / len;
            }
        }
    }

    if (level <= 4) return;
    DevFigure* fig = model.owner ? DevelopmentOf(*model.owner) : nullptr;
    if (!fig) return;
    const double factor = 1 - (level - 4) * 0.08;
    for (const auto& part : fig->parts) {
        double centre[3] = {0, 0, 0};
        size_t faces = 0;
        for (ModelFace* f : part->faces) {
            if (!f) continue;
            f->ComputeCenter();
            for (int k = 0; k < 3; ++k) centre[k] += f->center[k];
            ++faces;
        }
        if (!faces) continue;
        for (double& x : centre) x /= static_cast<double>(faces);
        for (ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners)
                for (int k = 0; k < 3; ++k)
                    c->extra[k] = centre[k] + (c->extra[k] - centre[k]) * factor;
        }
    }
}

// -------------------------------------------------------------- hit tests

bool TKelement::SegmentHitsBounds(Point2D p, Point2D q) const {
    return SegmentHitsRect(p, q, bounds.x, bounds.y, bounds.w, bounds.h);
}

bool SegmentHitsPart(Point2D p, Point2D q, const TKpart& part) {
    if (!part.SegmentHitsBounds(p, q)) return false;
    const Point2D origin = PartOrigin(part);
    for (const auto& rec : part.outline) {
        if (AnyHitSide(*rec, origin,
                       [&](Point2D a, Point2D b) { return SegmentsIntersect2D(p, q, a, b, true); }))
            return true;
    }
    return false;
}

namespace {

bool StrictlyInsideBox(const DevRect& r, Point2D pt) {
    return r.x < pt.x && pt.x < r.x + r.w && r.y < pt.y && pt.y < r.y + r.h;
}

// A part's faces as triangles on the page, worked out at the first point in
// the part's box and kept for the many point tests of an overlap check: the
// answers of PointInPart.
class PartTriangles {
  public:
    explicit PartTriangles(const TKpart& part) : part_(part) {}
    bool Holds(Point2D pt) {
        if (!StrictlyInsideBox(part_.bounds, pt)) return false;
        if (!built_) Build();
        for (const auto& t : points_)
            if (PointInTriangle2D(pt, t[0], t[1], t[2])) return true;
        return false;
    }

  private:
    void Build() {
        built_ = true;
        const Point2D o = PartOrigin(part_);
        std::vector<CornerTriangle> tris;
        for (const ModelFace* f : part_.faces) {
            if (!f || f->corners.size() < 3) continue;
            tris.resize(f->corners.size() - 2);
            FaceTriangles(*f, tris.data());
            for (const CornerTriangle& t : tris)
                points_.push_back(
                    {At(*f->corners[t[0]], o), At(*f->corners[t[1]], o), At(*f->corners[t[2]], o)});
        }
    }

    const TKpart& part_;
    bool built_ = false;
    std::vector<std::array<Point2D, 3>> points_;
};

}  // namespace

bool PointInPart(Point2D pt, const TKpart& part) {
    if (!StrictlyInsideBox(part.bounds, pt)) return false;
    const Point2D origin = PartOrigin(part);
    auto at = [&](const ModelHalfEdge& c) { return At(c, origin); };
    for (const ModelFace* f : part.faces)
        if (f && PointInFaceTriangles(*f, pt, at)) return true;
    return false;
}

bool PartsOverlap(const TKpart& a, const TKpart& b) {
    const DevRect& ra = a.bounds;
    const DevRect& rb = b.bounds;
    // Boxes that only touch go on to the exact tests.
    if (rb.x + rb.w < ra.x || rb.y + rb.h < ra.y || ra.x + ra.w < rb.x || ra.y + ra.h < rb.y)
        return false;
    const Point2D oa = PartOrigin(a);
    const Point2D ob = PartOrigin(b);
    for (const auto& rec : a.outline) {
        if (AnyHitSide(*rec, oa, [&](Point2D p, Point2D q) { return SegmentHitsPart(p, q, b); }))
            return true;
    }
    PartTriangles inB(b);
    for (const auto& rec : a.outline) {
        if (AnyOutlinePoint(*rec, oa, [&](Point2D p) { return inB.Holds(p); })) return true;
    }
    PartTriangles inA(a);
    for (const auto& rec : b.outline) {
        if (AnyOutlinePoint(*rec, ob, [&](Point2D p) { return inA.Holds(p); })) return true;
    }
    return false;
}

void DevFigure::CheckInterference() {
    for (const auto& p : parts) p->overlap = 0;
    const size_t n = parts.size();
    if (n < 2) return;

    // Only parts whose boxes are not apart can overlap; a grid over the boxes
    // finds those pairs, and each is tested exactly as a pairwise loop would,
    // the earlier part first.
    std::vector<Box2D> boxes(n);
    Box2D world{0, 0, 0, 0};
    bool anyFinite = false;
    double extentSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const DevRect& r = parts[i]->bounds;
        boxes[i] = Box2D::FromRect(r.x, r.y, r.w, r.h);
        if (!boxes[i].IsFinite()) continue;
        extentSum += std::max(boxes[i].x1 - boxes[i].x0, boxes[i].y1 - boxes[i].y0);
        if (!anyFinite) {
            world = boxes[i];
            anyFinite = true;
        } else {
            world = {std::min(world.x0, boxes[i].x0), std::min(world.y0, boxes[i].y0),
                     std::max(world.x1, boxes[i].x1), std::max(world.y1, boxes[i].y1)};
        }
    }
    GridIndex grid(world, n, extentSum / static_cast<double>(n));
    for (size_t i = 0; i < n; ++i) grid.Insert(static_cast<uint32_t>(i), boxes[i]);

    std::vector<uint32_t> near;
    for (size_t i = 0; i < n; ++i) {
        grid.Query(boxes[i], near);
        for (uint32_t j : near) {
            if (j <= i) continue;
            if (parts[i]->overlap && parts[j]->overlap) continue;  // nothing left to learn
            if (PartsOverlap(*parts[i], *parts[j])) {
                parts[i]->overlap = 1;
                parts[j]->overlap = 1;
            }
        }
    }
}

// ------------------------------------------------------------ face walks

void ClearPartFaceMarks(DevFigure& fig) {
    for (const auto& part : fig.parts)
        for (ModelFace* f : part->faces)
            if (f) f->flag2 = 0;
}

void FloodFillConnectedFaces(ModelFace* face, const ModelHalfEdge* leftOut) {
    // A part may be a chain of many thousand faces: an explicit stack, not
    // recursion. The set of faces reached is the same in any order.
    std::vector<ModelFace*> stack;
    if (face) stack.push_back(face);
    while (!stack.empty()) {
        ModelFace* f = stack.back();
        stack.pop_back();
        if (f->visited) continue;
        f->visited = 1;
        for (const auto& c : f->corners) {
            if (c.get() == leftOut || !c->joinedTwin) continue;
            ModelFace* g = c->joinedTwin->face;
            if (g && !g->visited) stack.push_back(g);
        }
    }
}

void MirrorPartsHorizontally(DevFigure& fig) {
    fig.mirrored = fig.mirrored ? 0 : 1;
    for (const auto& part : fig.parts) {
        const double w = part->bounds.w;
        for (ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners) c->pos2d[0] = w - c->pos2d[0];
        }
    }
}

ModelFace* FindPartCentreFace(const TKpart& part) {
    const double tx = part.bounds.w / 2;
    const double ty = part.bounds.h / 2;
    ModelFace* best = nullptr;
    double bestDist = 0;
    for (ModelFace* f : part.faces) {
        if (!f || f->corners.empty()) continue;
        double mx = 0, my = 0;
        for (const auto& c : f->corners) {
            mx += c->pos2d[0];
            my += c->pos2d[1];
        }
        mx /= static_cast<double>(f->corners.size());
        my /= static_cast<double>(f->corners.size());
        const double dist = std::sqrt((mx - tx) * (mx - tx) + (my - ty) * (my - ty));
        // A face with a NaN position never wins over a measurable one.
        if (!best || dist < bestDist || (std::isnan(bestDist) && !std::isnan(dist))) {
            best = f;
            bestDist = dist;
        }
    }
    return best;
}

bool ComparePartsByName(const TKpart* a, const TKpart* b) {
    Utf16Reader ra(a ? std::string_view(a->name) : std::string_view());
    Utf16Reader rb(b ? std::string_view(b->name) : std::string_view());
    for (;;) {
        uint16_t ua = 0, ub = 0;
        const bool ha = ra.Next(ua);
        const bool hb = rb.Next(ub);
        if (!ha) return hb;  // a prefix orders first; equal names give false
        if (!hb) return false;
        if (ua != ub) return ua < ub;
    }
}
