#include "core/figure/DevFigure.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/base/DocSettings.h"
#include "core/base/Parallel.h"
#include "core/figure/Selection.h"
#include "platform/Strings.h"

namespace {

constexpr int kStrPartName = 269;     // "パーツ#"
constexpr int kStrDefaultFont = 158;  // "ＭＳ ゴシック"

// Turns (x, y) about (cx, cy) by the angle.
void TurnAbout(double cx, double cy, double angle, double& x, double& y) {
    const double dx = x - cx;
    const double dy = y - cy;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    x = dx * c - dy * s + cx;
    y = dx * s + dy * c + cy;
}

// Texts and images turn their centre only: size and content stay upright.
void RotateCentre(DevRect& r, double cx, double cy, double angle) {
    double mx = r.x + r.w / 2;
    double my = r.y + r.h / 2;
    TurnAbout(cx, cy, angle, mx, my);
    r.x = mx - r.w / 2;
    r.y = my - r.h / 2;
}

// The integer part of v, held inside int's range (a huge scale factor must not
// overflow the conversion).
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

const PMdoc* DocOfCorner(const ModelHalfEdge* corner) {
    if (!corner || !corner->face || !corner->face->object || !corner->face->object->model)
        return nullptr;
    return corner->face->object->model->owner;
}

double DefaultFlapWidthOfCorner(const ModelHalfEdge* corner) {
    return DefaultFlapWidthOf(DocOfCorner(corner));
}

// Running minimum and maximum of the points and spans entered so far.
struct Span {
    double minX = DBL_MAX, minY = DBL_MAX;
    double maxX = -DBL_MAX, maxY = -DBL_MAX;
    bool any = false;

    void Add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        any = true;
    }
    void AddRange(double x0, double x1, double y0, double y1) {
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x1);
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y1);
        any = true;
    }
};

template <class T>
void EraseAll(std::vector<T*>& list, const void* item) {
    std::erase_if(list, [item](T* p) { return p == item; });
}

}  // namespace

// ---------------------------------------------------------------- TKelement

TKelement::TKelement(int k, TKelement& src) : bounds(src.bounds), selected(src.selected), kind(k) {
    sourceLink = &src;
    src.sourceLink = this;
}

void TKelement::Move(double dx, double dy) {
    bounds.x += dx;
    bounds.y += dy;
}

void TKelement::RecalcBounds() {}

void TKelement::Rotate(double, double, double) {}

TKelement* TKelement::GetTopGroup() {
    // A parent chain read from a damaged file could loop; the slow pointer
    // catches up with the fast one then, and the walk stops.
    TKelement* fast = this;
    TKelement* slow = this;
    bool step = false;
    while (fast->parent) {
        fast = fast->parent;
        if (step) slow = slow->parent;
        step = !step;
        if (fast == slow) break;
    }
    return fast;
}

// ---------------------------------------------------------- PartOutlineEdge

PartOutlineEdge::PartOutlineEdge(ModelHalfEdge* corner)
    : flapA(DefaultFlapWidthOfCorner(corner)), flapB(DefaultFlapWidthOfCorner(corner)) {
    a = corner;
    if (!corner) return;
    edge = corner->edge;
    corner->outline = this;
    if (corner->joinedTwin) {
        b = corner->joinedTwin;
        b->outline = this;
    }
}

PartOutlineEdge::PartOutlineEdge(const PartOutlineEdge& src, bool restore)
    : a(src.a),
      b(src.b),
      edge(src.edge),
      flat(src.flat),
      lineKind(0),  // classified again after a restore
      boundaryStyle(src.boundaryStyle),
      flapA(DefaultFlapWidthOfCorner(src.a)),
      flapB(DefaultFlapWidthOfCorner(src.a)) {
    if (!restore) {
        if (a) {
            saved[0] = a->pos2d[0];
            saved[1] = a->pos2d[1];
            flapA.CopyFrom(a->flap);
            std::copy(std::begin(a->shade), std::end(a->shade), savedShades);
            std::copy(std::begin(a->lineColor), std::end(a->lineColor), savedLineColors);
        }
        if (b) {
            saved[2] = b->pos2d[0];
            saved[3] = b->pos2d[1];
            flapB.CopyFrom(b->flap);
            std::copy(std::begin(b->shade), std::end(b->shade), savedShades + 3);
            std::copy(std::begin(b->lineColor), std::end(b->lineColor), savedLineColors + 3);
        }
        return;
    }
    if (!a) return;
    a->outline = this;
    a->pos2d[0] = src.saved[0];
    a->pos2d[1] = src.saved[1];
    a->flap.CopyFrom(src.flapA);
    a->flap.owner = a;
    std::copy(src.savedShades, src.savedShades + 3, a->shade);
    std::copy(src.savedLineColors, src.savedLineColors + 3, a->lineColor);
    if (!b) {
        a->joinedTwin = nullptr;
        return;
    }
    b->outline = this;
    b->pos2d[0] = src.saved[2];
    b->pos2d[1] = src.saved[3];
    b->flap.CopyFrom(src.flapB);
    b->flap.owner = b;
    std::copy(src.savedShades + 3, src.savedShades + 6, b->shade);
    std::copy(src.savedLineColors + 3, src.savedLineColors + 6, b->lineColor);
    a->joinedTwin = b;
    b->joinedTwin = a;
}

