/*
 * Gives the program's commands the numbers that serve as their keys in the command table: Add
 * files a row under its number, and SetHandler, Execute and the lookups find it by the same
 * number. Each number must stay unique, because a second Add of a number already present returns
 * the existing action and drops the new row without a message. The values come from separate
 * ranges and follow no order within a group, so take them by name and not by arithmetic.
 */
#pragma once
// Command numbers of the menus, toolbars and shortcuts. They stay the numbers
// the settings store (the user shortcut table saves command numbers).
namespace cmd {

// Framework commands.
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFilePrintSetup = 57606;
constexpr int kFilePrint = 57607;
constexpr int kFilePrintPreview = 57609;
// The last entry is kFileMru1 + 9 = 57625, so a new command must not take a number from 57616 to
// 57625.
constexpr int kFileMru1 = 57616;  // ... 57625: the recent-file entries
constexpr int kRedo = 57644;
constexpr int kAppAbout = 57664;
constexpr int kAppExit = 57665;
constexpr int kIdlePrompt = 57345;  // the idle status text

// File.
constexpr int kSave = 32841;
constexpr int kSaveAs = 32842;
constexpr int kExportPreviousVersion = 33039;
constexpr int kExportEditProtected = 32870;
constexpr int kImportWorkFile = 32871;
constexpr int kModelInfo = 32863;
constexpr int kReloadModel = 33004;
constexpr int kExportEps = 32971;
constexpr int kExportDxf = 32972;
constexpr int kExportDxfPerPage = 33061;
constexpr int kExportEmf = 32998;
constexpr int kExportObj = 33013;
constexpr int kExportTextureBmp = 32973;
constexpr int kExportImage = 32846;
constexpr int kExportPageImages = 32969;
constexpr int kPaperAndPrint = 32877;
constexpr int kWorkInfo = 33037;

// Edit.
constexpr int kUndo = 32880;
constexpr int kCopy = 32805;
constexpr int kPasteImage = 32945;
constexpr int kGroup = 33067;
constexpr int kUngroup = 33068;
constexpr int kAlignLeft = 33055;
constexpr int kAlignRight = 33056;
constexpr int kAlignTop = 33057;
constexpr int kAlignBottom = 33058;
// The alignments are not one run of numbers. A range test from kAlignLeft to kAlignVCenter would
// also catch the two rotations, 33059 and 33060, and kToolMeasure, 33062.
constexpr int kAlignHCenter = 33064;
constexpr int kAlignVCenter = 33065;
constexpr int kRotateLeft = 33059;
constexpr int kRotateRight = 33060;

// 3D model.
constexpr int kLighting = 32779;
constexpr int kShowFaces = 32772;
constexpr int kShowEdges = 32771;
constexpr int kHideFaces = 32849;
constexpr int kTexturedFaces = 32866;
constexpr int kSymmetricSelection = 32840;
constexpr int kResetModelPosition = 32908;
constexpr int kRotationCentre = 33027;
constexpr int kRenderSettings = 33008;
constexpr int kObjectList = 32861;
constexpr int kResetEdgeAttributes = 32882;
constexpr int kCutAllEdges = 33054;
constexpr int kJoinOrphanEdges = 32931;
// U is the higher number of the pair, 32928 against 32927 for V, so an offset counted from U to V
// must be negative.
constexpr int kFlipTextureU = 32928;
constexpr int kFlipTextureV = 32927;
constexpr int kFlipFaces = 32784;
constexpr int kMirrorX = 32924;
constexpr int kMirrorY = 32925;
constexpr int kMirrorZ = 32926;
constexpr int kMirrorBoth = 32808;
constexpr int kChangeCoordinates = 32815;
constexpr int kTextureSettings = 32862;
constexpr int kModeCutEdges = 32819;
constexpr int kModeAvoidCutEdges = 32831;
constexpr int kModeSplitSmooth = 32844;
constexpr int kModeShapeOps = 32865;
constexpr int kEdgePickSingle = 32858;
constexpr int kEdgePickShortestPath = 32860;

// Unfolding and the development.
constexpr int kUnfold = 32781;
constexpr int kRedoUnfold = 32782;
constexpr int kAnimation = 33071;
// This number falls between kEdgePickSingle, 32858, and kEdgePickShortestPath, 32860, so those two
// cannot be treated as the ends of a range.
constexpr int kToolSelect = 32859;
constexpr int kToolFlap = 32818;
constexpr int kToolRotate = 32854;
constexpr int kToolSeparateJoin = 32869;
constexpr int kToolText = 32884;
constexpr int kToolPartsList = 32910;
constexpr int kToolEdgeColour = 32943;
constexpr int kToolMeasure = 33062;
constexpr int kEmphasizeFolds = 33072;
constexpr int kShowEdgeNumbers = 32832;
constexpr int kShowFoldAngles = 33066;
constexpr int kShowPageNumbers = 32906;
constexpr int kShowFlaps = 32843;
constexpr int kOverflowPaint = 33034;
constexpr int kOverflowPaintPrompt = 32876;
constexpr int kShowPartNames = 33041;
constexpr int kLineAlphaOnScreen = 33051;
constexpr int kInterferenceCheck = 33002;
constexpr int kShowGrid = 33014;
constexpr int kShowGuides = 33015;
constexpr int kSnapToGrid = 33031;
constexpr int kWholeFigure = 32835;
constexpr int kHighlightSeams = 32873;
constexpr int kPartsListDialog = 33010;
constexpr int kAutoLayout = 32856;
constexpr int kFigureScale = 32937;
constexpr int kFigureEnlarge = 32958;
constexpr int kFigureShrink = 32960;
constexpr int kJoinNearEdges = 32996;
constexpr int kFigureInfo = 32878;
constexpr int kLineTypes = 32875;

// Window, settings, help.
constexpr int kSplitView = 32838;
constexpr int kDevelopmentOnly = 32839;
constexpr int kOptions = 32778;
constexpr int kResetSettings = 32911;
constexpr int kHelp = 32780;
constexpr int kHomePage = 32930;
constexpr int kCheckUpdate = 32957;

// Controls of the unfold bar.
constexpr int kUnfoldButton = 1040;
constexpr int kScaleAuto = 1042;

}  // namespace cmd
