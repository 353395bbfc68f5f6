#pragma once
// Bytes of binary model files built in tests: numbers in either byte order,
// strings, and sizes patched in once the content is known.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace imptest {

class Bytes {
  public:
    explicit Bytes(bool bigEndian = false) : big_(bigEndian) {}

    const std::string& str() const { return s_; }
    size_t size() const { return s_.size(); }

    Bytes& U8(uint8_t v) {
        s_.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return Put(v, 2); }
    Bytes& U32(uint32_t v) { return Put(v, 4); }
    Bytes& I32(int32_t v) { return Put(static_cast<uint32_t>(v), 4); }
    Bytes& F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return Put(v, 4);
    }
    Bytes& F64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        return Put(v, 8);
    }
    Bytes& Raw(std::string_view b) {
        s_.append(b);
        return *this;
    }
    Bytes& Zeros(size_t n) {
        s_.append(n, '\0');
        return *this;
    }
    // The text and its zero byte.
    Bytes& Cstr(std::string_view t) {
        s_.append(t);
        s_.push_back('\0');
        return *this;
    }
    // A 32-bit number written over the bytes at `at`.
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = big_ ? 8 * (3 - i) : 8 * i;
            s_[at + i] = static_cast<char>((v >> shift) & 0xFF);
        }
    }

  private:
    Bytes& Put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            const int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
            s_.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
        return *this;
    }
    bool big_;
    std::string s_;
};

// With FOLDERON_SEED_DIR set, tests leave the files they build there (the
// fuzz seeds are made so).
inline void SaveSeed(const std::string& name, std::string_view bytes) {
    const char* dir = std::getenv("FOLDERON_SEED_DIR");
    if (!dir || !*dir) return;
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace imptest
