/*
 * Walks the chunk tree of a 3DS file and builds objects, faces and materials in a Model3D. Run
 * sets up one shared cursor, in_, and ReadMain hands each known chunk to a reader that descends
 * into its sub-chunks and finally puts the cursor on the chunk's end. Readers pass results on
 * through members: ReadName leaves name_, ReadMesh sets current_ and meshFaces_, ReadMaterialBlock
 * sets material_ and map_. Texture coordinates and texture files wait until the whole tree is
 * read. An impossible length in a listed chunk throws import_exception, which leaves the walk from
 * whatever depth it has reached.
 */
#include "io/Loader3DS.h"

#include <memory>
#include <new>
#include <utility>

#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/model/ModelBound.h"

namespace {

// Chunk ids.
constexpr uint16_t kMain = 0x4D4D;
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kObjectBlock = 0x4000;
constexpr uint16_t kMesh = 0x4100;
constexpr uint16_t kVertexList = 0x4110;
constexpr uint16_t kFaceList = 0x4120;
constexpr uint16_t kFaceMaterial = 0x4130;
constexpr uint16_t kTexCoords = 0x4140;
constexpr uint16_t kMaterialBlock = 0xAFFF;
constexpr uint16_t kMaterialName = 0xA000;
constexpr uint16_t kAmbient = 0xA010;
// ReadMaterialBlock takes an id from kMapFirst to kMapLast as a map block. kMapFile lies inside
// that range too, but it is looked for one level deeper, in ReadMapBlock.
constexpr uint16_t kMapFirst = 0xA200;
constexpr uint16_t kMapLast = 0xA34C;
constexpr uint16_t kMapFile = 0xA300;
constexpr uint16_t kColorF = 0x0010;
constexpr uint16_t kColorB = 0x0011;
constexpr uint16_t kKeyframer = 0xB000;

constexpr uint64_t kHeaderBytes = 6;
constexpr size_t kNameKeep = 99;        // the name buffer holds 99 bytes and the zero
constexpr size_t kObjectNameKeep = 11;  // object names are cut to 11 characters
constexpr const char* kDefaultName = "Default name";

// These ids are skipped strictly: SkipChunk throws on an impossible length. Ids that are not
// listed go to SkipUnlisted, which tolerates one.
bool PassedOverInEditor(uint16_t id) {
    switch (id) {
        case 0x1100: case 0x1200: case 0x1201: case 0x1300: case 0x1400: case 0x1420:
        case 0x1450: case 0x1500: case 0x2100: case 0x2200: case 0x2201: case 0x2210:
        case 0x2300: case 0x2302: case 0x3000: case 0x7001:
            return true;
        default:
            return false;
    }
}

}  // namespace

int Load3DS(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    Loader3DS loader(path, doc->model.get());
    return loader.Read();
}

Loader3DS::Loader3DS(const std::string& path, Model3D* model) : path_(path), model_(model) {}

Loader3DS::~Loader3DS() = default;

int Loader3DS::Read() {
    if (!model_) return kImportFailed;
    io::FileBytes file;
    if (!io::LoadModelFile(path_, file)) return kImportFailed;
    progress_.Start();
    return Run(file.data(), file.size());
}

int Loader3DS::ReadFromBytes(const uint8_t* data, size_t size) {
    if (!model_) return kImportFailed;
    return Run(data, size);
}

int Loader3DS::Run(const uint8_t* data, size_t size) {
    in_ = io::ByteReader(data, size);
    // Built over the whole file's bytes, so every later ModelName call converts its name against
    // the same text.
    names_ = io::ModelText(std::string_view(reinterpret_cast<const char*>(data), size));
    current_ = nullptr;
    material_ = nullptr;
    textures_.clear();
    return io::RunImport([this] {
        UpdateProgress();
        if (ReadMain() != 0) return kImportFailed;
        // Beyond the model bound no paper model goes: the file is refused.
        if (!ModelWithinBound(*model_)) return kImportFailed;
        // Has to follow ReadMain: a mesh may hold its texture coordinates after its face list, so
        // the corners can only be filled once both are there.
        AssignTextureCoords();
        progress_.Building();
        LoadTextures();
        ValidateImportedModel(*model_);
        return kImportOk;
    });
}

void Loader3DS::UpdateProgress() {
    progress_.Update(in_.Tell(), in_.Size());
}

