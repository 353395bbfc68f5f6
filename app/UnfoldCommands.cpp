/*
 * Carries out the commands that turn the model into a flat development and back, rescale and lay
 * it out, and switch the 3D view's edit modes. Install binds command ids to the handlers, which
 * work on the current document and reach dialogs, the unfolder and the tool windows through
 * replaceable functions. Scale and layout changes follow one path: edit, push an undo snapshot,
 * mark the document modified, update the views with a hint. The edit mode lives in the shared tool
 * state, so handlers set it before they ask the views to redraw.
 */
#include "app/UnfoldCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/OrientWizard.h"
#include "app/QtPlatform.h"
#include "app/ShellServices.h"
#include "app/ToolState.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/RedoUnfoldWindow.h"
#include "app/dialogs/SmallControls.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "core/document/Document.h"
#include "core/edit/FoldAnimation.h"
#include "core/base/Globals.h"
#include "core/unfold/Layout.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/unfold/Unfolder.h"
#include "views/DisplayState.h"

namespace shell {
namespace {

PMdoc* Doc() {
    return CurrentDocument();
}

// Null without a document as well as before unfolding, so one test covers both.
DevFigure* Dev() {
    PMdoc* d = CurrentDocument();
    return d ? d->development.get() : nullptr;
}

}  // namespace

// An index of 11 or more gives just the blank and the orientation word; index 1 in portrait gives
// "A3 " and text 214.
QString PaperText(unsigned index, bool landscape) {
    static const char* const kNames[] = {"A4", "A3", "A2", "A1", "B5", "B4",
                                         "B3", "B2", "B1", "Letter", "Legal"};
    const QString name = index < 11 ? QString::fromLatin1(kNames[index]) : QString();
    return name + QLatin1Char(' ') + Str(landscape ? 215 : 214);
}

// Fills in the real collaborators; showModelTool and hideModelTool stay empty here, so their
// callers test them first. Several lambdas capture this, so the object must stay where it was
// built while they are in use.
UnfoldCommands::UnfoldCommands(CModelviewerDoc& doc, CMainFrame* frame) : doc_(doc), frame_(frame) {
    scaleAutoTicked = [this] {
        if (frame_ && frame_->unfoldBar()) return frame_->unfoldBar()->scaleAuto->isChecked();
        return options().bTenkaizuScaleAuto != 0;
    };
    runLayoutDialog = [] { return shell::RunLayoutDialog(); };
    changeCoordinates = [this] { return shell::ChangeModelCoordinates(doc_, true); };
    runRedoUnfoldDialog = [](UnfoldUndoChoices& choices) {
        CUnfoldUndoWindow dlg(choices);
        return dlg.DoModal() == QDialog::Accepted;
    };
    unfold = [](Model3D* model) {
        CUnfolder unfolder;
        return unfolder.Unfold(model);
    };
    // Writes to its two arguments on OK only. It reads the model without a test, so the caller
    // makes sure there is one.
    runScaleDialog = [](double& scale, bool& scaleTexts) {
        const PMdoc* d = CurrentDocument();
        CTenkaizuSizeDialog dlg;
        const Model3D& m = *d->model;
        for (int i = 0; i < 3; ++i) {
            // An axis running from -2 to 3 has an extent of 5; the dialog's sizes come from these
            // extents and the scale.
            dlg.calc.extent[i] = m.maxCorner[i] - m.minCorner[i];
        }
        dlg.scale = scale;
        dlg.scaleText = QString::asprintf("%lf", scale);
        dlg.calc.SizesFromScale(scale, dlg.sizes);
        if (dlg.DoModal() != QDialog::Accepted) return false;
        scale = dlg.scale;
        scaleTexts = dlg.scaleTexts != 0;
        return true;
    };
    refreshIdleText = [this] {
        if (frame_) frame_->OnSetMessageString(cmd::kIdlePrompt);
    };
    programDir = QCoreApplication::applicationDirPath();
}

void UnfoldCommands::Idle() {
    if (refreshIdleText) refreshIdleText();
}

void UnfoldCommands::DrawViewsNow() {
    // Under the caller's wait cursor: on a large model the views take
    // seconds to draw what changed.
    if (frame_) frame_->repaint();
}

// Window numbers as for showModelTool: 3 is split and smooth, 4 is shape operations.
void UnfoldCommands::Hide(int mode) {
    if (hideModelTool) hideModelTool(mode);
}

// Takes a model without a development through three stages: show and measure its objects, settle
// the scale, unfold. A cancel at the scale puts visibility and bounds back; a null result from the
// unfolder puts the tools back; success hands the figure to the document.
void UnfoldCommands::OnUnfold() {
    PMdoc* d = Doc();
    if (!d || !d->model || d->development) return;
    Model3D& m = *d->model;
    // The layout dialog proposes its scale from the whole model's bounds. A
    // cancel there must leave the work as it was: the newest history entry
    // is the current model, and undo and redo give back that entry.
    struct Kept {
        // One pair per object in the model's order, visible first, shown second.
        std::vector<std::pair<uint8_t, uint8_t>> visibility;
        double center[3], minCorner[3], maxCorner[3], size;
        int thinAxis;
    } kept;
    kept.visibility.reserve(m.objects.size());
    // The model's bounds, into the kept copy or back (the same member names).
    auto copyBounds = [](const auto& from, auto& to) {
        std::copy(std::begin(from.center), std::end(from.center), to.center);
        std::copy(std::begin(from.minCorner), std::end(from.minCorner), to.minCorner);
        std::copy(std::begin(from.maxCorner), std::end(from.maxCorner), to.maxCorner);
        to.size = from.size;
        to.thinAxis = from.thinAxis;
    };
    {
        // A large model takes its time to be drawn and measured again.
        const WaitCursor wait;
        for (auto& o : m.objects) {
            kept.visibility.emplace_back(o->visible, o->shown);
            o->visible = 1;
            o->shown = 1;
        }
        // Copied before ComputeBounds runs, while the old values are still there, and after the
        // loop has switched the objects on for the measuring.
        copyBounds(m, kept);
        doc_.UpdateAllViews(kHintRedraw);
        m.ComputeBounds();
    }
    // The tick is stored even if the dialog is then cancelled. When it is set, the dialog is
    // skipped.
    options().bTenkaizuScaleAuto = scaleAutoTicked() ? 1 : 0;
    if (!options().bTenkaizuScaleAuto && !runLayoutDialog()) {
        const WaitCursor wait;
        // Stops at the shorter list, so the index stays inside both.
        for (size_t i = 0; i < m.objects.size() && i < kept.visibility.size(); ++i) {
            m.objects[i]->visible = kept.visibility[i].first;
            m.objects[i]->shown = kept.visibility[i].second;
        }
        copyBounds(kept, m);
        doc_.UpdateAllViews(kHintRedraw);
        return;
    }
    // Every step from here to the views drawn anew may take seconds on a
    // large model; the progress window shows over the unfolder's own part.
    const WaitCursor wait;
    // The tools change only once the unfold goes ahead: a cancel leaves them
    // as they were.
    const ToolState keptTools = shell::toolState();
    shell::toolState().modelMode = ModelEditMode::View;
    shell::toolState().devTool = DevTool::Select;
    Hide(3);
    Hide(4);
    m.ResetFlapAngles();
    m.UpdateEdgeGeometry();
    doc_.SetModifiedFlag(true);
    d->ClearUndoModel();
    std::unique_ptr<DevFigure> fig = unfold(&m);
    if (!fig) {
        shell::toolState() = keptTools;
        // The cast hands over the mode's own value as the window number, so these two enum values
        // have to match the 3 and 4 used elsewhere. Only these modes have a window to bring back.
        const int mode = static_cast<int>(keptTools.modelMode);
        if (showModelTool && (keptTools.modelMode == ModelEditMode::SplitSmooth ||
                              keptTools.modelMode == ModelEditMode::ShapeOps))
            showModelTool(mode);
        Idle();
        doc_.UpdateAllViews(kHintEditModeChanged);
        return;
    }
    // Ownership passes to the document; fig is empty from here, so the figure is reached through
    // d->development.
    d->SetDevelopment(std::move(fig));
    d->NamePartsAfterObjects();
    UpdateModelDisplayPositions(m);
    // Texts set aside by OnRedoUnfold come back as copies, and the store is then emptied so that a
    // later unfold does not add them again.
    for (auto& t : d->keptTexts) {
        d->development->texts.push_back(std::make_unique<TKstring>(*t));
    }
    d->keptTexts.clear();
    Idle();
    // The unfolder leaves every part's bounds matching its corners (its
    // layout measured them, and its join of close corners measured again the
    // parts it moved): only the kept texts are new. The development view's
    // unfolded hint counts the pages from this extent.
    d->development->UpdateExtent(false);
    uiHooks().RebuildObjectList(m);
    uiHooks().RebuildPartsList(*d->development);
    // The first snapshot is the state undo returns to: nothing to undo yet.
    d->PushUndoDevelopment(0);
    doc_.UpdateAllViews(kHintUnfolded);
    DrawViewsNow();
}

// Drops the development and returns to the bare model, once the user has chosen whether to carry
// its cuts and texts over. The model's pointers into the development are cleared before it goes.
void UnfoldCommands::OnRedoUnfold() {
    PMdoc* d = Doc();
    if (!d || !d->development) return;
    if (frame_) frame_->SetTenkaizuEditMode(DevTool::None);
    UnfoldUndoChoices choices;
    if (!runRedoUnfoldDialog(choices)) return;
    if (d->model) {
        for (auto& o : d->model->objects) {
            o->shown = 1;
            for (auto& f : o->faces) {
                f->part = nullptr;
                for (auto& c : f->corners) {
                    // An edge is marked when the corner's neighbour in the model is not the one it
                    // is joined to in the development: twin T with a null joinedTwin marks it,
                    // joinedTwin T does not. Objects not visible and corners without a twin are
                    // passed over. The test must come before joinedTwin is cleared below.
                    if (choices.applyCutsToModel && o->visible && c->twin &&
                        c->joinedTwin != c->twin && c->edge) {
                        c->edge->designation = 1;
                    }
                    c->joinedTwin = nullptr;
                    c->outline = nullptr;
                }
            }
        }
    }
    if (choices.reuseTexts) {
        // Copies, since the development that owns the originals is dropped below; clearing first
        // keeps texts of an earlier round out.
        d->keptTexts.clear();
        for (auto& t : d->development->texts) d->keptTexts.push_back(std::make_unique<TKstring>(*t));
    }
    // The selection (the correspondence tool selects every part) goes
    // before the parts it lists are freed; then the development goes
    // through the document's setter.
    ClearSelection(d->selection, false);
    d->development->Reset();
    d->SetDevelopment(nullptr);
    // The old snapshots belong to a development that is gone. The model is pushed after the loop
    // above, so its entry includes the edges just marked.
    d->ClearUndoDevelopment();
    d->PushUndoModel();
    // Discarding the development is an edit of the work.
    doc_.SetModifiedFlag(true);
    Idle();
    if (d->model) uiHooks().RebuildObjectList(*d->model);
    doc_.UpdateAllViews(kHintRedraw);
}

// One button for both directions: whether a development exists decides.
void UnfoldCommands::OnUnfoldButton() {
    const PMdoc* d = Doc();
    if (!d || !d->model) return;
    if (d->development) {
        OnRedoUnfold();
    } else {
        OnUnfold();
    }
}

// Shared end of the three scale commands, which have checked that a development exists; it is not
// tested here. The snapshot comes after the change, so it holds the new scale.
void UnfoldCommands::Rescaled(double scale, bool flag) {
    PMdoc* d = Doc();
    d->development->SetScale(scale, flag);
    d->PushUndoDevelopment(0);
    doc_.SetModifiedFlag(true);
    doc_.UpdateAllViews(kHintPaperChanged);
    Idle();
}

void UnfoldCommands::OnAutoLayout() {
    PMdoc* d = Doc();
    // A figure implies a document, so d needs no test of its own.
    if (!Dev()) return;
    if (!runLayoutDialog()) return;
    const WaitCursor wait;
    // Scale first, then layout, so the parts are arranged at the new scale. Automatic scale starts
    // from 1.0, otherwise the document's own value is used. One snapshot follows both steps, so
    // they are undone together.
    d->development->SetScale(options().bTenkaizuScaleAuto ? 1.0 : d->developmentScale, false);
    AutoLayout(d->development.get()).Run();
    d->PushUndoDevelopment(0);
    doc_.SetModifiedFlag(true);
    doc_.UpdateAllViews(kHintPaperChanged);
    Idle();
    DrawViewsNow();
}

void UnfoldCommands::OnFigureScale() {
    DevFigure* f = Dev();
    // The dialog works out sizes from the model's bounds, so a figure alone is not enough.
    if (!f || !Doc()->model) return;
    double scale = f->scale;
    bool texts = false;
    if (!runScaleDialog(scale, texts)) return;
    Rescaled(scale, texts);
}

void UnfoldCommands::OnFigureEnlarge() {
    // Relative to the present scale: 2.0 becomes 2.2, and one shrink brings it back to 2.0 apart
    // from rounding.
    if (DevFigure* f = Dev()) Rescaled(f->scale * 1.1, true);
}

void UnfoldCommands::OnFigureShrink() {
    if (DevFigure* f = Dev()) Rescaled(f->scale / 1.1, true);
}

// A second use returns to View; from another mode, such as AvoidCutEdges, it goes straight to
// CutEdges.
void UnfoldCommands::OnModeCutEdges() {
    Hide(3);
    Hide(4);
    // A reference, so the assignment below changes the shared state itself.
    ModelEditMode& mode = shell::toolState().modelMode;
    mode = mode == ModelEditMode::CutEdges ? ModelEditMode::View : ModelEditMode::CutEdges;
    Idle();
    doc_.UpdateAllViews(kHintEditModeChanged);
}

// The same toggle for the avoid mode. One variable holds the mode, so turning this on turns
// cutting off.
void UnfoldCommands::OnModeAvoidCutEdges() {
    Hide(3);
    Hide(4);
    ModelEditMode& mode = shell::toolState().modelMode;
    mode =
        mode == ModelEditMode::AvoidCutEdges ? ModelEditMode::View : ModelEditMode::AvoidCutEdges;
    Idle();
    doc_.UpdateAllViews(kHintEditModeChanged);
}

// Install passes 0 for single edges and 1 for the shortest path. The edit mode is not touched.
void UnfoldCommands::OnEdgePick(int method) {
    displayState().EdgeSelectionMethod = method;
    Idle();
    doc_.UpdateAllViews(kHintEditModeChanged);
}

// Sets the mode without toggling: a second use keeps it and asks for the window again. Only the
// other tool window is hidden.
void UnfoldCommands::OnModeSplitSmooth() {
    Hide(4);
    shell::toolState().modelMode = ModelEditMode::SplitSmooth;
    // Starts with single-edge picking whatever was chosen before; OnEdgePick can change it
    // afterwards.
    displayState().EdgeSelectionMethod = 0;
    doc_.UpdateAllViews(kHintRedraw);
    if (showModelTool) showModelTool(3);
    Idle();
}

// Counterpart of the split mode with the windows swapped; the edge-picking method stays as it was.
void UnfoldCommands::OnModeShapeOps() {
    Hide(3);
    shell::toolState().modelMode = ModelEditMode::ShapeOps;
    doc_.UpdateAllViews(kHintEditModeChanged);
    if (showModelTool) showModelTool(4);
    Idle();
}

void UnfoldCommands::ResetModelEditMode() {
    shell::toolState().modelMode = ModelEditMode::View;
    Idle();
    doc_.UpdateAllViews(kHintRedraw);
}

void UnfoldCommands::RefreshModelEditDisplay() {
    doc_.UpdateAllViews(kHintEditModeChanged);
    Idle();
}

// Only the shape-operations mode is left before the wizard runs; other modes and window 3 stay.
// The wizard's result is not used here.
void UnfoldCommands::OnChangeCoordinates() {
    Hide(4);
    if (shell::toolState().modelMode == ModelEditMode::ShapeOps) {
        shell::toolState().modelMode = ModelEditMode::View;
        Idle();
        doc_.UpdateAllViews(kHintEditModeChanged);
    }
    // The wizard itself re-pairs the model's edges after a change.
    if (changeCoordinates) changeCoordinates();
}

void UnfoldCommands::OnFigureInfo() {
    const PMdoc* d = Doc();
    if (!d || !d->model) return;
    CDialogLineInfo dlg;
    const DocSettings& st = d->settings;
    // drawMode 1 is solid and 2 draws nothing, so a cut-line type other than 0 shows no line.
    dlg.cutLine->drawMode = st.iCutLineType != 0 ? 2 : 1;
    // A line of type 0 is drawn solid, of type 1 not at all; other types show
    // their dash pattern.
    auto line = [](CDotLineViewButton* b, const double* dash, int type) {
        // The pattern is set for every type, then types 0 and 1 override it through drawMode. Type
        // 2 keeps the button's own drawMode.
        b->SetPattern(dash[0], dash[1], dash[2], dash[3], dash[4], dash[5]);
        if (type == 0) b->drawMode = 1;
        if (type == 1) b->drawMode = 2;
    };
    line(dlg.valleyLine, st.valleyDash, st.iTaniLineType);
    line(dlg.mountainLine, st.mountainDash, st.iYamaLineType);
    dlg.faces = static_cast<int>(d->model->GetFaceCount(true));
    // The command also works before unfolding, when the part count is 0.
    dlg.parts = d->development ? static_cast<int>(d->development->parts.size()) : 0;
    dlg.paperType = PaperText(d->settings.paper.iPageType, d->settings.paper.bLandscape != 0);
    dlg.DoModal();
}

void UnfoldCommands::OnHelp() {
    const QString path = QDir(programDir).filePath(QStringLiteral("help/index.html"));
    // The desktop is asked only if the page exists; a missing page and a failed open end in the
    // same message.
    if (!QFileInfo::exists(path) || !services().desktop->OpenUrl(QUrl::fromLocalFile(path))) {
        services().messages->Show(Str(185), Buttons::Ok, Icon::None);
    }
}

// An address with another scheme, or with none, is dropped without a message.
void UnfoldCommands::OnHomePage() {
    const QUrl url(Str(130));
    // Only a web address is handed to the desktop.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        services().desktop->OpenUrl(url);
    }
}

