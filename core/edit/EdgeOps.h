#pragma once
// Model-side edge operations behind the 3D view's edge tools: cut and
// avoid-cut designations, split marks, shortest edge paths and edge loops,
// the whole-model vertex transforms, and the model fingerprint of the older
// work file's edit lock.
#include <cstdint>
#include <string>

#include "core/base/ToolModes.h"

class Model3D;
class PMdoc;
class ModelObject;
class ModelVertex;
class ModelEdge;

// Numbers every vertex of the model (object order, list order, from 0) into
// its index word and returns "lock" followed by value, the face count, the
// corner count and the sum over faces k (from 1) and their corners of
// (start vertex number x k), all as 32-bit signed numbers; the sum wraps
// modulo 2^32 as it does where long is 32 bits wide.
std::string FormatLockFingerprint(Model3D& model, int32_t value);

// Every edge of every object gets designation 1 (cut here); then a model undo
// entry is pushed on the model's document, when it has one.
void SetAllEdgesCut(Model3D& model);

// Marks the edges of the shortest edge path (edge lengths) from start to end
// inside the start vertex's object, according to the edit mode: cut here,
// avoid cutting, or split mark; other modes mark nothing. Ties go to
// the lower vertex number. Shows "2点を結ぶ経路が見つかりませんでした" and returns
// false when end cannot be reached, when more than 10000 vertices were
// settled, or when start belongs to no face; the edges marked while walking
// back stay marked. Leaves each vertex of the object numbered (index word),
// its flag byte set when settled and its second list holding its edges.
bool FindShortestEdgePath(Model3D& model, ModelVertex* start, ModelVertex* end, ModelEditMode mode);

// Copies the edge's designation (cut edges mode) or split mark (split mode)
// along the edge loop through it, both ways: at each vertex the loop goes on
// along the straightest edge that turns by less than about 90 degrees, and
// stops at the boundary or where it closes. Nothing for an edge with a single
// corner. Every edge's visited byte is left cleared.
void PropagateAlongEdgeLoop(ModelEdge* edge, ModelEditMode mode);

// Every edge of every visible object that is designated cut gets split mark 1.
void ImportCutLinesAsSplitEdges(Model3D& model);

// Some edge of the object is designated cut or has a single corner.
bool HasCutOrOpenEdge(const ModelObject& obj);

// Every vertex v becomes m v + t, m given row by row. When m mirrors
// (negative determinant) every face's corner order is reversed, as a mirror
// does, so that the faces keep facing outward. Then the faces' normals and
// centres, the edges' geometry and the model's bounds follow the new
// positions (the corner shades are the caller's). The orientation is left
// alone: this serves to rebuild a model as it stood.
void TransformVertices(Model3D& model, const double m[9], const double t[3]);

// The linear part of RotateModelAboutAxis(model, axis, cos, sin) as a
// row-major 3x3 matrix (the identity for another axis).
void AxisTurnMatrix(int axis, double cos, double sin, double m[9]);

// Turns every vertex about the model's centre around axis 1 (x), 2 (y) or 3
// (z) by the angle of the given cosine and sine; other axes change nothing.
// Then every face's normal is computed anew, and the turn goes into the
// model's orientation.
void RotateModelAboutAxis(Model3D& model, int axis, double cos, double sin);

// The 3D view's edge tools without a development, as the view calls them
// after its pick. The view then sets the modified flag and redraws.

// A click on an edge: in the cut edges mode the designation becomes 0 when it
// was 1, else 1; in the avoid-cut mode likewise with 2; in the split mode the
// split mark is switched. With `symmetric` (the symmetric selection switch)
// the edge's partner takes the same new value. Then a model undo entry is
// pushed (in the view mode too; in the shape and rotation-centre modes
// nothing happens).
void ToggleEdgeMarkByClick(PMdoc& doc, ModelEdge* edge, ModelEditMode mode, bool symmetric);

// What the second vertex of the shortest-path selection did.
enum class EdgePathClick {
    kOtherObject,  // "同じオブジェクトに含まれる2点を選択してください" shown; keep the first vertex
    kSameVertex,   // drop the first vertex
    kNoPath,       // FindShortestEdgePath failed (its message shown)
    kMarked,       // the path is marked and a model undo entry pushed
};
EdgePathClick ShortestPathByClicks(PMdoc& doc, ModelVertex* first, ModelVertex* second,
                                   ModelEditMode mode);

// A double click on an edge: the edge loop takes its mark, a model undo
// entry is pushed and every view is told to redraw.
void PropagateEdgeLoopByDoubleClick(PMdoc& doc, ModelEdge* edge, ModelEditMode mode);
