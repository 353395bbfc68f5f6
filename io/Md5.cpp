/*
 * Computes MD5 digests, in pieces or for a whole text at once. The context carries the chaining
 * state, the byte count and a partly filled block between calls; the order is MD5Init, any number
 * of MD5Update calls, then MD5Final. Transform does the mixing, one 64-byte block at a time, and
 * MD5Final feeds the padding and length through MD5Update like ordinary data.
 */
#include "io/Md5.h"

#include <algorithm>
#include <cstring>

namespace {

// c must lie between 1 and 31, since a shift by 32 is undefined; the amounts in kShift run from 4
// to 23.
constexpr uint32_t Rotl(uint32_t x, int c) {
    return (x << c) | (x >> (32 - c));
}

// Shift amounts per round step, and the sine table T[i] = floor(2^32 |sin(i + 1)|).
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembled byte by byte, low byte first, so the result depends on neither the host's byte
        // order nor the block's alignment.
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 |
               uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words in its own order: this one starts 1, 6, 11 (i = 16
            // gives 81 % 16 = 1), the third 5, 8, 11 and the fourth 0, 7, 14.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The registers move round by one place. The order matters: b is copied to c before it
        // changes, and a gives its old value to the sum before t replaces it.
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5Init(MD5Context* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count = 0;
}

// Example: 100 bytes into a fresh context transform one block straight from data and keep 36; 40
// more fill the block with 28 and leave 12 in the buffer.
void MD5Update(MD5Context* ctx, const uint8_t* data, size_t length) {
    size_t have = static_cast<size_t>(ctx->count % 64);
    ctx->count += length;
    if (have) {
        const size_t take = std::min<size_t>(64 - have, length);
        std::memcpy(ctx->buffer + have, data, take);
        have += take;
        data += take;
        length -= take;
        if (have < 64) return;
        Transform(ctx->state, ctx->buffer);
    }
    for (; length >= 64; data += 64, length -= 64) Transform(ctx->state, data);
    if (length) std::memcpy(ctx->buffer, data, length);
}

void MD5Final(uint8_t digest[16], MD5Context* ctx) {
    // Taken before the padding, because MD5Update adds the padding to the count as well.
    const uint64_t bits = ctx->count * 8;
    uint8_t pad[72] = {0x80};
    const size_t have = static_cast<size_t>(ctx->count % 64);
    // Pads to 56 mod 64, leaving 8 bytes for the length, and adds at least the 0x80 byte. With 3
    // bytes held it adds 53; with 56 held the length no longer fits, so it adds 64 and runs into
    // another block.
    const size_t padLength = have < 56 ? 56 - have : 120 - have;
    MD5Update(ctx, pad, padLength);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
    MD5Update(ctx, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<uint8_t>(ctx->state[i] >> (8 * j));
    std::memset(ctx, 0, sizeof *ctx);
}

std::string MD5HexString(std::string_view text) {
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    static const char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High half first, so the byte 0xd4 becomes "d4".
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return out;
}
