// core/ is built in levels, one folder each, lowest first: base, model,
// figure, document, edit, unfold. A file includes only its own level and the
// ones below it, so that a lower level can be read, built and tested without
// the higher ones. core/ and io/ include no Qt header (Qt stays behind
// platform/, so no widgets or OpenGL either), no OpenGL and nothing of
// views/ or app/: they build and test headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunTempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kLevels = {"base", "model", "figure", "document", "edit", "unfold"};

int LevelOf(const std::string& folder) {
    const auto it = std::find(kLevels.begin(), kLevels.end(), folder);
    return it == kLevels.end() ? -1 : static_cast<int>(it - kLevels.begin());
}

// The include targets of a file with their brackets: "core/base/Geometry.h"
// in quotes, <QWidget> in angles.
std::vector<std::string> Includes(const fs::path& file) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, kInclude)) out.push_back(m[1]);
    return out;
}

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp";
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Every breach of the layering in the tree at root, one line each.
std::vector<std::string> LayerFaults(const fs::path& root) {
    std::vector<std::string> faults;
    auto sources = [&root](const char* dir) {
        std::vector<fs::path> files;
        if (!fs::is_directory(root / dir)) return files;
        for (const auto& e : fs::recursive_directory_iterator(root / dir))
            if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    for (const fs::path& file : sources("core")) {
        const fs::path rel = fs::relative(file, root);
        const std::vector<std::string> parts(rel.begin(), rel.end());
        const int own = parts.size() == 3 ? LevelOf(parts[1]) : -1;
        if (own < 0) {
            faults.push_back(rel.string() + ": not in a level folder");
            continue;
        }
        for (const std::string& inc : Includes(file)) {
            if (!StartsWith(inc, "\"core/")) continue;
            const fs::path target(inc.substr(1, inc.size() - 2));
            const std::vector<std::string> tp(target.begin(), target.end());
            const int level = tp.size() == 3 ? LevelOf(tp[1]) : -1;
            if (level < 0)
                faults.push_back(rel.string() + ": includes " + inc + ", not in a level folder");
            else if (level > own)
                faults.push_back(rel.string() + ": includes " + inc + " of a higher level");
        }
    }
    for (const char* dir : {"core", "io"}) {
        for (const fs::path& file : sources(dir)) {
            for (const std::string& inc : Includes(file)) {
                if (StartsWith(inc, "<Q") || StartsWith(inc, "<GL/") ||
                    StartsWith(inc, "\"views/") || StartsWith(inc, "\"app/"))
                    faults.push_back(fs::relative(file, root).string() + ": includes " + inc);
            }
        }
    }
    return faults;
}

std::string Join(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const std::string& l : lines) out << l << '\n';
    return out.str();
}

TEST(CoreLevels, NoFileIncludesAHigherLevelOrTheWindowLibraries) {
    // FOLDERON_TEST_DATA is <repository>/tests/data.
    const fs::path root = fs::path(FOLDERON_TEST_DATA).parent_path().parent_path();
    ASSERT_TRUE(fs::is_directory(root / "core" / "base")) << root;
    const std::vector<std::string> faults = LayerFaults(root);
    EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The check itself, on a small tree: each case adds one file, and says the
// fault it must bring (empty: none).
TEST(CoreLevels, TheCheckFindsEachKindOfBreach) {
    const fs::path root = testsupport::RunTempFolder() / "core-levels-fixture";
    struct Case {
        const char* file;
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"core/model/Low.h", "#include \"core/base/Base.h\"\n#include <vector>\n", ""},
        {"core/edit/Op.cpp", "#include \"core/model/Low.h\"\n#include \"core/edit/Op.h\"\n", ""},
        {"io/Reader.cpp", "#include \"core/unfold/Top.h\"\n", ""},
        {"core/model/Up.cpp", "  #  include \"core/edit/Op.h\"\n",
         "core/model/Up.cpp: includes \"core/edit/Op.h\" of a higher level"},
        {"core/Flat.h", "", "core/Flat.h: not in a level folder"},
        {"core/stuff/Odd.h", "", "core/stuff/Odd.h: not in a level folder"},
        {"core/figure/Old.cpp", "#include \"core/Shape.h\"\n",
         "core/figure/Old.cpp: includes \"core/Shape.h\", not in a level folder"},
        {"core/base/Win.cpp", "#include <QWidget>\n", "core/base/Win.cpp: includes <QWidget>"},
        {"core/base/Gl.cpp", "#include <GL/gl.h>\n", "core/base/Gl.cpp: includes <GL/gl.h>"},
        {"io/View.cpp", "#include \"views/gl/GlSetup.h\"\n",
         "io/View.cpp: includes \"views/gl/GlSetup.h\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(root);
        fs::create_directories(root / "core" / "base");
        const fs::path path = root / c.file;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << c.text;
        const std::vector<std::string> faults = LayerFaults(root);
        if (*c.fault == 0) {
            EXPECT_TRUE(faults.empty()) << Join(faults);
        } else {
            EXPECT_EQ(faults, std::vector<std::string>{c.fault});
        }
    }
    fs::remove_all(root);
}

}  // namespace
