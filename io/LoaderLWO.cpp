/*
 * Reads object files of the IFF forms LWOB and LWO2 from memory into model objects, faces and
 * materials. Run settles the encoding of names, reads the FORM header and starts Walk, which
 * passes the data of each known chunk to its own method. The current object, the layer record and
 * the tag list carry results from one chunk to the next, so points have to precede the polygons
 * that use them, and tags the surfaces and polygon tags that refer to them. For LWO2, texture
 * coordinates are set after the walk, when the layers' maps and the surfaces' map names can be
 * joined.
 */
#include "io/LoaderLWO.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/model/ModelBound.h"

namespace {

constexpr int kFormLWOB = 1;
// ReadForm recognises this form, but Run has no reader for it, so such a file ends as a failed
// import.
constexpr int kFormLWLO = 2;
constexpr int kFormLWO2 = 3;

constexpr uint64_t kChunkHeaderBytes = 8;
constexpr double kPointScale = 10.0;

// Compares exactly four bytes, since tags in the file have no terminating zero.
bool TagIs(const uint8_t* four, const char* tag) {
    return std::memcmp(four, tag, 4) == 0;
}

// The next sub-chunk (4-byte id, 16-bit size) of a surface or texture block:
// its id and a reader over its data. False at the end of the data.
bool NextSubChunk(io::ByteReader& in, const uint8_t*& id, io::ByteReader& data) {
    // Fewer bytes than an id and a size need count as the end.
    if (in.Remaining() < 6) return false;
    id = in.Take(4);
    const uint16_t size = in.U16();
    // Taking the data moves `in` to the next sub-chunk at once, so a caller may leave any part of
    // `data` unread. The assignment replaces the whole reader, which is why the byte order is set
    // again after it.
    data = io::ByteReader(in.Take(size), size);
    data.littleEndian = false;
    return true;
}

}  // namespace

int LoadLWO(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderLWO loader(path, doc->model.get());
    return loader.Read();
}

LoaderLWO::LoaderLWO(const std::string& path, Model3D* model) : path_(path), model_(model) {
    // The format stores numbers high byte first. This covers the headers read through the loader
    // itself; the readers made for single chunks are set one by one.
    littleEndian = false;
}

LoaderLWO::~LoaderLWO() = default;

