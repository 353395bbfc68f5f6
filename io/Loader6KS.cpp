/*
 * Reads a big-endian scene file into a Model3D. The records carry no lengths of their own, so each
 * field must be consumed in its exact order, used or not, or everything after it is misread. Run
 * settles the version, ReadScene enters the tree, and ReadGroup and ReadBlock call each other
 * while frames_ holds the matrices of the open groups. ReadObject builds every object together
 * with a mirrored copy; ReadScene removes the copies again unless the scene asks for them. Line
 * records go to the shared LineRecords list, which is cleared before each read.
 */
#include "io/Loader6KS.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/model/LineRecords.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/model/ModelBound.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

// A malformed file: a negative count or run, or a nesting too deep to
// follow. It ends the read as a short read does.
[[noreturn]] void Fail() {
    throw import_exception(kImportShortRead);
}

constexpr int kProhibitedA = -4;
constexpr int kProhibitedB = -6;
constexpr int kUnknownVersion = -100;
// Groups nest this deep at most; deeper files are refused rather than
// overflowing the stack.
constexpr int kMaxDepth = 256;
// One length byte and room for 255 characters, as ReadObjectNames takes them apart.
constexpr uint64_t kNameEntryBytes = 256;
constexpr int64_t kMaxImageSide6KS = 32768;

// Fixed sizes of the records (the runs of old files come on top).
constexpr uint64_t kVertexBytes = 4 + 24 + 52;
// A least size: files with a version below 0 have four more bytes in each record.
constexpr uint64_t kLineBytes = 4 + 8 + 24 + 4 + 4 + 4 + 4;
// Also a least size: a face with texture coordinates carries six more doubles, so 88 bytes instead
// of 40.
constexpr uint64_t kFaceBytes = 4 + 12 + 12 + 4 + 4 + 4;
constexpr uint64_t kMaterialBytes = 4 + 80 + 8 + 4;
constexpr uint64_t kRecordBytes = 20 + 164;
constexpr uint64_t kMatrixBytes = 128;

// Matrices are stored by rows and points multiply from the left, so the product applies `a` first
// and then `b`. `out` must not be one of the inputs, since it is written while they are still
// being read.
void Multiply(const double* a, const double* b, double* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = s;
        }
}

// `i` is not checked here; ReadLineRecord tests the range before it calls.
void CopyPoint(const ModelObject* obj, int32_t i, double* out) {
    const ModelVertex* v = obj->vertices[static_cast<size_t>(i)].get();
    std::copy(v->pos, v->pos + 3, out);
}

// The embedded image as the material uses it: kept when a side is already a
// power of two from 64 up, else resampled to the square of the next power
// of two, and never beyond the largest texture side.
TextureImage* FitEmbeddedImage(std::unique_ptr<TextureImage> image) {
    const int w = image->width;
    const int h = image->height;
    bool resample = true;
    int targetW = 0;
    int targetH = 0;
    // Finds for each side the smallest power of two strictly above it. A 300 x 200 image gets 512
    // and 256 and becomes 512 x 512; 256 x 100 is kept as it is, provided the computed side of 512
    // is within MaxTextureSide.
    for (int p = 64; p <= 32768; p *= 2) {
        if (w == p || h == p) resample = false;
        if (!targetW && p > w) targetW = p;
        if (!targetH && p > h) targetH = p;
    }
    int side = std::max(targetW, targetH);
    if (side > MaxTextureSide) {
        side = MaxTextureSide;
        resample = true;
    }
    if (!resample || side <= 0) return image.release();
    auto out = std::make_unique<TextureImage>();
    // If there is no memory for the resampled image, the original one is used. Either way the
    // caller takes over the returned pointer.
    if (!out->Allocate(side, side)) return image.release();
    ResampleImageRGB(w, h, image->pixels, side, side, out->pixels, false);
    return out.release();
}

}  // namespace

int Load6KS(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    Loader6KS loader(path, doc->model.get());
    return loader.Read();
}

Loader6KS::Loader6KS(const std::string& path, Model3D* model) : path_(path), model_(model) {}

Loader6KS::~Loader6KS() = default;

int Loader6KS::Read() {
    // Comes before the first early return, so that a failed read leaves no records pointing to
    // objects of an earlier model.
    ClearLineRecords();
    if (!model_) return kImportFailed;
    io::FileBytes file;
    if (!io::LoadModelFile(path_, file)) return kImportFailed;
    return Run(file.data(), file.size(), true);
}

