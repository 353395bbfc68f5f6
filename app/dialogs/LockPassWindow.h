#pragma once
// The window of the edit-protect dialog "編集禁止モードでの保存": the pass
// choice, the pass, and the two boxes; what OK checks and what it sets is the
// dialog model's (io/EditProtection.h).
#include "app/dialogs/ModalDialogs.h"
#include "io/EditProtection.h"

class CLockPassInputWindow : public CModalDialog {
  public:
    explicit CLockPassInputWindow(CLockPassInputDialog& model, QWidget* parent = nullptr);
    void Load() override;
    bool Save() override;

  private:
    void UpdateEnabling();
    CLockPassInputDialog& model_;
    QButtonGroup* choice_ = nullptr;
};
