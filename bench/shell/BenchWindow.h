#pragma once
// The window benchmarks' wait for the main window: timings of a window that
// never showed, or under the splash, mean nothing.
#include <QTest>
#include <cstdio>

#include "app/App.h"
#include "app/DocumentGlue.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/UnfoldCommands.h"
#include "core/base/Options.h"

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

// Starts the program's window as main() wires it (its progress windows and
// the core's messages) and waits for it; opens then pass the orientation
// wizard, the face-count notice and the layout dialog without waiting for a
// click. The frame, or null when it did not show.
inline CMainFrame* StartWindowForOpens(CModelviewerApp& app, shell::QtPlatform& platform) {
    if (!app.InitInstance()) return nullptr;
    CMainFrame* frame = app.frame();
    platform.SetMainWindow(frame);
    if (!WaitUntilShown(frame)) return nullptr;
    app.documentGlue()->orientationWizard = nullptr;
    options().bDispFirstFaceNumCheckAlartDialog = 0;
    app.unfoldCommands()->runLayoutDialog = [] { return true; };
    return frame;
}
