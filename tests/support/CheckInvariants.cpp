/*
 * Checks a document's pointers in two passes: first it records the addresses held by the owning
 * lists of the model and the development, then it follows the links between records and compares
 * them with those indexes. A pointer counts as dead when its address is in no index, which can be
 * decided without reading through it. Many links are tested from both ends, so a one-sided change
 * shows up whichever end was forgotten. Violations are gathered as text instead of stopping at the
 * first, and the gtest wrapper turns the list into one assertion result.
 */
#include "support/CheckInvariants.h"

#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"

namespace {

class Checker {
  public:
    explicit Checker(const PMdoc& doc) : doc_(doc) {}

    // The order matters: the figure checks look up objects, faces and corners that IndexModel
    // recorded, and the selection check needs the elements that IndexFigure recorded. The indexes
    // are never cleared, so a Checker serves for one Run; a second would find the addresses
    // already present and report them as listed twice.
    std::vector<std::string> Run() {
        if (doc_.model) {
            IndexModel(*doc_.model);
            CheckModel(*doc_.model);
        }
        if (doc_.development) {
            IndexFigure(*doc_.development);
            CheckFigure(*doc_.development);
        }
        // Runs even without a development. The element index is then empty, so anything still
        // selected is reported.
        CheckSelection();
        // A member is not moved implicitly on return, so the explicit move saves copying the
        // strings. It leaves out_ with unspecified contents.
        return std::move(out_);
    }

  private:
    // Where a face sits in the model, so that messages can name it by index instead of by address.
    struct FaceInfo {
        const ModelObject* object;
        size_t objectIndex, faceIndex;
    };
    struct CornerInfo {
        const ModelFace* face;
        size_t index;
    };

    const PMdoc& doc_;
    std::vector<std::string> out_;

    // Keyed by address: being present means alive, and the value tells the position or the owner.
    // When something is listed twice, the first entry stays.
    std::unordered_map<const ModelObject*, size_t> objects_;
    std::unordered_map<const ModelFace*, FaceInfo> faces_;
    std::unordered_map<const ModelHalfEdge*, CornerInfo> corners_;
    std::unordered_map<const ModelEdge*, const ModelObject*> edges_;
    std::unordered_map<const ModelVertex*, const ModelObject*> vertices_;

    // Parts, texts, images and groups share this one set, so parent links and the selection can be
    // tested without knowing an element's kind.
    std::unordered_set<const TKelement*> elements_;
    // Maps each outline record to the part that holds it, for comparison with the part of the face
    // whose corner names the record.
    std::unordered_map<const PartOutlineEdge*, const TKpart*> records_;
    std::unordered_map<const TKpart*, size_t> parts_;

    // Streams the arguments one after another into a single message, so any mix of streamable
    // values will do.
    template <class... Args>
    void Fail(Args&&... args) {
        std::ostringstream s;
        (s << ... << args);
        out_.push_back(s.str());
    }

    // Looks the corner up by address only and never reads through it, so it can be given a dead
    // pointer. The at() finds its face because IndexModel enters a face before that face's
    // corners.
    std::string Where(const ModelHalfEdge* c) const {
        auto it = corners_.find(c);
        if (it == corners_.end()) return "dead corner";
        const FaceInfo& f = faces_.at(it->second.face);
        std::ostringstream s;
        s << "object " << f.objectIndex << " face " << f.faceIndex << " corner "
          << it->second.index;
        return s.str();
    }
    std::string Where(const ModelEdge* e, size_t i) const {
        auto it = edges_.find(e);
        std::ostringstream s;
        // The index is cast to a signed type so that -1, used for an edge not in the index, prints
        // as -1 and not as a huge unsigned number.
        s << "object " << (it == edges_.end() ? -1 : static_cast<long>(objects_.at(it->second)))
          << " edge " << i;
        return s.str();
    }

    // Callers also use this in place of a null test: an unset next is not in the index and gives
    // false.
    bool LiveCorner(const ModelHalfEdge* c) const { return corners_.count(c) != 0; }
    bool LiveEdge(const ModelEdge* e) const { return edges_.count(e) != 0; }

    // ---------------------------------------------------------------- model

