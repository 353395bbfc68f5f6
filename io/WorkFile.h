#pragma once
// The program's own work file (".kvx"). The current layout, "version 3", is a
// binary stream behind the text line "version 3": little-endian numbers,
// length-prefixed strings in the code page the file records, the model, its
// materials with zlib-packed pixels, the development and the settings. It is
// written in two modes: 5 for this program, 4 for the previous major version
// (no application name, no string shift, no lock bytes, part names, custom
// paper, author or comment). Every mode from 2 to 5 is read. Files whose
// first line is not "version 3" are read by the older text reader
// (io/WorkFileV2.h).
//
// Saving never destroys the old file: the bytes are built in memory and
// replace the target only after a complete, checked and synced write.
// Reading checks every count, length and index against the bytes that are
// there and against its list; a file that does not check out fails (1) and
// the caller drops the fresh document, so the open one stays as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "io/ImportFrame.h"

class PMdoc;
class ModelObject;
class ModelFace;
class ModelHalfEdge;
class ModelEdge;
class ModelVertex;
class Material;
class TKpart;
class TKstring;
class TKimage;
struct PartOutlineEdge;
struct TextureImage;

// Format modes.
constexpr int kWorkFileModeCurrent = 5;   // ordinary save
constexpr int kWorkFileModePrevious = 4;  // export for the previous major version
constexpr int kWorkFileFormatNumber = 401;
constexpr int kWorkFileEndMarker = 9999;
// The header line "version 3" and its line feed.
inline constexpr char kWorkFileHeader[] = "version 3\n";
inline constexpr char kWorkFileAppName[] = "Folderon Zaderero 3";
inline constexpr char kWorkFileLocale[] = "ja-JP";

// The string key of a mode-5 file: (sum of the objects' face counts mod 255) + 1.
int WorkFileStringKey(const PMdoc& doc);

// Writes the document in format mode 5 or 4. 0 written; 1 nothing was
// written (the file could not be created or written, or a pixel block could
// not be packed): the old file, if any, is unchanged.
int SaveWorkFile(const std::string& path, PMdoc* doc, int formatMode);

// Reads a work file of either layout into the fresh document `doc`, with the
// file-reading progress window up once the header has been read. 0 read;
// 1 the file cannot be opened, read or does not check out; 3 refused after a
// message, or cancelled in the progress window. `formatVersion` (may be null)
// receives 3 or 2.
int LoadWorkFile(const std::string& path, PMdoc* doc, int skipSettings, int* formatVersion);
int LoadWorkFileV3(const std::string& path, PMdoc* doc, int skipSettings);

// Packs width x height x 3 pixel bytes with zlib's one-call compress. False
// when the sizes are not sane (computed in 64 bits; above kMaxTextureBytes)
// or zlib refuses ("compress error %d" is shown then).
bool PackPixelBlock(int width, int height, const uint8_t* pixels, std::string& packed);

namespace io {
// Test seam: replaces zlib's compress in PackPixelBlock (null restores it).
using CompressFunction = int (*)(uint8_t* dest, unsigned long* destLen, const uint8_t* source,
                                 unsigned long sourceLen);
void SetCompressFunctionForTest(CompressFunction f);
}  // namespace io

// The writer's context for one save. The bytes go to a buffer in memory;
// Write hands them to the file system in one atomic replacement.
class WorkFileWriter {
  public:
    int formatMode;
    int stringKey = 0;
    PMdoc* document;
    std::string path;
    int codePage = 0;
    std::string out;  // the file's bytes
    // Set by WriteString when a character has no place in the code page and
    // was written as '?'.
    bool lostCharacters = false;

    WorkFileWriter(const std::string& filePath, PMdoc* doc, int mode)
        : formatMode(mode), document(doc), path(filePath) {}

    // Builds the bytes and replaces the file. 0 written, 1 not.
    int Write();
    // Builds the whole file into `out`; false when a pixel block failed.
    bool Build();
    void NumberEntities();

    void WriteInt(int32_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteBool(bool v);
    // UTF-8 text converted to the file's code page, shifted by the key.
    void WriteString(const std::string& text);

    void WriteObject(const ModelObject& obj);
    void WriteVertex(const double pos[3]);
    void WriteFace(const ModelFace& face);
    void WriteCorner(const ModelHalfEdge& corner);
    void WriteEdge(const ModelEdge& edge);
    bool WriteMaterial(const Material& mat);
    void WritePart(const TKpart& part);
    void WriteOutline(const PartOutlineEdge& line);
    void WriteText(const TKstring& text);
    bool WriteImage(const TKimage& image);
    bool WritePixelBlock(const TextureImage& image);
    void WriteSettings();

  private:
    std::unordered_map<const TKpart*, int32_t> partIndex_;
    std::unordered_map<const ModelObject*, int32_t> objectIndex_;
};

// The version-3 reader over one file (or bytes in memory).
class CLoaderWorkInfoV3 {
  public:
    PMdoc* document;
    std::string path;
    int formatMode = 0;
    int stringKey = 0;
    int codePage = 0;
    Model3D* model;
    int skipSettings;

    CLoaderWorkInfoV3(const std::string& filePath, PMdoc* doc, int skip);
    virtual ~CLoaderWorkInfoV3() = default;
    CLoaderWorkInfoV3(const CLoaderWorkInfoV3&) = delete;
    CLoaderWorkInfoV3& operator=(const CLoaderWorkInfoV3&) = delete;

    // Reads the file at `path`: 0, 1 or 3.
    int Load();
    // The same over bytes in memory.
    int LoadFromBytes(const uint8_t* data, size_t size);

    int32_t ReadInt();
    float ReadFloat();
    double ReadDouble();
    bool ReadBool();
    // The string's bytes (unshifted), up to its first zero byte.
    std::string ReadRawString();
    // ReadRawString converted from the file's code page to UTF-8.
    std::string ReadString();

  private:
    int Read();
    void ReadObject();
    void ReadMaterial();
    void ReadDevelopment();
    void ReadSettings();
    TextureImage* ReadPixelBlock();
    // A count of records of at least `bytesEach` bytes, checked against the
    // bytes left.
    uint32_t ReadCount(uint64_t bytesEach);
    // Called between records: moves the progress bar when the read has come
    // a percent further (a Cancel throws import_cancelled).
    void Advance() {
        if (in_.Tell() >= nextProgressAt_) ShowProgress();
    }
    void ShowProgress();

    io::ByteReader in_;
    io::FileBytes bytes_;
    io::ImportProgress progress_;
    uint64_t nextProgressAt_ = UINT64_MAX;
};
