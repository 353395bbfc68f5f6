#pragma once
// The 3D view's tool windows: the split-and-smooth panel (edit mode 3), the
// shape-operation palette (edit mode 4) and the drawing settings.
#include "app/toolwindows/ToolWindowLogic.h"
#include "app/toolwindows/ToolWindows.h"

class QSlider;

namespace toolwin {

// "辺を分割して滑らかにする": the split limit (1072, 1..25 %) and the
// smoothing limit (1073, 90..180 degrees), the details switch, run and the
// import of the cut lines.
class CEdgeSubdivDialog : public CToolWindow {
  public:
    explicit CEdgeSubdivDialog(QWidget* parent = nullptr);
    // The run limits of the process into the fields.
    void LoadLimits();
    // "分割実行" (1075): checks both fields; a refused value shows its
    // message and the panel stays open; accepted, the panel hides and the
    // split runs.
    void OnRun();
    // "切開線を取り込む" (1074).
    void OnImportCutLines();
    bool DetailsShown() const;

  protected:
    void OnCloseBox() override;
};

// "形状操作": five operations of the 3D view's shape mode.
class CModelEditToolDialog : public CToolWindow {
  public:
    explicit CModelEditToolDialog(QWidget* parent = nullptr);
    // The shell's current operation into the radios.
    void LoadOperation();
    void OnOperation(int op);

  protected:
    void OnCloseBox() override;
};

// "描画設定" of the 3D view.
class CRenderSettingDialog : public CToolWindow {
  public:
    explicit CRenderSettingDialog(QWidget* parent = nullptr);
    // The switches and options into the controls; the separation slider only
    // with a development.
    void LoadSettings();
    // The enabled states from the document (the separation slider works only
    // on a development); the frame calls it after every update.
    void UpdateEnables();
    void OnRadio();
    void OnViewAngle(int position);
    void OnSeparation(int position);
    // "リセット" (1047).
    void OnReset();
    RenderSettingsState Shown() const;

  private:
    void Show(const RenderSettingsState& r);
};

}  // namespace toolwin
