#pragma once
// Connects the document glue to the program's windows: the commands that
// open and import, the dialogs it runs and the window work after an install.
#include <memory>

#include "app/DocumentGlue.h"

class CModelviewerApp;

namespace glue {

std::unique_ptr<DocumentGlue> MakeProgramGlue(CModelviewerApp& app);

}  // namespace glue
