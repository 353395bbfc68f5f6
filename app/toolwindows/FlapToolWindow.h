#pragma once
// The flap tool window beside the development view's flap tool, and its
// modal "詳細" dialog of the two presence rules.
#include "app/dialogs/ModalDialogs.h"
#include "app/toolwindows/ToolWindowLogic.h"
#include "app/toolwindows/ToolWindows.h"

class QComboBox;
class QLineEdit;

namespace toolwin {

// "のりしろの有無の変更（詳細）": the rule with a partner (combo 1038) and
// without (combo 1121); "初期設定に戻す" (1052) shows 0 and 4.
class CFlapChangeDetailDialog : public CModalDialog {
  public:
    explicit CFlapChangeDetailDialog(QWidget* parent = nullptr);
    int withPartner = 0;
    int withoutPartner = 4;
    void Load() override;
    bool Save() override;
};

class CFlapToolDialog : public CToolWindow {
  public:
    explicit CFlapToolDialog(QWidget* parent = nullptr);

    // The development view's click on one outline edge; true when changed.
    bool ApplyToEdge(PartOutlineEdge& rec);
    // The release of a band: the edges in their order, the figure measured
    // and the controls shown once; true when anything changed.
    bool ApplyToEdges(std::span<PartOutlineEdge* const> recs);
    int Mode() const { return settings_.mode; }
    // "全てののりしろに適用" (1052): asks, then changes every flap.
    void OnApplyToAll();
    // "詳細..." (1131).
    void OnDetail();

    // The controls into the settings and back, with the enable rules.
    void ReadControls();
    void ShowSettings();
    const FlapToolSettings& settings() const { return settings_; }
    bool Collapsed() const;

  protected:
    void OnCloseBox() override;

  private:
    void SetMode(int mode);
    FlapToolSettings settings_;
    QWidget* shapeSection_ = nullptr;
};

}  // namespace toolwin
