// The unfold, layout, scale and mode commands through the command table, with
// views that record hints: what each command changes in the document, which
// hint it sends, the modified flag and the undo lists; the update rules over
// the document states.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/CommandDefs.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/SaveCommands.h"
#include "app/IdleText.h"
#include "app/OrientWizard.h"
#include "app/ToolState.h"
#include "app/UnfoldCommands.h"
#include "app/dialogs/SmallControls.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "core/document/Document.h"
#include "core/edit/FoldAnimation.h"
#include "core/base/Globals.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "core/base/Options.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "views/DisplayState.h"
#include "views/development/DevViewCore.h"

namespace {

struct Fixture {
    fakes::PlatformGuard platform;
    appfakes::Guard guard;
    CModelviewerDoc doc;
    CommandTable table;
    shell::SaveCommands saves{doc};
    shell::UnfoldCommands unfolds{doc, nullptr};
    std::vector<int> hints;
    bool scaleAuto = true;
    int layoutDialogs = 0;
    bool layoutOk = true;
    UnfoldUndoChoices redoChoices;
    bool redoOk = true;

    Fixture() {
        shell::DefineCommands(table);
        saves.Install(table);
        unfolds.Install(table);
        // Undo's own handler is not part of these commands; a stand-in lets
        // its update rule decide the enabled state.
        table.SetHandler(cmd::kUndo, [] {});
        doc.AddViewListener([this](int h) { hints.push_back(h); });
        unfolds.scaleAutoTicked = [this] { return scaleAuto; };
        unfolds.runLayoutDialog = [this] { return ++layoutDialogs, layoutOk; };
        unfolds.runRedoUnfoldDialog = [this](UnfoldUndoChoices& c) {
            c = redoChoices;
            return redoOk;
        };
        shell::toolState().modelMode = ModelEditMode::View;
        shell::toolState().devTool = DevTool::None;
    }
    PMdoc* D() const { return CurrentDocument(); }
    void NoModel() { SetCurrentDocument(std::make_unique<PMdoc>()); }
    void Model() {
        SetCurrentDocument(builders::MakeCube());
        doc.SetModifiedFlag(false);
    }
    void Developed() {
        Model();
        Run(cmd::kUnfold);
        ASSERT_TRUE(D()->development);
        doc.SetModifiedFlag(false);
        hints.clear();
    }
    void Run(int id) {
        table.UpdateAll();
        table.Execute(id);
    }
    bool Enabled(int id) {
        table.UpdateAll();
        return table.action(id)->isEnabled();
    }
};

TEST(UnfoldCommandsTest, UnfoldWithAutomaticLayoutMakesTheDevelopment) {
    Fixture f;
    f.Model();
    f.D()->model->objects[0]->shown = 0;
    f.D()->PushUndoModel();
    shell::toolState().modelMode = ModelEditMode::SplitSmooth;
    f.Run(cmd::kUnfold);
    ASSERT_TRUE(f.D()->development);
    EXPECT_EQ(f.layoutDialogs, 0);
    EXPECT_EQ(f.D()->development->parts.size(), 1u);
    EXPECT_EQ(f.D()->model->objects[0]->shown, 1);
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::View);
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);
    EXPECT_EQ(f.hints, (std::vector<int>{kHintRedraw, kHintUnfolded}));
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.D()->undoModel.empty());
    EXPECT_EQ(f.D()->undoDevelopment.size(), 1u);
    EXPECT_EQ(options().bTenkaizuScaleAuto, 1);
    // Nothing to undo right after unfolding.
    EXPECT_FALSE(f.Enabled(cmd::kUndo));
}

TEST(UnfoldCommandsTest, UnfoldCancelledInTheLayoutDialogChangesNoWork) {
    Fixture f;
    f.Model();
    f.scaleAuto = false;
    f.layoutOk = false;
    f.Run(cmd::kUnfold);
    EXPECT_EQ(f.layoutDialogs, 1);
    EXPECT_FALSE(f.D()->development);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(options().bTenkaizuScaleAuto, 0);
    f.layoutOk = true;
    f.Run(cmd::kUnfold);
    EXPECT_TRUE(f.D()->development);
}

