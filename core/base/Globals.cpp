/*
 * Defines the program-wide values; the options are constructed on the first options() call.
 */
#include "core/base/Globals.h"

#include "core/base/Options.h"

int MaxTextureSide = 1024;
int NoMaterialFlag = 0;
std::vector<std::string> InstalledFontNames;

Options& options() {
    static Options o;
    return o;
}
