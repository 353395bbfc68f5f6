/*
 * Turns an STL file, binary or ASCII, into one new object whose triangles share no vertices.
 * LoadSTL settles the form, through the chooser or by scanning the bytes, and hands over to the
 * loader class for it. Both loaders go through LoadWholeFile, which checks the file, starts the
 * progress window, adds the object and loads the bytes before the form's reader walks them. The
 * readers meet bad input and a cancel as exceptions and turn these into status codes themselves.
 */
#include "io/LoaderSTL.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "core/base/Geometry.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "platform/Paths.h"

namespace {

// Built on first use, so a chooser can be installed even while other globals are still being
// initialised. It starts empty, which LoadSTL takes as automatic detection.
StlFormatChooser& InstalledChooser() {
    static StlFormatChooser chooser;
    return chooser;
}

constexpr uint64_t kBinaryHeaderBytes = 80;
// 12 bytes of normal, 36 of corners (nine 4-byte floats) and 2 of attributes. ReadFacets must step
// over exactly this much per facet, because its count check relies on it.
constexpr uint64_t kBinaryFacetBytes = 50;

}  // namespace

void SetStlFormatChooser(StlFormatChooser chooser) {
    InstalledChooser() = std::move(chooser);
}

int LoadSTL(const std::string& path, PMdoc* doc) {
    return LoadSTL(path, doc, InstalledChooser());
}

int LoadSTL(const std::string& path, PMdoc* doc, const StlFormatChooser& chooser) {
    int format = kStlAutomatic;
    if (chooser && !chooser(format)) return kImportFailed;
    if (format == kStlBinary) return LoadSTLBinary(path, doc);
    if (format == kStlAscii) return LoadSTLAscii(path, doc);
    // Compared with 1 because -1, a file that could not be opened, is non-zero too; that case goes
    // to the ASCII loader, which checks the file again itself.
    return IsBinarySTL(path) == 1 ? LoadSTLBinary(path, doc) : LoadSTLAscii(path, doc);
}

// One byte below 9 decides it. The facet count at offset 80 usually supplies one: a count under
// 16,777,216 has a zero top byte, so a header made wholly of text does not hide the form.
bool LooksBinarySTL(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < 9) return true;
    }
    return false;
}

int IsBinarySTL(const std::string& path) {
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd < 0) return -1;
    // Block by block: a binary file nearly always shows a small byte early.
    static constexpr size_t kBlock = 64 * 1024;
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[kBlock]);
    int result = buf ? 0 : -1;
    while (buf) {
        const ssize_t n = ::read(fd, buf.get(), kBlock);
        // A signal can interrupt the read before any byte arrives; that is not the end of the
        // file, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (LooksBinarySTL(buf.get(), static_cast<size_t>(n))) {
            result = 1;
            break;
        }
    }
    ::close(fd);
    return result;
}

int LoadSTLBinary(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderSTLBin loader(path, doc->model.get());
    return loader.Load();
}

int LoadSTLAscii(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderSTL_ascii loader(path, doc->model.get());
    return loader.Load();
}

// A coordinate beyond the model bound no paper model goes: the file is refused.
static ModelVertex* AddBoundedVertex(ModelObject* obj, double x, double y, double z) {
    // All three are checked before the vertex is added, so a refused one never enters the object.
    // The throw leaves the nested loops of either reader at once and ends in its catch as
    // kImportFailed.
    if (!WithinModelBound(x) || !WithinModelBound(y) || !WithinModelBound(z))
        throw import_exception(kImportFailed);
    return obj->AddVertex(x, y, z);
}

