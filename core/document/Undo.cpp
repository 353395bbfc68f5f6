#include "core/document/Undo.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/model/ModelPack.h"
#include "core/base/Options.h"
#include "core/figure/Selection.h"
#include "core/base/UiHooks.h"

namespace {

// Source links matter only while one copy is being made. Left set, they would
// point into an entry or a development that may be deleted long before the
// element.
void ClearSourceLinks(DevFigure& fig) {
    for (auto& e : fig.parts) e->sourceLink = nullptr;
    for (auto& e : fig.texts) e->sourceLink = nullptr;
    for (auto& e : fig.imagesAbove) e->sourceLink = nullptr;
    for (auto& e : fig.imagesBelow) e->sourceLink = nullptr;
    for (auto& e : fig.groups) e->sourceLink = nullptr;
}

// The live records the figure's parts hold, gathered once per check.
struct LiveModel {
    std::unordered_set<const ModelObject*> objects;
    std::unordered_set<const ModelFace*> faces;
    std::unordered_set<const ModelHalfEdge*> corners;
    std::unordered_set<const ModelEdge*> edges;

    explicit LiveModel(const Model3D& m) {
        for (const auto& obj : m.objects) {
            objects.insert(obj.get());
            for (const auto& f : obj->faces) {
                faces.insert(f.get());
                for (const auto& c : f->corners) corners.insert(c.get());
            }
            for (const auto& e : obj->edges) edges.insert(e.get());
        }
    }
};

// A development entry lists the model's faces and corners and is restored by
// writing into them. It fits the model only while every record it names is
// still there: the same object and faces (by serial, as a record made where
// a freed one lay has its address), the corners in those faces and the edges
// on those corners. An entry kept across a change of the model would write
// into freed records or into records of another object. Pointers are
// followed only once found among the live records.
bool EntryFitsModel(const DevFigureSnapshot& snapshot, const Model3D* model) {
    const DevFigure& entry = *snapshot.development;
    if (entry.parts.empty()) return true;
    if (!model) return false;
    const LiveModel live(*model);
    size_t k = 0;
    auto serialMatches = [&](uint64_t serial) {
        return k < snapshot.serials.size() && snapshot.serials[k++] == serial;
    };
    for (const auto& part : entry.parts) {
        if (part->object && !live.objects.count(part->object)) return false;
        if (!serialMatches(part->object ? part->object->serial : 0)) return false;
        std::unordered_set<const ModelFace*> faces;
        for (const ModelFace* f : part->faces) {
            if (!f || !live.faces.count(f) || !serialMatches(f->serial)) return false;
            faces.insert(f);
        }
        auto cornerFits = [&](const ModelHalfEdge* c) {
            return !c || (live.corners.count(c) && faces.count(c->face));
        };
        for (const auto& rec : part->outline) {
            if (!rec) continue;
            if (!cornerFits(rec->a) || !cornerFits(rec->b)) return false;
            if (rec->edge) {
                if (!live.edges.count(rec->edge)) return false;
                const ModelEdge* e = rec->edge;
                if (rec->a && e->a != rec->a && e->b != rec->a) return false;
            }
        }
    }
    return k == snapshot.serials.size();
}

bool IsImageMaterial(const DevFigure& fig, const Material* m) {
    for (const auto& own : fig.imageMaterials)
        if (own.get() == m) return true;
    return false;
}

// Before the live parts go, the faces and corners forget them: the restored
// parts set these links again for every face they hold, and nothing may keep
// pointing at a deleted part or outline record.
void ReleasePartLinks(DevFigure& fig) {
    for (auto& part : fig.parts) {
        for (ModelFace* f : part->faces) {
            if (!f || f->part != part.get()) continue;
            f->part = nullptr;
            for (auto& c : f->corners) {
                c->outline = nullptr;
                if (c->joinedTwin && c->joinedTwin->joinedTwin == c.get())
                    c->joinedTwin->joinedTwin = nullptr;
                c->joinedTwin = nullptr;
            }
        }
    }
}

// The bound holds after every push, also right after the setting was lowered
// (dropping a single entry per push would keep a longer list at its length).
template <class List>
bool OverLimit(const List& list) {
    // A negative setting reads as a huge bound, as an unsigned compare gives.
    return list.size() > static_cast<uint32_t>(options().iUndoStackSize);
}

}  // namespace

// -------------------------------------------------------------- snapshots

DevFigureSnapshot::DevFigureSnapshot(PMdoc& doc, uint32_t t)
    : tag(t), development(std::make_unique<DevFigure>()) {
    if (!doc.development) return;
    development->CloneTree(*doc.development, false);
    for (const auto& part : development->parts) {
        serials.push_back(part->object ? part->object->serial : 0);
        for (const ModelFace* f : part->faces) serials.push_back(f ? f->serial : 0);
    }
    ClearSourceLinks(*development);
    ClearSourceLinks(*doc.development);
}

DevFigureSnapshot::~DevFigureSnapshot() {
    if (development) development->Reset();
}

ModelSnapshot::ModelSnapshot(PMdoc& doc) {
    Model3D none;
    model = std::make_unique<PackedModel>(doc.model ? *doc.model : none);
}

ModelSnapshot::~ModelSnapshot() = default;

// ------------------------------------------------------------------ pushes

void PMdoc::PushUndoDevelopment(uint32_t tag) {
    if (!development) return;
    redoDevelopment.clear();
    undoDevelopment.push_back(std::make_unique<DevFigureSnapshot>(*this, tag));
    while (OverLimit(undoDevelopment)) undoDevelopment.pop_front();
}

void PMdoc::RefreshUndoDevelopment() {
    if (!development || undoDevelopment.empty()) return;
    const uint32_t tag = undoDevelopment.back()->tag;
    undoDevelopment.back() = std::make_unique<DevFigureSnapshot>(*this, tag);
}

