#pragma once
// The settings a document carries for display and print. Model and figure
// records read their document's settings through SettingsOf, so that they
// need not know the document itself.
#include <cstdint>

#include "core/base/Paper.h"

class PMdoc;
struct Options;

// Flap width used where no document is at hand.
constexpr double kDefaultFlapWidthMM = 5.0;

// Per-document display and print settings, saved in the work file. The names
// are the keys of the text work file.
struct DocSettings {
    uint8_t bDrawFlap = 1;
    uint8_t bDrawNumber = 0;
    uint8_t bEdgeIdReverse = 0;
    uint8_t bCullEdge = 1;  // leave out fold lines of nearly flat edges
    int iAngleEps = 175;    // fold angle (degrees) from which an edge is nearly flat
    uint8_t bDrawWhiteBkLine = 0;
    int iYamaLineType = 3;  // mountain
    int iTaniLineType = 2;  // valley
    int iCutLineType = 0;
    int iEdgeNumberFontSize = 5;  // points
    CPaper paper;
    // Three on/off pairs in millimetres; a pair holding -1.0 is ignored.
    double mountainDash[6] = {1.0, 1.0, -1.0, -1.0, -1.0, -1.0};
    double valleyDash[6] = {2.0, 1.0, 0.5, 1.0, -1.0, -1.0};
    uint8_t outputMarks = 0;
    double defaultFlapWidth = kDefaultFlapWidthMM;  // millimetres, for new flaps
};

// The settings that the program options carry into a document at start, and
// back from it at exit.
void LoadDocSettingsFromOptions(const Options& opt, DocSettings& s);
void SaveDocSettingsToOptions(const DocSettings& s, Options& opt);

// The settings of a document (defined with the document).
DocSettings& SettingsOf(PMdoc& doc);
const DocSettings& SettingsOf(const PMdoc& doc);
