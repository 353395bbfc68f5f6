/*
 * Checks the path helpers against real files: existence, modification time, the temporary folder
 * and the program's own folder. The fixture gives the file tests a folder of their own, while the
 * other two depend on the environment and on where the test program lies.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/folderon-paths-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(PathsTest, ExistsForFilesAndFoldersButNotForMissingOrDangling) {
    std::string file = dir_ + "/テクスチャ.png";
    std::ofstream(file) << "x";
    EXPECT_TRUE(platform::PathExists(file));
    EXPECT_TRUE(platform::PathExists(dir_));
    EXPECT_FALSE(platform::PathExists(dir_ + "/missing"));
    EXPECT_FALSE(platform::PathExists(""));
    // The link itself is there, but its target is not; existence is judged by the target.
    fs::create_symlink(dir_ + "/nowhere", dir_ + "/link");
    EXPECT_FALSE(platform::PathExists(dir_ + "/link"));
}

TEST_F(PathsTest, ModifyTimeChangesWithTheFileAndIsZeroWhenMissing) {
    std::string file = dir_ + "/a.obj";
    std::ofstream(file) << "v 0 0 0\n";
    // The first entry is the access time, the second the modification time. A fixed time keeps the
    // result independent of the clock.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    int64_t first = platform::FileModifyTime(file);
    EXPECT_NE(first, 0);
    times[1].tv_nsec = 500;  // a change below one second still shows
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    int64_t second = platform::FileModifyTime(file);
    EXPECT_NE(second, first);
    EXPECT_EQ(platform::FileModifyTime(file), second);
    EXPECT_EQ(platform::FileModifyTime(dir_ + "/missing"), 0);
}

TEST(Paths, TempFolderFollowsTmpdirAndEndsWithSlash) {
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(platform::TempFolder(), "/var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(platform::TempFolder(), "/tmp/");
    if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST(Paths, ProgramFolderHoldsThisTestProgram) {
    std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Depends on the test program's file being named platform_tests.
    EXPECT_TRUE(fs::exists(folder + "platform_tests"));
}

}  // namespace
