#pragma once
// A development laid out by hand for the picks and the editing tools: the
// cube's model lends its object, the parts are rectangles or polygons at
// given places, texts and images are plain boxes, and the view maps layout
// millimetre (x, y) to window pixel (x * zoom, y * zoom).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "support/ModelBuilders.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/ToolHost.h"

namespace editfix {

struct Sheet {
    std::unique_ptr<PMdoc> doc;
    DevViewCore v;

    Sheet() {
        doc = builders::MakeCube(10);
        doc->SetDevelopment(std::make_unique<DevFigure>(doc.get()));
        v.Resize(*doc, 800, 600);
        Zoom(1.0);
    }
    DevFigure& fig() { return *doc->development; }
    ModelObject* object() { return doc->model->objects[0].get(); }

    // The view at `zoom` pixels per millimetre with the layout origin at the
    // window's top left corner.
    void Zoom(double zoom) {
        v.zoom = zoom;
        const CPaper& p = doc->settings.paper;
        v.panX = DevViewCore::GridW(*doc) / 2 - p.dPageMarginSide - v.clientW / (2 * zoom);
        v.panY = DevViewCore::GridH(*doc) / 2 - p.dPageMarginTop - v.clientH / (2 * zoom);
    }
    ScreenPoint Px(double x, double y) const { return v.LayoutToScreen(*doc, x, y); }

    // A part of one polygonal face, corners relative to (x, y), with its
    // outline records and no flaps.
    TKpart* Polygon(const std::vector<std::pair<double, double>>& pts, double x, double y) {
        ModelObject* obj = object();
        ModelFace* f = obj->AddFace();
        for (const auto& p : pts) f->AddCorner(obj->AddVertex(p.first, p.second, 0));
        f->LinkCorners();
        fig().parts.push_back(std::make_unique<TKpart>(&fig(), obj));
        TKpart* part = fig().parts.back().get();
        part->faces.push_back(f);
        f->part = part;
        for (size_t i = 0; i < pts.size(); ++i) {
            f->corners[i]->pos2d[0] = pts[i].first;
            f->corners[i]->pos2d[1] = pts[i].second;
        }
        fig().CreateOutlineRecords();
        for (const auto& c : f->corners) c->flap.hasFlap = 0;
        part->bounds = {x, y, 0, 0};
        part->RecalcBounds();
        part->bounds.x = x;
        part->bounds.y = y;
        Settle();
        return part;
    }
    TKpart* Rect(double x, double y, double w, double h) {
        return Polygon({{0, 0}, {0, h}, {w, h}, {w, 0}}, x, y);
    }
    TKstring* Text(double x, double y, double w, double h, std::string line = "memo") {
        fig().texts.push_back(std::make_unique<TKstring>());
        TKstring* t = fig().texts.back().get();
        t->lines = {std::move(line)};
        t->bounds = {x, y, w, h};
        Settle();
        return t;
    }
    TKimage* Image(double x, double y, double w, double h, bool above) {
        auto& list = above ? fig().imagesAbove : fig().imagesBelow;
        list.push_back(std::make_unique<TKimage>());
        list.back()->bounds = {x, y, w, h};
        Settle();
        return list.back().get();
    }
    // Line kinds, page grid and the view's mapping brought up to date.
    void Settle() {
        ClassifyPartEdgeLines(fig());
        doc->UpdatePageCount(true);
        Zoom(v.zoom);
    }
    // The outline record of the part's face corner `i`.
    static PartOutlineEdge* Side(const TKpart& part, size_t i) {
        return part.faces[0]->corners[i]->outline;
    }
};

// The right button going down (press) or up with the left one held, as the
// toolkit reports it in the middle of a drag.
inline ViewRedraw RightWithLeftHeld(ToolHost& host, ViewInput in, ToolContext& ctx, bool press) {
    in.button = kButtonRight;
    in.buttons = press ? kButtonLeft | kButtonRight : kButtonLeft;
    return press ? host.Press(in, ctx) : host.Release(in, ctx);
}

}  // namespace editfix
