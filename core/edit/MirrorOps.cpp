#include "core/edit/MirrorOps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "core/base/PointGrid.h"
#include "core/figure/Selection.h"
#include "platform/Fonts.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/Strings.h"

namespace {

constexpr int kStrDefaultFont = 158;  // "ＭＳ ゴシック"
constexpr int kStrMissingFont = 173;  // fonts replaced by the default one

// One edge of the partner search. The tests read its end points through
// the edge: copies of them in every entry would take twice the entries'
// room, on a model of many edges the largest table of its open.
struct MirrorEntry {
    ModelEdge* edge;
    double key;
    uint8_t side;  // 1 when the midpoint lies at negative x

    const double* P1() const { return edge->a->vertex->pos; }  // start of the first corner
    const double* P2() const { return edge->a->next->vertex->pos; }  // of the corner after it
};

// The edge's midpoint folded onto x >= 0 (the sides must be linked); in
// `negative` whether it lay at x < 0.
inline void FoldedMidpoint(const ModelEdge* e, double* mid, bool* negative = nullptr) {
    const double* a = e->a->vertex->pos;
    const double* b = e->a->next->vertex->pos;
    for (int k = 0; k < 3; ++k) mid[k] = (a[k] + b[k]) * 0.5;
    if (negative) *negative = mid[0] < 0;
    if (mid[0] < 0) mid[0] = -mid[0];
}

struct MirrorList {
    std::vector<MirrorEntry> entries;  // ascending key
    double tol = 0;
    bool finite = true;
};

// Clears every partner, fills each edge's side flag and key (from its folded midpoint),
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
    // Each edge's midpoint, side and key depend on that edge alone: filled
    // across threads. The entries are written once, in key order, from the
    // edges (a second full table in list order would double the peak).
    auto measured = [](const ModelEdge* e) { return e->a && e->a->next; };  // else no sides
    ParallelFor(total, 50000, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            ModelEdge* e = edges[i];
            e->partner = nullptr;
            if (!measured(e)) continue;
            double mid[3];
            bool negative = false;
            FoldedMidpoint(e, mid, &negative);
            e->visited = negative ? 1 : 0;
            double key = 0;
            for (int k = 0; k < 3; ++k) key += (mid[k] - s) * (mid[k] - s);
            e->sortKey = key;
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
        if (!measured(edges[i])) continue;
        if (!std::isfinite(edges[i]->sortKey)) list.finite = false;
        order.push_back({edges[i]->sortKey, i});
    }
    if (order.size() < 2 || !list.finite) return list;
    // The order is total (list order breaks ties), so sorting pieces across
    // threads and merging them gives the one result.
    auto before = [](const Order& x, const Order& y) {
        return x.key != y.key ? x.key < y.key : x.at < y.at;
    };
    const size_t pieces = std::min<size_t>(ParallelWorkerLimit(), order.size() / 65536 + 1);
    std::vector<size_t> cut(pieces + 1);
    for (size_t k = 0; k <= pieces; ++k) cut[k] = order.size() * k / pieces;
    ParallelFor(pieces, 1, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            std::sort(order.begin() + cut[k], order.begin() + cut[k + 1], before);
    });
    for (size_t width = 1; width < pieces; width *= 2) {
        const size_t merges = (pieces + 2 * width - 1) / (2 * width);
        ParallelFor(merges, 1, [&](size_t begin, size_t end) {
            for (size_t m = begin; m < end; ++m) {
                const size_t lo = 2 * width * m;
                const size_t mid = std::min(lo + width, pieces),
                             hi = std::min(lo + 2 * width, pieces);
                if (mid >= hi) continue;
                std::inplace_merge(order.begin() + cut[lo], order.begin() + cut[mid],
                                   order.begin() + cut[hi], before);
            }
        });
    }
    list.entries.resize(order.size());
    ParallelFor(order.size(), 50000, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            MirrorEntry& m = list.entries[i];
            ModelEdge* e = edges[order[i].at];
            m.edge = e;
            m.key = order[i].key;
            m.side = e->visited;
        }
    });
    list.tol = (0.005 * s) * (0.005 * s);
    return list;
}

inline double Sq(double v) {
    return v * v;
}

// p mirrors q across x = 0 within tol.
inline bool Mirrors(const double* p, const double* q, double tol) {
    return Sq(p[0] + q[0]) + Sq(p[1] - q[1]) + Sq(p[2] - q[2]) < tol;
}

