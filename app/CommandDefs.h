#pragma once
// The program's commands (texts, shortcuts, status tips, icons, update rules)
// and the main menu built from them.
#include <functional>
#include <span>

#include "app/CommandTable.h"

class PMdoc;
class QMenuBar;
class QMenu;

namespace shell {

// The shared enable rules: what the document must hold.
// FirstText: the first selected element is a text.
enum class Enable { Always, Model, Dev, ModelOnly, Both, Sel, Sel2, Group, Undo, Redo,
                    // Commands that act through the development view: paste,
                    // the edge menus' flap commands on the picked side, the
                    // text and image menus on the first selected element.
                    DevView, FlapSide, FirstText, FirstImage };
// A check mark: reads the switch its command toggles.
using CheckRule = bool (*)(const CommandState&);

// One row of the command table: its texts, key, update rule (enable rule and
// check), central gates and icon.
struct CommandDef {
    int id;
    const char* text;
    const char* tip;  // status bar text; null: the menu text
    const char* key;  // QKeySequence portable text, or null
    Enable enable;
    CheckRule check;  // null: not checkable
    unsigned gates;   // CommandGate bits
    const char* icon;
};
// Every row, in menu order.
std::span<const CommandDef> CommandDefinitions();

// What the frame tells the update rules beyond the document; each may stay
// empty (tests, or before the window exists).
struct CommandQueries {
    // A mouse drag is in progress in a view (the gate kGateDrag).
    std::function<bool()> dragInProgress;
    std::function<bool()> partsListVisible;
    // The development view exists; its flap tool holds a picked side.
    std::function<bool()> devViewPresent;
    std::function<bool()> flapSidePicked;
};

// The state the gates and rules read: the current document, its edit lock
// in force, its fold animation, and the queries.
CommandState ReadCommandState(const CommandQueries& queries);
// The lock level that protects `doc` now (0 none, 1, 2).
int EditLockInForce(const PMdoc& doc);

// Adds every command of the program, each with its update rule (enabled by
// what the document holds, checked by the state it switches) and its gates,
// and makes the table read its state through `queries`. Every update rule is
// here; other files give handlers only.
void DefineCommands(CommandTable& table, CommandQueries queries = {});

// Fills the menu bar. Returns the File menu's submenu that lists the recent
// files (the application fills it).
QMenu* BuildMainMenu(QMenuBar& bar, CommandTable& table);

}  // namespace shell
