// Model records: construction defaults, deep copy with remapped links, and
// object deletion.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "support/Fakes.h"

namespace {

// Builds an object of two triangles (0,1,2) and (0,2,3) with hand-made edges:
// one shared edge and four boundary edges. Sets u, v, flap and designation
// values that the copy must carry.
ModelObject* AddTwoTriangles(Model3D& model, const char* name, double x0) {
    ModelObject* obj = model.AddObject();
    obj->name = name;
    // A unit square starting at x0, its vertices listed counter-clockwise. The object owns them; v
    // only holds their addresses for building faces.
    ModelVertex* v[4] = {obj->AddVertex(x0, 0, 0), obj->AddVertex(x0 + 1, 0, 0),
                         obj->AddVertex(x0 + 1, 1, 0), obj->AddVertex(x0, 1, 0)};
    // The triangles share the diagonal between vertices 0 and 2, and walk it in opposite
    // directions: 2 to 0 in the first, 0 to 2 in the second. The matching below depends on that.
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : tris) {
        ModelFace* f = obj->AddFace();
        f->material = 0;
        for (int i : t) {
            ModelHalfEdge* c = f->AddCorner(v[i]);
            // The values follow the vertex number, not the corner's place in the face. Vertex 2
            // gives u 0.5, v 0.5, flap width 5 and hasFlap 0 in both triangles.
            c->u = i * 0.25;
            c->v = 1.0 - i * 0.25;
            c->flap.width = 3.0 + i;
            c->flap.hasFlap = i % 2;
        }
        // Must come before the edge loop, which reads c->next to find where each side ends.
        f->LinkCorners();
    }
    // Holds the sides still waiting for a neighbour, keyed by start and end vertex, with the
    // corner that starts each one.
    std::map<std::pair<ModelVertex*, ModelVertex*>, ModelHalfEdge*> open;
    for (auto& f : obj->faces)
        for (auto& c : f->corners) {
            ModelVertex* a = c->vertex;
            ModelVertex* b = c->next->vertex;
            // A neighbour walks the same side backwards, so the key is looked up reversed. The
            // first triangle leaves (0,1), (1,2) and (2,0) waiting, and the second one's side from
            // 0 to 2 finds (2,0).
            auto it = open.find({b, a});
            if (it != open.end()) {
                // The waiting corner becomes the edge's a and starts at vertex b, so b is passed
                // as v1 and a as v2.
                auto e = std::make_unique<ModelEdge>(it->second, c.get(), b, a);
                it->second->twin = c.get();
                c->twin = it->second;
                it->second->edge = c->edge = e.get();
                e->designation = 2;
                e->foldAngle = 180;
                // The move hands over ownership without moving the edge itself, so the addresses
                // stored in the corners stay valid. The shared edge is added in this loop and thus
                // always has index 0.
                obj->edges.push_back(std::move(e));
                // A matched side has to leave the map, or the loop below would give it a second
                // edge as a boundary.
                open.erase(it);
            } else {
                open[{a, b}] = c.get();
            }
        }
    // What is left are the four boundary sides, each with a null b. The map sorts by vertex
    // address, so which side gets which index from 1 to 4 isn't fixed, and tests shouldn't count
    // on it.
    for (auto& [key, c] : open) {
        auto e = std::make_unique<ModelEdge>(c, nullptr, key.first, key.second);
        c->edge = e.get();
        e->designation = 1;
        obj->edges.push_back(std::move(e));
    }
    return obj;
}