// A cancel changes nothing, the tools included: with edges to cut being
// picked, neither the layout dialog's Cancel nor the progress window's
// switches that mode off or presses the selection tool, nor hides the 3D
// tool window in use.
TEST(UnfoldCommandsTest, UnfoldCancelledLeavesTheToolsAsTheyWere) {
    const struct {
        ModelEditMode mode;
        bool inDialog;
    } cases[] = {
        {ModelEditMode::CutEdges, true},
        {ModelEditMode::CutEdges, false},
        {ModelEditMode::ShapeOps, true},
        {ModelEditMode::ShapeOps, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inDialog ? "layout dialog" : "progress window") + ", mode " +
                     std::to_string(ToIndex(c.mode)));
        Fixture f;
        f.Model();
        std::vector<int> shown, hidden;
        f.unfolds.showModelTool = [&shown](int m) { shown.push_back(m); };
        f.unfolds.hideModelTool = [&hidden](int m) { hidden.push_back(m); };
        shell::toolState().modelMode = c.mode;
        shell::toolState().devTool = DevTool::None;
        f.scaleAuto = !c.inDialog;
        f.layoutOk = false;
        if (!c.inDialog) f.unfolds.unfold = [](Model3D*) { return std::unique_ptr<DevFigure>(); };
        auto checked = [&f](int id) {
            f.table.UpdateAll();
            return f.table.action(id)->isChecked();
        };
        const bool cutChecked = checked(cmd::kModeCutEdges);
        const bool shapeChecked = checked(cmd::kModeShapeOps);
        const bool selectChecked = checked(cmd::kToolSelect);
        f.Run(cmd::kUnfold);
        EXPECT_FALSE(f.D()->development);
        EXPECT_EQ(shell::toolState().modelMode, c.mode);
        EXPECT_EQ(shell::toolState().devTool, DevTool::None);
        EXPECT_EQ(checked(cmd::kModeCutEdges), cutChecked);
        EXPECT_EQ(checked(cmd::kModeShapeOps), shapeChecked);
        EXPECT_EQ(checked(cmd::kToolSelect), selectChecked);
        // The tool window in use is up as before.
        const bool toolWindow = c.mode == ModelEditMode::ShapeOps;
        const int hides = static_cast<int>(std::count(hidden.begin(), hidden.end(), 4));
        const int shows = static_cast<int>(std::count(shown.begin(), shown.end(), 4));
        if (toolWindow) EXPECT_EQ(shows - hides, 0);
    }
}

// On a large model the unfold, the rebuild of the lists and the views after
// it, and the layout take seconds: all of it runs under the wait cursor,
// which is gone when the command ends.
TEST(UnfoldCommandsTest, UnfoldAndLayoutRunUnderTheWaitCursor) {
    Fixture f;
    f.Model();
    auto waiting = [] {
        const QCursor* c = QApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor;
    };
    std::vector<std::pair<int, bool>> hints;
    f.doc.AddViewListener([&](int h) { hints.emplace_back(h, waiting()); });
    bool unfoldWaited = false;
    f.unfolds.unfold = [&](Model3D* m) {
        unfoldWaited = waiting();
        CUnfolder unfolder;
        return unfolder.Unfold(m);
    };
    f.Run(cmd::kUnfold);
    ASSERT_TRUE(f.D()->development);
    f.Run(cmd::kAutoLayout);
    EXPECT_TRUE(unfoldWaited);
    EXPECT_EQ(hints, (std::vector<std::pair<int, bool>>{
                         {kHintRedraw, true}, {kHintUnfolded, true}, {kHintPaperChanged, true}}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UnfoldCommandsTest, EnlargeThenShrinkRestoresTheScale) {
    Fixture f;
    f.Developed();
    const double before = f.D()->development->scale;
    f.Run(cmd::kFigureEnlarge);
    EXPECT_DOUBLE_EQ(f.D()->development->scale, before * 1.1);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.Enabled(cmd::kUndo));
    f.Run(cmd::kFigureShrink);
    EXPECT_NEAR(f.D()->development->scale, before, 1e-12);
    EXPECT_EQ(f.hints, (std::vector<int>{kHintPaperChanged, kHintPaperChanged}));
    EXPECT_EQ(f.D()->undoDevelopment.size(), 3u);
}

TEST(UnfoldCommandsTest, AutoLayoutAsksThenLaysOut) {
    Fixture f;
    f.Developed();
    f.layoutOk = false;
    f.Run(cmd::kAutoLayout);
    EXPECT_TRUE(f.hints.empty());
    EXPECT_FALSE(f.doc.IsModified());
    f.layoutOk = true;
    f.Run(cmd::kAutoLayout);
    EXPECT_EQ(f.hints, std::vector<int>{kHintPaperChanged});
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.D()->undoDevelopment.size(), 2u);
}

