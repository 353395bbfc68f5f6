#include "core/unfold/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/figure/DevFigure.h"
#include "core/base/DocSettings.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/unfold/LayoutPacker.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/Paper.h"

LayoutSettings LayoutSettingsFromOptions(const Options& o) {
    LayoutSettings s;
    s.scaleAuto = o.bTenkaizuScaleAuto != 0;
    s.avoidPageBorders = o.bLayoutAvoidPageBorders != 0;
    s.gapPercent = o.iLayoutGapPercent;
    s.gapMM = o.dLayoutGapMM;
    return s;
}

AutoLayout::AutoLayout(DevFigure* figure) : figure_(figure), useOptions_(true) {}

AutoLayout::AutoLayout(DevFigure* figure, const LayoutSettings& settings)
    : figure_(figure), useOptions_(false), settings_(settings) {}

void AutoLayout::Run() {
    if (!figure_) return;
    DevFigure& fig = *figure_;
    const LayoutSettings s = useOptions_ ? LayoutSettingsFromOptions(options()) : settings_;

    // The paper and the model size come from the figure's document; a figure
    // that is not yet handed to one is measured through its parts' model.
    PMdoc* doc = fig.owner;
    const Model3D* model = doc ? doc->model.get() : nullptr;
    if (!model) {
        for (const auto& p : fig.parts) {
            if (p->object && p->object->model) {
                model = p->object->model;
                break;
            }
        }
    }
    const PMdoc* paperDoc = doc ? doc : (model ? model->owner : nullptr);
    const CPaper paper = paperDoc ? paperDoc->settings.paper : CPaper();
    const double modelSize = model ? model->size : 0.0;

    const double Wp = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double Hp = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const double gap = s.scaleAuto ? s.gapPercent * modelSize / 100 : s.gapMM;

    // The gap is a share of the model size at the unfolded size, and the fit
    // below is a scale relative to it: lay out at scale 1.
    if (s.scaleAuto && fig.scale != 1.0) fig.SetScale(1.0, false);

    // Sizes are taken to whole steps of about 2^-24 of the largest part:
    // parts of one shape, whose sizes differ only by the rounding of the
    // frames they were computed in, get equal sizes, so their areas tie (and
    // keep the figure's order) and every comparison treats them alike. With
    // the automatic scale the packing counts in such steps, the gap taken to
    // whole steps too: sums of whole steps are exact, so places that are
    // equal come out equal, and a model in other units is laid out in the
    // same steps. With a fixed scale the step is a power of two and the
    // packing stays in millimetres (the page borders and the gap as they are).
    double largest = 0;
    for (const auto& p : fig.parts)
        for (double v : {p->bounds.w, p->bounds.h})
            if (std::isfinite(v)) largest = std::max(largest, v);
    if (pump) pump();
    const bool counted = s.scaleAuto;
    double step = 1.0;
    if (largest > 0)
        step = counted ? std::ldexp(largest, -24) : std::ldexp(1.0, std::ilogb(largest) - 24);
    const double unit = counted ? step : 1.0;  // millimetres per unit of the packing
    auto inSteps = [&](double v) {
        return std::isfinite(v) ? std::nearbyint(v / step) * (step / unit) : v;
    };

    // Largest area first; equal areas keep the figure's order.
    struct Entry {
        double area;
        LayoutBox box;
        TKpart* part;
    };
    std::vector<Entry> order;
    order.reserve(fig.parts.size());
    for (const auto& p : fig.parts) {
        const LayoutBox box{inSteps(p->bounds.w), inSteps(p->bounds.h)};
        double area = box.w * box.h;
        if (std::isnan(area)) area = -std::numeric_limits<double>::infinity();
        order.push_back({area, box, p.get()});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& l, const Entry& r) { return l.area > r.area; });

    std::vector<LayoutBox> boxes;
    boxes.reserve(order.size());
    for (const Entry& e : order) boxes.push_back(e.box);
    LayoutPackParams params;
    params.pageW = Wp / unit;
    params.pageH = Hp / unit;
    params.gap = counted ? inSteps(gap) : gap;
    params.pageRule = !s.scaleAuto && s.avoidPageBorders;
    params.step = pump;
    LayoutPlan plan = PackLayoutBoxes(boxes, params);
    for (Point2D& p : plan.positions) p = {p.x * unit, p.y * unit};

    for (size_t i = 0; i < order.size(); ++i) {
        TKpart* part = order[i].part;
        part->bounds.x = plan.positions[i].x;
        part->bounds.y = plan.positions[i].y;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        TKpart* part = order[i].part;
        part->bounds.x += gap / 2;
        part->bounds.y += gap / 2;
    }
    if (pump) pump();
    fig.UpdateExtent(true);

    if (!s.scaleAuto) return;
    // The extent of the parts as they are (the packing saw their sizes in
    // whole steps).
    double X = 0, Y = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        X = std::max(X, plan.positions[i].x + SanitizedSize(order[i].part->bounds.w) + gap);
        Y = std::max(Y, plan.positions[i].y + SanitizedSize(order[i].part->bounds.h) + gap);
    }
    const double scale = std::min(Wp / X, Hp / Y);
    // Nothing placed, or no printable page: there is nothing to fit.
    if (!IsUsableLength(scale)) return;
    if (pump) pump();
    fig.SetScale(scale, false);
    if (pump) pump();
    fig.UpdateExtent(true);
    if (fig.owner) {
        double& width = fig.owner->settings.defaultFlapWidth;
        width = std::trunc(width * 10 + 0.5) * 0.1;
    }
}
