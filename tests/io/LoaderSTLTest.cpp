/*
 * Runs the STL loader on fixture files and on bytes built in memory, and checks its status, the
 * facets it makes and the choice between binary and ASCII. LoadSTL takes the form from a chooser,
 * either passed as an argument or installed with SetStlFormatChooser, and detects it when the
 * answer is automatic or no chooser is there. The tests play the user by passing lambdas as
 * choosers, and several count the windows of the fake progress factory to see how far a load got.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/model/Model.h"
#include "io/LoaderSTL.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

using imptest::Data;
using imptest::FreshDoc;

// Answers the format question with a fixed format. The lambda captures it by value, so it stays
// valid after Choose returns; returning true means the question was answered, not closed.
StlFormatChooser Choose(int format) {
    return [format](int& f) {
        EXPECT_EQ(f, kStlAutomatic);  // the dialog opens on automatic
        f = format;
        return true;
    };
}

struct StlCase {
    const char* file;
    int format;
    int status;
    int faces;  // -1: no object made
    const char* why;
};

// Binary sizes follow from an 80-byte header, a 4-byte count and 50 bytes per facet: 134 bytes
// hold just one. Some files appear under several formats, as the chosen form decides the outcome.
const StlCase kStlCases[] = {
    {"stl/binary_two.stl", kStlBinary, 0, 2, "binary"},
    {"stl/binary_two.stl", kStlAutomatic, 0, 2, "binary detected"},
    {"stl/binary_text_header.stl", kStlBinary, 0, 1, "text header read as binary when chosen"},
    {"stl/binary_text_header.stl", kStlAutomatic, 0, 1, "the count's zero bytes mean binary"},
    {"stl/binary_overcount.stl", kStlBinary, 1, 0, "count beyond the file: nothing read"},
    {"stl/binary_huge_count.stl", kStlBinary, 1, 0, "count 2^31-1 in a 134-byte file"},
    {"stl/binary_zero.stl", kStlBinary, 0, 0, "count 0: an empty object"},
    {"stl/binary_short_facet.stl", kStlBinary, 1, 0, "ends inside a facet"},
    {"stl/ascii_two.stl", kStlAscii, 0, 2, "ASCII"},
    {"stl/ascii_two.stl", kStlAutomatic, 0, 2, "ASCII detected"},
    {"stl/ascii_two.stl", kStlBinary, 1, 0, "ASCII read as binary: its count is far too big"},
    {"stl/ascii_crlf.stl", kStlAutomatic, 0, 2, "CR LF"},
    {"stl/ascii_caps.stl", kStlAscii, 0, 0, "VERTEX in capitals is no vertex"},
    {"stl/ascii_truncated.stl", kStlAscii, 1, 1, "ends inside a vertex triple"},
    {"stl/ascii_novertex.stl", kStlAscii, 0, 0, "no vertex at all"},
    {"stl/ascii_nul.stl", kStlAutomatic, 1, 0, "a NUL makes it binary, whose count fails"},
    {"stl/empty.stl", kStlAutomatic, 1, -1, "0 bytes"},
    {"stl/empty.stl", kStlBinary, 1, -1, "0 bytes"},
    {"stl/missing.stl", kStlAscii, 1, -1, "missing"},
};

TEST(LoaderSTLTest, FixtureTable) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    for (const StlCase& c : kStlCases) {
        SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(c.format) + ": " + c.why);
        auto doc = FreshDoc(Data(c.file));
        // The factory serves every row and keeps its earlier windows, so only the difference from
        // this count says whether this row opened one.
        const size_t windowsBefore = progress.factory.windows.size();
        EXPECT_EQ(LoadSTL(Data(c.file), doc.get(), Choose(c.format)), c.status);
        const auto& objects = doc->model->objects;
        // These files fail before an object is made, so the checks on objects[0] below must be
        // skipped.
        if (c.faces < 0) {
            EXPECT_TRUE(objects.empty());
            EXPECT_EQ(progress.factory.windows.size(), windowsBefore);  // no window shown
            continue;
        }
        // Past this point even a failed read leaves one object, holding the facets completed
        // before the failure: one for ascii_truncated.stl.
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->faces.size(), static_cast<size_t>(c.faces));
        // After a failure, vertices of an unfinished facet may remain, so the rule of three per
        // facet is checked for complete reads only.
        if (c.status != 0) continue;
        // Three vertices of its own per facet, in file order.
        EXPECT_EQ(objects[0]->vertices.size(), 3 * objects[0]->faces.size());
        // Facet i owns vertices 3i to 3i + 2, so facet 1 must point at 3, 4 and 5.
        for (size_t i = 0; i < objects[0]->faces.size(); ++i) {
            const ModelFace& f = *objects[0]->faces[i];
            ASSERT_EQ(f.corners.size(), 3u);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(f.corners[k]->vertex, objects[0]->vertices[3 * i + k].get());
        }
    }
}

TEST(LoaderSTLTest, ValuesAsWritten) {
    fakes::PlatformGuard guard;
    for (const char* file : {"stl/ascii_two.stl", "stl/binary_two.stl"}) {
        auto doc = FreshDoc(Data(file));
        ASSERT_EQ(LoadSTL(Data(file), doc.get(), Choose(kStlAutomatic)), 0) << file;
        const ModelFace& f = *doc->model->objects[0]->faces[1];
        const double* p = f.corners[1]->vertex->pos;
        // file[4] is the first character after "stl/": 'a' for the ASCII fixture, 'b' for the
        // binary one, whose second facet holds another x.
        EXPECT_EQ(p[0], file[4] == 'a' ? 1.5 : 1.0) << file;  // "1.5e+00" / binary (1, 1, 0)
        EXPECT_EQ(p[1], 1.0) << file;                         // "+1.0"
        EXPECT_EQ(f.corners[0]->vertex->pos[0], 1.0) << file;
    }
}

TEST(LoaderSTLTest, Detection) {
    EXPECT_EQ(IsBinarySTL(Data("stl/binary_two.stl")), 1);
    EXPECT_EQ(IsBinarySTL(Data("stl/binary_text_header.stl")), 1);
    EXPECT_EQ(IsBinarySTL(Data("stl/ascii_two.stl")), 0);
    EXPECT_EQ(IsBinarySTL(Data("stl/ascii_crlf.stl")), 0);  // CR and LF are 13 and 10
    EXPECT_EQ(IsBinarySTL(Data("stl/ascii_nul.stl")), 1);
    EXPECT_EQ(IsBinarySTL(Data("stl/empty.stl")), 0);
    // A file that can't be read gives -1, apart from the 0 of an empty one.
    EXPECT_EQ(IsBinarySTL(Data("stl/missing.stl")), -1);
    // Only bytes below 9 count: tab (9) does not, 8 does, anywhere in the file.
    std::string text(200000, 'a');
    text[5] = '\t';
    EXPECT_FALSE(LooksBinarySTL(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // This is the last byte, so a check of the file's beginning alone would miss it.
    text[199999] = 8;
    EXPECT_TRUE(LooksBinarySTL(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    imptest::TempDir dir;
    EXPECT_EQ(IsBinarySTL(dir.Write("late.stl", text)), 1);
}

TEST(LoaderSTLTest, ClosingTheFormatQuestionGivesOne) {
    fakes::PlatformGuard guard;
    fakes::ProgressGuard progress;
    auto doc = FreshDoc(Data("stl/binary_two.stl"));
    // Returning false closes the question. The load then ends before it makes an object or a
    // progress window.
    EXPECT_EQ(LoadSTL(Data("stl/binary_two.stl"), doc.get(), [](int&) { return false; }), 1);
    EXPECT_TRUE(doc->model->objects.empty());
    EXPECT_TRUE(progress.factory.windows.empty());
}

TEST(LoaderSTLTest, TheInstalledChooserIsAsked) {
    fakes::PlatformGuard guard;
    int asked = 0;
    // The lambda refers to the local variable asked, so it must be uninstalled before this test
    // ends. The load below uses EXPECT_EQ, which does not return on failure, so the reset still
    // runs.
    SetStlFormatChooser([&](int& f) {
        ++asked;
        f = kStlAscii;
        return true;
    });
    auto doc = FreshDoc(Data("stl/binary_two.stl"));
    EXPECT_EQ(LoadSTL(Data("stl/binary_two.stl"), doc.get()), 0);
    SetStlFormatChooser(nullptr);
    EXPECT_EQ(asked, 1);
    // Detection would have found two facets; none shows that the chooser's answer was used.
    EXPECT_TRUE(doc->model->objects.at(0)->faces.empty());  // binary read as ASCII
    // Without a chooser the form is detected.
    auto again = FreshDoc(Data("stl/binary_two.stl"));
    EXPECT_EQ(LoadSTL(Data("stl/binary_two.stl"), again.get()), 0);
}

TEST(LoaderSTLTest, CancelGivesOneForBinaryAndTwoForAscii) {
    fakes::PlatformGuard guard;
    const struct {
        const char* file;
        int format;
        int status;
    } cases[] = {{"stl/binary_two.stl", kStlBinary, 1}, {"stl/ascii_two.stl", kStlAscii, 2}};
    for (const auto& c : cases) {
        // A new guard per case gives each load its own factory, so the cancel request and the
        // window count start afresh.
        fakes::ProgressGuard progress;
        progress.factory.CancelAtPump(1);
        auto doc = FreshDoc(Data(c.file));
        // For binary, a cancel gives the same status as a failed read; only ASCII tells the two
        // apart.
        EXPECT_EQ(LoadSTL(Data(c.file), doc.get(), Choose(c.format)), c.status) << c.file;
        ASSERT_EQ(progress.factory.windows.size(), 1u);
        EXPECT_EQ(progress.factory.last().title, platform::LoadStr(140));
        EXPECT_TRUE(progress.factory.last().destroyed);
        EXPECT_TRUE(progress.factory.mainWindowEnabled);
    }
}

TEST(LoaderSTLTest, AHugeCountFailsWithoutReservingForIt) {
    // 2^31-1 facets would be 100 GB of records: the count is refused before
    // anything is allocated.
    Model3D model;
    LoaderSTLBin loader("mem.stl", &model);
    std::vector<uint8_t> bytes(84 + 50, 0);
    // The count is stored low byte first at offsets 80 to 83: ff ff ff 7f is 0x7fffffff, or
    // 2147483647, while the buffer has room for one facet.
    bytes[80] = 0xff;
    bytes[81] = 0xff;
    bytes[82] = 0xff;
    bytes[83] = 0x7f;
    EXPECT_EQ(loader.LoadFromBytes(bytes.data(), bytes.size()), 1);
    // Capacity is checked because a reserve would leave size() at 0 and go unnoticed.
    EXPECT_EQ(model.objects.at(0)->vertices.capacity(), 0u);
    EXPECT_EQ(model.objects.at(0)->faces.capacity(), 0u);
}

// The count is unsigned: from 0x80000000 up it promises more facets than
// the file holds (status 1), it is not a negative number (no facet, 0).
TEST(LoaderSTLTest, CountsFromTheTopBitUpAreFacetCountsBeyondTheFile) {
    // The counts become 0x80ffffff and 0xffffffff. Read as signed 32-bit numbers both would be
    // negative, the second -1, and a loop up to them would end at once with status 0.
    for (const uint8_t top : {0x80, 0xff}) {
        std::vector<uint8_t> bytes(84 + 50, 0);
        bytes[80] = 0xff;
        bytes[81] = 0xff;
        bytes[82] = 0xff;
        bytes[83] = top;
        Model3D model;
        LoaderSTLBin loader("mem.stl", &model);
        // int{top} prints the byte as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(loader.LoadFromBytes(bytes.data(), bytes.size()), 1) << int{top};
        EXPECT_TRUE(model.objects.at(0)->faces.empty());
    }
}

}  // namespace
