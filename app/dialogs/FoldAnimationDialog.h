#pragma once
// The fold animation dialog: a modeless window with the position and speed
// sliders, play and stop, and the close button. Its logic is the core's
// FoldAnimationController; the dialog forwards its events and shows the
// controller's members in the sliders.
#include <QDialog>

#include "core/edit/FoldAnimation.h"

class QSlider;
class QTimer;

class CUnfoldAnimationDialog : public QDialog {
  public:
    explicit CUnfoldAnimationDialog(QWidget* parent = nullptr);

    // Shows the dialog and starts the animation of the current document.
    void Start();
    // Stops the animation and hides the dialog.
    void Stop();
    // One timer tick (the dialog's timer calls it; tests call it directly).
    void Tick();

    FoldAnimationController& controller() { return ctl_; }
    QSlider* positionSlider() const { return position_; }
    QSlider* speedSlider() const { return speed_; }
    bool TimerRunning() const;

    // The close button and Escape: the animation stops.
    void reject() override;

  private:
    void ShowMembers();
    void SyncTimer();
    FoldSliderValues Sliders() const;

    FoldAnimationController ctl_;
    QSlider* position_ = nullptr;
    QSlider* speed_ = nullptr;
    QTimer* timer_ = nullptr;
    bool showing_ = false;  // members into the sliders: no slider events
};
