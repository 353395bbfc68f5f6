/*
 * Brings the 3D model named by a KML placemark into the model, either from a KML file on disk or
 * from one packed in a KMZ archive. The KML half parses the XML, follows the elements down to the
 * link text, finds that file and hands it to the COLLADA reader. The KMZ half loads the archive
 * into memory, has UnpackZip write its entries into a PrivateFolder, looks there for doc.kml and
 * runs the KML half on it with that folder as confinement. The folder must outlive this nested
 * import and is deleted when LoaderKMZ::Read returns.
 */
#include "io/LoaderKML.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "core/document/Document.h"
#include "core/base/FileUtil.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/LoaderDAE.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

// Compared as whole strings, so a different scheme or a trailing slash makes the namespace
// unknown.
constexpr const char* kKmlNamespaces[] = {
    "http://earth.google.com/kml/2.1",
    "http://earth.google.com/kml/2.2",
    "http://www.opengis.net/kml/2.2",
};

// A null parent gives null, so lookups can be nested without a test at each level: one missing
// element makes the whole chain null.
const TiXmlElement* Child(const TiXmlNode* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// KML

int LoadKML(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderKML loader(path, doc->model.get());
    return loader.Read();
}

LoaderKML::LoaderKML(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderKML::~LoaderKML() = default;

int LoaderKML::Read() {
    if (!model_) return kImportFailed;
    return io::ReadFileWith(path_, [this](std::string_view bytes) { return ReadFromBytes(bytes); });
}

int LoaderKML::ReadFromBytes(std::string_view bytes) {
    if (!model_) return kImportFailed;
    // Declared outside the try block so that the path outlives the XML tree, which is freed before
    // the COLLADA import begins.
    std::string modelPath;
    try {
        TiXmlDocument doc;
        if (!io::ParseXmlDocument(bytes, doc)) return kImportFailed;
        const TiXmlElement* kml = doc.FirstChildElement("kml");
        if (!kml) return kImportFailed;
        const char* ns = kml->Attribute("xmlns");
        bool known = false;
        // A root element without xmlns leaves ns null, which counts as an unknown namespace.
        for (const char* name : kKmlNamespaces) known = known || (ns && std::string_view(ns) == name);
        if (!known) {
            platform::messages().Show(platform::LoadStr(262));
            return kImportRefused;
        }
        // Only the first placemark, at the top or in the first folder.
        const TiXmlElement* placemark = Child(kml, "Placemark");
        // The folder is searched only when there is no placemark directly under the root, and a
        // first folder without one ends the search.
        if (!placemark) placemark = Child(Child(kml, "Folder"), "Placemark");
        const TiXmlElement* href = Child(Child(Child(placemark, "Model"), "Link"), "href");
        // GetText gives null for an empty element too, so an empty link fails like a missing one.
        const char* text = href ? href->GetText() : nullptr;
        if (!text) return kImportFailed;
        // The model file, found beside the KML file as on Windows (letter
        // case ignored). A missing one fails the import, so that the user is
        // told rather than shown nothing.
        modelPath = io::FindNamedFile(path_, text, io::ModelText());
        // The test is made on the path that was found, not on the link text. A path outside the
        // folder is cleared and so ends like a missing file.
        if (!modelPath.empty() && !confinement_.empty() &&
            !io::IsInsideFolder(modelPath, confinement_))
            modelPath.clear();
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    if (modelPath.empty()) return kImportFailed;
    LoaderDAE dae(modelPath, model_);
    // The COLLADA file names further files of its own, so the same limit is passed on; an empty
    // one stays empty.
    dae.SetConfinement(confinement_);
    return dae.Read();
}

// ---------------------------------------------------------------------------
// Unpacking

namespace io {

namespace {

// The relative path of an entry as components, or false when the name must
// not be written: empty, absolute, a drive letter, or a ".." component.
bool SafeComponents(const std::string& name, std::vector<std::string>& parts, bool& isFolder) {
    // The caller reuses one vector for all entries, so the parts of the previous name must go
    // first.
    parts.clear();
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    isFolder = name.back() == '/';
    size_t start = 0;
    // The bound is inclusive so that the empty piece after a final '/' is visited too. "a//./b/"
    // gives the pieces "a", "", ".", "b" and "", of which "a" and "b" are kept, with isFolder
    // true.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    // A name such as "./" leaves no part and is refused. UnpackZip relies on this when it takes
    // parts.size() - 1 and parts.back().
    return !parts.empty();
}

// Makes `path` a folder, or accepts the folder that is there (never a link).
bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    // An existing folder is normal here, since entries that share a parent each ask for it. lstat
    // looks at the name itself, so a link to a folder does not pass as one.
    if (errno != EEXIST) return false;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take fewer bytes than offered, so the rest is offered again until nothing is left. A
// signal just repeats the call; a result of zero counts as failure, which keeps the loop from
// spinning.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The archive is only read, so it is discarded rather than closed with changes. This also frees
// the source that the archive took over when it was opened.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Closes the descriptor on whichever return or exception leaves the scope. It cannot be copied,
// because two owners would close the same number twice.
class FileCloser {
  public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

  private:
    int fd_;
};

// Copies one entry into a new file; false when it cannot be read whole or
// it unpacks to more bytes than the directory said (`declared`).
bool CopyEntry(zip_t* archive, zip_uint64_t index, const std::string& target, uint64_t declared,
               uint64_t& total, uint64_t grandTotal, ImportProgress* progress) {
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(archive, index, 0));
    if (!in) return false;
    // O_EXCL makes a second entry with the same path fail here instead of overwriting the first,
    // and that refuses the archive.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FileCloser closer(fd);
    std::vector<char> buffer(1 << 16);
    uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) break;
        // Counted before the write, so a block that goes past the declared size never reaches the
        // disk. With 100000 declared, blocks of 65536 and 34464 bytes pass, while a second full
        // block would make 131072 and fail.
        written += static_cast<uint64_t>(n);
        total += static_cast<uint64_t>(n);
        if (written > declared || !WriteAll(fd, buffer.data(), static_cast<size_t>(n)))
            return false;
        // Update may throw on Cancel; the entry and the descriptor are then released by their
        // owners during unwinding.
        if (progress) progress->Update(total, grandTotal);
    }
    // An entry that ends early is refused as well.
    return written == declared;
}

}  // namespace

UnzipResult UnpackZip(const uint8_t* data, size_t size, const std::string& folder,
                      const ZipLimits& limits, ImportProgress* progress) {
    zip_error_t error;
    zip_error_init(&error);
    // The zero leaves the bytes with the caller, so they must stay in memory until the archive is
    // discarded.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return UnzipResult::kNotAnArchive;
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        // Only a successful open takes over the source; after a failed one it still has to be
        // freed here.
        zip_source_free(source);
        return UnzipResult::kNotAnArchive;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Tested before the vector below is sized by this number.
    if (count < 0 || static_cast<uint64_t>(count) > limits.maxEntries) return UnzipResult::kRefused;

    // The sizes the directory gives, checked before anything is inflated;
    // CopyEntry holds each entry to its size.
    std::vector<uint64_t> sizes(static_cast<size_t>(count));
    uint64_t declaredTotal = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            return UnzipResult::kRefused;
        if (st.size > limits.maxEntryBytes) return UnzipResult::kRefused;
        // Dividing the size avoids the overflow that multiplying the packed size could cause. At a
        // ratio of 100, an entry of 200000000 bytes needs at least 2000000 packed bytes. A
        // maxRatio of 0 turns the test off.
        if (st.size > kZipRatioFloor && limits.maxRatio > 0 &&
            (st.comp_size == 0 || st.size / limits.maxRatio > st.comp_size))
            return UnzipResult::kRefused;
        declaredTotal += st.size;
        // Tested after each addition, so with the default limits the sum stops long before it
        // could wrap.
        if (declaredTotal > limits.maxTotalBytes) return UnzipResult::kRefused;
        sizes[i] = st.size;
    }
    // Many small entries, each below the floor, are held to the ratio together.
    if (declaredTotal > kZipRatioFloor && limits.maxRatio > 0 &&
        declaredTotal / limits.maxRatio > size)
        return UnzipResult::kRefused;

    uint64_t total = 0;
    std::vector<std::string> parts;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
        if (!raw) return UnzipResult::kRefused;
        // Names in the ANSI code page are decoded before '\' is taken as a
        // separator: a trail byte of a double-byte character may be 0x5C.
        std::string name = platform::ModelTextToUtf8(raw);
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        bool isFolder = false;
        if (!SafeComponents(name, parts, isFolder)) return UnzipResult::kRefused;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // For entries made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 gives
            // octal 120777, a symbolic link. A folder may be marked here without a final '/' in
            // its name.
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            if (S_ISLNK(mode)) return UnzipResult::kRefused;
            if (S_ISDIR(mode)) isFolder = true;
        }
        std::string path = folder;
        // Folders are made from the entry's own path, since an archive need not list them.
        // "a/b/c.dae" makes "a" and "a/b", then writes the file; if "a" was already written as a
        // file, MakeFolder fails.
        const size_t folders = isFolder ? parts.size() : parts.size() - 1;
        for (size_t k = 0; k < folders; ++k) {
            path += "/" + parts[k];
            if (!MakeFolder(path)) return UnzipResult::kRefused;
        }
        if (isFolder) continue;
        if (!CopyEntry(archive.get(), i, path + "/" + parts.back(), sizes[i], total, declaredTotal,
                       progress))
            return UnzipResult::kRefused;
    }
    return UnzipResult::kDone;
}

}  // namespace io

