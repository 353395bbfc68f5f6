#include "app/MainFrame.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/DevImageCommands.h"
#include "app/DevTextCommands.h"
#include "app/DevViewCommands.h"
#include "app/Document.h"
#include "app/EditCommands.h"
#include "app/ExportCommands.h"
#include "app/IdleText.h"
#include "app/ModelReload.h"
#include "app/OrientWizard.h"
#include "app/PickSound.h"
#include "app/ToolState.h"
#include "app/dialogs/FoldAnimationDialog.h"
#include "app/toolwindows/EdgeColourPalette.h"
#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ModelToolWindows.h"
#include "core/edit/MeshEdit.h"
#include "app/lists/ListWindows.h"
#include "app/lists/PartsListDialog.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "app/settings/sheet/SettingsSheet.h"
#include "core/figure/DevFigure.h"
#include "core/base/Options.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/DisplayState.h"
#include "views/gl/DisplayColors.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/Selection.h"
#include "views/model3d/ModelView.h"

namespace {

// Keeps an OpenGL pane's framebuffer while the splitter squeezes the pane to
// nothing, and when the pane gets its old size back. Qt makes the framebuffer
// again on that return, at the same size, and the window went on showing the
// old one's texture: the pane stayed black until the window was resized. The
// framebuffer is made again only for a new size; the same size repaints.
class GlPaneResizeGuard : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* gl = qobject_cast<QOpenGLWidget*>(watched);
        if (!gl || e->type() != QEvent::Resize) return false;
        const QSize size = static_cast<QResizeEvent*>(e)->size();
        const QSize made = gl->property(kMadeSize).toSize();
        const bool sameRatio = gl->property(kMadeRatio).toDouble() == gl->devicePixelRatioF();
        if (gl->isValid() && !made.isEmpty()) {
            if (size.isEmpty()) return true;
            if (size == made && sameRatio) {
                gl->update();
                return true;
            }
        }
        if (!size.isEmpty()) {
            gl->setProperty(kMadeSize, size);
            gl->setProperty(kMadeRatio, gl->devicePixelRatioF());
        }
        return false;
    }

  private:
    static constexpr const char* kMadeSize = "folderonFramebufferSize";
    static constexpr const char* kMadeRatio = "folderonFramebufferRatio";
};

// Stand-in for the development view until it is built.
class PlaceholderPane : public QWidget {
  public:
    explicit PlaceholderPane(QWidget* parent) : QWidget(parent) {
        setMinimumWidth(0);
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
    }
};

// What the development view reads of the shell's options.
DevDrawOptions DevelopmentDrawOptions() {
    const ShellOptions& so = shellOptions();
    DevDrawOptions o;
    o.gridMM = so.iGridSizeMM;
    o.snapToGrid = so.bSnapToGrid != 0;
    o.dispPartsName = so.bDispPartsName != 0;
    o.useOpenGLToDrawEdgeID = so.bUseOpenGLToDrawEdgeID != 0;
    o.firstLaunch = options().bFirstLaunch != 0;
    const PMdoc* doc = CurrentDocument();
    o.hasModel = doc && doc->model;
    o.applyLineAlpha = so.bApplyTransparencyToEdgeDraw && so.bLineAlpha;
    o.lineAlphaValue = so.dLineAlphaValue;
    const DisplayState& ds = displayState();
    o.faceColorMode = ds.FaceColorMode;
    o.textureSmooth = options().bTextureSmooth != 0;
    const DisplayColor c = GetDisplayColor(kColorEditElement);
    o.editColor = QColor(c.r, c.g, c.b);
    o.paintFlapWithNeighbour = so.bPaintFlapWithNeighboringFaceInsteadOfOffsetFill != 0;
    o.virtualFlapHeightMM = so.iVirtualFlapHeightMM;
    o.showFoldAngles = ds.ShowFoldAngles;
    o.tool = shell::toolState().devTool;
    o.overflowPaint = ds.OverflowPaint;
    return o;
}

