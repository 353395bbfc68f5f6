/*
 * Checks helpers that split, join, resolve and delete paths, where names may follow Windows or
 * Linux rules while the tests themselves run on a POSIX system. The splitting and joining tests
 * work on text alone, through tables of inputs and expected results. The tests that need real
 * files build a TempTree first, fill it through File and Folder, and pass the full paths these
 * return to the function under test. Each such test owns its tree, which goes when the test's
 * scope ends, so no state passes between tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/FileUtil.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards
// (with permissions widened so that the removal cannot fail).
class TempTree {
  public:
    TempTree() {
        // The process id and the running test's name make up the folder name, so test processes
        // running side by side don't share a tree. This needs a running test: outside one,
        // current_test_info() is null.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("fileutil_" + std::to_string(::getpid()) + "_" + info->name());
        // A crashed run whose process id has come round again may have left a folder of this name;
        // its files would spoil the checks for missing ones.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ec;
        // Permissions are widened before increment(), which is the step that enters a folder, so a
        // locked folder is opened up before its entries are read. The error_code overloads keep
        // the destructor from throwing on file system errors here.
        for (auto it = fs::recursive_directory_iterator(root_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // fs::permissions follows links, so a link would change its target, or fail if it
            // dangles.
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(root_, ec);
    }
    // rel must be relative: with an absolute one, the / operator would drop root_ and give a path
    // outside the tree.
    std::string Path(const std::string& rel = "") const { return (root_ / rel).string(); }
    std::string File(const std::string& rel, const std::string& text = "x") const {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the path is returned.
        std::ofstream(p) << text;
        return p.string();
    }
    std::string Folder(const std::string& rel) const {
        fs::create_directories(root_ / rel);
        return (root_ / rel).string();
    }

  private:
    fs::path root_;
};

// In each row folder + title + extension gives the path back, so the folder keeps its last
// separator and the extension its dot.
struct SplitCase {
    const char* path;
    const char* extension;
    const char* folder;
    const char* title;
};

TEST(FileUtilTest, SplitsWindowsAndLinuxPaths) {
    // The last of either slash or a drive's colon ends the folder, and only a dot after it starts
    // an extension: "C:\\a.b\\file" has none, and "archive.tar.gz" splits at its last dot.
    const SplitCase cases[] = {
        {"C:\\data\\model.obj", ".obj", "C:\\data\\", "model"},
        {"C:\\a.b\\file", "", "C:\\a.b\\", "file"},
        {"archive.tar.gz", ".gz", "", "archive.tar"},
        {"model.OBJ", ".OBJ", "", "model"},
        {"model.obj", ".obj", "", "model"},
        {"/home/u/モデル/車.obj", ".obj", "/home/u/モデル/", "車"},
        {"C:file.txt", ".txt", "C:", "file"},
        {"tex/sub\\a.png", ".png", "tex/sub\\", "a"},
        {"\\\\server\\share\\t.bmp", ".bmp", "\\\\server\\share\\", "t"},
        {"folder/", "", "folder/", ""},
        {"file.", ".", "", "file"},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetFolderFromPath(c.path), c.folder);
        EXPECT_EQ(GetFileTitleFromPath(c.path), c.title);
    }
}

// The folder grows by 38 characters a turn from 1 to 2015; with a title of 300 and an extension of
// 281 the path has 2596. It is never created on disk, where a name that long would commonly be
// refused.
TEST(FileUtilTest, LongPathsAreNotCut) {
    std::string folder = "/";
    while (folder.size() < 2000) folder += "a_rather_long_folder_name_for_testing/";
    const std::string title(300, 't');
    const std::string ext = "." + std::string(280, 'e');
    const std::string path = folder + title + ext;
    EXPECT_EQ(GetFolderFromPath(path), folder);
    EXPECT_EQ(GetFileTitleFromPath(path), title);
    EXPECT_EQ(GetFileExtension(path), ext);
    EXPECT_EQ(MakeAbsolutePath(path, "tex\\body.png"), folder + "tex\\body.png");
}

TEST(FileUtilTest, AbsolutePaths) {
    // A leading slash of either kind or a letter with a colon is enough, so "c:a.png" counts, but
    // "1:a.png" doesn't, as a digit is no drive.
    const std::pair<const char*, bool> cases[] = {
        {"/home/u/a.png", true},
        {"\\tex\\a.png", true},
        {"\\\\server\\a.png", true},
        {"C:\\tex\\a.png", true},
        {"c:a.png", true},
        {"tex\\a.png", false},
        {"a.png", false},
        {"..\\tex\\a.png", false},
        {"1:a.png", false},
        {"", false},
    };
    for (const auto& [path, absolute] : cases) {
        EXPECT_EQ(IsAbsolutePath(path), absolute) << path;
    }
}

TEST(FileUtilTest, MakeAbsolutePathJoinsRelativePathsToTheBaseFolder) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    // The base is a file, whose own name is dropped before joining. The joining is plain text:
    // "..\\" stays unresolved and separators stay mixed. An absolute path ignores the base.
    const Case cases[] = {
        {"C:\\models\\car.obj", "tex\\body.png", "C:\\models\\tex\\body.png"},
        {"C:\\models\\car.obj", "D:\\tex\\body.png", "D:\\tex\\body.png"},
        {"/home/u/car.obj", "..\\tex\\a.png", "/home/u/..\\tex\\a.png"},
        {"/home/u/car.obj", "/srv/a.png", "/srv/a.png"},
        {"car.obj", "a.png", "a.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeAbsolutePath(c.base, c.path), c.expected) << c.base << " + " << c.path;
    }
}

TEST(FileUtilTest, FileExistsForFilesAndFolders) {
    TempTree tree;
    const std::string file = tree.File("a.txt");
    const std::string folder = tree.Folder("sub");
    // The link's target is never created. The link itself exists, so the check below holds only if
    // FileExists follows links.
    fs::create_symlink(tree.Path("gone"), tree.Path("dangling"));
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(folder));
    EXPECT_FALSE(FileExists(tree.Path("missing.txt")));
    EXPECT_FALSE(FileExists(tree.Path("dangling")));
    EXPECT_FALSE(FileExists(""));
}

TEST(FileUtilTest, ModifyTimeFollowsTheFile) {
    TempTree tree;
    EXPECT_EQ(GetFileModifyTime(tree.Path("missing.obj")), 0);

    const std::string file = tree.File("model.obj");
    const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(file, t0);
    const int64_t before = GetFileModifyTime(file);
    EXPECT_NE(before, 0);
    // One second more must give a greater number, so the result can't be coarser than seconds.
    fs::last_write_time(file, t0 + std::chrono::seconds(1));
    EXPECT_GT(GetFileModifyTime(file), before);
}

TEST(FileUtilTest, ProgramAndTempFoldersEndWithASeparator) {
    const std::string program = GetProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    EXPECT_TRUE(fs::is_directory(program));

    const std::string temp = GetTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(fs::is_directory(temp));
}

TEST(FileUtilTest, DeleteFolderRecursiveRemovesTheWholeTree) {
    TempTree tree;
    const std::string outsideFile = tree.File("outside/keep.txt");
    tree.File("victim/a.txt");
    tree.File("victim/deep/er/b.txt");
    const std::string readOnlyFile = tree.File("victim/readonly.txt");
    fs::permissions(readOnlyFile, fs::perms::owner_read, fs::perm_options::replace);
    // The file has to be written before its folder loses write permission. Removing an entry needs
    // write permission on the folder holding it, so for an ordinary user the deletion must first
    // widen "locked".
    tree.File("victim/locked/c.txt");
    fs::permissions(tree.Path("victim/locked"), fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    // Links inside go as links: the folder they point at stays whole.
    fs::create_directory_symlink(tree.Path("outside"), tree.Path("victim/link"));
    fs::create_symlink(tree.Path("nowhere"), tree.Path("victim/dangling"));

    EXPECT_TRUE(DeleteFolderRecursive(tree.Path("victim") + "/"));
    // symlink_status doesn't follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Path("victim"))));
    EXPECT_TRUE(fs::exists(outsideFile));
}

TEST(FileUtilTest, DeleteFolderRecursiveRefusesWhatIsNoFolder) {
    TempTree tree;
    const std::string file = tree.File("file.txt");
    const std::string target = tree.File("target/keep.txt");
    fs::create_directory_symlink(tree.Path("target"), tree.Path("link"));

    EXPECT_FALSE(DeleteFolderRecursive(file));
    EXPECT_FALSE(DeleteFolderRecursive(tree.Path("missing")));
    EXPECT_FALSE(DeleteFolderRecursive(""));
    EXPECT_FALSE(DeleteFolderRecursive(tree.Path("link")));
    // A trailing slash makes the system follow the link to the folder, so a simple folder test
    // would accept it; the target's file must survive all the same.
    EXPECT_FALSE(DeleteFolderRecursive(tree.Path("link") + "/"));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(tree.Path("link")));
}

TEST(FileUtilTest, DeleteFolderRecursiveHandlesDeepTrees) {
    TempTree tree;
    std::string rel = "victim";
    // 200 nested folders below "victim", with the file in the innermost.
    for (int i = 0; i < 200; ++i) rel += "/d";
    tree.File(rel + "/leaf.txt");
    EXPECT_TRUE(DeleteFolderRecursive(tree.Path("victim")));
    EXPECT_FALSE(fs::exists(tree.Path("victim")));
}

// Names as model files written on Windows carry them, resolved against a
// model in <tree>/model/.
TEST(FileUtilTest, ResolveModelFilePathFindsWindowsNamesBesideTheModel) {
    TempTree tree;
    const std::string modelPath = tree.File("model/car.obj");
    const std::string folder = tree.Path("model") + "/";
    tree.File("model/Textures/Body.PNG");
    tree.File("model/Wheel.png");
    // On Linux a backslash is an ordinary character, so this is one file in model/, not a folder
    // "back".
    tree.File("model/back\\slash.png");
    tree.File("model/dup.png");
    // Needs a case-sensitive file system; elsewhere this would overwrite dup.png and the two rows
    // for them would fail.
    tree.File("model/DUP.png");
    tree.File("elsewhere/Wheel.png");

    // Strings rather than the pointers of the other tables, as many values are built on the spot
    // and pointers into them would dangle.
    struct Case {
        std::string name;
        std::string expected;
    };
    // An exact name wins: "dup.png" finds itself, while "Dup.png" matches both files without case
    // and gives DUP.png, first in byte order. A Windows absolute path falls back to its last part
    // beside the model. A Linux one doesn't: "elsewhere/wheel.png" gives nothing, although
    // model/Wheel.png would match.
    const Case cases[] = {
        {"Textures\\Body.PNG", folder + "Textures/Body.PNG"},
        {"textures\\body.png", folder + "Textures/Body.PNG"},
        {"TEXTURES/BODY.png", folder + "Textures/Body.PNG"},
        {".\\Textures\\\\.\\body.png", folder + "Textures/Body.PNG"},
        {"..\\MODEL\\wheel.png", folder + "../model/Wheel.png"},
        {"C:\\Users\\me\\Desktop\\WHEEL.PNG", folder + "Wheel.png"},
        {"c:wheel.png", folder + "Wheel.png"},
        {"\\\\server\\share\\Wheel.png", folder + "Wheel.png"},
        {"\\textures\\wheel.png", folder + "Wheel.png"},
        {"back\\slash.png", folder + "back\\slash.png"},
        {"dup.png", folder + "dup.png"},
        {"Dup.png", folder + "DUP.png"},
        {tree.Path("elsewhere/Wheel.png"), tree.Path("elsewhere/Wheel.png")},
        {"missing.png", ""},
        {"Textures\\missing.png", ""},
        {"Missing\\Body.PNG", ""},
        {"C:\\Users\\me\\", ""},
        {tree.Path("elsewhere/wheel.png"), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveModelFilePath(modelPath, c.name), c.expected) << c.name;
    }
}

}  // namespace
