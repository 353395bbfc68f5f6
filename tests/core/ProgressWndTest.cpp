/*
 * Drives CProgressWnd against a fake window factory and profile, and reads the outcome from the
 * record the factory keeps of each window. Inputs are scripted by pump number or queued on the
 * record, and PeekAndPump then consumes them. A record can still be read after its window is
 * destroyed, which the closing and cancelling tests rely on. Where a guard is used, it is declared
 * before the window, so the window's destructor runs while the guard still lives. The last test
 * installs no factory and uses the platform's headless window instead.
 */
#include <gtest/gtest.h>

#include "core/base/ProgressWnd.h"
#include "platform/Progress.h"
#include "platform/Services.h"
#include "support/FakeProgress.h"

namespace {

using platform::PendingInput;

TEST(ProgressWnd, CaptionShowsThePercentOnceItChanges) {
    fakes::ProgressGuard guard;
    CProgressWnd progress("title");
    progress.SetRange(0, 100);
    struct Step {
        int pos;
        const char* caption;
    };
    // Position 0 is still 0 percent, so the plain title stays. At 150 the percentage is capped at
    // 100, but the raw position still reaches the window.
    const Step steps[] = {
        {0, "title"}, {50, "title [50%]"}, {100, "title [100%]"}, {150, "title [100%]"}};
    int previous = 0;
    for (const Step& s : steps) {
        // SetPos returns the position set before this call, 0 at the start.
        EXPECT_EQ(progress.SetPos(s.pos), previous);
        previous = s.pos;
        EXPECT_EQ(guard.factory.last().captions.back(), s.caption) << s.pos;
    }
    // An unchanged percentage does not set the caption again.
    EXPECT_EQ(guard.factory.last().captions,
              (std::vector<std::string>{"title", "title [50%]", "title [100%]"}));
    EXPECT_EQ(guard.factory.last().positions, (std::vector<int>{0, 50, 100, 150}));
}

TEST(ProgressWnd, PercentOfOtherRanges) {
    struct Case {
        int lower, upper, pos;
        const char* caption;
    };
    // The percentage is cut, not rounded: 3 of 8 is 37.5 and shows 37. A range whose upper end
    // lies below its lower one counts as empty, like 0 to 0. There is no lower cap, so -20 of 200
    // shows -10. For the large range, position times 100 is 150000000000, too much for 32 bits.
    const Case cases[] = {
        {0, 8, 3, "t [37%]"},
        {0, 0, 5, "t"},  // empty range: always 0 percent
        {10, 5, 5, "t"},
        // A byte count as position must not overflow the percentage.
        {0, 2000000000, 1500000000, "t [75%]"},
        {0, 200, -20, "t [-10%]"},
    };
    for (const Case& c : cases) {
        fakes::ProgressGuard guard;
        CProgressWnd progress("t");
        progress.SetRange(c.lower, c.upper, 1);
        progress.SetPos(c.pos);
        EXPECT_EQ(guard.factory.last().captions.back(), c.caption) << c.upper << " " << c.pos;
        EXPECT_EQ(guard.factory.last().upper, c.upper);
    }
}

TEST(ProgressWnd, TextIsFormattedPrintfStyle) {
    fakes::ProgressGuard guard;
    CProgressWnd progress("展開図作成");
    progress.SetText("%s  %d/%d", "展開中...", 3, 12);
    // A long text must arrive whole, not cut to some buffer length.
    progress.SetText("%s", std::string(3000, 'x').c_str());
    ASSERT_EQ(guard.factory.last().messages.size(), 2u);
    EXPECT_EQ(guard.factory.last().messages[0], "展開中...  3/12");
    EXPECT_EQ(guard.factory.last().messages[1].size(), 3000u);
}

TEST(ProgressWnd, ConstructionShowsTheWindowAndGoModalDisablesTheMainWindow) {
    fakes::ProgressGuard guard;
    CProgressWnd progress("ファイルの読み込み", true);
    ASSERT_EQ(guard.factory.windows.size(), 1u);
    fakes::ProgressRecord& w = guard.factory.last();
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.smooth);
    EXPECT_FALSE(w.cancelDisabled);
    EXPECT_TRUE(progress.GoModal("Progress"));
    // The window existed: no second one, and the title stays.
    EXPECT_EQ(guard.factory.windows.size(), 1u);
    EXPECT_EQ(w.captions.back(), "ファイルの読み込み");
    EXPECT_FALSE(guard.factory.mainWindowEnabled);
    progress.PeekAndPump(true);
    EXPECT_EQ(w.focusCalls, 1);  // modal windows take the focus back
    progress.DestroyWindow();
    EXPECT_TRUE(guard.factory.mainWindowEnabled);
    EXPECT_TRUE(w.destroyed);
    // One disable from GoModal and one enable from DestroyWindow, with no repeats in between.
    EXPECT_EQ(guard.factory.enableCalls, (std::vector<bool>{false, true}));
}

// Cancel by button and by Esc while modal, at the third pump.
class ProgressCancel : public ::testing::TestWithParam<PendingInput> {};

