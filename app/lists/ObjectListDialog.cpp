/*
 * Lists the model's objects, where a selected row means a shown object, and offers renaming and
 * deletion by right click. CObjectRows holds the rows, CObjectListBox turns selection changes and
 * right clicks into calls on the dialog, and the dialog applies them to the document. Rows are
 * tied to objects by serial, so each action looks its object up anew and stops if it is gone. Code
 * that changes the selection itself blocks the list's signals first, or OnListClick would take the
 * change for the user's.
 */
#include "app/lists/ObjectListDialog.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/Document.h"
#include "app/ShellServices.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/SmallControls.h"
#include "app/lists/ListLogic.h"
#include "app/lists/ListRows.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/model/Model.h"

namespace {

constexpr int kSerialRole = Qt::UserRole;
constexpr int kStrDuplicateName = 260;
constexpr int kStrCannotUndo = 293;
constexpr int kStrDeleteObject = 57645;
constexpr int kStrRename = 57646;

// Gives a document only when it has a model, so callers need one null check for both cases.
PMdoc* ModelDoc() {
    PMdoc* d = CurrentDocument();
    return d && d->model ? d : nullptr;
}

}  // namespace

int CObjectRows::rowCount(const QModelIndex& parent) const {
    // A flat list: rows exist only under the invalid root index, and no row has children.
    return parent.isValid() ? 0 : static_cast<int>(serials_.size());
}

QVariant CObjectRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const size_t row = static_cast<size_t>(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const std::string_view text = Text(row);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    // SelectedSerials reads this role, so its type has to convert with toULongLong.
    if (role == kSerialRole) return QVariant::fromValue<qulonglong>(serials_[row]);
    return {};
}

// Rows are not editable in place; renaming goes through the dialog.
Qt::ItemFlags CObjectRows::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void CObjectRows::Reset(const std::vector<lists::Item>& rows) {
    beginResetModel();
    // The old rows go before the new ones are made: a long list is not held
    // twice.
    serials_ = {};
    ends_ = {};
    names_ = {};
    serials_.reserve(rows.size());
    ends_.reserve(rows.size());
    size_t bytes = 0;
    for (const lists::Item& r : rows) bytes += r.text.size();
    // The total is known in advance, so appending the names does not make the buffer grow step by
    // step.
    names_.reserve(bytes);
    for (const lists::Item& r : rows) {
        serials_.push_back(r.id);
        names_ += r.text;
        // Stores where each name ends in the joined text. The names "ab", "" and "cde" give
        // "abcde" with ends 2, 2, 5; an empty name repeats the end before it.
        ends_.push_back(names_.size());
    }
    endResetModel();
}

// An index out of range, such as the -1 of an invalid index, gives 0, the value that
// `rightClicked` also uses for no object.
uint64_t CObjectRows::Serial(int row) const {
    return row >= 0 && static_cast<size_t>(row) < serials_.size()
               ? serials_[static_cast<size_t>(row)]
               : 0;
}

// A row starts where the one before it ends, so only the ends are stored. The row must be in
// range.
size_t CObjectRows::Begin(size_t row) const { return row == 0 ? 0 : ends_[row - 1]; }

std::string_view CObjectRows::Text(size_t row) const {
    const size_t begin = Begin(row);
    // The view points into `names_` and is valid only until Reset or SetText changes it.
    return std::string_view(names_).substr(begin, ends_[row] - begin);
}

// Replaces one name inside the joined text and moves the ends from that row on. With "ab", "cde",
// "f" and ends 2, 5, 6, setting row 1 to "x" gives "abxf": the new end is 3, the shift is 3 - 5,
// and the ends become 2, 3, 4.
void CObjectRows::SetText(int row, const std::string& text) {
    if (row < 0 || static_cast<size_t>(row) >= serials_.size()) return;
    const size_t r = static_cast<size_t>(row);
    const size_t begin = Begin(r);
    names_.replace(begin, ends_[r] - begin, text);
    const size_t end = begin + text.size();
    // The rows after this one move by the change in length.
    const size_t shift = end - ends_[r];  // modular: adding it moves either way
    for (size_t i = r; i < ends_.size(); ++i) ends_[i] += shift;
    const QModelIndex at = index(row, 0);
    // Reports a change to one row and not a reset, so the view keeps its selection.
    emit dataChanged(at, at, {Qt::DisplayRole});
}

