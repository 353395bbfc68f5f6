// The tool windows and menus of the real window on the unfolded box: the
// flap tool's hint shows its whole text, a tickable menu item shows its tick,
// the drawing settings follow the document while they stay open and 全自動
// follows the layout dialog. With FOLDERON_TOOL_SHOTS set the screen is saved
// there at each step as PNGs.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ModelToolWindows.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

void Shot(const char* name) {
    SaveScreenShot("FOLDERON_TOOL_SHOTS", name);
}

}  // namespace

TEST(ToolWindowsInTheWindow, HintMenuTickSliderAndScaleBox) {
    appfakes::Guard guard;
    QuietStart(guard);
    CModelviewerApp app(
        QStringList{QStringLiteral("folderon3"), QStringLiteral(FOLDERON_CORPUS "/OBJ/box.obj")});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kUnfold);
    ASSERT_TRUE(CurrentDocument() && CurrentDocument()->development);

    // The flap tool in presence mode: the longer of its two hints.
    frame->commands().Execute(cmd::kToolFlap);
    toolwin::CFlapToolDialog* flap = frame->toolWindows().flap;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(flap));
    flap->Control<QRadioButton>(1078)->click();
    QTest::qWait(100);
    QLineEdit* hint = flap->Control<QLineEdit>(1123);
    EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()) + 4);
    EXPECT_EQ(hint->cursorPosition(), 0);
    Shot("flap_tool_presence");
    frame->commands().Execute(cmd::kToolSelect);

    // 表示 with 折り線の強調表示 ticked.
    QAction* emphasize = frame->commands().action(cmd::kEmphasizeFolds);
    frame->commands().Execute(cmd::kEmphasizeFolds);
    ASSERT_TRUE(emphasize->isChecked());
    QMenu* view = nullptr;
    for (QAction* a : frame->menuBar()->actions()) {
        if (a->menu() && a->menu()->actions().contains(emphasize)) view = a->menu();
    }
    ASSERT_NE(view, nullptr);
    view->popup(frame->mapToGlobal(QPoint(60, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QTest::qWait(100);
    EXPECT_FALSE(emphasize->isIconVisibleInMenu());
    Shot("view_menu");
    view->hide();

    // The drawing settings stay open while the development goes.
    frame->commands().Execute(cmd::kRenderSettings);
    toolwin::CRenderSettingDialog* render = frame->toolWindows().render;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(render));
    QSlider* separation = render->Control<QSlider>(1114);
    EXPECT_TRUE(separation->isEnabled());
    guard.dialogs.script = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    frame->commands().Execute(cmd::kRedoUnfold);
    ASSERT_FALSE(CurrentDocument()->development);
    QTest::qWait(100);
    EXPECT_FALSE(separation->isEnabled());
    Shot("render_settings_without_development");
    render->hide();

    // Unfolding with the box clear: the layout dialog's 値の指定 clears the
    // setting, and the box shows it.
    QCheckBox* box = frame->unfoldBar()->scaleAuto;
    box->click();
    guard.dialogs.script = [](QDialog& d) {
        if (auto* layout = dynamic_cast<CLayoutDialog*>(&d))
            layout->Control<QRadioButton>(1051)->click();
        d.accept();
        return d.result();
    };
    frame->commands().UpdateAll();
    frame->commands().Execute(cmd::kUnfold);
    ASSERT_TRUE(CurrentDocument()->development);
    guard.dialogs.script = [](QDialog& d) {
        if (auto* layout = dynamic_cast<CLayoutDialog*>(&d))
            layout->Control<QRadioButton>(1050)->click();
        d.accept();
        return d.result();
    };
    frame->commands().Execute(cmd::kAutoLayout);
    EXPECT_EQ(options().bTenkaizuScaleAuto, 1);
    EXPECT_TRUE(box->isChecked());
    QTest::qWait(100);
    Shot("unfold_bar_after_layout");

    app.document()->SetModifiedFlag(false);
    frame->close();
}
