// Every enabled command must do something: change the document, the display
// state, the frame or a tool mode, or open something (a question, a dialog,
// a file dialog, a window, a page in the browser). A command that is enabled
// but does nothing is a command without a working handler: it must be greyed
// (issue 34). Each command runs in a fresh program in each document state,
// with every dialog and question cancelled.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QSettings>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/settings/OptionTable.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "io/WorkFile.h"
#include "views/DisplayState.h"

namespace {

const QString kModel = QStringLiteral(FOLDERON_CORPUS "/OBJ/box.obj");

// Commands allowed to change nothing the test can see, each with its reason.
const std::map<int, const char*> kAllowed = {
    // The window starts split; choosing the split again keeps it so.
    {cmd::kSplitView, "the panes are already split"},
    // The views' cameras only; neither view exists on the offscreen platform.
    {cmd::kResetModelPosition, "the 3D view's camera only"},
    {cmd::kWholeFigure, "the development view's zoom only"},
};

// Choices of one of several modes: choosing the one in force (its check
// mark on) keeps it.
const std::set<int> kChoices = {
    cmd::kToolSelect,      cmd::kToolRotate,       cmd::kToolSeparateJoin,
    cmd::kToolEdgeColour,  cmd::kToolFlap,         cmd::kToolText,
    cmd::kToolPartsList,   cmd::kToolMeasure,      cmd::kModeCutEdges,
    cmd::kModeAvoidCutEdges, cmd::kModeSplitSmooth, cmd::kModeShapeOps,
    cmd::kEdgePickSingle,  cmd::kEdgePickShortestPath,
};

enum class State { NoDocument, Model, Unfolded, Selection };
const char* Name(State s) {
    switch (s) {
        case State::NoDocument: return "no document";
        case State::Model: return "model opened";
        case State::Unfolded: return "model unfolded";
        case State::Selection: return "with a selection";
    }
    return "";
}

class CountingFiles : public shell::FileDialogService {
  public:
    int calls = 0;
    QString GetOpenFileName(const QString&, const QString&, const QString&) override {
        ++calls;
        return {};
    }
    QString GetSaveFileName(const QString&, const QString&, const QString&,
                            const QString&) override {
        ++calls;
        return {};
    }
};

class CountingDesktop : public shell::DesktopService {
  public:
    int calls = 0;
    bool OpenUrl(const QUrl&) override {
        ++calls;
        return true;
    }
    bool StartDetached(const QString&, const QStringList&) override {
        ++calls;
        return true;
    }
};

// Counts every window that shows, and rejects at once any modal dialog that
// did not go through the dialog service.
class WindowWatch : public QObject {
  public:
    int shown = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow()) return false;
        ++shown;
        if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isModal()) {
            QPointer<QDialog> p(dlg);
            QTimer::singleShot(0, dlg, [p] {
                if (p) p->reject();
            });
        }
        return false;
    }
};

// Whatever the program keeps that a command may change, by name.
using Fingerprint = std::map<std::string, std::string>;

std::string WorkFileBytes(PMdoc& doc, const QTemporaryDir& dir) {
    if (!doc.model) return "no model";
    const QString path = dir.filePath(QStringLiteral("print.kvx"));
    QFile::remove(path);
    if (SaveWorkFile(path.toStdString(), &doc, kWorkFileModeCurrent) != 0) return "not written";
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "not read";
    return f.readAll().toStdString();
}

