#include "io/LoaderKML.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/document/Document.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "platform/Strings.h"
#include "support/Fakes.h"

namespace {

namespace fs = std::filesystem;

// Points the temporary folder at a folder of the test's own for its
// lifetime, so that what an import leaves there can be seen.
class ScopedTempFolder {
  public:
    ScopedTempFolder() {
        const char* old = std::getenv("TMPDIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~ScopedTempFolder() {
        if (hadOld_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const std::string& path() const { return dir_.path(); }
    bool Empty() const { return fs::is_empty(dir_.path()); }

  private:
    imptest::TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

int ImportKML(const std::string& path, PMdoc& doc) {
    testing::internal::CaptureStdout();
    const int status = LoadKML(path, &doc);
    testing::internal::GetCapturedStdout();
    return status;
}

int ImportKMZ(const std::string& path, PMdoc& doc, uint64_t maxBytes = io::kMaxZipBytes) {
    LoaderKMZ loader(path, doc.model.get());
    loader.SetMaxUnpackedBytes(maxBytes);
    testing::internal::CaptureStdout();
    const int status = loader.Read();
    testing::internal::GetCapturedStdout();
    return status;
}

TEST(LoaderKMLTest, OnlyTheThreeNamespacesAreRead) {
    struct Case {
        const char* xmlns;  // null: no attribute
        int status;
    };
    const Case cases[] = {
        {"http://earth.google.com/kml/2.1", 0},
        {"http://earth.google.com/kml/2.2", 0},
        {"http://www.opengis.net/kml/2.2", 0},
        {"http://www.opengis.net/kml/2.2/", 3},
        {"HTTP://WWW.OPENGIS.NET/KML/2.2", 3},
        {"http://earth.google.com/kml/2.0", 3},
        {"", 3},
        {nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xmlns ? c.xmlns : "(none)");
        fakes::PlatformGuard guard;
        const std::string path = imptest::Data("kml/inline.kml");
        auto doc = imptest::FreshDoc(path);
        const std::string ns = c.xmlns ? " xmlns=\"" + std::string(c.xmlns) + "\"" : "";
        const std::string text = "<kml" + ns +
                                 "><Placemark><Model><Link><href>models/untitled.dae</href>"
                                 "</Link></Model></Placemark></kml>";
        LoaderKML loader(path, doc->model.get());
        testing::internal::CaptureStdout();
        EXPECT_EQ(loader.ReadFromBytes(text), c.status);
        testing::internal::GetCapturedStdout();
        if (c.status == 3) {
            ASSERT_EQ(guard.messages.shown.size(), 1u);
            EXPECT_EQ(guard.messages.shown[0], platform::LoadStr(262));
        } else {
            EXPECT_TRUE(guard.messages.shown.empty());
            EXPECT_EQ(doc->model->objects.size(), 1u);
        }
    }
}

TEST(LoaderKMLTest, PlacemarksAndTheirModels) {
    struct Case {
        const char* file;
        int status;
    };
    const Case cases[] = {
        // Two placemarks: the first one's model, found ignoring case.
        {"kml/model.kml", 0},
        {"kml/in_folder.kml", 0},
        // A Document level is not searched.
        {"kml/in_document.kml", 1},
        // A missing model fails, so that the user is told.
        {"kml/missing_model.kml", 1},
        {"kml/no_such_file.kml", 1},
        {"dae/shared_positions.dae", 1},  // no kml element
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fakes::PlatformGuard guard;
        const std::string path = imptest::Data(c.file);
        auto doc = imptest::FreshDoc(path);
        EXPECT_EQ(ImportKML(path, *doc), c.status);
        EXPECT_TRUE(guard.messages.shown.empty());
        EXPECT_EQ(doc->model->objects.size(), c.status == 0 ? 1u : 0u);
    }
    // Placemarks without a model link.
    const char* broken[] = {
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>",
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark/></kml>",
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><Model/></Placemark></kml>",
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><Model><Link/></Model>"
        "</Placemark></kml>",
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><Model><Link><href/></Link>"
        "</Model></Placemark></kml>",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        fakes::PlatformGuard guard;
        const std::string path = imptest::Data("kml/inline.kml");
        auto doc = imptest::FreshDoc(path);
        LoaderKML loader(path, doc->model.get());
        EXPECT_EQ(loader.ReadFromBytes(text), 1);
        EXPECT_TRUE(guard.messages.shown.empty());
    }
}

TEST(LoaderKMLTest, KmzWithItsModelInASubFolder) {
    fakes::PlatformGuard guard;
    ScopedTempFolder temp;
    const std::string path = imptest::Data("kml/sub_folder.kmz");
    auto doc = imptest::FreshDoc(path);
    // "Doc.kml" names "models/untitled.dae"; the archive holds
    // "Models/Untitled.DAE".
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadKMZ(path, doc.get()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_EQ(imptest::Shape(*doc->model), "3:3");
    EXPECT_TRUE(temp.Empty());
}

// ---------------------------------------------------------------------------
// Hostile archives

struct Entry {
    std::string name;
    std::string data;
    bool symlink = false;
};

std::string MakeZip(const std::string& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    if (!z) return path;
    for (const Entry& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        EXPECT_GE(i, 0) << e.name;
        if (e.symlink)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

std::string DocKml(const std::string& href) {
    return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><Model><Link><href>" + href +
           "</href></Link></Model></Placemark></kml>";
}

std::string ModelText() {
    io::FileBytes bytes;
    EXPECT_TRUE(bytes.Load(imptest::Data("kml/models/untitled.dae")));
    return std::string(bytes.text());
}

TEST(LoaderKMLTest, UnsafeArchivesAreRefusedWithoutWritingOutside) {
    const std::string model = ModelText();
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        uint64_t maxBytes = io::kMaxZipBytes;
    };
    const std::vector<Case> cases = {
        {"parent folder", {{"doc.kml", DocKml("m.dae")}, {"m.dae", model}, {"../escaped.txt", "x"}}},
        {"parent inside", {{"doc.kml", DocKml("m.dae")}, {"a/../../escaped.txt", "x"}}},
        {"backslashes", {{"doc.kml", DocKml("m.dae")}, {"..\\escaped.txt", "x"}}},
        {"absolute", {{"doc.kml", DocKml("m.dae")}, {"/tmp/escaped.txt", "x"}}},
        {"drive letter", {{"doc.kml", DocKml("m.dae")}, {"C:/escaped.txt", "x"}}},
        {"symbolic link",
         {{"doc.kml", DocKml("link/m.dae")}, {"link", "..", true}, {"link/m.dae", model}}},
        {"zip bomb", {{"doc.kml", DocKml("m.dae")}, {"big.bin", std::string(8 << 20, '\0')}},
         1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::PlatformGuard guard;
        imptest::TempDir work;  // holds the archive; nothing may appear beside it
        ScopedTempFolder temp;
        const std::string path = MakeZip(work.path() + "/a.kmz", c.entries);
        auto doc = imptest::FreshDoc(path);
        EXPECT_EQ(ImportKMZ(path, *doc, c.maxBytes), 3);
        ASSERT_EQ(guard.messages.shown.size(), 1u);
        EXPECT_EQ(guard.messages.shown[0], "Error: Failed to unzip");
        EXPECT_TRUE(doc->model->objects.empty());
        EXPECT_TRUE(temp.Empty());
        EXPECT_FALSE(fs::exists(fs::path(temp.path()).parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(work.path() + "/escaped.txt"));
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(work.path())) files += e.exists();
        EXPECT_EQ(files, 1u);
    }
}

TEST(LoaderKMLTest, ArchivesWithoutDocKmlNeverUseAnEarlierImport) {
    fakes::PlatformGuard guard;
    imptest::TempDir work;
    ScopedTempFolder temp;
    const std::string model = ModelText();
    const std::string good = MakeZip(work.path() + "/good.kmz",
                                     {{"DOC.KML", DocKml("m.dae")}, {"m.dae", model}});
    auto first = imptest::FreshDoc(good);
    ASSERT_EQ(ImportKMZ(good, *first), 0);

    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"no doc.kml", MakeZip(work.path() + "/nodoc.kmz", {{"m.dae", model}})},
        {"doc.kml in a folder", MakeZip(work.path() + "/deep.kmz",
                                        {{"sub/doc.kml", DocKml("m.dae")}, {"sub/m.dae", model}})},
        {"not a zip", work.Write("text.kmz", "PK this is no archive")},
        {"empty", work.Write("empty.kmz", "")},
        {"missing", work.path() + "/missing.kmz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guard.messages.shown.clear();
        auto doc = imptest::FreshDoc(c.path);
        EXPECT_EQ(ImportKMZ(c.path, *doc), 3);
        ASSERT_EQ(guard.messages.shown.size(), 1u);
        EXPECT_EQ(guard.messages.shown[0], "Error: Can not find doc.kml");
        EXPECT_TRUE(doc->model->objects.empty());
        EXPECT_TRUE(temp.Empty());
    }

    // A doc.kml whose model is not in the archive: status 1, message 131 follows.
    guard.messages.shown.clear();
    const std::string noModel =
        MakeZip(work.path() + "/nomodel.kmz", {{"doc.kml", DocKml("models/gone.dae")}});
    auto doc = imptest::FreshDoc(noModel);
    EXPECT_EQ(ImportKMZ(noModel, *doc), 1);
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_TRUE(temp.Empty());
}

TEST(LoaderKMLTest, UnpackedFilesStayInTheirFolder) {
    imptest::TempDir work;
    imptest::TempDir out;
    const std::string path = MakeZip(work.path() + "/a.zip", {{"a/", ""},
                                                              {"a/b/c.txt", "abc"},
                                                              {"x\\y.txt", "xy"},
                                                              {"./z.txt", "z"}});
    io::FileBytes bytes;
    ASSERT_TRUE(bytes.Load(path));
    ASSERT_EQ(io::UnpackZip(bytes.data(), bytes.size(), out.path()), io::UnzipResult::kDone);
    EXPECT_TRUE(fs::is_regular_file(out.path() + "/a/b/c.txt"));
    EXPECT_TRUE(fs::is_regular_file(out.path() + "/x/y.txt"));
    EXPECT_TRUE(fs::is_regular_file(out.path() + "/z.txt"));
    EXPECT_EQ(fs::file_size(out.path() + "/a/b/c.txt"), 3u);
    // Too many entries.
    imptest::TempDir out2;
    EXPECT_EQ(io::UnpackZip(bytes.data(), bytes.size(), out2.path(), io::kMaxZipBytes, 3),
              io::UnzipResult::kRefused);
}

}  // namespace
