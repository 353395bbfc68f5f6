/*
 * Reads material libraries into a Model3D and checks what comes out: names, colours, shininess,
 * texture paths and list indices. Three tests load fixture files through LoadMaterialLibrary, and
 * the last hands a text straight to LoaderMATLIB. Where materials are indexed, the status and the
 * count are asserted first, so a failed read ends the test before an element that is not there is
 * touched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/model/Model.h"
#include "io/LoaderMTL.h"

namespace {

using imptest::Data;

// Copies the four components into a vector, because EXPECT_EQ on two arrays would compare their
// addresses. c must point to at least four floats.
std::vector<float> Four(const float* c) {
    return {c[0], c[1], c[2], c[3]};
}

TEST(LoaderMTLTest, ColoursShininessAndTexturePaths) {
    Model3D model;
    const std::string path = Data("obj/colours.mtl");
    ASSERT_EQ(LoadMaterialLibrary(path, &model), 0);
    const auto& m = model.materials;
    // Statements before the first newmtl change nothing.
    ASSERT_EQ(m.size(), 6u);
    for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i]->listIndex, static_cast<int>(i));

    // Fields that should stay unset are compared with a freshly made Material, so the default
    // values are not repeated here.
    const Material defaults;
    EXPECT_EQ(m[0]->name, "red");
    EXPECT_EQ(Four(m[0]->diffuse), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(m[0]->displayColor[0], 1.0f);
    EXPECT_EQ(m[0]->displayColor[1], 0.0f);
    EXPECT_EQ(Four(m[0]->ambient), Four(defaults.ambient));
    EXPECT_FLOAT_EQ(m[0]->shininess, 128.0f);
    EXPECT_EQ(m[0]->texturePath, "");

    EXPECT_EQ(Four(m[1]->ambient), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.5f}));
    EXPECT_EQ(Four(m[1]->specular), (std::vector<float>{0.3f, 0.4f, 0.5f, 1.0f}));
    EXPECT_EQ(m[1]->shininess, 0.0f);
    EXPECT_EQ(Four(m[1]->emission), Four(defaults.emission));

    // A second "red"; short or wordy colour lines change nothing.
    EXPECT_EQ(m[2]->name, "red");
    EXPECT_EQ(Four(m[2]->diffuse), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(Four(m[2]->ambient), Four(defaults.ambient));
    EXPECT_EQ(Four(m[2]->specular), Four(defaults.specular));
    // Materials 0 and 2 share this name; the lookup gives the first.
    EXPECT_EQ(model.FindMaterialByName("red"), m[0].get());

    // Relative names join the library's folder; absolute ones stay as written.
    EXPECT_EQ(m[3]->texturePath, Data("obj/tex/body.png"));
    EXPECT_EQ(m[4]->texturePath, "/textures/abs.png");
    EXPECT_EQ(m[5]->texturePath, "C:\\tex\\win.png");
}

TEST(LoaderMTLTest, CrLfLinesKeepNoCarriageReturn) {
    Model3D model;
    ASSERT_EQ(LoadMaterialLibrary(Data("obj/crlf.mtl"), &model), 0);
    ASSERT_EQ(model.materials.size(), 1u);
    // A carriage return kept from the line end would make this "crlf\r".
    EXPECT_EQ(model.materials[0]->name, "crlf");
    EXPECT_EQ(model.materials[0]->texturePath, Data("obj/tex.png"));
    EXPECT_EQ(model.materials[0]->diffuse[0], 1.0f);
}

TEST(LoaderMTLTest, ResultCodes) {
    const struct {
        const char* file;
        int status;
        size_t materials;
    } cases[] = {
        {"obj/empty.mtl", 0, 0},
        {"obj/ns_end.mtl", 1, 1},  // "Ns" without its value; what was read stays
        {"obj/missing.mtl", 1, 0},
        {"obj", 1, 0},  // a folder
    };
    for (const auto& c : cases) {
        // A new model per row keeps one file's materials out of the next count.
        Model3D model;
        EXPECT_EQ(LoadMaterialLibrary(Data(c.file), &model), c.status) << c.file;
        EXPECT_EQ(model.materials.size(), c.materials) << c.file;
    }
}

TEST(LoaderMTLTest, IndicesContinueAfterMaterialsAlreadyThere) {
    Model3D model;
    // Takes index 0, so a and b must get 1 and 2.
    model.materials.push_back(std::make_unique<Material>());
    LoaderMATLIB loader(Data("obj/x.mtl"), &model);
    ASSERT_EQ(loader.ParseText("newmtl a\nnewmtl b\nmap_Kd\n"), 0);
    ASSERT_EQ(model.materials.size(), 3u);
    EXPECT_EQ(model.materials[1]->listIndex, 1);
    EXPECT_EQ(model.materials[2]->listIndex, 2);
    EXPECT_EQ(model.materials[2]->texturePath, "");  // "map_Kd" naming nothing
}

}  // namespace