// Every link of the copy stays inside the copy.
void ExpectSelfContained(const Model3D& m) {
    // Every address is collected before any link is checked, because a partner may lie in a later
    // object. One set of untyped pointers serves all record kinds.
    std::set<const void*> owned;
    for (auto& o : m.objects) {
        for (auto& v : o->vertices) owned.insert(v.get());
        for (auto& e : o->edges) owned.insert(e.get());
        for (auto& f : o->faces) {
            owned.insert(f.get());
            for (auto& c : f->corners) owned.insert(c.get());
        }
    }
    for (auto& o : m.objects) {
        EXPECT_EQ(o->model, &m);
        for (auto& f : o->faces) {
            EXPECT_EQ(f->object, o.get());
            EXPECT_EQ(f->part, nullptr);
            for (auto& c : f->corners) {
                EXPECT_EQ(c->face, f.get());
                EXPECT_TRUE(owned.count(c->vertex));
                EXPECT_TRUE(owned.count(c->next));
                EXPECT_TRUE(owned.count(c->prev));
                EXPECT_EQ(c->flap.owner, c.get());
                // A boundary corner has no twin, so null is accepted here. The edge loop below
                // checks that null appears exactly where the edge has no second corner.
                if (c->twin) {
                    EXPECT_TRUE(owned.count(c->twin));
                }
                if (c->edge) {
                    EXPECT_TRUE(owned.count(c->edge));
                }
                EXPECT_EQ(c->joinedTwin, nullptr);
                EXPECT_EQ(c->outline, nullptr);
            }
        }
        for (auto& e : o->edges) {
            EXPECT_TRUE(owned.count(e->a));
            EXPECT_TRUE(owned.count(e->v1));
            EXPECT_TRUE(owned.count(e->v2));
            // Edges and corners must agree in both directions. Membership in the copy alone would
            // also accept a link remapped to the wrong edge.
            EXPECT_EQ(e->a->edge, e.get());
            if (e->b) {
                EXPECT_TRUE(owned.count(e->b));
                EXPECT_EQ(e->b->edge, e.get());
                EXPECT_EQ(e->a->twin, e->b);
                EXPECT_EQ(e->b->twin, e->a);
            } else {
                EXPECT_EQ(e->a->twin, nullptr);
            }
            if (e->partner) {
                EXPECT_TRUE(owned.count(e->partner));
                // Requires partners to point at each other, so this helper suits models with
                // mutual partner links only, not the one-way links used in the deletion tests.
                EXPECT_EQ(e->partner->partner, e.get());
            }
        }
        for (auto& v : o->vertices) EXPECT_TRUE(v->corners.empty());
    }
}

}  // namespace

