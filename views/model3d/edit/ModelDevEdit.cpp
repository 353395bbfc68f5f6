#include "views/model3d/edit/ModelDevEdit.h"

bool DevHover(const PMdoc&, const GLViewTransform&, const ModelEditState&, ModelPickState&,
              const ModelPointer&) {
    return false;
}

bool DevClick(PMdoc&, const GLViewTransform&, const ModelEditState&, ModelPickState&,
              const ModelEditPorts&, const ModelPointer&) {
    return false;
}

bool DevDoubleClick(PMdoc&, const GLViewTransform&, const ModelEditState&, ModelPickState&,
                    const ModelEditPorts&, const ModelPointer&) {
    return false;
}
