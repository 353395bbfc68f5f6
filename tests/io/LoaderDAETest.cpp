/*
 * Feeds COLLADA documents to the DAE reader and checks the status, the model and the messages that
 * come back. Documents come from sample files or are put together as strings by small builder
 * functions, then go through LoadFile or LoadText, which return the status together with the
 * document that owns the model. Tests create a PlatformGuard before they load, since it collects
 * the messages shown. One test runs the linear and the literal reading side by side and compares
 * them as text. The later tests use cycles, deep nesting, huge instance counts and broken numbers,
 * and one of them loads in a child process with its own limits.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/LoaderDAE.h"
#include "platform/CodePage.h"
#include "support/Fakes.h"

namespace {

struct Loaded {
    // -1 is neither of the results the tests expect, 0 for an import and 1 for a refusal, so a
    // load that never ran cannot pass for either.
    int status = -1;
    std::unique_ptr<PMdoc> doc;
    // The reference is good for as long as this object keeps its document.
    Model3D& model() { return *doc->model; }
};

Loaded LoadFile(const std::string& path, bool literal = false) {
    Loaded r;
    r.doc = imptest::FreshDoc(path);
    LoaderDAE loader(path, r.doc->model.get());
    loader.SetLiteralReading(literal);
    // Each capture must be ended before the next one starts, as googletest allows one capture of
    // stdout at a time. The captured text is thrown away.
    testing::internal::CaptureStdout();  // the trace lines of the matrices
    r.status = loader.Read();
    testing::internal::GetCapturedStdout();
    return r;
}

Loaded LoadText(const std::string& text, bool literal = false,
                const LoaderDAE::Limits& limits = {}) {
    Loaded r;
    // The path just gives the loader and the document a place in the data folder; the contents
    // come from `text`.
    const std::string path = imptest::Data("dae/inline.dae");
    r.doc = imptest::FreshDoc(path);
    LoaderDAE loader(path, r.doc->model.get());
    loader.SetLiteralReading(literal);
    loader.SetLimits(limits);
    testing::internal::CaptureStdout();
    r.status = loader.ReadFromBytes(text);
    testing::internal::GetCapturedStdout();
    return r;
}

// A whole document around one geometry "g" (mesh content given) instanced
// by one scene node.
std::string OneGeometry(const std::string& mesh, const std::string& extraScene = "") {
    // AuthoringToolWarning cuts the first nine characters off this string, so it has to go on
    // starting with "<COLLADA>".
    return "<COLLADA><library_geometries><geometry id=\"g\"><mesh>" + mesh +
           "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene>"
           "<node><instance_geometry url=\"#g\"/></node>" +
           extraScene + "</visual_scene></library_visual_scenes></COLLADA>";
}

// "v" names the four corners of a unit square, so its valid indices are 0 to 3. "w" names a
// separate triangle with indices 0 to 2, and "t" holds four texture coordinates.
const std::string kPositions =
    "<source id=\"p\"><float_array count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array></source>"
    "<source id=\"q\"><float_array count=\"9\">5 5 5 6 5 5 5 6 5</float_array></source>"
    "<source id=\"t\"><float_array count=\"8\">0 0 1 0 1 1 0 1</float_array></source>"
    "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
    "<vertices id=\"w\"><input semantic=\"POSITION\" source=\"#q\"/></vertices>";

// With `uv`, the numbers in `p` alternate between vertex and texture index, so a triangle takes
// six of them instead of three. `count` is written as given and need not agree with `p`; several
// tests rely on that.
std::string Triangles(const std::string& p, int count, const std::string& source = "#v",
                      bool uv = false) {
    return "<triangles count=\"" + std::to_string(count) +
           "\"><input semantic=\"VERTEX\" source=\"" + source + "\" offset=\"0\"/>" +
           (uv ? "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"1\"/>" : "") + "<p>" + p +
           "</p></triangles>";
}

// `vcount` holds one corner count per polygon, and `p` the indices of all polygons in a row.
// `count` is again just a claim.
std::string Polylist(const std::string& vcount, const std::string& p, int count) {
    return "<polylist count=\"" + std::to_string(count) +
           "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>" + vcount +
           "</vcount><p>" + p + "</p></polylist>";
}

void ExpectPos(const ModelVertex* v, double x, double y, double z) {
    // A failed ASSERT leaves this helper, not the calling test; it is there to keep the lines
    // below from reading through a null pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->pos[0], x);
    EXPECT_DOUBLE_EQ(v->pos[1], y);
    EXPECT_DOUBLE_EQ(v->pos[2], z);
}

// Every object's name and faces (material, corner positions and texture
// coordinates), in order; with `vertices`, also its vertex list (which the
// literal reading's unused copies change until the clean-up).
std::string Signature(const Model3D& m, bool vertices = true) {
    std::string s;
    // Five numbers in %g form, at most 13 characters each, fit with room to spare. %g keeps six
    // significant digits, so signatures are equal when the values agree to that precision.
    char buf[160];
    for (const auto& o : m.objects) {
        s += "object " + o->name + "\n";
        if (vertices) {
            s += " v" + std::to_string(o->vertices.size());
            for (const auto& v : o->vertices) {
                std::snprintf(buf, sizeof buf, " (%g %g %g)", v->pos[0], v->pos[1], v->pos[2]);
                s += buf;
            }
            s += "\n";
        }
        for (const auto& f : o->faces) {
            s += " m" + std::to_string(f->material) + ":";
            for (const auto& c : f->corners) {
                std::snprintf(buf, sizeof buf, " (%g %g %g | %g %g)", c->vertex->pos[0],
                              c->vertex->pos[1], c->vertex->pos[2], c->u, c->v);
                s += buf;
            }
            s += "\n";
        }
    }
    return s;
}

TEST(LoaderDAETest, TwoTriangleElementsShareTheFirstCopyOfThePositions) {
    fakes::PlatformGuard guard;
    Loaded r = LoadFile(imptest::Data("dae/shared_positions.dae"));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model().objects.size(), 1u);
    const ModelObject& o = *r.model().objects[0];
    EXPECT_EQ(o.name, "quad");
    ASSERT_EQ(o.faces.size(), 2u);
    // These are pointer comparisons: both faces must use the same vertex object, not two vertices
    // at the same place.
    EXPECT_EQ(o.faces[0]->corners[0]->vertex, o.faces[1]->corners[0]->vertex);
    EXPECT_EQ(o.faces[0]->corners[2]->vertex, o.faces[1]->corners[1]->vertex);
    EXPECT_EQ(o.faces[0]->material, 0);  // "red"
    EXPECT_EQ(o.faces[1]->material, 1);  // "blue"
    r.doc->CleanUpModel(false);
    EXPECT_EQ(r.model().objects[0]->vertices.size(), 4u);
}

TEST(LoaderDAETest, ReversedDuplicateDroppedInTrianglesKeptInPolylist) {
    fakes::PlatformGuard guard;
    Loaded r = LoadFile(imptest::Data("dae/reversed_duplicates.dae"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(imptest::Shape(r.model()), "3:3 | 3:3,3");
    EXPECT_TRUE(r.model().materials.empty());  // nothing from "BackColor"
}

TEST(LoaderDAETest, InstancesNestedTransformsAndTheAxisChange) {
    fakes::PlatformGuard guard;
    Loaded r = LoadFile(imptest::Data("dae/instances.dae"));
    ASSERT_EQ(r.status, 0);
    const auto& objs = r.model().objects;
    // plain, moved, inherits (A), scaled (A x B), through the library node;
    // "unused" is instanced nowhere.
    ASSERT_EQ(objs.size(), 5u);
    for (const auto& o : objs) EXPECT_EQ(o->name, "point");
    // (x, y, z) -> (y, z, x).
    ExpectPos(objs[0]->vertices[0].get(), 2, 3, 1);
    // Before the axis change this is (11, 22, 33), the point (1, 2, 3) moved by (10, 20, 30).
    ExpectPos(objs[1]->vertices[0].get(), 22, 33, 11);
    // The parent's move by 100 along x ends up in the third coordinate, since x is written last.
    ExpectPos(objs[2]->vertices[0].get(), 2, 3, 101);
    // The inner scale works before the outer move: (1, 2, 3) doubled is (2, 4, 6), moved by 100 it
    // is (102, 4, 6), and the axis change gives (4, 6, 102). The other order would put 2 x 101 =
    // 202 in the last place.
    ExpectPos(objs[3]->vertices[0].get(), 4, 6, 102);
    ExpectPos(objs[4]->vertices[0].get(), 2, 3, 1);
    const ModelHalfEdge& c = *objs[0]->faces[0]->corners[0];
    EXPECT_DOUBLE_EQ(c.u, 0.25);
    EXPECT_DOUBLE_EQ(c.v, 0.75);
}

TEST(LoaderDAETest, EffectsGiveColoursAndTextures) {
    fakes::PlatformGuard guard;
    Loaded r = LoadFile(imptest::Data("dae/materials.dae"));
    ASSERT_EQ(r.status, 0);
    const auto& mats = r.model().materials;
    ASSERT_EQ(mats.size(), 5u);  // four from the library, "other" from a triangles element
    // A default material supplies the expected colours, so the test follows the defaults if they
    // change.
    const Material fresh;
    const Material& shiny = *mats[0];
    EXPECT_EQ(shiny.name, "shiny");
    EXPECT_FLOAT_EQ(shiny.emission[2], 0.3f);
    EXPECT_FLOAT_EQ(shiny.ambient[0], 0.4f);
    EXPECT_FLOAT_EQ(shiny.diffuse[3], 0.5f);
    EXPECT_FLOAT_EQ(shiny.displayColor[1], 0.8f);
    EXPECT_FLOAT_EQ(shiny.shininess, 12.5f);
    // Keyed by its id, as it has no name.
    EXPECT_FLOAT_EQ(mats[1]->diffuse[2], 0.75f);
    // Blinn is not read: the colours of a new material.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mats[2]->diffuse[i], fresh.diffuse[i]);
        EXPECT_EQ(mats[2]->ambient[i], fresh.ambient[i]);
    }
    // "wood" takes "wood-image", found without regard to letter case.
    EXPECT_NE(mats[3]->sourceImage, nullptr);
    EXPECT_EQ(mats[4]->name, "other");
    // (0, 2, 1) and (2, 1, 0) are (0, 1, 2) wound the other way.
    EXPECT_EQ(imptest::Shape(r.model()), "3:3");
    // Index 3 is "wood". A face that took "other" would have 4, so that material stays in the list
    // although the one face left does not use it.
    EXPECT_EQ(r.model().objects[0]->faces[0]->material, 3);
}

TEST(LoaderDAETest, AuthoringToolWarning) {
    struct Case {
        const char* tool;
        bool warned;
    };
    const Case cases[] = {
        {"Google SketchUp 7.1.6860", true},
        {"Google SketchUp 7.1", true},
        {"Google SketchUp 7.0.10247", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // A new guard for each case starts with an empty message list, so the counts below belong
        // to this case alone.
        fakes::PlatformGuard guard;
        // The asset block has to come first inside the root. A new root tag is written ahead of
        // it, and substr(9) removes the nine characters of "<COLLADA>" from the document that
        // follows.
        const std::string doc = "<COLLADA><asset><contributor><authoring_tool>" +
                                std::string(c.tool) + "</authoring_tool></contributor></asset>" +
                                OneGeometry(kPositions + Triangles("0 1 2", 1)).substr(9);
        Loaded r = LoadText(doc);
        // The warning does not stop the import.
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(guard.messages.shown.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            // rfind with start 0 can match at the beginning only, so this tests for a prefix and
            // leaves the rest of the message open.
            EXPECT_EQ(guard.messages.shown[0].rfind("This file is generated", 0), 0u);
        }
    }
}

TEST(LoaderDAETest, DocumentsThatAreRefused) {
    // The root name is matched with its letter case, so "collada" fails. The last four are
    // well-formed but lack a part: the geometries, the scene library, a scene in it, or a node in
    // the scene.
    const char* cases[] = {
        "",
        "not xml at all",
        "<COLLADA><library_geometries>",  // not well-formed
        "<collada/>",
        "<COLLADA><library_visual_scenes><visual_scene><node/></visual_scene>"
        "</library_visual_scenes></COLLADA>",
        "<COLLADA><library_geometries/></COLLADA>",
        "<COLLADA><library_geometries/><library_visual_scenes/></COLLADA>",
        "<COLLADA><library_geometries/><library_visual_scenes><visual_scene/>"
        "</library_visual_scenes></COLLADA>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        fakes::PlatformGuard guard;
        EXPECT_EQ(LoadText(text).status, 1);
        // A refusal is reported by the status alone; the reader itself shows no message.
        EXPECT_TRUE(guard.messages.shown.empty());
    }
    fakes::PlatformGuard guard;
    Loaded missing = LoadFile(imptest::Data("dae/no_such_file.dae"));
    EXPECT_EQ(missing.status, 1);
}

TEST(LoaderDAETest, TextIsDecodedByTheDocumentsEncoding) {
    const std::string name = "立方体";
    std::string cp932;
    // Without this check a failed conversion would leave `cp932` unusable, and the cases built
    // from it would no longer test the decoding.
    ASSERT_TRUE(platform::Utf8ToCodePage(932, name, cp932));
    // The id stands in the geometry and again in the url that instances it, so an object appears
    // only if both places are decoded alike.
    auto doc = [](const std::string& decl, const std::string& id) {
        return decl + "<COLLADA><library_geometries><geometry id=\"" + id + "\"><mesh>" +
               kPositions + Triangles("0 1 2", 1) +
               "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene>"
               "<node><instance_geometry url=\"#" +
               id + "\"/></node></visual_scene></library_visual_scenes></COLLADA>";
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // The expected name is the same UTF-8 text each time, whatever the bytes in the document. The
    // last case has neither a declaration nor valid UTF-8, and is expected to be read as code page
    // 932.
    const Case cases[] = {
        {"declared Shift_JIS", doc("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", cp932)},
        {"declared windows-31j", doc("<?xml version='1.0' encoding='windows-31j'?>", cp932)},
        {"declared UTF-8", doc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", name)},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + doc("", name)},
        {"no declaration, UTF-8", doc("", name)},
        {"no declaration, not UTF-8", doc("", cp932)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::PlatformGuard guard;
        Loaded r = LoadText(c.text);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.model().objects.size(), 1u);
        // The geometry has an id but no name attribute, so the object's name comes from the id.
        EXPECT_EQ(r.model().objects[0]->name, name);
    }
}

// The linear reading (one copy of the positions, a hash of the triangles)
// gives the model the literal reading gives: the same faces before the
// clean-up, and the same model after it.
TEST(LoaderDAETest, LinearReadingEqualsTheLiteralReading) {
    // The second element has texture coordinates, so its nine numbers are read in pairs: vertices
    // 2, 0, 6, -1 and 3, with the last pair cut in half. Its index 6 is beyond the four positions
    // of one copy, and its count of 3 promises more than the list holds.
    const std::string mixed = OneGeometry(
        kPositions +
        // Indices into later copies of the positions, reversed duplicates
        // across elements, out-of-range and negative indices.
        Triangles("0 1 2 2 3 0 6 5 4", 3) + Triangles("2 1 0 5 6 7 -1 2 3", 3, "#v", true) +
        Triangles("0 1 2 1 2 3 9 10 11", 3, "#w") + Triangles("3 2 1 0 0 0", 2, "#v", true) +
        Polylist("4 3 5", "0 1 2 3 2 1 0 14 15 16 17 -3", 3));
    std::vector<std::pair<std::string, std::string>> docs;
    for (const char* f : {"shared_positions.dae", "reversed_duplicates.dae", "instances.dae",
                          "materials.dae"}) {
        io::FileBytes bytes;
        ASSERT_TRUE(bytes.Load(imptest::Data(std::string("dae/") + f)));
        // The text is copied because `bytes` goes away at the end of each pass, while `docs` is
        // used after the loop.
        docs.emplace_back(f, std::string(bytes.text()));
    }
    for (const char* f : {"Collada/cube_with_2UVs.DAE", "Collada/cube_tristrips.dae"}) {
        io::FileBytes bytes;
        ASSERT_TRUE(bytes.Load(imptest::Corpus(f)));
        docs.emplace_back(f, std::string(bytes.text()));
    }
    docs.emplace_back("mixed", mixed);
    for (const auto& [what, text] : docs) {
        SCOPED_TRACE(what);
        fakes::PlatformGuard guard;
        Loaded fast = LoadText(text, false);
        Loaded literal = LoadText(text, true);
        // The statuses are compared with each other and not with 0, since what counts here is that
        // the readings agree.
        ASSERT_EQ(fast.status, literal.status);
        // The vertex lists are left out until both models are cleaned up, as the two readings may
        // differ in unused vertices up to that point.
        EXPECT_EQ(Signature(fast.model(), false), Signature(literal.model(), false));
        fast.doc->CleanUpModel(false);
        literal.doc->CleanUpModel(false);
        EXPECT_EQ(Signature(fast.model()), Signature(literal.model()));
    }
    // The mixed document does reach the later copies and drop duplicates.
    fakes::PlatformGuard guard;
    Loaded fast = LoadText(mixed);
    // Faces that lose corners to bad indices stay in the list, which is why the shape has entries
    // of 0 and 2 between the 3s and 4s.
    EXPECT_EQ(imptest::Shape(fast.model()), "11:3,3,0,3,3,3,2,3,4,3,4");
}

TEST(LoaderDAETest, CorpusTriangleTotalsAgreeWithAssimp) {
    // `assimp export FILE out.obj -ptv` gives 12 triangles for both; the strip
    // cube's 12 come from "tristrips", which this reader leaves out.
    struct Case {
        const char* file;
        size_t assimpTriangles;
        // The number of triangles this reader skips. For the strip cube 12 - 12 = 0 faces are
        // expected, and the load still has to return 0.
        size_t dropped;
    };
    const Case cases[] = {
        {"Collada/cube_with_2UVs.DAE", 12, 0},
        {"Collada/cube_tristrips.dae", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fakes::PlatformGuard guard;
        // Unlike LoadFile, this goes through the LoadDAE entry, which fills a whole document.
        const std::string path = imptest::Corpus(c.file);
        auto doc = imptest::FreshDoc(path);
        testing::internal::CaptureStdout();
        ASSERT_EQ(LoadDAE(path, doc.get()), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(imptest::FaceCount(*doc->model), c.assimpTriangles - c.dropped);
        // Three corners per face also rules out faces that were counted but lost a corner.
        EXPECT_EQ(imptest::CornerCount(*doc->model), 3 * (c.assimpTriangles - c.dropped));
    }
}

// ---------------------------------------------------------------------------
// Hostile documents: each ends with a status, quickly, without a crash.

std::string LibraryScene(const std::string& libraryNodes, const std::string& scene) {
    // Geometry "g" is a single triangle. Library nodes give objects only when the scene instances
    // them, so the object count tells how often "g" was reached.
    return "<COLLADA><library_geometries><geometry id=\"g\"><mesh>" + kPositions +
           Triangles("0 1 2", 1) +
           "</mesh></geometry></library_geometries><library_nodes>" + libraryNodes +
           "</library_nodes><library_visual_scenes><visual_scene>" + scene +
           "</visual_scene></library_visual_scenes></COLLADA>";
}

TEST(LoaderDAETest, InstanceCyclesAreNotFollowed) {
    fakes::PlatformGuard guard;
    // A node that instances itself, and two that instance each other.
    Loaded self = LoadText(LibraryScene(
        "<node id=\"a\"><node><instance_geometry url=\"#g\"/></node>"
        "<node><instance_node url=\"#a\"/></node></node>",
        "<node><instance_node url=\"#a\"/></node>"));
    EXPECT_EQ(self.status, 0);
    // The one object comes from the first inner node; the second leads back to "a", which is still
    // being expanded, and adds nothing.
    EXPECT_EQ(self.model().objects.size(), 1u);
    Loaded pair = LoadText(LibraryScene(
        "<node id=\"b\"><node><instance_geometry url=\"#g\"/></node>"
        "<node><instance_node url=\"#c\"/></node></node>"
        "<node id=\"c\"><node><instance_geometry url=\"#g\"/></node>"
        "<node><instance_node url=\"#b\"/></node></node>",
        "<node><instance_node url=\"#b\"/></node><node><instance_node url=\"#c\"/></node>"));
    EXPECT_EQ(pair.status, 0);
    // From the scene, "b" gives its own triangle and that of "c", where the way back to "b" is
    // cut; entering at "c" gives two more. So a node is barred only while it is being expanded,
    // not for good after its first use: 2 + 2 = 4.
    EXPECT_EQ(pair.model().objects.size(), 4u);
}

TEST(LoaderDAETest, DeepNestingAndLongChainsKeepToTheHeap) {
    fakes::PlatformGuard guard;
    constexpr int kDepth = 100000;
    // 100,000 nested nodes: refused before the XML parser sees them.
    std::string open, close;
    for (int i = 0; i < kDepth; ++i) {
        open += "<node>";
        close += "</node>";
    }
    EXPECT_EQ(LoadText(LibraryScene("", open + "<instance_geometry url=\"#g\"/>" + close)).status,
              1);
    // Nesting as deep as the parser is given still imports.
    open.clear();
    close.clear();
    // COLLADA, the scene library and the scene lie around these nodes and the instance lies
    // inside, four more levels. The whole document is therefore kMaxXmlDepth - 1 deep, just under
    // the limit.
    for (size_t i = 0; i < io::kMaxXmlDepth - 5; ++i) {
        open += "<node>";
        close += "</node>";
    }
    Loaded deep = LoadText(LibraryScene("", open + "<instance_geometry url=\"#g\"/>" + close));
    EXPECT_EQ(deep.status, 0);
    EXPECT_EQ(deep.model().objects.size(), 1u);
    // A chain of 100,000 library nodes, each instancing the next.
    std::string chain;
    // These nodes are siblings, so the XML itself is shallow and passes the depth check. The depth
    // arises when the instances are followed, and 100,000 steps of recursion could use up the
    // stack.
    for (int i = 0; i < kDepth; ++i)
        chain += "<node id=\"n" + std::to_string(i) + "\"><instance_node url=\"#n" +
                 std::to_string(i + 1) + "\"/></node>";
    // The last node ends the chain with the only geometry, so the one object below shows that it
    // was followed to the end.
    chain += "<node id=\"n" + std::to_string(kDepth) + "\"><instance_geometry url=\"#g\"/></node>";
    Loaded r = LoadText(LibraryScene(chain, "<node><instance_node url=\"#n0\"/></node>"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.model().objects.size(), 1u);
}

TEST(LoaderDAETest, ExponentialInstancingIsCapped) {
    fakes::PlatformGuard guard;
    // Each level instances the one below twice: 2^60 instances.
    std::string nodes = "<node id=\"l0\"><instance_geometry url=\"#g\"/></node>";
    // The number of instances doubles with each level while the text grows by one node, so the
    // size of the document says nothing about the work in it.
    for (int i = 1; i <= 60; ++i) {
        const std::string below = "<node><instance_node url=\"#l" + std::to_string(i - 1) +
                                  "\"/></node>";
        nodes += "<node id=\"l" + std::to_string(i) + "\">" + below + below + "</node>";
    }
    const std::string text = LibraryScene(nodes, "<node><instance_node url=\"#l60\"/></node>");
    // A lower budget than the default (millions), so that the test stays quick.
    LoaderDAE::Limits limits;
    // Fourteen levels already come to 2^14 = 16,384 instances, so the sixty levels are far over
    // this budget.
    limits.maxWork = 10000;
    Loaded r = LoadText(text, false, limits);
    EXPECT_EQ(r.status, 1);
    // Refused before anything was made.
    EXPECT_TRUE(r.model().objects.empty());
}

// About 59 KB: a library node naming an empty geometry 1,950 times, and 20
// levels above it that each instance the level below twice (2 G instances,
// none with a vertex).
std::string EmptyInstancingBomb() {
    // The lowest node alone gives 1,950 instances. Twenty doublings make that 1,950 x 1,048,576, a
    // little over two billion. A budget that counted just vertices or faces would add up to
    // nothing here.
    std::string level0 = "<node id=\"l0\">";
    for (int i = 0; i < 1950; ++i) level0 += "<instance_geometry url=\"#e\"/>";
    level0 += "</node>";
    std::string nodes = level0;
    for (int i = 1; i <= 20; ++i) {
        const std::string below =
            "<node><instance_node url=\"#l" + std::to_string(i - 1) + "\"/></node>";
        nodes += "<node id=\"l" + std::to_string(i) + "\">" + below + below + "</node>";
    }
    return "<COLLADA><library_geometries><geometry id=\"e\"><mesh/></geometry>"
           "</library_geometries><library_nodes>" +
           nodes +
           "</library_nodes><library_visual_scenes><visual_scene><node><instance_node "
           "url=\"#l20\"/></node></visual_scene></library_visual_scenes></COLLADA>";
}

TEST(LoaderDAETest, InstancesOfEmptyGeometriesCountTowardsTheBudget) {
    const std::string text = EmptyInstancingBomb();
    // These bounds keep the document at the size described above, so a change to the builder
    // cannot quietly turn this into a different test.
    ASSERT_GT(text.size(), 55000u);
    ASSERT_LT(text.size(), 62000u);
    // In a child process, stopped after 60 s, so that a run-away import
    // cannot take the test run (or the machine) with it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The alarm's signal ends the process by default, and the parent then sees a child killed
        // by a signal instead of one that exited.
        alarm(60);
#if !defined(__SANITIZE_ADDRESS__)
        // This caps the address space at 4 GiB. It is left out under AddressSanitizer, which
        // reserves far more address space than that for its own bookkeeping.
        rlimit limit{size_t{4} << 30, size_t{4} << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        fakes::PlatformGuard guard;
        // No limits are passed, so it is the loader's default budget that has to refuse the
        // document.
        Loaded r = LoadText(text);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const bool refused = r.status == 1 && r.model().objects.empty();
        // Peak resident memory (KiB): well under what the objects would take.
        const bool small = usage.ru_maxrss < 512 * 1024;
        // _exit ends the child without running exit handlers or flushing output buffers copied
        // from the parent. The code tells the parent what happened: 0 for a refusal in little
        // memory, 2 for one that used too much, 1 for no refusal.
        _exit(refused && small ? 0 : (refused ? 2 : 1));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code read below has a meaning only if the child exited by itself; after a crash or
    // the alarm this stops the test and names the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << (WEXITSTATUS(status) == 2 ? "too much memory" : "not refused");
}

TEST(LoaderDAETest, HeavyInstancingOfRealGeometryStillImports) {
    fakes::PlatformGuard guard;
    // A triangle geometry named 2,000 times by a node that is instanced ten
    // times: 20,000 objects from 60 KB.
    std::string nodes = "<node id=\"h\">";
    // 2,000 instances here times ten below is a large but legitimate load, which the default
    // budget must let through.
    for (int i = 0; i < 2000; ++i) nodes += "<instance_geometry url=\"#g\"/>";
    nodes += "</node><node id=\"t\">";
    for (int i = 0; i < 10; ++i) nodes += "<node><instance_node url=\"#h\"/></node>";
    nodes += "</node>";
    Loaded r = LoadText(LibraryScene(nodes, "<node><instance_node url=\"#t\"/></node>"));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.model().objects.size(), 20000u);
    // The last instance takes the geometry itself: it looks like every copy.
    const ModelObject& first = *r.model().objects.front();
    const ModelObject& last = *r.model().objects.back();
    ASSERT_EQ(last.faces.size(), first.faces.size());
    ASSERT_EQ(last.vertices.size(), first.vertices.size());
    // Handing over the geometry itself must still tie it to the model as the copies are tied.
    EXPECT_EQ(last.model, &r.model());
    for (size_t i = 0; i < last.vertices.size(); ++i) {
        EXPECT_EQ(last.vertices[i]->index, first.vertices[i]->index);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(last.vertices[i]->pos[k], first.vertices[i]->pos[k]);
    }
    // Vertex addresses differ from object to object, so corners are compared by their vertex's
    // place in the object's own list. A corner that still pointed into another object would give
    // -1.
    auto position = [](const ModelObject& o, const ModelVertex* v) {
        for (size_t i = 0; i < o.vertices.size(); ++i)
            if (o.vertices[i].get() == v) return static_cast<int>(i);
        return -1;
    };
    for (size_t c = 0; c < 3; ++c) {
        const ModelHalfEdge& a = *first.faces[0]->corners[c];
        const ModelHalfEdge& b = *last.faces[0]->corners[c];
        // The corners form a ring: from corner 0 the next is 1 and the previous is 2.
        EXPECT_EQ(b.next, last.faces[0]->corners[(c + 1) % 3].get());
        EXPECT_EQ(b.prev, last.faces[0]->corners[(c + 2) % 3].get());
        EXPECT_EQ(position(last, b.vertex), position(first, a.vertex));
        EXPECT_EQ(b.flap.width, a.flap.width);
    }
}

TEST(LoaderDAETest, BadIndicesCountsAndMissingPartsAreSafe) {
    struct Case {
        const char* what;
        std::string mesh;
        // The expected shape, traced for the first case: "-1 0 1" and "0 1 2147483647" each lose
        // the bad index and keep two corners, "0 1 2" keeps three, and both polygons lose one
        // corner. That gives "4:2,2,3,2,2".
        const char* shape;
    };
    // A count larger than the list ends with the last whole triangle: "0 1 2 0 2" gives one. A
    // polygon that claims too many corners takes the indices that are left, four here, and the
    // next one gets none. A bad texture index does not cost the corner. The short list has one
    // whole position in its five numbers, so of "0 0 1" the two zeros remain.
    const Case cases[] = {
        {"negative and huge indices",
         kPositions + Triangles("-1 0 1 0 1 2147483647 0 1 2", 3) +
             Polylist("3 3", "-5 0 1 2147483647 1 2", 2),
         "4:2,2,3,2,2"},
        {"count far beyond the list", kPositions + Triangles("0 1 2 0 2", 2147483647), "4:3"},
        {"huge offsets",
         kPositions + "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" "
                      "offset=\"2147483647\"/><input semantic=\"TEXCOORD\" source=\"#t\" "
                      "offset=\"-2147483648\"/><p>0 1 2 3 4 5</p></triangles>",
         "4:"},
        {"huge vcount",
         kPositions + Polylist("2147483647 2147483647", "0 1 2 3", 2147483647), "4:4,0"},
        {"negative vcount", kPositions + Polylist("-3 3", "0 1 2", 2), "4:0,3"},
        {"texture indices out of range", kPositions + Triangles("0 -7 1 99 2 3", 1, "#v", true),
         "4:3"},
        {"empty elements",
         "<source id=\"p\"><float_array count=\"0\"/></source><vertices id=\"v\"><input "
         "semantic=\"POSITION\" source=\"#p\"/></vertices>" +
             Triangles("", 1) + "<polylist count=\"1\"><input semantic=\"VERTEX\"/><vcount/><p/>"
                                "</polylist><triangles/><triangles count=\"x\"/>",
         "0:"},
        {"missing references",
         "<vertices id=\"v\"><input semantic=\"POSITION\"/></vertices>" + Triangles("0 1 2", 1) +
             Triangles("0 1 2", 1, "#nothing") + Triangles("0 1 2", 1, ""),
         "0:0,0,0"},
        {"short position list",
         "<source id=\"p\"><float_array count=\"9\">1 2 3 4 5</float_array></source><vertices "
         "id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" +
             Triangles("0 0 1", 1),
         "1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::PlatformGuard guard;
        Loaded r = LoadText(OneGeometry(c.mesh));
        // Bad numbers cost corners or faces, but not the import.
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(imptest::Shape(r.model()), c.shape);
        r.doc->CleanUpModel(false);  // the post-load passes cope with what is left
    }
}

TEST(LoaderDAETest, MissingAttributesAndTextsAreSafe) {
    fakes::PlatformGuard guard;
    const std::string text =
        "<COLLADA><asset><contributor><authoring_tool/></contributor></asset>"
        "<library_images><image><init_from/></image><image id=\"x-image\"/></library_images>"
        "<library_materials><material><instance_effect/></material>"
        "<material name=\"x\"><instance_effect url=\"#\"/></material></library_materials>"
        "<library_effects><effect><profile_COMMON><technique><phong><diffuse><color/>"
        "<texture/></diffuse><shininess><float/></shininess></phong></technique>"
        "</profile_COMMON></effect><effect name=\"\"><profile_COMMON><technique><lambert>"
        "<emission><color>0.5</color></emission><diffuse><texture/></diffuse></lambert>"
        "</technique></profile_COMMON></effect></library_effects>"
        "<library_geometries><geometry><mesh/></geometry><geometry id=\"g\"/></library_geometries>"
        "<library_nodes><node/><node id=\"\"/></library_nodes>"
        "<library_visual_scenes><visual_scene><node><matrix>1 2 3</matrix><matrix/>"
        "<instance_geometry/><instance_geometry url=\"\"/><instance_geometry url=\"#g\"/>"
        "<instance_node/></node><node><instance_node url=\"#\"/></node><node><instance_node "
        "url=\"x\"/></node></visual_scene></library_visual_scenes></COLLADA>";
    Loaded r = LoadText(text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.model().objects.size(), 1u);
    // Only the second effect has an emission, so the 0.5 shows which of the two the second
    // material got. Its colour text has one number instead of four, and that number goes into the
    // first component.
    ASSERT_EQ(r.model().materials.size(), 2u);
    // Both effects without a name are keyed "#", as is the second material.
    EXPECT_FLOAT_EQ(r.model().materials[1]->emission[0], 0.5f);
}

}  // namespace

namespace {

// The nesting measure never says less than TinyXML nests: constructs that
// TinyXML reads over without nesting must not hide an element from it.
TEST(LoaderDAETest, NestingMeasureFollowsTheParser) {
    struct Case {
        const char* text;
        size_t depth;  // what the measure gives
    };
    // A ">" inside quotes does not end a tag, and tags inside comments and CDATA do not count: the
    // third text has depth 1. The broken declarations and tags are included because the measure
    // must follow where TinyXML goes on reading, not what the XML standard says.
    const Case cases[] = {
        {"<a><b><c/></b></a>", 3},
        {"<a x='>' y=\"/>\"><b/></a>", 2},
        {"<a><!-- <b><b> --><![CDATA[<b><b>]]></a>", 1},
        {"<?xml version=\"1.0\" x=\"<a>\"?><a><b/></a>", 2},
        {"<a><?xml version=\"</a></a>\"?><b><c>t</c></b></a>", 3},
        {"<a><?xml x=\"<b><c>\"?></c></b></a>", 2},
        {"<a><1 \"<b><c>\"></c></b></a>", 2},
        {"<a><!DOCTYPE \"<b><c>\"></c></b></a>", 2},
        {"<a>< b><c>t</c></a>", 2},
        {"<\x7fxml><\x7f><\xc3\xa9/></\x7f></\x7fxml>", 3},
        {"<a><?xml \xEF\xBB\xBFversion=\xEF\xBF\xBF\"</a></a>\"?><b><c>t</c></b></a>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(io::XmlNestingDepth(c.text), c.depth);
        TiXmlDocument doc;
        doc.Parse(c.text, nullptr, TIXML_ENCODING_UTF8);
        // The measure may be too high but not too low. It decides whether the parser gets a
        // document at all, so a value below the real depth would let one through that nests deeper
        // than the limit allows.
        EXPECT_LE(io::XmlTreeDepth(doc), io::XmlNestingDepth(c.text));
    }
}

}  // namespace
