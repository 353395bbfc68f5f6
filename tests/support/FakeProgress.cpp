/*
 * Stands in for the progress window and the settings store without touching a screen or a disk.
 * Create makes one record and shares it between the new window and the factory's list, so the
 * window writes what happens and a test reads it from the list. Input flows through that record as
 * well: PeekInput queues and shows it, and DispatchOne takes it off and may call the cancel
 * handler. ProgressGuard swaps the fake factory and profile in for its own lifetime.
 */
#include "support/FakeProgress.h"

#include "platform/Services.h"

namespace fakes {

using platform::PendingInput;

FakeProgressWindow::FakeProgressWindow(std::shared_ptr<ProgressRecord> record, int screenWidth,
                                       int screenHeight)
    : rec_(std::move(record)), screenWidth_(screenWidth), screenHeight_(screenHeight) {}

// The record is shared, so these last marks can still be read once the window is gone.
FakeProgressWindow::~FakeProgressWindow() {
    rec_->destroyed = true;
    rec_->visible = false;
}

void FakeProgressWindow::SetCaption(const std::string& caption) {
    rec_->captions.push_back(caption);
}
void FakeProgressWindow::SetMessage(const std::string& text) {
    rec_->messages.push_back(text);
}

void FakeProgressWindow::SetBarRange(int lower, int upper, int step) {
    rec_->lower = lower;
    rec_->upper = upper;
    rec_->step = step;
}

// Returns the position before this one, 0 at first, and keeps every position in the record.
int FakeProgressWindow::SetBarPos(int pos) {
    rec_->positions.push_back(pos);
    int old = barPos_;
    barPos_ = pos;
    return old;
}

bool FakeProgressWindow::IsVisible() const {
    return rec_->visible;
}
void FakeProgressWindow::Show() {
    rec_->visible = true;
}
void FakeProgressWindow::Hide() {
    rec_->visible = false;
}

bool FakeProgressWindow::ScreenContains(int x, int y) const {
    // The right and lower limits are outside: on a screen 1920 wide, x = 1919 is inside and 1920
    // is not.
    return x >= 0 && y >= 0 && x < screenWidth_ && y < screenHeight_;
}

void FakeProgressWindow::MoveTo(int x, int y) {
    rec_->x = x;
    rec_->y = y;
    rec_->moved = true;
}

void FakeProgressWindow::Center() {
    // On the default 1920 x 1080 screen this gives (765, 475).
    rec_->x = (screenWidth_ - FakeProgressFactory::kWidth) / 2;
    rec_->y = (screenHeight_ - FakeProgressFactory::kHeight) / 2;
    rec_->centred = true;
}

void FakeProgressWindow::Position(int& x, int& y) const {
    x = rec_->x;
    y = rec_->y;
}

void FakeProgressWindow::FocusIfElsewhere() {
    ++rec_->focusCalls;
}

// Shows the oldest pending input without taking it off, so repeated peeks give the same one until
// DispatchOne runs. After CancelAtPump(3), with nothing else pending, two peeks give None and the
// third gives the button release.
PendingInput FakeProgressWindow::PeekInput() {
    ++rec_->peeks;
    if (rec_->onPeek) rec_->onPeek(*rec_);
    auto it = rec_->script.find(rec_->peeks);
    // Scripted input joins the back of the queue, so whatever is already waiting is served before
    // it.
    if (it != rec_->script.end()) rec_->pending.push_back(it->second);
    return rec_->pending.empty() ? PendingInput::None : rec_->pending.front();
}

void FakeProgressWindow::DispatchOne() {
    if (closePending_) {
        // A posted message goes before input: the window is destroyed, and
        // input still queued for it is dropped with it.
        closePending_ = false;
        rec_->closed = true;
        rec_->visible = false;
        rec_->pending.clear();
        return;
    }
    if (rec_->pending.empty()) return;
    // Taken off and counted before the handler runs, so a handler that pumps again does not meet
    // the same input.
    PendingInput input = rec_->pending.front();
    rec_->pending.pop_front();
    ++rec_->dispatched;
    // A release over the visible button is a click.
    if (input == PendingInput::CancelButtonRelease && rec_->visible && !rec_->cancelDisabled &&
        onCancel_)
        onCancel_();
}

void FakeProgressWindow::RepostQuit() {
    ++rec_->quitsReposted;
}
void FakeProgressWindow::PostClose() {
    // Only marks the request: the window stays open until the next DispatchOne, and several posts
    // before that make one close. After the close, further posts do nothing.
    if (!rec_->closed) closePending_ = true;
}
bool FakeProgressWindow::IsClosed() const {
    return rec_->closed;
}
void FakeProgressWindow::SetCancelHandler(std::function<void()> handler) {
    onCancel_ = std::move(handler);
}

std::unique_ptr<platform::ProgressWindow> FakeProgressFactory::Create(const std::string& title,
                                                                      bool smooth,
                                                                      bool cancelDisabled) {
    // A refused window leaves no record, so last() still means the one before it.
    if (failCreate) return nullptr;
    auto rec = std::make_shared<ProgressRecord>();
    rec->title = title;
    rec->smooth = smooth;
    rec->cancelDisabled = cancelDisabled;
    // The script and the hook are copied, so later changes to the factory's own reach only windows
    // made afterwards.
    rec->script = script;
    rec->onPeek = onPeek;
    windows.push_back(rec);
    return std::make_unique<FakeProgressWindow>(rec, screenWidth, screenHeight);
}

void FakeProgressFactory::EnableMainWindow(bool enable) {
    enableCalls.push_back(enable);
    mainWindowEnabled = enable;
}

// Joins section and key into one map key: "View" and "Zoom" give "View/Zoom".
static std::string Key(const std::string& s, const std::string& k) {
    return s + "/" + k;
}

int MemoryProfile::GetInt(const std::string& s, const std::string& k, int def) {
    auto it = ints.find(Key(s, k));
    // A missing key gives the default without storing it, so the map holds only what was set.
    // Ints, strings and doubles have separate maps, and one key can have a value in each.
    return it == ints.end() ? def : it->second;
}
void MemoryProfile::SetInt(const std::string& s, const std::string& k, int v) {
    ints[Key(s, k)] = v;
}
std::string MemoryProfile::GetString(const std::string& s, const std::string& k,
                                     const std::string& def) {
    auto it = strings.find(Key(s, k));
    return it == strings.end() ? def : it->second;
}
void MemoryProfile::SetString(const std::string& s, const std::string& k, const std::string& v) {
    strings[Key(s, k)] = v;
}
double MemoryProfile::GetDouble(const std::string& s, const std::string& k, double def) {
    auto it = doubles.find(Key(s, k));
    return it == doubles.end() ? def : it->second;
}
void MemoryProfile::SetDouble(const std::string& s, const std::string& k, double v) {
    doubles[Key(s, k)] = v;
}

// The old pointers are read before the body replaces them. The objects they point to must outlive
// the guard.
ProgressGuard::ProgressGuard()
    : oldFactory_(&platform::progressFactory()), oldProfile_(&platform::profile()) {
    platform::SetProgressFactory(&factory);
    platform::SetProfile(&profile);
}

// This body runs before the members factory and profile are destroyed, so the platform does not
// keep pointers to dead objects. Nested guards must end in reverse order, or an inner one would
// put back a factory that is already gone.
ProgressGuard::~ProgressGuard() {
    platform::SetProgressFactory(oldFactory_);
    platform::SetProfile(oldProfile_);
}

}  // namespace fakes