// Windows virtual-key codes as Qt keys (letters and digits are the same).
int QtKeyFromVirtual(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);
    switch (vk) {
        case 0x08: return Qt::Key_Backspace;
        case 0x09: return Qt::Key_Tab;
        case 0x0D: return Qt::Key_Return;
        case 0x1B: return Qt::Key_Escape;
        case 0x20: return Qt::Key_Space;
        case 0x21: return Qt::Key_PageUp;
        case 0x22: return Qt::Key_PageDown;
        case 0x23: return Qt::Key_End;
        case 0x24: return Qt::Key_Home;
        case 0x25: return Qt::Key_Left;
        case 0x26: return Qt::Key_Up;
        case 0x27: return Qt::Key_Right;
        case 0x28: return Qt::Key_Down;
        case 0x2D: return Qt::Key_Insert;
        case 0x2E: return Qt::Key_Delete;
        default: return 0;
    }
}

bool IsTextField(const QWidget* w) {
    if (!w) return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
        return true;
    }
    auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}

}  // namespace

// ------------------------------------------------------------------ splitter

CMySplitter::CMySplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(true);
    setOpaqueResize(false);
    connect(this, &QSplitter::splitterMoved, this, [this](int pos, int) {
        if (width() > 0) displayState().SplitterRatio = static_cast<double>(pos) / width();
    });
}

void CMySplitter::ApplyRatio(double ratio) {
    displayState().SplitterRatio = ratio;
    Layout();
}

void CMySplitter::resizeEvent(QResizeEvent* e) {
    QSplitter::resizeEvent(e);
    Layout();
}

void CMySplitter::Layout() {
    if (count() < 2) return;
    const int w = width();
    if (w <= 0) return;
    int left = static_cast<int>(w * displayState().SplitterRatio);
    if (left < 0) left = 0;
    setSizes({left, std::max(0, w - left - handleWidth())});
}

CDialogBarNoClose::CDialogBarNoClose(QWidget* parent)
    : QToolBar(QStringLiteral("展開バー"), parent) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 4, 0);
    unfoldButton = new QPushButton(QStringLiteral("展開"), box);
    unfoldButton->setObjectName(QStringLiteral("UnfoldButton"));
    unfoldButton->setMinimumWidth(72);
    scaleAuto = new QCheckBox(QStringLiteral("全自動"), box);
    scaleAuto->setObjectName(QStringLiteral("ScaleAutoCheck"));
    row->addWidget(unfoldButton);
    row->addWidget(scaleAuto);
    addWidget(box);
}

void CDialogBarNoClose::ShowDevelopment(bool developed) {
    const QString text = developed ? QStringLiteral("元に戻す") : QStringLiteral("展開");
    if (unfoldButton->text() != text) unfoldButton->setText(text);
}

void CDialogBarNoClose::ShowScaleAuto(bool on) {
    if (scaleAuto->isChecked() != on) scaleAuto->setChecked(on);
}

// --------------------------------------------------------------------- frame

