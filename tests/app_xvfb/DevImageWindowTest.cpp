// A picture pasted on the unfolded spider through the real window: it gets
// its texture under the development view's context and shows where it was
// placed, and a drag on its corner handle keeps its proportion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <cmath>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "core/model/Material.h"
#include "views/development/tools/HitTest.h"
#include "views/development/widget/DevelopmentView.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

// With FOLDERON_DEV_SHOTS set to a folder, the screen is saved there as
// NAME.png.
void Shot(const char* name) {
    SaveScreenShot("FOLDERON_DEV_SHOTS", name);
}

// Blue with a yellow band across the middle third.
QImage Picture() {
    QImage img(160, 100, QImage::Format_RGB32);
    img.fill(QColor(30, 90, 220));
    QPainter p(&img);
    p.fillRect(0, 40, 160, 20, QColor(250, 210, 40));
    return img;
}

bool Near(QRgb c, QColor want) {
    return std::abs(qRed(c) - want.red()) < 40 && std::abs(qGreen(c) - want.green()) < 40 &&
           std::abs(qBlue(c) - want.blue()) < 40;
}

TEST(DevImageWindow, APastedPictureShowsAndItsCornerKeepsTheProportion) {
    appfakes::Guard guard;
    QuietStart(guard);
    const QString file = guard.config.filePath(QStringLiteral("deco.png"));
    ASSERT_TRUE(Picture().save(file));
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    shellOptions().bSnapToGrid = 0;
    auto* view = UnfoldInWindow(frame);
    ASSERT_NE(view, nullptr);
    PMdoc& doc = *CurrentDocument();

    frame->commands().UpdateAll();
    ASSERT_TRUE(frame->commands().action(cmd::kPasteImage)->isEnabled());
    guard.files.answer = file;
    const size_t undos = doc.undoDevelopment.size();
    frame->commands().Execute(cmd::kPasteImage);
    ASSERT_EQ(doc.development->imagesAbove.size(), 1u);
    TKimage* img = doc.development->imagesAbove[0].get();
    ASSERT_NE(img->material, nullptr);
    EXPECT_NE(img->material->textureName, -1) << "made under the view's context";
    EXPECT_EQ(doc.undoDevelopment.size(), undos + 1);
    // 160 px at 72 dpi, centred on the pane.
    EXPECT_NEAR(img->bounds.w, 160 / 72.0 * 25.4, 1e-9);
    EXPECT_NEAR(img->bounds.h, 100 / 72.0 * 25.4, 1e-9);
    const DevViewCore& v = view->core();
    const ScreenPoint mid =
        v.LayoutToScreen(doc, img->bounds.x + img->bounds.w / 2, img->bounds.y + img->bounds.h / 2);
    EXPECT_NEAR(mid.x, view->width() / 2, 2);
    EXPECT_NEAR(mid.y, view->height() / 2, 2);

    // The picture lies over the parts: its band in the middle, blue above.
    QTest::qWait(50);
    QImage shown = view->grabFramebuffer();
    const double dpr = shown.width() / double(view->width());
    const double zoom = v.zoom;
    auto pixel = [&](double mmX, double mmY) {
        const ScreenPoint s = v.LayoutToScreen(doc, mmX, mmY);
        return shown.pixel(int(s.x * dpr), int(s.y * dpr));
    };
    const DevRect b = img->bounds;
    EXPECT_TRUE(Near(pixel(b.x + b.w / 2, b.y + b.h / 2), QColor(250, 210, 40)));
    EXPECT_TRUE(Near(pixel(b.x + b.w / 2, b.y + b.h * 0.15), QColor(30, 90, 220)));
    EXPECT_TRUE(Near(pixel(b.x + b.w * 0.1, b.y + b.h * 0.85), QColor(30, 90, 220)));

    // Selected alone, its bottom-right handle dragged out and to the right
    // without Shift: the corner keeps the proportion.
    SelectOnly(doc.selection, img, false);
    view->update();
    QTest::qWait(50);
    QWindow* win = frame->windowHandle();
    auto inWindow = [&](ScreenPoint p) { return view->mapTo(frame, QPoint(p.x, p.y)); };
    const ScreenPoint corner = v.LayoutToScreen(doc, b.x + b.w, b.y + b.h);
    ASSERT_EQ(HitImageHandle(v, doc, *img, corner), 6);
    const ScreenPoint to{corner.x + 60, corner.y + 10};
    QTest::mouseMove(win, inWindow(corner));
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, inWindow(corner));
    for (int k = 1; k <= 4; ++k) {
        QTest::mouseMove(win, inWindow({corner.x + 60 * k / 4, corner.y + 10 * k / 4}));
        QTest::qWait(10);
    }
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, inWindow(to));
    QTest::qWait(50);
    EXPECT_NEAR(img->bounds.w, b.w + 60 / zoom, 1.5 / zoom);
    EXPECT_NEAR(img->bounds.h / img->bounds.w, b.h / b.w, 1e-9);
    EXPECT_EQ(img->bounds.x, b.x);
    EXPECT_EQ(img->bounds.y, b.y);
    EXPECT_EQ(doc.undoDevelopment.size(), undos + 2);
    Shot("image-placed");

    app.document()->SetModifiedFlag(false);
    frame->close();
}

}  // namespace