TEST(UnfoldCommandsTest, RedoUnfoldKeepsTextsAndCarriesCutsOver) {
    Fixture f;
    f.Developed();
    auto text = std::make_unique<TKstring>();
    f.D()->development->texts.push_back(std::move(text));
    f.Run(cmd::kRedoUnfold);
    EXPECT_FALSE(f.D()->development);
    EXPECT_EQ(f.D()->keptTexts.size(), 1u);
    EXPECT_EQ(f.hints, std::vector<int>{kHintRedraw});
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.D()->undoDevelopment.empty());
    EXPECT_EQ(f.D()->undoModel.size(), 1u);
    // The cube's one part was cut along seven edges; they are now marked.
    int cut = 0;
    for (const auto& e : f.D()->model->objects[0]->edges) cut += e->designation == 1;
    EXPECT_EQ(cut, 7);
    for (const auto& face : f.D()->model->objects[0]->faces) EXPECT_EQ(face->part, nullptr);
    f.Run(cmd::kUnfold);
    ASSERT_TRUE(f.D()->development);
    EXPECT_EQ(f.D()->development->texts.size(), 1u);
    EXPECT_TRUE(f.D()->keptTexts.empty());
}

// Parts selected when the unfold is redone (the correspondence tool selects
// every part) leave the selection with the development: nothing later reads
// a freed part.
TEST(UnfoldCommandsTest, RedoUnfoldEmptiesTheSelection) {
    Fixture f;
    f.Developed();
    for (auto& p : f.D()->development->parts) AddToSelection(f.D()->selection, p.get(), false);
    ASSERT_FALSE(f.D()->selection.empty());
    f.Run(cmd::kRedoUnfold);
    ASSERT_FALSE(f.D()->development);
    EXPECT_TRUE(f.D()->selection.empty());
    // Every command's update pass and a rotation run on what is left.
    f.table.UpdateAll();
    f.Run(cmd::kRotateLeft);
    f.Run(cmd::kUnfold);
    EXPECT_TRUE(f.D()->selection.empty());
}

TEST(UnfoldCommandsTest, RedoUnfoldCancelledOrWithoutChoicesKeepsLess) {
    Fixture f;
    f.Developed();
    f.redoOk = false;
    f.Run(cmd::kRedoUnfold);
    EXPECT_TRUE(f.D()->development);
    f.redoOk = true;
    f.redoChoices = {0, 0};
    f.D()->development->texts.push_back(std::make_unique<TKstring>());
    f.Run(cmd::kRedoUnfold);
    EXPECT_FALSE(f.D()->development);
    EXPECT_TRUE(f.D()->keptTexts.empty());
    for (const auto& e : f.D()->model->objects[0]->edges) EXPECT_EQ(e->designation, 0u);
}

