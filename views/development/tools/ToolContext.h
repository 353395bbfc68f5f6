#pragma once
// The ports through which a development tool reaches out: the document and
// its selection, the view's transforms, finishing an edit, messages, modal
// dialogs, the cursor and the context menu. A tool never reads the shell or a
// widget; tests hand it fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "views/development/DevViewCore.h"

class PMdoc;
class SelectionList;
struct TextDialogValues;
namespace platform {
class Messages;
}

// How much of the view an event changed, least first: nothing, the overlay
// only (hover, band, picks), the place or turn of some elements (the
// compiled figure stays, the moved parts follow their transform), or the
// figure itself.
enum class ViewRedraw : int { None = 0, Overlay = 1, Transform = 2, Figure = 3 };

inline ViewRedraw MaxRedraw(ViewRedraw a, ViewRedraw b) {
    return static_cast<int>(a) < static_cast<int>(b) ? b : a;
}

// The cursors a tool may ask for.
enum class ToolCursor {
    Default,
    Cross,
    Rotate,
    SizeNESW,
    SizeWE,
    SizeNWSE,
    SizeNS,
    SizeAll,
    Hand,
    Text,
    // The edge-colour tool, by its click action.
    EdgePaint,
    EdgePickUp,
    EdgeHide
};

struct ToolContext {
    PMdoc* doc = nullptr;
    DevViewCore* view = nullptr;  // zoom, pan, the window transforms and the page grid

    // Tells every view to update with the hint (core/base/Globals.h).
    std::function<void(int hint)> updateAllViews;
    // Sets the document's modified flag.
    std::function<void()> setModified;
    // Message boxes; null: the platform's.
    platform::Messages* messages = nullptr;
    // Runs the modal dialog of the resource id and returns its result code.
    std::function<int(int dialogId)> runDialog;
    // Runs the text input dialog on the values; true on OK (values updated).
    std::function<bool(TextDialogValues&)> editTextDialog;
    std::function<void(ToolCursor)> setCursor;
    // Opens the context menu of the resource id at a window point.
    std::function<void(int menuId, ScreenPoint at)> requestMenu;

    // Opens a link (an http or https address) in the user's browser.
    std::function<void(const std::string& url)> openUrl;
    // Shows a short note in the status bar.
    std::function<void(const std::string& text)> showStatus;
    // The colour (0xRRGGBB) of the window pixel at a point in the last frame
    // the view composed; none without a frame.
    std::function<std::optional<std::uint32_t>(ScreenPoint)> pixelAt;
    // Writes the status bar's idle text again (after a cut or join).
    std::function<void()> refreshIdleText;
    // The shell's bKeepCenterAfterRotate and bUseAnimationForFaceCheck, read
    // at each event; empty: on, their defaults.
    std::function<bool()> keepCenterAfterRotate;
    std::function<bool()> animateFaceCheck;
    // The shell's snapping switch and grid step, read at each event.
    bool snapToGrid = false;
    int gridMM = 5;

    // What the view must redraw after the event; tools raise it, the host
    // reads and clears it.
    ViewRedraw redraw = ViewRedraw::None;

    SelectionList& selection() const;
    platform::Messages& Messages() const;
    void Redraw(ViewRedraw level) { redraw = MaxRedraw(redraw, level); }
    // Finishes an edit of the development: an undo entry, the modified flag,
    // then the hint to every view.
    void Commit(int hint);
    // Tells every view to update with the hint (the shell's, else the
    // platform hooks').
    void UpdateAll(int hint);
    bool KeepCenterAfterRotate() const { return !keepCenterAfterRotate || keepCenterAfterRotate(); }
    bool AnimateFaceCheck() const { return !animateFaceCheck || animateFaceCheck(); }
    void Modified() {
        if (setModified) setModified();
    }
};
