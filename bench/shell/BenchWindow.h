#pragma once
// The window benchmarks' wait for the main window: timings of a window that
// never showed, or under the splash, mean nothing.
#include <QTest>
#include <cstdio>

#include "app/App.h"
#include "app/MainFrame.h"

// Waits until the frame is shown and the splash window has closed; says
// what did not happen otherwise.
inline bool WaitUntilShown(CMainFrame* frame) {
    if (!QTest::qWaitForWindowExposed(frame)) {
        std::fprintf(stderr, "the main window did not show\n");
        return false;
    }
    if (!QTest::qWaitFor([] { return CSplashWnd::Live() == nullptr; }, 5000)) {
        std::fprintf(stderr, "the splash window did not close\n");
        return false;
    }
    return true;
}
