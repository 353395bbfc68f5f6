/*
 * Builds the modal dialogs in code and moves values between their members and their widgets. The
 * base class CModalDialog names each widget by a number, by which the dialogs fetch it again.
 * DoModal calls Load to write the members into the fields and then runs the dialog; OK goes
 * through accept, which closes it only when Save returns true. Each Save does its checks before it
 * writes members, so a refused OK leaves them unchanged. Small calculators hold the arithmetic by
 * which one typed field updates the others. Buttons that end a dialog with their own code bypass
 * Save.
 */
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/SmallControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

#include "app/AppStrings.h"
#include "app/ShellServices.h"
#include "app/dialogs/DataExchange.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/base/Paper.h"
#include "io/EditProtection.h"

namespace {

// ⌊x⌉: the integer part of x + 0.5.
int RoundHalf(double x) {
    // The cast cuts the fraction off, so 2.4 becomes 2.9 and gives 2, and 2.5 becomes 3.0 and
    // gives 3.
    const double v = x + 0.5;
    // Casting a double outside the range of int is undefined, so the range is tested first. The
    // negated comparisons catch NaN as well; it then fails v > 0 and gives INT_MIN.
    if (!(v > INT_MIN) || !(v < INT_MAX)) return v > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(v);
}

// A count inside the borders plus both borders, held within int: a huge
// entry gives the largest number, never one wrapped round.
int WithBorders(int inner, int border) {
    // The factor 2LL makes the sum 64 bits wide, so it cannot overflow before clamp cuts it: 100
    // inside a border of 10 gives 120.
    return static_cast<int>(std::clamp<long long>(inner + 2LL * border, INT_MIN, INT_MAX));
}

QString Num(long long v) {
    return QString::number(v);
}

// Limits what the user types to n characters but, unlike a maximum length,
// leaves a text the dialog writes itself whole: a computed size of six digits
// must not show as its first five.
class TypingLimit : public QValidator {
  public:
    TypingLimit(int n, QObject* parent) : QValidator(parent), n_(n) {}
    State validate(QString& text, int&) const override {
        // There is no Intermediate state: either the text is short enough or the line edit turns
        // the keystroke down. Whether the characters form a number is left to Save.
        return text.size() <= n_ ? Acceptable : Invalid;
    }

  private:
    int n_;
};

}  // namespace

// ------------------------------------------------------------------- common

CModalDialog::CModalDialog(const char* name, const QString& caption, QWidget* parent)
    : QDialog(parent ? parent : shell::DialogParent()) {
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    body_ = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    // The columns are label, field and unit; only the field column takes up extra width.
    grid_->setColumnStretch(1, 1);
    body_->addLayout(grid_);
}

int CModalDialog::DoModal() {
    // Load runs at each call, so a dialog object shown a second time starts from its members and
    // not from what was left in its fields.
    Load();
    return shell::services().dialogs->Exec(*this);
}

void CModalDialog::accept() {
    // When Save returns false the dialog stays open with the user's entries in it. Buttons made by
    // AddEndButton call done directly and do not pass through here.
    if (Save()) QDialog::accept();
}

// Adds one row to the grid and moves row_ on, so the order of the Add calls is the order on the
// screen. A maxLength of 0 leaves the line edit's own limit in place, and an empty unit leaves the
// third column free.
QLineEdit* CModalDialog::AddEdit(int id, const QString& label, int maxLength,
                                 const QString& unit) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(Num(id));
    if (maxLength > 0) edit->setMaxLength(maxLength);
    edit->setMinimumWidth(90);
    grid_->addWidget(new QLabel(label, this), row_, 0);
    grid_->addWidget(edit, row_, 1);
    if (!unit.isEmpty()) {
        auto* u = new QLabel(unit, this);
        u->setMinimumWidth(u->sizeHint().width());
        grid_->addWidget(u, row_, 2);
    }
    ++row_;
    return edit;
}

QCheckBox* CModalDialog::AddCheck(int id, const QString& text) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(Num(id));
    grid_->addWidget(box, row_++, 0, 1, 3);
    return box;
}

// The button at index i gets the group id i and the object name firstId + i: firstId 1010 with two
// texts gives 1010 and 1011. checkedId returns the group id, while Control goes by the name. None
// is checked here; that is left to Load.
QButtonGroup* CModalDialog::AddRadios(int firstId, const QStringList& texts, bool vertical) {
    auto* group = new QButtonGroup(this);
    group->setObjectName(Num(firstId) + QStringLiteral("group"));
    QBoxLayout* row = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout)
                               : static_cast<QBoxLayout*>(new QHBoxLayout);
    for (int i = 0; i < texts.size(); ++i) {
        auto* r = new QRadioButton(texts[i], this);
        r->setObjectName(Num(firstId + i));
        group->addButton(r, i);
        row->addWidget(r);
    }
    grid_->addLayout(row, row_++, 0, 1, 3);
    return group;
}

void CModalDialog::AttachSpin(QLineEdit* edit, int id, int min, int max) {
    int r = 0, c = 0, rs = 0, cs = 0;
    // The field must already be in the grid, because its cell is looked up here. A box holding the
    // field and its arrows then takes over that cell, and the field becomes a child of the box.
    grid_->getItemPosition(grid_->indexOf(edit), &r, &c, &rs, &cs);
    grid_->removeWidget(edit);
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit, 1);
    auto* arrows = MakeSpinArrows(box, id, [edit, min, max](int step) {
        const int v = dlg::LeadingInt(edit->text());
        edit->setText(Num(std::clamp(v + step, min, max)));
    });
    row->addWidget(arrows);
    grid_->addWidget(box, r, c, rs, cs);
}

void CModalDialog::AddLabel(const QString& text) {
    auto* l = new QLabel(text, this);
    l->setWordWrap(false);
    grid_->addWidget(l, row_++, 0, 1, 3);
}

// With cancel false there is no Cancel button, yet Escape still rejects the dialog.
void CModalDialog::AddOkCancel(bool cancel) {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    if (cancel) {
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("2"));
    }
    // accept is virtual, so this connection ends in CModalDialog::accept and its call to Save.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    body_->addWidget(buttons);
}

// The button closes the dialog with the given code at once, without Save. The id only names the
// button and may differ from the code, as with 1008 and 105 in the orientation steps.
QPushButton* CModalDialog::AddEndButton(QBoxLayout* row, int id, const QString& text, int code) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(Num(id));
    connect(b, &QPushButton::clicked, this, [this, code] { done(code); });
    row->addWidget(b);
    return b;
}

// ------------------------------------------------------ orientation wizard

