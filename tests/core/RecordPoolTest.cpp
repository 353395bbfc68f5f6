// The record pool: distinct aligned records, reuse of freed ones and of empty
// chunks, concurrent use, the model records' wiring to it (bypassed
// in sanitizer builds) and the large-array allocator.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "core/Model.h"
#include "core/RecordPool.h"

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
         {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{300, 304}, Case{304, 304},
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

TEST(RecordPoolTest, KeepsEmptyChunksForTheNextModel) {
    RecordPool pool(256);
    const size_t n = RecordsPerChunk(256) * 8;
    std::vector<uint64_t*> records;
    for (size_t i = 0; i < n; ++i) records.push_back(static_cast<uint64_t*>(pool.Allocate()));
    ASSERT_EQ(pool.ChunkCount(), 8u);
    ASSERT_EQ(pool.SpareChunkCount(), 0u);
    for (uint64_t* p : records) pool.Free(p);
    // All but the chunk in use are spare now.
    EXPECT_EQ(pool.ChunkCount(), 8u);
    EXPECT_EQ(pool.SpareChunkCount(), 7u);
    // A second model of the same size fits in them.
    records.clear();
    for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<uint64_t*>(pool.Allocate());
        p[0] = i;
        p[31] = ~i;
        records.push_back(p);
    }
    EXPECT_EQ(pool.ChunkCount(), 8u);
    EXPECT_EQ(pool.SpareChunkCount(), 0u);
    EXPECT_EQ(pool.LiveRecords(), n);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(records[i][0], i);
        ASSERT_EQ(records[i][31], ~i);
    }
    for (uint64_t* p : records) pool.Free(p);
    pool.Free(nullptr);  // ignored
    EXPECT_EQ(pool.LiveRecords(), 0u);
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
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);  // a broken chunk list could loop for ever
        RecordPool pool(1024);
        std::vector<void*> records;
        records.reserve(1 << 20);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        if (pages <= 0) _exit(2);
        // Room for a few more chunks and no more.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * 4096 + 12 * RecordPool::kChunkSize;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        bool refused = false;
        try {
            while (records.size() < records.capacity()) records.push_back(pool.Allocate());
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        if (!refused || records.empty()) _exit(4);
        // Refused again, nothing changed, also when many are asked for at
        // once; then freed records are reused.
        try {
            pool.Allocate();
            _exit(5);
        } catch (const std::bad_alloc&) {
        }
        std::vector<void*> many(4 * RecordsPerChunk(1024));
        try {
            pool.AllocateMany(many.size(), many.data());
            _exit(8);
        } catch (const std::bad_alloc&) {
        }
        if (pool.LiveRecords() != records.size()) _exit(9);
        for (size_t i = 0; i < records.size(); i += 2) pool.Free(records[i]);
        for (size_t i = 0; i < records.size(); i += 2) records[i] = pool.Allocate();
        if (pool.LiveRecords() != records.size()) _exit(6);
        for (void* p : records) pool.Free(p);
        if (pool.LiveRecords() != 0 || pool.SpareChunkCount() + 1 != pool.ChunkCount()) _exit(7);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(RecordPoolTest, ModelRecordsComeFromTheSharedPoolsExceptUnderSanitizers) {
    // Records of sizes that round alike share a pool.
    RecordPool& corners = SharedRecordPool(sizeof(ModelHalfEdge));
    RecordPool& faces = SharedRecordPool(sizeof(ModelFace));
    std::map<RecordPool*, size_t> added;
    added[&corners] += 3;
    added[&faces] += 1;
    std::map<RecordPool*, size_t> before;
    for (const auto& [pool, n] : added) before[pool] = pool->LiveRecords();
    {
        Model3D model;
        ModelObject* obj = model.AddObject();
        ModelFace* face = obj->AddFace();
        for (int i = 0; i < 3; ++i) face->AddCorner(obj->AddVertex(i, 0, 0));
        for (const auto& [pool, n] : added) {
#ifdef FOLDERON_SANITIZE
            // The general heap, where use after free is caught.
            EXPECT_EQ(pool->LiveRecords(), before[pool]);
#else
            EXPECT_EQ(pool->LiveRecords(), before[pool] + n);
#endif
        }
    }
    for (const auto& [pool, n] : added) EXPECT_EQ(pool->LiveRecords(), before[pool]);
}

TEST(RecordPoolTest, SharedPoolsAreOnePerRoundedSize) {
    EXPECT_EQ(&SharedRecordPool(300), &SharedRecordPool(304));
    EXPECT_EQ(&SharedRecordPool(0), &SharedRecordPool(16));
    EXPECT_NE(&SharedRecordPool(300), &SharedRecordPool(320));
    EXPECT_EQ(SharedRecordPool(300).RecordSize(), 304u);
    EXPECT_THROW(SharedRecordPool(RecordPool::kMaxRecordSize + 1), std::bad_alloc);
}

TEST(RecordPoolTest, LargeVectorsHoldTheirValuesSmallAndLarge) {
    for (size_t n : {size_t{10}, kLargeArrayBytes / sizeof(uint32_t) * 3 + 7}) {
        LargeVector<uint32_t> values;
        for (size_t i = 0; i < n; ++i) values.push_back(static_cast<uint32_t>(i * 7));
        ASSERT_EQ(values.size(), n);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], i * 7);
        LargeVector<uint32_t> copy = values;
        EXPECT_EQ(copy, values);
    }