    void IndexModel(const Model3D& m) {
        for (size_t oi = 0; oi < m.objects.size(); ++oi) {
            const ModelObject* obj = m.objects[oi].get();
            if (!objects_.emplace(obj, oi).second) Fail("object ", oi, " listed twice");
            for (size_t fi = 0; fi < obj->faces.size(); ++fi) {
                const ModelFace* f = obj->faces[fi].get();
                if (!faces_.emplace(f, FaceInfo{obj, oi, fi}).second)
                    Fail("object ", oi, " face ", fi, " listed twice");
                // Corners of a repeated face keep their first position, as emplace leaves an
                // existing entry alone.
                for (size_t ci = 0; ci < f->corners.size(); ++ci)
                    corners_.emplace(f->corners[ci].get(), CornerInfo{f, ci});
            }
            for (size_t ei = 0; ei < obj->edges.size(); ++ei)
                if (!edges_.emplace(obj->edges[ei].get(), obj).second)
                    Fail("object ", oi, " edge ", ei, " listed twice");
            for (size_t vi = 0; vi < obj->vertices.size(); ++vi)
                if (!vertices_.emplace(obj->vertices[vi].get(), obj).second)
                    Fail("object ", oi, " vertex ", vi, " listed twice");
        }
    }

    void CheckModel(const Model3D& m) {
        if (m.owner != &doc_) Fail("model's owner is not the document");
        // Empty corner lists are accepted as not built yet, but only for the model as a whole: a
        // single non-empty list in any object makes the full comparison below apply to every
        // vertex.
        bool vertexListsBuilt = false;
        for (auto& obj : m.objects)
            for (auto& v : obj->vertices)
                vertexListsBuilt = vertexListsBuilt || !v->corners.empty();
        // Counts the corners that start at each vertex. CheckCorner fills it, and it is complete
        // only after all objects have been visited, which is why the vertex lists are compared in
        // a separate loop.
        std::unordered_map<const ModelVertex*, size_t> leaving;

        for (size_t oi = 0; oi < m.objects.size(); ++oi) {
            const ModelObject& obj = *m.objects[oi];
            if (obj.model != &m) Fail("object ", oi, ": model link is not the model");
            // Decided per object, unlike the vertex lists: one object may have edges while another
            // has none yet.
            const bool edgesBuilt = !obj.edges.empty();
            for (auto& face : obj.faces) {
                if (face->object != &obj) Fail("object ", oi, ": a face's object link is wrong");
                if (face->part && !doc_.development)
                    Fail("object ", oi, ": a face links to a part without a development");
                const size_t n = face->corners.size();
                for (size_t ci = 0; ci < n; ++ci) CheckCorner(obj, *face, ci, edgesBuilt, leaving);
            }
            for (size_t ei = 0; ei < obj.edges.size(); ++ei) CheckEdge(*obj.edges[ei], ei);
        }

        if (!vertexListsBuilt) return;
        for (size_t oi = 0; oi < m.objects.size(); ++oi)
            for (size_t vi = 0; vi < m.objects[oi]->vertices.size(); ++vi) {
                const ModelVertex* v = m.objects[oi]->vertices[vi].get();
                std::unordered_set<const ModelHalfEdge*> listed;
                for (const ModelHalfEdge* c : v->corners) {
                    if (!LiveCorner(c))
                        Fail("object ", oi, " vertex ", vi, ": lists a dead corner");
                    else if (c->vertex != v)
                        Fail("object ", oi, " vertex ", vi, ": lists ", Where(c),
                             " that starts elsewhere");
                    if (!listed.insert(c).second)
                        Fail("object ", oi, " vertex ", vi, ": lists a corner twice");
                }
                // The loop above has reported entries that are dead, foreign or repeated, so for a
                // list without those an equal count means it is complete. With four corners
                // starting here and three listed, the message says "lists 3 corners, 4 start
                // there".
                auto it = leaving.find(v);
                const size_t expected = it == leaving.end() ? 0 : it->second;
                if (v->corners.size() != expected)
                    Fail("object ", oi, " vertex ", vi, ": lists ", v->corners.size(), " corners, ",
                         expected, " start there");
            }
    }