// ------------------------------------------------------------------- TKpart

TKpart::TKpart(DevFigure* owner, ModelObject* source)
    : TKelement(kElementPart),
      object(source),
      figure(owner),
      name(platform::LoadStr(kStrPartName)) {}

TKpart::TKpart(DevFigure* owner, TKpart& src, bool relink)
    : TKelement(kElementPart, src),
      faces(src.faces),
      object(src.object),
      figure(owner),
      overlap(src.overlap),
      name(src.name) {
    if (relink) {
        for (ModelFace* f : faces) {
            if (f) f->part = this;
        }
    }
    if (relink) {
        outline.reserve(src.outline.size());
        for (const auto& rec : src.outline) {
            if (rec) outline.push_back(std::make_unique<PartOutlineEdge>(*rec, true));
        }
        return;
    }
    // A capture only reads the corners: a large part's records are made on
    // several threads (most of the time is the first touch of their memory).
    const size_t n = src.outline.size();
    outline.resize(n);
    ParallelFor(n, 16384, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (src.outline[i]) outline[i] = std::make_unique<PartOutlineEdge>(*src.outline[i], false);
        }
    });
    std::erase(outline, nullptr);
}

void TKpart::RecalcBounds() {
    const bool mirror = figure && figure->mirrored;
    const bool drawFlap = figure ? figure->DrawFlap() : true;
    Span span;
    for (const auto& rec : outline) {
        ModelHalfEdge* a = rec ? rec->a : nullptr;
        if (!a) continue;
        a->flap.ComputeShape(mirror);
        // Only a cut side's flap is drawn; a fold keeps its flap for when it
        // is cut, and that flap takes no room.
        if (a->flap.hasFlap && !a->joinedTwin && drawFlap) {
            span.Add(a->flap.outer[0], a->flap.outer[1]);
            span.Add(a->flap.outer[2], a->flap.outer[3]);
        }
    }
    for (ModelFace* f : faces) {
        if (!f) continue;
        for (const auto& c : f->corners) span.Add(c->pos2d[0], c->pos2d[1]);
    }
    if (!span.any) {
        // Nothing to measure: keep the origin rather than move it by the
        // largest double.
        bounds.w = 0;
        bounds.h = 0;
        return;
    }
    // A part measured before comes out a rounding amount off the origin and
    // its size (its flaps are computed anew from the corners the last measure
    // moved): it stays as it is, so that measuring again (opening a file,
    // undo, the flap switch) moves nothing and a saved file saves back the
    // same.
    const double w = span.maxX - span.minX;
    const double h = span.maxY - span.minY;
    const double rounding = 1e-12 * std::max({1.0, w, h});
    const bool measured = std::fabs(span.minX) <= rounding && std::fabs(span.minY) <= rounding &&
                          std::fabs(w - bounds.w) <= rounding && std::fabs(h - bounds.h) <= rounding;
    if (!measured) {
        for (ModelFace* f : faces) {
            if (!f) continue;
            for (const auto& c : f->corners) {
                c->pos2d[0] -= span.minX;
                c->pos2d[1] -= span.minY;
            }
        }
        bounds.x += span.minX;
        bounds.y += span.minY;
        bounds.w = w;
        bounds.h = h;
    }
    for (ModelFace* f : faces) {
        if (!f) continue;
        for (const auto& c : f->corners) c->flap.ComputeShape(mirror);
    }
}

