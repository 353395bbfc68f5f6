#pragma once
// The options of the shell and the views that the core never reads, each
// named after the value it is stored under; the core's options are in
// core/base/Options.h. Defaults are the values at program start.
#include <cstdint>
#include <string>

// One user shortcut: flags (1 virtual key, 4 Shift, 8 Ctrl, 16 Alt), a key
// code (0 none) and the command it runs.
struct UserShortcut {
    uint8_t fVirt = 1;
    uint16_t key = 0;
    uint16_t command = 0;
};

constexpr int kCustomColorCount = 16;
constexpr int kUserShortcutCount = 9;

// Colour values are 0x00BBGGRR.
constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
           (static_cast<uint32_t>(b) << 16);
}

struct ShellOptions {
    // Start-up and messages.
    uint8_t bCheckNewVersionAtStart = 0;
    uint8_t bDontShowMessageBox_DeleteObjectWithTenkaizu = 0;
    // 3D view.
    uint8_t bUseEdgeColor = 1;
    uint8_t bSoundForPick = 0;
    uint8_t bZoomWheelInvert = 0;
    uint8_t bUseAnimationForFaceCheck = 1;
    int iFaceCheckAnimationSpeedIndex = 1;
    int iModelViewParsSlide = 25;
    // Development view and editing.
    uint8_t bSnapToGrid = 0;
    int iGridSizeMM = 5;
    uint8_t bDispPartsName = 0;
    uint8_t bApplyTransparencyToEdgeDraw = 0;
    uint8_t bUseOpenGLToDrawEdgeID = 0;
    uint8_t bKeepCenterAfterRotate = 1;
    double dMergeNearEdgeOnTenkaizuEPSMMByDialog = 0.1;
    uint8_t bUseUserSpecifiedDefaultTenkaizuScale = 0;
    double defaultTenkaizuScale = 1.0;
    uint8_t bLoadLastTextInfo = 0;
    // Output and printing.
    uint8_t bNoPrintBrankPage = 1;
    uint8_t bLineAlpha = 1;
    double dLineAlphaValue = 0.5;
    uint8_t bPrintPageNumber = 1;
    uint8_t bPrintTombo = 0;
    int iResolutionID = 1;
    int iLineWidthID = 2;
    uint8_t bConnectOutlineEdgesWhenOutput = 1;
    uint8_t bPaintFlapWithNeighboringFaceInsteadOfOffsetFill = 0;
    double iVirtualFlapHeightMM = 1.0;  // a double despite its name
    uint8_t bUseMIPMAPforPrint = 1;
    uint8_t bSlideColorToWhite = 1;
    // Line styles that a document takes at start.
    uint8_t bDrawWhiteLineBefore = 0;
    int iMountainLineStyle = 3;
    int iValleyLineStyle = 2;
    int iCutLineStyle = 0;
    double dMountainDot[6] = {1, 1, -1, -1, -1, -1};
    double dValleyDot[6] = {2, 1, 0.5, 1, -1, -1};
    // Colours.
    // The ten display colours live with the views (views/gl/DisplayColors.h).
    uint32_t CustomColors[kCustomColorCount] = {
        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    int iCustomColorIndex = 0;
    // User shortcuts, in this fixed order of commands.
    UserShortcut UserShortcutTable[kUserShortcutCount] = {
        {1, 0, 32859}, {1, 0, 32854}, {1, 0, 32869}, {1, 0, 32943}, {1, 0, 32818},
        {1, 0, 32884}, {1, 0, 32910}, {1, 0, 32958}, {1, 0, 32960}};

    // Session state, never stored. The display switches of the views are
    // their DisplayState (views/DisplayState.h).
    uint8_t SettingsWereReset = 0;
    uint8_t LastTextInfoSet = 0;
};

// The program-wide shell options. Tests reset them with `shellOptions() = {}`.
ShellOptions& shellOptions();
