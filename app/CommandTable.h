#pragma once
// The one command table of the shell: every command number has one QAction
// (text, shortcut, status tip, check state) that the menus, the toolbars and
// the context menus share, one handler and one update rule. The update rules
// run after every command, after every view update, before a menu opens and
// on an idle timer, so every place that shows a command agrees on its state.
#include <QObject>
#include <QString>
#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QTimer;

// What an update rule decides for its command.
struct CmdUI {
    bool enabled = true;
    bool checked = false;
};

class CommandTable : public QObject {
  public:
    using Handler = std::function<void()>;
    using UpdateRule = std::function<void(CmdUI&)>;

    struct Command {
        int id = 0;
        Handler handler;  // none: the command is shown but disabled
        UpdateRule update;
        QAction* action = nullptr;
    };

    explicit CommandTable(QObject* parent = nullptr);

    // Adds a command. `text` is the menu text with its "(&X)" mnemonic;
    // `shortcut` a QKeySequence string ("Ctrl+S") or empty; `icon` the name of
    // an SVG file under resources/icons (without extension) or empty. A second
    // Add of the same id returns the existing action.
    QAction* Add(int id, const QString& text, const QString& statusTip,
                 const QString& shortcut = {}, bool checkable = false,
                 const QString& icon = {});
    void SetHandler(int id, Handler handler);
    void SetUpdate(int id, UpdateRule rule);

    QAction* action(int id) const;
    const Command* find(int id) const;
    const std::vector<Command>& commands() const { return commands_; }

    // Runs the command's handler (nothing when it has none or is disabled),
    // then the after-command step and every update rule.
    void Execute(int id);
    // Runs every update rule and applies the results to the actions.
    void UpdateAll();
    // Called after each command, before the update rules (the frame refreshes
    // its idle status text here).
    void SetAfterCommand(Handler after) { afterCommand_ = std::move(after); }
    // Runs the update rules whenever `menu` is about to show.
    void WatchMenu(QMenu* menu);
    // Starts the idle timer that runs the update rules every `ms`.
    void StartIdleTimer(int ms);

  private:
    Command* findMutable(int id);

    std::vector<Command> commands_;
    std::unordered_map<int, size_t> index_;
    Handler afterCommand_;
    QTimer* idle_ = nullptr;
};
