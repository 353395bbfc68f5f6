#pragma once
// The progress window as the platform provides it: a small window with a
// message line, a bar and a Cancel button, plus the message pump. The
// behaviour (percent caption, Cancel and Esc rules, position memory) lives in
// the GUI-free CProgressWnd of the core, which drives one of these.
#include <functional>
#include <memory>
#include <string>

namespace platform {

// What the pump finds waiting, peeked without removing it.
enum class PendingInput {
    None,                 // nothing pending: the pump returns
    EscapeChar,           // a character message for the Escape key
    CancelButtonRelease,  // a left-button release over the Cancel button
    Quit,                 // the application's quit message
    Other,                // anything else, dispatched as it is
};

class ProgressWindow {
  public:
    virtual ~ProgressWindow() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetBarRange(int lower, int upper, int step) = 0;
    // Sets the bar; returns its previous position.
    virtual int SetBarPos(int pos) = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;  // without activating
    virtual void Hide() = 0;
    // True when (x, y) lies on the screen; the caller then moves there.
    virtual bool ScreenContains(int x, int y) const = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void Center() = 0;
    virtual void Position(int& x, int& y) const = 0;
    virtual void FocusIfElsewhere() = 0;
    virtual PendingInput PeekInput() = 0;
    // Removes and dispatches the first pending message; a posted close goes
    // before any input.
    virtual void DispatchOne() = 0;
    // Passes a quit on to the application's main loop again.
    virtual void RepostQuit() = 0;
    // Posts a close to this window (used after Cancel while modal). Posted
    // messages go before input, so the next DispatchOne handles the close and
    // the window is gone afterwards.
    virtual void PostClose() = 0;
    // True once a posted close has been handled: the window no longer exists.
    virtual bool IsClosed() const = 0;
    // Called when the Cancel button is clicked through ordinary dispatch.
    virtual void SetCancelHandler(std::function<void()> handler) = 0;
};

class ProgressFactory {
  public:
    virtual ~ProgressFactory() = default;
    // Makes and lays out the window (message line, bar, Cancel button; no
    // button when Cancel is disabled) with `title` as its caption, hidden.
    // Null when the window cannot be made.
    virtual std::unique_ptr<ProgressWindow> Create(const std::string& title, bool smooth,
                                                   bool cancelDisabled) = 0;
    // Enables or disables input to the application's main window.
    virtual void EnableMainWindow(bool enable) = 0;
};

}  // namespace platform
