// The tool windows of the two views: the flap tool's texts, presence rules
// and apply-to-all, the edge-colour palette's ring of picked colours and its
// ports, the split-and-smooth limits, the drawing settings, and how the frame
// shows the windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/CommandIds.h"
#include "app/Document.h"
#include "app/MainFrame.h"
#include "app/ToolState.h"
#include "app/settings/Settings.h"
#include "app/settings/ShellOptions.h"
#include "app/toolwindows/EdgeColourPalette.h"
#include "app/toolwindows/FlapToolWindow.h"
#include "app/toolwindows/ModelToolWindows.h"
#include "app/toolwindows/ToolWindowLogic.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/edit/MeshEdit.h"
#include "core/figure/DevFigure.h"
#include "support/CheckInvariants.h"
#include "support/ModelBuilders.h"
#include "views/DisplayState.h"
#include "views/development/tools/ToolWindowPorts.h"

using namespace toolwin;

namespace {

// The first outline record whose corner has (or has not) a partner across
// the cut.
PartOutlineEdge* OutlineRecord(PMdoc& d, bool withPartner) {
    for (auto& part : d.development->parts) {
        for (auto& rec : part->outline) {
            // A record counts when it has a first corner and no second one. The twin then tells an
            // edge that was cut open, whose other side lies elsewhere in the development, from a
            // boundary edge of the mesh, which has no other side.
            if (rec->a && !rec->b && (rec->a->twin != nullptr) == withPartner) return rec.get();
        }
    }
    // Callers check for null before use, since a model may have no record of the wanted kind: a
    // closed cube, for example, has no boundary edge.
    return nullptr;
}

// Hands the document over as the current one and unfolds it there, because the windows work on the
// current document. Treat the returned reference as valid only until another document is set.
PMdoc& Unfolded(std::unique_ptr<PMdoc> doc) {
    SetCurrentDocument(std::move(doc));
    PMdoc& d = *CurrentDocument();
    // Not an ASSERT, which returns without a value and so cannot be used in a function that
    // returns one.
    EXPECT_TRUE(builders::Unfold(d));
    return d;
}

// A frame on a fresh profile, created and shown, with the display and tool
// states at their start.
struct ShownFrame {
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the guard is in place before the profile is opened, and the document and profile
    // outlive the frame that is given references to them.
    appfakes::Guard guard;
    std::unique_ptr<QSettings> profile = settings::OpenProfile();
    CModelviewerDoc doc;
    CMainFrame frame{doc, *profile};
    ShownFrame() {
        // Both states are shared by the whole process, and an earlier test may have changed them,
        // so they are reset before the frame is created.
        displayState() = {};
        shell::toolState() = {};
        EXPECT_TRUE(frame.Create());
        frame.show();
    }
    // Hides the frame while all members are still alive, then clears the shared tool state so that
    // a tool chosen here does not carry over into the next test.
    ~ShownFrame() {
        frame.hide();
        shell::toolState() = {};
    }
};

// Lists the corners by object, face and corner. The order depends on the model alone, so two walks
// over an unchanged model can be compared element by element. The pointers are borrowed from the
// document.
std::vector<const ModelHalfEdge*> AllCorners(const PMdoc& d) {
    std::vector<const ModelHalfEdge*> out;
    for (const auto& obj : d.model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) out.push_back(c.get());
    return out;
}

}  // namespace

TEST(FlapTool, TextsAreCorrectedIntoTheirRanges) {
    struct Row {
        FlapTexts in;
        FlapTexts out;
    };
    // Width is held to 0 to 1000 and the angles to 1 to 135: "2000" becomes "1000", an angle of
    // "0" becomes "1" and "170" becomes "135". Text without a number ends at the lower limit. Text
    // whose number is in range is kept as typed, with its unit or leading blank, as "7.5mm" and "
    // 60" show.
    const Row rows[] = {
        {{"abc", "45", "45"}, {"0", "45", "45"}},
        {{"2000", "45", "45"}, {"1000", "45", "45"}},
        {{"-3", "0", "170"}, {"0", "1", "135"}},
        {{"1000", "135", "1"}, {"1000", "135", "1"}},
        {{"7.5mm", "30度", " 60"}, {"7.5mm", "30度", " 60"}},
        {{"5", "", "x"}, {"5", "1", "1"}},
    };
    for (const Row& r : rows) {
        // The texts are corrected in place, so a copy is used and the row keeps its input for the
        // failure message.
        FlapTexts t = r.in;
        ValidateFlapTexts(t);
        EXPECT_EQ(t.width, r.out.width) << r.in.width;
        EXPECT_EQ(t.left, r.out.left) << r.in.left;
        EXPECT_EQ(t.right, r.out.right) << r.in.right;
    }
}

