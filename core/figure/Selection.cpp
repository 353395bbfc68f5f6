/*
 * Edits the selection list and, except on removal, the elements' selected flags with it, then
 * reports the finished change through one hook shared by all selection lists.
 */
#include "core/figure/Selection.h"

#include <algorithm>
#include <utility>

#include "core/figure/DevFigure.h"

namespace {

std::function<void()>& PartsListSyncHook() {
    static std::function<void()> hook;
    return hook;
}

void NotifyIf(bool notify) {
    if (notify) SyncPartsListSelection();
}

}  // namespace

bool SelectionList::Contains(const TKelement* el) const {
    return std::find(items_.begin(), items_.end(), el) != items_.end();
}

void AddToSelection(SelectionList& sel, TKelement* el, bool notify) {
    if (!el) return;
    sel.items_.push_back(el);
    el->selected = 1;
    NotifyIf(notify);
}

void RemoveFromSelection(SelectionList& sel, TKelement* el) {
    sel.items_.remove(el);
}

void ClearSelection(SelectionList& sel, bool notify) {
    // The list does not own its elements, so each must still be alive here: take an element out
    // before destroying it.
    for (TKelement* el : sel.items_) el->selected = 0;
    sel.items_.clear();
    NotifyIf(notify);
}

void SelectOnly(SelectionList& sel, TKelement* el, bool notify) {
    // The parts list hears of the change once, when it is complete.
    ClearSelection(sel, false);
    // A null element adds nothing, so SelectOnly with null just empties the selection and still
    // notifies.
    AddToSelection(sel, el, false);
    NotifyIf(notify);
}

std::function<void()> SetPartsListSyncHook(std::function<void()> hook) {
    return std::exchange(PartsListSyncHook(), std::move(hook));
}

void SyncPartsListSelection() {
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (auto& hook = PartsListSyncHook()) hook();
}
