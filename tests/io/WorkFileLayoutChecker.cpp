/*
 * Reads a saved work file's bytes once from front to back and returns the first departure from the
 * layout as text, or an empty string when there is none. A cursor over the byte vector decodes the
 * basic values and throws as soon as one cannot be right; the main function calls it in file order
 * and turns the exception into the returned message. Since values have no tags, each read must
 * match the stored order and width exactly, or what follows is misread. References to lists stored
 * later in the file are collected and checked once those lists have been counted.
 */
#include "WorkFileLayoutChecker.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "io/Md5.h"

namespace layoutcheck {

namespace {

// A type of its own, so that the catch in Check turns layout faults into a message while other
// exceptions, such as a failed allocation, pass on to the caller.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Cursor over the bytes. Reads call Need before touching memory, which keeps `at` no greater than
// the size; the subtractions in Need and Count rely on that, as they are unsigned and would wrap
// otherwise.
class Walker {
  public:
    explicit Walker(const std::vector<uint8_t>& b) : b_(b) {}

    size_t at = 0;
    int key = 0;  // 0: strings are stored plain

    // Values are mostly tested after they were read, so the offset reported is usually just past
    // the offending value, not at its start.
    [[noreturn]] void Fail(const std::string& what) const {
        throw Fault(what + " at offset " + std::to_string(at));
    }
    void Need(size_t n) const {
        // Compares with what is left instead of computing at + n, which could overflow for a huge
        // n.
        if (b_.size() - at < n) Fail("file ends early (need " + std::to_string(n) + " bytes)");
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        // Builds the value from the highest byte down, so the result does not depend on the host's
        // byte order: 91 01 00 00 gives 0x191 = 401.
        for (int i = 3; i >= 0; --i) v = v << 8 | b_[at + i];
        at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        Need(8);
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | b_[at + i];
        at += 8;
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    void F32s(int n) {
        Need(4u * n);
        at += 4u * n;
    }
    void F64s(int n) {
        for (int i = 0; i < n; ++i) F64();
    }
    bool Bool() {
        Need(1);
        const uint8_t v = b_[at++];
        if (v > 1) Fail("bool byte " + std::to_string(v));
        return v != 0;
    }
    std::string Str() {
        const int32_t n = I32();
        // The stored length counts the terminating zero, so an empty string has length 1 and
        // "ja-JP" has length 6.
        if (n < 1) Fail("string length " + std::to_string(n));
        Need(static_cast<size_t>(n));
        std::string s(b_.begin() + static_cast<long>(at), b_.begin() + static_cast<long>(at) + n - 1);
        if (b_[at + n - 1] != 0) Fail("string without terminating zero");
        // Undoes the shift modulo 256; the terminator is stored unshifted and was checked before
        // this. With key 1 a stored 'k' becomes 'j'; with key 255 a stored 0x40 wraps round to
        // 0x41.
        for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) - key);
        if (s.find('\0') != std::string::npos) Fail("string with a zero byte inside");
        at += static_cast<size_t>(n);
        return s;
    }
    long Count(const char* what) {
        const int32_t n = I32();
        if (n < 0) Fail(std::string("negative count of ") + what);
        // The lists counted here take at least one byte per element, so a count above the bytes
        // left cannot be met. This also bounds loops and allocations sized by the count.
        if (static_cast<size_t>(n) > b_.size() - at) Fail(std::string("count of ") + what + " too large");
        return n;
    }
    void Index(int32_t v, long size, bool noneAllowed, const char* what) {
        if ((noneAllowed && v == -1) || (v >= 0 && v < size)) return;
        Fail(std::string(what) + " index " + std::to_string(v) + " outside 0.." + std::to_string(size));
    }
    void PixelBlock() {
        const int32_t w = I32(), h = I32(), m = I32();
        if (w <= 0 || h <= 0 || m < 0) Fail("pixel block sizes");
        Need(static_cast<size_t>(m));
        const uLongf want = static_cast<uLongf>(w) * static_cast<uLongf>(h) * 3;
        // One spare byte shows up data that is too long: for 2 x 2 pixels 12 bytes are wanted and
        // 13 offered, so a stream of 13 returns got = 13 and fails, and a longer one makes
        // uncompress report an error.
        std::vector<uint8_t> out(want + 1);
        uLongf got = want + 1;
        if (uncompress(out.data(), &got, b_.data() + at, static_cast<uLong>(m)) != Z_OK || got != want)
            Fail("pixel block does not inflate to w x h x 3");
        at += static_cast<size_t>(m);
    }
    bool AtEnd() const { return at == b_.size(); }

  private:
    // Refers to the caller's vector without copying it, so the vector must outlive the walker.
    const std::vector<uint8_t>& b_;
};

// The corners of one face: their vertex numbers, to resolve (face, vertex) pairs.
struct FaceShape {
    std::vector<int32_t> vertices;
};

}  // namespace