CMainFrame::CMainFrame(CModelviewerDoc& doc, QSettings& profile)
    : doc_(doc), profile_(profile), commands_(this) {
    setObjectName(QStringLiteral("MainFrame"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The commands exist from construction on, so that the application can
    // give its own commands their handlers before the window is created, and
    // first of all, so that the views' commands below find their rows.
    shell::CommandQueries queries;
    queries.dragInProgress = [this] { return DragInProgress(); };
    queries.partsListVisible = [this] { return partsList_ && partsList_->isVisible(); };
    queries.devViewPresent = [this] { return dynamic_cast<CTenkaizuView*>(devPane_) != nullptr; };
    queries.flapSidePicked = [this] {
        auto* v = dynamic_cast<CTenkaizuView*>(devPane_);
        return v && v->HasPickedEdge();
    };
    shell::DefineCommands(commands_, std::move(queries));
    // The splitter with the two views.
    splitter_ = new CMySplitter(this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    // No OpenGL widget on the offscreen platform (the widget tests run there).
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (offscreen) {
        modelPane_ = new PlaceholderPane(splitter_);
    } else {
        modelPane_ = CreateModelView();
    }
    modelPane_->setObjectName(QStringLiteral("ModelView"));
    if (offscreen) {
        devPane_ = new PlaceholderPane(splitter_);
    } else {
        auto* devView = new CTenkaizuView(splitter_);
        devView->SetOptionsProvider(DevelopmentDrawOptions);
        devView->SetWheelInvert([] { return shellOptions().bZoomWheelInvert != 0; });
        // A tool's finished edit goes through this window's document.
        ToolContext ports;
        ports.updateAllViews = [this](int hint) { doc_.UpdateAllViews(hint); };
        ports.setModified = [this] { doc_.SetModifiedFlag(true); };
        ports.refreshIdleText = [this] { OnSetMessageString(cmd::kIdlePrompt); };
        ports.keepCenterAfterRotate = [] { return shellOptions().bKeepCenterAfterRotate != 0; };
        ports.animateFaceCheck = [] { return shellOptions().bUseAnimationForFaceCheck != 0; };
        // Context menus, links and status notes of the development view.
        ports.requestMenu = [this, devView](int id, ScreenPoint at) {
            QMenu* m = shell::BuildDevContextMenu(id, commands_, CurrentDocument(), devView);
            m->setAttribute(Qt::WA_DeleteOnClose);
            m->popup(devView->mapToGlobal(QPoint(at.x, at.y)));
        };
        ports.openUrl = [](const std::string& url) {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
        };
        ports.showStatus = [this](const std::string& text) {
            statusBar()->showMessage(QString::fromStdString(text), 3000);
        };
        shell::InstallTextDialogPort(ports, devView);
        devView->SetToolPorts(std::move(ports));
        doc_.AddViewListener([v = QPointer<CTenkaizuView>(devView)](int hint) {
            if (v) v->OnUpdate(hint);
        });
        devPane_ = devView;
    }
    devPane_->setObjectName(QStringLiteral("DevelopmentView"));
    splitter_->addWidget(modelPane_);
    splitter_->addWidget(devPane_);
    auto* guard = new GlPaneResizeGuard(this);
    modelPane_->installEventFilter(guard);
    devPane_->installEventFilter(guard);
    setCentralWidget(splitter_);
    resize(1200, 800);
    commands_.SetAfterUpdate([this](const CommandState& s) {
        if (unfoldBar_) {
            unfoldBar_->ShowDevelopment(s.doc && s.doc->development);
            // The layout dialog and the start change the setting behind the
            // box's back.
            unfoldBar_->ShowScaleAuto(options().bTenkaizuScaleAuto != 0);
        }
        // Its slider works on the development, which any update may have
        // taken away or brought.
        if (toolWindows_.render) toolWindows_.render->UpdateEnables();
    });
    recentMenu_ = shell::BuildMainMenu(*menuBar(), commands_);
    // A menu draws an item's icon where its check mark goes: an item that
    // can be ticked shows its tick instead (the toolbars keep the icon).
    for (const CommandTable::Command& c : commands_.commands()) {
        if (c.action && c.action->isCheckable()) c.action->setIconVisibleInMenu(false);
    }
}

QWidget* CMainFrame::CreateModelView() {
    auto* modelView = new CModelviewerView(splitter_);
    modelView->SetSettingsSource([](ModelRenderSettings& s) {
        const ShellOptions& so = shellOptions();
        s.useEdgeColor = so.bUseEdgeColor != 0;
        s.zoomWheelInvert = so.bZoomWheelInvert != 0;
        s.animationSpeedIndex = so.iFaceCheckAnimationSpeedIndex;
        const shell::ToolState& ts = shell::toolState();
        s.editMode = ts.modelMode;
        s.devTool = ts.devTool;
        s.shapeSubMode = ts.shapeOperation;
        s.symmetricSelection = ts.symmetricEdgeEdit;
    });
    modelView->SetUpdateAllViews([this](int hint) { doc_.UpdateAllViews(hint); });
    // The edit events of the 3D view: views, parts list, the pick sound and
    // message boxes (null: the platform's).
    ModelEditPorts ports;
    ports.updateAllViews = [this](int hint) { doc_.UpdateAllViews(hint); };
    ports.syncPartsList = [this] {
        if (auto* p = dynamic_cast<CPartsListDialog*>(partsList_)) p->SyncSelection();
    };
    ports.playPickSound = [] { shell::PlayPickSound(shellOptions().bSoundForPick != 0); };
    ports.setModified = [this] { doc_.SetModifiedFlag(true); };
    ports.refreshIdleText = [this] { OnSetMessageString(cmd::kIdlePrompt); };
    modelView->SetEditPorts(std::move(ports));
    modelView->SetModifiedHook([this] { doc_.SetModifiedFlag(true); });
    modelView->SetEditModeHook([this](ModelEditMode mode) {
        shell::toolState().modelMode = mode;
        doc_.UpdateAllViews(kHintEditModeChanged);
    });
    doc_.AddViewListener([modelView](int hint) { modelView->OnUpdate(hint); });
    return modelView;
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
}

bool CMainFrame::DragInProgress() const {
    if (dragQuery_) return dragQuery_();
    const auto* v = dynamic_cast<const CTenkaizuView*>(devPane_);
    return v && (v->core().dragging || v->tools().Busy());
}

bool CMainFrame::Create() {
    commands_.SetAfterCommand([this] { OnSetMessageString(cmd::kIdlePrompt); });
    doc_.AddViewListener([this](int) { commands_.UpdateAll(); });
    doc_.SetTitleListener([this] { UpdateTitle(); });

    // The commands this window handles itself.
    static const std::pair<int, DevTool> kTools[] = {
        {cmd::kToolSelect, DevTool::Select},
        {cmd::kToolFlap, DevTool::Flap},
        {cmd::kToolRotate, DevTool::Rotate},
        {cmd::kToolSeparateJoin, DevTool::SeparateJoin},
        {cmd::kToolText, DevTool::Text},
        {cmd::kToolPartsList, DevTool::PartsList},
        {cmd::kToolEdgeColour, DevTool::EdgeColour},
        {cmd::kToolMeasure, DevTool::Measure}};
    for (auto [id, mode] : kTools) {
        commands_.SetHandler(id, [this, mode = mode] { SetTenkaizuEditMode(mode); });
    }
    commands_.SetHandler(cmd::kSplitView, [this] { splitter_->ApplyRatio(0.5); });
    commands_.SetHandler(cmd::kDevelopmentOnly, [this] { splitter_->ApplyRatio(0.0); });
    commands_.SetHandler(cmd::kAppExit, [this] { close(); });
    commands_.SetHandler(cmd::kFileNew, [this] { doc_.NewDocument(); });
    animation_ = new CUnfoldAnimationDialog(this);
    CreateToolWindows();
    shell::EditCommandWindows windows;
    windows.showRenderSettings = [this] {
        toolWindows_.render->LoadSettings();
        toolWindows_.render->show();
        toolWindows_.render->raise();
    };
    windows.refreshRenderSettings = [this] { toolWindows_.render->LoadSettings(); };
    windows.showPartsList = [this] { lists_->ShowPartsList(); };
    windows.showObjectList = [this] { lists_->ShowObjectList(); };
    commands_.SetHandler(cmd::kTextureSettings, [this] { lists_->ShowMaterialList(); });
    windows.resetPickStates = [this] {
        if (auto* v = dynamic_cast<CModelviewerView*>(modelPane_)) v->ResetPickState();
    };
    windows.resetCamera = [this] {
        if (auto* v = dynamic_cast<CModelviewerView*>(modelPane_)) {
            v->ResetCamera();
            v->SetupProjection();
        }
    };
    windows.startAnimation = [this] { animation_->Start(); };
    windows.stopAnimation = [this] { animation_->Stop(); };
    shell::InstallEditCommands(commands_, doc_, windows);
    // After DefineCommands: a handler for an id the table does not hold yet
    // would be dropped.
    shell::InstallDevViewCommands(commands_,
                                  [this] { return dynamic_cast<CTenkaizuView*>(devPane_); });
    shell::InstallDevImageCommands(commands_,
                                   [this] { return dynamic_cast<CTenkaizuView*>(devPane_); });
    shell::InstallDevTextCommands(commands_,
                                  [this] { return dynamic_cast<CTenkaizuView*>(devPane_); });
    commands_.SetHandler(cmd::kPaperAndPrint, [this] { shell::OnPaperAndPrintSettings(doc_); });
    // The settings sheet; on OK the user shortcuts are rebuilt at once.
    commands_.SetHandler(cmd::kOptions, [this] {
        PMdoc* d = CurrentDocument();
        if (!d) return;
        sheet::SheetPorts ports;
        ports.rebuildShortcuts = [this] { RebuildUserAccelerators(); };
        ports.reloadEdgeColours = [this] {
            if (toolWindows_.palette) toolWindows_.palette->LoadColors();
        };
        ports.updateAllViews = [this](int hint) { doc_.UpdateAllViews(hint); };
        sheet::OnOptions(*d, this, ports);
    });
    shell::InstallExportCommands(commands_, doc_, this);
    glue::InstallReloadCommand(commands_, doc_, *this);

    if (!CreateBars()) return false;
    CreateStatusBar();
    setAcceptDrops(true);

    // Window placement of the last run.
    profile_.beginGroup(QStringLiteral("Window"));
    const int left = profile_.value(QStringLiteral("left"), 0).toInt();
    const int top = profile_.value(QStringLiteral("top"), 0).toInt();
    const int right = profile_.value(QStringLiteral("right"), 0).toInt();
    const int bottom = profile_.value(QStringLiteral("bottom"), 0).toInt();
    profile_.endGroup();
    if (right - left > 0 && bottom - top > 0) setGeometry(left, top, right - left, bottom - top);

    // The tool windows that the tool switch shows.
    lists_ = std::make_unique<ListWindows>(doc_, this, modelPane_, devPane_);
    lists_->parts()->setTool = [this](DevTool mode) { SetTenkaizuEditMode(mode); };
    partsList_ = lists_->parts();

    settings::LoadSettings(profile_, CurrentDocument());
    // The saved view angle of the drawing settings.
    if (auto* v = dynamic_cast<CModelviewerView*>(modelPane_))
        v->camera().k = toolwin::ViewAngleScale(shellOptions().iModelViewParsSlide);
    RebuildUserAccelerators();
    unfoldBar_->scaleAuto->setChecked(options().bTenkaizuScaleAuto != 0);
    connect(unfoldBar_->scaleAuto, &QCheckBox::toggled, this,
            [](bool on) { options().bTenkaizuScaleAuto = on ? 1 : 0; });
    splitter_->ApplyRatio(displayState().SplitterRatio);
    InstalledFontNames = EnumerateSystemFonts();

    const QByteArray state = profile_.value(QStringLiteral("ControlBars/State")).toByteArray();
    if (!state.isEmpty()) restoreState(state);

    qApp->installEventFilter(this);
    commands_.StartIdleTimer(150);
    UpdateTitle();
    commands_.UpdateAll();
    OnSetMessageString(cmd::kIdlePrompt);
    if (afterCreate_) afterCreate_();
    return true;
}

bool CMainFrame::CreateBars() {
    auto addSlots = [this](QToolBar* bar, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0) bar->addSeparator();
            else if (QAction* a = commands_.action(id)) bar->addAction(a);
        }
    };
    auto make = [this](const char* name, const QString& title) {
        auto* bar = new CToolBarNoClose(title, this);
        bar->setObjectName(QLatin1String(name));
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return bar;
    };

    mainBar_ = make("MainToolBar", QStringLiteral("メインツールバー"));
    addSlots(mainBar_, {cmd::kFileOpen, cmd::kSave, 0, cmd::kLighting, cmd::kTexturedFaces, 0,
                        cmd::kEdgePickShortestPath, cmd::kEdgePickSingle, 0, cmd::kModeCutEdges,
                        cmd::kModeSplitSmooth, cmd::kModeShapeOps, cmd::kSymmetricSelection,
                        cmd::kResetModelPosition, 0, cmd::kSplitView, cmd::kDevelopmentOnly});
    addToolBar(Qt::TopToolBarArea, mainBar_);

    unfoldBar_ = new CDialogBarNoClose(this);
    unfoldBar_->setObjectName(QStringLiteral("UnfoldBar"));
    unfoldBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::TopToolBarArea, unfoldBar_);

    addToolBarBreak(Qt::TopToolBarArea);

    devBar_ = make("DevelopmentToolBar", QStringLiteral("展開図ツールバー"));
    addSlots(devBar_, {cmd::kToolSelect, cmd::kToolRotate, cmd::kToolSeparateJoin,
                       cmd::kToolEdgeColour, cmd::kToolFlap, cmd::kToolText, cmd::kPasteImage,
                       cmd::kToolPartsList, cmd::kUndo, cmd::kRedo, 0, cmd::kEmphasizeFolds,
                       cmd::kWholeFigure, cmd::kAutoLayout, cmd::kShowPageNumbers,
                       cmd::kExportImage, cmd::kCopy, cmd::kFilePrint});
    addToolBar(Qt::TopToolBarArea, devBar_);

    arrangeBar_ = make("ArrangeToolBar", QStringLiteral("整列ツールバー"));
    arrangeBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addSlots(arrangeBar_, {cmd::kAlignLeft, cmd::kAlignHCenter, cmd::kAlignRight, cmd::kAlignTop,
                           cmd::kAlignVCenter, cmd::kAlignBottom, 0, cmd::kRotateLeft,
                           cmd::kRotateRight, 0, cmd::kGroup, cmd::kUngroup});
    addToolBar(Qt::TopToolBarArea, arrangeBar_);

    // The unfold button runs the unfold command when it is enabled.
    QAction* unfold = commands_.action(cmd::kUnfoldButton);
    connect(unfoldBar_->unfoldButton, &QPushButton::clicked, unfold, &QAction::trigger);
    connect(unfold, &QAction::changed, unfoldBar_->unfoldButton,
            [this, unfold] { unfoldBar_->unfoldButton->setEnabled(unfold->isEnabled()); });
    unfoldBar_->unfoldButton->setEnabled(unfold->isEnabled());
    return true;
}