Fingerprint Take(CModelviewerApp& app, const QTemporaryDir& dir) {
    Fingerprint fp;
    PMdoc* doc = CurrentDocument();
    std::ostringstream s;
    s << static_cast<const void*>(doc);
    fp["document"] = s.str();
    if (doc) {
        fp["work file"] = WorkFileBytes(*doc, dir);
        std::ostringstream u;
        u << doc->undoModel.size() << ' ' << doc->redoModel.size() << ' '
          << doc->undoDevelopment.size() << ' ' << doc->redoDevelopment.size();
        fp["undo lists"] = u.str();
        std::ostringstream sel;
        for (const TKelement* e : doc->selection) sel << static_cast<const void*>(e) << ' ';
        fp["selection"] = sel.str();
        fp["development"] = doc->development ? "yes" : "no";
    }
    fp["modified"] = app.document()->IsModified() ? "yes" : "no";
    const DisplayState& d = displayState();
    std::ostringstream ds;
    ds << d.ModelLightingOn << d.FaceColorMode << d.EdgeSelectionMethod << d.ShowModelFaces
       << d.ShowModelEdges << d.EmphasizeFoldLines << d.HighlightPartsIn3D << d.ModelOverlayMode
       << int(d.PreviousModelEditMode) << d.ShowGrid << d.ShowGuides << ' ' << d.GuideLineX << ' '
       << d.GuideLineY << d.ShowCheckPageNumbers << d.InterferenceCheckOn
       << d.InterferenceCheckFlaps << d.ShowFoldAngles << d.OverflowPaint << ' '
       << d.SplitterRatio;
    fp["display state"] = ds.str();
    const shell::ToolState& t = shell::toolState();
    std::ostringstream ts;
    ts << int(t.devTool) << ' ' << int(t.modelMode) << ' ' << int(t.shapeOperation) << ' '
       << t.symmetricEdgeEdit;
    fp["tool modes"] = ts.str();
    std::ostringstream os;
    settings::ForEachPlainOption(options(), shellOptions(), [&os](const char* name, auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, uint8_t>) os << name << int(v);
        else os << name << v;
    });
    os << shellOptions().SettingsWereReset;
    fp["options"] = os.str();
    CMainFrame* frame = app.frame();
    std::ostringstream fs;
    fs << frame->isVisible() << ' ' << frame->windowTitle().toStdString() << ' ';
    for (int size : frame->splitter()->sizes()) fs << size << ' ';
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            fs << w->metaObject()->className() << ':' << w->objectName().toStdString() << ' ';
    fp["frame"] = fs.str();
    return fp;
}

struct Opened {
    int messages = 0, dialogs = 0, files = 0, desktop = 0, updates = 0, windows = 0;
    int Total() const { return messages + dialogs + files + desktop + updates + windows; }
};

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A fresh program brought to the state; null when the state cannot be made.
std::unique_ptr<CModelviewerApp> Start(State state, appfakes::Guard& guard) {
    auto app = std::make_unique<CModelviewerApp>(QStringList{"folderon3"});
    if (!app->InitInstance()) return nullptr;
    Settle();
    if (state == State::NoDocument) return app;
    guard.messages.answers = {shell::Answer::No};
    app->OpenDocumentFile(kModel);
    Settle();
    if (!CurrentDocument() || !CurrentDocument()->model) return nullptr;
    if (state == State::Model) return app;
    app->frame()->commands().Execute(cmd::kUnfold);
    Settle();
    PMdoc* doc = CurrentDocument();
    if (!doc || !doc->development) return nullptr;
    if (state == State::Unfolded) return app;
    for (const auto& part : doc->development->parts)
        if (!part->parent) AddToSelection(doc->selection, part.get(), true);
    if (doc->selection.empty()) return nullptr;
    return app;
}

// The ids enabled in the state, as the menus would show them.
std::vector<int> EnabledIds(CModelviewerApp& app) {
    CommandTable& table = app.frame()->commands();
    table.UpdateAll();
    std::vector<int> ids;
    for (const CommandTable::Command& c : table.commands())
        if (c.action && c.action->isEnabled()) ids.push_back(c.id);
    return ids;
}

