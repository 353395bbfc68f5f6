/*
 * Connects sliders, buttons and a timer to the controller ctl_, which holds the position, the
 * speed and whether the animation runs. Play, stop and timer ticks go to the controller first;
 * SyncTimer then makes the Qt timer follow its timerRunning, and ShowMembers copies its values
 * into the sliders. The flag showing_ keeps a slider moved by that copy from reporting back as if
 * the user had moved it. The current document is looked up anew for each event, since there may be
 * none.
 */
#include "app/dialogs/FoldAnimationDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/UiHooks.h"

namespace {
QString U8(std::string_view s) {
    // A string_view need not end in a zero byte, so its length is passed along.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

CUnfoldAnimationDialog::CUnfoldAnimationDialog(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("CUnfoldAnimationDialog"));
    setWindowTitle(U8(kFoldAnimationTitle));
    auto* body = new QVBoxLayout(this);

    position_ = new QSlider(Qt::Horizontal, this);
    position_->setObjectName(QStringLiteral("position"));
    position_->setRange(0, kFoldPositionMax);
    position_->setPageStep(kFoldPositionPage);
    position_->setMinimumWidth(260);
    body->addWidget(position_);

    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(U8(kFoldAnimationSpeed), this));
    speed_ = new QSlider(Qt::Horizontal, this);
    speed_->setObjectName(QStringLiteral("speed"));
    speed_->setRange(0, kFoldSpeedMax);
    speed_->setPageStep(1);
    speed_->setTickPosition(QSlider::TicksBelow);
    speedRow->addWidget(speed_);
    body->addLayout(speedRow);

    auto* buttons = new QHBoxLayout;
    auto* play = new QPushButton(QStringLiteral("▶"), this);
    play->setObjectName(QStringLiteral("play"));
    auto* stop = new QPushButton(QStringLiteral("■"), this);
    stop->setObjectName(QStringLiteral("stop"));
    auto* close = new QPushButton(U8(kFoldAnimationClose), this);
    close->setObjectName(QStringLiteral("close"));
    buttons->addWidget(play);
    buttons->addWidget(stop);
    buttons->addStretch();
    buttons->addWidget(close);
    body->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setInterval(kFoldTimerPeriodMs);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    connect(play, &QPushButton::clicked, this, [this] {
        ctl_.OnPlay();
        SyncTimer();
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        ctl_.OnStop();
        SyncTimer();
    });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(position_, &QSlider::valueChanged, this, [this] {
        if (showing_ || !CurrentDocument()) return;
        ctl_.OnPositionSlider(*CurrentDocument(), Sliders());
    });
    connect(speed_, &QSlider::valueChanged, this, [this] {
        if (showing_ || !CurrentDocument()) return;
        ctl_.OnSpeedSlider(*CurrentDocument(), Sliders());
    });
    // The sliders are already connected at this point; showing_ keeps this first fill from
    // reaching the controller.
    ctl_.OnInitDialog();
    ShowMembers();
}

FoldSliderValues CUnfoldAnimationDialog::Sliders() const {
    return {speed_->value(), position_->value()};
}

void CUnfoldAnimationDialog::ShowMembers() {
    // setValue emits valueChanged before it returns, so it is enough to hold the flag during these
    // two calls.
    showing_ = true;
    speed_->setValue(ctl_.speedIndex);
    position_->setValue(ctl_.position);
    showing_ = false;
}

void CUnfoldAnimationDialog::SyncTimer() {
    // Starting a QTimer that already runs would begin its interval again and put off the next
    // tick, hence the test for an idle timer.
    if (ctl_.timerRunning && !timer_->isActive()) timer_->start();
    if (!ctl_.timerRunning) timer_->stop();
}

bool CUnfoldAnimationDialog::TimerRunning() const {
    return timer_->isActive();
}

void CUnfoldAnimationDialog::Start() {
    PMdoc* d = CurrentDocument();
    // Without a document or its development there is nothing to fold, and the dialog is not even
    // shown.
    if (!d || !d->development) return;
    ctl_.StartAnimation(*d);
    ctl_.OnPlay();
    ShowMembers();
    SyncTimer();
    show();
    uiHooks().UpdateAllViews(kHintRedraw);
}

void CUnfoldAnimationDialog::Stop() {
    if (PMdoc* d = CurrentDocument()) ctl_.OnOK(*d);
    SyncTimer();
    hide();
}

void CUnfoldAnimationDialog::Tick() {
    PMdoc* d = CurrentDocument();
    // The document may have gone, or its animating flag been cleared, since the last tick. The
    // controller is then told to stop, and SyncTimer carries its state over to the Qt timer.
    if (!d || !d->animating) {
        ctl_.OnStop();
        SyncTimer();
        return;
    }
    ctl_.OnTimer(*d);
    ShowMembers();
}

void CUnfoldAnimationDialog::reject() {
    Stop();
    QDialog::reject();
}
