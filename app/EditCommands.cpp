#include "app/EditCommands.h"

#include <QString>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/ToolState.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/ShellOptions.h"
#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/edit/MirrorOps.h"
#include "core/base/Options.h"
#include "core/edit/OrphanJoin.h"
#include "core/figure/Selection.h"
#include "views/DisplayState.h"
#include "views/model3d/ModelRenderer.h"

namespace shell {

namespace {

PMdoc* Doc() {
    return CurrentDocument();
}
bool HasDev() {
    const PMdoc* d = Doc();
    return d && d->development;
}

void Toggle(uint8_t& v) {
    v = v ? 0 : 1;
}
void Toggle(bool& v) {
    v = !v;
}

}  // namespace

void EndShapeOperationMode(CModelviewerDoc& doc, const std::function<void()>& hideSplitSmooth) {
    if (hideSplitSmooth) hideSplitSmooth();
    toolState().modelMode = ModelEditMode::View;
    doc.UpdateAllViews(kHintEditModeChanged);
}

void InstallEditCommands(CommandTable& table, CModelviewerDoc& doc, EditCommandWindows w) {
    auto redraw = [&doc](int hint) { doc.UpdateAllViews(hint); };
    auto modified = [&doc] { doc.SetModifiedFlag(true); };
    // The switch commands' checks and enable rules are the table's
    // (CommandDefs.cpp); here are their handlers.
    DisplayState& ds = displayState();
    ShellOptions& so = shellOptions();

    // ------------------------------------------------------------ 3D display
    table.SetHandler(cmd::kLighting, [=, &ds] {
        Toggle(ds.ModelLightingOn);
        if (w.refreshRenderSettings) w.refreshRenderSettings();
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kHideFaces, [=, &ds] {
        Toggle(ds.ShowModelFaces);
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kTexturedFaces, [=, &ds] {
        ds.FaceColorMode = ds.FaceColorMode == 0 ? 1 : 0;
        // The work file keeps the switch (its "use materials" flag).
        NoMaterialFlag = ds.FaceColorMode == 0 ? 0 : 1;
        if (w.refreshRenderSettings) w.refreshRenderSettings();
        if (Doc() && Doc()->model) modified();
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kSymmetricSelection,
                     [] { toolState().symmetricEdgeEdit = !toolState().symmetricEdgeEdit; });
    table.SetHandler(cmd::kResetModelPosition, [=] { redraw(kHintModelPositionReset); });
    table.SetHandler(cmd::kRotationCentre, [&ds] {
        ModelEditMode& mode = toolState().modelMode;
        if (mode != ModelEditMode::RotationCentre) ds.PreviousModelEditMode = mode;
        mode = ModelEditMode::RotationCentre;
    });
    table.SetHandler(cmd::kRenderSettings, [w] {
        if (w.showRenderSettings) w.showRenderSettings();
    });
    table.SetHandler(cmd::kObjectList, [w] {
        if (w.showObjectList) w.showObjectList();
    });
    table.SetHandler(cmd::kPartsListDialog, [w] {
        if (w.showPartsList) w.showPartsList();
    });

    // ------------------------------------------------------------ model edits
    table.SetHandler(cmd::kResetEdgeAttributes, [=] {
        Doc()->model->ResetEdgeAttributes();
        modified();
        Doc()->PushUndoModel();
        redraw(kHintRedraw);
    });
    // Both edits are undoable and mark the document modified, like every
    // other model edit.
    table.SetHandler(cmd::kCutAllEdges, [=] {
        SetAllEdgesCut(*Doc()->model);  // takes its own model snapshot
        modified();
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kJoinOrphanEdges, [=] {
        PMdoc* d = Doc();
        d->ClearUndoModel();
        JoinAdjacentOrphanEdges(d->model.get(), true);
        d->PushUndoModel();
        modified();
        redraw(kHintRedraw);
    });
    for (auto [id, axis] : {std::pair{cmd::kFlipTextureU, 'u'}, std::pair{cmd::kFlipTextureV, 'v'}}) {
        table.SetHandler(id, [=, axis = axis] {
            Doc()->model->FlipTexture(axis);
            redraw(kHintRedraw);
            Doc()->PushUndoModel();
            modified();
        });
    }
    table.SetHandler(cmd::kFlipFaces, [=] {
        Doc()->model->FlipFaces(true);
        redraw(kHintRedraw);
        Doc()->PushUndoModel();
        modified();
    });
    for (auto [id, axis] :
         {std::pair{cmd::kMirrorX, 'x'}, std::pair{cmd::kMirrorY, 'y'}, std::pair{cmd::kMirrorZ, 'z'}}) {
        table.SetHandler(id, [=, axis = axis] {
            Doc()->model->Mirror(axis);
            // An edit like the flips: without its own entry, undo would step
            // over it and redo would not bring it back.
            Doc()->PushUndoModel();
            modified();
            redraw(kHintModelMirrored);
        });
    }
    table.SetHandler(cmd::kMirrorBoth, [=] {
        PMdoc* d = Doc();
        if (w.resetPickStates) w.resetPickStates();
        d->ClearUndoModel();
        d->ClearUndoDevelopment();
        MirrorModelAndFigure(*d);
        // The parts now start at the figure's left edge; the work file and
        // the entry keep the extent, so it follows them first.
        if (d->development) d->development->UpdateExtent(false);
        d->PushUndoDevelopment(0);
        if (w.resetCamera) w.resetCamera();
        modified();
        redraw(kHintRedraw);
    });

    // ------------------------------------------------------------ undo, redo
    table.SetHandler(cmd::kUndo, [=] {
        Doc()->Undo();
        modified();
        redraw(kHintUndoRedo);
    });
    table.SetHandler(cmd::kRedo, [=] {
        Doc()->Redo();
        modified();
        redraw(kHintUndoRedo);
    });

    // ------------------------------------------------------ development display
    table.SetHandler(cmd::kEmphasizeFolds, [=, &ds] {
        Toggle(ds.EmphasizeFoldLines);
        redraw(kHintRedraw);
    });
    // Edge numbers and fold angles share the edge labels: one at a time.
    // The edge-number and flap switches are kept in the work file: changing
    // them is an edit.
    table.SetHandler(cmd::kShowEdgeNumbers, [=, &ds] {
        DocSettings& s = Doc()->settings;
        Toggle(s.bDrawNumber);
        if (s.bDrawNumber) ds.ShowFoldAngles = false;
        modified();
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kShowFoldAngles, [=, &ds] {
        Toggle(ds.ShowFoldAngles);
        DocSettings& s = Doc()->settings;
        if (ds.ShowFoldAngles && s.bDrawNumber) {
            s.bDrawNumber = 0;
            modified();
        }
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kShowPageNumbers, [=, &ds] {
        Toggle(ds.ShowCheckPageNumbers);
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kShowFlaps, [=, &ds] {
        PMdoc* d = Doc();
        Toggle(d->settings.bDrawFlap);
        modified();
        if (d->development) {
            ClassifyPartEdgeLines(*d->development);
            d->development->UpdateExtent(true);
            if (ds.InterferenceCheckOn) d->development->CheckInterference();
            // The parts moved to take their flaps in or out; hiding and
            // showing again brings them back only to within rounding. The
            // history's newest state is what is shown, so that undo and
            // redo come back to it to the last bit.
            d->RefreshUndoDevelopment();
        }
        redraw(kHintFlapsShown);
    });
    for (int id : {cmd::kOverflowPaint, cmd::kOverflowPaintPrompt}) {
        table.SetHandler(id, [=, &ds] {
            Toggle(ds.OverflowPaint);
            redraw(kHintRedraw);
        });
    }
    table.SetHandler(cmd::kShowPartNames, [=, &so] {
        Toggle(so.bDispPartsName);
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kLineAlphaOnScreen, [=, &so] {
        Toggle(so.bApplyTransparencyToEdgeDraw);
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kInterferenceCheck, [=, &ds] {
        Toggle(ds.InterferenceCheckOn);
        ds.InterferenceCheckFlaps = ds.InterferenceCheckOn;
        if (ds.InterferenceCheckOn && Doc()->development) Doc()->development->CheckInterference();
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kShowGrid, [=, &ds] {
        Toggle(ds.ShowGrid);
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kShowGuides, [=, &ds] {
        Toggle(ds.ShowGuides);
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kSnapToGrid, [&so] { Toggle(so.bSnapToGrid); });
    table.SetHandler(cmd::kWholeFigure, [=] { redraw(kHintShowWholeDevelopment); });
    table.SetHandler(cmd::kHighlightSeams, [=] {
        int& index = options().iPartsSeparateIndex;
        index = index != 0 ? 0 : 3;
        if (Doc()->model) UpdateModelDisplayPositions(*Doc()->model);
        if (w.refreshRenderSettings) w.refreshRenderSettings();
        redraw(kHintRedraw);
    });

    // The development view's own operations.
    // 画像の貼り付け has no handler yet: the view cannot place an image, and a
    // command that would do nothing stays greyed.
    for (int id : {cmd::kCopy, cmd::kExportImage, cmd::kExportPageImages,
                   cmd::kFilePrint, cmd::kFilePrintPreview}) {
        table.SetHandler(id, [w, id] {
            if (id == cmd::kExportImage || id == cmd::kExportPageImages) {
                if (!HasDev()) return;
            }
            if (w.forwardToDevelopment) w.forwardToDevelopment(id);
        });
    }

    // ------------------------------------------------------------ arranging
    table.SetHandler(cmd::kGroup, [=] {
        Doc()->GroupSelection();
        Doc()->PushUndoDevelopment(0);
        modified();
        redraw(kHintRedraw);
    });
    table.SetHandler(cmd::kUngroup, [=] {
        Doc()->UngroupSelection();
        Doc()->PushUndoDevelopment(0);
        modified();
        redraw(kHintRedraw);
    });
    const int alignIds[] = {cmd::kAlignLeft, cmd::kAlignRight, cmd::kAlignTop,
                            cmd::kAlignBottom, cmd::kAlignHCenter, cmd::kAlignVCenter};
    for (int op = 0; op < 6; ++op) {
        table.SetHandler(alignIds[op], [=] {
            AlignSelectedElements(*Doc(), op);
            redraw(kHintRedraw);
            modified();
        });
    }
    for (auto [id, dir] : {std::pair{cmd::kRotateLeft, 0}, std::pair{cmd::kRotateRight, 1}}) {
        table.SetHandler(id, [=, dir = dir] {
            RotateSelectedPartsQuarterTurn(*Doc(), dir);
            redraw(kHintRedraw);
            modified();
        });
    }

    // ------------------------------------------------------------ animation
    table.SetHandler(cmd::kAnimation, [w] {
        PMdoc* d = Doc();
        if (d->animating) {
            toolState().modelMode = ModelEditMode::View;
            toolState().devTool = DevTool::None;
            if (w.resetPickStates) w.resetPickStates();
            if (w.stopAnimation) w.stopAnimation();
        } else if (w.startAnimation) {
            w.startAnimation();
        }
    });

    // ------------------------------------------------------------ dialogs
    table.SetHandler(cmd::kWorkInfo, [=] {
        PMdoc* d = Doc();
        CPropertyDialog dlg;
        dlg.author = QString::fromStdString(d->author);
        dlg.comment = QString::fromStdString(d->comment);
        if (dlg.DoModal() != QDialog::Accepted) return;
        d->author = dlg.author.toStdString();
        d->comment = dlg.comment.toStdString();
        modified();
    });
    table.SetHandler(cmd::kJoinNearEdges, [=, &so] {
        PMdoc* d = Doc();
        CEdgeMergeEPSInputDialog dlg;
        dlg.distanceText = QString::asprintf("%.02lf", so.dMergeNearEdgeOnTenkaizuEPSMMByDialog);
        if (dlg.DoModal() != QDialog::Accepted) return;
        so.dMergeNearEdgeOnTenkaizuEPSMMByDialog = dlg.distance;
        JoinCloseCornersAllParts(*d->development, dlg.distance);
        ClassifyPartEdgeLines(*d->development);
        // The joins move corners: the boxes that selection, the interference
        // check, the layout and the pages use are measured again.
        d->UpdatePageCount(true);
        d->PushUndoDevelopment(0);
        modified();
        redraw(kHintRedraw);
    });
}

}  // namespace shell
