// The splash window, the window placement over a restart, and the program
// itself started with a model on its command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/App.h"
#include "app/AppStrings.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"

namespace {

// Stores the flag as 0 through the profile in force, so each test calls it after building its
// Guard and before the program under test starts and reads the settings.
void SeedReturningUser() {
    auto p = settings::OpenProfile();
    settings::WriteRegBool(*p, "MyOptions/bFirstLaunch", 0);
}

// Counts the key and button presses that reach a widget.
struct PressCounter : QObject {
    int presses = 0;
    // Returning false lets the event go on to the widget, so counting changes nothing. A press
    // swallowed before it is delivered to the watched widget never gets here.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

}  // namespace

TEST(Window, SplashShowsFor750MsAndSwallowsTheFirstPress) {
    appfakes::Guard guard;
    SeedReturningUser();
    QElapsedTimer clock;
    CModelviewerApp app({"folderon3"});
    // Started before InitInstance puts the splash up, so the elapsed time is never less than the
    // splash's age and the lower bound below stays valid however slow the start is.
    clock.start();
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(CSplashWnd::Live(), nullptr);
    EXPECT_TRUE(CSplashWnd::Live()->isVisible());
    EXPECT_EQ(CSplashWnd::Live()->size(), QSize(520, 316));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
    // Only the lower bound is a property of the splash: a loaded machine
    // may deliver the timer late, never early.
    QTest::qWait(300 - static_cast<int>(clock.elapsed()));
    // On a slow machine the splash may rightly be gone by now, so its presence is only demanded
    // while less than 700 ms have passed, 50 ms short of its nominal life.
    if (clock.elapsed() < 700) EXPECT_NE(CSplashWnd::Live(), nullptr) << clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(CSplashWnd::Live() == nullptr, true, 10000);
    EXPECT_GE(clock.elapsed(), 700);
    app.frame()->close();
}

TEST(Window, APressDuringTheSplashOnlyClosesIt) {
    // Each kind of press gets its own Guard and app, since the first press uses up the splash.
    for (bool key : {true, false}) {
        appfakes::Guard guard;
        SeedReturningUser();
        CModelviewerApp app({"folderon3"});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
        QWidget* pane = app.frame()->developmentPane();
        PressCounter counter;
        pane->installEventFilter(&counter);
        ASSERT_NE(CSplashWnd::Live(), nullptr);
        if (key) QTest::keyClick(pane, Qt::Key_A);
        else QTest::mouseClick(pane, Qt::LeftButton);
        EXPECT_EQ(CSplashWnd::Live(), nullptr);
        EXPECT_EQ(counter.presses, 0);
        // The same press again must arrive. This shows that the zero above came from the splash
        // and not from a press that missed the pane. The release is not counted, so one click
        // gives 1.
        if (key) QTest::keyClick(pane, Qt::Key_A);
        else QTest::mouseClick(pane, Qt::LeftButton);
        EXPECT_EQ(counter.presses, 1);
        pane->removeEventFilter(&counter);
        app.frame()->close();
    }
}

TEST(Window, PlacementAndBarStateSurviveARestart) {
    appfakes::Guard guard;
    SeedReturningUser();
    QRect placed;
    {
        // The inner scope destroys the first app before the second is built under the same Guard,
        // so the placement has to come back from what was stored.
        CModelviewerApp app({"folderon3"});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
        app.frame()->setGeometry(120, 90, 1000, 640);
        app.frame()->addToolBar(Qt::BottomToolBarArea, app.frame()->arrangeToolBar());
        QTest::qWait(200);
        // Read back after the wait because the window manager may grant something other than the
        // geometry asked for.
        placed = app.frame()->geometry();
        ASSERT_TRUE(app.frame()->close());
    }
    CModelviewerApp again({"folderon3"});
    ASSERT_TRUE(again.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.frame()));
    QTest::qWait(200);
    EXPECT_EQ(again.frame()->geometry().size(), placed.size());
    // The size must match exactly, but the window manager may shift the position: a stored x of
    // 120 passes from 80 to 160.
    EXPECT_NEAR(again.frame()->geometry().x(), placed.x(), 40);
    EXPECT_NEAR(again.frame()->geometry().y(), placed.y(), 40);
    EXPECT_EQ(again.frame()->toolBarArea(again.frame()->arrangeToolBar()), Qt::BottomToolBarArea);
    // The bar that was not moved is the control: it must not follow the other one to the bottom.
    EXPECT_EQ(again.frame()->toolBarArea(again.frame()->mainToolBar()), Qt::TopToolBarArea);
    again.frame()->close();
}

TEST(Window, TheProgramStartsWithAModelAndClosesCleanly) {
    appfakes::Guard guard;
    SeedReturningUser();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", guard.config.path());
    env.insert("FOLDERON_QUIT_WHEN_SHOWN", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(FOLDERON_EXE, {FOLDERON_CORPUS "/OBJ/box.obj"});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Checked first because an exit code means nothing after a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The title names the model; the status shows the model's guidance; the
    // cube's six faces are loaded.
    const QStringList fields = out.trimmed().split('\t');
    // Fatal on a mismatch, as the fields are indexed below. Trimming also strips a trailing tab,
    // so an empty last field would give 3.
    ASSERT_EQ(fields.size(), 4) << out.toStdString();
    EXPECT_EQ(fields[0], "shown");
    EXPECT_EQ(fields[1], "box - フォルデロンデザイナー３高解像度対応版");
    EXPECT_EQ(fields[2], shell::Str(231));
    EXPECT_EQ(fields[3], "6");
    // A normal close stored the settings.
    auto profile = settings::OpenProfile();
    // Starts at a value that is neither true nor false, so a read that stored nothing would show.
    uint8_t first = 9;
    EXPECT_TRUE(settings::ReadRegBool(*profile, "MyOptions/bFirstLaunch", first));
    EXPECT_EQ(first, 0);
}

// The title's line of the start picture shows only the title: the folded
// sheet's lines keep clear of it, right of the last character included.
TEST(Window, TheStartPictureKeepsItsTitleClearOfTheSheet) {
    const QImage pic = CSplashWnd::Picture().toImage();
    QFont title = QApplication::font();
    title.setPixelSize(30);
    title.setBold(true);
    const int titleEnd =
        28 + QFontMetrics(title).horizontalAdvance(QStringLiteral("フォルデロンデザイナー３"));
    // Without columns to the right of the title the brightness count would be zero whatever the
    // picture held.
    ASSERT_LT(titleEnd, pic.width());
    int yellow = 0, brightRight = 0;
    for (int y = 186; y < 234; ++y) {
        for (int x = 0; x < pic.width(); ++x) {
            const QColor c = pic.pixelColor(x, y);
            // Counted over the full width of the title's rows, behind the letters too, while the
            // brightness test starts 3 pixels past the measured end: with an end of 388, at x =
            // 391.
            if (c.hsvSaturation() > 80 && c.hsvHue() >= 20 && c.hsvHue() <= 70) ++yellow;
            if (x > titleEnd + 2 && qGray(c.rgb()) > 120) ++brightRight;
        }
    }
    EXPECT_EQ(yellow, 0);
    EXPECT_EQ(brightRight, 0);
}
