// A part's bounds walk its faces and outline records in memory order and
// computes most flap shapes face by face; the result must be bit for bit what
// the plain walk in the part's own order gives (kept here as the reference).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/Model.h"
#include "core/Parallel.h"
#include "support/Fakes.h"
#include "support/ModelBuilders.h"

namespace {

// The bounds as written out step by step: every record's first corner's flap
// shape, the span of those flaps (when drawn) and of every corner, the move of
// every corner by the minimum, every corner's flap shape again.
void ReferenceRecalcBounds(TKpart& part) {
    const bool mirror = part.figure && part.figure->mirrored;
    const bool drawFlap = part.figure ? part.figure->DrawFlap() : true;
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    bool any = false;
    auto add = [&](double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        any = true;
    };
    for (const auto& rec : part.outline) {
        ModelHalfEdge* a = rec ? rec->a : nullptr;
        if (!a) continue;
        a->flap.ComputeShape(mirror);
        if (a->flap.hasFlap && drawFlap) {
            add(a->flap.outer[0], a->flap.outer[1]);
            add(a->flap.outer[2], a->flap.outer[3]);
        }
    }
    for (ModelFace* f : part.faces) {
        if (!f) continue;
        for (const auto& c : f->corners) add(c->pos2d[0], c->pos2d[1]);
    }
    if (!any) {
        part.bounds.w = 0;
        part.bounds.h = 0;
        return;
    }
    for (ModelFace* f : part.faces) {
        if (!f) continue;
        for (const auto& c : f->corners) {
            c->pos2d[0] -= minX;
            c->pos2d[1] -= minY;
        }
    }
    for (ModelFace* f : part.faces) {
        if (!f) continue;
        for (const auto& c : f->corners) c->flap.ComputeShape(mirror);
    }
    part.bounds.x += minX;
    part.bounds.y += minY;
    part.bounds.w = maxX - minX;
    part.bounds.h = maxY - minY;
}

// A cube sphere cut along some edges into several parts, unfolded, with its
// corners then scattered a little (so that the minimum is not at the origin
// and the flap shapes are out of date) and a few flap angles changed.
std::unique_ptr<PMdoc> Scattered(bool mirrored, bool drawFlap, bool damaged, int side = 5) {
    auto doc = builders::MakeCubeSphere(side, 40.0);
    for (auto& e : doc->model->objects[0]->edges) {
        if (e->v1->pos[2] > 5 && e->v1->pos[0] > 0) e->designation = 1;
    }
    if (!builders::Unfold(*doc)) return nullptr;
    doc->settings.bDrawFlap = drawFlap ? 1 : 0;
    doc->development->mirrored = mirrored;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> shift(-3, 3), angle(0.2, 1.2);
    for (auto& part : doc->development->parts) {
        const double dx = shift(rng), dy = shift(rng);
        for (ModelFace* f : part->faces)
            for (auto& c : f->corners) {
                c->pos2d[0] += dx;
                c->pos2d[1] += dy;
                if (rng() % 5 == 0) c->flap.angle1 = angle(rng);
                if (rng() % 7 == 0) c->flap.hasFlap = 1;
            }
    }
    if (damaged) {
        // A face listed twice, a missing face, a flap owned by a corner of
        // another face, a side whose next corner lies in another face (the
        // face at the highest address, which a walk in memory order reaches
        // last).
        TKpart* largest = nullptr;
        for (auto& part : doc->development->parts)
            if (!largest || part->faces.size() > largest->faces.size()) largest = part.get();
        TKpart& p = *largest;
        if (p.faces.size() < 6) return nullptr;
        ModelFace* last = *std::max_element(p.faces.begin(), p.faces.end());
        std::vector<ModelFace*> others;
        for (ModelFace* f : p.faces)
            if (f != last) others.push_back(f);
        others[0]->corners[0]->flap.owner = last->corners[1].get();
        others[1]->corners[2]->next = last->corners[0].get();
        p.faces.push_back(others[2]);
        p.faces.insert(p.faces.begin() + 2, nullptr);
    }
    return doc;
}

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// Bounds of every part of a by the reference walk and of b (built alike) by
// RecalcBounds: the same bits in every bound, position and flap shape.
void ExpectSameBits(PMdoc& a, PMdoc& b) {
    auto& pa = a.development->parts;
    auto& pb = b.development->parts;
    ASSERT_EQ(pa.size(), pb.size());
    ASSERT_GE(pa.size(), 2u);
    for (size_t i = 0; i < pa.size(); ++i) {
        ReferenceRecalcBounds(*pa[i]);
        pb[i]->RecalcBounds();
        const DevRect& ra = pa[i]->bounds;
        const DevRect& rb = pb[i]->bounds;
        EXPECT_EQ(Bits(ra.x), Bits(rb.x)) << "part " << i;
        EXPECT_EQ(Bits(ra.y), Bits(rb.y)) << "part " << i;
        EXPECT_EQ(Bits(ra.w), Bits(rb.w)) << "part " << i;
        EXPECT_EQ(Bits(ra.h), Bits(rb.h)) << "part " << i;
    }
    const auto& fa = a.model->objects[0]->faces;
    const auto& fb = b.model->objects[0]->faces;
    int differ = 0, flaps = 0;
    for (size_t i = 0; i < fa.size(); ++i)
        for (size_t k = 0; k < fa[i]->corners.size(); ++k) {
            const ModelHalfEdge& ca = *fa[i]->corners[k];
            const ModelHalfEdge& cb = *fb[i]->corners[k];
            flaps += ca.flap.hasFlap != 0;
            for (int j = 0; j < 2; ++j) differ += Bits(ca.pos2d[j]) != Bits(cb.pos2d[j]);
            for (int j = 0; j < 4; ++j) differ += Bits(ca.flap.outer[j]) != Bits(cb.flap.outer[j]);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(flaps, 10);
}

TEST(PartBoundsTest, SameBitsAsTheStepByStepWalk) {
    fakes::PlatformGuard guard;
    for (bool mirrored : {false, true})
        for (bool drawFlap : {true, false})
            for (bool damaged : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "mirrored " << mirrored << " flaps drawn "
                                                  << drawFlap << " damaged " << damaged);
                auto a = Scattered(mirrored, drawFlap, damaged);
                auto b = Scattered(mirrored, drawFlap, damaged);
                ASSERT_TRUE(a && b);
                ExpectSameBits(*a, *b);
            }
}

// A part of over 20,000 faces is walked in ranges on several threads.
TEST(PartBoundsTest, LargePartSplitAcrossThreadsGivesTheSameBits) {
    fakes::PlatformGuard guard;
    const size_t before = ParallelWorkerLimit();
    SetParallelWorkerLimit(kMaxParallelWorkers);
    auto a = Scattered(false, true, false, 60);
    auto b = Scattered(false, true, false, 60);
    ASSERT_TRUE(a && b);
    size_t largest = 0;
    for (auto& p : b->development->parts) largest = std::max(largest, p->faces.size());
    EXPECT_GT(largest, 20000u);
    ExpectSameBits(*a, *b);
    SetParallelWorkerLimit(before);
}


}  // namespace
