/*
 * Builds three tool windows of the 3D view and ties their controls to settings kept elsewhere. The
 * windows store no values of their own: a load method copies the shared settings into the
 * controls, and a handler writes a user's change back and then asks for a redraw or calls one of
 * the frame's hooks. Those hooks may be unset, so each is tested before its call. Controls are
 * found again by the object names given in the constructors, which is why loading comes as the
 * last step there.
 */
#include "app/toolwindows/ModelToolWindows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppStrings.h"
#include "app/ShellServices.h"
#include "app/ToolState.h"
#include "app/dialogs/DataExchange.h"
#include "app/dialogs/SmallControls.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/EdgeOps.h"
#include "core/edit/MeshEdit.h"
#include "core/figure/LineKinds.h"
#include "views/DisplayState.h"

namespace toolwin {

namespace {

// Makes one button for each text, with group ids counted from 0 and object names counted from
// firstId. Three texts from 1098 give the buttons 1098, 1099 and 1100 and a group named
// "1098group", so the next group in the same window has to start at 1101 or later. The group name
// is how the windows find it again.
QButtonGroup* AddRadioGroup(QWidget* owner, QBoxLayout* into, int firstId,
                            const QStringList& texts, bool vertical) {
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QString::number(firstId) + QStringLiteral("group"));
    QBoxLayout* box = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout)
                               : static_cast<QBoxLayout*>(new QHBoxLayout);
    for (int i = 0; i < texts.size(); ++i) {
        auto* r = new QRadioButton(texts[i], owner);
        r->setObjectName(QString::number(firstId + i));
        group->addButton(r, i);
        box->addWidget(r);
    }
    // The outer layout takes over the new one, so nothing here has to delete it.
    into->addLayout(box);
    return group;
}

// An edit with up and down arrows stepping its number within min..max;
// typing is not limited (the run checks the range).
QLineEdit* AddSpinEdit(QWidget* owner, QGridLayout* grid, int row, const QString& label, int id,
                       int spinId, int min, int max, const QString& unit) {
    grid->addWidget(new QLabel(label, owner), row, 0);
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(QString::number(id));
    edit->setFixedWidth(60);
    grid->addWidget(edit, row, 1);
    // The sum is clamped, not the typed number, so one step brings a value back into range: with
    // 90..180, a typed 200 and a step of -1 give 199, which becomes 180.
    auto* arrows = MakeSpinArrows(owner, spinId, [edit, min, max](int step) {
        const int v = dlg::LeadingInt(edit->text());
        edit->setText(QString::number(std::clamp(v + step, min, max)));
    });
    grid->addWidget(arrows, row, 2);
    grid->addWidget(new QLabel(unit, owner), row, 3);
    return edit;
}

// With no document open the answer is false, so callers need no test of their own.
bool HasDevelopment() {
    const PMdoc* d = CurrentDocument();
    return d && d->development;
}

}  // namespace

// --------------------------------------------------------- split and smooth

CEdgeSubdivDialog::CEdgeSubdivDialog(QWidget* parent)
    : CToolWindow("CEdgeSubdivDialog", QStringLiteral("辺を分割して滑らかにする"), parent) {
    auto* body = new QVBoxLayout(this);
    // Holds the window to its layout's size, so it follows the details section as that opens and
    // closes.
    body->setSizeConstraint(QLayout::SetFixedSize);
    body->addWidget(new QLabel(QStringLiteral("分割する辺をクリックで指定してください"), this));
    auto* row = new QHBoxLayout;
    auto* import = new QPushButton(QStringLiteral("切開線を取り込む"), this);
    import->setObjectName(QStringLiteral("1074"));
    auto* run = new QPushButton(QStringLiteral("分割実行"), this);
    run->setObjectName(QStringLiteral("1075"));
    run->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("2"));
    row->addWidget(import);
    row->addWidget(run);
    row->addWidget(close);
    body->addLayout(row);
    auto* details = new QCheckBox(QStringLiteral("詳細設定"), this);
    details->setObjectName(QStringLiteral("1070"));
    body->addWidget(details);
    auto* section = new QWidget(this);
    // DetailsShown looks the section up by this name.
    section->setObjectName(QStringLiteral("details"));
    auto* grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    AddSpinEdit(section, grid, 0, QStringLiteral("分割制限"), 1072, 1028, 1, 25,
                QStringLiteral("%（モデルの大きさに対して）"));
    AddSpinEdit(section, grid, 1, QStringLiteral("平滑化制限"), 1073, 1027, 90, 180,
                QStringLiteral("度（折れ角度）"));
    body->addWidget(section);
    // Starts hidden to agree with the check box, which starts unchecked.
    section->hide();

    // Follows toggled and not clicked, so the section also keeps in step when the box is set from
    // code.
    connect(details, &QCheckBox::toggled, this, [this, section](bool on) {
        section->setVisible(on);
        adjustSize();
    });
    connect(run, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImportCutLines(); });
    // The local button is also called close, so this-> is needed to name the window's method.
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    // The fields must exist by now, because LoadLimits looks them up by number.
    LoadLimits();
}

