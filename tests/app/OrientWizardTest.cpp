// The orientation wizard, the layout options dialog and the paper and print
// settings, driven headless with scripted dialog results.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <QSlider>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "support/ModelBuilders.h"
#include "app/Document.h"
#include "app/OrientWizard.h"
#include "core/edit/EdgeOps.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/settings/ShellOptions.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "views/DisplayState.h"
#include "views/model3d/ModelRenderer.h"

namespace {

// Feeds scripted answers to modal dialogs and checks what they leave in the model, the options,
// the view hints and the modified flag. The wizard tests queue result codes through Run, and the
// script set in the constructor hands them out one per dialog, noting the overlay mode before it
// answers. The layout and paper tests replace that script with one that reads or edits widgets by
// their numeric object names. The Enter test instead executes the real step dialogs and sends them
// a key. The current document, display state and options are global, so a second document or
// fixture affects what an earlier one can still see.
struct Fixture {
    appfakes::Guard guard;
    CModelviewerDoc doc;
    std::vector<int> hints;
    std::deque<int> results;           // one per dialog, in order
    std::vector<int> overlayAtDialog;  // the overlay while each dialog shows
    Fixture() {
        // The display state is global, so an overlay mode left by an earlier fixture would
        // otherwise carry over into this one.
        displayState() = {};
        doc.AddViewListener([this](int h) { hints.push_back(h); });
        // This lambda and the listener above capture this, so the fixture has to stay at the
        // address where it was built.
        guard.dialogs.script = [this](QDialog&) {
            overlayAtDialog.push_back(displayState().ModelOverlayMode);
            // A wizard that shows more dialogs than the test queued gets the closing answer
            // instead of reading an empty queue.
            if (results.empty()) return 3;  // "閉じる"/"完了": end
            const int r = results.front();
            results.pop_front();
            return r;
        };
    }
    // Makes a new cube the current document. A later call replaces that document, so a reference
    // from an earlier call must not be used after it.
    PMdoc& Cube(double size = 10.0) {
        SetCurrentDocument(builders::MakeCube(size));
        return *CurrentDocument();
    }
    // Replaces any codes left over from an earlier run. For {2, 104, 1, 2} the four dialogs
    // answer: no flip, half turn on the front page, next on the bottom page, no mirror. The return
    // value is the wizard's own: a turn or mirror gives true, while a flip alone gives false.
    bool Run(std::initializer_list<int> codes) {
        results.assign(codes);
        return shell::ChangeModelCoordinates(doc);
    }
};

// a := b a (row-major 3x3).
void Premultiply(const double b[9], double a[9]) {
    // The products go to a separate array because a is an operand of all nine; writing into it
    // directly would feed new rows into later sums. With b = diag(-1, 1, 1) the result is a with
    // its first row negated.
    double r[9];
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            r[row * 3 + k] = b[row * 3] * a[k] + b[row * 3 + 1] * a[3 + k] + b[row * 3 + 2] * a[6 + k];
    std::copy(r, r + 9, a);
}

void ExpectMatrix(const double* a, const double* b) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << "element " << i;
}

// Lists the vertices in object order, then vertex order, so two models built the same way can be
// compared index by index.
std::vector<std::array<double, 3>> Positions(const Model3D& m) {
    std::vector<std::array<double, 3>> out;
    for (const auto& o : m.objects)
        for (const auto& v : o->vertices) out.push_back({v->pos[0], v->pos[1], v->pos[2]});
    return out;
}

