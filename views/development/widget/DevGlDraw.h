#pragma once
// One frame of the development view in OpenGL (fixed function): the grey
// background, the paper sheets of the page grid, and the figure's layers
// (offset fill, images, flaps, faces, fold tint, lines, fold emphasis, the
// rotate guide, the highlighted material, edge numbers). Everything is drawn
// in layout millimetres under the projection of SetupDevProjection, so the
// figure's geometry can be compiled once per change (DevGlFigureLists) and
// zoom and pan only change the matrices.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "views/development/DevDraw.h"

class PMdoc;
class Material;
class TKimage;
class TKpart;
class DevViewCore;
struct DocSettings;
struct PartOutlineEdge;

// What one frame reads besides the document.
struct DevGlFrame {
    PMdoc* doc = nullptr;
    const DevViewCore* view = nullptr;
    DevDrawOptions options;
    DevTool tool = DevTool::Select;
    const ToolPreview* preview = nullptr;  // the current tool's (the rotate guide)
    bool useTextureObjects = true;  // bind texture names; else upload at every bind
    unsigned fontBase = 0;          // outline font lists (0: none built)
    unsigned uploadTexture = 0;     // the texture pictures without a name go to
    // The material the material list picked; compared by address only.
    const Material* highlighted = nullptr;
    // A drag in progress: the parts it carries, and their shift and turn
    // since the press. The compiled figure leaves them out and they are
    // drawn from a figure of their own under the transform, so that a drag
    // frame compiles nothing.
    const std::vector<const TKpart*>* moving = nullptr;
    Transform2D motion;
    // Which parts (by index) a pass draws; null: every part. A pass with
    // partsOnly set leaves the images out.
    const std::vector<char>* partMask = nullptr;
    bool partsOnly = false;
};

// The dash pieces (start, end), millimetres from the first point, of a line
// of the given length. The cycle is the leading (on, off) pairs whose
// lengths are both positive (an on-length of 0.01 or less ends it); nothing
// when the first on-length is below 0.01; one solid piece when no pair
// is whole, so that a damaged pattern can never stall the drawing.
std::vector<std::pair<double, double>> DashPieces(double length, const double pattern[6]);

// The line style an outline record draws with: 0 solid, 2 or 3 dashed, or
// -1 for none (hidden records, kinds 3 and 6, style 1).
int OutlineLineStyle(const PartOutlineEdge& rec, const DocSettings& ds);

// The fixed state of the view's context.
void InitDevGLState(bool textureSmooth);
// Viewport (device pixels) and matrices (logical pixels) of the view.
void SetupDevProjection(const DevViewCore& v, const PMdoc& doc, double devicePixelRatio);

// The figure compiled, kept while nothing that it shows changes: the
// document, the development, the options it was drawn with, the colours and
// the parts' places. Edits that change the figure without an update hint
// call Invalidate. The layers below the rotate guide are kept as batches of
// vertices in a vertex buffer, drawn with their few state changes at each
// frame (in a display list where the context has no vertex buffers); the
// layers above it in a display list.
struct DevGlLowerFigure;
class DevGlFigureLists {
  public:
    DevGlFigureLists();
    ~DevGlFigureLists();
    DevGlFigureLists(const DevGlFigureLists&) = delete;
    DevGlFigureLists& operator=(const DevGlFigureLists&) = delete;

    void Invalidate() { ++revision_; }
    // Frees the lists and the buffers (needs the context current).
    void Release();
    int compileCount() const { return compileCount_; }
    // Draws (compiling first when stale) the layers below the rotate guide
    // (which = 0) or above it (which = 1).
    void Draw(const DevGlFrame& f, int which);

  private:
    unsigned lists_ = 0;  // two consecutive names
    // The lower layers' vertices, and the indices they are drawn with.
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    bool uploaded_ = false;  // the lower layers are drawn from the buffers
    std::unique_ptr<DevGlLowerFigure> lower_;
    // The parts a drag carries, compiled at the drag's start with the motion
    // of that moment.
    std::unique_ptr<DevGlLowerFigure> movingLower_;
    unsigned movingVertexBuffer_ = 0;
    unsigned movingIndexBuffer_ = 0;
    bool movingUploaded_ = false;
    Transform2D motionAtBuild_;
    std::vector<char> restMask_, movingMask_;
    bool dragging_ = false;
    uint64_t key_ = 0;
    bool haveKey_ = false;
    uint64_t revision_ = 0;
    int compileCount_ = 0;
};

// The whole frame: background, sheets, parts; with lists the figure comes
// from them.
void RenderLayoutGL(const DevGlFrame& f, DevGlFigureLists* lists);
void DrawPaperSheets(const DevGlFrame& f);
void DrawPartsGL(const DevGlFrame& f, DevGlFigureLists* lists);
void DrawOffsetFill(const DevGlFrame& f);
void DrawMaterialHighlight(const DevGlFrame& f);
void DrawDashedLine(double x1, double y1, double x2, double y2, const double pattern[6]);
// Without texture names (or with useTextureObjects clear) the picture is
// uploaded at every bind, into the view's upload texture.
void BindMaterialTexture(const Material& m, bool useTextureObjects, bool smooth,
                         unsigned uploadTexture);
void BindFaceMaterial(const DevGlFrame& f, int materialIndex);
void DrawImages(const DevGlFrame& f, const std::vector<std::unique_ptr<TKimage>>& images, double z);