#ifndef FOLDERON_SANITIZE
    // A large array starts on a huge page boundary, so that all of it can
    // be backed by huge pages.
    LargeVector<char> big(kLargeArrayBytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big.data()) % RecordPool::kChunkSize, 0u);
#endif
}

TEST(RecordPoolTest, SmallArraysComeFromThePoolsUpToTheirLimit) {
    struct Case {
        size_t bytes;
        bool pooled;
    };
    for (const Case& c :
         {Case{1, true}, Case{16, true}, Case{100, true}, Case{kSmallArrayBytes, true},
          Case{kSmallArrayBytes + 1, false}, Case{4096, false}}) {
        SCOPED_TRACE(c.bytes);
        RecordPool& pool = SharedRecordPool(std::min(c.bytes, RecordPool::kMaxRecordSize));
        const size_t before = pool.LiveRecords();
        void* p = AllocateSmallArray(c.bytes);
        std::memset(p, 0xab, c.bytes);
#ifdef FOLDERON_SANITIZE
        EXPECT_EQ(pool.LiveRecords(), before);  // the general heap, where overruns are caught
#else
        EXPECT_EQ(pool.LiveRecords(), before + (c.pooled ? 1 : 0));
#endif
        FreeSmallArray(p, c.bytes);
        EXPECT_EQ(pool.LiveRecords(), before);
    }
    // A vector that grows past the limit moves to the heap and keeps its values.
    RecordVector<uint64_t> values;
    for (uint64_t i = 0; i < 1000; ++i) values.push_back(i * 3);
    for (uint64_t i = 0; i < 1000; ++i) ASSERT_EQ(values[i], i * 3);
    values.resize(5);
    values.shrink_to_fit();
    EXPECT_EQ(values, (RecordVector<uint64_t>{0, 3, 6, 9, 12}));
}

// Chunks are faulted in ahead by helper threads; a forked child has none of
// them and must not hand out the parent's reserve (copy-on-write there).
TEST(RecordPoolTest, AForkedChildTakesFreshChunks) {
    RecordPool pool(4096);
    std::vector<void*> records;
    for (int i = 0; i < 20000; ++i) records.push_back(pool.Allocate());  // ~40 chunks
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);
        RecordPool mine(4096);
        std::vector<char*> got;
        for (int i = 0; i < 20000; ++i) {
            char* p = static_cast<char*>(mine.Allocate());
            std::memset(p, i & 0xff, 4096);
            got.push_back(p);
        }
        for (int i = 0; i < 20000; ++i)
            if (got[i][4095] != static_cast<char>(i & 0xff)) _exit(1);
        for (char* p : got) mine.Free(p);
        _exit(mine.LiveRecords() == 0 ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (void* p : records) pool.Free(p);
    EXPECT_EQ(pool.LiveRecords(), 0u);
}

TEST(RecordPoolTest, AllocateManyHandsOutDistinctRecordsAcrossChunks) {
    RecordPool pool(256);
    std::vector<void*> room(3 * RecordsPerChunk(256) + 5);
    pool.AllocateMany(room.size(), room.data());
    EXPECT_EQ(pool.LiveRecords(), room.size());
    EXPECT_EQ(std::set<void*>(room.begin(), room.end()).size(), room.size());
    for (size_t i = 0; i < room.size(); ++i) std::memset(room[i], static_cast<int>(i), 256);
    for (size_t i = 0; i < room.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char*>(room[i])[255], static_cast<unsigned char>(i));
    for (void* p : room) pool.Free(p);
    EXPECT_EQ(pool.LiveRecords(), 0u);
}

TEST(RecordPoolTest, LargeArraysReuseMemoryGivenBackThenReturnItWhenIdle) {
#ifdef FOLDERON_SANITIZE
    GTEST_SKIP() << "sanitizer builds take large arrays from the general heap";
#else
    constexpr size_t kMB = size_t{1} << 20;
    const size_t before = KeptLargeArrayBytes();
    char* a = static_cast<char*>(AllocateLargeArray(8 * kMB));
    std::memset(a, 1, 8 * kMB);
    FreeLargeArray(a, 8 * kMB);
    EXPECT_EQ(KeptLargeArrayBytes(), before + 8 * kMB);
    // A smaller array takes part of it; the rest stays kept, and both work.
    char* b = static_cast<char*>(AllocateLargeArray(3 * kMB));  // rounds to 4 MB
    EXPECT_EQ(KeptLargeArrayBytes(), before + 4 * kMB);
    std::memset(b, 2, 3 * kMB);
    LargeVector<uint32_t> values(kMB, 7);
    for (uint32_t v : values) ASSERT_EQ(v, 7u);
    FreeLargeArray(b, 3 * kMB);
    values = {};
    EXPECT_GT(KeptLargeArrayBytes(), before);
    // Nobody asks for memory for a while: it goes back to the system.
    for (int i = 0; i < 100 && KeptLargeArrayBytes() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(KeptLargeArrayBytes(), 0u);
#endif
}

}  // namespace
