/*
 * Shows a CLockPassInputDialog model in a window. Load fills the fields from the model; Save
 * copies them back and lets the model's OnOK decide whether the dialog may close, so the model has
 * changed even when OnOK refuses. The model is held by reference and must outlive the window.
 */
#include "app/dialogs/LockPassWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>

CLockPassInputWindow::CLockPassInputWindow(CLockPassInputDialog& model, QWidget* parent)
    : CModalDialog("CLockPassInputDialog", QStringLiteral("編集禁止モードでの保存"), parent),
      model_(model) {
    AddLabel(QStringLiteral("編集を禁止した作品ファイルを書き出します"));
    choice_ = AddRadios(1126, {QStringLiteral("解除パスワードを設定する"),
                               QStringLiteral("解除パスワードを設定しない")});
    // AddRadios has named this second button 1127, the number after 1126; the dialog uses 1078 for
    // it instead.
    choice_->button(1)->setObjectName(QStringLiteral("1078"));
    AddEdit(1087, QStringLiteral("解除パスワード"), kMaxPassLength)
        ->setEchoMode(QLineEdit::Password);
    AddCheck(1086, QStringLiteral("テクスチャ画像の変更を許可する"));
    AddCheck(1125, QStringLiteral("作者とコメントの表示を許可する"));
    AddOkCancel();
    connect(choice_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
}

void CLockPassInputWindow::UpdateEnabling() {
    Control<QLineEdit>(1087)->setEnabled(choice_->checkedId() == 0);
}

void CLockPassInputWindow::Load() {
    choice_->button(model_.passChoice == 0 ? 0 : 1)->setChecked(true);
    Control<QLineEdit>(1087)->setText(QString::fromStdString(model_.pass));
    Control<QCheckBox>(1086)->setChecked(model_.allowTextureChange);
    Control<QCheckBox>(1125)->setChecked(model_.showAuthorAndComment);
    // setChecked does not emit idClicked, so the pass field has to be enabled or disabled by hand
    // here.
    UpdateEnabling();
}

bool CLockPassInputWindow::Save() {
    model_.passChoice = choice_->checkedId() == 0 ? 0 : 1;
    model_.SetPass(Control<QLineEdit>(1087)->text().toStdString());
    model_.allowTextureChange = Control<QCheckBox>(1086)->isChecked();
    model_.showAuthorAndComment = Control<QCheckBox>(1125)->isChecked();
    if (model_.OnOK()) return true;
    Control<QLineEdit>(1087)->setFocus();
    return false;
}