TEST(UnfoldCommandsTest, ModesAndEdgeSelection) {
    Fixture f;
    f.Model();
    const struct {
        int id;
        int mode;
        int method;
        std::vector<int> hints;
    } steps[] = {
        {cmd::kModeCutEdges, 1, 0, {kHintEditModeChanged}},
        {cmd::kModeCutEdges, 0, 0, {kHintEditModeChanged}},
        {cmd::kModeAvoidCutEdges, 2, 0, {kHintEditModeChanged}},
        {cmd::kModeAvoidCutEdges, 0, 0, {kHintEditModeChanged}},
        {cmd::kEdgePickShortestPath, 0, 1, {kHintEditModeChanged}},
        {cmd::kEdgePickSingle, 0, 0, {kHintEditModeChanged}},
        {cmd::kModeSplitSmooth, 3, 0, {kHintRedraw}},
        {cmd::kModeShapeOps, 4, 0, {kHintEditModeChanged}},
        {cmd::kChangeCoordinates, 0, 0, {kHintEditModeChanged}},  // ends mode 4
        {cmd::kChangeCoordinates, 0, 0, {}},
    };
    std::vector<int> shown, hidden;
    f.unfolds.showModelTool = [&shown](int m) { shown.push_back(m); };
    f.unfolds.hideModelTool = [&hidden](int m) { hidden.push_back(m); };
    int wizardRuns = 0;
    f.unfolds.changeCoordinates = [&wizardRuns] {
        ++wizardRuns;
        return false;
    };
    for (const auto& s : steps) {
        f.hints.clear();
        f.Run(s.id);
        EXPECT_EQ(ToIndex(shell::toolState().modelMode), s.mode) << s.id;
        EXPECT_EQ(displayState().EdgeSelectionMethod, s.method) << s.id;
        EXPECT_EQ(f.hints, s.hints) << s.id;
    }
    EXPECT_EQ(wizardRuns, 2);
    EXPECT_EQ(shown, (std::vector<int>{3, 4}));
    EXPECT_EQ(hidden.size(), 12u);  // both by the four cut-mode steps, one by the four others
    EXPECT_FALSE(f.doc.IsModified());
}

TEST(UnfoldCommandsTest, UpdateRulesOverTheDocumentStates) {
    Fixture f;
    const int ids[] = {cmd::kSave,         cmd::kSaveAs,       cmd::kUnfold,
                       cmd::kUnfoldButton, cmd::kRedoUnfold,   cmd::kAutoLayout,
                       cmd::kFigureEnlarge, cmd::kModeCutEdges, cmd::kUndo};
    const struct {
        const char* state;
        std::vector<bool> enabled;  // in the order of ids
    } rows[] = {
        {"no model", {false, false, false, false, false, false, false, false, false}},
        {"model", {true, true, true, true, false, false, false, true, false}},
        {"development", {true, true, false, true, true, true, true, false, false}},
    };
    for (const auto& r : rows) {
        const std::string s = r.state;
        if (s == "no model") f.NoModel();
        if (s == "model") f.Model();
        if (s == "development") f.Developed();
        for (size_t i = 0; i < std::size(ids); ++i) {
            EXPECT_EQ(f.Enabled(ids[i]), r.enabled[i]) << s << " " << ids[i];
        }
    }
}