namespace {

void AddColourButtons(CModalDialog* dlg, QBoxLayout* row, int count,
                      const std::function<void(CColorButton*, int)>& wire) {
    static const uint32_t kColours[5] = {Rgb(128, 255, 128), Rgb(255, 128, 128),
                                         Rgb(128, 128, 255), Rgb(255, 255, 128),
                                         Rgb(255, 128, 255)};
    // The index i ties together the object name 1003 + i, the colour and what wire connects to the
    // click. The colour table has five entries, so count must not be more than 5.
    for (int i = 0; i < count; ++i) {
        auto* b = new CColorButton(dlg);
        b->setObjectName(Num(1003 + i));
        b->SetColor(kColours[i]);
        b->setFixedSize(40, 28);
        // A swatch is never pressed by Enter: only a click turns the model.
        b->setAutoDefault(false);
        b->setDefault(false);
        wire(b, i);
        row->addWidget(b);
    }
}

// Enter presses the step's OK button (id 1) and nothing else: every other
// button of the step loses the auto-default that would let it take Enter
// when it has the focus, and the focus starts on the OK button.
void MakeOkTheDefault(QDialog* dlg) {
    QPushButton* ok = nullptr;
    // This looks through the buttons that exist now, so it has to be called after the last one was
    // added; a later one would keep its auto-default.
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        if (b->objectName() == QLatin1String("1")) ok = b;
    }
    if (!ok) return;
    ok->setDefault(true);
    ok->setFocus(Qt::OtherFocusReason);
}

}  // namespace

CAxisChangeDialog0::CAxisChangeDialog0(QWidget* parent)
    : CModalDialog("CAxisChangeDialog0", QStringLiteral("モデルの向きの変更（ステップ1/4）"),
                   parent) {
    AddLabel(QStringLiteral("面の裏表を反転しますか？（裏面は濃い灰色で表示されています）"));
    auto* row = new QHBoxLayout;
    // The three buttons end the step with the codes 1, 2 and 3. The first has the id 1, so
    // MakeOkTheDefault lets Enter answer with it.
    AddEndButton(row, 1, QStringLiteral("反転する"), 1);
    AddEndButton(row, 2, QStringLiteral("反転しない"), 2);
    AddEndButton(row, 3, QStringLiteral("閉じる"), 3);
    body_->addLayout(row);
    MakeOkTheDefault(this);
}

// Steps 2 and 3: the prompt, the colour buttons (codes 100 on) and the
// back, next and finish buttons.
static void BuildColourStep(CModalDialog* dlg, QVBoxLayout* body, const QString& prompt,
                            int colours) {
    auto* label = new QLabel(prompt, dlg);
    // The base constructor has already put the grid into the body, so the prompt is inserted at 0
    // to stand at the top; the swatches and buttons are added below.
    body->insertWidget(0, label);
    auto* swatches = new QHBoxLayout;
    AddColourButtons(dlg, swatches, colours, [dlg](CColorButton* b, int i) {
        // Five swatches give the codes 100 to 104 and three give 100 to 102, so the 105 of the
        // back button stays clear of them.
        QObject::connect(b, &QPushButton::clicked, dlg, [dlg, i] { dlg->done(100 + i); });
    });
    swatches->addStretch();
    body->addLayout(swatches);
    auto* row = new QHBoxLayout;
    for (auto [id, text, code] : {std::tuple{1008, "<< 戻る", 105}, std::tuple{1, "次へ", 1},
                                  std::tuple{2, "完了", 2}}) {
        auto* button = new QPushButton(QString::fromUtf8(text), dlg);
        button->setObjectName(Num(id));
        // The code is copied with an initializer because a structured binding cannot be captured
        // by its plain name before C++20.
        QObject::connect(button, &QPushButton::clicked, dlg, [dlg, code = code] { dlg->done(code); });
        row->addWidget(button);
    }
    body->addLayout(row);
    MakeOkTheDefault(dlg);
}

CAxisChangeDialog1::CAxisChangeDialog1(QWidget* parent)
    : CModalDialog("CAxisChangeDialog1", QStringLiteral("モデルの向きの変更（ステップ2/4）"),
                   parent) {
    BuildColourStep(this, body_,
                    QStringLiteral("「正面」の向きが正しくない場合、正しい向きの色を指定してください。"),
                    5);
}

CAxisChangeDialog2::CAxisChangeDialog2(QWidget* parent)
    : CModalDialog("CAxisChangeDialog2", QStringLiteral("モデルの向きの変更（ステップ3/4）"),
                   parent) {
    BuildColourStep(this, body_,
                    QStringLiteral("「底面」の向きが正しくない場合、正しい向きの色を指定してください。"),
                    3);
}

CAxisChangeDialog3::CAxisChangeDialog3(QWidget* parent)
    : CModalDialog("CAxisChangeDialog3", QStringLiteral("モデルの向きの変更（ステップ4/4）"),
                   parent) {
    AddLabel(QStringLiteral("左右を鏡像反転しますか？"));
    auto* row = new QHBoxLayout;
    // Going back has the same id and code as in the colour steps, so a caller can treat it alike
    // in each step.
    AddEndButton(row, 1008, QStringLiteral("<< 戻る"), 105);
    AddEndButton(row, 1, QStringLiteral("反転する"), 1);
    AddEndButton(row, 2, QStringLiteral("反転しない（完了）"), 2);
    body_->addLayout(row);
    MakeOkTheDefault(this);
}

// --------------------------------------------------------------- bitmap size

bool BmpSizeCalc::FromWidth(int w, int& h, int& dpi) const {
    if (w < 1) return false;
    // The ratio, height over width, holds for the area inside the borders, so these come off
    // before the multiplication and go on again after it. With border 10 and ratio 0.5 a width of
    // 220 gives (220 - 20) * 0.5 = 100, and with the borders 120.
    h = WithBorders(RoundHalf((w - 2.0 * border) * ratio), border);
    // refWidth is the width that corresponds to 72 dpi: with refWidth 600 a width of 1200 gives
    // 1200 / 600 * 72 = 144. Without a positive refWidth the result is 0, which avoids a division
    // by zero.
    dpi = refWidth > 0 ? RoundHalf(static_cast<double>(w) / refWidth * 72.0) : 0;
    return true;
}

bool BmpSizeCalc::FromHeight(int h, int& w, int& dpi) const {
    // The height is divided by the ratio below, so a ratio that is zero, negative or NaN is turned
    // down here with w and dpi untouched.
    if (h < 1 || !(ratio > 0)) return false;
    w = WithBorders(RoundHalf((h - 2.0 * border) / ratio), border);
    dpi = refWidth > 0 ? RoundHalf(static_cast<double>(w) / refWidth * 72.0) : 0;
    return true;
}

bool BmpSizeCalc::FromResolution(double d, int& w, int& h) const {
    // An overflowing entry ("1e309") is no resolution: the sizes stay.
    if (!(d > 0) || !std::isfinite(d)) return false;
    // With refWidth 600, ratio 0.5 and no border, 150 dpi gives 600 * 150 / 72 = 1250 by 625
    // pixels.
    w = WithBorders(RoundHalf(refWidth * d / 72.0), border);
    h = WithBorders(RoundHalf(d * refWidth * ratio / 72.0), border);
    return true;
}

