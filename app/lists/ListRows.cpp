/*
 * Fills a list widget from items and moves row selections in and out of item views in single
 * steps. FillRows builds the rows, gathers each item's selected flag by position and hands the
 * flags to SelectRows, which needs the rows in place already. SelectedSerials goes the other way:
 * it turns the selected rows back into the numbers stored under the caller's role.
 */
#include "app/lists/ListRows.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>

#include "app/lists/ListLogic.h"

namespace lists {

void FillRows(QListWidget& list, const std::vector<Item>& items, int role) {
    QSignalBlocker block(&list);
    list.clear();
    std::vector<bool> selected;
    selected.reserve(items.size());
    for (const Item& item : items) {
        // The data goes in before the item joins the list: set afterwards,
        // each change looks the item up among all the rows.
        auto* it = new QListWidgetItem(QString::fromStdString(item.text));
        it->setData(role, QVariant::fromValue<qulonglong>(item.id));
        list.addItem(it);
        selected.push_back(item.selected);
    }
    SelectRows(list, selected);
}

void SelectRows(QAbstractItemView& list, const std::vector<bool>& rows) {
    // One range per run of selected rows.
    QItemSelection selection;
    const QAbstractItemModel* model = list.model();
    // A flag vector longer than the model is cut to the model's rows, so the indexes made below
    // stay valid. Rows past the end of a shorter vector end up unselected.
    const int count = std::min(static_cast<int>(rows.size()), model->rowCount());
    for (int first = 0; first < count;) {
        if (!rows[first]) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < count && rows[last + 1]) ++last;
        // Flags 1,1,0,1 arrive here twice: as rows 0 to 1, then as row 3 alone.
        selection.select(model->index(first, 0), model->index(last, 0));
        first = last + 1;
    }
    // Only the view is silenced. Its selection model still signals, so the view itself learns of
    // the change and repaints.
    QSignalBlocker block(&list);
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<uint64_t> SelectedSerials(const QAbstractItemView& list, int role) {
    QModelIndexList selected = list.selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<uint64_t> serials;
    serials.reserve(selected.size());
    for (const QModelIndex& index : selected) serials.push_back(index.data(role).toULongLong());
    return serials;
}

}  // namespace lists
