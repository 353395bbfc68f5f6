/*
 * Writes the development as PostScript text: flap and face fills first, then lines, then edge
 * numbers, so that later paint lies over earlier. Write opens the file, refreshes the extent, lets
 * WriteBody build the text in memory, and only then puts the head, whose bounding box depends on
 * what was drawn. Point turns layout places into points and widens that box as it writes, so the
 * extent must be stored beforehand. Text and box gather in one EpsBody and are not reset, so an
 * exporter serves a single call of Write.
 */
#include "views/export/ExporterEPS.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Model.h"
#include "views/export/ExportFile.h"
#include "views/output/OutputLines.h"

namespace {

// The body of the file, kept until the end so that the head can give the box
// of everything drawn, which only the drawing knows.
class EpsBody {
  public:
    void Put(std::string_view t) { text_ += t; }
    void Put(char c) { text_ += c; }
    void Fixed(double v) { text_ += FormatFixed6(v); }
    void Int(long long v) { text_ += std::to_string(v); }
    const std::string& Text() const { return text_; }

    // Widens the box by a point (in points) and `pad` around it.
    void Cover(double x, double y, double pad) {
        // An infinite place would stretch the box without limit, so places that are not finite do
        // not count.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minX_ = std::min(minX_, x - pad);
        minY_ = std::min(minY_, y - pad);
        maxX_ = std::max(maxX_, x + pad);
        maxY_ = std::max(maxY_, y + pad);
    }
    // The box in whole points, outward; with nothing drawn, 0 0 w h.
    void Box(double w, double h, long long out[4]) const {
        // The box holds both the extent and the drawing: a covered x from -0.3 to 100.2 with w
        // 99.4 gives -1 and 101.
        const double lo[2] = {std::min(minX_, 0.0), std::min(minY_, 0.0)};
        const double hi[2] = {std::max(maxX_, w), std::max(maxY_, h)};
        for (int i = 0; i < 2; ++i) {
            out[i] = Whole(std::floor(lo[i]));
            out[2 + i] = Whole(std::ceil(hi[i]));
        }
    }

  private:
    static long long Whole(double v) {
        if (!std::isfinite(v)) return 0;
        // Casting a double beyond the range of long long is undefined, so the value is clamped
        // first.
        return static_cast<long long>(std::clamp(v, -1e15, 1e15));
    }

    std::string text_;
    // Inverted at the start, so that the first covered point sets both sides and an untouched box
    // yields to the extent in Box.
    double minX_ = HUGE_VAL, minY_ = HUGE_VAL, maxX_ = -HUGE_VAL, maxY_ = -HUGE_VAL;
};

// Half the default line width, and room for the corners of joins.
constexpr double kStrokePad = 1.0;

class ExporterEPS {
  public:
    ExporterEPS(const std::string& path, PMdoc& doc, const EpsOptions& options)
        : path_(path), doc_(doc), fig_(doc.development.get()), options_(options) {}
    virtual ~ExporterEPS() = default;

    int Write();

  private:
    // Layout millimetres to points, y upwards from the extent's bottom.
    void Point(Point2D p, const char* op, bool blank = false) {
        // With ex_ at 10, a p.x of 45.2777778 mm becomes 100 points. Layout y grows downwards: a
        // p.y equal to ey_ becomes h_, the top edge.
        const double x = (p.x - ex_) / kMillimetresPerPoint;
        const double y = h_ - (p.y - ey_) / kMillimetresPerPoint;
        out_.Put(blank ? "\r\n " : "\r\n");
        out_.Fixed(x);
        out_.Put(' ');
        out_.Fixed(y);
        out_.Put(' ');
        out_.Put(op);
        out_.Cover(x, y, kStrokePad);
    }
    void Dash(const double pattern[6]);
    const Material& FaceMaterial(const ModelFace& f) const;
    void WriteNumbers();
    void WriteBody();

