// Mirror partners across x = 0, and the other whole-model and whole-figure
// operations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Globals.h"
#include "core/figure/LineKinds.h"
#include "core/edit/MirrorOps.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

using Points = std::vector<std::array<double, 3>>;
using Faces = std::vector<std::vector<int>>;

std::vector<ModelEdge*> AllEdges(const Model3D& model) {
    std::vector<ModelEdge*> out;
    for (const auto& obj : model.objects)
        for (const auto& e : obj->edges) out.push_back(e.get());
    return out;
}

std::vector<ModelEdge*> Partners(const Model3D& model) {
    std::vector<ModelEdge*> out;
    for (ModelEdge* e : AllEdges(model)) out.push_back(e->partner);
    return out;
}

// Separate triangles, each with a mirror image across x = 0 whose points are
// moved by up to `noise`: some pairs fall inside the tolerance, some outside,
// and some only inside the end-point test but not the key window. A few
// triangles straddle the plane.
std::unique_ptr<PMdoc> NoisyMirroredSoup(int triangles, double noise, uint32_t seed) {
    builders::Lcg rng(seed);
    Points pts;
    Faces faces;
    for (int t = 0; t < triangles; ++t) {
        std::array<std::array<double, 3>, 3> tri;
        const bool straddle = t % 7 == 0;
        for (auto& p : tri) {
            p = {straddle ? rng.Uniform(-0.2, 0.2) : rng.Uniform(0.05, 1.0), rng.Uniform(-1, 1),
                 rng.Uniform(-1, 1)};
        }
        const int base = static_cast<int>(pts.size());
        for (const auto& p : tri) pts.push_back(p);
        faces.push_back({base, base + 1, base + 2});
        if (t % 5 == 4) continue;  // no image
        for (int k = 2; k >= 0; --k) {
            const auto& p = tri[static_cast<size_t>(k)];
            pts.push_back({-p[0] + rng.Uniform(-noise, noise), p[1] + rng.Uniform(-noise, noise),
                           p[2] + rng.Uniform(-noise, noise)});
        }
        faces.push_back({base + 3, base + 4, base + 5});
    }
    return builders::MakeFromFaces(pts, faces);
}

TEST(MirrorPartnersTest, SymmetricModelGivesMutualPartnersAcrossThePlane) {
    fakes::PlatformGuard guard;
    auto doc = builders::MakeUvSphere(16, 8);
    Model3D& model = *doc->model;
    FindMirrorPartnerEdges(&model);
    const double tol = std::pow(0.005 * model.size, 2);
    size_t paired = 0;
    for (ModelEdge* e : AllEdges(model)) {
        // An edge on the plane is its own image and has no other.
        if (std::fabs(e->a->vertex->pos[0] + e->a->next->vertex->pos[0]) < 2e-9) continue;
        ASSERT_NE(e->partner, nullptr);
        ++paired;
        ModelEdge* p = e->partner;
        EXPECT_EQ(p->partner, e);
        EXPECT_NE(e->visited, p->visited);
        // The partner's end points are the mirror images of this edge's.
        const double* a1 = e->a->vertex->pos;
        const double* a2 = e->a->next->vertex->pos;
        const double* b1 = p->a->vertex->pos;
        const double* b2 = p->a->next->vertex->pos;
        auto mirrors = [&](const double* x, const double* y) {
            return std::pow(x[0] + y[0], 2) + std::pow(x[1] - y[1], 2) + std::pow(x[2] - y[2], 2) <
                   tol;
        };
        EXPECT_TRUE((mirrors(a1, b1) && mirrors(a2, b2)) || (mirrors(a1, b2) && mirrors(a2, b1)));
    }
    EXPECT_GT(paired, 0u);
    EXPECT_TRUE(InvariantsHold(*doc));
}

