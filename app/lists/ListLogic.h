#pragma once
// What the object list, the parts list and the material list show and do,
// without widgets, so that the sanitizer build tests it too. The lists name
// objects and parts by their serials and look them up in the document before
// every use: an item never keeps an address that an unfold, a join, an undo
// or an open may have freed.
#include <cstdint>
#include <string>
#include <vector>

class Material;
class Model3D;
class ModelObject;
class PMdoc;
class TKpart;

namespace lists {

struct Item {
    uint64_t id = 0;  // object or part serial
    std::string text;
    bool selected = false;
};

// ------------------------------------------------------------- object list

// The model's objects in order. With a development an object hidden before
// unfolding has no parts and is left out, and an item is selected when its
// parts are shown; without one, when the object is shown.
std::vector<Item> ObjectItems(const PMdoc& doc);
ModelObject* FindObject(const PMdoc& doc, uint64_t serial);
// Exactly the listed objects become shown: their parts' flag with a
// development, their own flag without one. Unknown serials are skipped.
void ShowOnlyObjects(PMdoc& doc, const std::vector<uint64_t>& serials);
// Every object shown (or hidden) the same way.
void ShowAllObjects(PMdoc& doc, bool shown);

enum class Rename { Unchanged, Renamed, Duplicate };
// The object takes `name` unless it is its name already or another object of
// the model has exactly that name.
Rename RenameObject(ModelObject& obj, const std::string& name);
// Deleting is offered only while the model keeps one object after it.
bool CanDeleteObject(const PMdoc& doc);
// Deletes the object. With a development its parts go first, each detached
// from the selection and its group before it is destroyed, and the
// development's undo history starts again from the result (it cannot bring
// the parts back); without one the model's undo list gets the result.
void DeleteObject(PMdoc& doc, ModelObject& obj);

// -------------------------------------------------------------- parts list

// Sorts the development's parts by name (which numbers the "#" in their
// display names) and lists them in that order.
std::vector<Item> PartItems(PMdoc& doc);
TKpart* FindPart(const PMdoc& doc, uint64_t serial);
// Each serial's part's selected flag, false for a serial no part has; one
// pass over the parts, however many serials.
std::vector<bool> SelectedFlags(const PMdoc& doc, const std::vector<uint64_t>& serials);
// The selection becomes exactly the listed parts (texts, images and groups
// lose theirs); unknown serials are skipped. Nobody is notified.
void SelectOnlyParts(PMdoc& doc, const std::vector<uint64_t>& serials);
// Every part, in development order.
void SelectAllParts(PMdoc& doc);
void ClearPartSelection(PMdoc& doc);
// The selected parts in development order.
std::vector<TKpart*> SelectedParts(const PMdoc& doc);
// The name they all share, or empty when they differ.
std::string CommonName(const std::vector<TKpart*>& parts);

// ----------------------------------------------------------- material list

// Each material's name; an unnamed one shows `pattern` + "-N", N counting
// the unnamed ones from 1.
std::vector<std::string> MaterialTexts(const Model3D& model, const std::string& pattern);
// Whether `m` is one of the model's materials (a list may outlive them).
bool HasMaterial(const Model3D* model, const Material* m);

}  // namespace lists
