// The record pool: distinct aligned records, reuse of freed ones, chunks
// going back to the system once empty, concurrent use, a refused chunk, and
// the model records' wiring to it (the same in every build).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/model/Model.h"
#include "core/base/RecordPool.h"
#include "support/ChildProcess.h"

namespace {

size_t RecordsPerChunk(size_t recordSize) {
    // A chunk keeps a small header in front of its records.
    return (RecordPool::kChunkSize - 64) / recordSize;
}

TEST(RecordPoolTest, RoundsTheRecordSizeUpToTheAlignment) {
    struct Case {
        size_t asked, expected;
    };
    for (const Case& c :
         {Case{0, 8}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{17, 24}, Case{300, 304},
          Case{304, 304},
          Case{RecordPool::kMaxRecordSize, RecordPool::kMaxRecordSize}}) {
        RecordPool pool(c.asked);
        EXPECT_EQ(pool.RecordSize(), c.expected) << c.asked;
    }
}

TEST(RecordPoolTest, HandsOutDistinctAlignedWritableRecordsAcrossChunks) {
    RecordPool pool(304);
    const size_t n = RecordsPerChunk(304) * 2 + 10;  // into a third chunk
    std::vector<char*> records;
    for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<char*>(pool.Allocate());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % RecordPool::kAlignment, 0u);
        std::memset(p, static_cast<int>(i & 0xff), 304);
        records.push_back(p);
    }
    EXPECT_EQ(pool.LiveRecords(), n);
    EXPECT_EQ(pool.ChunkCount(), 3u);
    // No two records overlap, and every one still holds what was written.
    std::vector<char*> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], 304);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(records[i][0]), i & 0xff);
        ASSERT_EQ(static_cast<unsigned char>(records[i][303]), i & 0xff);
    }
    for (char* p : records) pool.Free(p);
    EXPECT_EQ(pool.LiveRecords(), 0u);
}

TEST(RecordPoolTest, ReusesFreedRecordsBeforeTakingNewMemory) {
    RecordPool pool(128);
    const size_t perChunk = RecordsPerChunk(128);
    std::vector<void*> records;
    for (size_t i = 0; i < perChunk * 2; ++i) records.push_back(pool.Allocate());
    ASSERT_EQ(pool.ChunkCount(), 2u);
    // Every other record of the first chunk goes; as many new ones fit in
    // the holes instead of a third chunk.
    std::set<void*> freed;
    for (size_t i = 0; i < perChunk; i += 2) {
        pool.Free(records[i]);
        freed.insert(records[i]);
    }
    for (size_t i = 0; i < freed.size(); ++i) {
        void* p = pool.Allocate();
        EXPECT_EQ(freed.count(p), 1u);
    }
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(pool.LiveRecords(), perChunk * 2);
    pool.Allocate();  // now the pool is full: a new chunk
    EXPECT_EQ(pool.ChunkCount(), 3u);
}

TEST(RecordPoolTest, GivesEmptyChunksBackKeepingOne) {
    RecordPool pool(256);
    const size_t n = RecordsPerChunk(256) * 8;
    std::vector<uint64_t*> records;
    for (size_t i = 0; i < n; ++i) records.push_back(static_cast<uint64_t*>(pool.Allocate()));
    ASSERT_EQ(pool.ChunkCount(), 8u);
    for (uint64_t* p : records) pool.Free(p);
    pool.Free(nullptr);  // ignored
    // A closed model's memory leaves the process; one empty chunk stays.
    EXPECT_EQ(pool.ChunkCount(), 1u);
    EXPECT_EQ(pool.LiveRecords(), 0u);
    // A second model of the same size gets chunks that hold its values.
    records.clear();
    for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<uint64_t*>(pool.Allocate());
        p[0] = i;
        p[31] = ~i;
        records.push_back(p);
    }
    EXPECT_EQ(pool.ChunkCount(), 8u);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(records[i][0], i);
        ASSERT_EQ(records[i][31], ~i);
    }
    for (uint64_t* p : records) pool.Free(p);
    EXPECT_EQ(pool.ChunkCount(), 1u);
}

TEST(RecordPoolTest, ServesSeveralThreadsAtOnce) {
    RecordPool pool(64);
    constexpr int kThreads = 4;
    constexpr size_t kPerThread = 60000;  // a few chunks each
    std::vector<std::vector<uint64_t*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &kept, t] {
            std::vector<uint64_t*> mine;
            for (size_t i = 0; i < kPerThread; ++i) {
                auto* p = static_cast<uint64_t*>(pool.Allocate());
                p[0] = static_cast<uint64_t>(t);
                p[7] = i;
                mine.push_back(p);
                // Some go again at once, so that frees and allocations mix.
                if (i % 3 == 0) {
                    pool.Free(mine.back());
                    mine.pop_back();
                }
            }
            kept[t] = std::move(mine);
        });
    }
    for (auto& th : threads) th.join();
    std::set<uint64_t*> all;
    size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (uint64_t* p : kept[t]) {
            ASSERT_EQ(p[0], static_cast<uint64_t>(t));
            all.insert(p);
        }
        total += kept[t].size();
    }
    EXPECT_EQ(all.size(), total);  // no record was handed out twice
    EXPECT_EQ(pool.LiveRecords(), total);
    for (auto& list : kept)
        for (uint64_t* p : list) pool.Free(p);
    EXPECT_EQ(pool.LiveRecords(), 0u);
}