TEST(UnfoldCommandsTest, HelpOpensOnlyAnExistingPageAndTheHomePageOnlyTheWeb) {
    Fixture f;
    QTemporaryDir dir;
    f.unfolds.programDir = dir.path();
    f.Run(cmd::kHelp);
    EXPECT_EQ(f.guard.messages.shown, QStringList{shell::Str(185)});
    EXPECT_TRUE(f.guard.desktop.opened.empty());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("help")));
    QFile page(dir.filePath(QStringLiteral("help/index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    f.Run(cmd::kHelp);
    ASSERT_EQ(f.guard.desktop.opened.size(), 1u);
    EXPECT_TRUE(f.guard.desktop.opened[0].isLocalFile());
    f.Run(cmd::kHomePage);
    ASSERT_EQ(f.guard.desktop.opened.size(), 2u);
    EXPECT_TRUE(f.guard.desktop.opened[1].scheme().startsWith(QStringLiteral("http")));
}

TEST(UnfoldCommandsTest, PaperTextOfFigureInformation) {
    EXPECT_EQ(shell::PaperText(0, false), QStringLiteral("A4 縦置き"));
    EXPECT_EQ(shell::PaperText(9, true), QStringLiteral("Letter 横置き"));
    EXPECT_EQ(shell::PaperText(11, false), QStringLiteral(" 縦置き"));
}

}  // namespace

namespace {

TEST(UnfoldCommandsTest, FigureInformationShowsFacesPartsPaperAndLines) {
    Fixture f;
    f.Developed();
    f.D()->settings.paper.iPageType = 1;
    f.D()->settings.paper.bLandscape = 1;
    f.D()->settings.iYamaLineType = 0;
    f.D()->settings.iTaniLineType = 1;
    QStringList values;
    std::vector<int> modes;
    f.guard.dialogs.script = [&](QDialog& d) {
        for (int id : {1096, 1014, 1098}) {
            values << d.findChild<QLineEdit*>(QString::number(id))->text();
        }
        for (int id : {1052, 1053, 1054}) {
            modes.push_back(d.findChild<CDotLineViewButton*>(QString::number(id))->drawMode);
        }
        return int(QDialog::Accepted);
    };
    f.Run(cmd::kFigureInfo);
    EXPECT_EQ(values, (QStringList{QStringLiteral("A3 横置き"), "6", "1"}));
    EXPECT_EQ(modes, (std::vector<int>{1, 1, 2}));  // cut solid, mountain solid, valley none
    EXPECT_FALSE(f.doc.IsModified());
}

// The unfold command computes every part's bounds once, after the last step
// that moves corners (the unfolder's join of close corners), and the
// development view's unfolded hint counts the pages from those bounds. After
// the command, a fresh recalculation changes nothing: no bound, flap, extent
// or page count was left stale.
TEST(UnfoldCommandsTest, BoundsAfterUnfoldingEqualAFreshRecalculation) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PMdoc>()> make;
        bool keptText;
    };
    const Case cases[] = {
        {"box", [] { return builders::LoadCorpusModel("OBJ/box.obj"); }, false},
        {"concave polygon", [] { return builders::LoadCorpusModel("OBJ/concave_polygon.obj"); },
         false},
        {"spider", [] { return builders::LoadCorpusModel("OBJ/spider.obj"); }, false},
        {"cube sphere", [] { return builders::MakeCubeSphere(6); }, false},
        // Nearly flat: the seams left open land within the join distance of
        // each other, and joining them moves their corners.
        {"rippled sheet", [] { return builders::MakeOpenGrid(12, 9, 1.0, 0.002); }, false},
        // A text kept from an earlier development, far out beyond the parts.
        {"cube with a kept text", [] { return builders::MakeCube(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto doc = c.make();
        ASSERT_NE(doc, nullptr);
        SetCurrentDocument(std::move(doc));
        if (c.keptText) {
            auto text = std::make_unique<TKstring>();
            text->bounds = {900, 700, 40, 12};
            f.D()->keptTexts.push_back(std::move(text));
        }
        DevViewCore view;
        view.Resize(*f.D(), 800, 600);
        f.doc.AddViewListener([&](int h) { view.OnUpdate(*f.D(), h); });
        f.Run(cmd::kUnfold);
        ASSERT_TRUE(f.D()->development);
        DevFigure& fig = *f.D()->development;

        struct Seen {
            std::vector<DevRect> bounds;
            std::vector<double> flaps;
            DevRect extent;
            int across, down;
        };
        auto look = [&] {
            Seen s{{}, {}, fig.extent, f.D()->pagesAcross, f.D()->pagesDown};
            for (const auto& p : fig.parts) {
                s.bounds.push_back(p->bounds);
                for (const ModelFace* face : p->faces)
                    for (const auto& corner : face->corners)
                        s.flaps.insert(s.flaps.end(), std::begin(corner->flap.outer),
                                       std::end(corner->flap.outer));
            }
            return s;
        };
        const Seen after = look();
        f.D()->UpdatePageCount(true);
        const Seen fresh = look();

        // A second pass may move a part's origin by a rounding step.
        auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * (1 + std::abs(b)); };
        auto sameRect = [&](const DevRect& a, const DevRect& b) {
            return near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h);
        };
        ASSERT_EQ(after.bounds.size(), fresh.bounds.size());
        for (size_t i = 0; i < fresh.bounds.size(); ++i)
            EXPECT_TRUE(sameRect(after.bounds[i], fresh.bounds[i])) << "part " << i;
        ASSERT_EQ(after.flaps.size(), fresh.flaps.size());
        size_t staleFlaps = 0;
        for (size_t i = 0; i < fresh.flaps.size(); ++i)
            staleFlaps += near(after.flaps[i], fresh.flaps[i]) ? 0 : 1;
        EXPECT_EQ(staleFlaps, 0u);
        EXPECT_TRUE(sameRect(after.extent, fresh.extent));
        EXPECT_EQ(after.across, fresh.across);
        EXPECT_EQ(after.down, fresh.down);
        if (c.keptText) {
            EXPECT_GE(after.across, 2);
        }
    }
}

}  // namespace

