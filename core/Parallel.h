#pragma once
// Splitting a loop over many model records across threads. The passes that
// use it compute each record's result on its own, so the outcome is the same
// whatever the split; small loops run on the calling thread.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Processors this process may run on (its affinity mask; the hardware
// threads when that is unknown); at least 1.
size_t UsableProcessors();

// Threads a split loop may use (1 = everything on the calling thread). At
// most the usable processors; tests lower it to compare results.
size_t ParallelWorkerLimit();
void SetParallelWorkerLimit(size_t limit);

// Calls body(begin, end) for contiguous ranges covering [0, n), each range on
// its own thread, with at least `minPerThread` items per range. The first
// exception a range throws is rethrown once every range has ended.
template <typename Body>
void ParallelFor(size_t n, size_t minPerThread, Body&& body) {
    const size_t most = minPerThread ? n / minPerThread : n;
    const size_t threads = std::max<size_t>(1, std::min(ParallelWorkerLimit(), most));
    if (threads <= 1) {
        if (n) body(size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> errors(threads);
    auto run = [&](size_t t) {
        try {
            body(n * t / threads, n * (t + 1) / threads);
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(run, t);
        } catch (const std::system_error&) {
            run(t);  // no thread to be had: this range here
        }
    }
    run(0);
    for (auto& h : helpers) h.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}
