/*
 * Keeps the rows of a parts list and the part selection of the current development in step, in
 * both directions. A change the user makes in the list arrives at OnListClick, which writes the
 * selected serials into the development and has the views redrawn; the select-all and deselect-all
 * handlers change both sides themselves. Rows carry serials instead of pointers, so the handlers
 * that touch parts fetch the current document afresh and do nothing when it has no development.
 * Renames end in RebuildList, because the rows are ordered and numbered by name.
 */
#include "app/lists/PartsListDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/ToolState.h"
#include "app/lists/ListLogic.h"
#include "app/lists/ListRows.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"

namespace {

// Rows must be filled under the same role that PartAt and SelectedSerials read, or the rows would
// not lead back to their parts.
constexpr int kSerialRole = Qt::UserRole;
constexpr int kStrRename = 57646;

// Null both without a document and with one that has no development, so one test covers both
// before d->development is used.
PMdoc* DevDoc() {
    PMdoc* d = CurrentDocument();
    return d && d->development ? d : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ list box

CPartsListBox::CPartsListBox(CPartsListDialog* owner) : QListWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("1102"));
    setSelectionMode(QAbstractItemView::MultiSelection);
}

// Qt delivers the second press of a quick pair as this event in place of a press. Passing it on
// makes two quick clicks count as two: a row that was off goes on, then off again.
void CPartsListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second click of a double click toggles the item again.
    mousePressEvent(e);
}

void CPartsListBox::mousePressEvent(QMouseEvent* e) {
    // Returning before the base class sees a right press keeps it from toggling the row, so
    // opening the menu leaves the selection alone. Below the last item indexAt gives an invalid
    // index, whose row is -1, and no menu opens.
    if (e->button() == Qt::RightButton) {
        const int row = indexAt(e->position().toPoint()).row();
        if (row >= 0) owner_->OnRightClick(row);
        return;
    }
    // The selection change that the click (or Space, Ctrl+A, a drag) makes
    // is what the dialog acts on; a click outside every item changes none.
    QListWidget::mousePressEvent(e);
}

// ----------------------------------------------------------- rename dialog

CPartsNameChangeDialog::CPartsNameChangeDialog(QWidget* parent)
    : CModalDialog("CPartsNameChangeDialog", QStringLiteral("選択パーツの名前変更"), parent) {
    AddEdit(1104, QStringLiteral("名前"));
    AddLabel(QStringLiteral("#は連番に置き換わります\n"
                            "例) 「パーツ#」→「パーツ1」,「パーツ2」,「パーツ3」..."));
    AddOkCancel();
}

void CPartsNameChangeDialog::Load() {
    Control<QLineEdit>(1104)->setText(name);
}

// Takes the text as typed, an empty one included; nothing here turns an OK down.
bool CPartsNameChangeDialog::Save() {
    name = Control<QLineEdit>(1104)->text();
    return true;
}

// -------------------------------------------------------------------- dialog

