// The model packed for the undo history: unpacked, it is what a copy of the
// model is, field for field; and it is small beside the model.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/base/RecordPool.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "core/model/ModelPack.h"
#include "support/CubeDevelopment.h"
#include "support/FakeUiHooks.h"
#include "support/Fakes.h"

namespace {

// Searches by address, so a link can be written as a number that means the same in two separate
// models. A null pointer gives -1, and a pointer the list doesn't hold gives -2, so a link left
// pointing into the source model reads differently from a missing one.
template <typename List, typename T>
long IndexIn(const List& list, const T* p) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == p) return static_cast<long>(i);
    return p ? -2 : -1;
}

// Every field a copy of the model keeps, and every link as a place in its
// list, as text.
std::string Dump(const Model3D& m) {
    std::ostringstream s;
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // text means equal values and not merely close ones.
    s.precision(17);
    for (double x : m.orientation) s << x << ' ';
    for (double x : m.orientationOffset) s << x << ' ';
    s << int(m.facesFlipped) << int(m.uFlipped) << int(m.vFlipped) << '\n';
    for (const auto& o : m.objects) {
        s << "object " << o->name << ' ' << int(o->visible) << int(o->shown) << '\n';
        // Corners of all faces are numbered in one run, because a twin lies on another face and an
        // edge joins corners of two faces. With two triangles, the second one's corners are 3 to
        // 5.
        std::vector<const ModelHalfEdge*> corners;
        for (const auto& f : o->faces)
            for (const auto& c : f->corners) corners.push_back(c.get());
        // Same codes as IndexIn, which can't be used here because it calls get() on list entries
        // and this list holds raw pointers.
        auto cornerIndex = [&corners](const ModelHalfEdge* c) {
            for (size_t i = 0; i < corners.size(); ++i)
                if (corners[i] == c) return static_cast<long>(i);
            return c ? -2L : -1L;
        };
        for (const auto& v : o->vertices) s << "v " << v->pos[0] << ' ' << v->pos[1] << ' ' << v->pos[2] << '\n';
        for (const auto& f : o->faces) {
            // The link back to the object is written as a comparison, 1 when it names the object
            // being dumped, since a raw address would differ between any two models.
            s << "f " << f->normal[0] << ' ' << f->normal[1] << ' ' << f->normal[2] << ' '
              << f->planeD << ' ' << f->center[0] << ' ' << f->center[1] << ' ' << f->center[2]
              << ' ' << f->up[0] << ' ' << f->up[1] << ' ' << f->material << ' ' << int(f->flag)
              << (f->object == o.get()) << '\n';
            for (const auto& c : f->corners) {
                const FlapParam& fl = c->flap;
                s << " c " << IndexIn(o->vertices, c->vertex) << ' ' << c->u << ' ' << c->v << ' '
                  << c->pos2d[0] << ' ' << c->pos2d[1] << ' ' << fl.width << ' ' << fl.angle1
                  << ' ' << fl.angle2 << ' ' << fl.hasFlap << ' ' << fl.kind << ' ' << fl.lastWord;
                for (double x : fl.outer) s << ' ' << x;
                for (float x : fl.fillColor) s << ' ' << x;
                for (float x : c->lineColor) s << ' ' << x;
                for (float x : c->shade) s << ' ' << x;
                s << ' ' << c->work1 << ' ' << cornerIndex(c->twin) << ' '
                  << IndexIn(o->edges, c->edge) << ' ' << cornerIndex(c->next) << ' '
                  << cornerIndex(c->prev) << ' ' << (c->face == f.get()) << (fl.owner == c.get())
                  << '\n';
            }
        }
        for (const auto& e : o->edges) {
            // A partner may belong to any object, so every object's edge list is searched and the
            // place is written as object:edge. An edge without a partner gives -1:-1.
            long partnerObject = -1, partnerEdge = -1;
            for (size_t i = 0; i < m.objects.size(); ++i) {
                const long at = IndexIn(m.objects[i]->edges, e->partner);
                if (at >= 0) partnerObject = static_cast<long>(i), partnerEdge = at;
            }
            s << "e " << cornerIndex(e->a) << ' ' << cornerIndex(e->b) << ' '
              << IndexIn(o->vertices, e->v1) << ' ' << IndexIn(o->vertices, e->v2) << ' '
              << e->length << ' ' << e->foldAngle << ' ' << e->weight << ' ' << e->workInt << ' '
              << e->designation << ' ' << int(e->mountain) << int(e->splitMark) << ' '
              << partnerObject << ':' << partnerEdge << '\n';
        }
    }
    return s.str();
}

// Two cubes and a lone triangle, prepared as an open prepares them, then
// given values in every field a copy keeps (and partners across objects).
class ModelPack : public ::testing::Test {
  protected:
    // The guards are declared before the document, so they are constructed first and still exist
    // while the document is destroyed.
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    PMdoc doc;

