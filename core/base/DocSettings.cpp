/*
 * Copies edge-number, flat-edge and flap settings between the program options and a document, one
 * field at a time; other document settings keep their values.
 */
#include "core/base/DocSettings.h"

#include "core/base/Options.h"

void LoadDocSettingsFromOptions(const Options& opt, DocSettings& s) {
    s.bEdgeIdReverse = opt.bInvertEdgeID;
    s.bCullEdge = opt.bOmitFlatEdge;
    s.iAngleEps = opt.iFlatEdgeAngle;
    s.iEdgeNumberFontSize = opt.iEdgeIDfontSizePoint;
    s.defaultFlapWidth = opt.dDefaultFlapHeightMM;
    // Built from the options on loading only; SaveDocSettingsToOptions writes no paper back.
    s.paper = PaperFromOptions(opt);
}

void SaveDocSettingsToOptions(const DocSettings& s, Options& opt) {
    opt.bInvertEdgeID = s.bEdgeIdReverse;
    opt.bOmitFlatEdge = s.bCullEdge;
    opt.iFlatEdgeAngle = s.iAngleEps;
    opt.iEdgeIDfontSizePoint = s.iEdgeNumberFontSize;
    opt.dDefaultFlapHeightMM = s.defaultFlapWidth;
}
