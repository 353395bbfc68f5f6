/*
 * Builds the flap tool's window and the modal dialog of its two presence rules, and carries their
 * values between controls, settings and document. Controls carry a number as object name, set in
 * the constructors, and the later code reaches them by that number through Control. In the tool
 * window settings_ is the working copy: an action reads the controls into it, does its work and
 * shows it again, which also works out afresh what is enabled and visible. The presence rules live
 * outside both windows, so the dialog edits copies that OnDetail writes back when the dialog is
 * accepted.
 */
#include "app/toolwindows/FlapToolWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ShellServices.h"
#include "app/toolwindows/ToolPictures.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"

namespace toolwin {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The items are suggestions: the combo is editable, so its value is the text in it, which
// ReadControls takes with currentText and not by index.
QComboBox* MakeCombo(QWidget* parent, int id, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::number(id));
    c->setEditable(true);
    c->addItems(items);
    c->setMinimumContentsLength(4);
    return c;
}

// A read-only edit scrolls a text longer than itself to its end, hiding the
// start: the edit is made as wide as its text (and never narrower than
// `minimum`).
void FitToText(QLineEdit* edit, int minimum) {
    // The inner width is the text's advance plus 5 pixels and the margins: with no margins, a text
    // 200 pixels wide gives 205. The style then adds its own frame, so the outcome follows the
    // style in use.
    const QFontMetrics fm = edit->fontMetrics();
    const QMargins text = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    // The edit keeps 2 pixels on each side of its text, and one for the
    // cursor.
    const int inner = fm.horizontalAdvance(edit->text()) + 2 * 2 + 1 + text.left() + text.right() +
                      contents.left() + contents.right();
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // An edit without a frame passes a line width of 0, so that no frame is counted into the size.
    opt.lineWidth = edit->hasFrame()
                        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit)
                        : 0;
    const QSize outer = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt,
                                                        QSize(inner, fm.height()), edit);
    edit->setMinimumWidth(std::max(minimum, outer.width()));
    // Setting a text leaves the cursor at its end; moving it to 0 brings the start back into view.
    edit->setCursorPosition(0);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

// ------------------------------------------------------------ detail dialog

CFlapChangeDetailDialog::CFlapChangeDetailDialog(QWidget* parent)
    : CModalDialog("CFlapChangeDetailDialog", QStringLiteral("のりしろの有無の変更（詳細）"),
                   parent) {
    AddLabel(QStringLiteral("相手側のパーツがある辺（有無は こちら・相手側）"));
    auto* with = new QComboBox(this);
    with->setObjectName(QStringLiteral("1038"));
    // The item order is the rule's value: Load and Save pass the combo index through unchanged, so
    // a new item in the middle would shift the meaning of the rules after it.
    with->addItems({QStringLiteral("のりしろの付く位置を切り替える"),
                    QStringLiteral("有・無（こちら側にのりしろを作る）"),
                    QStringLiteral("無・有（相手側にのりしろを作る）"),
                    QStringLiteral("無・無（どちらにものりしろを作らない）"),
                    QStringLiteral("有・有（両方にのりしろを作る）"),
                    QStringLiteral("変更しない")});
    grid_->addWidget(with, row_++, 0, 1, 3);
    AddLabel(QStringLiteral("相手側のパーツがない辺"));
    auto* without = new QComboBox(this);
    without->setObjectName(QStringLiteral("1121"));
    without->addItems({QStringLiteral("のりしろ有り（山折）"), QStringLiteral("のりしろ有り（谷折）"),
                       QStringLiteral("のりしろ有り（折り無し）"), QStringLiteral("のりしろ無し"),
                       QStringLiteral("変更しない")});
    grid_->addWidget(without, row_++, 0, 1, 3);
    auto* reset = new QPushButton(QStringLiteral("初期設定に戻す"), this);
    reset->setObjectName(QStringLiteral("1052"));
    grid_->addWidget(reset, row_++, 0, 1, 1);
    // Changes the dialog's own fields and combos; the rules in use stay as they are until OnDetail
    // copies the fields back. Index 4 is the last item of the second list, the one for no change.
    connect(reset, &QPushButton::clicked, this, [this] {
        withPartner = 0;
        withoutPartner = 4;
        Load();
    });
    AddOkCancel();
}

