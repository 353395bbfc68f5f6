#pragma once
// What the development view's editing tools share: the gesture from press
// to release (the down and last points, the guide drag), the drag of the
// selection (move with the X/Y locks, a turn by the rotate handle, an image
// resize), its finish at release (snapping, interference check, one undo
// entry), link texts on a click, the arrow nudges and the Delete key. Each
// tool adds its own press, hover, click and drag end.
#include <vector>

#include "core/figure/DevFigure.h"
#include "views/development/tools/DevViewTool.h"

class EditTool : public DevViewTool {
  public:
    // States shared by the tools.
    enum State : int {
        kIdle = 0,
        kPressed = 1,   // left button down, nothing moved yet
        kMoving = 2,    // the selection follows the pointer
        kRotating = 3,  // the rotate handle is held
        kBanding = 4,   // a rubber band is open
        kResizing = 5,  // an image handle is held
        kGuide = 6,     // a guide line follows the pointer
    };
    // A press and release this close (squared window pixels) are a click.
    static constexpr int kClickDistance2 = 9;
    // One arrow-key press moves the selection this far (millimetres).
    static constexpr double kNudgeMM = 2.0;

    void OnPress(const ViewInput& in, ToolContext& ctx) final;
    void OnMove(const ViewInput& in, ToolContext& ctx) final;
    void OnRelease(const ViewInput& in, ToolContext& ctx) final;
    bool OnKey(const ViewInput& in, ToolContext& ctx) override;
    void Cancel(ToolContext& ctx) override;
    // Forgets every pick, highlight and gesture: also the element being
    // turned and the one added on this press, which an undo or a tool switch
    // would leave dangling.
    void Reset() override;
    int State() const override;
    bool Busy() const override { return leftDown_; }
    ToolCursor Cursor() const override { return cursor_; }

    // The selection cleared (the parts list told), then Reset.
    void ResetPickState(ToolContext& ctx, bool clearSelection);

  protected:
    // The tool's own press after the common steps.
    virtual void ToolPress(const ViewInput&, ToolContext&) {}
    // Pointer moves with no button held.
    virtual void Hover(const ViewInput&, ToolContext&) {}
    // Moves with the left button held (default: the drag of the selection).
    virtual void Drag(const ViewInput& in, ToolContext& ctx) { DragSelection(in, ctx); }
    // A release within the click distance, after the link texts.
    virtual void Click(const ViewInput&, ToolContext&) {}
    // A release that ends a drag, after its finish.
    virtual void DragEnd(const ViewInput&, ToolContext&) {}
    // The tool's cursor at a pointer position with no button held.
    virtual ToolCursor CursorAt(const ViewInput& in, ToolContext& ctx);
    // Whether a click opens link texts (the text tool's clicks are its own).
    virtual bool OpensLinks() const { return true; }

    void DragSelection(const ViewInput& in, ToolContext& ctx);
    void StartBand(ScreenPoint at, ToolContext& ctx);
    // The elements the band now touches (the select tool's band).
    void CollectBand(ToolContext& ctx);
    // Selects only the element (all views told).
    static void SelectOnlyElement(TKelement* el, ToolContext& ctx);
    static void ClearAndTell(ToolContext& ctx);

    ScreenPoint down_;
    ScreenPoint last_;
    bool leftDown_ = false;
    bool editDrag_ = false;
    bool moved_ = false;  // the pointer left the click distance during this gesture
    TKelement* addedOnPress_ = nullptr;
    double totalAngle_ = 0;
    int handle_ = 0;  // the image handle held, 0 none
    DevRect imageBoxAtPress_;
    std::vector<TKelement*> bandElements_;
    ToolCursor cursor_ = ToolCursor::Default;

  private:
    void FinishEditDrag(const ViewInput& in, ToolContext& ctx);
    bool OpenLink(const ViewInput& in, ToolContext& ctx);
    void DeleteTextsAndImages(ToolContext& ctx);
};

// An arrow key moves the selection by 2 mm: page grid, one undo entry,
// interference check, modified flag. False for any other key.
bool NudgeSelection(ViewKey key, ToolContext& ctx);
// The first line of a link text: an http or https address; empty otherwise.
std::string LinkOf(const TKelement& el);
// Makes the element under the pointer the only selection (with the lists'
// sync) and updates every view; nothing on empty paper.
void SelectUnder(const ViewInput& in, ToolContext& ctx);
// Clears a non-empty selection and updates every view.
void ClearIfAny(ToolContext& ctx);
