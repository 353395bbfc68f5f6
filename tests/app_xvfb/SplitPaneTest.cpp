// The views' panes after one was squeezed to nothing and given back: it
// stayed black until the window was resized (issue 34). What the screen shows is
// read back, not the widget's own framebuffer, which was right all along.
#include <QApplication>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"

namespace {

const QString kBox = QStringLiteral(FOLDERON_CORPUS "/OBJ/box.obj");

// The share of near-black pixels in the middle half of the pane, as the
// screen shows it.
double BlackShareOnScreen(QWidget* pane) {
    QApplication::processEvents();
    const QPoint at = pane->mapToGlobal(QPoint(pane->width() / 4, pane->height() / 4));
    const QImage shot = pane->screen()
                            ->grabWindow(0, at.x(), at.y(), pane->width() / 2, pane->height() / 2)
                            .toImage();
    if (shot.isNull() || shot.width() == 0 || shot.height() == 0) return 1.0;
    int black = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) + qGreen(c) + qBlue(c) < 24) ++black;
            ++all;
        }
    return all ? double(black) / all : 1.0;
}

}  // namespace

TEST(SplitPane, APaneDrawsAgainAfterItWasSqueezedAway) {
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.frame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_TRUE(app.document()->OpenFile(kBox));
    QWidget* pane = frame->modelPane();
    ASSERT_NE(qobject_cast<QOpenGLWidget*>(pane), nullptr);
    QTest::qWait(200);
    ASSERT_LT(BlackShareOnScreen(pane), 0.5) << "black before any change";
    ASSERT_LT(BlackShareOnScreen(frame->developmentPane()), 0.5);

    // By the view menu, and by the splitter dragged fully left and back.
    auto* splitter = qobject_cast<QSplitter*>(pane->parentWidget());
    ASSERT_NE(splitter, nullptr);
    const QList<int> split = splitter->sizes();
    QWidget* dev = frame->developmentPane();
    const int total = split[0] + split[1];
    const struct {
        const char* how;
        QWidget* pane;
        std::function<void()> squeeze, restore;
    } ways[] = {
        {"commands", pane, [&] { frame->commands().Execute(cmd::kDevelopmentOnly); },
         [&] { frame->commands().Execute(cmd::kSplitView); }},
        {"splitter left", pane, [&] { splitter->setSizes({0, total}); },
         [&] { splitter->setSizes(split); }},
        // The development view had the same fault.
        {"splitter right", dev, [&] { splitter->setSizes({total, 0}); },
         [&] { splitter->setSizes(split); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        way.squeeze();
        QTest::qWait(200);
        EXPECT_EQ(way.pane->width(), 0);
        way.restore();
        QTest::qWait(200);
        ASSERT_GT(way.pane->width(), 100);
        EXPECT_LT(BlackShareOnScreen(way.pane), 0.5);
    }
    app.document()->SetModifiedFlag(false);
    frame->close();
}