// Shows what the two fields hold, so OnDetail has to fill them before it opens the dialog.
void CFlapChangeDetailDialog::Load() {
    Control<QComboBox>(1038)->setCurrentIndex(withPartner);
    Control<QComboBox>(1121)->setCurrentIndex(withoutPartner);
}

// Both combos are fixed lists, so there is no typed input to refuse and the answer is true in
// every case.
bool CFlapChangeDetailDialog::Save() {
    withPartner = Control<QComboBox>(1038)->currentIndex();
    withoutPartner = Control<QComboBox>(1121)->currentIndex();
    return true;
}

// ---------------------------------------------------------------- flap tool

CFlapToolDialog::CFlapToolDialog(QWidget* parent)
    : CToolWindow("CFlapToolDialog", QStringLiteral("のりしろ編集ツール"), parent) {
    auto* body = new QVBoxLayout(this);
    // The window is held at the size its layout asks for, so it shrinks when the shape section is
    // hidden and grows when it is shown.
    body->setSizeConstraint(QLayout::SetFixedSize);

    auto* modes = new QButtonGroup(this);
    modes->setObjectName(QStringLiteral("1078group"));
    auto* modeRow = new QHBoxLayout;
    const QStringList modeTexts = {QStringLiteral("有無の変更"), QStringLiteral("形の変更")};
    // The group ids 0 and 1 are the mode values SetMode receives; the buttons are named 1078 and
    // 1079, the numbers ReadControls and ShowSettings use.
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(modeTexts[i], this);
        r->setObjectName(QString::number(1078 + i));
        modes->addButton(r, i);
        modeRow->addWidget(r);
    }
    auto* detail = new QPushButton(QStringLiteral("詳細..."), this);
    detail->setObjectName(QStringLiteral("1131"));
    modeRow->addWidget(detail);
    body->addLayout(modeRow);
    auto* hint = new QLineEdit(this);
    hint->setObjectName(QStringLiteral("1123"));
    hint->setReadOnly(true);
    body->addWidget(hint);

    // What shape mode adds; hidden (the window collapsed) in presence mode.
    shapeSection_ = new QWidget(this);
    auto* grid = new QGridLayout(shapeSection_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(MakeLabel(shapeSection_, QStringLiteral("変更する項目を選んでください"), "1113"),
                    0, 0, 1, 4);
    auto* width = new QCheckBox(QStringLiteral("幅（H）"), shapeSection_);
    width->setObjectName(QStringLiteral("1091"));
    grid->addWidget(width, 1, 0);
    grid->addWidget(MakeCombo(shapeSection_, 1038,
                              {"1", "2", "3", "4", "5", "7", "10", "15", "20", "25", "30", "50"}),
                    1, 1);
    grid->addWidget(MakeLabel(shapeSection_, QStringLiteral("mm")), 1, 2);
    auto* widthPicture = MakeLabel(shapeSection_, {}, "265");
    widthPicture->setPixmap(FlapDiagram(0));
    grid->addWidget(widthPicture, 1, 3, 2, 1);
    grid->addWidget(MakeLabel(shapeSection_, QStringLiteral("(値を直接入力できます)"), "1108"), 2, 0,
                    1, 3);
    auto* angle = new QCheckBox(QStringLiteral("角度（L,R）"), shapeSection_);
    angle->setObjectName(QStringLiteral("1092"));
    grid->addWidget(angle, 3, 0);
    auto* sources = new QButtonGroup(this);
    sources->setObjectName(QStringLiteral("1098group"));
    const QStringList sourceTexts = {QStringLiteral("自動計算"), QStringLiteral("指定する")};
    // Id 0 is the automatic calculation and id 1 the user's own angles, the same values that
    // angleSource holds.
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(sourceTexts[i], shapeSection_);
        r->setObjectName(QString::number(1098 + i));
        sources->addButton(r, i);
        grid->addWidget(r, 3, 1 + i);
    }
    auto* anglePicture = MakeLabel(shapeSection_, {}, "266");
    anglePicture->setPixmap(FlapDiagram(1));
    grid->addWidget(anglePicture, 3, 3, 3, 1);
    const QStringList angles = {"30", "45", "60", "90"};
    // Two numbers for each row, the letter label first and the degree label second: 1110 and 1112
    // for L, 1109 and 1111 for R. ShowSettings greys all four together with the angle combos.
    const int labelIds[4] = {1110, 1112, 1109, 1111};
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(MakeLabel(shapeSection_, i == 0 ? QStringLiteral("L=") : QStringLiteral("R="),
                                 nullptr));
        // The label was the first thing put into the row, so item 0 is the one to name.
        row->itemAt(0)->widget()->setObjectName(QString::number(labelIds[2 * i]));
        row->addWidget(MakeCombo(shapeSection_, i == 0 ? 1119 : 1120, angles));
        auto* deg = MakeLabel(shapeSection_, QStringLiteral("度"));
        deg->setObjectName(QString::number(labelIds[2 * i + 1]));
        row->addWidget(deg);
        row->addStretch();
        grid->addLayout(row, 4 + i, 0, 1, 3);
    }
    auto* all = new QPushButton(QStringLiteral("全てののりしろに適用"), shapeSection_);
    all->setObjectName(QStringLiteral("1052"));
    grid->addWidget(all, 6, 0, 1, 4);
    body->addWidget(shapeSection_);

    // idClicked comes from a click and not from setChecked, so ShowSettings can set the radios
    // without ending up here again.
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) { SetMode(id); });
    // Reading comes first because showing alone would put the old settings back over what the user
    // has just clicked or typed.
    connect(sources, &QButtonGroup::idClicked, this, [this] {
        ReadControls();
        ShowSettings();
    });
    for (QCheckBox* box : {width, angle}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            ReadControls();
            ShowSettings();
        });
    }
    connect(all, &QPushButton::clicked, this, [this] { OnApplyToAll(); });
    connect(detail, &QPushButton::clicked, this, [this] { OnDetail(); });
    // Has to come after the controls are made, since it looks them up; it also gives the radios
    // their first checked state.
    ShowSettings();
}

