/*
 * Checks the import of KML files and of KMZ archives, which are unpacked into a temporary folder,
 * searched for doc.kml and then read through the model it links to. Most tests build their input
 * on the spot: DocKml and TexturedModel write the texts, MakeZip packs them, and ImportKMZ runs
 * the loader with a chosen size limit. The outcome is judged by status, by the messages shown, by
 * the objects in the model and by what is left on disk. Here status 0 is success, 1 a model that
 * was not found or linked, 2 a cancel and 3 input that was refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/document/Document.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/LoaderKML.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

namespace fs = std::filesystem;

// Points the temporary folder at a folder of the test's own for its
// lifetime, so that what an import leaves there can be seen.
class ScopedTempFolder {
  public:
    // The old value is copied into a string, because the pointer from getenv may no longer be
    // valid after setenv changes the variable.
    ScopedTempFolder() {
        const char* old = std::getenv("TMPDIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // Runs before dir_ is destroyed, so the variable no longer names the folder when that goes
    // away.
    ~ScopedTempFolder() {
        if (hadOld_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const std::string& path() const { return dir_.path(); }
    // Counts leftover folders as well as files, so an unpack folder that was emptied but not
    // removed is noticed too.
    bool Empty() const { return fs::is_empty(dir_.path()); }

  private:
    imptest::TempDir dir_;
    std::string old_;
    // Tells a variable that was unset from one that was set to an empty text, so that each is
    // restored as it was.
    bool hadOld_ = false;
};

// Standard output is captured and dropped, which keeps anything printed during the import out of
// the test log.
int ImportKML(const std::string& path, PMdoc& doc) {
    testing::internal::CaptureStdout();
    const int status = LoadKML(path, &doc);
    testing::internal::GetCapturedStdout();
    return status;
}

// Uses LoaderKMZ directly instead of LoadKMZ, because the limit on unpacked bytes has to be set
// between construction and Read.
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
    // The namespace has to match exactly: a trailing slash, upper case or another version number
    // is enough for status 3.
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
        // ReadFromBytes takes the text from memory. The path gives the folder against which the
        // relative link models/untitled.dae is resolved.
        const std::string path = imptest::Data("kml/inline.kml");
        auto doc = imptest::FreshDoc(path);
        // An empty text still writes the attribute, as xmlns="", while null leaves it out; both
        // have to be refused.
        const std::string ns = c.xmlns ? " xmlns=\"" + std::string(c.xmlns) + "\"" : "";
        const std::string text = "<kml" + ns +
                                 "><Placemark><Model><Link><href>models/untitled.dae</href>"
                                 "</Link></Model></Placemark></kml>";
        LoaderKML loader(path, doc->model.get());
        testing::internal::CaptureStdout();
        EXPECT_EQ(loader.ReadFromBytes(text), c.status);
        testing::internal::GetCapturedStdout();
        if (c.status == 3) {
            // Stops the test if the count is wrong, since the next line reads the first message.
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
        // Status 1 comes back without any message from the loader itself, unlike the status 3
        // cases above.
        EXPECT_TRUE(guard.messages.shown.empty());
        // The first case has two placemarks but yields one object, so only the first placemark is
        // imported.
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
    // Each text goes one level deeper than the one before: no placemark, no model, no link, no
    // href and finally an empty href. All of them end in status 1.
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
    // Goes through the public entry point, so the default limits apply here.
    EXPECT_EQ(LoadKMZ(path, doc.get()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_EQ(imptest::Shape(*doc->model), "3:3");
    // The unpacked files are gone once the import returns, after success as well as after failure.
    EXPECT_TRUE(temp.Empty());
}

// ---------------------------------------------------------------------------
// Hostile archives

struct Entry {
    std::string name;
    std::string data;
    // When set, the entry is stored as a link and data holds the path it points to.
    bool symlink = false;
};

// Returns the path even when the archive could not be made, so calls can be nested in case tables;
// a failure is recorded through the expectations.
std::string MakeZip(const std::string& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    if (!z) return path;
    for (const Entry& e : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
        // entries must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        EXPECT_GE(i, 0) << e.name;
        // For Unix entries the file mode sits in the upper 16 bits of the external attributes,
        // hence the shift.
        if (e.symlink)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The archive is written at this point, so most write errors show up only here.
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

// The link is inserted without XML escaping, so it must not contain characters such as & or <.
std::string DocKml(const std::string& href) {
    return "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><Model><Link><href>" + href +
           "</href></Link></Model></Placemark></kml>";
}

std::string ModelText() {
    io::FileBytes bytes;
    EXPECT_TRUE(bytes.Load(imptest::Data("kml/models/untitled.dae")));
    // Makes a copy, because the loaded bytes end with this function.
    return std::string(bytes.text());
}

TEST(LoaderKMLTest, UnsafeArchivesAreRefusedWithoutWritingOutside) {
    const std::string model = ModelText();
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        uint64_t maxBytes = io::kMaxZipBytes;
    };
    // Every case has one bad entry among ordinary ones. "a/../../escaped.txt" goes into a, back
    // out and then one level above the target. In the link case, link points to "..", so writing
    // link/m.dae through it would land outside. The last case holds 8,388,608 bytes against a
    // limit of 1,048,576.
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
        // One bad entry refuses the whole archive, even where doc.kml and its model are in order.
        EXPECT_EQ(ImportKMZ(path, *doc, c.maxBytes), 3);
        ASSERT_EQ(guard.messages.shown.size(), 1u);
        EXPECT_EQ(guard.messages.shown[0], "Error: Failed to unzip");
        EXPECT_TRUE(doc->model->objects.empty());
        // In each case doc.kml comes before the bad entry, so anything already unpacked has to be
        // removed again.
        EXPECT_TRUE(temp.Empty());
        // Looks one level above the temporary folder, which Empty does not cover.
        EXPECT_FALSE(fs::exists(fs::path(temp.path()).parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(work.path() + "/escaped.txt"));
        size_t files = 0;
        // Adds 1 for each entry found; the archive itself is the one that is expected.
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
    // This import has to succeed first. Only then could a leftover doc.kml be picked up by the
    // archives below, which have none at their top level. It also shows that DOC.KML is found in
    // upper case.
    ASSERT_EQ(ImportKMZ(good, *first), 0);

    struct Case {
        const char* what;
        std::string path;
    };
    // A doc.kml inside a folder does not count, and files that are no archive, are empty or do not
    // exist get the same status and message as an archive without doc.kml.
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
        // The guard is shared by all cases, so messages from the case before would otherwise be
        // counted again.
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
    // Covers the names that are accepted: a plain folder entry, a file whose parent folder a/b has
    // no entry of its own, a backslash that acts as a folder separator, and a leading "./" that is
    // dropped.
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
    io::ZipLimits three;
    // The archive has four entries, one more than allowed here. The folder entry counts as well.
    three.maxEntries = 3;
    EXPECT_EQ(io::UnpackZip(bytes.data(), bytes.size(), out2.path(), three),
              io::UnzipResult::kRefused);
}

// ---------------------------------------------------------------------------
// Inflating archives

std::string Bytes(const std::string& path) {
    io::FileBytes bytes;
    EXPECT_TRUE(bytes.Load(path));
    return std::string(bytes.text());
}

// Sets the unpacked size of every entry named `name`, in its local header
// and in the central directory, to `size`: a directory that lies.
std::string WithDeclaredSize(std::string zip, const std::string& name, uint32_t size) {
    // Writes the lowest byte first, as zip headers require: 1000 is 0x3E8 and becomes E8 03 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) zip[at + k] = static_cast<char>(v >> (8 * k));
    };
    auto get16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(zip[at])) |
               static_cast<size_t>(static_cast<uint8_t>(zip[at + 1])) << 8;
    };
    int patched = 0;
    // Scans every position for header signatures instead of following the directory. The bound of
    // 46 bytes, the fixed part of a central header, keeps the reads of fixed fields inside the
    // string.
    for (size_t at = 0; at + 46 <= zip.size(); ++at) {
        if (zip.compare(at, 4, "PK\x03\x04") == 0 && zip.compare(at + 30, name.size(), name) == 0 &&
            get16(at + 26) == name.size()) {
            // In a local header the unpacked size is at 22, the name length at 26 and the name at
            // 30; in the central directory they are at 24, 28 and 46. Checking the length keeps
            // out longer names that merely begin with this one.
            put32(at + 22, size);
            ++patched;
        } else if (zip.compare(at, 4, "PK\x01\x02") == 0 &&
                   zip.compare(at + 46, name.size(), name) == 0 && get16(at + 28) == name.size()) {
            put32(at + 24, size);
            ++patched;
        }
    }
    // One local header and one central entry. Another count means the name was missing or matched
    // more than once.
    EXPECT_EQ(patched, 2);
    return zip;
}

// Bytes that deflate cannot shrink.
std::string Noise(size_t n) {
    // The fixed seed gives the same bytes on every run, so archive sizes do not change between
    // runs.
    std::mt19937 random(7);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// Adds up regular files at any depth, which shows how much was written before a refusal.
uint64_t BytesBelow(const std::string& folder) {
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

TEST(LoaderKMLTest, InflatingArchivesAreRefusedWithinTheirLimits) {
    imptest::TempDir work;
    const std::string zeros(8 << 20, '\0');  // deflates to about 8 KB
    io::ZipLimits small;
    // 300 KB for an entry and 500 KB in total. Noise of 400 KB breaks the first limit; two entries
    // of 260 KB each pass it but reach 520 KB together and break the second.
    small.maxEntryBytes = 300 << 10;
    small.maxTotalBytes = 500 << 10;
    struct Case {
        const char* what;
        std::string zip;
        io::ZipLimits limits;
        // Is 0 where the declared sizes alone give the refusal. Where the directory understates
        // the size, output may reach the declared size but not go past it.
        uint64_t maxWritten;  // bytes that may reach the disk before the refusal
    };
    const std::string bomb = Bytes(MakeZip(work.path() + "/bomb.zip", {{"zeros.bin", zeros}}));
    std::vector<Entry> smallOnes;
    // Makes 20 MB of zeros altogether, so the ratio has to be judged over the whole archive as
    // well.
    for (int i = 0; i < 40; ++i)
        smallOnes.push_back({"z" + std::to_string(i) + ".bin", std::string(512 << 10, '\0')});
    // The 8 MB of zeros take about 8 KB packed, roughly 1000 to 1. Declared as 1 MB they look like
    // about 128 to 1, which passes the ratio check, so the refusal has to come while inflating.
    const Case cases[] = {
        {"8 MB of zeros: beyond the ratio", bomb, {}, 0},
        {"the directory says 1,000 bytes", WithDeclaredSize(bomb, "zeros.bin", 1000), {}, 1000},
        {"40 entries of 512 KB of zeros: each small, together beyond the ratio",
         Bytes(MakeZip(work.path() + "/many.zip", smallOnes)),
         {},
         0},
        {"the directory says 1 MB, within the ratio",
         WithDeclaredSize(bomb, "zeros.bin", 1 << 20),
         {},
         1 << 20},
        {"an entry beyond the entry cap",
         Bytes(MakeZip(work.path() + "/big.zip", {{"a.txt", "a"}, {"big.bin", Noise(400 << 10)}})),
         small, 0},
        {"entries beyond the total",
         Bytes(MakeZip(work.path() + "/two.zip",
                       {{"a.bin", Noise(260 << 10)}, {"b.bin", Noise(260 << 10)}})),
         small, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        imptest::TempDir out;
        EXPECT_EQ(io::UnpackZip(reinterpret_cast<const uint8_t*>(c.zip.data()), c.zip.size(),
                                out.path(), c.limits),
                  io::UnzipResult::kRefused);
        // In the case big.zip the small a.txt comes first, yet nothing may be written: the
        // declared sizes are checked before the first entry is unpacked.
        EXPECT_LE(BytesBelow(out.path()), c.maxWritten);
    }
    // The same archives as KMZ files: refused, nothing left behind.
    for (const Case& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(c.what);
        fakes::PlatformGuard guard;
        fakes::ProgressGuard progress;
        ScopedTempFolder temp;
        const std::string path = work.Write("bomb.kmz", c.zip);
        auto doc = imptest::FreshDoc(path);
        // The archive has no doc.kml, yet the message is about unzipping, so unpacking fails
        // before doc.kml is looked for. The first case is refused from its declared size, the
        // second while inflating.
        EXPECT_EQ(ImportKMZ(path, *doc), 3);
        ASSERT_EQ(guard.messages.shown.size(), 1u);
        EXPECT_EQ(guard.messages.shown[0], "Error: Failed to unzip");
        EXPECT_TRUE(temp.Empty());
    }
}

TEST(LoaderKMLTest, UnpackingShowsProgressAndCancelStopsIt) {
    imptest::TempDir work;
    // The photo is not used by the model. Its 4 MB of noise do not shrink, so unpacking takes long
    // enough for many progress steps and for a cancel in between.
    const std::string path = MakeZip(
        work.path() + "/a.kmz",
        {{"doc.kml", DocKml("m.dae")}, {"m.dae", ModelText()}, {"photo.jpg", Noise(4 << 20)}});
    {
        fakes::PlatformGuard guard;
        fakes::ProgressGuard progress;
        ScopedTempFolder temp;
        auto doc = imptest::FreshDoc(path);
        EXPECT_EQ(ImportKMZ(path, *doc), 0);
        // One window serves the whole import; reading the model after unpacking does not open a
        // second one.
        ASSERT_EQ(progress.factory.windows.size(), 1u);
        const fakes::ProgressRecord& rec = progress.factory.last();
        EXPECT_EQ(rec.title, platform::LoadStr(140));
        ASSERT_GT(rec.positions.size(), 10u);
        EXPECT_EQ(rec.positions.back(), 100);
        EXPECT_TRUE(rec.destroyed);
        EXPECT_TRUE(progress.factory.mainWindowEnabled);
    }
    // The guards of the first import ended with the block above, so this run starts with fresh
    // records and no earlier cancel setting.
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    progress.factory.CancelAtPump(3);
    ScopedTempFolder temp;
    auto doc = imptest::FreshDoc(path);
    EXPECT_EQ(ImportKMZ(path, *doc), 2);
    // A cancel is the user's own choice and is not reported as an error.
    EXPECT_TRUE(guard.messages.shown.empty());
    EXPECT_TRUE(doc->model->objects.empty());
    EXPECT_TRUE(temp.Empty());
    // The bar stays below 10, so the import stopped soon after the cancel and did not unpack the
    // rest first.
    EXPECT_LT(progress.factory.last().positions.back(), 10);
}

// ---------------------------------------------------------------------------
// Links inside an archive

// A triangle whose material takes the texture `texture`.
std::string TexturedModel(const std::string& texture) {
    // The texture path is inserted as it stands into init_from. The material is named skin so that
    // the links test can find it among the materials of the model.
    return "<COLLADA><library_images><image id=\"skin-image\"><init_from>" + texture +
           "</init_from></image></library_images><library_materials><material id=\"m\" "
           "name=\"skin\"><instance_effect url=\"#skin-fx\"/></material></library_materials>"
           "<library_effects><effect id=\"skin-fx\" name=\"skin-fx\"><profile_COMMON>"
           "<technique sid=\"c\"><phong><diffuse><texture texture=\"s\" texcoord=\"t\"/>"
           "</diffuse></phong></technique></profile_COMMON></effect></library_effects>"
           "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array "
           "count=\"9\">0 0 0 1 0 0 0 1 0</float_array></source><vertices id=\"v\"><input "
           "semantic=\"POSITION\" source=\"#p\"/></vertices><triangles material=\"skin\" "
           "count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
           "</triangles></mesh></geometry></library_geometries><library_visual_scenes>"
           "<visual_scene><node><instance_geometry url=\"#g\"/></node></visual_scene>"
           "</library_visual_scenes></COLLADA>";
}

TEST(LoaderKMLTest, LinksInAnArchiveOpenOnlyItsEntries) {
    imptest::TempDir work;
    ScopedTempFolder temp;
    // Beside the archive and beside the folder it is unpacked into: a model
    // and a texture that a link must not reach.
    const std::string tga = Bytes(imptest::Data("dae/textures/wood.tga"));
    // These are a complete model and a real texture, so a link that did reach them would load and
    // change the result. With missing files the checks would pass for the wrong reason.
    const std::string outsideModel = work.Write("x.dae", TexturedModel("x.tga"));
    const std::string outsideTexture = work.Write("x.tga", tga);
    const std::string tmpModel = temp.path() + "/x.dae";
    const std::string tmpTexture = temp.path() + "/x.tga";
    // The copies lie directly in the temporary folder, where "../x.dae" leads from an unpack
    // folder inside it.
    fs::copy_file(outsideModel, tmpModel);
    fs::copy_file(outsideTexture, tmpTexture);
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int status;
        bool textured;
    };
    // A link may contain ".." as long as it ends inside the archive: models/../m.dae is m.dae, and
    // ../images/t.tga seen from models/ is images/t.tga. A model link that leads out fails the
    // import with status 1; a texture link that leads out only leaves the material without an
    // image.
    const std::vector<Case> cases = {
        {"href ../x.dae", {{"doc.kml", DocKml("../x.dae")}}, 1, false},
        {"href absolute", {{"doc.kml", DocKml(outsideModel)}}, 1, false},
        {"href /etc", {{"doc.kml", DocKml("/etc/passwd")}}, 1, false},
        {"href .. that stays inside",
         {{"doc.kml", DocKml("models/../m.dae")},
          {"models/", ""},
          {"m.dae", TexturedModel("x.tga")}},
         0,
         false},
        {"texture ../x.tga",
         {{"doc.kml", DocKml("m.dae")}, {"m.dae", TexturedModel("../x.tga")}},
         0,
         false},
        {"texture absolute",
         {{"doc.kml", DocKml("m.dae")}, {"m.dae", TexturedModel(outsideTexture)}},
         0,
         false},
        {"texture .. that stays inside",
         {{"doc.kml", DocKml("models/m.dae")},
          {"models/m.dae", TexturedModel("../images/t.tga")},
          {"images/t.tga", tga}},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::PlatformGuard guard;
        fakes::ProgressGuard progress;
        // Each case writes over the same a.kmz; MakeZip truncates it, so no entries of the case
        // before remain.
        const std::string path = MakeZip(work.path() + "/a.kmz", c.entries);
        auto doc = imptest::FreshDoc(path);
        EXPECT_EQ(ImportKMZ(path, *doc), c.status);
        if (c.status != 0) {
            EXPECT_TRUE(doc->model->objects.empty());
            // There is no material to look at after a failed import.
            continue;
        }
        ASSERT_EQ(doc->model->objects.size(), 1u);
        const Material* skin = nullptr;
        for (const auto& m : doc->model->materials)
            if (m->name == "skin") skin = m.get();
        // The material must exist even when its texture was not taken, and the next line reads
        // through this pointer.
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->sourceImage != nullptr, c.textured);
    }
    // What an import leaves in the temporary folder: only the two files.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);
}

}  // namespace
