#pragma once
// The parts list (dialog 252 "パーツ一覧"): a modeless tool window of the main
// frame whose selection is the development's selection. Items hold part
// serials, looked up in the current development before each use.
#include <QDialog>
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/dialogs/ModalDialogs.h"
#include "core/base/ToolModes.h"

class CModelviewerDoc;
class CPartsListDialog;
class QCheckBox;
class QMenu;

// A click toggles the item under it; the dialog hears of every change of the
// selection (mouse or keyboard).
class CPartsListBox : public QListWidget {
  public:
    explicit CPartsListBox(CPartsListDialog* owner);
    // The part under the last right click (0: none).
    uint64_t rightClicked = 0;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    CPartsListDialog* owner_;
};

// Dialog 253 "選択パーツの名前変更": the new name of the selected parts.
class CPartsNameChangeDialog : public CModalDialog {
  public:
    explicit CPartsNameChangeDialog(QWidget* parent = nullptr);
    QString name;
    void Load() override;
    bool Save() override;
};

class CPartsListDialog : public QDialog {
  public:
    CPartsListDialog(CModelviewerDoc& doc, QWidget* parent);

    // The development view's tool switch (the close button picks tool 1, the
    // close box tool 0).
    std::function<void(DevTool)> setTool;
    // Runs a context menu at the cursor; tests replace it.
    std::function<QAction*(QMenu&)> runMenu;

    // Refills the list from the development, sorted by name.
    void RebuildList();
    // Copies each part's selected flag into its item.
    void SyncSelection();
    // When the development no longer holds exactly the listed parts (a join,
    // an undo, an open replaced them): rebuilds a showing list, empties a
    // hidden one.
    void RebuildIfStale();

    CPartsListBox* list() const { return list_; }
    QCheckBox* showNames() const { return showNames_; }
    // The part serial of row `row` (0 when out of range).
    uint64_t PartAt(int row) const;

    // What the controls do. OnListClick(true) runs on every change of the
    // list's selection that the dialog did not make itself.
    void OnListClick(bool onItem);
    void OnRightClick(int row);
    void OnRenameOne();
    void OnSelectAll();
    void OnDeselectAll();
    void OnRenameSelected();
    void OnShowNames();
    void OnCloseButton();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    CModelviewerDoc& doc_;
    CPartsListBox* list_ = nullptr;
    QCheckBox* showNames_ = nullptr;
};
