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

PMdoc* ModelDoc() {
    PMdoc* d = CurrentDocument();
    return d && d->model ? d : nullptr;
}

}  // namespace

CObjectListBox::CObjectListBox(CObjectListDialog* owner) : QListWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("1043"));
    setSelectionMode(QAbstractItemView::MultiSelection);
}

void CObjectListBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        const int row = indexAt(e->position().toPoint()).row();
        if (row >= 0) owner_->OnRightClick(row);
        return;
    }
    // A click, like Space, Ctrl+A or a drag, changes the selection: the
    // dialog hears of that change, whatever made it.
    QListWidget::mousePressEvent(e);
}

CObjectListDialog::CObjectListDialog(CModelviewerDoc& doc, QWidget* parent)
    : QDialog(parent, Qt::Tool), doc_(doc) {
    setObjectName(QStringLiteral("ObjectListDialog"));
    setWindowTitle(QStringLiteral("表示オブジェクト一覧"));
    runMenu = [](QMenu& m) { return m.exec(QCursor::pos()); };

    auto* top = new QVBoxLayout(this);
    list_ = new CObjectListBox(this);
    top->addWidget(list_, 1);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CObjectListDialog::OnListClick);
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
    RebuildList();
}

uint64_t CObjectListDialog::ObjectAt(int row) const {
    const QListWidgetItem* it = list_->item(row);
    return it ? it->data(kSerialRole).toULongLong() : 0;
}

void CObjectListDialog::RebuildList() {
    list_->rightClicked = 0;
    const PMdoc* d = ModelDoc();
    lists::FillRows(*list_, d ? lists::ObjectItems(*d) : std::vector<lists::Item>{}, kSerialRole);
}

void CObjectListDialog::OnListClick() {
    PMdoc* d = ModelDoc();
    if (!d) return;
    lists::ShowOnlyObjects(*d, lists::SelectedSerials(*list_, kSerialRole));
    doc_.UpdateAllViews(kHintRedraw);
}

void CObjectListDialog::OnSelectAll() {
    PMdoc* d = ModelDoc();
    if (!d) return;
    {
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
        list_->clearSelection();
    }
    lists::ShowAllObjects(*d, false);
    doc_.UpdateAllViews(kHintRedraw);
}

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
    if (!chosen) return;
    if (chosen == rename) OnRename();
    else if (chosen == remove) OnDelete();
}

void CObjectListDialog::OnRename() {
    PMdoc* d = ModelDoc();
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
        if (ObjectAt(i) == obj->serial) list_->item(i)->setText(QString::fromStdString(obj->name));
    }
}

void CObjectListDialog::OnDelete() {
    PMdoc* d = ModelDoc();
    ModelObject* obj = d ? lists::FindObject(*d, list_->rightClicked) : nullptr;
    if (!obj || !lists::CanDeleteObject(*d)) return;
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
    RebuildList();
    if (afterDelete) afterDelete();
    doc_.UpdateAllViews(kHintObjectDeleted);
    doc_.SetModifiedFlag(true);
}
