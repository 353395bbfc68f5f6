#pragma once
// What every 3D importer shares: the entry's status codes, the exceptions a
// read uses internally, the progress display with Cancel, the bounds-checked
// reading layer over a file's bytes, and ImpObject, the base of the binary
// chunk readers.
//
// Entry convention: one free function per format, int LoadXXX(path, PMdoc*),
// builds its loader over doc->model, reads once and returns the status. A
// loader never touches any document but the fresh one it was given; the
// caller discards that document on any status but 0.
//
// Untrusted input: every reader works on the whole file held in memory and
// reaches it only through ByteReader or TextReader, which check every access
// against the bytes that are there. Counts and lengths read from a file are
// checked against the bytes left before anything is allocated for them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

class CProgressWnd;
class Model3D;

// Status of an importer entry.
enum ImportStatus : int {
    kImportOk = 0,         // the model was read; the caller runs the post-load passes
    kImportFailed = 1,     // the caller shows string 131
    kImportCancelled = 2,  // the caller shows string 131 too
    kImportRefused = 3,    // the importer has told the user why; the caller shows nothing
};

// Codes of import_exception.
constexpr int kImportShortRead = -2;  // a read ran past the end of the data
constexpr int kImportBadForm = 1;     // an IFF FORM header or form type is wrong

// Thrown by the reads of ImpObject and ByteReader; caught inside the import.
class import_exception {
  public:
    int code;
    explicit import_exception(int c) : code(c) {}
};

// Thrown by ImportProgress when the user pressed Cancel; caught by the
// loader's read, which turns it into its Cancel status.
struct import_cancelled {};

// After a successful read: any face material index outside [-1, material
// count) becomes -1, so that no face names a material that is not there.
void ValidateImportedModel(Model3D& model);

namespace io {

// Removes the objects from index `from` on that hold neither faces nor
// vertices: a reader made them and then put nothing in them. (Run before the
// clean-up, which would count them as data it removed.)
void DropUnfilledObjects(Model3D& model, size_t from);

// The whole content of a regular file, read at once.
class FileBytes {
  public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    FileBytes(FileBytes&&) noexcept = default;
    FileBytes& operator=(FileBytes&&) noexcept = default;

    // False when the path names no regular file or it cannot be read. A
    // FIFO or device is refused: reading it could block or never end.
    bool Load(const std::string& path);
    // Reads everything from an open descriptor (from offset 0).
    bool LoadFromDescriptor(int fd);
    void Clear();

    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }

  private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// Loads the whole model file; false when it cannot be read or memory runs
// out.
bool LoadModelFile(const std::string& path, FileBytes& out);

// Runs a loader's read, turning what it throws into the entry's status:
// Cancel gives 2, a short read or malformed data (import_exception) and
// exhausted memory give 1; a read that returns gives its own status.
template <class Read>
int RunImport(Read&& read) {
    try {
        return read();
    } catch (const import_cancelled&) {
        return kImportCancelled;
    } catch (const import_exception&) {
        return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
}

// Size of a regular file in bytes; -1 when the path names none.
int64_t RegularFileSize(const std::string& path);

// Bounds-checked cursor over bytes in memory. Positions are 64-bit; a read
// past the end throws import_exception(kImportShortRead) and moves nothing.
class ByteReader {
  public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    // Multi-byte values are little-endian unless this is cleared.
    bool littleEndian = true;

    uint64_t Size() const { return size_; }
    uint64_t Tell() const { return pos_; }
    uint64_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }

    // Moves to `pos`; beyond the end throws.
    void Seek(uint64_t pos);
    void Skip(uint64_t count);
    // The next `count` bytes, consumed.
    const uint8_t* Take(uint64_t count);
    void Read(void* dst, uint64_t count);
    // Reads `count` bytes when all are there; never throws.
    bool TryRead(void* dst, uint64_t count);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    double F64();

    // True when `count` items of `bytesEach` bytes fit into the bytes left
    // (no overflow whatever the values).
    bool Fits(uint64_t count, uint64_t bytesEach) const;
    // `count`, or a throw when the items cannot fit into the bytes left.
    uint64_t CheckedCount(uint64_t count, uint64_t bytesEach) const;
    // Room to reserve for `count` items of at least `bytesEach` bytes: never
    // more than the bytes left can hold.
    size_t ReserveBound(uint64_t count, uint64_t bytesEach) const;

  private:
    void Need(uint64_t count) const;

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
};

// Words and lines of a text held in memory, read as the C runtime's text
// streams do on Windows: a CR before LF belongs to the line end, white space
// is what isspace() means in the "C" locale, and lines may be of any length.
class TextReader {
  public:
    TextReader() = default;
    explicit TextReader(std::string_view text) : text_(text) {}

    uint64_t Tell() const { return pos_; }
    uint64_t Size() const { return text_.size(); }
    bool AtEnd() const { return pos_ >= text_.size(); }

