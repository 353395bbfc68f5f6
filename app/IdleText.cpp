#include "app/IdleText.h"

#include "app/AppStrings.h"
#include "app/dialogs/DataExchange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"

IdleGuidance ChooseIdleGuidance(const IdleState& s) {
    if (!s.hasModel) return {229, true};
    // The hint speaks of the pane the pointer works in; the size pane keeps
    // the development's size either way.
    const bool keepSize = s.hasDevelopment;
    if (s.hasDevelopment && !s.pointerInModelPane) {
        static const int kByTool[] = {0, 243, 244, 245, 246, 247, 248, 249, 310};
        const int tool = ToIndex(s.devTool);
        const int id = tool >= 1 && tool <= 8 ? kByTool[tool] : 0;
        return {id, false};
    }
    switch (ToIndex(s.modelMode)) {
        case 0: return {231, !keepSize};
        case 1:
            if (s.edgeSelection == 1) return {234, !keepSize};
            if (s.edgeSelection == 0) return {s.symmetric ? 232 : 233, !keepSize};
            return {0, !keepSize};
        case 3:
            if (s.edgeSelection == 1) return {237, !keepSize};
            if (s.edgeSelection == 0) return {s.symmetric ? 235 : 236, !keepSize};
            return {0, !keepSize};
        case 4: {
            static const int kBySub[] = {241, 240, 238, 239, 242};
            const int sub = ToIndex(s.shapeSubMode);
            return {sub >= 0 && sub <= 4 ? kBySub[sub] : 0, !keepSize};
        }
        default: return {0, !keepSize};
    }
}

QString AssembledSizeText(const PMdoc& doc, double factor) {
    if (!doc.model || !doc.development) return {};
    const Model3D& m = *doc.model;
    const double k = doc.development->scale * factor;
    auto mm = [&](int axis) {
        return QString::number(dlg::TruncateMM((m.maxCorner[axis] - m.minCorner[axis]) * k));
    };
    return shell::Format(202, {mm(1), mm(0), mm(2)}) +
           shell::Format(288, {QString::number(doc.development->parts.size())});
}