int Loader3DS::ReadMain() {
    if (in_.Size() < 2 || in_.U16() != kMain) return 1;
    UpdateProgress();
    uint16_t id = 0;
    // The file itself acts as the parent of the main chunk, so a main length greater than the file
    // size throws. Bytes after the main chunk are not read.
    const uint64_t end = ChunkEnd(in_.Size());
    while (NextId(end, id)) {
        if (id == kEditor)
            ReadEditor(end);
        else if (id == kKeyframer)
            SkipChunk(end);
        else
            SkipUnlisted(end);
    }
    EndChunk(end);
    UpdateProgress();  // the bar ends where the file does
    return 0;
}

// Must be called right after the id was read, because the chunk's start is taken as two bytes
// back. An id at 100 with length 30 gives the end 130 and leaves the cursor at 106. If the parent
// has no room for the four length bytes, parentEnd - start is below 6 and the check throws
// whatever was read.
uint64_t Loader3DS::ChunkEnd(uint64_t parentEnd) {
    const uint64_t start = in_.Tell() - 2;  // the id was just read
    const uint64_t length = in_.U32();
    // A length shorter than its own header would never move the walk on; one
    // past its parent would let a sub-chunk read its neighbours.
    if (length < kHeaderBytes || length > parentEnd - start)
        throw import_exception(kImportShortRead);
    return start + length;
}

bool Loader3DS::NextId(uint64_t end, uint16_t& id) {
    // The first test keeps the unsigned subtraction from wrapping when the cursor is past the end.
    // A single leftover byte ends the walk and EndChunk steps over it.
    if (in_.Tell() >= end || end - in_.Tell() < 2) return false;
    id = in_.U16();
    return true;
}

void Loader3DS::EndChunk(uint64_t end) {
    // An absolute seek, so data a reader did not use is passed over and the parent's walk resumes
    // exactly at the next sibling.
    in_.Seek(end);
}

void Loader3DS::SkipUnlisted(uint64_t parentEnd) {
    // An unknown chunk with a length that fits is passed over whole: read as
    // ids, its data could start bogus blocks. Only an impossible length
    // falls back to reading the next two bytes as the next id.
    const uint64_t start = in_.Tell() - 2;
    // With no room for a length the cursor stays just behind the id, and the caller's walk goes on
    // from there. The same happens below for a bad length: an id at 200 with length 3 puts the
    // cursor at 202, where the length's first two bytes are read as an id.
    if (parentEnd - in_.Tell() < 4) return;
    const uint64_t length = in_.U32();
    if (length >= kHeaderBytes && length <= parentEnd - start) {
        UpdateProgress();
        in_.Seek(start + length);
    } else {
        in_.Seek(start + 2);
    }
}

void Loader3DS::SkipChunk(uint64_t parentEnd) {
    UpdateProgress();
    EndChunk(ChunkEnd(parentEnd));
}

// The result is left in name_, which the next call overwrites, so callers must use it first. Bytes
// past `keep` are still consumed, so the cursor always stops behind the zero: with keep 11,
// "LongObjectName" becomes "LongObjectN". A name with no zero before the chunk's end throws.
bool Loader3DS::ReadName(uint64_t end, size_t keep) {
    UpdateProgress();
    name_ = kDefaultName;
    std::string bytes;
    for (;;) {
        if (in_.Tell() >= end) throw import_exception(kImportShortRead);
        const char c = static_cast<char>(in_.U8());
        if (c == 0) break;
        if (bytes.size() < keep) bytes.push_back(c);
    }
    if (bytes.empty()) return false;
    name_ = std::move(bytes);
    return true;
}

// Objects and materials join the model in file order. This matters to ReadFaceMaterialGroup, which
// finds only materials that are already in the model.
void Loader3DS::ReadEditor(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id == kObjectBlock)
            ReadObjectBlock(end);
        else if (id == kMaterialBlock)
            ReadMaterialBlock(end);
        else if (PassedOverInEditor(id))
            SkipChunk(end);
        else
            SkipUnlisted(end);
    }
    EndChunk(end);
}

void Loader3DS::ReadObjectBlock(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    // The result can be ignored: for an empty name name_ holds the default one, which is then used
    // for the object. A block without a mesh adds no object.
    ReadName(end, kObjectNameKeep);
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id == kMesh)
            ReadMesh(end);
        else if (id == 0x4010 || id == 0x4012 || id == 0x4600 || id == 0x4700)
            SkipChunk(end);
        else
            SkipUnlisted(end);
    }
    EndChunk(end);
}

