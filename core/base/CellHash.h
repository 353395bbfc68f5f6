#pragma once
// Hashing the cells of a uniform 3D grid (integer cell coordinates) into the
// buckets of an open table, for the searches that pair model records lying
// near each other.
#include <cstddef>
#include <cstdint>

inline size_t HashCell3(int64_t x, int64_t y, int64_t z) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    return static_cast<size_t>(h * 0xFF51AFD7ED558CCDull >> 7);
}
