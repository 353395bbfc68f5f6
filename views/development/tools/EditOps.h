#pragma once
// The small edits of the development view: the flap commands of the edge
// menus, the steps that finish an edit of the layout, and the apply steps of
// the rotate and edge-colour tools. The commands act on the outline side the
// flap tool picked last; each does nothing without one.
#include <cstdint>

#include "views/development/tools/HitTest.h"

struct ToolContext;
struct PartOutlineEdge;
class TKelement;

// Context-menu commands on the picked outline side.
namespace flapcmd {
constexpr int kSwitchSide = 32946;
constexpr int kClear = 32994;
constexpr int kRemove = 33050;
constexpr int kMountain = 33046;
constexpr int kValley = 33047;
constexpr int kNoFold = 33048;
constexpr int kThisSide = 33021;
constexpr int kOtherSide = 33020;
constexpr int kBothSides = 33024;
constexpr int kNeitherSide = 33023;
}  // namespace flapcmd

// Whether `id` is one of the flap commands.
bool IsFlapCommand(int id);
// Changes the side's flap flags and fold kind (its outline style: 0 none
// chosen, 1 mountain, 2 valley, 3 no fold line) as the command says. With a
// twin, a switch inverts both corners' flags; without one it alternates
// between no flap and a mountain-fold flap. False for an unknown id.
bool ApplyFlapCommand(int id, PartOutlineEdge& rec);
// The command on the side, then the figure brought up to date: the extent,
// the line kinds, the page grid, an undo entry, the interference check (not
// after a switch), the modified flag and a redraw. Nothing when the side is
// null.
void RunFlapCommand(int id, PartOutlineEdge* rec, ToolContext& ctx);

// The finish of an edit that changed the layout: page grid, undo entry,
// interference check when on, modified flag, redraw.
void OnLayoutChanged(ToolContext& ctx);
// The extent and the line kinds first, then OnLayoutChanged.
void RebuildLayoutAndRefresh(ToolContext& ctx);

// Turns the element by `angle` (radians) about (cx, cy): modified flag, page
// grid, interference check when on. The caller takes the undo snapshot.
void ApplyRotation(ToolContext& ctx, TKelement& el, double cx, double cy, double angle);

// The edge-colour palette's click on a side or a flap: 0 paints it in `rgb`
// (a side is shown again, and its joined twin takes the colour too), 1 picks
// its colour up (returned as 0xRRGGBB, the palette is told), 2 hides a side
// (a flap stays). Returns the colour picked up, else 0.
std::uint32_t ApplyEdgeColor(const EdgeColourPick& item, int action, std::uint32_t rgb);