    std::string path_;
    PMdoc& doc_;
    // Not owned; null when the document has no development, which Write checks before using it.
    DevFigure* fig_;
    EpsOptions options_;
    EpsBody out_;
    double ex_ = 0, ey_ = 0, h_ = 0;
};

// Takes up to three dash and gap pairs in millimetres and stops at the first pair with a part that
// is not positive (NaN included). {2, 1, 0, 0, 0, 0} gives one pair of about 5.67 and 2.83 points;
// a bad first pair leaves the array empty, which is a solid line.
void ExporterEPS::Dash(const double pattern[6]) {
    out_.Put("\r\n[");
    for (int i = 0; i < 3; ++i) {
        const double dash = pattern[2 * i], gap = pattern[2 * i + 1];
        if (!(dash > 0) || !(gap > 0)) break;
        out_.Fixed(dash / kMillimetresPerPoint);
        out_.Put(' ');
        out_.Fixed(gap / kMillimetresPerPoint);
        out_.Put(' ');
    }
    out_.Put("] 0 setdash");
}

// Needs doc_.model, which Write has checked before the body is begun. A null entry in the list
// also takes the default material.
const Material& ExporterEPS::FaceMaterial(const ModelFace& f) const {
    const Model3D& m = *doc_.model;
    // An index outside the list (a damaged file) takes the default material.
    if (f.material >= 0 && static_cast<size_t>(f.material) < m.materials.size() &&
        m.materials[static_cast<size_t>(f.material)])
        return *m.materials[static_cast<size_t>(f.material)];
    return m.defaultMaterial;
}

void ExporterEPS::WriteNumbers() {
    const DocSettings& s = doc_.settings;
    out_.Put("\r\n[]0 setdash\r\n0.0 0.0 0.0 setrgbcolor\r\n/Arial findfont\r\n");
    out_.Int(s.iEdgeNumberFontSize);
    out_.Put(" scalefont setfont");
    // Swapping the ends turns the number by 180 degrees and so moves it to the other side of its
    // edge. This happens when the mirrored state and the reverse setting are both on or both off.
    const bool fromNext = (fig_->mirrored != 0) == (s.bEdgeIdReverse != 0);
    const double f = s.iEdgeNumberFontSize * 0.7;
    for (const auto& part : fig_->parts) {
        const Point2D o = PartOrigin(*part);
        for (const ModelFace* face : part->faces) {
            if (!face) continue;
            for (const auto& c : face->corners) {
                // A corner stands for the edge that runs to its next corner; -1 marks an edge
                // without a number.
                if (!c->edge || c->edge->workInt == -1 || !c->next) continue;
                const int n = c->edge->workInt;
                Point2D e1 = At(*c, o), e2 = At(*c->next, o);
                if (fromNext) std::swap(e1, e2);
                e1 = {e1.x - ex_, e1.y - ey_};
                e2 = {e2.x - ex_, e2.y - ey_};
                const double len =
                    std::sqrt((e2.x - e1.x) * (e2.x - e1.x) + (e2.y - e1.y) * (e2.y - e1.y));
                // An edge of no length has no direction to write along.
                if (!(len > 0) || !std::isfinite(len)) continue;
                // Rounding can push the ratio just past 1, where asin would give NaN.
                double theta = std::asin(std::clamp((e2.y - e1.y) / len, -1.0, 1.0));
                // asin covers only half a turn; this line supplies the other half. The text then
                // runs from e2 towards e1: an edge going right in the layout gives 180 degrees,
                // one going left 0.
                if (e2.x > e1.x) theta = kPi - theta;
                const double mx = ((e1.x + e2.x) / 2) / kMillimetresPerPoint;
                const double my = h_ - ((e1.y + e2.y) / 2) / kMillimetresPerPoint;
                const std::string text = std::to_string(n);
                const double digits = static_cast<double>(text.size());
                // Start of the text relative to the middle of the edge, before turning: half the
                // estimated width back and a little off the line. Size 10 and number 12 give f =
                // 7, so dx = -7 and dy = 1.4.
                const double dx = -digits * f * 0.5, dy = f * 0.2;
                const double x = mx + (dx * std::cos(theta) - dy * std::sin(theta));
                const double y = my + (dx * std::sin(theta) + dy * std::cos(theta));
                // Placed inside the current space, so that the file can be
                // placed in another document.
                out_.Put("\r\ngsave\r\n");
                out_.Fixed(x);
                out_.Put(' ');
                out_.Fixed(y);
                out_.Put(" translate\r\n");
                out_.Fixed(theta * 180 / kPi);
                out_.Put(" rotate\r\n0 0 moveto\r\n(");
                // The string holds only digits and perhaps a minus sign, so nothing in it needs
                // escaping.
                out_.Put(text);
                out_.Put(")show\r\ngrestore");
                // The glyphs' box, generous: digits are narrower than 0.6 em
                // and reach no lower than a quarter em.
                const double size = s.iEdgeNumberFontSize;
                const double ct = std::cos(theta), st = std::sin(theta);
                // The four corners of the text's box, turned by theta about its start. Two digits
                // at size 10 reach from 0 to 12 along the text and from -2.5 to 10 across it.
                for (double u : {0.0, digits * size * 0.6})
                    for (double v : {-0.25 * size, size})
                        out_.Cover(x + u * ct - v * st, y + u * st + v * ct, 0.0);
            }
        }
    }
}

int ExporterEPS::Write() {
    ExportFile file;
    if (!file.Open(path_)) return 1;
    if (fig_) {
        // Must come before WriteBody: Point and WriteNumbers subtract this origin and flip y with
        // h_.
        fig_->UpdateExtent(true);
        ex_ = fig_->extent.x;
        ey_ = fig_->extent.y;
        h_ = fig_->extent.h / kMillimetresPerPoint;
    }
    const double w = fig_ ? fig_->extent.w / kMillimetresPerPoint : 0.0;
    // Without a development or a model the body stays empty, yet a file with its head is still
    // written.
    if (fig_ && doc_.model) WriteBody();
    long long box[4];
    // Only now is the box complete, as WriteBody widens it while drawing.
    out_.Box(std::isfinite(w) ? w : 0.0, std::isfinite(h_) ? h_ : 0.0, box);
    file.Put("%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox:");
    for (long long v : box) {
        file.Put(' ');
        file.Int(v);
    }
    // Each piece of the body begins with its own line break, so none is needed after the box.
    file.Put(out_.Text());
    // Readers take the last line only when it is ended.
    file.Eol();
    return file.Close() ? 0 : 1;
}

void ExporterEPS::WriteBody() {
    const DocSettings& s = doc_.settings;

    if (s.bDrawFlap && !options_.noFlapFill) {
        for (const auto& part : fig_->parts) {
            const Point2D o = PartOrigin(*part);
            for (const auto& rec : part->outline) {
                Point2D pts[4];
                if (!IsFlapLineKind(rec->lineKind) || !rec->a ||
                    !FlapOutlinePoints(*rec->a, o, pts))
                    continue;
                out_.Put("\r\nnewpath");
                Point(pts[0], "moveto");
                for (int k = 1; k < 4; ++k) Point(pts[k], "lineto");
                out_.Put("\r\nclosepath\r\n1.0 1.0 1.0 setrgbcolor\r\nfill");
            }
        }
    }

    if (!options_.noFaceFill) {
        for (const auto& part : fig_->parts) {
            const Point2D o = PartOrigin(*part);
            for (const ModelFace* face : part->faces) {
                if (!face || face->corners.empty()) continue;
                out_.Put("\r\nnewpath");
                bool first = true;
                for (const auto& c : face->corners) {
                    Point(At(*c, o), first ? "moveto" : "lineto", true);
                    first = false;
                }
                out_.Put("\r\nclosepath");
                const Material& m = FaceMaterial(*face);
                // A face with a picture is filled white as well, since only plain colours are
                // written here.
                if (options_.faceColorMode != 0 || m.sourceImage) {
                    out_.Put("\r\n1.0 1.0 1.0 setrgbcolor");
                } else {
                    out_.Put("\r\n");
                    for (int i = 0; i < 3; ++i) {
                        out_.Fixed(m.displayColor[i]);
                        out_.Put(' ');
                    }
                    out_.Put("setrgbcolor");
                }
                out_.Put("\r\nfill");
            }
        }
    }

    // The fills leave their last colour set; the lines need black again.
    out_.Put("\r\n0.0 0.0 0.0 setrgbcolor");
    std::vector<OutputSegment> segments;
    CollectFlapShapes(*fig_, segments, true);
    PolylineList lines;
    BuildLineListsForOutput(lines, segments, true);
    for (const auto& pl : lines) {
        // A dash pattern stays in force until the next setdash, so a solid line has to clear it.
        if (pl->lineType == 0)
            out_.Put("\r\n[] 0 setdash");
        else if (pl->lineType == 2)
            Dash(s.valleyDash);
        else if (pl->lineType == 3)
            Dash(s.mountainDash);
        size_t count = pl->points.size();
        bool closed = false;
        if (count > 2) {
            const Point2D a = pl->points.front(), b = pl->points.back();
            // Ends that meet within 1e-6 mm make a closed outline. The repeated last point is
            // dropped and closepath draws the final side, so that corner gets a proper join: A B C
            // D A is written as four points.
            if (std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)) < 1e-6) {
                closed = true;
                --count;
                out_.Put("\r\nnewpath");
            }
        }
        for (size_t i = 0; i < count; ++i) Point(pl->points[i], i == 0 ? "moveto" : "lineto");
        if (closed) out_.Put("\r\nclosepath");
        out_.Put("\r\nstroke");
    }

    if (s.bDrawNumber) WriteNumbers();
}

}  // namespace

int ExportEPS(const std::string& path, PMdoc& doc, const EpsOptions& options) {
    // A fresh exporter for each call, so text and box start empty.
    ExporterEPS exporter(path, doc, options);
    return exporter.Write();
}
