#include "app/QtPlatform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <clocale>

#include "app/AppStrings.h"
#include "app/ShellServices.h"
#include "io/LoaderSTL.h"
#include "platform/Fonts.h"
#include "platform/ImageDecoder.h"
#include "platform/Messages.h"
#include "platform/Progress.h"
#include "platform/QtFontCatalog.h"
#include "platform/QtProfileStore.h"
#include "platform/Services.h"

namespace shell {
namespace {

// Decoding a picture may take many seconds (a texture of 16384 pixels
// square): whoever asks for one, the user sees that the program works.
class WaitCursorDecoder final : public platform::ImageDecoder {
  public:
    explicit WaitCursorDecoder(platform::ImageDecoder& inner) : inner_(inner) {}
    bool ReadSize(const std::string& path, int& width, int& height) override {
        return inner_.ReadSize(path, width, height);
    }
    bool Decode(const std::string& path, platform::RgbImage& out, int width,
                int height) override {
        const WaitCursor wait;
        return inner_.Decode(path, out, width, height);
    }
    platform::ImageDecoder& inner() { return inner_; }

  private:
    platform::ImageDecoder& inner_;
};

// A message that long work brings up (the unfold's cancel, a reader's
// warning) waits for the user: the arrow over it, whatever wait cursor the
// work has up; the wait cursor comes back with the work.
class ArrowWhileAsking {
  public:
    ArrowWhileAsking() : on_(QApplication::overrideCursor() != nullptr) {
        if (on_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsking() {
        if (on_) QApplication::restoreOverrideCursor();
    }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

  private:
    bool on_;
};

class ShellMessages final : public platform::Messages {
  public:
    void Show(const std::string& text) override {
        const ArrowWhileAsking arrow;
        services().messages->Show(QString::fromStdString(text), Buttons::Ok, Icon::Warning);
    }
    void ShowInformation(const std::string& text) override {
        const ArrowWhileAsking arrow;
        services().messages->Show(QString::fromStdString(text), Buttons::Ok, Icon::Information);
    }
    bool AskYesNo(const std::string& text) override {
        const ArrowWhileAsking arrow;
        return services().messages->Show(QString::fromStdString(text), Buttons::YesNo,
                                         Icon::Question) == Answer::Yes;
    }
    bool ShowWithCheckBox(const std::string& text, const std::string& checkText) override {
        const ArrowWhileAsking arrow;
        return services().messages->ShowWithCheckBox(QString::fromStdString(text),
                                                     QString::fromStdString(checkText));
    }
};

// The progress window: message line, bar and Cancel. Input is pumped with
// processEvents; Esc is taken out of the stream and reported to the core,
// which decides whether it cancels.
class ProgressDialog final : public QDialog {
  public:
    // No parent widget: a child window of the frame would be disabled with
    // it while the work runs, and Cancel and Esc could never reach it. It
    // stays above the frame as its transient window instead.
    ProgressDialog(const QString& title, bool cancelDisabled)
        : QDialog(nullptr), owner(DialogParent()) {
        setObjectName(QStringLiteral("ProgressWindow"));
        setWindowTitle(title);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto* layout = new QVBoxLayout(this);
        message = new QLabel(this);
        message->setMinimumWidth(280);
        bar = new QProgressBar(this);
        bar->setTextVisible(false);
        layout->addWidget(message);
        layout->addWidget(bar);
        if (!cancelDisabled) {
            cancel = new QPushButton(Str(147).isEmpty() ? QStringLiteral("キャンセル") : Str(147),
                                     this);
            cancel->setObjectName(QStringLiteral("CancelButton"));
            layout->addWidget(cancel, 0, Qt::AlignHCenter);
        }
        adjustSize();
    }
    ~ProgressDialog() override { ReleaseFrame(); }
    // Ends the key filter and hands the frame its held repaint: its repaint
    // manager still holds the dirty areas and waits for the request it sent.
    void ReleaseFrame() {
        qApp->removeEventFilter(this);
        if (frameRepaintHeld && owner) {
            QCoreApplication::postEvent(owner->window(), new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        }
        // A held expose is replayed over the whole frame: its own region
        // is not at hand, and the frame is drawn once either way.
        if (frameExposeHeld && owner) {
            if (QWindow* w = owner->window()->windowHandle()) {
                QCoreApplication::postEvent(
                    w, new QExposeEvent(QRegion(QRect(QPoint(), w->size()))),
                    Qt::LowEventPriority);
            }
        }
        frameRepaintHeld = false;
        frameExposeHeld = false;
    }
    QPointer<QWidget> owner;  // the frame it belongs to
    QLabel* message = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    bool escapeSeen = false;
    bool frameRepaintHeld = false;
    bool frameExposeHeld = false;

    // Esc for this window, whichever of its widgets has the key: taken here,
    // as an application filter installed while the window shows, because the
    // wired program's key path stops it before the window's own handlers.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The frame's own repaint waits until this window goes: drawing a
        // large model there takes seconds, in which this window could be
        // neither drawn nor heard. The frame is disabled meanwhile.
        if (e->type() == QEvent::UpdateRequest && owner && watched == owner->window()) {
            frameRepaintHeld = true;
            return true;
        }
        // So does the repaint of an expose (this window's own showing can
        // bring one): else the frame would draw the model the work is
        // still changing, and again once it is done.
        if (e->type() == QEvent::Expose && owner && owner->window()->windowHandle() &&
            watched == owner->window()->windowHandle()) {
            frameExposeHeld = true;
            return true;
        }
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == this) {
            e->accept();
            if (e->type() == QEvent::KeyPress) escapeSeen = true;
            return true;
        }
        return QDialog::eventFilter(watched, e);
    }

  protected:
    void showEvent(QShowEvent* e) override {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);  // last installed: sees keys first
        QDialog::showEvent(e);
    }
    void hideEvent(QHideEvent* e) override {
        ReleaseFrame();
        QDialog::hideEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            escapeSeen = true;
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void reject() override {}  // closing is the core's decision
};

class QtProgressWindow final : public platform::ProgressWindow {
  public:
    QtProgressWindow(const QString& title, bool cancelDisabled)
        : dlg_(new ProgressDialog(title, cancelDisabled)) {
        if (dlg_->cancel) {
            QObject::connect(dlg_->cancel, &QPushButton::clicked, [this] {
                if (cancel_) cancel_();
            });
        }
    }
    ~QtProgressWindow() override { delete dlg_.data(); }

