// Re-unfolding after a reload: unchanged models reproduce the development,
// moved faces come back as new parts below, a model too different is refused
// and the old document stays as it was; the hashed matching equals the
// literal scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/unfold/Reunfold.h"
#include "core/unfold/Unfolder.h"
#include "support/CheckInvariants.h"
#include "support/ModelBuilders.h"

namespace {

using Verts = std::vector<std::array<double, 3>>;
using Faces = std::vector<std::vector<int>>;

// Builds the model a reload would bring in. The tests leave it without unfolding it themselves, so
// any development found on it later comes from ReunfoldForReload.
std::unique_ptr<PMdoc> Build(const Verts& v, const Faces& f) {
    auto doc = builders::MakeFromFaces(v, f);
    builders::PrepareForUnfold(*doc);
    return doc;
}

// Everything a reload must keep of one corner, keyed by its vertex positions
// so that the two models can be compared record by record.
struct CornerState {
    // Sheet position, the part's box origin plus the part-local position, so two models compare
    // equal even if a part's local origin differs.
    double x, y;
    uint32_t hasFlap;
    bool joined;
    uint32_t lineKind;
};
using Key = std::tuple<double, double, double, double, double, double>;

// The key is the start and end position of the side, compared bit for bit. A twin runs the other
// way and so gets a different key. Exact comparison works because the reloaded model is built from
// the extracted coordinates, and a moved vertex changes the keys of the sides touching it.
Key KeyOf(const ModelHalfEdge* c) {
    const double* p = c->vertex->pos;
    const double* q = c->next->vertex->pos;
    return {p[0], p[1], p[2], q[0], q[1], q[2]};
}

// Walks the corners of every object into one map. Two corners with equal keys would collapse into
// one record, the later one winning, so the size of the map counts distinct directed sides.
std::map<Key, CornerState> StateOf(const PMdoc& doc) {
    std::map<Key, CornerState> out;
    for (const auto& obj : doc.model->objects)
        for (const auto& f : obj->faces)
            for (const auto& c : f->corners) {
                // A face without a part has no place on the sheet, and the next statement reads
                // the bounds through f->part.
                if (!f->part) continue;
                // A corner with no outline record is stored as line kind 99, so a lost or added
                // outline shows up as a difference and not as a null read.
                out[KeyOf(c.get())] = {c->pos2d[0] + f->part->bounds.x,
                                       c->pos2d[1] + f->part->bounds.y, c->flap.hasFlap,
                                       c->joinedTwin != nullptr,
                                       c->outline ? c->outline->lineKind : 99u};
            }
    return out;
}

// Each test gets its own unfolded sphere plus the vertex and face lists it was read back into.
// Tests change copies of those lists and build the reloaded model from them, so old_ remains the
// reference.
class ReunfoldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = builders::MakeUvSphere(12, 8);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests may rely on
        // old_->development.
        ASSERT_TRUE(builders::Unfold(*old_));
        builders::ExtractFaces(*old_, verts_, faces_);
    }
    std::unique_ptr<PMdoc> old_;
    Verts verts_;
    Faces faces_;
};

TEST_F(ReunfoldTest, UnchangedModelReproducesTheDevelopment) {
    auto text = std::make_unique<TKstring>();
    text->lines = {"abc"};
    text->bounds = {3, 4, 5, 6};
    old_->development->texts.push_back(std::move(text));
    const auto before = StateOf(*old_);
    const size_t oldParts = old_->development->parts.size();

    auto fresh = Build(verts_, faces_);
    ASSERT_TRUE(ReunfoldForReload(*fresh, *old_));
    ASSERT_TRUE(fresh->development);
    EXPECT_TRUE(InvariantsHold(*fresh));
    EXPECT_EQ(fresh->development->parts.size(), oldParts);
    const auto after = StateOf(*fresh);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [key, s] : before) {
        // at() throws on a missing key, so a corner that vanished fails the test. With the equal
        // sizes checked above, the two key sets must be identical.
        const CornerState& t = after.at(key);
        EXPECT_NEAR(t.x, s.x, 1e-9);
        EXPECT_NEAR(t.y, s.y, 1e-9);
        EXPECT_EQ(t.hasFlap, s.hasFlap);
        EXPECT_EQ(t.joined, s.joined);
        EXPECT_EQ(t.lineKind, s.lineKind);
    }
    // Parts keep their boxes: each new part has an old part of equal bounds.
    for (const auto& p : fresh->development->parts) {
        // flags[0] is 1 on a part taken over from the old layout. The tests with a moved vertex
        // use the same flag to tell kept parts from newly unfolded ones.
        EXPECT_EQ(p->flags[0], 1);
        // The parts are searched and not compared by index, so the test demands equal boxes but no
        // particular order of parts.
        bool found = false;
        for (const auto& q : old_->development->parts)
            found |= std::fabs(p->bounds.x - q->bounds.x) < 1e-9 &&
                     std::fabs(p->bounds.y - q->bounds.y) < 1e-9 &&
                     std::fabs(p->bounds.w - q->bounds.w) < 1e-9 &&
                     std::fabs(p->bounds.h - q->bounds.h) < 1e-9;
        EXPECT_TRUE(found) << p->bounds.x << "," << p->bounds.y;
    }
    ASSERT_EQ(fresh->development->texts.size(), 1u);
    EXPECT_EQ(fresh->development->texts[0]->lines, std::vector<std::string>{"abc"});
    EXPECT_EQ(fresh->development->texts[0]->bounds.x, 3);
    // The old development is read, never changed.
    EXPECT_EQ(StateOf(*old_).size(), before.size());
    EXPECT_TRUE(InvariantsHold(*old_));
}

