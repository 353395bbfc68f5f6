#pragma once
// The document's selection of development elements. Both views read and
// change it; each element's selected flag mirrors its membership.
#include <cstddef>
#include <functional>
#include <list>

class TKelement;

// Selected elements in the order they were selected; not owning.
class SelectionList {
  public:
    using const_iterator = std::list<TKelement*>::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TKelement* front() const { return items_.empty() ? nullptr : items_.front(); }
    bool Contains(const TKelement* el) const;

  private:
    friend void AddToSelection(SelectionList&, TKelement*, bool);
    friend void RemoveFromSelection(SelectionList&, TKelement*);
    friend void ClearSelection(SelectionList&, bool);

    std::list<TKelement*> items_;
};

// Appends the element and sets its selected flag. It does not look for the
// element first: callers add an element only when it is not selected.
void AddToSelection(SelectionList& sel, TKelement* el, bool notify);
// Removes every entry that holds the element. The flag is left alone (callers
// clear it) and nobody is notified.
void RemoveFromSelection(SelectionList& sel, TKelement* el);
// Clears the flag of every listed element and empties the list.
void ClearSelection(SelectionList& sel, bool notify);
// ClearSelection, then AddToSelection.
void SelectOnly(SelectionList& sel, TKelement* el, bool notify);

// With notify set the operations above end by calling this hook, through
// which the shell's parts-list dialog copies the parts' selected flags into
// its items. The shell installs it while the parts-list tool is current and
// empties it when another tool is chosen. Returns the hook it replaces; an
// empty hook does nothing.
std::function<void()> SetPartsListSyncHook(std::function<void()> hook);
// Calls the hook, when there is one.
void SyncPartsListSelection();
