/*
 * Builds textured triangles in layout millimetres by appending them in painting order to one list.
 * The two figure builders share that step and differ in what follows: one shifts and scales its
 * own additions to pixels, the other keeps millimetres and indexes the triangles' boxes in a grid.
 * A band is shaped from one side and the directions of its two outline neighbours, so that
 * adjoining bands fit together although each is built alone. In the shared step the scale matters
 * only for flaps whose outer side is narrow in pixels.
 */
#include "views/output/FillTriangles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/figure/LineKinds.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"
#include "views/output/RenderSettings.h"

namespace {

Point2D Unit(Point2D a, Point2D b) {
    Point2D d = b - a;
    d.Normalize();
    return d;
}

// Outward side of a directed outline side.
Point2D Outward(Point2D d, bool mirrored) {
    // A quarter turn of d, its sense set by the mirroring: (1, 0) gives (0, 1), or (0, -1) when
    // mirrored.
    return mirrored ? Point2D{d.y, -d.x} : Point2D{-d.y, d.x};
}

// Meant for unit vectors and sensitive to direction: (1, 0) and (-1, 0) are not parallel here.
bool Parallel(Point2D a, Point2D b) {
    return std::abs(a.x - b.x) < 1e-5 && std::abs(a.y - b.y) < 1e-5;
}

// The outline turns outward (away from the part) going from side dIn to side
// dOut: the bands of the two sides leave a gap there.
bool OuterTurn(Point2D dIn, Point2D dOut, bool mirrored) {
    const Point2D n = Outward(dIn, mirrored);
    // Unmirrored, dIn (1, 0) has n (0, 1): dOut (0, -1) gives -1, an outer turn, and (0, 1) gives
    // 1, an inner one. Going straight on gives about 0 and may pass too, so AddBand rules out
    // parallel sides before it builds a fan.
    return dOut.x * n.x + dOut.y * n.y <= 0;
}

struct Builder {
    std::vector<TexturedTriangle>& out;
    double scale;

