#pragma once
// Changes to the mesh of the 3D model before it is unfolded: splitting a
// quadrilateral or an edge, subdividing marked chains of edges as smooth
// curves, flipping the diagonal of two triangles and collapsing an edge.
// Every operation keeps the model's links sound: twins, edges, vertex corner
// lists, and no partner link anywhere in the model naming a destroyed edge.
#include <cstdint>

class Model3D;
class ModelEdge;
class ModelFace;
class ModelObject;
class PMdoc;

// Settings of the split-and-smooth tool (program-wide, not stored).
struct EdgeSubdivSettings {
    double splitLimitPercent = 5.0;     // of the model size, 1 to 25
    double smoothLimitDegrees = 100.0;  // fold angle, 90 to 180
};
EdgeSubdivSettings& edgeSubdivSettings();
// 0 when both values are accepted and stored; else the string id of the
// message for the first value out of range (nothing stored).
int SetEdgeSubdivSettings(double splitLimitPercent, double smoothLimitDegrees);

// A four-corner face becomes two triangles over the diagonal from its first
// corner's vertex; other faces are left alone. With rebuildLists the object's
// vertex corner lists are rebuilt (without, they are kept exact by hand).
void SplitQuadIntoTriangles(ModelFace* face, bool rebuildLists);
// Splits the edge at its midpoint; a four-corner face on it is made two
// triangles first. Nothing happens when a face on it has more than four
// corners.
void SplitEdgeInteractive(ModelEdge* edge);
// One subdivision pass over the object's split-marked edges; true when an
// edge was split.
bool SubdivideMarkedEdges(ModelObject* obj);
// Flips the edges near the marked curve while that flattens the surface.
void SmoothBySwappingEdges(ModelObject* obj);
// The split-and-smooth tool on every visible object.
void SubdivideAllEdges(Model3D* model);
// Replaces the edge shared by two triangles by the other diagonal of their
// quadrilateral. Nothing happens on any other edge.
void FlipEdge(ModelObject* obj, ModelEdge* edge);
// Removes the edge by merging its two end vertices. Nothing happens on an
// edge without a first corner, or with a face of more than four corners.
void MergeEdgeVertices(ModelEdge* edge);

// The shape operations of the 3D view on a document: 1 flip, 2 collapse,
// 3 edge split (on `edge`), 4 quadrilateral split (on `face`). They run only
// while the document has a model and no development; afterwards the corner
// shades are recomputed and a model undo entry is pushed. False when nothing
// ran.
bool RunShapeOperation(PMdoc& doc, int operation, ModelFace* face, ModelEdge* edge);
// The run button of the split-and-smooth tool: SubdivideAllEdges, shades and a
// model undo entry; false without a model or with a development.
bool RunEdgeSubdivision(PMdoc& doc);
