/*
 * Asks what a repeated unfold should keep and carries two ticks between the caller's
 * UnfoldUndoChoices and the check boxes. Load fills the boxes before the dialog runs, Save writes
 * them back on OK. The choices are held by reference, so they must outlive the window.
 */
#include "app/dialogs/RedoUnfoldWindow.h"

#include <QCheckBox>

#include "core/document/Document.h"

namespace {
QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

CUnfoldUndoWindow::CUnfoldUndoWindow(UnfoldUndoChoices& choices, QWidget* parent)
    : CModalDialog("CUnfoldUndoDialog", Text(kUnfoldUndoTitle), parent), choices_(choices) {
    AddLabel(Text(kUnfoldUndoNotice));
    AddCheck(1001, Text(kUnfoldUndoReuseTexts));
    AddCheck(1002, Text(kUnfoldUndoApplyCuts));
    AddOkCancel();
}

void CUnfoldUndoWindow::Load() {
    Control<QCheckBox>(1001)->setChecked(choices_.reuseTexts != 0);
    const PMdoc* d = CurrentDocument();
    // Without texts there is nothing to keep.
    Control<QCheckBox>(1001)->setEnabled(d && CanReuseTextsOnUnfoldUndo(*d));
    Control<QCheckBox>(1002)->setChecked(choices_.applyCutsToModel != 0);
}

bool CUnfoldUndoWindow::Save() {
    // Disabling a box does not untick it, so this can store 1 even when Load greyed the box out.
    choices_.reuseTexts = Control<QCheckBox>(1001)->isChecked() ? 1 : 0;
    choices_.applyCutsToModel = Control<QCheckBox>(1002)->isChecked() ? 1 : 0;
    return true;
}