    void Add(Point2D a, Point2D b, Point2D c, const ModelHalfEdge* ta, const ModelHalfEdge* tb,
             const ModelHalfEdge* tc, int material, uint8_t flap) {
        TexturedTriangle t;
        const Point2D p[3] = {a, b, c};
        // Texture points come from corners separately from the positions, so that points outside a
        // face can borrow those of its corners.
        const ModelHalfEdge* tex[3] = {ta, tb, tc};
        for (int i = 0; i < 3; ++i) {
            t.x[i] = p[i].x;
            t.y[i] = p[i].y;
            t.u[i] = tex[i]->u;
            t.v[i] = tex[i]->v;
        }
        t.material = material;
        t.flapFill = flap;
        out.push_back(t);
    }
};

void AddBand(Builder& b, const TKpart& part, const ModelHalfEdge& c, double h, bool mirrored) {
    const Point2D o = PartOrigin(part);
    const Point2D p0 = At(c, o), p1 = At(*c.next, o);
    const Point2D d = Unit(p0, p1);
    const ModelHalfEdge* prev = c.GetPrevOutlineCorner();
    const ModelHalfEdge* next = c.GetNextOutlineCorner();
    const TKpart* nextPart = next && next->face ? next->face->part : nullptr;
    const TKpart* prevPart = prev && prev->face ? prev->face->part : nullptr;
    // A missing neighbour is replaced by this side's own direction, which counts as parallel and
    // gives the band a square end. A neighbour is placed by the origin of its own part.
    const Point2D dp = prev && prev->next && prevPart ? Unit(At(*prev, PartOrigin(*prevPart)),
                                                             At(*prev->next, PartOrigin(*prevPart)))
                                                      : d;
    const Point2D dn = next && next->next && nextPart ? Unit(At(*next, PartOrigin(*nextPart)),
                                                             At(*next->next, PartOrigin(*nextPart)))
                                                      : d;
    const Point2D n = Outward(d, mirrored);
    Point2D s, e;
    if (Parallel(d, dp) || OuterTurn(dp, d, mirrored)) {
        s = p0 + h * n;
    } else {
        // At an inner turn d - dp runs along the bisector of the two outward directions. The
        // previous side finds the same point for its end, so the two bands meet there and do not
        // overlap. With dp (1, 0), d (0, 1) and h = 2, s is p0 + (-1.41, 1.41).
        Point2D k = d - dp;
        k.Normalize();
        s = p0 + h * k;
    }
    const bool outerAtEnd = !Parallel(dn, d) && OuterTurn(d, dn, mirrored);
    if (Parallel(dn, d) || outerAtEnd) {
        e = p1 + h * n;
    } else {
        Point2D k = dn - d;
        k.Normalize();
        e = p1 + h * k;
    }
    const int mat = c.face->material;
    // Each outer point repeats the texture point of the side end it belongs to, so the picture's
    // edge is carried outward.
    b.Add(s, p0, p1, &c, &c, c.next, mat, 0);
    b.Add(s, p1, e, &c, c.next, c.next, mat, 0);
    if (outerAtEnd && next) {
        // A fan round p1 closes the gap to the next side's band.
        const double dot = std::clamp(d.x * dn.x + d.y * dn.y, -1.0, 1.0);
        const double a = std::abs(std::acos(dot));
        // A turn of 100 degrees gives 100 / 30 + 1 = 4.33, hence 4 steps of 25 degrees; no step is
        // wider than 30.
        const int steps = static_cast<int>(a / (kPi / 6) + 1);
        // Turning from the outward side of d towards that of dn.
        const double cross = d.x * dn.y - d.y * dn.x;
        const double sign = cross >= 0 ? 1.0 : -1.0;
        Point2D r = p1 + h * n;
        for (int i = 1; i <= steps; ++i) {
            const double ang = sign * a * i / steps;
            const Point2D rot{n.x * std::cos(ang) - n.y * std::sin(ang),
                              n.x * std::sin(ang) + n.y * std::cos(ang)};
            const Point2D r2 = p1 + h * rot;
            b.Add(p1, r, r2, next, next, next, mat, 0);
            r = r2;
        }
    }
}

}  // namespace

namespace {

// The triangles in layout millimetres; `scale` decides the flap shape only.
void BuildInMillimetres(std::vector<TexturedTriangle>& out, const DevFigure& fig,
                        const RenderSettings& rs, double scale) {
    Builder b{out, scale};
    const DocSettings& ds = SettingsOf(fig);
    const bool mirrored = fig.mirrored != 0;
    if (rs.overflowPaint && rs.faceDisplayMode == 0 && !rs.paintFlapWithNeighbour) {
        const double h = rs.virtualFlapHeightMM;
        for (const auto& part : fig.parts)
            for (const ModelFace* f : part->faces) {
                if (!f) continue;
                for (const auto& c : f->corners)
                    if (!c->joinedTwin && c->next) AddBand(b, *part, *c, h, mirrored);
            }
    }
    if (ds.bDrawFlap) {
        for (const auto& part : fig.parts) {
            const Point2D o = PartOrigin(*part);
            for (const auto& rec : part->outline) {
                const ModelHalfEdge* c = rec->a;
                Point2D q[4];  // A, B (second outer), C (first outer), D
                if (!IsFlapLineKind(rec->lineKind) || !c || !FlapOutlinePoints(*c, o, q)) continue;
                const int mat = c->face->material;
                const double bc = std::hypot((q[1].x - q[2].x) * scale, (q[1].y - q[2].y) * scale);
                // An outer side under 2 pixels makes the flap one triangle without C. A 0.4 mm
                // side is 1.6 pixels at scale 4 and takes this way, but 4 pixels at scale 10 and
                // gets two triangles.
                if (bc < 2.0) {
                    b.Add(q[0], q[1], q[3], c, c, c->next, mat, 1);
                } else {
                    b.Add(q[0], q[1], q[2], c, c, c, mat, 1);
                    b.Add(q[0], q[2], q[3], c, c->next, c->next, mat, 1);
                }
            }
        }
    }
    // A face on the paper is congruent to its 3D shape: the same triangles
    // fill it.
    std::vector<CornerTriangle> tris;
    for (const auto& part : fig.parts) {
        const Point2D o = PartOrigin(*part);
        for (const ModelFace* f : part->faces) {
            // The size is unsigned, so taking 2 from a smaller one would wrap to a huge count.
            if (!f || f->corners.size() < 3) continue;
            // FaceTriangles receives a bare pointer, so the room must exist beforehand: 3
            // triangles for five corners.
            tris.resize(f->corners.size() - 2);
            FaceTriangles(*f, tris.data());
            for (const CornerTriangle& t : tris) {
                const ModelHalfEdge* c0 = f->corners[t[0]].get();
                const ModelHalfEdge* ci = f->corners[t[1]].get();
                const ModelHalfEdge* cj = f->corners[t[2]].get();
                b.Add(At(*c0, o), At(*ci, o), At(*cj, o), c0, ci, cj, f->material, 0);
            }
        }
    }
}

}  // namespace

