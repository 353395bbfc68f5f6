// The whole program driven by chance: from a model opened and unfolded, a
// seeded run of enabled commands of the frame's own table, with every dialog,
// question and file name answered at random (dialogs filled and ended
// through their own OK, so that their checks and handlers run) and timer
// ticks between the steps. The document must stay sound after every step. Runs in the
// sanitizer build too, where a freed part read by a later step is reported.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <random>
#include <vector>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/settings/Settings.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "support/CheckInvariants.h"

namespace {

constexpr int kSteps = 300;

const QString kModel = QStringLiteral(FOLDERON_CORPUS "/OBJ/box.obj");

shell::Answer RandomAnswer(std::mt19937& rng) {
    static const shell::Answer all[] = {shell::Answer::Ok, shell::Answer::Cancel,
                                        shell::Answer::Yes, shell::Answer::No};
    return all[rng() % 4];
}

// What a click or a rubber band in the development view does: selects a
// random handful of the figure's top-level elements (or none).
void SelectAtRandom(PMdoc& doc, std::mt19937& rng) {
    if (!doc.development) return;
    std::vector<TKelement*> top;
    auto collect = [&top](const auto& list) {
        for (const auto& el : list)
            if (!el->parent) top.push_back(el.get());
    };
    collect(doc.development->parts);
    collect(doc.development->texts);
    collect(doc.development->groups);
    ClearSelection(doc.selection, true);
    if (top.empty()) return;
    const size_t count = rng() % (std::min<size_t>(top.size(), 4) + 1);
    for (size_t i = 0; i < count; ++i) {
        TKelement* el = top[rng() % top.size()];
        if (!doc.selection.Contains(el)) AddToSelection(doc.selection, el, true);
    }
}

// Runs one seed; stops at the first broken step and names it.
void RunSeed(unsigned seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    appfakes::Guard guard;
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bFirstLaunch", 0);
    settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bCheckNewVersionAtStart", 0);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    std::mt19937 rng(seed);
    int fileNumber = 0;
    static const char* const kExtensions[] = {".kvx", ".obj", ".eps", ".dxf", ".emf",
                                              ".png", ".bmp", ""};
    auto answerAtRandom = [&] {
        guard.messages.answers.clear();
        for (int i = 0; i < 4; ++i) guard.messages.answers.push_back(RandomAnswer(rng));
        guard.messages.checkBoxAnswer = rng() % 2;
        // A file dialog cancels or names a new file in the temporary folder.
        guard.files.answer =
            rng() % 3 == 0 ? QString()
                           : out.filePath(QStringLiteral("f%1%2").arg(fileNumber++).arg(
                                 kExtensions[rng() % std::size(kExtensions)]));
    };
    // Dialogs are filled at random and end through their own OK or Cancel.
    auto answerDialog = [&](QDialog& d) { return appfakes::AnswerDialogAtRandom(d, rng); };
    guard.dialogs.script = answerDialog;

    CModelviewerApp app({"folderon3"});
    ASSERT_TRUE(app.InitInstance());
    QCoreApplication::processEvents();
    CommandTable& table = app.frame()->commands();
    auto openAndUnfold = [&] {
        guard.messages.answers = {shell::Answer::No};
        guard.dialogs.script = [](QDialog&) { return int(QDialog::Rejected); };
        app.OpenDocumentFile(kModel);
        QCoreApplication::processEvents();
        table.Execute(cmd::kUnfold);
        QCoreApplication::processEvents();
        guard.dialogs.script = answerDialog;
    };
    openAndUnfold();
    ASSERT_TRUE(CurrentDocument());
    ASSERT_TRUE(CurrentDocument()->development) << "the model did not unfold";
    ASSERT_TRUE(InvariantsHold(*CurrentDocument()));

    for (int step = 0; step < kSteps; ++step) {
        // A new document or a failed reload leaves nothing to work on.
        if (!CurrentDocument() || !CurrentDocument()->model) openAndUnfold();
        if (rng() % 4 == 0) SelectAtRandom(*CurrentDocument(), rng);
        table.UpdateAll();
        std::vector<int> enabled;
        for (const CommandTable::Command& c : table.commands()) {
            if (c.handler && c.action && c.action->isEnabled() && !appfakes::NeverAtRandom(c.id))
                enabled.push_back(c.id);
        }
        ASSERT_FALSE(enabled.empty()) << "step " << step;
        const int id = enabled[rng() % enabled.size()];
        answerAtRandom();
        table.Execute(id);
        for (int tick = 0; tick < 3; ++tick) QCoreApplication::processEvents();
        ASSERT_TRUE(CurrentDocument()) << "step " << step << ", command " << id;
        ASSERT_TRUE(InvariantsHold(*CurrentDocument())) << "step " << step << ", command " << id;
    }
    app.document()->SetModifiedFlag(false);
    app.frame()->close();
}

}  // namespace

TEST(RandomCommands, DocumentStaysSoundUnderSeededCommandRuns) {
    for (unsigned seed : {1u, 2u, 3u}) {
        RunSeed(seed);
        if (HasFatalFailure()) return;
    }
}
