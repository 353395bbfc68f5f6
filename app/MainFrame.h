#pragma once
// The main window: the splitter with the 3D view (left) and the development
// view (right), the four bars, the status bar, the command table with the
// main menu, the user shortcuts, the window placement and the close order.
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>
#include <functional>
#include <memory>

#include "app/CommandTable.h"
#include "app/ModelReload.h"
#include "app/toolwindows/ToolWindows.h"
#include "core/base/ToolModes.h"

class CModelviewerDoc;
class CUnfoldAnimationDialog;
class ListWindows;
class QCheckBox;
class QDialog;
class QLabel;
class QMimeData;
class QPushButton;
class QSettings;
class QTimer;

// The splitter remembers the ratio the user dragged it to and keeps it on
// every resize.
class CMySplitter : public QSplitter {
  public:
    explicit CMySplitter(QWidget* parent);
    // Sets the left pane to `ratio` of the width and remembers the ratio.
    void ApplyRatio(double ratio);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void Layout();
};

// A toolbar whose floating window has no close box: a torn-off bar can be
// docked again but not closed by accident. Qt's floating toolbars have no
// close box, so nothing needs removing.
class CToolBarNoClose : public QToolBar {
  public:
    CToolBarNoClose(const QString& title, QWidget* parent) : QToolBar(title, parent) {}
};

// The unfold bar: button 1040 "展開" and check box 1042 "全自動".
class CDialogBarNoClose : public QToolBar {
  public:
    explicit CDialogBarNoClose(QWidget* parent);
    // The button reads "展開" before and "元に戻す" after unfolding.
    void ShowDevelopment(bool developed);
    // The box shows bTenkaizuScaleAuto.
    void ShowScaleAuto(bool on);
    QPushButton* unfoldButton = nullptr;
    QCheckBox* scaleAuto = nullptr;
};

class CMainFrame : public QMainWindow {
  public:
    CMainFrame(CModelviewerDoc& doc, QSettings& profile);
    ~CMainFrame() override;

    // The creation steps: bars, status bar, placement, settings, bar state.
    // False when a bar could not be made.
    bool Create();

    CommandTable& commands() { return commands_; }
    CMySplitter* splitter() const { return splitter_; }
    QToolBar* mainToolBar() const { return mainBar_; }
    QToolBar* developmentToolBar() const { return devBar_; }
    CDialogBarNoClose* unfoldBar() const { return unfoldBar_; }
    QToolBar* arrangeToolBar() const { return arrangeBar_; }
    QLabel* messagePane() const { return pane0_; }
    QLabel* sizePane() const { return pane1_; }
    QMenu* recentFileMenu() const { return recentMenu_; }
    QDialog* partsListDialog() const { return partsList_; }
    QDialog* edgeColourPalette() const { return edgePalette_; }
    QDialog* flapTool() const { return flapTool_; }
    QWidget* modelPane() const { return modelPane_; }
    QWidget* developmentPane() const { return devPane_; }
    CUnfoldAnimationDialog* animationDialog() const { return animation_; }
    // The tool windows of the two views (made hidden while creating).
    const toolwin::ToolWindows& toolWindows() const { return toolWindows_; }
    // The 3D view's tool window of edit mode 3 (split and smooth) or 4
    // (shape operations): shown with its current values, or hidden.
    void ShowModelTool(int mode);
    void HideModelTool(int mode);
    // The object, parts and material lists (after Create).
    ListWindows* listWindows() const { return lists_.get(); }

    // The status text for message `id` (57345: the idle guidance).
    void OnSetMessageString(int id, const QString& text = {});
    // Switches the development view's tool (0 none, 1..8).
    void SetTenkaizuEditMode(DevTool mode);
    // Builds the user shortcut table from the settings; none when no entry
    // has a key.
    void RebuildUserAccelerators();
    bool HasUserAccelerators() const { return !userKeys_.empty(); }
    // Whether a mouse drag is in progress in a view: the command table's drag
    // gate. By default the development view's left or right drag answers;
    // a tool host that keeps its own drags answers through `query`.
    void SetDragQuery(std::function<bool()> query) { dragQuery_ = std::move(query); }
    bool DragInProgress() const;
    // The print preview's scale factor for the size pane (0: no preview).
    void SetPrintPreviewFactor(double f) { printPreviewFactor_ = f; }

    // Window title "<document> - <program>".
    void UpdateTitle();
    // Where dropped files go (the application's open-document path).
    void SetDropHandler(std::function<void(const QString&)> h) { dropHandler_ = std::move(h); }
    // A drop: the first local file goes to the drop handler; false when the
    // data names none.
    bool OpenDroppedFile(const QMimeData& data);
    // Called while creating, right at the end (the splash window shows here).
    void SetAfterCreate(std::function<void()> h) { afterCreate_ = std::move(h); }
    // The automatic reload of the model file: checked every second once
    // started; `reload` runs when the file changed.
    void StartModelWatch(std::function<void()> reload);
    // Timer 101: reloads when the model file changed (the timer stops; the
    // reload starts it again).
    void OnTimer(int id);
    bool ModelWatchRunning() const;
    void StopModelWatch();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    bool CreateBars();
    void CreateStatusBar();
    void PlaceToolWindow(QDialog* dlg, bool& firstShow);
    int UserCommandFor(const QKeyEvent& e) const;

    CModelviewerDoc& doc_;
    QSettings& profile_;
    CommandTable commands_;
    CMySplitter* splitter_ = nullptr;
    // The 3D view, wired to the document's update hints and the shell's options.
    QWidget* CreateModelView();
    QWidget* modelPane_ = nullptr;
    QWidget* devPane_ = nullptr;
    bool pointerInModelPane_ = false;  // chooses the idle hint's pane
    CToolBarNoClose* mainBar_ = nullptr;
    CToolBarNoClose* devBar_ = nullptr;
    CDialogBarNoClose* unfoldBar_ = nullptr;
    CToolBarNoClose* arrangeBar_ = nullptr;
    QLabel* pane0_ = nullptr;
    QLabel* pane1_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QDialog* partsList_ = nullptr;
    QDialog* edgePalette_ = nullptr;
    QDialog* flapTool_ = nullptr;
    CUnfoldAnimationDialog* animation_ = nullptr;
    toolwin::ToolWindows toolWindows_;
    void CreateToolWindows();
    bool paletteFirstShow_ = true;
    bool flapToolFirstShow_ = true;
    double printPreviewFactor_ = 0.0;
    struct UserKey {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int command;
    };
    std::vector<UserKey> userKeys_;
    std::function<void(const QString&)> dropHandler_;
    std::function<void()> afterCreate_;
    std::function<void()> reload_;
    std::function<bool()> dragQuery_;
    QTimer* modelWatch_ = nullptr;
    glue::SettleWatch modelSettle_;
    // Last, so that the lists let go of the views before the views go.
    std::unique_ptr<ListWindows> lists_;
};

// The fonts the text tool offers: every family that writes Latin, Japanese or
// symbols, without the vertical-writing "@" faces, each once.
std::vector<std::string> EnumerateSystemFonts();
