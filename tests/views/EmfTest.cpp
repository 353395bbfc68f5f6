// The EMF writer: its structure read back by our own reader, its lines seen
// by emf2svg, repeatable bytes, and failure when the file cannot be written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document/Document.h"
#include "tests/views/OutputFixtures.h"
#include "tests/support/RunTempFolder.h"
#include "views/export/ExporterEMF.h"
#include "views/output/FigureLines.h"

namespace {

using outfix::Count;
using outfix::ReadFile;

uint32_t Word(const std::string& b, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

struct EmfRecord {
    uint32_t type, size;
    size_t at;
};

// Walks the records: the header's signature, sizes and counts; every size a
// multiple of four inside the file; the end record last.
std::vector<EmfRecord> ReadStructure(const std::string& b) {
    std::vector<EmfRecord> recs;
    EXPECT_GE(b.size(), 108u + 20u);
    if (b.size() < 128) return recs;
    EXPECT_EQ(Word(b, 0), 1u);
    EXPECT_EQ(Word(b, 40), 0x464D4520u);
    EXPECT_EQ(Word(b, 48), b.size());
    for (size_t at = 0; at < b.size();) {
        EmfRecord r{Word(b, at), Word(b, at + 4), at};
        EXPECT_EQ(r.size % 4, 0u);
        EXPECT_GE(r.size, 8u);
        if (r.size < 8 || at + r.size > b.size()) {
            ADD_FAILURE() << "record at " << at << " runs past the end";
            break;
        }
        recs.push_back(r);
        at += r.size;
    }
    EXPECT_EQ(Word(b, 52), recs.size());
    EXPECT_FALSE(recs.empty());
    if (!recs.empty()) {
        EXPECT_EQ(recs.back().type, 14u);
        EXPECT_EQ(recs.back().size, 20u);
    }
    // Description: name, zero, picture name, zero, zero.
    const uint32_t n = Word(b, 60), off = Word(b, 64);
    std::u16string desc;
    for (uint32_t i = 0; i < n; ++i)
        desc.push_back(static_cast<char16_t>(static_cast<uint8_t>(b[off + 2 * i]) |
                                             static_cast<uint8_t>(b[off + 2 * i + 1]) << 8));
    EXPECT_EQ(desc, std::u16string(u"Folderon Zaderero\0Folderon Zaderero image\0\0", 43));
    return recs;
}

TEST(Emf, StructureAndOneStrokePerSegment) {
    outfix::Square sq;  // a square with a dashed mountain fold
    RecordingLineSink rec;
    DrawFigureLinesGdi(rec, &sq.w.fig(), EmfWriter::kUnitsPerMM, EmfWriter::kUnitsPerMM, 2);
    size_t lines = 0;
    for (const auto& c : rec.calls) lines += c.op == RecordingLineSink::Op::kLine;
    ASSERT_GT(lines, 4u);  // the four cut sides and the dashes

    const auto dir = testsupport::RunTempFolder() / "emf";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "square.emf").string();
    ASSERT_EQ(ExportEMF(path, sq.w.doc, 2), 0);
    const std::string bytes = ReadFile(path);
    const auto recs = ReadStructure(bytes);
    size_t lineRecs = 0, pens = 0, deletes = 0;
    for (const auto& r : recs) {
        lineRecs += r.type == 54;
        pens += r.type == 38;
        deletes += r.type == 40;
    }
    EXPECT_EQ(lineRecs, lines);
    EXPECT_EQ(pens, deletes);  // every pen is released
    // Bounds: the square from 10 to 30 mm at 20 units per mm, with the pen.
    EXPECT_NEAR(static_cast<int32_t>(Word(bytes, 8)), 200, 3);
    EXPECT_NEAR(static_cast<int32_t>(Word(bytes, 16)), 600, 3);

    const std::string svg = (dir / "square.svg").string();
    const auto r = outfix::Run("emf2svg-conv -i '" + path + "' -o '" + svg + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = ReadFile(svg);
    // emf2svg draws each move and line pair as one path with a stroke.
    EXPECT_EQ(Count(text, "<path"), lines) << text.substr(0, 2000);
}

TEST(Emf, SameFigureGivesSameBytes) {
    outfix::Square a, b;
    const auto dir = testsupport::RunTempFolder() / "emf";
    std::filesystem::create_directories(dir);
    const std::string pa = (dir / "a.emf").string(), pb = (dir / "b.emf").string();
    ASSERT_EQ(ExportEMF(pa, a.w.doc, 2), 0);
    ASSERT_EQ(ExportEMF(pb, b.w.doc, 2), 0);
    EXPECT_EQ(ReadFile(pa), ReadFile(pb));
}

TEST(Emf, EmptyFigureIsAValidFile) {
    PMdoc doc;
    const auto dir = testsupport::RunTempFolder() / "emf";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "empty.emf").string();
    ASSERT_EQ(ExportEMF(path, doc, 2), 0);
    const auto recs = ReadStructure(ReadFile(path));
    EXPECT_EQ(recs.size(), 2u);  // header and end (emf2svg refuses a picture with nothing drawn)
}

TEST(Emf, UnwritableFileFails) {
    outfix::Square sq;
    EXPECT_EQ(ExportEMF("/nonexistent-dir/x.emf", sq.w.doc, 2), 1);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(ExportEMF("/dev/full", sq.w.doc, 2), 1);
    }
}

}  // namespace
