#include "views/model3d/edit/ModelEditHost.h"

#include "core/base/Globals.h"

bool ModelEditHost::RightRelease(const ModelEditState& s, int dx, int dy) {
    if (s.edgeSelectionMethod != 1 || picks_.firstVertex.empty() || dx * dx + dy * dy >= 9)
        return false;
    picks_.firstVertex = {};
    return true;
}

bool ModelEditHost::EscapeReleased() {
    picks_.firstVertex = {};
    return true;
}

bool ModelEditHost::OnHint(int hint) {
    switch (hint) {
        case kHintUnfolded:
        case kHintUndoRedo:
        case kHintObjectDeleted:
        case kHintEditModeChanged:
        case kHintFileLoaded:
            Reset();
            return true;
        default:
            return false;
    }
}