    // Checks one corner's links to its face, vertex, neighbours, twin, edge and joined twin. The
    // caller guarantees ci is below the corner count, so the modulo below never divides by zero.
    void CheckCorner(const ModelObject& obj, const ModelFace& face, size_t ci, bool edgesBuilt,
                     std::unordered_map<const ModelVertex*, size_t>& leaving) {
        const ModelHalfEdge* c = face.corners[ci].get();
        const size_t n = face.corners.size();
        if (c->face != &face) Fail(Where(c), ": face link is not its face");
        if (!c->vertex) {
            Fail(Where(c), ": no start vertex");
        } else {
            auto v = vertices_.find(c->vertex);
            if (v == vertices_.end())
                Fail(Where(c), ": start vertex is dead");
            else if (v->second != &obj)
                Fail(Where(c), ": start vertex belongs to another object");
            // Counted by address even if the vertex is dead or in another object; the pointer is
            // not followed.
            ++leaving[c->vertex];
        }
        // Both links null is accepted as not linked yet; once either is set, both must be right.
        // The ring wraps: with n = 4, corner 3 has next (3 + 1) % 4 = 0 and corner 0 has prev (0 +
        // 4 - 1) % 4 = 3. Adding n before subtracting 1 keeps the unsigned index from going below
        // zero.
        if (c->next || c->prev) {
            if (c->next != face.corners[(ci + 1) % n].get())
                Fail(Where(c), ": next is not the following corner");
            if (c->prev != face.corners[(ci + n - 1) % n].get())
                Fail(Where(c), ": prev is not the preceding corner");
        }
        if (c->flap.owner != c) Fail(Where(c), ": flap's owner is not the corner");
        // Only the case without a development is handled here, because the outline records are not
        // indexed yet. With a development, CheckFigure looks each record up.
        if (!doc_.development && c->outline)
            Fail(Where(c), ": outline record without a development");

        // A null twin is valid and means a boundary side.
        if (c->twin) {
            const ModelHalfEdge* t = c->twin;
            if (!LiveCorner(t)) {
                Fail(Where(c), ": twin is dead");
            } else {
                if (t->twin != c) Fail(Where(c), ": twin's twin is not this corner");
                if (t == c) Fail(Where(c), ": is its own twin");
                if (t->face && t->face->object != &obj) Fail(Where(c), ": twin in another object");
                // If this corner runs from P to Q, its twin must start at Q and its twin's next
                // corner at P. The ends are read through next, so the test is skipped where either
                // next is unset or dead.
                if (LiveCorner(c->next) && LiveCorner(t->next) &&
                    (t->vertex != c->next->vertex || t->next->vertex != c->vertex))
                    Fail(Where(c), ": twin does not run the other way along the side");
                // Holds before edges are built too, as both pointers are then null.
                if (t->edge != c->edge) Fail(Where(c), ": twin lies on another edge");
            }
        }
        if (c->edge) {
            // Liveness comes first in this chain because the last test reads the edge's own
            // fields.
            auto e = edges_.find(c->edge);
            if (e == edges_.end())
                Fail(Where(c), ": edge is dead");
            else if (e->second != &obj)
                Fail(Where(c), ": edge belongs to another object");
            else if (c->edge->a != c && c->edge->b != c)
                Fail(Where(c), ": its edge does not name it");
        } else if (edgesBuilt) {
            Fail(Where(c), ": no edge although the object has edges");
        }

        if (c->joinedTwin) {
            const ModelHalfEdge* j = c->joinedTwin;
            if (!LiveCorner(j)) {
                Fail(Where(c), ": joined twin is dead");
            } else {
                if (j->joinedTwin != c)
                    Fail(Where(c), ": joined twin's joined twin is not this corner");
                // The test for a null part is needed: two faces that are both in no part would
                // otherwise compare equal and pass. A joined twin makes sense only inside a part.
                if (!face.part || j->face->part != face.part)
                    Fail(Where(c), ": joined twin is not in the same part");
            }
        }
    }

    // Checks an edge from its own side, complementing the edge test in CheckCorner. Corner A is
    // required and B is optional; without a live A there is nothing to compare with, hence the
    // early return.
    void CheckEdge(const ModelEdge& e, size_t ei) {
        if (!e.a || !LiveCorner(e.a)) {
            Fail(Where(&e, ei), ": corner A missing or dead");
            return;
        }
        if (e.a->edge != &e) Fail(Where(&e, ei), ": corner A does not point back");
        // The edge takes its direction from corner A: if A runs from P to Q, vertex 1 is P and
        // vertex 2 is Q.
        if (e.v1 != e.a->vertex) Fail(Where(&e, ei), ": vertex 1 is not corner A's start");
        if (LiveCorner(e.a->next) && e.v2 != e.a->next->vertex)
            Fail(Where(&e, ei), ": vertex 2 is not corner A's end");
        if (e.b) {
            if (!LiveCorner(e.b)) {
                Fail(Where(&e, ei), ": corner B is dead");
            } else {
                if (e.b->edge != &e) Fail(Where(&e, ei), ": corner B does not point back");
                if (e.a->twin != e.b || e.b->twin != e.a)
                    Fail(Where(&e, ei), ": corners A and B are not twins");
            }
        } else if (e.a->twin) {
            Fail(Where(&e, ei), ": boundary edge whose corner has a twin");
        }
        // Partners must name each other. The edge index covers the whole model, so a partner in
        // another object is accepted.
        if (e.partner) {
            if (!LiveEdge(e.partner))
                Fail(Where(&e, ei), ": partner is dead");
            else if (e.partner->partner != &e)
                Fail(Where(&e, ei), ": partner's partner is not this edge");
        }
    }

