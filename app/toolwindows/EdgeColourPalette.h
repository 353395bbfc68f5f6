#pragma once
// The edge-colour palette beside the development view's edge-colour tool:
// which line kinds a click acts on, what it does (paint, pick up, hide), the
// colour, and the document's leaving out of nearly flat fold lines.
#include "app/toolwindows/ToolWindowLogic.h"
#include "app/toolwindows/ToolWindows.h"

namespace toolwin {

class CEdgeColorToolDialog : public CToolWindow {
  public:
    explicit CEdgeColorToolDialog(QWidget* parent = nullptr);

    // The colour as 0x00BBGGRR.
    uint32_t GetColor() const { return state_.colour; }
    void SetColor(uint32_t colorRef);
    // A colour the tool picked up from the figure (0x00BBGGRR).
    void PickUp(uint32_t colorRef);
    // Shows the document's flat-fold switch and angle.
    void LoadColors();
    const EdgePaletteState& state() const { return state_; }
    EdgeColourTargets Targets();

    // The swatch (1129): keeps a pending pick, then the colour chooser.
    void OnSwatch();
    // The hide switch (1132) and the slider (1114).
    void OnHideSwitch(bool on);
    void OnSlider(int degrees);

  protected:
    void OnCloseBox() override;

  private:
    void ReadControls();
    void ShowAngle(int degrees, bool enabled);
    void Reclassify();
    EdgePaletteState state_;
};

}  // namespace toolwin