int Loader6KS::ReadFromBytes(const uint8_t* data, size_t size) {
    ClearLineRecords();
    if (!model_) return kImportFailed;
    return Run(data, size, false);
}

int Loader6KS::Run(const uint8_t* data, size_t size, bool showProgress) {
    in_ = io::ByteReader(data, size);
    // The reader was just replaced, so the byte order has to be set again before the first number
    // is read.
    in_.littleEndian = false;
    // Tested by hand because the version word is read outside RunImport.
    if (in_.Remaining() < 4) return kImportFailed;
    version_ = in_.I32();
    // A negative first word is the version: the bytes FF FF FF FE give -2. Zero or more already
    // belongs to the scene.
    if (version_ >= 0) {
        // No version word: the scene starts at the first byte.
        in_.Seek(0);
        version_ = 0;
    }
    // Versions -4 and -6 and everything from -100 down are refused with a message before the model
    // is touched.
    if (version_ == kProhibitedA || version_ == kProhibitedB) {
        platform::messages().Show(platform::LoadStr(254));
        return kImportRefused;
    }
    if (version_ <= kUnknownVersion) {
        platform::messages().Show(platform::LoadStr(255));
        return kImportRefused;
    }
    frames_.clear();
    copies_.clear();
    materialBase_ = 0;
    readNames_ = false;
    return io::RunImport([&] {
        if (showProgress) progress_.Start();
        UpdateProgress();
        ReadScene();
        // Only versions below -1 have these two parts, and they follow the scene in this order.
        // ReadScene has decided by now whether names are wanted.
        if (version_ < -1) {
            SkipRecordList();
            if (readNames_) ReadObjectNames();
        }
        // Beyond the model bound no paper model goes: the file is refused.
        if (!ModelWithinBound(*model_)) return kImportFailed;
        UpdateProgress();  // the bar ends where the scene does
        progress_.Building();
        ValidateImportedModel(*model_);
        return kImportOk;
    });
}

void Loader6KS::UpdateProgress() {
    progress_.Update(in_.Tell(), in_.Size());
}

int32_t Loader6KS::Int() {
    return in_.I32();
}

int64_t Loader6KS::Count() {
    const int32_t n = in_.I32();
    // Callers cast the count to an unsigned type, where a negative value would turn into a huge
    // one.
    if (n < 0) Fail();
    return n;
}

// Checks a count against the bytes that are left before anything is reserved or looped over.
// `bytesEach` is the least size of a record; the variable parts are checked as they are read.
int64_t Loader6KS::Count(uint64_t bytesEach) {
    const int64_t n = Count();
    if (!in_.Fits(static_cast<uint64_t>(n), bytesEach)) throw import_exception(kImportShortRead);
    return n;
}

double Loader6KS::Double() {
    return in_.F64();
}

void Loader6KS::Skip(uint64_t n) {
    in_.Skip(n);
}

// A run is a byte count followed by that many bytes.
void Loader6KS::SkipRun() {
    Skip(static_cast<uint64_t>(Count()));
}

void Loader6KS::SkipRunIfOld() {
    if (Old()) SkipRun();
}

void Loader6KS::ReadMatrix(double* m) {
    for (int i = 0; i < 16; ++i) m[i] = Double();
    // The last element is read to keep the position, but 1 is stored whatever the file holds.
    m[15] = 1.0;
}

void Loader6KS::ReadTransformBlock() {
    const int32_t header = Int();
    // The low 16 bits less 2 give the number that ReadObjectNames later uses as an index. A header
    // of 65543 leaves 7 and gives 5; results below zero become 0.
    nameNumber_ = std::max(0, header % 65536 - 2);
    // current_ holds only the latest matrix, so it must be used before the next transform block is
    // read.
    ReadMatrix(current_);
    SkipRunIfOld();
}

void Loader6KS::ReadScene() {
    UpdateProgress();
    Skip(4);
    ReadGroup(0);
    Skip(64);
    const int32_t mirror = Int();
    // The flag comes after the whole tree, too late to decide while reading. The copies are
    // therefore always built and taken out here.
    if (mirror != 1) RemoveMirroredCopies();
    if (version_ < -1) {
        Int();
        const int32_t names = Int();
        // Names are read only for a positive odd value: 3 reads them, 0 and 4 do not.
        readNames_ = names > 0 && names % 2 == 1;
    }
    SkipRunIfOld();
}