void TKpart::Rotate(double cx, double cy, double angle) {
    const double px = cx - bounds.x;
    const double py = cy - bounds.y;
    for (ModelFace* f : faces) {
        if (!f) continue;
        for (const auto& c : f->corners) TurnAbout(px, py, angle, c->pos2d[0], c->pos2d[1]);
    }
    TKpart::RecalcBounds();
}

// ----------------------------------------------------------------- TKstring

TKstring::TKstring() : TKelement(kElementText), font(platform::LoadStr(kStrDefaultFont)) {}

TKstring::TKstring(TKstring& src) : TKelement(kElementText, src), lines(src.lines) {
    CopyStyle(src);
}

void TKstring::CopyStyle(const TKstring& src) {
    font = src.font;
    size = src.size;
    lineSpacing = src.lineSpacing;
    color = src.color;
}

void TKstring::Rotate(double cx, double cy, double angle) {
    RotateCentre(bounds, cx, cy, angle);
}

// ------------------------------------------------------------------ TKimage

TKimage::TKimage(TKimage& src) : TKelement(kElementImage, src), material(src.material) {}

void TKimage::Rotate(double cx, double cy, double angle) {
    RotateCentre(bounds, cx, cy, angle);
}

// ------------------------------------------------------------------ TKgroup
//
// The group operations walk nested groups with explicit stacks. A group met a
// second time in one walk (a tree damaged into a cycle or a shared subgroup) is
// not entered again, so every walk ends.

TKgroup::TKgroup(TKgroup& src) : TKelement(kElementGroup, src) {}

void TKgroup::Move(double dx, double dy) {
    TKelement::Move(dx, dy);
    std::unordered_set<const TKgroup*> seen{this};
    std::vector<TKelement*> stack(children.rbegin(), children.rend());
    while (!stack.empty()) {
        TKelement* e = stack.back();
        stack.pop_back();
        if (!e) continue;
        auto* g = dynamic_cast<TKgroup*>(e);
        if (!g) {
            e->Move(dx, dy);
            continue;
        }
        if (!seen.insert(g).second) continue;
        g->TKelement::Move(dx, dy);
        stack.insert(stack.end(), g->children.rbegin(), g->children.rend());
    }
}

