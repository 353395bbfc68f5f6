// Placed texts: the dialog's text split into lines as Qt's editor gives it,
// the box from the font, new and edited texts through the dialog port, an
// emptied text deleted cleanly, the text menu's commands, the once-only
// last-text style, and the text tool's clicks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/figure/Selection.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/StepTable.h"
#include "tests/views/DevEditFixtures.h"
#include "views/DisplayState.h"
#include "views/development/tools/TextOps.h"
#include "views/development/tools/ToolHost.h"

namespace {

using Lines = std::vector<std::string>;

// Each line 2 mm wide per byte and 4 mm high.
LineExtent FakeMeasure(const TextStyle&, const std::string& line) {
    return {2.0 * static_cast<double>(line.size()), 4.0};
}

// A part A and two texts at 2 pixels per millimetre; the dialog port
// records what it was shown and answers with `answer` (or cancels).
class DevText : public ::testing::Test {
  protected:
    void SetUp() override {
        displayState() = {};
        options() = {};
        s.Zoom(2);
        A = s.Rect(20, 20, 30, 20);
        T = s.Text(150, 20, 20, 10, "first");
        U = s.Text(150, 60, 20, 10, "second");
        ctx.doc = s.doc.get();
        ctx.view = &s.v;
        ctx.setModified = [this] { ++modified; };
        ctx.updateAllViews = [](int) {};
        ctx.editTextDialog = [this](TextDialogValues& v) {
            shown.push_back(v);
            if (!answer) return false;
            const std::string typed = *answer;
            v.text = typed;
            return true;
        };
    }
    void Answer(std::optional<std::string> text) { answer = std::move(text); }
    size_t Undo() const { return s.doc->undoDevelopment.size(); }
    void Select(std::initializer_list<TKelement*> els) {
        ClearSelection(s.doc->selection, false);
        for (TKelement* e : els) AddToSelection(s.doc->selection, e, false);
    }
    // T and U in one group.
    TKgroup* GroupTexts() {
        Select({T, U});
        s.doc->GroupSelection();
        ClearSelection(s.doc->selection, false);
        return T->parent;
    }
    // The figure's links (groups, parents, selection) are sound; the
    // hand-made faces have no model edges, so the model's lines are left out.
    void ExpectSound() {
        for (const std::string& fault : CheckInvariants(*s.doc))
            if (fault.rfind("object ", 0) != 0) ADD_FAILURE() << fault;
    }

