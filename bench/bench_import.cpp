// Import speed on generated files.
//
// OBJ: a 500,000-quad grid (about 30 MB) imported raw, and imported followed
// by the post-load passes (CleanUpModel, PrepareModel), against
// `assimp info FILE -r` on the same file in the same run (its own "import
// took" figure; the process time is reported as a counter). The goal: at
// most 2.5 times assimp's raw import, also right after a memory-heavy process
// (no run-order tail): BM_ImportOBJWithPostLoad_AgainstAssimp takes the two
// in turns and reports the ratio of their medians and our slowest run. A
// model of 5,000 faces (BM_OpenSmallOBJ_FreshProcess) should open in well
// under 20 ms.
//
// STL: binary files of 125k to 1M facets; the time per facet should stay flat
// (the fitted complexity is reported as O(N)).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchModelFiles.h"
#include "core/document/Document.h"
#include "bench/BenchTempFolder.h"
#include "core/model/Model.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"

namespace {

namespace fs = std::filesystem;

class BenchFiles {
  public:
    // A wavy grid of nu x nv quads.
    const std::string& Obj(int nu, int nv) {
        const std::string key = "obj" + std::to_string(nu) + "x" + std::to_string(nv);
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        const std::string path = folder_.File(key + ".obj");
        WriteWavyGridObj(path, nu, nv);
        return files_[key] = path;
    }

    // A binary STL of n facets.
    const std::string& Stl(long n) {
        const std::string key = "stl" + std::to_string(n);
        auto it = files_.find(key);
        if (it != files_.end()) return it->second;
        const std::string path = folder_.File(key + ".stl");
        std::ofstream out(path, std::ios::binary);
        char header[80] = "generated";
        out.write(header, sizeof header);
        const int32_t count = static_cast<int32_t>(n);
        out.write(reinterpret_cast<const char*>(&count), 4);
        for (long i = 0; i < n; ++i) {
            const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
            const float facet[12] = {0, 0, 1, x, y, 0, x + 1, y, 0, x, y + 1, 0};
            out.write(reinterpret_cast<const char*>(facet), sizeof facet);
            const uint16_t attr = 0;
            out.write(reinterpret_cast<const char*>(&attr), 2);
        }
        return files_[key] = path;
    }

