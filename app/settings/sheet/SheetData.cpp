/*
 * Carries settings between their homes (the two option stores and the current document) and plain
 * page values, with no window involved. FillPages only reads; ApplyPages writes back, and both go
 * through the same small converters for line types, shortcut rows and the edge-number size.
 * ApplyPages writes the document's line settings first, has its edges classified again and then
 * copies those settings into the options, so that order matters. The undo lists are cut last, once
 * the new limit is stored. The dash converters and the viewer test stand apart from this round
 * trip.
 */
#include "app/settings/sheet/SheetData.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "app/dialogs/DataExchange.h"
#include "core/base/Globals.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"

namespace sheet {

// Any stored type other than 0 gives choice 1, so a 3 in the document comes back from CutType as 1
// after OK.
int CutChoice(int type) {
    return type == 0 ? 0 : 1;
}
int CutType(int choice) {
    return choice == 0 ? 0 : 1;
}
// The dashed mountain style is stored as 3, not 2: type 3 gives choice 2 and MountainType turns it
// back into 3. A stored 2 shows as choice 0 and is written back as 0.
int MountainChoice(int type) {
    return type == 1 ? 1 : type == 3 ? 2 : 0;
}
int MountainType(int choice) {
    return choice == 1 ? 1 : choice == 2 ? 3 : 0;
}
// Here the dashed style is stored as 2, so choice and type share their numbers, unlike the
// mountain pair.
int ValleyChoice(int type) {
    return type == 1 || type == 2 ? type : 0;
}
int ValleyType(int choice) {
    return choice == 1 || choice == 2 ? choice : 0;
}

void ShortcutRowFromEntry(const UserShortcut& e, QString& text, int& alt, int& ctrl, int& shift) {
    // An entry without a key shows an empty row.
    if (e.key == 0) {
        text.clear();
        alt = ctrl = shift = 0;
        return;
    }
    text = QString(QChar(e.key));
    // Ctrl and Shift with A are stored as key 65 and fVirt 1 + 8 + 4 = 13, which gives "A", ctrl
    // 1, shift 1, alt 0.
    ctrl = (e.fVirt & 8) ? 1 : 0;
    shift = (e.fVirt & 4) ? 1 : 0;
    alt = (e.fVirt & 16) ? 1 : 0;
}

// An empty row clears the key alone and leaves fVirt as it was, which does no harm to the display
// because ShortcutRowFromEntry ignores the flags of an entry without a key. A space, or anything
// else outside A to Z, also gives key 0, so that row opens empty next time.
void EntryFromShortcutRow(UserShortcut& e, const QString& text, int alt, int ctrl, int shift) {
    if (text.isEmpty()) {
        e.key = 0;
        return;
    }
    const char16_t c = text.at(0).unicode();
    e.key = (c >= u'A' && c <= u'Z') ? c : 0;
    e.fVirt = static_cast<uint8_t>(1 | (ctrl ? 8 : 0) | (shift ? 4 : 0) | (alt ? 16 : 0));
}

int EdgeNumberSize(const QString& text) {
    // Text without a number reads as 0 and so ends at 4; "80" ends at 50.
    return std::clamp(dlg::LeadingInt(text), 4, 50);
}

void DashTexts(const double pattern[6], QString texts[6]) {
    for (int i = 0; i < 6; ++i) {
        // The -1 fillers of unused pairs become empty fields, which DashPattern reads as the end
        // of the pattern.
        texts[i] = pattern[i] > 0 ? QString::asprintf("%.1f", pattern[i]) : QString();
    }
}

// Fields "3", "1", "", "2", "4", "1" give 3, 1, -1, -1, -1, -1: the second pair lacks its first
// length, so the third is dropped although it is complete.
void DashPattern(const QString texts[6], bool mountain, double pattern[6]) {
    double v[6];
    for (int i = 0; i < 6; ++i) v[i] = std::min(dlg::LeadingDouble(texts[i]), 100.0);
    int pair = 0;
    for (; pair < 3; ++pair) {
        const double a = v[2 * pair], b = v[2 * pair + 1];
        // The negated test also stops at a NaN, which a plain "a <= 0" would let through.
        if (!(a > 0 && b > 0)) break;
        // The cast cuts off decimals, so adding 0.5 first rounds to the nearest tenth: 2.37
        // becomes 24.2, then 24, then 2.4.
        pattern[2 * pair] = static_cast<int>(a * 10 + 0.5) * 0.1;
        pattern[2 * pair + 1] = static_cast<int>(b * 10 + 0.5) * 0.1;
    }
    for (int i = 2 * pair; i < 6; ++i) pattern[i] = -1.0;
    // Only the filler above makes the first length negative, so this holds just when no pair
    // counted.
    if (pattern[0] < 0) {
        const DocSettings defaults;
        std::copy_n(mountain ? defaults.mountainDash : defaults.valleyDash, 6, pattern);
    }
}

bool IsViewerProgram(const QString& path) {
    // On Linux the program has no extension; a Windows name loses its ".exe".
    QString title = QFileInfo(path).fileName();
    // The ending must go before the comparisons, or the last one would miss the designer's own
    // name on Windows. That one rejects an exact match only; a longer name with the same start
    // passes.
    if (title.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) title.chop(4);
    if (title.left(8).compare(QStringLiteral("folderon"), Qt::CaseInsensitive) != 0) return false;
    return title.compare(QStringLiteral("folderon3"), Qt::CaseInsensitive) != 0;
}

void TrimUndoLists(PMdoc& doc, int size) {
    // A negative size cast directly to size_t would become a huge limit and drop nothing; as 0 it
    // empties both lists.
    const size_t limit = size < 0 ? 0 : static_cast<size_t>(size);
    while (doc.undoDevelopment.size() > limit) doc.undoDevelopment.pop_front();
    while (doc.undoModel.size() > limit) doc.undoModel.pop_front();
}

SheetPages FillPages(const PMdoc& doc) {
    const Options& o = options();
    const ShellOptions& so = shellOptions();
    // Line styles and the two edge-number values come from the document, the other values from the
    // options.
    const DocSettings& ds = doc.settings;
    SheetPages p;

    LineStylePage& l = p.lineStyle;
    l.cutChoice = CutChoice(ds.iCutLineType);
    l.mountainChoice = MountainChoice(ds.iYamaLineType);
    l.valleyChoice = ValleyChoice(ds.iTaniLineType);
    l.whiteGaps = ds.bDrawWhiteBkLine;
    l.omitFlatEdges = ds.bCullEdge;
    l.flatEdgeAngle = ds.iAngleEps;

    ShortcutPage& k = p.shortcuts;
    for (int r = 0; r < kUserShortcutCount; ++r) {
        ShortcutRowFromEntry(so.UserShortcutTable[r], k.keyText[r], k.alt[r], k.ctrl[r],
                             k.shift[r]);
    }

    GeneralPage& g = p.general;
    g.soundForPick = so.bSoundForPick;
    g.zoomWheelInvert = so.bZoomWheelInvert;
    g.invertEdgeId = ds.bEdgeIdReverse;
    g.edgeNumberSize = QString::number(ds.iEdgeNumberFontSize);
    g.checkNewVersion = so.bCheckNewVersionAtStart;
    g.backUpOldFile = o.bBackUpOldFile;
    g.keepCentreAfterRotate = so.bKeepCenterAfterRotate;
    g.animateFaceCheck = so.bUseAnimationForFaceCheck;
    g.gridSize = so.iGridSizeMM;
    g.overflowWidth = static_cast<float>(so.iVirtualFlapHeightMM);
    g.viewerPath = QString::fromStdString(o.sViewerPath);

    AdvancedPage& a = p.advanced;
    a.textureSmooth = o.bTextureSmooth;
    a.mipmapForPrint = so.bUseMIPMAPforPrint;
    a.mergeOrphanEdges = o.bAutoMergeOrphanEdgesWhenOpenModel;
    a.mergeNearEdges = o.bMergeNearEdgeOnTenkaizu;
    a.mergeDistance = o.dMergeNearEdgeOnTenkaizuEPSMM;
    a.fixOldFlaps = o.bSetFlapAngleAutoForOldKVX;
    a.connectOutlines = so.bConnectOutlineEdgesWhenOutput;
    a.paintFlapWithNeighbour = so.bPaintFlapWithNeighboringFaceInsteadOfOffsetFill;
    a.maxFlapAngle = o.iMaxFlapBaseAngle;
    a.undoCount = o.iUndoStackSize;
    a.slideToWhite = so.bSlideColorToWhite;
    return p;
}

namespace {

// Turns any nonzero value into 1. A bare cast to uint8_t would keep the low byte only and make 256
// a 0.
uint8_t Flag(int v) {
    return v ? 1 : 0;
}

}  // namespace

int ApplyPages(const SheetPages& p, PMdoc& doc, const std::function<void()>& reloadEdgeColours) {
    Options& o = options();
    ShellOptions& so = shellOptions();
    DocSettings& ds = doc.settings;
    // Must be read before the advanced page overwrites the option below, since the returned hint
    // depends on the difference.
    const uint8_t smoothBefore = o.bTextureSmooth;

    const LineStylePage& l = p.lineStyle;
    ds.bDrawWhiteBkLine = Flag(l.whiteGaps);
    ds.bCullEdge = Flag(l.omitFlatEdges);
    ds.iAngleEps = l.flatEdgeAngle;
    ds.iCutLineType = CutType(l.cutChoice);
    ds.iYamaLineType = MountainType(l.mountainChoice);
    ds.iTaniLineType = ValleyType(l.valleyChoice);
    if (doc.development) {
        ClassifyPartEdgeLines(*doc.development);
        // An empty std::function throws when called, hence the test.
        if (reloadEdgeColours) reloadEdgeColours();
    }
    // The line-style options follow the document, dash patterns included
    // (the dash dialog writes those into the document directly).
    so.bDrawWhiteLineBefore = ds.bDrawWhiteBkLine;
    o.bOmitFlatEdge = ds.bCullEdge;
    o.iFlatEdgeAngle = ds.iAngleEps;
    so.iMountainLineStyle = ds.iYamaLineType;
    so.iValleyLineStyle = ds.iTaniLineType;
    so.iCutLineStyle = ds.iCutLineType;
    std::copy_n(ds.mountainDash, 6, so.dMountainDot);
    std::copy_n(ds.valleyDash, 6, so.dValleyDot);

    const ShortcutPage& k = p.shortcuts;
    for (int r = 0; r < kUserShortcutCount; ++r) {
        EntryFromShortcutRow(so.UserShortcutTable[r], k.keyText[r], k.alt[r], k.ctrl[r],
                             k.shift[r]);
    }

    const GeneralPage& g = p.general;
    so.bSoundForPick = Flag(g.soundForPick);
    so.bZoomWheelInvert = Flag(g.zoomWheelInvert);
    ds.bEdgeIdReverse = Flag(g.invertEdgeId);
    ds.iEdgeNumberFontSize = EdgeNumberSize(g.edgeNumberSize);
    so.bCheckNewVersionAtStart = Flag(g.checkNewVersion);
    o.bBackUpOldFile = Flag(g.backUpOldFile);
    so.bKeepCenterAfterRotate = Flag(g.keepCentreAfterRotate);
    so.bUseAnimationForFaceCheck = Flag(g.animateFaceCheck);
    so.iGridSizeMM = g.gridSize;
    so.iVirtualFlapHeightMM = g.overflowWidth;
    o.sViewerPath = g.viewerPath.toStdString();

    const AdvancedPage& a = p.advanced;
    o.bTextureSmooth = Flag(a.textureSmooth);
    so.bUseMIPMAPforPrint = Flag(a.mipmapForPrint);
    o.bAutoMergeOrphanEdgesWhenOpenModel = Flag(a.mergeOrphanEdges);
    o.bMergeNearEdgeOnTenkaizu = Flag(a.mergeNearEdges);
    o.dMergeNearEdgeOnTenkaizuEPSMM = a.mergeDistance;
    o.bSetFlapAngleAutoForOldKVX = Flag(a.fixOldFlaps);
    so.bConnectOutlineEdgesWhenOutput = Flag(a.connectOutlines);
    so.bPaintFlapWithNeighboringFaceInsteadOfOffsetFill = Flag(a.paintFlapWithNeighbour);
    // Only the lower end is held here: 30 becomes 45, while 60 stays.
    o.iMaxFlapBaseAngle = a.maxFlapAngle <= 45 ? 45 : a.maxFlapAngle;
    o.iUndoStackSize = a.undoCount < 0 ? 0 : a.undoCount;
    so.bSlideColorToWhite = Flag(a.slideToWhite);

    // Uses the stored limit, already raised to at least 0, so a smaller undo count takes effect at
    // once and not at the next edit.
    TrimUndoLists(doc, o.iUndoStackSize);
    return o.bTextureSmooth != smoothBefore ? kHintTextureFilterChanged : 0;
}

}  // namespace sheet
