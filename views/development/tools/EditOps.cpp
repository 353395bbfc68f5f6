/*
 * Applies small edits to the development layout and then brings what depends on it up to date. The
 * flap commands and the finish of a turn change a side or an element first, then refresh the
 * extent and page grid, push one undo entry, set the modified flag and ask for a figure redraw.
 * They share two helpers, one for the page grid and one for the interference check. The angle, run
 * and text functions only calculate and change nothing. The edge colour action writes straight
 * into the side and pushes no undo entry itself.
 */
#include "views/development/tools/EditOps.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "views/DisplayState.h"
#include "views/development/tools/ToolContext.h"
#include "views/development/tools/ToolWindowPorts.h"
#include "views/development/tools/ViewInput.h"

// The list has to hold the same ids as the switch in ApplyFlapCommand, since an id handled only
// there would be denied here.
bool IsFlapCommand(int id) {
    using namespace flapcmd;
    for (int c : {kSwitchSide, kClear, kRemove, kMountain, kValley, kNoFold, kThisSide, kOtherSide,
                  kBothSides, kNeitherSide})
        if (c == id) return true;
    return false;
}

// True means that the command was recognised, not that a value changed. Clearing a side that has
// no flap therefore still makes RunFlapCommand refresh the figure and push an undo entry.
bool ApplyFlapCommand(int id, PartOutlineEdge& rec) {
    using namespace flapcmd;
    if (!rec.a) return false;
    FlapParam& mine = rec.a->flap;
    FlapParam* theirs = rec.a->twin ? &rec.a->twin->flap : nullptr;
    // Without a twin the second value is dropped, so kOtherSide on a lone side just clears that
    // side's own flag.
    auto sides = [&](uint32_t a, uint32_t b) {
        mine.hasFlap = a;
        if (theirs) theirs->hasFlap = b;
    };
    switch (id) {
        case kSwitchSide:
            if (theirs) {
                // Each flag is inverted by itself: 1 and 0 become 0 and 1, but 1 and 1 become 0
                // and 0.
                mine.hasFlap = !mine.hasFlap;
                theirs->hasFlap = !theirs->hasFlap;
            } else if (rec.boundaryStyle == 0) {
                rec.boundaryStyle = 1;
                mine.hasFlap = 1;
            } else {
                rec.boundaryStyle = 0;
                mine.hasFlap = 0;
            }
            return true;
        case kClear:
            // The fold kind stays as it was; kRemove below resets it as well.
            mine.hasFlap = 0;
            return true;
        case kRemove:
            mine.hasFlap = 0;
            rec.boundaryStyle = 0;
            return true;
        case kMountain:
        case kValley:
        case kNoFold:
            // Choosing a fold kind also turns this side's flap on and leaves the twin's flag
            // alone.
            rec.boundaryStyle = id == kMountain ? 1 : id == kValley ? 2 : 3;
            mine.hasFlap = 1;
            return true;
        case kThisSide:
            sides(1, 0);
            return true;
        case kOtherSide:
            sides(0, 1);
            return true;
        case kBothSides:
            sides(1, 1);
            return true;
        case kNeitherSide:
            sides(0, 0);
            return true;
        default:
            return false;
    }
}

namespace {

void CheckInterferenceWhenOn(PMdoc& doc) {
    if (displayState().InterferenceCheckOn && doc.development) doc.development->CheckInterference();
}

// Without a view the document recomputes its page count directly, so these edits also run where no
// view is attached.
void UpdatePageGrid(ToolContext& ctx) {
    if (ctx.view)
        ctx.view->UpdatePageGrid(*ctx.doc, false);
    else
        ctx.doc->UpdatePageCount(false);
}

}  // namespace

