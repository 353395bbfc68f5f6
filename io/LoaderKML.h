#pragma once
// KML files (.kml) and KMZ archives (.kmz): a geographic placemark whose 3D
// model is a COLLADA file. The first placemark's model is imported with the
// COLLADA reader; its location, orientation and scale are not read.
//
// A KMZ archive is unpacked in process into a fresh private temporary folder
// (mode 0700), removed again on every way out. Entries that would land
// outside it (".." components, absolute names, drive letters, symbolic
// links) refuse the whole archive, and so does an archive of more than
// kMaxZipEntries entries or kMaxZipBytes unpacked bytes.
#include <cstdint>
#include <string>
#include <string_view>

class Model3D;
class PMdoc;

// Entries: 0 loaded; 1 failed (string 131 follows); 3 the user was told.
int LoadKML(const std::string& path, PMdoc* doc);
int LoadKMZ(const std::string& path, PMdoc* doc);

namespace io {

constexpr uint64_t kMaxZipEntries = 10000;
constexpr uint64_t kMaxZipBytes = 1ull << 30;

enum class UnzipResult {
    kDone,        // every entry was written below the folder
    kNotAnArchive,  // the bytes are no ZIP archive that can be read
    kRefused,     // an unsafe entry, too many entries or bytes, or a damaged entry
};

// Writes the archive's files below `folder` (which must exist and be
// private); names become UTF-8 ('\' read as '/'). Nothing is ever written
// outside the folder; what was written before a refusal stays (the caller
// removes the folder).
UnzipResult UnpackZip(const uint8_t* data, size_t size, const std::string& folder,
                      uint64_t maxBytes = kMaxZipBytes, uint64_t maxEntries = kMaxZipEntries);

}  // namespace io

class LoaderKML {
  public:
    LoaderKML(const std::string& path, Model3D* model);
    virtual ~LoaderKML();
    LoaderKML(const LoaderKML&) = delete;
    LoaderKML& operator=(const LoaderKML&) = delete;

    // 0 loaded; 1 the file cannot be read or parsed, has no placemark with a
    // model link, the model file is missing or its import failed; 3 the
    // namespace is not KML 2.1 or 2.2 (string 262 shown).
    int Read();
    // The same over the KML text in memory (the model is looked up beside
    // `path`).
    int ReadFromBytes(std::string_view bytes);

  private:
    std::string path_;
    Model3D* model_;
};

class LoaderKMZ {
  public:
    LoaderKMZ(const std::string& path, Model3D* model);
    virtual ~LoaderKMZ();
    LoaderKMZ(const LoaderKMZ&) = delete;
    LoaderKMZ& operator=(const LoaderKMZ&) = delete;

    // Unpacks into a fresh temporary folder, imports its doc.kml (found
    // ignoring case) and removes the folder. 3 after "Error: Failed to unzip"
    // (unsafe or oversized archive, no temporary folder) or "Error: Can not
    // find doc.kml" (also for a file that is no ZIP archive); else the KML
    // result.
    int Read();
    // Test seam: a smaller cap on the unpacked bytes.
    void SetMaxUnpackedBytes(uint64_t bytes) { maxBytes_ = bytes; }

  private:
    std::string path_;
    Model3D* model_;
    uint64_t maxBytes_ = io::kMaxZipBytes;
};
