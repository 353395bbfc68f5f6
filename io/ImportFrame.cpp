/*
 * Loads a model file whole into memory and reads it there, as binary values through ByteReader or
 * as words and lines through TextReader. FileBytes owns the buffer, while the readers are cursors
 * that borrow it, so the bytes must outlive them. ImpObject joins the two for chunked formats: it
 * holds the descriptor, the bytes, one cursor and the bounds of the current chunk, and its callers
 * alternate NextChunk and SkipChunk. Short reads and Cancel leave as exceptions, which RunImport
 * turns into a status. The rest parses numbers without a locale, finds files named inside a model,
 * shows progress and tidies the finished model.
 */
#include "io/ImportFrame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "core/base/FileUtil.h"
#include "core/model/Model.h"
#include "core/base/ProgressWnd.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

void ValidateImportedModel(Model3D& model) {
    // The size is capped at INT_MAX so that the cast cannot turn negative and invalidate good
    // indices.
    const int count = static_cast<int>(std::min<size_t>(model.materials.size(), INT_MAX));
    for (const auto& obj : model.objects) {
        for (const auto& face : obj->faces) {
            // With 3 materials the indices 0 to 2 and the value -1 stay, while 3 or -2 becomes -1.
            // With no materials each index ends up as -1.
            if (face->material < -1 || face->material >= count) face->material = -1;
        }
    }
}