std::string Check(const std::vector<uint8_t>& bytes, Summary* summary) {
    Summary sum;
    Walker w(bytes);
    try {
        static const char kLine[] = "version 3\n";
        w.Need(10);
        if (std::memcmp(bytes.data(), kLine, 10) != 0) w.Fail("header line");
        w.at = 10;
        sum.mode = w.I32();
        if (sum.mode != 4 && sum.mode != 5) w.Fail("mode");
        if (w.I32() != 0) w.Fail("minor version");
        if (w.I32() != 401) w.Fail("format number");
        const bool m5 = sum.mode == 5;
        if (m5) {
            // Ten header bytes and three 4-byte ints end at 22 in both modes; mode 5 puts the
            // application name and key here, mode 4 goes straight to the locale.
            if (w.at != 22) w.Fail("application name offset");
            if (w.Str() != "Folderon Zaderero 3") w.Fail("application name");
            sum.key = w.I32();
            if (sum.key < 1 || sum.key > 255) w.Fail("string key out of 1..255");
            // Set after the application name and the key itself, which are stored plain; strings
            // from here on are unshifted. In mode 4 the key stays 0.
            w.key = sum.key;
        } else if (w.at != 22) {
            w.Fail("locale offset");
        }
        if (w.Str() != "ja-JP") w.Fail("locale name");
        sum.codePage = w.Str();
        if (sum.codePage.empty() ||
            sum.codePage.find_first_not_of("0123456789") != std::string::npos)
            w.Fail("code page is not decimal");
        sum.lockLevel = w.I32();
        if (sum.lockLevel < 0 || sum.lockLevel > 2) w.Fail("lock level");
        sum.digest = w.Str();
        if (sum.digest.size() != 32 ||
            sum.digest.find_first_not_of("0123456789abcdef") != std::string::npos)
            w.Fail("digest is not 32 lower-case hex digits");
        if (m5) {
            w.Bool();
            w.Bool();
        }
        w.F64s(4);  // size, centre

        sum.objects = w.Count("objects");
        // Kept for all objects because the outline records of the parts, much later in the file,
        // name corners by face and vertex.
        std::vector<std::vector<FaceShape>> objectFaces;
        std::vector<long> objectVertices;
        long faceTotal = 0, edgeTotal = 0;
        std::vector<std::pair<long, int32_t>> faceMaterials;  // checked after the materials
        std::vector<int32_t> faceParts;
        for (long o = 0; o < sum.objects; ++o) {
            w.Str();
            w.Bool();
            const long nv = w.Count("vertices");
            for (long i = 0; i < nv; ++i) w.F64s(3);
            const long nf = w.Count("faces");
            std::vector<FaceShape> faces(static_cast<size_t>(nf));
            for (long f = 0; f < nf; ++f) {
                faceMaterials.emplace_back(o, w.I32());
                faceParts.push_back(w.I32());
                w.F64s(4);
                const long nc = w.Count("corners");
                for (long c = 0; c < nc; ++c) {
                    const int32_t v = w.I32();
                    w.Index(v, nv, false, "corner vertex");
                    faces[static_cast<size_t>(f)].vertices.push_back(v);
                    w.F64s(4);
                    w.Bool();
                    w.F64s(3);
                    w.F32s(6);
                }
                sum.corners += nc;
            }
            const long ne = w.Count("edges");
            for (long e = 0; e < ne; ++e) {
                const int32_t fa = w.I32(), fb = w.I32(), v1 = w.I32(), v2 = w.I32();
                // -1 stands for no face on that side of the edge; both vertices must exist.
                w.Index(fa, nf, true, "edge face A");
                w.Index(fb, nf, true, "edge face B");
                w.Index(v1, nv, false, "edge vertex 1");
                w.Index(v2, nv, false, "edge vertex 2");
                // The first corner is the corner of face A starting at vertex 1.
                if (fa >= 0) {
                    const auto& vs = faces[static_cast<size_t>(fa)].vertices;
                    if (std::find(vs.begin(), vs.end(), v1) == vs.end())
                        w.Fail("face A has no corner at vertex 1");
                }
                if (fb >= 0) {
                    const auto& vs = faces[static_cast<size_t>(fb)].vertices;
                    if (std::find(vs.begin(), vs.end(), v2) == vs.end())
                        w.Fail("face B has no corner at vertex 2");
                }
                w.Bool();
                w.Bool();
                const int32_t cut = w.I32();
                if (cut < 0 || cut > 2) w.Fail("cut designation");
            }
            faceTotal += nf;
            edgeTotal += ne;
            objectFaces.push_back(std::move(faces));
            objectVertices.push_back(nv);
        }
        sum.faces = faceTotal;
        sum.edges = edgeTotal;
        // The face total is known only now, after strings have already been read with the key. 6
        // faces give 7, 254 give 255 and 255 give 1, so the key is never 0.
        if (m5 && sum.key != static_cast<int>(faceTotal % 255) + 1)
            w.Fail("string key does not match the face count");
        // With 6 faces and 12 edges the hashed text is "180". The digest of a locked file also
        // depends on its pass, which is not known here, so only its form was checked above.
        if (sum.lockLevel == 0 &&
            sum.digest != MD5HexString(std::to_string(faceTotal + edgeTotal) + "0"))
            w.Fail("digest of an unlocked file does not match its counts");

        sum.materials = w.Count("materials");
        for (long i = 0; i < sum.materials; ++i) {
            w.Str();
            w.F32s(4 * 4 + 1 + 3);
            if (w.Bool()) w.PixelBlock();
        }
        // Possible only now that the materials are counted; with no materials, -1 is the one value
        // accepted.
        for (const auto& fm : faceMaterials) w.Index(fm.second, sum.materials, true, "face material");

        sum.development = w.Bool();
        if (sum.development) {
            w.F64();
            w.Bool();
            w.F64s(4);
            sum.parts = w.Count("parts");
            for (long p = 0; p < sum.parts; ++p) {
                const int32_t oi = w.I32();
                w.Index(oi, sum.objects, false, "part object");
                w.F64s(4);
                if (m5) w.Str();
                const long nl = w.Count("outline lines");
                // Face numbers in the outline records count within the part's own object, not over
                // the whole model.
                const auto& faces = objectFaces[static_cast<size_t>(oi)];
                for (long l = 0; l < nl; ++l) {
                    w.Bool();
                    const int32_t style = w.I32();
                    if (style < 0 || style > 3) w.Fail("boundary style");
                    for (int side = 0; side < 2; ++side) {
                        // An absent side is just its flag byte, with no face or vertex after it.
                        if (!w.Bool()) continue;
                        const int32_t f = w.I32(), v = w.I32();
                        w.Index(f, static_cast<long>(faces.size()), false, "outline face");
                        const auto& vs = faces[static_cast<size_t>(f)].vertices;
                        if (std::find(vs.begin(), vs.end(), v) == vs.end())
                            w.Fail("outline side names no corner of its face");
                    }
                }
                sum.lines += nl;
            }
            for (int32_t part : faceParts) w.Index(part, sum.parts, true, "face part");
            sum.texts = w.Count("texts");
            for (long t = 0; t < sum.texts; ++t) {
                w.F64s(4);
                const double spacing = w.F64();
                // Stored as a double but required to be whole: 2.0 passes, 1.5 fails, and so does
                // NaN, which is unequal to itself.
                if (spacing != std::trunc(spacing)) w.Fail("line spacing is not whole");
                const uint32_t colour = w.U32();
                if (colour > 0xFFFFFF) w.Fail("text colour");
                w.I32();
                w.Str();
                const long n = w.Count("text lines");
                for (long i = 0; i < n; ++i) w.Str();
            }
            // Two lists of the same form back to back, each with its own count; the one above
            // comes first.
            for (long* count : {&sum.imagesAbove, &sum.imagesBelow}) {
                *count = w.Count("images");
                for (long i = 0; i < *count; ++i) {
                    w.F64s(4);
                    w.PixelBlock();
                }
            }
        } else {
            // Without a development there is no part list to point into, so -1 is required.
            for (int32_t part : faceParts)
                if (part != -1) w.Fail("face in a part without development");
        }

        // The settings are mostly stepped over: their values are not judged, but flag bytes must
        // still be 0 or 1 and the widths must add up for the end marker to be found.
        for (int i = 0; i < 5; ++i) w.Bool();
        w.I32();
        w.Bool();
        w.I32();
        w.I32();
        w.I32();
        w.I32();
        sum.pageType = w.I32();
        if (sum.pageType < 0 || sum.pageType > 11) w.Fail("paper index");
        if (!m5 && sum.pageType == 11) w.Fail("custom paper in mode 4");
        // The custom width and height are present only for paper 11, so the page type decides
        // where the following fields start.
        if (sum.pageType == 11) w.F64s(2);
        w.I32();
        w.I32();
        w.I32();
        w.F64s(12);
        w.Bool();
        w.F64();
        if (m5) {
            sum.author = w.Str();
            sum.comment = w.Str();
        }
        if (w.I32() != 9999) w.Fail("end marker");
        if (!w.AtEnd()) w.Fail("bytes after the end marker");
    } catch (const Fault& f) {
        return f.what();
    }
    // Copied only after the whole walk succeeded; on a fault the caller's summary is left as it
    // was.
    if (summary) *summary = sum;
    return {};
}

}  // namespace layoutcheck