TEST_P(ProgressCancel, ClosesAtOnceButKeepsTheMainWindowDisabledUntilDestruction) {
    fakes::ProgressGuard guard;
    // The saved position has to be in the profile before the window is constructed, since
    // construction reads it.
    guard.profile.SetInt("Settings", "X", 40);
    guard.profile.SetInt("Settings", "Y", 30);
    guard.factory.script[3] = GetParam();
    auto progress = std::make_unique<CProgressWnd>("t");
    fakes::ProgressRecord& w = guard.factory.last();
    EXPECT_TRUE(w.moved);
    progress->GoModal();
    int cancelledAt = 0;
    // Stops at the first pass that reports the cancel, so the last position set is 30.
    for (int i = 1; i <= 5 && !cancelledAt; ++i) {
        progress->SetPos(i * 10);
        progress->PeekAndPump(true);
        if (progress->Cancelled()) cancelledAt = i;
    }
    EXPECT_EQ(cancelledAt, 3);
    EXPECT_FALSE(w.visible);
    EXPECT_TRUE(w.closed);
    EXPECT_FALSE(progress->Exists());
    // Closing the window does not end the modal state; the main window is enabled again when the
    // object is destroyed.
    EXPECT_FALSE(guard.factory.mainWindowEnabled);
    // Further calls do nothing to the closed window.
    size_t captions = w.captions.size();
    // Returns 30 from the third pass of the loop, although the window is already closed.
    EXPECT_EQ(progress->SetPos(90), 30);
    progress->PeekAndPump(true);
    progress->Show();
    EXPECT_EQ(w.captions.size(), captions);
    EXPECT_FALSE(w.visible);

    progress.reset();
    EXPECT_TRUE(guard.factory.mainWindowEnabled);
    // The window was gone: the position of the earlier run stays.
    EXPECT_EQ(guard.profile.GetInt("Settings", "X", -1), 40);
    EXPECT_EQ(guard.profile.GetInt("Settings", "Y", -1), 30);
}

INSTANTIATE_TEST_SUITE_P(ButtonAndEsc, ProgressCancel,
                         ::testing::Values(PendingInput::CancelButtonRelease,
                                           PendingInput::EscapeChar),
                         [](const auto& info) {
                             // The generated suffix makes the two runs show up by name instead of
                             // by index.
                             return info.param == PendingInput::EscapeChar ? "Esc" : "Button";
                         });

TEST(ProgressWnd, EscIsIgnoredWhenTheOwnerDoesNotAllowIt) {
    fakes::ProgressGuard guard;
    guard.factory.EscAtPump(1);
    CProgressWnd progress("t");
    progress.GoModal();
    // With false, Esc does not cancel even though the window is modal and its cancel is enabled.
    progress.PeekAndPump(false);
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_EQ(guard.factory.last().dispatched, 1);  // dispatched as any other input
    EXPECT_TRUE(guard.factory.last().visible);
}

TEST(ProgressWnd, CancelDisabledIgnoresEscAndTheButton) {
    fakes::ProgressGuard guard;
    guard.factory.EscAtPump(1);
    guard.factory.CancelAtPump(2);
    CProgressWnd progress("t", false, true);
    EXPECT_TRUE(guard.factory.last().cancelDisabled);  // no button is shown
    progress.GoModal();
    // Four pumps go past both scripted inputs, Esc at the first and the button at the second.
    for (int i = 0; i < 4; ++i) progress.PeekAndPump(true);
    // A direct call must be refused too, so the block does not depend on the button being absent.
    progress.OnCancel();
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_TRUE(guard.factory.last().visible);
    EXPECT_FALSE(guard.factory.last().closed);
}

TEST(ProgressWnd, ClickingCancelWhileNotModalHidesTheWindow) {
    fakes::ProgressGuard guard;
    guard.factory.CancelAtPump(1);
    auto progress = std::make_unique<CProgressWnd>("t");
    progress->PeekAndPump(true);
    EXPECT_TRUE(progress->Cancelled());
    fakes::ProgressRecord& w = guard.factory.last();
    EXPECT_FALSE(w.visible);
    // Without GoModal a cancel just hides the window; it is closed at once only in the modal case.
    EXPECT_FALSE(w.closed);
    EXPECT_TRUE(guard.factory.enableCalls.empty());
    // Stands in for the user dragging the window; destruction must save these values, not the ones
    // it opened with.
    w.x = 77;
    w.y = 66;
    progress.reset();
    // The window still existed, so its position is remembered.
    EXPECT_EQ(guard.profile.GetInt("Settings", "X", -1), 77);
    EXPECT_EQ(guard.profile.GetInt("Settings", "Y", -1), 66);
    EXPECT_EQ(guard.profile.saves, 1);  // both values in one write
    EXPECT_TRUE(guard.factory.enableCalls.empty());
}

