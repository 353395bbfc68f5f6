#include "core/MirrorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Model.h"
#include "core/Parallel.h"

namespace {

// One edge of the partner search, with what the tests read of it.
struct MirrorEntry {
    ModelEdge* edge;
    double key;
    double p1[3];  // start vertex of the first corner
    double p2[3];  // start vertex of the corner after it
    uint8_t side;  // 1 when the midpoint lies at negative x
};

struct MirrorList {
    std::vector<MirrorEntry> entries;  // ascending key
    double tol = 0;
    bool finite = true;
};

// Clears every partner, fills each edge's folded midpoint, side flag and key,
// and lists the edges by ascending key (list order among equal keys).
MirrorList GatherEdges(Model3D* model) {
    MirrorList list;
    const double s = model->size;
    size_t total = 0;
    for (const auto& obj : model->objects) total += obj->edges.size();
    list.entries.reserve(total);
    for (const auto& obj : model->objects) {
        for (const auto& e : obj->edges) {
            e->partner = nullptr;
            const ModelHalfEdge* c = e->a;
            if (!c || !c->next) continue;  // no sides to measure
            MirrorEntry m;
            m.edge = e.get();
            const double* a = c->vertex->pos;
            const double* b = c->next->vertex->pos;
            double mid[3];
            for (int k = 0; k < 3; ++k) {
                m.p1[k] = a[k];
                m.p2[k] = b[k];
                mid[k] = (a[k] + b[k]) * 0.5;
            }
            if (mid[0] < 0) {
                mid[0] = -mid[0];
                e->visited = 1;
            } else {
                e->visited = 0;
            }
            m.side = e->visited;
            double key = 0;
            for (int k = 0; k < 3; ++k) {
                e->mirrorMid[k] = mid[k];
                key += (mid[k] - s) * (mid[k] - s);
            }
            e->sortKey = key;
            m.key = key;
            if (!std::isfinite(key)) list.finite = false;
            list.entries.push_back(m);
        }
    }
    if (list.entries.size() < 2 || !list.finite) return list;
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const MirrorEntry& x, const MirrorEntry& y) { return x.key < y.key; });
    list.tol = (0.005 * s) * (0.005 * s);
    return list;
}

inline double Sq(double v) { return v * v; }

// p mirrors q across x = 0 within tol.
inline bool Mirrors(const double* p, const double* q, double tol) {
    return Sq(p[0] + q[0]) + Sq(p[1] - q[1]) + Sq(p[2] - q[2]) < tol;
}

inline bool Qualifies(const MirrorEntry& i, const MirrorEntry& j, double tol) {
    if (i.side == j.side) return false;
    return (Mirrors(i.p1, j.p1, tol) && Mirrors(i.p2, j.p2, tol)) ||
           (Mirrors(i.p1, j.p2, tol) && Mirrors(i.p2, j.p1, tol));
}

// Writes the chosen pairs in key order, so that later pairings overwrite
// earlier ones as they would one edge at a time.
void ApplyChoices(const MirrorList& list, const std::vector<int64_t>& choice) {
    for (size_t i = 0; i < list.entries.size(); ++i) {
        if (choice[i] < 0) continue;
        ModelEdge* a = list.entries[i].edge;
        ModelEdge* b = list.entries[static_cast<size_t>(choice[i])].edge;
        a->partner = b;
        b->partner = a;
    }
}

void PairwiseChoices(const MirrorList& list, std::vector<int64_t>& choice) {
    const auto& v = list.entries;
    const double tol = list.tol;
    const int64_t n = static_cast<int64_t>(v.size());
    for (int64_t i = 0; i < n; ++i) {
        choice[i] = -1;
        for (int64_t j = i - 1; j >= 0 && std::fabs(v[j].key - v[i].key) <= tol; --j) {
            if (Qualifies(v[i], v[j], tol)) {
                choice[i] = j;
                break;
            }
        }
        if (choice[i] >= 0) continue;
        for (int64_t j = i + 1; j < n && std::fabs(v[j].key - v[i].key) <= tol; ++j) {
            if (Qualifies(v[i], v[j], tol)) {
                choice[i] = j;
                break;
            }
        }
    }
}

