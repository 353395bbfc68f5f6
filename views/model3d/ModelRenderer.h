#pragma once
// What the 3D view draws on each frame: the background, the head light, the
// model's faces and edges in one of three modes (plain model, folding
// animation, the development's parts), the highlights, the pick markers, the
// shape gizmo and the axis-wizard overlay.
//
// The faces and edges of a model are recorded once (GlRecording: vertex
// buffers with the state between batches in small display lists) and replayed
// on every frame; the recording is rebuilt when the view is told of a change
// (an update hint) or when a switch it depends on changes. Where vertex
// buffers are missing a display list of immediate-mode calls is used. Only the
// small markers and overlays are drawn anew on every frame, and the folding
// animation, whose transforms change on every frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "views/DisplayState.h"
#include "core/base/ToolModes.h"
#include "views/gl/GlRecording.h"
#include "views/model3d/EdgeStyle.h"
#include "views/model3d/edit/ModelPick.h"

class PMdoc;
class Material;
class ModelCamera;
class ModelFace;
class ModelHalfEdge;
class ModelVertex;

// A recording's long batches are split across threads in pieces of at least
// this many faces: below it, starting a thread costs about what it saves.
constexpr size_t kMinFacesPerThread = 4096;

// The settings a frame is drawn with; the shell fills the ones it keeps.
struct ModelRenderSettings {
    DisplayState switches;  // the display switches as they are for this frame
    bool lighting = true;
    int faceColorMode = 0;  // 0 materials and textures, 1 one colour, 2 corner shades
    bool useEdgeColor = true;
    int edgeSelectionMethod = 0;
    bool symmetricSelection = false;
    ModelEditMode editMode = ModelEditMode::View;
    ShapeOperation shapeSubMode = ShapeOperation::MoveVertex;
    DevTool devTool = DevTool::Select;
    int partsSeparateIndex = 3;
    // Navigation (not drawing): wheel direction and turn animation speed.
    bool zoomWheelInvert = false;
    int animationSpeedIndex = 1;
};

class ModelRenderer {
  public:
    ModelRenderer() = default;
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    // The fixed state of a new context; reads the largest texture side.
    void InitGLState();
    // One frame into the current context's framebuffer; the picks are
    // resolved against the document's model for this frame.
    void RenderScene(PMdoc* doc, const ModelRenderSettings& s, const ModelPickState& pick,
                     ModelCamera& camera, const Material* highlightedMaterial = nullptr);
    // Marks the compiled model out of date (after any change of the model).
    void Invalidate() { ++revision_; }
    // Frees the compiled list (needs the context current).
    void Release();
    // How many times the model's list was compiled (for tests and timing).
    int compileCount() const { return compileCount_; }
    // Off: the model is compiled into one display list of immediate-mode
    // calls (the drawing that the recording must match pixel for pixel).
    void SetUseVertexBuffers(bool on) {
        useBuffers_ = on;
        haveKey_ = false;
    }
    // Faces (or edges' faces) a thread takes at least of a long batch while
    // recording; tests make it small to split small models.
    void SetMinFacesPerThread(size_t n) {
        minFacesPerThread_ = n;
        haveKey_ = false;
    }
    // Bytes of vertices one buffer of the recording holds at most (unless a
    // batch alone needs more); tests make it small to split small models.
    void SetRecordingRunBytes(size_t bytes) {
        rec_.SetRunBytes(bytes);
        haveKey_ = false;
    }
    size_t RecordingRuns() const { return rec_.RunCount(); }
    // Bytes of vertices and of indices in the recording's buffers.
    size_t RecordingVertexBytes() const { return rec_.VertexBytes(); }
    size_t RecordingIndexBytes() const { return rec_.IndexBytes(); }

  private:
    struct Key {
        const void* doc = nullptr;
        const void* model = nullptr;
        const void* development = nullptr;
        uint64_t revision = 0;
        ModelRenderSettings s;
        uint32_t colours[10] = {};
        int cull = 0, angleEps = 0;
        const void* hoveredEdge = nullptr;
        const void* highlighted = nullptr;
        bool operator==(const Key& o) const;
    };
    void DrawBackgroundGradient();
    void CompileModel(PMdoc* doc, const ModelRenderSettings& s, const ModelPicks& pick,
                      const Material* highlighted, VertexSink& sink);
    // Records the model (vertex buffer and state lists); false when vertex
    // buffers are not available.
    bool Record(PMdoc* doc, const ModelRenderSettings& s, const ModelPicks& pick,
                const Material* highlighted);
    void DrawMarkers(PMdoc* doc, const ModelRenderSettings& s, const ModelPicks& pick,
                     ModelCamera& camera);
    void DrawModelOverlay(PMdoc* doc, int mode);

    unsigned list_ = 0;
    GlRecording rec_;
    size_t lastFloatCount_ = 0, lastIndexCount_ = 0;
    bool useBuffers_ = true;
    size_t minFacesPerThread_ = kMinFacesPerThread;
    bool haveKey_ = false;
    Key key_;
    uint64_t revision_ = 0;
    int compileCount_ = 0;
};

// The shape gizmo on a vertex, scaled by s (negative: arms point away).
void DrawAxisGizmo(const double vertex[3], double s);

// The face's material: the model's material i, or its default material when
// i is negative or beyond the list.
const Material& FaceMaterial(const PMdoc& doc, int materialIndex);
