// The screenshot hook of the program (FOLDERON_SCREENSHOT, FOLDERON_UNFOLD):
// the picture is taken once the program has settled, with the development
// on the page when an unfold was asked, and a run that cannot get there
// ends with a message and no picture.
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "app/settings/Settings.h"

namespace {

// Pixels of the part fill (display colour 0) in the right half of the
// window, where the development view is.
int PartFillPixels(const QImage& shot) {
    const QRgb fill = qRgb(217, 217, 255);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = shot.width() / 2; x < shot.width(); ++x) n += shot.pixel(x, y) == fill ? 1 : 0;
    }
    return n;
}

TEST(ScreenshotHook, PicturesTheSettledWindowOrGivesUpWithAMessage) {
    const struct {
        const char* what;
        bool unfold;
        const char* file;
        int exitCode;
        bool partsOnPage;
    } cases[] = {
        {"opened and unfolded", true, FOLDERON_CORPUS "/OBJ/box.obj", 0, true},
        {"opened only", false, FOLDERON_CORPUS "/OBJ/box.obj", 0, false},
        {"unfold asked without a model", true, nullptr, 1, false},
        // Refused, offered to the viewer, which cannot start: the dialog that
        // locates it is cancelled and the empty window pictured.
        {"an edit-locked version-2 file", false, FOLDERON_TEST_DATA "/kvx/locked_v2.kvx", 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        appfakes::Guard guard;
        settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
        QTemporaryDir dir;
        const QString out = dir.filePath("shot.png");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", guard.config.path());
        env.insert("FOLDERON_SCREENSHOT", out);
        if (c.unfold) env.insert("FOLDERON_UNFOLD", "1");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        QProcess p;
        p.setProcessEnvironment(env);
        QStringList args;
        if (c.file) args << c.file;
        p.start(FOLDERON_EXE, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), c.exitCode) << err;
        const QImage shot(out);
        if (c.exitCode != 0) {
            EXPECT_TRUE(shot.isNull());
            EXPECT_NE(err.find("gave up: no model to unfold"), std::string::npos) << err;
            continue;
        }
        ASSERT_FALSE(shot.isNull()) << err;
        EXPECT_EQ(PartFillPixels(shot) > 2000, c.partsOnPage) << PartFillPixels(shot);
    }
}

}  // namespace
