#include "core/document/Document.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/base/CellHash.h"
#include "core/base/FileUtil.h"
#include "core/base/Geometry.h"
#include "core/model/Model.h"
#include "core/base/Options.h"
#include "core/base/Paper.h"
#include "core/base/Parallel.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

constexpr int kStrObjectName = 148;     // "オブジェクト"
constexpr int kStrMaterialName = 149;   // "パターン"
constexpr int kStrCleanUpCounts = 164;  // removed vertices, faces, objects
constexpr int kStrManyFaces = 165;      // face count notice
// The check box of the message box with a check box.
constexpr const char* kDontShowAgain = "次回以降表示しない";
// More faces than this bring up the face-count notice.
constexpr size_t kManyFacesLimit = 500;
// Faces per thread below which the clean-up does not split its face pass.
constexpr size_t kFacesPerThread = 4096;
// Page counts beyond this come only from broken extents or papers.
constexpr int kMaxPagesPerDirection = 10000;

// The format with each "%d" replaced by the next value, in order.
std::string FormatCounts(std::string_view format, std::initializer_list<long long> values) {
    std::string out;
    auto next = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' &&
            next != values.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

double Distance(const ModelVertex* a, const ModelVertex* b) {
    const double dx = a->pos[0] - b->pos[0];
    const double dy = a->pos[1] - b->pos[1];
    const double dz = a->pos[2] - b->pos[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Keeps corner 0 and every later corner that lies at least eps from the last
// kept one; the last corner goes too when it comes back to corner 0.
void DropCoincidentCorners(ModelFace& face, double eps) {
    auto& cs = face.corners;
    const size_t n = cs.size();
    if (n < 2) return;
    size_t kept = 1;
    for (size_t i = 1; i < n; ++i) {
        const ModelVertex* v = cs[i]->vertex;
        bool drop = Distance(v, cs[kept - 1]->vertex) < eps;
        if (i == n - 1 && Distance(v, cs[0]->vertex) < eps) drop = true;
        if (drop) continue;
        // Moving over a dropped corner deletes it.
        if (kept != i) cs[kept] = std::move(cs[i]);
        ++kept;
    }
    cs.resize(kept);
}

// Whether the face's corner loop runs along one side twice the same way:
// two corners that start at one point (one vertex, or points closer than
// eps) and end at one point. Such a loop (f 1 2 3 1 2 3 ...) covers its
// area more than once and lies over itself on the paper, so the face goes
// as a degenerate one. A loop that only passes a point twice stays: a face
// with a hole, its outline joined to the hole's along a seam run both ways,
// is written so by modellers.
bool RunsAlongASideTwice(const ModelFace& face, double eps) {
    const auto& cs = face.corners;
    const size_t n = cs.size();
    if (n < 4) return false;
    auto same = [eps](const ModelVertex* a, const ModelVertex* b) {
        return a == b || Distance(a, b) < eps;
    };
    auto sameSide = [&](size_t i, size_t k) {
        return same(cs[i]->vertex, cs[k]->vertex) &&
               same(cs[(i + 1) % n]->vertex, cs[(k + 1) % n]->vertex);
    };
    constexpr size_t kPairwiseUpTo = 16;
    if (n <= kPairwiseUpTo) {
        for (size_t i = 0; i < n; ++i)
            for (size_t k = i + 1; k < n; ++k)
                if (sameSide(i, k)) return true;
        return false;
    }
    // Many corners: the start points in a grid of eps cells (one vertex when
    // eps is 0), so that only corners starting near each other are compared.
    const bool byVertex = !(eps > 0);
    auto cell = [eps](double v) { return static_cast<int64_t>(std::floor(v / eps)); };
    std::unordered_multimap<size_t, size_t> grid;
    grid.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const ModelVertex* v = cs[i]->vertex;
        if (byVertex) {
            const size_t key = std::hash<const ModelVertex*>()(v);
            const auto range = grid.equal_range(key);
            for (auto it = range.first; it != range.second; ++it)
                if (sameSide(it->second, i)) return true;
            grid.emplace(key, i);
            continue;
        }
        const int64_t x = cell(v->pos[0]), y = cell(v->pos[1]), z = cell(v->pos[2]);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto range = grid.equal_range(HashCell3(x + dx, y + dy, z + dz));
                    for (auto it = range.first; it != range.second; ++it)
                        if (sameSide(it->second, i)) return true;
                }
        grid.emplace(HashCell3(x, y, z), i);
    }
    return false;
}

// Coordinates a model can be measured and laid out with.
bool UsableCoordinates(const double* pos) {
    return WithinModelBound(pos[0]) && WithinModelBound(pos[1]) && WithinModelBound(pos[2]);
}

// Faces that cannot stay whatever the model's size (fewer than three
// corners) go, and then every vertex that no face uses: the size, and with it
// the merge distance and the least area kept, is taken of what the faces use,
// so that one stray point far off does not make every sound face "small".
// Returns the removed faces and vertices through the counters.
void RemoveWhatNoFaceUses(Model3D& m, long long& removedFaces, long long& removedVertices) {
    size_t total = 0;
    for (auto& obj : m.objects) {
        const size_t before = obj->faces.size();
        std::erase_if(obj->faces,
                      [](const std::unique_ptr<ModelFace>& f) { return f->corners.size() < 3; });
        removedFaces += static_cast<long long>(before - obj->faces.size());
        total += obj->vertices.size();
    }
    // Each listed vertex carries its number in the model in its index field
    // for the pass (put back afterwards); a corner may start at a vertex of
    // another object, or at one in no list (broken input), which is left be.
    std::vector<ModelVertex*> all;
    std::vector<uint32_t> saved;
    all.reserve(total);
    saved.reserve(total);
    for (auto& obj : m.objects)
        for (auto& v : obj->vertices) {
            saved.push_back(v->index);
            v->index = static_cast<uint32_t>(all.size());
            all.push_back(v.get());
        }
    std::vector<uint8_t> used(total, 0);
    for (auto& obj : m.objects) {
        const auto& faces = obj->faces;
        ParallelFor(faces.size(), kFacesPerThread, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                PrefetchFaceRecords(faces, i, end);
                for (const auto& c : faces[i]->corners) {
                    const ModelVertex* v = c->vertex;
                    if (!v) continue;
                    const uint32_t k = v->index;
                    if (k < total && all[k] == v)
                        std::atomic_ref<uint8_t>(used[k]).store(1, std::memory_order_relaxed);
                }
            }
        });
    }
    // Backwards, so that a vertex listed twice gets its own value back.
    for (size_t k = total; k-- > 0;) all[k]->index = saved[k];
    size_t k = 0;
    for (auto& obj : m.objects) {
        auto& verts = obj->vertices;
        size_t kept = 0;
        for (size_t i = 0; i < verts.size(); ++i, ++k) {
            if (!used[k]) continue;
            if (kept != i) verts[kept] = std::move(verts[i]);
            ++kept;
        }
        removedVertices += static_cast<long long>(verts.size() - kept);
        verts.resize(kept);  // deletes the unused ones
    }
}

