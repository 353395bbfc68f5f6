#pragma once
// The development view's tools and the 3D view's edit modes. The shell keeps
// the current ones and hands them to the views and to the core operations
// that depend on them; nothing here is a program-wide variable.

// The development view's mouse tool. None while the folding animation runs.
enum class DevTool : int {
    None = 0,
    Select = 1,        // select and move
    Flap = 2,          // flaps
    Rotate = 3,        // rotate parts
    SeparateJoin = 4,  // separate or join faces
    Text = 5,
    PartsList = 6,  // parts list and correspondence
    EdgeColour = 7,
    Measure = 8,
};

// The 3D view's edit mode.
enum class ModelEditMode : int {
    View = 0,            // view only
    CutEdges = 1,        // edges to cut
    AvoidCutEdges = 2,   // edges not to cut
    SplitSmooth = 3,     // split edges and smooth
    ShapeOps = 4,        // simple shape operations
    RotationCentre = 5,  // pick the rotation centre
};

// The shape operation of ModelEditMode::ShapeOps.
enum class ShapeOperation : int {
    MoveVertex = 0,
    FlipEdge = 1,
    CollapseEdge = 2,
    SplitEdge = 3,
    SplitQuad = 4,
};

// The number a table or a status text is indexed by.
constexpr int ToIndex(DevTool t) {
    return static_cast<int>(t);
}
constexpr int ToIndex(ModelEditMode m) {
    return static_cast<int>(m);
}
constexpr int ToIndex(ShapeOperation s) {
    return static_cast<int>(s);
}