void CMainFrame::CreateStatusBar() {
    pane0_ = new QLabel(this);
    pane0_->setObjectName(QStringLiteral("MessagePane"));
    pane1_ = new QLabel(shell::Str(1), this);
    pane1_->setObjectName(QStringLiteral("SizePane"));
    pane1_->setFixedWidth(380);
    pane1_->setFrameShape(QFrame::StyledPanel);
    statusBar()->addWidget(pane0_, 1);
    statusBar()->addPermanentWidget(pane1_);
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(doc_.GetTitle() + QStringLiteral(" - ") + shell::AppTitle());
}

void CMainFrame::OnSetMessageString(int id, const QString& text) {
    const PMdoc* d = CurrentDocument();
    if (d && d->development) {
        pane1_->setText(AssembledSizeText(*d, printPreviewFactor_ > 0 ? printPreviewFactor_ : 1.0));
    }
    if (id != cmd::kIdlePrompt) {
        pane0_->setText(text);
        return;
    }
    IdleState s;
    s.hasModel = d && d->model;
    s.hasDevelopment = d && d->development;
    s.devTool = shell::toolState().devTool;
    s.modelMode = shell::toolState().modelMode;
    s.edgeSelection = displayState().EdgeSelectionMethod;
    s.symmetric = shell::toolState().symmetricEdgeEdit;
    s.shapeSubMode = shell::toolState().shapeOperation;
    s.pointerInModelPane = pointerInModelPane_;
    const IdleGuidance g = ChooseIdleGuidance(s);
    if (g.clearSizePane) pane1_->clear();
    pane0_->setText(g.stringId ? shell::Str(g.stringId) : QString());
}

