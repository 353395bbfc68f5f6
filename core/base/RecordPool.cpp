#include "core/base/RecordPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define FOLDERON_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLDERON_POOL_ASAN 1
#endif
#endif

#ifdef FOLDERON_POOL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// Records not handed out are poisoned: a use after free is caught as it is
// on the general heap, and the sanitizer builds run the same pool as the
// release build. Chunks are roots for the leak checker (heap blocks a
// record points at are reachable).
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Every chunk starts with this header; records follow it. Chunks are aligned
// to their size, so a record finds its chunk by masking its address.
struct RecordPool::Chunk {
    RecordPool* pool;
    Chunk* prev;  // in the pool's list of chunks with room
    Chunk* next;
    void* freeList;   // freed records of this chunk, each holding the next
    char* bump;       // first never-used byte
    char* end;        // end of the room for whole records
    char* populated;  // end of the pages faulted in ahead of the bump pointer
    uint32_t live;
    bool hasRoom;  // in the list

    static constexpr size_t kHeaderSize = 64;
    char* FirstRecord() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    bool Full(size_t recordSize) const { return !freeList && bump + recordSize > end; }
    static Chunk* Of(void* record) {
        return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(record) &
                                        ~(uintptr_t{kChunkSize} - 1));
    }
};

namespace {

static_assert(RecordPool::kChunkSize % 4096 == 0);

// Chunks a pool holds before its new ones are huge pages (see MapChunk).
constexpr size_t kSmallPageChunks = 4;

// Pages ahead of a chunk's bump pointer are faulted in this much at a time.
constexpr size_t kPopulateStep = size_t{256} << 10;
static_assert(RecordPool::kChunkSize % kPopulateStep == 0);

// A chunk at an address aligned to its size, so that a record finds it by
// masking: more is mapped and the ends cut off.
// With `huge`, the chunk is one huge page where the system has them. On the
// virtual machines measured, the first write to each fresh small page cost
// 25-30 us (the host supplies it), so 240 MB of records for 200k triangles
// took about 1.3-2 s to make; as huge pages, 0.1-0.45 s in the same run. But
// a huge page is found and cleared whole at its first write: the program's
// start, which makes a few records of each size, took 0.7 s longer with
// every chunk huge. Only a pool that has grown gets them (kSmallPageChunks).
void* MapChunk(bool huge) {
    constexpr size_t size = RecordPool::kChunkSize;
    const size_t mapped = 2 * size;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + size;
    if (start + mapped > tail) munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
    void* p = reinterpret_cast<void*>(aligned);
    // Refused advice (no huge pages) leaves small pages.
#ifdef MADV_HUGEPAGE
    if (huge) madvise(p, size, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return p;
}

// The records fill a chunk from its start: the pages the next records will
// take are faulted in ahead, a step at a time, in one call, rather than one
// fault per page; that made the import of a large model about a tenth
// faster. A step rather than the whole chunk: a small model does not pay for
// pages it never uses. Refused advice (an older kernel) only leaves the pages
// to be faulted in one by one.
void PopulateAhead(char*& populated, char* chunkEnd) {
    char* to = std::min(populated + kPopulateStep, chunkEnd);
#ifdef MADV_POPULATE_WRITE
    madvise(populated, static_cast<size_t>(to - populated), MADV_POPULATE_WRITE);
#endif
    populated = to;
}

size_t Rounded(size_t recordSize) {
    if (recordSize == 0) recordSize = 1;
    return (recordSize + RecordPool::kAlignment - 1) / RecordPool::kAlignment *
           RecordPool::kAlignment;
}

}  // namespace

RecordPool::RecordPool(size_t recordSize) : recordSize_(Rounded(recordSize)) {
    if (recordSize_ > kMaxRecordSize) throw std::bad_alloc();
}

RecordPool::~RecordPool() {
    while (room_) {
        Chunk* c = room_;
        Unlink(c);
        Release(c);
    }
    if (spare_) Release(spare_);
}

RecordPool::Chunk* RecordPool::NewChunk() {
    static_assert(sizeof(Chunk) <= Chunk::kHeaderSize);
    Chunk* c = spare_;
    if (c) {
        spare_ = nullptr;
    } else {
        c = static_cast<Chunk*>(MapChunk(chunkCount_ >= kSmallPageChunks));
#ifdef FOLDERON_POOL_ASAN
        __lsan_register_root_region(c, kChunkSize);
#endif
        ++chunkCount_;
    }
    c->pool = this;
    c->prev = c->next = nullptr;
    c->freeList = nullptr;
    c->bump = c->FirstRecord();
    c->end = c->FirstRecord() + (kChunkSize - Chunk::kHeaderSize) / recordSize_ * recordSize_;
    c->populated = reinterpret_cast<char*>(c);
    c->live = 0;
    c->hasRoom = false;
    POOL_POISON(c->FirstRecord(), kChunkSize - Chunk::kHeaderSize);
    return c;
}

void RecordPool::Link(Chunk* c) {
    c->prev = nullptr;
    c->next = room_;
    if (room_) room_->prev = c;
    room_ = c;
    c->hasRoom = true;
}

void RecordPool::Unlink(Chunk* c) {
    if (c->prev) c->prev->next = c->next;
    if (c->next) c->next->prev = c->prev;
    if (room_ == c) room_ = c->next;
    c->prev = c->next = nullptr;
    c->hasRoom = false;
}

void RecordPool::Release(Chunk* c) noexcept {
#ifdef FOLDERON_POOL_ASAN
    POOL_UNPOISON(c, kChunkSize);
    __lsan_unregister_root_region(c, kChunkSize);
#endif
    munmap(c, kChunkSize);
    --chunkCount_;
}

void* RecordPool::Allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return AllocateLocked();
}