// The handlers keep a pointer to this object, so it must live as long as the table can call them.
void UnfoldCommands::Install(CommandTable& t) {
    t.SetHandler(cmd::kUnfold, [this] { OnUnfold(); });
    t.SetHandler(cmd::kRedoUnfold, [this] { OnRedoUnfold(); });
    t.SetHandler(cmd::kUnfoldButton, [this] { OnUnfoldButton(); });
    t.SetHandler(cmd::kAutoLayout, [this] { OnAutoLayout(); });
    t.SetHandler(cmd::kFigureScale, [this] { OnFigureScale(); });
    t.SetHandler(cmd::kFigureEnlarge, [this] { OnFigureEnlarge(); });
    t.SetHandler(cmd::kFigureShrink, [this] { OnFigureShrink(); });
    t.SetHandler(cmd::kModeCutEdges, [this] { OnModeCutEdges(); });
    t.SetHandler(cmd::kModeAvoidCutEdges, [this] { OnModeAvoidCutEdges(); });
    t.SetHandler(cmd::kEdgePickSingle, [this] { OnEdgePick(0); });
    t.SetHandler(cmd::kEdgePickShortestPath, [this] { OnEdgePick(1); });
    t.SetHandler(cmd::kModeSplitSmooth, [this] { OnModeSplitSmooth(); });
    t.SetHandler(cmd::kModeShapeOps, [this] { OnModeShapeOps(); });
    t.SetHandler(cmd::kChangeCoordinates, [this] { OnChangeCoordinates(); });
    t.SetHandler(cmd::kFigureInfo, [this] { OnFigureInfo(); });
    t.SetHandler(cmd::kHelp, [this] { OnHelp(); });
    t.SetHandler(cmd::kHomePage, [this] { OnHomePage(); });
}

}  // namespace shell