void TKgroup::RecalcBounds() {
    if (children.empty()) return;
    // Groups in pre-order; taken backwards, every group comes after the groups
    // it holds, so their bounds are fresh when its union is formed.
    std::vector<TKgroup*> order;
    std::unordered_set<const TKgroup*> seen{this};
    std::vector<TKgroup*> stack{this};
    while (!stack.empty()) {
        TKgroup* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        for (auto it = g->children.rbegin(); it != g->children.rend(); ++it) {
            auto* sub = dynamic_cast<TKgroup*>(*it);
            if (sub && seen.insert(sub).second) stack.push_back(sub);
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TKgroup* g = *it;
        if (g->children.empty()) continue;
        Span span;
        for (TKelement* c : g->children) {
            if (!c) continue;
            if (!dynamic_cast<TKgroup*>(c)) c->RecalcBounds();
            span.AddRange(c->bounds.x, c->bounds.x + c->bounds.w, c->bounds.y,
                          c->bounds.y + c->bounds.h);
        }
        if (!span.any) continue;
        g->bounds = {span.minX, span.minY, span.maxX - span.minX, span.maxY - span.minY};
    }
}

void TKgroup::Rotate(double cx, double cy, double angle) {
    // One frame per group being turned: its pivot and the next child to turn.
    struct Frame {
        TKgroup* group;
        double cx, cy;
        size_t next;
    };
    std::unordered_set<const TKgroup*> seen{this};
    std::vector<Frame> stack{{this, cx, cy, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.group->children.size()) {
            TKgroup* done = f.group;
            stack.pop_back();
            done->RecalcBounds();
            continue;
        }
        TKelement* c = f.group->children[f.next++];
        if (!c) continue;
        const double ox = c->bounds.x + c->bounds.w / 2;
        const double oy = c->bounds.y + c->bounds.h / 2;
        double nx = ox;
        double ny = oy;
        TurnAbout(f.cx, f.cy, angle, nx, ny);
        c->Move(nx - ox, ny - oy);
        auto* sub = dynamic_cast<TKgroup*>(c);
        if (!sub) {
            c->Rotate(nx, ny, angle);
        } else if (seen.insert(sub).second) {
            stack.push_back({sub, nx, ny, 0});  // f is not used past this point
        }
    }
}

// ---------------------------------------------------------------- DevFigure

DevFigure::DevFigure(PMdoc* doc) : owner(doc) {}

DevFigure::~DevFigure() {
    Reset();
}

void DevFigure::Reset() {
    groups.clear();
    parts.clear();
    texts.clear();
    imagesAbove.clear();
    imagesBelow.clear();
    imageMaterials.clear();
}

bool DevFigure::DrawFlap() const {
    return owner ? SettingsOf(*owner).bDrawFlap != 0 : true;
}

void DevFigure::CloneTree(DevFigure& src, bool relink) {
    scale = src.scale;
    extent = src.extent;
    mirrored = src.mirrored;

    // Source element -> copy. The copies also link through their source links;
    // the map keeps a child that is not in the source's lists (a stale link)
    // from being followed into another figure.
    std::unordered_map<const TKelement*, TKelement*> copyOf;
    parts.reserve(parts.size() + src.parts.size());
    for (const auto& p : src.parts) {
        parts.push_back(std::make_unique<TKpart>(this, *p, relink));
        copyOf[p.get()] = parts.back().get();
    }
    for (const auto& t : src.texts) {
        texts.push_back(std::make_unique<TKstring>(*t));
        copyOf[t.get()] = texts.back().get();
    }
    for (const auto& i : src.imagesAbove) {
        imagesAbove.push_back(std::make_unique<TKimage>(*i));
        copyOf[i.get()] = imagesAbove.back().get();
    }
    for (const auto& i : src.imagesBelow) {
        imagesBelow.push_back(std::make_unique<TKimage>(*i));
        copyOf[i.get()] = imagesBelow.back().get();
    }
    const size_t firstGroup = groups.size();
    for (const auto& g : src.groups) {
        groups.push_back(std::make_unique<TKgroup>(*g));
        copyOf[g.get()] = groups.back().get();
    }
    for (size_t i = 0; i < src.groups.size(); ++i) {
        TKgroup* copy = groups[firstGroup + i].get();
        for (TKelement* child : src.groups[i]->children) {
            auto it = copyOf.find(child);
            if (it == copyOf.end()) continue;
            it->second->parent = copy;
            copy->children.push_back(it->second);
        }
    }
}

void DevFigure::UpdateExtent(bool recalc) {
    if (recalc) {
        for (const auto& p : parts) p->RecalcBounds();
        for (const auto& g : groups) {
            if (!g->parent) g->RecalcBounds();
        }
    }
    Span span;
    auto addPlain = [&span](const TKelement& e) {
        span.AddRange(e.bounds.x, e.bounds.x + e.bounds.w, e.bounds.y, e.bounds.y + e.bounds.h);
    };
    // An image may have a negative width or height.
    auto addImage = [&span](const TKelement& e) {
        const DevRect& r = e.bounds;
        const double x0 = r.w <= 0 ? r.x + r.w : r.x;
        const double x1 = r.w <= 0 ? r.x : r.x + r.w;
        const double y0 = r.h <= 0 ? r.y + r.h : r.y;
        const double y1 = r.h <= 0 ? r.y : r.y + r.h;
        span.AddRange(x0, x1, y0, y1);
    };
    for (const auto& p : parts) addPlain(*p);
    for (const auto& t : texts) addPlain(*t);
    for (const auto& i : imagesBelow) addImage(*i);
    for (const auto& i : imagesAbove) addImage(*i);
    if (!span.any) {
        // An empty figure has an empty extent at the origin, so that page
        // counts stay finite.
        extent = {};
        return;
    }
    extent = {span.minX, span.minY, span.maxX - span.minX, span.maxY - span.minY};
}

void DevFigure::SetScale(double newScale, bool scaleTexts) {
    // A zero, negative or non-finite scale (a damaged file) would spread
    // infinities through every position.
    if (!(std::isfinite(newScale) && newScale > 0 && std::isfinite(scale) && scale > 0)) return;
    const double f = newScale / scale;

    for (const auto& p : parts) {
        p->bounds.x *= f;
        p->bounds.y *= f;
        p->bounds.w *= f;
        p->bounds.h *= f;
        for (ModelFace* face : p->faces) {
            if (!face) continue;
            for (const auto& c : face->corners) {
                c->pos2d[0] *= f;
                c->pos2d[1] *= f;
            }
        }
    }
    extent.w *= f;
    extent.h *= f;
    scale *= f;
    for (const auto& p : parts) {
        for (ModelFace* face : p->faces) {
            if (!face) continue;
            for (const auto& c : face->corners) {
                c->flap.width *= f;
                c->flap.ComputeShape(mirrored != 0);
            }
        }
    }
    if (owner) SettingsOf(*owner).defaultFlapWidth *= f;
    if (!scaleTexts) return;
    for (const auto& t : texts) {
        t->bounds.x *= f;
        t->bounds.y *= f;
        t->bounds.w *= f;
        t->bounds.h *= f;
        t->size = std::max(TruncToInt(t->size * f), 5);
        // The scaled spacing taken to one decimal, then cut to whole millimetres.
        t->lineSpacing = TruncToInt(TruncToInt(t->lineSpacing * 10 * f + 0.5) * 0.1);
    }
}

bool DevFigure::IsImageAbove(const TKelement* el) const {
    return std::any_of(imagesAbove.begin(), imagesAbove.end(),
                       [el](const auto& i) { return i.get() == el; });
}

void DevFigure::TidyGroups() {
    for (;;) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [](const auto& g) { return g->children.empty(); });
        if (it == groups.end()) break;
        DeleteGroup(it->get());
    }
    CollapseSingleChildGroups();
}

