#pragma once
// Test doubles for the shell's services and a guard that gives every test a
// fresh profile folder, fresh options and the fakes, and puts things back.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "app/ShellServices.h"

namespace appfakes {

class Messages : public shell::MessageService {
  public:
    QStringList shown;                // every text, in order
    std::deque<shell::Answer> answers;  // consumed front to back
    bool checkBoxAnswer = false;
    shell::Answer Show(const QString& text, shell::Buttons buttons, shell::Icon) override {
        shown << text;
        if (!answers.empty()) {
            shell::Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == shell::Buttons::Ok ? shell::Answer::Ok
               : buttons == shell::Buttons::YesNo ? shell::Answer::No
                                                  : shell::Answer::Cancel;
    }
    bool ShowWithCheckBox(const QString& text, const QString&) override {
        shown << text;
        return checkBoxAnswer;
    }
};

class Files : public shell::FileDialogService {
  public:
    QString answer;
    QString GetOpenFileName(const QString&, const QString&, const QString&) override {
        return answer;
    }
    QString GetSaveFileName(const QString&, const QString&, const QString&,
                            const QString&) override {
        return answer;
    }
};

class Desktop : public shell::DesktopService {
  public:
    std::vector<QUrl> opened;
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    bool StartDetached(const QString&, const QStringList&) override { return true; }
};

// Answers each modal dialog with a script (default: Rejected); records the
// dialogs' object names.
class Dialogs : public shell::DialogRunner {
  public:
    QStringList ran;
    std::function<int(QDialog&)> script;
    int Exec(QDialog& dialog) override {
        ran << dialog.objectName();
        return script ? script(dialog) : QDialog::Rejected;
    }
};

// A user at random: changes some of the dialog's visible, enabled fields
// (numbers with 0, negative, huge and not-a-number text; Japanese, empty and
// multi-line text; boxes, choices, sliders) and ends it through its own
// accept(), so that its OK handler checks and takes the values, or reject().
// A refused OK leaves the dialog open: the user tries once more, then
// cancels. Returns the dialog's result.
int AnswerDialogAtRandom(QDialog& dialog, std::mt19937& rng);

// Commands a random run never picks: they end the program, start other
// programs or reach a real printer.
bool NeverAtRandom(int command);

// Installs the fakes, points the profile at a temporary folder and resets
// every option and tool global; restores the services afterwards.
class Guard {
  public:
    Guard();
    ~Guard();
    Messages messages;
    Files files;
    Desktop desktop;
    Dialogs dialogs;
    QTemporaryDir config;
    QString ProfilePath() const;

  private:
    shell::Services previous_;
    QByteArray oldXdg_;
};

}  // namespace appfakes
