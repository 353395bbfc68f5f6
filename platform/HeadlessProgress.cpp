// The progress window used while no display is installed: it keeps its state
// so the core's bookkeeping stays right, shows nothing and never has input.
#include "platform/Progress.h"

namespace platform {
namespace {

class HeadlessProgressWindow final : public ProgressWindow {
  public:
    void SetCaption(const std::string&) override {}
    void SetMessage(const std::string&) override {}
    void SetBarRange(int, int, int) override {}
    int SetBarPos(int pos) override {
        int old = pos_;
        pos_ = pos;
        return old;
    }
    bool IsVisible() const override { return visible_; }
    void Show() override { visible_ = true; }
    void Hide() override { visible_ = false; }
    // There is no screen: a remembered position never applies.
    bool ScreenContains(int, int) const override { return false; }
    void MoveTo(int x, int y) override {
        x_ = x;
        y_ = y;
    }
    void Center() override { x_ = y_ = 0; }
    void Position(int& x, int& y) const override {
        x = x_;
        y = y_;
    }
    void FocusIfElsewhere() override {}
    PendingInput PeekInput() override { return PendingInput::None; }
    void DispatchOne() override {}
    void RepostQuit() override {}
    // Nothing is pending, so the close is handled at once.
    void PostClose() override { closed_ = true; }
    bool IsClosed() const override { return closed_; }
    void SetCancelHandler(std::function<void()>) override {}

  private:
    int pos_ = 0;
    int x_ = 0, y_ = 0;
    bool visible_ = false;
    bool closed_ = false;
};

class HeadlessProgressFactory final : public ProgressFactory {
  public:
    std::unique_ptr<ProgressWindow> Create(const std::string&, bool, bool) override {
        return std::make_unique<HeadlessProgressWindow>();
    }
    void EnableMainWindow(bool) override {}
};

}  // namespace

ProgressFactory& DefaultProgressFactory() {
    static HeadlessProgressFactory factory;
    return factory;
}

}  // namespace platform
