#pragma once
// The unfolder: turns the surface of the model's visible objects into a new
// development figure. Every face starts as a part of its own, laid flat; the
// edges are taken in ascending unfold weight (how far apart the up directions
// of their two faces would be once the faces lie side by side) and the two
// parts on either side are joined unless the joined part would cross itself.
// The finished parts are turned so that the model's vertical axis points up
// the page, get their outline records and alternating flaps, and are laid out
// on the pages.
//
// Where the working list leaves an order open (edges of equal weight), the
// edges keep their list order, so one model always gives one development.
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/base/Geometry.h"
#include "core/base/OverlapTolerance.h"

class CProgressWnd;
class DevFigure;
class Model3D;
class ModelEdge;
class ModelFace;
class ModelHalfEdge;
class PMdoc;
class TKpart;

// Thrown by CUnfolder::JoinAlongEdges when the user pressed Cancel; Unfold
// catches it.
struct UnfoldCancelled {};

// Fills the up direction (face->up: the coefficients of the model's +y axis,
// projected into the face's plane, in the frame of the face's first two
// sides) of every face of every object, visible or not.
void ComputeFaceUpDirections(Model3D* model);

// Clears what a development leaves in the model's visible objects: every
// face's part link, every corner's joined twin, outline record and has-flap.
void ClearUnfoldLinks(Model3D* model);

// The overlap test's tolerances (kOverlapRelTolerance,
// kOverlapAngleTolerance, OverlapTolerance of a model size) are in
// core/base/OverlapTolerance.h: closing close corners judges crossings by
// them too.

// The overlap test's length tolerance for a join along the edge of corner a:
// OverlapTolerance of the size of a's model (kOverlapRelTolerance times the
// length of a's side when the model has no size).
double OverlapTolerance(const ModelHalfEdge* a);

// Whether two outline sides, one of each of the two parts that a join along
// the edge of corner a would join, make the joined part overlap itself. A
// side is given by its corner and its two end points where they lie while the
// join is tested; `where` gives the place of any corner of either part (the
// placed part's corners where the join puts them).
//   - Sides that really share an end never overlap there: the two ends are
//     one placing of one vertex (the two corners are linked round the vertex
//     through joined edges, the join under test included). This is decided by
//     identity, never by a distance.
//   - Sides with ends at one point otherwise (a vertex placed twice, or two
//     vertices placed on each other: the ends closer than the tolerance)
//     overlap when the inside of the part along one pass of the outline
//     through that point overlaps the inside along the other pass, as the
//     order of the four sides round the point tells.
//   - Any other pair overlaps when the sides cross, or touch: an end of one
//     lies within the tolerance of the other.
class JoinOverlapRule {
  public:
    using Where = std::function<Point2D(const ModelHalfEdge*)>;
    JoinOverlapRule(const ModelHalfEdge* a, double tolerance, Where where);

    bool Overlap(const ModelHalfEdge* s, Point2D s1, Point2D s2, const ModelHalfEdge* t, Point2D t1,
                 Point2D t2) const;
    double Tolerance() const { return tol_; }

    // The placing of c's vertex that c belongs to, through the joins made
    // before the one under test, as a number, or kUnknownPlacing; with it
    // the test needs no walk round the vertex (long round a vertex of many
    // faces).
    static constexpr uint32_t kUnknownPlacing = 0xFFFFFFFFu;
    using PlacingOf = std::function<uint32_t(const ModelHalfEdge*)>;
    void SetPlacingOf(PlacingOf placingOf) {
        placingOf_ = std::move(placingOf);
        edgePlacingsKnown_ = false;
    }

    // The signed laid areas of faces of many corners, kept in `store` from
    // one test to the next: placing turns and moves a part but never mirrors
    // it, so a face's laid area keeps its sign, to rounding, and the test
    // need not add up the face's corners at every pass through one of them.
    // The faces may only be moved while the store is in use.
    struct KeptArea {
        double area = 0;       // relative to corner 0
        double reach = 0;      // from corner 0 to the farthest corner
        double perimeter = 0;
    };
    using KeptAreas = std::unordered_map<const ModelFace*, KeptArea>;
    void KeepAreasIn(KeptAreas* store) { kept_ = store; }

