/*
 * Reads list contents from the document and applies the lists' edits to it. Callers pass serials,
 * which are turned into pointers by a scan or a temporary map; such a pointer holds only until the
 * object or part is deleted. Whether a development exists decides which shown flag counts and how
 * a deletion is recorded for undo. Without a model or development, lookups return null and item
 * lists come back empty.
 */
#include "app/lists/ListLogic.h"

#include <algorithm>
#include <unordered_map>

#include "core/document/Document.h"
#include "core/edit/MirrorOps.h"
#include "core/figure/DevFigure.h"
#include "core/figure/Selection.h"
#include "core/model/Model.h"

namespace lists {

namespace {

// The flag the list drives: the parts' once a development exists.
uint8_t& ShownFlag(const PMdoc& doc, ModelObject& obj) {
    return doc.development ? obj.shown : obj.visible;
}

// Takes the part out of the selection and out of its group; groups left
// empty go, and groups left with one child hand it to their parent.
void DetachPart(PMdoc& doc, DevFigure& fig, TKpart* part) {
    RemoveFromSelection(doc.selection, part);
    part->selected = 0;
    if (TKgroup* g = part->parent) {
        auto& c = g->children;
        c.erase(std::remove(c.begin(), c.end(), part), c.end());
        part->parent = nullptr;
    }
    // The scan starts over after each deletion, because DeleteGroup changes the list being
    // iterated. Repeating until no group is empty also catches a parent that lost its last child
    // group in an earlier round. The loop ends only if DeleteGroup really takes the group out of
    // fig.groups.
    for (bool again = true; again;) {
        again = false;
        for (auto& g : fig.groups) {
            if (g->children.empty()) {
                fig.DeleteGroup(g.get());
                again = true;
                break;
            }
        }
    }
}

}  // namespace

std::vector<Item> ObjectItems(const PMdoc& doc) {
    std::vector<Item> items;
    if (!doc.model) return items;
    // One allocation: growing by doubling leaves the smaller copies behind as
    // holes in the heap, for a model of many objects several times the list.
    items.reserve(doc.model->objects.size());
    for (const auto& obj : doc.model->objects) {
        if (doc.development && !obj->visible) continue;
        items.push_back({obj->serial, obj->name,
                         (doc.development ? obj->shown : obj->visible) != 0});
    }
    return items;
}

ModelObject* FindObject(const PMdoc& doc, uint64_t serial) {
    if (!doc.model) return nullptr;
    for (const auto& obj : doc.model->objects)
        if (obj->serial == serial) return obj.get();
    return nullptr;
}

void ShowOnlyObjects(PMdoc& doc, const std::vector<uint64_t>& serials) {
    if (!doc.model) return;
    // Sorted copy for the binary search below, which needs order; the caller's vector stays as it
    // was. Repeated serials do no harm, and an empty list hides all objects.
    std::vector<uint64_t> sorted = serials;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& obj : doc.model->objects) {
        const bool on = std::binary_search(sorted.begin(), sorted.end(), obj->serial);
        ShownFlag(doc, *obj) = on ? 1 : 0;
    }
}

void ShowAllObjects(PMdoc& doc, bool shown) {
    if (!doc.model) return;
    for (const auto& obj : doc.model->objects) ShownFlag(doc, *obj) = shown ? 1 : 0;
}

Rename RenameObject(ModelObject& obj, const std::string& name) {
    // Tested before the duplicate check, so an object that already shares its name with another
    // still reports Unchanged when given that name.
    if (name == obj.name) return Rename::Unchanged;
    // An object without a model has no siblings to compare with and takes the name directly. The
    // comparison is exact, so names differing in case are distinct.
    if (obj.model) {
        for (const auto& other : obj.model->objects)
            if (other.get() != &obj && other->name == name) return Rename::Duplicate;
    }
    obj.name = name;
    return Rename::Renamed;
}

bool CanDeleteObject(const PMdoc& doc) {
    return doc.model && doc.model->objects.size() > 1;
}

