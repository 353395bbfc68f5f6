// Opening OBJ files of faces that name fewer than three vertices, or one
// face over and over, as the program opens them (read, then the post-load passes), each case in a
// process of its own: its peak resident memory, its time and whether it was
// refused or opened.
//
//   degenerate  one vertex and 10^7 lines "f 1 1 1" (80 MB)
//   longface    one vertex and one face of 10^6 corners "f 1 1 1 ..."
//   repeated    three vertices and 10^7 lines "f 1 2 3" (80 MB)
//   triangles   a valid grid of 10^6 triangles: median of the runs, the read
//               alone and the whole open
//
// Target: the first three refused or opened with a peak under 1 GB; the
// last no slower than before.
// Usage: bench_obj_degenerate [degenerate|longface|repeated|triangles]... [--runs N]
//        [--lines N] [--corners N]
// Run it under a memory limit (ulimit -v) where it may grow.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTempFolder.h"
#include "core/base/Options.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/LoaderOBJ.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Processor time of this thread: the read runs on one thread, and on a
// shared machine this moves less with the load than the clock does.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Settings {
    long lines = 10'000'000;
    long corners = 1'000'000;
    int runs = 5;
};

void WriteDegenerate(const std::string& path, long lines) {
    std::ofstream out(path);
    out << "v 0 0 0\n";
    for (long i = 0; i < lines; ++i) out << "f 1 1 1\n";
}

void WriteRepeated(const std::string& path, long lines) {
    std::ofstream out(path);
    out << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (long i = 0; i < lines; ++i) out << "f 1 2 3\n";
}

void WriteLongFace(const std::string& path, long corners) {
    std::ofstream out(path);
    out << "v 0 0 0\nf";
    for (long i = 0; i < corners; ++i) out << " 1";
    out << '\n';
}

// 1000 x 500 cells of two triangles each.
void WriteTriangles(const std::string& path) {
    const int nu = 1000, nv = 500;
    std::ofstream out(path);
    char line[128];
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", i * 0.01, j * 0.01,
                          0.002 * ((i + j) % 7));
            out << line;
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const int a = j * (nu + 1) + i + 1, b = a + 1, c = a + nu + 1, d = c + 1;
            out << "f " << a << ' ' << b << ' ' << d << "\nf " << a << ' ' << d << ' ' << c
                << '\n';
        }
}

size_t FaceCount(const Model3D& m) {
    size_t n = 0;
    for (const auto& o : m.objects) n += o->faces.size();
    return n;
}

// The open-file sequence for an OBJ file; the faces left, or -1 when the
// open refuses the file. `readSeconds` receives the time of the read alone,
// `readCpu` its processor time.
long Open(const std::string& path, double& readSeconds, double* readCpu = nullptr) {
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    const auto t = Clock::now();
    const double cpu = ThreadSeconds();
    const int status = LoadOBJ(path, doc.get());
    readSeconds = Since(t);
    if (readCpu) *readCpu = ThreadSeconds() - cpu;
    if (status != 0 || FaceCount(*doc->model) == 0) return -1;
    doc->CleanUpModel(true);
    doc->PrepareModel();
    if (doc->model->objects.empty()) return -1;
    return static_cast<long>(FaceCount(*doc->model));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `body` in a child process; prints the child's peak resident memory.
template <class Body>
void InChild(const char* name, Body body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) {
        std::printf("%s: could not run\n", name);
        return;
    }
    const char* end = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (the process failed)";
    std::printf("%s: peak %.1f MB%s\n", name, usage.ru_maxrss / 1024.0, end);
}

void OneOpen(const char* name, const std::string& path) {
    const auto t = Clock::now();
    double read = 0;
    const long faces = Open(path, read);
    const double total = Since(t);
    if (faces < 0)
        std::printf("%s: refused after %.2f s (read %.2f s)\n", name, total, read);
    else
        std::printf("%s: opened with %ld faces in %.2f s (read %.2f s)\n", name, faces, total, read);
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) s.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--lines" && i + 1 < argc) s.lines = std::atol(argv[++i]);
        else if (a == "--corners" && i + 1 < argc) s.corners = std::atol(argv[++i]);
        else cases.push_back(a);
    }
    if (cases.empty()) cases = {"degenerate", "longface", "repeated", "triangles"};
    // The face-count notice would only print here.
    options().bDispFirstFaceNumCheckAlartDialog = 0;

    BenchTempFolder folder;
    for (const std::string& c : cases) {
        if (c == "degenerate") {
            const std::string path = folder.File("degenerate.obj");
            WriteDegenerate(path, s.lines);
            InChild("degenerate", [&] { OneOpen("degenerate", path); });
        } else if (c == "longface") {
            const std::string path = folder.File("longface.obj");
            WriteLongFace(path, s.corners);
            InChild("longface", [&] { OneOpen("longface", path); });
        } else if (c == "repeated") {
            const std::string path = folder.File("repeated.obj");
            WriteRepeated(path, s.lines);
            InChild("repeated", [&] { OneOpen("repeated", path); });
        } else if (c == "triangles") {
            const std::string path = folder.File("triangles.obj");
            WriteTriangles(path);
            InChild("triangles", [&] {
                std::vector<double> reads, cpus, opens;
                long faces = 0;
                for (int r = 0; r < s.runs; ++r) {
                    const auto t = Clock::now();
                    double read = 0, cpu = 0;
                    faces = Open(path, read, &cpu);
                    opens.push_back(Since(t));
                    reads.push_back(read);
                    cpus.push_back(cpu);
                }
                std::printf(
                    "triangles: %ld faces; median of %d: read %.3f s (processor %.3f s, "
                    "least %.3f s), open %.3f s\n",
                    faces, s.runs, Median(reads), Median(cpus),
                    *std::min_element(cpus.begin(), cpus.end()), Median(opens));
            });
        } else {
            std::fprintf(stderr, "unknown case %s\n", c.c_str());
            return 2;
        }
    }
    return 0;
}
