#pragma once
// The object list (dialog 102 "表示オブジェクト一覧"): a modeless tool window
// whose selection is which of the model's objects are shown. Items hold
// object serials, looked up in the current model before each use.
#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lists/ListLogic.h"

class CModelviewerDoc;
class CObjectListDialog;
class QMenu;

// The rows of the object list: each object's serial and name as the last
// rebuild found them. A model may hold hundreds of thousands of objects: a
// row costs its serial, where its name ends and the name's bytes, the names
// lying one after another.
class CObjectRows : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Replaces every row (none selected afterwards).
    void Reset(const std::vector<lists::Item>& rows);
    // The serial of row `row`; 0 outside the rows.
    uint64_t Serial(int row) const;
    void SetText(int row, const std::string& text);

  private:
    // Where row `row`'s name starts in names_.
    size_t Begin(size_t row) const;
    std::string_view Text(size_t row) const;

    std::vector<uint64_t> serials_;
    std::vector<size_t> ends_;  // row i's name ends at ends_[i] in names_
    std::string names_;
};

// A click toggles the item under it; the dialog hears of every change of the
// selection (mouse or keyboard) not made while the list's signals are
// blocked. Double clicks do nothing.
class CObjectListBox : public QListView {
  public:
    explicit CObjectListBox(CObjectListDialog* owner);
    // The object under the last right click (0: none).
    uint64_t rightClicked = 0;
    CObjectRows& rows() const { return *rows_; }
    int count() const { return rows_->rowCount(); }

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

  private:
    CObjectListDialog* owner_;
    CObjectRows* rows_;
};

class CObjectListDialog : public QDialog {
  public:
    CObjectListDialog(CModelviewerDoc& doc, QWidget* parent);

    // Runs a context menu at the cursor; tests replace it.
    std::function<QAction*(QMenu&)> runMenu;
    // Called after an object and its parts were deleted (the parts list).
    std::function<void()> afterDelete;

    // Refills the list from the current model.
    void RebuildList();
    // Refills a shown list; a hidden one only lets go of its rows (a model
    // may have hundreds of thousands of objects), and every way of showing
    // it rebuilds it.
    void RebuildIfShown();
    CObjectListBox* list() const { return list_; }
    uint64_t ObjectAt(int row) const;

    // What the controls do. OnListClick runs on every change of the list's
    // selection that the dialog did not make itself.
    void OnListClick();
    void OnSelectAll();
    void OnDeselectAll();
    // The context menu of row `row`: "名前の変更", and the delete entry while
    // the model has more than one object. Fills `menu` and returns false
    // outside every item.
    bool BuildContextMenu(int row, QMenu& menu, QAction*& rename, QAction*& remove);
    void OnRightClick(int row);
    void OnRename();
    void OnDelete();

  private:
    // Empties the list (nothing right-clicked).
    void ReleaseRows();

    CModelviewerDoc& doc_;
    CObjectListBox* list_ = nullptr;
};