TEST(ModelRecords, ConstructionDefaults) {
    fakes::PlatformGuard guard;
    Model3D model;
    EXPECT_EQ(model.thinAxis, 1);
    EXPECT_EQ(model.orientation[0], 1.0);
    EXPECT_EQ(model.orientation[4], 1.0);
    EXPECT_EQ(model.orientation[1], 0.0);
    EXPECT_FLOAT_EQ(model.baseMaterial.diffuse[0], 0.6f);
    EXPECT_FLOAT_EQ(model.baseMaterial.ambient[3], 1.0f);
    EXPECT_FLOAT_EQ(model.baseMaterial.specular[3], 1.0f);
    EXPECT_FLOAT_EQ(model.defaultMaterial.diffuse[3], 0.8f);

    ModelObject* obj = model.AddObject();
    EXPECT_TRUE(obj->IsVisible());
    ModelFace* f = obj->AddFace();
    EXPECT_EQ(f->material, -1);
    // Read through the const accessor on a face that was never given a transform, which must still
    // yield zeros.
    for (double e : f->FoldTransform().m) EXPECT_EQ(e, 0.0);
    // The edge is built on its own with null corners and vertices, so the values checked are the
    // constructor's and owe nothing to an object or face.
    ModelEdge e(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(e.mountain, 1);
    EXPECT_EQ(e.workInt, -1);
    EXPECT_EQ(e.designation, 0u);
}

// A face's fold transform is its own: a copy starts at zero, and so does a
// new face made where a face that had one was freed.
TEST(ModelRecords, FoldTransformsBelongToTheirFace) {
    fakes::PlatformGuard guard;
    auto zero = [](const ModelFace* f) {
        for (double e : f->FoldTransform().m)
            if (e != 0.0) return false;
        return true;
    };
    Model3D model;
    ModelObject* obj = model.AddObject();
    ModelFace* a = obj->AddFace();
    ModelFace* b = obj->AddFace();
    // The two faces get different contents: a full identity in a, a single entry in b. Writing to
    // one and then reading both shows that they don't share storage.
    a->MutableFoldTransform().SetIdentity();
    b->MutableFoldTransform().m[3] = 2.5;
    EXPECT_EQ(a->FoldTransform().m[0], 1.0);
    EXPECT_EQ(b->FoldTransform().m[3], 2.5);
    EXPECT_EQ(b->FoldTransform().m[0], 0.0);

    // The copy names the model as its parent but is never added to model.objects. It is a local
    // that ends with the test.
    ModelObject copy(&model, *obj);
    ASSERT_EQ(copy.faces.size(), 2u);
    EXPECT_TRUE(zero(copy.faces[0].get()));
    EXPECT_EQ(a->FoldTransform().m[0], 1.0);

    // The address is kept only for comparison. Once the face is erased, a must not be
    // dereferenced.
    const void* place = a;
    // Destroys the first face. The list holds owning pointers, so b moves to index 0 while the
    // face itself stays where it was and the pointer remains usable.
    obj->faces.erase(obj->faces.begin());
    ModelFace* again = obj->AddFace();
    // Without this check the next one could pass for the wrong reason: a face at a new address
    // would say nothing about a transform left over from the freed one.
    EXPECT_EQ(static_cast<const void*>(again), place) << "the pool hands the freed room out again";
    EXPECT_TRUE(zero(again));
    EXPECT_EQ(b->FoldTransform().m[3], 2.5);
}

TEST(ModelRecords, NewCornerTakesTheOwningDocumentsFlapWidth) {
    fakes::PlatformGuard guard;
    // Without a document the width is 5 mm.
    Model3D loose;
    // This model is built without a document, so the corner has no settings to read its flap width
    // from.
    ModelObject* o1 = loose.AddObject();
    ModelHalfEdge* c1 = o1->AddFace()->AddCorner(o1->AddVertex(0, 0, 0));
    EXPECT_DOUBLE_EQ(c1->flap.width, 5.0);
    EXPECT_DOUBLE_EQ(c1->flap.angle1, kPi / 4);
    EXPECT_DOUBLE_EQ(c1->flap.angle2, kPi / 4);
    EXPECT_EQ(c1->flap.owner, c1);

    PMdoc doc;
    // Set before the corner is made, because the width is read while a corner is constructed. 7.5
    // differs from the 5 mm fallback, so the two sources can't be confused.
    doc.settings.defaultFlapWidth = 7.5;
    doc.model = std::make_unique<Model3D>(&doc);
    ModelObject* o2 = doc.model->AddObject();
    ModelFace* f2 = o2->AddFace();
    EXPECT_DOUBLE_EQ(f2->AddCorner(o2->AddVertex(0, 0, 0))->flap.width, 7.5);
    // The width at construction time counts, not a later change.
    doc.settings.defaultFlapWidth = 2.0;
    EXPECT_DOUBLE_EQ(f2->corners[0]->flap.width, 7.5);
    EXPECT_DOUBLE_EQ(f2->AddCorner(o2->AddVertex(1, 0, 0))->flap.width, 2.0);
}

TEST(ModelRecords, FlapCopyFromLeavesKindAndOwner) {
    FlapParam src(4.0), dst;
    // The source gets values that differ from the target's, so a field that is carried over can be
    // told from one that is left alone. Kind is 1 here and must still be 0 in the target.
    src.kind = 1;
    src.hasFlap = 1;
    src.angle1 = 0.3;
    src.outer[2] = 9;
    src.fillColor[1] = 0.5f;
    src.lastWord = 7;
    // Only a recognisable non-null address. It is compared later and never dereferenced, so it
    // needn't point at a real corner.
    ModelHalfEdge* ownerMark = reinterpret_cast<ModelHalfEdge*>(&dst);
    dst.owner = ownerMark;
    // The target starts at 3 and the source at 7, yet 0 is expected afterwards: CopyFrom resets
    // this field, neither keeping the old value nor taking the new one.
    dst.lastWord = 3;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.kind, 0u);
    EXPECT_EQ(dst.owner, ownerMark);
    EXPECT_EQ(dst.lastWord, 0u);
    EXPECT_DOUBLE_EQ(dst.width, 4.0);
    EXPECT_DOUBLE_EQ(dst.angle1, 0.3);
    EXPECT_EQ(dst.hasFlap, 1u);
    EXPECT_EQ(dst.outer[2], 9);
    EXPECT_FLOAT_EQ(dst.fillColor[1], 0.5f);
}

