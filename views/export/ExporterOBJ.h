#pragma once
// The 3D model as a Wavefront OBJ whose texture coordinates are the corners'
// places in the development, so that a picture of the development (painted
// on, for instance) maps back onto the model as its texture.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class PMdoc;

// Texture coordinates numbered in order of first use; a pair closer than
// kUvTolerance to a stored one takes the first such pair's number.
class UvTable {
  public:
    static constexpr double kUvTolerance = 1e-5;

    // The 1-based number of the pair.
    int AddUV(double u, double v);
    const std::vector<std::pair<double, double>>& Pairs() const { return pairs_; }

  private:
    struct Key {
        int64_t x, y;
        bool operator==(const Key& o) const { return x == o.x && y == o.y; }
    };
    struct Hash {
        size_t operator()(const Key& k) const;
    };
    static int64_t Cell(double c);

    std::vector<std::pair<double, double>> pairs_;
    // Cells of the tolerance's size: every stored pair within the tolerance of
    // a point lies in the 3 x 3 cells around it.
    std::unordered_map<Key, std::vector<int>, Hash> cells_;
};

// 0 written; 1 the file could not be created or not written whole. Corners of
// faces that belong to no part (objects hidden while unfolding), and every
// corner when there is no development, take the texture coordinate (0, 0).
int ExportOBJ(const std::string& path, PMdoc& doc);