inline bool Qualifies(const MirrorEntry& i, const MirrorEntry& j, double tol) {
    if (i.side == j.side) return false;
    const double *i1 = i.P1(), *i2 = i.P2(), *j1 = j.P1(), *j2 = j.P2();
    return (Mirrors(i1, j1, tol) && Mirrors(i2, j2, tol)) ||
           (Mirrors(i1, j2, tol) && Mirrors(i2, j1, tol));
}

// Writes the chosen pairs in key order, so that later pairings overwrite
// earlier ones as they would one edge at a time. An edge whose partner is
// taken by a later pair is left without one: links stay mutual, as deleting
// an edge relies on.
void ApplyChoices(const MirrorList& list, const std::vector<int64_t>& choice) {
    for (size_t i = 0; i < list.entries.size(); ++i) {
        if (choice[i] < 0) continue;
        ModelEdge* a = list.entries[i].edge;
        ModelEdge* b = list.entries[static_cast<size_t>(choice[i])].edge;
        for (ModelEdge* e : {a, b})
            if (e->partner && e->partner->partner == e) e->partner->partner = nullptr;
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

// The folded midpoints, one grid per side. Two mirror-image edges have
// folded midpoints closer than the tolerance, so each edge finds every
// possible partner among the other side's entries near its own midpoint; the
// exact tests decide.
struct MidpointGrids {
    MidpointGrids(const MirrorList& list, double cell) : side{PointGrid<uint32_t>(cell),
                                                              PointGrid<uint32_t>(cell)} {
        const auto& v = list.entries;
        // The midpoints only while the grids are built (they keep cells).
        std::vector<std::array<double, 3>> mids(v.size());
        ParallelFor(v.size(), 50000, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) FoldedMidpoint(v[i].edge, mids[i].data());
        });
        for (uint8_t s = 0; s < 2; ++s)
            side[s].Build(
                v.size(),
                [&v, &mids, s](size_t i) { return v[i].side == s ? mids[i].data() : nullptr; },
                [](size_t i) { return static_cast<uint32_t>(i); });
    }
    // Whether the grids can take the list: every folded midpoint's cell
    // number well inside 64 bits.
    static bool Usable(const MirrorList& list, double cell) {
        if (!PointGrid<uint32_t>::Fits(cell) ||
            list.entries.size() >= PointGrid<uint32_t>::kMaxEntries)
            return false;
        const double limit = 1e15 * cell;
        for (const auto& e : list.entries) {
            double mid[3];
            FoldedMidpoint(e.edge, mid);
            for (int k = 0; k < 3; ++k)
                if (!(std::fabs(mid[k]) < limit)) return false;
        }
        return true;
    }
    PointGrid<uint32_t> side[2];
};

// Key windows of at most this many edges (a few tens on ordinary models) are
// walked one by one; wider ones (many edges at one distance from the
// reference point) are searched through the grid.
int64_t walkLimit = 512;
std::atomic<int64_t> searchCount{0};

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
    std::unique_ptr<MidpointGrids> grid;
    if (widest > walkLimit) grid = std::make_unique<MidpointGrids>(list, cell);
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
            const PointGrid<uint32_t>& other = grid->side[v[ui].side ? 0 : 1];
            double mid[3];
            FoldedMidpoint(v[ui].edge, mid);
            other.ForNear(mid, cell, [&](uint32_t at) {
                const int64_t j = at;
                if (j < lo[i] || j > hi[i] || j == i) return;
                if (j < i ? j <= before : (after >= 0 && j >= after)) return;
                if (!Qualifies(v[ui], v[static_cast<size_t>(j)], tol)) return;
                if (j < i)
                    before = j;
                else
                    after = j;
            });
            choice[ui] = before >= 0 ? before : after;
        }
    });
}

}  // namespace

