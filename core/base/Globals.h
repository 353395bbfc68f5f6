#pragma once
// Program-wide values filled at start, and the update hints. The current
// tools and edit modes are the shell's (core/base/ToolModes.h holds their types).
#include <string>
#include <vector>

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
    // Only the development view's overlay changed (hover, band, picks).
    kHintOverlay = 16,
    // Only the places or turns of some development elements changed (a
    // drag): the compiled figure stays, the moved parts follow.
    kHintTransform = 17,
    kHintFileLoaded = 1000,
};
