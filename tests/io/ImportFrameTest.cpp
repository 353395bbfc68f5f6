/*
 * Checks the helpers the importers share: byte and text cursors, number parsing, loading a file's
 * bytes, the chunk-walking base, the progress window and the check of material indices. Most tests
 * hand literal input straight to one helper and compare the result together with the position or
 * length it leaves behind, because a reader goes on from there. The first test instead writes
 * whole files and runs them through LoadDXF and LoadOBJ, so it sees a status where the helpers
 * throw. The progress tests install a ProgressGuard first and read the recorded window back from
 * its factory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ImportTestUtil.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/LoaderDXF.h"
#include "io/LoaderOBJ.h"
#include "platform/Strings.h"
#include "support/FakeProgress.h"
#include "support/Fakes.h"

namespace {

using io::ByteReader;
using io::TextReader;

// Files opened the way opening does (read, then the clean-up): a reader
// leaves no object it made and never filled, and refuses a coordinate beyond
// the model bound, whatever the format.
TEST(ReaderResultTest, CleanFilesLeaveTheCleanUpNothingAndHugeCoordinatesAreRefused) {
    // Vertices without a face. OBJ numbers vertices from 1 across the whole file, so "f 1 2 3"
    // reaches them from a later group too.
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // DXF alternates a code line with a value line: 8 is the layer, and 10/20/30, 11/21/31 and
    // 12/22/32 are the corners. The triangle is (x,0,0), (1,0,0), (0,1,0), so x moves the first
    // corner alone.
    auto face3d = [](const char* layer, const char* x) {
        return std::string("0\n3DFACE\n8\n") + layer + "\n10\n" + x +
               "\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n";
    };
    // The object count is compared for status 0 only; the refused rows carry a 0 that is not
    // looked at.
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        int status;
        size_t objects;
    };
    // Layers A, B, A must give two objects, so the third face has to join the object of the first.
    // In the middle OBJ row b holds no face, which leaves a and c.
    const Case cases[] = {
        {"DXF faces on named layers", "named.dxf",
         face3d("A", "0") + face3d("B", "0") + face3d("A", "2") + "0\nEOF\n", 0, 2},
        {"OBJ whose first group is empty", "first.obj", "g first\n" + tri + "g box\nf 1 2 3\n", 0, 1},
        {"OBJ with a group that holds no face between two", "middle.obj",
         tri + "g a\nf 1 2 3\ng b\ng c\nf 3 2 1\n", 0, 2},
        {"DXF vertex at 1e16", "far.dxf", face3d("A", "1e16") + "0\nEOF\n", 1, 0},
        {"OBJ vertex at 1e16", "far.obj", "v 1e16 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1, 0},
        {"OBJ vertex at minus 1e16", "far2.obj", "v 0 -1e16 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New fakes for each row, so a message found below belongs to this row. Declared before
        // the document, they also outlive it.
        fakes::PlatformGuard guard;
        fakes::ProgressGuard progress;
        imptest::TempDir dir;
        const std::string path = dir.Write(c.name, c.text);
        auto doc = imptest::FreshDoc(path);
        const bool dxf = std::string(c.name).ends_with(".dxf");
        ASSERT_EQ(dxf ? LoadDXF(path, doc.get()) : LoadOBJ(path, doc.get()), c.status);
        if (c.status != 0) continue;
        // Counted before and after the clean-up: the reader itself must have left out the empty
        // groups, and the clean-up must find nothing more to remove.
        EXPECT_EQ(doc->model->objects.size(), c.objects);
        doc->CleanUpModel(false);
        // The streamed front() is evaluated when the check fails, thus not on an empty list.
        EXPECT_TRUE(guard.messages.shown.empty()) << guard.messages.shown.front();
        EXPECT_EQ(doc->model->objects.size(), c.objects);
    }
}

TEST(ByteReaderTest, ReadsBothByteOrders) {
    // The first four bytes read 0x00000102 = 258 big-endian and 0x02010000 little-endian; the last
    // four are 0x3f800000 little-endian, which is 1.0f.
    const uint8_t bytes[] = {0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x80, 0x3f};
    ByteReader be(bytes, sizeof bytes);
    be.littleEndian = false;
    EXPECT_EQ(be.U32(), 258u);
    // The byte order is left unset here, so this also pins little-endian as the default.
    ByteReader le(bytes, sizeof bytes);
    EXPECT_EQ(le.U32(), 0x02010000u);
    EXPECT_EQ(le.F32(), 1.0f);
    EXPECT_TRUE(le.AtEnd());
    ByteReader w(bytes + 2, 2);
    w.littleEndian = false;
    EXPECT_EQ(w.U16(), 0x0102);
}

TEST(ByteReaderTest, ShortReadThrowsAndMovesNothing) {
    const uint8_t bytes[3] = {1, 2, 3};
    ByteReader r(bytes, sizeof bytes);
    // Moves to offset 1, leaving two bytes for the four-byte read. A reader that consumed them
    // before throwing would show up in Tell() below.
    r.U8();
    try {
        r.U32();
        FAIL() << "no exception";
    } catch (const import_exception& e) {
        EXPECT_EQ(e.code, kImportShortRead);
    }
    EXPECT_EQ(r.Tell(), 1u);
    uint8_t out[4];
    EXPECT_FALSE(r.TryRead(out, 4));
    // Takes the last two bytes, so the reader stands at the end and even Skip(1) has to throw.
    EXPECT_TRUE(r.TryRead(out, 2));
    EXPECT_THROW(r.Seek(4), import_exception);
    EXPECT_THROW(r.Skip(1), import_exception);
}

TEST(ByteReaderTest, CountsAreCheckedAgainstTheBytesLeft) {
    std::vector<uint8_t> bytes(100);
    ByteReader r(bytes.data(), bytes.size());
    // 2 items of 50 bytes fill the 100 exactly and pass; a third would need 150.
    EXPECT_EQ(r.CheckedCount(2, 50), 2u);
    EXPECT_THROW(r.CheckedCount(3, 50), import_exception);
    // No product can wrap around.
    EXPECT_THROW(r.CheckedCount(UINT64_MAX, 50), import_exception);
    // 2^63 times 2 is 2^64, which is 0 in 64 bits: a check that multiplied first would accept this
    // count.
    EXPECT_THROW(r.CheckedCount(UINT64_MAX / 2 + 1, 2), import_exception);
    // A bound for reserving memory cuts the count down instead of throwing: 100 / 12 leaves room
    // for 8 whole items, while a count of 3 is kept as it is.
    EXPECT_EQ(r.ReserveBound(1000000, 12), 8u);
    EXPECT_EQ(r.ReserveBound(3, 12), 3u);
}

TEST(TextReaderTest, WordsCrossLinesAndLinesDropTheirCr) {
    TextReader in("  v 1\t2\r\n3\r\nname with  spaces \r\nlast");
    std::string_view w;
    ASSERT_TRUE(in.NextWord(w));
    EXPECT_EQ(w, "v");
    ASSERT_TRUE(in.NextWord(w));
    ASSERT_TRUE(in.NextWord(w));
    EXPECT_EQ(w, "2");
    EXPECT_EQ(in.RestOfLine(), "");  // only the CR LF was left
    ASSERT_TRUE(in.NextWord(w));
    EXPECT_EQ(w, "3");
    // Passes the CR LF still pending after "3". Without it the next RestOfLine would give that
    // empty remainder and not the name.
    in.SkipLine();
    // Just the CR is dropped; the double space and the trailing one belong to the line.
    EXPECT_EQ(in.RestOfLine(), "name with  spaces ");
    EXPECT_EQ(in.RestOfLine(), "last");
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.NextWord(w));
    EXPECT_EQ(in.RestOfLine(), "");
}

TEST(TextReaderTest, LinesOfAnyLength) {
    const std::string longLine(100000, 'x');
    const std::string text = "a " + longLine + "\nb";
    TextReader in(text);
    std::string_view w;
    in.NextWord(w);
    // NextWord stops right behind "a", so the separating space is still part of the rest: 100000 +
    // 1 characters.
    EXPECT_EQ(in.RestOfLine().size(), longLine.size() + 1);
    ASSERT_TRUE(in.NextWord(w));
    EXPECT_EQ(w, "b");
}

// The number of characters consumed is part of the result; 0 means that no number was found.
struct DoubleCase {
    const char* text;
    double value;
    size_t used;
};

TEST(NumberTest, ParseDoubleReadsWhatTheCRuntimeReads) {
    // Leading blanks count as used ("  3" gives 3). An unfinished tail is given back: "1e" uses 1
    // character, and "0x" is the number 0 with the x left over. A comma ends the number.
    const DoubleCase cases[] = {
        {"1.5", 1.5, 3},    {"+1.0", 1.0, 4},    {"-2.5e3", -2500.0, 6}, {"  3", 3.0, 3},
        {"1.5.3", 1.5, 3},  {"1.0e+00", 1.0, 7}, {".5", 0.5, 2},         {"5.", 5.0, 2},
        {"0x1p4", 16.0, 5}, {"-0x.8", -0.5, 5},  {"1e", 1.0, 1},         {"12abc", 12.0, 2},
        {"abc", 0.0, 0},    {"", 0.0, 0},        {"-", 0.0, 0},          {"+-1", 0.0, 0},
        {"1,5", 1.0, 1},    {"0x", 0.0, 1},      {"1e-999", 0.0, 6},
    };
    for (const DoubleCase& c : cases) {
        // Starts at a value that no row expects, so a call that leaves it unwritten fails even
        // where 0 is due.
        size_t used = 99;
        EXPECT_EQ(io::ParseDouble(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_TRUE(std::isinf(io::ParseDouble("1e999")));
    EXPECT_LT(io::ParseDouble("-1e999"), 0);
    EXPECT_TRUE(std::isinf(io::ParseDouble("-inf")));
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(io::ParseDouble("nan")));
}

// Beyond the range of a double: the value strtod gives, found without a
// locale (nothing to be made that could fail).
TEST(NumberTest, OutOfRangeNumbersGiveInfinityOrZeroWithTheirSign) {
    // This is 1e-401, too small with no exponent written; the next string is 1e400, too large in
    // the same way.
    const std::string tinyByZeros = "0." + std::string(400, '0') + "1";
    const std::string hugeByDigits = "1" + std::string(400, '0');
    // The written exponent alone does not decide. "0.001e311" is 1e308 and fits, "100e307" is
    // 1e309 and does not, and "0x100p1020" is 2^1028, past the limit of 2^1024. With "e-800" the
    // 401-digit number becomes 1e-400 and so 0.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1e400", HUGE_VAL},         {"-1e400", -HUGE_VAL},       {"1e-400", 0.0},
        {"-1e-400", -0.0},           {"0.001e311", 1e308},        {"1000e-326", 1e-323},
        {"100e307", HUGE_VAL},       {"0.0001e-321", 0.0},        {tinyByZeros, 0.0},
        {hugeByDigits, HUGE_VAL},    {hugeByDigits + "e-800", 0.0}, {"0x1p2000", HUGE_VAL},
        {"0x1p-1100", 0.0},          {"-0x0.0001p-1070", -0.0},   {"0x100p1020", HUGE_VAL},
        {"1e99999999999999999999", HUGE_VAL}, {"1e-99999999999999999999", 0.0},
    };
    for (const auto& c : cases) {
        size_t used = 0;
        const double v = io::ParseDouble(c.text, &used);
        EXPECT_EQ(v, c.value) << c.text;
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        // strtod follows LC_NUMERIC, so this check relies on a locale whose decimal sign is a
        // point.
        EXPECT_EQ(v, std::strtod(c.text.c_str(), nullptr)) << c.text;
        EXPECT_EQ(used, c.text.size()) << c.text;
    }
}

TEST(NumberTest, ParseIntClampsAndStopsAtTheFirstNonDigit) {
    // Values outside int are clamped, not wrapped. "-2147483648" is INT_MIN itself and has to
    // survive the clamp unchanged.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12abc", 12},
                 {"-7", -7},
                 {" +3", 3},
                 {"1/2/3", 1},
                 {"1.9", 1},
                 {"", 0},
                 {"x", 0},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN},
                 {"-2147483648", INT_MIN}};
    for (const auto& c : cases) EXPECT_EQ(io::ParseInt(c.text), c.value) << c.text;
}

TEST(NumberTest, ScanDoublesCountsTheValuesInARow) {
    double v[4];
    EXPECT_EQ(io::ScanDoubles(" 0.2 0.2 0.2 0.5", v, 4), 4);
    EXPECT_EQ(v[3], 0.5);
    EXPECT_EQ(io::ScanDoubles("1 0 0", v, 4), 3);
    // Stops at the first word that is not a number; the 3 behind it is not picked up.
    EXPECT_EQ(io::ScanDoubles("1 x 3", v, 4), 1);
    EXPECT_EQ(io::ScanDoubles("", v, 4), 0);
    // The limit is the array's size: a fifth value must be neither stored nor counted.
    EXPECT_EQ(io::ScanDoubles("1 2 3 4 5", v, 4), 4);
}

TEST(NumberTest, NumbersIgnoreTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A copy, because a later setlocale call may overwrite the string returned here.
    const std::string saved = old ? old : "C";
    // A failed setlocale changes nothing, so skipping leaves the locale as it was.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    const double v = io::ParseDouble("1.5");
    double s[3];
    const int n = io::ScanDoubles("0.25 0.5 0.75", s, 3);
    // Restored before the checks, so none of them runs under the comma locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(s[2], 0.75);
}

TEST(FileBytesTest, ReadsRegularFilesOnly) {
    imptest::TempDir dir;
    // The explicit length keeps the zero byte and the c; a plain literal would end after "ab".
    const std::string p = dir.Write("a.bin", std::string("ab\0c", 4));
    io::FileBytes bytes;
    ASSERT_TRUE(bytes.Load(p));
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(io::RegularFileSize(p), 4);
    EXPECT_FALSE(bytes.Load(dir.path()));
    EXPECT_EQ(io::RegularFileSize(dir.path()), -1);
    EXPECT_FALSE(bytes.Load(dir.path() + "/missing"));
    // A FIFO would block a reader for ever.
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(io::RegularFileSize(fifo), -1);
}

// A reader of IFF-like chunks: four-byte id, big-endian 32-bit size.
class ChunkReader : public ImpObject {
  public:
    ChunkReader() { littleEndian = false; }
    // Returns the length of the data without the eight header bytes, matching what Chunk() writes.
    uint32_t ReadChunkHeader() override {
        ReadU32();  // id
        return ReadU32();
    }
    // Walks the chunks; the status an importer would return.
    int Walk(std::vector<uint32_t>& sizes) {
        try {
            // A 0 from NextChunk ends the walk; a bad length arrives as an exception and becomes
            // kImportFailed.
            while (uint32_t size = NextChunk()) {
                sizes.push_back(size);
                if (size >= 1) ReadU8();  // a handler that reads part of its chunk
                // Has to go to the chunk's end, not forward by its size: of a chunk of 3, one byte
                // is already read and 2 remain.
                SkipChunk();
            }
            return kImportOk;
        } catch (const import_exception&) {
            return kImportFailed;
        }
    }
};

// The declared size and the bytes present are separate arguments, so a test can write a header
// that claims more than follows.
std::vector<uint8_t> Chunk(uint32_t size, size_t dataBytes) {
    std::vector<uint8_t> c = {
        'T',          'E', 'S', 'T', uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8),
        uint8_t(size)};
    c.resize(c.size() + dataBytes, 7);
    return c;
}

TEST(ImpObjectTest, WalksChunksWhateverTheHandlerRead) {
    std::vector<uint8_t> file = Chunk(3, 3);
    const auto second = Chunk(5, 5);
    file.insert(file.end(), second.begin(), second.end());
    ChunkReader r;
    r.AttachMemory(file.data(), file.size());
    std::vector<uint32_t> sizes;
    EXPECT_EQ(r.Walk(sizes), kImportOk);
    EXPECT_EQ(sizes, (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(r.Tell(), file.size());
    // At the end, NextChunk answers 0 without reading.
    EXPECT_EQ(r.NextChunk(), 0u);
    EXPECT_EQ(r.Tell(), file.size());
}

TEST(ImpObjectTest, AChunkPastTheFileFailsAtOnce) {
    // 0xFFFFFFF8 wrapped the 32-bit position back to the start: an endless loop.
    for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFFFu, 100u}) {
        std::vector<uint8_t> file = Chunk(4, 4);
        const auto bad = Chunk(size, 4);
        file.insert(file.end(), bad.begin(), bad.end());
        ChunkReader r;
        r.AttachMemory(file.data(), file.size());
        std::vector<uint32_t> sizes;
        EXPECT_EQ(r.Walk(sizes), kImportFailed) << size;
        // The good chunk's 4 is the one size recorded, because the bad header must throw inside
        // NextChunk, before Walk sees its length.
        EXPECT_EQ(sizes.size(), 1u);
    }
}

TEST(ImpObjectTest, ShortReadsThrowMinusTwoAndReadRawDoesNot) {
    const uint8_t bytes[] = {1, 2, 3};
    ChunkReader r;
    r.AttachMemory(bytes, sizeof bytes);
    uint8_t buf[4];
    EXPECT_FALSE(r.ReadRaw(buf, 4));
    EXPECT_EQ(r.Tell(), 0u);
    try {
        r.ReadU32();
        FAIL();
    } catch (const import_exception& e) {
        EXPECT_EQ(e.code, kImportShortRead);
    }
    // Still gives the first two bytes, which shows that the failed ReadU32 moved nothing. One byte
    // is then left, too few for the next two reads.
    EXPECT_EQ(r.ReadU16(), 0x0102);
    EXPECT_THROW(r.ReadF32(), import_exception);
    EXPECT_THROW(r.Read(buf, 2), import_exception);
    EXPECT_EQ(r.ReadU8(), 3);
}

TEST(ImpObjectTest, OpenAttachSeekAndClose) {
    imptest::TempDir dir;
    const std::string p = dir.Write("f.bin", "0123456789");
    ChunkReader r;
    EXPECT_FALSE(r.Open(dir.path() + "/missing"));
    EXPECT_FALSE(r.Attach(-1));
    ASSERT_TRUE(r.Open(p));
    EXPECT_NE(r.fileHandle, -1);
    EXPECT_EQ(r.fileLength, 10u);
    // Each digit equals its own offset, so the character read back confirms the position.
    EXPECT_EQ(r.Seek(-3, SEEK_END), 7);
    EXPECT_EQ(r.ReadU8(), '7');
    EXPECT_EQ(r.Seek(2, SEEK_CUR), 10);
    EXPECT_EQ(r.Seek(100, SEEK_SET), 10);  // stops at the end; the next read is short
    EXPECT_EQ(r.Seek(-11, SEEK_END), -1);
    // INT64_MIN has no positive counterpart, so a range check that negates the offset would
    // overflow.
    EXPECT_EQ(r.Seek(INT64_MIN, SEEK_CUR), -1);
    r.Close();
    EXPECT_EQ(r.fileHandle, -1);

    // Attach keeps the descriptor's position.
    const int fd = ::open(p.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    ASSERT_TRUE(r.Attach(fd));
    EXPECT_EQ(r.Tell(), 4u);
    EXPECT_EQ(r.ReadU8(), '4');
    r.Close();  // closes fd
    // Fails because Close() already closed the descriptor: Attach hands its ownership to the
    // reader.
    EXPECT_EQ(::close(fd), -1);
}

TEST(ImportProgressTest, ShowsTheImportTextsAndAGrowingPercentage) {
    fakes::ProgressGuard progress;
    {
        // Lives in an inner scope so that its destructor has run before the record is checked for
        // a destroyed window and an enabled main window.
        io::ImportProgress p;
        EXPECT_TRUE(progress.factory.windows.empty());  // nothing before Start
        p.Start();
        // A 30 MB file read in 64 KiB steps.
        const uint64_t size = 30ull * 1024 * 1024;
        // 481 updates for 100 percentages, so many repeat the last one. The steps of exactly 1
        // below show that repeats are not sent to the window.
        for (uint64_t pos = 0; pos <= size; pos += 65536) p.Update(pos, size);
        p.Update(size, size);
        p.Building();
    }
    ASSERT_EQ(progress.factory.windows.size(), 1u);
    const fakes::ProgressRecord& rec = progress.factory.last();
    EXPECT_EQ(rec.title, platform::LoadStr(140));
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0], platform::LoadStr(141));
    EXPECT_EQ(rec.messages[1], platform::LoadStr(142));
    ASSERT_FALSE(rec.positions.empty());
    for (size_t i = 1; i < rec.positions.size(); ++i)
        EXPECT_EQ(rec.positions[i], rec.positions[i - 1] + 1);
    // The update at position 0 leaves no entry; the bar's first recorded value is 1.
    EXPECT_EQ(rec.positions.front(), 1);
    EXPECT_EQ(rec.positions.back(), 100);
    EXPECT_TRUE(rec.destroyed);
    EXPECT_TRUE(progress.factory.mainWindowEnabled);
}

TEST(ImportProgressTest, HugeAndEmptyTotalsStayWithinRange) {
    fakes::ProgressGuard progress;
    io::ImportProgress p;
    p.Start();
    p.Update(5, 0);  // an empty file divides by nothing
    // Just below one half, hence 49 when rounded down. Multiplying by 100 first would overflow 64
    // bits.
    p.Update(UINT64_MAX / 2, UINT64_MAX);
    p.Update(UINT64_MAX, UINT64_MAX);
    EXPECT_EQ(progress.factory.last().positions, (std::vector<int>{49, 100}));
}

TEST(ImportProgressTest, CancelThrowsAtThePumpThatSeesIt) {
    fakes::ProgressGuard progress;
    progress.factory.CancelAtPump(3);
    io::ImportProgress p;
    p.Start();
    int updates = 0;
    try {
        // The counter rises after an Update that returned. 0, 1 and 2 return and the call for 3
        // throws, which leaves it at 3; the call for 0% does not pump.
        for (int i = 0; i <= 100; ++i, ++updates) p.Update(i, 100);
        FAIL() << "no cancel";
    } catch (const import_cancelled&) {
    }
    EXPECT_EQ(updates, 3);  // the pumps of 1%, 2% and 3%
}

TEST(ValidateImportedModelTest, IndicesOutsideTheListBecomeNone) {
    Model3D model;
    model.materials.push_back(std::make_unique<Material>());
    ModelObject* obj = model.AddObject();
    // With one material, 0 is the sole valid index, and 1 is the first past the end.
    for (int m : {-1, 0, 1, 7, -5}) obj->AddFace()->material = m;
    ValidateImportedModel(model);
    std::vector<int> got;
    for (const auto& f : obj->faces) got.push_back(f->material);
    // Five entries in the old order: the faces stay, and just their indices are reset.
    EXPECT_EQ(got, (std::vector<int>{-1, 0, -1, -1, -1}));
}

}  // namespace