CBmpSizeDialog::CBmpSizeDialog(QWidget* parent)
    : CModalDialog("CBmpSizeDialog", QStringLiteral("展開図の出力サイズ"), parent) {
    QLineEdit* w = AddEdit(1014, QStringLiteral("横"), 0, QStringLiteral("ピクセル"));
    QLineEdit* h = AddEdit(1015, QStringLiteral("縦"), 0, QStringLiteral("ピクセル"));
    QLineEdit* r = AddEdit(1016, QStringLiteral("解像度"), 0, QStringLiteral("dpi"));
    for (QLineEdit* e : {w, h, r}) e->setValidator(new TypingLimit(5, e));
    AddOkCancel();
    // textEdited fires only for the user's typing, never for the texts
    // written here, so the three fields cannot set each other off.
    // Each follows only a text that OK would take ("12abc" is no 12).
    connect(w, &QLineEdit::textEdited, this, [this, h, r](const QString& t) {
        const auto v = PixelCount(t);
        int hh = 0, dpi = 0;
        if (!v || !Calc().FromWidth(static_cast<int>(*v), hh, dpi)) return;
        r->setText(Num(dpi));
        h->setText(Num(hh));
    });
    connect(h, &QLineEdit::textEdited, this, [this, w, r](const QString& t) {
        const auto v = PixelCount(t);
        int ww = 0, dpi = 0;
        if (!v || !Calc().FromHeight(static_cast<int>(*v), ww, dpi)) return;
        w->setText(Num(ww));
        r->setText(Num(dpi));
    });
    connect(r, &QLineEdit::textEdited, this, [this, w, h](const QString& t) {
        // Zero lies within this range but gives no size: FromResolution returns false for it, so
        // the first key of "0.5" leaves the sizes alone.
        const auto d = dlg::DoubleIn(t, 0, kMostDpi);
        int ww = 0, hh = 0;
        if (!d || !Calc().FromResolution(*d, ww, hh)) return;
        w->setText(Num(ww));
        h->setText(Num(hh));
    });
}

std::optional<long long> CBmpSizeDialog::PixelCount(const QString& text) const {
    // At least one pixel has to remain between the two borders: a border of 10 asks for 21 or
    // more, and no border for 1. The same test serves typing and OK, so a width or height the
    // others followed is one that Save takes.
    return dlg::IntIn(text, std::max(1, 2 * border + 1), largest);
}

void CBmpSizeDialog::Load() {
    // setText does not emit textEdited, so the three texts appear as the caller gave them and
    // nothing is recalculated.
    Control<QLineEdit>(1014)->setText(widthText);
    Control<QLineEdit>(1015)->setText(heightText);
    Control<QLineEdit>(1016)->setText(resolutionText);
}

bool CBmpSizeDialog::Save() {
    QLineEdit* we = Control<QLineEdit>(1014);
    QLineEdit* he = Control<QLineEdit>(1015);
    // Each count wholly a number ("12abc" or "1e309" is none), with at least
    // one pixel inside the borders.
    long long counts[2] = {0, 0};
    // Width comes before height, so when both are bad the message and the focus go to the width.
    for (int i = 0; i < 2; ++i) {
        QLineEdit* field = i == 0 ? we : he;
        const std::optional<long long> v = PixelCount(field->text());
        if (!v) {
            dlg::Refuse(field, shell::Format(178, {Num(largest)}));
            return false;
        }
        counts[i] = *v;
    }
    // A resolution the sizes did not follow ("12abc", "inf") is refused
    // too, rather than the picture made at sizes it does not give.
    double dpi = 0;
    // dpi is read just to be checked; what the dialog keeps of the resolution is its text.
    if (!dlg::ExchangeDouble(Control<QLineEdit>(1016), dpi, 0, kMostDpi)) return false;
    width = static_cast<int>(counts[0]);
    height = static_cast<int>(counts[1]);
    widthText = we->text();
    heightText = he->text();
    resolutionText = Control<QLineEdit>(1016)->text();
    return true;
}

// ------------------------------------------------------------- dash pattern

CConfigDotLineDialog::CConfigDotLineDialog(QWidget* parent)
    : CModalDialog("CConfigDotLineDialog", QStringLiteral("破線のカスタマイズ"), parent) {
    static const char* kLabels[6] = {"線", "間隔", "線", "間隔", "線", "間隔"};
    for (int i = 0; i < 6; ++i) {
        AddEdit(1030 + i, QString::fromUtf8(kLabels[i]), 0, QStringLiteral("mm"));
    }
    AddOkCancel();
}

void CConfigDotLineDialog::Load() {
    for (int i = 0; i < 6; ++i) Control<QLineEdit>(1030 + i)->setText(lengths[i]);
}

bool CConfigDotLineDialog::Save() {
    // The texts are taken as typed and OK is not refused, so code that uses lengths must itself
    // cope with an entry that is empty or no number.
    for (int i = 0; i < 6; ++i) lengths[i] = Control<QLineEdit>(1030 + i)->text();
    return true;
}

// -------------------------------------------------------- paper and print

const PaperChoice kPaperChoices[12] = {
    {"A4", 0}, {"A3", 1}, {"A2", 2},  {"A1", 3},  {"Letter", 9}, {"legal", 10},
    {"B5", 4}, {"B4", 5}, {"B3", 6}, {"B2", 7}, {"B1", 8},     {"その他", 11}};

CConfigPaperAndPrintDialog::CConfigPaperAndPrintDialog(QWidget* parent)
    : CModalDialog("CConfigPaperAndPrintDialog", QStringLiteral("用紙と印刷の設定"), parent) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("1009"));
    // The combo keeps the order of kPaperChoices, so its index is also the index into that table.
    // The page type is the entry's paperIndex and can differ: index 4, Letter, has page type 9.
    for (const PaperChoice& c : kPaperChoices) combo->addItem(QString::fromUtf8(c.text));
    grid_->addWidget(new QLabel(QStringLiteral("用紙"), this), row_, 0);
    grid_->addWidget(combo, row_++, 1);
    AddRadios(1010, {QStringLiteral("縦"), QStringLiteral("横")}, false);
    // The arrows get an id of their own, 1022, by which UpdateEnabling switches them. Their limits
    // repeat those that Save checks for the same field, so the two must be changed together.
    AttachSpin(AddEdit(1016, QStringLiteral("用紙の幅"), 0, QStringLiteral("mm")), 1022, 50, 2000);
    AttachSpin(AddEdit(1020, QStringLiteral("用紙の高さ"), 0, QStringLiteral("mm")), 1023, 50,
               2000);
    AttachSpin(AddEdit(1012, QStringLiteral("左右の余白"), 0, QStringLiteral("mm")), 1024, 5, 50);
    AttachSpin(AddEdit(1013, QStringLiteral("上下の余白"), 0, QStringLiteral("mm")), 1025, 5, 50);
    QButtonGroup* mode = AddRadios(1017, {QStringLiteral("線をくっきり印刷する（ベクター印刷）"),
                                          QStringLiteral("線を薄く印刷する（ビットマップ印刷）")});
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("1019"));
    slider->setRange(0, 10);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel(QStringLiteral("濃い"), this));
    sliderRow->addWidget(slider, 1);
    sliderRow->addWidget(new QLabel(QStringLiteral("薄い"), this));
    grid_->addLayout(sliderRow, row_++, 0, 1, 3);
    AddCheck(1014, QStringLiteral("ページ番号を印刷する"));
    AddCheck(1015, QStringLiteral("複数ページになる場合に位置合わせ用の印を印刷する"));
    auto* res = new QComboBox(this);
    res->setObjectName(QStringLiteral("1034"));
    res->addItems({QStringLiteral("最高解像度"), QStringLiteral("高解像度"),
                   QStringLiteral("中解像度"), QStringLiteral("低解像度")});
    grid_->addWidget(new QLabel(QStringLiteral("ビットマップの解像度"), this), row_, 0);
    grid_->addWidget(res, row_++, 1);
    auto* width = new QComboBox(this);
    width->setObjectName(QStringLiteral("1021"));
    for (int i = 1; i <= 10; ++i) width->addItem(Num(i));
    grid_->addWidget(new QLabel(QStringLiteral("線の太さ"), this), row_, 0);
    grid_->addWidget(width, row_++, 1);
    AddOkCancel();
    // activated fires when the user picks an entry and not on setCurrentIndex, so filling the
    // combo in Load does not come through here.
    connect(combo, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { OnPaperChosen(i); });
    connect(mode, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
}