TEST_F(ReunfoldTest, MovedVertexSendsItsFacesBelow) {
    // A vertex of the middle ring, used by four quads.
    const int moved = faces_[20][0];
    Verts v = verts_;
    v[moved][0] += 0.5;
    const auto before = StateOf(*old_);
    const double oldHeight = old_->development->extent.h;

    auto fresh = Build(v, faces_);
    ASSERT_TRUE(ReunfoldForReload(*fresh, *old_));
    EXPECT_TRUE(InvariantsHold(*fresh));
    size_t touched = 0, keptFaces = 0;
    for (const auto& f : fresh->model->objects[0]->faces) {
        // A face counts as touched if one of its corners lies exactly at the moved position, which
        // is compared with the same doubles the model was built from.
        bool uses = false;
        for (const auto& c : f->corners)
            uses |= c->vertex->pos[0] == v[moved][0] && c->vertex->pos[1] == v[moved][1] &&
                    c->vertex->pos[2] == v[moved][2];
        ASSERT_TRUE(f->part);
        if (uses) {
            ++touched;
            // New parts lie below the old layout.
            EXPECT_GE(f->part->bounds.y, oldHeight - 1e-9);
        } else {
            ++keptFaces;
            for (const auto& c : f->corners) {
                // The lookup cannot miss for a kept face: none of its vertices moved, so the keys
                // of its sides equal those of the old model.
                const CornerState& s = before.at(KeyOf(c.get()));
                EXPECT_NEAR(c->pos2d[0] + f->part->bounds.x, s.x, 1e-9);
                EXPECT_NEAR(c->pos2d[1] + f->part->bounds.y, s.y, 1e-9);
            }
        }
    }
    EXPECT_EQ(touched, 4u);
    EXPECT_EQ(keptFaces, faces_.size() - 4);
    // Every edge between a kept face and a re-unfolded one is a cut.
    size_t seams = 0;
    for (const auto& e : fresh->model->objects[0]->edges) {
        // A boundary edge has no second corner, and the lines below read the faces on both sides.
        if (!e->b) continue;
        const bool ka = e->a->face->part->flags[0] == 1;
        const bool kb = e->b->face->part->flags[0] == 1;
        if (ka != kb) {
            ++seams;
            EXPECT_EQ(e->designation, 1u);
            EXPECT_FALSE(e->a->joinedTwin);
            // One flap across the seam.
            EXPECT_EQ(e->a->flap.hasFlap + e->b->flap.hasFlap, 1u);
        }
    }
    // Four quads round one vertex have 16 sides. The 4 edges meeting at that vertex use up two
    // sides each, which leaves 16 - 8 = 8 on the rim of the patch.
    EXPECT_EQ(seams, 8u);
}

