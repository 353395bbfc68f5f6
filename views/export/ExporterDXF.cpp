/*
 * Writes the sections of the drawing in order, with the flap outlines ahead of the part outlines
 * among the entities. Both end in WriteLine, which drops tiny segments, clips the rest if a
 * rectangle is set and flips y. Export works out the flip height before the first line, and
 * SetClipRect has to be called before Export to have an effect.
 */
#include "views/export/ExporterDXF.h"

#include <cmath>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "views/export/ExportFile.h"
#include "views/output/DeviceUnits.h"

namespace {

double Length(Point2D a, Point2D b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

}  // namespace

// Keeps a reference to the document and a bare pointer to its development, so both must outlive
// the exporter. With no development, Export still writes a complete file without lines.
ExporterDXF::ExporterDXF(const std::string& path, PMdoc& doc)
    : doc_(doc), fig_(doc.development.get()), path_(path) {}

void ExporterDXF::SetClipRect(double x0, double x1, double y0, double y1) {
    clipX0_ = x0;
    clipX1_ = x1;
    clipY0_ = y0;
    clipY1_ = y1;
    clip_ = true;
}

void ExporterDXF::WriteLine(ExportFile& out, Point2D a, Point2D b, const char* layer, int colour) {
    // The negated test also rejects a length that is not a number. It measures the segment before
    // clipping, so a shorter remainder can still be written.
    if (!(Length(a, b) >= 0.001)) return;
    if (clip_) {
        Point2D ca, cb;
        if (!ClipSegmentToRect2D(a, b, clipX0_, clipX1_, clipY0_, clipY1_, ca, cb)) return;
        a = ca;
        b = cb;
    }
    out.Put("  0\r\nLINE\r\n  8\r\n");
    out.Put(layer);
    out.Put("\r\n  6\r\nCONTINUOUS\r\n 62\r\n");
    out.Int(colour);
    out.Put("\r\n 10\r\n");
    out.Fixed(a.x);
    out.Put("\r\n 20\r\n");
    out.Fixed(flipY_ - a.y);
    out.Put("\r\n 11\r\n");
    out.Fixed(b.x);
    out.Put("\r\n 21\r\n");
    out.Fixed(flipY_ - b.y);
    out.Eol();
}

void ExporterDXF::WriteFlapSegment(ExportFile& out, FlapClipper& clipper, Point2D p, Point2D q) {
    // One flap side can give no line, one or several, depending on what the clipper leaves
    // visible.
    ForEachVisiblePiece(clipper, p, q,
                        [&](Point2D a, Point2D b) { WriteLine(out, a, b, "CutLine", 8); });
}

int ExporterDXF::Export() {
    ExportFile out;
    if (!out.Open(path_)) return 1;
    out.Put(
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");

    if (fig_) {
        // The y flip takes the extent of the elements as they stand.
        fig_->UpdateExtent(false);
        // The bottom edge becomes y 0. For a clip from 297 to 594, a point at 400 is written at
        // 194; x keeps its layout value.
        flipY_ = clip_ ? clipY1_ : fig_->extent.y + fig_->extent.h;
        const DocSettings& settings = doc_.settings;
        if (settings.bDrawFlap) {
            ForEachFlapOutline(*fig_,
                               [&](FlapClipper& clipper, const ModelHalfEdge&, Point2D* pts) {
                                   // Corner, second outer point, first outer point, next corner;
                                   // the outer side only when the outer points stand apart.
                                   WriteFlapSegment(out, clipper, pts[0], pts[1]);
                                   // When the outer points coincide the flap is a triangle, and
                                   // its two slanted sides already meet.
                                   if (Length(pts[1], pts[2]) > 0.01)
                                       WriteFlapSegment(out, clipper, pts[1], pts[2]);
                                   WriteFlapSegment(out, clipper, pts[2], pts[3]);
                               });
        }
        for (const auto& part : fig_->parts) {
            const Point2D o = PartOrigin(*part);
            for (const auto& rec : part->outline) {
                if (rec->flat) continue;
                const char* layer;
                int colour;
                switch (rec->lineKind) {
                    case kLineMountain:
                    case kLineFlapMountain:
                        layer = "MountainLine";
                        colour = 5;
                        break;
                    case kLineValley:
                    case kLineFlapValley:
                        layer = "ValleyLine";
                        colour = 1;
                        break;
                    case kLineCut:
                        layer = "CutLine";
                        colour = 8;
                        break;
                    default:
                        // Goes on to the next outline record, not just out of the switch, so layer
                        // and colour are set whenever the code below runs.
                        continue;
                }
                const ModelHalfEdge* c = rec->a;
                // An edge ends where its successor starts, so both half-edges are needed.
                if (!c || !c->next) continue;
                WriteLine(out, At(*c, o), At(*c->next, o), layer, colour);
            }
        }
    }

    out.Put("  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    // Failed writes are remembered by the file object, so this one check covers every Put above.
    return out.Close() ? 0 : 1;
}
