// The 3D view's edit host: which events drop the first picked vertex, and
// which update hints clear every pick.
#include <gtest/gtest.h>

#include "core/base/Globals.h"
#include "views/model3d/edit/ModelEditHost.h"

namespace {

const ModelRecordRef kVertex{7, 3};  // an id; the host never resolves it

TEST(ModelEditHost, RightClickInShortestPathModeDropsTheFirstVertex) {
    struct Case {
        const char* name;
        int method, dx, dy;
        bool dropped;
    } cases[] = {
        {"shortest path, a click", 1, 2, 2, true},
        {"shortest path, 3 pixels: a drag", 1, 3, 0, false},
        {"one edge per click", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelEditHost host;
        host.picks().firstVertex = kVertex;
        ModelEditState s;
        s.edgeSelectionMethod = c.method;
        EXPECT_EQ(host.RightRelease(s, c.dx, c.dy), c.dropped);
        EXPECT_EQ(host.picks().firstVertex.empty(), c.dropped);
    }
    ModelEditHost none;
    ModelEditState s;
    s.edgeSelectionMethod = 1;
    EXPECT_FALSE(none.RightRelease(s, 0, 0));  // nothing to drop: no redraw
}

TEST(ModelEditHost, EscapeDropsTheFirstVertexAndHintsClearEveryPick) {
    ModelEditHost host;
    host.picks().firstVertex = kVertex;
    host.picks().hoveredVertex = kVertex;
    EXPECT_TRUE(host.EscapeReleased());
    EXPECT_TRUE(host.picks().firstVertex.empty());
    EXPECT_FALSE(host.picks().hoveredVertex.empty());
    struct Case {
        int hint;
        bool clears;
    } cases[] = {{kHintUnfolded, true},       {kHintUndoRedo, true},
                 {kHintObjectDeleted, true},  {kHintEditModeChanged, true},
                 {kHintFileLoaded, true},     {kHintRedraw, false},
                 {kHintModelMirrored, false}, {kHintJoinedFrom3D, false}};
    for (const Case& c : cases) {
        host.picks().hoveredEdge = kVertex;
        EXPECT_EQ(host.OnHint(c.hint), c.clears) << c.hint;
        EXPECT_EQ(host.picks().hoveredEdge.empty(), c.clears) << c.hint;
    }
}

}  // namespace