void CConfigPaperAndPrintDialog::OnPaperChosen(int index) {
    auto* w = Control<QLineEdit>(1016);
    auto* h = Control<QLineEdit>(1020);
    // Entry 11 is the custom paper, whose size comes from the document. The casts give whole
    // numbers, the only kind Save accepts in these two fields.
    if (index == 11) {
        w->setText(Num(static_cast<long long>(documentCustomWidth)));
        h->setText(Num(static_cast<long long>(documentCustomHeight)));
    } else if (index >= 0 && index < 11) {
        // A local CPaper serves to look the size up: once its page type is set, it answers with
        // the width and height of that paper.
        CPaper p;
        p.iPageType = static_cast<uint32_t>(kPaperChoices[index].paperIndex);
        w->setText(Num(static_cast<long long>(p.GetWidth())));
        h->setText(Num(static_cast<long long>(p.GetHeight())));
    }
    UpdateEnabling();
}

void CConfigPaperAndPrintDialog::UpdateEnabling() {
    // For a fixed paper the size fields are made read-only and just their arrows are disabled, so
    // the size can still be read. The darkness slider can be used only with button 1018, bitmap
    // printing, chosen.
    const bool custom = Control<QComboBox>(1009)->currentIndex() == 11;
    Control<QLineEdit>(1016)->setReadOnly(!custom);
    Control<QLineEdit>(1020)->setReadOnly(!custom);
    Control<QWidget>(1022)->setEnabled(custom);
    Control<QWidget>(1023)->setEnabled(custom);
    Control<QSlider>(1019)->setEnabled(Control<QRadioButton>(1018)->isChecked());
}

void CConfigPaperAndPrintDialog::Load() {
    // A paper number outside 0..11 selects the nearest entry, so the combo does not end up without
    // a choice.
    Control<QComboBox>(1009)->setCurrentIndex(std::clamp(paper, 0, 11));
    Control<QLineEdit>(1012)->setText(Num(sideMargin));
    Control<QLineEdit>(1013)->setText(Num(topMargin));
    Control<QLineEdit>(1016)->setText(Num(customWidth));
    Control<QLineEdit>(1020)->setText(Num(customHeight));
    Control<QRadioButton>(printMode == 1 ? 1018 : 1017)->setChecked(true);
    Control<QRadioButton>(orientation == 1 ? 1011 : 1010)->setChecked(true);
    Control<QSlider>(1019)->setValue(darkness);
    Control<QCheckBox>(1014)->setChecked(pageNumbers != 0);
    Control<QCheckBox>(1015)->setChecked(alignmentMarks != 0);
    Control<QComboBox>(1034)->setCurrentIndex(resolution);
    Control<QComboBox>(1021)->setCurrentIndex(lineWidth);
    // This comes last because it works from the combo and the radio buttons set above. It writes
    // the size of the selected paper into the width and height fields and sets which controls can
    // be used.
    OnPaperChosen(Control<QComboBox>(1009)->currentIndex());
}

bool CConfigPaperAndPrintDialog::Save() {
    // The four numbers go into locals first, so a refusal at the last of them leaves the members
    // alone. The size is checked for a fixed paper too, since its fields are filled in either
    // case.
    int side = 0, top = 0, w = 0, h = 0;
    if (!dlg::ExchangeInt(Control<QLineEdit>(1012), side, 5, 50)) return false;
    if (!dlg::ExchangeInt(Control<QLineEdit>(1013), top, 5, 50)) return false;
    if (!dlg::ExchangeInt(Control<QLineEdit>(1016), w, 50, 2000)) return false;
    if (!dlg::ExchangeInt(Control<QLineEdit>(1020), h, 50, 2000)) return false;
    sideMargin = side;
    topMargin = top;
    customWidth = w;
    customHeight = h;
    printMode = Control<QRadioButton>(1018)->isChecked() ? 1 : 0;
    paper = Control<QComboBox>(1009)->currentIndex();
    orientation = Control<QRadioButton>(1011)->isChecked() ? 1 : 0;
    darkness = Control<QSlider>(1019)->value();
    pageNumbers = Control<QCheckBox>(1014)->isChecked() ? 1 : 0;
    alignmentMarks = Control<QCheckBox>(1015)->isChecked() ? 1 : 0;
    resolution = Control<QComboBox>(1034)->currentIndex();
    lineWidth = Control<QComboBox>(1021)->currentIndex();
    return true;
}

// ---------------------------------------------------------- edge merge

CEdgeMergeEPSInputDialog::CEdgeMergeEPSInputDialog(QWidget* parent)
    : CModalDialog("CEdgeMergeEPSInputDialog", QStringLiteral("近接する辺と辺の接合"), parent) {
    AddLabel(QStringLiteral("次の値よりも互いに近い位置にある辺同士を接合する"));
    AddEdit(1101, QString(), 0, QStringLiteral("mm"));
    AddOkCancel();
}

void CEdgeMergeEPSInputDialog::Load() {
    Control<QLineEdit>(1101)->setText(distanceText);
}

bool CEdgeMergeEPSInputDialog::Save() {
    QLineEdit* e = Control<QLineEdit>(1101);
    const double d = dlg::LeadingDouble(e->text());
    // LeadingDouble reads "3mm" as 3 and an empty text as 0, and both are taken; what is refused
    // is a leading number outside 0 to 10. The negated test refuses NaN as well.
    if (!(d >= 0.0 && d <= 10.0)) {
        dlg::Refuse(e, shell::Str(264));
        return false;
    }
    distanceText = e->text();
    distance = d;
    return true;
}

// ------------------------------------------------------------- image size

