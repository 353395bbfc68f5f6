#include "views/output/RenderFigure.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/FlapOutput.h"
#include "core/figure/LineKinds.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "core/base/Parallel.h"
#include "views/output/DeviceUnits.h"
#include "views/output/OutputLines.h"

namespace {

bool Usable(const TextureImage* t) {
    return t && t->pixels && t->width > 0 && t->height > 0;
}

double Area(double ax, double ay, double bx, double by, double cx, double cy) {
    return 0.5 * std::abs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
}

// Pixel areas below this are no triangle (and would divide the mip ratio).
constexpr double kMinPixelArea = 1e-12;

const Material& MaterialOf(Model3D& model, int index) {
    // An index outside the list (a damaged file) takes the default material.
    if (index >= 0 && static_cast<size_t>(index) < model.materials.size() &&
        model.materials[static_cast<size_t>(index)])
        return *model.materials[static_cast<size_t>(index)];
    return model.defaultMaterial;
}

// The texture a triangle samples: the source image, or a mip level when the
// texture shrinks by more than 4 texels per pixel.
const TextureImage* ChooseTexture(Material& m, const TexturedTriangle& t, double pixelArea,
                                  const RenderSettings& rs) {
    const TextureImage* src = m.sourceImage;
    if (!Usable(src)) return nullptr;
    if (!(rs.useMipmapForPrint && rs.textureSmooth)) return src;
    const double texArea = Area(t.u[0], t.v[0], t.u[1], t.v[1], t.u[2], t.v[2]);
    const double ratio = static_cast<double>(src->width) * src->height * texArea / pixelArea;
    if (!(ratio > 4.0)) return src;
    if (!m.mipLevels[0] && !m.BuildMipmapLevels()) return src;
    int level = TruncToInt(std::log(ratio) / std::log(4.0) - 1.0);
    level = std::clamp(level, 0, std::min(m.mipLevelCount, 7));
    const TextureImage* img = m.mipLevels[level];
    return Usable(img) ? img : src;
}

QRgb Texel(const TextureImage& tex, int x, int y) {
    const uint8_t* p = tex.pixels + (static_cast<size_t>(y) * tex.width + x) * 3;
    return qRgb(p[0], p[1], p[2]);
}

int Wrap(long long v, int n) {
    long long r = v % n;
    if (r < 0) r += n;
    return static_cast<int>(r);
}

}  // namespace

void SpanRow::Reset() {
    left = std::numeric_limits<double>::max();
    right = -std::numeric_limits<double>::max();
    uLeft = uRight = vLeft = vRight = 0;
}

bool SpanRow::Empty() const {
    return left == std::numeric_limits<double>::max();
}

void AddEdgeToSpans(std::vector<SpanRow>& spans, const TexturedTriangle& t, int edge,
                    int rowCount, int firstRow) {
    int i = edge, j = (edge + 1) % 3;
    if (t.y[j] < t.y[i]) std::swap(i, j);
    const double ax = t.x[i], ay = t.y[i], bx = t.x[j], by = t.y[j];
    const int ra = TruncToInt(ay), rb = TruncToInt(by);
    if (ra == rb) return;
    const int lo = std::max(ra, firstRow), hi = std::min(rb, firstRow + rowCount - 1);
    for (int r = lo; r <= hi; ++r) {
        const double s = std::clamp((r - ay) / (by - ay), 0.0, 1.0);
        const double x = ax + (bx - ax) * s;
        const double u = t.u[i] + (t.u[j] - t.u[i]) * s;
        const double v = t.v[i] + (t.v[j] - t.v[i]) * s;
        SpanRow& row = spans[static_cast<size_t>(r - firstRow)];
        if (x < row.left) {
            row.left = x;
            row.uLeft = u;
            row.vLeft = v;
        }
        if (x > row.right) {
            row.right = x;
            row.uRight = u;
            row.vRight = v;
        }
    }
}