  private:
    BenchTempFolder folder_;
    std::map<std::string, std::string> files_;
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

constexpr int kGridU = 1000, kGridV = 500;  // 500,000 quads

std::unique_ptr<PMdoc> NewDoc(const std::string& path) {
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    return doc;
}

void FreeDoc(benchmark::State& state, std::unique_ptr<PMdoc>& doc) {
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
}

// What a child process measured of its own work.
struct ChildRun {
    double seconds = -1;       // the whole work; negative when it failed
    double firstSeconds = -1;  // up to the split the work marked (the import)
    double minorFaults = 0;    // page faults the work took
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Work a fresh process does when asked: its model file, and a function that
// marks the end of the first part (the import). Returns false on failure.
using FreshWork = bool (*)(const std::string& path, const std::function<void()>& markImported);

bool ImportWork(const std::string& path, bool postLoad, const std::function<void()>& mark) {
    auto doc = NewDoc(path);
    if (LoadOBJ(path, doc.get()) != 0) return false;
    mark();
    if (postLoad) {
        doc->CleanUpModel(false);
        doc->PrepareModel();
    }
    // Leave the freeing to the end of the process, as assimp's figure does.
    doc.release();
    return true;
}

// The floor under the fresh-process import: the same records (one object,
// 501,501 vertices, 500,000 faces of four corners) made without any file.
bool RecordsWork(const std::string&, const std::function<void()>&) {
    auto doc = NewDoc("");
    ModelObject* obj = doc->model->AddObject();
    std::vector<ModelVertex*> v;
    v.reserve(static_cast<size_t>(kGridU + 1) * (kGridV + 1));
    for (int i = 0; i <= kGridU; ++i)
        for (int j = 0; j <= kGridV; ++j) v.push_back(obj->AddVertex(i, j, 0));
    for (int i = 0; i < kGridU; ++i)
        for (int j = 0; j < kGridV; ++j) {
            const size_t a = static_cast<size_t>(i) * (kGridV + 1) + j;
            const size_t b = a + kGridV + 1;
            ModelFace* f = obj->AddFace();
            f->corners.reserve(4);
            for (size_t k : {a, b, b + 1, a + 1}) f->AddCorner(v[k]);
        }
    doc.release();
    return true;
}

// A memory-heavy process before a run: takes and touches 3 GB, then ends,
// as another program the user ran just before would.
bool HeavyWork(const std::string&, const std::function<void()>&) {
    constexpr size_t kBytes = size_t{3} << 30;
    char* p = static_cast<char*>(std::malloc(kBytes));
    if (!p) return false;
    for (size_t i = 0; i < kBytes; i += 4096) p[i] = static_cast<char>(i);
    benchmark::DoNotOptimize(p);
    std::free(p);
    return true;
}

const std::map<std::string, FreshWork>& FreshWorks() {
    static const std::map<std::string, FreshWork> works = {
        {"heavy", HeavyWork},
        {"obj", [](const std::string& p,
                   const std::function<void()>& m) { return ImportWork(p, false, m); }},
        {"obj+postload", [](const std::string& p,
                            const std::function<void()>& m) { return ImportWork(p, true, m); }},
        {"records", RecordsWork},
        {"stl",
         [](const std::string& p, const std::function<void()>&) {
             auto doc = NewDoc(p);
             const bool ok = LoadSTLBinary(p, doc.get()) == 0;
             doc.release();
             return ok;
         }},
    };
    return works;
}

constexpr const char* kFreshFlag = "--fresh-process";

// In the child: does the work and writes what it measured to standard output.
int RunFreshWork(const std::string& name, const std::string& path) {
    auto it = FreshWorks().find(name);
    if (it == FreshWorks().end()) return 2;
    const long faults = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    auto since = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double split = -1;
    const bool ok = it->second(path, [&] { split = since(); });
    ChildRun run;
    run.seconds = ok ? since() : -1;
    run.firstSeconds = split < 0 ? run.seconds : split;
    run.minorFaults = static_cast<double>(MinorFaults() - faults);
    std::printf("%.9f %.9f %.0f\n", run.seconds, run.firstSeconds, run.minorFaults);
    return 0;
}

// Runs a work in a new process of this program, as fresh as assimp's is in
// its own (a forked child would share, copy on write, all the memory this
// process has held), and returns what the child measured.
ChildRun InFreshProcess(const std::string& work, const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string self = "/proc/self/exe", flag = kFreshFlag, name = work, file = path;
    char* argv[] = {self.data(), flag.data(), name.data(), file.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    ChildRun run;
    if (spawned == 0) {
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        if (std::sscanf(out.c_str(), "%lf %lf %lf", &run.seconds, &run.firstSeconds,
                        &run.minorFaults) != 3)
            run = ChildRun{};
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return run;
}

// Per-iteration figures of the child runs as counters: the import part, the
// page faults and the fastest run.
class ChildCounters {
  public:
    void Add(const ChildRun& run) {
        importSeconds_ += run.firstSeconds;
        faults_ += run.minorFaults;
        best_ = std::min(best_, run.seconds);
    }
    void Report(benchmark::State& state) const {
        using benchmark::Counter;
        state.counters["import_ms"] = Counter(importSeconds_ * 1000, Counter::kAvgIterations);
        state.counters["faults"] = Counter(faults_, Counter::kAvgIterations);
        state.counters["best_ms"] = best_ * 1000;
    }

  private:
    double importSeconds_ = 0;
    double faults_ = 0;
    double best_ = 1e300;
};

// These run first, while this process still holds little memory (what it
// holds stays out of the system's free memory that the children get).
// assimp's own measure of its raw import of a file, in seconds; negative
// when assimp is missing or said nothing of it. processSeconds gets the
// whole run of the command.
double AssimpImportSeconds(const std::string& path, double* processSeconds) {
    const std::string cmd = "assimp info '" + path + "' -r 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double importSeconds = -1;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        double s;
        if (std::sscanf(line, " import took approx. %lf seconds", &s) == 1) importSeconds = s;
    }
    pclose(p);
    if (processSeconds) {
        *processSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return importSeconds;
}

void BM_AssimpInfoRaw(benchmark::State& state) {
    const std::string& path = Files().Obj(kGridU, kGridV);
    double processSeconds = 0;
    double best = 1e300;
    for (auto _ : state) {
        double process = 0;
        const double importSeconds = AssimpImportSeconds(path, &process);
        if (importSeconds < 0) {
            state.SkipWithError("assimp not found, or no import time in its output");
            break;
        }
        processSeconds += process;
        state.SetIterationTime(importSeconds);
        best = std::min(best, importSeconds);
    }
    state.counters["process_ms"] =
        benchmark::Counter(processSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["best_ms"] = best * 1000;
}
BENCHMARK(BM_AssimpInfoRaw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ours (import + post-load in a fresh process) and assimp's raw import taken
// in turns, so that both meet the machine in the same state; the figure to
// compare is the ratio of the medians (below 1: ours is faster). With idle_s
// > 0 each run waits that long first: on a virtual machine whose host takes
// back memory a process gave up, every page is then new to the host as well,
// which costs fresh memory many times more (ours uses several times the
// memory of assimp's raw import: the model's records are much richer). With
// after_heavy each run (ours and assimp's) comes right after a process that
// took and touched 3 GB; ours_max_ms shows a run-order tail.
void BM_ImportOBJWithPostLoad_AgainstAssimp(benchmark::State& state) {
    const std::string& path = Files().Obj(kGridU, kGridV);
    const auto idle = std::chrono::seconds(state.range(0));
    const bool afterHeavy = state.range(1) != 0;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        std::this_thread::sleep_for(idle);
        if (afterHeavy) InFreshProcess("heavy", "");
        const ChildRun run = InFreshProcess("obj+postload", path);
        std::this_thread::sleep_for(idle);
        if (afterHeavy) InFreshProcess("heavy", "");
        const double assimp = AssimpImportSeconds(path, nullptr);
        if (run.seconds < 0 || assimp < 0) {
            state.SkipWithError("import failed, or assimp not found");
            break;
        }
        ours.push_back(run.seconds);
        theirs.push_back(assimp);
        state.SetIterationTime(run.seconds);
    }
    state.counters["ours_median_ms"] = Median(ours) * 1000;
    state.counters["ours_max_ms"] = ours.empty() ? 0 : *std::max_element(ours.begin(), ours.end()) * 1000;
    state.counters["assimp_median_ms"] = Median(theirs) * 1000;
    state.counters["ratio"] = Median(theirs) > 0 ? Median(ours) / Median(theirs) : 0;
}
BENCHMARK(BM_ImportOBJWithPostLoad_AgainstAssimp)
    ->ArgNames({"idle_s", "after_heavy"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

// A model of the size papercraft users open (5,000 quads), import and
// post-load in a fresh process: should take well under 20 ms.
void BM_OpenSmallOBJ_FreshProcess(benchmark::State& state) {
    const std::string& path = Files().Obj(100, 50);
    std::vector<double> runs;
    for (auto _ : state) {
        const ChildRun run = InFreshProcess("obj+postload", path);
        if (run.seconds < 0) {
            state.SkipWithError("import failed");
            break;
        }
        runs.push_back(run.seconds);
        state.SetIterationTime(run.seconds);
    }
    state.counters["median_ms"] = Median(runs) * 1000;
    state.counters["max_ms"] = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()) * 1000;
}
BENCHMARK(BM_OpenSmallOBJ_FreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

// The import in a fresh process (every page of the records is new memory).
void BM_ImportOBJ_FreshProcess(benchmark::State& state) {
    const std::string& path = Files().Obj(kGridU, kGridV);
    const bool postLoad = state.range(0) != 0;
    ChildCounters counters;
    for (auto _ : state) {
        const ChildRun run = InFreshProcess(postLoad ? "obj+postload" : "obj", path);
        if (run.seconds < 0) {
            state.SkipWithError("import failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        counters.Add(run);
    }
    counters.Report(state);
}
BENCHMARK(BM_ImportOBJ_FreshProcess)
    ->ArgName("postload")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The floor under the fresh-process import: the records alone.
void BM_RecordsOnly_FreshProcess(benchmark::State& state) {
    ChildCounters counters;
    for (auto _ : state) {
        const ChildRun run = InFreshProcess("records", "");
        state.SetIterationTime(run.seconds);
        counters.Add(run);
    }
    counters.Report(state);
}
BENCHMARK(BM_RecordsOnly_FreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The import in a process that has held a model before (its memory is reused).
void BM_ImportOBJ(benchmark::State& state) {
    const std::string& path = Files().Obj(kGridU, kGridV);
    {
        auto warm = NewDoc(path);  // a first model, as the program has held before
        LoadOBJ(path, warm.get());
    }
    for (auto _ : state) {
        auto doc = NewDoc(path);
        if (LoadOBJ(path, doc.get()) != 0) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(doc->model->objects.size());
        FreeDoc(state, doc);
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK(BM_ImportOBJ)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportOBJWithPostLoad(benchmark::State& state) {
    const std::string& path = Files().Obj(kGridU, kGridV);
    {
        auto warm = NewDoc(path);
        LoadOBJ(path, warm.get());
        warm->CleanUpModel(false);
        warm->PrepareModel();
    }
    for (auto _ : state) {
        auto doc = NewDoc(path);
        if (LoadOBJ(path, doc.get()) != 0) state.SkipWithError("import failed");
        doc->CleanUpModel(false);
        doc->PrepareModel();
        benchmark::DoNotOptimize(doc->model->objects.size());
        FreeDoc(state, doc);
    }
}
BENCHMARK(BM_ImportOBJWithPostLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportSTLBinary(benchmark::State& state) {
    const long n = state.range(0);
    const std::string& path = Files().Stl(n);
    {
        auto warm = NewDoc(path);
        LoadSTLBinary(Files().Stl(1000000), warm.get());
    }
    for (auto _ : state) {
        auto doc = NewDoc(path);
        if (LoadSTLBinary(path, doc.get()) != 0) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(doc->model->objects.size());
        FreeDoc(state, doc);
    }
    state.SetComplexityN(n);
    // Time per facet in nanoseconds: flat when the import is linear.
    state.counters["ns_per_facet"] = benchmark::Counter(
        static_cast<double>(n) / 1e9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportSTLBinary)
    ->Unit(benchmark::kMillisecond)
    ->Arg(125000)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

void BM_ImportSTLBinary_FreshProcess(benchmark::State& state) {
    const long n = state.range(0);
    const std::string& path = Files().Stl(n);
    for (auto _ : state) {
        const ChildRun run = InFreshProcess("stl", path);
        if (run.seconds < 0) {
            state.SkipWithError("import failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ImportSTLBinary_FreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->Arg(250000)
    ->Arg(500000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kFreshFlag) return RunFreshWork(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