// Tests the section's own flag, so the answer does not depend on the window being on screen.
bool CEdgeSubdivDialog::DetailsShown() const {
    return !findChild<QWidget*>(QStringLiteral("details"))->isHidden();
}

void CEdgeSubdivDialog::LoadLimits() {
    const EdgeSubdivSettings& s = edgeSubdivSettings();
    Control<QLineEdit>(1072)->setText(QString::number(static_cast<int>(s.splitLimitPercent)));
    Control<QLineEdit>(1073)->setText(QString::number(static_cast<int>(s.smoothLimitDegrees)));
}

void CEdgeSubdivDialog::OnRun() {
    // A text that is no number counts as 0, out of range like any other.
    const int split = static_cast<int>(dlg::ParseInt(Control<QLineEdit>(1072)->text()).value_or(0));
    const int smooth = static_cast<int>(dlg::ParseInt(Control<QLineEdit>(1073)->text()).value_or(0));
    // The result is 0 when both limits are accepted; otherwise it is the number of the message to
    // show, and it also tells which field was refused.
    if (const int refused = AcceptSubdivLimits(split, smooth)) {
        // Checked before hiding, so that the user can put the value right.
        shell::services().messages->Show(shell::Str(refused), shell::Buttons::Ok,
                                         shell::Icon::Warning);
        // Message 168 belongs to the split limit; any other refusal puts the cursor into the
        // smoothing field.
        Control<QLineEdit>(refused == 168 ? 1072 : 1073)->setFocus();
        return;
    }
    hide();
    if (hooks_.runEdgeSubdivision) hooks_.runEdgeSubdivision();
}

// Works on a model that has no development yet; once there is one, the button does nothing.
void CEdgeSubdivDialog::OnImportCutLines() {
    PMdoc* d = CurrentDocument();
    if (!d || !d->model || d->development) return;
    ImportCutLinesAsSplitEdges(*d->model);
    hooks_.Update(kHintRedraw);
}

// Leaving the panel by its close box hands over to the frame, which is asked to reset the edit
// mode.
void CEdgeSubdivDialog::OnCloseBox() {
    if (hooks_.resetModelEditMode) hooks_.resetModelEditMode();
}

// -------------------------------------------------------- shape operations

CModelEditToolDialog::CModelEditToolDialog(QWidget* parent)
    : CToolWindow("CModelEditToolDialog", QStringLiteral("形状操作"), parent) {
    auto* body = new QVBoxLayout(this);
    body->setSizeConstraint(QLayout::SetFixedSize);
    // The order of these texts fixes the ids 0 to 4, which OnOperation casts straight to
    // ShapeOperation, so it has to match that type's values.
    QButtonGroup* ops = AddRadioGroup(
        this, body, 1077,
        {QStringLiteral("頂点移動"), QStringLiteral("辺交換"), QStringLiteral("辺削除"),
         QStringLiteral("辺分割"), QStringLiteral("四角→三角")},
        true);
    // One tip for each operation, in the same order as the texts above.
    const char* kTips[5] = {"頂点を移動させる", "四角形を2つの三角形に分割する方法を切り換える",
                            "2つの頂点を同一場所に移動させることで辺を削除する",
                            "辺を中点で二分割する", "四角形を2つの三角形に分割する"};
    for (int i = 0; i < 5; ++i) ops->button(i)->setToolTip(QString::fromUtf8(kTips[i]));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("1"));
    body->addWidget(close);
    connect(ops, &QButtonGroup::idClicked, this, [this](int op) { OnOperation(op); });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    LoadOperation();
}

