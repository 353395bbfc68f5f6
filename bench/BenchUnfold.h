#pragma once
// Times whole unfolds of a model, the development of each run replacing the
// last (outside the timing), and reports faces, parts and time per face.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/model/Model.h"
#include "core/unfold/Unfolder.h"
#include "tests/support/ModelBuilders.h"

inline void TimeUnfolds(benchmark::State& state, PMdoc& doc) {
    builders::PrepareForUnfold(doc);
    const double faces = static_cast<double>(doc.model->GetFaceCount(true));
    size_t parts = 0;
    for (auto _ : state) {
        CUnfolder unfolder;
        std::unique_ptr<DevFigure> fig = unfolder.Unfold(doc.model.get());
        state.PauseTiming();
        if (!fig) {
            state.SkipWithError("cancelled");
            break;
        }
        parts = fig->parts.size();
        doc.SetDevelopment(std::move(fig));
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
