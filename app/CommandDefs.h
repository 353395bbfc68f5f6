#pragma once
// The program's commands (texts, shortcuts, status tips, icons, update rules)
// and the main menu built from them.
class CommandTable;
class QMenuBar;
class QMenu;

namespace shell {

// Adds every command with its shared update rule (enabled by what the
// document holds, checked by the state it switches).
void DefineCommands(CommandTable& table);

// Fills the menu bar. Returns the File menu's submenu that lists the recent
// files (the application fills it).
QMenu* BuildMainMenu(QMenuBar& bar, CommandTable& table);

}  // namespace shell