TEST(MirrorPartnersTest, EdgeOnThePlaneIsPositiveAndPairsWithANegativeOne) {
    // Two triangles sharing nothing: one has an edge on x = 0, the other the
    // same edge a hair to the negative side.
    auto doc = builders::MakeFromFaces(
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-1e-9, 1, 0}, {-1e-9, 0, 0}, {-1, 0, 0}},
        {{0, 1, 2}, {3, 4, 5}});
    Model3D& model = *doc->model;
    FindMirrorPartnerEdges(&model);
    ModelEdge* onPlane = nullptr;
    ModelEdge* negative = nullptr;
    for (ModelEdge* e : AllEdges(model)) {
        const double x1 = e->a->vertex->pos[0], x2 = e->a->next->vertex->pos[0];
        if (x1 == 0 && x2 == 0) onPlane = e;
        if (x1 == -1e-9 && x2 == -1e-9) negative = e;
    }
    ASSERT_TRUE(onPlane && negative);
    EXPECT_EQ(onPlane->visited, 0);
    EXPECT_EQ(negative->visited, 1);
    EXPECT_EQ(onPlane->partner, negative);
    EXPECT_EQ(negative->partner, onPlane);
}

TEST(MirrorPartnersTest, KeyWindowTurnsAwayMatchingEndPoints) {
    // The image is moved by 0.001 x S towards (S, S, S): its end points still
    // mirror within 0.005 x S, but the squared keys differ by more than tol.
    const double d = 0.002;  // the model is about 2 wide
    auto doc = builders::MakeFromFaces(
        {{0.5, 0, 0}, {1, 0, 1}, {1, 1, 0}, {-1, 1 + d, d}, {-1, d, 1 + d}, {-0.5, d, d}},
        {{0, 1, 2}, {3, 4, 5}});
    Model3D& model = *doc->model;
    FindMirrorPartnerEdges(&model);
    for (ModelEdge* e : AllEdges(model)) EXPECT_EQ(e->partner, nullptr);
    // Without the offset the same triangles pair up.
    auto exact = builders::MakeFromFaces(
        {{0.5, 0, 0}, {1, 0, 1}, {1, 1, 0}, {-1, 1, 0}, {-1, 0, 1}, {-0.5, 0, 0}},
        {{0, 1, 2}, {3, 4, 5}});
    FindMirrorPartnerEdges(exact->model.get());
    for (ModelEdge* e : AllEdges(*exact->model)) EXPECT_NE(e->partner, nullptr);
}

TEST(MirrorPartnersTest, StalePartnersAreClearedOnASingleEdgeModel) {
    Model3D model;
    ModelObject* obj = model.AddObject();
    ModelFace* f = obj->AddFace();
    f->AddCorner(obj->AddVertex(0, 0, 0));
    f->AddCorner(obj->AddVertex(1, 0, 0));
    f->LinkCorners();
    obj->edges.push_back(std::make_unique<ModelEdge>(
        f->corners[0].get(), nullptr, obj->vertices[0].get(), obj->vertices[1].get()));
    model.ComputeBounds();
    obj->edges[0]->partner = obj->edges[0].get();
    FindMirrorPartnerEdges(&model);
    EXPECT_EQ(obj->edges[0]->partner, nullptr);
}

// Two cubes lie on top of each other in the mirror image of a third: both
// copies' edges choose the same partners, and the later pairing takes them.
// The earlier copy's edges are left without partners, never pointing at an
// edge that points elsewhere.
TEST(MirrorPartnersTest, ReplacedPartnersLeaveNoOneWayLinks) {
    fakes::PlatformGuard guard;
    Points pts;
    Faces faces;
    const Faces cube = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (double x0 : {1.0, -2.0, -2.0}) {
        const int base = static_cast<int>(pts.size());
        for (int i = 0; i < 8; ++i)
            pts.push_back({x0 + (i & 4 ? 1 : 0), double(i & 2 ? 1 : 0), double(i & 1 ? 1 : 0)});
        for (const auto& f : cube) {
            std::vector<int> g;
            for (int k : f) g.push_back(base + k);
            faces.push_back(g);
        }
    }
    auto doc = builders::MakeFromFaces(pts, faces);
    Model3D& model = *doc->model;
    FindMirrorPartnerEdges(&model);
    size_t paired = 0;
    for (ModelEdge* e : AllEdges(model)) {
        if (!e->partner) continue;
        ++paired;
        EXPECT_EQ(e->partner->partner, e);
    }
    // The first cube's 12 edges, each with one of the copies' edges.
    EXPECT_EQ(paired, 24u);
    EXPECT_TRUE(InvariantsHold(*doc));
}

