/*
 * Builds the edge-colour tool window and routes its controls two ways. Target boxes, action
 * buttons and the swatch colour live in state_, which ReadControls refills from the widgets; the
 * hide box and angle slider write straight into the current document, whose edges are then
 * classified again and redrawn. LoadColors goes the other way, from document to controls. Widgets
 * are looked up by object name, so each name set in the constructor must match the number used in
 * the handlers.
 */
#include "app/toolwindows/EdgeColourPalette.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ShellServices.h"
#include "app/dialogs/SmallControls.h"
#include "app/settings/ShellOptions.h"
#include "app/toolwindows/ToolPictures.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"

namespace toolwin {

namespace {

// Gives null both without a document and for a document without a development, so the handlers
// need a single test.
PMdoc* DocWithDevelopment() {
    PMdoc* d = CurrentDocument();
    return d && d->development ? d : nullptr;
}

}  // namespace

CEdgeColorToolDialog::CEdgeColorToolDialog(QWidget* parent)
    : CToolWindow("CEdgeColorToolDialog", QStringLiteral("辺の色の指定"), parent) {
    auto* body = new QVBoxLayout(this);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    body->setSizeConstraint(QLayout::SetFixedSize);
    auto* targets = new QGridLayout;
    const std::pair<int, const char*> kTargets[] = {
        {1049, "切り取り線"}, {1050, "山折り線"}, {1051, "谷折り線"}, {1053, "非表示線"}};
    int i = 0;
    for (auto [id, text] : kTargets) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(QString::number(id));
        // Fills two columns row by row: the third box, i = 2, lands in row 1, column 0.
        targets->addWidget(box, i / 2, i % 2);
        // clicked comes from the user, not from setChecked, so the code can set these boxes
        // without running the handler.
        connect(box, &QCheckBox::clicked, this, [this] { ReadControls(); });
        ++i;
    }
    body->addLayout(targets);

    auto* actionRow = new QHBoxLayout;
    auto* actions = new QButtonGroup(this);
    // The suffix keeps the group's name apart from that of the button 1121.
    actions->setObjectName(QStringLiteral("1121group"));
    // Button ids in the order of the actions: paint, pick up, hide.
    const int kActionIds[3] = {1121, 1119, 1120};
    const char* kTips[3] = {"クリックした辺に色を設定する", "クリックした辺の色を取り込む",
                            "クリックした辺を非表示にする"};
    for (int a = 0; a < 3; ++a) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::number(kActionIds[a]));
        b->setCheckable(true);
        b->setIcon(PaletteActionIcon(a));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(QString::fromUtf8(kTips[a]));
        // The group id is the action number 0 to 2 that ReadControls stores; the resource numbers
        // serve as names only.
        actions->addButton(b, a);
        actionRow->addWidget(b);
    }
    actions->setExclusive(true);
    auto* swatch = new CSimpleColorButton(this);
    swatch->setObjectName(QStringLiteral("1129"));
    swatch->setFixedSize(48, 30);
    swatch->setToolTip(QStringLiteral("色を選ぶ"));
    actionRow->addWidget(swatch);
    body->addLayout(actionRow);

    auto* hide = new QCheckBox(QStringLiteral("角度の大きな辺は非表示"), this);
    hide->setObjectName(QStringLiteral("1132"));
    body->addWidget(hide);
    auto* sliderRow = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("1114"));
    slider->setRange(0, 180);
    sliderRow->addWidget(slider, 1);
    auto* angle = new QLineEdit(this);
    angle->setObjectName(QStringLiteral("1133"));
    angle->setReadOnly(true);
    angle->setFixedWidth(56);
    sliderRow->addWidget(angle);
    body->addLayout(sliderRow);

    connect(actions, &QButtonGroup::idClicked, this, [this](int a) {
        // Runs before ReadControls, so StorePendingPick still sees the action that was in force
        // before this click.
        if (a == 0) StorePendingPick(state_, shellOptions());
        ReadControls();
    });
    connect(swatch, &QPushButton::clicked, this, [this] { OnSwatch(); });
    connect(hide, &QCheckBox::clicked, this, [this](bool on) { OnHideSwitch(on); });
    // Unlike clicked, valueChanged also fires when code moves the slider, which is why ShowAngle
    // blocks it.
    connect(slider, &QSlider::valueChanged, this, [this](int v) { OnSlider(v); });

    // The first three targets on, the hidden lines off, paint, red.
    const EdgeColourTargets& t = state_.targets;
    Control<QCheckBox>(1049)->setChecked(t.cut);
    Control<QCheckBox>(1050)->setChecked(t.mountain);
    Control<QCheckBox>(1051)->setChecked(t.valley);
    Control<QCheckBox>(1053)->setChecked(t.hidden);
    actions->button(t.action)->setChecked(true);
    SetColor(state_.colour);
    // A starting display only: the slider is disabled and its signal blocked, so no document is
    // touched.
    ShowAngle(175, false);
}