CImageSizeDialog::CImageSizeDialog(QWidget* parent)
    : CModalDialog("CImageSizeDialog", QStringLiteral("画像のプロパティ"), parent) {
    QLineEdit* pw = AddEdit(1016, QStringLiteral("画像の幅"), 0, QStringLiteral("ピクセル"));
    QLineEdit* ph = AddEdit(1017, QStringLiteral("画像の高さ"), 0, QStringLiteral("ピクセル"));
    pw->setReadOnly(true);
    ph->setReadOnly(true);
    QLineEdit* w = AddEdit(1014, QStringLiteral("配置する幅"), 0, QStringLiteral("mm"));
    QLineEdit* h = AddEdit(1015, QStringLiteral("配置する高さ"), 0, QStringLiteral("mm"));
    QCheckBox* keep = AddCheck(1091, QStringLiteral("縦横比を維持"));
    AddOkCancel();
    connect(w, &QLineEdit::textEdited, this, [this] { FollowWidth(); });
    connect(h, &QLineEdit::textEdited, this, [this] { FollowHeight(); });
    // Checking the box fits the height to the width at once. Unchecking it changes nothing,
    // because FollowWidth returns when the box is off.
    connect(keep, &QCheckBox::clicked, this, [this] { FollowWidth(); });
}

namespace {

// The placed size across from a typed one, keeping the aspect: only for a
// text OK takes (wholly a finite number), and only when the result is one.
void FollowAcross(QLineEdit* typed, QLineEdit* across, int pixelsAcross, int pixelsTyped) {
    // The limits admit every finite number and keep out "inf" and "nan".
    const auto v = dlg::DoubleIn(typed->text(), -DBL_MAX, DBL_MAX);
    if (!v) return;
    // For a picture of 800 by 600 pixels a typed width of 100 gives a height of 600 * 100 / 800 =
    // 75. The product is formed first and can overflow to infinity for a huge entry, which the
    // next line catches.
    const double mm = pixelsAcross * *v / pixelsTyped;
    if (std::isfinite(mm)) across->setText(QString::number(mm, 'g', 10));
}

}  // namespace

void CImageSizeDialog::FollowWidth() {
    // FollowAcross divides by the pixel count on the typed side, here the width, so a picture
    // without one is left out.
    if (!Control<QCheckBox>(1091)->isChecked() || pixelWidth <= 0) return;
    FollowAcross(Control<QLineEdit>(1014), Control<QLineEdit>(1015), pixelHeight, pixelWidth);
}

void CImageSizeDialog::FollowHeight() {
    if (!Control<QCheckBox>(1091)->isChecked() || pixelHeight <= 0) return;
    FollowAcross(Control<QLineEdit>(1015), Control<QLineEdit>(1014), pixelWidth, pixelHeight);
}

void CImageSizeDialog::Load() {
    Control<QLineEdit>(1016)->setText(Num(pixelWidth));
    Control<QLineEdit>(1017)->setText(Num(pixelHeight));
    Control<QLineEdit>(1014)->setText(QString::number(placedWidth, 'g', 10));
    Control<QLineEdit>(1015)->setText(QString::number(placedHeight, 'g', 10));
    Control<QCheckBox>(1091)->setChecked(keepAspect != 0);
}

bool CImageSizeDialog::Save() {
    double w = 0, h = 0;
    if (!dlg::ExchangeDouble(Control<QLineEdit>(1014), w)) return false;
    if (!dlg::ExchangeDouble(Control<QLineEdit>(1015), h)) return false;
    placedWidth = w;
    placedHeight = h;
    keepAspect = Control<QCheckBox>(1091)->isChecked() ? 1 : 0;
    return true;
}

// ------------------------------------------------------------------- name

CInputObjNameDialog::CInputObjNameDialog(QWidget* parent)
    : CModalDialog("CInputObjNameDialog", QStringLiteral("名前の変更"), parent) {
    // The field itself holds at most 32 characters, so Save needs no check of its own. The limit
    // also cuts a longer name that Load writes.
    AddEdit(1097, QStringLiteral("名前"), 32);
    AddOkCancel();
}

void CInputObjNameDialog::Load() {
    Control<QLineEdit>(1097)->setText(name);
}

bool CInputObjNameDialog::Save() {
    name = Control<QLineEdit>(1097)->text();
    return true;
}

// ------------------------------------------------------- scale and sizes

bool ScaleSizeCalc::SizesFromScale(double scale, unsigned sizes[3]) const {
    // All three sizes are written even when the result is false, so a caller has to look at the
    // result before using them. Extents of 100, 50 and 20 at scale 1.5 give 150, 75 and 30.
    bool fit = std::isfinite(scale);
    for (int i = 0; i < 3; ++i) {
        const double mm = extent[i] * scale;
        fit = fit && mm < 4294967295.0;
        sizes[i] = dlg::TruncateMM(mm);
    }
    return fit;
}

bool ScaleSizeCalc::FromSize(int which, unsigned size, double& scale, unsigned sizes[3]) const {
    // A flat model has an extent of 0: its size cannot give a scale.
    if (!(extent[which] > 0)) return false;
    // A size of 150 typed for an extent of 300 gives the scale 0.5, which then applies to all
    // three directions.
    const double s = size / extent[which];
    // When another size does not fit, scale keeps its value, but sizes has already been
    // overwritten.
    if (!SizesFromScale(s, sizes)) return false;
    // The typed size is put back as it was, so the rounding in the division and multiplication
    // cannot turn it into a neighbouring number.
    sizes[which] = size;
    scale = s;
    return true;
}

bool ScaleSizeCalc::Acceptable(const unsigned sizes[3]) {
    const unsigned hi = std::max({sizes[0], sizes[1], sizes[2]});
    const unsigned lo = std::min({sizes[0], sizes[1], sizes[2]});
    // One size above 0 is enough, and the upper limit applies to the smallest: 3000, 2500 and 10
    // pass, while 3000, 2500 and 2001 do not.
    return hi > 0 && lo <= 2000;
}

// The fields of width, height and depth, in the order used by extent and sizes, so one index means
// the same direction in all three arrays.
static const int kSizeIds[3] = {1019, 1020, 1122};
// The largest finished size the fields hold.
static const long long kMostSize = 4294967295LL;

CScaleSizeDialog::CScaleSizeDialog(const char* name, const QString& caption, QWidget* parent)
    : CModalDialog(name, caption, parent) {}

// The derived constructors call this where the four rows are to stand among their own. Each field
// reports only the user's typing, so the texts written by the handlers below do not set off one
// another.
void CScaleSizeDialog::AddScaleAndSizes() {
    QLineEdit* s = AddEdit(1015, QStringLiteral("拡大率"), 12);
    connect(s, &QLineEdit::textEdited, this, [this] { OnScaleEdited(); });
    static const char* kLabels[3] = {"横幅", "高さ", "奥行"};
    for (int i = 0; i < 3; ++i) {
        QLineEdit* e = AddEdit(kSizeIds[i], QString::fromUtf8(kLabels[i]), 0, QStringLiteral("mm"));
        connect(e, &QLineEdit::textEdited, this, [this, i] { OnSizeEdited(i); });
    }
}

