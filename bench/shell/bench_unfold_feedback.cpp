// What the user sees while the unfold command and the automatic layout run
// in the window on a large model: the time from the command to the progress
// window, to its first pump (the first time it can be drawn and hear Esc),
// the longest stretch without a pump while the window is up (before the bar
// moves, while it moves, at its end), the work after the window is gone, and
// whether the wait cursor was up at those moments.
// Usage: bench_unfold_feedback star [corners]     (a star prism, default
//          100,000 corners: two caps of one face each)
//        bench_unfold_feedback objects [count]    (one triangle per object,
//          default 100,000)
//        bench_unfold_feedback FILE               (any model file)
//        bench_unfold_feedback --esc DIR star|objects|FILE [n]
//          the screen saved into DIR 100 ms and 400 ms after the command,
//          then Esc pressed on the progress window: how long until the
//          unfold stops, and that it made no development.
// Run under xvfb-run, as the window runs.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/DocumentGlue.h"
#include "app/MainFrame.h"
#include "app/QtPlatform.h"
#include "app/UnfoldCommands.h"
#include "app/settings/Settings.h"
#include "bench/BenchModelFiles.h"
#include "bench/shell/BenchWindow.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "platform/Progress.h"
#include "platform/Services.h"

namespace {

QElapsedTimer clockSinceCommand;

double Now() {
    return clockSinceCommand.nsecsElapsed() / 1e6;
}

// One stretch between two moments the user could be answered.
struct Gap {
    double longest = 0, at = 0;
    void Add(double from, double to) {
        if (to - from > longest) longest = to - from, at = from;
    }
};

struct Watch {
    double created = -1, firstPump = -1, destroyed = -1;
    bool cursorAtFirstPump = false;
    double last = -1;
    Gap beforeBar, duringBar, atEnd;
    int upper = 100, pos = 0;
    bool barMoved = false;
    void Pump() {
        const double now = Now();
        if (firstPump < 0) {
            firstPump = now;
            cursorAtFirstPump = QApplication::overrideCursor() != nullptr;
        }
        Mark(now);
    }
    void Mark(double now) {
        if (last >= 0) {
            if (!barMoved) beforeBar.Add(last, now);
            else if (pos < upper) duringBar.Add(last, now);
            else atEnd.Add(last, now);
        }
        last = now;
    }
};
Watch watch;
// Runs at each pump (the --esc run's screen shots and key).
std::function<void(double now)> onPump;

// The real window, with every pump timed.
class TimedWindow final : public platform::ProgressWindow {
  public:
    explicit TimedWindow(std::unique_ptr<platform::ProgressWindow> w) : w_(std::move(w)) {}
    ~TimedWindow() override {
        watch.Mark(Now());
        watch.destroyed = Now();
    }
    void SetCaption(const std::string& c) override { w_->SetCaption(c); }
    void SetMessage(const std::string& t) override { w_->SetMessage(t); }
    void SetBarRange(int l, int u, int s) override {
        watch.upper = u;
        w_->SetBarRange(l, u, s);
    }
    int SetBarPos(int p) override {
        if (!watch.barMoved) watch.Mark(Now());
        watch.barMoved = true;
        watch.pos = p;
        return w_->SetBarPos(p);
    }
    bool IsVisible() const override { return w_->IsVisible(); }
    void Show() override { w_->Show(); }
    void Hide() override { w_->Hide(); }
    bool ScreenContains(int x, int y) const override { return w_->ScreenContains(x, y); }
    void MoveTo(int x, int y) override { w_->MoveTo(x, y); }
    void Center() override { w_->Center(); }
    void Position(int& x, int& y) const override { w_->Position(x, y); }
    void FocusIfElsewhere() override { w_->FocusIfElsewhere(); }
    platform::PendingInput PeekInput() override {
        watch.Pump();
        if (onPump) onPump(Now());
        return w_->PeekInput();
    }
    void DispatchOne() override { w_->DispatchOne(); }
    void RepostQuit() override { w_->RepostQuit(); }
    void PostClose() override { w_->PostClose(); }
    bool IsClosed() const override { return w_->IsClosed(); }
    void SetCancelHandler(std::function<void()> h) override { w_->SetCancelHandler(std::move(h)); }

  private:
    std::unique_ptr<platform::ProgressWindow> w_;
};

class TimedFactory final : public platform::ProgressFactory {
  public:
    explicit TimedFactory(platform::ProgressFactory& inner) : inner_(inner) {}
    std::unique_ptr<platform::ProgressWindow> Create(const std::string& title, bool smooth,
                                                     bool cancelDisabled) override {
        watch.created = Now();
        return std::make_unique<TimedWindow>(inner_.Create(title, smooth, cancelDisabled));
    }
    void EnableMainWindow(bool enable) override { inner_.EnableMainWindow(enable); }

