#pragma once
// Services of the shell that tests replace, so that no shell test ever blocks
// on a window: message boxes, file dialogs, opening URLs and programs, and the
// results of modal dialogs. The program installs the Qt implementations;
// tests install recording fakes with scripted answers (tests/app).
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QUrl;
class QWidget;

class QMessageBox;

namespace shell {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Question, Warning, Error };
enum class Answer { Ok, Cancel, Yes, No };

class MessageService {
  public:
    virtual ~MessageService() = default;
    virtual Answer Show(const QString& text, Buttons buttons, Icon icon) = 0;
    // OK and a check box below the text; returns whether the box was ticked.
    virtual bool ShowWithCheckBox(const QString& text, const QString& checkText) = 0;
};

class FileDialogService {
  public:
    virtual ~FileDialogService() = default;
    // `filter` in the framework form "desc|pat;pat|...|"; empty result on Cancel.
    virtual QString GetOpenFileName(const QString& title, const QString& folder,
                                    const QString& filter) = 0;
    virtual QString GetSaveFileName(const QString& title, const QString& path,
                                    const QString& filter, const QString& defaultSuffix) = 0;
};

class DesktopService {
  public:
    virtual ~DesktopService() = default;
    virtual bool OpenUrl(const QUrl& url) = 0;
    virtual bool StartDetached(const QString& program, const QStringList& args) = 0;
};

// Runs a modal dialog and returns its result (QDialog::Accepted / Rejected or
// a button's own code). Tests answer with a script that may set controls of
// the dialog before it "closes".
class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    virtual int Exec(QDialog& dialog) = 0;
};

struct Services {
    MessageService* messages;
    FileDialogService* files;
    DesktopService* desktop;
    DialogRunner* dialogs;
};

// The installed services (the Qt ones until a test installs others).
Services& services();
// Installs `s`; returns the previous set.
Services Install(const Services& s);

// The Qt implementations; message boxes and dialogs are owned by `parent()`.
Services QtServices();
void SetDialogParent(QWidget* parent);
QWidget* DialogParent();

// The framework filter "desc|*.a;*.b|...|" as Qt name filters "desc (*.a *.b)";
// the patterns in the description are rebuilt from the pattern field.
QString QtFilterFromFramework(const QString& filter);

// Where a save or export dialog starts for a suggested name: a name with a
// folder stays; a bare name goes into the folder last saved into in this
// session, else the open document's folder (its work file, else its model
// file), else the folder a file was last opened from, else the home folder.
QString SaveDialogStart(const QString& suggested);

// Widens a message box so that its title, the program's long name, is not
// cut short in the title bar.
void FitTitle(QMessageBox& box);
// Remembers the folder of a file the user chose to save into.
void RememberSaveFolder(const QString& chosen);

}  // namespace shell