TEST(ModelRecords, CopyOfObjectsWithoutFacesKeepsNamesAndVisibility) {
    Model3D model;
    ModelObject* a = model.AddObject();
    // A name outside ASCII, to show that its bytes reach the copy unchanged.
    a->name = "空";
    a->visible = 0;
    ModelObject* b = model.AddObject();
    b->shown = 0;
    // Two of the three flip flags are set and uFlipped stays 0, so a copy that mixed them up would
    // fail below.
    model.facesFlipped = 1;
    model.vFlipped = 1;
    model.lastWord = 42;
    model.orientation[1] = 0.5;
    // Gives the source a material, so that the empty list expected in the copy shows it was left
    // out and not merely absent from the start.
    model.materials.push_back(std::make_unique<Material>());

    Model3D copy(model);
    ASSERT_EQ(copy.objects.size(), 2u);
    EXPECT_EQ(copy.objects[0]->name, "空");
    EXPECT_EQ(copy.objects[0]->visible, 0);
    EXPECT_EQ(copy.objects[1]->shown, 0);
    EXPECT_TRUE(copy.objects[0]->faces.empty());
    EXPECT_EQ(copy.facesFlipped, 1);
    EXPECT_EQ(copy.uFlipped, 0);
    EXPECT_EQ(copy.vFlipped, 1);
    EXPECT_EQ(copy.lastWord, 42u);
    EXPECT_EQ(copy.orientation[1], 0.5);
    // A model snapshot restores only the objects: no materials, no owner.
    EXPECT_TRUE(copy.materials.empty());
    EXPECT_EQ(copy.owner, nullptr);
}

TEST(ModelRecords, DeepCopyRemapsEveryLinkIntoTheCopy) {
    // Partners across objects, pointing forwards and backwards in object order.
    for (bool partnerFirst : {false, true}) {
        SCOPED_TRACE(partnerFirst ? "partner in the earlier object"
                                  : "partner in the later object");
        Model3D model;
        ModelObject* left = AddTwoTriangles(model, "left", -2);
        ModelObject* right = AddTwoTriangles(model, "right", 1);
        ModelObject* from = partnerFirst ? right : left;
        ModelObject* to = partnerFirst ? left : right;
        // Pairs edges of equal index in both directions. The loop needs both objects to have the
        // same number of edges, and AddTwoTriangles gives each of them five.
        for (size_t i = 0; i < from->edges.size(); ++i) {
            from->edges[i]->partner = to->edges[i].get();
            to->edges[i]->partner = from->edges[i].get();
        }
        // Development links must not survive the copy.
        left->faces[0]->corners[0]->joinedTwin = left->faces[0]->corners[1].get();

        Model3D copy(model);
        // Checks that links stay within the copy. The loops below add what it can't see: that each
        // link reached the right record and that the values came along.
        ExpectSelfContained(copy);
        ASSERT_EQ(copy.objects.size(), 2u);
        for (size_t oi = 0; oi < 2; ++oi) {
            const ModelObject& s = *model.objects[oi];
            const ModelObject& c = *copy.objects[oi];
            EXPECT_EQ(c.name, s.name);
            // The sizes are asserted, not just expected, because the loops below index both lists
            // with the source's counts and would run past the end of a shorter copy.
            ASSERT_EQ(c.vertices.size(), s.vertices.size());
            ASSERT_EQ(c.faces.size(), s.faces.size());
            ASSERT_EQ(c.edges.size(), s.edges.size());
            for (size_t i = 0; i < s.vertices.size(); ++i)
                EXPECT_EQ(c.vertices[i]->pos[0], s.vertices[i]->pos[0]);
            for (size_t fi = 0; fi < s.faces.size(); ++fi)
                for (size_t ci = 0; ci < s.faces[fi]->corners.size(); ++ci) {
                    const ModelHalfEdge& sc = *s.faces[fi]->corners[ci];
                    const ModelHalfEdge& cc = *c.faces[fi]->corners[ci];
                    EXPECT_EQ(cc.u, sc.u);
                    EXPECT_EQ(cc.v, sc.v);
                    EXPECT_EQ(cc.flap.width, sc.flap.width);
                    EXPECT_EQ(cc.flap.hasFlap, sc.flap.hasFlap);
                }
            for (size_t ei = 0; ei < s.edges.size(); ++ei) {
                const ModelEdge& se = *s.edges[ei];
                const ModelEdge& ce = *c.edges[ei];
                EXPECT_EQ(ce.designation, se.designation);
                EXPECT_EQ(ce.foldAngle, se.foldAngle);
                // The corners' addresses differ between source and copy, so only presence is
                // compared: a shared edge must stay shared and a boundary edge a boundary.
                EXPECT_EQ(ce.b == nullptr, se.b == nullptr);
                // The copied partner is the copy of the source's partner.
                ASSERT_NE(ce.partner, nullptr);
                // With two objects, 1 - oi is the other one, and partners were paired by equal
                // index. Edge 3 of the copied left object must therefore name edge 3 of the copied
                // right object.
                EXPECT_EQ(ce.partner, copy.objects[1 - oi]->edges[ei].get());
            }
        }
    }
}

