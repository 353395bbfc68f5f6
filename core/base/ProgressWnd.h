#pragma once
// The progress window that long operations (the unfolder, the importers) show
// while they run on the user-interface thread. The owner sets the bar, pumps
// pending input and reads the cancelled flag between units of work; the
// window never stops the operation itself. The platform window comes from
// platform::progressFactory(); this class holds the behaviour: the percent
// caption, the Cancel and Esc rules, modality and the remembered position.
//
// Calling order: construct, GoModal, SetRange, SetText; per unit of work
// SetPos, PeekAndPump(true) and a test of Cancelled(); then destruction.
#include <memory>
#include <string>

namespace platform {
class ProgressWindow;
}

class CProgressWnd {
  public:
    // Creates the window at once (at its remembered position, shown). With
    // cancelDisabled the Cancel button is hidden and Cancel and Esc are ignored.
    explicit CProgressWnd(const std::string& title, bool smooth = false,
                          bool cancelDisabled = false);
    ~CProgressWnd();
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    // Creates the window if it does not exist yet (with these arguments; false
    // when that fails), disables the application's main window and becomes
    // modal.
    bool GoModal(const std::string& title = "Progress", bool smooth = false);
    void SetRange(int lower, int upper, int step = 1);
    // printf-style; the result (UTF-8) becomes the message line.
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Moves the bar (showing the window if hidden) and, when the percentage
    // changes, puts it into the caption as "title [n%]". Returns the bar's
    // previous position.
    int SetPos(int pos);
    // Dispatches pending input until none is left or Cancel is pressed; with
    // escAllowed the Escape key counts as Cancel.
    void PeekAndPump(bool escAllowed = true);
    void OnCancel();
    void Show();
    void Hide();
    // Saves the position (when remembered), ends modality (enabling the main
    // window) and destroys the window.
    void DestroyWindow();

    bool Cancelled() const { return cancelled_; }
    bool IsModal() const { return modal_; }
    // Whether the window exists (it is gone after a Cancel while modal).
    bool Exists() const;

  private:
    bool Create(const std::string& title, bool smooth);

    bool cancelDisabled_;
    bool cancelled_ = false;
    bool modal_ = false;
    bool rememberPosition_ = true;
    int pos_ = 0;
    int lastPercent_ = 0;
    int step_ = 1;
    int upper_ = 100;
    int lower_ = 0;
    std::string title_ = "Progress";
    std::string message_;  // the message line as last set
    std::unique_ptr<platform::ProgressWindow> window_;
};