// Cells of a uniform grid over the folded midpoints, hashed into an open
// table of chains. Two mirror-image edges have folded midpoints closer than
// the cell side, so each edge finds every possible partner in the 27 cells
// about its own; hash collisions only add candidates that the exact tests
// then turn away.
class MidpointGrid {
  public:
    MidpointGrid(const MirrorList& list, double cell) : inv_(1.0 / cell) {
        const size_t n = list.entries.size();
        size_t cap = 16;
        while (cap < 2 * n) cap <<= 1;
        mask_ = cap - 1;
        heads_.assign(cap, -1);
        next_.assign(n, -1);
        cells_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const double* m = list.entries[i].edge->mirrorMid;
            for (int k = 0; k < 3; ++k) cells_[i].c[k] = static_cast<int64_t>(std::floor(m[k] * inv_));
            const size_t h = Hash(cells_[i].c[0], cells_[i].c[1], cells_[i].c[2]) & mask_;
            next_[i] = heads_[h];
            heads_[h] = static_cast<int64_t>(i);
        }
    }

    // Calls f(j) for every entry in the cells about entry i's cell (some
    // more, from hash collisions, possibly twice).
    template <typename F>
    void ForNeighbours(size_t i, F&& f) const {
        const int64_t* c = cells_[i].c;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const size_t h = Hash(c[0] + dx, c[1] + dy, c[2] + dz) & mask_;
                    for (int64_t j = heads_[h]; j >= 0; j = next_[static_cast<size_t>(j)]) f(j);
                }
    }

    // Whether every folded midpoint's cell numbers fit comfortably in 64 bits.
    static bool Hashable(const MirrorList& list, double cell) {
        const double limit = 1e15 * cell;
        for (const auto& e : list.entries)
            for (int k = 0; k < 3; ++k)
                if (!(std::fabs(e.edge->mirrorMid[k]) < limit)) return false;
        return true;
    }

  private:
    struct Cell {
        int64_t c[3];
    };
    static size_t Hash(int64_t x, int64_t y, int64_t z) {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        h ^= h >> 29;
        return static_cast<size_t>(h);
    }

    double inv_;
    size_t mask_ = 0;
    std::vector<int64_t> heads_;
    std::vector<int64_t> next_;
    std::vector<Cell> cells_;
};

void GridChoices(const MirrorList& list, double cell, std::vector<int64_t>& choice) {
    const MidpointGrid grid(list, cell);
    const auto& v = list.entries;
    const double tol = list.tol;
    // Each edge's choice reads only the gathered data, so the edges are
    // shared out across threads; the choices are written back in order.
    ParallelFor(v.size(), 20000, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            int64_t before = -1;  // the nearest qualifying edge before i
            int64_t after = -1;   // the nearest after i
            const int64_t self = static_cast<int64_t>(i);
            grid.ForNeighbours(i, [&](int64_t j) {
                if (j == self) return;
                if (j < self ? j <= before : (after >= 0 && j >= after)) return;
                const MirrorEntry& e = v[static_cast<size_t>(j)];
                if (std::fabs(e.key - v[i].key) > tol) return;
                if (!Qualifies(v[i], e, tol)) return;
                // The window of keys is contiguous in key order, so the edges
                // the one-by-one walk would meet first are the nearest ones.
                if (j < self) before = j;
                else after = j;
            });
            choice[i] = before >= 0 ? before : after;
        }
    });
}

}  // namespace

void FindMirrorPartnerEdges(Model3D* model) {
    MirrorList list = GatherEdges(model);
    if (list.entries.size() < 2 || !list.finite || !(list.tol > 0)) return;
    std::vector<int64_t> choice(list.entries.size(), -1);
    // Slightly wider than the tolerance, so that rounding in the midpoints
    // cannot put a partner two cells away.
    const double cell = 0.005 * model->size * 1.001;
    if (MidpointGrid::Hashable(list, cell)) {
        GridChoices(list, cell, choice);
    } else {
        PairwiseChoices(list, choice);
    }
    ApplyChoices(list, choice);
}

void mirror_detail::FindMirrorPartnerEdgesPairwise(Model3D* model) {
    MirrorList list = GatherEdges(model);
    if (list.entries.size() < 2 || !list.finite) return;
    std::vector<int64_t> choice(list.entries.size(), -1);
    PairwiseChoices(list, choice);
    ApplyChoices(list, choice);
}