    // The next white-space-delimited word, skipping line ends before it (as
    // fscanf's "%s"); false at the end of the text.
    bool NextWord(std::string_view& word);
    // The characters from here up to the line end, without it; the line end
    // is consumed. Empty at the end of the text.
    std::string_view RestOfLine();
    // Passes over the rest of the line and its end.
    void SkipLine();
    // The next whole line (without its end); false at the end of the text.
    bool NextLine(std::string_view& line);

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

// White space as isspace() in the "C" locale.
inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Number conversions that never depend on the locale. ParseDouble reads
// what the C runtime's text-to-double conversion reads (leading white space,
// sign, decimal or hexadecimal digits, exponent, inf, nan) and stops at the
// first character that does not fit; nothing readable gives 0. `used`
// receives the count of characters taken (0 when nothing was a number).
double ParseDouble(std::string_view s, size_t* used = nullptr);
// As the text-to-integer conversion: white space, sign, decimal digits; a
// value beyond the int range is clamped.
int ParseInt(std::string_view s, size_t* used = nullptr);
// As sscanf with "%lf %lf ..." of `max` values: how many were read in a row.
int ScanDoubles(std::string_view s, double* out, int max);

// Names and file references written inside model files.
//
// The text after a keyword without its first character (the separator);
// empty when nothing follows.
inline std::string_view AfterSeparator(std::string_view rest) {
    return rest.empty() ? rest : rest.substr(1);
}
// How the names written in one model file are read, decided once for the
// whole file (on its first name that is not plain ASCII): UTF-8 when all the
// file's non-ASCII text is valid UTF-8, else every name is code page 932.
// Deciding per name would read a CP932 name that happens to be valid UTF-8
// (half-width katakana) as UTF-8 beside its neighbours read as CP932. The
// file's bytes must outlive this. A default one reads UTF-8 (for names made
// from paths, which are UTF-8 already).
class ModelText {
  public:
    ModelText() = default;
    explicit ModelText(std::string_view file) : file_(file), decided_(false) {}
    // The name's bytes as UTF-8 (CP932 read lossily).
    std::string ToUtf8(std::string_view bytes) const;
    bool IsUtf8() const;

  private:
    std::string_view file_;
    mutable bool decided_ = true;
    mutable bool utf8_ = true;
};

// A name (object, material, layer) read in the file's encoding, as UTF-8.
std::string ModelName(const ModelText& text, std::string_view bytes);
// The existing file that `name`, written inside the model file `modelPath`,
// stands for: looked up as ResolveModelFilePath does, with the name read in
// the file's encoding first and as its raw bytes second. Empty when none.
std::string FindNamedFile(const std::string& modelPath, std::string_view name,
                          const ModelText& text);
// FindNamedFile, or when nothing exists, the name joined to the model file's
// folder as written (an absolute name unchanged). Empty for an empty name.
std::string ResolveNamedFile(const std::string& modelPath, std::string_view name,
                             const ModelText& text);
// A texture named inside a model file: FindNamedFile, else its bare file
// name (title and extension) beside the model. Empty when neither exists.
std::string FindTextureFile(const std::string& modelPath, std::string_view name,
                            const ModelText& text);

// The progress window of a file read: title string 140, text 141 while
// reading and 142 while the model is built; shown only once Start is called
// and destroyed with this object (or by Close).
class ImportProgress {
  public:
    ImportProgress();
    ~ImportProgress();
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    // Creates the window, makes it modal, range 0..100, text 141.
    void Start();
    // percent = done x 100 / total (64-bit, 0 for an empty total, capped at
    // 100). When it differs from the last one shown: the bar moves, pending
    // input is pumped once with Esc allowed, and a Cancel throws
    // import_cancelled.
    void Update(uint64_t done, uint64_t total);
    // Text 142 "building the model".
    void Building();
    void Close();
    bool Shown() const { return wnd_ != nullptr; }

  private:
    std::unique_ptr<CProgressWnd> wnd_;
    int lastPercent_ = 0;
};

}  // namespace io

// Base of the binary chunk readers. The file is held in memory and every
// read is checked against it; positions are 64-bit, so no chunk arithmetic
// can wrap. Multi-byte values are little-endian unless littleEndian is
// cleared.
class ImpObject {
  public:
    uint64_t chunkPos = 0;   // data of the current chunk, or its end after SkipChunk
    uint64_t chunkSize = 0;  // size of the current chunk's data
    uint64_t fileLength = 0;
    int fileHandle = -1;
    bool littleEndian = true;

    ImpObject() = default;
    ImpObject(const ImpObject&) = delete;
    ImpObject& operator=(const ImpObject&) = delete;
    // Closes the file if it is still open.
    virtual ~ImpObject();

    // Reads `count` bytes; fewer throw import_exception(kImportShortRead).
    virtual uint32_t Read(void* buffer, uint32_t count);
    virtual uint8_t ReadU8();
    virtual uint16_t ReadU16();
    virtual uint32_t ReadU32();
    virtual float ReadF32();
    // True when all `count` bytes arrived; never throws.
    virtual bool ReadRaw(void* buffer, uint32_t count);
    // Reads the next chunk header; 0 when the last chunk has been passed. A
    // chunk that claims more bytes than the file has left throws
    // import_exception(kImportShortRead).
    virtual uint32_t NextChunk();
    // Moves to the end of the current chunk; returns that position.
    virtual uint64_t SkipChunk();
    // Each format reads its own chunk header and returns the data size.
    virtual uint32_t ReadChunkHeader() = 0;

    bool Open(const std::string& path);
    // Takes an open descriptor (closed again by Close); reads the file into
    // memory and keeps the descriptor's position. False for -1 or a file
    // that cannot be read.
    bool Attach(int handle);
    // Reads from bytes in memory (not copied; they must outlive the reads).
    void AttachMemory(const uint8_t* data, size_t size);
    void Close();
    uint64_t Tell() const { return reader_.Tell(); }
    // origin: SEEK_SET, SEEK_CUR or SEEK_END. The position stays within the
    // file (a target beyond the end stops at the end, so the next read is
    // short); returns the new position, -1 for a target before the start.
    int64_t Seek(int64_t offset, int origin);
    // Throws import_exception(kImportShortRead) when the current chunk runs
    // past `parentEnd` (the end of the chunk that holds it).
    void CheckChunkWithin(uint64_t parentEnd) const;

  protected:
    io::ByteReader reader_;

  private:
    void SetBytes(const uint8_t* data, size_t size);
    io::FileBytes bytes_;
};
