/*
 * Connects the text commands of the development view with the text operations and supplies the
 * dialog those operations ask for. A command looks up the view, and RunToolEdit hands the chosen
 * operation a ToolContext. InstallTextDialogPort sets that context's editTextDialog, which shows
 * the input dialog and carries the values in and out.
 */
#include "app/DevTextCommands.h"

#include <QDialog>
#include <QFontDatabase>
#include <QPointer>

#include "app/CommandTable.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "views/development/tools/TextOps.h"
#include "views/development/tools/ToolContext.h"
#include "views/development/widget/DevelopmentView.h"

namespace shell {
namespace {

constexpr int kEditText = 32903;
constexpr int kDeleteText = 32905;
constexpr int kDuplicateText = 33052;

}  // namespace

// The list is read once, at the first call, so fonts installed later do not appear until a
// restart. The call needs a running Qt GUI application.
const std::vector<QString>& SystemFontNames() {
    static const std::vector<QString> names = [] {
        const QStringList families = QFontDatabase::families();
        return std::vector<QString>(families.begin(), families.end());
    }();
    return names;
}

// Returns false on cancel and leaves `v` untouched. The caption only goes in; it is not copied
// back.
bool RunTextInputDialog(TextDialogValues& v, QWidget* parent) {
    CTextInputDialog dlg(parent);
    dlg.fontNames = SystemFontNames();
    dlg.caption = QString::fromStdString(v.caption);
    dlg.text = QString::fromStdString(v.text);
    dlg.fontName = QString::fromStdString(v.font);
    dlg.sizeText = QString::fromStdString(v.sizeText);
    dlg.lineSpacing = v.lineSpacing;
    dlg.textColor = v.color;
    if (dlg.DoModal() != QDialog::Accepted) return false;
    v.text = dlg.text.toStdString();
    v.font = dlg.fontName.toStdString();
    v.sizeText = dlg.sizeText.toStdString();
    v.lineSpacing = dlg.lineSpacing;
    v.color = dlg.textColor;
    // An entered text's style is what the next run offers.
    if (!v.text.empty()) shellOptions().LastTextInfoSet = 1;
    // Acceptance with an empty text also returns true, so the caller must look at v.text itself.
    return true;
}

void InstallTextDialogPort(ToolContext& ports, CTenkaizuView* view) {
    // The port may outlive the view. QPointer then turns null, and the dialog opens without a
    // parent instead of using a dangling pointer.
    QPointer<CTenkaizuView> v(view);
    ports.editTextDialog = [v](TextDialogValues& values) {
        return RunTextInputDialog(values, v.data());
    };
}

void InstallDevTextCommands(CommandTable& table, std::function<CTenkaizuView*()> view) {
    // Takes a plain function pointer, so the lambdas passed below must not capture. The result of
    // `run` is dropped.
    auto install = [&table, view](int id, bool (*run)(ToolContext&)) {
        table.SetHandler(id, [view, run] {
            if (CTenkaizuView* v = view ? view() : nullptr)
                v->RunToolEdit([run](ToolContext& ctx) { run(ctx); });
        });
    };
    install(kEditText, [](ToolContext& ctx) { return EditFirstSelectedText(ctx); });
    install(kDeleteText, [](ToolContext& ctx) { return DeleteFirstSelectedText(ctx); });
    // Turns the returned pointer into the bool that `install` expects.
    install(kDuplicateText,
            [](ToolContext& ctx) { return DuplicateFirstSelectedText(ctx) != nullptr; });
}

}  // namespace shell