unsigned SampleTexture(const TextureImage& tex, double u, double v, bool smooth) {
    const int w = tex.width, h = tex.height;
    u -= std::floor(u);
    v -= std::floor(v);
    if (!smooth) {
        const int x = Wrap(static_cast<long long>(u * w), w);
        const int y = Wrap(static_cast<long long>(v * h), h);
        return Texel(tex, x, y);
    }
    const double fx = u * w, fy = v * h;
    const double flx = std::floor(fx), fly = std::floor(fy);
    const int x0 = Wrap(static_cast<long long>(flx), w);
    const int y0 = Wrap(static_cast<long long>(fly), h);
    if (x0 == w - 1 || y0 == h - 1) return Texel(tex, x0, y0);
    const double ax = fx - flx, ay = fy - fly;
    const QRgb c00 = Texel(tex, x0, y0), c10 = Texel(tex, x0 + 1, y0);
    const QRgb c01 = Texel(tex, x0, y0 + 1), c11 = Texel(tex, x0 + 1, y0 + 1);
    auto mix = [&](int a, int b, int c, int d) {
        const double top = a + (b - a) * ax, bottom = c + (d - c) * ax;
        return static_cast<int>(top + (bottom - top) * ay);
    };
    return qRgb(mix(qRed(c00), qRed(c10), qRed(c01), qRed(c11)),
                mix(qGreen(c00), qGreen(c10), qGreen(c01), qGreen(c11)),
                mix(qBlue(c00), qBlue(c10), qBlue(c01), qBlue(c11)));
}

void FillTriangles(QImage& bitmap, PMdoc& doc, std::vector<TexturedTriangle>& triangles,
                   const RenderSettings& rs, int firstRow) {
    if (!doc.model) return;
    const int width = bitmap.width(), height = bitmap.height();
    if (width <= 0 || height <= 0) return;
    const bool bandMode = rs.overflowPaint && rs.faceDisplayMode == 0 && !rs.paintFlapWithNeighbour;
    std::vector<SpanRow> spans(static_cast<size_t>(height));
    for (const TexturedTriangle& t : triangles) {
        if (bandMode && t.flapFill) continue;
        const double area = Area(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]);
        if (!(area >= kMinPixelArea)) continue;
        Material& m = const_cast<Material&>(MaterialOf(*doc.model, t.material));
        const TextureImage* tex = ChooseTexture(m, t, area, rs);
        // Rows end at the last row of the bitmap.
        const int r0 = std::max(firstRow, TruncToInt(std::min({t.y[0], t.y[1], t.y[2]})));
        const int r1 =
            std::min(firstRow + height - 1, TruncToInt(std::max({t.y[0], t.y[1], t.y[2]})));
        if (r0 > r1) continue;
        for (int r = r0; r <= r1; ++r) spans[static_cast<size_t>(r - firstRow)].Reset();
        for (int e = 0; e < 3; ++e) AddEdgeToSpans(spans, t, e, height, firstRow);
        if (t.flapFill && !rs.overflowPaint) continue;
        const QRgb flat =
            qRgb(ColorFloatToByte(m.displayColor[0]), ColorFloatToByte(m.displayColor[1]),
                 ColorFloatToByte(m.displayColor[2]));
        for (int r = r0; r <= r1; ++r) {
            const SpanRow& s = spans[static_cast<size_t>(r - firstRow)];
            if (s.Empty()) continue;
            const double span = s.right - s.left;
            if (!(span >= 1e-10)) continue;
            const int xa = TruncToInt(s.left), xb = TruncToInt(s.right);
            if (xa > xb) continue;
            QRgb* line = reinterpret_cast<QRgb*>(bitmap.scanLine(r - firstRow));
            const int from = std::max(xa, 0), to = std::min(xb, width - 1);
            for (int x = from; x <= to; ++x) {
                if (!tex) {
                    line[x] = flat;
                    continue;
                }
                const double k = (x - s.left) / span;
                const double u = s.uLeft + (s.uRight - s.uLeft) * k;
                const double v = s.vLeft + (s.vRight - s.vLeft) * k;
                line[x] = SampleTexture(*tex, u, v, rs.textureSmooth);
            }
        }
    }
}

// ------------------------------------------------------------------ lines

