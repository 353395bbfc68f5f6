#include "app/dialogs/DialogGallery.h"

#include "app/AppStrings.h"
#include "app/dialogs/LockPassWindow.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/RedoUnfoldWindow.h"
#include "app/lists/ListSamples.h"
#include "core/document/Document.h"
#include "io/EditProtection.h"

std::vector<std::pair<QString, QDialog*>> MakeDialogGallery(QWidget* parent) {
    std::vector<std::pair<QString, QDialog*>> out;
    auto add = [&out](CModalDialog* d) {
        d->Load();
        out.emplace_back(d->objectName(), d);
    };
    add(new CAxisChangeDialog0(parent));
    add(new CAxisChangeDialog1(parent));
    add(new CAxisChangeDialog2(parent));
    add(new CAxisChangeDialog3(parent));
    auto* bmp = new CBmpSizeDialog(parent);
    bmp->widthText = "800";
    bmp->heightText = "600";
    bmp->resolutionText = "150";
    add(bmp);
    add(new CConfigDotLineDialog(parent));
    add(new CConfigPaperAndPrintDialog(parent));
    add(new CEdgeMergeEPSInputDialog(parent));
    add(new CImageSizeDialog(parent));
    add(new CInputObjNameDialog(parent));
    auto* layout = new CLayoutDialog(parent);
    layout->scaleText = "1.000000";
    add(layout);
    add(new CModelInfoDialog(parent));
    add(new CNewVersionNoticeDialog(parent));
    add(new CSTLFormatSelectDialog(parent));
    auto* size = new CTenkaizuSizeDialog(parent);
    size->scaleText = "1.000000";
    add(size);
    auto* text = new CTextInputDialog(parent);
    text->fontNames = {shell::Str(158)};
    text->fontName = shell::Str(158);
    text->sizeText = "12";
    add(text);
    add(new CExportEPSDialog(parent));
    add(new CPropertyDialog(parent));
    auto* info = new CDialogLineInfo(parent);
    info->cutLine->drawMode = 1;
    info->mountainLine->SetPattern(1, 1, -1, -1, -1, -1);
    info->valleyLine->SetPattern(2, 1, 0.5, 1, -1, -1);
    info->paperType = "A4";
    add(info);
    // The unlock dialog shows over a document of its own here.
    static PMdoc lockedSample;
    add(new CLockReleaseWindow(lockedSample, parent));
    static CLockPassInputDialog lockPassSample;
    add(new CLockPassInputWindow(lockPassSample, parent));
    static UnfoldUndoChoices redoUnfoldSample;
    add(new CUnfoldUndoWindow(redoUnfoldSample, parent));
    auto* boxA = new CMessageBoxWithCheckBox(parent);
    boxA->message = shell::Format(165, {"1200"});
    out.emplace_back(boxA->objectName(), boxA);
    auto* boxB = new CMessageBoxWithCheckBoxOKCancel(parent);
    boxB->message = QStringLiteral("展開図に含まれるオブジェクトを削除します。よろしいですか？");
    out.emplace_back(boxB->objectName(), boxB);
    for (QDialog* list : MakeListSamples(parent)) out.emplace_back(list->objectName(), list);
    return out;
}