void CMainFrame::PlaceToolWindow(QDialog* dlg, bool& firstShow) {
    if (firstShow) {
        // Below the development toolbar, the first time only.
        dlg->move(devBar_->mapToGlobal(QPoint(0, devBar_->height())));
        firstShow = false;
    }
    dlg->show();
}

void CMainFrame::SetTenkaizuEditMode(DevTool mode) {
    shell::toolState().devTool = mode;
    doc_.UpdateAllViews(kHintToolSwitched);
    OnSetMessageString(cmd::kIdlePrompt);

    PMdoc* d = CurrentDocument();
    if (mode == DevTool::PartsList && d) {
        // The list hears of the new selection once, when it is complete.
        ClearSelection(d->selection, false);
        if (d->development) {
            for (auto& part : d->development->parts) {
                if (part->object && part->object->IsVisible()) {
                    AddToSelection(d->selection, part.get(), false);
                }
            }
        }
        SyncPartsListSelection();
        if (d->development) uiHooks().RebuildPartsList(*d->development);
        partsList_->show();
    } else {
        partsList_->hide();
    }
    if (mode == DevTool::EdgeColour) {
        toolWindows_.palette->LoadColors();
        PlaceToolWindow(edgePalette_, paletteFirstShow_);
    } else {
        edgePalette_->hide();
    }
    if (mode == DevTool::Flap)
        PlaceToolWindow(flapTool_, flapToolFirstShow_);
    else flapTool_->hide();
}