TEST(ProgressWnd, RememberedPositionIsUsedOnlyWhenOnScreen) {
    struct Case {
        int x, y;
        bool moved;
    };
    // The fake screen is 1920 by 1080 and its far edges are exclusive: 1919,1079 is accepted, 1920
    // or 1080 is not. The top left corner alone decides, so x = -40 is rejected even if part of
    // the window would show.
    const Case cases[] = {
        {100, 200, true},  {0, 0, true},      {1919, 1079, true}, {-1, -1, false},
        {1920, 10, false}, {10, 1080, false}, {5000, 300, false}, {-40, 300, false},
    };
    for (const Case& c : cases) {
        fakes::ProgressGuard guard;
        guard.profile.SetInt("Settings", "X", c.x);
        guard.profile.SetInt("Settings", "Y", c.y);
        CProgressWnd progress("t");
        fakes::ProgressRecord& w = guard.factory.last();
        EXPECT_EQ(w.moved, c.moved) << c.x << "," << c.y;
        // Exactly one of the two placements happens.
        EXPECT_EQ(w.centred, !c.moved) << c.x << "," << c.y;
        if (c.moved) {
            EXPECT_EQ(w.x, c.x);
            EXPECT_EQ(w.y, c.y);
        }
    }
}

TEST(ProgressWnd, DestructionSavesThePosition) {
    fakes::ProgressGuard guard;
    {
        CProgressWnd progress("t");
        EXPECT_TRUE(guard.factory.last().centred);  // nothing saved yet
        guard.factory.last().x = 300;
        guard.factory.last().y = 20;
    }
    EXPECT_EQ(guard.profile.GetInt("Settings", "X", -1), 300);
    EXPECT_EQ(guard.profile.GetInt("Settings", "Y", -1), 20);
    CProgressWnd again("t");
    // The factory's last window is now the second one, placed from the saved 300,20.
    EXPECT_TRUE(guard.factory.last().moved);
    EXPECT_EQ(guard.factory.last().x, 300);
}

TEST(ProgressWnd, PumpDispatchesEverythingPendingAndPassesQuitOn) {
    fakes::ProgressGuard guard;
    CProgressWnd progress("t");
    fakes::ProgressRecord& w = guard.factory.last();
    w.pending = {PendingInput::Other, PendingInput::Other};
    progress.PeekAndPump(true);
    EXPECT_EQ(w.dispatched, 2);
    // Two peeks find an input and the third finds the queue empty, which ends the pump.
    EXPECT_EQ(w.peeks, 3);
    w.pending = {PendingInput::Quit, PendingInput::Other};
    progress.PeekAndPump(true);
    EXPECT_EQ(w.quitsReposted, 1);
    // The count rises by one although two inputs were queued.
    EXPECT_EQ(w.dispatched, 3);  // the pump returned right after the quit
    EXPECT_FALSE(progress.Cancelled());
}

TEST(ProgressWnd, HiddenWindowReappearsWithTheNextPosition) {
    fakes::ProgressGuard guard;
    CProgressWnd progress("t");
    progress.Hide();
    EXPECT_FALSE(guard.factory.last().visible);
    progress.SetPos(5);
    // Hiding is reversible, unlike the close after a modal cancel, where even Show has no effect.
    EXPECT_TRUE(guard.factory.last().visible);
}

TEST(ProgressWnd, WithoutAWindowEveryCallIsHarmless) {
    fakes::ProgressGuard guard;
    guard.factory.failCreate = true;
    CProgressWnd progress("t");
    EXPECT_FALSE(progress.Exists());
    EXPECT_FALSE(progress.GoModal());
    // A GoModal that gets no window must leave the main window enabled, or nothing would be on
    // screen to work with.
    EXPECT_TRUE(guard.factory.mainWindowEnabled);
    progress.SetRange(0, 10);
    progress.SetText("x");
    // With no window the previous position reads as 0.
    EXPECT_EQ(progress.SetPos(4), 0);
    progress.PeekAndPump(true);
    progress.OnCancel();
    EXPECT_FALSE(progress.Cancelled());
    // A later GoModal makes the window when it can.
    guard.factory.failCreate = false;
    EXPECT_TRUE(progress.GoModal("Progress", true));
    // The title passed to GoModal applies here because it creates the window; with an existing
    // window the constructor's title stays.
    EXPECT_EQ(guard.factory.last().title, "Progress");
    EXPECT_TRUE(guard.factory.last().smooth);
    EXPECT_FALSE(guard.factory.mainWindowEnabled);
}

TEST(ProgressWnd, HeadlessDefaultNeverCancels) {
    // No factory installed: the headless window of the platform layer.
    fakes::MemoryProfile profile;
    platform::SetProfile(&profile);
    {
        CProgressWnd progress("t");
        // GoModal succeeds without a real window, so callers can run the same steps headless.
        EXPECT_TRUE(progress.GoModal());
        progress.SetRange(0, 10);
        for (int i = 0; i <= 10; ++i) {
            progress.SetPos(i);
            progress.PeekAndPump(true);
        }
        EXPECT_FALSE(progress.Cancelled());
        EXPECT_TRUE(progress.Exists());
    }
    // Unset before the local profile goes out of scope, and after the inner block has destroyed
    // the window.
    platform::SetProfile(nullptr);
}

}  // namespace
