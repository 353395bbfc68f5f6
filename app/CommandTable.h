#pragma once
// The one command table of the shell: every command number has one QAction
// (text, shortcut, status tip, check state) that the menus, the toolbars and
// the context menus share, one handler and one update rule. The update rules
// run after every command, after every view update, before a menu opens and
// on an idle timer, so every place that shows a command agrees on its state.
//
// The rows and their rules are all in CommandDefs.cpp; other files give
// commands their handlers only. Before a row's rule, the table applies the
// central gates the row carries (edit lock, fold animation, drag), so that no
// rule has to remember them.
#include <QObject>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

class PMdoc;
class QAction;
class QMenu;
class QTimer;

// What an update rule decides for its command.
struct CmdUI {
    bool enabled = true;
    bool checked = false;
};

// What the gates and the update rules read, taken once per update pass.
struct CommandState {
    const PMdoc* doc = nullptr;
    // The document's edit lock while it is in force: 0 none, 1 locked but
    // the textures may change, 2 locked.
    int editLock = 0;
    bool animating = false;  // the fold animation runs
    bool dragging = false;   // a mouse drag is in progress in a view
    bool partsListVisible = false;
    // The development view exists (not on the offscreen platform), and the
    // flap tool holds a picked side for the edge menus.
    bool devView = false;
    bool flapSidePicked = false;
};

// The central gates: a row closed by a gate is disabled while that gate's
// state holds, whatever its own rule says. Its check mark still follows its
// rule.
enum CommandGate : unsigned {
    kGateLock = 1u << 0,       // edit lock level 1 or 2
    kGateFullLock = 1u << 1,   // edit lock level 2
    kGateAnimation = 1u << 2,  // the fold animation runs
    kGateDrag = 1u << 3,       // a drag is in progress
};

class CommandTable : public QObject {
  public:
    using Handler = std::function<void()>;
    // Pure: reads the state and the program's switches, changes nothing.
    using UpdateRule = std::function<void(const CommandState&, CmdUI&)>;

    struct Command {
        int id = 0;
        unsigned gates = 0;  // CommandGate bits
        Handler handler;     // none: the command is shown but disabled
        UpdateRule update;
        QAction* action = nullptr;
    };

    explicit CommandTable(QObject* parent = nullptr);

    // Adds a command. `text` is the menu text with its "(&X)" mnemonic;
    // `shortcut` a QKeySequence string ("Ctrl+S") or empty; `icon` the name of
    // an SVG file under resources/icons (without extension) or empty. A second
    // Add of the same id returns the existing action and changes nothing.
    QAction* Add(int id, const QString& text, const QString& statusTip, const QString& shortcut,
                 bool checkable, const QString& icon, unsigned gates, UpdateRule update);
    void SetHandler(int id, Handler handler);

    QAction* action(int id) const;
    const Command* find(int id) const;
    const std::vector<Command>& commands() const { return commands_; }

    // Where an update pass reads its state (the default: an empty state).
    void SetStateSource(std::function<CommandState()> source) { source_ = std::move(source); }
    CommandState CurrentState() const { return source_ ? source_() : CommandState{}; }
    // The gates, then the row's rule, for `state` (handlers not considered).
    CmdUI Evaluate(const Command& c, const CommandState& state) const;
    // Whether `gates` close a row in `state`.
    static bool Gated(unsigned gates, const CommandState& state);

    // Runs the command's handler (nothing when it has none or is disabled),
    // then the after-command step and every update rule.
    void Execute(int id);
    // Runs every update rule and applies the results to the actions.
    void UpdateAll();
    // Called after each command, before the update rules (the frame refreshes
    // its idle status text here).
    void SetAfterCommand(Handler after) { afterCommand_ = std::move(after); }
    // Called at the end of every update pass (the frame's bars that show
    // more than an action can).
    void SetAfterUpdate(std::function<void(const CommandState&)> after) {
        afterUpdate_ = std::move(after);
    }
    // Runs the update rules whenever `menu` is about to show.
    void WatchMenu(QMenu* menu);
    // Starts the idle timer that runs the update rules every `ms`.
    void StartIdleTimer(int ms);

  private:
    Command* findMutable(int id);

    std::vector<Command> commands_;
    std::unordered_map<int, size_t> index_;
    std::function<CommandState()> source_;
    Handler afterCommand_;
    std::function<void(const CommandState&)> afterUpdate_;
    QTimer* idle_ = nullptr;
};
