#pragma once
// Unfolding and undoing it, the layout and scale of the development, the 3D
// view's edit modes and edge-selection methods, figure information, help and
// the home page.
#include <QString>
#include <functional>
#include <memory>

class CMainFrame;
class CModelviewerDoc;
class CommandTable;
class DevFigure;
class Model3D;
struct UnfoldUndoChoices;

namespace shell {

// The paper text of the figure information: the paper name by index (empty
// for a custom size), a blank and the orientation word.
QString PaperText(unsigned index, bool landscape);

class UnfoldCommands {
  public:
    // `frame` may be null (tests): the unfold bar's box is then read through
    // `scaleAutoTicked`.
    UnfoldCommands(CModelviewerDoc& doc, CMainFrame* frame);

    // Collaborators; tests replace them.
    std::function<bool()> scaleAutoTicked;
    std::function<bool()> runLayoutDialog;  // true on OK
    std::function<bool(UnfoldUndoChoices&)> runRedoUnfoldDialog;
    std::function<std::unique_ptr<DevFigure>(Model3D*)> unfold;
    std::function<bool(double& scale, bool& scaleTexts)> runScaleDialog;
    std::function<void()> refreshIdleText;
    // The 3D view's two tool windows (split and smooth, shape operations):
    // shown with the mode that uses them; hidden by the other mode commands.
    // Empty until those windows exist.
    std::function<void(int mode)> showModelTool;
    std::function<void(int mode)> hideModelTool;
    // The coordinate-change wizard; true when it changed the model.
    std::function<bool()> changeCoordinates;
    // The folder the help pages sit in (the program's folder).
    QString programDir;

    void OnUnfold();
    void OnRedoUnfold();
    void OnUnfoldButton();
    void OnAutoLayout();
    void OnFigureScale();
    void OnFigureEnlarge();
    void OnFigureShrink();
    void OnModeCutEdges();
    void OnModeAvoidCutEdges();
    void OnEdgePick(int method);
    void OnModeSplitSmooth();
    void OnModeShapeOps();
    void OnChangeCoordinates();
    // The split-and-smooth window's cancel and close.
    void ResetModelEditMode();
    // After each shape operation.
    void RefreshModelEditDisplay();
    void OnFigureInfo();
    void OnHelp();
    void OnHomePage();

    void Install(CommandTable& table);

  private:
    void Rescaled(double scale, bool flag);
    void Idle();
    void Hide(int mode);
    void DrawViewsNow();
    CModelviewerDoc& doc_;
    CMainFrame* frame_;
};

}  // namespace shell