    void SetCaption(const std::string& c) override { dlg_->setWindowTitle(QString::fromStdString(c)); }
    void SetMessage(const std::string& t) override { dlg_->message->setText(QString::fromStdString(t)); }
    void SetBarRange(int lower, int upper, int) override { dlg_->bar->setRange(lower, upper); }
    int SetBarPos(int pos) override {
        const int old = dlg_->bar->value();
        dlg_->bar->setValue(pos);
        return old;
    }
    bool IsVisible() const override { return dlg_ && dlg_->isVisible(); }
    void Show() override {
        dlg_->setAttribute(Qt::WA_ShowWithoutActivating);
        if (dlg_->owner) {
            dlg_->winId();  // makes the native window to attach
            if (QWindow* w = dlg_->windowHandle())
                w->setTransientParent(dlg_->owner->window()->windowHandle());
        }
        dlg_->show();
        // Drawn at once, message, bar and button: the work that follows may
        // run a while before its first pump. Input waits for the pumps.
        QElapsedTimer waited;
        waited.start();
        QWindow* w = dlg_->windowHandle();
        do {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } while (w && !w->isExposed() && waited.elapsed() < kExposeWaitMs &&
                 (QThread::msleep(1), true));
        dlg_->repaint();
    }
    void Hide() override { dlg_->hide(); }
    bool ScreenContains(int x, int y) const override {
        return QGuiApplication::screenAt(QPoint(x, y)) != nullptr;
    }
    void MoveTo(int x, int y) override { dlg_->move(x, y); }
    void Center() override {
        QWidget* p = dlg_->owner;
        const QRect area = p ? p->frameGeometry()
                             : QGuiApplication::primaryScreen()->availableGeometry();
        dlg_->move(area.center() - QPoint(dlg_->width() / 2, dlg_->height() / 2));
    }
    void Position(int& x, int& y) const override {
        x = dlg_->x();
        y = dlg_->y();
    }
    void FocusIfElsewhere() override {
        // Asked at every pump; only a pump that handles events can have
        // moved the focus.
        if (!PumpDue()) return;
        if (dlg_->isVisible() && !dlg_->isActiveWindow()) dlg_->activateWindow();
    }
    platform::PendingInput PeekInput() override {
        if (closed_) return platform::PendingInput::None;
        // Long operations ask after every step (an unfold after every edge):
        // the window is drawn and its input read some 60 times a second at
        // most, as drawing it each time cost more than the steps.
        if (!dlg_->escapeSeen && PumpDue()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            pumped_.start();
        }
        if (dlg_->escapeSeen) return platform::PendingInput::EscapeChar;
        return platform::PendingInput::None;
    }
    void DispatchOne() override { dlg_->escapeSeen = false; }
    void RepostQuit() override { QCoreApplication::quit(); }
    void PostClose() override {
        dlg_->hide();
        closed_ = true;
    }
    bool IsClosed() const override { return closed_; }
    void SetCancelHandler(std::function<void()> handler) override { cancel_ = std::move(handler); }