void DevFigure::CollapseSingleChildGroups() {
    for (;;) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [](const auto& g) { return g->children.size() == 1; });
        if (it == groups.end()) break;
        TKgroup* g = it->get();
        TKelement* child = g->children.front();
        if (child == g) {
            // A group that holds only itself holds nothing.
            g->children.clear();
            continue;
        }
        TKgroup* p = g->parent;
        if (child) child->parent = p;
        if (p) {
            EraseAll(p->children, g);
            if (child) p->children.push_back(child);
        }
        g->children.clear();  // the child now belongs to p
        // The child takes the group's place in the selection.
        const bool wasSelected = g->selected != 0;
        DeleteGroup(g);
        if (wasSelected && child && !child->selected && owner)
            AddToSelection(SelectionOf(*owner), child, true);
    }
    UpdateExtent(true);
}

void DevFigure::CreateOutlineRecords(const std::function<void()>& perFace) {
    for (const auto& p : parts) {
        for (ModelFace* f : p->faces) {
            if (perFace) perFace();
            if (!f) continue;
            for (const auto& c : f->corners) {
                if (c->outline) continue;
                p->outline.push_back(std::make_unique<PartOutlineEdge>(c.get()));
            }
        }
    }
}

void DevFigure::DeleteGroup(TKgroup* g) {
    if (!g) return;
    auto owned =
        std::find_if(groups.begin(), groups.end(), [g](const auto& p) { return p.get() == g; });
    if (owned == groups.end()) return;
    // No link to the group may outlive it: parents' child lists, its children's
    // parent links and the document's selection.
    for (const auto& other : groups) EraseAll(other->children, g);
    auto unparent = [g](TKelement& e) {
        if (e.parent == g) e.parent = nullptr;
    };
    for (const auto& e : parts) unparent(*e);
    for (const auto& e : texts) unparent(*e);
    for (const auto& e : imagesAbove) unparent(*e);
    for (const auto& e : imagesBelow) unparent(*e);
    for (const auto& e : groups) unparent(*e);
    if (owner) RemoveFromSelection(SelectionOf(*owner), g);
    g->selected = 0;
    std::unique_ptr<TKgroup> doomed = std::move(*owned);
    groups.erase(owned);
}

void SetTextureCoordsFromDevelopment(Model3D& model, const DevFigure* fig, bool keepAspect) {
    if (!fig) return;
    const DevRect& ext = fig->extent;
    double d1 = keepAspect ? std::max(ext.w, ext.h) : ext.w;
    double d2 = keepAspect ? std::max(ext.w, ext.h) : ext.h;
    // An empty extent would divide by zero; any finite coordinate will do.
    if (!(d1 > 0)) d1 = 1;
    if (!(d2 > 0)) d2 = 1;
    for (const auto& obj : model.objects) {
        for (const auto& f : obj->faces) {
            f->material = 0;
            // A face outside every part has no place to take coordinates from.
            if (!f->part) continue;
            const double px = f->part->bounds.x, py = f->part->bounds.y;
            for (const auto& c : f->corners) {
                c->u = (px + c->pos2d[0] - ext.x) / d1;
                c->v = (py + c->pos2d[1] - ext.y) / d2;
            }
        }
    }
}
