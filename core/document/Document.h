#pragma once
// The document data object: everything a work consists of and everything the
// work file saves. The shell keeps one current document and replaces it as a
// whole; core code is always handed the document it works on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/DocSettings.h"
#include "core/model/Material.h"
#include "core/figure/Selection.h"
#include "core/document/Undo.h"

class DevFigure;
class Model3D;
class TKstring;

// The clean-up's message: so many vertices, faces and objects removed to
// tidy the data. An importer that leaves faces out as it reads tells of them
// with it too.
void ShowCleanUpCounts(long long vertices, long long faces, long long objects);

class PMdoc {
  public:
    // Edit lock.
    int lockLevel = 0;  // 0 none, 1 textures still changeable, 2 full
    uint8_t passSet = 0;
    uint8_t showAuthor = 0;  // show author and comment of a locked file
    std::string digest;
    std::string pass;  // used only while saving

    DocSettings settings;
    std::unique_ptr<Model3D> model;
    // Null while the model has not been unfolded. Replace it through
    // SetDevelopment, which keeps the selection and the model's links sound.
    std::unique_ptr<DevFigure> development;
    std::string path;           // the file the document was opened from
    int64_t modelFileTime = 0;  // of the source model file when it was loaded
    std::string author;
    std::string comment;
    uint32_t codePage;  // of the work file's strings
    Material highlightMaterial;
    SelectionList selection;
    int pagesAcross = 1;
    int pagesDown = 1;
    double developmentScale = 1.0;  // of a new development when auto scale is off
    // Undo and redo lists (core/document/Undo.h), oldest entry first. The newest undo
    // entry equals the current state; the redo lists fill only through undo.
    DevelopmentUndoList undoDevelopment;
    ModelUndoList undoModel;
    DevelopmentUndoList redoDevelopment;
    ModelUndoList redoModel;
    // Texts put aside while the model is unfolded again.
    std::vector<std::unique_ptr<TKstring>> keptTexts;
    uint8_t v2LockFlag = 0;
    std::string sourceModelPath;  // watched by the automatic reload
    // Fold animation.
    uint8_t animating = 0;
    double foldFraction = 0.0;
    double foldStep = 0.05;

    PMdoc();
    PMdoc(const PMdoc&) = delete;
    PMdoc& operator=(const PMdoc&) = delete;
    virtual ~PMdoc();

    // A new empty model owned by this document, replacing any model it had.
    Model3D& NewModel();
    // Replaces the development (null discards it). Faces and corners that
    // still link to the old figure's parts and records are released; the new
    // figure's owner becomes this document, and its elements whose selected
    // flag is set (groups, parts, texts, images above, images below) become
    // the selection.
    void SetDevelopment(std::unique_ptr<DevFigure> figure);

    // After an import, before any development: drops coincident corners,
    // degenerate faces, unused vertices and empty objects, and builds edges,
    // normals and the vertices' corner lists anew. With warn, a model of more
    // than 500 faces brings up the face-count notice.
    void CleanUpModel(bool warn);
    // After CleanUpModel: bounds, default object and material names, texture
    // copies within their total bound, shades.
    void PrepareModel();
    // Names every part after its source object, numbered when an object has
    // several parts.
    void NamePartsAfterObjects();
    // Recomputes the development's extent and the pages across and down.
    void UpdatePageCount(bool recalc);
    // True when the source model file changed on disk since it was loaded.
    bool IsModelFileUpdated() const;
    // Puts the selected elements into one new, selected group.
    void GroupSelection();
    // Dissolves the selected groups; their children end up selected.
    void UngroupSelection();

    // Undo and redo (core/document/Undo.cpp). A push records the current development or
    // model after an edit (nothing without one), empties the matching redo list
    // and drops the oldest entry beyond options().iUndoStackSize.
    void PushUndoDevelopment(uint32_t tag);
    void PushUndoModel();
    // After a change that is no edit of its own (a display switch that
    // measures the parts again), the newest development entry becomes the
    // current development again: redo to the end then gives what is shown,
    // and no undo step is added. The redo list stays.
    void RefreshUndoDevelopment();
    // The development lists while a development exists, else the model lists.
    void Undo();
    void Redo();
    void UndoDevelopment();
    void RedoDevelopment();
    // Nothing while a development exists: its parts list the model's faces.
    void UndoModel();
    void RedoModel();
    // Makes the live development (or the live model's objects) equal to the
    // entry, rebuilds the selection and refreshes the shell's lists.
    void RestoreDevelopment(DevFigureSnapshot& entry);
    void RestoreModel(ModelSnapshot& entry);
    // Delete the entries of one kind. Clearing the development entries empties
    // the development redo list too: its entries fit only the model they were
    // taken from.
    void ClearUndoDevelopment();
    void ClearUndoModel();
};

// The shell's current document. Core code never reads it: operations are
// handed their document.
PMdoc* CurrentDocument();
// Installs `doc` as the current document and deletes the previous one.
void SetCurrentDocument(std::unique_ptr<PMdoc> doc);
