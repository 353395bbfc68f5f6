// A band of the development view's flap tool through the real flap tool
// window: the window gets the whole band at once, and the figure comes out as
// when each side is applied on its own (the single click's application):
// the same flaps, line kinds, part bounds and extent, one undo entry.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "AppFakes.h"
#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ToolWindowLogic.h"
#include "app/toolwindows/ToolWindows.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/edit/PartEdit.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "support/ModelBuilders.h"
#include "views/DisplayState.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ToolHost.h"
#include "views/development/tools/ToolWindowPorts.h"

using namespace toolwin;

namespace {

// The unfolded cube cut at its first three folds (four parts), or an open
// 3 x 2 sheet (sides without a partner), in a 900 x 700 view at 4 pixels per
// millimetre.
std::unique_ptr<PMdoc> MakeFigure(bool sheet, DevViewCore& v) {
    auto doc = sheet ? builders::MakeOpenGrid(3, 2, 10.0) : builders::MakeCube(10);
    if (!builders::Unfold(*doc)) return nullptr;
    DevFigure& fig = *doc->development;
    for (int cut = 0; cut < (sheet ? 0 : 3); ++cut) {
        PartOutlineEdge* fold = nullptr;
        for (const auto& p : fig.parts)
            for (const auto& r : p->outline)
                if (!fold && r->b) fold = r.get();
        if (!fold) return nullptr;
        CutPartAtEdge(&fig, fold);
    }
    fig.UpdateExtent(true);
    ClassifyPartEdgeLines(fig);
    doc->UpdatePageCount(true);
    v.Resize(*doc, 900, 700);
    v.OnUpdate(*doc, kHintUnfolded);
    v.zoom = 4;
    v.panX = -(doc->settings.paper.dPageMarginSide + fig.extent.x + fig.extent.w / 2 -
               DevViewCore::GridW(*doc) / 2);
    v.panY = -(doc->settings.paper.dPageMarginTop + fig.extent.y + fig.extent.h / 2 -
               DevViewCore::GridH(*doc) / 2);
    return doc;
}

// What a flap edit can change, read in the model's and the parts' order.
struct State {
    std::vector<FlapParam> flaps;
    std::vector<std::pair<uint32_t, int>> kinds;  // line kind, boundary style
    std::vector<DevRect> bounds;                   // the parts', then the extent
    size_t undo = 0;
};

State Read(const PMdoc& d) {
    State s;
    for (const auto& obj : d.model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) s.flaps.push_back(c->flap);
    for (const auto& p : d.development->parts) {
        for (const auto& r : p->outline) s.kinds.emplace_back(r->lineKind, r->boundaryStyle);
        s.bounds.push_back(p->bounds);
    }
    s.bounds.push_back(d.development->extent);
    s.undo = d.undoDevelopment.size();
    return s;
}

bool SameFlaps(const State& a, const State& b) {
    if (a.flaps.size() != b.flaps.size()) return false;
    for (size_t i = 0; i < a.flaps.size(); ++i) {
        const FlapParam &x = a.flaps[i], &y = b.flaps[i];
        if (x.hasFlap != y.hasFlap || x.width != y.width || x.angle1 != y.angle1 ||
            x.angle2 != y.angle2)
            return false;
    }
    return true;
}

// Measuring moves a part's corners by its new origin: one measure and many
// differ by rounding only.
void ExpectSame(const State& band, const State& one) {
    ASSERT_EQ(band.flaps.size(), one.flaps.size());
    EXPECT_TRUE(SameFlaps(band, one));
    for (size_t i = 0; i < band.flaps.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(band.flaps[i].outer[k], one.flaps[i].outer[k], 1e-9) << "corner " << i;
    EXPECT_EQ(band.kinds, one.kinds);
    ASSERT_EQ(band.bounds.size(), one.bounds.size());
    for (size_t i = 0; i < band.bounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(band.bounds[i].x, one.bounds[i].x, 1e-9);
        EXPECT_NEAR(band.bounds[i].y, one.bounds[i].y, 1e-9);
        EXPECT_NEAR(band.bounds[i].w, one.bounds[i].w, 1e-9);
        EXPECT_NEAR(band.bounds[i].h, one.bounds[i].h, 1e-9);
    }
}

TEST(FlapBand, OneCallToTheWindowGivesWhatTheSidesOneByOneGive) {
    struct Case {
        const char* name;
        bool sheet;
        int mode;
        FlapPresenceRules rules;
        bool widthOn, angleOn;
        int angleSource;  // the radio's offset from 1098
        double bandRight;  // the band's right edge, a fraction of the extent's width
    };
    const Case cases[] = {
        {"presence, this side only, the whole figure", false, 0, {1, 4}, false, false, 0, 1.0},
        {"presence, swap, the left half", false, 0, {0, 4}, false, false, 0, 0.5},
        {"presence without a partner: valley", true, 0, {0, 1}, false, false, 0, 1.0},
        {"shape, width and computed angles", false, 1, {}, true, true, 0, 1.0},
        {"shape, given angles only, the left half", false, 1, {}, false, true, 1, 0.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        appfakes::Guard guard;
        displayState() = {};
        toolWindowPorts() = {};
        QWidget frame;
        const ToolWindows w = CreateToolWindows(&frame, {});
        InstallToolWindowPorts(w, {});
        ToolWindowPorts& ports = toolWindowPorts();
        int single = 0, batches = 0;
        const auto one = ports.applyFlapToEdge;
        ports.applyFlapToEdge = [&single, one](PartOutlineEdge& e) {
            ++single;
            return one(e);
        };
        const auto many = ports.applyFlapToEdges;
        ports.applyFlapToEdges = [&batches, many](const std::vector<PartOutlineEdge*>& es) {
            ++batches;
            return many(es);
        };
        CFlapToolDialog& flap = *w.flap;
        flap.Control<QAbstractButton>(1078 + k.mode)->click();
        if (k.mode == 1) {
            flap.Control<QComboBox>(1038)->setCurrentText(QStringLiteral("7"));
            flap.Control<QComboBox>(1119)->setCurrentText(QStringLiteral("30"));
            flap.Control<QComboBox>(1120)->setCurrentText(QStringLiteral("60"));
            if (k.widthOn) flap.Control<QAbstractButton>(1091)->click();
            if (k.angleOn) {
                flap.Control<QAbstractButton>(1092)->click();
                flap.Control<QAbstractButton>(1098 + k.angleSource)->click();
            }
        }
        flapPresenceRules() = k.rules;

        // The band, pressed, dragged and released through the tool.
        DevViewCore v;
        SetCurrentDocument(MakeFigure(k.sheet, v));
        ASSERT_NE(CurrentDocument(), nullptr);
        PMdoc& a = *CurrentDocument();
        const DevRect e = a.development->extent;
        const ScreenPoint from = v.LayoutToScreen(a, e.x - 2, e.y - 2);
        const ScreenPoint to = v.LayoutToScreen(a, e.x + e.w * k.bandRight + 2 * (k.bandRight == 1),
                                                e.y + e.h + 2);
        const State before = Read(a);
        ToolHost host;
        host.Select(DevTool::Flap);
        ToolContext ctx;
        ctx.doc = &a;
        ctx.view = &v;
        auto event = [&](ScreenPoint at, unsigned button, unsigned buttons) {
            ViewInput in;
            in.px = at;
            in.mm = v.ScreenToLayout(a, at.x, at.y);
            in.button = button;
            in.buttons = buttons;
            return in;
        };
        host.Press(event(from, kButtonLeft, kButtonLeft), ctx);
        host.Move(event(to, kButtonNone, kButtonLeft), ctx);
        const size_t banded = host.Preview().flapBand.size();
        ASSERT_GT(banded, 3u);
        host.Release(event(to, kButtonLeft, kButtonNone), ctx);
        const State band = Read(a);
        EXPECT_EQ(batches, 1);
        EXPECT_EQ(single, 0) << "the window was asked side by side";
        EXPECT_EQ(band.undo, before.undo + 1);
        EXPECT_FALSE(SameFlaps(band, before)) << "the band changed nothing";

        // The same sides of a fresh copy, one by one, then the band's ending.
        SetCurrentDocument(MakeFigure(k.sheet, v));
        PMdoc& b = *CurrentDocument();
        ctx.doc = &b;
        const std::vector<PartOutlineEdge*> sides =
            k.mode == 1 ? BandFlaps(v, b, from, to) : BandSides(v, b, from, to);
        ASSERT_EQ(sides.size(), banded);
        for (PartOutlineEdge* r : sides) flap.ApplyToEdge(*r);
        RebuildLayoutAndRefresh(ctx);
        ExpectSame(band, Read(b));
        SetCurrentDocument(nullptr);
        toolWindowPorts() = {};
    }
}

}  // namespace
