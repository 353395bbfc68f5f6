#pragma once
// The Qt implementations of the platform services that the core and the
// readers reach: message boxes, the progress window, the profile, the font
// list, the image decoder (under the wait cursor) and the STL format
// question. Install() puts them in place for the program's run.
#include <QString>
#include <memory>

class QWidget;

namespace shell {

class QtPlatform {
  public:
    // `mainWindow` is disabled while a modal progress window runs.
    QtPlatform();
    ~QtPlatform();
    void SetMainWindow(QWidget* w);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The wait cursor for its lifetime (when `on`); nothing without a widget
// application or off its thread.
class WaitCursor {
  public:
    explicit WaitCursor(bool on = true);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool on_ = false;
};

// The STL format question (template 275): 0 binary, 1 ASCII, 2 automatic.
// False when it was closed without OK.
bool AskStlFormat(int& format);

// Qt's own dialogs (file dialogs, standard buttons) speak Japanese like the
// rest of the program, whatever the user's language.
void InstallQtJapaneseTexts();

// Text follows the user's locale, numbers never do: LC_ALL from the
// environment, then LC_NUMERIC "C", so that "%f" writes '.' in files and
// scale texts. Called after the QApplication exists (Qt sets the locale too).
void SetUpLocale();

// The Windows font names the program's texts ask for, mapped to the Japanese
// font that setup installs, which also becomes the interface's font. Returns
// that font's family (empty when none is installed).
QString InstallFontSubstitutions();

}  // namespace shell
