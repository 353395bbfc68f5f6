#pragma once
// What the five pages of the settings sheet show, as plain values, and the
// rules that move them between the options, the current document and the
// pages. The Qt pages (SettingsSheet.h) only put these values into their
// controls and read them back; everything here runs without a window.
#include <QString>
#include <cstdint>
#include <functional>

#include "app/settings/ShellOptions.h"

class PMdoc;
struct DocSettings;

namespace sheet {

// Line styles of the current document. The choices are radio positions:
// cut 0 solid, 1 none; mountain and valley 0 solid, 1 none, 2 dashed.
struct LineStylePage {
    int cutChoice = 0;
    int mountainChoice = 0;
    int valleyChoice = 0;
    int whiteGaps = 0;      // bDrawWhiteLineBefore
    int omitFlatEdges = 0;  // bOmitFlatEdge
    int flatEdgeAngle = 0;  // 0..180
    bool operator==(const LineStylePage&) const = default;
};

// One row per entry of the user shortcut table: the key list's text ("",
// " " or "A".."Z") and the three modifier boxes.
struct ShortcutPage {
    QString keyText[kUserShortcutCount];
    int alt[kUserShortcutCount] = {};
    int ctrl[kUserShortcutCount] = {};
    int shift[kUserShortcutCount] = {};
    bool operator==(const ShortcutPage&) const = default;
};

struct GeneralPage {
    int soundForPick = 0;
    int zoomWheelInvert = 0;
    int invertEdgeId = 0;    // the document's
    QString edgeNumberSize;  // the document's, as the combo's text
    int checkNewVersion = 0;
    int backUpOldFile = 0;
    int keepCentreAfterRotate = 0;
    int animateFaceCheck = 0;
    int gridSize = 0;            // 1..50
    float overflowWidth = 0.0f;  // 1.0..50.0
    QString viewerPath;
    bool operator==(const GeneralPage&) const = default;
};

struct AdvancedPage {
    int textureSmooth = 0;
    int mipmapForPrint = 0;
    int mergeOrphanEdges = 0;
    int mergeNearEdges = 0;
    double mergeDistance = 0.0;
    int fixOldFlaps = 0;
    int connectOutlines = 0;
    int paintFlapWithNeighbour = 0;
    int maxFlapAngle = 0;  // 45..90
    int undoCount = 0;     // 0..100
    int slideToWhite = 0;  // no visible control; kept as it is
    bool operator==(const AdvancedPage&) const = default;
};

// The colour page edits the display colour table at once and the dash
// patterns are written into the document at once, so neither is here.
struct SheetPages {
    LineStylePage lineStyle;
    ShortcutPage shortcuts;
    GeneralPage general;
    AdvancedPage advanced;
    bool operator==(const SheetPages&) const = default;
};

// The pages as they open over the options and the document `doc`.
SheetPages FillPages(const PMdoc& doc);

// The sheet's OK: the document takes the line styles (and its development is
// classified again), the line-style options follow the document, the
// shortcut table and the options take the pages, and the undo lists are
// trimmed. `reloadEdgeColours` (may be empty) runs when a development
// exists. Returns the update hint for the views: the texture-filter hint when
// the texture smoothing changed, else 0.
int ApplyPages(const SheetPages& pages, PMdoc& doc,
               const std::function<void()>& reloadEdgeColours = {});

// Radio choice of a stored line type and back. A type with no choice shows
// as choice 0.
int CutChoice(int type);
int CutType(int choice);
int MountainChoice(int type);
int MountainType(int choice);
int ValleyChoice(int type);
int ValleyType(int choice);

// The key list's text for a table entry and back (see ApplyPages).
void ShortcutRowFromEntry(const UserShortcut& e, QString& text, int& alt, int& ctrl, int& shift);
void EntryFromShortcutRow(UserShortcut& e, const QString& text, int alt, int ctrl, int shift);

// The edge-number size of the combo's text: its leading number (0 when there
// is none), held between 4 and 50.
int EdgeNumberSize(const QString& text);

// The six fields of the dash dialog for a pattern: "%.1f" of each length
// above 0, empty otherwise.
void DashTexts(const double pattern[6], QString texts[6]);
// The pattern the dialog's six fields give: each length read as a number
// (0 when it is not one), at most 100, rounded to 0.1; the pairs count up to
// the first with a length of 0 or less, the rest holds -1. No pair at all
// gives the line's default pattern.
void DashPattern(const QString texts[6], bool mountain, double pattern[6]);

// Whether the program at `path` may be the viewer: its file name, without
// ".exe", starts with the product word and is not the designer itself.
bool IsViewerProgram(const QString& path);

// Drops the oldest entries of the development and model undo lists until
// neither holds more than `size`; the redo lists stay.
void TrimUndoLists(PMdoc& doc, int size);

}  // namespace sheet
