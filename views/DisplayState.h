#pragma once
// The display switches of the two views and the frame: what the view menus
// and toolbar buttons switch, set by the commands and read by the views when
// they draw. They live for the run and start at their defaults at every start
// (none of them is saved; the stored options are the shell's ShellOptions).
// There is one instance and nothing keeps a second copy: the views read it
// when they draw (a frame of the 3D view takes it into its render settings).

#include "core/base/ToolModes.h"

struct DisplayState {
    // 3D view.
    bool ModelLightingOn = true;
    int FaceColorMode = 0;  // 0 materials and textures, 1 one colour, 2 corner shades
    int EdgeSelectionMethod = 0;  // 0 one edge at a time, 1 shortest path between two points
    bool ShowModelFaces = true;
    bool ShowModelEdges = true;
    bool EmphasizeFoldLines = false;
    bool HighlightPartsIn3D = false;
    int ModelOverlayMode = -1;  // axis-wizard overlay: -1 none, 1, 2, 3
    // The 3D mode to go back to after the rotation centre was picked.
    ModelEditMode PreviousModelEditMode = ModelEditMode::View;

    // Development view.
    bool ShowGrid = false;
    bool ShowGuides = false;
    double GuideLineX = 0;  // layout millimetres
    double GuideLineY = 0;
    bool ShowCheckPageNumbers = false;
    bool InterferenceCheckOn = false;
    bool InterferenceCheckFlaps = true;
    bool ShowFoldAngles = false;
    bool OverflowPaint = false;

    // Frame: the 3D pane's share of the splitter's width.
    double SplitterRatio = 0.5;
};

// The program's display state. Tests reset it with `displayState() = {}`.
DisplayState& displayState();