void RecordPool::AllocateMany(size_t n, void** out) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t taken = 0;
    try {
        for (; taken < n; ++taken) out[taken] = AllocateLocked();
    } catch (...) {
        while (taken > 0) FreeLocked(out[--taken]);
        throw;
    }
}

void* RecordPool::AllocateLocked() {
    if (!room_) Link(NewChunk());
    Chunk* c = room_;
    void* p;
    if (c->freeList) {
        p = c->freeList;
        POOL_UNPOISON(p, recordSize_);
        c->freeList = *static_cast<void**>(p);
    } else {
        p = c->bump;
        c->bump += recordSize_;
        if (c->bump > c->populated)
            PopulateAhead(c->populated, reinterpret_cast<char*>(c) + kChunkSize);
        POOL_UNPOISON(p, recordSize_);
    }
    ++c->live;
    ++live_;
    if (c->Full(recordSize_)) Unlink(c);
    return p;
}

void RecordPool::Free(void* p) noexcept {
    if (!p) return;
    std::lock_guard<std::mutex> lock(mutex_);
    FreeLocked(p);
}

void RecordPool::FreeLocked(void* p) noexcept {
    Chunk* c = Chunk::Of(p);
    *static_cast<void**>(p) = c->freeList;
    c->freeList = p;
    POOL_POISON(p, recordSize_);
    --live_;
    if (--c->live > 0) {
        if (!c->hasRoom) Link(c);
        return;
    }
    if (c->hasRoom) Unlink(c);
    if (!spare_) {
        spare_ = c;
    } else {
        Release(c);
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

RecordPool& SharedRecordPool(size_t recordSize) {
    constexpr size_t kPools = RecordPool::kMaxRecordSize / RecordPool::kAlignment;
    static std::array<std::once_flag, kPools> made;
    static std::array<RecordPool*, kPools> pools{};
    const size_t size = Rounded(recordSize);
    if (size > RecordPool::kMaxRecordSize) throw std::bad_alloc();
    const size_t i = size / RecordPool::kAlignment - 1;
    // Never destroyed: records may be freed during static destruction.
    std::call_once(made[i], [&] { pools[i] = new RecordPool(size); });
    return *pools[i];
}
