// A FIFO (or another non-regular file) named by a model, or given as the
// model, is refused at once: opening one for reading waits for a writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/model/Material.h"
#include "io/ImportFrame.h"
#include "io/LoaderOBJ.h"
#include "io/LoaderSTL.h"
#include "support/Fakes.h"
#include "tests/io/ImportTestUtil.h"

namespace {

using imptest::FreshDoc;
using imptest::TempDir;

// Runs `work` and says whether it ended within a few seconds. When it hangs
// in a FIFO, the FIFOs are opened for writing and closed (end of file), so
// that the work and the test can end.
bool EndsWithoutWaiting(const std::vector<std::string>& fifos, const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        for (const std::string& f : fifos) {
            const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    return false;
}

class NonRegularFile : public ::testing::Test {
  protected:
    fakes::PlatformGuard guard;
    TempDir dir;

    std::string Fifo(const std::string& name) {
        const std::string p = dir.path() + "/" + name;
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        return p;
    }
};

TEST_F(NonRegularFile, AMaterialLibraryThatIsAFifoIsSkipped) {
    const std::string fifo = Fifo("lib.mtl");
    const std::string obj =
        dir.Write("m.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    int status = -1;
    auto doc = FreshDoc(obj);
    EXPECT_TRUE(EndsWithoutWaiting({fifo}, [&] { status = LoadOBJ(obj, doc.get()); }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(imptest::FaceCount(*doc->model), 1u);
}

TEST_F(NonRegularFile, AFifoBesideTheModelUnderItsNameIsSkipped) {
    const std::string fifo = Fifo("m.mtl");
    const std::string obj = dir.Write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    int status = -1;
    auto doc = FreshDoc(obj);
    EXPECT_TRUE(EndsWithoutWaiting({fifo}, [&] { status = LoadOBJ(obj, doc.get()); }));
    EXPECT_EQ(status, 0);
}

TEST_F(NonRegularFile, AModelThatIsAFifoFailsAtOnce) {
    const std::string stl = Fifo("m.stl");
    const std::string obj = Fifo("m.obj");
    int detected = 0, automatic = -1, asObj = -1;
    auto doc = FreshDoc(stl);
    auto objDoc = FreshDoc(obj);
    EXPECT_TRUE(EndsWithoutWaiting({stl, obj}, [&] {
        detected = IsBinarySTL(stl);
        automatic = LoadSTL(stl, doc.get(), [](int&) { return true; });
        asObj = LoadOBJ(obj, objDoc.get());
    }));
    EXPECT_EQ(detected, -1);
    EXPECT_NE(automatic, 0);
    EXPECT_NE(asObj, 0);
}

struct ChunkReader : ImpObject {
    uint32_t ReadChunkHeader() override { return 0; }
};

TEST_F(NonRegularFile, TheChunkReaderRefusesAFifo) {
    const std::string fifo = Fifo("m.3ds");
    bool opened = true;
    EXPECT_TRUE(EndsWithoutWaiting({fifo}, [&] {
        ChunkReader in;
        opened = in.Open(fifo);
    }));
    EXPECT_FALSE(opened);
}

TEST_F(NonRegularFile, ATextureThatIsAFifoLeavesTheMaterialAsItWas) {
    const std::string fifo = Fifo("t.tga");
    Material m;
    EXPECT_TRUE(EndsWithoutWaiting({fifo}, [&] { m.LoadTextureFile(fifo); }));
    EXPECT_EQ(m.sourceImage, nullptr);
}

}  // namespace