    // The field values are written after CleanUpModel and PrepareModel, so nothing those calls
    // compute can replace them before a test reads the model.
    void SetUp() override {
        Model3D& m = doc.NewModel();
        testdev::AddCubeObject(m, 0)->name = "cube";
        testdev::AddCubeObject(m, 3)->name = std::string(300, 'n');  // a long name
        ModelObject* tri = m.AddObject();
        ModelFace* f = tri->AddFace();
        // The comparisons convert to 0 or 1, which gives the vertices (0,0,-1), (1,0,-1) and
        // (0,1,-1).
        for (int i = 0; i < 3; ++i) f->AddCorner(tri->AddVertex(i == 1, i == 2, -1));
        doc.CleanUpModel(false);
        doc.PrepareModel();
        m.objects[2]->visible = 0;
        m.objects[1]->shown = 0;
        m.orientation[1] = 0.5;
        m.orientationOffset[2] = -3;
        m.facesFlipped = m.uFlipped = 1;
        double x = 0.125;
        for (auto& o : m.objects) {
            for (auto& face : o->faces) {
                face->material = static_cast<int>(x * 8) % 3 - 1;
                face->flag = 2;
                face->up[1] = x;
                for (auto& c : face->corners) {
                    // Stepping x at each corner gives corners different values, so data unpacked
                    // to the wrong corner shows in the dump. The first corner gets u 0.875, v
                    // -0.875 and pos2d[1] 2.625.
                    x += 0.75;
                    c->u = x;
                    c->v = -x;
                    c->pos2d[1] = x * 3;
                    c->flap.width = x;
                    c->flap.hasFlap = 1;
                    c->flap.outer[3] = -x;
                    c->flap.fillColor[2] = 0.25f;
                    c->lineColor[1] = 0.5f;
                    c->work1 = 7;
                }
            }
            for (auto& e : o->edges) {
                e->designation = 2;
                e->splitMark = 1;
                e->workInt = -5;
                // x doesn't advance in this loop, so edges of one object share the value reached
                // after its last corner.
                e->weight = x;
            }
        }
        // The edge numbers differ at the two ends, so mixing up object or edge numbers changes the
        // dump: edge 2 of object 0 prints 1:5, and edge 5 of object 1 prints 0:2.
        Link(m.objects[0]->edges[2].get(), m.objects[1]->edges[5].get());
        Link(m.objects[1]->edges[0].get(), m.objects[0]->edges[7].get());
    }

    // Sets both directions but doesn't clear a partner that either edge had before, so an edge
    // should appear in one call only.
    static void Link(ModelEdge* a, ModelEdge* b) {
        a->partner = b;
        b->partner = a;
    }
};

TEST_F(ModelPack, UnpacksToWhatACopyIs) {
    // The copy constructor is the reference here: the expected text is taken from the copy, and
    // both the source and the unpacked model are held against it.
    const Model3D copy(*doc.model);
    const std::string expected = Dump(copy);
    const PackedModel packed(*doc.model);
    EXPECT_EQ(Dump(*doc.model), expected);  // the source is left as it was

    Model3D into(&doc);
    into.AddObject();  // replaced
    packed.UnpackInto(into);
    EXPECT_EQ(Dump(into), expected);
    // Dump leaves out the link from object to model, so it is checked here. It must name the model
    // unpacked into, not the source.
    for (const auto& o : into.objects) EXPECT_EQ(o->model, &into);
    // Unpacked twice: no state is left between two unpackings.
    packed.UnpackInto(into);
    // The target already held the first result, so objects appended instead of replaced would show
    // up as extra sections in the text.
    EXPECT_EQ(Dump(into), expected);
}

// One triangle per object, as an OBJ with an "o" line before each face gives
// it: an undo entry takes no model records, and much less than the model.
TEST(ModelPackSize, AnUndoEntryOfManySmallObjectsIsSmall) {
    fakes::PlatformGuard guard;
    fakes::UiHooksGuard hooks;
    PMdoc doc;
    Model3D& m = doc.NewModel();
    constexpr int kObjects = 2000;
    for (int i = 0; i < kObjects; ++i) {
        ModelObject* obj = m.AddObject();
        obj->name = "obj" + std::to_string(i);
        ModelFace* f = obj->AddFace();
        // Integer division lays the triangles out in rows of 50. Object 53 starts at x 4.5, y 1.5.
        // The step of 1.5 against sides of 1 leaves a gap, so neighbours share no positions.
        const double x = (i % 50) * 1.5, y = (i / 50) * 1.5;
        f->AddCorner(obj->AddVertex(x, y, 0));
        f->AddCorner(obj->AddVertex(x + 1, y, 0));
        f->AddCorner(obj->AddVertex(x, y + 1, 0.5));
    }
    doc.CleanUpModel(false);
    doc.PrepareModel();
    // The size estimate below multiplies by kObjects, so the test stops if the preparation changed
    // the number of objects.
    ASSERT_EQ(m.objects.size(), size_t{kObjects});

    // The pools are looked up by record size. Their live counts, taken just before and after the
    // push, show whether the undo entry keeps corner or edge records of its own.
    RecordPool& corners = SharedRecordPool(sizeof(ModelHalfEdge));
    RecordPool& edges = SharedRecordPool(sizeof(ModelEdge));
    const size_t cornersBefore = corners.LiveRecords(), edgesBefore = edges.LiveRecords();
    doc.PushUndoModel();
    EXPECT_EQ(corners.LiveRecords(), cornersBefore);
    EXPECT_EQ(edges.LiveRecords(), edgesBefore);

    // A lone triangle has one face and three each of corners, edges and vertices. List storage and
    // name text are not counted, so the estimate is on the low side and the limit of a fifth is
    // stricter for it.
    const size_t records = kObjects * (sizeof(ModelObject) + sizeof(ModelFace) +
                                       3 * (sizeof(ModelHalfEdge) + sizeof(ModelEdge) +
                                            sizeof(ModelVertex)));
    const PackedModel packed(m);
    EXPECT_LT(packed.bytes(), records / 5);
}

}  // namespace
