#pragma once
// The development view's context menus, built in code from their item
// texts, and the handlers of the flap commands of the edge menus.
#include <functional>
#include <vector>

class CommandTable;
class CTenkaizuView;
class PMdoc;
class QMenu;
class QWidget;

namespace shell {

// The item ids of a context menu, in order (0: a separator); empty for an
// unknown menu. The image menu leaves out the move that does not apply.
std::vector<int> DevContextMenuItems(int menuId, const PMdoc* doc);
// A new menu with those items: the command table's actions where it has
// them, otherwise a disabled item with the text the menu shows.
QMenu* BuildDevContextMenu(int menuId, CommandTable& table, const PMdoc* doc, QWidget* parent);
// Gives the flap commands their handlers: each acts through the view.
void InstallDevViewCommands(CommandTable& table, std::function<CTenkaizuView*()> view);

}  // namespace shell
