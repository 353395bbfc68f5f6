// Model files with vertices that no face uses, through every reader that
// keeps such vertices and the clean-up after it: the stray vertices go and
// every sound face stays, however far off they lie.
#include <gtest/gtest.h>

#include <string>

#include "ImportTestUtil.h"
#include "io/LoaderDAE.h"
#include "io/LoaderDXF.h"
#include "io/LoaderMQO.h"
#include "io/LoaderOBJ.h"

namespace {

using imptest::Data;

std::string CleanUpMessage(int vertices, int faces, int objects) {
    return "データ整理のために" + std::to_string(vertices) + "個の頂点、" + std::to_string(faces) +
           "個の面、" + std::to_string(objects) + "個のオブジェクトを削除しました";
}

// A tetrahedron of size 1 after `count` objects of one vertex and no face
// each, spread far along x.
std::string FacelessObjectsAndTetrahedron(int count) {
    std::string s = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    for (int i = 0; i < count; ++i)
        s += "Object \"o" + std::to_string(i) + "\" {\n\tvertex 1 {\n\t\t" +
             std::to_string(100 * (i + 1)) + " 0 0\n\t}\n}\n";
    s += "Object \"tetra\" {\n\tvertex 4 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t\t0 0 1\n\t}\n"
         "\tface 4 {\n\t\t3 V(0 2 1)\n\t\t3 V(0 1 3)\n\t\t3 V(0 3 2)\n\t\t3 V(1 2 3)\n\t}\n}\nEof\n";
    return s;
}

TEST(StrayVertices, EverySoundFaceStaysInEveryFormat) {
    constexpr int kFaceless = 10000;
    imptest::TempDir dir;
    const std::string many = dir.Write("many.mqo", FacelessObjectsAndTetrahedron(kFaceless));
    const struct {
        const char* what;
        std::string path;
        int (*entry)(const std::string&, PMdoc*);
        size_t faces;
        std::string message;  // empty: none
    } cases[] = {
        {"MQO, far vertex in an object of its own", Data("mqo/stray_vertex_object.mqo"), LoadMQO,
         4, CleanUpMessage(1, 0, 1)},
        {"MQO, far vertex beside the faces", Data("mqo/stray_vertex_same_object.mqo"), LoadMQO, 4,
         CleanUpMessage(1, 0, 0)},
        {"MQO, many objects without faces", many, LoadMQO, 4,
         CleanUpMessage(kFaceless, 0, kFaceless)},
        {"COLLADA, a position no triangle uses", Data("dae/stray_position.dae"), LoadDAE, 4,
         CleanUpMessage(1, 0, 0)},
        {"DXF, 3DFACE cube and a far mesh vertex", Data("dxf/cube_far_vertex.dxf"), LoadDXF, 12,
         CleanUpMessage(1, 0, 1)},
        // The reader drops the copies no face uses itself.
        {"OBJ, far vertex", Data("obj/stray_vertex.obj"), LoadOBJ, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imptest::LoadedFile l(c.path, c.entry);
        ASSERT_EQ(l.status, 0);
        l.doc->CleanUpModel(false);
        EXPECT_EQ(imptest::FaceCount(l.model()), c.faces);
        EXPECT_LE(l.model().size, 1.0 + 1e-9);
        if (c.message.empty())
            EXPECT_TRUE(l.guard.messages.shown.empty());
        else
            EXPECT_EQ(l.guard.messages.shown, std::vector<std::string>{c.message});
        l.doc->PrepareModel();
        EXPECT_TRUE(InvariantsHold(*l.doc));
    }
}

}  // namespace
