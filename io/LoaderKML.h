#pragma once
// KML files (.kml) and KMZ archives (.kmz): a geographic placemark whose 3D
// model is a COLLADA file. The first placemark's model is imported with the
// COLLADA reader; its location, orientation and scale are not read.
//
// A KMZ archive is unpacked in process into a fresh private temporary folder
// (mode 0700), removed again on every way out. Entries that would land
// outside it (".." components, absolute names, drive letters, symbolic
// links) refuse the whole archive, and so does one whose entries unpack
// beyond the limits of ZipLimits: these are checked against the central
// directory before anything is inflated, and again while inflating, since
// the directory may lie. The unpacking shows the import progress window;
// Cancel stops it.
//
// Inside a KMZ, the model that doc.kml names and the textures the model
// names are looked up only among the archive's entries: an absolute or ".."
// path that leads out of the unpacked folder opens nothing.
#include <cstdint>
#include <string>
#include <string_view>

class Model3D;
class PMdoc;

// Entries: 0 loaded; 1 failed (string 131 follows); 3 the user was told.
int LoadKML(const std::string& path, PMdoc* doc);
int LoadKMZ(const std::string& path, PMdoc* doc);

namespace io {

class ImportProgress;

constexpr uint64_t kMaxZipEntries = 10000;
constexpr uint64_t kMaxZipBytes = 512ull << 20;
constexpr uint64_t kMaxZipEntryBytes = 256ull << 20;
// Deflate reaches about 1000:1 on runs of one byte; models and pictures stay
// far below 100:1.
constexpr uint64_t kMaxZipRatio = 100;
// Entries up to this size may have any ratio (small texts compress well).
constexpr uint64_t kZipRatioFloor = 1ull << 20;

struct ZipLimits {
    uint64_t maxEntries = kMaxZipEntries;
    uint64_t maxTotalBytes = kMaxZipBytes;  // all entries unpacked
    uint64_t maxEntryBytes = kMaxZipEntryBytes;
    // Unpacked : packed, for each entry above kZipRatioFloor and for the
    // whole archive.
    uint64_t maxRatio = kMaxZipRatio;
};

enum class UnzipResult {
    kDone,          // every entry was written below the folder
    kNotAnArchive,  // the bytes are no ZIP archive that can be read
    kRefused,       // an unsafe entry, beyond the limits, or a damaged entry
};

// Writes the archive's files below `folder` (which must exist and be
// private); names become UTF-8 ('\' read as '/'). Nothing is ever written
// outside the folder; what was written before a refusal stays (the caller
// removes the folder). With `progress` (started by the caller) the bar
// follows the bytes unpacked, and a Cancel throws import_cancelled.
UnzipResult UnpackZip(const uint8_t* data, size_t size, const std::string& folder,
                      const ZipLimits& limits = {}, ImportProgress* progress = nullptr);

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
    // Files the KML and its model name are opened only below this folder
    // (an unpacked archive); empty: anywhere.
    void SetConfinement(const std::string& folder) { confinement_ = folder; }

  private:
    std::string path_;
    Model3D* model_;
    std::string confinement_;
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
    // find doc.kml" (also for a file that is no ZIP archive); 2 when the
    // unpacking was cancelled; else the KML result.
    int Read();
    // Test seam: a smaller cap on the unpacked bytes.
    void SetMaxUnpackedBytes(uint64_t bytes) { limits_.maxTotalBytes = bytes; }

  private:
    std::string path_;
    Model3D* model_;
    io::ZipLimits limits_;
};
