#pragma once
// Undo and redo keep whole copies, not edit records. After each edit of the
// development the caller pushes a copy of the development, after each edit of
// the model a copy of the model (PMdoc::PushUndoDevelopment, PushUndoModel).
// The newest undo entry always equals the current state: undo steps back to the
// entry before it, redo forward again. While a development exists only the
// development lists are used, before the first unfold only the model lists.
//
// A development copy shares the live model's faces and corners: its parts list
// the live faces, and its outline records carry each corner's development state
// (2D position, flap, shade, join) as it was when the copy was made. It holds no
// image materials; its images point at the live development's. It can only be
// restored onto the model it was taken from, so the commands that change the
// model under a development clear the development lists; an entry that no
// longer fits (its faces or objects gone, even where new ones now lie at the
// same addresses) is never restored.
//
// The operations themselves are members of PMdoc (core/document/Document.h).
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class DevFigure;
class Model3D;
class PackedModel;
class PMdoc;

// One development undo or redo entry.
class DevFigureSnapshot {
  public:
    uint32_t tag;  // given by the caller of the push; nothing reads it
    std::unique_ptr<DevFigure> development;
    // Serials of each part's object and faces, in part order: the records
    // the entry names are recognised by these, not by their addresses.
    std::vector<uint64_t> serials;

    // Copies the document's development (its parts keep the live faces; the
    // outline records capture the corners' state). An empty figure when the
    // document has none.
    DevFigureSnapshot(PMdoc& doc, uint32_t tag);
    DevFigureSnapshot(const DevFigureSnapshot&) = delete;
    DevFigureSnapshot& operator=(const DevFigureSnapshot&) = delete;
    ~DevFigureSnapshot();
};

// One model undo or redo entry: the model's objects packed (see
// core/model/ModelPack.h). Restoring it replaces the live model's objects and
// the turns and flips recorded with them; the materials stay.
class ModelSnapshot {
  public:
    // The model's objects, packed: a copy of the records would take as much
    // memory again as the model.
    std::unique_ptr<PackedModel> model;

    explicit ModelSnapshot(PMdoc& doc);
    ModelSnapshot(const ModelSnapshot&) = delete;
    ModelSnapshot& operator=(const ModelSnapshot&) = delete;
    ~ModelSnapshot();
};

// Oldest entry first, newest last; each list owns its entries.
using DevelopmentUndoList = std::list<std::unique_ptr<DevFigureSnapshot>>;
using ModelUndoList = std::list<std::unique_ptr<ModelSnapshot>>;