CObjectListBox::CObjectListBox(CObjectListDialog* owner)
    : QListView(owner), owner_(owner), rows_(new CObjectRows(this)) {
    setObjectName(QStringLiteral("1043"));
    // Setting the model tells the view of a selection: the dialog is not
    // built yet.
    QSignalBlocker block(this);
    setModel(rows_);
    setSelectionMode(QAbstractItemView::MultiSelection);
}

// The selection model calls this even while the view's own signals are blocked, so the blockers
// elsewhere work only because of the test below. The base class runs in either case, which keeps
// the drawn rows up to date.
void CObjectListBox::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (!signalsBlocked()) owner_->OnListClick();
}

void CObjectListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // A press below the last row gives row -1 and opens no menu. Right presses do not reach
        // the base class, where they could change the selection and with it which objects are
        // shown.
        const int row = indexAt(e->position().toPoint()).row();
        if (row >= 0) owner_->OnRightClick(row);
        return;
    }
    // A click, like Space, Ctrl+A or a drag, changes the selection: the
    // dialog hears of that change, whatever made it.
    QListView::mousePressEvent(e);
}

CObjectListDialog::CObjectListDialog(CModelviewerDoc& doc, QWidget* parent)
    : QDialog(parent, Qt::Tool), doc_(doc) {
    setObjectName(QStringLiteral("ObjectListDialog"));
    setWindowTitle(QStringLiteral("表示オブジェクト一覧"));
    // Kept as a replaceable function that returns the chosen action, or null if the menu was
    // dismissed.
    runMenu = [](QMenu& m) { return m.exec(QCursor::pos()); };

    auto* top = new QVBoxLayout(this);
    list_ = new CObjectListBox(this);
    top->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    const struct {
        int id;
        const char* text;
        void (CObjectListDialog::*slot)();
    } kButtons[] = {{1070, "全て選択", &CObjectListDialog::OnSelectAll},
                    {1071, "全て解除", &CObjectListDialog::OnDeselectAll}};
    for (const auto& b : kButtons) {
        auto* w = new QPushButton(QString::fromUtf8(b.text), this);
        w->setObjectName(QString::number(b.id));
        w->setAutoDefault(false);
        connect(w, &QPushButton::clicked, this, b.slot);
        row->addWidget(w);
    }
    top->addLayout(row);
    top->addWidget(new QLabel(QStringLiteral("右クリックで名前変更/削除"), this));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    top->addWidget(close);
    resize(240, 360);
    // Last in the constructor, because it works through `list_`.
    RebuildList();
}

uint64_t CObjectListDialog::ObjectAt(int row) const {
    return list_->rows().Serial(row);
}

void CObjectListDialog::ReleaseRows() {
    // The remembered serial goes with the rows, so a later rename or delete cannot act on an
    // earlier click.
    list_->rightClicked = 0;
    QSignalBlocker block(list_);
    list_->rows().Reset({});
}

void CObjectListDialog::RebuildList() {
    // The old rows go before the new ones are made: the two lists would
    // otherwise be held at once.
    ReleaseRows();
    const PMdoc* d = ModelDoc();
    std::vector<lists::Item> items = d ? lists::ObjectItems(*d) : std::vector<lists::Item>{};
    std::vector<bool> selected;
    selected.reserve(items.size());
    for (const lists::Item& item : items) selected.push_back(item.selected);
    QSignalBlocker block(list_);
    list_->rows().Reset(items);
    // Follows the reset, which drops any selection. The flags were gathered from the same items in
    // the same order, so positions match rows.
    lists::SelectRows(*list_, selected);
}

// A hidden list is emptied and not refilled, so it keeps no outdated rows. Whoever shows the
// window has to call RebuildList first.
void CObjectListDialog::RebuildIfShown() {
    if (isVisible()) RebuildList();
    else ReleaseRows();
}

void CObjectListDialog::OnListClick() {
    PMdoc* d = ModelDoc();
    if (!d) return;
    // The whole selection is applied each time, not just the row that changed.
    lists::ShowOnlyObjects(*d, lists::SelectedSerials(*list_, kSerialRole));
    doc_.UpdateAllViews(kHintRedraw);
}

void CObjectListDialog::OnSelectAll() {
    PMdoc* d = ModelDoc();
    if (!d) return;
    {
        // Without the blocker the selection change would also run OnListClick, applying the
        // visibility and updating the views a second time.
        QSignalBlocker block(list_);
        list_->selectAll();
    }
    lists::ShowAllObjects(*d, true);
    doc_.UpdateAllViews(kHintRedraw);
}