  private:
    bool PumpDue() const { return !pumped_.isValid() || pumped_.elapsed() >= kPumpMs; }
    static constexpr qint64 kPumpMs = 16;
    // How long showing waits for the window system to put the window up.
    static constexpr qint64 kExposeWaitMs = 200;
    QPointer<ProgressDialog> dlg_;
    std::function<void()> cancel_;
    bool closed_ = false;
    QElapsedTimer pumped_;
};

class QtProgressFactory final : public platform::ProgressFactory {
  public:
    std::unique_ptr<platform::ProgressWindow> Create(const std::string& title, bool,
                                                     bool cancelDisabled) override {
        return std::make_unique<QtProgressWindow>(QString::fromStdString(title), cancelDisabled);
    }
    void EnableMainWindow(bool enable) override {
        if (mainWindow) mainWindow->setEnabled(enable);
    }
    QPointer<QWidget> mainWindow;
};

}  // namespace

struct QtPlatform::Impl {
    ShellMessages messages;
    WaitCursorDecoder decoder{platform::imageDecoder()};
    QtProgressFactory progress;
    platform::QtProfileStore profile{MakerName().toStdString(), AppTitle().toStdString()};
    platform::QtFontCatalog fonts;
};

QtPlatform::QtPlatform() : impl_(std::make_unique<Impl>()) {
    platform::SetMessages(&impl_->messages);
    platform::SetProgressFactory(&impl_->progress);
    platform::SetProfile(&impl_->profile);
    platform::SetFonts(&impl_->fonts);
    platform::SetImageDecoder(&impl_->decoder);
    SetStlFormatChooser(AskStlFormat);
}

QtPlatform::~QtPlatform() {
    SetStlFormatChooser(nullptr);
    platform::SetMessages(nullptr);
    platform::SetProgressFactory(nullptr);
    platform::SetProfile(nullptr);
    platform::SetFonts(nullptr);
    platform::SetImageDecoder(&impl_->decoder.inner());
}

WaitCursor::WaitCursor(bool on) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    on_ = on && app && QThread::currentThread() == app->thread();
    if (on_) QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    if (on_) QApplication::restoreOverrideCursor();
}

void QtPlatform::SetMainWindow(QWidget* w) {
    impl_->progress.mainWindow = w;
}

bool AskStlFormat(int& format) {
    QDialog dlg(DialogParent());
    dlg.setObjectName(QStringLiteral("StlFormatDialog"));
    dlg.setWindowTitle(QStringLiteral("STLファイルの読み込み"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* group = new QButtonGroup(&dlg);
    const char* labels[] = {"バイナリー形式", "ASCII形式", "自動選択"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(labels[i]));
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(format >= 0 && format <= 2 ? format : 2)->setChecked(true);
    auto* buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (services().dialogs->Exec(dlg) != QDialog::Accepted) return false;
    format = group->checkedId();
    return true;
}

void InstallQtJapaneseTexts() {
    static QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&translator);
    }
}

void SetUpLocale() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

QString InstallFontSubstitutions() {
    // The first Japanese face that is installed stands in for the Windows ones.
    QString target;
    for (const char* f : {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP", "VL Gothic"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(f))) {
            target = QString::fromLatin1(f);
            break;
        }
    }
    if (target.isEmpty()) return target;
    for (const char* name : {"ＭＳ ゴシック", "MS Gothic", "ＭＳ Ｐゴシック", "MS PGothic",
                             "MS UI Gothic", "Arial"}) {
        QFont::insertSubstitution(QString::fromUtf8(name), target);
    }
    // The menus, bars and dialogs draw their Japanese texts with it too.
    QFont ui = QApplication::font();
    ui.setFamily(target);
    QApplication::setFont(ui);
    return target;
}

}  // namespace shell