// The grid search gives exactly the partners of the one-by-one walk through
// each key window, ties and overwritten pairings included.
TEST(MirrorPartnersTest, GridSearchEqualsPairwiseWalk) {
    struct Case {
        const char* name;
        std::unique_ptr<PMdoc> doc;
    };
    std::vector<Case> cases;
    cases.push_back({"soup, tight noise", NoisyMirroredSoup(400, 0.002, 1)});
    cases.push_back({"soup, noise near the key window", NoisyMirroredSoup(400, 0.00002, 2)});
    cases.push_back({"soup, exact", NoisyMirroredSoup(300, 0.0, 3)});
    cases.push_back({"cube sphere (many equal keys)", builders::MakeCubeSphere(6)});
    cases.push_back({"noisy sphere", builders::MakeNoisySphere(6, 0.01, 4)});
    cases.push_back({"torus", builders::MakeTorus(12, 16)});
    // Enough edges for the sort to run in pieces across threads.
    cases.push_back({"large torus", builders::MakeTorus(120, 300)});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model3D& model = *c.doc->model;
        mirror_detail::FindMirrorPartnerEdgesPairwise(&model);
        const auto expected = Partners(model);
        size_t paired = 0;
        for (ModelEdge* p : expected) paired += p != nullptr;
        EXPECT_GT(paired, 0u);
        for (int64_t limit : {int64_t{512}, int64_t{0}}) {
            SCOPED_TRACE(limit ? "windows walked" : "grid everywhere");
            const int64_t old = mirror_detail::SetWalkLimit(limit);
            for (ModelEdge* e : AllEdges(model)) e->partner = nullptr;
            FindMirrorPartnerEdges(&model);
            mirror_detail::SetWalkLimit(old);
            EXPECT_EQ(Partners(model), expected);
        }
    }
}

// Everything the mirror changes, per corner in model order.
struct CornerState {
    double pos[3];
    Point2D page;  // 2D position on the page
    const ModelHalfEdge* next;
    const ModelHalfEdge* joinedTwin;
    const PartOutlineEdge* outline;
    FlapParam flap;
    const ModelEdge* edge;
};

std::vector<CornerState> CaptureCorners(PMdoc& doc) {
    std::vector<CornerState> out;
    for (const auto& obj : doc.model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) {
                CornerState s{};
                std::copy(c->vertex->pos, c->vertex->pos + 3, s.pos);
                s.page = f->part ? At(*c, PartOrigin(*f->part)) : Point2D{};
                s.next = c->next;
                s.joinedTwin = c->joinedTwin;
                s.outline = c->outline;
                s.flap = c->flap;
                s.edge = c->edge;
                out.push_back(s);
            }
    return out;
}

std::unique_ptr<PMdoc> UnfoldedDoc(std::unique_ptr<PMdoc> doc) {
    EXPECT_TRUE(builders::Unfold(*doc));
    ClassifyPartEdgeLines(*doc->development);
    return doc;
}

// Edges and how many of their sides carry a flap.
std::map<const ModelEdge*, int> FlapsPerEdge(PMdoc& doc) {
    std::map<const ModelEdge*, int> out;
    for (const auto& obj : doc.model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) out[c->edge] += c->flap.hasFlap ? 1 : 0;
    return out;
}

