/*
 * Builds the options dialog, a sheet of five tab pages, and carries values between its widgets and
 * the program. OnOptions fills a SheetPages copy, the sheet's constructor loads the pages, and
 * Save writes their widgets back into that copy when a tab is left or OK is pressed. The copy
 * reaches the document and options through ApplyPages, which runs once the sheet is accepted. Dash
 * patterns and display colours bypass the copy and take effect at once. Widgets carry numeric
 * control ids as object names, and the general and advanced pages look theirs up by number instead
 * of keeping pointers.
 */
#include "app/settings/sheet/SettingsSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/AppStrings.h"
#include "app/ShellServices.h"
#include "app/dialogs/DataExchange.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/SmallControls.h"
#include "core/base/Globals.h"
#include "core/document/Document.h"
#include "views/gl/DisplayColors.h"

namespace sheet {

namespace {

// Serves both for numbers shown in fields and for object names, so the id 1026 becomes the name
// "1026".
QString Num(long long v) {
    return QString::number(v);
}

// The bounds in a range message, as the framework writes them.
QString Bound(double v) {
    // Fifteen significant digits without trailing zeros: the bounds 1.0f and 50.0f read "1" and
    // "50". A bound such as 0.1f would show its float error, 0.100000001490116.
    return QString::number(v, 'g', 15);
}

// The page is the parent and the layout just places the box. The id becomes the object name, which
// is how pages that keep no pointer find the box again.
QCheckBox* Check(QWidget* page, QLayout* into, int id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), page);
    box->setObjectName(Num(id));
    into->addWidget(box);
    return box;
}

// The field is not put into a layout here; the caller has to do that, or it would sit unplaced in
// the corner of the page.
QLineEdit* Edit(QWidget* page, int id, int width = 70) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(Num(id));
    edit->setFixedWidth(width);
    return edit;
}

// Up and down arrows (control `id`) that step the number in `edit` by one
// within min..max. Typing is not limited: the page's check reports a bad
// value instead.
QWidget* Spin(QWidget* page, QLineEdit* edit, int id, int min, int max) {
    return MakeSpinArrows(page, id, [edit, min, max](int step) {
        const double v = dlg::LeadingDouble(edit->text()) + step;
        // Clamping comes after the step, so with bounds 1 to 50 a typed 80 stepped down becomes 79
        // and then 50.
        edit->setText(QString::number(std::clamp(v, double(min), double(max)), 'g', 6));
    });
}

// A row: label, field (with its spin), unit.
QHBoxLayout* FieldRow(QWidget* page, QLayout* into, const char* label, QLineEdit* edit,
                      QWidget* spin, const char* unit) {
    // A null label, spin or unit is left out of the row, and the trailing stretch keeps the rest
    // to the left.
    auto* row = new QHBoxLayout;
    if (label) row->addWidget(new QLabel(QString::fromUtf8(label), page));
    row->addWidget(edit);
    if (spin) row->addWidget(spin);
    if (unit) row->addWidget(new QLabel(QString::fromUtf8(unit), page));
    row->addStretch(1);
    // Only a box layout takes the row here; for another kind of layout the caller must place the
    // returned row itself.
    if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addLayout(row);
    return row;
}

// Each button gets two numbers: its position as group id and firstId plus that position as object
// name. With firstId 1049 and three texts the names are 1049 to 1051 and the group ids 0 to 2. The
// order of the texts therefore defines what a stored choice means.
QButtonGroup* Radios(QWidget* page, QBoxLayout* into, int firstId,
                     std::initializer_list<const char*> texts) {
    auto* group = new QButtonGroup(page);
    int i = 0;
    for (const char* t : texts) {
        auto* r = new QRadioButton(QString::fromUtf8(t), page);
        r->setObjectName(Num(firstId + i));
        // The group id is given explicitly because Qt would otherwise assign negative ones, which
        // Choice turns into 0.
        group->addButton(r, i++);
        into->addWidget(r);
    }
    return group;
}

// Any nonzero value ticks the box, while Checked returns just 0 or 1, so a 2 that is loaded comes
// back as 1.
void SetCheck(QCheckBox* box, int v) {
    box->setChecked(v != 0);
}
int Checked(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

void SetChoice(QButtonGroup* group, int choice) {
    // A choice without a button is ignored and the present selection stays.
    if (QAbstractButton* b = group->button(choice)) b->setChecked(true);
}

// The checked radio, 0 when none is (a group always has one after Load).
int Choice(const QButtonGroup* group) {
    // checkedId() is -1 when no button is checked.
    return std::max(group->checkedId(), 0);
}

}  // namespace

