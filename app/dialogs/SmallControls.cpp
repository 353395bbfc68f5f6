/*
 * Draws small dialog buttons with QPainter and builds two message boxes with a check box, plus a
 * pair of spin arrows. The message boxes copy their public members into the controls when shown
 * and take the tick back when they close. The dash preview works in two stages: SetPattern stores
 * the lengths and how many are usable, and painting scales them to the current button width.
 * Colours are kept as packed integers and converted at the moment of painting.
 */
#include "app/dialogs/SmallControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <qdrawutil.h>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppStrings.h"

// Red sits in the lowest byte, so 0x0000FF01 gives red 1, green 255, blue 0. The top byte is
// ignored, and RefFromColor leaves it 0, so alpha is lost on the way back.
QColor ColorFromRef(uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

uint32_t RefFromColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// ------------------------------------------------------------ message boxes

CMessageBoxWithCheckBoxBase::CMessageBoxWithCheckBoxBase(bool withCancel,
                                                         const QString& checkText,
                                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("フォルデロンデザイナー３"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("1030"));
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->viewport()->setAutoFillBackground(false);
    // Room for four lines plus 8 pixels; a longer message scrolls inside the field.
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 4 + 8);
    box_ = new QCheckBox(checkText, this);
    box_->setObjectName(QStringLiteral("1091"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    if (withCancel) buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(text_, 1);
    layout->addWidget(box_);
    layout->addWidget(buttons);
    // 186 x 66 dialog units at the usual 1.75 / 1.6 pixels per unit.
    resize(372, sizeHint().height());
}

void CMessageBoxWithCheckBoxBase::showEvent(QShowEvent* e) {
    // The members are read here and not in the constructor, so callers can set them after
    // constructing the box; a change made while it is visible does not reach the controls.
    text_->setPlainText(message);
    box_->setChecked(check != 0);
    QDialog::showEvent(e);
}

void CMessageBoxWithCheckBoxBase::done(int r) {
    // The tick counts however the box closes; callers that ignore it on
    // Cancel simply do not read it.
    check = box_->isChecked() ? 1 : 0;
    // The base call comes last because it hides the dialog and emits its finished signals, whose
    // receivers may already read `check`.
    QDialog::done(r);
}

CMessageBoxWithCheckBox::CMessageBoxWithCheckBox(QWidget* parent)
    : CMessageBoxWithCheckBoxBase(false, QStringLiteral("次回以降表示しない"), parent) {
    setObjectName(QStringLiteral("CMessageBoxWithCheckBox"));
}

CMessageBoxWithCheckBoxOKCancel::CMessageBoxWithCheckBoxOKCancel(QWidget* parent)
    : CMessageBoxWithCheckBoxBase(true, QStringLiteral("このメッセージを次回以降表示しない"),
                                  parent) {
    setObjectName(QStringLiteral("CMessageBoxWithCheckBoxOKCancel"));
}

// ------------------------------------------------------------------ buttons

void CSimpleColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(color));
}

void CMySimpleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(color));
    // Drawn after the fill, without a brush of its own, so the 2 pixel edge lies on top of the
    // colour and the middle stays filled.
    qDrawShadePanel(&p, rect(), palette(), isDown(), 2);
}

void CDotLineViewButton::SetPattern(double a, double b, double c, double d, double e, double f) {
    const double v[6] = {a, b, c, d, e, f};
    std::copy(v, v + 6, lengths);
    drawMode = 0;
    validCount = 0;
    total = 0.0;
    // Dash and gap count as a pair, so validCount is 0, 2, 4 or 6. For 4, 2, 1, 2, -1, 0 the third
    // pair ends the loop with validCount 4 and total 9.
    for (int i = 0; i < 6; i += 2) {
        if (lengths[i] < 0 || lengths[i + 1] < 0) break;
        validCount = i + 2;
        total += lengths[i] + lengths[i + 1];
    }
    update();
}

std::vector<QLineF> DashPreviewSegments(const double lengths[6], int count, double total,
                                        double width, double y) {
    std::vector<QLineF> out;
    if (count <= 0) return out;
    const double denom = 2.0 * total + lengths[0];
    // A pattern of zero lengths would never advance.
    if (!(denom > 0.0)) return out;
    // Stretches two periods and a closing dash over the full width. Lengths 4, 2 with total 6 and
    // width 160 give denom 16 and scale 10: dashes at 0-40, 60-100 and 120-160.
    const double scale = width / denom;
    double x = 0.0;
    bool draw = true;
    // The bound is inclusive: the extra step is the first dash again. An even `count` keeps `draw`
    // in step with the dash positions; a zero dash adds no line but still flips it.
    for (int i = 0; i <= 2 * count; ++i) {
        const double seg = lengths[i % count] * scale;
        if (draw && seg > 0.0) out.emplace_back(x, y, std::min(x + seg, width), y);
        x += seg;
        draw = !draw;
        if (x >= width) break;
    }
    return out;
}

void CDotLineViewButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    const double y = (rect().top() + rect().bottom()) / 2.0;
    switch (drawMode) {
        case 0:
            for (const QLineF& l : DashPreviewSegments(lengths, validCount, total, width(), y)) {
                p.drawLine(l);
            }
            break;
        case 1: p.drawLine(QLineF(0, y, width(), y)); break;
        case 2: p.drawText(rect(), Qt::AlignCenter, shell::Str(205)); break;
        default: break;
    }
}

QWidget* MakeSpinArrows(QWidget* parent, int id, const std::function<void(int step)>& step) {
    auto* arrows = new QWidget(parent);
    arrows->setObjectName(QString::number(id));
    auto* col = new QVBoxLayout(arrows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (int dir : {1, -1}) {
        auto* b = new QToolButton(arrows);
        b->setArrowType(dir > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        // Each button keeps its own copy of `step`, so the caller's function object may go away,
        // but whatever it captures by reference must live as long as the arrows.
        QObject::connect(b, &QToolButton::clicked, arrows, [step, dir] { step(dir); });
        col->addWidget(b);
    }
    return arrows;
}