void Loader6KS::RemoveMirroredCopies() {
    // A set makes each lookup quick, as both passes below test every element against the copies.
    const std::unordered_set<const ModelObject*> copies(copies_.begin(), copies_.end());
    // Their line records go with them: a record must never name an object
    // that no longer exists.
    auto& records = LineRecords();
    std::erase_if(records, [&](const Edge6KS& r) { return r.object && copies.count(r.object); });
    // One pass over the list: the objects have no edges yet, so nothing
    // links into them (Model3D::DeleteObject per copy would be quadratic).
    std::erase_if(model_->objects, [&](const auto& o) { return copies.count(o.get()) != 0; });
    copies_.clear();
}

void Loader6KS::ReadGroup(int depth) {
    if (depth > kMaxDepth) Fail();
    UpdateProgress();
    ReadTransformBlock();
    // Every child has at least its four-byte type word, which bounds the count.
    const int64_t children = Count(4);
    Frame frame{};
    frame.children = children;
    // The frame stores the product with all enclosing groups, so an object needs only the
    // innermost frame. It is computed before the children are read, because they overwrite
    // current_.
    if (frames_.empty())
        std::copy(current_, current_ + 16, frame.matrix);
    else
        Multiply(current_, frames_.back().matrix, frame.matrix);
    frames_.push_back(frame);
    for (int64_t i = 0; i < children; ++i) ReadBlock(depth + 1);
    SkipRunIfOld();
}

void Loader6KS::ReadBlock(int depth) {
    UpdateProgress();
    // Counted before the block is read, so the loop at the end can close finished groups. If the
    // last child of a group is itself a group with one object, both frames are removed after that
    // object. An empty group is removed the same way when its own block ends.
    if (!frames_.empty()) ++frames_.back().read;
    const int32_t type = Int();
    switch (type) {
        case 1:
        case 3:
            ReadTransformBlock();
            break;
        case 2:
            ReadGroup(depth);
            break;
        case 4:
            ReadObject(false);
            break;
        case 6:
            ReadObject(true);
            ReadObjectExtra();
            break;
        // A type that is not listed uses up only its type word, yet counts as a child.
        default:
            break;
    }
    while (!frames_.empty() && frames_.back().read >= frames_.back().children) frames_.pop_back();
}

