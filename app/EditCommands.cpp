#include "app/EditCommands.h"

#include <QString>

#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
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
#include "views/model3d/ModelRenderer.h"

namespace shell {

FrameSwitches& frameSwitches() {
    static FrameSwitches s;
    return s;
}

namespace {

PMdoc* Doc() {
    return CurrentDocument();
}
bool HasModel() {
    const PMdoc* d = Doc();
    return d && d->model;
}
bool HasDev() {
    const PMdoc* d = Doc();
    return d && d->development;
}
bool ModelOnly() {
    return HasModel() && !HasDev();
}

void Toggle(uint8_t& v) {
    v = v ? 0 : 1;
}

}  // namespace

void EndShapeOperationMode(CModelviewerDoc& doc, const std::function<void()>& hideSplitSmooth) {
    if (hideSplitSmooth) hideSplitSmooth();
    CurrentModelEditMode = 0;
    doc.UpdateAllViews(kHintEditModeChanged);
}

void InstallEditCommands(CommandTable& table, CModelviewerDoc& doc, EditCommandWindows w) {
    auto redraw = [&doc](int hint) { doc.UpdateAllViews(hint); };
    auto modified = [&doc] { doc.SetModifiedFlag(true); };
    // A switch command: its handler and its check, enabled by `enabled`.
    auto toggle = [&table](int id, std::function<bool()> enabled, std::function<void()> handler,
                           std::function<bool()> checked) {
        table.SetHandler(id, std::move(handler));
        table.SetUpdate(id, [enabled = std::move(enabled), checked = std::move(checked)](CmdUI& ui) {
            ui.enabled = enabled ? enabled() : true;
            ui.checked = checked();
        });
    };
    auto always = std::function<bool()>();
    FrameSwitches& fs = frameSwitches();
    ShellOptions& so = shellOptions();

    // ------------------------------------------------------------ 3D display
    toggle(cmd::kLighting, HasModel, [=, &so] {
        Toggle(so.ModelLightingOn);
        if (w.refreshRenderSettings) w.refreshRenderSettings();
        redraw(kHintRedraw);
    }, [&so] { return so.ModelLightingOn != 0; });
    toggle(cmd::kHideFaces, HasModel, [=, &so] {
        Toggle(so.ShowModelFaces);
        redraw(kHintRedraw);
    }, [&so] { return so.ShowModelFaces == 0; });
    toggle(cmd::kTexturedFaces, HasModel, [=, &so] {
        so.FaceColorMode = so.FaceColorMode == 0 ? 1 : 0;
        if (w.refreshRenderSettings) w.refreshRenderSettings();
        redraw(kHintRedraw);
    }, [&so] { return so.FaceColorMode == 0; });
    toggle(cmd::kSymmetricSelection, ModelOnly, [] { bSymmetricEdgeEdit = !bSymmetricEdgeEdit; },
           [] { return bSymmetricEdgeEdit; });
    table.SetHandler(cmd::kResetModelPosition, [=] { redraw(kHintModelPositionReset); });
    table.SetHandler(cmd::kRotationCentre, [&fs] {
        if (CurrentModelEditMode != 5) fs.PreviousModelEditMode = CurrentModelEditMode;
        CurrentModelEditMode = 5;
    });
    table.SetHandler(cmd::kRenderSettings, [w] {
        if (w.showRenderSettings) w.showRenderSettings();
    });
    table.SetHandler(cmd::kObjectList, [w] {
        if (w.showObjectList) w.showObjectList();
    });
    toggle(cmd::kPartsListDialog, HasDev, [w] {
        if (w.showPartsList) w.showPartsList();
    }, [w] { return w.partsListVisible && w.partsListVisible(); });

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
    ModelDisplaySwitches& md = modelDisplaySwitches();
    toggle(cmd::kEmphasizeFolds, HasDev, [=, &md] {
        Toggle(md.EmphasizeFoldLines);
        redraw(kHintRedraw);
    }, [&md] { return md.EmphasizeFoldLines != 0; });
    // Edge numbers and fold angles share the edge labels: one at a time.
    toggle(cmd::kShowEdgeNumbers, [] { return HasModel() && HasDev(); }, [=, &fs] {
        DocSettings& s = Doc()->settings;
        Toggle(s.bDrawNumber);
        if (s.bDrawNumber) fs.ShowFoldAngles = 0;
        redraw(kHintRedraw);
    }, [] { return Doc() && Doc()->settings.bDrawNumber != 0; });
    toggle(cmd::kShowFoldAngles, [] { return HasModel() && HasDev(); }, [=, &fs] {
        Toggle(fs.ShowFoldAngles);
        if (fs.ShowFoldAngles) Doc()->settings.bDrawNumber = 0;
        redraw(kHintRedraw);
    }, [&fs] { return fs.ShowFoldAngles != 0; });
    toggle(cmd::kShowPageNumbers, HasDev, [=, &fs] {
        Toggle(fs.ShowCheckPageNumbers);
        redraw(kHintRedraw);
    }, [&fs] { return fs.ShowCheckPageNumbers != 0; });
    toggle(cmd::kShowFlaps, HasDev, [=, &fs] {
        PMdoc* d = Doc();
        Toggle(d->settings.bDrawFlap);
        if (d->development) {
            ClassifyPartEdgeLines(*d->development);
            d->development->UpdateExtent(true);
            if (fs.InterferenceCheckOn) d->development->CheckInterference();
        }
        redraw(kHintFlapsShown);
    }, [] { return Doc() && Doc()->settings.bDrawFlap != 0; });
    for (int id : {cmd::kOverflowPaint, cmd::kOverflowPaintPrompt}) {
        toggle(id, HasDev, [=, &fs] {
            Toggle(fs.OverflowPaint);
            redraw(kHintRedraw);
        }, [&fs] { return fs.OverflowPaint != 0; });
    }
    toggle(cmd::kShowPartNames, HasDev, [=, &so] {
        Toggle(so.bDispPartsName);
        redraw(kHintRedraw);
    }, [&so] { return so.bDispPartsName != 0; });
    toggle(cmd::kLineAlphaOnScreen, HasDev, [=, &so] {
        Toggle(so.bApplyTransparencyToEdgeDraw);
        redraw(kHintRedraw);
    }, [&so] { return so.bApplyTransparencyToEdgeDraw != 0; });
    toggle(cmd::kInterferenceCheck, HasDev, [=, &fs] {
        Toggle(fs.InterferenceCheckOn);
        fs.InterferenceCheckFlaps = fs.InterferenceCheckOn;
        bCollisionCheck = fs.InterferenceCheckOn != 0;
        if (fs.InterferenceCheckOn && Doc()->development) Doc()->development->CheckInterference();
        redraw(kHintRedraw);
    }, [&fs] { return fs.InterferenceCheckOn != 0; });
    toggle(cmd::kShowGrid, always, [=, &fs] {
        Toggle(fs.ShowGrid);
        redraw(kHintRedraw);
    }, [&fs] { return fs.ShowGrid != 0; });
    toggle(cmd::kShowGuides, always, [=, &fs] {
        Toggle(fs.ShowGuides);
        redraw(kHintRedraw);
    }, [&fs] { return fs.ShowGuides != 0; });
    toggle(cmd::kSnapToGrid, always, [&so] { Toggle(so.bSnapToGrid); },
           [&so] { return so.bSnapToGrid != 0; });
    table.SetHandler(cmd::kWholeFigure, [=] { redraw(kHintShowWholeDevelopment); });
    toggle(cmd::kHighlightSeams, HasDev, [=] {
        int& index = options().iPartsSeparateIndex;
        index = index != 0 ? 0 : 3;
        if (Doc()->model) UpdateModelDisplayPositions(*Doc()->model);
        if (w.refreshRenderSettings) w.refreshRenderSettings();
        redraw(kHintRedraw);
    }, [] { return options().iPartsSeparateIndex != 0; });

    // The development view's own operations.
    for (int id : {cmd::kCopy, cmd::kPasteImage, cmd::kExportImage, cmd::kExportPageImages,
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
            CurrentModelEditMode = 0;
            CurrentDevTool = 0;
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
        d->PushUndoDevelopment(0);
        modified();
        redraw(kHintRedraw);
    });
}

}  // namespace shell