void OnLayoutChanged(ToolContext& ctx) {
    if (!ctx.doc) return;
    UpdatePageGrid(ctx);
    ctx.doc->PushUndoDevelopment(0);
    CheckInterferenceWhenOn(*ctx.doc);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

void RebuildLayoutAndRefresh(ToolContext& ctx) {
    if (!ctx.doc || !ctx.doc->development) return;
    ctx.doc->development->UpdateExtent(true);
    ClassifyPartEdgeLines(*ctx.doc->development);
    OnLayoutChanged(ctx);
}

void RunFlapCommand(int id, PartOutlineEdge* rec, ToolContext& ctx) {
    // ApplyFlapCommand stands last in the condition, so the side is left untouched when there is
    // no development to refresh.
    if (!rec || !ctx.doc || !ctx.doc->development || !ApplyFlapCommand(id, *rec)) return;
    if (id != flapcmd::kSwitchSide) {
        RebuildLayoutAndRefresh(ctx);
        return;
    }
    // These are the steps of RebuildLayoutAndRefresh without the interference check. A step added
    // to OnLayoutChanged does not reach a switch unless it is added here too.
    DevFigure& fig = *ctx.doc->development;
    fig.UpdateExtent(true);
    ClassifyPartEdgeLines(fig);
    UpdatePageGrid(ctx);
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

// The angle is a further turn on top of the earlier calls, so a drag must pass the difference
// since its last call and not its total.
void ApplyRotation(ToolContext& ctx, TKelement& el, double cx, double cy, double angle) {
    ctx.Modified();
    el.Rotate(cx, cy, angle);
    if (!ctx.doc) return;
    UpdatePageGrid(ctx);
}

// The nearest multiple of 45 degrees is at most 22.5 degrees away, so a tolerance of 45 is always
// met. RotateTotalAngle compares with a strict "less than", so 0 is not met even on an exact hit.
double RotateSnapTolerance(unsigned modifiers) {
    if (modifiers & kModCtrl) return kRotateSnapStep;
    if (modifiers & kModAlt) return 0;
    return kRotateSnapTolerance;
}

// The free angle comes from the cross and dot products of the two arms. With the pivot at (0, 0),
// a first grab at (10, 10) and the pointer at 88 degrees, free is 43, base is -45 and q is 88. The
// nearest step is 90, within 5 degrees, so the result is 90 - 45 = 45. Wrapping by a full turn
// does no harm, because 360 is a multiple of the step.
double RotateTotalAngle(Point2D c, Point2D first, Point2D p, double tolerance) {
    const double ix = first.x - c.x, iy = first.y - c.y;
    const double px = p.x - c.x, py = p.y - c.y;
    const double free = std::atan2(ix * py - iy * px, ix * px + iy * py);
    // The first grab's direction measured with y up; free minus it is the
    // pointer's own direction in the layout's frame.
    const double base = std::atan2(-iy, ix);
    const double q = free - base;
    const double m = std::round(q / kRotateSnapStep) * kRotateSnapStep;
    return std::abs(m - q) < tolerance ? m + base : free;
}

// Tries the quarter turns minus the side's direction and keeps the smallest. A side at 30 degrees
// offers 60 and -30 among others and gets -30; one at 45 offers 45 and -45 and gets 45. Two equal
// points count as direction 0 and give no turn.
double SquaringTurn(Point2D a, Point2D b) {
    const double dir = std::atan2(b.y - a.y, b.x - a.x);
    double best = 0;
    bool found = false;
    for (int k = -4; k <= 4; ++k) {
        const double t = k * (kPi / 2) - dir;
        if (t <= -kPi || t > kPi) continue;
        // Equal within rounding: the positive turn.
        const bool equal = found && std::abs(std::abs(t) - std::abs(best)) < 1e-12;
        if (!found || (equal ? t > best : std::abs(t) < std::abs(best))) best = t, found = true;
    }
    return best;
}

void FinishRotation(ToolContext& ctx, TKelement& el, Point2D before, bool keepCentre) {
    if (!ctx.doc || !ctx.doc->development) return;
    if (keepCentre) {
        // The box must be recalculated after the turn, or the centre read here would be that of
        // the old box. The move comes before UpdateExtent so that the extent covers the final
        // position.
        el.RecalcBounds();
        const double nx = el.bounds.x + el.bounds.w / 2, ny = el.bounds.y + el.bounds.h / 2;
        el.Move(before.x - nx, before.y - ny);
    }
    ctx.doc->development->UpdateExtent(true);
    UpdatePageGrid(ctx);
    CheckInterferenceWhenOn(*ctx.doc);
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

// A normal of (0, 1, 0) with c = (0, 5, 5) takes the first branch and gives (45, 0). A normal of
// (1, 0, 0) with c = (3, 0, 3) gives (0, -45). A normal of length zero skips the division and
// falls to the second branch.
std::pair<double, double> FaceCheckAngles(const double n[3], const double c[3]) {
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double deg = 180 / kPi;
    if (len > 0 && std::abs(n[1]) / len > kFaceCheckThreshold)
        return {std::atan2(c[1], c[2]) * deg, 0.0};
    return {0.0, -std::atan2(c[0], c[2]) * deg};
}

// Walks backwards from the corner, then forwards, until a side's twin lies in another part. If
// sides 1, 2 and 3 of an outline face the same part, starting from 2 gives 1, 2, 3. A null corner
// or one without a twin gives an empty run.
std::vector<ModelHalfEdge*> CorrespondenceRun(ModelHalfEdge* corner) {
    std::vector<ModelHalfEdge*> run;
    if (!corner || !corner->twin) return run;
    const TKpart* across = corner->twin->face ? corner->twin->face->part : nullptr;
    auto onAcross = [across](const ModelHalfEdge* c) {
        return c->twin && c->twin->face && c->twin->face->part == across;
    };
    // A damaged figure could send the walk round a loop that misses the
    // start: no walk takes more steps than the part has records.
    const TKpart* own = corner->face ? corner->face->part : nullptr;
    const size_t limit = own ? own->outline.size() + 1 : 1;
    std::vector<ModelHalfEdge*> back;
    ModelHalfEdge* c = corner;
    for (size_t i = 0; i < limit; ++i) {
        ModelHalfEdge* p = c->GetPrevOutlineCorner();
        if (p == corner) {
            // The run closed: the whole loop, from the corner on.
            run.push_back(corner);
            for (ModelHalfEdge* n = corner->GetNextOutlineCorner();
                 n && n != corner && run.size() < limit; n = n->GetNextOutlineCorner())
                run.push_back(n);
            return run;
        }
        if (!p || !onAcross(p)) break;
        back.push_back(p);
        c = p;
    }
    // The backward walk collected the nearest side first, so it is reversed to restore outline
    // order.
    run.assign(back.rbegin(), back.rend());
    run.push_back(corner);
    c = corner;
    for (size_t i = 0; i < limit; ++i) {
        ModelHalfEdge* n = c->GetNextOutlineCorner();
        if (!n || n == corner || !onAcross(n)) break;
        run.push_back(n);
        c = n;
    }
    return run;
}

Point2D CornerOnPaper(const ModelHalfEdge& c) {
    const TKpart* part = c.face ? c.face->part : nullptr;
    return At(c, part ? PartOrigin(*part) : Point2D{0, 0});
}

std::string MeasureText(Point2D a, Point2D b) {
    // Always with a decimal point, whatever the user's locale.
    auto num = [](double v) {
        std::array<char, 64> buf{};
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                     std::chars_format::fixed, 2);
        return std::string(buf.data(), r.ptr);
    };
    return "第1点 (x=" + num(a.x) + ", y=" + num(a.y) + ")\n第2点 (x=" + num(b.x) +
           ", y=" + num(b.y) + ")\n距離 " + num(std::hypot(b.x - a.x, b.y - a.y)) + " mm";
}

// Colours are stored as floats from 0 to 1, with red in the highest byte of the packed value:
// 0xFF0000 paints (1, 0, 0).
std::uint32_t ApplyEdgeColor(const EdgeColourPick& item, int action, std::uint32_t rgb) {
    if (!item.rec || !item.rec->a) return 0;
    ModelHalfEdge& c = *item.rec->a;
    float* colour = item.flap ? c.flap.fillColor : c.lineColor;
    switch (action) {
        case 0: {
            const float f[3] = {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                                (rgb & 0xFF) / 255.0f};
            auto paint = [&f](float* to) {
                for (int k = 0; k < 3; ++k) to[k] = f[k];
            };
            paint(colour);
            if (!item.flap) {
                item.rec->flat = 0;
                // Both sides of a joined edge get the same line colour; a flap's fill belongs to
                // one corner only.
                if (item.rec->b) paint(item.rec->b->lineColor);
            }
            return 0;
        }
        case 1: {
            // Clamps before the cast, since converting an out-of-range value to an unsigned
            // integer is undefined. Fractions are cut off, so 0.5 gives 127.
            auto byte = [](float v) {
                const double b = static_cast<double>(v) * 255;
                return b <= 0 ? 0u : b >= 255 ? 255u : static_cast<std::uint32_t>(b);
            };
            const std::uint32_t picked =
                (byte(colour[0]) << 16) | (byte(colour[1]) << 8) | byte(colour[2]);
            if (toolWindowPorts().pickUpEdgeColour) toolWindowPorts().pickUpEdgeColour(picked);
            return picked;
        }
        case 2:
            if (!item.flap) item.rec->flat = 1;
            return 0;
        default:
            return 0;
    }
}