TEST(ModelRecords, DeleteObjectClearsPartnerLinksIntoIt) {
    Model3D model;
    ModelObject* a = AddTwoTriangles(model, "a", 0);
    ModelObject* b = AddTwoTriangles(model, "b", 3);
    ModelObject* c = AddTwoTriangles(model, "c", 6);
    a->edges[0]->partner = b->edges[0].get();
    b->edges[0]->partner = a->edges[0].get();
    // A one-way link (as a damaged file could leave) must not dangle either.
    c->edges[1]->partner = b->edges[1].get();
    a->edges[2]->partner = c->edges[2].get();
    c->edges[2]->partner = a->edges[2].get();

    // Destroys b and its edges, so b can't be used from here on. The pointers a and c stay valid
    // because the list only drops an owning pointer.
    model.DeleteObject(b);
    ASSERT_EQ(model.objects.size(), 2u);
    EXPECT_EQ(model.objects[0].get(), a);
    EXPECT_EQ(model.objects[1].get(), c);
    EXPECT_EQ(a->edges[0]->partner, nullptr);
    // The edge b1 has no partner of its own, so following the links that leave b would reach a0
    // but never this one. Links into the deleted object have to be looked for as well.
    EXPECT_EQ(c->edges[1]->partner, nullptr);
    // Links between the survivors stay.
    EXPECT_EQ(a->edges[2]->partner, c->edges[2].get());
    EXPECT_EQ(c->edges[2]->partner, a->edges[2].get());
}

// Every partner link of the model as "a0>b0": object name and edge index of
// both ends; a link to an edge that is gone shows as "?".
std::set<std::string> PartnerLinks(const Model3D& model) {
    // All edges are labelled first, since a link may lead to a later object. Object names must
    // differ, or two edges would share a label.
    std::map<const ModelEdge*, std::string> where;
    for (const auto& o : model.objects)
        for (size_t i = 0; i < o->edges.size(); ++i)
            where[o->edges[i].get()] = o->name + std::to_string(i);
    std::set<std::string> links;
    for (const auto& o : model.objects)
        for (size_t i = 0; i < o->edges.size(); ++i) {
            if (const ModelEdge* p = o->edges[i]->partner) {
                // The partner is looked up by address alone and never dereferenced, so a link to a
                // destroyed edge can still be reported as "?".
                auto it = where.find(p);
                links.insert(o->name + std::to_string(i) + ">" +
                             (it != where.end() ? it->second : "?"));
            }
        }
    return links;
}

