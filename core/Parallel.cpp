/*
 * Holds one process-wide cap on loop threads, taken from the hardware on first use.
 */
#include "core/Parallel.h"

#include <atomic>

namespace {

size_t HardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    // Memory-bound passes gain little beyond a few threads.
    return std::clamp<size_t>(n, 1, 4);
}

std::atomic<size_t>& Limit() {
    static std::atomic<size_t> limit{HardwareThreads()};
    return limit;
}

}  // namespace

size_t ParallelWorkerLimit() {
    return Limit().load(std::memory_order_relaxed);
}

void SetParallelWorkerLimit(size_t limit) {
    // A limit of 0 becomes 1, the calling thread alone.
    Limit().store(std::clamp<size_t>(limit, 1, HardwareThreads()), std::memory_order_relaxed);
}
