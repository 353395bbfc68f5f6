/*
 * Creates the dialogs one after another, gives some of them sample values and lists each under its
 * object name, without running any. The local add function calls Load, which writes a dialog's
 * members into its fields, so sample members have to be set before add. Models that windows refer
 * to are function statics, because the windows live on after the call. The tool windows come as
 * one set and are brought into the wanted mode by clicking their buttons.
 */
#include "app/dialogs/DialogGallery.h"

#include <QAbstractButton>
#include <QTabWidget>

#include "app/AppStrings.h"
#include "app/dialogs/LockPassWindow.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/RedoUnfoldWindow.h"
#include "app/toolwindows/EdgeColourPalette.h"
#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ModelToolWindows.h"
#include "app/settings/sheet/SettingsSheet.h"
#include "app/lists/ListSamples.h"
#include "core/document/Document.h"
#include "io/EditProtection.h"

std::vector<std::pair<QString, QDialog*>> MakeDialogGallery(QWidget* parent) {
    std::vector<std::pair<QString, QDialog*>> out;
    auto add = [&out](CModalDialog* d) {
        // DoModal would call Load and then run the dialog; here Load alone fills the fields.
        d->Load();
        out.emplace_back(d->objectName(), d);
    };
    add(new CAxisChangeDialog0(parent));
    add(new CAxisChangeDialog1(parent));
    add(new CAxisChangeDialog2(parent));
    add(new CAxisChangeDialog3(parent));
    auto* bmp = new CBmpSizeDialog(parent);
    // These texts reach the fields through setText, which does not set off the recalculation, so
    // the three stand as given whether or not they fit together.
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
    // The window keeps a reference to this document and not a copy, so a local one would be gone
    // by the time the dialog is painted or closed.
    add(new CLockReleaseWindow(lockedSample, parent));
    static CLockPassInputDialog lockPassSample;
    add(new CLockPassInputWindow(lockPassSample, parent));
    static UnfoldUndoChoices redoUnfoldSample;
    add(new CUnfoldUndoWindow(redoUnfoldSample, parent));
    // The message boxes go straight into the list with their message set, without the Load call
    // that add makes.
    auto* boxA = new CMessageBoxWithCheckBox(parent);
    boxA->message = shell::Format(165, {"1200"});
    out.emplace_back(boxA->objectName(), boxA);
    auto* boxB = new CMessageBoxWithCheckBoxOKCancel(parent);
    boxB->message = QStringLiteral("展開図に含まれるオブジェクトを削除します。よろしいですか？");
    out.emplace_back(boxB->objectName(), boxB);
    // The tool windows of the views, the flap tool in its shape mode (full
    // height) and the split panel with its details open.
    const toolwin::ToolWindows tools = toolwin::CreateToolWindows(parent, {});
    tools.flap->Control<QAbstractButton>(1079)->click();
    tools.split->Control<QAbstractButton>(1070)->click();
    for (QDialog* d : std::initializer_list<QDialog*>{tools.flap, tools.palette, tools.split,
                                                      tools.shape, tools.render}) {
        out.emplace_back(d->objectName(), d);
    }
    add(new toolwin::CFlapChangeDetailDialog(parent));
    // The settings sheet, once per page.
    static PMdoc sheetSample;
    static sheet::SheetPages sheetPages = sheet::FillPages(sheetSample);
    for (int i = 0; i < 5; ++i) {
        // The five sheets share one set of pages and one document and differ in the tab shown. The
        // base name is the same for each, so the page number, 1 to 5, is added to tell the entries
        // apart.
        auto* settingsSheet = new sheet::CSettingPropertySheet(sheetPages, sheetSample, parent);
        settingsSheet->tabs()->setCurrentIndex(i);
        settingsSheet->setObjectName(settingsSheet->objectName() + QString::number(i + 1));
        out.emplace_back(settingsSheet->objectName(), settingsSheet);
    }
    for (QDialog* list : MakeListSamples(parent)) out.emplace_back(list->objectName(), list);
    return out;
}
