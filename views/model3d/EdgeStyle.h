#pragma once
// How the 3D view draws one side of a face: whether, how wide and in which
// colour (first matching rule wins). A pure function of the corner and the
// display state, so the rules are testable without OpenGL.
#include "core/base/ToolModes.h"

class ModelHalfEdge;
class ModelEdge;

struct EdgeRuleContext {
    const ModelEdge* hoveredEdge = nullptr;
    bool hasDevelopment = false;
    bool symmetricSelection = false;
    ModelEditMode editMode = ModelEditMode::View;
    int faceColorMode = 0;
    bool useEdgeColor = true;
    bool emphasizeFoldLines = false;
    bool cullEdge = true;  // the document leaves out nearly flat fold lines
    int angleEps = 175;    // from this fold angle (degrees) on an edge is nearly flat
};

struct EdgeStyle {
    bool draw = false;
    float width = 1;
    float rgb[3] = {0, 0, 0};
};

// plain: the folding animation's drawing, which has no hover or designation
// marks and draws boundary edges like the others.
EdgeStyle EdgeLineStyle(const ModelHalfEdge& corner, bool plain, const EdgeRuleContext& ctx);
