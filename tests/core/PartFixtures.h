#pragma once
// Hand-built developments for the tests of the part line kinds, hit tests and
// flap output: flat parts whose model vertices are their 2D corners (z = 0),
// every inner side a fold (joined twins), every outer side a boundary edge.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "support/Fakes.h"

namespace partfix {

// A document with an empty model and an empty development.
struct World {
    fakes::PlatformGuard guard;
    PMdoc doc;

    World() {
        doc.NewModel();
        doc.SetDevelopment(std::make_unique<DevFigure>());
    }
    DevFigure& fig() { return *doc.development; }
    Model3D& model() { return *doc.model; }
};

// A part of one new object at (x, y): `points` are the corners in the part's
// own coordinates, `faces` index them. Faces should run clockwise on the page
// (x right, y up) so that flaps stand outside. Shared sides become folds with
// fold angle 180 (flat), or stay cut without `join`. The document needs a
// model and a development.
inline TKpart* AddMeshPart(PMdoc& doc, const std::vector<Point2D>& points,
                           const std::vector<std::vector<int>>& faces, double x, double y,
                           bool join = true) {
    ModelObject* obj = doc.model->AddObject();
    for (const Point2D& p : points) obj->AddVertex(p.x, p.y, 0);
    for (const auto& idx : faces) {
        ModelFace* f = obj->AddFace();
        for (int i : idx) f->AddCorner(obj->vertices[static_cast<size_t>(i)].get());
        f->LinkCorners();
    }
    obj->BuildEdges();
    obj->RebuildVertexCornerLists();
    for (auto& e : obj->edges) {
        e->length = Distance3D(e->v1->pos, e->v2->pos);
        e->foldAngle = e->b ? 180.0 : 0.0;
    }
    DevFigure& fig = *doc.development;
    fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
    TKpart* part = fig.parts.back().get();
    for (auto& f : obj->faces) {
        f->part = part;
        part->faces.push_back(f.get());
        for (auto& c : f->corners) {
            c->pos2d[0] = c->vertex->pos[0];
            c->pos2d[1] = c->vertex->pos[1];
            if (join) c->joinedTwin = c->twin;
        }
    }
    part->bounds.x = x;
    part->bounds.y = y;
    part->RecalcBounds();
    fig.CreateOutlineRecords();
    return part;
}

// The same in the world's document.
inline TKpart* AddMeshPart(World& w, const std::vector<Point2D>& points,
                           const std::vector<std::vector<int>>& faces, double x, double y,
                           bool join = true) {
    return AddMeshPart(w.doc, points, faces, x, y, join);
}

// An s x s square of two triangles at (x, y); the diagonal is a fold.
inline TKpart* AddSquarePart(World& w, double x, double y, double s) {
    return AddMeshPart(w, {{0, 0}, {s, 0}, {s, s}, {0, s}}, {{0, 3, 2}, {0, 2, 1}}, x, y);
}

// A regular n-gon of radius r about its centre, as a fan of n triangles; the
// first ring point lies at angle `turn`.
inline TKpart* AddFanPart(World& w, int n, double r, double turn, double x, double y) {
    std::vector<Point2D> pts{{r, r}};
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2 * kPi * i / n;
        pts.push_back({r + r * std::cos(a), r + r * std::sin(a)});
    }
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < n; ++i) faces.push_back({0, 1 + (i + 1) % n, 1 + i});
    return AddMeshPart(w, pts, faces, x, y);
}

inline Point2D Abs(const TKpart& part, const ModelHalfEdge& c) {
    return {part.bounds.x + c.pos2d[0], part.bounds.y + c.pos2d[1]};
}

// The outline corner (no joined twin) whose side starts at the absolute point.
inline ModelHalfEdge* OutlineCornerAt(const TKpart& part, double x, double y) {
    for (ModelFace* f : part.faces)
        for (auto& c : f->corners) {
            const Point2D p = Abs(part, *c);
            if (!c->joinedTwin && std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9)
                return c.get();
        }
    return nullptr;
}

