/*
 * Builds the development view's context menus from fixed lists of command ids and routes the flap
 * commands to the view. DevContextMenuItems turns a menu number into ids, BuildDevContextMenu
 * turns those ids into a QMenu that shares the command table's actions, and choosing an entry runs
 * whatever handler the table holds for its id. InstallDevViewCommands supplies the handlers for
 * the flap ids.
 */
#include "app/DevViewCommands.h"

#include <QAction>
#include <QMenu>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/DevImageCommands.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "views/development/tools/EditOps.h"
#include "views/development/widget/DevelopmentView.h"

namespace shell {
namespace {

// Only the first selected element decides, even when several are selected. A null document, no
// development or an empty selection counts as not above.
bool FirstSelectedImageIsAbove(const PMdoc* doc) {
    if (!doc || !doc->development || doc->selection.empty()) return false;
    return doc->development->IsImageAbove(doc->selection.front());
}

}  // namespace

std::vector<int> DevContextMenuItems(int menuId, const PMdoc* doc) {
    using namespace flapcmd;
    switch (menuId) {
        case 136:
            return {cmd::kToolSelect,     cmd::kToolRotate,  cmd::kToolSeparateJoin,
                    cmd::kToolFlap,       cmd::kToolText,    cmd::kToolPartsList,
                    cmd::kToolEdgeColour, cmd::kToolMeasure, 0,
                    cmd::kGroup,          cmd::kUngroup};
        case 137:
            return {32903, 32905, 33052};
        case 139:
            // One of the two moves is offered: with the first selected image above the parts the
            // entry is kBelowParts, otherwise, also with a null document, kAboveParts.
            return {imagecmd::kToTop,
                    imagecmd::kUp,
                    imagecmd::kDown,
                    imagecmd::kToBottom,
                    0,
                    FirstSelectedImageIsAbove(doc) ? imagecmd::kBelowParts : imagecmd::kAboveParts,
                    0,
                    imagecmd::kProperties,
                    imagecmd::kDelete};
        case 253:
            return {kSwitchSide, 0, kThisSide, kOtherSide, kNeitherSide, kBothSides};
        case 254:
            return {kMountain, kValley, kNoFold, kRemove};
        default:
            return {};
    }
}

QMenu* BuildDevContextMenu(int menuId, CommandTable& table, const PMdoc* doc, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("DevContextMenu%1").arg(menuId));
    for (int id : DevContextMenuItems(menuId, doc)) {
        if (id == 0) {
            // Id 0 is reserved for separators in these lists, so it is tested before the table is
            // asked for an action.
            menu->addSeparator();
        } else if (QAction* a = table.action(id)) {
            // The menu shares the table's action and does not own it, so deleting the menu leaves
            // the action alive. An id without an action adds nothing.
            menu->addAction(a);
        }
    }
    table.UpdateAll();
    return menu;
}

void InstallDevViewCommands(CommandTable& table, std::function<CTenkaizuView*()> view) {
    using namespace flapcmd;
    for (int id : {kSwitchSide, kClear, kRemove, kMountain, kValley, kNoFold, kThisSide, kOtherSide,
                   kBothSides, kNeitherSide}) {
        // The view is asked for at each run, not at installation, so the handlers may be installed
        // before a view exists. A null view makes the command do nothing.
        table.SetHandler(id, [view, id] {
            if (CTenkaizuView* v = view ? view() : nullptr) v->RunFlapCommand(id);
        });
    }
}

}  // namespace shell
