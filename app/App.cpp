/*
 * Runs the program's start-up and shutdown and passes file requests on to the document.
 * InitInstance makes the profile before the recent list and the document before the frame, because
 * the later ones are handed references to the earlier; it then sets command handlers, creates the
 * window and queues the command-line file for the event loop. Dropped files and recent entries go
 * through the document's save question before OpenFile. The splash is a single window found
 * through a file-level pointer; its timer, a key or a mouse press all end in HideSplashScreen. The
 * recent list writes itself to the profile after each change.
 */
#include "app/App.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/GlueWiring.h"
#include "app/MainFrame.h"
#include "app/SaveCommands.h"
#include "app/UnfoldCommands.h"
#include "app/ShellServices.h"
#include "app/UpdateCheck.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/base/Options.h"
#include "io/LoaderSTL.h"

using shell::Answer;
using shell::Buttons;
using shell::Icon;

// ------------------------------------------------------------------- splash

namespace {
// Read only when a splash is about to be shown; switching it off leaves one already on screen
// alone.
bool g_splashEnabled = true;
// The one splash on screen, or null. The pointer does not own the window, which deletes itself on
// close.
CSplashWnd* g_splash = nullptr;
}  // namespace

void CSplashWnd::EnableSplashScreen(bool enable) {
    g_splashEnabled = enable;
}

CSplashWnd* CSplashWnd::Live() {
    return g_splash;
}

