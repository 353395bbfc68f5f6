#pragma once
// One frame of the development view drawn with QPainter, against any paint
// device: the widget, a QImage in the tests, a printer. Positions go through
// DevViewCore's transforms, so overlays keep their size in pixels at any zoom.
// Lengths are logical pixels.
#include <QColor>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/ToolModes.h"
#include "views/development/DevViewCore.h"
#include "views/development/tools/HitTest.h"
#include "views/development/tools/ToolPreview.h"
#include "views/output/RenderSettings.h"

class QPainter;
class PMdoc;
class TKelement;
class ModelHalfEdge;
struct FigureRenderCache;

// The shell's options and current tool that the drawing reads, filled by the
// caller (the views never read the shell's settings themselves).
struct DevDrawOptions {
    int gridMM = 5;
    bool snapToGrid = false;  // a dropped element snaps to the grid
    bool dispPartsName = false;
    bool useOpenGLToDrawEdgeID = false;
    bool firstLaunch = false;
    bool hasModel = false;
    bool applyLineAlpha = false;  // bApplyTransparencyToEdgeDraw and bLineAlpha
    double lineAlphaValue = 0.5;
    int faceColorMode = 0;
    bool textureSmooth = true;
    bool overflowPaint = false;
    // Overflow painting paints each flap in its neighbouring face instead of
    // a band of virtualFlapHeightMM beyond the cut edges.
    bool paintFlapWithNeighbour = false;
    double virtualFlapHeightMM = 1.0;
    bool showFoldAngles = false;
    QColor editColor = QColor(255, 0, 0);  // display colour entry 9
    DevTool tool = DevTool::Select;
    int flapToolMode = 0;                  // flap tool: 0 presence, 1 shape
    EdgeColourTargets edgeColour;          // edge-colour palette
    // The pages to number (column, row) in print order; empty: every page of
    // the grid, row by row.
    std::vector<std::pair<int, int>> printPages;
};

// What a frame keeps between frames of an unchanged development: the index
// of the edge labels, so that a frame lays out only the labels near the
// window. Drop it when the development changes (every update hint does).
struct DevFrameCache {
    std::unique_ptr<FigureRenderCache> figure;
    DevFrameCache();
    ~DevFrameCache();
    void Reset();
};

// What the frame draws over the OpenGL pass of sheets and parts: labels,
// part names, page numbers, overlays (with the current tool's preview) and
// the welcome text.
void DrawFrameOverlays(QPainter& p, const DevViewCore& v, PMdoc& doc, DevFrameCache& cache,
                       const DevDrawOptions& o, const ToolPreview& preview);

// Texts, connection numbers and fold angles. scale in device pixels per
// millimetre; a layout point p lands on trunc((p + offset) x scale); dpi is
// the device's logical dots per inch in y. The screen shows texts below 4
// points as their outline rectangle; print leaves the labels to the lines
// when they are drawn by the line pass (useGL).
// With a cache, the edge numbers near the device are found through its
// label index.
void DrawEdgeLabels(QPainter& p, PMdoc& doc, double scale, double ox, double oy, bool screen,
                    double dpi, const DevDrawOptions& o, FigureRenderCache* cache = nullptr);

// Edge labels and texts, part names, page numbers.
void DrawPageNumbers(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                     FigureRenderCache* labelCache = nullptr);
// Selection frames, handles and the tool's preview; nothing without a
// development.
void DrawOverlays(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                  const ToolPreview& preview);
void DrawWelcomeText(QPainter& p, int clientW, int clientH);

// The element's frame; the select tool's rotate handle on a part or group
// while nothing is being turned.
void DrawElementFrame(QPainter& p, const DevViewCore& v, const PMdoc& doc, const TKelement& el,
                      const DevDrawOptions& o, const ToolPreview& preview);
// A circle at every outline corner of `only` (a part, or every part of a
// group; null: of every part), then the hovered corner filled.
void DrawCornerMarkers(QPainter& p, const DevViewCore& v, PMdoc& doc, const TKelement* only,
                       const DevDrawOptions& o, const CornerRef& hover);
void DrawPointMarker(QPainter& p, const DevViewCore& v, const PMdoc& doc, double x, double y);
void DrawArrow(QPainter& p, const DevViewCore& v, const PMdoc& doc, double x1, double y1,
               double x2, double y2);

// The feedback of the flap, rotate, separate/join, correspondence and edge
// colour tools from their preview; picks that no longer resolve draw
// nothing.
void DrawToolFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                      const ToolPreview& preview);