void CMainFrame::RebuildUserAccelerators() {
    userKeys_.clear();
    for (const UserShortcut& e : shellOptions().UserShortcutTable) {
        if (e.key == 0) continue;
        UserKey k;
        k.command = e.command;
        k.qtKey = (e.fVirt & 1) ? QtKeyFromVirtual(e.key) : QChar(e.key).toUpper().unicode();
        k.mods = {};
        if (e.fVirt & 4) k.mods |= Qt::ShiftModifier;
        if (e.fVirt & 8) k.mods |= Qt::ControlModifier;
        if (e.fVirt & 16) k.mods |= Qt::AltModifier;
        if (k.qtKey) userKeys_.push_back(k);
    }
}

int CMainFrame::UserCommandFor(const QKeyEvent& e) const {
    const Qt::KeyboardModifiers mods =
        e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    for (const UserKey& k : userKeys_) {
        if (k.qtKey == e.key() && k.mods == mods) return k.command;
    }
    return 0;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Enter && (watched == modelPane_ || watched == devPane_)) {
        // The idle hint follows the pane the pointer works in.
        const bool inModel = watched == modelPane_;
        if (inModel != pointerInModelPane_) {
            pointerInModelPane_ = inModel;
            OnSetMessageString(cmd::kIdlePrompt);
        }
    }
    if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) &&
        !userKeys_.empty() && isActiveWindow() && !QApplication::activeModalWidget() &&
        !IsTextField(QApplication::focusWidget())) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (const int command = UserCommandFor(*ke)) {
            // The user's table goes before the menu shortcuts: taking the
            // override turns the key into a plain key press, which runs here.
            e->accept();
            if (e->type() == QEvent::KeyPress && !ke->isAutoRepeat()) commands_.Execute(command);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (!shellOptions().SettingsWereReset) {
        const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
        profile_.beginGroup(QStringLiteral("Window"));
        profile_.setValue(QStringLiteral("left"), r.left());
        profile_.setValue(QStringLiteral("top"), r.top());
        profile_.setValue(QStringLiteral("right"), r.left() + r.width());
        profile_.setValue(QStringLiteral("bottom"), r.top() + r.height());
        profile_.setValue(QStringLiteral("show"), isMaximized() ? 3 : isMinimized() ? 2 : 1);
        profile_.endGroup();
        if (printPreviewFactor_ <= 0) profile_.setValue(QStringLiteral("ControlBars/State"), saveState());
    }
    // Saved also when the user then keeps the program open at the save question.
    settings::SaveSettings(profile_, CurrentDocument());
    if (!doc_.SaveModified()) {
        e->ignore();
        return;
    }
    e->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
    if (OpenDroppedFile(*e->mimeData())) e->acceptProposedAction();
}