void CObjectListDialog::OnDeselectAll() {
    PMdoc* d = ModelDoc();
    if (!d) return;
    {
        QSignalBlocker block(list_);
        // Blocked as in OnSelectAll; the document is changed once, by the call below.
        list_->clearSelection();
    }
    lists::ShowAllObjects(*d, false);
    doc_.UpdateAllViews(kHintRedraw);
}

// Fills the menu for a row and remembers its object by serial for OnRename and OnDelete. Returns
// false, with both actions null and `rightClicked` untouched, if the row's object is not found.
// `remove` also stays null when the object may not be deleted.
bool CObjectListDialog::BuildContextMenu(int row, QMenu& menu, QAction*& rename,
                                         QAction*& remove) {
    rename = remove = nullptr;
    const PMdoc* d = ModelDoc();
    const ModelObject* obj = d ? lists::FindObject(*d, ObjectAt(row)) : nullptr;
    if (!obj) return false;
    list_->rightClicked = obj->serial;
    rename = menu.addAction(shell::Str(kStrRename));
    if (lists::CanDeleteObject(*d))
        remove = menu.addAction(shell::Format(kStrDeleteObject, {QString::fromStdString(obj->name)}));
    return true;
}

void CObjectListDialog::OnRightClick(int row) {
    QMenu menu(this);
    QAction* rename = nullptr;
    QAction* remove = nullptr;
    if (!BuildContextMenu(row, menu, rename, remove) || !runMenu) return;
    QAction* chosen = runMenu(menu);
    // This return is needed before the comparisons: a dismissed menu gives null, and `remove` is
    // null too when deletion is not offered, so the two would match.
    if (!chosen) return;
    if (chosen == rename) OnRename();
    else if (chosen == remove) OnDelete();
}

void CObjectListDialog::OnRename() {
    PMdoc* d = ModelDoc();
    // Found again by serial, so an object that has gone since the click ends the rename here.
    ModelObject* obj = d ? lists::FindObject(*d, list_->rightClicked) : nullptr;
    if (!obj) return;
    CInputObjNameDialog dlg(this);
    dlg.name = QString::fromStdString(obj->name);
    if (dlg.DoModal() == QDialog::Accepted) {
        switch (lists::RenameObject(*obj, dlg.name.toStdString())) {
            case lists::Rename::Duplicate:
                shell::services().messages->Show(shell::Str(kStrDuplicateName), shell::Buttons::Ok,
                                                 shell::Icon::Warning);
                break;
            case lists::Rename::Renamed:
                doc_.SetModifiedFlag(true);
                break;
            case lists::Rename::Unchanged:
                break;
        }
    }
    // The item shows the name the object has now, keeping its selection.
    for (int i = 0; i < list_->count(); ++i) {
        if (ObjectAt(i) == obj->serial) list_->rows().SetText(i, obj->name);
    }
}

void CObjectListDialog::OnDelete() {
    PMdoc* d = ModelDoc();
    ModelObject* obj = d ? lists::FindObject(*d, list_->rightClicked) : nullptr;
    // Deletion is checked here again, so the rule holds even if this is called without the menu.
    if (!obj || !lists::CanDeleteObject(*d)) return;
    // The question is asked only when the document has a development and the user has not turned
    // it off; otherwise the object is deleted at once.
    if (d->development && !shellOptions().bDontShowMessageBox_DeleteObjectWithTenkaizu) {
        CMessageBoxWithCheckBoxOKCancel box(this);
        box.message = shell::Str(kStrCannotUndo);
        const int answer = shell::services().dialogs->Exec(box);
        // The tick counts whichever button closed the box.
        if (box.check) shellOptions().bDontShowMessageBox_DeleteObjectWithTenkaizu = 1;
        if (answer != QDialog::Accepted) return;
    }
    list_->rightClicked = 0;
    lists::DeleteObject(*d, *obj);
    // `obj` must not be used from here on. This list and, through `afterDelete`, the parts list
    // are rebuilt before the views are told, so neither shows rows from before the deletion during
    // that update.
    RebuildList();
    if (afterDelete) afterDelete();
    doc_.UpdateAllViews(kHintObjectDeleted);
    doc_.SetModifiedFlag(true);
}
