/*
 * Puts message boxes, file dialogs, desktop calls and modal dialogs behind four replaceable
 * service objects. Callers reach them through services(), which starts with the Qt set and then
 * gives whatever Install stored last. The Qt boxes and file dialogs take their parent from one
 * shared pointer, so SetDialogParent has to run before a dialog that should sit on a window. Save
 * dialogs also share the folder last saved into, read to choose where they open and written once
 * the user accepts.
 */
#include "app/ShellServices.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "app/AppStrings.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "app/dialogs/SmallControls.h"

namespace shell {

// Adds an empty row whose spacer is as wide as the title plus the extra, which pushes up the box's
// minimum width. Call it after the title is set; a 300-pixel title asks for 440. A box whose
// layout is no grid is left as it is.
void FitTitle(QMessageBox& box) {
    // The title bar's buttons and margins take about this much beside the
    // text; a short message would otherwise make the box too narrow for the
    // program's long name.
    constexpr int kTitleBarExtra = 140;
    const int want = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // The row past the last used one, so no text or button moves. The layout owns the spacer from
    // here.
    grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

namespace {

// Turns null by itself when the window is destroyed, so later dialogs open without a parent
// instead of on a dangling pointer.
QPointer<QWidget> g_parent;

class QtMessageService final : public MessageService {
  public:
    Answer Show(const QString& text, Buttons buttons, Icon icon) override {
        QMessageBox box(DialogParent());
        box.setWindowTitle(AppTitle());
        box.setText(text);
        switch (icon) {
            case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
            case Icon::Information: box.setIcon(QMessageBox::Information); break;
            case Icon::Question: box.setIcon(QMessageBox::Question); break;
            case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
            case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        }
        // Japanese button texts whatever Qt's own translation is.
        QPushButton* yes = nullptr;
        QPushButton* no = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        // YesNoCancel passes both tests and gets three buttons; OkCancel gets OK here and Cancel
        // below. Buttons not added stay null.
        if (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) {
            yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
        } else {
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        }
        if (buttons == Buttons::OkCancel || buttons == Buttons::YesNoCancel) {
            cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        }
        FitTitle(box);
        box.setDefaultButton(yes ? yes : ok);
        // Escape gives Cancel, else No. A lone OK needs no entry, as Qt takes a single button for
        // Escape.
        if (cancel) box.setEscapeButton(cancel);
        else if (no) box.setEscapeButton(no);
        box.exec();
        QAbstractButton* c = box.clickedButton();
        // The test of c matters: with no clicked button c is null and would equal the buttons not
        // added, so an OK box would answer Yes.
        if (c && c == yes) return Answer::Yes;
        if (c && c == no) return Answer::No;
        if (c && c == ok) return Answer::Ok;
        // Reached by the Cancel button or when no button is reported; the answer is then one that
        // fits the button set.
        if (buttons == Buttons::Ok) return Answer::Ok;
        if (buttons == Buttons::YesNo) return Answer::No;
        return Answer::Cancel;
    }

    bool ShowWithCheckBox(const QString& text, const QString& checkText) override {
        // Dialog 250: the text and its "do not show again" box.
        CMessageBoxWithCheckBox box(DialogParent());
        box.message = text;
        if (!checkText.isEmpty()) {
            // The control is found by its object name; an empty checkText keeps the dialog's own
            // label.
            if (auto* check = box.findChild<QCheckBox*>(QStringLiteral("1091"))) {
                check->setText(checkText);
            }
        }
        box.exec();
        return box.check != 0;
    }
};

// Qt's own dialog, sized for long file names, its labels in Japanese where
// Qt's translation leaves them in English.
void PrepareFileDialog(QFileDialog& dlg, bool save) {
    // The tree view looked up below exists only in Qt's own dialog, not in the platform's.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dlg.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("開く"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    // Only enlarges: a width of 640 becomes 760, one of 900 stays.
    dlg.resize(std::max(dlg.width(), 760), std::max(dlg.height(), 460));
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        tree->header()->setMinimumSectionSize(60);
        tree->header()->resizeSection(0, 320);
    }
}

class QtFileDialogService final : public FileDialogService {
  public:
    QString GetOpenFileName(const QString& title, const QString& folder,
                            const QString& filter) override {
        QFileDialog dlg(DialogParent(), title, folder, QtFilterFromFramework(filter));
        PrepareFileDialog(dlg, false);
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        return dlg.selectedFiles().front();
    }
    QString GetSaveFileName(const QString& title, const QString& path, const QString& filter,
                            const QString& defaultSuffix) override {
        QFileDialog dlg(DialogParent(), title, SaveDialogStart(path), QtFilterFromFramework(filter));
        PrepareFileDialog(dlg, true);
        dlg.setDefaultSuffix(defaultSuffix);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
        // A cancel has returned above, so it leaves the remembered folder alone.
        RememberSaveFolder(dlg.selectedFiles().front());
        return dlg.selectedFiles().front();
    }
};

class QtDesktopService final : public DesktopService {
  public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool StartDetached(const QString& program, const QStringList& args) override {
        return QProcess::startDetached(program, args);
    }
};

class QtDialogRunner final : public DialogRunner {
  public:
    int Exec(QDialog& dialog) override { return dialog.exec(); }
};

}  // namespace

// Built on first use, so it is ready even for a caller that runs during static initialisation.
static Services& Current() {
    static Services s = QtServices();
    return s;
}

Services& services() {
    return Current();
}

// Copies pointers only: the objects behind `s` must outlive their use. Installing the returned set
// again undoes the change.
Services Install(const Services& s) {
    Services old = Current();
    Current() = s;
    return old;
}

// The four objects are static, so each call returns pointers to the same ones.
Services QtServices() {
    static QtMessageService messages;
    static QtFileDialogService files;
    static QtDesktopService desktop;
    static QtDialogRunner dialogs;
    return Services{&messages, &files, &desktop, &dialogs};
}

void SetDialogParent(QWidget* parent) {
    g_parent = parent;
}

QWidget* DialogParent() {
    return g_parent.data();
}

namespace {
QString& LastSaveFolder() {
    static QString folder;
    return folder;
}
}  // namespace

QString SaveDialogStart(const QString& suggested) {
    if (QFileInfo(suggested).isAbsolute()) return suggested;
    // A document without a file gives an empty entry, which the loop passes over.
    auto folderOf = [](const std::string& file) {
        return file.empty() ? QString() : QFileInfo(QString::fromStdString(file)).absolutePath();
    };
    QStringList candidates{LastSaveFolder()};
    if (const PMdoc* d = CurrentDocument()) {
        candidates << folderOf(d->path) << folderOf(d->sourceModelPath);
    }
    candidates << QString::fromStdString(options().sLastDataOpenedDir) << QDir::homePath();
    // The first folder that still exists wins; one deleted since falls through to the next. For
    // "box.kvx" and the folder /work the result is /work/box.kvx.
    for (const QString& dir : candidates) {
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) return QDir(dir).filePath(suggested);
    }
    return suggested;
}

void RememberSaveFolder(const QString& chosen) {
    if (!chosen.isEmpty()) LastSaveFolder() = QFileInfo(chosen).absolutePath();
}

// Reads the fields in pairs. "Images (*.bmp)|*.bmp;*.png||" splits into four fields: the first
// pair becomes "Images (*.bmp *.png)", the second is empty and ends the loop. Several pairs are
// joined with ";;", Qt's separator.
QString QtFilterFromFramework(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // The bound drops a last field without a partner, such as the empty one after a single closing
    // bar.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString patterns = parts[i + 1];
        if (desc.isEmpty() && patterns.isEmpty()) break;
        // Qt reads the patterns from the last parentheses of the description.
        desc.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        QStringList pats = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : pats) p = p.trimmed();
        out << desc + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace shell
