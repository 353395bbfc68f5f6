#pragma once
// The right pane: the development on its paper sheets. The state and the
// drawing are DevViewCore and DevDraw; this widget only hands them its size,
// mouse and wheel and paints.
#include <QWidget>
#include <functional>

#include "views/development/DevDraw.h"
#include "views/development/DevViewCore.h"

class CTenkaizuView : public QWidget {
  public:
    explicit CTenkaizuView(QWidget* parent = nullptr);

    // The shell's options for a frame (zoom inversion comes with them).
    void SetOptionsProvider(std::function<DevDrawOptions()> f) { options_ = std::move(f); }
    void SetWheelInvert(std::function<bool()> f) { wheelInvert_ = std::move(f); }
    // An update hint from the document.
    void OnUpdate(int hint);

    DevViewCore& core() { return core_; }
    const DevViewCore& core() const { return core_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    DevDrawOptions Options() const;

    DevViewCore core_;
    DevFrameCache cache_;
    std::function<DevDrawOptions()> options_;
    std::function<bool()> wheelInvert_;
};