// ----------------------------------------------------------------- page base

CSettingPage::CSettingPage(CSettingPropertySheet& sheet, const char* name)
    : QWidget(nullptr), sheet_(sheet) {
    setObjectName(QLatin1String(name));
}

// The page comes to the front first, because the refused field may be on a hidden tab when OK
// checks the other pages. ShowPage keeps this switch from starting another check.
void CSettingPage::Refuse(QWidget* field, const QString& text) {
    sheet_.ShowPage(this);
    dlg::Refuse(field, text);
}

// Reads a whole number and changes `value` only when it lies within min to max. On failure the
// message has already been handled and the caller just returns false.
bool CSettingPage::ReadInt(QLineEdit* field, int& value, int min, int max) {
    const auto v = dlg::ParseInt(field->text());
    // Text that is no number and numbers beyond 32 bits share one message. For the bounds 45 to
    // 90, "3000000000" stops here, while "30" passes and gets the range message below.
    if (!v || *v < -2147483647LL - 1 || *v > 2147483647LL) {
        Refuse(field, shell::Str(61712));
        return false;
    }
    if (*v < min || *v > max) {
        Refuse(field, shell::Str(61714).arg(min).arg(max));
        return false;
    }
    // The cast loses nothing, since the value has passed both the 32-bit and the range check.
    value = static_cast<int>(*v);
    return true;
}

bool CSettingPage::ReadDouble(QLineEdit* field, double& value) {
    // "nan" and "inf" are no values a setting can hold.
    const auto v = dlg::ParseDouble(field->text());
    if (!v || !std::isfinite(*v)) {
        Refuse(field, shell::Str(61713));
        return false;
    }
    // No range applies, so zero and negative numbers are taken as well.
    value = *v;
    return true;
}

bool CSettingPage::ReadFloat(QLineEdit* field, float& value, float min, float max) {
    const auto v = dlg::ParseDouble(field->text());
    if (!v) {
        Refuse(field, shell::Str(61713));
        return false;
    }
    // The comparison is made on the parsed number, before it is rounded to float.
    if (!dlg::InRange(*v, min, max)) {
        Refuse(field, shell::Str(61715).arg(Bound(min), Bound(max)));
        return false;
    }
    value = static_cast<float>(*v);
    return true;
}

// ---------------------------------------------------------------- line style

CPPLineStyle::CPPLineStyle(CSettingPropertySheet& sheet) : CSettingPage(sheet, "CPPLineStyle") {
    auto* page = new QVBoxLayout(this);
    auto group = [this, page](const char* title) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* row = new QHBoxLayout(box);
        page->addWidget(box);
        return row;
    };
    // Adds the pattern preview and its edit button to a row and returns the preview, which Load
    // and OnEditDash need later.
    auto dashRow = [this](QHBoxLayout* row, int viewId, int editId, bool mountain) {
        auto* view = new CDotLineViewButton(this);
        view->setObjectName(Num(viewId));
        view->setFixedSize(120, 22);
        row->addWidget(view);
        auto* edit = new QPushButton(QStringLiteral("編集..."), this);
        edit->setObjectName(Num(editId));
        // `mountain` is captured by value because this lambda runs on a click, long after the
        // constructor's locals are gone.
        connect(edit, &QPushButton::clicked, this, [this, mountain] { OnEditDash(mountain); });
        row->addWidget(edit);
        row->addStretch(1);
        return view;
    };
    QHBoxLayout* cutRow = group("切り取り線");
    // The text order gives 0 for a solid line and 1 for none. The two fold lines below add 2 for
    // dashed, and the cut line has no pattern preview.
    cut_ = Radios(this, cutRow, 1054, {"実線", "なし"});
    cutRow->addStretch(1);
    QHBoxLayout* mountainRow = group("山折り線");
    mountain_ = Radios(this, mountainRow, 1049, {"実線", "なし", "破線"});
    mountainView_ = dashRow(mountainRow, 1052, 1053, true);
    QHBoxLayout* valleyRow = group("谷折り線");
    valley_ = Radios(this, valleyRow, 1056, {"実線", "なし", "破線"});
    valleyView_ = dashRow(valleyRow, 1059, 1060, false);
    whiteGaps_ = Check(this, page, 1021, "破線の背景を白色で描画する");
    omitFlat_ = Check(this, page, 1025, "角度の大きな辺は非表示にする");
    // clicked comes from the user and not from setChecked, so Load has to call RefreshPage itself.
    connect(omitFlat_, &QCheckBox::clicked, this, [this] { RefreshPage(); });
    angle_ = Edit(this, 1026);
    // The arrows use the same 0 to 180 that Save enforces; the two must be changed together.
    angleSpin_ = Spin(this, angle_, 1027, 0, 180);
    FieldRow(this, page, "角度が大きいと見なす角度", angle_, angleSpin_, "度");
    page->addStretch(1);
}

