#pragma once
// An independent walk over a version-3 work file, written from the layout
// description alone (not from our writer): section by section, every count
// and length consistent, every index inside its list, every pixel block
// inflating to width x height x 3 bytes, the key matching the face count, the
// end marker last. Used to check every file the tests write.
#include <cstdint>
#include <string>
#include <vector>

namespace layoutcheck {

struct Summary {
    int mode = 0;
    int key = 0;
    std::string codePage;
    int lockLevel = 0;
    std::string digest;
    long objects = 0, faces = 0, edges = 0, corners = 0, materials = 0;
    bool development = false;
    long parts = 0, lines = 0, texts = 0, imagesAbove = 0, imagesBelow = 0;
    int pageType = -1;
    std::string author, comment;  // raw bytes after unshifting (mode 5)
};

// Empty when the bytes follow the layout; otherwise the first fault and the
// offset where it was found.
std::string Check(const std::vector<uint8_t>& bytes, Summary* summary = nullptr);

}  // namespace layoutcheck
