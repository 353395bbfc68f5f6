#pragma once
// The shell's windows that core operations must refresh after they replace
// what those windows list: the parts-list and object-list dialogs and the
// views. Core code calls them through uiHooks(); the shell installs its own
// implementation, tests install a counting one. Without one nothing happens.
//
// The parts-list dialog's selection sync lives with the selection
// (SetPartsListSyncHook in core/figure/Selection.h).

class DevFigure;
class Model3D;

class UiHooks {
  public:
    virtual ~UiHooks() = default;
    // Refills the parts-list dialog from the development's parts (name, part,
    // selection from the part's flag).
    virtual void RebuildPartsList(DevFigure&) {}
    // Refills the object-list dialog from the model's objects (name, object,
    // selection from the visible flag).
    virtual void RebuildObjectList(Model3D&) {}
    // Tells every view to update; the hint says what changed (UpdateHint in
    // core/base/Globals.h).
    virtual void UpdateAllViews(int /*hint*/) {}
};

// The installed hooks, or a do-nothing default.
UiHooks& uiHooks();
// Installs `hooks` (null puts the default back); returns the previous ones, or
// null when the default was installed. The caller keeps ownership.
UiHooks* SetUiHooks(UiHooks* hooks);