TEST(FlapTool, PresenceRulesOnFakeCorners) {
    // With a partner: (this side, partner side) before -> after.
    struct Pair {
        int rule;
        uint32_t here, there, hereAfter, thereAfter;
    };
    // Each row reads rule, then the two flags before and after. Rule 0 inverts both sides: 1,0
    // becomes 0,1 and 1,1 becomes 0,0. Rule 1 leaves the flap on this side, rule 2 on the
    // partner's side, rule 3 on neither, rule 4 on both, and rule 5 changes nothing.
    const Pair pairs[] = {{0, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 1, 1, 0}, {2, 1, 0, 0, 1},
                          {3, 1, 1, 0, 0}, {4, 0, 0, 1, 1}, {5, 1, 0, 1, 0}, {5, 0, 1, 0, 1}};
    for (const Pair& p : pairs) {
        uint32_t here = p.here, there = p.there;
        ApplyWithPartnerRule(p.rule, here, there);
        EXPECT_EQ(here, p.hereAfter) << "rule " << p.rule;
        EXPECT_EQ(there, p.thereAfter) << "rule " << p.rule;
    }
    // Without a partner: (flag, outline style) after, from no flap, style 0.
    struct Single {
        int rule;
        uint32_t flag;
        int style;
    };
    const Single singles[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 0, 0}, {4, 1, 2}};
    for (const Single& s : singles) {
        // Rule 4 keeps what is there. Starting it from no flap and style 0 would give the same
        // result as rule 3, so it starts from a flap with style 2.
        uint32_t flag = s.rule == 4 ? 1 : 0;
        int style = s.rule == 4 ? 2 : 0;
        ApplyWithoutPartnerRule(s.rule, flag, style);
        EXPECT_EQ(flag, s.flag) << "rule " << s.rule;
        EXPECT_EQ(style, s.style) << "rule " << s.rule;
    }
}

TEST(FlapTool, ClickOnAnEdgeFollowsTheRulesAndNoChangeStillReports) {
    appfakes::Guard guard;
    PMdoc& d = Unfolded(builders::MakeCube());
    PartOutlineEdge* rec = OutlineRecord(d, true);
    ASSERT_NE(rec, nullptr);
    ModelHalfEdge* here = rec->a;
    ModelHalfEdge* there = here->twin;
    const double width = here->flap.width;  // as the unfold scaled it
    FlapToolSettings s;
    const uint32_t h0 = here->flap.hasFlap, t0 = there->flap.hasFlap;
    // The first number is the rule for an edge with a partner, the second for one without. Rule 5
    // leaves both flags alone, yet the call still returns true: the result says that the click was
    // handled, not that something changed.
    EXPECT_TRUE(ApplyFlapToEdge(s, FlapPresenceRules{5, 4}, *rec, &d));
    EXPECT_EQ(here->flap.hasFlap, h0);
    EXPECT_EQ(there->flap.hasFlap, t0);
    EXPECT_TRUE(ApplyFlapToEdge(s, FlapPresenceRules{4, 4}, *rec, &d));
    EXPECT_EQ(here->flap.hasFlap, 1u);
    EXPECT_EQ(there->flap.hasFlap, 1u);

    // Shape mode: nothing with both switches off; given angles on both sides.
    s.mode = 1;
    // In shape mode the presence rules play no part, and with neither the width nor the angle
    // switch on there is nothing to apply, hence false.
    EXPECT_FALSE(ApplyFlapToEdge(s, {}, *rec, &d));
    s.angleOn = true;
    s.angleSource = 1;
    s.texts = {"8", "30", "170"};
    // The texts are corrected before they are applied: 170 becomes 135, which is 0.75 pi, and 30
    // is pi / 6. Both corners of the cut edge receive the angles. The width text "8" has no effect
    // while its switch is off, so the old width stays.
    EXPECT_TRUE(ApplyFlapToEdge(s, {}, *rec, &d));
    EXPECT_EQ(s.texts.right, "135");
    for (const ModelHalfEdge* c : {here, there}) {
        EXPECT_NEAR(c->flap.angle1, kPi / 6, 1e-12);
        EXPECT_NEAR(c->flap.angle2, kPi * 0.75, 1e-12);
        EXPECT_EQ(c->flap.width, width);
    }
    EXPECT_TRUE(InvariantsHold(d));

    // An open sheet: a boundary edge takes the rule without a partner.
    PMdoc& sheet = Unfolded(builders::MakeOpenGrid(2, 2, 10.0));
    PartOutlineEdge* open = OutlineRecord(sheet, false);
    ASSERT_NE(open, nullptr);
    FlapToolSettings presence;
    // Without a partner the second number applies: rule 1 turns the flap on and sets outline style
    // 2, as in the table of single corners above.
    EXPECT_TRUE(ApplyFlapToEdge(presence, FlapPresenceRules{0, 1}, *open, &sheet));
    EXPECT_EQ(open->a->flap.hasFlap, 1u);
    EXPECT_EQ(open->boundaryStyle, 2);
}