// Forgets the edges of a model that is about to get new ones: the corners'
// edge and twin links and every partner link (partners only name edges).
void DropEdges(Model3D& m) {
    bool any = false;
    for (auto& obj : m.objects) any = any || !obj->edges.empty();
    if (!any) return;
    for (auto& obj : m.objects) {
        for (auto& face : obj->faces)
            for (auto& c : face->corners) {
                c->edge = nullptr;
                c->twin = nullptr;
            }
        obj->edges.clear();
    }
}

// The development's parts release the faces and corners that still point at
// them; a face that another figure took over already is left alone.
void ReleaseModelLinks(DevFigure& fig) {
    for (auto& part : fig.parts) {
        for (auto& rec : part->outline) {
            if (rec->a && rec->a->outline == rec.get()) rec->a->outline = nullptr;
            if (rec->b && rec->b->outline == rec.get()) rec->b->outline = nullptr;
        }
        for (ModelFace* face : part->faces) {
            if (!face || face->part != part.get()) continue;
            face->part = nullptr;
            for (auto& c : face->corners) {
                ModelHalfEdge* jt = c->joinedTwin;
                if (!jt) continue;
                if (jt->joinedTwin == c.get()) jt->joinedTwin = nullptr;
                c->joinedTwin = nullptr;
            }
        }
    }
}

