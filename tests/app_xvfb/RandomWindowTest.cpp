// The real window driven by chance: the frame with both views, a model opened
// and unfolded, then a seeded run of steps, each one of: a development tool,
// a 3D edit mode (with a shape operation and the symmetric switch), an
// enabled command of the frame's table, or a gesture sent through the window
// to either view (clicks, drags, double clicks, the wheel, keys, now and then
// a press left without its release). Context menus that open are closed or
// one of their items taken; dialogs are filled at random and end through
// their own OK or Cancel. The document must stay sound after every step, and
// at the end of a seed its history must agree with it: undo to the start,
// then redo to the end, gives the work file's bytes of before.
//
// The suite runs a few fixed seeds. FOLDERON_RANDOM_SEEDS ("7", "1-50" or
// "3,9,12") runs others instead, FOLDERON_RANDOM_STEPS sets the steps of a
// seed (scripts/random-window.sh runs seeds for as long as asked), and
// FOLDERON_RANDOM_TRACE=1 prints every step (and keeps the two work files of
// a history that disagrees in the temporary folder); FOLDERON_RANDOM_SHOTS=DIR
// saves the screen at the end of each seed there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AppFakes.h"
#include "app/App.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "io/WorkFile.h"
#include "support/CheckInvariants.h"
#include "tests/app_xvfb/XvfbSupport.h"
#include "views/development/widget/DevelopmentView.h"
#include "views/model3d/ModelView.h"