// Asks for the section's own hidden flag, so the answer holds even while the window itself is not
// on screen.
bool CFlapToolDialog::Collapsed() const {
    return shapeSection_->isHidden();
}

// Takes the texts as typed, without checking that they are numbers. Each radio pair is read from
// its second button, so a pair with nothing checked counts as 0.
void CFlapToolDialog::ReadControls() {
    settings_.widthOn = Control<QCheckBox>(1091)->isChecked();
    settings_.angleOn = Control<QCheckBox>(1092)->isChecked();
    settings_.angleSource = Control<QRadioButton>(1099)->isChecked() ? 1 : 0;
    settings_.mode = Control<QRadioButton>(1079)->isChecked() ? 1 : 0;
    settings_.texts.width = Control<QComboBox>(1038)->currentText().toStdString();
    settings_.texts.left = Control<QComboBox>(1119)->currentText().toStdString();
    settings_.texts.right = Control<QComboBox>(1120)->currentText().toStdString();
}

void CFlapToolDialog::ShowSettings() {
    const FlapToolSettings& s = settings_;
    Control<QCheckBox>(1091)->setChecked(s.widthOn);
    Control<QCheckBox>(1092)->setChecked(s.angleOn);
    // Any value other than 1 falls back to the first button of the pair: an angle source of 1
    // checks 1099, one of 0 checks 1098.
    Control<QRadioButton>(1098 + (s.angleSource == 1 ? 1 : 0))->setChecked(true);
    Control<QRadioButton>(1078 + (s.mode == 1 ? 1 : 0))->setChecked(true);
    Control<QComboBox>(1038)->setCurrentText(Q(s.texts.width));
    Control<QComboBox>(1119)->setCurrentText(Q(s.texts.left));
    Control<QComboBox>(1120)->setCurrentText(Q(s.texts.right));
    QLineEdit* hint = Control<QLineEdit>(1123);
    hint->setText(QString::fromUtf8(FlapHint(s.mode)));
    // The width is measured from the text, so the hint has to be set before this; 300 pixels is
    // the least it gets.
    FitToText(hint, 300);
    // The enabled states are worked out from the settings alone, so every change that should
    // affect them has to end in this method.
    const FlapToolEnables e = FlapEnables(s);
    for (int id : {1091, 1092, 1113}) Control<QWidget>(id)->setEnabled(e.switches);
    for (int id : {1038, 1108}) Control<QWidget>(id)->setEnabled(e.widthCombo);
    for (int id : {1098, 1099}) Control<QWidget>(id)->setEnabled(e.angleSource);
    for (int id : {1119, 1120, 1110, 1112, 1109, 1111}) Control<QWidget>(id)->setEnabled(e.angleCombos);
    Control<QWidget>(1052)->setEnabled(e.applyToAll);
    // The section is switched before adjustSize, which would otherwise size the window for the
    // previous mode.
    shapeSection_->setVisible(s.mode == 1);
    adjustSize();
}