void Loader3DS::ReadMesh(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    current_ = model_->AddObject();
    // Vertex and face numbers start anew with each mesh, so both the counter and the face table
    // are reset here.
    vertexNumber_ = 1;
    meshFaces_.clear();
    // Taken before the sub-chunks are walked, since a material group inside the face list
    // overwrites name_.
    current_->name = io::ModelName(names_, name_);
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id == kVertexList)
            ReadVertexList(end);
        else if (id == kFaceList)
            ReadFaceList(end);
        else if (id == kTexCoords)
            ReadTextureCoords(end);
        else if (id == 0x4111 || id == 0x4160 || id == 0x4165)
            SkipChunk(end);
        else
            SkipUnlisted(end);
    }
    EndChunk(end);
}

void Loader3DS::ReadVertexList(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    const uint16_t n = in_.U16();
    if (uint64_t(n) * 12 > end - in_.Tell()) throw import_exception(kImportShortRead);
    current_->vertices.reserve(current_->vertices.size() + n);
    for (uint16_t i = 0; i < n; ++i) {
        UpdateProgress();
        const float x = in_.F32();
        const float y = in_.F32();
        const float z = in_.F32();
        // Turns the file's z axis into the model's y axis: (1, 2, 3) becomes (1, 3, -2). This is a
        // rotation, not a mirroring, so the faces keep their winding.
        ModelVertex* v = current_->AddVertex(x, z, -y);
        // The number counts from 1 and is the key by which AssignTextureCoords finds the vertex's
        // pair.
        v->index = vertexNumber_++;
    }
    EndChunk(end);
}

void Loader3DS::ReadFaceList(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    const uint16_t n = in_.U16();
    if (uint64_t(n) * 8 > end - in_.Tell()) throw import_exception(kImportShortRead);
    // Faces can only use vertices read so far; in a face list that comes before its vertex list
    // every face counts as out of range.
    const size_t vertexCount = current_->vertices.size();
    for (uint16_t i = 0; i < n; ++i) {
        UpdateProgress();
        // A braced list is evaluated from left to right, so the three reads keep the file's corner
        // order.
        const uint16_t idx[3] = {in_.U16(), in_.U16(), in_.U16()};
        in_.U16();  // flags, not used
        // A face naming a vertex that is not there is left out; its number
        // stays taken so that the material groups still find the others.
        if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount) {
            meshFaces_.push_back(nullptr);
            continue;
        }
        ModelFace* face = current_->AddFace();
        for (uint16_t k : idx) face->AddCorner(current_->vertices[k].get());
        meshFaces_.push_back(face);
    }
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id == kFaceMaterial)
            ReadFaceMaterialGroup(end);
        else if (id == 0x4150)
            SkipChunk(end);
        else
            SkipUnlisted(end);
    }
    EndChunk(end);
}

void Loader3DS::ReadFaceMaterialGroup(uint64_t parentEnd) {
    const uint64_t end = ChunkEnd(parentEnd);
    if (ReadName(end, kNameKeep)) {
        const std::string name = io::ModelName(names_, name_);
        // Both names went through the same ModelName conversion and can be compared directly. The
        // first of several equal names wins. With no match the face numbers are passed over and
        // the faces keep their material.
        int found = -1;
        for (size_t i = 0; i < model_->materials.size(); ++i) {
            if (model_->materials[i]->name == name) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found >= 0) {
            const uint16_t m = in_.U16();
            if (uint64_t(m) * 2 > end - in_.Tell()) throw import_exception(kImportShortRead);
            for (uint16_t i = 0; i < m; ++i) {
                const uint16_t f = in_.U16();
                // Numbers past the table or of a left-out face are ignored. If face 1 of three was
                // left out, number 2 still reaches the third face.
                if (f < meshFaces_.size() && meshFaces_[f]) meshFaces_[f]->material = found;
            }
        }
    }
    EndChunk(end);
}

void Loader3DS::ReadTextureCoords(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    const uint16_t n = in_.U16();
    if (uint64_t(n) * 8 > end - in_.Tell()) throw import_exception(kImportShortRead);
    current_->texturePairs.reserve(current_->texturePairs.size() + n);
    for (uint16_t i = 0; i < n; ++i) {
        UpdateProgress();
        const float u = in_.F32();
        const float v = in_.F32();
        // Turns the v axis over: 0.25 in the file is stored as 0.75.
        current_->texturePairs.emplace_back(u, 1.0 - v);
    }
    EndChunk(end);
}