TEST(MirrorModelTest, MirrorKeepsFacesOutwardAndTwiceRestoresEverything) {
    fakes::PlatformGuard guard;
    auto doc = UnfoldedDoc(builders::MakeNoisySphere(3, 0.1, 5));
    ASSERT_GT(doc->development->parts.size(), 0u);
    const auto before = CaptureCorners(*doc);
    std::vector<double> xs;
    for (const auto& v : doc->model->objects[0]->vertices) xs.push_back(v->pos[0]);
    const auto flaps = FlapsPerEdge(*doc);
    std::vector<DevRect> bounds;
    for (const auto& p : doc->development->parts) bounds.push_back(p->bounds);

    MirrorModelAndFigure(*doc);
    EXPECT_TRUE(InvariantsHold(*doc));
    EXPECT_EQ(FlapsPerEdge(*doc), flaps);
    for (const auto& obj : doc->model->objects)
        for (const auto& f : obj->faces) {
            // Around the origin: the normal points away from it.
            double d = 0;
            for (int k = 0; k < 3; ++k) d += f->normal[k] * f->center[k];
            EXPECT_GT(d, 0);
        }
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(doc->model->objects[0]->vertices[i]->pos[0], -xs[i]);

    MirrorModelAndFigure(*doc);
    EXPECT_TRUE(InvariantsHold(*doc));
    const auto twice = CaptureCorners(*doc);
    ASSERT_EQ(twice.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        const CornerState& a = before[i];
        const CornerState& b = twice[i];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a.pos[k], b.pos[k]);
        EXPECT_NEAR(a.page.x, b.page.x, 1e-9);
        EXPECT_NEAR(a.page.y, b.page.y, 1e-9);
        EXPECT_EQ(a.next, b.next);
        EXPECT_EQ(a.joinedTwin, b.joinedTwin);
        EXPECT_EQ(a.outline, b.outline);
        EXPECT_EQ(a.edge, b.edge);
        EXPECT_EQ(a.flap.hasFlap, b.flap.hasFlap);
        EXPECT_EQ(a.flap.angle1, b.flap.angle1);
        EXPECT_EQ(a.flap.angle2, b.flap.angle2);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.flap.outer[k], b.flap.outer[k], 1e-9);
    }
    for (size_t i = 0; i < bounds.size(); ++i) {
        EXPECT_NEAR(doc->development->parts[i]->bounds.x, bounds[i].x, 1e-9);
        EXPECT_NEAR(doc->development->parts[i]->bounds.y, bounds[i].y, 1e-9);
    }
}

TEST(MirrorModelTest, WithoutDevelopmentNothingChanges) {
    auto doc = builders::MakeCube();
    const double x = doc->model->objects[0]->vertices[1]->pos[0];
    MirrorModelAndFigure(*doc);
    EXPECT_EQ(doc->model->objects[0]->vertices[1]->pos[0], x);
}

TEST(MergeImportTest, ImportedElementsMoveOverAndTheImportedDocumentLetsGo) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        fakes::PlatformGuard guard;
        auto current = UnfoldedDoc(builders::MakeCube());
        auto imported = UnfoldedDoc(builders::MakeTetrahedron());
        current->model->materials.push_back(std::make_unique<Material>());
        imported->model->materials.push_back(std::make_unique<Material>());
        imported->model->objects[0]->faces[0]->material = 0;
        DevFigure& cf = *current->development;
        // A scale apart from the imported one, and an extent either taller
        // or wider than it is.
        cf.SetScale(2.0, true);
        cf.UpdateExtent(true);
        const double flapWidth = current->settings.defaultFlapWidth;
        if (wide) {
            for (const auto& p : cf.parts) p->Move(1000, 0);
        } else {
            for (const auto& p : cf.parts) p->Move(0, 1000);
        }
        cf.UpdateExtent(false);
        const double r = cf.extent.x + cf.extent.w, b = cf.extent.y + cf.extent.h;
        ASSERT_EQ(r <= b, !wide);
        const size_t parts = cf.parts.size() + imported->development->parts.size();
        TKpart* moved = imported->development->parts[0].get();
        // Grouped and selected in its own document.
        AddToSelection(imported->selection, moved, false);
        auto text = std::make_unique<TKstring>();
        AddToSelection(imported->selection, text.get(), false);
        imported->development->texts.push_back(std::move(text));
        imported->GroupSelection();
        imported->development->SetScale(1.0, true);
        const DevRect was = moved->bounds;
        ModelFace* face = imported->model->objects[0]->faces[0].get();

        MergeImportedDocument(*current, *imported);
        imported.reset();
        EXPECT_EQ(current->model->objects.size(), 2u);
        EXPECT_EQ(current->model->objects[1]->model, current->model.get());
        EXPECT_EQ(current->model->materials.size(), 2u);
        EXPECT_EQ(face->material, 1);
        EXPECT_EQ(cf.parts.size(), parts);
        EXPECT_EQ(moved->figure, &cf);
        EXPECT_EQ(moved->parent, nullptr);
        EXPECT_EQ(moved->selected, 0);
        EXPECT_EQ(cf.texts.size(), 1u);
        EXPECT_EQ(current->settings.defaultFlapWidth, flapWidth);
        // Scaled by 2 about the figure's origin, then moved right or down.
        if (wide)
            EXPECT_NEAR(moved->bounds.y, was.y * 2 + b, 1e-6);
        else
            EXPECT_NEAR(moved->bounds.x, was.x * 2 + r, 1e-6);
        EXPECT_TRUE(InvariantsHold(*current));
    }
}