namespace {

constexpr int kSuiteSteps = 250;
// Seeds of the suite; the sanitizer build runs the first ones only, within
// its time.
const unsigned kSuiteSeeds[] = {2, 1, 4};
#ifndef FOLDERON_RANDOM_WINDOW_SEEDS
#define FOLDERON_RANDOM_WINDOW_SEEDS 3
#endif

const char* const kModels[] = {FOLDERON_CORPUS "/OBJ/spider.obj",
                               FOLDERON_CORPUS "/OBJ/cube_usemtl.obj"};

const int kDevTools[] = {cmd::kToolSelect,     cmd::kToolFlap,  cmd::kToolRotate,
                         cmd::kToolSeparateJoin, cmd::kToolText, cmd::kToolPartsList,
                         cmd::kToolEdgeColour, cmd::kToolMeasure};
const int kModelModes[] = {cmd::kModeCutEdges, cmd::kModeAvoidCutEdges, cmd::kModeSplitSmooth,
                           cmd::kModeShapeOps, cmd::kRotationCentre};

const char* ButtonName(Qt::MouseButton b) {
    return b == Qt::LeftButton ? "left" : b == Qt::RightButton ? "right" : "middle";
}

std::string ModifierNames(Qt::KeyboardModifiers m) {
    std::string s;
    if (m & Qt::ShiftModifier) s += "+Shift";
    if (m & Qt::ControlModifier) s += "+Ctrl";
    if (m & Qt::AltModifier) s += "+Alt";
    return s;
}

std::string Where(QPoint p) {
    return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
}

// The bytes of the document's work file.
QByteArray WorkFileBytes(PMdoc& doc, const QString& path) {
    if (SaveWorkFile(path.toStdString(), &doc, kWorkFileModeCurrent) != 0) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// One seed's run of the program.
class RandomRun {
  public:
    RandomRun(unsigned seed, int steps) : seed_(seed), steps_(steps), rng_(seed) {}

    void Run() {
        SCOPED_TRACE(testing::Message() << "seed " << seed_);
        QuietStart(guard_);
        // No look for a new version over the network.
        settings::WriteRegBool(*settings::OpenProfile(), "MyOptions/bCheckNewVersionAtStart", 0);
        ASSERT_TRUE(out_.isValid());
        model_ = QString::fromUtf8(kModels[seed_ % std::size(kModels)]);
        CModelviewerApp app(QStringList{QStringLiteral("folderon3"), model_});
        app_ = &app;
        frame_ = ShowStarted(app);
        ASSERT_NE(frame_, nullptr);
        guard_.dialogs.script = [this](QDialog& d) {
            const int result = appfakes::AnswerDialogAtRandom(d, rng_);
            ++dialogs_;
            accepted_ += result == QDialog::Accepted;
            return result;
        };
        Unfold();
        ASSERT_TRUE(CurrentDocument() && CurrentDocument()->development)
            << "the model did not unfold";
        for (int step = 0; step < steps_; ++step) {
            what_.clear();
            OneStep();
            Settle();
            TakeOrCloseMenu();
            if (trace_)
                std::fprintf(stderr, "seed %u step %d: %s (undo %zu)\n", seed_, step,
                             what_.c_str(), CurrentDocument() ? Undos() : 0);
            ASSERT_TRUE(CurrentDocument()) << "step " << step << ": " << what_;
            ASSERT_TRUE(InvariantsHold(*CurrentDocument())) << "step " << step << ": " << what_;
        }
        ReleaseHeld();
        Settle();
        TakeOrCloseMenu();
        QTest::qWait(50);
        SaveScreenShot("FOLDERON_RANDOM_SHOTS", ("seed-" + std::to_string(seed_)).c_str());
        HistoryAgrees();
        // What the seed did, to judge a run by.
        std::printf("seed %u: %d steps, %d dialogs (%d through OK), %d menus, %d undo steps\n",
                    seed_, steps_, dialogs_, accepted_, menus_, undos_);
        app.document()->SetModifiedFlag(false);
        frame_->close();
        Settle();
    }

  private:
    CommandTable& Table() { return frame_->commands(); }

    static size_t Undos() {
        const PMdoc& d = *CurrentDocument();
        return d.development ? d.undoDevelopment.size() : d.undoModel.size();
    }
    static size_t Redos() {
        const PMdoc& d = *CurrentDocument();
        return d.development ? d.redoDevelopment.size() : d.redoModel.size();
    }

    bool Enabled(int id) {
        Table().UpdateAll();
        QAction* a = Table().action(id);
        return a && a->isEnabled();
    }

    void Execute(int id) {
        what_ += "command " + std::to_string(id);
        Table().Execute(id);
    }

    void Settle() {
        for (int tick = 0; tick < 3; ++tick) QCoreApplication::processEvents();
    }

    // Every question, file name and box of the next step answered at random.
    void AnswersAtRandom() {
        static const shell::Answer kAll[] = {shell::Answer::Ok, shell::Answer::Cancel,
                                             shell::Answer::Yes, shell::Answer::No};
        static const char* const kExtensions[] = {".kvx", ".obj", ".eps", ".dxf",
                                                  ".emf", ".png", ".bmp", ""};
        guard_.messages.answers.clear();
        for (int i = 0; i < 4; ++i) guard_.messages.answers.push_back(kAll[rng_() % 4]);
        guard_.messages.checkBoxAnswer = rng_() % 2;
        guard_.files.answer =
            rng_() % 3 == 0 ? QString()
                            : out_.filePath(QStringLiteral("f%1%2").arg(fileNumber_++).arg(
                                  kExtensions[rng_() % std::size(kExtensions)]));
    }

    // The model opened again (after a new document or a failed reload) and
    // unfolded, every question answered No and every dialog cancelled.
    void Unfold() {
        auto script = std::move(guard_.dialogs.script);
        guard_.dialogs.script = [](QDialog&) { return int(QDialog::Rejected); };
        guard_.messages.answers = {shell::Answer::No};
        if (!CurrentDocument() || !CurrentDocument()->model) app_->OpenDocumentFile(model_);
        Settle();
        if (CurrentDocument() && CurrentDocument()->model && !CurrentDocument()->development &&
            Enabled(cmd::kUnfold))
            Table().Execute(cmd::kUnfold);
        Settle();
        guard_.dialogs.script = std::move(script);
    }

    void OneStep() {
        if (!CurrentDocument() || !CurrentDocument()->model) {
            what_ += "model opened again; ";
            Unfold();
        }
        AnswersAtRandom();
        switch (rng_() % 8) {
            case 0: DevTool(); break;
            case 1: ModelMode(); break;
            case 2:
            case 3: Command(); break;
            default: Gesture(); break;
        }
    }

    void DevTool() {
        const int id = kDevTools[rng_() % std::size(kDevTools)];
        what_ += "tool ";
        if (Enabled(id)) Execute(id);
    }

    void ModelMode() {
        const int id = kModelModes[rng_() % std::size(kModelModes)];
        what_ += "3D mode ";
        if (Enabled(id)) Execute(id);
        if (shell::toolState().modelMode == ModelEditMode::ShapeOps) {
            // The operation chosen in its tool window, as the user does.
            const int op = static_cast<int>(rng_() % 5);
            what_ += " operation " + std::to_string(op);
            if (auto* group = frame_->findChild<QButtonGroup*>(QStringLiteral("1077group")))
                if (QAbstractButton* b = group->button(op)) b->click();
        }
        if (rng_() % 2 && Enabled(cmd::kSymmetricSelection)) {
            what_ += ", symmetric switch ";
            Execute(cmd::kSymmetricSelection);
        }
        if (rng_() % 4 == 0) {
            const int pick = rng_() % 2 ? cmd::kEdgePickSingle : cmd::kEdgePickShortestPath;
            what_ += ", edge pick ";
            if (Enabled(pick)) Execute(pick);
        }
    }

    void Command() {
        Table().UpdateAll();
        std::vector<int> enabled;
        for (const CommandTable::Command& c : Table().commands())
            if (c.handler && c.action && c.action->isEnabled() && !appfakes::NeverAtRandom(c.id))
                enabled.push_back(c.id);
        if (enabled.empty()) return;
        Execute(enabled[rng_() % enabled.size()]);
    }

    // A point of the pane: mostly on something it shows (a corner, an edge's
    // middle or a face's centre of a part or of the model, a text, an
    // image), else anywhere.
    QPoint PointIn(QWidget* pane) {
        QPoint p(static_cast<int>(rng_() % std::max(1, pane->width())),
                 static_cast<int>(rng_() % std::max(1, pane->height())));
        if (rng_() % 3 != 0) {
            // Something out of sight leaves the point anywhere.
            QPoint on = p;
            if (auto* dev = dynamic_cast<CTenkaizuView*>(pane))
                OnFigure(*dev, on);
            else if (auto* model = dynamic_cast<CModelviewerView*>(pane))
                OnModel(*model, on);
            on += QPoint(static_cast<int>(rng_() % 5) - 2, static_cast<int>(rng_() % 5) - 2);
            if (pane->rect().contains(on)) p = on;
        }
        return QPoint(std::clamp(p.x(), 1, pane->width() - 2),
                      std::clamp(p.y(), 1, pane->height() - 2));
    }

    void OnFigure(CTenkaizuView& view, QPoint& p) {
        PMdoc& doc = *CurrentDocument();
        if (!doc.development) return;
        const DevFigure& fig = *doc.development;
        Point2D at{0, 0};
        const size_t others = fig.texts.size() + fig.imagesAbove.size() + fig.imagesBelow.size();
        if (!fig.parts.empty() && rng_() % 5 != 0) {
            const TKpart& part = *fig.parts[rng_() % fig.parts.size()];
            if (part.faces.empty() || part.faces[0]->corners.empty()) return;
            const ModelFace& face = *part.faces[rng_() % part.faces.size()];
            const size_t n = face.corners.size();
            if (n == 0) return;
            const Point2D o = PartOrigin(part);
            const size_t i = rng_() % n;
            const Point2D a = ::At(*face.corners[i], o), b = ::At(*face.corners[(i + 1) % n], o);
            switch (rng_() % 3) {
                case 0: at = a; break;
                case 1: at = {(a.x + b.x) / 2, (a.y + b.y) / 2}; break;
                default:
                    for (size_t k = 0; k < n; ++k) {
                        const Point2D c = ::At(*face.corners[k], o);
                        at.x += c.x / n;
                        at.y += c.y / n;
                    }
            }
        } else if (others > 0) {
            size_t k = rng_() % others;
            const TKelement* el = nullptr;
            if (k < fig.texts.size()) el = fig.texts[k].get();
            else if ((k -= fig.texts.size()) < fig.imagesAbove.size()) el = fig.imagesAbove[k].get();
            else el = fig.imagesBelow[k - fig.imagesAbove.size()].get();
            at = {el->bounds.x + el->bounds.w / 2, el->bounds.y + el->bounds.h / 2};
        } else {
            return;
        }
        const ScreenPoint s = view.core().LayoutToScreen(doc, at.x, at.y);
        p = QPoint(s.x, s.y);
    }

    void OnModel(CModelviewerView& view, QPoint& p) {
        const PMdoc& doc = *CurrentDocument();
        if (!doc.model || doc.model->objects.empty()) return;
        const ModelObject& obj = *doc.model->objects[rng_() % doc.model->objects.size()];
        if (obj.edges.size() == 0) return;
        const ModelEdge& e = *obj.edges[rng_() % obj.edges.size()];
        const double t = rng_() % 2 ? 0.5 : 0.0;
        GLViewTransform snap = view.camera().Snapshot();
        ProjectedPoint pp;
        if (snap.ProjectPoint(pp, e.v1->pos[0] + (e.v2->pos[0] - e.v1->pos[0]) * t,
                              e.v1->pos[1] + (e.v2->pos[1] - e.v1->pos[1]) * t,
                              e.v1->pos[2] + (e.v2->pos[2] - e.v1->pos[2]) * t) &&
            std::isfinite(pp.x) && std::isfinite(pp.y) && std::abs(pp.x) < 1e6 &&
            std::abs(pp.y) < 1e6)
            p = QPoint(static_cast<int>(pp.x), static_cast<int>(pp.y));
    }

    Qt::KeyboardModifiers RandomModifiers() {
        Qt::KeyboardModifiers m;
        if (rng_() % 4 == 0) m |= Qt::ShiftModifier;
        if (rng_() % 4 == 0) m |= Qt::ControlModifier;
        if (rng_() % 6 == 0) m |= Qt::AltModifier;
        return m;
    }

    Qt::MouseButton RandomButton() {
        const unsigned r = rng_() % 20;
        return r < 12 ? Qt::LeftButton : r < 17 ? Qt::RightButton : Qt::MiddleButton;
    }

    void Gesture() {
        QWidget* panes[] = {frame_->modelPane(), frame_->developmentPane()};
        QWidget* pane = panes[rng_() % 2];
        auto shown = [](QWidget* w) { return w->isVisible() && w->width() >= 10 && w->height() >= 10; };
        if (!shown(pane)) pane = pane == panes[0] ? panes[1] : panes[0];
        if (!shown(pane)) return;
        what_ += pane == panes[0] ? "3D view: " : "development view: ";
        QWindow* win = frame_->windowHandle();
        auto inWindow = [&](QPoint p) { return pane->mapTo(frame_, p); };
        const Qt::KeyboardModifiers mods = RandomModifiers();
        const QPoint from = PointIn(pane);
        // A button held from before is let go first, most of the time.
        if (held_ != Qt::NoButton && rng_() % 3 != 0) {
            what_ += std::string("release of the held ") + ButtonName(held_) + " at " + Where(from) + "; ";
            QTest::mouseRelease(win, held_, mods, inWindow(from));
            held_ = Qt::NoButton;
        }
        Qt::MouseButton button = RandomButton();
        if (button == held_) button = button == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
        switch (rng_() % 8) {
            case 0:
            case 1: {  // a drag
                what_ += std::string("drag ") + ButtonName(button) + ModifierNames(mods) + " " +
                         Where(from);
                QTest::mouseMove(win, inWindow(from));
                QTest::mousePress(win, button, mods, inWindow(from));
                QPoint to = from;
                const int moves = 1 + static_cast<int>(rng_() % 5);
                for (int k = 0; k < moves; ++k) {
                    to = rng_() % 2 ? PointIn(pane)
                                    : to + QPoint(static_cast<int>(rng_() % 41) - 20,
                                                  static_cast<int>(rng_() % 41) - 20);
                    to = QPoint(std::clamp(to.x(), 1, pane->width() - 2),
                                std::clamp(to.y(), 1, pane->height() - 2));
                    what_ += " " + Where(to);
                    QTest::mouseMove(win, inWindow(to));
                    QCoreApplication::processEvents();
                }
                if (held_ == Qt::NoButton && rng_() % 12 == 0) {
                    what_ += " (not released)";
                    held_ = button;
                } else {
                    QTest::mouseRelease(win, button, mods, inWindow(to));
                }
                break;
            }
            case 2:
            case 3:
                what_ += std::string("click ") + ButtonName(button) + ModifierNames(mods) + " " +
                         Where(from);
                QTest::mouseMove(win, inWindow(from));
                QTest::mouseClick(win, button, mods, inWindow(from));
                break;
            case 4:
                what_ += std::string("double click ") + ButtonName(button) + ModifierNames(mods) +
                         " " + Where(from);
                QTest::mouseMove(win, inWindow(from));
                QTest::mouseDClick(win, button, mods, inWindow(from));
                break;
            case 5: {
                const int delta = (rng_() % 2 ? 120 : -120) * (1 + static_cast<int>(rng_() % 3));
                what_ += "wheel " + std::to_string(delta) + ModifierNames(mods) + " " + Where(from);
                const QPointF local = inWindow(from);
                QWheelEvent wheel(local, win->mapToGlobal(local), QPoint(), QPoint(0, delta),
                                  held_, mods, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(win, &wheel);
                break;
            }
            case 6: {
                static const std::pair<Qt::Key, const char*> kKeys[] = {
                    {Qt::Key_Escape, "Esc"}, {Qt::Key_Delete, "Delete"}, {Qt::Key_Left, "Left"},
                    {Qt::Key_Right, "Right"}, {Qt::Key_Up, "Up"},      {Qt::Key_Down, "Down"},
                    {Qt::Key_Return, "Return"}};
                const auto& key = kKeys[rng_() % std::size(kKeys)];
                what_ += std::string("key ") + key.second + ModifierNames(mods);
                pane->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(win, key.first, mods);
                break;
            }
            default: {  // the pointer passing over
                what_ += "hover " + Where(from);
                QTest::mouseMove(win, inWindow(from));
                for (int k = 0; k < 3; ++k) {
                    const QPoint p = PointIn(pane);
                    what_ += " " + Where(p);
                    QTest::mouseMove(win, inWindow(p));
                }
                break;
            }
        }
    }

    void ReleaseHeld() {
        if (held_ == Qt::NoButton) return;
        QWidget* pane = frame_->developmentPane();
        QTest::mouseRelease(frame_->windowHandle(), held_, {},
                            pane->mapTo(frame_, QPoint(pane->width() / 2, pane->height() / 2)));
        held_ = Qt::NoButton;
    }

    // A context menu that opened is closed, or one of its enabled items taken.
    void TakeOrCloseMenu() {
        for (int tries = 0; tries < 3; ++tries) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            std::vector<int> items;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || a->menu() || !a->isEnabled()) continue;
                for (const CommandTable::Command& c : Table().commands())
                    if (c.action == a && !appfakes::NeverAtRandom(c.id)) items.push_back(c.id);
            }
            what_ += "; menu " + menu->objectName().toStdString();
            ++menus_;
            menu->close();
            Settle();
            if (!items.empty() && rng_() % 3 != 0) {
                const int id = items[rng_() % items.size()];
                what_ += ", item ";
                AnswersAtRandom();
                Execute(id);
                Settle();
            } else {
                what_ += " closed";
            }
        }
    }