void Loader6KS::ReadObject(bool discard) {
    UpdateProgress();
    ReadTransformBlock();
    Skip(4);
    Int();
    // A discarded object is built aside and never joins the model.
    std::unique_ptr<ModelObject> ownObject, ownCopy;
    ModelObject* object;
    ModelObject* copy;
    if (discard) {
        ownObject = std::make_unique<ModelObject>(model_);
        ownCopy = std::make_unique<ModelObject>(model_);
        object = ownObject.get();
        copy = ownCopy.get();
    } else {
        // The model owns both; the copy is also noted in copies_ so that RemoveMirroredCopies can
        // find it.
        object = model_->AddObject();
        copy = model_->AddObject();
        copies_.push_back(copy);
    }
    copy->severalParts = 1;  // marks the mirrored copy
    // Holds the name number until ReadObjectNames looks it up. Object and copy share it and so get
    // the same name.
    object->partCounter = static_cast<uint32_t>(nameNumber_);
    copy->partCounter = static_cast<uint32_t>(nameNumber_);
    Skip(8);
    double m[16];
    if (frames_.empty())
        std::copy(current_, current_ + 16, m);
    else
        Multiply(current_, frames_.back().matrix, m);

    const int64_t vertexCount = Count(kVertexBytes);
    object->vertices.reserve(static_cast<size_t>(vertexCount));
    copy->vertices.reserve(static_cast<size_t>(vertexCount));
    for (int64_t i = 0; i < vertexCount; ++i) {
        UpdateProgress();
        Int();
        const double x = Double();
        const double y = Double();
        const double z = Double();
        Skip(52);
        SkipRunIfOld();
        // The point is a row vector and the translation sits in elements 12 to 14.
        const double X = x * m[0] + y * m[4] + z * m[8] + m[12];
        const double Y = x * m[1] + y * m[5] + z * m[9] + m[13];
        const double Z = x * m[2] + y * m[6] + z * m[10] + m[14];
        // The point (2, 3, 4) becomes (-2, 3, -4) in the object and (2, 3, -4) in the copy. Both
        // lists grow in step, so one index names matching vertices in each.
        object->AddVertex(-X, Y, -Z);
        copy->AddVertex(X, Y, -Z);
    }

    const int64_t lineCount = Count(kLineBytes);
    for (int64_t i = 0; i < lineCount; ++i) {
        UpdateProgress();
        // The lines of a discarded object still enter the list, with a null object and no points
        // copied.
        ReadLineRecord(discard ? nullptr : object, discard ? nullptr : copy);
    }

    const int64_t faceCount = Count(kFaceBytes);
    const auto& ov = object->vertices;
    const auto& cv = copy->vertices;
    const int64_t n = static_cast<int64_t>(ov.size());
    for (int64_t i = 0; i < faceCount; ++i) {
        UpdateProgress();
        Int();
        const int32_t idx[3] = {Int(), Int(), Int()};
        Skip(12);
        const int32_t number = Int();
        const int32_t uvFlag = Int();
        double uv[3][2] = {};
        // The coordinates and the fields behind them are read before the indices are tested, so a
        // face that is left out still leaves the cursor at the next one.
        if (uvFlag != 0)
            for (auto& p : uv) {
                p[0] = Double();
                p[1] = Double();
            }
        Int();
        SkipRunIfOld();
        // A face naming a vertex that is not there is left out.
        if (idx[0] < 0 || idx[0] >= n || idx[1] < 0 || idx[1] >= n || idx[2] < 0 || idx[2] >= n)
            continue;
        // Face numbers are relative to the object's own materials. If earlier objects brought 5
        // materials, number 2 means index 7.
        const int64_t material = materialBase_ + number;
        const int index = material < INT_MIN || material > INT_MAX ? -1 : int(material);
        ModelFace* f = object->AddFace();
        ModelFace* g = copy->AddFace();
        f->material = index;
        g->material = index;
        for (int k = 0; k < 3; ++k) f->AddCorner(ov[static_cast<size_t>(idx[k])].get());
        // Mirroring turns the winding round, so the copy takes its corners in reverse order to
        // face outwards like the original.
        for (int k = 2; k >= 0; --k) g->AddCorner(cv[static_cast<size_t>(idx[k])].get());
        if (uvFlag != 0) {
            for (int k = 0; k < 3; ++k) {
                // Because of that reversal, corner 0 of the face matches corner 2 of the copy's
                // face.
                f->corners[k]->u = g->corners[2 - k]->u = uv[k][0];
                f->corners[k]->v = g->corners[2 - k]->v = 1.0 - uv[k][1];
            }
        }
    }

    // Must follow the faces, since it moves materialBase_ on for the next object. The materials of
    // a discarded object are added as well.
    ReadMaterials();

    const int64_t n1 = Count(8);
    for (int64_t i = 0; i < n1; ++i) {
        Skip(8);
        SkipRunIfOld();
    }
    Skip(4 * static_cast<uint64_t>(Count(4)));
    Skip(4 * static_cast<uint64_t>(Count(4)));
    Skip(4);
    SkipRunIfOld();
}

void Loader6KS::ReadLineRecord(ModelObject* object, ModelObject* copy) {
    Skip(4);
    const int32_t a = Int();
    const int32_t b = Int();
    Skip(24);
    Int();
    const int32_t flags = Int();
    Skip(4);
    Int();
    if (version_ < 0) Skip(4);
    SkipRunIfOld();
    const int64_t n = object ? static_cast<int64_t>(object->vertices.size()) : 0;
    // A record naming a vertex that is not there cannot be placed.
    if (object && (a < 0 || a >= n || b < 0 || b >= n)) return;
    for (ModelObject* target : {object, copy}) {
        Edge6KS rec;
        rec.indexA = a;
        rec.indexB = b;
        // Bits 16 to 23 hold the kind and bit 5 the diagonal mark: flags of 0x00030020 give kind 3
        // and diagonal 1.
        rec.kind = (flags >> 16) & 0xFF;
        rec.diagonal = (flags & 32) ? 1 : 0;
        rec.object = target;
        if (target) {
            CopyPoint(target, a, rec.pointA);
            CopyPoint(target, b, rec.pointB);
        }
        LineRecords().push_back(rec);
    }
}