TEST(FlapTool, ApplyToAllSetsTheDefaultWidthEvenWithTheWidthSwitchOff) {
    appfakes::Guard guard;
    PMdoc& d = Unfolded(builders::MakeCube());
    std::vector<double> widths;
    // Remembers each corner's width, because the first call must change the document's default and
    // leave the existing flaps alone.
    for (const ModelHalfEdge* c : AllCorners(d)) widths.push_back(c->flap.width);
    FlapToolSettings s;
    s.mode = 1;
    s.texts.width = "8";
    EXPECT_TRUE(ApplyFlapToAll(s, &d));
    EXPECT_EQ(d.settings.defaultFlapWidth, 8.0);
    std::vector<double> after;
    for (const ModelHalfEdge* c : AllCorners(d)) after.push_back(c->flap.width);
    EXPECT_EQ(after, widths);

    // With the switch on, the same call also reaches the corners. The text 2000 is limited to 1000
    // first, so the window text, the default width and the flaps all end at the same value.
    s.widthOn = true;
    s.texts.width = "2000";
    EXPECT_TRUE(ApplyFlapToAll(s, &d));
    EXPECT_EQ(s.texts.width, "1000");
    EXPECT_EQ(d.settings.defaultFlapWidth, 1000.0);
    for (const ModelHalfEdge* c : AllCorners(d)) EXPECT_EQ(c->flap.width, 1000.0);
    EXPECT_TRUE(InvariantsHold(d));
}

// Drives the window through its controls and counts the layout edits it reports, so that a
// declined question can be told from an applied one.
TEST(FlapTool, WindowAsksBeforeApplyingToAllAndEnablesByMode) {
    appfakes::Guard guard;
    PMdoc& d = Unfolded(builders::MakeCube());
    int edits = 0;
    CFlapToolDialog w;
    ToolWindowHooks hooks;
    hooks.afterLayoutEdit = [&edits] { ++edits; };
    w.SetHooks(hooks);
    EXPECT_TRUE(w.Collapsed());
    EXPECT_FALSE(w.Control<QWidget>(1052)->isEnabled());
    w.Control<QAbstractButton>(1079)->click();  // shape mode
    EXPECT_FALSE(w.Collapsed());
    // Shape mode alone does not open the width box; its own switch has to be on as well.
    EXPECT_FALSE(w.Control<QWidget>(1038)->isEnabled());
    w.Control<QAbstractButton>(1091)->click();  // width switch
    EXPECT_TRUE(w.Control<QWidget>(1038)->isEnabled());
    EXPECT_TRUE(w.Control<QWidget>(1052)->isEnabled());
    EXPECT_FALSE(w.Control<QWidget>(1119)->isEnabled());
    w.Control<QComboBox>(1038)->setCurrentText(QStringLiteral("12"));

    // Answers are used in the order of the questions: the first press is declined, the second
    // accepted.
    guard.messages.answers = {shell::Answer::Cancel, shell::Answer::Ok};
    const double before = d.settings.defaultFlapWidth;
    w.OnApplyToAll();  // declined: nothing changes
    EXPECT_EQ(d.settings.defaultFlapWidth, before);
    EXPECT_EQ(edits, 0);
    w.OnApplyToAll();
    EXPECT_EQ(d.settings.defaultFlapWidth, 12.0);
    EXPECT_EQ(edits, 1);
    // Both presses asked, so an earlier answer is not remembered.
    EXPECT_EQ(guard.messages.shown.size(), 2);

    w.Control<QAbstractButton>(1078)->click();  // back to presence: collapsed
    EXPECT_TRUE(w.Collapsed());
}

