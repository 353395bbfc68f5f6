// Output segments with clipped flaps (CollectFlapShapes) and the interference
// check (DevFigure::CheckInterference) on generated developments of 1k to 20k
// parts laid out in rows, close enough that flaps reach over their neighbours'
// flaps and parts. Both go through a grid index, so the time per part should
// stay about flat as the development grows (Google Benchmark fits the
// complexity).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"

namespace {

// Part i: a square of two triangles (even i) or a hexagon fan of six (odd i),
// about 10 mm across, on a 12 mm pitch; every outline side but one in three
// carries a 3 mm flap, wider than the gap between parts.
std::unique_ptr<PMdoc> MakeDevelopment(int parts) {
    auto doc = std::make_unique<PMdoc>();
    Model3D& model = doc->NewModel();
    doc->SetDevelopment(std::make_unique<DevFigure>());
    DevFigure& fig = *doc->development;
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(parts))));
    for (int i = 0; i < parts; ++i) {
        ModelObject* obj = model.AddObject();
        std::vector<std::vector<int>> faces;
        if (i % 2 == 0) {
            obj->AddVertex(0, 0, 0);
            obj->AddVertex(10, 0, 0);
            obj->AddVertex(10, 10, 0);
            obj->AddVertex(0, 10, 0);
            faces = {{0, 3, 2}, {0, 2, 1}};
        } else {
            obj->AddVertex(5, 5, 0);
            for (int k = 0; k < 6; ++k) {
                const double a = 2 * kPi * k / 6;
                obj->AddVertex(5 + 5 * std::cos(a), 5 + 5 * std::sin(a), 0);
            }
            for (int k = 0; k < 6; ++k) faces.push_back({0, 1 + (k + 1) % 6, 1 + k});
        }
        for (const auto& idx : faces) {
            ModelFace* f = obj->AddFace();
            for (int v : idx) f->AddCorner(obj->vertices[static_cast<size_t>(v)].get());
            f->LinkCorners();
        }
        obj->BuildEdges();
        for (auto& e : obj->edges) e->foldAngle = e->b ? 180.0 : 0.0;
        fig.parts.push_back(std::make_unique<TKpart>(&fig, obj));
        TKpart* part = fig.parts.back().get();
        int side = 0;
        for (auto& f : obj->faces) {
            f->part = part;
            part->faces.push_back(f.get());
            for (auto& c : f->corners) {
                c->pos2d[0] = c->vertex->pos[0];
                c->pos2d[1] = c->vertex->pos[1];
                c->joinedTwin = c->twin;
                if (!c->twin && side++ % 3 != 2) {
                    c->flap.hasFlap = 1;
                    c->flap.width = 3;
                }
            }
        }
        part->bounds.x = 12.0 * (i % perRow);
        part->bounds.y = 12.0 * (i / perRow);
    }
    fig.CreateOutlineRecords();
    for (auto& part : fig.parts) {
        for (auto& rec : part->outline)
            if (!rec->b && rec->a->flap.hasFlap) rec->boundaryStyle = 1;
        part->RecalcBounds();
    }
    ClassifyPartEdgeLines(fig);
    return doc;
}

// One development per size, kept across the benchmark's repetitions.
PMdoc& DevelopmentOf(int parts) {
    static std::map<int, std::unique_ptr<PMdoc>> cache;
    auto& slot = cache[parts];
    if (!slot) slot = MakeDevelopment(parts);
    return *slot;
}

// Time per part, and the figure sizes every benchmark here runs at.
void PerPart(benchmark::State& state, int parts) {
    state.SetComplexityN(parts);
    state.counters["per_part"] = benchmark::Counter(
        static_cast<double>(parts),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PartCounts(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 2000, 5000, 10000, 20000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

void BM_CollectFlapShapes(benchmark::State& state) {
    const int parts = static_cast<int>(state.range(0));
    DevFigure& fig = *DevelopmentOf(parts).development;
    size_t segments = 0;
    for (auto _ : state) {
        std::vector<OutputSegment> list;
        CollectFlapShapes(fig, list, true);
        segments = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["segments"] = static_cast<double>(segments);
    PerPart(state, parts);
}
BENCHMARK(BM_CollectFlapShapes)->Apply(PartCounts);

void BM_CheckInterference(benchmark::State& state) {
    const int parts = static_cast<int>(state.range(0));
    DevFigure& fig = *DevelopmentOf(parts).development;
    for (auto _ : state) fig.CheckInterference();
    size_t flagged = 0;
    for (auto& p : fig.parts) flagged += p->overlap;
    state.counters["flagged"] = static_cast<double>(flagged);
    PerPart(state, parts);
}
BENCHMARK(BM_CheckInterference)->Apply(PartCounts);

}  // namespace

BENCHMARK_MAIN();
