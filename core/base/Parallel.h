#pragma once
// Splitting a loop over many model records across threads. The passes that
// use it compute each record's result on its own, so the outcome is the same
// whatever the split; small loops run on the calling thread.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <thread>

// Processors this process may run on (its affinity mask; the hardware
// threads when that is unknown); at least 1.
size_t UsableProcessors();

// Most threads a split loop uses: memory-bound passes gain little beyond.
constexpr size_t kMaxParallelWorkers = 4;

// Threads a split loop may use (1 = everything on the calling thread). By
// default the usable processors, at most kMaxParallelWorkers. Tests set it
// (1 to kMaxParallelWorkers, whatever the processors) to compare results.
size_t ParallelWorkerLimit();
void SetParallelWorkerLimit(size_t limit);

// Calls body(begin, end) for contiguous ranges covering [0, n), each range on
// its own thread, with at least `minPerThread` items per range. A thread that
// cannot be started (no memory, no thread left) leaves its range to the
// calling thread. The first exception a range throws is rethrown once every
// range has ended.
template <typename Body>
void ParallelFor(size_t n, size_t minPerThread, Body&& body) {
    const size_t most = minPerThread ? n / minPerThread : n;
    const size_t threads =
        std::clamp<size_t>(std::min(ParallelWorkerLimit(), most), 1, kMaxParallelWorkers);
    if (threads <= 1) {
        if (n) body(size_t{0}, n);
        return;
    }
    std::exception_ptr errors[kMaxParallelWorkers];
    auto run = [&](size_t t) {
        try {
            body(n * t / threads, n * (t + 1) / threads);
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    std::thread helpers[kMaxParallelWorkers];
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers[t] = std::thread(run, t);
        } catch (...) {
            run(t);  // no thread to be had: this range here
        }
    }
    run(0);
    for (auto& h : helpers)
        if (h.joinable()) h.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}
