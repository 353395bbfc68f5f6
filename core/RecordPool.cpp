#include "core/RecordPool.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <new>
#include <system_error>
#include <thread>

#include "core/Parallel.h"

// Every chunk starts with this header; records follow it. Chunks are aligned
// to their size, so a record finds its chunk by masking its address.
struct RecordPool::Chunk {
    enum State : uint8_t { kCurrent, kPartial, kFull, kSpare };

    RecordPool* pool;
    Chunk* prev;  // in the list of its state (not for the current chunk)
    Chunk* next;
    void* freeList;  // freed records of this chunk, each holding the next
    char* bump;      // first never-used byte
    char* end;       // end of the room for whole records
    size_t live;
    State state;

    char* FirstRecord() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    static constexpr size_t kHeaderSize = 64;
};

namespace {

static_assert(RecordPool::kChunkSize % 4096 == 0);

constexpr size_t kHugePage = RecordPool::kChunkSize;

// `size` bytes (a multiple of the huge page size) at an address aligned to the
// huge page size, so that every page of it can be a huge one: more is mapped
// and the unaligned ends are cut off.
void* MapHugeAligned(size_t size) {
    if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const size_t mapped = size + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + size;
    const uintptr_t rawEnd = start + mapped;
    if (rawEnd > tail) munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Advice only: without huge pages the memory still works, just slower.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

// Fresh chunks with their pages already faulted in. The kernel zeroes every
// new page on its first touch, and for a large import that zeroing is most of
// the work: helper threads take it over by faulting chunks in ahead of need,
// so that the thread building the records finds them ready. How many are
// kept ready, and by how many helpers, grows while chunks are taken faster
// than they are supplied; a reserve that nobody takes for a while goes back
// to the system.
class ChunkSupplier {
  public:
    static ChunkSupplier& Get() {
        // Never destroyed: helpers may still run while statics are torn down.
        static ChunkSupplier* supplier = new ChunkSupplier;
        return *supplier;
    }

    // A chunk, faulted in when one is ready; throws std::bad_alloc when the
    // system has no room.
    void* Take() {
        State& s = *state_;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            ++s.takes;
            if (!s.ready.empty()) {
                void* chunk = s.ready.back();
                s.ready.pop_back();
                s.WakeHelper();
                return chunk;
            }
            // Ran dry: keep more ready, with one more helper, from now on.
            s.target = std::clamp<size_t>(s.target * 2, kFirstTarget, kMaxTarget);
            StartHelper(s);
            s.WakeHelper();
        }
        try {
            return MapHugeAligned(RecordPool::kChunkSize);
        } catch (const std::bad_alloc&) {
            // The last room may have gone to a chunk a helper is making ready.
            std::unique_lock<std::mutex> lock(s.mutex);
            ++s.takersWaiting;
            s.chunkReady.wait(
                lock, [&] { return !s.ready.empty() || (s.mapping == 0 && s.inFlight.empty()); });
            --s.takersWaiting;
            if (s.ready.empty()) throw;
            void* chunk = s.ready.back();
            s.ready.pop_back();
            return chunk;
        }
    }

    // A mapping of `bytes` (a multiple of the chunk size) for a large array:
    // one given back earlier when there is one (the rest of a larger one is
    // kept), else a new one. Throws std::bad_alloc when the system has no room.
    void* TakeArray(size_t bytes) {
        State& s = *state_;
        void* p = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            ++s.takes;
            auto best = s.arrays.end();
            for (auto it = s.arrays.begin(); it != s.arrays.end(); ++it) {
                if (it->second >= bytes && (best == s.arrays.end() || it->second < best->second))
                    best = it;
            }
            if (best != s.arrays.end()) {
                p = best->first;
                s.arrayBytes -= bytes;
                if (best->second > bytes) {
                    best->first = static_cast<char*>(p) + bytes;
                    best->second -= bytes;
                } else {
                    s.arrays.erase(best);
                }
            }
        }
        return p ? p : MapHugeAligned(bytes);
    }

