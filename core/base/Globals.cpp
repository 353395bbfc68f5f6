#include "core/base/Globals.h"

#include "core/base/Options.h"

int CurrentDevTool = 1;
int CurrentModelEditMode = 0;
int CurrentShapeOperation = 0;
bool bSymmetricEdgeEdit = false;
bool bCollisionCheck = false;
int MaxTextureSide = 1024;
int NoMaterialFlag = 0;
std::vector<std::string> InstalledFontNames;

Options& options() {
    static Options o;
    return o;
}