void PMdoc::PushUndoModel() {
    if (!model) return;
    redoModel.clear();
    undoModel.push_back(std::make_unique<ModelSnapshot>(*this));
    while (OverLimit(undoModel)) undoModel.pop_front();
}

// ------------------------------------------------------------ undo, redo

void PMdoc::Undo() {
    if (development)
        UndoDevelopment();
    else if (model)
        UndoModel();
}

void PMdoc::Redo() {
    if (development)
        RedoDevelopment();
    else if (model)
        RedoModel();
}

void PMdoc::UndoDevelopment() {
    if (!development || undoDevelopment.size() < 2) return;
    DevFigureSnapshot& target = **std::prev(undoDevelopment.end(), 2);
    if (!EntryFitsModel(target, model.get())) {
        // The model changed under the history without it being cleared: the
        // history ends here, and the current state becomes its first entry.
        ClearUndoDevelopment();
        PushUndoDevelopment(0);
        return;
    }
    redoDevelopment.push_back(std::move(undoDevelopment.back()));
    undoDevelopment.pop_back();
    RestoreDevelopment(*undoDevelopment.back());
}

void PMdoc::RedoDevelopment() {
    if (!development || redoDevelopment.empty()) return;
    if (!EntryFitsModel(*redoDevelopment.back(), model.get())) {
        ClearUndoDevelopment();
        PushUndoDevelopment(0);
        return;
    }
    undoDevelopment.push_back(std::move(redoDevelopment.back()));
    redoDevelopment.pop_back();
    RestoreDevelopment(*undoDevelopment.back());
}

void PMdoc::UndoModel() {
    if (!model || development || undoModel.size() < 2) return;
    redoModel.push_back(std::move(undoModel.back()));
    undoModel.pop_back();
    RestoreModel(*undoModel.back());
}

void PMdoc::RedoModel() {
    if (!model || development || redoModel.empty()) return;
    undoModel.push_back(std::move(redoModel.back()));
    redoModel.pop_back();
    RestoreModel(*undoModel.back());
}

// --------------------------------------------------------------- restores

void PMdoc::RestoreDevelopment(DevFigureSnapshot& entry) {
    if (!development || !entry.development) return;
    DevFigure& live = *development;
    DevFigure& src = *entry.development;

    ClearSelection(selection, true);

    // Everything but the image materials goes; the entry's images point at
    // those.
    ReleasePartLinks(live);
    live.groups.clear();
    live.parts.clear();
    live.texts.clear();
    live.imagesAbove.clear();
    live.imagesBelow.clear();

    live.scale = src.scale;
    live.extent = src.extent;
    live.mirrored = src.mirrored;

    // Entry element -> its live copy, for the group tree.
    std::unordered_map<const TKelement*, TKelement*> copyOf;
    // Relinking points the faces at the new parts and writes the saved corner
    // state (positions, flaps, shades, joins, record links) into the corners.
    for (const auto& p : src.parts) {
        live.parts.push_back(std::make_unique<TKpart>(&live, *p, true));
        copyOf[p.get()] = live.parts.back().get();
    }
    for (const auto& t : src.texts) {
        live.texts.push_back(std::make_unique<TKstring>(*t));
        copyOf[t.get()] = live.texts.back().get();
    }
    // An image whose material has left the development since the entry was
    // taken would point at freed memory: it stays out.
    auto copyImages = [&](auto& from, auto& to) {
        for (const auto& i : from) {
            if (i->material && !IsImageMaterial(live, i->material)) continue;
            to.push_back(std::make_unique<TKimage>(*i));
            copyOf[i.get()] = to.back().get();
        }
    };
    copyImages(src.imagesAbove, live.imagesAbove);
    copyImages(src.imagesBelow, live.imagesBelow);

    ClassifyPartEdgeLines(live);
    if (model) UpdateModelDisplayPositions(*model);

    const size_t firstGroup = live.groups.size();
    for (const auto& g : src.groups) {
        live.groups.push_back(std::make_unique<TKgroup>(*g));
        copyOf[g.get()] = live.groups.back().get();
    }
    for (size_t i = 0; i < src.groups.size(); ++i) {
        TKgroup* group = live.groups[firstGroup + i].get();
        for (TKelement* child : src.groups[i]->children) {
            auto it = copyOf.find(child);
            if (it == copyOf.end()) continue;
            it->second->parent = group;
            group->children.push_back(it->second);
        }
    }
    ClearSourceLinks(src);
    ClearSourceLinks(live);

    // The copies brought their selected flags along.
    auto take = [this](auto& list) {
        for (auto& el : list)
            if (el->selected) AddToSelection(selection, el.get(), false);
    };
    take(live.groups);
    take(live.parts);
    take(live.texts);
    take(live.imagesAbove);
    take(live.imagesBelow);

    uiHooks().RebuildPartsList(live);
}

void PMdoc::RestoreModel(ModelSnapshot& entry) {
    // A development's parts list the live faces, which this would delete.
    if (!model || development || !entry.model) return;
    Model3D& live = *model;
    // The objects, and the turns and flips that a reload applies to them.
    entry.model->UnpackInto(live);
    live.RebuildVertexCornerLists();
    // The entry's vertices need not lie where the live ones did (a mirror or
    // a turn was undone): bounds, centre and size follow them.
    live.ComputeBounds();

    uiHooks().RebuildObjectList(live);
}

// ------------------------------------------------------------------ clears

void PMdoc::ClearUndoDevelopment() {
    undoDevelopment.clear();
    // Redo entries were taken against the same model as the undo entries; a
    // redo after a model change would write into freed faces.
    redoDevelopment.clear();
}

void PMdoc::ClearUndoModel() {
    undoModel.clear();
}