void CPPLineStyle::Load() {
    const LineStylePage& l = sheet_.pages.lineStyle;
    SetChoice(cut_, l.cutChoice);
    SetChoice(mountain_, l.mountainChoice);
    SetChoice(valley_, l.valleyChoice);
    SetCheck(whiteGaps_, l.whiteGaps);
    SetCheck(omitFlat_, l.omitFlatEdges);
    angle_->setText(Num(l.flatEdgeAngle));
    // The patterns are read from the document and not from the page copy, because OnEditDash
    // writes them straight there.
    const DocSettings& ds = sheet_.doc.settings;
    const double* m = ds.mountainDash;
    const double* v = ds.valleyDash;
    mountainView_->SetPattern(m[0], m[1], m[2], m[3], m[4], m[5]);
    valleyView_->SetPattern(v[0], v[1], v[2], v[3], v[4], v[5]);
    RefreshPage();
}

// The choices and ticks cannot fail, so they are stored first; the angle decides the result. It is
// checked even while its field is disabled, so a bad value refuses the page with the option
// switched off too.
bool CPPLineStyle::Save() {
    LineStylePage& l = sheet_.pages.lineStyle;
    l.cutChoice = Choice(cut_);
    l.mountainChoice = Choice(mountain_);
    l.valleyChoice = Choice(valley_);
    l.whiteGaps = Checked(whiteGaps_);
    l.omitFlatEdges = Checked(omitFlat_);
    return ReadInt(angle_, l.flatEdgeAngle, 0, 180);
}

void CPPLineStyle::RefreshPage() {
    const bool on = omitFlat_->isChecked();
    angle_->setEnabled(on);
    angleSpin_->setEnabled(on);
}

void CPPLineStyle::OnEditDash(bool mountain) {
    // Points at the document's own array of six lengths, not at a copy.
    double* pattern = mountain ? sheet_.doc.settings.mountainDash : sheet_.doc.settings.valleyDash;
    CConfigDotLineDialog dialog(this);
    // The dialog edits the lengths as texts; they are turned back into numbers after it is
    // accepted, so cancelling it leaves the pattern as it was.
    DashTexts(pattern, dialog.lengths);
    if (dialog.DoModal() != QDialog::Accepted) return;
    // Straight into the document: the pattern stays even if the sheet is
    // cancelled.
    DashPattern(dialog.lengths, mountain, pattern);
    CDotLineViewButton* view = mountain ? mountainView_ : valleyView_;
    view->SetPattern(pattern[0], pattern[1], pattern[2], pattern[3], pattern[4], pattern[5]);
    view->update();
}

// -------------------------------------------------------------------- colour

namespace {

// Ties a button's control id to its entry in the display colour table and to its label.
struct ColourRow {
    int id;
    int entry;
    const char* label;
};
// The row order is the order on screen and the index into buttons_. The ids do not follow it: 1065
// and 1066 come before 1063. The count 8 is repeated in the loops of this page, so a new row means
// changing those too.
constexpr ColourRow kColourRows[8] = {
    {1058, kColorDefaultFace, "材質が設定されていない面"},
    {1059, kColorMountain, "山折りの辺"},
    {1060, kColorValley, "谷折りの辺"},
    {1061, kColorBoundary, "境界の辺"},
    {1062, kColorCutDesignated, "切開指定した辺"},
    {1065, kColorBackgroundTop, "モデルウィンドウの背景(上)"},
    {1066, kColorBackgroundBottom, "モデルウィンドウの背景(下)"},
    {1063, kColorEditElement, "展開図ウィンドウ編集要素"},
};

}  // namespace

