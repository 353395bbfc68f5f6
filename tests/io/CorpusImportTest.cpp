// Every OBJ and STL file of tests/data/corpus imports, and its raw faces and
// corners (before any post-load pass) equal what an independent reader,
// `assimp info FILE -r` (assimp 5.2.5, polygon faces only), counted once.
#include <gtest/gtest.h>

#include <string>

#include "ImportTestUtil.h"
#include "core/model/Model.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"
#include "support/CheckInvariants.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"

namespace {

struct CorpusCase {
    const char* file;  // below the corpus folder
    size_t faces;
    size_t corners;
};

const CorpusCase kCorpus[] = {
    {"OBJ/box.obj", 6, 24},
    {"OBJ/concave_polygon.obj", 1, 66},
    {"OBJ/cube_usemtl.obj", 12, 36},
    {"OBJ/mtl_different_folder.obj", 6, 24},
    {"OBJ/spider.obj", 1368, 4104},
    {"STL/Spider_ascii.stl", 1368, 4104},
    {"STL/Spider_binary.stl", 1368, 4104},
    {"STL/triangle_with_two_solids.stl", 2, 6},
};

TEST(CorpusImportTest, RawCountsMatchTheIndependentReader) {
    fakes::PlatformGuard guard;
    for (const CorpusCase& c : kCorpus) {
        SCOPED_TRACE(c.file);
        const std::string path = imptest::Corpus(c.file);
        auto doc = imptest::FreshDoc(path);
        const bool stl = std::string(c.file).starts_with("STL/");
        testing::internal::CaptureStdout();
        const int status = stl ? LoadSTL(path, doc.get(),
                                         [](int& f) {
                                             f = kStlAutomatic;
                                             return true;
                                         })
                               : LoadOBJ(path, doc.get());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(out.empty()) << out;
        EXPECT_EQ(imptest::FaceCount(*doc->model), c.faces);
        EXPECT_EQ(imptest::CornerCount(*doc->model), c.corners);
    }
}

// Every model of the corpus opened as opening does (read, clean-up, mirror
// partners and the other post-load passes) leaves a sound document.
TEST(CorpusImportTest, EveryOpenedModelKeepsTheInvariants) {
    for (const char* rel :
         {"OBJ/box.obj", "OBJ/concave_polygon.obj", "OBJ/cube_usemtl.obj",
          "OBJ/mtl_different_folder.obj", "OBJ/spider.obj", "STL/Spider_ascii.stl",
          "STL/Spider_binary.stl", "STL/triangle_with_two_solids.stl", "DXF/PinkEggFromLW.dxf",
          "3DS/fels.3ds", "3DS/cube_with_diffuse_texture.3DS", "LWO/LWO2/boxuv.lwo",
          "LWO/LWOB/ConcavePolygon.lwo", "Collada/cube_tristrips.dae",
          "Collada/cube_with_2UVs.DAE"}) {
        SCOPED_TRACE(rel);
        fakes::PlatformGuard guard;
        testing::internal::CaptureStdout();
        auto doc = builders::OpenCorpusModel(rel);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(InvariantsHold(*doc));
    }
}

TEST(CorpusImportTest, MaterialsOfTheCorpusModels) {
    fakes::PlatformGuard guard;
    const std::string path = imptest::Corpus("OBJ/cube_usemtl.obj");
    auto doc = imptest::FreshDoc(path);
    ASSERT_EQ(LoadOBJ(path, doc.get()), 0);
    // "mtl3" is in no library: those two faces have none.
    const auto& faces = doc->model->objects.at(0)->faces;
    ASSERT_EQ(faces.size(), 12u);
    EXPECT_EQ(faces[0]->material, -1);
    EXPECT_EQ(faces[2]->material, 0);
    EXPECT_EQ(faces[5]->material, 1);

    const std::string folder = imptest::Corpus("OBJ/mtl_different_folder.obj");
    auto sub = imptest::FreshDoc(folder);
    ASSERT_EQ(LoadOBJ(folder, sub.get()), 0);
    EXPECT_FALSE(sub->model->materials.empty());  // "mtllib folder/..." found

    const std::string spider = imptest::Corpus("OBJ/spider.obj");
    auto sp = imptest::FreshDoc(spider);
    ASSERT_EQ(LoadOBJ(spider, sp.get()), 0);
    ASSERT_EQ(sp->model->materials.size(), 5u);
    // "map_Kd .\SpiderTex.jpg" resolves beside the library.
    EXPECT_EQ(sp->model->materials[2]->texturePath, imptest::Corpus("OBJ/SpiderTex.jpg"));
}

}  // namespace
