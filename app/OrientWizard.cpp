#include "app/OrientWizard.h"

#include <QDialog>
#include <algorithm>
#include <cmath>

#include "app/Document.h"
#include "app/dialogs/DataExchange.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "views/DisplayState.h"
#include "views/model3d/ModelRenderer.h"

namespace shell {

namespace {

// One run of the wizard. The turns and the mirror go into the model's
// orientation as they are applied, so no helper geometry joins the model
// (helper vertices would move the bounds and centre that the turns are made
// about).
class AxisWizard {
  public:
    AxisWizard(CModelviewerDoc& doc, Model3D& model) : doc_(doc), model_(model) {}
    bool changed = false;       // turned or mirrored
    bool modelChanged = false;  // also flipped

    void Step(int step) {
        switch (step) {
            case 0: {
                CAxisChangeDialog0 dlg;
                Overlay(-1, kHintAxesChanged);
                const int r = dlg.DoModal();
                if (r == 1) {
                    model_.FlipFaces(false);
                    modelChanged = true;
                    Step(1);
                } else if (r == 2 || r == QDialog::Rejected) {
                    // "反転しない"; Escape counts as that button, as the
                    // dialog's cancel.
                    Step(1);
                } else {
                    return;
                }
                return;
            }
            case 1: {
                CAxisChangeDialog1 dlg;
                Overlay(1, kHintAxesChanged);
                const int r = dlg.DoModal();
                struct T { int axis; double c, s; };
                static const T kTurns[5] = {{2, 0, 1}, {2, 0, -1}, {1, 0, 1}, {1, 0, -1}, {2, -1, 0}};
                if (r == 1) {
                    Step(2);
                } else if (r >= 100 && r <= 104) {
                    const T& t = kTurns[r - 100];
                    Turn(t.axis, t.c, t.s);
                    Step(2);
                } else if (r == 105) {
                    Step(0);
                } else {
                    End();
                }
                return;
            }
            case 2: {
                CAxisChangeDialog2 dlg;
                Overlay(2, kHintAxesChanged2);
                const int r = dlg.DoModal();
                struct T { double c, s; };
                static const T kTurns[3] = {{0, 1}, {0, -1}, {-1, 0}};
                if (r == 1) {
                    Step(3);
                } else if (r >= 100 && r <= 102) {
                    Turn(3, kTurns[r - 100].c, kTurns[r - 100].s);
                    Step(3);
                } else if (r == 105) {
                    Step(1);
                } else {
                    End();
                }
                return;
            }
            default: {
                CAxisChangeDialog3 dlg;
                Overlay(3, kHintAxesChanged);
                const int r = dlg.DoModal();
                if (r == 1) {
                    model_.Mirror('x');
                    changed = modelChanged = true;
                    End();
                } else if (r == 105) {
                    Step(2);
                } else {
                    End();
                }
                return;
            }
        }
    }

  private:
    void Overlay(int mode, int hint) {
        displayState().ModelOverlayMode = mode;
        doc_.UpdateAllViews(hint);
    }
    void End() { Overlay(-1, kHintAxesChanged); }
    void Turn(int axis, double c, double s) {
        RotateModelAboutAxis(model_, axis, c, s);
        // The extents follow the turn; quarter and half turns about the
        // centre leave the centre where it was.
        model_.ComputeBounds();
        // The faces now meet the light at other angles.
        model_.ComputeCornerShades();
        changed = modelChanged = true;
    }