bool IsWorkFileExtension(const std::string& ext) {
    if (ext.size() != 4) return false;
    std::string lower = ext;
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return lower == ".kvx";
}

// Pages needed for `extentEnd` millimetres of development on pages with
// `printable` millimetres each; a figure may overrun a page by one per cent.
int PagesFor(double extentEnd, double printable) {
    if (!(printable > 0) || !std::isfinite(printable)) return 1;
    const double q = extentEnd / (printable * 1.01);
    if (!(q >= 0)) return 1;  // negative or NaN
    if (q >= kMaxPagesPerDirection - 1) return kMaxPagesPerDirection;
    return static_cast<int>(q) + 1;
}

std::unique_ptr<PMdoc>& CurrentDocumentSlot() {
    static std::unique_ptr<PMdoc> doc;
    return doc;
}

}  // namespace

void ShowCleanUpCounts(long long vertices, long long faces, long long objects) {
    platform::messages().Show(
        FormatCounts(platform::LoadStr(kStrCleanUpCounts), {vertices, faces, objects}));
}

// ------------------------------------------------------------------ settings

DocSettings& SettingsOf(PMdoc& doc) { return doc.settings; }
const DocSettings& SettingsOf(const PMdoc& doc) { return doc.settings; }
SelectionList& SelectionOf(PMdoc& doc) { return doc.selection; }
Model3D* ModelOf(const PMdoc& doc) { return doc.model.get(); }
DevFigure* DevelopmentOf(const PMdoc& doc) { return doc.development.get(); }

// --------------------------------------------------------------------- PMdoc

PMdoc::PMdoc() : codePage(platform::kAnsiCodePage) {}

PMdoc::~PMdoc() {
    // Parts, live and in undo entries, list the model's faces: they go first.
    undoDevelopment.clear();
    redoDevelopment.clear();
    undoModel.clear();
    redoModel.clear();
    development.reset();
    keptTexts.clear();
    model.reset();
}

Model3D& PMdoc::NewModel() {
    // Entries of the old model belong to another work.
    undoDevelopment.clear();
    redoDevelopment.clear();
    undoModel.clear();
    redoModel.clear();
    SetDevelopment(nullptr);
    model = std::make_unique<Model3D>(this);
    return *model;
}

void PMdoc::SetDevelopment(std::unique_ptr<DevFigure> figure) {
    ClearSelection(selection, false);
    if (development) ReleaseModelLinks(*development);
    development = std::move(figure);
    if (!development) return;
    development->owner = this;
    // The flags the new figure brought along make its selection.
    auto take = [this](auto& list) {
        for (auto& el : list)
            if (el->selected) AddToSelection(selection, el.get(), false);
    };
    take(development->groups);
    take(development->parts);
    take(development->texts);
    take(development->imagesAbove);
    take(development->imagesBelow);
}

