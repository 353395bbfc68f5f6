#include "io/LoaderDXF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/base/Geometry.h"
#include "core/base/PointGrid.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/Tokenizer.h"

namespace {

// Longest layer name kept (bytes); the rest of its line is dropped.
constexpr size_t kMaxLayerName = 511;

bool Near(const double a[3], double x, double y, double z) {
    const double dx = a[0] - x, dy = a[1] - y, dz = a[2] - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < kDxfWeldDistance;
}

// The vertices of one object in a grid of cells twice the weld distance
// wide. Among the vertices near a point it finds the one of highest or
// lowest list position, which is what a scan of the list from its end or
// from its start finds first.
class WeldGrid {
  public:
    explicit WeldGrid(ModelObject* obj) : obj_(obj), grid_(2 * kDxfWeldDistance) {}

    // List position of the vertex near (x, y, z), -1 when there is none.
    int64_t Find(double x, double y, double z, bool highest) {
        Sync();
        const double p[3] = {x, y, z};
        int64_t best = -1;
        // A reach a little over the weld distance, for the rounding of the
        // distance; a point that is not a number is near nothing.
        grid_.ForNear(p, kDxfWeldDistance * 1.001, [&](uint32_t i) {
            if (best >= 0 && (highest ? int64_t(i) <= best : int64_t(i) >= best)) return;
            if (Near(obj_->vertices[i]->pos, x, y, z)) best = i;
        });
        return best;
    }

  private:
    // Takes in the vertices added to the object since the last look.
    void Sync() {
        const size_t n = obj_->vertices.size();
        for (; synced_ < n; ++synced_)
            grid_.Add(obj_->vertices[synced_]->pos, static_cast<uint32_t>(synced_));
    }

    ModelObject* obj_;
    PointGrid<uint32_t> grid_;
    size_t synced_ = 0;  // vertices entered
};

}  // namespace