    // Undo to the start and redo as many steps give the document of before;
    // the redo steps a late undo of the seed left stay there after it.
    void HistoryAgrees() {
        PMdoc* doc = CurrentDocument();
        ASSERT_TRUE(doc);
        if (!doc->model) {
            // A seed that ended on 新規作成: no work file to write (saving
            // is disabled then) and no history.
            EXPECT_FALSE(Enabled(cmd::kUndo));
            return;
        }
        const QString file = out_.filePath(QStringLiteral("history-check.kvx"));
        const QByteArray before = WorkFileBytes(*doc, file);
        ASSERT_FALSE(before.isEmpty());
        const int pending = static_cast<int>(Redos());
        int undos = 0, redos = 0;
        while (Enabled(cmd::kUndo) && undos < 10000) {
            Table().Execute(cmd::kUndo);
            ++undos;
        }
        Settle();
        ASSERT_TRUE(InvariantsHold(*CurrentDocument())) << "after " << undos << " undos";
        while (Enabled(cmd::kRedo) && redos < undos) {
            Table().Execute(cmd::kRedo);
            ++redos;
        }
        Settle();
        ASSERT_TRUE(InvariantsHold(*CurrentDocument())) << "after " << redos << " redos";
        EXPECT_EQ(undos, redos);
        EXPECT_EQ(static_cast<int>(Redos()), pending) << "redo steps left after " << redos << " redos";
        undos_ = undos;
        const QByteArray after = WorkFileBytes(*CurrentDocument(), file);
        qsizetype differ = 0;
        while (differ < std::min(before.size(), after.size()) && before[differ] == after[differ])
            ++differ;
        if (trace_ && after != before) {
            // A copy does not overwrite: the files of an earlier seed go first.
            const QString kept = QDir::temp().filePath(QStringLiteral("random-window-after.kvx"));
            QFile::remove(kept);
            QFile(file).copy(kept);
            QFile keep(QDir::temp().filePath(QStringLiteral("random-window-before.kvx")));
            if (keep.open(QIODevice::WriteOnly)) keep.write(before);
        }
        EXPECT_TRUE(after == before)
            << "undo to the start and redo to the end (" << undos
            << " steps) changed the work file from byte " << differ << " of " << before.size();
    }

