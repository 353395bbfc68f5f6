// The flap pieces each output draws. The clipper leaves slivers of about
// 1e-14 mm where a crossing falls on a side's end (a third of the pieces of
// a sphere); the outputs disagreed on them (issue 34). Now none draws them,
// and every piece with a length reaches every output: EMF and the vector
// print through the line sink, EPS and the bitmaps through the line lists,
// DXF by its own rules (0.001 mm lines, 0.01 mm outer sides).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/document/Document.h"
#include "core/figure/DevFigure.h"
#include "core/figure/FlapOutput.h"
#include "support/ModelBuilders.h"
#include "tests/io/ImportTestUtil.h"
#include "tests/views/OutputFixtures.h"
#include "views/export/ExporterDXF.h"
#include "views/export/ExporterEMF.h"
#include "views/output/DeviceUnits.h"
#include "views/output/FigureLines.h"
#include "views/output/LineSink.h"
#include "views/output/OutputLines.h"

namespace {

// A piece by its two ends.
using Key = std::tuple<double, double, double, double>;
Key KeyOf(Point2D a, Point2D b) {
    return {a.x, a.y, b.x, b.y};
}

// The same pieces, end for end within 1e-5 mm (the line sink's device
// units truncate), walked either way, each matched once.
void ExpectSamePieces(const std::vector<Key>& got, const std::vector<Key>& want) {
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> used(want.size(), false);
    for (const Key& k : got) {
        const auto [a, b, c, d] = k;
        bool found = false;
        for (size_t i = 0; i < want.size() && !found; ++i) {
            const auto [e, f, g, h] = want[i];
            const double same = std::max({std::abs(a - e), std::abs(b - f), std::abs(c - g),
                                          std::abs(d - h)});
            const double swapped = std::max({std::abs(a - g), std::abs(b - h),
                                             std::abs(c - e), std::abs(d - f)});
            if (!used[i] && std::min(same, swapped) < 1e-5) used[i] = found = true;
        }
        EXPECT_TRUE(found) << a << ' ' << b << ' ' << c << ' ' << d;
    }
}

// What the clipper gives for every flap side, before any output looks.
std::vector<std::pair<Point2D, Point2D>> ClipperPieces(DevFigure& fig) {
    std::vector<std::pair<Point2D, Point2D>> out;
    ForEachFlapOutline(fig, [&](FlapClipper& clipper, const ModelHalfEdge&, Point2D* pts) {
        for (int k = 0; k < 3; ++k) {
            OutputSegment side;
            side.x1 = pts[k].x, side.y1 = pts[k].y, side.x2 = pts[k + 1].x, side.y2 = pts[k + 1].y;
            std::vector<OutputSegment> pieces;
            clipper.Clip(side, pieces);
            for (const OutputSegment& p : pieces) out.push_back({{p.x1, p.y1}, {p.x2, p.y2}});
        }
    });
    return out;
}

// The device lines of the line sink path, in millimetres (a scale fine
// enough that no piece with a length truncates to a point).
std::vector<std::pair<Point2D, Point2D>> SinkLines(DevFigure& fig) {
    constexpr double kScale = 1e6;
    RecordingLineSink sink;
    DrawFigureLinesGdi(sink, &fig, kScale, kScale, 0);
    std::vector<std::pair<Point2D, Point2D>> lines;
    Point2D at{0, 0};
    for (const auto& c : sink.calls) {
        const Point2D p{c.x / kScale, c.y / kScale};
        if (c.op == RecordingLineSink::Op::kLine) lines.push_back({at, p});
        if (c.op != RecordingLineSink::Op::kPen) at = p;
    }
    return lines;
}

// The EMF file's line records.
size_t EmfLineRecords(const std::string& bytes) {
    auto word = [&](size_t at) {
        uint32_t w;
        std::memcpy(&w, bytes.data() + at, 4);
        return w;
    };
    size_t count = 0;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t type = word(at), size = word(at + 4);
        if (size < 8) break;
        if (type == 54) ++count;  // EMR_LINETO
        at += size;
    }
    return count;
}

}  // namespace