// The one-line hint shows its whole text in both modes, from its first
// character on.
TEST(FlapTool, TheHintBoxIsAsWideAsItsText) {
    appfakes::Guard guard;
    CFlapToolDialog w;
    w.show();
    QLineEdit* hint = w.Control<QLineEdit>(1123);
    // The text needs more room than its own width, since the style draws a frame on both sides and
    // the line edit keeps a small margin inside it. The comparison below adds both.
    const int frame = hint->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, hint);
    // Returning to the first mode shows that the box also fits after the text has changed twice,
    // not just when it is first filled.
    for (int mode : {0, 1, 0}) {
        SCOPED_TRACE(mode);
        w.Control<QAbstractButton>(1078 + mode)->click();
        // Lets pending layout and resize events run, so that the width measured is the final one.
        QApplication::processEvents();
        const QString text = QString::fromUtf8(FlapHint(mode));
        EXPECT_EQ(hint->text(), text);
        EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(text) + 2 * frame + 4);
        // Setting a line edit's text leaves the cursor at the end, which scrolls a long text out
        // of view on the left; the window has to move it back to the start.
        EXPECT_EQ(hint->cursorPosition(), 0);
    }
}

TEST(ToolWindows, NothingHappensWithoutADevelopment) {
    appfakes::Guard guard;
    // The model is set without being unfolded, so there is a document but no development. The
    // calls below must leave both document and options as they are.
    SetCurrentDocument(builders::MakeCube());
    PMdoc& d = *CurrentDocument();
    FlapToolSettings s;
    s.widthOn = true;
    s.texts.width = "9";
    const double before = d.settings.defaultFlapWidth;
    EXPECT_FALSE(ApplyFlapToAll(s, &d));
    EXPECT_EQ(d.settings.defaultFlapWidth, before);

    CEdgeColorToolDialog palette;
    palette.LoadColors();
    palette.OnHideSwitch(false);
    palette.OnSlider(90);
    EXPECT_EQ(d.settings.bCullEdge, 1);
    EXPECT_EQ(d.settings.iAngleEps, 175);
    // The slider must return to the stored 175 as well, or the window would show an angle that the
    // document does not have.
    EXPECT_EQ(palette.Control<QSlider>(1114)->value(), 175);
    palette.OnSwatch();
    EXPECT_TRUE(guard.dialogs.ran.isEmpty());

    options().iPartsSeparateIndex = 3;
    CRenderSettingDialog render;
    EXPECT_FALSE(render.Control<QSlider>(1114)->isEnabled());
    // Calls the handler directly, because the disabled slider keeps a user out but not a call from
    // code.
    render.OnSeparation(7);
    EXPECT_EQ(options().iPartsSeparateIndex, 3);
}