TEST(OrientWizard, TwoQuarterTurnsEqualOneHalfTurn) {
    // The second run replaces the current document: keep what the first made.
    double ma[9];
    std::vector<std::array<double, 3>> pa;
    Fixture twice;
    {
        PMdoc& a = twice.Cube();
        // No flip; turn 100 in step 2, back, turn 100 again, next, no mirror.
        EXPECT_TRUE(twice.Run({2, 100, 105, 100, 1, 2}));
        std::copy(a.model->orientation, a.model->orientation + 9, ma);
        pa = Positions(*a.model);
    }
    // The first fixture stays alive beside this one, so its recorded overlays and hints can still
    // be checked after the second run.
    Fixture once;
    PMdoc& b = once.Cube();
    EXPECT_TRUE(once.Run({2, 104, 1, 2}));
    ExpectMatrix(ma, b.model->orientation);
    double half[9];
    // The arguments after the axis are the cosine and sine of the angle: -1 and 0 for 180 degrees
    // here, 0 and 1 for the +90 turns in the next test.
    AxisTurnMatrix(2, -1, 0, half);
    ExpectMatrix(ma, half);
    // Equal matrices alone would not show that the vertices were moved along with them.
    const auto pb = Positions(*b.model);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pa[i][k], pb[i][k], 1e-9);
    // Back shows the front marker again; the turn before Back stayed.
    EXPECT_EQ(twice.overlayAtDialog, (std::vector<int>{-1, 1, 2, 1, 2, 3}));
    // The overlay is switched off again when the wizard ends, and the axes hint comes last.
    EXPECT_EQ(displayState().ModelOverlayMode, -1);
    EXPECT_EQ(twice.hints.back(), kHintAxesChanged);
}

TEST(OrientWizard, MatrixIsTheProductOfTheTurnsAndTheMirror) {
    Fixture f;
    PMdoc& d = f.Cube();
    // Front turn 102 (axis 1 by +90), bottom turn 100 (axis 3 by +90), mirror.
    EXPECT_TRUE(f.Run({2, 102, 100, 1}));
    // Starts from the identity and multiplies each step on the left, giving mirror * bottom turn *
    // front turn. Turns about different axes do not commute, so swapping the steps would give
    // another matrix.
    double expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[9];
    AxisTurnMatrix(1, 0, 1, t);
    Premultiply(t, expected);
    AxisTurnMatrix(3, 0, 1, t);
    Premultiply(t, expected);
    const double mirror[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
    Premultiply(mirror, expected);
    ExpectMatrix(d.model->orientation, expected);
    // Depends on the order of the hints: two are sent before the one for the bottom page.
    EXPECT_EQ(f.hints[2], kHintAxesChanged2);  // the bottom step
}

// At an edge of 0.01, helper points of a fixed size added for the turn would dominate the bounds
// and shift the centre visibly.
TEST(OrientWizard, SmallModelKeepsItsCentreAndAPureRotation) {
    Fixture f;
    PMdoc& d = f.Cube(0.01);
    // The centre is a stored value, so it is computed before it is read as the reference.
    d.model->ComputeBounds();
    const double c[3] = {d.model->center[0], d.model->center[1], d.model->center[2]};
    const size_t vertices = Positions(*d.model).size();
    EXPECT_TRUE(f.Run({2, 100, 101, 2}));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.model->center[k], c[k], 1e-12);
    // An unchanged count shows that no helper vertices stay behind in the model.
    EXPECT_EQ(Positions(*d.model).size(), vertices);
    const double* m = d.model->orientation;
    // Orthonormal rows: no shear from helper geometry.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
            // Dot product of rows r and s: 1 for a row with itself, 0 for two different rows.
            const double dot = m[r * 3] * m[s * 3] + m[r * 3 + 1] * m[s * 3 + 1] + m[r * 3 + 2] * m[s * 3 + 2];
            EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-12);
        }
}

// Runs the dialog, presses Enter on the widget `focus` gives (the dialog's
// own focus when it gives none) and returns the result; -1 when Enter ended
// nothing.
int ResultOfEnter(QDialog* dlg, const std::function<QWidget*()>& focus) {
    // exec() blocks, so the key press is queued first; a zero timer fires once the dialog's own
    // event loop is running.
    QTimer::singleShot(0, dlg, [dlg, focus] {
        QWidget* target = focus();
        if (!target) target = dlg->focusWidget() ? dlg->focusWidget() : dlg;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
    });
    // Ends the dialog with -1 after three seconds, so an Enter that does nothing fails the test
    // instead of hanging it. When exec() returns earlier, the timer is destroyed with this scope
    // and never fires.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, dlg, [dlg] { dlg->done(-1); });
    guard.start(3000);
    return dlg->exec();
}