TEST_F(ReunfoldTest, ScaledModelMatchesNothingAndTheOldDocumentStays) {
    Verts v = verts_;
    // Doubling every coordinate is far beyond the matching tolerance, so too little is left to
    // carry the layout over and the call must return false.
    for (auto& p : v)
        for (double& x : p) x *= 2;
    const auto before = StateOf(*old_);
    const size_t parts = old_->development->parts.size();
    auto fresh = Build(v, faces_);
    EXPECT_FALSE(ReunfoldForReload(*fresh, *old_));
    EXPECT_EQ(old_->development->parts.size(), parts);
    const auto after = StateOf(*old_);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [key, s] : before) {
        // Exact equality here, where the other tests allow 1e-9: a refused reload must not even
        // rewrite the old positions.
        EXPECT_EQ(after.at(key).x, s.x);
        EXPECT_EQ(after.at(key).y, s.y);
        EXPECT_EQ(after.at(key).hasFlap, s.hasFlap);
        EXPECT_EQ(after.at(key).joined, s.joined);
    }
    EXPECT_TRUE(InvariantsHold(*old_));
    // No link of either model points into the other.
    for (const auto* doc : {old_.get(), fresh.get()})
        for (const auto& f : doc->model->objects[0]->faces) {
            // The match links point from one model into the other. They have to be cleared on the
            // refusal path too, or they would dangle once one of the documents is destroyed.
            EXPECT_EQ(f->matchFace, nullptr);
            for (const auto& c : f->corners) EXPECT_EQ(c->matchLink, nullptr);
        }
}

TEST_F(ReunfoldTest, ImagesGetMaterialsOfTheirOwn) {
    DevFigure& fig = *old_->development;
    fig.imageMaterials.push_back(std::make_unique<Material>());
    Material* mat = fig.imageMaterials.back().get();
    mat->name = "photo";
    // Both images share one material, and the lower one has a negative width, so the copy has to
    // keep the sign as well as the picture.
    for (auto* list : {&fig.imagesAbove, &fig.imagesBelow}) {
        list->push_back(std::make_unique<TKimage>());
        list->back()->bounds = {1, 2, list == &fig.imagesAbove ? 30.0 : -40.0, 50};
        list->back()->material = mat;
    }
    auto fresh = Build(verts_, faces_);
    ASSERT_TRUE(ReunfoldForReload(*fresh, *old_));
    const DevFigure& got = *fresh->development;
    ASSERT_EQ(got.imagesAbove.size(), 1u);
    ASSERT_EQ(got.imagesBelow.size(), 1u);
    // One shared material becomes two: each copied image gets its own, in the order images above,
    // then images below.
    ASSERT_EQ(got.imageMaterials.size(), 2u);
    EXPECT_EQ(got.imagesAbove[0]->bounds.w, 30);
    EXPECT_EQ(got.imagesBelow[0]->bounds.w, -40);
    EXPECT_EQ(got.imagesAbove[0]->material, got.imageMaterials[0].get());
    EXPECT_EQ(got.imagesBelow[0]->material, got.imageMaterials[1].get());
    EXPECT_EQ(got.imageMaterials[0]->name, "photo");
    EXPECT_EQ(fig.imagesAbove[0]->material, mat);
    EXPECT_TRUE(InvariantsHold(*fresh));
}

TEST_F(ReunfoldTest, MirroredDevelopmentStaysMirrored) {
    MirrorPartsHorizontally(*old_->development);
    ASSERT_EQ(old_->development->mirrored, 1);
    // Taken after the mirroring, so the kept faces are held to the mirrored positions and not to
    // the original ones.
    const auto before = StateOf(*old_);
    Verts v = verts_;
    v[faces_[20][0]][0] += 0.5;
    auto fresh = Build(v, faces_);
    ASSERT_TRUE(ReunfoldForReload(*fresh, *old_));
    EXPECT_EQ(fresh->development->mirrored, 1);
    EXPECT_TRUE(InvariantsHold(*fresh));
    size_t kept = 0;
    for (const auto& f : fresh->model->objects[0]->faces) {
        if (f->part->flags[0] != 1) continue;
        ++kept;
        for (const auto& c : f->corners) {
            const CornerState& s = before.at(KeyOf(c.get()));
            EXPECT_NEAR(c->pos2d[0] + f->part->bounds.x, s.x, 1e-9);
            EXPECT_NEAR(c->pos2d[1] + f->part->bounds.y, s.y, 1e-9);
        }
    }
    EXPECT_EQ(kept, faces_.size() - 4);
}

