#pragma once
// Memory for the model's records (vertices, faces, corners, edges). A large
// model holds millions of them: a pool per record size hands them out of
// 2 MB chunks by bumping a pointer, without a heap block header per record,
// and reuses freed ones. A chunk whose last record is freed goes back to the
// system at once, so a closed model's memory does not stay with the process
// (one empty chunk is kept, so that a record freed and taken in turns does
// not map and unmap a chunk each time). One ordinary mutex per pool; nothing
// runs in the background.
#include <cstddef>
#include <mutex>

class RecordPool {
  public:
    static constexpr size_t kChunkSize = size_t{2} << 20;
    // Records are placed at multiples of this from the chunk's start: the
    // model records hold doubles and pointers at most (rounding the corner
    // record up to 16 would cost 16 MB on a model of 2 million corners).
    static constexpr size_t kAlignment = 8;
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
    // Room for n records into out[0..n), under one lock: all or none (throws
    // std::bad_alloc, having taken none, when the system has too little).
    void AllocateMany(size_t n, void** out);
    // Gives back a record this pool handed out (null is ignored).
    void Free(void* p) noexcept;

    size_t RecordSize() const { return recordSize_; }
    size_t LiveRecords() const;
    // Chunks held, in use or the one kept empty.
    size_t ChunkCount() const;

  private:
    struct Chunk;
    Chunk* NewChunk();
    void Link(Chunk* c);
    void Unlink(Chunk* c);
    void Release(Chunk* c) noexcept;
    void* AllocateLocked();
    void FreeLocked(void* p) noexcept;

    const size_t recordSize_;
    mutable std::mutex mutex_;
    Chunk* room_ = nullptr;   // chunks with room for a record, newest first
    Chunk* spare_ = nullptr;  // the empty chunk kept
    size_t chunkCount_ = 0;
    size_t live_ = 0;
};

// The process-wide pool for records of this size (one per rounded size; never
// destroyed, so records may outlive static destruction).
RecordPool& SharedRecordPool(size_t recordSize);