// Enter presses each step's OK button (id 1), never a colour swatch nor
// "<< 戻る", whatever has the focus.
TEST(OrientWizard, EnterPressesTheOkButtonOfEveryStep) {
    appfakes::Guard guard;
    std::vector<std::unique_ptr<QDialog>> steps;
    steps.emplace_back(new CAxisChangeDialog0);
    steps.emplace_back(new CAxisChangeDialog1);
    steps.emplace_back(new CAxisChangeDialog2);
    steps.emplace_back(new CAxisChangeDialog3);
    for (size_t i = 0; i < steps.size(); ++i) {
        QDialog* dlg = steps[i].get();
        // Comparing both ways also catches a second default button, not just a missing one.
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            EXPECT_EQ(b->isDefault(), b->objectName() == "1")
                << "step " << i << " " << b->text().toStdString();
        EXPECT_EQ(ResultOfEnter(dlg, [] { return nullptr; }), 1) << "step " << i;
        // In Qt a focused auto-default button takes over Enter from the default one, so each
        // button is tried with the focus on it.
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            EXPECT_EQ(ResultOfEnter(dlg, [b] { return b; }), 1)
                << "step " << i << " " << b->text().toStdString();
    }
}

TEST(OrientWizard, FlipOnlyReturnsFalseButKeepsTheFlip) {
    Fixture f;
    PMdoc& d = f.Cube();
    // The codes are flip, next, next, no mirror. The result is false because the coordinates did
    // not change, though the faces did.
    EXPECT_FALSE(f.Run({1, 1, 1, 2}));
    EXPECT_TRUE(d.model->facesFlipped);
    // A flip leaves the orientation at the identity.
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ExpectMatrix(d.model->orientation, id);
    // "閉じる" in the first step ends at once.
    Fixture g;
    g.Cube();
    EXPECT_FALSE(g.Run({3}));
    EXPECT_EQ(g.guard.dialogs.ran.size(), 1);
}