namespace io {

// Compacts the list in place: `kept` is the next free slot and `i` runs ahead of it, so the
// survivors keep their order. Objects before `from` are not looked at, and a `from` beyond the end
// changes nothing.
void DropUnfilledObjects(Model3D& model, size_t from) {
    auto& list = model.objects;
    size_t kept = std::min(from, list.size());
    for (size_t i = kept; i < list.size(); ++i) {
        if (list[i]->faces.empty() && list[i]->vertices.empty()) continue;
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    // Cuts off the tail, which by now holds moved-from entries and the unfilled objects.
    list.resize(kept);
}

// ---------------------------------------------------------------------------
// Files

namespace {

int OpenForReading(const std::string& path) {
    return platform::OpenRegularFileForReading(path);
}

}  // namespace

// stat follows symbolic links, so a link to a regular file gives the size of its target.
// Directories, FIFOs and devices give -1.
int64_t RegularFileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileBytes::Load(const std::string& path) {
    Clear();
    const int fd = OpenForReading(path);
    if (fd < 0) return false;
    const bool ok = LoadFromDescriptor(fd);
    ::close(fd);
    return ok;
}

// Clears first, so a failed load leaves the object empty rather than holding the previous file.
// The descriptor stays open and remains the caller's to close.
bool FileBytes::LoadFromDescriptor(int fd) {
    Clear();
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    // Keeps `want + 1` below from wrapping to 0 where size_t is narrower than the file size.
    if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<size_t>::max() / 2) return false;
    const size_t want = static_cast<size_t>(st.st_size);
    // One byte of slack so that a buffer always exists, even for an empty file.
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[want + 1]);
    if (!buf) return false;
    size_t got = 0;
    while (got < want) {
        // pread takes its own offset and leaves the descriptor's position alone; ImpObject::Attach
        // relies on this to restore that position in its cursor. One call may deliver fewer bytes
        // than asked, hence the loop.
        const ssize_t n = ::pread(fd, buf.get() + got, want - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;  // the file shrank meanwhile: keep what is there
        got += static_cast<size_t>(n);
    }
    data_ = std::move(buf);
    // The size is what was read, not what fstat announced, so bytes of the buffer that were never
    // filled stay out of reach.
    size_ = got;
    return true;
}


void FileBytes::Clear() {
    data_.reset();
    size_ = 0;
}

// ---------------------------------------------------------------------------
// ByteReader

void ByteReader::Need(uint64_t count) const {
    // Relies on pos_ never exceeding size_, which the moving methods keep true. Subtracting cannot
    // wrap then, whereas `pos_ + count` could for a huge count taken from a file.
    if (count > size_ - pos_) throw import_exception(kImportShortRead);
}

void ByteReader::Seek(uint64_t pos) {
    if (pos > size_) throw import_exception(kImportShortRead);
    pos_ = pos;
}

void ByteReader::Skip(uint64_t count) {
    Need(count);
    pos_ += count;
}

// Returns a pointer into the underlying buffer, not a copy, so it is valid only as long as that
// buffer. The check comes before the move, so a throw leaves the position as it was.
const uint8_t* ByteReader::Take(uint64_t count) {
    Need(count);
    const uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
}

void ByteReader::Read(void* dst, uint64_t count) {
    const uint8_t* p = Take(count);
    // A count of 0 skips memcpy, which must not be given null pointers even for zero bytes; a
    // default reader has a null data_.
    if (count) std::memcpy(dst, p, static_cast<size_t>(count));
}

bool ByteReader::TryRead(void* dst, uint64_t count) {
    // The same test as Need, made here first so that the Read below cannot throw.
    if (count > size_ - pos_) return false;
    Read(dst, count);
    return true;
}

uint8_t ByteReader::U8() {
    return *Take(1);
}

uint16_t ByteReader::U16() {
    const uint8_t* p = Take(2);
    // The bytes 34 12 (hex) give 0x1234 as little-endian and 0x3412 as big-endian.
    return littleEndian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                        : static_cast<uint16_t>(p[1] | (p[0] << 8));
}

uint32_t ByteReader::U32() {
    const uint8_t* p = Take(4);
    if (littleEndian)
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
               (uint32_t(p[3]) << 24);
    return uint32_t(p[3]) | (uint32_t(p[2]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 24);
}

float ByteReader::F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double ByteReader::F64() {
    const uint64_t a = U32();
    const uint64_t b = U32();
    // U32 has already put the bytes of each half in order; what remains is which half is the high
    // one. In little-endian data the second one read is, in big-endian data the first.
    const uint64_t bits = littleEndian ? (a | (b << 32)) : (b | (a << 32));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Divides instead of multiplying, so a huge count cannot overflow into a small product. With 1000
// bytes left and 12 bytes each, 83 items fit and 84 do not.
bool ByteReader::Fits(uint64_t count, uint64_t bytesEach) const {
    if (bytesEach == 0) return true;
    return count <= Remaining() / bytesEach;
}

uint64_t ByteReader::CheckedCount(uint64_t count, uint64_t bytesEach) const {
    if (!Fits(count, bytesEach)) throw import_exception(kImportShortRead);
    return count;
}

// Clamps where CheckedCount throws: a count too large for the data yields a smaller reservation,
// and the reads that follow find the real end. Items of size 0 are bounded as if they took one
// byte each.
size_t ByteReader::ReserveBound(uint64_t count, uint64_t bytesEach) const {
    const uint64_t most = bytesEach ? Remaining() / bytesEach : Remaining();
    return static_cast<size_t>(std::min(count, most));
}

// ---------------------------------------------------------------------------
// TextReader

bool TextReader::NextWord(std::string_view& word) {
    const size_t n = text_.size();
    size_t p = pos_;
    while (p < n && IsSpace(text_[p])) ++p;
    if (p >= n) {
        pos_ = n;
        return false;
    }
    const size_t start = p;
    while (p < n && !IsSpace(text_[p])) ++p;
    word = text_.substr(start, p - start);
    // The delimiter after the word is not consumed, so a RestOfLine that follows starts with it;
    // AfterSeparator removes that one character. At the end of the text `word` is left untouched.
    pos_ = p;
    return true;
}

std::string_view TextReader::RestOfLine() {
    const size_t n = text_.size();
    if (pos_ >= n) return {};
    const size_t start = pos_;
    const void* hit = std::memchr(text_.data() + start, '\n', n - start);
    size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_.data()) : n;
    // The position is set before the CR is trimmed, so it passes the whole line end: "ab\r\ncd"
    // returns "ab" and moves on to the "c".
    pos_ = hit ? end + 1 : n;
    if (end > start && text_[end - 1] == '\r') --end;
    return text_.substr(start, end - start);
}

void TextReader::SkipLine() {
    const size_t n = text_.size();
    if (pos_ >= n) return;
    const void* hit = std::memchr(text_.data() + pos_, '\n', n - pos_);
    pos_ = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_.data()) + 1 : n;
}

bool TextReader::NextLine(std::string_view& line) {
    // Testing for the end first tells an empty line from no line: "a\n" yields one line, "a\n\n"
    // yields "a" and then an empty one.
    if (AtEnd()) return false;
    line = RestOfLine();
    return true;
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether a number from_chars found out of range lies beyond the largest
// double (else it is below the smallest one above 0). Its magnitude tells:
// the place of its first non-zero digit against the point, plus the
// exponent (decimal digits, or bits for hexadecimal). Out of range, the two
// cases are hundreds of places apart. No locale is needed, so nothing can
// fail to be made.
bool BeyondLargest(std::string_view number, bool hex) {
    size_t i = 0;
    long long intDigits = 0, firstNonZero = -1, digits = 0;
    bool point = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (!(hex ? IsHexDigit(c) : IsDigit(c))) break;
        // Counts digits on both sides of the point, so the index compares directly with intDigits:
        // "0.001" has intDigits 1 and firstNonZero 3, which makes the place -2.
        if (firstNonZero < 0 && c != '0') firstNonZero = digits;
        ++digits;
        if (!point) ++intDigits;
    }
    long long exponent = 0;
    if (i < number.size()) {  // 'e' or 'p', a sign and digits (from_chars took them)
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        // The exponent is capped at 1000000000, so a very long run of digits cannot overflow the
        // sum below.
        for (; i < number.size() && IsDigit(number[i]); ++i)
            exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1000000000);
        if (negative) exponent = -exponent;
    }
    // Only zeros were found, so the magnitude cannot be too large.
    if (firstNonZero < 0) return false;
    const long long place = std::clamp<long long>(intDigits - firstNonZero, -1000000000, 1000000000);
    // "1e400" gives place 1 plus 400, above 0, so it is too large; "1e-400" gives 1 - 400, so it
    // is too small. A hexadecimal digit is worth 4 bits, and its exponent counts bits already.
    return (hex ? place * 4 : place) + exponent > 0;
}

}  // namespace