// Both forms: the progress window, one object, the whole file in memory, then
// the form's reader.
template <class Read>
int LoadWholeFile(const std::string& path, Model3D* model, Read&& read) {
    if (!model) return kImportFailed;
    // Comes before the window and before AddObject, so a missing or empty file leaves the model as
    // it was. Later failures do not take the new object out again.
    if (io::RegularFileSize(path) < 1) return kImportFailed;
    io::ImportProgress progress;
    progress.Start();
    ModelObject* obj = model->AddObject();
    io::FileBytes bytes;
    try {
        if (!bytes.Load(path)) return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    const int status = read(bytes, obj, progress);
    if (status == kImportOk) progress.Building();
    return status;
}

// ---------------------------------------------------------------------------
// Binary

LoaderSTLBin::LoaderSTLBin(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderSTLBin::~LoaderSTLBin() = default;

int LoaderSTLBin::Load() {
    return LoadWholeFile(
        path_, model_,
        [this](const io::FileBytes& bytes, ModelObject* obj, io::ImportProgress& progress) {
            return ReadFacets(bytes.data(), bytes.size(), obj, progress);
        });
}

int LoaderSTLBin::LoadFromBytes(const uint8_t* data, size_t size) {
    if (!model_) return kImportFailed;
    io::ImportProgress progress;  // never shown
    return ReadFacets(data, size, model_->AddObject(), progress);
}

int LoaderSTLBin::ReadFacets(const uint8_t* data, size_t size, ModelObject* obj,
                             io::ImportProgress& progress) {
    try {
        io::ByteReader in(data, size);
        in.Skip(kBinaryHeaderBytes);
        // An unsigned count: 0x80000000 and above are facet counts too (far
        // more than any file here holds), not negative numbers.
        const uint32_t count = in.U32();
        // No facets is a valid file: the object stays empty and the read succeeds.
        if (count == 0) return kImportOk;
        // A count that promises more facets than the file holds is a short
        // file; nothing is allocated for the promise.
        const uint64_t n = in.CheckedCount(count, kBinaryFacetBytes);
        // Example for the check above: a file of 184 bytes has 100 left after the header and the
        // 4-byte count, which is room for 2 facets; a count of 3 would need 150 and fails.
        obj->vertices.reserve(3 * n);
        obj->faces.reserve(n);
        for (uint64_t i = 0; i < n; ++i) {
            progress.Update(i, n);
            in.Skip(12);  // the normal
            ModelVertex* v[3];
            for (int k = 0; k < 3; ++k) {
                const float x = in.F32();
                const float y = in.F32();
                const float z = in.F32();
                v[k] = AddBoundedVertex(obj, x, y, z);
            }
            ModelFace* face = obj->AddFace();
            face->corners.reserve(3);
            // File order keeps the facet's winding; with the normal skipped, nothing else read
            // here tells its front from its back.
            for (ModelVertex* vk : v) face->AddCorner(vk);
            in.Skip(2);  // attribute byte count
        }
        return kImportOk;
    } catch (const import_exception&) {
        return kImportFailed;
    } catch (const import_cancelled&) {
        // A cancel counts as a failure in this form, while the ASCII reader reports it as
        // kImportCancelled.
        return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
}

// ---------------------------------------------------------------------------
// ASCII

LoaderSTL_ascii::LoaderSTL_ascii(const std::string& path, Model3D* model)
    : path_(path), model_(model) {}

LoaderSTL_ascii::~LoaderSTL_ascii() = default;

int LoaderSTL_ascii::Load() {
    return LoadWholeFile(
        path_, model_,
        [this](const io::FileBytes& bytes, ModelObject* obj, io::ImportProgress& progress) {
            return ReadWords(bytes.text(), obj, progress);
        });
}

int LoaderSTL_ascii::LoadFromText(std::string_view text) {
    if (!model_) return kImportFailed;
    io::ImportProgress progress;  // never shown
    return ReadWords(text, model_->AddObject(), progress);
}

// Acts on the exact lower-case word "vertex" and passes over other words between triples. Text
// without it gives an empty object and kImportOk.
int LoaderSTL_ascii::ReadWords(std::string_view text, ModelObject* obj,
                               io::ImportProgress& progress) {
    try {
        io::TextReader in(text);
        std::string_view word;
        while (in.NextWord(word)) {
            progress.Update(in.Tell(), text.size());
            if (word != "vertex") continue;
            // x y z, then the word after them (the next "vertex", or "endloop"
            // after the third), three times.
            ModelVertex* v[3];
            for (int k = 0; k < 3; ++k) {
                std::string_view x, y, z, next;
                if (!in.NextWord(x) || !in.NextWord(y) || !in.NextWord(z)) return kImportFailed;
                v[k] = AddBoundedVertex(obj, io::ParseDouble(x), io::ParseDouble(y),
                                        io::ParseDouble(z));
                // The word is taken but not compared. Because it must exist, a file cut off right
                // after the third z fails instead of yielding a last triangle.
                if (!in.NextWord(next)) return kImportFailed;
            }
            ModelFace* face = obj->AddFace();
            face->corners.reserve(3);
            for (ModelVertex* vk : v) face->AddCorner(vk);
        }
        return kImportOk;
    } catch (const import_exception&) {
        return kImportFailed;
    } catch (const import_cancelled&) {
        return kImportCancelled;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
}