// Gives the outline corner a flap drawn with the given boundary style (1 gives
// kind 4 after classification); the part's bounds and flap shapes follow.
inline void SetFlap(TKpart& part, ModelHalfEdge& c, double width, int style = 1,
                    double angle1 = kPi / 4, double angle2 = kPi / 4) {
    c.flap.hasFlap = 1;
    c.flap.width = width;
    c.flap.angle1 = angle1;
    c.flap.angle2 = angle2;
    c.outline->boundaryStyle = style;
    part.RecalcBounds();
}

// Rounds the part's box, corners and flap points to a micrometre grid, so that
// a part whose exact points are whole millimetres loses the rounding of the
// flap trigonometry.
inline void SnapPart(TKpart& part) {
    auto snap = [](double& v) { v = std::round(v * 1e6) / 1e6; };
    snap(part.bounds.x);
    snap(part.bounds.y);
    snap(part.bounds.w);
    snap(part.bounds.h);
    for (ModelFace* f : part.faces)
        for (auto& c : f->corners) {
            snap(c->pos2d[0]);
            snap(c->pos2d[1]);
            for (double& v : c->flap.outer) snap(v);
        }
}

// A star of n corners (radius r times 1 to 1.3, at random) as a fan about its
// centre at (x, y). Given flaps far wider than its sides (FlapEveryOutlineSide,
// once every part is in: a new part remakes every outline record), every flap
// is a long spike and the spikes cross one another over and over, as on a
// model shrunk to fit its page.
inline TKpart* AddStarPart(World& w, std::mt19937& rng, int n, double r, double x, double y) {
    std::uniform_real_distribution<double> jitter(1.0, 1.3);
    std::vector<Point2D> pts{{0, 0}};
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n, ri = r * jitter(rng);
        pts.push_back({ri * std::cos(a), ri * std::sin(a)});
    }
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < n; ++i) faces.push_back({0, 1 + (i + 1) % n, 1 + i});
    return AddMeshPart(w, pts, faces, x, y);
}

// A flap of the given width on every outline side of the part.
inline void FlapEveryOutlineSide(TKpart& part, double width) {
    for (ModelFace* f : part.faces)
        for (auto& c : f->corners)
            if (!c->joinedTwin) SetFlap(part, *c, width);
}

// Parts of random size, shape and place in a 100 mm square, many of them
// overlapping, with flaps of random width and angles on about half the outline
// sides. Some parts sit on whole millimetres, two share one place, so that
// touching and coinciding sides occur too.
inline void AddRandomParts(World& w, std::mt19937& rng, int count) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TKpart* first = nullptr;
    for (int i = 0; i < count; ++i) {
        const bool snapped = unit(rng) < 0.3;
        double x = unit(rng) * 100, y = unit(rng) * 100;
        if (snapped) {
            x = std::round(x);
            y = std::round(y);
        }
        TKpart* part;
        if (i == count - 1 && first) {
            part = AddSquarePart(w, first->bounds.x, first->bounds.y, 10);
        } else if (snapped) {
            part = AddSquarePart(w, x, y, std::round(5 + unit(rng) * 20));
        } else {
            part = AddFanPart(w, 3 + static_cast<int>(unit(rng) * 4), 3 + unit(rng) * 12,
                              unit(rng) * kPi, x, y);
        }
        if (!first) first = part;
        for (ModelFace* f : part->faces)
            for (auto& c : f->corners) {
                if (c->joinedTwin) continue;
                const double pick = unit(rng);
                if (pick < 0.5) {
                    c->flap.hasFlap = 1;
                    c->flap.width = 1 + unit(rng) * 12;
                    c->flap.angle1 = (20 + unit(rng) * 60) * kPi / 180;
                    c->flap.angle2 = (20 + unit(rng) * 60) * kPi / 180;
                    c->flap.fillColor[0] = static_cast<float>(unit(rng));
                    c->outline->boundaryStyle = pick < 0.35 ? 1 : 2;
                } else if (pick < 0.6) {
                    c->outline->boundaryStyle = 3;  // a flap outline without a flap
                }
            }
        part->RecalcBounds();
        if (snapped) SnapPart(*part);
    }
    ClassifyPartEdgeLines(w.fig());
}

}  // namespace partfix