    // The passes through corners of the part that stays in place, kept in
    // `store` from one test to the next: they do not depend on the
    // placement, unless the walk round the vertex reaches the edge under
    // test. stayedId(c) numbers a corner of that part below the store's
    // size, and gives kUnknownPlacing for others. Nothing may move while the
    // store is in use; Forget() drops what it holds.
    struct StayedPass {
        double in = 0, out = 0;
        const ModelHalfEdge* leave = nullptr;   // where the walks ended
        const ModelHalfEdge* arrive = nullptr;
        uint32_t age = 0;  // the store's age when kept
    };
    struct StayedPasses {
        std::vector<StayedPass> passes;
        uint32_t age = 1;
        void Forget() {
            if (++age != 0) return;
            for (StayedPass& p : passes) p.age = 0;
            age = 1;
        }
    };
    using StayedId = std::function<uint32_t(const ModelHalfEdge*)>;
    void KeepStayedPassesIn(StayedPasses* store, StayedId stayedId) {
        stayed_ = store;
        stayedId_ = std::move(stayedId);
    }

  private:
    const ModelHalfEdge* Joined(const ModelHalfEdge* c) const;
    bool SamePlacing(const ModelHalfEdge* c, const ModelHalfEdge* d) const;
    // The pass's directions as angles.
    bool Pass(const ModelHalfEdge* e, double& in, double& out) const;
    bool WorkOutPass(const ModelHalfEdge* e, Point2D& in, Point2D& out,
                     const ModelHalfEdge* (&ends)[2]) const;
    bool IsEdgeEnd(const ModelHalfEdge* c) const;
    bool PassesApart(const ModelHalfEdge* e, const ModelHalfEdge* f) const;
    double LaidArea(const ModelFace* face) const;
    bool Mirrored(const ModelFace* face) const;
    static size_t SlotOf(const void* p, int bits);

    const ModelHalfEdge* a_;
    const ModelHalfEdge* b_;
    double tol_;
    Where where_;
    PlacingOf placingOf_;
    KeptAreas* kept_ = nullptr;
    StayedPasses* stayed_ = nullptr;
    StayedId stayedId_;
    // The last passes worked out, by corner: sides along one another ask
    // for the passes through their shared points over and over.
    struct KnownPass {
        const ModelHalfEdge* e = nullptr;
        bool found = false;
        double in = 0, out = 0;
    };
    static constexpr int kKnownPassBits = 4;
    mutable std::array<KnownPass, size_t{1} << kKnownPassBits> knownPasses_{};
    struct KnownFace {
        const ModelFace* face = nullptr;
        bool mirrored = false;
    };
    static constexpr int kKnownFaceBits = 4;
    mutable std::array<KnownFace, size_t{1} << kKnownFaceBits> knownFaces_{};
    // The placings of the corners at the edge's two ends.
    mutable bool edgePlacingsKnown_ = false;
    mutable uint32_t edgePlacings_[4] = {};
};

// Face areas asked for edge by edge: a face of many corners borders as many
// faces, each of which asks for its area, so such a face's area is worked out
// once and kept (the model must not change while one of these lives).
class FaceAreas {
  public:
    double Of(const ModelFace* face);

  private:
    std::unordered_map<const ModelFace*, double> kept_;
};

class CUnfolder {
  public:
    // The progress window while Unfold runs; null otherwise.
    CProgressWnd* progress = nullptr;
    // The development being built. Unfold hands it to its caller (the pointer
    // stays for reading); a figure never handed out is freed with the unfolder.
    DevFigure* figure = nullptr;

    CUnfolder();
    virtual ~CUnfolder();
    CUnfolder(const CUnfolder&) = delete;
    CUnfolder& operator=(const CUnfolder&) = delete;

    // Builds the development of the model's visible objects (those whose
    // visible byte is set) with a progress window, lays it out and returns
    // it; null when the user cancelled (message 139 shown, the model's links
    // cleared). The model's corners must carry fresh edge geometry and flap
    // angles; their development links are cleared first. One call per
    // unfolder.
    std::unique_ptr<DevFigure> Unfold(Model3D* model);

    // The steps of Unfold, for the reload and for tests. PrepareUnfold hands
    // the figure to the model's document as owner, clears the links, makes a
    // part of every visible face, fills the up directions and returns the
    // visible objects' edges weighed and sorted (equal weights keep their
    // order). FinishUnfold runs everything after the joins: orientation,
    // outline records, scale, origins, flap width, flaps, layout, closing of
    // close corners and line kinds. TakeFigure hands the figure out.
    std::vector<ModelEdge*> PrepareUnfold(Model3D* model);
    // Between units of the work, in every step of Unfold (not only the
    // joins, which count on the bar): the progress window is drawn and hears
    // Cancel and Esc; throws UnfoldCancelled on Cancel. Nothing without a
    // progress window.
    void Pump();
    void FinishUnfold(Model3D* model);
    std::unique_ptr<DevFigure> TakeFigure();