void FindMirrorPartnerEdges(Model3D* model) {
    searchCount.fetch_add(1, std::memory_order_relaxed);
    MirrorList list = GatherEdges(model);
    if (list.entries.size() < 2 || !list.finite || !(list.tol > 0)) return;
    std::vector<int64_t> choice(list.entries.size(), -1);
    // The grid's reach (and cell width): slightly wider than the tolerance,
    // for the rounding in the midpoints.
    const double cell = 0.005 * model->size * 1.001;
    if (MidpointGrids::Usable(list, cell)) {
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

namespace {

// What a corner carries for the side it runs along.
struct SideData {
    ModelFace* face;
    FlapParam flap;
    PartOutlineEdge* outline;
    uint32_t work1;
    float lineColor[3];
    float shade[3];
    double partWidth;  // of the part that holds the face; 0 outside any
    bool inPart;
};

}  // namespace

void MirrorModelAndFigure(PMdoc& doc) {
    if (!doc.model || !doc.development) return;
    Model3D& model = *doc.model;
    DevFigure& fig = *doc.development;

    // 1.
    model.center[0] = -model.center[0];
    for (const auto& obj : model.objects)
        for (const auto& v : obj->vertices) v->pos[0] = -v->pos[0];

    // 2. Corners keep their vertices and 2D points; each face runs the other
    // way round.
    std::unordered_map<const ModelHalfEdge*, SideData> saved;
    for (const auto& obj : model.objects)
        for (const auto& f : obj->faces) {
            const TKpart* part = f->part;
            const double w = part ? part->bounds.w : 0;
            for (const auto& c : f->corners) {
                SideData d;
                d.face = c->face;
                d.flap = c->flap;
                d.outline = c->outline;
                d.work1 = c->work1;
                std::copy(std::begin(c->lineColor), std::end(c->lineColor), d.lineColor);
                std::copy(std::begin(c->shade), std::end(c->shade), d.shade);
                d.partWidth = w;
                d.inPart = part != nullptr;
                saved.emplace(c.get(), d);
                std::swap(c->next, c->prev);
                if (part) c->pos2d[0] = w - c->pos2d[0];
                c->extra[0] = -c->extra[0];
            }
            std::reverse(f->corners.begin(), f->corners.end());
            f->LinkCorners();
            f->ComputeCenter();
            f->ComputeNormal();
        }

    // 3. The side a corner ran along is now run by the corner that followed
    // it, which after the reversal is its previous corner. Whether each edge
    // was joined is noted first: relinking one edge changes the joined twins
    // that another edge's note reads.
    for (const auto& obj : model.objects)
        for (const auto& e : obj->edges) e->visited = e->a && e->a->joinedTwin ? 1 : 0;
    for (const auto& obj : model.objects)
        for (const auto& e : obj->edges) {
            if (e->a) e->a = e->a->prev;
            if (e->b) e->b = e->b->prev;
            std::swap(e->v1, e->v2);
            for (ModelHalfEdge* c : {e->a, e->b}) {
                if (!c) continue;
                c->edge = e.get();
                c->twin = c == e->a ? e->b : e->a;
                c->joinedTwin = e->visited && c->twin ? c->twin : nullptr;
            }
        }

    // 4. Each corner takes the side data of the corner that ran along its
    // side before: its next corner now.
    for (const auto& obj : model.objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) {
                const SideData& d = saved.at(c->next);
                c->face = d.face;
                c->flap = d.flap;
                c->flap.owner = c.get();
                c->flap.angle1 = d.flap.angle2;
                c->flap.angle2 = d.flap.angle1;
                if (d.inPart) {
                    const double w = d.partWidth;
                    c->flap.outer[0] = w - d.flap.outer[2];
                    c->flap.outer[1] = d.flap.outer[3];
                    c->flap.outer[2] = w - d.flap.outer[0];
                    c->flap.outer[3] = d.flap.outer[1];
                } else {
                    c->flap.outer[0] = d.flap.outer[2];
                    c->flap.outer[1] = d.flap.outer[3];
                    c->flap.outer[2] = d.flap.outer[0];
                    c->flap.outer[3] = d.flap.outer[1];
                }
                c->outline = d.outline;
                c->work1 = d.work1;
                std::copy(std::begin(d.lineColor), std::end(d.lineColor), c->lineColor);
                std::copy(std::begin(d.shade), std::end(d.shade), c->shade);
            }

    // 5, 6.
    const double right = fig.extent.x + fig.extent.w;
    for (const auto& part : fig.parts) {
        for (const auto& rec : part->outline) {
            if (rec->a) rec->a = rec->a->prev;
            if (rec->b) rec->b = rec->b->prev;
        }
        part->bounds.x = right - part->bounds.x - part->bounds.w;
    }

    // 7.
    model.ComputeCornerShades();
    // A reload mirrors the fresh model the same way.
    const double mirrorX[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    model.ComposeOrientation(mirrorX, origin);
}

void MergeImportedDocument(PMdoc& current, PMdoc& imported) {
    if (!current.model || !imported.model) return;
    Model3D& cm = *current.model;
    Model3D& im = *imported.model;

    // 1, 2.
    const int materialBase = static_cast<int>(cm.materials.size());
    for (auto& obj : im.objects) {
        obj->model = &cm;
        for (const auto& f : obj->faces)
            if (f->material != -1) f->material += materialBase;
        cm.objects.push_back(std::move(obj));
    }
    im.objects.clear();
    for (auto& m : im.materials) cm.materials.push_back(std::move(m));
    im.materials.clear();

    // 3.
    if (!current.development || !imported.development) return;
    DevFigure& cf = *current.development;
    DevFigure& inf = *imported.development;
    // The imported selection names elements that leave; the imported
    // development's undo entries list faces that now belong to the current
    // model.
    ClearSelection(imported.selection, false);
    imported.undoDevelopment.clear();
    imported.redoDevelopment.clear();

    // 4. Scaling changes the flap width default of the figure's own
    // document, the imported one.
    inf.SetScale(cf.scale, true);

    // 5.
    cf.UpdateExtent(false);
    const double r = cf.extent.x + cf.extent.w;
    const double b = cf.extent.y + cf.extent.h;
    const double dx = r <= b ? r : 0;
    const double dy = r <= b ? 0 : b;
    for (auto& m : inf.imageMaterials) cf.imageMaterials.push_back(std::move(m));
    inf.imageMaterials.clear();
    auto carry = [dx, dy](TKelement& e) {
        e.parent = nullptr;      // the imported groups stay behind
        e.sourceLink = nullptr;  // may name a copy in the imported undo entries
        e.selected = 0;
        e.Move(dx, dy);
    };
    for (auto& p : inf.parts) {
        carry(*p);
        p->figure = &cf;
        cf.parts.push_back(std::move(p));
    }
    for (auto& t : inf.texts) {
        carry(*t);
        cf.texts.push_back(std::move(t));
    }
    for (auto& i : inf.imagesAbove) {
        carry(*i);
        cf.imagesAbove.push_back(std::move(i));
    }
    for (auto& i : inf.imagesBelow) {
        carry(*i);
        cf.imagesBelow.push_back(std::move(i));
    }
    inf.parts.clear();
    inf.texts.clear();
    inf.imagesAbove.clear();
    inf.imagesBelow.clear();
    for (const auto& g : inf.groups) g->children.clear();
    cf.UpdateExtent(false);
}

void ReplaceMissingTextFonts(DevFigure& fig) {
    const std::unordered_set<std::string> installed(InstalledFontNames.begin(),
                                                    InstalledFontNames.end());
    const std::string fallback = platform::LoadStr(kStrDefaultFont);
    platform::FontCatalog& fonts = platform::fonts();
    bool replaced = false;
    for (const auto& t : fig.texts) {
        // A text already in the default face has nothing to be replaced by;
        // a face the font system finds (a family, or a substitution such as
        // the default face's on systems without it) is present.
        if (t->font == fallback || installed.count(t->font) || fonts.Resolves(t->font)) continue;
        t->font = fallback;
        replaced = true;
    }
    if (replaced) platform::messages().Show(platform::LoadStr(kStrMissingFont));
}

std::vector<std::string> PartDisplayNames(const DevFigure& fig) {
    // Numbered in name order, whatever order the parts are kept in: the same
    // numbers the sort gives its labels.
    std::vector<size_t> order(fig.parts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&fig](size_t a, size_t b) {
        return ComparePartsByName(fig.parts[a].get(), fig.parts[b].get());
    });
    std::vector<std::string> names(fig.parts.size());
    int counter = 0;
    const std::string* previous = nullptr;
    for (size_t i : order) {
        const std::string& name = fig.parts[i]->name;
        counter = previous && *previous == name ? counter + 1 : 1;
        previous = &name;
        const std::string number = std::to_string(counter);
        std::string& label = names[i];
        for (char ch : name) {
            if (ch == '#')
                label += number;
            else
                label += ch;
        }
    }
    return names;
}

void SortPartsByName(DevFigure& fig) {
    std::stable_sort(fig.parts.begin(), fig.parts.end(),
                     [](const std::unique_ptr<TKpart>& a, const std::unique_ptr<TKpart>& b) {
                         return ComparePartsByName(a.get(), b.get());
                     });
    std::vector<std::string> names = PartDisplayNames(fig);
    for (size_t i = 0; i < names.size(); ++i) fig.parts[i]->label = std::move(names[i]);
}

int64_t mirror_detail::SetWalkLimit(int64_t limit) {
    const int64_t old = walkLimit;
    walkLimit = limit;
    return old;
}

int64_t mirror_detail::SearchCount() {
    return searchCount.load(std::memory_order_relaxed);
}