    const unsigned seed_;
    const int steps_;
    std::mt19937 rng_;
    appfakes::Guard guard_;
    QTemporaryDir out_;
    QString model_;
    CModelviewerApp* app_ = nullptr;
    CMainFrame* frame_ = nullptr;
    int fileNumber_ = 0;
    int dialogs_ = 0, accepted_ = 0, menus_ = 0, undos_ = 0;
    Qt::MouseButton held_ = Qt::NoButton;
    std::string what_;
    const bool trace_ = qEnvironmentVariableIsSet("FOLDERON_RANDOM_TRACE");
};

// The seeds of FOLDERON_RANDOM_SEEDS ("7", "1-50", "3,9,12"), else the suite's.
std::vector<unsigned> Seeds() {
    const QString spec = qEnvironmentVariable("FOLDERON_RANDOM_SEEDS");
    if (spec.isEmpty())
        return {std::begin(kSuiteSeeds), std::begin(kSuiteSeeds) + FOLDERON_RANDOM_WINDOW_SEEDS};
    std::vector<unsigned> seeds;
    for (const QString& part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        const unsigned first = range[0].toUInt();
        const unsigned last = range.size() > 1 ? range[1].toUInt() : first;
        for (unsigned s = first; s <= last; ++s) seeds.push_back(s);
    }
    return seeds;
}

TEST(RandomWindow, DocumentAndHistoryStaySoundUnderSeededRuns) {
    const int steps = qEnvironmentVariableIsSet("FOLDERON_RANDOM_STEPS")
                          ? qEnvironmentVariableIntValue("FOLDERON_RANDOM_STEPS")
                          : kSuiteSteps;
    for (unsigned seed : Seeds()) {
        RandomRun(seed, steps).Run();
        if (HasFailure()) return;
    }
}

}  // namespace
