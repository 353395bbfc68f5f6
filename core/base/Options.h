#pragma once
// Every option of the program with its default. Field names are the names the
// settings are stored under (section MyOptions unless noted), so that the
// settings load and save can name them one to one.
#include <string>

struct Options {
    // Section MyOptions.
    int iMaxFlapBaseAngle = 45;  // whole degrees
    unsigned char bTextureSmooth = 1;
    int iUndoStackSize = 50;  // compared unsigned
    unsigned char bDispFirstFaceNumCheckAlartDialog = 1;
    unsigned char bInvertEdgeID = 0;
    unsigned char bOmitFlatEdge = 1;
    int iFlatEdgeAngle = 175;
    int iEdgeIDfontSizePoint = 5;
    double dDefaultFlapHeightMM = 5.0;
    int iPaperType = 0;
    int iPaperLayout = 0;
    int iPaperMarginSideMM = 15;
    int iPaperMarginTopMM = 15;
    double dPaperOtherWidthMM = 210.0;
    double dPaperOtherHeightMM = 297.0;
    std::string sLastTextFontName;
    int iLastTextFontSize = 36;
    int iLastTextLineSpaceMM = 2;
    int sLastTextFontColor = 0;  // a colour value despite the name
    unsigned char bTenkaizuScaleAuto = 1;
    unsigned char bMergeNearEdgeOnTenkaizu = 1;
    double dMergeNearEdgeOnTenkaizuEPSMM = 0.01;
    int iPartsSeparateIndex = 3;
    unsigned char bAutoMergeOrphanEdgesWhenOpenModel = 1;
    unsigned char bSetFlapAngleAutoForOldKVX = 0;
    unsigned char bFirstLaunch = 1;
    unsigned char bBackUpOldFile = 0;

    // Section MySettings.
    std::string sLastDataOpenedDir;
    std::string sLastTextureOpenedDir;
    std::string sViewerPath;

    // Held in memory only, never stored.
    unsigned char bLayoutAvoidPageBorders = 1;
    int iLayoutGapPercent = 5;
    double dLayoutGapMM = 15.0;
    int SplitLimitPercent = 5;
    int SmoothLimitDegrees = 100;
};

// The program-wide options. Tests reset them with `options() = Options{}`.
Options& options();
