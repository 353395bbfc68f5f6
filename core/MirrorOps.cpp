#include "core/MirrorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DevFigure.h"
#include "core/LineKinds.h"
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
    std::vector<ModelEdge*> edges;
    size_t total = 0;
    for (const auto& obj : model->objects) total += obj->edges.size();
    edges.reserve(total);
    for (const auto& obj : model->objects)
        for (const auto& e : obj->edges) edges.push_back(e.get());
    // Each edge's entry depends on that edge alone: filled across threads.
    std::vector<MirrorEntry> raw(total);
    ParallelFor(total, 50000, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            ModelEdge* e = edges[i];
            MirrorEntry& m = raw[i];
            e->partner = nullptr;
            const ModelHalfEdge* c = e->a;
            m.edge = nullptr;
            if (!c || !c->next) continue;  // no sides to measure
            m.edge = e;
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
        }
    });
    // Ascending key, list order among equal keys.
    struct Order {
        double key;
        size_t at;
    };
    std::vector<Order> order;
    order.reserve(total);
    for (size_t i = 0; i < total; ++i) {
        if (!raw[i].edge) continue;
        if (!std::isfinite(raw[i].key)) list.finite = false;
        order.push_back({raw[i].key, i});
    }
    if (order.size() < 2 || !list.finite) return list;
    std::sort(order.begin(), order.end(), [](const Order& x, const Order& y) {
        return x.key != y.key ? x.key < y.key : x.at < y.at;
    });
    list.entries.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) list.entries[i] = raw[order[i].at];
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

// Cells of a uniform grid over the folded midpoints, one set of cells per
// side, hashed into an open table of chains. Two mirror-image edges have
// folded midpoints closer than the cell side, so each edge finds every
// possible partner among the other side's entries in the 27 cells about its
// own; hash collisions only add candidates that the exact tests then turn
// away.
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
            const size_t h =
                Hash(cells_[i].c[0], cells_[i].c[1], cells_[i].c[2], list.entries[i].side) & mask_;
            next_[i] = heads_[h];
            heads_[h] = static_cast<int64_t>(i);
        }
    }

    // Calls f(j) for every entry of side `side` in the cells about entry i's
    // cell (some more, from hash collisions).
    template <typename F>
    void ForNeighbours(size_t i, uint8_t side, F&& f) const {
        const int64_t* c = cells_[i].c;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const size_t h = Hash(c[0] + dx, c[1] + dy, c[2] + dz, side) & mask_;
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
    static size_t Hash(int64_t x, int64_t y, int64_t z, uint8_t side) {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        h ^= side ? 0x27D4EB2F165667C5ull : 0;
        h ^= h >> 29;
        return static_cast<size_t>(h * 0xFF51AFD7ED558CCDull >> 7);
    }

    double inv_;
    size_t mask_ = 0;
    std::vector<int64_t> heads_;
    std::vector<int64_t> next_;
    std::vector<Cell> cells_;
};

// Key windows of at most this many edges are walked one by one; wider ones
// (many edges at one distance from the reference point) are searched
// through the grid.
int64_t walkLimit = 64;

void WindowedChoices(const MirrorList& list, double cell, std::vector<int64_t>& choice) {
    const auto& v = list.entries;
    const double tol = list.tol;
    const int64_t n = static_cast<int64_t>(v.size());
    // Each edge's window of keys within tol of its own: contiguous, since
    // the keys ascend.
    std::vector<int64_t> lo(v.size()), hi(v.size());
    int64_t widest = 0;
    for (int64_t i = 0, a = 0, b = 0; i < n; ++i) {
        while (std::fabs(v[a].key - v[i].key) > tol) ++a;
        if (b < i) b = i;
        while (b + 1 < n && std::fabs(v[b + 1].key - v[i].key) <= tol) ++b;
        lo[i] = a;
        hi[i] = b;
        widest = std::max(widest, b - a + 1);
    }
    std::unique_ptr<MidpointGrid> grid;
    if (widest > walkLimit) grid = std::make_unique<MidpointGrid>(list, cell);
    // Each edge's choice reads only the gathered data, so the edges are
    // shared out across threads; the choices are written back in order.
    ParallelFor(v.size(), 20000, [&](size_t begin, size_t end) {
        for (size_t ui = begin; ui < end; ++ui) {
            const int64_t i = static_cast<int64_t>(ui);
            int64_t found = -1;
            if (hi[i] - lo[i] + 1 <= walkLimit) {
                for (int64_t j = i - 1; j >= lo[i] && found < 0; --j)
                    if (Qualifies(v[i], v[j], tol)) found = j;
                for (int64_t j = i + 1; j <= hi[i] && found < 0; ++j)
                    if (Qualifies(v[i], v[j], tol)) found = j;
                choice[ui] = found;
                continue;
            }
            // The walk meets the nearest qualifying edge before i first, else
            // the nearest after it.
            int64_t before = -1, after = -1;
            grid->ForNeighbours(ui, v[ui].side ? 0 : 1, [&](int64_t j) {
                if (j < lo[i] || j > hi[i] || j == i) return;
                if (j < i ? j <= before : (after >= 0 && j >= after)) return;
                if (!Qualifies(v[ui], v[static_cast<size_t>(j)], tol)) return;
                if (j < i) before = j;
                else after = j;
            });
            choice[ui] = before >= 0 ? before : after;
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
        WindowedChoices(list, cell, choice);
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

void SortPartsByName(DevFigure& fig) {
    std::stable_sort(fig.parts.begin(), fig.parts.end(),
                     [](const std::unique_ptr<TKpart>& a, const std::unique_ptr<TKpart>& b) {
                         return ComparePartsByName(a.get(), b.get());
                     });
    int counter = 0;
    const std::string* previous = nullptr;
    for (const auto& part : fig.parts) {
        counter = previous && *previous == part->name ? counter + 1 : 1;
        previous = &part->name;
        std::string label;
        const std::string number = std::to_string(counter);
        for (char ch : part->name) {
            if (ch == '#') label += number;
            else label += ch;
        }
        part->label = std::move(label);
    }
}

int64_t mirror_detail::SetWalkLimit(int64_t limit) {
    const int64_t old = walkLimit;
    walkLimit = limit;
    return old;
}
