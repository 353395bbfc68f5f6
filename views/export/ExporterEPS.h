#pragma once
// The development as Encapsulated PostScript: white fills under the flaps,
// the faces in their material colours, the cut and fold lines as stroked
// polylines with the document's dash patterns, and the edge numbers in Arial.
// Millimetres become points; the origin is the lower left corner of the
// development's extent.
#include <string>

class PMdoc;

struct EpsOptions {
    bool noFaceFill = false;  // the export dialog's "面の塗りつぶしを行わない"
    bool noFlapFill = false;  // "のりしろの塗りつぶしを行わない"
    // 0 faces in their material colours; any other value plain white faces.
    int faceColorMode = 0;
};

// 0 written; 1 the file could not be created or not written whole.
int ExportEPS(const std::string& path, PMdoc& doc, const EpsOptions& options);

// Millimetres per PostScript point.
constexpr double kMillimetresPerPoint = 0.352777778;
