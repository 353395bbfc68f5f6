/*
 * Pairs the stored name of each plain setting with the field that holds it, so that reading and
 * writing cannot drift apart. The visitor receives the field by reference, which lets the same
 * walk fill it or read it, and the field's type selects the visitor's overload and with it the
 * stored form. Most fields come from the two option objects passed in; the display colours come
 * from a global table instead.
 */
#pragma once
// The plain values of section MyOptions, by name and field, in the order they
// are written: the settings load and save walk it, and so do the tests.
#include <cstdio>

#include "app/settings/ShellOptions.h"
#include "views/gl/DisplayColors.h"
#include "core/base/Options.h"

namespace settings {

// Calls v(name, field) for every value that is read and written as it is
// (the document's values, the last-text block and the shortcut table have
// rules of their own).
template <class Visitor>
void ForEachPlainOption(Options& o, ShellOptions& so, Visitor&& v) {
    // Each string is the key in the profile, odd spellings included. Changing one orphans the
    // value stored under the old key, and the field then keeps whatever it held before the load.
    v("bFirstLaunch", o.bFirstLaunch);
    v("bCheckNewVersionAtStart", so.bCheckNewVersionAtStart);
    v("bBackUpOldFile", o.bBackUpOldFile);
    v("bDontShowMessageBox_DeleteObjectWithTenkaizu",
      so.bDontShowMessageBox_DeleteObjectWithTenkaizu);
    v("bDispFirstFaceNumCheckAlartDialog", o.bDispFirstFaceNumCheckAlartDialog);
    v("iUndoStackSize", o.iUndoStackSize);
    v("bUseEdgeColor", so.bUseEdgeColor);
    v("bSoundForPick", so.bSoundForPick);
    v("bZoomWheelInvert", so.bZoomWheelInvert);
    v("bTextureSmooth", o.bTextureSmooth);
    v("bUseAnimationForFaceCheck", so.bUseAnimationForFaceCheck);
    v("iFaceCheckAnimationSpeedIndex", so.iFaceCheckAnimationSpeedIndex);
    v("iPartsSeparateIndex", o.iPartsSeparateIndex);
    v("iModelViewParsSlide", so.iModelViewParsSlide);
    v("bSnapToGrid", so.bSnapToGrid);
    v("iGridSizeMM", so.iGridSizeMM);
    // The parts list's check box writes this as 0 or 1 and is set from it on a rebuild.
    v("bDispPartsName", so.bDispPartsName);
    v("bApplyTransparencyToEdgeDraw", so.bApplyTransparencyToEdgeDraw);
    v("bUseOpenGLToDrawEdgeID", so.bUseOpenGLToDrawEdgeID);
    v("bKeepCenterAfterRotate", so.bKeepCenterAfterRotate);
    v("bMergeNearEdgeOnTenkaizu", o.bMergeNearEdgeOnTenkaizu);
    v("dMergeNearEdgeOnTenkaizuEPSMM", o.dMergeNearEdgeOnTenkaizuEPSMM);
    v("dMergeNearEdgeOnTenkaizuEPSMMByDialog", so.dMergeNearEdgeOnTenkaizuEPSMMByDialog);
    v("bTenkaizuScaleAuto", o.bTenkaizuScaleAuto);
    v("bUseUserSpecifiedDefaultTenkaizuScale", so.bUseUserSpecifiedDefaultTenkaizuScale);
    v("defaultTenkaizuScale", so.defaultTenkaizuScale);
    v("iMaxFlapBaseAngle", o.iMaxFlapBaseAngle);
    v("bSetFlapAngleAutoForOldKVX", o.bSetFlapAngleAutoForOldKVX);
    v("bAutoMergeOrphanEdgesWhenOpenModel", o.bAutoMergeOrphanEdgesWhenOpenModel);
    v("bNoPrintBrankPage", so.bNoPrintBrankPage);
    v("bLineAlpha", so.bLineAlpha);
    v("dLineAlphaValue", so.dLineAlphaValue);
    v("bPrintPageNumber", so.bPrintPageNumber);
    v("bPrintTombo", so.bPrintTombo);
    v("iResolutionID", so.iResolutionID);
    v("iLineWidthID", so.iLineWidthID);
    v("bConnectOutlineEdgesWhenOutput", so.bConnectOutlineEdgesWhenOutput);
    v("bPaintFlapWithNeighboringFaceInsteadOfOffsetFill",
      so.bPaintFlapWithNeighboringFaceInsteadOfOffsetFill);
    v("iVirtualFlapHeightMM", so.iVirtualFlapHeightMM);
    v("bUseMIPMAPforPrint", so.bUseMIPMAPforPrint);
    v("bSlideColorToWhite", so.bSlideColorToWhite);
    v("iPaperType", o.iPaperType);
    v("iPaperLayout", o.iPaperLayout);
    v("iPaperMarginSideMM", o.iPaperMarginSideMM);
    v("iPaperMarginTopMM", o.iPaperMarginTopMM);
    v("dPaperOtherWidthMM", o.dPaperOtherWidthMM);
    v("dPaperOtherHeightMM", o.dPaperOtherHeightMM);
    v("bDrawWhiteLineBefore", so.bDrawWhiteLineBefore);
    v("bOmitFlatEdge", o.bOmitFlatEdge);
    v("iFlatEdgeAngle", o.iFlatEdgeAngle);
    // ApplyOptionsToDocument copies these three styles and the dot values below into a document,
    // so a new line style field needs a line there too.
    v("iMountainLineStyle", so.iMountainLineStyle);
    v("iValleyLineStyle", so.iValleyLineStyle);
    v("iCutLineStyle", so.iCutLineStyle);
    // One buffer serves all the numbered names, so a visitor that keeps a name beyond its call
    // must copy it. The longest pattern has 13 letters, an int takes at most 11 characters, and
    // the line feed and the terminator make 26 of the 32 bytes.
    char name[32];
    // Gives dMountainDot0 to dMountainDot5. The limit must match the array's size and the loop in
    // ApplyOptionsToDocument.
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "dMountainDot%d", i);
        v(name, so.dMountainDot[i]);
    }
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "dValleyDot%d", i);
        v(name, so.dValleyDot[i]);
    }
    for (int i = 0; i < kDisplayColorCount; ++i) {
        std::snprintf(name, sizeof name, "color_%d", i);
        // These entries belong to neither o nor so: a reading visitor changes the program's
        // display colours whichever option objects were passed.
        v(name, displayColorTable().entries[i]);
    }
    // The custom colours' names end in a line feed, as they always have.
    for (int i = 0; i < kCustomColorCount; ++i) {
        // The line feed is part of the key, so a lookup of iCustomColors0 without it finds
        // nothing.
        std::snprintf(name, sizeof name, "iCustomColors%d\n", i);
        v(name, so.CustomColors[i]);
    }
    v("iCustomColorIndex", so.iCustomColorIndex);
}

}  // namespace settings