// The mode is set after the reading, so the argument decides it while the texts and switches come
// from the controls.
void CFlapToolDialog::SetMode(int mode) {
    ReadControls();
    settings_.mode = mode;
    ShowSettings();
}

// Reads the controls at the moment of the click, so a text typed into a combo counts without being
// confirmed. The settings are shown again whether or not the edge changed.
bool CFlapToolDialog::ApplyToEdge(PartOutlineEdge& rec) {
    ReadControls();
    const bool changed = toolwin::ApplyFlapToEdge(settings_, flapPresenceRules(), rec,
                                                  CurrentDocument());
    ShowSettings();
    return changed;
}

// One reading serves the whole band, so its edges are all handled with the same settings.
bool CFlapToolDialog::ApplyToEdges(std::span<PartOutlineEdge* const> recs) {
    ReadControls();
    const bool changed =
        toolwin::ApplyFlapToEdges(settings_, flapPresenceRules(), recs, CurrentDocument());
    ShowSettings();
    return changed;
}

void CFlapToolDialog::OnApplyToAll() {
    PMdoc* doc = CurrentDocument();
    if (!doc || !doc->development) return;
    // The texts are validated and shown before the question, so the user agrees to the values
    // visible in the window. After a cancel the settings keep them, but no flap is touched.
    ReadControls();
    ValidateFlapTexts(settings_.texts);
    ShowSettings();
    if (shell::services().messages->Show(QStringLiteral("すべてののりしろを現在の設定に変更します"),
                                         shell::Buttons::OkCancel,
                                         shell::Icon::None) != shell::Answer::Ok) {
        return;
    }
    // The hook for a layout edit is skipped when the call returns false.
    if (!ApplyFlapToAll(settings_, doc)) return;
    if (hooks_.afterLayoutEdit) hooks_.afterLayoutEdit();
}

// The reference leads to the same rules that ApplyToEdge and ApplyToEdges pass on, so accepted
// values count from the next click. Leaving the dialog in another way drops its copies.
void CFlapToolDialog::OnDetail() {
    CFlapChangeDetailDialog dlg(this);
    FlapPresenceRules& rules = flapPresenceRules();
    dlg.withPartner = rules.withPartner;
    dlg.withoutPartner = rules.withoutPartner;
    if (dlg.DoModal() != QDialog::Accepted) return;
    rules.withPartner = dlg.withPartner;
    rules.withoutPartner = dlg.withoutPartner;
}

// The window does not hide itself here; it leaves the reaction to the selectTool hook, if one is
// set.
void CFlapToolDialog::OnCloseBox() {
    if (hooks_.selectTool) hooks_.selectTool();
}

}  // namespace toolwin