void AddPartOverflowBand(std::vector<TexturedTriangle>& out, const TKpart& part, double h,
                         bool mirrored) {
    Builder b{out, 1.0};
    for (const ModelFace* f : part.faces) {
        if (!f) continue;
        for (const auto& c : f->corners)
            if (!c->joinedTwin && c->next) AddBand(b, part, *c, h, mirrored);
    }
}

void BuildFillTriangles(std::vector<TexturedTriangle>& out, const DevFigure& fig,
                        const RenderSettings& rs, double scale, double originX, double originY) {
    // Triangles already in the list keep their coordinates; only those appended below are
    // converted.
    const size_t first = out.size();
    BuildInMillimetres(out, fig, rs, scale);
    for (size_t k = first; k < out.size(); ++k)
        for (int i = 0; i < 3; ++i) {
            // With originX 5 and scale 4, x = 25 mm becomes pixel 80.
            out[k].x[i] = (out[k].x[i] - originX) * scale;
            out[k].y[i] = (out[k].y[i] - originY) * scale;
        }
}

std::unique_ptr<FillTriangleSet> BuildFillTriangleSet(const DevFigure& fig,
                                                      const RenderSettings& rs, double scale) {
    auto set = std::make_unique<FillTriangleSet>();
    set->scale = scale;
    std::vector<TexturedTriangle>& tris = set->triangles;
    BuildInMillimetres(tris, fig, rs, scale);
    Box2D world{0, 0, 0, 0};
    bool any = false;
    double extent = 0;
    for (const auto& t : tris) {
        const Box2D b = Box2D::Around({t.x[0], t.y[0]}, {t.x[1], t.y[1]}, {t.x[2], t.y[2]});
        // A box that is not finite would spoil the world box and the mean extent. Its triangle is
        // still inserted below, so that ids stay equal to positions.
        if (!b.IsFinite()) continue;
        extent += std::max(b.x1 - b.x0, b.y1 - b.y0);
        // The first finite box replaces the zero box; merging with it would stretch the world to
        // the layout's origin.
        if (!any) {
            world = b;
            any = true;
        } else {
            world = {std::min(world.x0, b.x0), std::min(world.y0, b.y0), std::max(world.x1, b.x1),
                     std::max(world.y1, b.y1)};
        }
    }
    if (!tris.empty()) extent /= static_cast<double>(tris.size());
    // The grid needs the world and the mean box size up front, hence a second pass for the
    // inserts. Boxes of 4 x 2 and 10 x 6 give an extent of (4 + 10) / 2 = 7.
    set->grid = std::make_unique<GridIndex>(world, tris.size(), extent);
    for (uint32_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        set->grid->Insert(i, Box2D::Around({t.x[0], t.y[0]}, {t.x[1], t.y[1]}, {t.x[2], t.y[2]}));
    }
    return set;
}