    CModelviewerDoc& doc_;
    Model3D& model_;
};

}  // namespace

bool ChangeModelCoordinates(CModelviewerDoc& doc, bool recordUndo) {
    PMdoc* d = CurrentDocument();
    if (!d || !d->model || d->model->objects.empty()) return false;
    AxisWizard wizard(doc, *d->model);
    wizard.Step(0);
    // One entry for the whole run: undo then takes back all its steps, and
    // redo brings them back.
    if (recordUndo && wizard.modelChanged) {
        d->PushUndoModel();
        doc.SetModifiedFlag(true);
    }
    return wizard.changed;
}

// ------------------------------------------------------------------ layout

double InitialLayoutScale() {
    const PMdoc* d = CurrentDocument();
    if (d && d->development) return d->development->scale;
    const ShellOptions& so = shellOptions();
    if (so.bUseUserSpecifiedDefaultTenkaizuScale) return so.defaultTenkaizuScale;
    if (!d || !d->model) return 1.0;
    const Model3D& m = *d->model;
    const int axis = std::clamp(m.thinAxis, 0, 2);
    const double extent = m.maxCorner[axis] - m.minCorner[axis];
    // A model without extent along that axis keeps the scale 1.
    if (!(extent > 0) || !std::isfinite(extent)) return 1.0;
    return 100.0 / extent;
}

bool RunLayoutDialog() {
    Options& o = options();
    ShellOptions& so = shellOptions();
    PMdoc* d = CurrentDocument();
    CLayoutDialog dlg;
    dlg.avoidBorders = o.bLayoutAvoidPageBorders ? 1 : 0;
    dlg.gapPercent = static_cast<unsigned>(std::max(o.iLayoutGapPercent, 0));
    dlg.gapMM = static_cast<unsigned>(std::max(o.dLayoutGapMM, 0.0));
    dlg.method = o.bTenkaizuScaleAuto ? 0 : 1;
    const double s = InitialLayoutScale();
    if (d && d->model) {
        const Model3D& m = *d->model;
        for (int i = 0; i < 3; ++i) {
            dlg.calc.extent[i] = m.maxCorner[i] - m.minCorner[i];
            dlg.sizes[i] = dlg::TruncateMM(dlg.calc.extent[i] * s);
        }
        // The size the scale was made from shows as exactly 100 (not 99 by
        // rounding).
        const bool fromAxis = !(d->development) && !so.bUseUserSpecifiedDefaultTenkaizuScale;
        const int axis = std::clamp(m.thinAxis, 0, 2);
        if (fromAxis && dlg.calc.extent[axis] > 0) dlg.sizes[axis] = 100;
    }
    dlg.scale = s;
    dlg.scaleText = QString::asprintf("%.6f", s);
    if (dlg.DoModal() != QDialog::Accepted) return false;
    o.bTenkaizuScaleAuto = dlg.method == 0 ? 1 : 0;
    o.dLayoutGapMM = dlg.gapMM;
    o.iLayoutGapPercent = static_cast<int>(dlg.gapPercent);
    o.bLayoutAvoidPageBorders = dlg.avoidBorders ? 1 : 0;
    if (dlg.makeDefault) {
        so.defaultTenkaizuScale = dlg.scale;
        so.bUseUserSpecifiedDefaultTenkaizuScale = 1;
    }
    if (dlg.method != 0 && d) d->developmentScale = dlg.scale;
    return true;
}

// ------------------------------------------------------------------- paper

int PaperListPosition(unsigned paperIndex) {
    for (int i = 0; i < 12; ++i) {
        if (static_cast<unsigned>(kPaperChoices[i].paperIndex) == paperIndex) return i;
    }
    return 0;
}

unsigned PaperIndexAt(int position) {
    return static_cast<unsigned>(kPaperChoices[std::clamp(position, 0, 11)].paperIndex);
}

void OnPaperAndPrintSettings(CModelviewerDoc& doc) {
    PMdoc* d = CurrentDocument();
    if (!d) return;
    ShellOptions& so = shellOptions();
    CPaper& paper = d->settings.paper;
    CConfigPaperAndPrintDialog dlg;
    dlg.printMode = so.bLineAlpha ? 1 : 0;
    dlg.darkness = static_cast<int>(so.dLineAlphaValue * 10 + 0.1);
    dlg.pageNumbers = so.bPrintPageNumber ? 1 : 0;
    dlg.alignmentMarks = so.bPrintTombo ? 1 : 0;
    dlg.lineWidth = so.iLineWidthID;
    dlg.resolution = so.iResolutionID;
    dlg.paper = PaperListPosition(paper.iPageType);
    dlg.orientation = paper.bLandscape ? 1 : 0;
    dlg.topMargin = paper.dPageMarginTop;
    dlg.sideMargin = paper.dPageMarginSide;
    dlg.documentCustomWidth = paper.dCustomWidth;
    dlg.documentCustomHeight = paper.dCustomHeight;
    if (dlg.DoModal() != QDialog::Accepted) return;

    const CPaper before = paper;
    paper.iPageType = PaperIndexAt(dlg.paper);
    if (paper.iPageType == CPaper::kCustomPaper) {
        paper.dCustomWidth = dlg.customWidth;
        paper.dCustomHeight = dlg.customHeight;
    }
    paper.bLandscape = dlg.orientation ? 1 : 0;
    paper.dPageMarginTop = dlg.topMargin;
    paper.dPageMarginSide = dlg.sideMargin;
    so.dLineAlphaValue = dlg.darkness * 0.1;
    so.bLineAlpha = dlg.printMode ? 1 : 0;
    so.bPrintPageNumber = dlg.pageNumbers ? 1 : 0;
    so.bPrintTombo = dlg.alignmentMarks ? 1 : 0;
    so.iResolutionID = std::clamp(dlg.resolution, 0, 3);
    so.iLineWidthID = std::clamp(dlg.lineWidth, 0, 9);
    // The next start's documents take this paper.
    PaperToOptions(paper, options());

    bool same = paper.iPageType == before.iPageType && paper.bLandscape == before.bLandscape &&
                paper.dPageMarginTop == before.dPageMarginTop &&
                paper.dPageMarginSide == before.dPageMarginSide;
    // A new custom size changes the page grid as much as a new paper does.
    if (same && paper.iPageType == CPaper::kCustomPaper) {
        same = paper.dCustomWidth == before.dCustomWidth &&
               paper.dCustomHeight == before.dCustomHeight;
    }
    // The paper is kept in the work file; the print options are the program's.
    if (!same) doc.SetModifiedFlag(true);
    doc.UpdateAllViews(same ? kHintRedraw : kHintPaperChanged);
}

}  // namespace shell
