#include "views/export/ExporterEMF.h"

#include <algorithm>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "views/export/ExportFile.h"
#include "views/output/FigureLines.h"

namespace {

// The application name and the picture name, each ended by a zero, the
// whole by a second one (the literal's own terminator).
// Record types.
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrMoveToEx = 27;
constexpr uint32_t kEmrSelectObject = 37;
constexpr uint32_t kEmrCreatePen = 38;
constexpr uint32_t kEmrDeleteObject = 40;
constexpr uint32_t kEmrLineTo = 54;
constexpr uint32_t kStockBlackPen = 0x80000007;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// The reference device: a 320 x 240 mm surface at kUnitsPerMM.
constexpr int kRefWidthMM = 320;
constexpr int kRefHeightMM = 240;

void PutWord(std::string& out, uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
}

uint32_t U(int v) { return static_cast<uint32_t>(v); }

const char16_t kDescription[] = u"Folderon Zaderero\0Folderon Zaderero image\0";

}  // namespace

EmfWriter::EmfWriter() = default;

void EmfWriter::Record(uint32_t type, std::initializer_list<uint32_t> words) {
    records_.push_back(type);
    records_.push_back(static_cast<uint32_t>(8 + 4 * words.size()));
    records_.insert(records_.end(), words);
    ++recordCount_;
}

void EmfWriter::SetPen(uint8_t r, uint8_t g, uint8_t b, int width) {
    // One pen handle, replaced: the stock pen is selected before the old one
    // goes, so that no deleted object is ever selected.
    if (penMade_) {
        Record(kEmrSelectObject, {kStockBlackPen});
        Record(kEmrDeleteObject, {1});
    }
    const uint32_t colour = r | (g << 8) | (b << 16);  // COLORREF
    Record(kEmrCreatePen, {1, 0, U(width), 0, colour});
    Record(kEmrSelectObject, {1});
    penMade_ = true;
    penWidth_ = std::max(width, 1);
}

void EmfWriter::Extend(int x, int y) {
    const int h = penWidth_ / 2;
    if (!any_) {
        minX_ = x - h, minY_ = y - h, maxX_ = x + h, maxY_ = y + h;
        any_ = true;
        return;
    }
    minX_ = std::min(minX_, x - h);
    minY_ = std::min(minY_, y - h);
    maxX_ = std::max(maxX_, x + h);
    maxY_ = std::max(maxY_, y + h);
}

void EmfWriter::MoveTo(int x, int y) {
    Record(kEmrMoveToEx, {U(x), U(y)});
    Extend(x, y);
}

void EmfWriter::LineTo(int x, int y) {
    Record(kEmrLineTo, {U(x), U(y)});
    Extend(x, y);
}

std::string EmfWriter::Bytes() const {
    std::vector<uint32_t> body = records_;
    uint32_t count = recordCount_;
    if (penMade_) {
        for (uint32_t w : {kEmrSelectObject, 12u, kStockBlackPen, kEmrDeleteObject, 12u, 1u})
            body.push_back(w);
        count += 2;
    }
    for (uint32_t w : {kEmrEof, 20u, 0u, 16u, 20u}) body.push_back(w);
    ++count;

    constexpr size_t kDescChars = sizeof kDescription / sizeof(char16_t);  // with the zeros
    constexpr uint32_t kFixedHeader = 108;  // with the pixel-format and micrometre fields
    const uint32_t descBytes = static_cast<uint32_t>((kDescChars * 2 + 3) & ~size_t{3});
    const uint32_t headerSize = kFixedHeader + descBytes;
    const uint32_t total = headerSize + static_cast<uint32_t>(body.size() * 4);
    ++count;  // the header

    // Bounds are inclusive device units; the frame is in 0.01 mm.
    const int bx0 = any_ ? minX_ : 0, by0 = any_ ? minY_ : 0;
    // An empty picture is one unit large: readers refuse a frame of no size.
    const int bx1 = any_ ? maxX_ : 0, by1 = any_ ? maxY_ : 0;
    const auto frame = [](int v) { return U(v * 100 / kUnitsPerMM); };

    std::string out;
    out.reserve(total);
    for (uint32_t w : {kEmrHeader, headerSize, U(bx0), U(by0), U(bx1), U(by1), frame(bx0),
                       frame(by0), frame(bx1 + 1), frame(by1 + 1), kSignature, 0x10000u, total,
                       count})
        PutWord(out, w);
    PutWord(out, 2);  // handles (the table's slot 0 and our pen), no reserved half
    PutWord(out, static_cast<uint32_t>(kDescChars));
    PutWord(out, kFixedHeader);
    PutWord(out, 0);  // palette entries
    for (uint32_t w : {U(kRefWidthMM * kUnitsPerMM), U(kRefHeightMM * kUnitsPerMM), U(kRefWidthMM),
                       U(kRefHeightMM), 0u, 0u, 0u, U(kRefWidthMM * 1000), U(kRefHeightMM * 1000)})
        PutWord(out, w);
    for (size_t i = 0; i < kDescChars; ++i) {
        out.push_back(static_cast<char>(kDescription[i] & 0xFF));
        out.push_back(static_cast<char>(kDescription[i] >> 8));
    }
    out.resize(headerSize, '\0');
    for (uint32_t w : body) PutWord(out, w);
    return out;
}

bool EmfWriter::Save(const std::string& path) const {
    ExportFile file;
    if (!file.Open(path)) return false;
    file.Put(Bytes());
    return file.Close();
}

int ExportEMF(const std::string& path, PMdoc& doc, int lineWidthId) {
    EmfWriter emf;
    if (doc.development)
        DrawFigureLinesGdi(emf, doc.development.get(), EmfWriter::kUnitsPerMM,
                           EmfWriter::kUnitsPerMM, lineWidthId);
    return emf.Save(path) ? 0 : 1;
}