void Loader3DS::ReadMaterialBlock(uint64_t parentEnd) {
    UpdateProgress();
    const uint64_t end = ChunkEnd(parentEnd);
    // The block owns the material until it is complete; material_ is only a view of it for the
    // nested readers. They set material_ to null to ask for the material to be dropped.
    auto material = std::make_unique<Material>();
    material_ = material.get();
    // Without this a material that has no map would inherit the file name of the one before it.
    map_.clear();
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id == kMaterialName) {
            ReadMaterialName(end);
        } else if (id == kAmbient) {
            ReadAmbientColor(end);
        } else if (id >= kMapFirst && id <= kMapLast) {
            ReadMapBlock(end);
        } else {
            SkipChunk(end);
        }
        // Once dropped, the material stays dropped: the remaining sub-chunks are still walked, but
        // the readers find material_ null and store nothing.
        if (!material_) material.reset();
    }
    EndChunk(end);
    if (material) {
        // The raw pointer stays valid after the move below, because only the ownership moves and
        // not the Material itself.
        if (!map_.empty()) textures_.emplace_back(material.get(), map_);
        model_->materials.push_back(std::move(material));
    }
    material_ = nullptr;
}

void Loader3DS::ReadMaterialName(uint64_t parentEnd) {
    const uint64_t end = ChunkEnd(parentEnd);
    if (!ReadName(end, kNameKeep))
        material_ = nullptr;  // an empty name drops the material
    else if (material_)
        material_->name = io::ModelName(names_, name_);
    EndChunk(end);
}

void Loader3DS::ReadAmbientColor(uint64_t parentEnd) {
    const uint64_t end = ChunkEnd(parentEnd);
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id != kColorF && id != kColorB) {
            SkipChunk(end);
            continue;
        }
        const uint64_t sub = ChunkEnd(end);
        float rgb[3];
        // Float channels are taken as they are, byte channels are scaled to 0..1, so 255 gives 1.0
        // and 51 gives 0.2. If there are several colour chunks, the last one stands.
        for (float& c : rgb) c = id == kColorF ? in_.F32() : in_.U8() / 255.0f;
        if (material_) {
            // The one colour fills both the first and the second group of four; the other two
            // groups get zeros with a 1 in fourth place.
            const float params[17] = {rgb[0], rgb[1], rgb[2], 1, rgb[0], rgb[1], rgb[2], 1,
                                      0,      0,      0,      1, 0,      0,      0,      1, 0};
            material_->SetParameters(params);
        }
        EndChunk(sub);
    }
    EndChunk(end);
}

void Loader3DS::ReadMapBlock(uint64_t parentEnd) {
    const uint64_t end = ChunkEnd(parentEnd);
    uint16_t id = 0;
    while (NextId(end, id)) {
        if (id == kMapFile)
            ReadMapFileName(end);
        else
            SkipChunk(end);
    }
    EndChunk(end);
}

void Loader3DS::ReadMapFileName(uint64_t parentEnd) {
    const uint64_t end = ChunkEnd(parentEnd);
    if (!ReadName(end, kNameKeep)) {
        material_ = nullptr;  // an empty file name drops the material
    } else if (material_) {
        // The last map with a file name wins, whatever kind of map it is.
        material_->texturePath = io::ModelName(names_, name_);
        // The unconverted bytes are kept, because LoadTextures passes them to FindTextureFile
        // together with names_.
        map_ = name_;
    }
    EndChunk(end);
}

void Loader3DS::AssignTextureCoords() {
    for (const auto& obj : model_->objects) {
        const auto& pairs = obj->texturePairs;
        for (const auto& face : obj->faces) {
            for (const auto& c : face->corners) {
                const uint32_t n = c->vertex->index;
                // Vertex 1 takes pairs[0]. A mesh with fewer pairs than vertices leaves the
                // corners of the remaining vertices as they were.
                if (n >= 1 && n <= pairs.size()) {
                    c->u = pairs[n - 1].first;
                    c->v = pairs[n - 1].second;
                }
            }
        }
    }
}

void Loader3DS::LoadTextures() {
    // The owning document's path is preferred as the starting point of the search; the model
    // file's own path serves when there is no owner or its path is empty.
    const std::string& docPath =
        model_->owner && !model_->owner->path.empty() ? model_->owner->path : path_;
    for (const auto& [material, name] : textures_) {
        const std::string file = io::FindTextureFile(docPath, name, names_);
        // A texture that is not found is no error: the material stays in the model with its
        // texturePath and without a loaded image.
        if (!file.empty()) material->LoadTextureFile(file, true);
    }
}