CPPColor::CPPColor(CSettingPropertySheet& sheet) : CSettingPage(sheet, "CPPColor") {
    auto* page = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kColourRows[i].label), this), i, 0);
        auto* b = new CSimpleColorButton(this);
        b->setObjectName(Num(kColourRows[i].id));
        b->setFixedSize(60, 22);
        // Each connection captures its own copy of the entry, so a button reports its colour and
        // not the loop's last one.
        const int entry = kColourRows[i].entry;
        connect(b, &QPushButton::clicked, this, [this, entry] { OnChooseColor(entry); });
        grid->addWidget(b, i, 1);
        buttons_[i] = b;
    }
    // The empty third column takes the spare width and keeps the buttons next to their labels.
    grid->setColumnStretch(2, 1);
    page->addLayout(grid);
    auto* reset = new QPushButton(QStringLiteral("初期設定に戻す"), this);
    reset->setObjectName(QStringLiteral("1047"));
    connect(reset, &QPushButton::clicked, this, [this] { OnResetColors(); });
    auto* row = new QHBoxLayout;
    row->addWidget(reset);
    row->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);
}

// Reads the live colour table, not the sheet's page copy, so it can also be called again after a
// reset.
void CPPColor::Load() {
    for (int i = 0; i < 8; ++i)
        buttons_[i]->SetColor(displayColorTable().entries[kColourRows[i].entry]);
}

void CPPColor::OnChooseColor(int entry) {
    // Turns the table entry back into a row; an entry that has no row on this page is ignored.
    int i = 0;
    while (i < 8 && kColourRows[i].entry != entry) ++i;
    if (i == 8) return;
    const auto chosen = ChooseDisplayColor(buttons_[i]->color, this);
    // Nothing is returned when the colour dialog is cancelled, and both the button and the table
    // stay unchanged.
    if (!chosen) return;
    buttons_[i]->SetColor(*chosen);
    // At once, for the views too: Cancel of the sheet does not take it back.
    SetDisplayColor(entry, *chosen);
    // The callback is optional: OnOptions sets it only when it was given a way to update the
    // views.
    if (sheet_.displayColoursChanged) sheet_.displayColoursChanged();
}

// Takes effect at once like a single choice. Load then copies the reset table back into the
// buttons, before the views are told.
void CPPColor::OnResetColors() {
    ResetDisplayColors();
    Load();
    if (sheet_.displayColoursChanged) sheet_.displayColoursChanged();
}

std::optional<uint32_t> ChooseDisplayColor(uint32_t initial, QWidget* parent) {
    QColorDialog dialog(ColorFromRef(initial), parent ? parent : shell::DialogParent());
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    // The toolkit's own dialog keeps the shared custom colours; a desktop's
    // native chooser would not show them.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Runs through the shell's dialog service instead of calling exec() directly, as OnOptions
    // does for the whole sheet.
    if (shell::services().dialogs->Exec(dialog) != QDialog::Accepted) return std::nullopt;
    return RefFromColor(dialog.currentColor());
}

// ------------------------------------------------------------------ shortcut

namespace {

// The index links a label with its key list, its modifier boxes and its row in the page copy. The
// order must stay that of the command table, or a label would stand beside another command's key.
const char* const kShortcutLabels[kUserShortcutCount] = {
    "選択と移動", "パーツの回転",     "面の分離と接続",      "辺の色の指定",       "のりしろの編集",
    "文字の入力", "対応する面の確認", "展開図を10%拡大する", "展開図を10%縮小する"};

}  // namespace

CPPShortCutKey::CPPShortCutKey(CSettingPropertySheet& sheet)
    : CSettingPage(sheet, "CPPShortCutKey") {
    auto* page = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("[ コマンド ]"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("[キー]"), this), 0, 1);
    // Spans columns 3 to 5, above Alt, Ctrl and Shift; column 2 stays empty as a gap.
    grid->addWidget(new QLabel(QStringLiteral("[修飾キー]"), this), 0, 3, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(A-Z)"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Alt"), this), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Ctrl"), this), 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Shift"), this), 1, 5);
    // The blank first item lets the user pick no letter. With A to Z that makes 27 items, the
    // number the list shows without scrolling.
    QStringList items{QStringLiteral(" ")};
    for (char c = 'A'; c <= 'Z'; ++c) items << QString(QLatin1Char(c));
    for (int r = 0; r < kUserShortcutCount; ++r) {
        // The first two grid rows hold the headings.
        const int row = r + 2;
        grid->addWidget(new QLabel(QString::fromUtf8(kShortcutLabels[r]), this), row, 0);
        keys_[r] = new QComboBox(this);
        keys_[r]->setObjectName(Num(1121 + r));
        keys_[r]->addItems(items);
        keys_[r]->setMaxVisibleItems(27);
        grid->addWidget(keys_[r], row, 1);
        alt_[r] = new QCheckBox(this);
        // The modifier ids run in threes per row: row 2 has 1097 for Alt, 1098 for Ctrl and 1099
        // for Shift.
        alt_[r]->setObjectName(Num(1091 + 3 * r));
        ctrl_[r] = new QCheckBox(this);
        ctrl_[r]->setObjectName(Num(1092 + 3 * r));
        shift_[r] = new QCheckBox(this);
        // The last row breaks the pattern: its Shift box is 1118, where 1093 + 3 * 8 would give
        // 1117.
        shift_[r]->setObjectName(Num(r == 8 ? 1118 : 1093 + 3 * r));
        grid->addWidget(alt_[r], row, 3);
        grid->addWidget(ctrl_[r], row, 4);
        grid->addWidget(shift_[r], row, 5);
    }
    grid->setColumnStretch(6, 1);
    page->addLayout(grid);
    auto* note = new QLabel(QStringLiteral("ここで指定した値が優先されます。値を指定しなければ"
                                           "通常のショートカットキーが適用されます。"),
                            this);
    note->setWordWrap(true);
    page->addWidget(note);
    page->addStretch(1);
}