// A refused chunk (the import catches the bad_alloc and reports a failed
// read) must leave the pool whole for the rest of the session.
TEST(RecordPoolTest, StaysWholeWhenTheSystemRefusesAChunk) {
#ifdef FOLDERON_SANITIZE
    GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory do not mix";
#else
    const int status = testproc::ExitStatusOfChild([] {
        RecordPool pool(1024);
        std::vector<void*> records;
        records.reserve(1 << 20);
        // Room for a few more chunks and no more.
        if (!testproc::LimitAddressSpace(12 * RecordPool::kChunkSize)) return 3;
        bool refused = false;
        try {
            while (records.size() < records.capacity()) records.push_back(pool.Allocate());
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        if (!refused || records.empty()) return 4;
        // Refused again, nothing changed; then freed records are reused.
        try {
            pool.Allocate();
            return 5;
        } catch (const std::bad_alloc&) {
        }
        if (pool.LiveRecords() != records.size()) return 9;
        for (size_t i = 0; i < records.size(); i += 2) pool.Free(records[i]);
        for (size_t i = 0; i < records.size(); i += 2) records[i] = pool.Allocate();
        if (pool.LiveRecords() != records.size()) return 6;
        for (void* p : records) pool.Free(p);
        if (pool.LiveRecords() != 0 || pool.ChunkCount() != 1) return 7;
        return 0;
    });
    EXPECT_EQ(status, 0);
#endif
}

TEST(RecordPoolTest, ManyAtOnceAreAllOrNone) {
#ifdef FOLDERON_SANITIZE
    GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory do not mix";
#else
    const int status = testproc::ExitStatusOfChild([] {
        RecordPool pool(1024);
        // Across chunks, distinct, after a freed record is reused.
        std::vector<void*> first(3 * RecordsPerChunk(1024));
        pool.AllocateMany(first.size(), first.data());
        pool.Free(first[7]);
        first[7] = pool.Allocate();
        std::set<void*> distinct(first.begin(), first.end());
        if (distinct.size() != first.size() || pool.LiveRecords() != first.size()) return 3;
        for (void* p : first) std::memset(p, 0xab, 1024);
        // More than the address space has room for: nothing taken.
        if (!testproc::LimitAddressSpace(12 * RecordPool::kChunkSize)) return 4;
        std::vector<void*> more(64 * RecordsPerChunk(1024), nullptr);
        try {
            pool.AllocateMany(more.size(), more.data());
            return 5;
        } catch (const std::bad_alloc&) {
        }
        if (pool.LiveRecords() != first.size()) return 6;
        for (void* p : first) pool.Free(p);
        if (pool.LiveRecords() != 0 || pool.ChunkCount() != 1) return 7;
        return 0;
    });
    EXPECT_EQ(status, 0);
#endif
}

TEST(RecordPoolTest, ModelRecordsComeFromTheSharedPools) {
    // Records of one rounded size share a pool.
    std::map<RecordPool*, size_t> added;
    added[&SharedRecordPool(sizeof(ModelHalfEdge))] += 5;
    added[&SharedRecordPool(sizeof(ModelFace))] += 1;
    added[&SharedRecordPool(sizeof(ModelVertex))] += 5;
    std::map<RecordPool*, size_t> before;
    for (const auto& [pool, n] : added) before[pool] = pool->LiveRecords();
    {
        Model3D model;
        ModelObject* obj = model.AddObject();
        ModelFace* f = obj->AddFace();
        for (int i = 0; i < 5; ++i) f->AddCorner(obj->AddVertex(i, 0, 0));
        for (const auto& [pool, n] : added) EXPECT_EQ(pool->LiveRecords(), before[pool] + n);
    }
    for (const auto& [pool, n] : added) EXPECT_EQ(pool->LiveRecords(), before[pool]);
}

TEST(RecordPoolTest, SharedPoolsAreOnePerRoundedSize) {
    EXPECT_EQ(&SharedRecordPool(300), &SharedRecordPool(304));
    EXPECT_EQ(&SharedRecordPool(0), &SharedRecordPool(8));
    EXPECT_NE(&SharedRecordPool(300), &SharedRecordPool(320));
    EXPECT_EQ(SharedRecordPool(300).RecordSize(), 304u);
    EXPECT_THROW(SharedRecordPool(RecordPool::kMaxRecordSize + 1), std::bad_alloc);
}

#ifdef FOLDERON_SANITIZE
// The sanitizer builds run the same pool; a record used after it was freed
// is still caught.
TEST(RecordPoolDeathTest, AUseAfterFreeIsCaught) {
    RecordPool pool(64);
    auto* p = static_cast<volatile char*>(pool.Allocate());
    pool.Free(const_cast<char*>(p));
    EXPECT_DEATH(p[8] = 1, "use-after-poison");
}
#endif

}  // namespace
