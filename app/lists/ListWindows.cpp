/*
 * Creates the three list dialogs, hidden, and keeps them in step with the document. Changes arrive
 * by two ways: the UI hooks, which this object installs over the former ones, and a listener on
 * the document that checks the lists after view updates. In the other direction, the material
 * dialog calls back here to mark a material in both panes. The destructor undoes the hooks and
 * callbacks, because the dialogs and the listener can outlive this object.
 */
#include "app/lists/ListWindows.h"

#include "app/Document.h"
#include "app/ToolState.h"
#include "app/lists/MaterialListDialog.h"
#include "app/lists/ObjectListDialog.h"
#include "app/lists/PartsListDialog.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/Selection.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/model3d/ModelView.h"

ListWindows::ListWindows(CModelviewerDoc& doc, QWidget* frame, QWidget* modelView, QWidget* devView)
    : doc_(doc), modelView_(modelView), devView_(devView) {
    objects_ = new CObjectListDialog(doc, frame);
    parts_ = new CPartsListDialog(doc, frame);
    materials_ = new CMaterialListDialog(doc, frame);
    objects_->hide();
    parts_->hide();
    materials_->hide();
    // Holds a guarded pointer and not `this`, so it can stay set after the destructor has run.
    objects_->afterDelete = [p = parts_] {
        if (p) p->RebuildList();
    };
    // This one captures `this`, so the destructor has to clear it while the dialog still exists.
    materials_->setHighlight = [this](const Material* m) { SetHighlight(m); };
    materials_->reloadTextures = [v = modelView_] {
        if (auto* mv = dynamic_cast<CModelviewerView*>(v.data())) mv->ReloadTextures();
    };
    // The dialogs may outlive this object (they belong to the frame) and the
    // document outlives both: the listener holds guarded pointers only.
    doc.AddViewListener([p = parts_, m = materials_, o = objects_](int hint) {
        // A drag's overlay and moved transforms change no parts or materials.
        if (hint == kHintOverlay || hint == kHintTransform) return;
        if (p) {
            // The hook syncs the list while the parts-list tool is current.
            if (hint == kHintToolSwitched)
                SetPartsListSyncHook(shell::toolState().devTool == DevTool::PartsList
                                         ? std::function<void()>([p] {
                                               if (p) p->SyncSelection();
                                           })
                                         : std::function<void()>());
            p->RebuildIfStale();
        }
        if (m) m->RebuildIfStale(hint == kHintFileLoaded);
        if (o && hint == kHintFileLoaded) o->RebuildIfShown();
    });
    // Comes last, when the dialogs exist, since the hooks can be called from here on. The former
    // hooks are kept, to pass calls on to and to put back.
    previousHooks_ = SetUiHooks(this);
}

ListWindows::~ListWindows() {
    // The dialogs go with the frame, after the views: by then nothing may
    // reach back here or into the views.
    if (materials_) {
        materials_->setHighlight = nullptr;
        materials_->reloadTextures = nullptr;
    }
    if (parts_) parts_->setTool = nullptr;
    // Puts the former hooks back only while this object is the installed one; hooks that were set
    // later stay in place.
    if (&uiHooks() == this) SetUiHooks(previousHooks_);
    SetPartsListSyncHook({});
}

void ListWindows::ShowObjectList() {
    // RebuildIfShown may have emptied the hidden list, so it is refilled before it shows.
    objects_->RebuildList();
    objects_->show();
}

void ListWindows::ShowPartsList() {
    parts_->RebuildList();
    parts_->show();
}

void ListWindows::ShowMaterialList() {
    materials_->RebuildList();
    materials_->show();
    // Has to follow RebuildList, which leaves nothing selected.
    materials_->SelectFirstMaterial();
}

void ListWindows::RebuildPartsList(DevFigure& fig) {
    if (previousHooks_) previousHooks_->RebuildPartsList(fig);
    const PMdoc* d = CurrentDocument();
    // A figure of a document other than the current one is ignored. With no current document the
    // list is rebuilt whatever the figure is.
    if (parts_ && (!d || d->development.get() == &fig)) parts_->RebuildList();
}

void ListWindows::RebuildObjectList(Model3D& model) {
    if (previousHooks_) previousHooks_->RebuildObjectList(model);
    const PMdoc* d = CurrentDocument();
    if (objects_ && (!d || d->model.get() == &model)) objects_->RebuildIfShown();
}

void ListWindows::UpdateAllViews(int hint) {
    // Unlike the two rebuild hooks, this calls either the former hooks or the document, not both.
    if (previousHooks_) previousHooks_->UpdateAllViews(hint);
    else doc_.UpdateAllViews(hint);
}

void ListWindows::SetHighlight(const Material* m) {
    // A pane that is gone or of another type gives null from the cast and is skipped.
    if (auto* v = dynamic_cast<CModelviewerView*>(modelView_.data())) v->highlightedMaterial = m;
    if (auto* v = dynamic_cast<CTenkaizuView*>(devView_.data())) v->highlightedMaterial = m;
}