    fakes::PlatformGuard guard;
    editfix::Sheet s;
    TKpart* A = nullptr;
    TKstring *T = nullptr, *U = nullptr;
    ToolContext ctx;
    TextMemory mem;
    std::optional<std::string> answer;
    std::vector<TextDialogValues> shown;
    int modified = 0;
};

TEST(TextLines, SplitKeepsWhatQtsEditorGives) {
    const std::pair<const char*, Lines> cases[] = {
        {"a", {"a"}},
        {"a\n\nb", {"a", "", "b"}},  // an empty middle line typed in QPlainTextEdit
        {"a\nb\nc", {"a", "b", "c"}},
        {"a\r\nb", {"a", "b"}},  // Windows line breaks pasted in
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n", {"a", ""}},  // a trailing line break is an empty last line
        {"\nb", {"", "b"}},
        {"a\r\r\nb", {"a\r", "b"}},  // one carriage return per piece
        {"文字\n列", {"文字", "列"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(SplitTextLines(text), lines) << text;
    // What the dialog shows of a text reads back as the same lines.
    for (const Lines& lines : {Lines{"a", "", "b"}, Lines{"a", ""}, Lines{"x"}})
        EXPECT_EQ(SplitTextLines(JoinTextLines(lines)), lines);
    EXPECT_EQ(JoinTextLines({"a", "", "b"}), "a\r\n\r\nb");
}

TEST(TextLines, SizeTextReadAsWholeNumber) {
    const std::pair<const char*, int> cases[] = {{"12", 12}, {" 14", 14}, {"10.5", 10}, {"8pt", 8},
                                                 {"", 0},    {"abc", 0},  {"-3", -3}};
    for (const auto& [text, n] : cases) EXPECT_EQ(ReadWholeNumber(text), n) << text;
}

TEST_F(DevText, BoxFromTheLinesAndTheSpacing) {
    TKstring t;
    t.lineSpacing = 3;
    t.lines = {"ab"};
    FitTextBox(t, FakeMeasure);
    EXPECT_DOUBLE_EQ(t.bounds.w, 4);
    EXPECT_DOUBLE_EQ(t.bounds.h, 4) << "a single line: its height alone, no spacing";
    t.lines = {"a", "", "bcd"};
    FitTextBox(t, FakeMeasure);
    EXPECT_DOUBLE_EQ(t.bounds.w, 6);
    EXPECT_DOUBLE_EQ(t.bounds.h, 3 * 4 + 2 * 3);

    // The font's own measure: twice the points, about twice the height; a
    // second line adds its height and the spacing.
    TextStyle style = TextStyle::Of(t);
    const LineExtent small = MeasureLineWithFont(style, "Abc");
    style.size *= 2;
    const LineExtent big = MeasureLineWithFont(style, "Abc");
    EXPECT_GT(small.h, 0);
    EXPECT_GT(small.w, 0);
    EXPECT_NEAR(big.h / small.h, 2.0, 0.25);
    t.lines = {"Abc"};
    FitTextBox(t, MeasureLineWithFont);
    const double one = t.bounds.h;
    EXPECT_NEAR(one, small.h, 1e-9);
    t.lines = {"Abc", "Abc"};
    FitTextBox(t, MeasureLineWithFont);
    EXPECT_NEAR(t.bounds.h, 2 * one + 3, 1e-9);
}

TEST_F(DevText, NewTextAtThePointEmptyOrCancelledMakesNothing) {
    const size_t texts = s.fig().texts.size();
    Answer(std::nullopt);
    EXPECT_EQ(EditText(ctx, nullptr, {40, 90}, mem, FakeMeasure), TextEdit::Cancelled);
    Answer("");
    EXPECT_EQ(EditText(ctx, nullptr, {40, 90}, mem, FakeMeasure), TextEdit::Nothing);
    EXPECT_EQ(s.fig().texts.size(), texts);
    EXPECT_EQ(Undo(), 0u);
    EXPECT_EQ(modified, 0);
    EXPECT_FALSE(mem.entered);

    Answer("a\n\nb");
    EXPECT_EQ(EditText(ctx, nullptr, {40.3, 90.6}, mem, FakeMeasure), TextEdit::Created);
    ASSERT_EQ(s.fig().texts.size(), texts + 1);
    const TKstring& t = *s.fig().texts.back();
    EXPECT_EQ(t.lines, (Lines{"a", "", "b"}));
    EXPECT_DOUBLE_EQ(t.bounds.x, 40.3);
    EXPECT_DOUBLE_EQ(t.bounds.y, 90.6);
    EXPECT_DOUBLE_EQ(t.bounds.w, 2);
    EXPECT_DOUBLE_EQ(t.bounds.h, 3 * 4 + 2 * 2);
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(ctx.redraw, ViewRedraw::Figure);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "文字の入力");
    EXPECT_EQ(shown[0].text, "");
    ExpectSound();
}

TEST_F(DevText, NewTextCornerSnapsWithTheGridOrTheGuides) {
    Answer("x");
    ctx.snapToGrid = true;
    ctx.gridMM = 5;
    EditText(ctx, nullptr, {41.2, 88.1}, mem, FakeMeasure);
    EXPECT_DOUBLE_EQ(s.fig().texts.back()->bounds.x, 40);
    EXPECT_DOUBLE_EQ(s.fig().texts.back()->bounds.y, 90);
    ctx.snapToGrid = false;
    EditText(ctx, nullptr, {41.2, 88.1}, mem, FakeMeasure);
    EXPECT_DOUBLE_EQ(s.fig().texts.back()->bounds.x, 41.2) << "no snapping";
    displayState().ShowGuides = true;
    displayState().GuideLineX = 42;
    displayState().GuideLineY = 200;
    EditText(ctx, nullptr, {41.2, 88.1}, mem, FakeMeasure);
    EXPECT_DOUBLE_EQ(s.fig().texts.back()->bounds.x, 42) << "onto the guide 1.6 px away";
    EXPECT_DOUBLE_EQ(s.fig().texts.back()->bounds.y, 88.1);
}

TEST_F(DevText, AnExistingTextShowsItsLinesAndTakesTheDialogsStyle) {
    T->lines = {"a", "", "b"};
    T->size = 14;
    T->lineSpacing = 4;
    T->color = 0x0000FF;
    const DevRect before = T->bounds;
    Answer("one\ntwo");
    EXPECT_EQ(EditText(ctx, T, {0, 0}, mem, FakeMeasure), TextEdit::Changed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "文字の編集");
    EXPECT_EQ(shown[0].text, "a\r\n\r\nb");
    EXPECT_EQ(shown[0].sizeText, "14");
    EXPECT_EQ(shown[0].lineSpacing, 4);
    EXPECT_EQ(shown[0].color, 0x0000FFu);
    EXPECT_EQ(T->lines, (Lines{"one", "two"}));
    EXPECT_DOUBLE_EQ(T->bounds.x, before.x) << "the corner stays";
    EXPECT_DOUBLE_EQ(T->bounds.y, before.y);
    EXPECT_DOUBLE_EQ(T->bounds.h, 2 * 4 + 4);
    EXPECT_EQ(Undo(), 1u);
    // The dialog's style is the template and the last-text options.
    ASSERT_TRUE(mem.templateStyle);
    EXPECT_EQ(*mem.templateStyle, TextStyle::Of(*T));
    EXPECT_EQ(options().iLastTextFontSize, 14);
    EXPECT_EQ(options().iLastTextLineSpaceMM, 4);
    EXPECT_EQ(options().sLastTextFontColor, 0x0000FF);
    EXPECT_TRUE(mem.entered);
}

// The fault this pins: an emptied text was freed but stayed in its group and
// in the selection.
TEST_F(DevText, EmptyingAGroupedTextDeletesItCleanlyWithOneUndoEntry) {
    TKgroup* g = GroupTexts();
    ASSERT_NE(g, nullptr);
    Select({T});
    const size_t texts = s.fig().texts.size();
    Answer("");
    EXPECT_TRUE(EditFirstSelectedText(ctx, mem, FakeMeasure));
    EXPECT_EQ(s.fig().texts.size(), texts - 1);
    EXPECT_EQ(Undo(), 1u);
    EXPECT_TRUE(s.doc->selection.empty());
    EXPECT_TRUE(s.fig().groups.empty()) << "the group left with U alone is dissolved";
    EXPECT_EQ(U->parent, nullptr);
    ExpectSound();

    // In a group of three the group stays, without the text.
    Select({A, U});
    TKstring* W = s.Text(150, 100, 20, 10, "third");
    AddToSelection(s.doc->selection, W, false);
    s.doc->GroupSelection();
    TKgroup* three = U->parent;
    ASSERT_NE(three, nullptr);
    Select({U});
    EXPECT_EQ(EditText(ctx, U, {0, 0}, mem, FakeMeasure), TextEdit::Deleted);
    ASSERT_EQ(s.fig().groups.size(), 1u);
    EXPECT_EQ(three->children, (std::vector<TKelement*>{A, W}));
    EXPECT_TRUE(s.doc->selection.empty());
    EXPECT_EQ(Undo(), 2u);
    ExpectSound();
}

// Enter pressed a few times and OK: no characters, only empty lines. Such a
// text had no width, so no click could find it again.
TEST_F(DevText, LineBreaksAloneCountAsAnEmptyText) {
    for (const char* typed : {"\n", "\n\n\n", "\r\n\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(typed));
        const size_t texts = s.fig().texts.size(), undo = Undo();
        const int was = modified;
        Answer(typed);
        EXPECT_EQ(EditText(ctx, nullptr, {40, 90}, mem, FakeMeasure), TextEdit::Nothing);
        EXPECT_EQ(s.fig().texts.size(), texts);
        EXPECT_EQ(Undo(), undo);
        EXPECT_EQ(modified, was);

        TKstring* doomed = s.Text(150, 120, 20, 10, "gone");
        Select({doomed});
        EXPECT_EQ(EditText(ctx, doomed, {0, 0}, mem, FakeMeasure), TextEdit::Deleted);
        EXPECT_EQ(s.fig().texts.size(), texts);
        EXPECT_EQ(Undo(), undo + 1);
        EXPECT_TRUE(s.doc->selection.empty());
        ExpectSound();
    }
    EXPECT_FALSE(mem.entered);
}

TEST_F(DevText, DuplicateStaysInItsGroupFiveMillimetresOnUnselected) {
    TKgroup* g = GroupTexts();
    T->size = 16;
    Select({T});
    TKstring* copy = DuplicateFirstSelectedText(ctx);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(s.fig().texts.back().get(), copy);
    EXPECT_DOUBLE_EQ(copy->bounds.x, T->bounds.x + 5);
    EXPECT_DOUBLE_EQ(copy->bounds.y, T->bounds.y + 5);
    EXPECT_DOUBLE_EQ(copy->bounds.w, T->bounds.w);
    EXPECT_EQ(copy->lines, T->lines);
    EXPECT_EQ(copy->size, 16);
    EXPECT_EQ(copy->parent, g);
    EXPECT_EQ(g->children.back(), copy);
    EXPECT_EQ(copy->selected, 0);
    EXPECT_EQ(T->selected, 0);
    EXPECT_TRUE(s.doc->selection.empty());
    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(modified, 1);
    ExpectSound();
}

TEST_F(DevText, DeleteCommandTakesTheTextOutOfItsGroup) {
    GroupTexts();
    Select({U});
    EXPECT_TRUE(DeleteFirstSelectedText(ctx));
    EXPECT_EQ(s.fig().texts.size(), 1u);
    EXPECT_EQ(s.fig().texts[0].get(), T);
    EXPECT_TRUE(s.fig().groups.empty());
    EXPECT_EQ(T->parent, nullptr);
    EXPECT_EQ(Undo(), 1u);
    ExpectSound();
}

TEST_F(DevText, MenuCommandsActOnlyWhenTheFirstSelectedIsAText) {
    Answer("changed");
    const auto texts = s.fig().texts.size();
    for (auto sel : {std::vector<TKelement*>{}, std::vector<TKelement*>{A, T}}) {
        ClearSelection(s.doc->selection, false);
        for (TKelement* e : sel) AddToSelection(s.doc->selection, e, false);
        EXPECT_FALSE(EditFirstSelectedText(ctx, mem, FakeMeasure));
        EXPECT_EQ(DuplicateFirstSelectedText(ctx), nullptr);
        EXPECT_FALSE(DeleteFirstSelectedText(ctx));
        EXPECT_EQ(s.doc->selection.size(), sel.size());
    }
    EXPECT_TRUE(shown.empty()) << "no dialog";
    EXPECT_EQ(s.fig().texts.size(), texts);
    EXPECT_EQ(Undo(), 0u);
    EXPECT_EQ(T->lines, Lines{"first"});

    // With the text first, edit runs the dialog and clears the selection.
    Select({T, A});
    EXPECT_TRUE(EditFirstSelectedText(ctx, mem, FakeMeasure));
    EXPECT_EQ(T->lines, Lines{"changed"});
    EXPECT_TRUE(s.doc->selection.empty());
    EXPECT_EQ(Undo(), 1u);
}

TEST_F(DevText, TheStoredLastTextStyleIsUsedOnceByTheFirstNewText) {
    options().sLastTextFontName = "Stored";
    options().iLastTextFontSize = 24;
    options().iLastTextLineSpaceMM = 7;
    options().sLastTextFontColor = 0x123456;
    mem.offerStored = true;
    const TextStyle fresh = TextStyle::Of(TKstring());
    Answer(std::nullopt);
    EditText(ctx, T, {}, mem, FakeMeasure);  // editing a text leaves the offer
    EditText(ctx, nullptr, {}, mem, FakeMeasure);
    EditText(ctx, nullptr, {}, mem, FakeMeasure);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].font, "Stored") << "the first new text of the run";
    EXPECT_EQ(shown[1].sizeText, "24");
    EXPECT_EQ(shown[1].lineSpacing, 7);
    EXPECT_EQ(shown[1].color, 0x123456u);
    EXPECT_EQ(shown[2].font, fresh.font) << "once only, even after a cancel";
    EXPECT_EQ(shown[2].sizeText, std::to_string(fresh.size));

    // A text entered since: the next new text starts with its style.
    ctx.editTextDialog = [this](TextDialogValues& v) {
        shown.push_back(v);
        v.text = "x";
        v.font = "Other";
        v.sizeText = "18";
        return true;
    };
    EditText(ctx, nullptr, {60, 60}, mem, FakeMeasure);
    EditText(ctx, nullptr, {60, 60}, mem, FakeMeasure);
    EXPECT_EQ(shown.back().font, "Other");
    EXPECT_EQ(shown.back().sizeText, "18");
    EXPECT_EQ(options().sLastTextFontName, "Other");

    // Offered but a text was entered first in this run: the template wins.
    TextMemory later;
    later.offerStored = true;
    later.entered = true;
    later.templateStyle = TextStyle{"Tmpl", 11, 1, 0};
    EXPECT_EQ(DialogValuesFor(nullptr, later).font, "Tmpl");
}

// The text tool's gestures: a click on paper asks for a new text there, a
// click on a text edits it, a double click on a text edits it, a drag moves.
using Row = steptable::Row<std::function<ViewRedraw()>, ToolPreview>;

TEST_F(DevText, TextToolClicksAndDoubleClicks) {
    ToolHost host;
    host.Select(DevTool::Text);
    textMemory() = {};
    auto input = [this](ScreenPoint p) {
        ViewInput in;
        in.px = p;
        in.mm = s.v.ScreenToLayout(*s.doc, p.x, p.y);
        in.button = kButtonLeft;
        return in;
    };
    auto click = [&, this](ScreenPoint p) {
        return [&host, this, input, p] {
            ViewInput in = input(p);
            in.buttons = kButtonLeft;
            host.Press(in, ctx);
            in.buttons = 0;
            return host.Release(in, ctx);
        };
    };
    auto doubleClick = [&, this](ScreenPoint p) {
        return [&host, this, input, p] { return host.DoubleClick(input(p), ctx); };
    };
    const ScreenPoint paper = s.Px(60, 120), onT = s.Px(151, 21), onA = s.Px(30, 30);
    const size_t texts = s.fig().texts.size();
    auto lastDialog = [this](const char* caption, const char* text) {
        return [this, caption, text](const ToolPreview&) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().caption, caption);
            EXPECT_EQ(shown.back().text, text);
        };
    };
    const int fig = static_cast<int>(ViewRedraw::Figure);
    Answer("new");
    std::vector<Row> rows = {
        {"click on paper: a new text", click(paper), 0, lastDialog("文字の入力", ""), 0, 1, fig,
         -1},
        {"click on a part: a new text too, the selection cleared first", click(onA), 0,
         lastDialog("文字の入力", ""), 0, 2, fig, -1},
        {"click on T edits it", click(onT), 0, lastDialog("文字の編集", "first"), 0, 3, fig, -1},
        {"double click on T edits it", doubleClick(onT), 0, lastDialog("文字の編集", "new"), 0, 4,
         fig, -1},
        {"double click on paper: nothing", doubleClick(paper), 0, nullptr, 0, 4, -1, -1},
    };
    steptable::Run<std::function<ViewRedraw()>, ToolPreview>(
        rows, [&host, this](const std::function<ViewRedraw()>& f) {
            steptable::Outcome<ToolPreview> o;
            o.redraw = static_cast<int>(f());
            o.state = host.tool().State();
            o.selection = s.doc->selection.size();
            o.undo = Undo();
            return o;
        });
    EXPECT_EQ(s.fig().texts.size(), texts + 2);
    const TKstring& made = *s.fig().texts[texts];
    const Point2D at = s.v.ScreenToLayout(*s.doc, paper.x, paper.y);
    EXPECT_DOUBLE_EQ(made.bounds.x, at.x);
    EXPECT_DOUBLE_EQ(made.bounds.y, at.y);
    EXPECT_EQ(T->lines, Lines{"new"});
    EXPECT_EQ(shown.size(), 4u);
    textMemory() = {};
    ExpectSound();
}

}  // namespace