void PMdoc::CleanUpModel(bool warn) {
    if (!model) return;
    Model3D& m = *model;
    long long removedVertices = 0;
    long long removedFaces = 0;
    long long removedObjects = 0;

    // The pass builds the topology from the faces alone.
    DropEdges(m);

    // A vertex no size can be taken with goes first, with its faces: one
    // infinite coordinate would make the model's size infinite, and every
    // face would then fall under the smallest area kept.
    // (Faces first, in every object: a corner may start at another object's
    // vertex.)
    auto unusable = [](const ModelVertex* v) { return v && !UsableCoordinates(v->pos); };
    std::atomic<bool> anyUnusable{false};
    for (auto& obj : m.objects) {
        auto& verts = obj->vertices;
        ParallelFor(verts.size(), kFacesPerThread, [&](size_t begin, size_t end) {
            bool found = false;
            for (size_t i = begin; i < end; ++i) {
                verts[i]->corners.clear();
                found = found || unusable(verts[i].get());
            }
            if (found) anyUnusable = true;
        });
    }
    if (anyUnusable) {
        for (auto& obj : m.objects) {
            const size_t before = obj->faces.size();
            std::erase_if(obj->faces, [&](const std::unique_ptr<ModelFace>& f) {
                return std::any_of(f->corners.begin(), f->corners.end(),
                                   [&](const auto& c) { return unusable(c->vertex); });
            });
            removedFaces += static_cast<long long>(before - obj->faces.size());
        }
        for (auto& obj : m.objects) {
            const size_t before = obj->vertices.size();
            std::erase_if(obj->vertices, [&](const std::unique_ptr<ModelVertex>& v) {
                return unusable(v.get());
            });
            removedVertices += static_cast<long long>(before - obj->vertices.size());
        }
    }

    RemoveWhatNoFaceUses(m, removedFaces, removedVertices);

    m.ComputeBounds();
    const double size = m.size;
    const double eps = size * 0.0001;
    const double minArea = size * size * 1e-8;

    bool edgesWithoutGeometry = false;
    for (auto& obj : m.objects) {
        auto& faces = obj->faces;
        // Each face on its own (in parallel for a large object), then the
        // removed ones go, in order.
        std::vector<uint8_t> keep(faces.size(), 0);
        ParallelFor(faces.size(), kFacesPerThread, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                PrefetchFaceRecords(faces, i, end);
                ModelFace& face = *faces[i];
                DropCoincidentCorners(face, eps);
                if (face.corners.size() < 3 || RunsAlongASideTwice(face, eps)) continue;
                const double area = face.GetArea();
                // A model of size 0 has no limit; its faces still need an area.
                if (!(area > 0 && area >= minArea)) continue;
                keep[i] = 1;
                face.LinkCorners();
                face.ComputeNormal();
            }
        });
        size_t keptFaces = 0;
        for (size_t i = 0; i < faces.size(); ++i) {
            if (!keep[i]) continue;
            if (keptFaces != i) faces[keptFaces] = std::move(faces[i]);
            ++keptFaces;
        }
        removedFaces += static_cast<long long>(faces.size() - keptFaces);
        faces.resize(keptFaces);  // deletes the removed faces with their corners
        // Twins never cross objects: this object's normals are all the fold
        // angles of its edges need.
        size_t cornerless = 1;
        const bool together = !faces.empty() && obj->AppendCornerListsAndBuildEdges(&cornerless);
        if (!together) obj->AppendVertexCornerLists();

        auto& verts = obj->vertices;
        const size_t before = verts.size();
        if (cornerless > 0) {
            std::erase_if(verts,
                          [](const std::unique_ptr<ModelVertex>& v) { return v->corners.empty(); });
        }
        removedVertices += static_cast<long long>(before - verts.size());

        if (faces.empty() || together) continue;
        obj->BuildEdges();
        edgesWithoutGeometry = true;
    }
    // Fold angles need the normals of both faces of an edge; every object's
    // are known now.
    if (edgesWithoutGeometry) m.UpdateEdgeGeometry();

    const size_t objectsBefore = m.objects.size();
    std::erase_if(m.objects,
                  [](const std::unique_ptr<ModelObject>& o) { return o->faces.empty(); });
    removedObjects = static_cast<long long>(objectsBefore - m.objects.size());

    if (removedVertices != 0 || removedFaces != 0 || removedObjects != 0)
        ShowCleanUpCounts(removedVertices, removedFaces, removedObjects);

    if (warn && options().bDispFirstFaceNumCheckAlartDialog) {
        const size_t faceCount = m.GetFaceCount(false);
        if (faceCount > kManyFacesLimit) {
            const std::string text =
                FormatCounts(platform::LoadStr(kStrManyFaces), {static_cast<long long>(faceCount)});
            if (platform::messages().ShowWithCheckBox(text, kDontShowAgain))
                options().bDispFirstFaceNumCheckAlartDialog = 0;
        }
    }
}

void PMdoc::PrepareModel() {
    if (!model) return;
    Model3D& m = *model;
    m.ComputeBounds();

    // Every name given so far, and per name the next number suffix worth
    // trying (the ones below it are taken for good).
    std::unordered_set<std::string> given;
    std::unordered_map<std::string, unsigned> nextSuffix;
    given.reserve(m.objects.size());
    unsigned k = 1;
    for (auto& obj : m.objects) {
        if (obj->name.empty())
            obj->name = platform::LoadStr(kStrObjectName) + "-" + std::to_string(k++);
        if (given.count(obj->name)) {
            unsigned& n = nextSuffix[obj->name];
            if (n < 2) n = 2;
            std::string candidate;
            do {
                candidate = obj->name + "-" + std::to_string(n++);
            } while (given.count(candidate));
            obj->name = std::move(candidate);
        }
        given.insert(obj->name);
    }

    unsigned number = 1;
    for (auto& mat : m.materials)
        if (mat->name.empty())
            mat->name = platform::LoadStr(kStrMaterialName) + "-" + std::to_string(number++);
    m.FitTextureCopies();

    m.ComputeCornerShades();
}

