/*
 * Keeps the thread limit for split loops in one atomic, set from the processor count on first use
 * and replaced by the setter.
 */
#include "core/base/Parallel.h"

#include <sched.h>

#include <atomic>

namespace {

std::atomic<size_t>& Limit() {
    static std::atomic<size_t> limit{std::clamp<size_t>(UsableProcessors(), 1, kMaxParallelWorkers)};
    return limit;
}

}  // namespace

size_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<size_t>(n);
    }
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

size_t ParallelWorkerLimit() {
    // Relaxed order suffices: the limit publishes no other data.
    return Limit().load(std::memory_order_relaxed);
}

void SetParallelWorkerLimit(size_t limit) {
    Limit().store(std::clamp<size_t>(limit, 1, kMaxParallelWorkers), std::memory_order_relaxed);
}
