#pragma once
// What a development tool shows while it works, as plain data: the overlay
// pass draws from it and tests compare it. Picks are held as ids that
// resolve to nothing once the edit that removed their target has happened.
#include <vector>

#include "core/base/Geometry.h"
#include "views/development/DevViewCore.h"

class PMdoc;

// The rubber band, window pixels from the anchor to the pointer's corner.
struct ToolBand {
    bool active = false;
    ScreenPoint anchor;
    ScreenPoint corner;
    bool operator==(const ToolBand&) const = default;
};

// Moved or turned in place: a shift (millimetres) and a turn (radians,
// clockwise on screen) about a centre.
struct Transform2D {
    double dx = 0, dy = 0;
    double angle = 0;
    Point2D centre;
    bool operator==(const Transform2D&) const = default;
};

// Outlines of what a drag carries, in their places before the drag
// (millimetres), drawn under the transform.
struct GhostOutlines {
    std::vector<std::vector<Point2D>> outlines;
    Transform2D transform;
    bool operator==(const GhostOutlines&) const = default;
};

// The measure tool's two corners: the one picked and the one under the
// pointer.
struct MeasurePair {
    CornerRef first;
    CornerRef second;
    bool operator==(const MeasurePair&) const = default;
};

struct ToolPreview {
    ScreenPoint pointer;  // the pointer when the preview was last built
    ToolBand band;
    GhostOutlines ghosts;
    std::vector<Point2D> snapMarks;  // millimetres
    // Rotation (the select tool's handle, the rotate tool): the element being
    // turned and its centre of rotation.
    ElementRef rotationElement;
    Point2D pivot;
    bool buttonDown = false;  // the left button is held
    // While the element is being turned with the button down, a guide from
    // the pivot to the reference point (millimetres).
    bool rotateGuide = false;
    Point2D rotateReference;
    CornerRef hoverCorner;              // the outline corner under the pointer (rotate tool)
    CornerRef hoverEdge;                // the outline side under the pointer (flap, rotate, join)
    CornerRef pendingEdge;              // join: the cut side waiting for its join
    std::vector<EdgeItemRef> flapBand;  // flaps: sides or flaps in the band
    std::vector<CornerRef> correspondence;  // sides whose twins lie on one other part
    std::vector<EdgeItemRef> colourItems;   // edge colour: sides and flaps under the pointer
    MeasurePair measure;

    // Forgets every pick that no longer resolves in the development.
    void DropStale(const PMdoc& doc);
    bool operator==(const ToolPreview&) const = default;
};