namespace {

// A box 20 wide, 44 high and 10 deep: 44 x (60 / 44) is 59.99999999999999,
// and 60 / 44 and 100 / 44 written with six decimals (1.363636, 2.272727)
// give 59.999984 and 99.999988.
void BoxOf44(Fixture& f) {
    f.Model();
    Model3D& m = *f.D()->model;
    for (const auto& o : m.objects)
        for (const auto& v : o->vertices) {
            v->pos[0] *= 2.0, v->pos[1] *= 4.4, v->pos[2] *= 1.0;
        }
    m.ComputeBounds();
    ASSERT_EQ(m.thinAxis, 1);
}

// Shows the scale and sizes dialogs (layout and size) as they come, types
// `height` into 高さ when given, and presses OK; `shown` gets the 高さ the
// dialog showed.
void HeightInDialogs(appfakes::Guard& g, QString& shown, const QString& height = {}) {
    g.dialogs.script = [&shown, height](QDialog& dlg) {
        QLineEdit* e = dlg.findChild<QLineEdit*>(QStringLiteral("1020"));
        shown = e->text();
        if (!height.isEmpty()) {
            e->setText(height);
            emit e->textEdited(height);
        }
        dlg.accept();
        return dlg.result();
    };
}

}  // namespace

// A size typed or proposed as a whole number shows as that number in the
// status bar, however the scale that gives it is written in the dialogs:
// 高さ 60 typed in the size dialog and kept through the layout dialog, and
// the layout dialog's 100 for a model not yet unfolded.
TEST(UnfoldCommandsTest, ATypedOrProposedSizeShowsAsThatNumber) {
    {
        SCOPED_TRACE("60 typed, then laid out with the values unchanged");
        Fixture f;
        BoxOf44(f);
        f.Run(cmd::kUnfold);
        ASSERT_TRUE(f.D()->development);
        QString shown;
        HeightInDialogs(f.guard, shown, "60");
        f.Run(cmd::kFigureScale);
        EXPECT_TRUE(AssembledSizeText(*f.D(), 1.0).startsWith(shell::Format(202, {"60", "27", "13"})))
            << AssembledSizeText(*f.D(), 1.0).toStdString();
        options().bTenkaizuScaleAuto = 0;
        f.unfolds.runLayoutDialog = [] { return shell::RunLayoutDialog(); };
        HeightInDialogs(f.guard, shown);
        f.Run(cmd::kAutoLayout);
        EXPECT_EQ(shown.toStdString(), "60");
        EXPECT_TRUE(AssembledSizeText(*f.D(), 1.0).startsWith(shell::Format(202, {"60", "27", "13"})))
            << AssembledSizeText(*f.D(), 1.0).toStdString();
    }
    {
        SCOPED_TRACE("100 proposed for a model to unfold");
        Fixture f;
        BoxOf44(f);
        f.scaleAuto = false;
        f.unfolds.runLayoutDialog = [] { return shell::RunLayoutDialog(); };
        QString shown;
        HeightInDialogs(f.guard, shown);
        f.Run(cmd::kUnfold);
        ASSERT_TRUE(f.D()->development);
        EXPECT_EQ(shown.toStdString(), "100");
        EXPECT_TRUE(AssembledSizeText(*f.D(), 1.0).startsWith(shell::Format(202, {"100", "45", "22"})))
            << AssembledSizeText(*f.D(), 1.0).toStdString();
    }
}