namespace {

// Dashes along a polyline (pixels): the pattern runs on across its corners.
void AddDashedPath(QPainterPath& path, const std::vector<QPointF>& pts,
                   const std::vector<double>& pattern) {
    double total = 0;
    for (double d : pattern) total += d;
    if (pattern.empty() || !(total > 0) || !std::isfinite(total)) {
        path.moveTo(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
        return;
    }
    size_t k = 0;
    double left = pattern[0];  // what is left of the current dash or gap
    bool on = true;
    bool open = false;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF a = pts[i], b = pts[i + 1];
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(len > 0) || !std::isfinite(len)) continue;
        // Very fine patterns on long lines would make millions of pieces.
        if (len / total > 1e6) {
            path.moveTo(a);
            path.lineTo(b);
            open = false;
            continue;
        }
        double pos = 0;
        while (pos < len) {
            const double step = std::min(left, len - pos);
            const QPointF p = a + (b - a) * (pos / len);
            const QPointF q = a + (b - a) * ((pos + step) / len);
            if (on) {
                if (!open) path.moveTo(p);
                path.lineTo(q);
                open = true;
            }
            pos += step;
            left -= step;
            if (left <= 0) {
                k = (k + 1) % pattern.size();
                left = pattern[k];
                on = !on;
                open = false;
            }
        }
    }
}

std::vector<double> PixelPattern(const double mm[6], double scale) {
    std::vector<double> out;
    for (int i = 0; i < 3; ++i)
        if (mm[2 * i] > 0 && mm[2 * i + 1] > 0) {
            out.push_back(mm[2 * i] * scale);
            out.push_back(mm[2 * i + 1] * scale);
        }
    return out;
}

}  // namespace

