#pragma once
// Developments and tools shared by the output and export tests.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/figure/DevFigure.h"
#include "core/figure/LineKinds.h"
#include "tests/core/PartFixtures.h"

namespace outfix {

// A 20 mm square at (10, 10) whose diagonal folds (90 degrees, a mountain
// fold) unless `flat`, when the diagonal draws nothing.
struct Square {
    partfix::World w;
    TKpart* part;
    explicit Square(bool fold = true, double x = 10, double y = 10, double size = 20) {
        part = partfix::AddSquarePart(w, x, y, size);
        if (fold)
            for (ModelFace* f : part->faces)
                for (auto& c : f->corners)
                    if (c->joinedTwin) c->edge->foldAngle = 90;
        ClassifyPartEdgeLines(w.fig());
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs a shell command; its exit status and everything it printed.
inline RunResult Run(const std::string& command) {
    RunResult r;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace outfix
