#pragma once
// Program-wide tool state that both views read and the shell sets.
#include <string>
#include <vector>

// Development view tool: 1 select and move, 2 flaps, 3 rotate parts, 4 separate
// or join faces, 5 text, 6 parts list and correspondence, 7 edge colour, 8 measure.
extern int CurrentDevTool;
// 3D view edit mode: 0 view only, 1 edges to cut, 2 edges not to cut, 3 split
// edges and smooth, 4 simple shape operations, 5 pick the rotation centre.
extern int CurrentModelEditMode;
// Shape operation of edit mode 4: 0 move a vertex, 1 flip an edge, 2 collapse an
// edge, 3 split an edge, 4 split a quadrilateral.
extern int CurrentShapeOperation;
extern bool bSymmetricEdgeEdit;
extern bool bCollisionCheck;
// Largest texture side: 1024 until the 3D view reads OpenGL's maximum.
extern int MaxTextureSide;
// Inverse of the work file's "use material" flag; faces are drawn with their
// materials when 0.
extern int NoMaterialFlag;
// Installed font face names, filled at start.
extern std::vector<std::string> InstalledFontNames;

// Update hints passed when all views are told to update.
enum UpdateHint {
    kHintRedraw = 0,
    kHintModelMirrored = 2,
    kHintModelPositionReset = 3,
    kHintShowWholeDevelopment = 4,
    kHintPaperChanged = 5,
    kHintUnfolded = 6,
    kHintToolSwitched = 7,
    kHintUndoRedo = 8,
    kHintJoinedFrom3D = 9,
    kHintAxesChanged = 10,
    kHintAxesChanged2 = 11,
    kHintFlapsShown = 12,
    kHintEditModeChanged = 13,
    kHintTextureFilterChanged = 14,
    kHintObjectDeleted = 15,
    kHintFileLoaded = 1000,
};