void PMdoc::NamePartsAfterObjects() {
    if (!development || !model) return;
    for (auto& obj : model->objects) {
        obj->partCounter = 0;
        obj->severalParts = 0;
    }
    for (auto& part : development->parts)
        if (part->object) ++part->object->partCounter;
    for (auto& obj : model->objects) {
        obj->severalParts = obj->partCounter > 1 ? 1 : 0;
        obj->partCounter = 0;
    }
    for (auto& part : development->parts) {
        ModelObject* obj = part->object;
        if (!obj) continue;
        if (obj->severalParts)
            part->name = obj->name + "-" + std::to_string(obj->partCounter + 1);
        else
            part->name = obj->name;
        ++obj->partCounter;
    }
}

void PMdoc::UpdatePageCount(bool recalc) {
    if (!development) {
        pagesAcross = pagesDown = 1;
        return;
    }
    development->UpdateExtent(recalc);
    const CPaper& paper = settings.paper;
    const DevRect& e = development->extent;
    pagesAcross = PagesFor(e.x + e.w, paper.GetWidth() - 2.0 * paper.dPageMarginSide);
    pagesDown = PagesFor(e.y + e.h, paper.GetHeight() - 2.0 * paper.dPageMarginTop);
}

bool PMdoc::IsModelFileUpdated() const {
    if (!FileExists(sourceModelPath)) return false;
    // A work file is never watched, however its extension is written.
    if (IsWorkFileExtension(GetFileExtension(sourceModelPath))) return false;
    // Any other time is a change: a file put back from an older copy too.
    return GetFileModifyTime(sourceModelPath) != modelFileTime;
}

void PMdoc::GroupSelection() {
    if (!development || selection.empty()) return;
    // An element inside a group joins the new group with its outermost group,
    // so that no element ends up in two groups.
    std::vector<TKelement*> members;
    std::unordered_set<TKelement*> seen;
    for (TKelement* el : selection) {
        TKelement* top = el->GetTopGroup();
        if (seen.insert(top).second) members.push_back(top);
    }

    development->groups.push_back(std::make_unique<TKgroup>());
    TKgroup* group = development->groups.back().get();
    for (TKelement* el : members) {
        group->children.push_back(el);
        el->parent = group;
    }
    group->RecalcBounds();

    ClearSelection(selection, true);
    AddToSelection(selection, group, true);
}

void PMdoc::UngroupSelection() {
    if (!development) return;
    std::vector<TKgroup*> groups;
    std::unordered_set<TKelement*> seen;
    for (TKelement* el : selection)
        if (el->kind == kElementGroup && seen.insert(el).second)
            groups.push_back(static_cast<TKgroup*>(el));

    ClearSelection(selection, true);

    for (TKgroup* group : groups) {
        // The children take the group's place, inside its parent when it is
        // itself grouped.
        TKgroup* outer = group->parent;
        std::vector<TKelement*> children = std::move(group->children);
        group->children.clear();
        for (TKelement* child : children) child->parent = outer;
        if (outer) {
            auto& list = outer->children;
            auto at = std::find(list.begin(), list.end(), group);
            if (at != list.end()) at = list.erase(at);
            list.insert(at, children.begin(), children.end());
            group->parent = nullptr;
        }
        for (TKelement* child : children)
            if (!child->selected) AddToSelection(selection, child, true);
        // A group dissolved earlier in this loop may have selected this one.
        RemoveFromSelection(selection, group);
        group->selected = 0;
        development->DeleteGroup(group);
    }
}

// ------------------------------------------------------- current document

PMdoc* CurrentDocument() {
    return CurrentDocumentSlot().get();
}

void SetCurrentDocument(std::unique_ptr<PMdoc> doc) {
    CurrentDocumentSlot() = std::move(doc);
}