// Does not ask CanDeleteObject itself; the caller must. `obj` must not be used after the call.
void DeleteObject(PMdoc& doc, ModelObject& obj) {
    if (!doc.model) return;
    if (DevFigure* fig = doc.development.get()) {
        doc.ClearUndoDevelopment();
        // The parts are collected first and stay owned by fig->parts while they are detached, so
        // selection and groups let go of them before the erase below destroys them.
        std::vector<TKpart*> doomed;
        for (auto& p : fig->parts)
            if (p->object == &obj) doomed.push_back(p.get());
        for (TKpart* p : doomed) DetachPart(doc, *fig, p);
        // Runs once after all parts are detached, when the groups have reached their final number
        // of children.
        fig->CollapseSingleChildGroups();
        auto& parts = fig->parts;
        parts.erase(std::remove_if(parts.begin(), parts.end(),
                                   [&obj](const auto& p) { return p->object == &obj; }),
                    parts.end());
        // Comes after the parts are erased, since they point to the object and are matched by its
        // address.
        doc.model->DeleteObject(&obj);
        fig->UpdateExtent(false);
        // The history was cleared above, so this state, taken after the extent is updated, becomes
        // its new start.
        doc.PushUndoDevelopment(0);
    } else {
        doc.model->DeleteObject(&obj);
        doc.PushUndoModel();
    }
}

std::vector<Item> PartItems(PMdoc& doc) {
    std::vector<Item> items;
    if (!doc.development) return items;
    // Reorders the document's own parts, which is why `doc` is not const; SelectAllParts and
    // SelectedParts follow the new order. Labels are read after it because sorting numbers them.
    SortPartsByName(*doc.development);
    for (const auto& p : doc.development->parts)
        items.push_back({p->serial, p->label, p->selected != 0});
    return items;
}

TKpart* FindPart(const PMdoc& doc, uint64_t serial) {
    if (!doc.development) return nullptr;
    for (const auto& p : doc.development->parts)
        if (p->serial == serial) return p.get();
    return nullptr;
}

namespace {

// The development's parts by serial: one pass, however many are looked up.
std::unordered_map<uint64_t, TKpart*> PartsBySerial(const PMdoc& doc) {
    std::unordered_map<uint64_t, TKpart*> bySerial;
    if (!doc.development) return bySerial;
    bySerial.reserve(doc.development->parts.size());
    // emplace keeps the first part if a serial occurs twice, which matches what FindPart returns.
    for (const auto& p : doc.development->parts) bySerial.emplace(p->serial, p.get());
    return bySerial;
}

}  // namespace

std::vector<bool> SelectedFlags(const PMdoc& doc, const std::vector<uint64_t>& serials) {
    // One flag per serial at the same index, so the result has the caller's length even without a
    // development.
    std::vector<bool> flags(serials.size(), false);
    if (!doc.development) return flags;
    const auto bySerial = PartsBySerial(doc);
    for (size_t i = 0; i < serials.size(); ++i) {
        const auto it = bySerial.find(serials[i]);
        flags[i] = it != bySerial.end() && it->second->selected != 0;
    }
    return flags;
}

void SelectOnlyParts(PMdoc& doc, const std::vector<uint64_t>& serials) {
    // Must come first: a flag left from the old selection would make the test below skip a listed
    // part. After that the test keeps a serial given twice from being added twice.
    ClearSelection(doc.selection, false);
    const auto bySerial = PartsBySerial(doc);
    for (uint64_t id : serials) {
        const auto it = bySerial.find(id);
        if (it != bySerial.end() && !it->second->selected)
            AddToSelection(doc.selection, it->second, false);
    }
}

void SelectAllParts(PMdoc& doc) {
    ClearSelection(doc.selection, false);
    if (!doc.development) return;
    for (const auto& p : doc.development->parts) AddToSelection(doc.selection, p.get(), false);
}

void ClearPartSelection(PMdoc& doc) {
    ClearSelection(doc.selection, false);
}

std::vector<TKpart*> SelectedParts(const PMdoc& doc) {
    std::vector<TKpart*> out;
    if (!doc.development) return out;
    for (const auto& p : doc.development->parts)
        if (p->selected) out.push_back(p.get());
    return out;
}

std::string CommonName(const std::vector<TKpart*>& parts) {
    if (parts.empty()) return {};
    // An empty result can mean no parts, differing names or parts that all have an empty name.
    for (const TKpart* p : parts)
        if (p->name != parts.front()->name) return {};
    return parts.front()->name;
}

std::vector<std::string> MaterialTexts(const Model3D& model, const std::string& pattern) {
    std::vector<std::string> texts;
    int unnamed = 0;
    // The counter moves only for unnamed materials: names "", "wood", "" with pattern "M" give
    // "M-1", "wood", "M-2".
    for (const auto& m : model.materials)
        texts.push_back(m->name.empty() ? pattern + "-" + std::to_string(++unnamed) : m->name);
    return texts;
}

bool HasMaterial(const Model3D* model, const Material* m) {
    if (!model || !m) return false;
    // Compares addresses and never reads through `m`, so a pointer to a material already destroyed
    // can be passed.
    for (const auto& own : model->materials)
        if (own.get() == m) return true;
    return false;
}

}  // namespace lists
