#pragma once
// The right pane: the development on its paper sheets. Each frame draws the
// sheets and the parts with OpenGL (DevGlDraw), then lays the labels and
// overlays of DevDraw, painted with a QPainter, on top. The view state is
// DevViewCore and the mouse tools are the ToolHost's; this widget hands them
// its size, mouse, keys and wheel, and repaints when they say so.
#include <QImage>
#include <QOpenGLWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "views/development/DevDraw.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/ToolHost.h"
#include "views/development/widget/DevGlDraw.h"

class Material;
class PMdoc;

class CTenkaizuView : public QOpenGLWidget {
  public:
    explicit CTenkaizuView(QWidget* parent = nullptr);
    ~CTenkaizuView() override;

    // The shell's options for a frame (zoom inversion comes with them).
    void SetOptionsProvider(std::function<DevDrawOptions()> f) { options_ = std::move(f); }
    void SetWheelInvert(std::function<bool()> f) { wheelInvert_ = std::move(f); }
    // An update hint from the document.
    void OnUpdate(int hint);
    // An edit changed the development without an update hint: the compiled
    // figure and the label index are built again at the next frame.
    void InvalidateFigure();
    // Creates the textures of the development's image materials that have none.
    void ReloadImageTextures();
    // Draws one frame into the widget's framebuffer now and waits for it
    // (timing and tests).
    void PaintNow();
    // The colour (0xRRGGBB) of the window pixel at a point of the frame
    // last composed; none before the first frame or outside the window.
    std::optional<std::uint32_t> PixelAt(ScreenPoint at);

    DevViewCore& core() { return core_; }
    const DevViewCore& core() const { return core_; }
    ToolHost& tools() { return tools_; }
    const ToolHost& tools() const { return tools_; }
    // The ports the tools reach the shell through (the modified flag, menus,
    // dialogs); without them an edit only pushes its undo entry and tells
    // the views.
    void SetToolPorts(ToolContext ports) { ports_ = std::move(ports); }
    // A flap command of the edge menus on the side the flap tool picked
    // last; nothing without one.
    void RunFlapCommand(int id);
    bool HasPickedEdge() const;
    // Runs an edit of a menu command (texts, images) with the tools' ports,
    // then redraws as the edit says.
    void RunToolEdit(const std::function<void(ToolContext&)>& edit);
    // Creates a material's texture under this view's context (later, at the
    // context's creation, when there is none yet).
    void CreateImageTexture(Material& m);
    // How many times the figure was compiled (DevGlFigureLists).
    int compileCount() const { return lists_.compileCount(); }
    // The material whose faces are outlined (the material list's pick).
    const Material* highlightedMaterial = nullptr;

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    DevDrawOptions Options() const;
    // The shell's current tool made the host's.
    void SyncTool();
    ToolContext Context(PMdoc& doc);
    ViewInput InputFrom(const QMouseEvent& e, PMdoc& doc) const;
    void Apply(ViewRedraw r);
    // Ends a gesture whose release this view will not see.
    void LoseMouse();
    void RenderLayoutGL(const DevDrawOptions& o);
    void DrawOverlayImage(PMdoc& doc, const DevDrawOptions& o);

    DevViewCore core_;
    ToolHost tools_;
    ToolContext ports_;
    bool keyX_ = false, keyY_ = false;
    ToolCursor shownCursor_ = ToolCursor::Default;
    DevFrameCache cache_;
    DevGlFigureLists lists_;
    std::function<DevDrawOptions()> options_;
    std::function<bool()> wheelInvert_;
    unsigned fontBase_ = 0;
    QImage overlay_;  // labels and overlays of the last frame
    unsigned overlayTexture_ = 0;
    unsigned uploadTexture_ = 0;  // pictures of materials without a texture name
    QSize overlayTextureSize_;
    bool useTextureObjects_ = true;
    bool glReady_ = false;
};
