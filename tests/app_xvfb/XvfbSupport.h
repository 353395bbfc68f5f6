#pragma once
// What the tests of the real window share: a quiet start of the program and
// screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QSettings>
#include <QScreen>
#include <QString>
#include <QTest>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "views/development/widget/DevelopmentView.h"

// The program starts as for a returning user (no first-launch steps), and
// every modal dialog it opens is answered with Cancel.
inline void QuietStart(appfakes::Guard& guard) {
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    guard.dialogs.script = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
}

// Starts the program and waits for its window, the start picture gone; null
// (with a failure) when it does not come up.
inline CMainFrame* ShowStarted(CModelviewerApp& app) {
    if (!app.InitInstance()) {
        ADD_FAILURE() << "the program did not start";
        return nullptr;
    }
    CMainFrame* frame = app.frame();
    if (!QTest::qWaitForWindowExposed(frame) ||
        !QTest::qWaitFor([] { return CSplashWnd::Live() == nullptr; }, 5000)) {
        ADD_FAILURE() << "the window did not show, or the start picture stayed";
        return nullptr;
    }
    return frame;
}

// Unfolds the opened model through the unfold command, as a user does; the
// development view, or null (with a failure) when no development came.
inline CTenkaizuView* UnfoldInWindow(CMainFrame* frame) {
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kUnfold);
    const PMdoc* doc = CurrentDocument();
    if (!doc || !doc->development) {
        ADD_FAILURE() << "the unfold made no development";
        return nullptr;
    }
    auto* view = dynamic_cast<CTenkaizuView*>(frame->developmentPane());
    if (!view) ADD_FAILURE() << "no development view";
    QTest::qWait(50);
    return view;
}

// With the environment variable `folderVar` set to a folder, the whole screen
// (menus included) is saved there as NAME.png; without it nothing happens.

inline void SaveScreenShot(const char* folderVar, const char* name) {
    const QString folder = qEnvironmentVariable(folderVar);
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG"))
        ADD_FAILURE() << "screenshot failed: " << path.toStdString();
}
