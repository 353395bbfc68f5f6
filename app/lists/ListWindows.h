#pragma once
// The frame's three list windows (objects, parts, materials), created hidden
// once, and what keeps them in step with the document: the core's list
// refresh hooks, the parts list's selection sync while the parts-list tool is
// current, and a check after every view update that rebuilds a list whose
// parts or materials were replaced (a join, an undo, an open).
#include <QPointer>
#include <functional>

#include "app/lists/MaterialListDialog.h"
#include "app/lists/ObjectListDialog.h"
#include "app/lists/PartsListDialog.h"
#include "core/base/UiHooks.h"

class CModelviewerDoc;
class Material;
class QWidget;

class ListWindows : public UiHooks {
  public:
    // `modelView` and `devView` are the frame's panes: the views that mark
    // the highlighted material (either may be a stand-in without one).
    ListWindows(CModelviewerDoc& doc, QWidget* frame, QWidget* modelView, QWidget* devView);
    ~ListWindows() override;
    ListWindows(const ListWindows&) = delete;
    ListWindows& operator=(const ListWindows&) = delete;

    CObjectListDialog* objects() const { return objects_; }
    CPartsListDialog* parts() const { return parts_; }
    CMaterialListDialog* materials() const { return materials_; }

    // The menu commands: each window refilled and shown.
    void ShowObjectList();
    void ShowPartsList();
    // Shows the material list with its first material selected.
    void ShowMaterialList();

    // UiHooks, for the core's operations; the views' hint goes on to the
    // document.
    void RebuildPartsList(DevFigure&) override;
    void RebuildObjectList(Model3D&) override;
    void UpdateAllViews(int hint) override;

  private:
    void SetHighlight(const Material* m);

    CModelviewerDoc& doc_;
    QPointer<QWidget> modelView_;
    QPointer<QWidget> devView_;
    QPointer<CObjectListDialog> objects_;
    QPointer<CPartsListDialog> parts_;
    QPointer<CMaterialListDialog> materials_;
    UiHooks* previousHooks_ = nullptr;
};
