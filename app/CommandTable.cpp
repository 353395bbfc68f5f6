/*
 * Keeps one action per command number and runs the command behind it. Add creates the action and
 * connects its trigger to Execute, which evaluates the rule and gates, calls the handler, then the
 * after-command step, and ends with UpdateAll. UpdateAll reads the state once and brings every
 * action in line with it; menus about to show and the idle timer call it too. Rows must be added
 * before their handlers are set.
 */
#include "app/CommandTable.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

QAction* CommandTable::Add(int id, const QString& text, const QString& statusTip,
                           const QString& shortcut, bool checkable, const QString& icon,
                           unsigned gates, UpdateRule update) {
    if (Command* c = findMutable(id)) return c->action;
    auto* a = new QAction(text, this);
    a->setData(id);
    a->setStatusTip(statusTip);
    // Tooltips: the menu text without its mnemonic and ellipsis, with the key.
    QString tip = text;
    // With the shortcut Ctrl+S, "Save(&S)..." loses "(&S)" and the dots and becomes "Save
    // (Ctrl+S)" where the platform writes the key that way.
    tip.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&|\\.\\.\\.")));
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
        tip += QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) +
               QStringLiteral(")");
    }
    a->setToolTip(tip.trimmed());
    a->setCheckable(checkable);
    if (!icon.isEmpty()) a->setIcon(QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".svg")));
    // Stays disabled until an UpdateAll finds both a handler and a rule result that allow it.
    a->setEnabled(false);
    // Captures the number and not the row, since a later push_back may move the rows in memory.
    connect(a, &QAction::triggered, this, [this, id] { Execute(id); });
    // The size before the push_back is the new row's position, so this line must come first.
    index_[id] = commands_.size();
    commands_.push_back(Command{id, gates, nullptr, update, a});
    return a;
}

// The pointer is good only until the next Add, which may reallocate the vector.
CommandTable::Command* CommandTable::findMutable(int id) {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &commands_[it->second];
}

const CommandTable::Command* CommandTable::find(int id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &commands_[it->second];
}

QAction* CommandTable::action(int id) const {
    const Command* c = find(id);
    return c ? c->action : nullptr;
}

// An unknown number is ignored without a message. The action's enabled state changes only at the
// next UpdateAll.
void CommandTable::SetHandler(int id, Handler handler) {
    if (Command* c = findMutable(id)) c->handler = std::move(handler);
}

bool CommandTable::Gated(unsigned gates, const CommandState& s) {
    // Lock level 1 closes rows with kGateLock but leaves those with only kGateFullLock open; level
    // 2 closes both.
    return ((gates & kGateLock) && s.editLock >= 1) ||
           ((gates & kGateFullLock) && s.editLock >= 2) ||
           ((gates & kGateAnimation) && s.animating) || ((gates & kGateDrag) && s.dragging);
}

CmdUI CommandTable::Evaluate(const Command& c, const CommandState& state) const {
    CmdUI ui;
    if (c.update) c.update(state, ui);
    if (Gated(c.gates, state)) ui.enabled = false;
    return ui;
}

void CommandTable::Execute(int id) {
    Command* c = findMutable(id);
    if (!c || !c->handler) return;
    // A checkable action toggles itself on a click; the update rule, not the
    // click, decides its state, so the handler sees the program's own value.
    // A shortcut may arrive before the idle pass has greyed the action out:
    // the gates and the rule are asked again here.
    if (!Evaluate(*c, CurrentState()).enabled) {
        // Greys out the refused action and puts back the check mark that the click had toggled.
        UpdateAll();
        return;
    }
    Handler h = c->handler;  // the handler may change the table
    h();
    if (afterCommand_) afterCommand_();
    UpdateAll();
}

void CommandTable::UpdateAll() {
    const CommandState state = CurrentState();
    for (Command& c : commands_) {
        const CmdUI ui = Evaluate(c, state);
        const bool enabled = ui.enabled && c.handler != nullptr;
        if (c.action->isEnabled() != enabled) c.action->setEnabled(enabled);
        if (c.action->isCheckable() && c.action->isChecked() != ui.checked) {
            // setChecked emits toggled but not triggered, so this does not run the command again.
            c.action->setChecked(ui.checked);
        }
    }
    if (afterUpdate_) afterUpdate_(state);
}

void CommandTable::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateAll(); });
}

void CommandTable::StartIdleTimer(int ms) {
    if (!idle_) {
        idle_ = new QTimer(this);
        connect(idle_, &QTimer::timeout, this, [this] { UpdateAll(); });
    }
    idle_->start(ms);
}