TEST_F(ReunfoldTest, FaceListedFromAnotherCornerStillMatches) {
    Faces f = faces_;
    // Turns a face (a, b, c, d) into (b, c, d, a): the same cycle and direction with another first
    // corner, so the matching must not depend on where a face starts.
    for (auto& face : f) std::rotate(face.begin(), face.begin() + 1, face.end());
    auto fresh = Build(verts_, f);
    ASSERT_TRUE(ReunfoldForReload(*fresh, *old_));
    EXPECT_EQ(fresh->development->parts.size(), old_->development->parts.size());
    for (const auto& p : fresh->development->parts) EXPECT_EQ(p->flags[0], 1);
    EXPECT_TRUE(InvariantsHold(*fresh));
}

TEST(ReunfoldNoDevelopment, NewModelIsInstalledAsItIs) {
    auto old = builders::MakeCube();
    auto fresh = builders::MakeCube();
    // With no old development there is nothing to carry over, which counts as success here.
    // UnfoldAfterReload, called directly below, reports false for the same pair.
    EXPECT_TRUE(ReunfoldForReload(*fresh, *old));
    EXPECT_FALSE(fresh->development);
    EXPECT_FALSE(old->development);
    CUnfolder u;
    EXPECT_FALSE(u.UnfoldAfterReload(fresh.get(), old.get()));
}

TEST(ReunfoldMatching, HashedMatchingEqualsTheLiteralScan) {
    // A noisy sphere against a copy with some vertices moved and faces
    // rotated: both matchings pair the same faces and corners.
    auto old = builders::MakeNoisySphere(6, 0.1, 7);
    ASSERT_TRUE(builders::Unfold(*old));
    Verts v;
    Faces f;
    builders::ExtractFaces(*old, v, f);
    // A shift of 1e-3 is far above the tolerance of 1e-10 times the model size, so faces at these
    // vertices must drop out of the matching.
    for (size_t i = 0; i < v.size(); i += 17) v[i][1] += 1e-3;
    for (size_t i = 0; i < f.size(); i += 5) std::rotate(f[i].begin(), f[i].begin() + 1, f[i].end());
    auto fresh = Build(v, f);
    const double tol = old->model->size * 1e-10;

    // Runs one matching and records each new corner with the old corner it was linked to. Both
    // runs use the same two models, so the raw addresses can be compared.
    auto pairs = [&](bool literal) {
        const size_t n = MatchFacesAfterReload(*fresh->model, *old->model, tol, literal);
        std::vector<std::pair<const void*, const void*>> out;
        for (const auto& face : fresh->model->objects[0]->faces)
            for (const auto& c : face->corners) out.emplace_back(c.get(), c->matchLink);
        // Links of the first run must be gone before the second, or the second could repeat them
        // instead of finding its own.
        ClearReloadMatches(*fresh->model);
        ClearReloadMatches(*old->model);
        return std::make_pair(n, out);
    };
    const auto hashed = pairs(false);
    const auto literal = pairs(true);
    // Some faces must match and some must not. If none or all did, equal results would say little
    // about the two searches.
    EXPECT_GT(hashed.first, 0u);
    EXPECT_LT(hashed.first, f.size());
    EXPECT_EQ(hashed, literal);
}

}  // namespace

namespace {

TEST(ReunfoldMatching, ShiftsWithinTheToleranceMatchAcrossGridCells) {
    // Every vertex moved by 0.9 tol along x: every face still matches, and the faces
    // whose centres move into the next cell of the grid are found there.
    auto old = builders::MakeCubeSphere(10);
    ASSERT_TRUE(builders::Unfold(*old));
    Verts v;
    Faces f;
    builders::ExtractFaces(*old, v, f);
    const double tol = old->model->size * 1e-10;
    // Below the tolerance, yet enough to carry a face centre lying close to a cell border into the
    // neighbouring cell.
    for (auto& p : v) p[0] += 0.9 * tol;
    auto fresh = Build(v, f);
    EXPECT_EQ(MatchFacesAfterReload(*fresh->model, *old->model, tol, false), f.size());
    ClearReloadMatches(*old->model);
    EXPECT_EQ(MatchFacesAfterReload(*fresh->model, *old->model, tol, true), f.size());
    // Just beyond the tolerance nothing matches.
    for (auto& p : v) p[0] += 0.2 * tol;
    // The shifts add up to 0.9 + 0.2 = 1.1 times the tolerance, so this model differs from the old
    // one by just too much.
    auto far = Build(v, f);
    EXPECT_EQ(MatchFacesAfterReload(*far->model, *old->model, tol, false), 0u);
    ClearReloadMatches(*old->model);
    ClearReloadMatches(*fresh->model);
}

}  // namespace
