#pragma once
// The left pane: the OpenGL view of the document's model. It forwards its
// events to the camera (ModelCamera) and to the edit modes' host
// (ModelEditHost, which holds the picks), and draws through ModelRenderer;
// the document shown is always the current one.
#include <QOpenGLWidget>
#include <functional>

#include "views/model3d/ModelCamera.h"
#include "views/model3d/ModelRenderer.h"
#include "views/model3d/edit/ModelEditHost.h"

class PMdoc;

class CModelviewerView : public QOpenGLWidget {
  public:
    explicit CModelviewerView(QWidget* parent = nullptr);
    ~CModelviewerView() override;

    // The reaction to an update hint (core/base/Globals.h).
    void OnUpdate(int hint);
    // The animated turn towards the angles (degrees); ignored while one runs.
    void StartRotateTo(double ax, double ay);
    // Creates the textures of the model's materials that have none yet.
    void ReloadTextures();
    void SetupProjection();
    void ResetCamera();
    void ResetPickState() { edit_.Reset(); }

    // The settings of a frame: the core's options are read here; the shell
    // adds its own (the current tool and edit mode among them) through this
    // hook.
    void SetSettingsSource(std::function<void(ModelRenderSettings&)> source) {
        settingsSource_ = std::move(source);
    }
    // How the view tells all views (hint 14 ends with hint 0 to every view).
    void SetUpdateAllViews(std::function<void(int)> f) { updateAllViews_ = std::move(f); }
    ModelRenderSettings CurrentSettings() const;
    ModelCamera& camera() { return camera_; }
    ModelRenderer& renderer() { return renderer_; }
    ModelPickState& pickState() { return edit_.picks(); }
    ModelEditHost& edit() { return edit_; }
    const Material* highlightedMaterial = nullptr;

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

  private:
    PMdoc* Document() const;
    void SyncModel();
    ModelEditState EditState() const;
    CameraInput InputFrom(const QPointF& p, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers mods) const;

    ModelCamera camera_;
    ModelRenderer renderer_;
    ModelEditHost edit_;
    std::function<void(ModelRenderSettings&)> settingsSource_;
    std::function<void(int)> updateAllViews_;
    int animationTimer_ = 0;
    bool keyX_ = false, keyY_ = false;
    bool glReady_ = false;
};
