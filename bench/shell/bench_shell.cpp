// Timing of the shell: from process start to the main window shown (the
// built program started afresh, median of several runs), and one idle pass of
// the update rules over every command (mean over many passes).
// Usage: bench_shell [runs]   (QT_QPA_PLATFORM decides the window system;
// offscreen when unset)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "core/model/Model.h"

namespace {

// Launches the built program as a child process and times it until its standard output begins with
// "shown". The wait also ends when the child exits or stays silent for 20 seconds, and the time so
// far is returned.
double StartupMs(const QString& config) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("FOLDERON_QUIT_WHEN_SHOWN", "1");
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(FOLDERON_EXE), {});
    while (p.waitForReadyRead(20000)) {
        if (p.readAllStandardOutput().startsWith("shown")) break;
    }
    // Read before waiting for the exit, so the child's shutdown is not counted.
    const double ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(20000);
    return ms;
}

double IdlePassMicros(CMainFrame& frame, int passes) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < passes; ++i) frame.commands().UpdateAll();
    // Nanoseconds to microseconds, then per pass: 5000 passes in 10 ms give 10,000 / 5000 = 2 us.
    return t.nsecsElapsed() / 1e3 / passes;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run, since the median, front and back below need a non-empty list; an argument
    // of 0 becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        // The inner block ends the life of p before the first child starts on the same
        // configuration directory.
        auto p = settings::OpenProfile();
        settings::WriteRegBool(*p, "MyOptions/bFirstLaunch", 0);
    }

    std::vector<double> starts;
    StartupMs(config.path());  // warm the file cache once
    for (int i = 0; i < runs; ++i) starts.push_back(StartupMs(config.path()));
    std::sort(starts.begin(), starts.end());
    // The list must be sorted by now: of 7 runs index 3 is the middle one, of 4 runs index 2 is
    // the slower of the middle two.
    std::printf("start to window shown: median %.1f ms, min %.1f ms, max %.1f ms (%d runs, %s)\n",
                starts[starts.size() / 2], starts.front(), starts.back(), runs,
                qgetenv("QT_QPA_PLATFORM").constData());

    auto profile = settings::OpenProfile();
    CModelviewerDoc doc;
    CMainFrame frame(doc, *profile);
    frame.Create();
    frame.show();
    QCoreApplication::processEvents();
    const size_t commands = frame.commands().commands().size();
    // These passes go unreported, so first-use costs stay out of the figure printed next.
    IdlePassMicros(frame, 100);
    std::printf("idle update pass, empty document: %.2f us over %zu commands\n",
                IdlePassMicros(frame, 5000), commands);
    CurrentDocument()->NewModel().AddObject();
    std::printf("idle update pass, document with a model: %.2f us over %zu commands\n",
                IdlePassMicros(frame, 5000), commands);
    frame.hide();
    return 0;
}