// Runs one command in a fresh program in the state (after `prepare`, which
// may change the program); true when it changed nothing and opened nothing.
bool RunsIdle(State state, int id, const std::function<void(CModelviewerApp&)>& prepare = {}) {
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bCheckNewVersionAtStart", 0);
    CountingFiles files;
    CountingDesktop desktop;
    shell::Install({&guard.messages, &files, &desktop, &guard.dialogs});
    QTemporaryDir dir;
    auto app = Start(state, guard);
    EXPECT_TRUE(app) << Name(state);
    if (!app) return false;
    if (prepare) prepare(*app);
    Opened opened;
    app->checkForUpdate = [&opened](bool) {
        ++opened.updates;
        return true;
    };
    WindowWatch windows;
    const Fingerprint before = Take(*app, dir);
    const int messages = guard.messages.shown.size(), dialogs = guard.dialogs.ran.size();
    guard.messages.answers.clear();
    qApp->installEventFilter(&windows);
    app->frame()->commands().Execute(id);
    Settle();
    qApp->removeEventFilter(&windows);
    opened.messages = guard.messages.shown.size() - messages;
    opened.dialogs = guard.dialogs.ran.size() - dialogs;
    opened.files = files.calls;
    opened.desktop = desktop.calls;
    opened.windows = windows.shown;
    const bool idle = before == Take(*app, dir) && opened.Total() == 0;
    if (app->frame()->isVisible()) {
        app->document()->SetModifiedFlag(false);
        guard.messages.answers = {shell::Answer::No, shell::Answer::No};
        app->frame()->close();
    }
    return idle;
}

}  // namespace

// The menus and bars show the table's actions only, so that running the
// table runs every command any menu or bar offers.
TEST(EnabledCommands, MenusAndBarsShowOnlyTheTablesActions) {
    appfakes::Guard guard;
    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.frame();
    std::set<const QAction*> table;
    for (const CommandTable::Command& c : frame->commands().commands()) table.insert(c.action);
    std::vector<QAction*> shown;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu()) walk(a->menu());
            else if (!a->isSeparator()) shown.push_back(a);
        }
    };
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu()) walk(a->menu());
    for (QToolBar* bar : {frame->mainToolBar(), frame->developmentToolBar(), frame->arrangeToolBar()})
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) shown.push_back(a);
    const QMenu* recent = frame->recentFileMenu();
    for (QAction* a : shown) {
        if (recent && recent->actions().contains(a)) continue;
        EXPECT_TRUE(table.count(a)) << a->text().toStdString();
    }
    frame->close();
}

// The check itself finds a command whose handler does nothing.
TEST(EnabledCommands, AHandlerThatDoesNothingIsFound) {
    EXPECT_TRUE(RunsIdle(State::Model, cmd::kModelInfo, [](CModelviewerApp& app) {
        app.frame()->commands().SetHandler(cmd::kModelInfo, [] {});
    }));
    EXPECT_FALSE(RunsIdle(State::Model, cmd::kModelInfo));
}

TEST(EnabledCommands, EachEnabledCommandChangesOrOpensSomething) {
    std::vector<std::string> idle;
    for (State state : {State::NoDocument, State::Model, State::Unfolded, State::Selection}) {
        std::vector<int> ids;
        std::map<int, bool> inForce;
        std::map<int, QString> texts;
        {
            appfakes::Guard guard;
            settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
            auto app = Start(state, guard);
            ASSERT_TRUE(app) << Name(state);
            ids = EnabledIds(*app);
            for (int id : ids) {
                const QAction* a = app->frame()->commands().action(id);
                inForce[id] = kChoices.count(id) && a->isChecked();
                texts[id] = a->text();
            }
            app->document()->SetModifiedFlag(false);
            app->frame()->close();
        }
        for (int id : ids) {
            if (kAllowed.count(id) || inForce[id]) continue;
            if (RunsIdle(state, id))
                idle.push_back(std::string(Name(state)) + ": " + std::to_string(id) + " " +
                               texts[id].toStdString());
        }
    }
    std::string list;
    for (const std::string& line : idle) list += "\n  " + line;
    EXPECT_TRUE(idle.empty()) << "enabled commands that did nothing:" << list;
}
