// The point tests on a part of one large concave face: a random star of n
// corners (each at radius 100 x (1 + 0.3 r), r in [0, 1)) with a 3 mm flap
// on every side. Times the output's flap clipping (CollectFlapShapes), one
// point test (PointInPart, what a click in the development view runs) and the
// interference check of two such stars whose boxes overlap while their
// shapes stay apart. Each face is filled by its own triangles (FaceTriangles),
// so these follow its cost as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "tests/support/ModelBuilders.h"

namespace {

// A star part of n corners about (x + 130, y + 130) on the page.
void AddStar(DevFigure& fig, Model3D& model, int n, uint32_t seed, double x, double y) {
    builders::Lcg rng(seed);
    ModelObject* obj = model.AddObject();
    ModelFace* f = obj->AddFace();
    // Clockwise on the page (y up), so that the flaps stand outside.
    for (int k = 0; k < n; ++k) {
        const double a = -2 * kPi * k / n;
        const double r = 100 * (1 + 0.3 * rng.Uniform(0, 1));
        f->AddCorner(obj->AddVertex(130 + r * std::cos(a), 130 + r * std::sin(a), 0));
    }
    f->LinkCorners();
    obj->BuildEdges();
    fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
    TKpart* part = fig.parts.back().get();
    f->part = part;
    part->faces.push_back(f);
    for (auto& c : f->corners) {
        c->pos2d[0] = c->vertex->pos[0];
        c->pos2d[1] = c->vertex->pos[1];
        c->flap.hasFlap = 1;
        c->flap.width = 3;
    }
    part->bounds.x = x;
    part->bounds.y = y;
}

// Two stars of n corners, the second 200 mm right of and below the first.
PMdoc& Stars(int n) {
    static std::map<int, std::unique_ptr<PMdoc>> made;
    auto& slot = made[n];
    if (slot) return *slot;
    slot = std::make_unique<PMdoc>();
    Model3D& model = slot->NewModel();
    slot->SetDevelopment(std::make_unique<DevFigure>());
    DevFigure& fig = *slot->development;
    AddStar(fig, model, n, 1, 0, 0);
    AddStar(fig, model, n, 2, 200, 200);
    fig.CreateOutlineRecords();
    for (auto& part : fig.parts) {
        for (auto& rec : part->outline) rec->boundaryStyle = 1;
        part->RecalcBounds();
    }
    ClassifyPartEdgeLines(fig);
    return *slot;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 5000, 20000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

void BM_StarCollectFlapShapes(benchmark::State& state) {
    DevFigure& fig = *Stars(static_cast<int>(state.range(0))).development;
    for (auto _ : state) {
        std::vector<OutputSegment> list;
        CollectFlapShapes(fig, list, true);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_StarCollectFlapShapes)->Apply(Sizes);

// A point near the first star's middle, the way a click meets it.
void BM_StarPointInPart(benchmark::State& state) {
    const TKpart& part = *Stars(static_cast<int>(state.range(0))).development->parts[0];
    const Point2D p{140, 120};
    for (auto _ : state) benchmark::DoNotOptimize(PointInPart(p, part));
}
BENCHMARK(BM_StarPointInPart)->Apply(Sizes);

void BM_StarCheckInterference(benchmark::State& state) {
    DevFigure& fig = *Stars(static_cast<int>(state.range(0))).development;
    for (auto _ : state) fig.CheckInterference();
    state.counters["flagged"] = fig.parts[0]->overlap + fig.parts[1]->overlap;
}
BENCHMARK(BM_StarCheckInterference)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