bool CMainFrame::OpenDroppedFile(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            if (dropHandler_) dropHandler_(url.toLocalFile());
            return true;
        }
    }
    return false;
}

void CMainFrame::StartModelWatch(std::function<void()> reload) {
    reload_ = std::move(reload);
    if (!modelWatch_) {
        modelWatch_ = new QTimer(this);
        connect(modelWatch_, &QTimer::timeout, this, [this] { OnTimer(101); });
    }
    modelSettle_.Reset();
    modelWatch_->start(1000);
}

void CMainFrame::StopModelWatch() {
    if (modelWatch_) modelWatch_->stop();
}

bool CMainFrame::ModelWatchRunning() const {
    return modelWatch_ && modelWatch_->isActive();
}

void CMainFrame::OnTimer(int id) {
    if (id != 101) return;
    PMdoc* d = CurrentDocument();
    // Never while a modal window or a long operation runs: the reload replaces
    // the document they work on. The next tick tries again.
    if (!d || !reload_ || QApplication::activeModalWidget() || !isEnabled()) return;
    if (!d->IsModelFileUpdated()) {
        modelSettle_.Reset();
        return;
    }
    // A file still being written is left until it has settled.
    if (!modelSettle_.Tick(glue::StampOf(QString::fromStdString(d->sourceModelPath)),
                           d->modelFileTime))
        return;
    activateWindow();
    raise();
    modelWatch_->stop();
    reload_();
}

