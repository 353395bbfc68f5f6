#pragma once
// The modeless tool windows of the two views: the flap tool, the edge-colour
// palette, the split-and-smooth panel, the shape-operation palette and the
// drawing settings. The main frame creates them hidden, shows and hides them
// as tools and 3D edit modes change, and hands them the few frame operations
// they call (ToolWindowHooks). Their decisions are in ToolWindowLogic.h.
// Controls carry their resource number as object name.
#include <QDialog>
#include <functional>

class QWidget;

namespace toolwin {

// The frame operations the windows call; each may stay empty (tests, the
// dialog gallery).
struct ToolWindowHooks {
    // The development view's tool back to select and move (tool 1).
    std::function<void()> selectTool;
    // Every view updates with the hint.
    std::function<void(int hint)> updateAllViews;
    // After an edit of the whole development: pages, undo entry, modified
    // flag, redraw.
    std::function<void()> afterLayoutEdit;
    // The 3D view back to view-only (split panel's close).
    std::function<void()> resetModelEditMode;
    // Split the marked edges, smooth, view-only mode.
    std::function<void()> runEdgeSubdivision;
    // The shape-operation palette's close.
    std::function<void()> endShapeOperation;
    // After the shape operation changed: hint 13 and the status text.
    std::function<void()> refreshModelEditDisplay;
    // The 3D camera's scale, with the projection set up again.
    std::function<void(double k)> setViewScale;

    void Update(int hint) const {
        if (updateAllViews) updateAllViews(hint);
    }
};

// A modeless Qt tool window over the frame; its close box (and Esc) runs
// OnCloseBox, then hides the window.
class CToolWindow : public QDialog {
  public:
    CToolWindow(const char* name, const QString& title, QWidget* parent);
    void SetHooks(ToolWindowHooks h) { hooks_ = std::move(h); }
    // The control with resource number `id`.
    template <class T>
    T* Control(int id) const {
        return findChild<T*>(QString::number(id));
    }

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    // What the close box does before the window hides.
    virtual void OnCloseBox() {}
    ToolWindowHooks hooks_;
};

class CFlapToolDialog;
class CEdgeColorToolDialog;
class CEdgeSubdivDialog;
class CModelEditToolDialog;
class CRenderSettingDialog;

// The five windows of a frame.
struct ToolWindows {
    CFlapToolDialog* flap = nullptr;
    CEdgeColorToolDialog* palette = nullptr;
    CEdgeSubdivDialog* split = nullptr;
    CModelEditToolDialog* shape = nullptr;
    CRenderSettingDialog* render = nullptr;
};

// Creates the five windows hidden, owned by `frame`, with the hooks.
ToolWindows CreateToolWindows(QWidget* frame, const ToolWindowHooks& hooks);
// Points the editing tools' ports (views/development/tools/ToolWindowPorts.h)
// at the windows; `rotateTo` turns the 3D view (may be empty).
void InstallToolWindowPorts(const ToolWindows& w,
                            std::function<void(double, double)> rotateTo);

}  // namespace toolwin
