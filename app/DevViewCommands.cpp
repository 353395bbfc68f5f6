#include "app/DevViewCommands.h"

#include <QAction>
#include <QMenu>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "views/development/tools/EditOps.h"
#include "views/development/widget/DevelopmentView.h"

namespace shell {
namespace {

// Items of the image menu whose commands come with their tools.
struct MenuText {
    int id;
    const char* text;
};
constexpr MenuText kLocalTexts[] = {
    {32803, "一番上へ(&T)"},
    {32801, "1つ上へ(&A)"},
    {32804, "1つ下へ(&L)"},
    {32806, "一番下へ(&B)"},
    {32809, "展開図の下側へ移動(&D)"},
    {32813, "展開図の上側へ移動(&U)"},
    {33030, "プロパティ...(&R)"},
    {32807, "削除(&D)"},
};

const char* LocalText(int id) {
    for (const MenuText& m : kLocalTexts)
        if (m.id == id) return m.text;
    return nullptr;
}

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
            return {32803, 32801, 32804, 32806, 0, FirstSelectedImageIsAbove(doc) ? 32809 : 32813,
                    0,     33030, 32807};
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
            menu->addSeparator();
        } else if (QAction* a = table.action(id)) {
            menu->addAction(a);
        } else if (const char* text = LocalText(id)) {
            QAction* a = menu->addAction(QString::fromUtf8(text));
            a->setEnabled(false);
        }
    }
    table.UpdateAll();
    return menu;
}

void InstallDevViewCommands(CommandTable& table, std::function<CTenkaizuView*()> view) {
    using namespace flapcmd;
    for (int id : {kSwitchSide, kClear, kRemove, kMountain, kValley, kNoFold, kThisSide, kOtherSide,
                   kBothSides, kNeitherSide}) {
        table.SetHandler(id, [view, id] {
            if (CTenkaizuView* v = view ? view() : nullptr) v->RunFlapCommand(id);
        });
    }
}

}  // namespace shell