    // Lays the face flat (corner 0 at the origin, corner 1 on +x, the others
    // from their distances to corner 0 and the previous corner) and makes it
    // a part of its own. A face whose flat outline would cross itself so (a
    // twisted quad) is laid as its fan triangles round corner 0 instead,
    // unless that crosses too.
    void AddFace(ModelFace* face);
    // The turn (radians) that points the face's up direction, in its current
    // 2D frame, along -y.
    double FaceUpAngle(const ModelFace* face) const;
    // The same turn for face B once it is attached to face A along the edge
    // of a (a corner of face A; its twin lies in face B).
    double JoinedFaceUpAngle(const ModelFace* faceB, const ModelHalfEdge* a) const;
    // Unfold weight of every visible object's edge (and its visited byte
    // cleared), a computed weight taken to the nearest 2^-24 degrees so that
    // weights equal but for rounding tie; the list of those edges sorted by
    // weight, ascending (equal weights keep their order).
    std::vector<ModelEdge*> WeighEdges(Model3D* model);
    // Joins parts along the edges in list order, refusing every join that
    // would make a part cross itself (the edge then gets visited and weight
    // -1), and joins an edge's mirror partner after it. Drives the progress
    // window when there is one and throws UnfoldCancelled on Cancel.
    void JoinAlongEdges(std::vector<ModelEdge*>& edges);
    // Whether the part of a's twin, placed beside the part of a along their
    // edge, would cross it: an outline side of one overlapping an outline
    // side of the other under JoinOverlapRule. Also true when a has no twin
    // or both lie in one part. The test asks a spatial index for the sides near each placed
    // side. Called on its own, it leaves the placed part's tentative points
    // in its corners on false. While JoinAlongEdges runs, the smaller of the
    // two parts is the one placed, only the sides where the two parts' boxes
    // meet are tested, and no tentative points are kept; the development
    // that results is the same.
    bool WouldOverlap(ModelHalfEdge* a);
    // Moves the faces of the twin's part into a's part (committing the
    // tentative points; during JoinAlongEdges the placement of the last
    // test), deletes the emptied part and links a and its twin as joined
    // twins.
    void MergeParts(ModelHalfEdge* a);
    // Turns the part so that the area-weighted up direction of its flat faces
    // points along -y; a part whose votes cancel out (to a millionth of the
    // area that voted) keeps its orientation.
    void OrientPart(TKpart* part);
    // Gives every edge of every part its outline record.
    void CreateEdgeRecords();
    // Recomputes every part's bounds and puts the part at (0, 0).
    void ResetPartOrigins();
    // Flap width of every corner, then has-flap on the smaller face's side of
    // every edge, then alternating along each part's outline walk; then every
    // part's bounds, flaps included, with the part at (0, 0).
    void PlaceFlaps(double width);
    // Flap width of every corner of the part, and has-flap on the smaller
    // face's side of each edge whose twin has no flap yet (on the corner's own
    // side when the areas are equal). For a reload: a corner without a twin
    // is left alone, and one whose twin lies on a kept face takes the side
    // the kept twin's old partner leaves free; otherwise a corner without a
    // twin has no flap. `areas` may be shared by the calls for all parts.
    static void PlaceFlapsOnSmallerFaces(TKpart& part, double width, bool reload,
                                         FaceAreas& areas);

    // Builds the development of the freshly read model of newDoc from the
    // development of oldDoc: faces that still coincide with an old face keep
    // its place, joins, flaps and line settings; the others are unfolded anew
    // and laid out below the old layout. The result becomes newDoc's
    // development. False when no face matched (or oldDoc has no development).
    // oldDoc's development is read, never changed.
    bool UnfoldAfterReload(PMdoc* newDoc, PMdoc* oldDoc);

  private:
    struct JoinState;
    struct JoinStateDeleter {
        void operator()(JoinState* s) const;
    };

    bool PlainWouldOverlap(ModelHalfEdge* a);
    void PlainMergeParts(ModelHalfEdge* a);
    bool JoinWouldOverlap(ModelHalfEdge* a);
    void JoinMergeParts(ModelHalfEdge* a);
    void BeginJoin();
    void EndJoin();
    void JoinPartner(ModelEdge* e);

    std::unique_ptr<DevFigure> ownedFigure_;
    std::unique_ptr<JoinState, JoinStateDeleter> join_;
};
