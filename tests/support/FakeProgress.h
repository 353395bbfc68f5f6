#pragma once
// A progress factory for tests: its windows record what they were asked to
// show and serve scripted input, so a test can press Cancel or Esc at the
// N-th pump. ProgressGuard installs it (with a fresh in-memory profile) for
// one test.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProfileStore.h"
#include "platform/Progress.h"

namespace fakes {

// Everything one window saw; outlives the window so tests can read it after
// the owner destroyed its progress object.
struct ProgressRecord {
    std::string title;  // as created
    bool smooth = false;
    bool cancelDisabled = false;
    std::vector<std::string> captions;  // every caption set, in order
    std::vector<std::string> messages;  // every message line set
    std::vector<int> positions;         // every bar position set
    int lower = 0, upper = 100, step = 1;
    bool visible = false;
    int x = 0, y = 0;
    bool centred = false;
    bool moved = false;  // moved to a remembered position
    int focusCalls = 0;
    int peeks = 0;       // PeekInput calls; a pump with nothing pending peeks once
    int dispatched = 0;  // inputs dispatched (a close not counted)
    int quitsReposted = 0;
    bool closed = false;     // a posted close was handled
    bool destroyed = false;  // the window object was deleted
    std::deque<platform::PendingInput> pending;
    std::map<int, platform::PendingInput> script;  // peek number (1-based) -> input
    // Runs at every peek, after it is counted and before the script is read:
    // a test looks at the work in progress there, or queues input.
    std::function<void(ProgressRecord&)> onPeek;
};

class FakeProgressWindow final : public platform::ProgressWindow {
  public:
    FakeProgressWindow(std::shared_ptr<ProgressRecord> record, int screenWidth, int screenHeight);
    ~FakeProgressWindow() override;

    void SetCaption(const std::string& caption) override;
    void SetMessage(const std::string& text) override;
    void SetBarRange(int lower, int upper, int step) override;
    int SetBarPos(int pos) override;
    bool IsVisible() const override;
    void Show() override;
    void Hide() override;
    bool ScreenContains(int x, int y) const override;
    void MoveTo(int x, int y) override;
    void Center() override;
    void Position(int& x, int& y) const override;
    void FocusIfElsewhere() override;
    platform::PendingInput PeekInput() override;
    void DispatchOne() override;
    void RepostQuit() override;
    void PostClose() override;
    bool IsClosed() const override;
    void SetCancelHandler(std::function<void()> handler) override;

  private:
    std::shared_ptr<ProgressRecord> rec_;
    int screenWidth_, screenHeight_;
    int barPos_ = 0;
    bool closePending_ = false;
    std::function<void()> onCancel_;
};

class FakeProgressFactory final : public platform::ProgressFactory {
  public:
    static constexpr int kWidth = 390, kHeight = 130;  // the window's size
    int screenWidth = 1920, screenHeight = 1080;
    bool failCreate = false;
    bool mainWindowEnabled = true;
    std::vector<bool> enableCalls;                         // every EnableMainWindow argument
    std::vector<std::shared_ptr<ProgressRecord>> windows;  // one per Create

    // Input that the next windows made will find pending at their N-th peek
    // (1-based), i.e. at the N-th pump when nothing else is pending.
    std::map<int, platform::PendingInput> script;
    std::function<void(ProgressRecord&)> onPeek;  // given to the next windows made
    void CancelAtPump(int n) { script[n] = platform::PendingInput::CancelButtonRelease; }
    void EscAtPump(int n) { script[n] = platform::PendingInput::EscapeChar; }

    std::unique_ptr<platform::ProgressWindow> Create(const std::string& title, bool smooth,
                                                     bool cancelDisabled) override;
    void EnableMainWindow(bool enable) override;

    ProgressRecord& last() { return *windows.back(); }
};

// The profile in memory, for tests that must not touch the user's settings.
class MemoryProfile final : public platform::ProfileStore {
  public:
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    std::map<std::string, double> doubles;

    int GetInt(const std::string& s, const std::string& k, int def) override;
    void SetInt(const std::string& s, const std::string& k, int v) override;
    std::string GetString(const std::string& s, const std::string& k,
                          const std::string& def) override;
    void SetString(const std::string& s, const std::string& k, const std::string& v) override;
    double GetDouble(const std::string& s, const std::string& k, double def) override;
    void SetDouble(const std::string& s, const std::string& k, double v) override;
    // Counts the saves; each returns saveResult.
    bool Save() override {
        ++saves;
        return saveResult;
    }
    int saves = 0;
    bool saveResult = true;
};

// Installs a FakeProgressFactory and a fresh MemoryProfile; puts back what
// was installed before when it ends.
class ProgressGuard {
  public:
    FakeProgressFactory factory;
    MemoryProfile profile;

    ProgressGuard();
    ~ProgressGuard();
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

  private:
    platform::ProgressFactory* oldFactory_;
    platform::ProfileStore* oldProfile_;
};

}  // namespace fakes
