// The flap commands of the edge menus: what each does to the picked side and
// its twin, how it finishes, and that a pick left over from before an undo,
// a join from the 3D view or a deletion never reaches a command.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/Globals.h"
#include "support/Fakes.h"
#include "tests/views/DevEditFixtures.h"
#include "tests/views/DevViewFixtures.h"
#include "views/development/tools/EditOps.h"
#include "views/development/tools/SimpleTools.h"
#include "views/development/tools/ToolHost.h"
#include "views/development/tools/ToolWindowPorts.h"

namespace {

using namespace flapcmd;

// Flags of the side's corner and its twin, and the side's fold kind.
struct Flaps {
    uint32_t mine, theirs;
    int fold;
    bool operator==(const Flaps&) const = default;
};

PartOutlineEdge* TwinnedSide(const DevFigure& fig) {
    for (const auto& p : fig.parts)
        for (const auto& r : p->outline)
            if (!r->b && r->a && r->a->twin) return r.get();
    return nullptr;
}

Flaps Read(const PartOutlineEdge& r) {
    return {r.a->flap.hasFlap, r.a->twin ? r.a->twin->flap.hasFlap : 0u, r.boundaryStyle};
}

void Write(PartOutlineEdge& r, Flaps f) {
    r.a->flap.hasFlap = f.mine;
    if (r.a->twin) r.a->twin->flap.hasFlap = f.theirs;
    r.boundaryStyle = f.fold;
}

TEST(FlapCommands, TableOverTwinAndFlags) {
    fakes::PlatformGuard guard;
    DevViewCore v;
    auto doc = devfix::UnfoldedCubeInView(v, 800, 600);
    ASSERT_TRUE(doc);
    PartOutlineEdge* twinned = TwinnedSide(*doc->development);
    ASSERT_TRUE(twinned);
    editfix::Sheet s;
    PartOutlineEdge* boundary = editfix::Sheet::Side(*s.Rect(10, 10, 20, 20), 0);
    ASSERT_EQ(boundary->a->twin, nullptr);
    struct Case {
        const char* name;
        int id;
        bool twin;
        Flaps before, after;
    } cases[] = {
        {"switch: both flaps go", kSwitchSide, true, {1, 1, 0}, {0, 0, 0}},
        {"switch: the flap moves across", kSwitchSide, true, {1, 0, 2}, {0, 1, 2}},
        {"switch on a boundary: none becomes mountain", kSwitchSide, false, {0, 0, 0}, {1, 0, 1}},
        {"switch on a boundary: mountain becomes none", kSwitchSide, false, {1, 0, 1}, {0, 0, 0}},
        {"switch on a boundary: valley becomes none", kSwitchSide, false, {1, 0, 2}, {0, 0, 0}},
        {"clear keeps the fold kind and the twin", kClear, true, {1, 1, 2}, {0, 1, 2}},
        {"remove clears the fold kind too", kRemove, true, {1, 1, 2}, {0, 1, 0}},
        {"mountain", kMountain, true, {0, 1, 0}, {1, 1, 1}},
        {"valley on a boundary", kValley, false, {0, 0, 0}, {1, 0, 2}},
        {"no fold line", kNoFold, true, {0, 0, 2}, {1, 0, 3}},
        {"this side", kThisSide, true, {0, 1, 1}, {1, 0, 1}},
        {"the other side", kOtherSide, true, {1, 0, 1}, {0, 1, 1}},
        {"both sides", kBothSides, true, {0, 0, 0}, {1, 1, 0}},
        {"neither side", kNeitherSide, true, {1, 1, 3}, {0, 0, 3}},
        {"sides on a boundary touch only this side", kBothSides, false, {0, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartOutlineEdge& r = c.twin ? *twinned : *boundary;
        Write(r, c.before);
        EXPECT_TRUE(ApplyFlapCommand(c.id, r));
        EXPECT_EQ(Read(r), c.after);
    }
    EXPECT_FALSE(ApplyFlapCommand(32859, *twinned));
    EXPECT_FALSE(IsFlapCommand(32859));
}

// A flap command reclassifies the lines and leaves one undo entry; without a
// picked side it does nothing.
TEST(FlapCommands, RunFinishesWithOneUndoEntry) {
    fakes::PlatformGuard guard;
    editfix::Sheet s;
    TKpart* p = s.Rect(10, 10, 20, 20);
    PartOutlineEdge* r = editfix::Sheet::Side(*p, 0);
    int modified = 0;
    ToolContext ctx;
    ctx.doc = s.doc.get();
    ctx.view = &s.v;
    ctx.setModified = [&] { ++modified; };
    const size_t undo = s.doc->undoDevelopment.size();
    RunFlapCommand(kMountain, nullptr, ctx);
    EXPECT_EQ(s.doc->undoDevelopment.size(), undo);
    EXPECT_EQ(ctx.redraw, ViewRedraw::None);
    RunFlapCommand(kMountain, r, ctx);
    EXPECT_EQ(s.doc->undoDevelopment.size(), undo + 1);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(r->lineKind, static_cast<uint32_t>(kLineFlapMountain));
    EXPECT_EQ(ctx.redraw, ViewRedraw::Figure);
    EXPECT_GT(p->bounds.w, 20.0) << "the flap counts in the part's box";
    RunFlapCommand(kSwitchSide, r, ctx);
    EXPECT_EQ(s.doc->undoDevelopment.size(), undo + 2);
    EXPECT_EQ(r->a->flap.hasFlap, 0u);
}

// The flap tool's right click makes the side under the pointer the picked
// side; the hints that replace or destroy parts forget it, so a command after
// them does nothing (and reads no freed record: run under the sanitizers).
TEST(FlapCommands, PickedSideDoesNotOutliveUndoJoinOrDelete) {
    for (int hint : {kHintUndoRedo, kHintJoinedFrom3D, kHintObjectDeleted}) {
        SCOPED_TRACE(hint);
        fakes::PlatformGuard guard;
        DevViewCore v;
        auto doc = devfix::UnfoldedCubeInView(v, 900, 700);
        ASSERT_TRUE(doc);
        v.zoom = 6;
        v.panX = v.panY = 0;
        doc->PushUndoDevelopment(0);
        PartOutlineEdge* side = TwinnedSide(*doc->development);
        ASSERT_TRUE(side);
        const TKpart& part = *side->a->face->part;
        const Point2D a = At(*side->a, PartOrigin(part)), b = At(*side->a->next, PartOrigin(part));
        const ScreenPoint at = v.LayoutToScreen(*doc, (a.x + b.x) / 2, (a.y + b.y) / 2);
        ToolHost host;
        host.Select(DevTool::Flap);
        int menu = 0;
        ToolContext ctx;
        ctx.doc = doc.get();
        ctx.view = &v;
        ctx.requestMenu = [&](int id, ScreenPoint) { menu = id; };
        ViewInput in;
        in.px = at;
        in.mm = v.ScreenToLayout(*doc, at.x, at.y);
        host.Move(in, ctx);
        in.button = kButtonRight;
        host.Press(in, ctx);
        host.Release(in, ctx);
        EXPECT_EQ(menu, 253);
        auto& flap = static_cast<FlapTool&>(host.tool());
        PartOutlineEdge* picked = flap.PickedEdge(*doc);
        ASSERT_NE(picked, nullptr);
        if (hint == kHintUndoRedo) doc->UndoDevelopment();
        host.AfterHint(v.OnUpdate(*doc, hint), *doc);
        EXPECT_EQ(flap.PickedEdge(*doc), nullptr);
        const size_t undo = doc->undoDevelopment.size();
        RunFlapCommand(kThisSide, flap.PickedEdge(*doc), ctx);
        EXPECT_EQ(doc->undoDevelopment.size(), undo);
    }
}

// The rotate tool's apply step turns the element and leaves the undo entry
// to its caller; the edge-colour step paints, picks up and hides.
TEST(SmallEdits, RotationAndEdgeColour) {
    fakes::PlatformGuard guard;
    editfix::Sheet s;
    TKpart* p = s.Rect(10, 10, 40, 20);
    ToolContext ctx;
    ctx.doc = s.doc.get();
    ctx.view = &s.v;
    const size_t undo = s.doc->undoDevelopment.size();
    ApplyRotation(ctx, *p, 30, 20, std::acos(-1.0) / 2);
    EXPECT_NEAR(p->bounds.w, 20, 1e-9);
    EXPECT_NEAR(p->bounds.h, 40, 1e-9);
    EXPECT_EQ(s.doc->undoDevelopment.size(), undo);

    PartOutlineEdge* r = editfix::Sheet::Side(*p, 0);
    std::uint32_t told = 0;
    toolWindowPorts().pickUpEdgeColour = [&](std::uint32_t c) { told = c; };
    r->flat = 1;
    ApplyEdgeColor({r, false}, 0, 0x3366FF);
    EXPECT_EQ(r->flat, 0) << "painting shows a hidden side again";
    EXPECT_FLOAT_EQ(r->a->lineColor[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(r->a->lineColor[2], 1.0f);
    EXPECT_EQ(ApplyEdgeColor({r, false}, 1, 0), 0x3366FFu);
    EXPECT_EQ(told, 0x3366FFu);
    ApplyEdgeColor({r, true}, 0, 0x00FF00);
    EXPECT_FLOAT_EQ(r->a->flap.fillColor[1], 1.0f);
    ApplyEdgeColor({r, true}, 2, 0);
    EXPECT_EQ(r->flat, 0) << "hiding leaves a flap alone";
    ApplyEdgeColor({r, false}, 2, 0);
    EXPECT_EQ(r->flat, 1);
    toolWindowPorts().pickUpEdgeColour = nullptr;
}

}  // namespace