// ---------------------------------------------------------------------------
// KMZ

namespace {

// A temporary folder of our own, removed with everything in it when this
// goes out of scope.
class PrivateFolder {
  public:
    PrivateFolder() {
        // mkdtemp replaces the X's in place, so the pattern holds the real name afterwards. On
        // failure path_ stays empty, which Read tests and the destructor skips.
        std::string pattern = GetTempFolder() + "folderon-kmz-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;  // mode 0700
    }
    ~PrivateFolder() {
        if (!path_.empty()) DeleteFolderRecursive(path_);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "doc.kml" at the top of the folder, found ignoring case (the exact name
// first); empty when there is none.
std::string FindDocKml(const std::string& folder) {
    const std::string exact = folder + "/doc.kml";
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
    std::string found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string candidate = folder + "/" + e->d_name;
            // Among several spellings the smallest wins, so the choice does not depend on the
            // order in which readdir lists them: "DOC.KML" comes before "Doc.kml".
            if (SameIgnoringCase(e->d_name, "doc.kml") &&
                ::lstat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                (found.empty() || candidate < found))
                found = candidate;
        }
        ::closedir(dir);
    }
    return found;
}

}  // namespace

int LoadKMZ(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderKMZ loader(path, doc->model.get());
    return loader.Read();
}

LoaderKMZ::LoaderKMZ(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderKMZ::~LoaderKMZ() = default;

int LoaderKMZ::Read() {
    if (!model_) return kImportFailed;
    io::FileBytes archive;
    bool readable = false;
    try {
        readable = archive.Load(path_);
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    // Declared before the KML loader and so destroyed after it: the files are there for the whole
    // import.
    PrivateFolder folder;
    if (folder.path().empty()) {
        platform::messages().Show("Error: Failed to unzip");
        return kImportRefused;
    }
    // This starting value also serves a file that could not be read, which then ends at the
    // doc.kml message below.
    io::UnzipResult unpacked = io::UnzipResult::kNotAnArchive;
    if (readable) {
        // Lives for the unpacking only, and is gone before the messages and the model import that
        // follow.
        io::ImportProgress progress;
        try {
            progress.Start();
            unpacked =
                io::UnpackZip(archive.data(), archive.size(), folder.path(), limits_, &progress);
        } catch (const std::bad_alloc&) {
            unpacked = io::UnzipResult::kRefused;
        } catch (const import_cancelled&) {
            return kImportCancelled;
        }
    }
    // The packed bytes are no longer needed once UnpackZip has returned, so they are dropped
    // before the model is read.
    archive.Clear();
    if (unpacked == io::UnzipResult::kRefused) {
        platform::messages().Show("Error: Failed to unzip");
        return kImportRefused;
    }
    const std::string kml =
        unpacked == io::UnzipResult::kDone ? FindDocKml(folder.path()) : std::string();
    if (kml.empty()) {
        platform::messages().Show("Error: Can not find doc.kml");
        return kImportRefused;
    }
    LoaderKML loader(kml, model_);
    loader.SetConfinement(folder.path());
    return loader.Read();
}
