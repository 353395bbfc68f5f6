#pragma once
// The development figure: the flat parts cut out of the model, laid out on the
// paper pages, with the texts and images the user placed beside them and the
// groups made of them. Everything lies on one plane in millimetres.
//
// The figure owns every element through the list of its kind; a group does not
// own its children, and an element's parent is a plain link. A part holds no
// geometry of its own: it lists the model's faces, whose corners carry their 2D
// positions relative to the part's origin.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/Model.h"

class Material;
class PMdoc;
class SelectionList;
class DevFigure;
class TKgroup;
struct Point2D;

// Position and size on the development plane, millimetres.
struct DevRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

// Element kinds, as stored in the work file.
enum ElementKind : int {
    kElementPart = 1,
    kElementText = 2,
    kElementImage = 3,
    kElementGroup = 4,
};

// Line kinds of an outline record.
enum PartLineKind : uint32_t {
    kLineCut = 0,
    kLineMountain = 1,
    kLineValley = 2,
    kLineNone = 3,
    // 4 to 6: flap kinds
};

// Base of the 2D elements.
class TKelement {
  public:
    DevRect bounds;
    uint8_t selected = 0;  // mirrors membership in the document's selection
    int kind;
    TKgroup* parent = nullptr;  // null at top level
    // Set on both sides by the copying constructors; lets a figure copy
    // rebuild its group tree.
    TKelement* sourceLink = nullptr;

    TKelement(const TKelement&) = delete;
    TKelement& operator=(const TKelement&) = delete;
    virtual ~TKelement() = default;

    virtual void Move(double dx, double dy);
    virtual void RecalcBounds();
    virtual void Rotate(double cx, double cy, double angle);

    // The outermost group holding this element; the element itself at top level.
    TKelement* GetTopGroup();
    // p or q lies in the element's box (borders inside) or the segment properly
    // crosses one of its sides (defined with the part hit tests).
    bool SegmentHitsBounds(Point2D p, Point2D q) const;

  protected:
    explicit TKelement(int k) : kind(k) {}
    // Copies bounds and the selected flag and links both source links.
    TKelement(int k, TKelement& src);
};

// One record per edge of a part: a fold inside the part shares one record
// between its two joined corners, an outline side has a record of its own.
struct PartOutlineEdge {
    uint32_t firstWord = 1;  // tags the record among hit results (a flap's kind is 0)
    ModelHalfEdge* a = nullptr;
    ModelHalfEdge* b = nullptr;  // joined twin of a in the same part; null on the outline
    ModelEdge* edge = nullptr;
    uint8_t flat = 0;  // nearly flat: fold line left out
    uint32_t lineKind = kLineNone;
    int boundaryStyle = 0;
    // Working mark of the flap collection for output, and of a part being moved
    // during a join.
    uint8_t collected = 0;
    // The development state of the corners, filled only in copies for undo.
    double saved[4] = {};  // a.x, a.y, b.x, b.y
    FlapParam flapA;
    FlapParam flapB;
    float savedShades[6] = {};  // a's three, then b's three
    float savedLineColors[6] = {};  // the same for the sides' line colours

    // A new record for `corner` (and its joined twin, when it has one), linked
    // from both corners. The flap blocks take the default flap width of the
    // corner's document.
    explicit PartOutlineEdge(ModelHalfEdge* corner);
    // Copy. Without restore the copy captures the corners' live state; with it
    // the saved state is written back into the corners, which then link to the
    // copy and become each other's joined twins.
    PartOutlineEdge(const PartOutlineEdge& src, bool restore);
    PartOutlineEdge(const PartOutlineEdge&) = delete;
    PartOutlineEdge& operator=(const PartOutlineEdge&) = delete;
};

class TKpart : public TKelement {
  public:
    std::vector<ModelFace*> faces;  // not owned; each face's part links back
    std::vector<std::unique_ptr<PartOutlineEdge>> outline;
    ModelObject* object = nullptr;  // the object whose faces form the part
    DevFigure* figure = nullptr;
    uint8_t flags[4] = {};  // not copied
    uint8_t overlap = 0;    // overlaps another part
    std::string name;
    std::string label;  // second string; not copied
    // Names the part to lists that must not keep its address; a copy gets a
    // new one.
    const uint64_t serial = NewRecordSerial();

    TKpart(DevFigure* owner, ModelObject* source);
    // Copy into `owner`. With relink the faces' part links move to the copy and
    // the outline records restore their saved corner state (see
    // PartOutlineEdge); without it the live links stay and the records capture
    // the corners' state.
    TKpart(DevFigure* owner, TKpart& src, bool relink);