void DrawLineSet(const FigureRenderCache& cache, QPainter& painter, const PMdoc& doc, double scale,
                 double originX, double originY, const RenderSettings& rs) {
    const DocSettings& ds = doc.settings;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const float w = static_cast<float>((rs.lineWidthId + 1) * 0.025 * scale);
    const int alpha = std::clamp(TruncToInt(rs.lineAlpha * 255), 0, 255);
    QPen white(QColor(255, 255, 255), w);
    // Dash lengths in pixels: the millimetres times the scale, whatever the
    // pen width (a pen under one pixel counts as one).
    const std::vector<double> mountain = PixelPattern(ds.mountainDash, scale);
    const std::vector<double> valley = PixelPattern(ds.valleyDash, scale);
    // Only the lines that may reach the painter's device (anti-aliasing and
    // the pen's half width beside them), in their order.
    std::vector<uint32_t> ids;
    QPaintDevice* device = painter.device();
    bool invertible = false;
    const QTransform back = painter.combinedTransform().inverted(&invertible);
    if (cache.lineGrid && device && scale > 0 && invertible) {
        // The device's rectangle in the painter's pixels (a band of a taller
        // picture is drawn under a translation).
        const QRectF area = back.mapRect(QRectF(0, 0, device->width(), device->height()));
        const double margin = (w + 4.0) / scale;
        cache.lineGrid->Query({originX + area.left() / scale - margin,
                               originY + area.top() / scale - margin,
                               originX + area.right() / scale + margin,
                               originY + area.bottom() / scale + margin},
                              ids);
        std::sort(ids.begin(), ids.end());
    } else {
        for (uint32_t i = 0; i < cache.lines.size(); ++i) ids.push_back(i);
    }
    std::vector<QPointF> pts;
    for (uint32_t id : ids) {
        const auto& pl = cache.lines[id];
        if (pl->points.size() < 2) continue;
        pts.clear();
        for (const Point2D& p : pl->points)
            pts.emplace_back((p.x - originX) * scale, (p.y - originY) * scale);
        const bool closed =
            std::hypot(pts.front().x() - pts.back().x(), pts.front().y() - pts.back().y()) < 1e-6;
        QPainterPath path;
        if (pl->lineType == 2 || pl->lineType == 3) {
            AddDashedPath(path, pts, pl->lineType == 2 ? valley : mountain);
        } else {
            path.moveTo(pts[0]);
            for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
            if (closed) path.closeSubpath();
        }
        if (pl->lineType != 0 && ds.bDrawWhiteBkLine) {
            QPainterPath whole;
            whole.moveTo(pts[0]);
            for (size_t i = 1; i < pts.size(); ++i) whole.lineTo(pts[i]);
            if (closed) whole.closeSubpath();
            painter.strokePath(whole, white);
        }
        QPen pen(QColor(pl->r, pl->g, pl->b, alpha), w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    painter.restore();
}

// ------------------------------------------------------------------ texts

void InstallFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    // Windows and Japanese face names onto fonts a Linux desktop has; Liberation
    // Sans measures like Arial.
    const QStringList gothic{"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "VL Gothic"};
    for (const char* name : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "MS Gothic", "MS PGothic",
                             "MS UI Gothic", "メイリオ", "Meiryo"})
        QFont::insertSubstitutions(QString::fromUtf8(name), gothic);
    const QStringList mincho{"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "IPAGothic"};
    for (const char* name : {"ＭＳ 明朝", "ＭＳ Ｐ明朝", "MS Mincho", "MS PMincho"})
        QFont::insertSubstitutions(QString::fromUtf8(name), mincho);
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "DejaVu Serif"});
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

QFont PlacedTextFont(const std::string& face, int points, double deviceDpi) {
    InstallFontSubstitutions();
    QFont font(QString::fromStdString(face));
    const double dpi = deviceDpi > 0 ? deviceDpi : kTextLayoutDpi;
    font.setPointSizeF(std::max(1, points) * kTextLayoutDpi / dpi);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFontMetricsF PlacedTextMetrics(const std::string& face, int points) {
    // An image that claims the layout resolution: the layout does not depend
    // on the screen the program happens to run on.
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = static_cast<int>(kTextLayoutDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return QFontMetricsF(PlacedTextFont(face, points, device.logicalDpiY()), &device);
}

namespace {

struct LabelFont {
    QFont font;
    bool ok = false;
};

// Draws `text` centred along first -> second, one text height beside it.
// Labels drawn once into small images, for the screen: turned text is laid
// out and rasterized anew at every call, which dominates a frame of
// thousands of labels.
struct LabelImage {
    QImage image;
    int advance = 0;
};
struct LabelImages {
    std::unordered_map<QString, LabelImage> byText;
    qsizetype bytes = 0;  // of the images
};

}  // namespace

// The edge-number images of one font and pen, kept across frames.
struct EdgeLabelImages {
    QString fontKey;
    QRgb pen = 0;
    LabelImages images;
};

namespace {

// The device's rectangle where the labels are placed, in the painter's
// coordinates, narrowed by its clip: the print path draws with offsets 0
// under a translation to its page, so the device's own rectangle would keep
// the labels near the figure's origin instead of the page's. Nothing when
// there is no device or the transform folds the plane.
std::optional<QRectF> LabelArea(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device) return std::nullopt;
    bool invertible = false;
    const QTransform back = painter.combinedTransform().inverted(&invertible);
    if (!invertible) return std::nullopt;
    QRectF area = back.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter.hasClipping()) area = area.intersected(painter.clipBoundingRect());
    return area;
}

// Whether the box (x0, y0)-(x1, y1) comes within `margin` of the area.
bool Reaches(const std::optional<QRectF>& area, double x0, double y0, double x1, double y1,
             double margin) {
    if (!area) return true;
    return x1 >= area->left() - margin && y1 >= area->top() - margin &&
           x0 <= area->right() + margin && y0 <= area->bottom() + margin;
}

void DrawEdgeLabel(QPainter& painter, const QFontMetrics& fm, const QString& text, Point2D p,
                   Point2D q, bool fromQ, const std::optional<QRectF>& area,
                   LabelImages* images = nullptr) {
    const Point2D first = fromQ ? q : p, second = fromQ ? p : q;
    const double len = std::hypot(second.x - first.x, second.y - first.y);
    if (!(len > 0) || !std::isfinite(len)) return;  // no direction
    const double ux = (second.x - first.x) / len, uy = (second.y - first.y) / len;
    double esc = std::asin(std::clamp(uy, -1.0, 1.0)) * 1800 / kPi;
    if (second.x - first.x > 0) esc = 1800 - esc;
    LabelImage* entry = images ? &images->byText[text] : nullptr;
    if (entry && entry->image.isNull()) {
        entry->advance = fm.horizontalAdvance(text);
        entry->image = QImage(entry->advance + 2, fm.height() + 2,
                              QImage::Format_ARGB32_Premultiplied);
        entry->image.fill(Qt::transparent);
        QPainter ip(&entry->image);
        ip.setFont(painter.font());
        ip.setPen(painter.pen());
        ip.setRenderHint(QPainter::TextAntialiasing, false);
        ip.drawText(QPointF(0, fm.ascent()), text);
        images->bytes += entry->image.sizeInBytes();
    }
    const double cx = entry ? entry->advance : fm.horizontalAdvance(text), cy = fm.height();
    const int mx = TruncToInt((p.x + q.x) / 2), my = TruncToInt((p.y + q.y) / 2);
    const int x = TruncToInt(mx + 0.5 * cx * ux - cy * uy);
    const int y = TruncToInt(my + 0.5 * cx * uy + cy * ux);
    // Nothing to draw when the turned text box misses the device.
    if (area) {
        const double a = -esc / 10.0 * kPi / 180, c = std::cos(a), s = std::sin(a);
        double x0 = x, x1 = x, y0 = y, y1 = y;
        for (const auto& [dx, dy] : {std::pair{cx, 0.0}, {0.0, cy}, {cx, cy}}) {
            const double px = x + dx * c - dy * s, py = y + dx * s + dy * c;
            x0 = std::min(x0, px);
            x1 = std::max(x1, px);
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
        }
        if (!Reaches(area, x0, y0, x1, y1, 2)) return;
    }
    if (entry) {
        // One transform per label, no saved painter state.
        const QTransform base = painter.transform();
        painter.translate(x, y);
        painter.rotate(-esc / 10.0);
        painter.drawImage(QPointF(0, 0), entry->image);
        painter.setTransform(base);
        return;
    }
    painter.save();
    painter.translate(x, y);
    painter.rotate(-esc / 10.0);  // escapement turns counter-clockwise on the page
    painter.drawText(QPointF(0, fm.ascent()), text);
    painter.restore();
}

}  // namespace

// Every corner that may carry an edge number, in the order the parts, faces
// and corners are walked, with its edge's midpoint in layout millimetres.
struct EdgeLabelSet {
    struct Label {
        const TKpart* part;
        const ModelHalfEdge* corner;
    };
    std::vector<Label> labels;
    std::unique_ptr<GridIndex> grid;
};

namespace {

std::shared_ptr<EdgeLabelSet> BuildEdgeLabelSet(const DevFigure& fig) {
    auto set = std::make_shared<EdgeLabelSet>();
    std::vector<Point2D> mids;
    Box2D world{0, 0, 0, 0};
    bool any = false;
    for (const auto& part : fig.parts) {
        const Point2D o = PartOrigin(*part);
        for (const ModelFace* f : part->faces) {
            if (!f) continue;
            for (const auto& c : f->corners) {
                if (!c->next || !c->edge) continue;
                const Point2D p = At(*c, o), q = At(*c->next, o);
                const Point2D m{(p.x + q.x) / 2, (p.y + q.y) / 2};
                set->labels.push_back({part.get(), c.get()});
                mids.push_back(m);
                if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
                world = any ? Box2D{std::min(world.x0, m.x), std::min(world.y0, m.y),
                                    std::max(world.x1, m.x), std::max(world.y1, m.y)}
                            : Box2D{m.x, m.y, m.x, m.y};
                any = true;
            }
        }
    }
    const double span = std::max(world.x1 - world.x0, world.y1 - world.y0);
    const double typical = mids.empty() ? 1 : span / std::sqrt(static_cast<double>(mids.size()));
    set->grid = std::make_unique<GridIndex>(world, mids.size(), typical);
    for (uint32_t i = 0; i < mids.size(); ++i)
        set->grid->Insert(i, Box2D::Around(mids[i], mids[i]));
    return set;
}

}  // namespace

void DrawFigureText(QPainter& painter, PMdoc& doc, double scale, double offsetX, double offsetY,
                    double dpi, const RenderSettings& rs, bool screen, FigureRenderCache* cache) {
    DevFigure* fig = doc.development.get();
    if (!fig || !(dpi > 0)) return;
    InstallFontSubstitutions();
    const DocSettings& ds = doc.settings;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setBrush(Qt::NoBrush);

    for (const auto& t : fig->texts) {
        const uint32_t c = t->color;  // 0x00BBGGRR
        painter.setPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        const double points = t->size * scale / (dpi / 25.4);
        if (screen && points < 4.0) {
            painter.drawRect(QRect(TruncToInt((t->bounds.x + offsetX) * scale),
                                   TruncToInt((t->bounds.y + offsetY) * scale),
                                   TruncToInt(t->bounds.w * scale), TruncToInt(t->bounds.h * scale)));
            continue;
        }
        if (TruncToInt(points * 10.0 + 0.5) <= 0) continue;
        const size_t n = t->lines.size();
        if (n == 0) continue;
        // The layout the box was measured from, scaled from its resolution
        // to this one.
        const QPaintDevice* device = painter.device();
        painter.setFont(PlacedTextFont(t->font, t->size,
                                       device ? device->logicalDpiY() : kTextLayoutDpi));
        const double ascent = PlacedTextMetrics(t->font, t->size).ascent();
        const double k = scale * 25.4 / kTextLayoutDpi;
        const double step = (t->bounds.h - (static_cast<double>(n) - 1) * t->lineSpacing) / n;
        for (size_t i = 0; i < n; ++i) {
            const int x = TruncToInt((t->bounds.x + offsetX) * scale);
            const int y = TruncToInt(
                (t->bounds.y + (t->lineSpacing + step) * static_cast<double>(i) + offsetY) * scale);
            painter.save();
            painter.translate(x, y);
            painter.scale(k, k);
            painter.drawText(QPointF(0, ascent), QString::fromStdString(t->lines[i]));
            painter.restore();
        }
    }

    const double pt = ds.iEdgeNumberFontSize * scale / (dpi / 25.4);
    if (pt > 3.0 && rs.drawEdgeLabels && (rs.showFoldAngles || ds.bDrawNumber)) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(TruncToInt(pt) * dpi / 72.0))));
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const bool fromQ = (fig->mirrored != 0) == (ds.bEdgeIdReverse != 0);
        // Parts too far from the device for any of their labels to reach it.
        const std::optional<QRectF> area = LabelArea(painter);
        const double reach = font.pixelSize() * 16.0 + 16;
        auto away = [&](const TKpart& part) {
            const double x0 = (part.bounds.x + offsetX) * scale,
                         y0 = (part.bounds.y + offsetY) * scale;
            const double x1 = x0 + part.bounds.w * scale, y1 = y0 + part.bounds.h * scale;
            return !Reaches(area, x0, y0, x1, y1, reach);
        };
        const QFontMetrics fm(font);
        // On the screen the label images are kept in the cache while the font
        // and pen stay: a pan only places them again.
        LabelImages labelImages;
        LabelImages* images = screen ? &labelImages : nullptr;
        if (screen && cache) {
            const QString key = font.key();
            const QRgb pen = painter.pen().color().rgba();
            auto& kept = cache->labelImages;
            // Every edge has its own number: bounded so that panning a large
            // figure at a large font does not hold images without end.
            if (!kept || kept->fontKey != key || kept->pen != pen ||
                kept->images.bytes > (qsizetype{256} << 20))
                kept = std::make_shared<EdgeLabelImages>(EdgeLabelImages{key, pen, {}});
            images = &kept->images;
        }
        // How far a label of n characters can reach from its edge's midpoint:
        // it starts half its width along the edge and a text height beside it.
        int charAdvance = fm.horizontalAdvance(QLatin1Char('m'));
        for (const char ch : std::string("0123456789v-"))
            charAdvance = std::max(charAdvance, fm.horizontalAdvance(QLatin1Char(ch)));
        const double textHeight = fm.height();
        // The label's ends in pixels; false when a label of n characters
        // cannot reach the device.
        auto ends = [&](const TKpart& part, const ModelHalfEdge& c, int n, Point2D& p, Point2D& q) {
            const Point2D o = PartOrigin(part);
            p = {(At(c, o).x + offsetX) * scale, (At(c, o).y + offsetY) * scale};
            q = {(At(*c.next, o).x + offsetX) * scale, (At(*c.next, o).y + offsetY) * scale};
            const double r = n * charAdvance + 2 * textHeight + 4;
            const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
            return Reaches(area, mx, my, mx, my, r);
        };
        auto digits = [](int v) {
            int n = v < 0 ? 2 : 1;
            for (long long a = std::llabs(static_cast<long long>(v)); a >= 10; a /= 10) ++n;
            return n;
        };
        if (rs.showFoldAngles) {
            std::unordered_set<const ModelHalfEdge*> labelled;
            for (const auto& part : fig->parts)
                for (const ModelFace* f : part->faces) {
                    if (away(*part)) break;
                    if (!f) continue;
                    for (const auto& c : f->corners) {
                        if (!c->next || !c->edge) continue;
                        if (c->outline && c->outline->flat) continue;
                        if (!c->twin) continue;
                        if (c->joinedTwin && labelled.count(c->joinedTwin)) continue;
                        if (!c->joinedTwin && !c->flap.hasFlap) continue;
                        if (ds.bCullEdge && c->edge->foldAngle > ds.iAngleEps) continue;
                        labelled.insert(c.get());
                        const QString text = QStringLiteral("%1%2")
                                                 .arg(c->edge->mountain ? 'm' : 'v')
                                                 .arg(TruncToInt(c->edge->foldAngle));
                        Point2D p, q;
                        if (ends(*part, *c, static_cast<int>(text.size()), p, q))
                            DrawEdgeLabel(painter, fm, text, p, q, fromQ, area, images);
                    }
                }
        }
        if (ds.bDrawNumber && cache && area && scale > 0) {
            // Only the labels whose midpoint lies within the farthest reach
            // (any int's digits) of the device, in the walk's order: the same
            // labels the walk below draws, without visiting every corner for
            // every tile.
            if (!cache->edgeLabels) cache->edgeLabels = BuildEdgeLabelSet(*fig);
            const double r = (11 * charAdvance + 2 * textHeight + 4 + 2) / scale;
            const Box2D near{area->left() / scale - offsetX - r, area->top() / scale - offsetY - r,
                             area->right() / scale - offsetX + r,
                             area->bottom() / scale - offsetY + r};
            std::vector<uint32_t> ids;
            cache->edgeLabels->grid->Query(near, ids);
            std::sort(ids.begin(), ids.end());
            for (uint32_t id : ids) {
                const EdgeLabelSet::Label& label = cache->edgeLabels->labels[id];
                const ModelHalfEdge& c = *label.corner;
                if (away(*label.part) || c.edge->workInt == -1) continue;
                Point2D p, q;
                if (!ends(*label.part, c, digits(c.edge->workInt), p, q)) continue;
                DrawEdgeLabel(painter, fm, QString::number(c.edge->workInt), p, q, fromQ, area,
                              images);
            }
        } else if (ds.bDrawNumber) {
            for (const auto& part : fig->parts)
                for (const ModelFace* f : part->faces) {
                    if (away(*part)) break;
                    if (!f) continue;
                    for (const auto& c : f->corners) {
                        if (!c->next || !c->edge || c->edge->workInt == -1) continue;
                        Point2D p, q;
                        if (!ends(*part, *c, digits(c->edge->workInt), p, q)) continue;
                        DrawEdgeLabel(painter, fm, QString::number(c->edge->workInt), p, q, fromQ,
                                      area, images);
                    }
                }
        }
    }
    painter.restore();
}

