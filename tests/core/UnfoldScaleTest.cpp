// The development does not depend on the model's units: the same model at
// scales 0.001, 1 and 1000 unfolds into the same parts (the same faces in
// each, joined along the same edges, with the flaps on the same sides), and
// every development passes the independent check. Generated
// meshes (bumpy spheres, subdivided shapes, thin strips, a sheet with
// T-junctions, a ribbon of congruent segments) and every OBJ and STL model of
// the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/edit/Arrange.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/CorpusModels.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"
#include "support/UnfoldChecker.h"

namespace {

// Every vertex moved to k times its place, with the faces' planes and the
// bounds brought up to date (the unfold brings the edges' geometry). The
// post-load passes are not run again: they choose each quadrilateral's first
// corner by comparing its two diagonals, which for equal diagonals falls by
// rounding, and so differently in other units.
void ScaleModel(PMdoc& doc, double k) {
    for (auto& obj : doc.model->objects) {
        for (auto& v : obj->vertices)
            for (double& x : v->pos) x *= k;
        for (auto& f : obj->faces) f->ComputeNormal();
    }
    doc.model->ComputeBounds();
}

// The parts as lists of face numbers (faces counted over the model's objects).
std::vector<std::vector<size_t>> PartsOf(const PMdoc& doc) {
    std::map<const ModelFace*, size_t> number;
    for (auto& obj : doc.model->objects)
        for (auto& f : obj->faces) number[f.get()] = number.size();
    std::vector<std::vector<size_t>> parts;
    for (auto& p : doc.development->parts) {
        std::vector<size_t> faces;
        for (const ModelFace* f : p->faces) faces.push_back(number.at(f));
        parts.push_back(faces);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The joins and the drawn flaps, by edge number (edges counted over the
// model's objects): for every edge between two faces, 0 when it is a fold,
// else which of its two sides carries the flap (1 corner A, 2 corner B, 3
// both, 4 neither).
std::vector<int> JoinsAndFlapsOf(const PMdoc& doc) {
    std::vector<int> out;
    for (auto& obj : doc.model->objects) {
        for (auto& e : obj->edges) {
            if (!e->a || !e->b) continue;
            if (e->a->joinedTwin == e->b) {
                out.push_back(0);
                continue;
            }
            const bool fa = e->a->flap.hasFlap != 0, fb = e->b->flap.hasFlap != 0;
            out.push_back(fa && fb ? 3 : fa ? 1 : fb ? 2 : 4);
        }
    }
    return out;
}

// The parts' places and sizes on the paper, in the order of their first
// faces.
std::vector<std::array<double, 4>> PlacesOf(const PMdoc& doc) {
    std::vector<std::pair<const ModelFace*, std::array<double, 4>>> v;
    for (auto& p : doc.development->parts)
        v.push_back({p->faces.front(), {p->bounds.x, p->bounds.y, p->bounds.w, p->bounds.h}});
    std::map<const ModelFace*, size_t> number;
    for (auto& obj : doc.model->objects)
        for (auto& f : obj->faces) number[f.get()] = number.size();
    std::sort(v.begin(), v.end(),
              [&](const auto& l, const auto& r) { return number[l.first] < number[r.first]; });
    std::vector<std::array<double, 4>> out;
    for (auto& e : v) out.push_back(e.second);
    return out;
}

void ExpectSameAtEveryScale(const std::function<std::unique_ptr<PMdoc>()>& make) {
    std::vector<std::vector<size_t>> first;
    std::vector<std::array<double, 4>> firstPlaces;
    std::vector<int> firstJoins;
    for (double k : {1.0, 0.001, 1000.0}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        fakes::PlatformGuard guard;
        auto doc = make();
        ASSERT_NE(doc, nullptr);
        ScaleModel(*doc, k);
        ASSERT_TRUE(builders::Unfold(*doc));
        UnfoldCheckOptions opt;
        opt.lengthSlack = CloseCornerJoinDistance();
        EXPECT_TRUE(UnfoldingHolds(*doc->model, *doc->development, opt));
        EXPECT_TRUE(InvariantsHold(*doc));
        const auto parts = PartsOf(*doc);
        const auto places = PlacesOf(*doc);
        const auto joins = JoinsAndFlapsOf(*doc);
        if (k == 1.0) {
            first = parts;
            firstPlaces = places;
            firstJoins = joins;
        } else {
            EXPECT_EQ(parts.size(), first.size());
            EXPECT_TRUE(parts == first);
            // The same edges joined, and each cut edge's flap on the same side.
            ASSERT_EQ(joins.size(), firstJoins.size());
            size_t differ = 0, at = 0;
            for (size_t i = 0; i < joins.size(); ++i)
                if (joins[i] != firstJoins[i] && differ++ == 0) at = i;
            EXPECT_EQ(differ, 0u) << "first at edge " << at << ": " << joins[at] << " instead of "
                                  << firstJoins[at];
            // With the automatic scale the paper shows the same development:
            // every part turned and placed alike (to a tenth of a micrometre;
            // the layout takes sizes to about 2^-24 of the largest part).
            ASSERT_EQ(places.size(), firstPlaces.size());
            double worst = 0;
            for (size_t i = 0; i < places.size(); ++i)
                for (size_t j = 0; j < 4; ++j)
                    worst = std::max(worst, std::fabs(places[i][j] - firstPlaces[i][j]));
            EXPECT_LT(worst, 1e-4);
        }
    }
}

TEST(UnfoldScale, GeneratedModelsGiveTheSamePartsAtEveryScale) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PMdoc>()> make;
    };
    const Case cases[] = {
        {"noisy sphere 6", [] { return builders::MakeNoisySphere(6, 0.3, 3); }},
        {"noisy sphere 10", [] { return builders::MakeNoisySphere(10, 0.25, 5); }},
        {"noisy sphere 12, fine bumps", [] { return builders::MakeNoisySphere(12, 0.05, 9); }},
        {"cube sphere 8", [] { return builders::MakeCubeSphere(8); }},
        {"uv sphere 24x12", [] { return builders::MakeUvSphere(24, 12); }},
        {"torus 24x10", [] { return builders::MakeTorus(24, 10); }},
        {"thin strip", [] { return builders::MakeThinStrip(200); }},
        {"helix ribbon", [] { return builders::MakeHelixRibbon(4, 24); }},
        {"sheet with T-junctions", [] { return builders::MakeTJunctionSheet(6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAtEveryScale(c.make);
    }
}

TEST(UnfoldScale, CorpusModelsGiveTheSamePartsAtEveryScale) {
    for (const char* rel :
         {"OBJ/box.obj", "OBJ/cube_usemtl.obj", "OBJ/concave_polygon.obj",
          "OBJ/mtl_different_folder.obj", "OBJ/spider.obj", "STL/Spider_ascii.stl",
          "STL/Spider_binary.stl", "STL/triangle_with_two_solids.stl"}) {
        SCOPED_TRACE(rel);
        ExpectSameAtEveryScale([rel] { return builders::LoadCorpusModel(rel); });
    }
}

// Closing close corners after the layout keeps every part sound: on this
// noisy sphere it once carried sides across neighbouring slits.
TEST(UnfoldScale, ClosingCloseCornersKeepsTheNoisySphereSound) {
    ExpectSameAtEveryScale([] {
        return builders::OpenModelFile(std::string(FOLDERON_TEST_DATA) +
                                       "/obj/noisy-sphere-closing-123.obj");
    });
}

}  // namespace
