#pragma once
// The development, or any rectangle of it, drawn into a bitmap without
// OpenGL: white ground, images below the parts, faces filled in their
// material colours or textures by our own span fill, the lines as
// anti-aliased paths, images above the parts, then texts, fold-angle labels
// and edge numbers. Printing renders a page as 512-pixel tiles with one cache;
// the clipboard and image export render whole images.
#include <string>
#include <vector>

#include "views/output/FillTriangles.h"
#include "views/output/RenderSettings.h"

class QFont;
class QFontMetricsF;

class QImage;
class QPainter;
class PMdoc;
class TKimage;
struct FigureRenderCache;
struct TextureImage;

// Bitmap pixel = (layout - origin) x scale in both axes, y downwards. The
// image becomes RGB32 when it is in another format. With firstRow, the bitmap
// holds the rows of the picture from that row on (a band of a taller
// picture): faces, texts and images come out as in the whole picture; strokes
// and glyphs that the band's edges cut may differ slightly beside those edges,
// so callers overlap their bands.
void RenderFigureToBitmap(FigureRenderCache& cache, QImage& bitmap, PMdoc& doc, double scale,
                          double originX, double originY, bool drawTexts, bool drawLines,
                          const RenderSettings& rs, int firstRow = 0);

// The face fill alone over the given triangles (bitmap pixels): spans per row,
// colours from the materials of the document's model.
// With firstRow, the bitmap holds the rows from that row on.
void FillTriangles(QImage& bitmap, PMdoc& doc, std::vector<TexturedTriangle>& triangles,
                   const RenderSettings& rs, int firstRow = 0);

// One span row: the leftmost and rightmost x with u and v at both ends.
struct SpanRow {
    double left, right, uLeft, uRight, vLeft, vRight;
    void Reset();
    bool Empty() const;
};
// Widens the rows that the triangle's edge i -> (i + 1) mod 3 crosses.
// The spans hold the rows firstRow to firstRow + rowCount - 1.
void AddEdgeToSpans(std::vector<SpanRow>& spans, const TexturedTriangle& t, int edge, int rowCount,
                    int firstRow = 0);

// The texel colour at (u, v) as 0xAARRGGBB: wrapped, nearest or bilinear.
unsigned SampleTexture(const TextureImage& tex, double u, double v, bool smooth);

// Anti-aliased polylines of the cache with the document's dash patterns.
void DrawLineSet(const FigureRenderCache& cache, QPainter& painter, const PMdoc& doc, double scale,
                 double originX, double originY, const RenderSettings& rs);

// Texts, fold-angle labels and edge numbers (those only with
// rs.drawEdgeLabels); dpi is the device's. On the screen a text too small to
// read (below 4 points) shows as its outline rectangle. With a cache, the
// edge numbers near the device are found through its label index.
void DrawFigureText(QPainter& painter, PMdoc& doc, double scale, double offsetX, double offsetY,
                    double dpi, const RenderSettings& rs, bool screen = false,
                    FigureRenderCache* cache = nullptr);

void DrawImageElement(QPainter& painter, double scale, double originX, double originY,
                      const TKimage& image);

// The font of a text: the Japanese and Windows face names are mapped onto the
// installed fonts once.
void InstallFontSubstitutions();

// A placed text is laid out once, in its face at its size in points at
// kTextLayoutDpi: its box is measured from that layout, and every drawing
// scales the same layout, so that the glyphs stay inside the box whatever
// the scale (a font made for the device would round its size and its
// advances to the device's pixels and overrun the box).
constexpr double kTextLayoutDpi = 96.0;
// The face at `points` as the layout takes it, for a painter whose device
// has `deviceDpi` (the pixel size it gets there is the layout's).
QFont PlacedTextFont(const std::string& face, int points, double deviceDpi = kTextLayoutDpi);
// The metrics of that layout, in pixels at kTextLayoutDpi.
QFontMetricsF PlacedTextMetrics(const std::string& face, int points);