TEST(EdgePalette, CustomColourRingWrapsAfterEight) {
    ShellOptions so;
    so.iCustomColorIndex = 0;
    EdgePaletteState s;
    // Pick number i is kept at index 8 + i % 8. The first, 0x100, goes to index 8, and the ninth,
    // 0x108, lands there again and replaces it. The lower eight entries are never written, and the
    // next free place is then 1.
    for (uint32_t i = 0; i < 9; ++i) {
        PickUpColour(s, 0x100 + i);
        StorePendingPick(s, so);
        EXPECT_FALSE(s.pickedPending);
    }
    EXPECT_EQ(so.CustomColors[8], 0x108u);  // the ninth went where the first was
    for (int i = 1; i < 8; ++i) EXPECT_EQ(so.CustomColors[8 + i], 0x100u + i);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(so.CustomColors[i], 0xFFFFFFu);
    EXPECT_EQ(so.iCustomColorIndex, 1);
    StorePendingPick(s, so);  // nothing pending: nothing kept
    EXPECT_EQ(so.iCustomColorIndex, 1);
}

TEST(EdgePalette, PortsReachTheWindowAndFallBackWhenItIsGone) {
    appfakes::Guard guard;
    shellOptions() = {};
    Unfolded(builders::MakeCube());
    {
        // The windows are created under this frame, so leaving the block takes them away while the
        // installed ports remain.
        QWidget frame;
        const ToolWindows w = CreateToolWindows(&frame, {});
        InstallToolWindowPorts(w, {});
        const ToolWindowPorts& p = toolWindowPorts();
        EXPECT_EQ(p.EdgeColourRgb(), 0xFF0000u);
        p.pickUpEdgeColour(0x123456);
        // The port takes the colour with red in the high byte, the window holds it with red in the
        // low byte: 0x123456 is kept as 0x563412. Reading it through the port swaps it back.
        EXPECT_EQ(w.palette->GetColor(), 0x563412u);
        EXPECT_EQ(p.EdgeColourRgb(), 0x123456u);
        EXPECT_TRUE(w.palette->state().pickedPending);
        // Choosing "paint" keeps the picked colour in the ring.
        w.palette->Control<QAbstractButton>(1121)->click();
        EXPECT_EQ(shellOptions().CustomColors[8], 0x563412u);
        EXPECT_EQ(shellOptions().iCustomColorIndex, 1);
        w.palette->Control<QAbstractButton>(1053)->click();
        w.palette->Control<QAbstractButton>(1120)->click();
        const EdgeColourTargets t = p.EdgeColour();
        EXPECT_TRUE(t.cut && t.mountain && t.valley && t.hidden);
        EXPECT_EQ(t.action, 2);
        w.flap->Control<QAbstractButton>(1079)->click();
        EXPECT_EQ(p.FlapToolMode(), 1);
    }
    // The same port functions are called again with the windows gone. They must notice this and
    // answer with the start values instead of reaching into a destroyed window.
    const ToolWindowPorts& p = toolWindowPorts();
    EXPECT_EQ(p.EdgeColourRgb(), 0xFF0000u);
    EXPECT_EQ(p.FlapToolMode(), 0);
    EXPECT_FALSE(p.EdgeColour().hidden);
    // There is nothing to compare here; the step passes by returning normally.
    p.pickUpEdgeColour(0x010203);  // no window: nothing
}

