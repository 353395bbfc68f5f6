#pragma once
// The redo-unfold dialog "展開をやり直す": its notice and two check boxes
// (1001 reuse the texts, 1002 carry the cuts over to the model).
#include "app/dialogs/ModalDialogs.h"
#include "core/edit/FoldAnimation.h"

class CUnfoldUndoWindow : public CModalDialog {
  public:
    explicit CUnfoldUndoWindow(UnfoldUndoChoices& choices, QWidget* parent = nullptr);
    void Load() override;
    bool Save() override;

  private:
    UnfoldUndoChoices& choices_;
};