void CModelEditToolDialog::LoadOperation() {
    // Clamped because the group has the buttons 0 to 4 and gives a null pointer for any other id.
    const int op = std::clamp(ToIndex(shell::toolState().shapeOperation), 0, 4);
    // setChecked raises no idClicked, so loading does not write the operation back or refresh the
    // display.
    findChild<QButtonGroup*>(QStringLiteral("1077group"))->button(op)->setChecked(true);
}

// Stores the operation before the hook runs, so that a refresh can already see the new one. A
// number outside the five is pulled to the nearest, 7 becoming 4.
void CModelEditToolDialog::OnOperation(int op) {
    shell::toolState().shapeOperation = static_cast<ShapeOperation>(std::clamp(op, 0, 4));
    if (hooks_.refreshModelEditDisplay) hooks_.refreshModelEditDisplay();
}

void CModelEditToolDialog::OnCloseBox() {
    if (hooks_.endShapeOperation) hooks_.endShapeOperation();
}

// -------------------------------------------------------- drawing settings

CRenderSettingDialog::CRenderSettingDialog(QWidget* parent)
    : CToolWindow("CRenderSettingDialog", QStringLiteral("描画設定"), parent) {
    auto* body = new QVBoxLayout(this);
    body->setSizeConstraint(QLayout::SetFixedSize);
    // All the radios share one handler, as OnRadio reads the three groups together and need not
    // know which button was clicked. The button group is a child of the window, where Shown and
    // Show look for it.
    auto group = [this, body](const QString& title, int firstId, const QStringList& texts) {
        auto* box = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(box);
        QButtonGroup* g = AddRadioGroup(this, row, firstId, texts, false);
        connect(g, &QButtonGroup::idClicked, this, [this] { OnRadio(); });
        body->addWidget(box);
    };
    group(QStringLiteral("面の描画"), 1098,
          {QStringLiteral("色とテクスチャ"), QStringLiteral("白塗り"), QStringLiteral("擬似陰影")});
    group(QStringLiteral("辺の描画"), 1101,
          {QStringLiteral("カラー"), QStringLiteral("黒"), QStringLiteral("非表示")});
    // The stored value is the button's index, so lighting is 0 for ON and 1 for OFF.
    group(QStringLiteral("照光"), 1104, {QStringLiteral("ON"), QStringLiteral("OFF")});
    // Positions run from 0 to max inclusive, so the separation slider with its max of 9 has ten of
    // them.
    auto slider = [this, body](const QString& title, int id, int max, const QString& low,
                               const QString& high) {
        auto* box = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(box);
        row->addWidget(new QLabel(low, box));
        auto* s = new QSlider(Qt::Horizontal, box);
        s->setObjectName(QString::number(id));
        s->setRange(0, max);
        s->setMinimumWidth(160);
        row->addWidget(s, 1);
        row->addWidget(new QLabel(high, box));
        body->addWidget(box);
        return s;
    };
    QSlider* view = slider(QStringLiteral("視野角"), 1124, 100, QStringLiteral("広角"),
                           QStringLiteral("望遠"));
    QSlider* sep = slider(QStringLiteral("切開部分の分離"), 1114, 9, QStringLiteral("小"),
                          QStringLiteral("大"));
    auto* row = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("リセット"), this);
    reset->setObjectName(QStringLiteral("1047"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("1"));
    row->addWidget(reset);
    row->addStretch();
    row->addWidget(close);
    body->addLayout(row);
    connect(view, &QSlider::valueChanged, this, [this](int v) { OnViewAngle(v); });
    connect(sep, &QSlider::valueChanged, this, [this](int v) { OnSeparation(v); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // Hides the window directly; unlike the other two windows, this one has no edit mode to leave.
    connect(close, &QPushButton::clicked, this, [this] { hide(); });
    LoadSettings();
}

// A group with nothing checked reports -1, which is raised to 0 so that the result always holds a
// usable index.
RenderSettingsState CRenderSettingDialog::Shown() const {
    RenderSettingsState r;
    auto checked = [this](int firstId) {
        return std::max(0, findChild<QButtonGroup*>(QString::number(firstId) + QStringLiteral("group"))
                               ->checkedId());
    };
    r.face = checked(1098);
    r.edge = checked(1101);
    r.lighting = checked(1104);
    r.viewAngle = Control<QSlider>(1124)->value();
    r.separation = Control<QSlider>(1114)->value();
    return r;
}

// Each index has to be an id of its group, because button() returns null for any other and the
// result is used at once.
void CRenderSettingDialog::Show(const RenderSettingsState& r) {
    auto check = [this](int firstId, int index) {
        findChild<QButtonGroup*>(QString::number(firstId) + QStringLiteral("group"))
            ->button(index)
            ->setChecked(true);
    };
    check(1098, r.face);
    check(1101, r.edge);
    check(1104, r.lighting);
    for (auto [id, v] : {std::pair{1124, r.viewAngle}, std::pair{1114, r.separation}}) {
        auto* s = Control<QSlider>(id);
        // setValue raises valueChanged just as a drag does. Without the block, showing the
        // settings would run OnViewAngle and OnSeparation, which write options and redraw.
        const QSignalBlocker block(s);
        s->setValue(v);
    }
    UpdateEnables();
}

// Depends on the current document, so it has to run again whenever that changes. The slider is
// touched only when its state differs, which keeps the frequent calls cheap.
void CRenderSettingDialog::UpdateEnables() {
    auto* separation = Control<QSlider>(1114);
    const bool on = HasDevelopment();
    if (separation->isEnabled() != on) separation->setEnabled(on);
}

void CRenderSettingDialog::LoadSettings() {
    Show(ReadRenderSettings(displayState(), shellOptions(), options()));
}

// Applies all three groups at once from what the controls show, so the controls must be up to date
// before a call from code, as in OnReset.
void CRenderSettingDialog::OnRadio() {
    ApplyRenderRadios(Shown(), displayState(), shellOptions());
    hooks_.Update(kHintRedraw);
}

// The option keeps the slider's position, while the hook gets the scale worked out from it.
void CRenderSettingDialog::OnViewAngle(int position) {
    shellOptions().iModelViewParsSlide = position;
    if (hooks_.setViewScale) hooks_.setViewScale(ViewAngleScale(position));
    hooks_.Update(kHintRedraw);
}

// Without a model and a development the position is not even stored. Otherwise it is stored first,
// since UpdateModelDisplayPositions is handed the model and not the new position.
void CRenderSettingDialog::OnSeparation(int position) {
    PMdoc* d = CurrentDocument();
    if (!d || !d->development || !d->model) return;
    options().iPartsSeparateIndex = position;
    UpdateModelDisplayPositions(*d->model);
    hooks_.Update(kHintRedraw);
}

// Show blocks the sliders' signals, so their handlers do not run and their effects, the view scale
// and the display positions, are repeated here by hand. OnRadio comes last because it reads the
// radios that Show has just set, and its redraw then covers all the changes.
void CRenderSettingDialog::OnReset() {
    const RenderSettingsState r = ResetRenderSettings(shellOptions(), options());
    Show(r);
    if (hooks_.setViewScale) hooks_.setViewScale(ViewAngleScale(r.viewAngle));
    PMdoc* d = CurrentDocument();
    if (d && d->development && d->model) UpdateModelDisplayPositions(*d->model);
    OnRadio();
}

}  // namespace toolwin