// ------------------------------------------------------------ tool windows

void CMainFrame::CreateToolWindows() {
    toolwin::ToolWindowHooks hooks;
    hooks.selectTool = [this] { SetTenkaizuEditMode(DevTool::Select); };
    hooks.updateAllViews = [this](int hint) { doc_.UpdateAllViews(hint); };
    hooks.afterLayoutEdit = [this] {
        PMdoc* d = CurrentDocument();
        if (!d || !d->development) return;
        d->UpdatePageCount(true);
        d->PushUndoDevelopment(0);
        if (displayState().InterferenceCheckOn) d->development->CheckInterference();
        doc_.SetModifiedFlag(true);
        doc_.UpdateAllViews(kHintRedraw);
    };
    auto viewOnly = [this] {
        shell::toolState().modelMode = ModelEditMode::View;
        OnSetMessageString(cmd::kIdlePrompt);
        doc_.UpdateAllViews(kHintRedraw);
    };
    hooks.resetModelEditMode = viewOnly;
    hooks.runEdgeSubdivision = [this, viewOnly] {
        PMdoc* d = CurrentDocument();
        if (d && RunEdgeSubdivision(*d)) doc_.SetModifiedFlag(true);
        viewOnly();
    };
    hooks.endShapeOperation = [this] {
        shell::EndShapeOperationMode(doc_, [this] { toolWindows_.split->hide(); });
        OnSetMessageString(cmd::kIdlePrompt);
    };
    hooks.refreshModelEditDisplay = [this] {
        doc_.UpdateAllViews(kHintEditModeChanged);
        OnSetMessageString(cmd::kIdlePrompt);
    };
    QPointer<CModelviewerView> view(dynamic_cast<CModelviewerView*>(modelPane_));
    hooks.setViewScale = [view](double k) {
        if (!view) return;
        view->camera().k = k;
        view->SetupProjection();
    };
    toolWindows_ = toolwin::CreateToolWindows(this, hooks);
    edgePalette_ = toolWindows_.palette;
    flapTool_ = toolWindows_.flap;
    std::function<void(double, double)> rotateTo;
    if (view) {
        rotateTo = [view](double ax, double ay) {
            if (view) view->StartRotateTo(ax, ay);
        };
    }
    toolwin::InstallToolWindowPorts(toolWindows_, std::move(rotateTo));
}

void CMainFrame::ShowModelTool(int mode) {
    if (mode == 3) {
        toolWindows_.split->LoadLimits();
        toolWindows_.split->show();
    } else if (mode == 4) {
        toolWindows_.shape->LoadOperation();
        toolWindows_.shape->show();
    }
}

void CMainFrame::HideModelTool(int mode) {
    if (mode == 3) toolWindows_.split->hide();
    else if (mode == 4) toolWindows_.shape->hide();
}

std::vector<std::string> EnumerateSystemFonts() {
    std::vector<std::string> names;
    {
        for (const QString& family : QFontDatabase::families()) {
            const QList<QFontDatabase::WritingSystem> systems =
                QFontDatabase::writingSystems(family);
            const bool wanted = systems.isEmpty() || systems.contains(QFontDatabase::Latin) ||
                                systems.contains(QFontDatabase::Japanese) ||
                                systems.contains(QFontDatabase::Symbol);
            if (!wanted || family.startsWith(QLatin1Char('@'))) continue;
            std::string name = family.toStdString();
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    return names;
}
