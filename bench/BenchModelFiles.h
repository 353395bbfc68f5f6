#pragma once
// Model files the benchmarks generate.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// A prism whose caps are one face of n corners each, a random star (radius
// 100 to 130, from a fixed seed) or a regular polygon of radius 100, height
// 20, as OBJ: y is up; the top cap turns counter-clockwise seen from
// above, the bottom cap the other way, the sides outwards.
inline void WritePrismObj(const std::string& path, int n, bool star) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::mt19937_64 random(20261214);
    std::vector<double> radius(n, 100.0);
    if (star)
        for (double& r : radius) r = 100.0 * (1 + 0.3 * ((random() >> 11) * 0x1.0p-53));
    std::fprintf(f, "# prism over %d corners\no prism\n", n);
    for (int y : {0, 20})
        for (int k = 0; k < n; ++k) {
            const double a = 2 * 3.14159265358979323846 * k / n;
            std::fprintf(f, "v %.6f %d %.6f\n", radius[k] * std::cos(a), y, radius[k] * std::sin(a));
        }
    // Vertex k of the bottom ring is k + 1, of the top ring n + k + 1.
    std::string line = "f";
    for (int k = n; k-- > 0;) line += " " + std::to_string(n + k + 1);
    std::fprintf(f, "%s\n", line.c_str());
    line = "f";
    for (int k = 0; k < n; ++k) line += " " + std::to_string(k + 1);
    std::fprintf(f, "%s\n", line.c_str());
    for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        std::fprintf(f, "f %d %d %d %d\n", k + 1, n + k + 1, n + j + 1, j + 1);
    }
    std::fclose(f);
}
