#include "core/RecordPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <new>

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

void* MapAlignedChunk() {
    return MapHugeAligned(RecordPool::kChunkSize);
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
    std::lock_guard<std::mutex> lock(mutex_);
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
    Chunk* c = ChunkOf(p);
    assert(c->pool == this);
    std::lock_guard<std::mutex> lock(mutex_);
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
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

size_t RecordPool::ChunkCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chunkCount_;
}

size_t RecordPool::SpareChunkCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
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
        return MapHugeAligned(RoundToHugePages(bytes));
    }
#endif
    return ::operator new(bytes);
}

void FreeLargeArray(void* p, [[maybe_unused]] size_t bytes) noexcept {
    if (!p) return;
#ifndef FOLDERON_SANITIZE
    if (bytes >= kLargeArrayBytes) {
        munmap(p, RoundToHugePages(bytes));
        return;
    }
#endif
    ::operator delete(p);
}