void CScaleSizeDialog::OnScaleEdited() {
    // A scale that is no finite number, or whose sizes would not fit
    // ("1e30"), has no sizes: the fields keep the last ones and OK refuses
    // the scale.
    const auto scale = dlg::ParseDouble(Control<QLineEdit>(1015)->text());
    unsigned s[3];
    if (!scale || !calc.SizesFromScale(*scale, s)) return;
    for (int i = 0; i < 3; ++i) Control<QLineEdit>(kSizeIds[i])->setText(Num(s[i]));
}

void CScaleSizeDialog::OnSizeEdited(int which) {
    // The range ends at the largest unsigned, so the cast below keeps the value.
    const auto v = dlg::IntIn(Control<QLineEdit>(kSizeIds[which])->text(), 0, kMostSize);
    double scale = 0;
    unsigned s[3];
    if (!v || !calc.FromSize(which, static_cast<unsigned>(*v), scale, s)) return;
    for (int i = 0; i < 3; ++i) {
        // The field being typed in is left alone, because setText would move the cursor to its
        // end.
        if (i != which) Control<QLineEdit>(kSizeIds[i])->setText(Num(s[i]));
    }
    // This scale is the local variable, which hides the member of that name; the member changes
    // only when Save succeeds. The exact value is kept beside its six-decimal text for Save to
    // use.
    shownScale_ = scale;
    shownScaleText_ = dlg::FormatLf(scale);
    Control<QLineEdit>(1015)->setText(shownScaleText_);
}

void CScaleSizeDialog::Load() {
    // The stored scale is paired with its text in the same way, so OK without an edit returns it
    // in full and not as shown.
    shownScale_ = scale;
    shownScaleText_ = scaleText;
    Control<QLineEdit>(1015)->setText(scaleText);
    for (int i = 0; i < 3; ++i) Control<QLineEdit>(kSizeIds[i])->setText(Num(sizes[i]));
}

bool CScaleSizeDialog::Save() {
    QLineEdit* scaleField = Control<QLineEdit>(1015);
    double s = 0;
    unsigned v[3];
    if (!dlg::ExchangeDouble(scaleField, s)) return false;
    // The field shows six decimals of a scale found from a size. While it still holds the text
    // written there, the exact value is used: 100 mm on an extent of 300 shows 0.333333, but the
    // scale taken is 100 / 300. An edited text counts as typed.
    if (scaleField->text() == shownScaleText_) s = shownScale_;
    // A scale whose sizes do not fit the fields gives no finished size.
    if (!calc.SizesFromScale(s, v)) {
        dlg::Refuse(scaleField, shell::Str(177));
        return false;
    }
    // Up to here v served only the test of the scale. It is now refilled from the fields, so the
    // sizes kept are those the user sees.
    for (int i = 0; i < 3; ++i) {
        if (!dlg::ExchangeUnsigned(Control<QLineEdit>(kSizeIds[i]), v[i], 0, kMostSize)) {
            return false;
        }
    }
    if (!ScaleSizeCalc::Acceptable(v)) {
        dlg::Refuse(Control<QLineEdit>(kSizeIds[0]), shell::Str(177));
        return false;
    }
    scale = s;
    scaleText = scaleField->text();
    std::copy(v, v + 3, sizes);
    return true;
}