void CPPShortCutKey::Load() {
    const ShortcutPage& k = sheet_.pages.shortcuts;
    for (int r = 0; r < kUserShortcutCount; ++r) {
        // The list selects the first item that starts with the text, in any
        // case; an empty text selects nothing.
        keys_[r]->setCurrentIndex(
            k.keyText[r].isEmpty() ? -1 : keys_[r]->findText(k.keyText[r], Qt::MatchStartsWith));
        SetCheck(alt_[r], k.alt[r]);
        SetCheck(ctrl_[r], k.ctrl[r]);
        SetCheck(shift_[r], k.shift[r]);
    }
}

bool CPPShortCutKey::Save() {
    ShortcutPage& k = sheet_.pages.shortcuts;
    for (int r = 0; r < kUserShortcutCount; ++r) {
        // No selection is stored as an empty text, which Load turns back into no selection. A
        // chosen blank item is stored as a single space instead.
        k.keyText[r] = keys_[r]->currentIndex() < 0 ? QString() : keys_[r]->currentText();
        k.alt[r] = Checked(alt_[r]);
        k.ctrl[r] = Checked(ctrl_[r]);
        k.shift[r] = Checked(shift_[r]);
    }
    // This page never refuses; the keys are not compared with one another here.
    return true;
}

// ------------------------------------------------------------------- general

CPPGeneral::CPPGeneral(CSettingPropertySheet& sheet) : CSettingPage(sheet, "CPPGeneral") {
    // Most widgets here are kept only by their ids, so an id changed in this constructor must also
    // change in Load and Save.
    auto* page = new QVBoxLayout(this);
    Check(this, page, 1026, "「切開する辺を指定する」モードで辺のクリック音を鳴らす");
    Check(this, page, 1018, "マウスホイールによるズームの向きを反転する");
    Check(this, page, 1023, "接続番号を表示するときは面の内側に配置する");
    auto* size = new QComboBox(this);
    size->setObjectName(QStringLiteral("1073"));
    // The listed sizes are suggestions; any text can be typed, and Save hands it on unchecked.
    size->setEditable(true);
    size->addItems({QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"),
                    QStringLiteral("12"), QStringLiteral("14")});
    size->setFixedWidth(70);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("接続番号のサイズ"), this));
    sizeRow->addWidget(size);
    sizeRow->addStretch(1);
    page->addLayout(sizeRow);
    Check(this, page, 1068, "起動時にネット接続して新しいバージョンの有無をチェックする");
    Check(this, page, 1043, "上書き保存時に過去のファイルを連番で保存する");
    Check(this, page, 1106, "パーツ回転操作後にパーツの中心位置を維持する");
    Check(this, page, 1140, "対応する面の確認時に3Dモデルを回転させる");
    QLineEdit* grid = Edit(this, 1030);
    // The bounds of the arrows repeat those that Save enforces for this field and for the next
    // one.
    FieldRow(this, page, "グリッドサイズ（mm）", grid, Spin(this, grid, 1027, 1, 50), nullptr);
    QLineEdit* overflow = Edit(this, 1107);
    FieldRow(this, page, "はみだし塗りの幅(mm)", overflow, Spin(this, overflow, 1028, 1, 50),
             nullptr);
    page->addWidget(new QLabel(QStringLiteral("フォルデロンビューワーの場所"), this));
    auto* viewerRow = new QHBoxLayout;
    QLineEdit* viewer = Edit(this, 1127, 360);
    // Edit fixed the width at 360, which sets both the minimum and the maximum. Both are released
    // here, or the stretch given to the field below could not widen it.
    viewer->setMinimumWidth(300);
    viewer->setMaximumWidth(QWIDGETSIZE_MAX);
    viewerRow->addWidget(viewer, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("1128"));
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseViewer(); });
    viewerRow->addWidget(browse);
    page->addLayout(viewerRow);
    page->addStretch(1);
}