    // Takes back a large array's mapping for the next one: working arrays come
    // and go by the dozen in one import, and memory the process already has
    // needs no zeroing and no page faults.
    void GiveBackArray(void* p, size_t bytes) noexcept {
        State& s = *state_;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // A helper gives the arrays back to the system once idle: none, none kept.
            if (s.helpers == 0) StartHelper(s);
            if (s.helpers > 0 && s.arrayBytes + bytes <= kMaxKeptArrayBytes) {
                try {
                    s.arrays.emplace_back(p, bytes);
                    s.arrayBytes += bytes;
                    ++s.takes;
                    return;
                } catch (const std::bad_alloc&) {
                }
            }
        }
        munmap(p, bytes);
    }

    size_t KeptArrayBytes() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->arrayBytes;
    }

  private:
    static constexpr size_t kMaxKeptArrayBytes = size_t{256} << 20;
    static constexpr size_t kFirstTarget = 4;
    static constexpr size_t kMaxTarget = 16;  // 32 MB
    static constexpr auto kIdle = std::chrono::milliseconds(500);

    struct State {
        std::mutex mutex;
        std::condition_variable wake;        // helpers wait here for work
        std::condition_variable chunkReady;  // a refused Take waits here
        size_t helpersWaiting = 0;
        size_t takersWaiting = 0;
        std::vector<void*> ready;
        std::vector<void*> inFlight;  // mapped by a helper, being faulted in
        size_t mapping = 0;           // helpers asking the system for a chunk
        size_t target = 0;
        uint64_t takes = 0;
        size_t helpers = 0;
        std::vector<std::pair<void*, size_t>> arrays;  // large-array mappings given back
        size_t arrayBytes = 0;

        size_t Pending() const { return ready.size() + inFlight.size() + mapping; }
        // Busy helpers look for more work by themselves; a waiting one is
        // woken (a wake-up is a system call, so only when one waits).
        void WakeHelper() {
            if (helpersWaiting > 0 && Pending() < target) wake.notify_one();
        }
        void TellTakers() {
            if (takersWaiting > 0) chunkReady.notify_all();
        }
    };

    static size_t MaxHelpers() {
        // Faulting pages in scales with threads, up to a point; one core is
        // left to the thread that builds the records.
        static const size_t most = [] {
            const size_t n = UsableProcessors();
            return std::clamp<size_t>(n > 1 ? n - 1 : 1, 1, 3);
        }();
        return most;
    }

    ChunkSupplier() : state_(new State) {
        // A forked child has no helper threads, and the parent's reserve
        // would be copy-on-write memory there: it starts afresh.
        pthread_atfork([] { Get().state_->mutex.lock(); }, [] { Get().state_->mutex.unlock(); },
                       [] { Get().ForgetAfterFork(); });
    }

    void ForgetAfterFork() {
        State* old = state_;
        for (void* c : old->ready) munmap(c, RecordPool::kChunkSize);
        for (void* c : old->inFlight) munmap(c, RecordPool::kChunkSize);
        for (const auto& [p, bytes] : old->arrays) munmap(p, bytes);
        // The old state may show waiting helpers that are not here: left as it is.
        old->mutex.unlock();
        state_ = new State;
    }

    void StartHelper(State& s) {
        if (s.helpers >= MaxHelpers()) return;
        try {
            std::thread([this] { Run(); }).detach();
            ++s.helpers;
        } catch (const std::system_error&) {
            if (s.helpers == 0) s.target = 0;  // no thread: chunks are faulted in by their users
        }
    }

    void Run() {
        State& s = *state_;
        std::unique_lock<std::mutex> lock(s.mutex);
        for (;;) {
            if (s.Pending() < s.target) {
                void* chunk = nullptr;
                ++s.mapping;
                lock.unlock();
                try {
                    chunk = MapHugeAligned(RecordPool::kChunkSize);
                } catch (const std::bad_alloc&) {
                }
                lock.lock();
                --s.mapping;
                if (!chunk) {
                    s.target = 0;  // short of room: no working ahead for now
                    s.TellTakers();
                    continue;
                }
                s.inFlight.push_back(chunk);
                lock.unlock();
                volatile char* bytes = static_cast<char*>(chunk);
                for (size_t at = 0; at < RecordPool::kChunkSize; at += 4096) bytes[at] = 0;
                lock.lock();
                std::erase(s.inFlight, chunk);
                s.ready.push_back(chunk);
                s.TellTakers();
                continue;
            }
            const uint64_t seen = s.takes;
            ++s.helpersWaiting;
            const bool asked = s.wake.wait_for(lock, kIdle, [&] { return s.takes != seen; });
            --s.helpersWaiting;
            if (asked) continue;
            // Nobody asked for a while: the reserve and the kept arrays go back.
            std::vector<void*> spare;
            spare.swap(s.ready);
            std::vector<std::pair<void*, size_t>> arrays;
            arrays.swap(s.arrays);
            s.arrayBytes = 0;
            s.target = 0;
            lock.unlock();
            for (void* c : spare) munmap(c, RecordPool::kChunkSize);
            for (const auto& [p, bytes] : arrays) munmap(p, bytes);
            lock.lock();
            ++s.helpersWaiting;
            s.wake.wait(lock, [&] { return s.Pending() < s.target; });
            --s.helpersWaiting;
        }
    }

    State* state_;
};