    // ---------------------------------------------------------- development

    void AddElement(const TKelement* el, const char* list, size_t i) {
        if (!elements_.insert(el).second)
            Fail(list, " ", i, ": element listed twice in the figure");
    }

    void IndexFigure(const DevFigure& fig) {
        for (size_t i = 0; i < fig.parts.size(); ++i) {
            AddElement(fig.parts[i].get(), "part", i);
            parts_.emplace(fig.parts[i].get(), i);
            for (auto& r : fig.parts[i]->outline)
                if (!records_.emplace(r.get(), fig.parts[i].get()).second)
                    Fail("part ", i, ": outline record held by two parts");
        }
        for (size_t i = 0; i < fig.texts.size(); ++i) AddElement(fig.texts[i].get(), "text", i);
        for (size_t i = 0; i < fig.imagesAbove.size(); ++i)
            AddElement(fig.imagesAbove[i].get(), "image above", i);
        for (size_t i = 0; i < fig.imagesBelow.size(); ++i)
            AddElement(fig.imagesBelow[i].get(), "image below", i);
        for (size_t i = 0; i < fig.groups.size(); ++i) AddElement(fig.groups[i].get(), "group", i);
    }

    // Works from the parts to their faces and records first, then back from the faces and corners
    // to the parts. The second direction finds stale links that no part's list would lead to.
    void CheckFigure(const DevFigure& fig) {
        if (fig.owner != &doc_) Fail("development's owner is not the document");
        if (!doc_.model && !fig.parts.empty())
            Fail("development has parts but the document no model");

        // Filled while walking the parts, then used below to confirm each face's own part link.
        std::unordered_map<const ModelFace*, const TKpart*> faceOwner;
        for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
            const TKpart& part = *fig.parts[pi];
            if (part.kind != kElementPart) Fail("part ", pi, ": kind ", part.kind);
            if (part.figure != &fig) Fail("part ", pi, ": figure link is not the development");
            if (part.object && !objects_.count(part.object))
                Fail("part ", pi, ": source object is dead");
            for (const ModelFace* f : part.faces) {
                if (!faces_.count(f)) {
                    Fail("part ", pi, ": lists a dead face");
                    // A dead face must not be read, so the remaining tests on it are skipped.
                    continue;
                }
                if (!faceOwner.emplace(f, &part).second)
                    Fail("part ", pi, ": face listed twice or by two parts");
                if (f->part != &part) Fail("part ", pi, ": a listed face does not point back");
                if (part.object && f->object != part.object)
                    Fail("part ", pi, ": holds a face of another object");
                // An empty outline is accepted as not built; as soon as a part has any record,
                // every corner of its faces needs one.
                if (part.outline.empty()) continue;
                for (auto& c : f->corners)
                    if (!c->outline) Fail(Where(c.get()), ": in a part but without outline record");
            }
            for (size_t ri = 0; ri < part.outline.size(); ++ri)
                CheckRecord(part, pi, *part.outline[ri], ri);
        }
        for (auto& [face, info] : faces_) {
            if (!face->part) continue;
            auto it = faceOwner.find(face);
            // Only addresses are compared, so a part link that has gone stale is reported without
            // being followed.
            if (it == faceOwner.end() || it->second != face->part)
                Fail("object ", info.objectIndex, " face ", info.faceIndex,
                     ": part link names a part that does not list it");
        }
        for (auto& [corner, info] : corners_) {
            if (!corner->outline) continue;
            // The record is looked up before its a and b are read. A live record must also belong
            // to the part of the corner's face and name the corner as one of its two sides.
            auto it = records_.find(corner->outline);
            if (it == records_.end())
                Fail(Where(corner), ": outline record is dead");
            else if (it->second != corner->face->part)
                Fail(Where(corner), ": outline record belongs to another part");
            else if (corner->outline->a != corner && corner->outline->b != corner)
                Fail(Where(corner), ": outline record does not name it");
        }

        // An image without a material is fine; otherwise the material must be one the development
        // itself holds, matched by address and not by content.
        auto checkImage = [&](const TKimage& im, const char* list, size_t i) {
            if (!im.material) return;
            for (auto& m : fig.imageMaterials)
                if (m.get() == im.material) return;
            Fail(list, " ", i, ": material is not one of the development's image materials");
        };
        for (size_t i = 0; i < fig.imagesAbove.size(); ++i)
            checkImage(*fig.imagesAbove[i], "image above", i);
        for (size_t i = 0; i < fig.imagesBelow.size(); ++i)
            checkImage(*fig.imagesBelow[i], "image below", i);