void CEdgeColorToolDialog::ReadControls() {
    EdgeColourTargets& t = state_.targets;
    t.cut = Control<QCheckBox>(1049)->isChecked();
    t.mountain = Control<QCheckBox>(1050)->isChecked();
    t.valley = Control<QCheckBox>(1051)->isChecked();
    t.hidden = Control<QCheckBox>(1053)->isChecked();
    auto* group = findChild<QButtonGroup*>(QStringLiteral("1121group"));
    // checkedId is -1 when no button is checked; that counts as action 0, paint.
    t.action = std::max(0, group->checkedId());
}

EdgeColourTargets CEdgeColorToolDialog::Targets() {
    return state_.targets;
}

void CEdgeColorToolDialog::SetColor(uint32_t colorRef) {
    // State and swatch are set together here so that the colour shown is the one in use.
    state_.colour = colorRef;
    Control<CSimpleColorButton>(1129)->SetColor(colorRef);
}

void CEdgeColorToolDialog::PickUp(uint32_t colorRef) {
    // Called before SetColor, while state_ still holds the previous colour.
    PickUpColour(state_, colorRef);
    SetColor(colorRef);
}

void CEdgeColorToolDialog::ShowAngle(int degrees, bool enabled) {
    auto* slider = Control<QSlider>(1114);
    {
        // Without the block, showing a document's angle would run OnSlider, which writes the
        // setting back and classifies every edge again. The inner braces end the block right after
        // the value is set.
        const QSignalBlocker block(slider);
        slider->setValue(degrees);
    }
    slider->setEnabled(enabled);
    auto* edit = Control<QLineEdit>(1133);
    edit->setText(QString::fromStdString(FlatAngleText(degrees)));
    edit->setEnabled(enabled);
}

void CEdgeColorToolDialog::LoadColors() {
    const PMdoc* d = CurrentDocument();
    const DocSettings defaults;
    // Without a document the defaults are shown. A document without a development still shows its
    // own settings, though the handlers will not change them.
    const DocSettings& s = d ? d->settings : defaults;
    Control<QCheckBox>(1132)->setChecked(s.bCullEdge != 0);
    ShowAngle(s.iAngleEps, s.bCullEdge != 0);
}

// Callers store the new setting first. The redraw is sent even when there is nothing to classify.
void CEdgeColorToolDialog::Reclassify() {
    if (PMdoc* d = DocWithDevelopment()) ClassifyPartEdgeLines(*d->development);
    hooks_.Update(kHintRedraw);
}

void CEdgeColorToolDialog::OnHideSwitch(bool on) {
    PMdoc* d = DocWithDevelopment();
    if (!d) {
        // The click has already flipped the box when this runs, so reloading is what flips it
        // back.
        LoadColors();  // nothing to act on: the controls keep the document's state
        return;
    }
    d->settings.bCullEdge = on ? 1 : 0;
    // The angle counts only while hiding is on, so the slider is enabled or disabled along with
    // the box.
    ShowAngle(d->settings.iAngleEps, on);
    Reclassify();
}

// Runs for each step of a drag, as a slider tracks by default, so the edges are classified again
// at every value passed.
void CEdgeColorToolDialog::OnSlider(int degrees) {
    PMdoc* d = DocWithDevelopment();
    if (!d) {
        LoadColors();
        return;
    }
    d->settings.iAngleEps = degrees;
    ShowAngle(degrees, d->settings.bCullEdge != 0);
    Reclassify();
}

void CEdgeColorToolDialog::OnSwatch() {
    if (!DocWithDevelopment()) return;
    ShellOptions& so = shellOptions();
    StorePendingPick(state_, so);
    // The chooser shows the program's custom colours; Qt's own set is put
    // back afterwards.
    QColorDialog chooser(ColorFromRef(state_.colour), this);
    // Qt's own dialog shows the custom colours swapped in below; a platform dialog need not.
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    QRgb saved[kCustomColorCount];
    for (int i = 0; i < kCustomColorCount; ++i) {
        saved[i] = QColorDialog::customColor(i).rgb();
        QColorDialog::setCustomColor(i, ColorFromRef(so.CustomColors[i]));
    }
    const int result = shell::services().dialogs->Exec(chooser);
    for (int i = 0; i < kCustomColorCount; ++i) {
        // Runs after Cancel too, so custom colours edited in the chooser are kept even when no
        // colour is picked. Each slot must be read before the next line overwrites it.
        so.CustomColors[i] = RefFromColor(QColorDialog::customColor(i));
        QColorDialog::setCustomColor(i, QColor::fromRgb(saved[i]));
    }
    // Leaves only after the loop above, so Qt's own set is back in place on every path.
    if (result != QDialog::Accepted || !chooser.selectedColor().isValid()) return;
    SetColor(RefFromColor(chooser.selectedColor()));
    // A picked colour switches to paint. setChecked does not emit idClicked, so ReadControls has
    // to be called by hand to bring the action into state_.
    findChild<QButtonGroup*>(QStringLiteral("1121group"))->button(0)->setChecked(true);
    ReadControls();
}

// Hands over to the hook, if one is set; nothing here hides the window itself.
void CEdgeColorToolDialog::OnCloseBox() {
    if (hooks_.selectTool) hooks_.selectTool();
}

}  // namespace toolwin
