#pragma once
// Small operations on the development and the model that the unfolder, the
// part editing and the views share: which line each edge of a part is drawn
// with and the numbering of the flap edges; hit tests of a segment or a point
// against a part and of two parts against each other; mirroring the parts;
// walking the faces joined in one part; a part's central face; ordering parts
// by name; and the 3D view's display positions, with the seams of the cut
// edges opened so that the user sees where the model will be cut.
//
// Points of a part are its corners' 2D positions plus the part's position.
#include <cstdint>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/Geometry.h"
#include "core/model/FaceTriangles.h"
#include "core/model/Model.h"

// Flap kinds of an outline record (after kLineNone).
enum PartFlapLineKind : uint32_t {
    kLineFlapMountain = 4,  // flap on a mountain edge, or boundary style 1
    kLineFlapValley = 5,    // flap on a valley edge, or boundary style 2
    kLineFlapBoundary = 6,  // boundary style 3
};

constexpr bool IsFlapLineKind(uint32_t kind) {
    return kind >= kLineFlapMountain && kind <= kLineFlapBoundary;
}

// The outline of a corner's flap, offset by the part position: the corner,
// the flap's second outer point, its first outer point, the next corner.
// False (nothing written) when the corner has no next corner.
bool FlapOutlinePoints(const ModelHalfEdge& corner, Point2D offset, Point2D out[4]);

// Sets every outline record's line kind and numbers the flap edges (the
// edges' working int) in part order, record order, on the side with the flap.
// Settings come from the figure's document; the edge numbers of the models
// whose faces the figure holds are reset first.
void ClassifyPartEdgeLines(DevFigure& fig);

// Recomputes every corner's display position (its first three working
// doubles): the start vertex, moved away from the cut edges by the seam
// opening of the option iPartsSeparateIndex; above level 4 the parts of the
// model's development also shrink towards their centres.
void UpdateModelDisplayPositions(Model3D& model);

// Whether the segment p-q crosses (touching counts) the part's cut lines or
// flap outlines.
bool SegmentHitsPart(Point2D p, Point2D q, const TKpart& part);

// Whether the point lies strictly inside the part's box and in one of its
// faces (borders of the faces count). A face holds only what its own outline
// does: a point in the notch of a concave face is not in it.
bool PointInPart(Point2D pt, const TKpart& part);

// Whether the point lies in one of the face's triangles (FaceTriangles, so
// that a concave face's notch lies in none), its corners placed by
// pos(corner); borders count.
template <typename Pos>
bool PointInFaceTriangles(const ModelFace& face, Point2D pt, Pos&& pos) {
    const size_t n = face.corners.size();
    if (n < 3) return false;
    thread_local std::vector<CornerTriangle> tris;
    tris.resize(n - 2);
    FaceTriangles(face, tris.data());
    for (const CornerTriangle& t : tris)
        if (PointInTriangle2D(pt, pos(*face.corners[t[0]]), pos(*face.corners[t[1]]),
                              pos(*face.corners[t[2]])))
            return true;
    return false;
}

// Whether the two parts, flaps included, overlap: a cut or flap side of a
// crosses b, or an outline point of either lies in the other.
bool PartsOverlap(const TKpart& a, const TKpart& b);

// Clears the second flag byte of every face of every part.
void ClearPartFaceMarks(DevFigure& fig);

// Marks (visited = 1) every face reachable from `face` through joined sides,
// never leaving through `leftOut`. Faces already marked are not entered.
void FloodFillConnectedFaces(ModelFace* face, const ModelHalfEdge* leftOut);

// Mirrors every part left to right inside its own box and toggles the
// figure's mirrored flag. Positions and sizes stay.
void MirrorPartsHorizontally(DevFigure& fig);

// The face whose corners' mean lies nearest the centre of the part's box;
// null for a part without faces.
ModelFace* FindPartCentreFace(const TKpart& part);

// Sort order of parts by name: UTF-16 code units compared as numbers, a
// prefix first; equal names give false.
bool ComparePartsByName(const TKpart* a, const TKpart* b);

struct DocSettings;

// The settings of the figure's document; defaults for a figure without one.
const DocSettings& SettingsOf(const DevFigure& fig);

// A part's origin: its corners' 2D positions are relative to it.
inline Point2D PartOrigin(const TKpart& part) {
    return {part.bounds.x, part.bounds.y};
}

// A corner's start point on the page, for a part at `offset`.
inline Point2D At(const ModelHalfEdge& c, Point2D offset) {
    return {c.pos2d[0] + offset.x, c.pos2d[1] + offset.y};
}
