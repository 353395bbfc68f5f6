// Loops split across threads: the split itself, and the post-load passes,
// which must leave exactly the model they leave on one thread (large models
// take the split path, small ones never do). The model below is broken on
// purpose in places, so it is compared with the one-thread result rather
// than checked against the invariants.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "core/document/Undo.h"
#include "support/ChildProcess.h"
#include "support/Fakes.h"

namespace {

class WorkerLimit {
  public:
    explicit WorkerLimit(size_t limit) : saved_(ParallelWorkerLimit()) {
        SetParallelWorkerLimit(limit);
    }
    ~WorkerLimit() { SetParallelWorkerLimit(saved_); }

  private:
    size_t saved_;
};

// Runs the calling thread (and the threads it starts) on one processor, as
// on a one-processor machine, for the scope.
class OneProcessor {
  public:
    OneProcessor() {
        saved_ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (saved_ok_ && CPU_ISSET(i, &saved_)) {
                CPU_SET(i, &one);
                break;
            }
        pinned_ = saved_ok_ && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    bool Pinned() const { return pinned_; }

  private:
    cpu_set_t saved_{};
    bool saved_ok_ = false;
    bool pinned_ = false;
};

TEST(ParallelForTest, CoversEveryItemOnceInContiguousRanges) {
    struct Case {
        size_t n, minPerThread, limit;
    };
    for (const Case& c : {Case{0, 1, 4}, Case{1, 1, 4}, Case{7, 1, 4}, Case{1000, 100, 4},
                          Case{1000, 999, 4}, Case{1000, 0, 3}, Case{100000, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " min " << c.minPerThread);
        WorkerLimit limit(c.limit);
        std::vector<std::atomic<int>> seen(c.n);
        std::atomic<int> ranges{0};
        ParallelFor(c.n, c.minPerThread, [&](size_t begin, size_t end) {
            EXPECT_LT(begin, end);
            EXPECT_LE(end, c.n);
            if (c.minPerThread > 0 && c.n >= c.minPerThread) {
                EXPECT_GE(end - begin, c.minPerThread);
            }
            ++ranges;
            for (size_t i = begin; i < end; ++i) ++seen[i];
        });
        for (size_t i = 0; i < c.n; ++i) ASSERT_EQ(seen[i], 1) << "item " << i;
        EXPECT_LE(static_cast<size_t>(ranges), ParallelWorkerLimit());
        if (c.n == 0) {
            EXPECT_EQ(ranges, 0);
        }
    }
}

TEST(ParallelForTest, OneWorkerRunsOnTheCallingThread) {
    WorkerLimit limit(1);
    const auto caller = std::this_thread::get_id();
    ParallelFor(100000, 1, [&](size_t, size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
}

TEST(ParallelForTest, ASetLimitSplitsEvenOnOneProcessor) {
    OneProcessor one;
    ASSERT_TRUE(one.Pinned());
    ASSERT_EQ(UsableProcessors(), 1u);
    WorkerLimit limit(4);
    ASSERT_EQ(ParallelWorkerLimit(), 4u);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    size_t ranges = 0;
    ParallelFor(4000, 1000, [&](size_t, size_t) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++ranges;
    });
    EXPECT_EQ(ranges, 4u);
    EXPECT_EQ(threads.size(), 4u);
}

// A thread that cannot be started (here: no memory left for its state)
// leaves its range to the calling thread; nothing ends the program.
TEST(ParallelForTest, RangesWhoseThreadCannotStartRunOnTheCaller) {
#ifdef FOLDERON_SANITIZE
    GTEST_SKIP() << "an address-space limit and the sanitizers' shadow memory do not mix";
#else
    const int status = testproc::ExitStatusOfChild([] {
        SetParallelWorkerLimit(4);
        std::vector<int> seen(4000, 0);
        if (!testproc::LimitAddressSpace(size_t{1} << 20)) return 3;
        // Every small block the heap still has is taken (and kept).
        [[maybe_unused]] static void* volatile kept;  // so that the blocks are really taken
        for (size_t size = 16; size <= 512; size += 16) {
            for (;;) {
                void* p = std::malloc(size);
                kept = p;
                if (!p) break;
            }
        }
        void* last = std::malloc(64);
        kept = last;
        if (last) return 7;  // the premise: none left
        try {
            ParallelFor(seen.size(), 1000, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) ++seen[i];
            });
        } catch (...) {
            return 6;
        }
        for (int v : seen)
            if (v != 1) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
#endif
}

TEST(ParallelForTest, RethrowsAfterEveryRangeHasEnded) {
    WorkerLimit limit(4);
    std::atomic<size_t> done{0};
    EXPECT_THROW(ParallelFor(4000, 1000,
                             [&](size_t begin, size_t end) {
                                 if (begin == 0) throw std::runtime_error("range 0");
                                 done += end - begin;
                             }),
                 std::runtime_error);
    // The other ranges ran to their end before the throw reached the caller.
    EXPECT_EQ(done, 4000 - 4000 / ParallelWorkerLimit());
}

// A large model in the state an import leaves it (no links, no edges, no
// normals), with what the clean-up has to deal with: corners on one spot,
// faces of no area, an open border, a corner on another object's vertex.
std::unique_ptr<PMdoc> RawModel() {
    auto doc = std::make_unique<PMdoc>();
    Model3D& model = doc->NewModel();
    ModelObject* other = model.AddObject();
    ModelVertex* foreign = other->AddVertex(0.5, -1, 0.25);
    ModelFace* small = other->AddFace();
    small->AddCorner(foreign);
    small->AddCorner(other->AddVertex(1, -1, 0));
    small->AddCorner(other->AddVertex(0, -1, 1));

    constexpr int kRows = 300, kCols = 250;  // closed round the rows, open across
    ModelObject* obj = model.AddObject();
    std::vector<ModelVertex*> v;
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j <= kCols; ++j) {
            const double a = 2 * 3.141592653589793 * i / kRows;
            v.push_back(obj->AddVertex((10 + j * 0.01) * std::cos(a), 0.3 * std::sin(j * 0.2),
                                       (10 + j * 0.01) * std::sin(a)));
        }
    auto at = [&](int i, int j) { return v[static_cast<size_t>((i % kRows) * (kCols + 1) + j)]; };
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kCols; ++j) {
            ModelFace* f = obj->AddFace();
            const int k = i * kCols + j;
            f->AddCorner(at(i, j));
            if (k % 97 == 0) f->AddCorner(at(i, j));  // coincident: dropped
            f->AddCorner(at(i, j + 1));
            f->AddCorner(at(i + 1, j + 1));
            f->AddCorner(at(i + 1, j));
            if (k % 1013 == 5) {  // a sliver of no area: removed
                ModelFace* g = obj->AddFace();
                for (int n = 0; n < 3; ++n) g->AddCorner(at(i, j));
            }
        }
    // A triangle on the border that borrows the other object's vertex.
    ModelFace* f = obj->AddFace();
    f->AddCorner(at(0, kCols));
    f->AddCorner(foreign);
    f->AddCorner(at(1, kCols));
    return doc;
}

// Everything the passes derive, with records named by their place in the
// model rather than by address.
std::vector<double> Fingerprint(const PMdoc& doc) {
    const Model3D& m = *doc.model;
    std::unordered_map<const void*, double> id;
    auto name = [&](const void* p) { return p ? id.at(p) : -1.0; };
    double next = 0;
    for (const auto& obj : m.objects) {
        for (const auto& v : obj->vertices) id[v.get()] = next++;
        for (const auto& f : obj->faces) {
            id[f.get()] = next++;
            for (const auto& c : f->corners) id[c.get()] = next++;
        }
        for (const auto& e : obj->edges) id[e.get()] = next++;
    }
    std::vector<double> out;
    auto put = [&](std::initializer_list<double> values) { out.insert(out.end(), values); };
    put({m.size, m.center[0], m.center[1], m.center[2], static_cast<double>(m.thinAxis)});
    for (const auto& obj : m.objects) {
        put({static_cast<double>(obj->faces.size()), static_cast<double>(obj->edges.size())});
        for (const auto& v : obj->vertices) {
            put({-2, name(v.get())});
            for (const ModelHalfEdge* c : v->corners) put({name(c)});
        }
        for (const auto& f : obj->faces) {
            put({-3, f->normal[0], f->normal[1], f->normal[2], f->planeD});
            for (const auto& c : f->corners) {
                put({name(c->vertex), name(c->next), name(c->prev), name(c->twin), name(c->edge),
                     c->shade[0], c->shade[1], c->shade[2]});
            }
        }
        for (const auto& e : obj->edges) {
            put({-4, name(e->a), name(e->b), name(e->v1), name(e->v2), e->length, e->foldAngle,
                 static_cast<double>(e->mountain)});
        }
    }
    return out;
}

// Runs `run` (which makes and measures a large model) with one worker and
// with four, even on a one-processor machine, and expects the same values bit
// for bit: every value is computed the same way on either path.
template <typename Run>
void ExpectTheSameOnOneThreadAndOnMany(const Run& run, size_t atLeast) {
    OneProcessor pinned;
    ASSERT_TRUE(pinned.Pinned());
    auto with = [&](size_t workers) {
        WorkerLimit limit(workers);
        EXPECT_EQ(ParallelWorkerLimit(), workers);
        return run();
    };
    const std::vector<double> one = with(1);
    const std::vector<double> many = with(4);
    ASSERT_EQ(one.size(), many.size());
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
    EXPECT_GT(one.size(), atLeast);
}

TEST(ParallelPassTest, PostLoadPassesGiveTheSameModelOnOneThreadAndOnMany) {
    fakes::PlatformGuard platform;
    ExpectTheSameOnOneThreadAndOnMany(
        [] {
            auto doc = RawModel();
            doc->CleanUpModel(false);
            doc->PrepareModel();
            return Fingerprint(*doc);
        },
        1000000u);
}

TEST(ParallelPassTest, RebuildingCornerListsOnManyThreadsKeepsFaceOrder) {
    fakes::PlatformGuard platform;
    OneProcessor one;
    WorkerLimit limit(4);
    ASSERT_EQ(ParallelWorkerLimit(), 4u);
    auto doc = RawModel();
    doc->CleanUpModel(false);
    for (const auto& obj : doc->model->objects) obj->RebuildVertexCornerLists();
    const std::vector<double> rebuilt = Fingerprint(*doc);
    WorkerLimit single(1);
    for (const auto& obj : doc->model->objects) obj->RebuildVertexCornerLists();
    EXPECT_EQ(Fingerprint(*doc), rebuilt);
}

// The unfold command's passes over every corner: flap angles, display
// positions and the undo copy of a large part, bit for bit the same on one
// thread and on four.
TEST(ParallelPassTest, UnfoldCommandPassesGiveTheSameOnOneThreadAndOnMany) {
    fakes::PlatformGuard platform;
    auto run = [] {
        auto doc = RawModel();
        doc->CleanUpModel(false);
        doc->PrepareModel();
        // One part holding every face of the large object, with every corner
        // an outline record (and an empty slot the copy drops), each corner
        // at its own place with its own flap.
        ModelObject& obj = *doc->model->objects[1];
        doc->SetDevelopment(std::make_unique<DevFigure>());
        auto part = std::make_unique<TKpart>(doc->development.get(), &obj);
        double x = 0;
        for (const auto& f : obj.faces) {
            part->faces.push_back(f.get());
            f->part = part.get();
            for (const auto& c : f->corners) {
                c->pos2d[0] = x += 0.25;
                c->pos2d[1] = -x;
                c->flap.width = x / 7;
                c->flap.hasFlap = static_cast<uint32_t>(x) % 2;
                c->shade[1] = static_cast<float>(x / 3);
                part->outline.push_back(std::make_unique<PartOutlineEdge>(c.get()));
                if (part->outline.size() == 1000) part->outline.push_back(nullptr);
            }
        }
        doc->development->parts.push_back(std::move(part));
        doc->model->ResetFlapAngles();
        UpdateModelDisplayPositions(*doc->model);
        DevFigureSnapshot snapshot(*doc, 0);
        std::vector<double> out;
        for (const auto& f : obj.faces)
            for (const auto& c : f->corners)
                out.insert(out.end(), {c->flap.angle1, c->flap.angle2, c->extra[0], c->extra[1],
                                       c->extra[2]});
        const TKpart& copy = *snapshot.development->parts.at(0);
        const TKpart& live = *doc->development->parts.at(0);
        EXPECT_EQ(copy.outline.size() + 1, live.outline.size());
        size_t outOfOrder = 0;
        for (size_t i = 0; i < copy.outline.size(); ++i) {
            const PartOutlineEdge& r = *copy.outline[i];
            // The copies keep the live records' order.
            outOfOrder += r.a != live.outline[i < 1000 ? i : i + 1]->a;
            out.insert(out.end(), {r.saved[0], r.saved[1], r.flapA.width,
                                   static_cast<double>(r.flapA.hasFlap), r.flapA.angle1,
                                   static_cast<double>(r.savedShades[1])});
        }
        EXPECT_EQ(outOfOrder, 0u);
        return out;
    };
    ExpectTheSameOnOneThreadAndOnMany(run, 2000000u);
}

}  // namespace