void CPPGeneral::Load() {
    const GeneralPage& g = sheet_.pages.general;
    SetCheck(Control<QCheckBox>(1026), g.soundForPick);
    SetCheck(Control<QCheckBox>(1018), g.zoomWheelInvert);
    SetCheck(Control<QCheckBox>(1023), g.invertEdgeId);
    Control<QComboBox>(1073)->setEditText(g.edgeNumberSize);
    SetCheck(Control<QCheckBox>(1068), g.checkNewVersion);
    SetCheck(Control<QCheckBox>(1043), g.backUpOldFile);
    SetCheck(Control<QCheckBox>(1106), g.keepCentreAfterRotate);
    SetCheck(Control<QCheckBox>(1140), g.animateFaceCheck);
    Control<QLineEdit>(1030)->setText(Num(g.gridSize));
    // Six digits hide the float's rounding: 1.1f shows as "1.1", where fifteen would show
    // 1.10000002384186.
    Control<QLineEdit>(1107)->setText(QString::number(g.overflowWidth, 'g', 6));
    Control<QLineEdit>(1127)->setText(g.viewerPath);
}

bool CPPGeneral::Save() {
    GeneralPage& g = sheet_.pages.general;
    g.soundForPick = Checked(Control<QCheckBox>(1026));
    g.zoomWheelInvert = Checked(Control<QCheckBox>(1018));
    g.invertEdgeId = Checked(Control<QCheckBox>(1023));
    g.edgeNumberSize = Control<QComboBox>(1073)->currentText();
    g.checkNewVersion = Checked(Control<QCheckBox>(1068));
    g.backUpOldFile = Checked(Control<QCheckBox>(1043));
    g.keepCentreAfterRotate = Checked(Control<QCheckBox>(1106));
    g.animateFaceCheck = Checked(Control<QCheckBox>(1140));
    // The first bad field ends the check, so the user sees one message at a time. What was stored
    // before it remains in the page copy, which is harmless because the sheet stays open and
    // nothing has been applied.
    if (!ReadInt(Control<QLineEdit>(1030), g.gridSize, 1, 50)) return false;
    if (!ReadFloat(Control<QLineEdit>(1107), g.overflowWidth, 1.0f, 50.0f)) return false;
    g.viewerPath = Control<QLineEdit>(1127)->text();
    return true;
}

void CPPGeneral::OnBrowseViewer() {
    QLineEdit* field = Control<QLineEdit>(1127);
    // The Linux viewer has no extension, so every file is offered as well.
    const QString filter = QStringLiteral("EXE ") + shell::Str(257) +
                           QStringLiteral("(*.exe)|*.exe|") + shell::Str(257) +
                           QStringLiteral(" (*)|*||");
    // The chooser starts in the folder of the path now in the field.
    const QString path = shell::services().files->GetOpenFileName(
        QString(), QFileInfo(field->text()).absolutePath(), filter);
    if (path.isEmpty()) return;
    // A file that is not accepted as the viewer leaves the field unchanged. This check covers
    // browsing; a path typed by hand is stored by Save as it stands.
    if (!IsViewerProgram(path)) {
        shell::services().messages->Show(shell::Str(286), shell::Buttons::Ok, shell::Icon::None);
        return;
    }
    // Only the field changes; the path enters the page copy with the next Save.
    field->setText(path);
}

// ------------------------------------------------------------------ advanced