void* MapAlignedChunk() {
    return ChunkSupplier::Get().Take();
}

}  // namespace

RecordPool::RecordPool(size_t recordSize)
    : recordSize_(recordSize == 0 ? kAlignment
                                  : (recordSize + kAlignment - 1) / kAlignment * kAlignment) {
    assert(recordSize <= kMaxRecordSize);
    static_assert(sizeof(Chunk) <= Chunk::kHeaderSize);
    static_assert(Chunk::kHeaderSize % kAlignment == 0);
}

RecordPool::~RecordPool() {
    auto unmapList = [](Chunk* c) {
        while (c) {
            Chunk* next = c->next;
            munmap(c, kChunkSize);
            c = next;
        }
    };
    if (current_) munmap(current_, kChunkSize);
    unmapList(partial_);
    unmapList(full_);
    unmapList(spare_);
}

RecordPool::Chunk* RecordPool::NewChunk() {
    if (spare_) {
        Chunk* c = spare_;
        Unlink(c);
        --spareCount_;
        // Its memory is still mapped; starting afresh forgets its free list.
        c->freeList = nullptr;
        c->bump = c->FirstRecord();
        return c;
    }
    auto* c = static_cast<Chunk*>(MapAlignedChunk());
    c->pool = this;
    c->prev = c->next = nullptr;
    c->freeList = nullptr;
    c->bump = c->FirstRecord();
    const size_t room = kChunkSize - Chunk::kHeaderSize;
    c->end = c->bump + room / recordSize_ * recordSize_;
    c->live = 0;
    ++chunkCount_;
    return c;
}

void RecordPool::Unlink(Chunk* c) {
    Chunk** head = c->state == Chunk::kPartial ? &partial_
                   : c->state == Chunk::kFull  ? &full_
                                               : &spare_;
    if (c->prev) {
        c->prev->next = c->next;
    } else {
        *head = c->next;
    }
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
}

RecordPool::Chunk* RecordPool::ChunkOf(void* record) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(record) &
                                    ~(uintptr_t{kChunkSize} - 1));
}

void RecordPool::PushFront(Chunk*& head, Chunk* c) {
    c->prev = nullptr;
    c->next = head;
    if (head) head->prev = c;
    head = c;
}

void RecordPool::KeepAsSpare(Chunk* c) {
    c->state = Chunk::kSpare;
    PushFront(spare_, c);
    ++spareCount_;
}

void* RecordPool::Allocate() {
    std::lock_guard<SpinLock> lock(mutex_);
    return AllocateLocked();
}

void RecordPool::AllocateMany(size_t n, void** out) {
    std::lock_guard<SpinLock> lock(mutex_);
    size_t made = 0;
    try {
        for (; made < n; ++made) out[made] = AllocateLocked();
    } catch (...) {
        while (made > 0) FreeLocked(out[--made]);
        throw;
    }
}