TEST(SplitPanel, LimitsAreCheckedBeforeThePanelHides) {
    appfakes::Guard guard;
    struct Row {
        const char* split;
        const char* smooth;
        int message;  // 0: runs
    };
    // Both ends of each range are allowed: the split limit runs from 1 to 25 and the smoothing
    // limit from 90 to 180. The first values outside, 0 and 26, 89 and 181, bring up the message,
    // and so does text that is not a number.
    const Row rows[] = {{"26", "100", 168}, {"0", "100", 168}, {"x", "100", 168},
                        {"5", "89", 169},   {"5", "181", 169}, {"25", "90", 0},
                        {"1", "180", 0}};
    for (const Row& r : rows) {
        // The settings are shared by the process, so each row starts from fresh ones; otherwise
        // the values accepted in one row would show up in the next.
        edgeSubdivSettings() = {};
        int runs = 0;
        CEdgeSubdivDialog w;
        ToolWindowHooks hooks;
        hooks.runEdgeSubdivision = [&runs] { ++runs; };
        w.SetHooks(hooks);
        w.show();
        // One guard serves all rows, so the messages of the row before have to be cleared before
        // they are counted.
        guard.messages.shown.clear();
        w.Control<QLineEdit>(1072)->setText(QString::fromLatin1(r.split));
        w.Control<QLineEdit>(1073)->setText(QString::fromLatin1(r.smooth));
        w.OnRun();
        SCOPED_TRACE(std::string(r.split) + " " + r.smooth);
        if (r.message) {
            ASSERT_EQ(guard.messages.shown.size(), 1);
            EXPECT_EQ(guard.messages.shown[0], shell::Str(r.message));
            EXPECT_EQ(runs, 0);
            // On a refused value the panel stays open with its input, and nothing is stored or
            // run.
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(edgeSubdivSettings().splitLimitPercent, 5.0);
        } else {
            EXPECT_TRUE(guard.messages.shown.isEmpty());
            EXPECT_EQ(runs, 1);
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(edgeSubdivSettings().splitLimitPercent, std::atof(r.split));
            EXPECT_EQ(edgeSubdivSettings().smoothLimitDegrees, std::atof(r.smooth));
        }
    }
    edgeSubdivSettings() = {};
}

TEST(RenderSettings, ViewAngleScaleAndEdgeRadio) {
    // The scale grows evenly by 1 for each 50 steps of the slider: 25 gives 1.5 and 100 gives 3.
    for (auto [pos, k] : {std::pair{0, 1.0}, std::pair{25, 1.5}, std::pair{100, 3.0}})
        EXPECT_DOUBLE_EQ(ViewAngleScale(pos), k) << pos;
    // "黒" and "非表示" both clear the edge colour; only "非表示" hides edges.
    struct Row {
        int edge;
        uint8_t useEdgeColor;
        bool edgesShown;
    };
    for (const Row& r : {Row{0, 1, true}, Row{1, 0, true}, Row{2, 0, false}}) {
        DisplayState ds;
        ShellOptions so;
        RenderSettingsState st;
        st.edge = r.edge;
        ApplyRenderRadios(st, ds, so);
        EXPECT_EQ(so.bUseEdgeColor, r.useEdgeColor) << r.edge;
        EXPECT_EQ(ds.ShowModelEdges, r.edgesShown) << r.edge;
        // Reading the settings back must give the same button. This needs both stored values,
        // since buttons 1 and 2 differ only in whether the edges are shown.
        EXPECT_EQ(ReadRenderSettings(ds, so, Options{}).edge, r.edge);
    }
}

TEST(RenderSettings, ResetRestoresTheStartValues) {
    appfakes::Guard guard;
    displayState() = {};
    Unfolded(builders::MakeCube());
    DisplayState& ds = displayState();
    // Each value is moved away from its start value first, so that a reset which skips one of them
    // is noticed.
    ds.ModelLightingOn = false;
    ds.FaceColorMode = 2;
    ds.ShowModelEdges = false;
    shellOptions().bUseEdgeColor = 0;
    shellOptions().iModelViewParsSlide = 80;
    options().iPartsSeparateIndex = 7;
    double k = 0;
    int redraws = 0;
    CRenderSettingDialog w;
    ToolWindowHooks hooks;
    hooks.setViewScale = [&k](double v) { k = v; };
    hooks.updateAllViews = [&redraws](int) { ++redraws; };
    w.SetHooks(hooks);
    w.LoadSettings();
    // The edges are hidden, and that decides for button 2 over button 1, which has the same
    // cleared edge colour.
    EXPECT_EQ(w.Shown().edge, 2);
    EXPECT_EQ(w.Shown().viewAngle, 80);
    EXPECT_TRUE(w.Control<QSlider>(1114)->isEnabled());

    w.Control<QAbstractButton>(1047)->click();
    EXPECT_TRUE(ds.ModelLightingOn);
    EXPECT_EQ(ds.FaceColorMode, 0);
    EXPECT_TRUE(ds.ShowModelEdges);
    EXPECT_EQ(shellOptions().bUseEdgeColor, 1);
    EXPECT_EQ(shellOptions().iModelViewParsSlide, 25);
    EXPECT_EQ(options().iPartsSeparateIndex, 3);
    // Slider position 25 corresponds to a scale of 1.5, so the reset must also pass the scale on
    // to the view and not just move the slider.
    EXPECT_DOUBLE_EQ(k, 1.5);
    const RenderSettingsState shown = w.Shown();
    EXPECT_EQ(shown.face, 0);
    EXPECT_EQ(shown.edge, 0);
    EXPECT_EQ(shown.lighting, 0);
    EXPECT_EQ(shown.viewAngle, 25);
    EXPECT_EQ(shown.separation, 3);
    EXPECT_GT(redraws, 0);
    displayState() = {};
}