// Deleting many objects at once: each deleted edge's partner loses its own
// link, in the given order (so that a link cleared by an earlier object is
// not followed any more), and no kept edge links into a deleted object.
// Mutual links, one-way links (from damaged files) and chains of them.
TEST(ModelRecords, DeleteObjectsClearsLinksInTheGivenOrder) {
    // One deletion and the links that must remain after it, in the form PartnerLinks writes. The
    // starting links are the same for every case and are set up in the loop below.
    struct Case {
        const char* name;
        std::vector<size_t> doomed;  // object indices, in deletion order
        std::set<std::string> links;
    };
    // In the first case b is deleted: b0 clears a0's link, b2 clears d2's, and c1 loses its link
    // into b. That leaves c3>a3, d3>c3, e2>c2 and e4>e4.
    const Case cases[] = {
        {"one", {1}, {"c3>a3", "d3>c3", "e2>c2", "e4>e4"}},
        {"the last", {4}, {"a0>b0", "b0>a0", "c1>b1", "b2>d2", "d3>c3", "c3>a3"}},
        // b clears d2's link first, so deleting d no longer reaches e2.
        {"two apart", {1, 3}, {"e2>c2", "e4>e4"}},
        {"two apart, other order", {3, 1}, {"e4>e4"}},
        {"neighbours", {1, 2}, {"e4>e4"}},
        {"all but one", {0, 1, 2, 4}, {}},
        {"listed twice", {2, 2}, {"a0>b0", "b0>a0", "b2>d2", "d2>e2", "e4>e4"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Model3D one;
        const char* names[5] = {"a", "b", "c", "d", "e"};
        std::vector<ModelObject*> o;
        for (int i = 0; i < 5; ++i) o.push_back(AddTwoTriangles(one, names[i], 3.0 * i));
        // Sets one direction only, so a mutual pair takes two calls and chains can be built from
        // single ones.
        auto link = [&](size_t from, size_t fe, size_t to, size_t te) {
            o[from]->edges[fe]->partner = o[to]->edges[te].get();
        };
        link(0, 0, 1, 0), link(1, 0, 0, 0);                    // a0 <-> b0
        link(2, 1, 1, 1);                                      // c1 -> b1
        link(1, 2, 3, 2), link(3, 2, 4, 2), link(4, 2, 2, 2);  // b2 -> d2 -> e2 -> c2
        link(3, 3, 2, 3), link(2, 3, 0, 3);                    // d3 -> c3 -> a3
        link(4, 4, 4, 4);                                      // its own partner
        // Copied after the links are made, so both models start with the same ones, and deleting
        // in one call can be compared with deleting object by object.
        Model3D batch(one);
        // Pointers are gathered before anything is deleted, because the indices in doomed refer to
        // the full list and would shift after the first deletion.
        std::vector<ModelObject*> byOne, byBatch;
        for (size_t i : tc.doomed) {
            byOne.push_back(one.objects[i].get());
            byBatch.push_back(batch.objects[i].get());
        }
        batch.DeleteObjects(byBatch);
        // An object listed twice is already destroyed when its pointer comes up again. The set
        // lets DeleteObject run once per object, while DeleteObjects above receives the list with
        // its repeat.
        std::set<ModelObject*> done;
        for (ModelObject* obj : byOne)
            if (done.insert(obj).second) one.DeleteObject(obj);

        EXPECT_EQ(PartnerLinks(batch), tc.links);
        EXPECT_EQ(PartnerLinks(one), tc.links);
        std::vector<std::string> kept, keptOne;
        for (const auto& obj : batch.objects) kept.push_back(obj->name);
        for (const auto& obj : one.objects) keptOne.push_back(obj->name);
        // Repeated indices count once: {2, 2} removes one object and keeps four.
        EXPECT_EQ(kept.size(), 5 - std::set<size_t>(tc.doomed.begin(), tc.doomed.end()).size());
        // Compares names in list order, so the survivors must also keep the same sequence in both
        // models.
        EXPECT_EQ(kept, keptOne);
    }
}