    // The box of the corners and of the flaps that are drawn (those of cut
    // sides, when the document draws flaps); the corners are moved so that
    // its smallest x and y are 0.
    void RecalcBounds() override;
    void Rotate(double cx, double cy, double angle) override;
};

class TKstring : public TKelement {
  public:
    std::vector<std::string> lines;
    // Style.
    std::string font;
    int size = 10;        // points
    int lineSpacing = 2;  // whole millimetres
    uint32_t color = 0;

    TKstring();
    // Copies bounds, selected flag, lines and style; links both source links.
    explicit TKstring(TKstring& src);

    void CopyStyle(const TKstring& src);
    void Rotate(double cx, double cy, double angle) override;
};

class TKimage : public TKelement {
  public:
    Material* material = nullptr;  // entry of the figure's image materials; not owned

    TKimage() : TKelement(kElementImage) {}
    // Copies bounds, selected flag and material; links both source links.
    explicit TKimage(TKimage& src);

    void Rotate(double cx, double cy, double angle) override;
};

class TKgroup : public TKelement {
  public:
    std::vector<TKelement*> children;  // not owned, in the order added

    TKgroup() : TKelement(kElementGroup) {}
    // Copies bounds, selected flag and kind; no parent, no children; links both
    // source links.
    explicit TKgroup(TKgroup& src);

    void Move(double dx, double dy) override;
    void RecalcBounds() override;
    void Rotate(double cx, double cy, double angle) override;
};

class DevFigure {
  public:
    std::vector<std::unique_ptr<TKpart>> parts;  // creation order numbers and names them
    std::vector<std::unique_ptr<TKstring>> texts;
    std::vector<std::unique_ptr<TKimage>> imagesAbove;
    std::vector<std::unique_ptr<TKimage>> imagesBelow;
    std::vector<std::unique_ptr<Material>> imageMaterials;
    std::vector<std::unique_ptr<TKgroup>> groups;  // every group, nested ones too
    double scale = 1.0;                            // relative to the unfolded size
    DevRect extent;
    uint8_t mirrored = 0;
    // The document that holds the figure (selection, flap settings); may be null.
    PMdoc* owner = nullptr;

    explicit DevFigure(PMdoc* doc = nullptr);
    DevFigure(const DevFigure&) = delete;
    DevFigure& operator=(const DevFigure&) = delete;
    ~DevFigure();

    // Deletes every element and image material; scale, extent and mirrored stay.
    // Touches neither the model nor the document.
    void Reset();
    // Fills this (empty) figure with a copy of `src` (see TKpart's copy for
    // relink). Image materials are not copied: images keep pointing at the
    // source's. Sets the source links of both figures' elements.
    void CloneTree(DevFigure& src, bool relink);
    void UpdateExtent(bool recalc);
    void SetScale(double newScale, bool scaleTexts);
    bool IsImageAbove(const TKelement* el) const;
    // Removes every group with exactly one child, handing the child to the
    // group's parent; then the extent is recomputed.
    void CollapseSingleChildGroups();
    // After elements left their groups: groups left empty go, then groups
    // left with one child hand it on (CollapseSingleChildGroups).
    void TidyGroups();
    // Gives every corner of every part that has none its outline record.
    // `perFace`, when set, runs before each face (a part of a hundred
    // thousand faces takes its time, and a progress window is pumped there).
    void CreateOutlineRecords(const std::function<void()>& perFace = {});
    // Takes `g` out of its parent's children, sets its children's parent to
    // null, drops it from the document's selection and deletes it.
    void DeleteGroup(TKgroup* g);

    // Whether flaps are drawn (the owning document's setting; on without one).
    bool DrawFlap() const;
    // Sets the overlap flag of exactly the parts that overlap another part
    // (defined with the part hit tests).
    void CheckInterference();
};

// The owner document's selection, model (null for none) and development (null
// for none), defined with the document: figure code reaches them through
// these, not through the document itself.
SelectionList& SelectionOf(PMdoc& doc);
Model3D* ModelOf(const PMdoc& doc);
DevFigure* DevelopmentOf(const PMdoc& doc);

// Texture coordinates of the model's corners from their places in the
// development (its extent maps to the unit square, or to a square of its
// longer side with keepAspect); every face's material becomes 0. Nothing
// without a development.
void SetTextureCoordsFromDevelopment(Model3D& model, const DevFigure* fig, bool keepAspect);