TEST(TextFontTest, MissingFontsTakeTheDefaultWithOneMessage) {
    fakes::PlatformGuard guard;
    DevFigure fig;
    for (const char* font : {"Arial", "arial", "Missing"}) {
        auto t = std::make_unique<TKstring>();
        t->font = font;
        fig.texts.push_back(std::move(t));
    }
    InstalledFontNames = {"Arial", "Noto Sans"};
    ReplaceMissingTextFonts(fig);
    EXPECT_EQ(fig.texts[0]->font, "Arial");
    EXPECT_EQ(fig.texts[1]->font, "ＭＳ ゴシック");
    EXPECT_EQ(fig.texts[2]->font, "ＭＳ ゴシック");
    ASSERT_EQ(guard.messages.shown.size(), 1u);
    EXPECT_EQ(guard.messages.shown[0].rfind("システムに存在しないフォント名", 0), 0u);

    guard.messages.shown.clear();
    InstalledFontNames = {"ＭＳ ゴシック", "Arial"};
    ReplaceMissingTextFonts(fig);
    EXPECT_TRUE(guard.messages.shown.empty());
    InstalledFontNames.clear();
    ReplaceMissingTextFonts(fig);
    EXPECT_EQ(fig.texts[0]->font, "ＭＳ ゴシック");
    EXPECT_EQ(guard.messages.shown.size(), 1u);
}

// Only a face the font system cannot find is replaced: the default face
// (a substitution on this system, not an installed family) and substituted
// faces stay, without a message.
TEST(TextFontTest, FacesTheFontSystemFindsStay) {
    const struct {
        const char* font;
        bool replaced;
    } cases[] = {
        {"ＭＳ ゴシック", false},      // the default: no installed family of that name
        {"MS PGothic", false},         // substituted
        {"Noto Sans", false},          // installed
        {"Nobody Has This", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        fakes::PlatformGuard guard;
        guard.fonts.names = {"Noto Sans"};
        guard.fonts.substituted = {"MS PGothic"};
        InstalledFontNames = guard.fonts.names;
        DevFigure fig;
        fig.texts.push_back(std::make_unique<TKstring>());
        fig.texts[0]->font = c.font;
        ReplaceMissingTextFonts(fig);
        EXPECT_EQ(fig.texts[0]->font, c.replaced ? "ＭＳ ゴシック" : c.font);
        EXPECT_EQ(guard.messages.shown.size(), c.replaced ? 1u : 0u);
    }
}

TEST(SortPartsTest, ByNameWithNumberedLabels) {
    fakes::PlatformGuard guard;
    DevFigure fig;
    for (const char* name : {"パーツ#", "Box", "パーツ#", "A#-#"}) {
        auto p = std::make_unique<TKpart>(&fig, nullptr);
        p->name = name;
        fig.parts.push_back(std::move(p));
    }
    TKpart* first = fig.parts[0].get();
    SortPartsByName(fig);
    std::vector<std::string> names, labels;
    for (const auto& p : fig.parts) {
        names.push_back(p->name);
        labels.push_back(p->label);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A#-#", "Box", "パーツ#", "パーツ#"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"A1-1", "Box", "パーツ1", "パーツ2"}));
    EXPECT_EQ(fig.parts[2].get(), first);  // equal names keep their order
}

}  // namespace