double ParseDouble(std::string_view s, size_t* used) {
    size_t p = 0;
    const size_t n = s.size();
    while (p < n && IsSpace(s[p])) ++p;
    bool negative = false;
    // The sign is taken by hand because from_chars accepts no leading '+'.
    if (p < n && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    double value = 0;
    const char* first = s.data() + p;
    const char* last = s.data() + n;
    std::from_chars_result r{first, std::errc::invalid_argument};
    bool hex = false;
    // A second sign is refused here; from_chars would accept its '-' and read "+-5" as a number.
    if (p < n && s[p] != '-' && s[p] != '+') {
        // The prefix counts only when a hexadecimal digit follows, directly or after a point.
        // Otherwise "0x" is read as the decimal "0" and `used` stops at the 'x'.
        hex = p + 1 < n && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X') &&
                         ((p + 2 < n && IsHexDigit(s[p + 2])) ||
                          (p + 3 < n && s[p + 2] == '.' && IsHexDigit(s[p + 3])));
        if (hex) {
            // from_chars does not accept the "0x" prefix in hexadecimal format, so parsing starts
            // behind it.
            r = std::from_chars(first + 2, last, value, std::chars_format::hex);
        } else {
            r = std::from_chars(first, last, value, std::chars_format::general);
        }
    }
    if (r.ec == std::errc::invalid_argument) {
        if (used) *used = 0;
        return 0.0;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow gives +-HUGE_VAL and underflow +-0, as strtod does.
        const char* digits = hex ? first + 2 : first;
        value = BeyondLargest(std::string_view(digits, static_cast<size_t>(r.ptr - digits)), hex)
                    ? HUGE_VAL
                    : 0.0;
        // Measured from the start of `s`, so white space, sign and prefix are included and a
        // caller can advance by it directly.
        if (used) *used = static_cast<size_t>(r.ptr - s.data());
        return negative ? -value : value;
    }
    if (used) *used = static_cast<size_t>(r.ptr - s.data());
    return negative ? -value : value;
}

int ParseInt(std::string_view s, size_t* used) {
    size_t p = 0;
    const size_t n = s.size();
    while (p < n && IsSpace(s[p])) ++p;
    bool negative = false;
    if (p < n && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    if (p >= n || !IsDigit(s[p])) {
        if (used) *used = 0;
        return 0;
    }
    long long v = 0;
    // The negative limit is 2147483648, one more than the positive one, so INT_MIN itself can be
    // read. It needs long long, as does the negation.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; p < n && IsDigit(s[p]); ++p) {
        // Once v reaches the limit it stays there while the remaining digits are still consumed:
        // "99999999999" gives INT_MAX with `used` 11, so the next read starts behind the whole
        // number.
        if (v < limit) v = std::min<long long>(limit, v * 10 + (s[p] - '0'));
    }
    if (used) *used = p;
    return static_cast<int>(negative ? -v : v);
}

int ScanDoubles(std::string_view s, double* out, int max) {
    int count = 0;
    size_t p = 0;
    while (count < max) {
        size_t used = 0;
        const double v = ParseDouble(s.substr(p), &used);
        // Stops at the first thing that is no number, a comma included: "1 2 x" gives 2, "1,2"
        // gives 1. Entries of `out` beyond the count are not written.
        if (used == 0) break;
        out[count++] = v;
        p += used;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Names and file references

namespace {

bool PlainAscii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

bool ModelText::IsUtf8() const {
    if (!decided_) {
        utf8_ = platform::IsValidUtf8(file_);
        decided_ = true;
    }
    return utf8_;
}

std::string ModelText::ToUtf8(std::string_view bytes) const {
    // Plain ASCII is tested first, so such a name does not trigger the scan of the whole file in
    // IsUtf8.
    if (PlainAscii(bytes) || IsUtf8()) {
        // Not valid UTF-8 in a UTF-8 file cannot happen; a name made from a
        // path may still hold anything.
        if (platform::IsValidUtf8(bytes)) return std::string(bytes);
    }
    return platform::CodePageToUtf8Lossy(platform::kAnsiCodePage, bytes);
}

std::string ModelName(const ModelText& text, std::string_view bytes) {
    return text.ToUtf8(bytes);
}

std::string FindNamedFile(const std::string& modelPath, std::string_view name,
                          const ModelText& text) {
    if (name.empty()) return {};
    const std::string converted = text.ToUtf8(name);
    std::string found = ResolveModelFilePath(modelPath, converted);
    // The raw bytes are tried only if conversion changed them; otherwise the same lookup would run
    // twice.
    if (found.empty() && converted != name)
        found = ResolveModelFilePath(modelPath, std::string(name));
    return found;
}

std::string ResolveNamedFile(const std::string& modelPath, std::string_view name,
                             const ModelText& text) {
    if (name.empty()) return {};
    std::string found = FindNamedFile(modelPath, name, text);
    if (!found.empty()) return found;
    return MakeAbsolutePath(modelPath, text.ToUtf8(name));
}

bool LoadModelFile(const std::string& path, FileBytes& out) {
    try {
        return out.Load(path);
    } catch (const std::bad_alloc&) {
        // The file buffer comes from a non-throwing new; this turns a failure of other allocations
        // into the same false.
        return false;
    }
}

std::string FindTextureFile(const std::string& modelPath, std::string_view name,
                            const ModelText& text) {
    std::string file = FindNamedFile(modelPath, name, text);
    if (!file.empty()) return file;
    const std::string converted = ModelName(text, name);
    // `converted` is UTF-8 already, so a default ModelText goes with it; passing `text` could
    // convert the name from CP932 a second time.
    return FindNamedFile(modelPath, GetFileTitleFromPath(converted) + GetFileExtension(converted),
                         ModelText());
}

// ---------------------------------------------------------------------------
// ImportProgress

ImportProgress::ImportProgress() = default;
// Defined here because the header only declares CProgressWnd, and unique_ptr needs the complete
// type to delete it.
ImportProgress::~ImportProgress() = default;

void ImportProgress::Start() {
    if (wnd_) return;
    wnd_ = std::make_unique<CProgressWnd>(platform::LoadStr(140), true, false);
    wnd_->GoModal("Progress", false);
    wnd_->SetRange(0, 100, 1);
    wnd_->SetText("%s", platform::LoadStr(141).c_str());
    lastPercent_ = 0;
}

// Does nothing until Start has made the window, so a loader may call it either way. Since the
// window is touched only when the percentage changes, frequent calls stay cheap, but Cancel is
// also noticed only then.
void ImportProgress::Update(uint64_t done, uint64_t total) {
    if (!wnd_) return;
    int percent = 0;
    if (total > 0) {
        // Exact for any 64-bit counts.
        const unsigned __int128 p = static_cast<unsigned __int128>(done) * 100 / total;
        percent = p > 100 ? 100 : static_cast<int>(p);
    }
    if (percent == lastPercent_) return;
    wnd_->SetPos(percent);
    wnd_->PeekAndPump(true);
    if (wnd_->Cancelled()) throw import_cancelled{};
    lastPercent_ = percent;
}

void ImportProgress::Building() {
    if (wnd_) wnd_->SetText("%s", platform::LoadStr(142).c_str());
}

void ImportProgress::Close() {
    wnd_.reset();
}

}  // namespace io

// ---------------------------------------------------------------------------
// ImpObject

ImpObject::~ImpObject() {
    Close();
}

uint32_t ImpObject::Read(void* buffer, uint32_t count) {
    reader_.Read(buffer, count);
    return count;
}

uint8_t ImpObject::ReadU8() {
    return reader_.U8();
}

uint16_t ImpObject::ReadU16() {
    // Copied before each multi-byte read, since a format may change the public flag at any time
    // and SetBytes installs a new reader with the default order.
    reader_.littleEndian = littleEndian;
    return reader_.U16();
}

uint32_t ImpObject::ReadU32() {
    reader_.littleEndian = littleEndian;
    return reader_.U32();
}

float ImpObject::ReadF32() {
    reader_.littleEndian = littleEndian;
    return reader_.F32();
}

bool ImpObject::ReadRaw(void* buffer, uint32_t count) {
    return reader_.TryRead(buffer, count);
}

// Reads the header at the cursor, not at chunkPos, so the cursor must stand on one; SkipChunk puts
// it there. The end test uses chunkPos, which reaches fileLength only after SkipChunk has passed
// the last chunk.
uint32_t ImpObject::NextChunk() {
    if (chunkPos == fileLength) return 0;
    const uint32_t size = ReadChunkHeader();
    chunkSize = size;
    chunkPos = Tell();
    if (chunkSize > fileLength - chunkPos) throw import_exception(kImportShortRead);
    return size;
}

uint64_t ImpObject::SkipChunk() {
    // NextChunk made sure that the chunk lies inside the file.
    if (chunkSize > fileLength - std::min(chunkPos, fileLength))
        throw import_exception(kImportShortRead);
    // Counts from the start of the chunk's data, so it does not matter how much of it was read:
    // data at 8 with size 20 leads to 28.
    chunkPos += chunkSize;
    reader_.Seek(chunkPos);
    return chunkPos;
}

bool ImpObject::Open(const std::string& path) {
    Close();
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd < 0) return false;
    if (!Attach(fd)) {
        ::close(fd);
        return false;
    }
    return true;
}

// On success this object owns the descriptor; on failure the caller still does, which is why Open
// closes it itself.
bool ImpObject::Attach(int handle) {
    if (handle == -1) return false;
    const off_t here = ::lseek(handle, 0, SEEK_CUR);
    io::FileBytes bytes;
    if (!bytes.LoadFromDescriptor(handle)) return false;
    // The old file is closed only after the new one was read, so a failed Attach leaves the
    // previous state intact. Attaching the same descriptor again must not close it. Close also
    // empties bytes_, so it has to come before the move.
    if (handle != fileHandle) Close();
    bytes_ = std::move(bytes);
    fileHandle = handle;
    SetBytes(bytes_.data(), bytes_.size());
    // A failed lseek gives -1 and leaves the cursor at the start; a position beyond the end is
    // held at the end.
    if (here > 0) reader_.Seek(std::min<uint64_t>(static_cast<uint64_t>(here), fileLength));
    return true;
}

void ImpObject::AttachMemory(const uint8_t* data, size_t size) {
    Close();
    SetBytes(data, size);
}

void ImpObject::SetBytes(const uint8_t* data, size_t size) {
    // Replaces the whole cursor, so the position returns to 0 and the chunk fields with it.
    reader_ = io::ByteReader(data, size);
    fileLength = size;
    chunkPos = 0;
    chunkSize = 0;
}

void ImpObject::Close() {
    if (fileHandle != -1) {
        ::close(fileHandle);
        fileHandle = -1;
    }
    bytes_.Clear();
    // The cursor points into bytes_, which was just released, so it must be reset too.
    reader_ = io::ByteReader();
    fileLength = 0;
}

int64_t ImpObject::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<int64_t>(reader_.Tell());
    else if (origin == SEEK_END)
        base = static_cast<int64_t>(fileLength);
    else if (origin != SEEK_SET)
        return -1;
    const uint64_t from = static_cast<uint64_t>(base);
    uint64_t target;
    if (offset >= 0) {
        const uint64_t room = fileLength - from;
        target = static_cast<uint64_t>(offset) > room ? fileLength
                                                      : from + static_cast<uint64_t>(offset);
    } else {
        // Negates without overflow even for the smallest int64_t, which has no positive
        // counterpart: -1 gives 0 + 1 = 1.
        const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        if (back > from) return -1;
        target = from - back;
    }
    reader_.Seek(target);
    return static_cast<int64_t>(target);
}

void ImpObject::CheckChunkWithin(uint64_t parentEnd) const {
    // Compares by subtraction, so no sum can wrap. A chunk at 40 with size 30 in a parent ending
    // at 64 has 24 bytes of room and throws.
    if (chunkPos > parentEnd || chunkSize > parentEnd - chunkPos)
        throw import_exception(kImportShortRead);
}