CPPAdvance::CPPAdvance(CSettingPropertySheet& sheet) : CSettingPage(sheet, "CPPAdvance") {
    auto* page = new QVBoxLayout(this);
    // This box switches the mipmap box, and the near-edge box below switches the threshold field;
    // both go through RefreshPage.
    connect(Check(this, page, 1019, "テクスチャを滑らかに表示する"), &QCheckBox::clicked, this,
            [this] { RefreshPage(); });
    auto* mipmapRow = new QHBoxLayout;
    // The indent shows that the mipmap option depends on the box above.
    mipmapRow->addSpacing(20);
    Check(this, mipmapRow, 1138, "印刷時にミップマップを使用する");
    page->addLayout(mipmapRow);
    Check(this, page, 1130, "3Dモデルを開いた直後に互いに隣接する孤立辺を接合する");
    connect(Check(this, page, 1091, "近い位置にある辺と辺を展開図編集時に自動で接合する"),
            &QCheckBox::clicked, this, [this] { RefreshPage(); });
    // FieldRow returns its row, which allows the same indent to be inserted in front of the label.
    FieldRow(this, page, "しきい値", Edit(this, 1100), nullptr, "mm")->insertSpacing(0, 20);
    Check(this, page, 1090, "Ver2以前のファイルを開いたときのりしろの形を自動修正する");
    // The general page uses the id 1043 too, so a lookup by id has to stay within one page.
    Check(this, page, 1043, "ビットマップ出力時に輪郭線を連結する");
    Check(this, page, 1136, "はみ出し塗り処理を「のりしろを隣接面の色で塗る」に変更");
    FieldRow(this, page, "のりしろの底辺と側辺の角度の規定値", Edit(this, 1099), nullptr,
             "度(45-90)");
    QLineEdit* undo = Edit(this, 1094);
    FieldRow(this, page, "最大アンドゥ回数", undo, Spin(this, undo, 1028, 0, 100), nullptr);
    // Hidden but still created, because Load and Save pass the stored value through it and would
    // find no control otherwise.
    Check(this, page, 1067, "白に近い色は完全な白色に変換してから印刷する")->hide();
    page->addStretch(1);
}

void CPPAdvance::Load() {
    const AdvancedPage& a = sheet_.pages.advanced;
    SetCheck(Control<QCheckBox>(1019), a.textureSmooth);
    SetCheck(Control<QCheckBox>(1138), a.mipmapForPrint);
    SetCheck(Control<QCheckBox>(1130), a.mergeOrphanEdges);
    SetCheck(Control<QCheckBox>(1091), a.mergeNearEdges);
    // Fifteen digits keep more of the double than the usual six: 0.1 shows as "0.1" and 0.1234567
    // is not cut to 0.123457.
    Control<QLineEdit>(1100)->setText(QString::number(a.mergeDistance, 'g', 15));
    SetCheck(Control<QCheckBox>(1090), a.fixOldFlaps);
    SetCheck(Control<QCheckBox>(1043), a.connectOutlines);
    SetCheck(Control<QCheckBox>(1136), a.paintFlapWithNeighbour);
    Control<QLineEdit>(1099)->setText(Num(a.maxFlapAngle));
    Control<QLineEdit>(1094)->setText(Num(a.undoCount));
    SetCheck(Control<QCheckBox>(1067), a.slideToWhite);
    // Needed because setChecked does not emit clicked, so the dependent controls would keep the
    // state of their creation.
    RefreshPage();
}

bool CPPAdvance::Save() {
    AdvancedPage& a = sheet_.pages.advanced;
    a.textureSmooth = Checked(Control<QCheckBox>(1019));
    a.mipmapForPrint = Checked(Control<QCheckBox>(1138));
    a.mergeOrphanEdges = Checked(Control<QCheckBox>(1130));
    a.mergeNearEdges = Checked(Control<QCheckBox>(1091));
    // The threshold must be a number even while its field is disabled.
    if (!ReadDouble(Control<QLineEdit>(1100), a.mergeDistance)) return false;
    a.fixOldFlaps = Checked(Control<QCheckBox>(1090));
    a.connectOutlines = Checked(Control<QCheckBox>(1043));
    a.paintFlapWithNeighbour = Checked(Control<QCheckBox>(1136));
    if (!ReadInt(Control<QLineEdit>(1099), a.maxFlapAngle, 45, 90)) return false;
    if (!ReadInt(Control<QLineEdit>(1094), a.undoCount, 0, 100)) return false;
    a.slideToWhite = Checked(Control<QCheckBox>(1067));
    return true;
}

// Disabling only greys a control out: it keeps its value, and Save still stores it.
void CPPAdvance::RefreshPage() {
    Control<QCheckBox>(1138)->setEnabled(Control<QCheckBox>(1019)->isChecked());
    Control<QLineEdit>(1100)->setEnabled(Control<QCheckBox>(1091)->isChecked());
}

