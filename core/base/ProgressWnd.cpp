/*
 * Drives one platform window through window_, which each public action tests with Exists() first,
 * so calls do nothing to a window that failed to open or has closed. Range, title and message are
 * kept here as well, and Create applies the stored range to a new window. Cancelling only sets a
 * flag and hides or closes the window; the owner learns of it by polling between calls to
 * PeekAndPump. DestroyWindow undoes the modal state even when the window has already gone.
 */
#include "core/base/ProgressWnd.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/ProfileStore.h"
#include "platform/Progress.h"
#include "platform/Services.h"

namespace {

constexpr const char* kSection = "Settings";

}  // namespace

CProgressWnd::CProgressWnd(const std::string& title, bool smooth, bool cancelDisabled)
    : cancelDisabled_(cancelDisabled) {
    Create(title, smooth);
}

CProgressWnd::~CProgressWnd() {
    DestroyWindow();
}

// A window closed by the platform leaves window_ non-null, so both conditions are needed.
bool CProgressWnd::Exists() const {
    return window_ && !window_->IsClosed();
}

bool CProgressWnd::Create(const std::string& title, bool smooth) {
    window_ = platform::progressFactory().Create(title, smooth, cancelDisabled_);
    if (!window_) return false;
    title_ = title;
    message_.clear();
    window_->SetCaption(title_);
    window_->SetBarRange(lower_, upper_, step_);
    // The handler holds this; the class cannot be copied, and window_ belongs to this object.
    window_->SetCancelHandler([this] { OnCancel(); });
    bool placed = false;
    if (rememberPosition_) {
        // The fallback -1 fails the test below, so a missing entry leads to a centred window.
        int x = platform::profile().GetInt(kSection, "X", -1);
        int y = platform::profile().GetInt(kSection, "Y", -1);
        // A position from another monitor setup would put the window out of reach.
        if (x >= 0 && y >= 0 && window_->ScreenContains(x, y)) {
            window_->MoveTo(x, y);
            placed = true;
        }
    }
    if (!placed) window_->Center();
    window_->Show();
    return true;
}

bool CProgressWnd::GoModal(const std::string& title, bool smooth) {
    // An existing window keeps its title and style; both arguments then go unused.
    if (!Exists() && !Create(title, smooth)) return false;
    platform::progressFactory().EnableMainWindow(false);
    modal_ = true;
    return true;
}

void CProgressWnd::SetRange(int lower, int upper, int step) {
    if (!Exists()) return;
    window_->SetBarRange(lower, upper, step);
    lower_ = lower;
    upper_ = upper;
    step_ = step;
}

void CProgressWnd::SetText(const char* format, ...) {
    if (!Exists()) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring consumes a va_list, so it runs on a copy and args stays fresh for the second pass.
    // The length excludes the terminator, hence the extra byte below. An empty or failed format
    // clears the message.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        text.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    // Owners may set the line at every unit of work; a line that stays is
    // not drawn again.
    if (text == message_) return;
    message_ = text;
    window_->SetMessage(text);
}

int CProgressWnd::SetPos(int pos) {
    if (!Exists()) return pos_;
    if (!window_->IsVisible()) window_->Show();
    pos_ = pos;
    int percent = 0;
    // An empty range stays at 0 percent and avoids dividing by zero. With range 0 to 200, position
    // 50 gives 5000 / 200 = 25, so the caption ends in " [25%]".
    if (upper_ > lower_) {
        // 64-bit: a byte count as position must not overflow the product.
        int64_t p = static_cast<int64_t>(pos) * 100 / (static_cast<int64_t>(upper_) - lower_);
        percent = static_cast<int>(p > 100 ? 100 : p);
    }
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        char buf[32];
        std::snprintf(buf, sizeof buf, " [%d%%]", percent);
        window_->SetCaption(title_ + buf);
    }
    return window_->SetBarPos(pos);
}

void CProgressWnd::PeekAndPump(bool escAllowed) {
    if (!Exists()) return;
    if (modal_) window_->FocusIfElsewhere();
    while (!cancelled_) {
        platform::PendingInput input = window_->PeekInput();
        if (input == platform::PendingInput::None) return;
        // OnCancel runs before the dispatch, yet the message is still dispatched; the loop then
        // ends on cancelled_.
        if (escAllowed && input == platform::PendingInput::EscapeChar) OnCancel();
        if (modal_ && input == platform::PendingInput::CancelButtonRelease) OnCancel();
        window_->DispatchOne();
        if (input == platform::PendingInput::Quit) {
            // The long operation swallowed the quit: hand it on so the main
            // loop still ends once the operation returns.
            window_->RepostQuit();
            return;
        }
        // A Cancel while modal closes the window in that dispatch.
        if (!Exists()) return;
    }
}

void CProgressWnd::OnCancel() {
    if (cancelDisabled_ || !Exists()) return;
    cancelled_ = true;
    window_->Hide();
    // The close is posted rather than done here because PeekAndPump still uses window_ after this
    // returns.
    if (modal_) window_->PostClose();
}

void CProgressWnd::Show() {
    if (Exists() && !window_->IsVisible()) window_->Show();
}

void CProgressWnd::Hide() {
    if (Exists() && window_->IsVisible()) window_->Hide();
}

void CProgressWnd::DestroyWindow() {
    if (Exists() && rememberPosition_) {
        int x = 0, y = 0;
        window_->Position(x, y);
        platform::profile().SetInt(kSection, "X", x);
        platform::profile().SetInt(kSection, "Y", y);
        // As with the registry, a failed write is not reported here.
        platform::profile().Save();
    }
    // Clearing modal_ makes a second call, such as the destructor's after an explicit one, do
    // nothing.
    if (modal_) {
        modal_ = false;
        platform::progressFactory().EnableMainWindow(true);
    }
    window_.reset();
}
