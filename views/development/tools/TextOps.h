#pragma once
// The edits of placed texts, as plain functions on the document and the
// view's ports: the text input dialog's values for a new or an existing
// text, a dialog's answer applied (a new text, a changed one, or an emptied
// one deleted), the box measured from the font, and the text menu's delete,
// duplicate and edit. The text tool and the shell's commands both call them;
// the dialog itself is the ToolContext's editTextDialog port.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Geometry.h"

struct ToolContext;
class TKstring;

// What the text input dialog shows and, on OK, hands back.
struct TextDialogValues {
    std::string caption;
    // The lines joined with "\r\n" when shown; on OK whatever line breaks
    // the editor gives (Qt's editors give "\n").
    std::string text;
    std::string font;
    std::string sizeText;  // points, as typed
    int lineSpacing = 2;   // whole millimetres
    uint32_t color = 0;    // 0x00BBGGRR
};

// The style of a text: what a new text starts with.
struct TextStyle {
    std::string font;
    int size = 10;        // points
    int lineSpacing = 2;  // whole millimetres
    uint32_t color = 0;

    static TextStyle Of(const TKstring& t);
    void ApplyTo(TKstring& t) const;
    bool operator==(const TextStyle&) const = default;
};

// What the text tool remembers for the run of the program: the style of the
// last text entered (a default text's before the first), and whether the
// style stored by the last run is still to be offered.
struct TextMemory {
    std::optional<TextStyle> templateStyle;
    // Set at start from bLoadLastTextInfo; the first new text of the run
    // uses the stored style (options' sLastText*) and clears it, so that it
    // is used once.
    bool offerStored = false;
    // A text has been entered during this run.
    bool entered = false;
};
// The program's memory (the shell sets offerStored at start).
TextMemory& textMemory();

// The dialog's text as lines: split at each "\n" with empty pieces kept (an
// empty line typed between two lines stays), one "\r" at the end of a piece
// dropped. A trailing line break leaves an empty last line.
std::vector<std::string> SplitTextLines(const std::string& text);
// The lines joined with "\r\n", as the dialog shows an existing text.
std::string JoinTextLines(const std::vector<std::string>& lines);
// The size text read as a whole number (leading blanks, a sign, digits);
// 0 when it starts with none.
int ReadWholeNumber(const std::string& text);

// One line's width and height in millimetres in a style.
struct LineExtent {
    double w = 0;
    double h = 0;
};
using MeasureLine = std::function<LineExtent(const TextStyle&, const std::string&)>;
// The font's own measure: the face (with the program's substitutions) at the
// size in points, laid out as the drawing lays it out (PlacedTextMetrics);
// the height is the font's ascent plus descent, also for an empty line.
LineExtent MeasureLineWithFont(const TextStyle& style, const std::string& line);
// The text's box from its lines: the widest line, and the lines' heights
// plus the line spacing between each two lines (none for a single line).
// Its corner stays.
void FitTextBox(TKstring& t, const MeasureLine& measure);

// The dialog's values for `existing` (its lines and style, caption "文字の
// 編集"), or for a new text (empty text, caption "文字の入力", the stored
// style when the memory still offers it, which uses it up, else the
// template's).
TextDialogValues DialogValuesFor(const TKstring* existing, TextMemory& mem);

// What became of an EditText.
enum class TextEdit { Cancelled, Nothing, Created, Changed, Deleted };
// Applies an OK of the dialog. A text with no characters but line breaks
// counts as empty. Empty text: an existing text is deleted
// (DeleteText, one undo entry), a new one is not made. Otherwise a new text
// is appended with its corner at `atMM` (snapped when the grid snap or the
// guides are on), or the existing text's lines replaced; the style comes
// from the dialog and becomes the template and the last-text options; the
// box is measured; page grid, one undo entry, modified flag, redraw.
TextEdit ApplyTextDialog(ToolContext& ctx, TextMemory& mem, TKstring* existing, Point2D atMM,
                         const TextDialogValues& v, const MeasureLine& measure);
// Runs the dialog through ctx.editTextDialog for `existing` or a new text at
// `atMM` and applies an OK. Nothing without a development or the port.
TextEdit EditText(ToolContext& ctx, TKstring* existing, Point2D atMM,
                  TextMemory& mem = textMemory(), const MeasureLine& measure = MeasureLineWithFont);

// Deletes the text: out of the selection, its group and the text list;
// groups left empty go and groups left with one child are dissolved; the
// extent, the page grid, one undo entry, the modified flag, a redraw.
void DeleteText(ToolContext& ctx, TKstring& t);
// The first selected element when it is a text, else null.
TKstring* FirstSelectedText(ToolContext& ctx);
// The text menu's commands, on the first selected element only when it is a
// text (false and nothing done otherwise).
// Edit: EditText on it, then the selection cleared, the page grid, a redraw.
bool EditFirstSelectedText(ToolContext& ctx, TextMemory& mem = textMemory(),
                           const MeasureLine& measure = MeasureLineWithFont);
// Delete: DeleteText, the selection cleared.
bool DeleteFirstSelectedText(ToolContext& ctx);
// Duplicate: a copy 5 mm right of and below it, unselected, in the same
// group, appended to the texts; extent, page grid, one undo entry, modified
// flag, the selection cleared, a redraw. Returns the copy.
TKstring* DuplicateFirstSelectedText(ToolContext& ctx);
// How far a duplicate lies from its original, right and down (millimetres).
constexpr double kDuplicateOffsetMM = 5.0;