        CheckGroups(fig);
    }

    // A record with both corners stands for two sides joined inside the part, and one with only A
    // for a side on the outline. A is therefore required, and the joined twin links must agree
    // with whether B is set.
    void CheckRecord(const TKpart& part, size_t pi, const PartOutlineEdge& r, size_t ri) {
        if (!r.a || !LiveCorner(r.a)) {
            Fail("part ", pi, " record ", ri, ": corner A missing or dead");
            return;
        }
        if (r.a->face->part != &part)
            Fail("part ", pi, " record ", ri, ": corner A's face is in another part");
        if (r.a->outline != &r) Fail("part ", pi, " record ", ri, ": corner A does not point back");
        if (r.edge != r.a->edge) Fail("part ", pi, " record ", ri, ": edge is not corner A's edge");
        if (r.b) {
            if (!LiveCorner(r.b)) {
                Fail("part ", pi, " record ", ri, ": corner B is dead");
                return;
            }
            if (r.b->face->part != &part)
                Fail("part ", pi, " record ", ri, ": corner B's face is in another part");
            if (r.b->outline != &r)
                Fail("part ", pi, " record ", ri, ": corner B does not point back");
            if (r.a->joinedTwin != r.b || r.b->joinedTwin != r.a)
                Fail("part ", pi, " record ", ri, ": corners A and B are not joined twins");
        } else if (r.a->joinedTwin) {
            Fail("part ", pi, " record ", ri, ": outline side whose corner is joined");
        }
    }

    // Goes from groups to children, then from elements to parents, so a link that is missing at
    // either end is reported. The last step looks for cycles in the parent chain.
    void CheckGroups(const DevFigure& fig) {
        std::unordered_map<const TKelement*, const TKgroup*> listedIn;
        for (size_t gi = 0; gi < fig.groups.size(); ++gi) {
            const TKgroup& g = *fig.groups[gi];
            if (g.kind != kElementGroup) Fail("group ", gi, ": kind ", g.kind);
            for (const TKelement* child : g.children) {
                if (!elements_.count(child)) {
                    Fail("group ", gi, ": child is dead");
                    continue;
                }
                if (!listedIn.emplace(child, &g).second)
                    Fail("group ", gi, ": child listed twice or by two groups");
                if (child->parent != &g) Fail("group ", gi, ": child's parent is not the group");
            }
        }
        // A sound chain passes each group at most once, so it has no more steps than there are
        // groups. With two groups the limit is 3: an element nested in both takes 2 steps, while
        // two groups that are each other's parent reach 4 and are reported.
        const size_t limit = fig.groups.size() + 1;
        for (const TKelement* el : elements_) {
            if (!el->parent) continue;
            if (!elements_.count(el->parent)) {
                Fail("element of kind ", el->kind, ": parent is dead");
                continue;
            }
            auto it = listedIn.find(el);
            if (it == listedIn.end() || it->second != el->parent)
                Fail("element of kind ", el->kind, ": parent does not list it");
            size_t steps = 0;
            // The step bound ends the walk on a cycle, and the lookup ends it at a dead ancestor
            // before that ancestor's parent is read.
            for (const TKelement* p = el->parent; p && elements_.count(p) && steps <= limit;
                 p = p->parent)
                ++steps;
            if (steps > limit) Fail("element of kind ", el->kind, ": parent chain loops");
        }
    }

    // ------------------------------------------------------------ selection

    void CheckSelection() {
        std::unordered_set<const TKelement*> listed;
        for (const TKelement* el : doc_.selection) {
            if (!elements_.count(el)) {
                Fail("selection holds an element that is not in the current development");
                continue;
            }
            if (!listed.insert(el).second) Fail("selection lists an element twice");
            if (!el->selected)
                Fail("selected element of kind ", el->kind, " without its selected flag");
        }
        for (const TKelement* el : elements_)
            if (el->selected && !listed.count(el))
                Fail("element of kind ", el->kind, " flagged selected but not in the selection");
    }
};

}  // namespace

std::vector<std::string> CheckInvariants(const PMdoc& doc) {
    // A new Checker for each call means the indexes start empty and reflect the document as it is
    // now.
    return Checker(doc).Run();
}

::testing::AssertionResult InvariantsHold(const PMdoc& doc) {
    const auto v = CheckInvariants(doc);
    if (v.empty()) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    // The count is the full number even when the list below is cut: 25 violations give "25
    // invariant violation(s):" followed by 20 lines.
    r << v.size() << " invariant violation(s):";
    for (size_t i = 0; i < v.size() && i < 20; ++i) r << "\n  " << v[i];
    return r;
}
