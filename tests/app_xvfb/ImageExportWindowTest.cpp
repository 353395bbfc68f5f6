// A long page-image export in the real window: the wait cursor, the progress
// window telling which picture it is on, and its Cancel stopping the export.
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/QtPlatform.h"
#include "app/dialogs/ModalDialogs.h"
#include "platform/Strings.h"
#include "tests/app_xvfb/XvfbSupport.h"

namespace {

const QString kSpider = QStringLiteral(FOLDERON_CORPUS "/OBJ/spider.obj");

QDialog* VisibleProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("ProgressWindow") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

}  // namespace

TEST(ImageExportWindow, LongPageExportShowsProgressAndItsCancelStopsIt) {
    appfakes::Guard guard;
    QuietStart(guard);
    shell::QtPlatform platform;  // the real progress window, as the program has it
    CModelviewerApp app(QStringList{QStringLiteral("folderon3"), kSpider});
    CMainFrame* frame = ShowStarted(app);
    ASSERT_NE(frame, nullptr);
    platform.SetMainWindow(frame);
    ASSERT_NE(UnfoldInWindow(frame), nullptr);

    // 8000 pixels wide on A4: some 90 million pixels, several bands.
    guard.dialogs.script = [](QDialog& dlg) {
        auto* size = dynamic_cast<CBmpSizeDialog*>(&dlg);
        if (!size) return int(QDialog::Rejected);
        QLineEdit* field = size->Control<QLineEdit>(1014);
        field->setText(QStringLiteral("8000"));
        emit field->textEdited(field->text());
        size->accept();
        return size->result();
    };
    guard.messages.shown.clear();  // what opening the model said
    guard.messages.answers = {shell::Answer::Ok};  // the question 259
    QTemporaryDir dir;
    guard.files.answer = dir.filePath(QStringLiteral("page.png"));

    // The export pumps the window's events between its bands: the second
    // time the progress window is seen (painted by then), look and cancel.
    int seen = 0, cursor = -1;
    QString message;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDialog* progress = VisibleProgressWindow();
        if (!progress || ++seen < 2) return;
        watch.stop();
        if (const QCursor* c = QGuiApplication::overrideCursor()) cursor = c->shape();
        if (auto* label = progress->findChild<QLabel*>()) message = label->text();
        SaveScreenShot("FOLDERON_DEV_SHOTS", "image-export-progress");
        if (auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("CancelButton")))
            cancel->click();
    });
    watch.start(50);
    frame->commands().Execute(cmd::kExportPageImages);
    watch.stop();

    EXPECT_EQ(seen, 2);
    EXPECT_EQ(cursor, int(Qt::WaitCursor));
    char want[128];
    std::snprintf(want, sizeof want, platform::LoadStr(273).c_str(), 1, 1);
    EXPECT_EQ(message.toStdString(), want);
    // Stopped without a word, nothing left behind, the window usable again.
    EXPECT_EQ(guard.messages.shown,
              QStringList{QString::fromStdString(platform::LoadStr(259))});
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(VisibleProgressWindow(), nullptr);
}
