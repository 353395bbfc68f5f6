#pragma once
// The development's lines as a text DXF of release 12: one LINE per straight
// piece on the layers CutLine (cut lines and flap outlines, colour 8),
// MountainLine (5) and ValleyLine (1), in millimetres with y turned upwards.
// Flap outlines are cut where they run over parts or earlier flaps. A clip
// rectangle makes one file per printed page.
#include <string>

#include "core/base/Geometry.h"

class PMdoc;
class DevFigure;
class ExportFile;
class FlapClipper;

class ExporterDXF {
  public:
    ExporterDXF(const std::string& path, PMdoc& doc);
    virtual ~ExporterDXF() = default;

    // Layout millimetres: left, right, top, bottom. Turns clipping on.
    void SetClipRect(double x0, double x1, double y0, double y1);
    // 0 written; 1 the file could not be created or not written whole.
    int Export();

  private:
    void WriteFlapSegment(ExportFile& out, FlapClipper& clipper, Point2D p, Point2D q);
    void WriteLine(ExportFile& out, Point2D a, Point2D b, const char* layer, int colour);

    PMdoc& doc_;
    DevFigure* fig_;
    std::string path_;
    bool clip_ = false;
    double clipX0_ = 0, clipX1_ = 0, clipY0_ = 0, clipY1_ = 0;
    double flipY_ = 0;  // y of the figure's bottom (or the clip's)
};