// The lighting follows what the wizard did: after its turns, mirror or
// flip the corner shades are those a fresh computation gives.
TEST(OrientWizard, ShadesFollowTheTurnsAndTheMirror) {
    using Shades = std::vector<std::array<float, 3>>;
    const struct {
        const char* name;
        std::initializer_list<int> codes;
    } rows[] = {
        {"a quarter turn", {2, 100, 1, 2}},
        {"turns in both steps", {2, 102, 101, 2}},
        {"mirror", {2, 1, 1, 1}},
        {"flip", {1, 1, 1, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        PMdoc& d = f.Cube();
        const Shades before = builders::CornerShades(*d.model);
        // The return value is not checked, since the flip row gives false although it changes the
        // shades.
        f.Run(row.codes);
        const Shades after = builders::CornerShades(*d.model);
        // Without this check, a wizard that did nothing would pass the comparison below, as its
        // old shades would still be right.
        EXPECT_NE(after, before) << "the wizard changed nothing";
        // Recomputes from the turned model; stale shades kept by the wizard would differ from
        // these.
        d.model->ComputeCornerShades();
        EXPECT_EQ(after, builders::CornerShades(*d.model));
    }
}

TEST(OrientWizard, ModelWithoutObjectsRunsNoDialog) {
    Fixture f;
    PMdoc& d = f.Cube();
    d.model->objects.clear();
    // The queued code is never taken: the wizard gives up before its first dialog.
    EXPECT_FALSE(f.Run({2}));
    EXPECT_TRUE(f.guard.dialogs.ran.isEmpty());
}

// --------------------------------------------------------------- layout

struct LayoutShown {
    QString scale;
    QString sizes[3];
};

TEST(LayoutDialog, StartingScaleAndSizes) {
    struct Case {
        const char* name;
        bool development;
        bool userDefault;
        QString scale;
        QString sizes[3];
    };
    // The sizes are the scale times 200, 50 and 10: 0.5 gives 100, 25 and 5. Fractions are not
    // shown, so at 0.25 the 12.5 and 2.5 appear as 12 and 2.
    const Case cases[] = {
        {"from the axis code", false, false, "0.500000", {"100", "25", "5"}},
        {"user default", false, true, "2.000000", {"400", "100", "20"}},
        {"development", true, true, "0.250000", {"50", "12", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        PMdoc& d = f.Cube(1.0);
        // A model 200 by 50 by 10.
        for (const auto& o : d.model->objects)
            for (const auto& v : o->vertices) {
                // Stretches the unit cube in place; the bounds must be recomputed afterwards, or
                // the sizes would still be those of the cube.
                v->pos[0] *= 200, v->pos[1] *= 50, v->pos[2] *= 10;
            }
        d.model->ComputeBounds();
        d.model->thinAxis = 0;
        if (c.development) {
            ASSERT_TRUE(builders::Unfold(d));
            // Set after the unfold, which creates the development that holds this scale.
            d.development->scale = 0.25;
        }
        if (c.userDefault) {
            shellOptions().bUseUserSpecifiedDefaultTenkaizuScale = 1;
            shellOptions().defaultTenkaizuScale = 2.0;
        }
        LayoutShown shown;
        f.guard.dialogs.script = [&shown](QDialog& dlg) {
            shown.scale = dlg.findChild<QLineEdit*>(QStringLiteral("1015"))->text();
            const char* ids[3] = {"1019", "1020", "1122"};
            for (int i = 0; i < 3; ++i)
                shown.sizes[i] = dlg.findChild<QLineEdit*>(QLatin1String(ids[i]))->text();
            return int(QDialog::Rejected);
        };
        // A copy, since options() is global and the cancelled dialog must leave it as it was.
        const Options before = options();
        EXPECT_FALSE(shell::RunLayoutDialog());
        EXPECT_EQ(shown.scale, c.scale);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown.sizes[i], c.sizes[i]) << i;
        EXPECT_EQ(options().bTenkaizuScaleAuto, before.bTenkaizuScaleAuto);
    }
}

TEST(LayoutDialog, OkStoresTheOptions) {
    Fixture f;
    PMdoc& d = f.Cube();
    d.model->ComputeBounds();
    f.guard.dialogs.script = [](QDialog& dlg) {
        dlg.findChild<QRadioButton*>(QStringLiteral("1051"))->setChecked(true);
        // Scale 3 on a cube of edge 10 gives 30 for each size, so the four fields agree.
        dlg.findChild<QLineEdit*>(QStringLiteral("1015"))->setText(QStringLiteral("3"));
        dlg.findChild<QLineEdit*>(QStringLiteral("1019"))->setText(QStringLiteral("30"));
        dlg.findChild<QLineEdit*>(QStringLiteral("1020"))->setText(QStringLiteral("30"));
        dlg.findChild<QLineEdit*>(QStringLiteral("1122"))->setText(QStringLiteral("30"));
        dlg.findChild<QLineEdit*>(QStringLiteral("1016"))->setText(QStringLiteral("7"));
        dlg.findChild<QCheckBox*>(QStringLiteral("1018"))->setChecked(false);
        dlg.findChild<QCheckBox*>(QStringLiteral("1134"))->setChecked(true);
        // Goes through the dialog's own accept() and returns the result it set, rather than
        // claiming OK from outside.
        dlg.accept();
        return dlg.result();
    };
    EXPECT_TRUE(shell::RunLayoutDialog());
    EXPECT_EQ(options().bTenkaizuScaleAuto, 0);
    EXPECT_DOUBLE_EQ(options().dLayoutGapMM, 7.0);
    EXPECT_EQ(options().bLayoutAvoidPageBorders, 0);
    EXPECT_DOUBLE_EQ(d.developmentScale, 3.0);
    // The scale is kept as the default for later documents as well as in this one.
    EXPECT_DOUBLE_EQ(shellOptions().defaultTenkaizuScale, 3.0);
    EXPECT_EQ(shellOptions().bUseUserSpecifiedDefaultTenkaizuScale, 1);
}

// ---------------------------------------------------------------- paper

TEST(PaperSettings, PaperMapRoundTripsEveryEntry) {
    // Indexed by paper index, holding the list position: index 9 sits at position 4, and index 4
    // at position 6.
    const int expected[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 4, 5, 11};
    for (unsigned i = 0; i < 12; ++i) {
        EXPECT_EQ(shell::PaperListPosition(i), expected[i]) << i;
        EXPECT_EQ(shell::PaperIndexAt(shell::PaperListPosition(i)), i);
    }
    // An index outside the table falls back to the first position.
    EXPECT_EQ(shell::PaperListPosition(40), 0);
}

TEST(PaperSettings, HintFollowsWhatChanged) {
    struct Case {
        const char* name;
        std::function<void(QDialog&)> edit;
        int hint;
    };
    const Case cases[] = {
        {"line width only", [](QDialog& d) {
             d.findChild<QComboBox*>(QStringLiteral("1021"))->setCurrentIndex(5);
         }, kHintRedraw},
        {"margin", [](QDialog& d) {
             d.findChild<QLineEdit*>(QStringLiteral("1012"))->setText(QStringLiteral("20"));
         }, kHintPaperChanged},
        {"orientation", [](QDialog& d) {
             d.findChild<QRadioButton*>(QStringLiteral("1011"))->setChecked(true);
         }, kHintPaperChanged},
        {"paper", [](QDialog& d) {
             d.findChild<QComboBox*>(QStringLiteral("1009"))->setCurrentIndex(4);
         }, kHintPaperChanged},
        {"custom size only", [](QDialog& d) {
             d.findChild<QLineEdit*>(QStringLiteral("1016"))->setText(QStringLiteral("300"));
         }, kHintPaperChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        PMdoc& d = f.Cube();
        const bool custom = std::string(c.name) == "custom size only";
        // Set before the dialog opens, so that in this row the size changes while the page type
        // stays the same.
        if (custom) d.settings.paper.iPageType = CPaper::kCustomPaper;
        f.guard.dialogs.script = [&c](QDialog& dlg) {
            c.edit(dlg);
            dlg.accept();
            return dlg.result();
        };
        // Clears the flag so that the check below sees what the dialog did and nothing earlier.
        f.doc.SetModifiedFlag(false);
        shell::OnPaperAndPrintSettings(f.doc);
        // back() on an empty vector is undefined, so the test stops here if no hint came.
        ASSERT_FALSE(f.hints.empty());
        EXPECT_EQ(f.hints.back(), c.hint);
        // A new paper is an edit of the work file; a print option is not.
        EXPECT_EQ(f.doc.IsModified(), c.hint == kHintPaperChanged);
        // The program's paper follows the document's.
        EXPECT_EQ(options().iPaperType, int(d.settings.paper.iPageType));
        if (custom) {
            EXPECT_DOUBLE_EQ(d.settings.paper.dCustomWidth, 300.0);
            EXPECT_DOUBLE_EQ(options().dPaperOtherWidthMM, 300.0);
        }
    }
    // The paper list position 4 is Letter.
    Fixture f;
    PMdoc& d = f.Cube();
    f.guard.dialogs.script = [](QDialog& dlg) {
        dlg.findChild<QComboBox*>(QStringLiteral("1009"))->setCurrentIndex(4);
        dlg.findChild<QComboBox*>(QStringLiteral("1021"))->setCurrentIndex(9);
        dlg.accept();
        return dlg.result();
    };
    shell::OnPaperAndPrintSettings(f.doc);
    // Position 4 maps to paper index 9, as in the table of the round trip test; the line width
    // list stores its position unchanged.
    EXPECT_EQ(d.settings.paper.iPageType, 9u);
    EXPECT_EQ(shellOptions().iLineWidthID, 9);
}

TEST(PaperSettings, CancelChangesNothing) {
    Fixture f;
    PMdoc& d = f.Cube();
    shellOptions().dLineAlphaValue = 0.7;
    f.guard.dialogs.script = [](QDialog& dlg) {
        // The slider works in tenths, so an alpha of 0.7 shows as 7.
        EXPECT_EQ(dlg.findChild<QSlider*>(QStringLiteral("1019"))->value(), 7);
        dlg.findChild<QComboBox*>(QStringLiteral("1009"))->setCurrentIndex(3);
        // The paper was changed in the list just before, so this shows that the edit is dropped
        // and no view is told to update.
        return int(QDialog::Rejected);
    };
    shell::OnPaperAndPrintSettings(f.doc);
    EXPECT_EQ(d.settings.paper.iPageType, 0u);
    EXPECT_TRUE(f.hints.empty());
}

}  // namespace
