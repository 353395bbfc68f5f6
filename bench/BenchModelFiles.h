#pragma once
// Model files the benchmarks generate.
#include <cmath>
#include <cstdio>
#include <string>

// An OBJ of nu x nv quads over a gently waving grid, 0.01 apart.
inline void WriteWavyGridObj(const std::string& path, int nu, int nv) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "# generated grid\no grid\n");
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j)
            std::fprintf(f, "v %.6f %.6f %.6f\n", i * 0.01, j * 0.01,
                         0.05 * std::sin(i * 0.1) * std::cos(j * 0.1));
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const long a = static_cast<long>(i) * (nv + 1) + j + 1;
            const long b = a + nv + 1;
            std::fprintf(f, "f %ld %ld %ld %ld\n", a, b, b + 1, a + 1);
        }
    std::fclose(f);
}
