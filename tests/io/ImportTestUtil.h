#pragma once
// Helpers shared by the importer tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/Document.h"
#include "core/model/Model.h"
#include "support/CheckInvariants.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"
#include "platform/Strings.h"

namespace imptest {

inline std::string Data(const std::string& rel) {
    return std::string(FOLDERON_TEST_DATA) + "/" + rel;
}
inline std::string Corpus(const std::string& rel) {
    return std::string(FOLDERON_CORPUS) + "/" + rel;
}

// A fresh document whose path is the model file's, as the open operation makes it.
inline std::unique_ptr<PMdoc> FreshDoc(const std::string& path) {
    auto doc = std::make_unique<PMdoc>();
    doc->NewModel();
    doc->path = path;
    return doc;
}

inline size_t FaceCount(const Model3D& m) {
    size_t n = 0;
    for (const auto& o : m.objects) n += o->faces.size();
    return n;
}

inline size_t CornerCount(const Model3D& m) {
    size_t n = 0;
    for (const auto& o : m.objects)
        for (const auto& f : o->faces) n += f->corners.size();
    return n;
}

// "vertices:corners,corners,... | ..." per object, e.g. "4:4,3".
inline std::string Shape(const Model3D& m) {
    std::string s;
    for (const auto& o : m.objects) {
        if (!s.empty()) s += " | ";
        s += std::to_string(o->vertices.size()) + ":";
        for (size_t i = 0; i < o->faces.size(); ++i) {
            if (i) s += ",";
            s += std::to_string(o->faces[i]->corners.size());
        }
    }
    return s;
}

// One row of a fixture table: what reading the file gives.
struct FixtureCase {
    const char* file;
    int status;
    const char* shape;  // as Shape() gives it
    const char* why;
};

// One read through an importer entry into a fresh document, with the fakes
// installed for as long as this lives.
struct LoadedFile {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    std::unique_ptr<PMdoc> doc;
    int status;
    LoadedFile(const std::string& path, int (*entry)(const std::string&, PMdoc*))
        : doc(FreshDoc(path)), status(entry(path, doc.get())) {}
    Model3D& model() { return *doc->model; }
};

// Reads each file of the table (below `folder`) through `entry` and checks
// its status and raw records.
// A model that was read runs through the post-load passes and comes out
// sound.
template <size_t N>
void CheckFixtureTable(const FixtureCase (&cases)[N], const std::string& folder,
                       int (*entry)(const std::string&, PMdoc*)) {
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        LoadedFile l(Data(folder + c.file), entry);
        EXPECT_EQ(l.status, c.status);
        EXPECT_EQ(Shape(l.model()), c.shape);
        if (l.status != 0) continue;
        l.doc->CleanUpModel(false);
        l.doc->PrepareModel();
        EXPECT_TRUE(InvariantsHold(*l.doc));
    }
}

// The window of a completed read: the import texts, and a bar that only
// grows and ends at 99% or more.
inline void ExpectImportProgress(const fakes::ProgressRecord& rec) {
    EXPECT_EQ(rec.title, platform::LoadStr(140));
    EXPECT_EQ(rec.messages,
              (std::vector<std::string>{platform::LoadStr(141), platform::LoadStr(142)}));
    ASSERT_FALSE(rec.positions.empty());
    EXPECT_GE(rec.positions.back(), 99);
    for (size_t i = 1; i < rec.positions.size(); ++i)
        EXPECT_GT(rec.positions[i], rec.positions[i - 1]);
}

// A folder of its own below the temporary folder, removed at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/folderon-imp-XXXXXX";
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

  private:
    std::string path_;
};

// Bytes built by a test, written to a file of their own and read through
// `entry` into a fresh document, with the fakes installed for as long as
// this lives.
struct LoadedBytes {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    TempDir dir;
    std::unique_ptr<PMdoc> doc;
    int status;
    LoadedBytes(std::string_view bytes, const std::string& name,
                int (*entry)(const std::string&, PMdoc*)) {
        const std::string path = dir.Write(name, bytes);
        doc = FreshDoc(path);
        status = entry(path, doc.get());
    }
    Model3D& model() { return *doc->model; }
};

// A file read through `entry` has these raw face and corner totals (before
// any post-load pass), and comes out of the post-load passes sound.
inline void ExpectRawCounts(const std::string& path, int (*entry)(const std::string&, PMdoc*),
                            size_t faces, size_t corners) {
    SCOPED_TRACE(path);
    LoadedFile l(path, entry);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(FaceCount(l.model()), faces);
    EXPECT_EQ(CornerCount(l.model()), corners);
    l.doc->CleanUpModel(false);
    l.doc->PrepareModel();
    EXPECT_TRUE(InvariantsHold(*l.doc));
}

}  // namespace imptest
