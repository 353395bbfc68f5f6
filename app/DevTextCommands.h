#pragma once
// The placed texts' side of the shell: the text input dialog behind the
// tools' editTextDialog port, and the text menu's commands (edit 32903,
// delete 32905, duplicate 33052) acting through the development view.
#include <QString>
#include <functional>
#include <vector>

struct TextDialogValues;
struct ToolContext;
class CommandTable;
class CTenkaizuView;
class QWidget;

namespace shell {

// The installed font families, gathered once.
const std::vector<QString>& SystemFontNames();
// Runs CTextInputDialog on the values (the fonts offered are the installed
// families); on OK the values take what the user entered and, when the text
// is not empty, the last-text style is marked for saving. True on OK.
bool RunTextInputDialog(TextDialogValues& v, QWidget* parent);
// Fills the ports' editTextDialog (the dialog owned by `view`).
void InstallTextDialogPort(ToolContext& ports, CTenkaizuView* view);
// Gives the text menu's commands their handlers, which act through the
// development view's tool ports: call it once the table holds the commands.
void InstallDevTextCommands(CommandTable& table, std::function<CTenkaizuView*()> view);

}  // namespace shell