bool DxfColour(int number, double rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (number < 1 || number > 255) return false;
    static const double kFirst[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
    if (number <= 6) {
        std::copy(kFirst[number - 1], kFirst[number - 1] + 3, rgb);
        return true;
    }
    if (number <= 9) return true;  // black
    if (number >= 250) {
        static const double kGrey[6] = {0.33, 0.464, 0.598, 0.732, 0.866, 1.0};
        rgb[0] = rgb[1] = rgb[2] = kGrey[number - 250];
        return true;
    }
    const int h = (number - 10) / 10;
    const int k = (number - 10) % 10;
    // Fully saturated colour of hue 15 h degrees.
    const int hue = 15 * h;
    const int sector = hue / 60;
    const double f = (hue - 60 * sector) / 60.0;
    double c[3];
    switch (sector) {
        case 0: c[0] = 1; c[1] = f; c[2] = 0; break;
        case 1: c[0] = 1 - f; c[1] = 1; c[2] = 0; break;
        case 2: c[0] = 0; c[1] = 1; c[2] = f; break;
        case 3: c[0] = 0; c[1] = 1 - f; c[2] = 1; break;
        case 4: c[0] = f; c[1] = 0; c[2] = 1; break;
        default: c[0] = 1; c[1] = 0; c[2] = 1 - f; break;
    }
    static const double kShade[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    for (int i = 0; i < 3; ++i) {
        double x = c[i];
        if (k % 2) x += (1 - x) / 2;
        x *= kShade[k / 2];
        // Half up to four decimals; the small bias keeps 0.40625, computed as
        // 0.4062499..., rounding up.
        rgb[i] = std::floor(x * 10000 + 0.5 + 1e-7) / 10000;
    }
    return true;
}

// Working state of one read.
struct LoaderDXF::State {
    io::TextReader in;
    io::ModelText names;  // layer names, read in one encoding for the file
    bool failed = false;  // the stream has ended

    std::string layer;      // as written
    std::string layerName;  // as the objects are named
    // The last object of each name (what a search of the object list from
    // its end finds), and the objects made by VERTEX records per layer.
    std::unordered_map<std::string, ModelObject*> lastByName;
    std::map<std::string, ModelObject*> layerTable;
    std::unordered_map<ModelObject*, std::vector<ModelVertex*>> meshVertices;
    ModelObject* currentMesh = nullptr;
    int meshNumbers[4] = {};  // kept from one VERTEX to the next

    std::unordered_map<ModelObject*, std::unique_ptr<WeldGrid>> grids;
    std::unordered_map<int, int> colourMaterial;  // colour number -> material position

    bool Word(std::string_view& w) {
        if (failed || !in.NextWord(w)) {
            failed = true;
            w = {};
            return false;
        }
        return true;
    }
    std::string_view Value() {
        std::string_view w;
        Word(w);
        return w;
    }
    void ReadLayer() {
        in.SkipLine();
        std::string_view line = in.RestOfLine();
        layer.assign(line.substr(0, std::min(line.size(), kMaxLayerName)));
        layerName = io::ModelName(names, layer);
    }
    ModelObject* AddObject(Model3D& model, const std::string& name) {
        ModelObject* obj = model.AddObject();
        obj->name = name;
        lastByName[name] = obj;
        return obj;
    }
    WeldGrid& Grid(ModelObject* obj) {
        auto& g = grids[obj];
        if (!g) g = std::make_unique<WeldGrid>(obj);
        return *g;
    }
};

namespace {

// A coordinate beyond the model bound no paper model goes: the file is refused.
void RefuseBeyondBound(double v) {
    if (!WithinModelBound(v)) throw import_exception(kImportFailed);
}

}  // namespace

int LoadDXF(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderDXF loader(path, doc->model.get());
    return loader.Read();
}

LoaderDXF::LoaderDXF(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderDXF::~LoaderDXF() = default;

int LoaderDXF::Read() {
    if (!model_) return kImportFailed;
    io::ImportProgress progress;
    progress.Start();
    if (io::RegularFileSize(path_) < 0) return kImportFailed;
    io::FileBytes file;
    try {
        if (!file.Load(path_)) return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    return Run(file.text(), progress);
}

int LoaderDXF::ReadText(std::string_view text) {
    if (!model_) return kImportFailed;
    io::ImportProgress progress;  // never shown
    return Run(text, progress);
}

int LoaderDXF::Run(std::string_view text, io::ImportProgress& progress) {
    size_t objectsBefore = 0;
    try {
        State s;
        s.in = io::TextReader(text);
        s.names = io::ModelText(text);
        for (const auto& obj : model_->objects) s.lastByName[obj->name] = obj.get();
        objectsBefore = model_->objects.size();
        s.currentMesh = s.AddObject(*model_, std::string());

        std::string_view word;
        while (s.Word(word)) {
            progress.Update(s.in.Tell(), text.size());
            if (word == "3DFACE" || word == "3dface") {
                ReadFace(s);
            } else if (word == "VERTEX" || word == "vertex") {
                ReadMeshVertex(s);
            }
        }
        progress.Building();
        // The unnamed object is made in case meshes come without a layer;
        // when every face sat on a named layer it stays empty.
        io::DropUnfilledObjects(*model_, objectsBefore);
    } catch (const import_cancelled&) {
        return kImportCancelled;
    } catch (const import_exception&) {
        return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    return kImportOk;
}

void LoaderDXF::ReadFace(State& s) {
    double corners[12] = {};
    int count = 3;
    int colour = -1;
    bool hasData = false;
    std::string_view code;
    while (s.Word(code)) {
        // "10" to "13", "20" to "23", "30" to "33": axis and corner.
        if (code.size() == 2 && code[0] >= '1' && code[0] <= '3' && code[1] >= '0' &&
            code[1] <= '3') {
            const int axis = code[0] - '1';
            const int corner = code[1] - '0';
            corners[3 * corner + axis] = io::ParseDouble(s.Value());
            if (code == "10") hasData = true;
            if (code == "13") count = 4;
        } else if (code == "62") {
            colour = io::ParseInt(s.Value());
        } else if (code == "8") {
            s.ReadLayer();
        } else if (code == "0") {
            if (hasData) break;
        } else {
            const std::string_view value = s.Value();
            if (value == "{") {
                std::string_view w;
                while (s.Word(w) && w != "}") {
                }
            }
        }
    }
    BuildObjects(s, corners, count, colour);
}

void LoaderDXF::BuildObjects(State& s, const double corners[12], int count, int colour) {
    for (int i = 0; i < 3 * count; ++i) RefuseBeyondBound(corners[i]);
    const double* c4 = corners + 9;
    if (count == 4 && ((c4[0] == corners[6] && c4[1] == corners[7] && c4[2] == corners[8]) ||
                       (c4[0] == corners[0] && c4[1] == corners[1] && c4[2] == corners[2])))
        count = 3;

    auto found = s.lastByName.find(s.layerName);
    ModelObject* obj = found != s.lastByName.end() ? found->second
                                                   : s.AddObject(*model_, s.layerName);
    ModelFace* face = obj->AddFace();
    face->corners.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double* p = corners + 3 * i;
        int64_t at = -1;
        if (plainWeld_) {
            for (size_t k = obj->vertices.size(); k-- > 0;) {
                if (Near(obj->vertices[k]->pos, p[0], p[1], p[2])) {
                    at = int64_t(k);
                    break;
                }
            }
        } else {
            at = s.Grid(obj).Find(p[0], p[1], p[2], true);
        }
        ModelVertex* v = at >= 0 ? obj->vertices[size_t(at)].get()
                                 : obj->AddVertex(p[0], p[1], p[2]);
        face->AddCorner(v);
    }

    if (colour == -1) return;
    // Numbers outside the colour table give no material.
    double rgb[3];
    if (!DxfColour(colour, rgb)) return;
    auto known = s.colourMaterial.find(colour);
    if (known == s.colourMaterial.end()) {
        char name[32];
        std::snprintf(name, sizeof name, "Color%03d", colour);
        int index = -1;
        for (size_t i = 0; i < model_->materials.size(); ++i) {
            if (io::EqualsIgnoringAsciiCase(model_->materials[i]->name, name)) {
                index = int(i);
                break;
            }
        }
        if (index < 0) {
            auto m = std::make_unique<Material>();
            m->name = name;
            m->SetColor(float(rgb[0]), float(rgb[1]), float(rgb[2]));
            index = int(model_->materials.size());
            m->listIndex = index;
            model_->materials.push_back(std::move(m));
        }
        known = s.colourMaterial.emplace(colour, index).first;
    }
    face->material = known->second;
}

void LoaderDXF::ReadMeshVertex(State& s) {
    double pos[3] = {};
    int flags = 0;
    int count = 3;
    std::string_view code;
    while (s.Word(code)) {
        if (code == "10" || code == "20" || code == "30") {
            pos[code[0] - '1'] = io::ParseDouble(s.Value());
        } else if (code == "70") {
            flags = io::ParseInt(s.Value());
        } else if (code == "71" || code == "72" || code == "73" || code == "74") {
            s.meshNumbers[code[1] - '1'] = io::ParseInt(s.Value());
            if (code == "74") count = 4;
        } else if (code == "8") {
            s.ReadLayer();
            auto it = s.layerTable.find(s.layer);
            if (it == s.layerTable.end()) {
                ModelObject* obj = s.AddObject(*model_, s.layerName);
                it = s.layerTable.emplace(s.layer, obj).first;
                s.meshVertices[obj];
            }
            s.currentMesh = it->second;
        } else if (code == "0") {
            break;
        } else {
            s.Value();
        }
    }

    std::vector<ModelVertex*>& list = s.meshVertices[s.currentMesh];
    if ((flags & 128) && (flags & 64)) {
        for (double p : pos) RefuseBeyondBound(p);
        list.push_back(FindOrAddVertex(s, s.currentMesh, pos[0], pos[1], pos[2]));
    } else if (flags & 128) {
        ModelFace* face = s.currentMesh->AddFace();
        for (int i = 0; i < count; ++i) {
            // A negative number marks an invisible edge; 0 (no corner, as
            // some writers give a triangle's fourth) and numbers beyond the
            // mesh's vertices name no vertex: that corner is left out.
            const int64_t n = std::abs(int64_t(s.meshNumbers[i]));
            if (n >= 1 && uint64_t(n) <= list.size()) face->AddCorner(list[size_t(n - 1)]);
        }
    }
}

ModelVertex* LoaderDXF::FindOrAddVertex(State& s, ModelObject* obj, double x, double y,
                                        double z) {
    int64_t at = -1;
    if (plainWeld_) {
        for (size_t k = 0; k < obj->vertices.size(); ++k) {
            if (Near(obj->vertices[k]->pos, x, y, z)) {
                at = int64_t(k);
                break;
            }
        }
    } else {
        at = s.Grid(obj).Find(x, y, z, false);
    }
    return at >= 0 ? obj->vertices[size_t(at)].get() : obj->AddVertex(x, y, z);
}
