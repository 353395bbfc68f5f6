#pragma once
// Memory for the model's records (vertices, faces, corners, edges). A large
// model holds millions of them; taken one by one from the general heap they
// cost a page fault per 4 KB on first touch, which dominates an import.
// The pool hands them out of 2 MB chunks that the kernel may back with huge
// pages, by bumping a pointer, and reuses freed records through a free list
// per chunk. A chunk whose records are all freed is kept for the next model,
// which so takes no page faults for memory the process has had (the general
// heap kept a closed model's memory just the same).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// A lock for the pools' short critical sections (a few pointer moves): an
// uncontended lock and unlock cost one atomic exchange, where a mutex costs
// two read-modify-write operations and a call each.
class SpinLock {
  public:
    void lock() noexcept {
        for (;;) {
            if (!locked_.exchange(true, std::memory_order_acquire)) return;
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> locked_{false};
};

class alignas(64) RecordPool {
  public:
    static constexpr size_t kChunkSize = size_t{2} << 20;
    // Records are placed at multiples of this from the chunk's start.
    static constexpr size_t kAlignment = 16;
    // Largest record a pool takes (a chunk holds many records).
    static constexpr size_t kMaxRecordSize = 4096;

    // A pool for records of `recordSize` bytes (rounded up to the alignment;
    // 1 to kMaxRecordSize).
    explicit RecordPool(size_t recordSize);
    // Returns every chunk to the system: no record of the pool may be in use.
    ~RecordPool();
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // Room for one record; throws std::bad_alloc when the system has none.
    void* Allocate();
    // Room for n records at once, in out[0..n-1] (threads building many
    // records take them in one go rather than queue for each); all or none:
    // throws std::bad_alloc, having taken none, when the system has no room.
    void AllocateMany(size_t n, void** out);
    // Gives back a record this pool handed out (null is ignored).
    void Free(void* p) noexcept;

    size_t RecordSize() const { return recordSize_; }
    size_t LiveRecords() const;
    // Chunks held, in use or empty.
    size_t ChunkCount() const;
    // Chunks without a record in use, kept for reuse.
    size_t SpareChunkCount() const;

  private:
    struct Chunk;
    static Chunk* ChunkOf(void* record);
    static void PushFront(Chunk*& head, Chunk* c);
    Chunk* NewChunk();
    void* AllocateLocked();
    void FreeLocked(void* p) noexcept;
    void Unlink(Chunk* c);
    void KeepAsSpare(Chunk* c);

    const size_t recordSize_;
    mutable SpinLock mutex_;
    Chunk* current_ = nullptr;  // bump and free-list allocation happen here
    Chunk* partial_ = nullptr;  // other chunks with freed records to reuse
    Chunk* full_ = nullptr;     // chunks without room
    Chunk* spare_ = nullptr;    // empty chunks kept for reuse
    size_t spareCount_ = 0;
    size_t chunkCount_ = 0;
    size_t live_ = 0;
};

// The process-wide pool for records of this size (one per rounded size; never
// destroyed, so records may outlive static destruction).
RecordPool& SharedRecordPool(size_t recordSize);

// Memory for large working arrays (millions of entries, filled once) with the
// same huge-page advice as the record chunks; requests below kLargeArrayBytes
// go to the general heap. Sanitizer builds use the general heap throughout,
// so that overruns are caught.
constexpr size_t kLargeArrayBytes = size_t{1} << 20;
// Throws std::bad_alloc when the system has no room.
void* AllocateLargeArray(size_t bytes);
// `bytes` must be the size it was allocated with. The memory is kept for the
// next large arrays (up to a limit) and goes back to the system once no
// memory has been asked for in a while.
void FreeLargeArray(void* p, size_t bytes) noexcept;
// Bytes of large-array memory kept for reuse.
size_t KeptLargeArrayBytes();

// A standard allocator over a pair of the functions above (stateless: any
// two are equal).
template <typename T, void* (*Take)(size_t), void (*Give)(void*, size_t) noexcept>
struct ArrayAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = ArrayAllocator<U, Take, Give>;
    };

    ArrayAllocator() = default;
    template <typename U>
    ArrayAllocator(const ArrayAllocator<U, Take, Give>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(Take(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { Give(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const ArrayAllocator<U, Take, Give>&) const noexcept {
        return true;
    }
};

template <typename T>
using LargeArrayAllocator = ArrayAllocator<T, AllocateLargeArray, FreeLargeArray>;
template <typename T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

// Small arrays inside the model's records (a face's corners, a vertex's list
// of corners): a million faces would otherwise make a million small heap
// blocks, each slow to take and, on fresh memory, a page fault per 4 KB.
// Arrays up to kSmallArrayBytes come from record pools of their size
// (rounded up to the pools' alignment); larger ones, and all of them in
// sanitizer builds, from the general heap.
constexpr size_t kSmallArrayBytes = 256;
// Throws std::bad_alloc when the system has no room.
void* AllocateSmallArray(size_t bytes);
// `bytes` must be the size it was allocated with.
void FreeSmallArray(void* p, size_t bytes) noexcept;

template <typename T>
using SmallArrayAllocator = ArrayAllocator<T, AllocateSmallArray, FreeSmallArray>;
template <typename T>
using RecordVector = std::vector<T, SmallArrayAllocator<T>>;
