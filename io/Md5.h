#pragma once
// The MD5 message digest of RFC 1321, as the edit protection of the work file
// uses it. MD5 is no protection against anyone who wants to break it; the
// files and the viewer depend on this exact digest, so it stays MD5.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct MD5Context {
    uint32_t state[4];
    uint64_t count;  // bytes taken so far
    uint8_t buffer[64];
};

void MD5Init(MD5Context* ctx);
void MD5Update(MD5Context* ctx, const uint8_t* data, size_t length);
// Writes the 16 digest bytes; the context must be initialised again before reuse.
void MD5Final(uint8_t digest[16], MD5Context* ctx);

// MD5 of the bytes of `text`, as 32 lower-case hexadecimal digits.
std::string MD5HexString(std::string_view text);
