#pragma once
// The application object: start-up in its fixed order, the recent-file list,
// the splash window, the about box and the open path used by dropped files
// and the recent-file menu.
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class CMainFrame;
class CModelviewerDoc;
namespace glue {
class DocumentGlue;
}
class QMenu;
class QSettings;
namespace shell {
class SaveCommands;
class UnfoldCommands;
}  // namespace shell

// The splash picture over the frame for 750 ms; the first key or mouse-button
// press while it shows hides it and goes no further.
class CSplashWnd : public QWidget {
  public:
    static void EnableSplashScreen(bool enable);
    static void ShowSplashScreen(QWidget* parent);
    static void HideSplashScreen();
    static CSplashWnd* Live();
    // The picture (520 x 316), drawn at run time.
    static QPixmap Picture();

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    explicit CSplashWnd(QWidget* parent);
    ~CSplashWnd() override;
    QPixmap picture_;
};

// The ten most recently used files, newest first, in the profile section
// "Recent File List" as File1..File10.
class RecentFileList {
  public:
    explicit RecentFileList(QSettings& profile);
    void Add(const QString& path);
    void Remove(const QString& path);
    const QStringList& files() const { return files_; }
    // Fills `menu` with "&1 path" entries; `open` runs for the chosen one.
    void FillMenu(QMenu* menu, const std::function<void(const QString&)>& open) const;

  private:
    void Save();
    QSettings& profile_;
    QStringList files_;
};

class CModelviewerApp : public QObject {
  public:
    explicit CModelviewerApp(const QStringList& arguments);
    ~CModelviewerApp() override;

    // Start-up; false ends the program.
    bool InitInstance();
    int ExitInstance();

    // Dropped files and the recent-file menu: the save question first.
    CModelviewerDoc* OpenDocumentFile(const QString& path);
    // Opens an entry of the recent-file menu; one that fails to open is
    // taken off the list.
    void OpenRecentFile(const QString& path);
    void AddToRecentFileList(const QString& path);
    void OnAppAbout();

    // The update check; tests replace it.
    std::function<bool(bool verbose)> checkForUpdate;
    // The document's open-file operation, handed to the document when it is
    // made (the document glue installs it; tests record with it).
    std::function<bool(const QString&)> openFile;

    CMainFrame* frame() const { return frame_.get(); }
    // The command-line file and the start-up update check have not run yet.
    bool StartupPending() const { return startupPending_; }
    CModelviewerDoc* document() const { return doc_.get(); }
    RecentFileList* recentFiles() const { return recent_.get(); }
    glue::DocumentGlue* documentGlue() const { return glue_.get(); }
    shell::SaveCommands* saveCommands() const { return saves_.get(); }
    shell::UnfoldCommands* unfoldCommands() const { return unfolds_.get(); }
    QSettings& profile() const { return *profile_; }

    // The file named on the command line: the arguments joined by blanks; a
    // leading double quote is dropped, and so is a trailing one.
    static QString PathFromCommandLine(const QStringList& arguments);

  private:
    void RefreshRecentMenu();

    QStringList args_;
    bool startupPending_ = false;
    std::unique_ptr<QSettings> profile_;
    std::unique_ptr<CModelviewerDoc> doc_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<RecentFileList> recent_;
    std::unique_ptr<glue::DocumentGlue> glue_;
    std::unique_ptr<shell::SaveCommands> saves_;
    std::unique_ptr<shell::UnfoldCommands> unfolds_;
};
