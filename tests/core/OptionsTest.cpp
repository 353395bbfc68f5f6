// Every option's default, as the settings tables give it.
#include <gtest/gtest.h>

#include "core/base/Options.h"

namespace {

// Builds one default Options and compares each numeric or flag setting with its expected default.
// Widening them all to double lets one row type hold flags, integers and millimetre values alike.
// A changed default must be changed in its row too.
TEST(OptionsTest, EveryDefaultIsTheTablesValue) {
    const Options o;
    struct IntCase {
        const char* name;
        // Both sides are compared as exact doubles. Small integers convert without loss, and a
        // value such as 0.01 matches only if the field holds the same double as the literal in the
        // row.
        double value, expected;
    };
    // Each element spells out IntCase because a range-for over a braced list has to deduce one
    // element type from it. The temporary rows live until the loop ends.
    for (const IntCase& c : {
             // The cast is required: list initialization rejects an implicit conversion from a
             // non-constant integer to double as narrowing. Fields that go in without a cast
             // convert without narrowing.
             IntCase{"iMaxFlapBaseAngle", static_cast<double>(o.iMaxFlapBaseAngle), 45},
             IntCase{"bTextureSmooth", static_cast<double>(o.bTextureSmooth), 1},
             IntCase{"iUndoStackSize", static_cast<double>(o.iUndoStackSize), 50},
             IntCase{"bDispFirstFaceNumCheckAlartDialog",
                     static_cast<double>(o.bDispFirstFaceNumCheckAlartDialog), 1},
             IntCase{"bInvertEdgeID", static_cast<double>(o.bInvertEdgeID), 0},
             IntCase{"bOmitFlatEdge", static_cast<double>(o.bOmitFlatEdge), 1},
             IntCase{"iFlatEdgeAngle", static_cast<double>(o.iFlatEdgeAngle), 175},
             IntCase{"iEdgeIDfontSizePoint", static_cast<double>(o.iEdgeIDfontSizePoint), 5},
             IntCase{"dDefaultFlapHeightMM", o.dDefaultFlapHeightMM, 5.0},
             IntCase{"iPaperType", static_cast<double>(o.iPaperType), 0},
             IntCase{"iPaperLayout", static_cast<double>(o.iPaperLayout), 0},
             IntCase{"iPaperMarginSideMM", static_cast<double>(o.iPaperMarginSideMM), 15},
             IntCase{"iPaperMarginTopMM", static_cast<double>(o.iPaperMarginTopMM), 15},
             IntCase{"dPaperOtherWidthMM", o.dPaperOtherWidthMM, 210.0},
             IntCase{"dPaperOtherHeightMM", o.dPaperOtherHeightMM, 297.0},
             IntCase{"iLastTextFontSize", static_cast<double>(o.iLastTextFontSize), 36},
             IntCase{"iLastTextLineSpaceMM", static_cast<double>(o.iLastTextLineSpaceMM), 2},
             IntCase{"sLastTextFontColor", static_cast<double>(o.sLastTextFontColor), 0},
             IntCase{"bTenkaizuScaleAuto", static_cast<double>(o.bTenkaizuScaleAuto), 1},
             IntCase{"bMergeNearEdgeOnTenkaizu", static_cast<double>(o.bMergeNearEdgeOnTenkaizu),
                     1},
             IntCase{"dMergeNearEdgeOnTenkaizuEPSMM", o.dMergeNearEdgeOnTenkaizuEPSMM, 0.01},
             IntCase{"iPartsSeparateIndex", static_cast<double>(o.iPartsSeparateIndex), 3},
             IntCase{"bAutoMergeOrphanEdgesWhenOpenModel",
                     static_cast<double>(o.bAutoMergeOrphanEdgesWhenOpenModel), 1},
             IntCase{"bSetFlapAngleAutoForOldKVX",
                     static_cast<double>(o.bSetFlapAngleAutoForOldKVX), 0},
             IntCase{"bFirstLaunch", static_cast<double>(o.bFirstLaunch), 1},
             IntCase{"bBackUpOldFile", static_cast<double>(o.bBackUpOldFile), 0},
             IntCase{"bLayoutAvoidPageBorders", static_cast<double>(o.bLayoutAvoidPageBorders), 1},
             IntCase{"iLayoutGapPercent", static_cast<double>(o.iLayoutGapPercent), 5},
             IntCase{"dLayoutGapMM", o.dLayoutGapMM, 15.0},
             IntCase{"SplitLimitPercent", static_cast<double>(o.SplitLimitPercent), 5},
             IntCase{"SmoothLimitDegrees", static_cast<double>(o.SmoothLimitDegrees), 100},
         }) {
        // Every row fails on this same source line, so the streamed name is what tells which
        // setting is wrong. EXPECT rather than ASSERT lets the remaining rows run after a
        // mismatch.
        EXPECT_EQ(c.value, c.expected) << c.name;
    }
    // Text settings are empty until the shell's settings load fills them.
    EXPECT_EQ(o.sLastTextFontName, "");
    // Text cannot go through the table, whose rows carry only doubles, so each string is checked
    // by itself.
    EXPECT_EQ(o.sLastDataOpenedDir, "");
    EXPECT_EQ(o.sLastTextureOpenedDir, "");
    EXPECT_EQ(o.sViewerPath, "");
}

}  // namespace