// --------------------------------------------------------------------- sheet

CSettingPropertySheet::CSettingPropertySheet(SheetPages& p, PMdoc& d, QWidget* parent)
    : QDialog(parent ? parent : shell::DialogParent()), pages(p), doc(d) {
    // `pages` and `doc` belong to the caller and are used until the sheet closes, so both must
    // outlive it.
    setObjectName(QStringLiteral("CSettingPropertySheet"));
    setWindowTitle(shell::Str(277));
    auto* body = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    // All five tabs in view, as a property sheet shows them.
    tabs_->setUsesScrollButtons(false);
    body->addWidget(tabs_);
    // The position in pages_ must equal the tab index, since OnTabChanged and accept use one for
    // the other. The captions below follow the same order.
    pages_[0] = new CPPLineStyle(*this);
    pages_[1] = new CPPColor(*this);
    pages_[2] = new CPPShortCutKey(*this);
    pages_[3] = new CPPGeneral(*this);
    pages_[4] = new CPPAdvance(*this);
    const char* captions[5] = {"線のスタイル", "表示色", "ショートカットのカスタマイズ", "その他",
                               "高度な設定"};
    // The pages are created without a parent; addTab gives them to the tab widget, which then owns
    // them.
    for (int i = 0; i < 5; ++i) tabs_->addTab(pages_[i], QString::fromUtf8(captions[i]));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    body->addWidget(buttons);
    // The widgets must be filled before any Save can run, or their empty state would overwrite the
    // page copy.
    LoadPages();
    tabs_->setCurrentIndex(0);
    // Connected last, because adding the tabs already changes the current one and would otherwise
    // start a Save on pages that are not loaded.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { OnTabChanged(i); });
}

void CSettingPropertySheet::LoadPages() {
    for (CSettingPage* p : pages_) p->Load();
}

void CSettingPropertySheet::ShowPage(CSettingPage* p) {
    // setCurrentWidget calls OnTabChanged before it returns. Without the flag that would save the
    // page just left, and its refusal could switch tabs again in the middle of this one.
    switching_ = true;
    tabs_->setCurrentWidget(p);
    // OnTabChanged skips its work during this switch, so the shown index is updated here.
    shown_ = tabs_->currentIndex();
    switching_ = false;
}

void CSettingPropertySheet::OnTabChanged(int index) {
    if (switching_) return;
    const int left = shown_;
    // Must be set before Save. Leaving tab 3 for tab 1 with a grid size of 80 first sets shown_ to
    // 1; the refusal then calls ShowPage, which sets both the tab and shown_ back to 3. Setting it
    // afterwards would undo that.
    shown_ = index;
    // The page being left is checked; a bad field brings it back.
    if (left >= 0 && left < 5) pages_[left]->Save();
}

// Closes the sheet only when all five pages have been stored; a refusal returns early and leaves
// it open.
void CSettingPropertySheet::accept() {
    // The page in front first, so that its message comes before any other.
    if (!pages_[shown_]->Save()) return;
    for (int i = 0; i < 5; ++i) {
        // A page that refuses here brings itself to the front, so the user sees the field the
        // message is about.
        if (i != shown_ && !pages_[i]->Save()) return;
    }
    QDialog::accept();
}

// Runs the sheet modally and returns the dialog result; the ports are optional callbacks.
int OnOptions(PMdoc& doc, QWidget* parent, const SheetPorts& ports) {
    // The pages edit this copy, so cancelling simply drops it.
    SheetPages pages = FillPages(doc);
    CSettingPropertySheet sheet(pages, doc, parent);
    if (ports.updateAllViews) {
        // Capturing `ports` by reference works because the sheet, and the callback with it, is
        // gone before this function returns.
        sheet.displayColoursChanged = [&ports] { ports.updateAllViews(kHintRedraw); };
    }
    const int result = shell::services().dialogs->Exec(sheet);
    // After a cancel no final update is sent; colours chosen in the sheet have already announced
    // themselves through the callback above.
    if (result != QDialog::Accepted) return result;
    // Copies the accepted values to where they belong and returns the hint that tells the views
    // what to refresh.
    const int hint = ApplyPages(pages, doc, ports.reloadEdgeColours);
    // Comes after ApplyPages, so that the shortcuts are rebuilt from the new keys.
    if (ports.rebuildShortcuts) ports.rebuildShortcuts();
    if (ports.updateAllViews) ports.updateAllViews(hint);
    return result;
}

}  // namespace sheet
