/*
 * Builds document fixtures in memory, flattens a document to text and finds the first line where
 * two such texts part, so that a test can write a document, load it back and compare the two
 * dumps. The fixtures are put together field by field on top of a model from the builders. The
 * dump replaces pointers by list positions, which lets documents at different addresses match.
 * Besides the document it reads the global NoMaterialFlag, so a dump depends on that flag's value
 * at the time it is taken. The byte and seed helpers work on files and share no state with the
 * rest.
 */
#include "WorkFileTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "support/ModelBuilders.h"

namespace wftest {

namespace {

// Fills the w * h * 3 bytes with a ramp that wraps at 256: seed 3 starts 3, 10, 17 and byte 37 is
// 262 - 256 = 6. Different seeds give different pixels for the same size. The image comes from
// new, and the callers hand it straight to SetTextureImage.
TextureImage* Pattern(int w, int h, int seed) {
    auto* img = new TextureImage;
    img->Allocate(w, h);
    for (int i = 0; i < w * h * 3; ++i) img->pixels[i] = static_cast<uint8_t>(i * 7 + seed);
    return img;
}

}  // namespace

std::unique_ptr<PMdoc> MakeRichDocument(bool withLock) {
    auto doc = builders::MakeCubeSphere(2);
    Model3D& m = *doc->model;
    m.objects[0]->name = "球～－テスト";
    auto plain = std::make_unique<Material>();
    plain->name = "plain";
    plain->SetColor(0.2f, 0.4f, 0.6f);
    plain->shininess = 12.5f;
    auto textured = std::make_unique<Material>();
    textured->name = "木目";
    // 6 x 5 has no side that is a power of two, and a row is 18 bytes, not a multiple of four.
    textured->SetTextureImage(Pattern(6, 5, 3));
    m.materials.push_back(std::move(plain));
    m.materials.push_back(std::move(textured));
    int k = 0;
    for (auto& f : m.objects[0]->faces) {
        // Cycles through -1, 0 and 1 as k grows. Index 1 needs both materials pushed above, and -1
        // is no position in the list.
        f->material = (k % 3) - 1;
        for (auto& c : f->corners) {
            // k moves on per face, so the corners of one face share u and v. Eighths and quarters
            // are exact in binary, so going through float would not change them.
            c->u = 0.125 * (k % 8);
            c->v = 0.25 * (k % 4);
            c->lineColor[1] = 0.5f;
        }
        ++k;
    }
    m.objects[0]->edges[3]->designation = 1;
    m.objects[0]->edges[5]->designation = 2;
    m.objects[0]->edges[7]->splitMark = 1;
    // Must come before the figure is touched: the next line dereferences doc->development.
    builders::Unfold(*doc);
    DevFigure& fig = *doc->development;
    fig.parts[0]->name = "パーツ1";
    auto t1 = std::make_unique<TKstring>();
    // The empty middle entry must survive as a line of its own; the dump shows it as [].
    t1->lines = {"こんにちは", "", "line three"};
    t1->font = "ＭＳ ゴシック";
    t1->size = 24;
    t1->lineSpacing = 3;
    // The three bytes differ (16, 32, 48), so a swapped colour order changes the dumped number,
    // 1056816.
    t1->color = 0x102030;
    t1->bounds = {10, 20, 30, 12};
    auto t2 = std::make_unique<TKstring>();
    // Font, size, spacing and colour are not set here, so this text carries the TKstring defaults,
    // next to a negative x.
    t2->lines = {"x"};
    t2->bounds = {-5, 7.5, 4, 4};
    fig.texts.push_back(std::move(t1));
    fig.texts.push_back(std::move(t2));
    for (int i = 0; i < 2; ++i) {
        fig.imageMaterials.push_back(std::make_unique<Material>());
        // The figure's imageMaterials owns the material and the image only points at it. The
        // pointer outlives growth of the vector, because only the unique_ptr moves.
        Material* mat = fig.imageMaterials.back().get();
        // Seeds 11 and 12 give the two images different checksums, so exchanging them shows in the
        // dump.
        mat->SetTextureImage(Pattern(8, 4, 11 + i));
        auto im = std::make_unique<TKimage>();
        im->material = mat;
        im->bounds = {100.0 + i, 50, 40, 20};
        (i == 0 ? fig.imagesAbove : fig.imagesBelow).push_back(std::move(im));
    }
    // A group of the two texts: the layout keeps no groups.
    auto g = std::make_unique<TKgroup>();
    // t1 and t2 are empty after the moves above, so the texts are reached through the figure,
    // which still owns them. Children and parent are set by hand and must agree.
    g->children = {fig.texts[0].get(), fig.texts[1].get()};
    fig.texts[0]->parent = g.get();
    fig.texts[1]->parent = g.get();
    fig.groups.push_back(std::move(g));
    // Runs once the children are in place, and through the list because g has been moved from.
    fig.groups.back()->RecalcBounds();
    fig.scale = 1.5;
    fig.mirrored = 0;
    DocSettings& s = doc->settings;
    s.paper.iPageType = CPaper::kCustomPaper;
    s.paper.dCustomWidth = 250.5;
    s.paper.dCustomHeight = 333.25;
    s.paper.bLandscape = 1;
    s.paper.dPageMarginSide = 7;
    s.paper.dPageMarginTop = 9;
    s.iYamaLineType = 2;
    s.iTaniLineType = 3;
    s.iCutLineType = 1;
    s.mountainDash[0] = 3;
    s.mountainDash[1] = 1.5;
    s.valleyDash[2] = 0.75;
    s.bDrawNumber = 1;
    s.bDrawWhiteBkLine = 1;
    s.outputMarks = 1;
    s.iAngleEps = 170;
    s.iEdgeNumberFontSize = 8;
    s.defaultFlapWidth = 6.5;
    doc->author = "作者";
    doc->comment = "コメント\n二行目";
    // The line kinds follow the settings.
    ClassifyPartEdgeLines(fig);
    if (withLock) {
        doc->lockLevel = 1;
        doc->pass = "secret";
        doc->passSet = 1;
        doc->showAuthor = 1;
    }
    return doc;
}

std::unique_ptr<PMdoc> MakePlainDocument() {
    auto doc = builders::MakeCube(4.0);
    auto mat = std::make_unique<Material>();
    mat->name = "red";
    mat->SetColor(1, 0, 0);
    doc->model->materials.push_back(std::move(mat));
    // Index 0 names the red material only as long as MakeCube leaves the material list empty.
    doc->model->objects[0]->faces[0]->material = 0;
    return doc;
}

namespace {

// Prints the size and a 32-bit FNV-1a hash of the pixels instead of the pixels themselves. The
// hash relies on unsigned wrap-around. A null image prints "none", which differs from an image of
// size zero.
void DumpImage(std::ostream& o, const TextureImage* img) {
    if (!img) {
        o << "none";
        return;
    }
    o << img->width << "x" << img->height << ":";
    uint32_t h = 2166136261u;
    for (int i = 0; i < img->width * img->height * 3; ++i) h = (h ^ img->pixels[i]) * 16777619u;
    o << h;
}

}  // namespace

std::string DumpDocument(const PMdoc& doc, bool mode4) {
    std::ostringstream o;
    // Seventeen significant digits tell any two different doubles apart, so equal text means equal
    // values.
    o.precision(17);
    o << "lock " << doc.lockLevel << " " << int(doc.passSet);
    if (!mode4) o << " " << int(doc.showAuthor);
    o << "\n";
    const Model3D& m = *doc.model;
    o << "model " << m.size << " " << m.center[0] << " " << m.center[1] << " " << m.center[2]
      << "\n";
    for (const auto& obj : m.objects) {
        o << "object " << obj->name << " " << int(obj->visible) << "\n";
        // Finds the position by address; -1 stands for a null pointer or a vertex outside this
        // object.
        auto vertexNo = [&](const ModelVertex* v) {
            for (size_t i = 0; i < obj->vertices.size(); ++i)
                if (obj->vertices[i].get() == v) return static_cast<long>(i);
            return -1L;
        };
        auto faceNo = [&](const ModelFace* f) {
            for (size_t i = 0; i < obj->faces.size(); ++i)
                if (obj->faces[i].get() == f) return static_cast<long>(i);
            return -1L;
        };
        for (const auto& v : obj->vertices)
            o << " v " << v->pos[0] << " " << v->pos[1] << " " << v->pos[2] << "\n";
        for (const auto& f : obj->faces) {
            // Stays -1 when the face has no part, when there is no development, or when the part
            // is not in its list.
            long part = -1;
            if (f->part && doc.development)
                for (size_t i = 0; i < doc.development->parts.size(); ++i)
                    if (doc.development->parts[i].get() == f->part) part = static_cast<long>(i);
            o << " f " << f->material << " " << part << " " << f->normal[0] << " " << f->normal[1]
              << " " << f->normal[2] << " " << f->planeD << "\n";
            for (const auto& c : f->corners) {
                // After "twin", -2 means no twin, -1 a twin whose face is not in this object, and
                // otherwise it is the face number.
                o << "  c " << vertexNo(c->vertex) << " " << c->pos2d[0] << " " << c->pos2d[1]
                  << " " << c->u << " " << c->v << " " << c->flap.hasFlap << " " << c->flap.width
                  << " " << c->flap.angle1 << " " << c->flap.angle2 << " "
                  << c->flap.fillColor[0] << " " << c->flap.fillColor[1] << " "
                  << c->flap.fillColor[2] << " " << c->lineColor[0] << " " << c->lineColor[1]
                  << " " << c->lineColor[2] << " twin " << (c->twin ? faceNo(c->twin->face) : -2)
                  << " joined " << (c->joinedTwin != nullptr) << "\n";
            }
        }
        for (const auto& e : obj->edges)
            o << " e " << faceNo(e->a ? e->a->face : nullptr) << " "
              << faceNo(e->b ? e->b->face : nullptr) << " " << vertexNo(e->v1) << " "
              << vertexNo(e->v2) << " " << int(e->splitMark) << " " << e->designation << " "
              << e->foldAngle << "\n";
    }
    for (const auto& mat : m.materials) {
        o << "material " << mat->name;
        for (float f : mat->ambient) o << " " << f;
        for (float f : mat->diffuse) o << " " << f;
        for (float f : mat->emission) o << " " << f;
        for (float f : mat->specular) o << " " << f;
        o << " " << mat->shininess;
        for (float f : mat->displayColor) o << " " << f;
        o << " ";
        DumpImage(o, mat->sourceImage);
        o << "\n";
    }
    // Without a development no "dev" line is written, so a missing development differs from an
    // empty one.
    if (const DevFigure* fig = doc.development.get()) {
        o << "dev " << fig->scale << " " << int(fig->mirrored) << " " << fig->extent.x << " "
          << fig->extent.y << " " << fig->extent.w << " " << fig->extent.h << "\n";
        for (const auto& p : fig->parts) {
            long oi = -1;
            for (size_t i = 0; i < m.objects.size(); ++i)
                if (m.objects[i].get() == p->object) oi = static_cast<long>(i);
            o << "part " << oi << " " << p->bounds.x << " " << p->bounds.y << " " << p->bounds.w
              << " " << p->bounds.h << " faces " << p->faces.size();
            if (!mode4) o << " name " << p->name;
            o << "\n";
            // Names a corner as face/corner within the part's object, such as 3/1. Null gives "-",
            // and a corner not found there gives an empty string.
            auto corner = [&](const ModelHalfEdge* c) {
                std::ostringstream w;
                if (!c) return std::string("-");
                const ModelObject& obj = *p->object;
                for (size_t i = 0; i < obj.faces.size(); ++i)
                    for (size_t j = 0; j < obj.faces[i]->corners.size(); ++j)
                        if (obj.faces[i]->corners[j].get() == c) w << i << "/" << j;
                return w.str();
            };
            for (const auto& l : p->outline)
                o << " line " << int(l->flat) << " " << l->boundaryStyle << " " << corner(l->a)
                  << " " << corner(l->b) << " kind " << l->lineKind << "\n";
        }
        for (const auto& t : fig->texts) {
            o << "text " << t->bounds.x << " " << t->bounds.y << " " << t->bounds.w << " "
              << t->bounds.h << " " << t->lineSpacing << " " << t->color << " " << t->size << " "
              << t->font;
            for (const auto& l : t->lines) o << " [" << l << "]";
            o << "\n";
        }
        // The heading is printed even for an empty list, so an image that moves from above to
        // below the parts changes the dump.
        for (const auto* list : {&fig->imagesAbove, &fig->imagesBelow}) {
            o << "images\n";
            for (const auto& im : *list) {
                o << " image " << im->bounds.x << " " << im->bounds.y << " " << im->bounds.w << " "
                  << im->bounds.h << " ";
                // Placed images are compared by powerOfTwoImage, while the model's materials above
                // use sourceImage.
                DumpImage(o, im->material ? im->material->powerOfTwoImage : nullptr);
                o << "\n";
            }
        }
    }
    const DocSettings& s = doc.settings;
    // The first five flags run together without spaces, NoMaterialFlag being the fourth digit.
    o << "settings " << int(s.bDrawFlap) << int(s.bDrawNumber) << int(s.bEdgeIdReverse)
      << NoMaterialFlag << int(s.bCullEdge) << " " << s.iAngleEps << " " << int(s.bDrawWhiteBkLine)
      << " " << s.iYamaLineType << " " << s.iTaniLineType << " " << s.iCutLineType << " "
      << s.iEdgeNumberFontSize << " paper " << s.paper.iPageType << " " << s.paper.dCustomWidth
      << " " << s.paper.dCustomHeight << " " << s.paper.bLandscape << " "
      << s.paper.dPageMarginSide << " " << s.paper.dPageMarginTop << " dash";
    for (double d : s.mountainDash) o << " " << d;
    for (double d : s.valleyDash) o << " " << d;
    o << " " << int(s.outputMarks) << " " << s.defaultFlapWidth << "\n";
    // A comment with a line break takes up several dump lines, which shifts the numbers
    // FirstDifference reports.
    if (!mode4) o << "author " << doc.author << "\ncomment " << doc.comment << "\n";
    return o.str();
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Opening truncates an existing file, and the temporary stream closes at the end of the
    // statement, so the bytes can be read back at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void KeepFuzzSeed(const std::string& reader, const std::string& name, const std::string& path) {
    const char* dir = std::getenv("FOLDERON_FUZZ_SEED_DIR");
    if (!dir || !*dir) return;
    const std::filesystem::path target = std::filesystem::path(dir) / reader;
    std::error_code ec;
    // The overloads with an error code report failure through ec instead of throwing, so a seed
    // that cannot be copied does not fail the test.
    std::filesystem::create_directories(target, ec);
    std::filesystem::copy_file(path, target / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace wftest

namespace wftest {
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int n = 1;; ++n) {
        // Both streams are read before either result is tested, which keeps them on the same line
        // number.
        const bool gx = static_cast<bool>(std::getline(x, lx));
        const bool gy = static_cast<bool>(std::getline(y, ly));
        if (!gx && !gy) return {};
        if (gx != gy || lx != ly)
            return "line " + std::to_string(n) + ":\n  " + (gx ? lx : "<end>") + "\n  " + (gy ? ly : "<end>");
    }
}
}  // namespace wftest