CLayoutDialog::CLayoutDialog(QWidget* parent)
    : CScaleSizeDialog("CLayoutDialog", QStringLiteral("パーツのレイアウト方法"), parent) {
    QButtonGroup* m = AddRadios(1050, {QStringLiteral("用紙サイズに合わせて自動計算"),
                                       QStringLiteral("値の指定")});
    QLineEdit* pct = AddEdit(1014, QStringLiteral("パーツの間隔"), 0, QStringLiteral("%"));
    // The template has this edit but does not show it.
    pct->setVisible(false);
    // AddEdit has already moved row_ on, so row_ - 1 is the row just added, and its label, field
    // and unit are hidden together. The hidden field must stay in the dialog, since Load, Save and
    // UpdateEnabling still reach it by its number.
    for (int col = 0; col < 3; ++col) {
        if (QLayoutItem* it = grid_->itemAtPosition(row_ - 1, col)) {
            if (it->widget()) it->widget()->setVisible(false);
        }
    }
    AddScaleAndSizes();
    AddEdit(1016, QStringLiteral("パーツの間隔"), 0, QStringLiteral("mm"));
    AddCheck(1018, QStringLiteral("パーツがページの境界をなるべくまたがないように配置する"));
    AddCheck(1134, QStringLiteral("この拡大率を既定値にする"));
    AddOkCancel();
    connect(m, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
}

void CLayoutDialog::UpdateEnabling() {
    // With automatic calculation the scale, the sizes, the gap in mm and the two boxes are
    // disabled. Save reads and checks disabled fields like the others, so they must hold valid
    // values in both modes.
    const bool given = Control<QRadioButton>(1051)->isChecked();
    Control<QLineEdit>(1014)->setEnabled(!given);
    for (int id : {1015, 1019, 1020, 1122, 1016}) Control<QLineEdit>(id)->setEnabled(given);
    Control<QCheckBox>(1018)->setEnabled(given);
    Control<QCheckBox>(1134)->setEnabled(given);
}

void CLayoutDialog::Load() {
    CScaleSizeDialog::Load();
    Control<QLineEdit>(1014)->setText(Num(gapPercent));
    Control<QLineEdit>(1016)->setText(Num(gapMM));
    Control<QRadioButton>(method == 1 ? 1051 : 1050)->setChecked(true);
    Control<QCheckBox>(1018)->setChecked(avoidBorders != 0);
    Control<QCheckBox>(1134)->setChecked(makeDefault != 0);
    // setChecked does not emit idClicked, so the enabling is brought in line with the chosen
    // method here.
    UpdateEnabling();
}

bool CLayoutDialog::Save() {
    unsigned pct = 0, mm = 0;
    if (!dlg::ExchangeUnsigned(Control<QLineEdit>(1014), pct, 0, 50)) return false;
    if (!dlg::ExchangeUnsigned(Control<QLineEdit>(1016), mm, 0, 100)) return false;
    // The base Save writes its members as soon as its own checks pass. It therefore comes after
    // the two gap checks, and nothing below it may refuse any more.
    if (!CScaleSizeDialog::Save()) return false;
    gapPercent = pct;
    gapMM = mm;
    method = Control<QRadioButton>(1051)->isChecked() ? 1 : 0;
    avoidBorders = Control<QCheckBox>(1018)->isChecked() ? 1 : 0;
    makeDefault = Control<QCheckBox>(1134)->isChecked() ? 1 : 0;
    return true;
}

CTenkaizuSizeDialog::CTenkaizuSizeDialog(QWidget* parent)
    : CScaleSizeDialog("CTenkaizuSizeDialog", QStringLiteral("展開図のサイズ変更"), parent) {
    AddScaleAndSizes();
    AddCheck(1091, QStringLiteral("文字のフォントサイズも変更する"));
    AddOkCancel();
}

void CTenkaizuSizeDialog::Load() {
    CScaleSizeDialog::Load();
    Control<QCheckBox>(1091)->setChecked(scaleTexts != 0);
}

bool CTenkaizuSizeDialog::Save() {
    // scaleTexts is left as it was when the base refuses the scale or the sizes.
    if (!CScaleSizeDialog::Save()) return false;
    scaleTexts = Control<QCheckBox>(1091)->isChecked() ? 1 : 0;
    return true;
}

// ------------------------------------------------------------- model info

CModelInfoDialog::CModelInfoDialog(QWidget* parent)
    : CModalDialog("CModelInfoDialog", QStringLiteral("モデル情報"), parent) {
    const std::pair<int, const char*> rows[] = {
        {1014, "総面数"}, {1015, "頂点数"}, {1016, "材質数"}, {1017, "テクスチャ用UV情報"},
        {1018, "使用テクスチャ画像数"}, {1019, "オブジェクト数"}};
    for (auto [id, label] : rows) AddEdit(id, QString::fromUtf8(label))->setReadOnly(true);
    // The rows are read-only, so there is nothing to cancel and OK is the one button.
    AddOkCancel(false);
}

void CModelInfoDialog::Load() {
    Control<QLineEdit>(1014)->setText(Num(faces));
    Control<QLineEdit>(1015)->setText(Num(vertices));
    Control<QLineEdit>(1016)->setText(Num(materials));
    Control<QLineEdit>(1017)->setText(uvInfo);
    Control<QLineEdit>(1018)->setText(Num(textures));
    Control<QLineEdit>(1019)->setText(Num(objects));
}

// ------------------------------------------------------ new version notice

CNewVersionNoticeDialog::CNewVersionNoticeDialog(QWidget* parent)
    : CModalDialog("CNewVersionNoticeDialog", QStringLiteral("アップデート情報"), parent) {
    AddLabel(QStringLiteral(
        "新しいバージョンが公開されています。\n新しいバージョンに関するWebページを表示しますか？"));
    AddCheck(1091, QStringLiteral("今後は新しいバージョンが公開されても通知しない"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Code 1 equals QDialog::Accepted, which RunNoticeDialog compares the result with. The other
    // button ends with 2, which is neither Accepted nor Rejected.
    AddEndButton(row, 1, QStringLiteral("はい"), 1)->setDefault(true);
    AddEndButton(row, 2, QStringLiteral("いいえ"), 2);
    body_->addLayout(row);
}

void CNewVersionNoticeDialog::Load() {
    Control<QCheckBox>(1091)->setChecked(dontNotify != 0);
}

void CNewVersionNoticeDialog::done(int r) {
    // Read back also when closed with "いいえ".
    dontNotify = Control<QCheckBox>(1091)->isChecked() ? 1 : 0;
    CModalDialog::done(r);
}

// ------------------------------------------------------------ STL format

CSTLFormatSelectDialog::CSTLFormatSelectDialog(QWidget* parent)
    : CModalDialog("CSTLFormatSelectDialog", QStringLiteral("STLファイルの読み込み"), parent) {
    AddRadios(1145, {QStringLiteral("バイナリー形式"), QStringLiteral("ASCII形式"),
                     QStringLiteral("自動選択")});
    AddOkCancel(false);
}

void CSTLFormatSelectDialog::Load() {
    // The radio buttons are numbered 1145 to 1147 for the formats 0 to 2; a value outside that
    // range checks the nearest one, so one button is checked from the start.
    Control<QRadioButton>(1145 + std::clamp(format, 0, 2))->setChecked(true);
}

bool CSTLFormatSelectDialog::Save() {
    for (int i = 0; i < 3; ++i) {
        if (Control<QRadioButton>(1145 + i)->isChecked()) format = i;
    }
    return true;
}

// ------------------------------------------------------------- text input

CTextInputDialog::CTextInputDialog(QWidget* parent)
    : CModalDialog("CTextInputDialog", QStringLiteral("文字の入力"), parent) {
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("1014"));
    text->setMinimumSize(360, 110);
    grid_->addWidget(text, row_++, 0, 1, 3);
    auto* font = new QComboBox(this);
    font->setObjectName(QStringLiteral("1063"));
    // The user can type a font name as well as pick one, which is why Save compares the result
    // with fontNames.
    font->setEditable(true);
    font->setMinimumWidth(200);
    grid_->addWidget(new QLabel(QStringLiteral("フォント"), this), row_, 0);
    grid_->addWidget(font, row_++, 1);
    auto* size = new QComboBox(this);
    size->setObjectName(QStringLiteral("1073"));
    // The listed sizes are suggestions; another one can be typed, and Save checks the range.
    size->setEditable(true);
    size->addItems({"8", "10", "12", "14", "16", "24", "32", "48", "64", "72"});
    grid_->addWidget(new QLabel(QStringLiteral("サイズ"), this), row_, 0);
    grid_->addWidget(size, row_++, 1);
    AttachSpin(AddEdit(1000, QStringLiteral("行間"), 0, QStringLiteral("mm")), 1027, 0, 200);
    auto* swatch = new CColorButton(this);
    swatch->setObjectName(QStringLiteral("1064"));
    swatch->setFixedSize(40, 22);
    grid_->addWidget(new QLabel(QStringLiteral("色"), this), row_, 0);
    grid_->addWidget(swatch, row_++, 1, Qt::AlignLeft);
    AddOkCancel();
    connect(swatch, &QPushButton::clicked, this, [this] { OnSwatch(); });
}

void CTextInputDialog::OnSwatch() {
    // The program's own sixteen custom colours in the chooser while it shows.
    ShellOptions& o = shellOptions();
    // QColorDialog keeps its custom colours for the whole application, so the present ones are set
    // aside while the program's own are shown.
    QRgb saved[kCustomColorCount];
    for (int i = 0; i < kCustomColorCount; ++i) {
        saved[i] = QColorDialog::customColor(i).rgb();
        QColorDialog::setCustomColor(i, ColorFromRef(o.CustomColors[i]));
    }
    const QColor c = QColorDialog::getColor(ColorFromRef(textColor), this, QString());
    for (int i = 0; i < kCustomColorCount; ++i) {
        // The user's changes to the custom colours are read back before the saved colour
        // overwrites the slot. This happens after a cancelled chooser too, as the chosen colour is
        // looked at only afterwards.
        o.CustomColors[i] = RefFromColor(QColorDialog::customColor(i));
        QColorDialog::setCustomColor(i, QColor::fromRgb(saved[i]));
    }
    // A cancelled chooser returns an invalid colour, and the text keeps the one it had.
    if (!c.isValid()) return;
    // The member is set here, together with the swatch; Save does not deal with the colour.
    textColor = RefFromColor(c);
    Control<CColorButton>(1064)->SetColor(textColor);
}

void CTextInputDialog::Load() {
    auto* font = Control<QComboBox>(1063);
    // Load may run more than once on the same dialog, and without clear the fonts would be listed
    // twice.
    font->clear();
    for (const QString& f : fontNames) font->addItem(f);
    // The combo is editable, so setCurrentText shows the name even when it is not in the list.
    font->setCurrentText(fontName);
    Control<QComboBox>(1073)->setCurrentText(sizeText);
    Control<QPlainTextEdit>(1014)->setPlainText(text);
    Control<QLineEdit>(1000)->setText(Num(lineSpacing));
    Control<CColorButton>(1064)->SetColor(textColor);
    // An empty caption keeps the title given in the constructor.
    if (!caption.isEmpty()) setWindowTitle(caption);
}

bool CTextInputDialog::Save() {
    int spacing = 0;
    if (!dlg::ExchangeInt(Control<QLineEdit>(1000), spacing, 0, 200)) return false;
    auto* size = Control<QComboBox>(1073);
    // "12pt" counts as 12, and a text without a leading number counts as 0 and is refused.
    // sizeText keeps the whole text, so whoever reads it needs the same leniency.
    const int points = dlg::LeadingInt(size->currentText());
    if (points < 5 || points > 100) {
        dlg::Refuse(size, shell::Str(136));
        return false;
    }
    lineSpacing = spacing;
    sizeText = size->currentText();
    QString plain = Control<QPlainTextEdit>(1014)->toPlainText();
    // The text field has no length limit of its own, so a longer text is cut to its first 500
    // characters without a message.
    if (plain.size() > 500) plain.truncate(500);
    text = plain;
    fontName = Control<QComboBox>(1063)->currentText();
    // A name that is not exactly one of fontNames is replaced by string 158, and the dialog still
    // closes.
    if (std::find(fontNames.begin(), fontNames.end(), fontName) == fontNames.end()) {
        fontName = shell::Str(158);
    }
    return true;
}

// --------------------------------------------------------------- EPS export

CExportEPSDialog::CExportEPSDialog(QWidget* parent)
    : CModalDialog("CExportEPSDialog", QStringLiteral("EPS形式出力オプション"), parent) {
    AddCheck(1091, QStringLiteral("面の塗りつぶしを行わない"));
    AddCheck(1092, QStringLiteral("のりしろの塗りつぶしを行わない"));
    AddOkCancel();
}

void CExportEPSDialog::Load() {
    // Any value other than 0 checks a box, while Save stores 1 or 0.
    Control<QCheckBox>(1091)->setChecked(noFaceFill != 0);
    Control<QCheckBox>(1092)->setChecked(noFlapFill != 0);
}

bool CExportEPSDialog::Save() {
    noFaceFill = Control<QCheckBox>(1091)->isChecked() ? 1 : 0;
    noFlapFill = Control<QCheckBox>(1092)->isChecked() ? 1 : 0;
    return true;
}

// ----------------------------------------------------------------- property

CPropertyDialog::CPropertyDialog(QWidget* parent)
    : CModalDialog("CPropertyDialog", QStringLiteral("作品情報"), parent) {
    AddEdit(1030, QStringLiteral("作成者"))->setMinimumWidth(260);
    auto* comment = new QPlainTextEdit(this);
    comment->setObjectName(QStringLiteral("1031"));
    grid_->addWidget(new QLabel(QStringLiteral("コメント"), this), row_, 0, Qt::AlignTop);
    // The comment field spans the field and unit columns, as this dialog has no units.
    grid_->addWidget(comment, row_++, 1, 1, 2);
    AddOkCancel();
}

void CPropertyDialog::Load() {
    Control<QLineEdit>(1030)->setText(author);
    Control<QPlainTextEdit>(1031)->setPlainText(comment);
}

bool CPropertyDialog::Save() {
    // Both texts are kept as typed, without a length limit or a check, so OK closes the dialog in
    // every case.
    author = Control<QLineEdit>(1030)->text();
    comment = Control<QPlainTextEdit>(1031)->toPlainText();
    return true;
}

// ---------------------------------------------------------------- line info

CDialogLineInfo::CDialogLineInfo(QWidget* parent)
    : CModalDialog("CDialogLineInfo", QStringLiteral("展開図情報"), parent) {
    // Builds a row with a label and a line preview and returns the preview. Load does not touch
    // the three previews; the caller sets their patterns through cutLine, mountainLine and
    // valleyLine.
    auto addPreview = [this](int id, const char* label) {
        auto* b = new CDotLineViewButton(this);
        b->setObjectName(Num(id));
        b->setFixedSize(160, 18);
        grid_->addWidget(new QLabel(QString::fromUtf8(label), this), row_, 0);
        grid_->addWidget(b, row_++, 1);
        return b;
    };
    cutLine = addPreview(1052, "切り取り線");
    mountainLine = addPreview(1053, "山折り線");
    valleyLine = addPreview(1054, "谷折り線");
    AddEdit(1096, QStringLiteral("用紙タイプ"))->setReadOnly(true);
    AddEdit(1014, QStringLiteral("面数"))->setReadOnly(true);
    AddEdit(1098, QStringLiteral("パーツ数"))->setReadOnly(true);
    AddOkCancel(false);
}

void CDialogLineInfo::Load() {
    Control<QLineEdit>(1096)->setText(paperType);
    Control<QLineEdit>(1014)->setText(Num(faces));
    Control<QLineEdit>(1098)->setText(Num(parts));
}

// ------------------------------------------------------------ lock release

CLockReleaseWindow::CLockReleaseWindow(PMdoc& doc, QWidget* parent)
    : CModalDialog("CLockReleaseDialog", QStringLiteral("編集禁止モードのファイル"), parent),
      doc_(doc) {
    AddLabel(QStringLiteral("フォルデロンデザイナーで開くにはパスワードが必要です"));
    AddEdit(1087, QStringLiteral("解除パスワード"), kMaxPassLength)
        ->setEchoMode(QLineEdit::Password);
    auto* row = new QHBoxLayout;
    // This way out closes the dialog with kOpenInViewer as its result and does not go through
    // Save, so the pass field is not read.
    AddEndButton(row, 1088, QStringLiteral("フォルデロンビューワーで開く"),
                 CLockReleaseDialog::kOpenInViewer);
    body_->addLayout(row);
    AddOkCancel();
}

bool CLockReleaseWindow::Save() {
    // The model lives for this one check: it gets the document and the pass, and its OnOK decides
    // whether the dialog closes.
    CLockReleaseDialog model;
    model.document = &doc_;
    // The pass is handed over as UTF-8, the form toStdString gives, just as CLockPassInputWindow
    // does when it is set.
    model.SetPass(Control<QLineEdit>(1087)->text().toStdString());
    if (model.OnOK()) return true;
    // After a refusal the text stays in the field, and the focus returns there for another try.
    Control<QLineEdit>(1087)->setFocus();
    return false;
}