void Loader6KS::ReadMaterials() {
    const int64_t count = Count(kMaterialBytes);
    materialBase_ += count;
    for (int64_t i = 0; i < count; ++i) {
        UpdateProgress();
        auto material = std::make_unique<Material>();
        Material* m = material.get();
        model_->materials.push_back(std::move(material));
        Int();
        double c[10];
        // All ten values have to be consumed, though only the first six are used, as two colours.
        for (double& d : c) d = Double();
        Skip(8);
        const int32_t textured = Int();
        const float params[17] = {float(c[0]), float(c[1]), float(c[2]), 1,
                                  float(c[3]), float(c[4]), float(c[5]), 1,
                                  0,           0,           0,           1,
                                  0,           0,           0,           1,
                                  0};
        m->SetParameters(params);
        if (textured != 0) {
            Int();
            Int();
            const int64_t w = Count();
            const int64_t h = Count();
            // Each side is below 2^31, so the product cannot overflow 64 bits.
            if (!in_.Fits(static_cast<uint64_t>(w) * static_cast<uint64_t>(h), 4))
                throw import_exception(kImportShortRead);
            auto image = std::make_unique<TextureImage>();
            // An image with a side beyond 32768 (which no power of two fits)
            // or too large to hold is read over; the material keeps none.
            const bool keep = w > 0 && h > 0 && w <= kMaxImageSide6KS && h <= kMaxImageSide6KS &&
                              image->Allocate(int(w), int(h));
            const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
            // Runs for images that are not kept too, as the data behind them must still be
            // reached.
            for (uint64_t p = 0; p < pixels; ++p) {
                UpdateProgress();
                const uint8_t* px = in_.Take(4);
                // Each pixel has four bytes in the file; the first is dropped and the other three
                // are stored.
                if (keep) std::memcpy(image->pixels + p * 3, px + 1, 3);
            }
            if (keep) m->SetTextureImage(FitEmbeddedImage(std::move(image)));
        }
        SkipRunIfOld();
    }
}

// Nothing here reaches the model; the parts are walked only to find where the next block starts.
void Loader6KS::ReadObjectExtra() {
    Skip(4 + 4);
    const int64_t a = Count(8);
    for (int64_t i = 0; i < a; ++i) {
        const int64_t b = Count(20);
        Skip(20 * static_cast<uint64_t>(b));
        Skip(4);
    }
    Skip(24 * static_cast<uint64_t>(Count(24)));
    const int64_t c = Count(48 + 32 + kMatrixBytes + 4);
    double m[16];
    for (int64_t i = 0; i < c; ++i) {
        Skip(48 + 32);
        ReadMatrix(m);
        Skip(4);
    }
    SkipRunIfOld();
}

void Loader6KS::SkipRecordList() {
    const int64_t n = Count(kRecordBytes);
    for (int64_t i = 0; i < n; ++i) {
        Skip(kRecordBytes);
        SkipRunIfOld();
    }
}

void Loader6KS::ReadObjectNames() {
    Int();
    const int32_t k = Int();
    const int64_t n = Count();
    const int64_t m = Count();
    // In this case the block is passed over by its byte count and the objects are not named here.
    if (k != 0) {
        Skip(static_cast<uint64_t>(m));
        return;
    }
    if (!in_.Fits(static_cast<uint64_t>(n), kNameEntryBytes)) throw import_exception(kImportShortRead);
    std::vector<std::string> entries;
    entries.reserve(static_cast<size_t>(n));
    std::string all;
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* e = in_.Take(kNameEntryBytes);
        entries.emplace_back(reinterpret_cast<const char*>(e + 1), e[0]);
        all += entries.back();
    }
    // The names' encoding is decided once over all of them.
    const io::ModelText text(all);
    // The uses of each number are counted first, because the suffix shows the total. An object
    // "Body" and its copy become "Body (1/2)" and "Body (2/2)"; a number used once gets the plain
    // name.
    std::map<uint32_t, int> total;
    for (const auto& obj : model_->objects)
        if (obj->partCounter < n) ++total[obj->partCounter];
    std::map<uint32_t, int> running;
    for (const auto& obj : model_->objects) {
        // A number beyond the list leaves the object's name unchanged.
        if (obj->partCounter >= n) continue;
        const std::string name = io::ModelName(text, entries[obj->partCounter]);
        const int count = total[obj->partCounter];
        if (count > 1) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " (%d/%d)", ++running[obj->partCounter], count);
            obj->name = name + buf;
        } else {
            obj->name = name;
        }
    }
}
