#include "AppFakes.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>

#include "app/CommandIds.h"
#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "views/DisplayState.h"
#include "views/gl/DisplayColors.h"

namespace appfakes {

Guard::Guard() {
    oldXdg_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    previous_ = shell::Install({&messages, &files, &desktop, &dialogs});
    options() = Options{};
    shellOptions() = ShellOptions{};
    displayState() = {};
    displayColorTable() = {};
    shell::toolState() = shell::ToolState{};
    SetCurrentDocument(std::make_unique<PMdoc>());
}

Guard::~Guard() {
    shell::Install(previous_);
    options() = Options{};
    shellOptions() = ShellOptions{};
    displayState() = {};
    displayColorTable() = {};
    shell::toolState() = shell::ToolState{};
    SetCurrentDocument(nullptr);
    if (oldXdg_.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldXdg_);
}

namespace {

// What a user may type into a field: numbers in and out of every range,
// text that is no number, Japanese, empty and multi-line text.
const char* const kTyped[] = {
    "0",  "-1", "-250.5", "12", "3.25", "0.001", "1e300", "99999999999999999999", "nan",
    "inf", "abc", "", " ", "日本語のテキスト", "一行目\n二行目\n三行目", "ａｂｃ１２３"};

QString TypedText(std::mt19937& rng) {
    return QString::fromUtf8(kTyped[rng() % std::size(kTyped)]);
}

// Changes about half of the dialog's fields a user can reach.
void FillAtRandom(QDialog& dialog, std::mt19937& rng) {
    std::vector<QPointer<QWidget>> fields;
    for (QWidget* w : dialog.findChildren<QWidget*>()) fields.emplace_back(w);
    for (const QPointer<QWidget>& w : fields) {
        // A box ticked before may have taken a field away or disabled it.
        if (!w || !w->isEnabled() || !w->isVisibleTo(&dialog) || rng() % 2) continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w.data())) {
            if (edit->isReadOnly()) continue;
            // As typed over the old text: the field's validator has its say,
            // and the dialog hears the edit.
            edit->selectAll();
            edit->insert(TypedText(rng));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w.data())) {
            if (!plain->isReadOnly()) plain->setPlainText(TypedText(rng));
        } else if (auto* rich = qobject_cast<QTextEdit*>(w.data())) {
            if (!rich->isReadOnly()) rich->setPlainText(TypedText(rng));
        } else if (auto* box = qobject_cast<QCheckBox*>(w.data())) {
            box->click();
        } else if (auto* radio = qobject_cast<QRadioButton*>(w.data())) {
            radio->click();
        } else if (auto* combo = qobject_cast<QComboBox*>(w.data())) {
            if (combo->count() > 0) combo->setCurrentIndex(static_cast<int>(rng() % combo->count()));
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(w.data())) {
            const long long span = 1LL + slider->maximum() - slider->minimum();
            slider->setValue(slider->minimum() + static_cast<int>(rng() % span));
        }
    }
}

}  // namespace

int AnswerDialogAtRandom(QDialog& dialog, std::mt19937& rng) {
    // No code a dialog ends with: still open after OK.
    constexpr int kOpen = -0x7e57;
    for (int attempt = 0; attempt < 2; ++attempt) {
        FillAtRandom(dialog, rng);
        if (rng() % 5 == 0) break;
        dialog.setResult(kOpen);
        dialog.accept();
        if (dialog.result() != kOpen) return dialog.result();
    }
    dialog.reject();
    return dialog.result();
}

bool NeverAtRandom(int command) {
    static const int kNever[] = {
        cmd::kAppExit,   cmd::kHelp,       cmd::kHomePage,         cmd::kCheckUpdate,
        cmd::kFilePrint, cmd::kFilePrintPreview, cmd::kFilePrintSetup,
    };
    return std::find(std::begin(kNever), std::end(kNever), command) != std::end(kNever);
}

QString Guard::ProfilePath() const {
    return settings::ProfilePath();
}

}  // namespace appfakes
