// Joining orphan edges where very many edges share their ends: a face list
// that repeats one triangle (each copy with its own points, as an STL file
// gives them). Every side then has as many copies as there are triangles,
// all in one cell of any grid; the search must still read only the edges
// that can be partners. And the join stops when its progress window is
// cancelled, leaving a whole model.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/base/ProgressWnd.h"
#include "core/document/Document.h"
#include "core/edit/OrphanJoin.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// n copies of one triangle of unit sides, each with its own three points;
// with `flip` every second copy runs the other way round. `shift` moves the
// triangle along every axis.
std::unique_ptr<PMdoc> CopiesOfOneTriangle(int n, bool flip, double shift = 0) {
    const double o = shift;
    const std::array<double, 3> a{o, o, o}, b{o + 1, o, o}, c{o, o + 1, o};
    std::vector<std::array<double, 3>> pts;
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < n; ++k) {
        const int i = static_cast<int>(pts.size());
        pts.insert(pts.end(), {a, b, c});
        faces.push_back(flip && k % 2 ? std::vector<int>{i, i + 2, i + 1}
                                      : std::vector<int>{i, i + 1, i + 2});
    }
    return builders::MakeFromFaces(pts, faces);
}

// Half a cell of the join's grid for the triangle above (a model of size 1).
constexpr double kMidCell = 0.5 / 1024;

struct Counts {
    size_t faces = 0, vertices = 0, edges = 0, orphans = 0;
};

Counts CountsOf(const Model3D& m) {
    Counts n;
    for (const auto& obj : m.objects) {
        n.faces += obj->faces.size();
        n.vertices += obj->vertices.size();
        n.edges += obj->edges.size();
        for (const auto& e : obj->edges) n.orphans += e->b == nullptr;
    }
    return n;
}

// Sizes whose search by pairs of edges took minutes: 100,000 copies (300,000
// corners). The same way round nothing pairs; alternating, every side of a
// copy pairs with the next copy's, and each pair of copies ends with three
// points.
// The copies stand half a grid cell (a 1024th of the model) off the cell
// borders: on a border each search asks 64 pairs of cells, which multiplies
// the work by a constant only and cost the sanitizer build a minute. (On the
// borders the copies are compared with the scan of every edge, below.)
TEST(OrphanJoinCopies, ManyCopiesOfOneTriangleJoinAsTheyShould) {
    struct Case {
        const char* name;
        int copies;
        bool flip;
        int pairs;
        size_t vertices;
    };
    const Case cases[] = {
        {"same way round", 100000, false, 0, 300000},
        {"alternating", 100000, true, 150000, 150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::PlatformGuard guard;
        auto doc = CopiesOfOneTriangle(c.copies, c.flip, kMidCell);
        const Counts before = CountsOf(*doc->model);
        ASSERT_EQ(before.faces, static_cast<size_t>(c.copies));
        ASSERT_EQ(before.orphans, 3u * c.copies);
        EXPECT_EQ(JoinAdjacentOrphanEdges(doc->model.get(), false), c.pairs);
        const Counts after = CountsOf(*doc->model);
        EXPECT_EQ(after.faces, before.faces);
        EXPECT_EQ(after.edges, before.edges - c.pairs);
        EXPECT_EQ(after.orphans, before.orphans - 2u * c.pairs);
        EXPECT_EQ(after.vertices, c.vertices);
    }
}

// On a few copies the search finds the partners of the scan through every
// later edge: the same pairs, in the same order.
TEST(OrphanJoinCopies, FewCopiesJoinAsTheScanOfEveryEdge) {
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "alternating" : "same way round");
        fakes::PlatformGuard guard;
        auto a = CopiesOfOneTriangle(301, flip);
        auto b = CopiesOfOneTriangle(301, flip);
        EXPECT_EQ(JoinAdjacentOrphanEdges(a->model.get(), false),
                  orphan_detail::JoinAdjacentOrphanEdgesPairwise(b->model.get(), false));
        const ModelObject& oa = *a->model->objects.front();
        const ModelObject& ob = *b->model->objects.front();
        ASSERT_EQ(oa.edges.size(), ob.edges.size());
        for (size_t i = 0; i < oa.edges.size(); ++i) {
            const ModelEdge& ea = *oa.edges[i];
            const ModelEdge& eb = *ob.edges[i];
            ASSERT_EQ(ea.b == nullptr, eb.b == nullptr) << "edge " << i;
            EXPECT_EQ(ea.a->face->index, eb.a->face->index) << "edge " << i;
            if (ea.b) {
                EXPECT_EQ(ea.b->face->index, eb.b->face->index) << "edge " << i;
            }
        }
        EXPECT_TRUE(InvariantsHold(*a));
    }
}

// Cancel in the progress window: the join stops at that pump, keeps the
// pairs it made, shows nothing, and leaves a sound model that a later join
// completes.
TEST(OrphanJoinCopies, CancelStopsTheJoinAndLeavesAWholeModel) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    progress.factory.CancelAtPump(2);
    auto doc = CopiesOfOneTriangle(20000, true, kMidCell);
    int joined = 0;
    {
        CProgressWnd wnd("join");
        joined = JoinAdjacentOrphanEdges(doc->model.get(), true, &wnd);
        EXPECT_TRUE(wnd.Cancelled());
    }
    EXPECT_GT(joined, 0);
    EXPECT_LT(joined, 30000);
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_TRUE(InvariantsHold(*doc));
    ASSERT_FALSE(progress.factory.windows.empty());
    EXPECT_FALSE(progress.factory.last().positions.empty());

    progress.factory.script.clear();
    const int rest = JoinAdjacentOrphanEdges(doc->model.get(), false);
    EXPECT_EQ(joined + rest, 30000);
    EXPECT_EQ(CountsOf(*doc->model).orphans, 0u);
    EXPECT_TRUE(InvariantsHold(*doc));
}

}  // namespace
