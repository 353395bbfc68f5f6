#include "app/CommandTable.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

QAction* CommandTable::Add(int id, const QString& text, const QString& statusTip,
                           const QString& shortcut, bool checkable, const QString& icon) {
    if (Command* c = findMutable(id)) return c->action;
    auto* a = new QAction(text, this);
    a->setData(id);
    a->setStatusTip(statusTip);
    // Tooltips: the menu text without its mnemonic and ellipsis, with the key.
    QString tip = text;
    tip.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&|\\.\\.\\.")));
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
        tip += QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) +
               QStringLiteral(")");
    }
    a->setToolTip(tip.trimmed());
    a->setCheckable(checkable);
    if (!icon.isEmpty()) a->setIcon(QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".svg")));
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, id] { Execute(id); });
    index_[id] = commands_.size();
    commands_.push_back(Command{id, nullptr, nullptr, a});
    return a;
}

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

void CommandTable::SetHandler(int id, Handler handler) {
    if (Command* c = findMutable(id)) c->handler = std::move(handler);
}

void CommandTable::SetUpdate(int id, UpdateRule rule) {
    if (Command* c = findMutable(id)) c->update = std::move(rule);
}

void CommandTable::Execute(int id) {
    Command* c = findMutable(id);
    if (!c || !c->handler) return;
    // A checkable action toggles itself on a click; the update rule, not the
    // click, decides its state, so the handler sees the program's own value.
    CmdUI ui;
    if (c->update) c->update(ui);
    if (!ui.enabled) {
        UpdateAll();
        return;
    }
    Handler h = c->handler;  // the handler may change the table
    h();
    if (afterCommand_) afterCommand_();
    UpdateAll();
}

void CommandTable::UpdateAll() {
    for (Command& c : commands_) {
        CmdUI ui;
        if (c.update) c.update(ui);
        const bool enabled = ui.enabled && c.handler != nullptr;
        if (c.action->isEnabled() != enabled) c.action->setEnabled(enabled);
        if (c.action->isCheckable() && c.action->isChecked() != ui.checked) {
            c.action->setChecked(ui.checked);
        }
    }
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