int LoaderLWO::Read() {
    if (!model_) return kImportFailed;
    // Memory can run out here before Run and its own handlers are reached.
    try {
        if (!Open(path_)) return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    return Run();
}

int LoaderLWO::ReadFromBytes(const uint8_t* data, size_t size) {
    if (!model_) return kImportFailed;
    AttachMemory(data, size);
    return Run();
}

int LoaderLWO::Run() {
    // Stays failed unless the form was read to its end and the model is within the bound.
    int status = kImportFailed;
    try {
        // The whole file is in memory now: the names' encoding is decided on it.
        const uint64_t length = fileLength;
        Seek(0, SEEK_SET);
        names_ = io::ModelText(std::string_view(
            reinterpret_cast<const char*>(reader_.Take(length)), length));
        // Deciding the encoding took the reader to the end of the file, so it goes back before the
        // header is read.
        Seek(0, SEEK_SET);
        const int form = ReadForm();
        bool read = false;
        if (form == kFormLWOB)
            read = ReadLWOB();
        else if (form == kFormLWO2)
            read = ReadLWO2();
        // Beyond the model bound no paper model goes: the file is refused.
        if (read && ModelWithinBound(*model_)) {
            ValidateImportedModel(*model_);
            status = kImportOk;
        }
    } catch (const import_exception&) {
        status = kImportFailed;
    } catch (const std::bad_alloc&) {
        status = kImportFailed;
    }
    Close();
    names_ = io::ModelText();
    return status;
}

// Leaves the id in chunkId_, where IsChunk looks for it, and returns the size of the data without
// the 8 header bytes.
uint32_t LoaderLWO::ReadChunkHeader() {
    Read(chunkId_, 4);
    return ReadU32();
}

bool LoaderLWO::IsChunk(const char* tag) const {
    return std::memcmp(chunkId_, tag, 4) == 0;
}

int LoaderLWO::ReadForm() {
    Read(chunkId_, 4);
    if (!IsChunk("FORM")) throw import_exception(kImportBadForm);
    remaining_ = ReadU32();
    Read(chunkId_, 4);
    // The FORM size counts the form type just read. A size of 100 leaves 96 bytes of chunks for
    // Walk.
    remaining_ -= 4;
    if (IsChunk("LWOB")) return kFormLWOB;
    if (IsChunk("LWO2")) return kFormLWO2;
    if (IsChunk("LWLO")) return kFormLWLO;
    throw import_exception(kImportBadForm);
}

// Starts a fresh layer record with the object, so polygon numbers begin at 0 again. The record
// keeps its own pointer to the object, because current_ is cleared before texture coordinates are
// assigned.
void LoaderLWO::NewObject() {
    current_ = model_->AddObject();
    layer_ = Layer{current_, {}, {}, {}};
}

bool LoaderLWO::ReadLWOB() {
    // This form has no layer chunk, so its single object is made up front; ReadPolygonsLWOB uses
    // it without a test.
    NewObject();
    Walk(true);
    return true;
}

bool LoaderLWO::ReadLWO2() {
    current_ = nullptr;
    Walk(false);
    // No layer chunk follows the last layer, so it is finished here.
    FinishLayer();
    // Surfaces usually follow the layers: every layer gets its coordinates
    // once the whole file, and so every surface's UV map, is known.
    for (const Layer& layer : finished_) AssignTextureCoords(layer);
    finished_.clear();
    return true;
}

void LoaderLWO::Walk(bool lwob) {
    while (remaining_ > 0) {
        // The end of the file ends the walk whatever the FORM size says.
        if (Tell() == fileLength) break;
        const uint32_t size = NextChunk();
        // An empty chunk ends an LWOB file, whereas in LWO2 it is passed over like any other.
        if (lwob && size == 0) break;
        // A chunk running past the FORM is as broken as one past the file.
        if (int64_t(size) + int64_t(kChunkHeaderBytes) > remaining_)
            throw import_exception(kImportShortRead);
        // The method called below gets a reader over this chunk's bytes alone and need not consume
        // them all. A chunk with an unknown id matches no branch and is skipped.
        io::ByteReader in(reader_.Take(size), size);
        in.littleEndian = false;
        if (lwob) {
            if (IsChunk("PNTS"))
                ReadPoints(in);
            else if (IsChunk("POLS") || IsChunk("PCHS"))
                ReadPolygonsLWOB(in);
            else if (IsChunk("SRFS"))
                ReadTags(in);
            else if (IsChunk("SURF"))
                ReadSurfaceLWOB(in);
        } else {
            if (IsChunk("TAGS"))
                ReadTags(in);
            else if (IsChunk("LAYR"))
                ReadLayer(in);
            else if (IsChunk("PNTS"))
                ReadPoints(in);
            else if (IsChunk("VMAP"))
                ReadVMAP(in);
            else if (IsChunk("POLS"))
                ReadPolygonsLWO2(in);
            else if (IsChunk("PTAG"))
                ReadPolygonTags(in);
            else if (IsChunk("VMAD"))
                ReadVMAD(in);
            else if (IsChunk("SURF"))
                ReadSurfaceLWO2(in);
        }
        remaining_ -= int64_t(size) + int64_t(kChunkHeaderBytes);
        SkipChunk();
        // IFF pads a chunk of odd size to an even length.
        if (size % 2 == 1 && Tell() < fileLength && remaining_ > 0) {
            // A chunk of 13 bytes takes 21 with its header and 22 with the pad, so remaining_
            // drops by one more and the chunk position moves past the pad too.
            Seek(1, SEEK_CUR);
            chunkPos = Tell();
            --remaining_;
        }
    }
}

// Reads up to the zero and steps over the pad: "ab" and "abc" both take 4 bytes, an empty string
// takes 2.
std::string LoaderLWO::ReadString(io::ByteReader& in) {
    std::string s;
    for (;;) {
        const char c = static_cast<char>(in.U8());
        if (c == 0) break;
        s.push_back(c);
    }
    // With its zero the string has an odd length: a pad byte follows (a
    // missing pad at the very end of the data is let pass).
    if ((s.size() + 1) % 2 == 1 && !in.AtEnd()) in.U8();
    return s;
}

// Reads an index of two or four bytes. A first word below 0xFF00 is the index itself; otherwise a
// second word follows and the top byte is only a marker. The words FF01 0002 give 0x010002, which
// is 65538.
uint32_t LoaderLWO::ReadVX(io::ByteReader& in) {
    const uint16_t first = in.U16();
    if (first < 0xFF00) return first;
    const uint16_t second = in.U16();
    return ((uint32_t(first) << 16) | second) & 0x00FFFFFFu;
}

int LoaderLWO::FindTag(const std::string& name) const {
    // Names are compared as the raw bytes of the file; of two equal tags the first is found.
    for (size_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

void LoaderLWO::ReadPoints(io::ByteReader& in) {
    // A point is three 4-byte floats; leftover bytes that make no full point are ignored.
    const uint64_t count = in.Size() / 12;
    // An LWO2 file may bring points without a layer chunk before them; the object is made here
    // then.
    if (!current_) NewObject();
    current_->vertices.reserve(current_->vertices.size() + count);
    for (uint64_t i = 0; i < count; ++i) {
        const float x = in.F32();
        const float y = in.F32();
        const float z = in.F32();
        // Negating z mirrors the shape: (1, 2, 3) becomes (10, 20, -30). A mirror turns the faces
        // inside out, so the polygon methods add the corners in reverse order to make up for it.
        current_->AddVertex(kPointScale * x, kPointScale * y, -kPointScale * z);
    }
}

void LoaderLWO::ReadPolygonsLWOB(io::ByteReader& in) {
    std::vector<uint16_t> idx;
    while (!in.AtEnd()) {
        const uint16_t n = in.U16();
        idx.resize(n);
        for (uint16_t& i : idx) i = in.U16();
        // Surface numbers count from 1 and the sign is only a flag: 3 and -3 both give material 2.
        int surface = static_cast<int16_t>(in.U16());
        if (surface < 0) {
            // Detail polygons follow, counted by a word; they are read as
            // ordinary polygons of the same list.
            surface = -surface;
            in.U16();
        }
        const size_t count = current_->vertices.size();
        bool inside = true;
        for (uint16_t i : idx) inside = inside && i < count;
        // The indices and the surface number have been read by now, so the reader already stands
        // at the next polygon.
        if (!inside) continue;  // a polygon naming a point that is not there
        auto corner = [&](ModelFace* f, uint16_t k) {
            f->AddCorner(current_->vertices[idx[k]].get());
        };
        if (n < 5) {
            ModelFace* f = current_->AddFace();
            f->material = surface - 1;
            for (int k = n - 1; k >= 0; --k) corner(f, uint16_t(k));
        } else {
            // Five or more corners become a fan around corner 0, each triangle in reversed order
            // like the faces above. Five corners give (0,2,1), (0,3,2) and (0,4,3).
            for (int k = 0; k <= n - 3; ++k) {
                ModelFace* f = current_->AddFace();
                f->material = surface - 1;
                corner(f, 0);
                corner(f, uint16_t(k + 2));
                corner(f, uint16_t(k + 1));
            }
        }
    }
}

void LoaderLWO::ReadPolygonsLWO2(io::ByteReader& in) {
    const uint8_t* type = in.Take(4);
    if (!TagIs(type, "FACE") && !TagIs(type, "PTCH")) return;
    std::vector<uint32_t> idx;
    while (!in.AtEnd()) {
        // Only the low 10 bits are the corner count; 0x0404 means 4 corners.
        const uint16_t n = in.U16() & 0x03FF;
        idx.resize(n);
        for (uint32_t& i : idx) i = ReadVX(in);
        // Polygons before any points, or naming a point that is not there,
        // are left out; their numbers stay taken for PTAG and VMAD.
        bool inside = current_ != nullptr;
        for (uint32_t i : idx) inside = inside && i < current_->vertices.size();
        if (!inside) {
            // The empty slot keeps later polygons at their file numbers. The methods that use this
            // list test for it.
            if (current_) layer_.polygons.push_back(nullptr);
            continue;
        }
        ModelFace* f = current_->AddFace();
        for (int k = n - 1; k >= 0; --k) f->AddCorner(current_->vertices[idx[k]].get());
        layer_.polygons.push_back(f);
    }
}

void LoaderLWO::ReadTags(io::ByteReader& in) {
    while (!in.AtEnd()) {
        std::string tag = ReadString(in);
        auto m = std::make_unique<Material>();
        m->name = io::ModelName(names_, tag);
        // A tag and its material are appended together, so a tag number serves as material index
        // as long as the model had no materials before. The tag keeps the raw bytes for FindTag,
        // while the material gets the converted name.
        model_->materials.push_back(std::move(m));
        tags_.push_back(std::move(tag));
    }
}

void LoaderLWO::ReadLayer(io::ByteReader& in) {
    // Has to come before NewObject, which overwrites the layer record and with it the maps of the
    // previous layer.
    if (current_) FinishLayer();
    in.U16();  // number
    in.U16();  // flags
    for (int i = 0; i < 3; ++i) in.F32();  // pivot, not used
    const std::string name = in.AtEnd() ? std::string() : ReadString(in);
    NewObject();
    current_->name = io::ModelName(names_, name);
}

void LoaderLWO::ReadPolygonTags(io::ByteReader& in) {
    const uint8_t* type = in.Take(4);
    if (!TagIs(type, "SURF")) return;
    while (!in.AtEnd()) {
        // Polygon numbers count within the current layer, so its polygons must have been read
        // before. A number out of range, an empty slot or an unknown tag is passed over.
        const uint32_t polygon = ReadVX(in);
        const uint16_t tag = in.U16();
        if (polygon < layer_.polygons.size() && layer_.polygons[polygon] &&
            tag < model_->materials.size())
            layer_.polygons[polygon]->material = tag;
    }
}

void LoaderLWO::ReadVMAP(io::ByteReader& in) {
    const uint8_t* type = in.Take(4);
    const uint16_t dim = in.U16();
    const std::string name = ReadString(in);
    if (!TagIs(type, "TXUV")) return;
    PointMap& map = layer_.pointMaps[name];
    while (!in.AtEnd()) {
        const uint32_t point = ReadVX(in);
        // With fewer than two values per entry the missing ones keep these defaults. Values beyond
        // the second are still read, or the next entry would start in the wrong place.
        double uv[2] = {0.0, 1.0};
        for (uint16_t k = 0; k < dim; ++k) {
            const float f = in.F32();
            if (k < 2) uv[k] = f;
        }
        // v is stored as the file has it and turned over in AssignTextureCoords, unlike in
        // ReadVMAD. A repeated point keeps its last entry.
        map[point] = {uv[0], uv[1]};
    }
}

void LoaderLWO::ReadVMAD(io::ByteReader& in) {
    const uint8_t* type = in.Take(4);
    const uint16_t dim = in.U16();
    const std::string name = ReadString(in);
    if (!TagIs(type, "TXUV")) return;
    PolygonMap& map = layer_.polygonMaps[name];
    while (!in.AtEnd()) {
        const uint32_t point = ReadVX(in);
        const uint32_t polygon = ReadVX(in);
        double uv[2] = {0.0, 1.0};
        for (uint16_t k = 0; k < dim; ++k) {
            const float f = in.F32();
            if (k < 2) uv[k] = f;
        }
        // v is turned over here already, so AssignTextureCoords copies it unchanged. Entries stay
        // in file order, repeated ones included.
        map.push_back({point, polygon, uv[0], 1.0 - uv[1]});
    }
}

void LoaderLWO::ReadSurfaceLWO2(io::ByteReader& in) {
    const std::string name = ReadString(in);
    const int tag = FindTag(name);
    if (tag < 0 || size_t(tag) >= model_->materials.size()) return;
    Material* m = model_->materials[tag].get();
    // Read all the same, because the sub-chunks start only after this string.
    ReadString(in);  // source surface, not used
    const uint8_t* id;
    io::ByteReader sub;
    while (NextSubChunk(in, id, sub)) {
        // Points at the live colour, so the order of sub-chunks matters. After a colour of (0.8,
        // 0.4, 0.2), a DIFF of 0.5 gives (0.4, 0.2, 0.1) with 0.5 as fourth value; a level that
        // comes first scales the colour the material had before.
        const float* c = m->displayColor;
        if (TagIs(id, "COLR")) {
            for (float& f : m->displayColor) f = sub.F32();
        } else if (TagIs(id, "DIFF") || TagIs(id, "LUMI") || TagIs(id, "SPEC")) {
            // A level scales the colour held when it is read.
            const float f = sub.F32();
            float* target = TagIs(id, "DIFF") ? m->diffuse
                            : TagIs(id, "LUMI") ? m->emission
                                                : m->specular;
            target[0] = c[0] * f;
            target[1] = c[1] * f;
            target[2] = c[2] * f;
            target[3] = f;
        } else if (TagIs(id, "BLOK")) {
            const uint8_t* blockId;
            io::ByteReader block;
            while (NextSubChunk(sub, blockId, block)) {
                // Kept under the raw surface name, the same bytes as its tag, which is how
                // AssignTextureCoords finds it. If several blocks name a map, the last one counts.
                if (TagIs(blockId, "VMAP")) surfaceUVMaps_[name] = ReadString(block);
            }
        }
    }
}

void LoaderLWO::ReadSurfaceLWOB(io::ByteReader& in) {
    const std::string name = ReadString(in);
    const int tag = FindTag(name);
    if (tag < 0 || size_t(tag) >= model_->materials.size()) return;
    Material* m = model_->materials[tag].get();
    float rgb[3] = {0, 0, 0};
    const uint8_t* id;
    io::ByteReader sub;
    while (NextSubChunk(in, id, sub)) {
        // Only the colour has an effect; the levels and names are let pass.
        if (TagIs(id, "COLR")) {
            // Bytes are scaled to the range 0 to 1: 255 gives 1 and 51 gives 0.2.
            for (float& f : rgb) f = static_cast<float>(sub.U8() / 255.0);
            sub.U8();
        }
    }
    // The colour fills the first two groups of four; the other two are black and the final value
    // is 0. A surface without a colour comes out black.
    const float params[17] = {rgb[0], rgb[1], rgb[2], 1, rgb[0], rgb[1], rgb[2], 1,
                              0,      0,      0,      1, 0,      0,      0,      1, 0};
    m->SetParameters(params);
}

void LoaderLWO::FinishLayer() {
    if (!current_) return;
    // ReadPoints appends one vertex per point, so this numbering matches the point numbers that
    // VMAP and VMAD entries use.
    uint32_t n = 0;
    for (const auto& v : current_->vertices) v->index = n++;
    // Faces carry their polygon number, which VMAD entries name.
    for (size_t i = 0; i < layer_.polygons.size(); ++i) {
        if (layer_.polygons[i]) layer_.polygons[i]->index = static_cast<uint32_t>(i);
    }
    // A layer without UV maps has nothing left to assign and is not kept.
    if (!layer_.pointMaps.empty() || !layer_.polygonMaps.empty())
        finished_.push_back(std::move(layer_));
    // The record may just have been moved from, so it is replaced by an empty one.
    layer_ = Layer{};
    current_ = nullptr;
}

void LoaderLWO::AssignTextureCoords(const Layer& layer) {
    // Per-polygon entries by polygon number, for each map.
    std::map<std::string, std::multimap<uint32_t, const PolygonUV*>> byPolygon;
    for (const auto& [name, entries] : layer.polygonMaps) {
        auto& index = byPolygon[name];
        // The index holds pointers into the layer's own entries, which stay in place for the
        // length of this call.
        for (const PolygonUV& e : entries) index.emplace(e.polygon, &e);
    }
    for (const auto& face : layer.object->faces) {
        // The way to a map goes from the face's material number to its tag, and from there to the
        // map its surface names. A face for which a step fails keeps its texture coordinates.
        if (face->material < 0 || size_t(face->material) >= tags_.size()) continue;
        const auto uvName = surfaceUVMaps_.find(tags_[face->material]);
        if (uvName == surfaceUVMaps_.end()) continue;
        const auto points = layer.pointMaps.find(uvName->second);
        if (points != layer.pointMaps.end()) {
            for (const auto& c : face->corners) {
                const auto e = points->second.find(c->vertex->index);
                if (e == points->second.end()) continue;
                c->u = e->second.first;
                c->v = 1.0 - e->second.second;
            }
        }
        // Entries for single polygons come second so that they replace the shared point values, as
        // a seam needs: one vertex can then have different coordinates in two faces.
        const auto polys = byPolygon.find(uvName->second);
        if (polys == byPolygon.end()) continue;
        const auto [first, last] = polys->second.equal_range(face->index);
        // Equal keys keep their order of insertion, so of two entries for the same corner the
        // later one in the file stands.
        for (auto it = first; it != last; ++it) {
            for (const auto& c : face->corners) {
                if (c->vertex->index != it->second->point) continue;
                c->u = it->second->u;
                c->v = it->second->v;
            }
        }
    }
}
