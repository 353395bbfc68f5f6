#pragma once
// The 3D view's edit modes apart from the widget: the picks, held as ids,
// and the events that act on them. Navigation is the camera's
// (ModelCamera); the widget maps its events, calls both, and redraws when
// either says so. Once the model is unfolded, the development tools that act
// here get the events through ModelDevEdit.h; the rotation centre stays the
// host's.
#include "core/base/ToolModes.h"
#include "views/model3d/edit/ModelPick.h"

class PMdoc;
struct ModelEditPorts;
struct ModelPointer;

// The shell's modes and switches an edit event depends on.
struct ModelEditState {
    ModelEditMode mode = ModelEditMode::View;
    ShapeOperation shape = ShapeOperation::MoveVertex;
    DevTool devTool = DevTool::Select;
    int edgeSelectionMethod = 0;  // 0 one edge per click, 1 shortest path between two vertices
    bool symmetric = false;
    int partsSeparateIndex = 0;  // non-zero: a cut edge's sides are picked apart
    // The mode the shell returns to once the rotation centre is picked.
    ModelEditMode previousMode = ModelEditMode::View;
};

// What an event asks of the view and the shell beyond a redraw.
struct ModelEditResult {
    bool redraw = false;
    bool modified = false;  // the document changed: the shell's modified flag
    // The rotation-centre pick ended: the shell's mode goes back to
    // ModelEditState::previousMode and the projection is set up anew; when
    // centrePicked, the camera turns about `centre` from now on.
    bool leaveRotationCentre = false;
    bool centrePicked = false;
    double centre[3] = {};
};

// The shape gizmo's handle under the pointer: axis 0 (none), 1 x, 2 y, 3 z,
// the screen vector from the vertex to the handle's end and the handle's
// model vector.
struct GizmoAxisPick {
    int axis = 0;
    double screen[2] = {};
    double model[3] = {};
};
// Pointer distance within which a gizmo handle is taken (this distance
// included).
constexpr double kGizmoPickRadius = 10.0;
// The handles are drawn a fixed length on screen whatever the zoom: with
// L = modelSize / 3 and D the pixel length of L along the camera's turn
// (angleY, degrees), each arm is 20 (-2 L / D) model units long. Nearest
// handle within kGizmoPickRadius wins, x before y before z on a tie. A
// handle whose screen vector is shorter than a pixel points at the viewer
// and is never taken: a drag along it would divide by (almost) zero.
GizmoAxisPick PickGizmoAxis(const GLViewTransform& snapshot, const double vertex[3],
                            double modelSize, double angleYDegrees, double x, double y);

// A movement of at most this squared distance (window pixels) between press
// and release is a click.
constexpr double kClickSlop2 = 9.0;

class ModelEditHost {
  public:
    ModelPickState& picks() { return picks_; }
    const ModelPickState& picks() const { return picks_; }

    // The pointer moved with no button held: the picks the mode shows. True
    // when a pick changed (the view redraws only then).
    bool Hover(const PMdoc* doc, const GLViewTransform& snapshot, const ModelEditState& s,
               const ModelPointer& p);
    // The left button went down. Moving a vertex, it takes the gizmo handle
    // under the pointer (cameraAngleY: the camera's turn, degrees).
    void LeftPress(const PMdoc* doc, const GLViewTransform& snapshot, const ModelEditState& s,
                   const ModelPointer& p, double cameraAngleY);
    // The pointer moved with the left button held: the first vertex follows
    // the pointer along the gizmo's axis. True when it moved.
    bool LeftDrag(PMdoc* doc, const ModelEditState& s, const ModelPointer& p);
    // The left button went up: the end of a vertex drag, or a click.
    ModelEditResult LeftRelease(PMdoc* doc, const GLViewTransform& snapshot,
                                const ModelEditState& s, const ModelEditPorts& ports,
                                const ModelPointer& p);
    // A double click (in place of the second press; its release does
    // nothing more).
    ModelEditResult DoubleClick(PMdoc* doc, const GLViewTransform& snapshot,
                                const ModelEditState& s, const ModelEditPorts& ports,
                                const ModelPointer& p);
    bool LeftDown() const { return leftDown_; }

    // The right button went up (dx, dy) window pixels from where it went
    // down. A click (under 3 pixels) in the shortest-path selection drops
    // the first vertex. True when the view must redraw.
    bool RightRelease(const ModelEditState& s, int dx, int dy);
    // Esc went up: the first vertex goes. The view redraws.
    bool EscapeReleased();
    // The shell's tool and mode at an update: when the tool, the mode, the
    // shape operation or the edge selection changed since the last update,
    // the hovered picks go. True when they did.
    bool FollowState(const ModelEditState& s);
    // An update hint: those that replace the model's records or change the
    // edit mode clear every pick. True when they did.
    bool OnHint(int hint);
    void Reset() { picks_ = {}; }

  private:
    void ClearHover();
    ModelEditResult ClickWithoutDevelopment(PMdoc& doc, const GLViewTransform& snapshot,
                                            const ModelEditState& s, const ModelEditPorts& ports,
                                            const ModelPointer& p);
    ModelEditResult PickRotationCentre(const PMdoc& doc, const GLViewTransform& snapshot,
                                       const ModelPointer& p);

    ModelPickState picks_;
    ModelEditState seen_;  // the tool and mode of the last update
    bool leftDown_ = false;
    double downX_ = 0, downY_ = 0;
    double lastX_ = 0, lastY_ = 0;
};
