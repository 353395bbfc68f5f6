#pragma once
// Selection of a list window's rows in one step.
#include <cstdint>
#include <vector>

class QAbstractItemView;
class QListWidget;

namespace lists {

struct Item;

// Empties the list and fills it with `items`: each item's text, its serial
// as item data under `role`, and its selection (set in one step).
void FillRows(QListWidget& list, const std::vector<Item>& items, int role);

// Exactly the rows marked in `rows` become selected, in one step and
// without the list's own signal: row by row, each step lays the whole list
// out again.
void SelectRows(QAbstractItemView& list, const std::vector<bool>& rows);
// The item data under `role` (a serial) of the selected rows, in row order,
// read at once: asking row by row walks the selection's ranges each time.
std::vector<uint64_t> SelectedSerials(const QAbstractItemView& list, int role);

}  // namespace lists
