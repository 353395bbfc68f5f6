/*
 * Creates, edits, deletes and duplicates the text elements of the development figure. EditText
 * fills the dialog through DialogValuesFor and hands the accepted values to ApplyTextDialog, which
 * splits the lines, stores the style, fits the box and ends in FinishEdit. The style last entered
 * is shared through TextMemory and the options, so that a new text can start with it. The
 * functions for the first selected text build on the same steps. The figure owns the texts, while
 * selection and groups hold plain pointers that must go before a text is destroyed.
 */
#include "views/development/tools/TextOps.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "platform/Strings.h"
#include "views/DisplayState.h"
#include "views/development/tools/ToolContext.h"
#include "views/output/RenderFigure.h"

namespace {

constexpr int kStrNewTextCaption = 154;   // "文字の入力"
constexpr int kStrEditTextCaption = 155;  // "文字の編集"

bool HasDevelopment(const ToolContext& ctx) {
    return ctx.doc && ctx.doc->development && ctx.view;
}

template <class T>
void EraseValue(std::vector<T*>& v, const T* x) {
    // remove shifts the kept pointers forward in their order, and erase cuts off the tail; a
    // pointer that is not in the list changes nothing.
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// The end of every text edit: page grid, one undo entry, the modified flag
// and a redraw of the figure.
void FinishEdit(ToolContext& ctx) {
    ctx.view->UpdatePageGrid(*ctx.doc, false);
    ctx.doc->PushUndoDevelopment(0);
    ctx.Modified();
    ctx.Redraw(ViewRedraw::Figure);
}

}  // namespace

TextStyle TextStyle::Of(const TKstring& t) {
    return {t.font, t.size, t.lineSpacing, t.color};
}

void TextStyle::ApplyTo(TKstring& t) const {
    t.font = font;
    t.size = size;
    t.lineSpacing = lineSpacing;
    t.color = color;
}

TextMemory& textMemory() {
    // One instance for the whole run, made at the first call; callers share it by reference.
    static TextMemory memory;
    return memory;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
    // Qt's editors break lines with a bare "\n": every piece counts, so an
    // empty line typed between two others stays a line.
    std::vector<std::string> lines;
    size_t start = 0;
    // The text "a\r\n\r\nb" gives "a", an empty line and "b". An empty text gives one empty line,
    // and a break at the end adds an empty last line.
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        lines.push_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string JoinTextLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // SplitTextLines takes the "\r" off again, so lines without breaks of their own survive
        // the way to the dialog and back.
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// Skips leading space, takes one sign and stops at the first character that is no digit: " 12pt"
// gives 12, "-3" gives -3, and a text without digits gives 0.
int ReadWholeNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value cannot overflow however long the text is; larger
        // numbers stop at the ends of the int range.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

LineExtent MeasureLineWithFont(const TextStyle& style, const std::string& line) {
    const QFontMetricsF fm = PlacedTextMetrics(style.font, style.size);
    const double pxPerMM = kTextLayoutDpi / 25.4;
    return {fm.horizontalAdvance(QString::fromStdString(line)) / pxPerMM, fm.height() / pxPerMM};
}

void FitTextBox(TKstring& t, const MeasureLine& measure) {
    const TextStyle style = TextStyle::Of(t);
    double w = 0, h = 0;
    for (const std::string& line : t.lines) {
        const LineExtent e = measure(style, line);
        w = std::max(w, e.w);
        h += e.h;
    }
    // Spacing lies between lines only: three lines of height 5 with spacing 2 give 15 + 4 = 19.
    if (t.lines.size() > 1) h += static_cast<double>(t.lines.size() - 1) * t.lineSpacing;
    t.bounds.w = w;
    t.bounds.h = h;
}

TextDialogValues DialogValuesFor(const TKstring* existing, TextMemory& mem) {
    TextDialogValues v;
    TextStyle style;
    if (existing) {
        v.caption = platform::LoadStr(kStrEditTextCaption);
        v.text = JoinTextLines(existing->lines);
        style = TextStyle::Of(*existing);
    } else {
        v.caption = platform::LoadStr(kStrNewTextCaption);
        // A new text takes its style from the saved options if they are still on offer and nothing
        // was entered in this run, else from the last style, else from a fresh TKstring. Editing
        // an existing text leaves the memory as it is.
        if (mem.offerStored && !mem.entered) {
            const Options& o = options();
            style = {o.sLastTextFontName, o.iLastTextFontSize, o.iLastTextLineSpaceMM,
                     static_cast<uint32_t>(o.sLastTextFontColor)};
        } else if (mem.templateStyle) {
            style = *mem.templateStyle;
        } else {
            style = TextStyle::Of(TKstring());
        }
        // The offer ends once a new text's dialog has been filled, even if the user then cancels
        // it.
        mem.offerStored = false;
    }
    v.font = style.font;
    v.sizeText = std::to_string(style.size);
    v.lineSpacing = style.lineSpacing;
    v.color = style.color;
    return v;
}

TextEdit ApplyTextDialog(ToolContext& ctx, TextMemory& mem, TKstring* existing, Point2D atMM,
                         const TextDialogValues& v, const MeasureLine& measure) {
    if (!HasDevelopment(ctx)) return TextEdit::Nothing;
    DevFigure& fig = *ctx.doc->development;
    std::vector<std::string> lines = SplitTextLines(v.text);
    // Line breaks alone would make a text of no width that no click finds.
    const bool emptied = std::all_of(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.empty(); });
    if (emptied) {
        // A new text left empty creates nothing and leaves no undo entry; an existing one that was
        // emptied is deleted.
        if (!existing) return TextEdit::Nothing;
        DeleteText(ctx, *existing);
        return TextEdit::Deleted;
    }
    TKstring* t = existing;
    if (!t) {
        fig.texts.push_back(std::make_unique<TKstring>());
        // The figure owns the text through its unique_ptr, so this pointer stays valid even when
        // the vector grows.
        t = fig.texts.back().get();
        // The position must be set before snapping, which starts from the place of the click.
        t->bounds.x = atMM.x;
        t->bounds.y = atMM.y;
        if (ctx.snapToGrid || displayState().ShowGuides)
            ctx.view->SnapToGuides(*t, false, ctx.snapToGrid, ctx.gridMM);
    }
    t->lines = std::move(lines);
    const TextStyle style{v.font, ReadWholeNumber(v.sizeText), v.lineSpacing, v.color};
    style.ApplyTo(*t);
    // The next new text starts with this style, in this run and the next.
    mem.templateStyle = style;
    mem.entered = true;
    Options& o = options();
    o.sLastTextFontName = style.font;
    o.iLastTextFontSize = style.size;
    o.iLastTextLineSpaceMM = style.lineSpacing;
    o.sLastTextFontColor = static_cast<int>(style.color);
    // Measures with the lines and style stored above, so it must follow both; FinishEdit then sees
    // the new box.
    FitTextBox(*t, measure);
    FinishEdit(ctx);
    return existing ? TextEdit::Changed : TextEdit::Created;
}

TextEdit EditText(ToolContext& ctx, TKstring* existing, Point2D atMM, TextMemory& mem,
                  const MeasureLine& measure) {
    if (!HasDevelopment(ctx) || !ctx.editTextDialog) return TextEdit::Nothing;
    TextDialogValues v = DialogValuesFor(existing, mem);
    // The dialog writes its results into v. A false return leaves the figure and its undo history
    // untouched.
    if (!ctx.editTextDialog(v)) return TextEdit::Cancelled;
    return ApplyTextDialog(ctx, mem, existing, atMM, v, measure);
}

void DeleteText(ToolContext& ctx, TKstring& t) {
    if (!HasDevelopment(ctx)) return;
    DevFigure& fig = *ctx.doc->development;
    auto it = std::find_if(fig.texts.begin(), fig.texts.end(),
                           [&t](const auto& p) { return p.get() == &t; });
    // A text that this figure does not own is left alone, and no undo entry is made.
    if (it == fig.texts.end()) return;
    // Selection and group let go of the text first, because the erase below destroys it and t may
    // not be used after that.
    RemoveFromSelection(ctx.selection(), &t);
    if (TKgroup* g = t.parent) EraseValue<TKelement>(g->children, &t);
    fig.texts.erase(it);
    fig.TidyGroups();
    FinishEdit(ctx);
}

TKstring* FirstSelectedText(ToolContext& ctx) {
    if (!HasDevelopment(ctx)) return nullptr;
    const SelectionList& sel = ctx.selection();
    // Only the first selected element counts: a text further back in the selection is not found.
    if (sel.empty() || sel.front()->kind != kElementText) return nullptr;
    return static_cast<TKstring*>(sel.front());
}

bool EditFirstSelectedText(ToolContext& ctx, TextMemory& mem, const MeasureLine& measure) {
    TKstring* t = FirstSelectedText(ctx);
    if (!t) return false;
    EditText(ctx, t, {t->bounds.x, t->bounds.y}, mem, measure);
    // An emptied dialog may have deleted the text, so t is not touched from here on.
    ClearSelection(ctx.selection(), true);
    // Also runs after a cancelled dialog, when FinishEdit was not reached.
    ctx.view->UpdatePageGrid(*ctx.doc, false);
    ctx.Redraw(ViewRedraw::Figure);
    return true;
}

bool DeleteFirstSelectedText(ToolContext& ctx) {
    TKstring* t = FirstSelectedText(ctx);
    if (!t) return false;
    ClearSelection(ctx.selection(), true);
    DeleteText(ctx, *t);
    return true;
}

TKstring* DuplicateFirstSelectedText(ToolContext& ctx) {
    TKstring* src = FirstSelectedText(ctx);
    if (!src) return nullptr;
    DevFigure& fig = *ctx.doc->development;
    // The copy links the two through their source links, which only a
    // figure copy uses: the original keeps its own.
    TKelement* link = src->sourceLink;
    auto copy = std::make_unique<TKstring>(*src);
    src->sourceLink = link;
    copy->sourceLink = nullptr;
    // Shifted both ways so that the copy does not lie exactly over the original.
    copy->Move(kDuplicateOffsetMM, kDuplicateOffsetMM);
    copy->selected = 0;
    copy->parent = src->parent;
    // The copy joins the same group as the original; the group gets a plain pointer, and ownership
    // goes to the figure below.
    if (copy->parent) copy->parent->children.push_back(copy.get());
    // Taken before the move, which leaves copy empty.
    TKstring* made = copy.get();
    fig.texts.push_back(std::move(copy));
    fig.UpdateExtent(true);
    FinishEdit(ctx);
    // Neither text stays selected; the caller gets the new one as the result.
    ClearSelection(ctx.selection(), true);
    return made;
}