// ----------------------------------------------------------------- images

void DrawImageElement(QPainter& painter, double scale, double originX, double originY,
                      const TKimage& image) {
    const Material* m = image.material;
    if (!m || !Usable(m->sourceImage)) return;
    const TextureImage& src = *m->sourceImage;
    const QImage picture(src.pixels, src.width, src.height, src.width * 3, QImage::Format_RGB888);
    const QRect target(TruncToInt((image.bounds.x - originX) * scale),
                       TruncToInt((image.bounds.y - originY) * scale),
                       TruncToInt(image.bounds.w * scale), TruncToInt(image.bounds.h * scale));
    painter.drawImage(target, picture);
}

// ----------------------------------------------------------------- render

void RenderFigureToBitmap(FigureRenderCache& cache, QImage& bitmap, PMdoc& doc, double scale,
                          double originX, double originY, bool drawTexts, bool drawLines,
                          const RenderSettings& rs, int firstRow) {
    DevFigure* fig = doc.development.get();
    auto buildLines = [&] {
        std::vector<OutputSegment> segments;
        std::vector<uint8_t> wanted(fig->parts.size(), 1);
        if (cache.region) {
            // A part's lines lie in its box (flaps included); a millimetre of
            // margin covers the pen.
            const Box2D& r = *cache.region;
            for (size_t i = 0; i < fig->parts.size(); ++i) {
                const DevRect& b = fig->parts[i]->bounds;
                const Box2D pb = Box2D::FromRect(b.x, b.y, b.w, b.h);
                wanted[i] =
                    !(pb.x1 < r.x0 - 1 || pb.x0 > r.x1 + 1 || pb.y1 < r.y0 - 1 || pb.y0 > r.y1 + 1);
            }
        }
        if (!CollectFlapShapes(*fig, segments, true, wanted, cache.collecting)) {
            cache.stopped = true;
            return;
        }
        BuildLineListsForOutput(cache.lines, segments, rs.connectOutlineEdges);
        cache.lineGrid = IndexPolylines(cache.lines);
        cache.linesBuilt = true;
    };
    const bool linesDue = drawLines && !cache.linesBuilt && fig;
    if (bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    bitmap.fill(0xFFFFFFFFu);
    if (bitmap.isNull()) {
        if (linesDue) buildLines();
        return;
    }
    const int width = bitmap.width(), height = bitmap.height();

    // The face fill writes the pixels directly, between the painter's passes.
    {
        QPainter painter(&bitmap);
        painter.translate(0, -firstRow);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (fig)
            for (const auto& img : fig->imagesBelow)
                DrawImageElement(painter, scale, originX, originY, *img);
    }
    auto fill = [&] {
        if (!(fig && rs.faceDisplayMode == 0 && doc.model && scale > 0)) return;
        if (!cache.triangles || cache.triangles->scale != scale)
            cache.triangles = BuildFillTriangleSet(*fig, rs, scale);
        // The triangles that may touch the bitmap (a pixel of margin: a
        // triangle within a pixel of the edge can still paint its first
        // row or column), in their list order.
        const double margin = 2.0 / scale;
        const Box2D tile{originX - margin, originY + firstRow / scale - margin,
                         originX + width / scale + margin,
                         originY + (firstRow + height) / scale + margin};
        std::vector<uint32_t> ids;
        cache.triangles->grid->Query(tile, ids);
        std::sort(ids.begin(), ids.end());
        std::vector<TexturedTriangle> tris;
        tris.reserve(ids.size());
        for (uint32_t id : ids) {
            TexturedTriangle t = cache.triangles->triangles[id];
            for (int i = 0; i < 3; ++i) {
                t.x[i] = (t.x[i] - originX) * scale;
                t.y[i] = (t.y[i] - originY) * scale;
            }
            tris.push_back(t);
        }
        FillTriangles(bitmap, doc, tris, rs, firstRow);
    };
    // The lines (read from the figure, marks on its flap records) and the
    // fill (the bitmap, the materials' mip levels) share nothing they write:
    // the first render of a cache builds both at once. The lines go on the
    // calling thread, where their progress may pump a window.
    if (linesDue) {
        ParallelFor(2, 1, [&](size_t begin, size_t end) {
            for (size_t task = begin; task < end; ++task) task == 0 ? buildLines() : fill();
        });
        if (cache.stopped) return;
    } else {
        fill();
    }
    QPainter painter(&bitmap);
    // Whole pixels of translation keep the band's coordinates those of the
    // whole picture.
    painter.translate(0, -firstRow);
    if (drawLines) DrawLineSet(cache, painter, doc, scale, originX, originY, rs);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, rs.textureSmooth);
    if (fig)
        for (const auto& img : fig->imagesAbove)
            DrawImageElement(painter, scale, originX, originY, *img);
    if (fig &&
        ((drawTexts && !fig->texts.empty()) ||
         (rs.drawEdgeLabels && (doc.settings.bDrawNumber || rs.showFoldAngles)))) {
        const double dpi = bitmap.logicalDpiY();
        DrawFigureText(painter, doc, scale, -originX, -originY, dpi, rs, false, &cache);
    }
}