// The separation slider follows the document while the window stays open:
// a model opened in its place, the development undone or made again.
TEST(RenderSettings, SeparationSliderFollowsTheDocumentWhileOpen) {
    ShownFrame f;
    CMainFrame& frame = f.frame;
    CModelviewerDoc& doc = f.doc;
    Unfolded(builders::MakeCube());
    frame.commands().Execute(cmd::kRenderSettings);
    CRenderSettingDialog* w = frame.toolWindows().render;
    ASSERT_TRUE(w->isVisible());
    QSlider* separation = w->Control<QSlider>(1114);
    EXPECT_TRUE(separation->isEnabled());

    SetCurrentDocument(builders::MakeCube());  // another model, no development
    // Swapping the document does not itself tell the window; the test sends the update that a file
    // load would send, and the slider reacts to that.
    doc.UpdateAllViews(kHintFileLoaded);
    EXPECT_FALSE(separation->isEnabled());
    options().iPartsSeparateIndex = 3;
    // Qt still reports a value set from code on a disabled slider, so the handler itself has to
    // refuse the change.
    separation->setValue(8);
    EXPECT_EQ(options().iPartsSeparateIndex, 3);

    EXPECT_TRUE(builders::Unfold(*CurrentDocument()));
    doc.UpdateAllViews(kHintUnfolded);
    EXPECT_TRUE(separation->isEnabled());
}

TEST(ToolWindows, FrameShowsThemWithToolsModesAndCommands) {
    ShownFrame f;
    CMainFrame& frame = f.frame;
    Unfolded(builders::MakeCube());
    // A reference into the frame, so the window pointers are good as long as the frame lives.
    const toolwin::ToolWindows& w = frame.toolWindows();

    frame.commands().Execute(cmd::kRenderSettings);
    EXPECT_TRUE(w.render->isVisible());

    frame.SetTenkaizuEditMode(DevTool::Flap);
    EXPECT_TRUE(w.flap->isVisible());
    // The close box goes back to select and move.
    w.flap->close();
    EXPECT_FALSE(w.flap->isVisible());
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);

    frame.SetTenkaizuEditMode(DevTool::EdgeColour);
    EXPECT_TRUE(w.palette->isVisible());
    // Leaving by the close box must also give up the tool, or clicks in the view would go on
    // colouring edges with no palette in sight.
    w.palette->close();
    EXPECT_EQ(shell::toolState().devTool, DevTool::Select);

    frame.ShowModelTool(4);
    EXPECT_TRUE(w.shape->isVisible());
    w.shape->Control<QAbstractButton>(1079)->click();
    EXPECT_EQ(shell::toolState().shapeOperation, ShapeOperation::CollapseEdge);
    // The mode is set by hand so that the return to View after closing is a real change and not
    // just the start value.
    shell::toolState().modelMode = ModelEditMode::ShapeOps;
    w.shape->Control<QAbstractButton>(1)->click();  // 閉じる
    EXPECT_FALSE(w.shape->isVisible());
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::View);

    frame.ShowModelTool(3);
    EXPECT_TRUE(w.split->isVisible());
    // The same preparation for the split panel, whose close button has to end its own mode too.
    shell::toolState().modelMode = ModelEditMode::SplitSmooth;
    w.split->Control<QAbstractButton>(2)->click();  // 閉じる
    EXPECT_FALSE(w.split->isVisible());
    EXPECT_EQ(shell::toolState().modelMode, ModelEditMode::View);
}