QPixmap CSplashWnd::Picture() {
    QPixmap pm(520, 316);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 316);
    g.setColorAt(0, QColor(38, 84, 150));
    g.setColorAt(1, QColor(16, 36, 72));
    p.fillRect(pm.rect(), g);
    // A folded sheet: a square with its fold lines, tilted; it stays above
    // the title line so the title's last character keeps clear of it.
    p.save();
    // The origin moves to the square's centre, so the rotation turns it about that point. Tilted
    // by 12 degrees it reaches about 71 pixels up and down, so it ends near y = 171, above the
    // title box at 190.
    p.translate(420, 100);
    p.rotate(-12);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRect(-60, -60, 120, 120);
    p.setPen(QPen(QColor(255, 210, 90), 2, Qt::DashLine));
    p.drawLine(-60, -60, 60, 60);
    p.setPen(QPen(QColor(130, 200, 255), 2, Qt::DashDotLine));
    p.drawLine(60, -60, -60, 60);
    p.restore();
    p.setPen(Qt::white);
    QFont title = QApplication::font();
    // A size in pixels, not points, keeps the text in step with the picture's fixed pixel boxes.
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(28, 190, 480, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("フォルデロンデザイナー３"));
    QFont sub = QApplication::font();
    sub.setPixelSize(16);
    p.setFont(sub);
    p.drawText(QRect(30, 234, 480, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("高解像度対応版  Version %1 (build %2)")
                   .arg(shell::kVersion)
                   .arg(shell::kBuildNumber));
    p.drawText(QRect(30, 280, 480, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ペーパークラフト展開図作成ソフト"));
    return pm;
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(Picture()) {
    setObjectName(QStringLiteral("SplashWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(picture_.size());
    // Centred over the frame, or on the screen while the frame is not placed.
    QRect area = parent && parent->isVisible() ? parent->frameGeometry()
                                               : QGuiApplication::primaryScreen()->geometry();
    // A hidden parent replaces the screen area with its own geometry, so the screen is used only
    // when there is no parent.
    if (parent && !parent->isVisible()) area = parent->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
    // Key presses go to whichever widget has the focus, so the filter sits on the application
    // object, where it sees them before their receiver does.
    qApp->installEventFilter(this);
    // With `this` as context the timer call dies with the window, so a splash destroyed early
    // cannot hide a later one.
    QTimer::singleShot(750, this, [] { HideSplashScreen(); });
}

CSplashWnd::~CSplashWnd() {
    qApp->removeEventFilter(this);
    // The window can also be destroyed by its parent, without HideSplashScreen; the pointer must
    // not outlive it.
    if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent) {
    if (!g_splashEnabled || g_splash) return;
    auto* splash = new CSplashWnd(parent);
    // Set before show(), because events delivered during show() look for the splash through this
    // pointer.
    g_splash = splash;
    splash->show();
    // Showing can deliver the events that already hide it (a slow start lets
    // its timer run out): raise it only while it is still the splash.
    if (g_splash == splash) splash->raise();
}

void CSplashWnd::HideSplashScreen() {
    if (!g_splash) return;
    CSplashWnd* s = g_splash;
    // Cleared before close(), so a second call that arrives while the window closes finds nothing
    // to do.
    g_splash = nullptr;
    QWidget* main = s->parentWidget();
    s->close();
    if (main) main->update();
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::ShortcutOverride:
            // The key press that follows closes the splash; no shortcut runs.
            if (g_splash == this) {
                // Accepting makes Qt deliver the key as a plain KeyPress, handled below, instead
                // of running a shortcut.
                e->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            if (g_splash == this) {
                // The press only closes the splash.
                HideSplashScreen();
                // close() leaves the deletion to the event loop, so this object still exists when
                // the filter returns.
                return true;
            }
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, e);
}

// -------------------------------------------------------------- recent files

RecentFileList::RecentFileList(QSettings& profile) : profile_(profile) {
    profile_.beginGroup(QStringLiteral("Recent File List"));
    for (int i = 1; i <= 10; ++i) {
        // A missing entry reads as empty and is skipped, so gaps close up: File1 and File3 alone
        // give a list of two.
        const QString f = profile_.value(QStringLiteral("File%1").arg(i)).toString();
        if (!f.isEmpty()) files_ << f;
    }
    profile_.endGroup();
}

void RecentFileList::Add(const QString& path) {
    // Removing the path first moves a known file to the front instead of listing it twice. The
    // match is exact, so the same file spelled in another letter case is a second entry.
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > 10) files_.removeLast();
    Save();
}

void RecentFileList::Remove(const QString& path) {
    files_.removeAll(path);
    Save();
}

void RecentFileList::Save() {
    // The whole section goes first; otherwise a list that shrank from five to four would leave the
    // old File5 behind.
    profile_.remove(QStringLiteral("Recent File List"));
    profile_.beginGroup(QStringLiteral("Recent File List"));
    for (int i = 0; i < files_.size(); ++i) {
        profile_.setValue(QStringLiteral("File%1").arg(i + 1), files_[i]);
    }
    profile_.endGroup();
    // Writes to storage at once, so the list does not depend on an orderly exit.
    profile_.sync();
}

void RecentFileList::FillMenu(QMenu* menu,
                              const std::function<void(const QString&)>& open) const {
    menu->clear();
    if (files_.isEmpty()) {
        menu->addAction(QStringLiteral("（なし）"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < files_.size(); ++i) {
        const QString path = files_[i];
        QString shown = path;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The tenth entry gets the key 0, since 10 % 10 is 0. The path is inserted last, so a %1
        // inside a file name stays as it is.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
        a->setData(57616 + i);
        // The path and the handler are captured by value, because the action runs long after this
        // call has returned.
        QObject::connect(a, &QAction::triggered, menu, [open, path] { open(path); });
    }
}

// ------------------------------------------------------------- application

CModelviewerApp::CModelviewerApp(const QStringList& arguments) : args_(arguments) {
    checkForUpdate = [](bool verbose) { return UpdateChecker().CheckForUpdate(verbose); };
}

CModelviewerApp::~CModelviewerApp() {
    CSplashWnd::HideSplashScreen();
    SetStlFormatChooser(nullptr);
    // The frame was built on a reference to the document, so it has to go before the document
    // does.
    glue_.reset();
    frame_.reset();
    doc_.reset();
}

// Rejoins a path that the shell split at its blanks: "C:\my" and "a.stl" become "C:\my a.stl". A
// trailing quote is dropped only after a leading one. With no arguments beyond the program name
// the result is empty and nothing is opened.
QString CModelviewerApp::PathFromCommandLine(const QStringList& arguments) {
    QString line = arguments.mid(1).join(QLatin1Char(' '));
    if (line.startsWith(QLatin1Char('"'))) {
        line.remove(0, 1);
        if (line.endsWith(QLatin1Char('"'))) line.chop(1);
    }
    return line;
}

bool CModelviewerApp::InitInstance() {
    // The splash is always on: the framework's switch to turn it off has no
    // meaning here.
    CSplashWnd::EnableSplashScreen(true);
    profile_ = settings::OpenProfile();
    recent_ = std::make_unique<RecentFileList>(*profile_);
    doc_ = std::make_unique<CModelviewerDoc>();
    // Read once here, so openFile must be set before InitInstance to reach the document this way.
    if (openFile) doc_->SetOpenFileHandler(openFile);
    frame_ = std::make_unique<CMainFrame>(*doc_, *profile_);
    shell::SetDialogParent(frame_.get());
    frame_->SetDropHandler([this](const QString& p) { OpenDocumentFile(p); });
    frame_->SetAfterCreate([this] { CSplashWnd::ShowSplashScreen(frame_.get()); });
    CommandTable& commands = frame_->commands();
    commands.SetHandler(cmd::kAppAbout, [this] { OnAppAbout(); });
    commands.SetHandler(cmd::kCheckUpdate, [this] { checkForUpdate(true); });
    commands.SetHandler(cmd::kResetSettings, [this] {
        if (shell::services().messages->Show(shell::Str(166), Buttons::OkCancel, Icon::None) !=
            Answer::Ok) {
            return;
        }
        if (!settings::ResetSettings(*profile_)) {
            shell::services().messages->Show(shell::Str(198), Buttons::Ok, Icon::None);
        }
    });
    if (!frame_->Create()) return false;
    // An openFile set by the caller means no glue is made. The save and unfold objects then stay
    // null too, and their accessors return null.
    if (!openFile) glue_ = glue::MakeProgramGlue(*this);
    if (glue_) {
        saves_ = std::make_unique<shell::SaveCommands>(*doc_);
        saves_->addToRecent = [this](const QString& path) { AddToRecentFileList(path); };
        saves_->importWorkFile = [this](const QString& path) { return glue_->ImportWorkFile(path); };
        saves_->Install(frame_->commands());
        unfolds_ = std::make_unique<shell::UnfoldCommands>(*doc_, frame_.get());
        unfolds_->showModelTool = [this](int mode) { frame_->ShowModelTool(mode); };
        unfolds_->hideModelTool = [this](int mode) { frame_->HideModelTool(mode); };
        unfolds_->Install(frame_->commands());
    }
    // Refilled each time it opens, so files added since the last look appear.
    connect(frame_->recentFileMenu(), &QMenu::aboutToShow, this, [this] { RefreshRecentMenu(); });
    RefreshRecentMenu();

    frame_->show();
    frame_->update();

    Options& o = options();
    if (o.bFirstLaunch) {
        if (shell::services().messages->Show(shell::Str(290), Buttons::YesNo, Icon::None) ==
            Answer::Yes) {
            if (!checkForUpdate(true)) {
                shell::services().messages->Show(shell::Str(291), Buttons::Ok, Icon::None);
            }
            if (shell::services().messages->Show(shell::Str(292), Buttons::YesNo, Icon::None) ==
                Answer::Yes) {
                shellOptions().bCheckNewVersionAtStart = 1;
            }
        }
    }
    // The file named on the command line is opened from the running event
    // loop, once the main window is registered with the platform: its
    // progress window then takes Cancel, the window paints while it loads,
    // and 終了 during the load ends the program.
    const QString path = PathFromCommandLine(args_);
    // On a first launch the user has just been asked about a check, so the silent one waits for a
    // later start even if the option was switched on above.
    const bool silentCheck = shellOptions().bCheckNewVersionAtStart && !o.bFirstLaunch;
    startupPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, path, silentCheck] {
            if (!path.isEmpty()) doc_->OpenFile(path);
            if (silentCheck) checkForUpdate(false);
            startupPending_ = false;
        },
        Qt::QueuedConnection);
    return true;
}

int CModelviewerApp::ExitInstance() {
    return 0;
}

// Null only without a frame. The document is returned even when the save question stops the
// opening or OpenFile fails, so the result does not tell whether the file was loaded.
CModelviewerDoc* CModelviewerApp::OpenDocumentFile(const QString& path) {
    if (!frame_) return nullptr;
    // A save that fails or is cancelled keeps the document: nothing is opened
    // over unsaved work, and the modified flag stays until a file is opened.
    if (!doc_->SaveModified()) return doc_.get();
    doc_->OpenFile(path);
    return doc_.get();
}

void CModelviewerApp::AddToRecentFileList(const QString& path) {
    // The ending has eight characters and is compared without regard to case: "a.tmp.6kt" is kept
    // off the list, "a.6kt" goes on it.
    if (path.right(8).compare(QStringLiteral(".tmp.6KT"), Qt::CaseInsensitive) == 0) return;
    recent_->Add(path);
}

void CModelviewerApp::RefreshRecentMenu() {
    recent_->FillMenu(frame_->recentFileMenu(), [this](const QString& p) { OpenRecentFile(p); });
}

void CModelviewerApp::OpenRecentFile(const QString& path) {
    // A cancelled save leaves the entry on the list, since nothing was learned about the file.
    if (!frame_ || !doc_->SaveModified()) return;
    // An entry that no longer opens (moved, deleted, damaged) leaves the
    // list, as the message that said so already told the user.
    if (!doc_->OpenFile(path)) {
        recent_->Remove(path);
        RefreshRecentMenu();
    }
}

void CModelviewerApp::OnAppAbout() {
    QDialog dlg(frame_.get());
    dlg.setObjectName(QStringLiteral("AboutBox"));
    dlg.setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* picture = new QLabel;
    // Scaled from 520 to 390 pixels wide, which makes it 237 high.
    picture->setPixmap(CSplashWnd::Picture().scaledToWidth(390, Qt::SmoothTransformation));
    layout->addWidget(picture);
    layout->addWidget(new QLabel(shell::AppTitle()));
    layout->addWidget(new QLabel(QStringLiteral("バージョン %1　ビルド %2")
                                     .arg(shell::kVersion)
                                     .arg(shell::kBuildNumber)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    shell::services().dialogs->Exec(dlg);
}
