#pragma once
// The small edits of the development view: the flap commands of the edge
// menus, the steps that finish an edit of the layout, and the apply steps of
// the rotate and edge-colour tools. The commands act on the outline side the
// flap tool picked last; each does nothing without one.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Geometry.h"
#include "views/development/tools/HitTest.h"

struct ToolContext;
struct PartOutlineEdge;
class TKelement;
class ModelHalfEdge;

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
// grid. The caller takes the undo snapshot and checks interference once the
// turn is over (the check costs a pass over every pair of parts).
void ApplyRotation(ToolContext& ctx, TKelement& el, double cx, double cy, double angle);

// The rotate tool's snapping: the pointer's direction from the pivot snaps
// onto the nearest multiple of 45 degrees within the tolerance.
constexpr double kRotateSnapStep = 0.7853981633974483;        // 45 degrees
constexpr double kRotateSnapTolerance = 0.08726646259971647;  // 5 degrees
// 45 degrees with Ctrl (always snaps), 0 with Alt (never), else 5 degrees.
// Ctrl wins when both are held.
double RotateSnapTolerance(unsigned modifiers);
// The total turn (radians, layout frame) of a rotate-tool drag that began at
// `firstGrab`, with the pointer at `pointer`, about `pivot`: the free angle,
// or the angle that puts the first grab point on the snapped direction.
double RotateTotalAngle(Point2D pivot, Point2D firstGrab, Point2D pointer, double tolerance);
// The smallest turn that lays the direction from `a` to `b` along an axis;
// the positive turn when two are equally small (a side at exactly 45
// degrees).
double SquaringTurn(Point2D a, Point2D b);
// The end of a turn: the element moved back so that its box centre is
// `centreBefore` (with keepCentre), the extent, the page grid, the
// interference check when on, one undo entry, a figure redraw.
void FinishRotation(ToolContext& ctx, TKelement& el, Point2D centreBefore, bool keepCentre);

// The face check's choice between looking from above or below (a face whose
// normal leans more than this towards y) and looking from the side.
constexpr double kFaceCheckThreshold = 0.7072135785007072;
// The 3D view's target angles (X, Y, degrees) that show a face with the
// normal `n`, whose corners' mean lies at `c` from the model's centre.
std::pair<double, double> FaceCheckAngles(const double n[3], const double c[3]);

// The parts-list tool's correspondence run: the outline sides around
// `corner` (a side with a twin) in one run whose twins all lie in the part
// across the corner's side, in outline order; the whole outline loop when
// the run closes.
std::vector<ModelHalfEdge*> CorrespondenceRun(ModelHalfEdge* corner);

// A corner's start point on the paper (its part's origin added); its own
// position when its face lies in no part.
Point2D CornerOnPaper(const ModelHalfEdge& c);

// The measure tool's message for two points on the paper (millimetres).
std::string MeasureText(Point2D first, Point2D second);

// The edge-colour palette's click on a side or a flap: 0 paints it in `rgb`
// (a side is shown again, and its joined twin takes the colour too), 1 picks
// its colour up (returned as 0xRRGGBB, the palette is told), 2 hides a side
// (a flap stays). Returns the colour picked up, else 0.
std::uint32_t ApplyEdgeColor(const EdgeColourPick& item, int action, std::uint32_t rgb);
