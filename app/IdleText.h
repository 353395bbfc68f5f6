#pragma once
// The idle guidance of the status bar: which string the message pane shows
// when nothing else is shown, chosen from the document and the tools.
#include <QString>

#include "core/base/ToolModes.h"

class PMdoc;

struct IdleState {
    bool hasModel = false;
    bool hasDevelopment = false;
    DevTool devTool = DevTool::Select;
    ModelEditMode modelMode = ModelEditMode::View;
    int edgeSelection = 0;  // EdgeSelectionMethod: 0 one by one, 1 shortest path
    bool symmetric = false;
    ShapeOperation shapeSubMode = ShapeOperation::MoveVertex;  // of the shape mode
    bool pointerInModelPane = false;  // the pointer last worked in the 3D pane
};

struct IdleGuidance {
    int stringId = 0;           // 0: an empty text
    bool clearSizePane = false;  // the size pane is emptied (no development)
};

IdleGuidance ChooseIdleGuidance(const IdleState& s);

// The size pane's text for a document with a development: the assembled
// height, width and depth in millimetres times the development's scale and
// `factor`, and the part count. Empty without a model or development.
QString AssembledSizeText(const PMdoc& doc, double factor);