TEST(FlapPieces, EveryOutputDrawsThePiecesWithALengthAndNoOthers) {
    const struct {
        int segments, rings;
        double radius;
    } spheres[] = {{8, 6, 7.3}, {16, 10, 30}};
    for (const auto& sphere : spheres) {
        SCOPED_TRACE(sphere.segments);
        auto doc = builders::MakeUvSphere(sphere.segments, sphere.rings, sphere.radius);
        ASSERT_TRUE(builders::Unfold(*doc));
        DevFigure& fig = *doc->development;
        ASSERT_NE(doc->settings.bDrawFlap, 0);

        std::vector<Key> expected;
        size_t slivers = 0, belowDxf = 0;
        for (const auto& [a, b] : ClipperPieces(fig)) {
            if (!HasLength(a, b)) {
                ++slivers;
                continue;
            }
            expected.push_back(KeyOf(a, b));
            if (std::hypot(b.x - a.x, b.y - a.y) < 0.001) ++belowDxf;
        }
        EXPECT_GT(slivers, expected.size() / 10) << "the figure shows no slivers";

        // The line sink (EMF, vector print): the flap pieces come first.
        std::vector<std::pair<Point2D, Point2D>> lines = SinkLines(fig);
        doc->settings.bDrawFlap = 0;
        const size_t edgeLines = SinkLines(fig).size();
        doc->settings.bDrawFlap = 1;
        ASSERT_GE(lines.size(), edgeLines);
        lines.resize(lines.size() - edgeLines);
        std::vector<Key> sink;
        for (const auto& [a, b] : lines) sink.push_back(KeyOf(a, b));
        ExpectSamePieces(sink, expected);

        // The line lists (EPS, bitmaps): unchained, the same pieces; chained,
        // no step of no length.
        std::vector<OutputSegment> segments;
        CollectFlapShapes(fig, segments, true);
        PolylineList unchained;
        BuildLineListsForOutput(unchained, segments, false);
        std::vector<Key> listed;
        for (const auto& pl : unchained)
            if (pl->flapSide) listed.push_back(KeyOf(pl->points[0], pl->points[1]));
        ExpectSamePieces(listed, expected);
        CollectFlapShapes(fig, segments, true);
        PolylineList chained;
        BuildLineListsForOutput(chained, segments, true);
        size_t steps = 0;
        for (const auto& pl : chained)
            for (size_t i = 1; i < pl->points.size(); ++i) {
                EXPECT_TRUE(HasLength(pl->points[i - 1], pl->points[i]));
                ++steps;
            }
        EXPECT_GT(steps, expected.size());

        // The files: EMF keeps a line record per piece (short pieces too);
        // DXF every piece of 0.001 mm or more.
        imptest::TempDir dir;
        const std::string emf = dir.path() + "/f.emf", dxf = dir.path() + "/f.dxf";
        ASSERT_EQ(ExportEMF(emf, *doc, 0), 0);
        ASSERT_EQ(ExporterDXF(dxf, *doc).Export(), 0);
        const size_t emfWith = EmfLineRecords(outfix::ReadFile(emf));
        const size_t dxfWith = outfix::Count(outfix::ReadFile(dxf), "LINE\r\n");
        doc->settings.bDrawFlap = 0;
        ASSERT_EQ(ExportEMF(emf, *doc, 0), 0);
        ASSERT_EQ(ExporterDXF(dxf, *doc).Export(), 0);
        EXPECT_EQ(emfWith - EmfLineRecords(outfix::ReadFile(emf)), expected.size());
        EXPECT_EQ(dxfWith - outfix::Count(outfix::ReadFile(dxf), "LINE\r\n"),
                  expected.size() - belowDxf);
    }
}