  private:
    platform::ProgressFactory& inner_;
};

void WriteTriangleObjects(const std::string& path, int count) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::exit(1);
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int i = 0; i < count; ++i) {
        const double x = (i % side) * 1.5, y = (i / side) * 1.5;
        std::fprintf(f, "o obj%d\nv %g %g 0\nv %g %g 0\nv %g %g 0.5\nf -3 -2 -1\n", i, x, y,
                     x + 1, y, x, y + 1);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    QString shots;
    if (argc > 2 && std::string(argv[1]) == "--esc") {
        shots = QString::fromLocal8Bit(argv[2]);
        argv += 2;
        argc -= 2;
    }
    const std::string what = argc > 1 ? argv[1] : "star";
    QApplication qapp(argc, argv);
    appfakes::Guard guard;  // a fresh profile; message boxes answered by default
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    QTemporaryDir dir;
    std::string path = what;
    if (what == "star") {
        path = dir.filePath(QStringLiteral("star.obj")).toStdString();
        WritePrismObj(path, argc > 2 ? std::atoi(argv[2]) : 100000, true, 20);
    } else if (what == "objects") {
        path = dir.filePath(QStringLiteral("objects.obj")).toStdString();
        WriteTriangleObjects(path, argc > 2 ? std::atoi(argv[2]) : 100000);
    }

    shell::QtPlatform platform;
    CModelviewerApp app(QStringList{QStringLiteral("folderon3")});
    CMainFrame* frame = StartWindowForOpens(app, platform);
    if (!frame) return 1;
    if (!app.document()->OpenFile(QString::fromStdString(path))) return 1;
    frame->repaint();
    QCoreApplication::processEvents();

    platform::ProgressFactory& qtProgress = platform::progressFactory();
    TimedFactory timed(qtProgress);
    platform::SetProgressFactory(&timed);
    double escAt = -1;
    if (!shots.isEmpty()) {
        // At the first pumps from 100 ms and from 400 ms on: the screen as
        // it is then, and at 400 ms Esc on the progress window.
        onPump = [&, shot = 0](double now) mutable {
            if (shot == 0 && now >= 100) {
                ++shot;
                QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/progress-100ms.png");
                std::printf("screen taken at %.0f ms\n", now);
            } else if (shot == 1 && now >= 400) {
                ++shot;
                QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/progress-400ms.png");
                std::printf("screen taken at %.0f ms\n", now);
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == "ProgressWindow" && w->isVisible()) {
                        escAt = Now();
                        QTest::keyClick(w, Qt::Key_Escape);
                    }
            }
        };
    }
    clockSinceCommand.start();
    frame->commands().Execute(cmd::kUnfold);
    if (!shots.isEmpty()) {
        std::printf("Esc at %.0f ms; progress window gone at %.0f ms; command ended at %.0f ms; "
                    "%s\n",
                    escAt, watch.destroyed, Now(),
                    CurrentDocument()->development ? "a development was made" : "no development");
        platform::SetProgressFactory(&qtProgress);
        frame->close();
        app.ExitInstance();
        return 0;
    }
    const double handler = Now();
    frame->repaint();
    QCoreApplication::processEvents();
    const double painted = Now();
    platform::SetProgressFactory(&qtProgress);
    PMdoc* d = CurrentDocument();
    if (!d->development) {
        std::fprintf(stderr, "no development\n");
        return 1;
    }
    std::printf("%s: %zu parts\n", what.c_str(), d->development->parts.size());
    std::printf("unfold: window made at %.0f ms, first pump at %.0f ms (wait cursor %s)\n",
                watch.created, watch.firstPump, watch.cursorAtFirstPump ? "up" : "not up");
    std::printf("  longest stretch without a pump: before the bar moves %.0f ms (from %.0f), "
                "while it moves %.0f ms (from %.0f), at its end %.0f ms (from %.0f)\n",
                watch.beforeBar.longest, watch.beforeBar.at, watch.duringBar.longest,
                watch.duringBar.at, watch.atEnd.longest, watch.atEnd.at);
    std::printf("  window gone at %.0f ms; handler returned at %.0f ms, window painted at %.0f "
                "ms\n",
                watch.destroyed, handler, painted);
    clockSinceCommand.restart();
    frame->commands().Execute(cmd::kAutoLayout);
    frame->repaint();
    QCoreApplication::processEvents();
    std::printf("automatic layout: %.0f ms to the painted window\n", Now());
    app.document()->SetModifiedFlag(false);
    frame->close();
    app.ExitInstance();
    return 0;
}