CPartsListDialog::CPartsListDialog(CModelviewerDoc& doc, QWidget* parent)
    : QDialog(parent, Qt::Tool), doc_(doc) {
    setObjectName(QStringLiteral("PartsListDialog"));
    setWindowTitle(QStringLiteral("パーツ一覧"));
    // exec waits until the menu closes and returns the picked action, or null when it was
    // dismissed.
    runMenu = [](QMenu& m) { return m.exec(QCursor::pos()); };

    auto* top = new QVBoxLayout(this);
    list_ = new CPartsListBox(this);
    top->addWidget(list_, 1);
    // Qt emits this signal for selection changes made by code too, which is why OnDeselectAll and
    // RebuildIfStale block the list's signals around theirs.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnListClick(true); });
    auto* row = new QHBoxLayout;
    auto button = [this, row](int id, const char* text, void (CPartsListDialog::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        // A push button inside a QDialog is auto-default unless told otherwise, and Enter pressed
        // in the list could then trigger it.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button(1070, "全て選択", &CPartsListDialog::OnSelectAll);
    button(1071, "全て解除", &CPartsListDialog::OnDeselectAll);
    top->addLayout(row);
    auto* rename = new QPushButton(QStringLiteral("選択パーツの名前変更"), this);
    rename->setObjectName(QStringLiteral("1103"));
    rename->setAutoDefault(false);
    connect(rename, &QPushButton::clicked, this, &CPartsListDialog::OnRenameSelected);
    top->addWidget(rename);
    showNames_ = new QCheckBox(QStringLiteral("パーツ名を画面に表示"), this);
    showNames_->setObjectName(QStringLiteral("1105"));
    // Unlike toggled, clicked is not emitted by setChecked, so RebuildList can set the box without
    // running OnShowNames.
    connect(showNames_, &QCheckBox::clicked, this, &CPartsListDialog::OnShowNames);
    top->addWidget(showNames_);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &CPartsListDialog::OnCloseButton);
    top->addWidget(close);
    resize(240, 420);
}

uint64_t CPartsListDialog::PartAt(int row) const {
    const QListWidgetItem* it = list_->item(row);
    return it ? it->data(kSerialRole).toULongLong() : 0;
}

// Forgets the right-clicked part, so a caller that needs it must read it first. Without a
// development the list ends up with no rows and the check box keeps its state.
void CPartsListDialog::RebuildList() {
    list_->rightClicked = 0;
    PMdoc* d = DevDoc();
    lists::FillRows(*list_, d ? lists::PartItems(*d) : std::vector<lists::Item>{}, kSerialRole);
    if (!d) return;
    showNames_->setChecked(shellOptions().bDispPartsName != 0);
}

// Flag i belongs to row i, so the serials are gathered in row order. Without a development every
// flag is false.
void CPartsListDialog::SyncSelection() {
    const PMdoc* d = DevDoc();
    std::vector<uint64_t> serials;
    serials.reserve(list_->count());
    for (int i = 0; i < list_->count(); ++i) serials.push_back(PartAt(i));
    lists::SelectRows(*list_, d ? lists::SelectedFlags(*d, serials)
                                : std::vector<bool>(serials.size(), false));
}

// Both serial lists are sorted before the comparison, so order alone never counts as stale: parts
// 7, 3, 5 against rows 3, 5, 7 return early. Names are not compared, so a code path that renames a
// part has to call RebuildList itself.
void CPartsListDialog::RebuildIfStale() {
    const PMdoc* d = CurrentDocument();
    std::vector<uint64_t> live, listed;
    if (d && d->development)
        for (const auto& p : d->development->parts) live.push_back(p->serial);
    for (int i = 0; i < list_->count(); ++i) listed.push_back(PartAt(i));
    std::sort(live.begin(), live.end());
    std::sort(listed.begin(), listed.end());
    if (live == listed) return;
    // A hidden list only lets go of its items: sorting the parts for nobody
    // would reorder the development behind the user's back. Every way of
    // showing the list rebuilds it.
    if (isVisible()) {
        RebuildList();
    } else {
        // Clearing selected rows would otherwise signal a change, and OnListClick would replace
        // the development's selection with an empty one.
        QSignalBlocker block(list_);
        list_->clear();
        list_->rightClicked = 0;
    }
}

// Hands over the whole set of selected rows, not the difference, so one call is enough however
// many rows a drag or Ctrl+A changed.
void CPartsListDialog::OnListClick(bool onItem) {
    PMdoc* d = DevDoc();
    if (!d || !onItem) return;
    lists::SelectOnlyParts(*d, lists::SelectedSerials(*list_, kSerialRole));
    doc_.UpdateAllViews(kHintRedraw);
}

void CPartsListDialog::OnRightClick(int row) {
    if (!DevDoc() || !list_->item(row)) return;
    // Has to be set before the menu runs, since OnRenameOne finds its part through it.
    list_->rightClicked = PartAt(row);
    QMenu menu(this);
    QAction* rename = menu.addAction(shell::Str(kStrRename));
    if (runMenu && runMenu(menu) == rename) OnRenameOne();
}

// Looks the part up by serial only now, because events handled while the menu was open may have
// changed the development; a serial that is not found ends the rename.
void CPartsListDialog::OnRenameOne() {
    PMdoc* d = DevDoc();
    TKpart* part = d ? lists::FindPart(*d, list_->rightClicked) : nullptr;
    if (!part) return;
    CInputObjNameDialog dlg(this);
    dlg.name = QString::fromStdString(part->name);
    if (dlg.DoModal() == QDialog::Accepted) {
        const std::string name = dlg.name.toStdString();
        // Accepting the old name again does not mark the document as modified.
        if (name != part->name) {
            part->name = name;
            doc_.SetModifiedFlag(true);
        }
    }
    // Runs after a cancel as well, which also clears rightClicked now that the rename is over.
    RebuildList();
}

// The development changes first and the rows then copy its flags, so the order of these two calls
// matters.
void CPartsListDialog::OnSelectAll() {
    PMdoc* d = DevDoc();
    if (!d) return;
    lists::SelectAllParts(*d);
    SyncSelection();
    doc_.UpdateAllViews(kHintRedraw);
}

void CPartsListDialog::OnDeselectAll() {
    PMdoc* d = DevDoc();
    if (!d) return;
    {
        // The block ends with these braces. Without it clearSelection would run OnListClick,
        // adding a second update of the development and another redraw.
        QSignalBlocker block(list_);
        list_->clearSelection();
    }
    lists::ClearPartSelection(*d);
    if (shell::toolState().devTool == DevTool::PartsList) SyncPartsListSelection();
    doc_.UpdateAllViews(kHintRedraw);
}

void CPartsListDialog::OnRenameSelected() {
    PMdoc* d = DevDoc();
    if (!d) return;
    const std::vector<TKpart*> parts = lists::SelectedParts(*d);
    if (parts.empty()) return;
    CPartsNameChangeDialog dlg(this);
    dlg.name = QString::fromStdString(lists::CommonName(parts));
    if (dlg.DoModal() != QDialog::Accepted) return;
    // The "#" stays in the name; the list's rebuild numbers it.
    const std::string name = dlg.name.toStdString();
    for (TKpart* p : parts) p->name = name;
    doc_.SetModifiedFlag(true);
    // The names must be in place before the rebuild numbers them, and the redraw comes last so
    // that the views draw from the finished names.
    RebuildList();
    doc_.UpdateAllViews(kHintRedraw);
}

// The option belongs to the whole program, not to the document, so the document is not marked as
// modified. RebuildList reads it back into the box.
void CPartsListDialog::OnShowNames() {
    if (!DevDoc()) return;
    shellOptions().bDispPartsName = showNames_->isChecked() ? 1 : 0;
    doc_.UpdateAllViews(kHintRedraw);
}

void CPartsListDialog::OnCloseButton() {
    if (setTool) setTool(DevTool::Select);
    hide();
}

// The window is only hidden, so it can be shown again with the same dialog object. The tool set
// here differs from the one OnCloseButton picks.
void CPartsListDialog::closeEvent(QCloseEvent* e) {
    if (setTool) setTool(DevTool::None);
    hide();
    e->accept();
}