void* RecordPool::AllocateLocked() {
    Chunk* c = current_;
    if (!c || (!c->freeList && c->bump == c->end)) {
        // The next chunk first: when there is none, nothing has changed.
        Chunk* next = partial_;
        if (next) {
            Unlink(next);
        } else {
            next = NewChunk();
        }
        if (c) {
            c->state = Chunk::kFull;
            PushFront(full_, c);
        }
        next->state = Chunk::kCurrent;
        current_ = c = next;
    }
    void* p;
    if (c->freeList) {
        p = c->freeList;
        c->freeList = *static_cast<void**>(p);
    } else {
        p = c->bump;
        c->bump += recordSize_;
    }
    ++c->live;
    ++live_;
    return p;
}

void RecordPool::Free(void* p) noexcept {
    if (!p) return;
    std::lock_guard<SpinLock> lock(mutex_);
    FreeLocked(p);
}

void RecordPool::FreeLocked(void* p) noexcept {
    Chunk* c = ChunkOf(p);
    assert(c->pool == this);
    *static_cast<void**>(p) = c->freeList;
    c->freeList = p;
    --c->live;
    --live_;
    if (c->state == Chunk::kCurrent) return;
    if (c->state == Chunk::kFull) {
        Unlink(c);
        c->state = Chunk::kPartial;
        PushFront(partial_, c);
    }
    if (c->live == 0) {
        Unlink(c);
        KeepAsSpare(c);
    }
}

size_t RecordPool::LiveRecords() const {
    std::lock_guard<SpinLock> lock(mutex_);
    return live_;
}

size_t RecordPool::ChunkCount() const {
    std::lock_guard<SpinLock> lock(mutex_);
    return chunkCount_;
}

size_t RecordPool::SpareChunkCount() const {
    std::lock_guard<SpinLock> lock(mutex_);
    return spareCount_;
}

RecordPool& SharedRecordPool(size_t recordSize) {
    constexpr size_t kSlots = RecordPool::kMaxRecordSize / RecordPool::kAlignment + 1;
    static std::array<std::atomic<RecordPool*>, kSlots> pools{};
    static std::mutex creating;
    if (recordSize > RecordPool::kMaxRecordSize) throw std::bad_alloc();
    const size_t slot =
        (std::max<size_t>(recordSize, 1) + RecordPool::kAlignment - 1) / RecordPool::kAlignment;
    RecordPool* pool = pools[slot].load(std::memory_order_acquire);
    if (pool) return *pool;
    std::lock_guard<std::mutex> lock(creating);
    pool = pools[slot].load(std::memory_order_relaxed);
    if (!pool) {
        // Never deleted: records in static objects may be freed after any
        // static destructor has run.
        pool = new RecordPool(recordSize);
        pools[slot].store(pool, std::memory_order_release);
    }
    return *pool;
}

#ifndef FOLDERON_SANITIZE
namespace {

size_t RoundToHugePages(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace
#endif

void* AllocateLargeArray(size_t bytes) {
#ifndef FOLDERON_SANITIZE
    if (bytes >= kLargeArrayBytes) {
        if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
        return ChunkSupplier::Get().TakeArray(RoundToHugePages(bytes));
    }
#endif
    return ::operator new(bytes);
}

void FreeLargeArray(void* p, [[maybe_unused]] size_t bytes) noexcept {
    if (!p) return;
#ifndef FOLDERON_SANITIZE
    if (bytes >= kLargeArrayBytes) {
        ChunkSupplier::Get().GiveBackArray(p, RoundToHugePages(bytes));
        return;
    }
#endif
    ::operator delete(p);
}

size_t KeptLargeArrayBytes() {
    return ChunkSupplier::Get().KeptArrayBytes();
}

void* AllocateSmallArray(size_t bytes) {
#ifndef FOLDERON_SANITIZE
    if (bytes > 0 && bytes <= kSmallArrayBytes) return SharedRecordPool(bytes).Allocate();
#endif
    return ::operator new(bytes);
}

void FreeSmallArray(void* p, [[maybe_unused]] size_t bytes) noexcept {
    if (!p) return;
#ifndef FOLDERON_SANITIZE
    if (bytes > 0 && bytes <= kSmallArrayBytes) return SharedRecordPool(bytes).Free(p);
#endif
    ::operator delete(p);
}
