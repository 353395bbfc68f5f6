#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD

// The iconv name for a Windows code page number. Most are "CP" and the
// number (932 is CP932, never plain Shift_JIS, which lacks the NEC and IBM
// extensions); these go by other names. Empty for the ones whose text holds
// zero bytes (UTF-16 and UTF-32), which strings ending at a zero byte cannot
// carry.
std::string IconvName(int codePage) {
    switch (codePage) {
        case 1200: case 1201: case 12000: case 12001:
            return {};
        case 65001: return "UTF-8";
        case 65000: return "UTF-7";
        case 20127: return "US-ASCII";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 20932: case 51932: return "EUC-JP";
        case 51949: return "EUC-KR";
        case 51936: return "GB2312";
        case 54936: return "GB18030";
        case 50220: case 50221: case 50222: return "ISO-2022-JP";
        case 10000: return "MACINTOSH";
        default: break;
    }
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage <= 0) return {};
    return "CP" + std::to_string(codePage);
}

// Descriptors are opened once per (code page, direction) and kept for the
// life of the program; a conversion resets the shift state before use. The
// mutex makes the shared descriptors safe should a worker thread convert.
class DescriptorCache {
  public:
    ~DescriptorCache() {
        for (auto& [key, cd] : cds_)
            if (cd != invalid()) iconv_close(cd);
    }
    std::mutex& mutex() { return mutex_; }
    // Caller holds the mutex. Returns invalid() when iconv cannot open it.
    iconv_t Get(int codePage, bool toUtf8) {
        auto key = std::make_pair(codePage, toUtf8);
        auto it = cds_.find(key);
        if (it != cds_.end()) return it->second;
        const std::string name = IconvName(codePage);
        iconv_t cd = name.empty()   ? invalid()
                     : toUtf8 ? iconv_open("UTF-8", name.c_str())
                              : iconv_open(name.c_str(), "UTF-8");
        cds_.emplace(key, cd);
        return cd;
    }
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

  private:
    std::mutex mutex_;
    std::map<std::pair<int, bool>, iconv_t> cds_;
};

DescriptorCache& Cache() {
    static DescriptorCache cache;
    return cache;
}

enum class Stop { Done, Invalid, Incomplete };

// Converts as much of `in` as iconv can, appending to `out`; on a stop other
// than Done, `in` starts at the offending bytes.
Stop ConvertSome(iconv_t cd, std::string_view& in, std::string& out) {
    char buf[4096];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    for (;;) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r =
            iconv(cd, srcLeft ? &src : nullptr, srcLeft ? &srcLeft : nullptr, &dst, &dstLeft);
        int err = errno;
        out.append(buf, static_cast<size_t>(dst - buf));
        in = std::string_view(src, srcLeft);
        if (r != static_cast<size_t>(-1)) {
            if (srcLeft == 0) {
                // Flush any shift state (none of our code pages have one, but
                // the call is cheap and keeps stateful encodings right).
                dst = buf;
                dstLeft = sizeof buf;
                iconv(cd, nullptr, nullptr, &dst, &dstLeft);
                out.append(buf, static_cast<size_t>(dst - buf));
                return Stop::Done;
            }
            continue;
        }
        if (err == E2BIG) continue;
        return err == EINVAL ? Stop::Incomplete : Stop::Invalid;
    }
}

// Length of the valid UTF-8 sequence at the front of `s`, 0 when invalid.
size_t Utf8SequenceLength(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t c = b(0);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return n;
}

// Valid UTF-8 kept, every invalid byte replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        size_t n = Utf8SequenceLength(s);
        if (n == 0) {
            out += kReplacementUtf8;
            n = 1;
        } else {
            out.append(s.data(), n);
        }
        s.remove_prefix(n);
    }
    return out;
}

bool IsPlainAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

}  // namespace

bool IsSupportedCodePage(int codePage) {
    if (codePage == kUtf8CodePage) return true;
    std::lock_guard lock(Cache().mutex());
    return Cache().Get(codePage, true) != DescriptorCache::invalid() &&
           Cache().Get(codePage, false) != DescriptorCache::invalid();
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t n = Utf8SequenceLength(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

bool CodePageToUtf8(int codePage, std::string_view bytes, std::string& out) {
    out.clear();
    if (!IsSupportedCodePage(codePage)) return false;
    if (codePage == kUtf8CodePage) {
        if (!IsValidUtf8(bytes)) return false;
        out.assign(bytes);
        return true;
    }
    std::lock_guard lock(Cache().mutex());
    iconv_t cd = Cache().Get(codePage, true);
    if (cd == DescriptorCache::invalid()) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (ConvertSome(cd, bytes, out) != Stop::Done) {
        out.clear();
        return false;
    }
    return true;
}

bool Utf8ToCodePage(int codePage, std::string_view utf8, std::string& out) {
    out.clear();
    if (!IsSupportedCodePage(codePage) || !IsValidUtf8(utf8)) return false;
    if (codePage == kUtf8CodePage) {
        out.assign(utf8);
        return true;
    }
    std::lock_guard lock(Cache().mutex());
    iconv_t cd = Cache().Get(codePage, false);
    if (cd == DescriptorCache::invalid()) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (ConvertSome(cd, utf8, out) != Stop::Done) {
        out.clear();
        return false;
    }
    return true;
}

std::string CodePageToUtf8Lossy(int codePage, std::string_view bytes) {
    if (!IsSupportedCodePage(codePage) || codePage == kUtf8CodePage) return SanitizeUtf8(bytes);
    std::string out;
    std::lock_guard lock(Cache().mutex());
    iconv_t cd = Cache().Get(codePage, true);
    if (cd == DescriptorCache::invalid()) return SanitizeUtf8(bytes);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    for (;;) {
        Stop stop = ConvertSome(cd, bytes, out);
        if (stop == Stop::Done) break;
        out += kReplacementUtf8;
        if (stop == Stop::Incomplete) break;  // a lead byte cut off at the end
        bytes.remove_prefix(1);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string Utf8ToCodePageLossy(int codePage, std::string_view utf8) {
    std::string clean = SanitizeUtf8(utf8);
    if (codePage == kUtf8CodePage) return clean;
    std::string out;
    if (!IsSupportedCodePage(codePage)) {
        for (std::string_view s = clean; !s.empty();) {
            size_t n = Utf8SequenceLength(s);
            out += n == 1 ? s[0] : '?';
            s.remove_prefix(n);
        }
        return out;
    }
    std::lock_guard lock(Cache().mutex());
    iconv_t cd = Cache().Get(codePage, false);
    std::string_view in = clean;
    if (cd == DescriptorCache::invalid()) return std::string(in.size(), '?');
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    for (;;) {
        Stop stop = ConvertSome(cd, in, out);
        if (stop == Stop::Done) break;
        out += '?';
        // `in` is sanitized, so a stop is always a whole character the code
        // page lacks; skip that character.
        size_t n = in.empty() ? 0 : Utf8SequenceLength(in);
        if (n == 0) break;
        in.remove_prefix(n);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

bool IsDBCSLeadByte(int codePage, uint8_t byte) {
    switch (codePage) {
        case 932:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950:
            return byte >= 0x81 && byte <= 0xFE;
        default:
            return false;
    }
}

std::string ModelTextToUtf8(std::string_view bytes) {
    if (!IsPlainAscii(bytes) && IsValidUtf8(bytes)) return std::string(bytes);
    return CodePageToUtf8Lossy(kAnsiCodePage, bytes);
}

}  // namespace platform
