/*
 * Lays the document's page grid over the development and decides which pages count. Build walks
 * the grid row by row and, when blank pages are skipped, asks PageHasContent about each; Get and
 * PrintedPageNumbers then turn list places into 1-based page numbers and back. The content test
 * goes from corners and side crossings to enclosed pages, then to text and image boxes, and stops
 * at the first hit. A list is a snapshot, so it must be built again after the figure, paper or
 * grid changes.
 */
#include "views/print/PrintPageList.h"

#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/base/Geometry.h"
#include "core/figure/LineKinds.h"

namespace {

// One page's rectangle in figure coordinates, with its sides and probe points worked out once
// because many corners and sides are tested against it.
struct PageRect {
    Point2D lo, hi;
    Point2D side[4][2];
    Point2D probe[2];  // a corner and the centre

    PageRect(double x0, double y0, double x1, double y1) : lo{x0, y0}, hi{x1, y1} {
        side[0][0] = {x0, y0};
        side[0][1] = {x1, y0};
        side[1][0] = {x0, y1};
        side[1][1] = {x1, y1};
        side[2][0] = {x1, y0};
        side[2][1] = {x1, y1};
        side[3][0] = {x0, y0};
        side[3][1] = {x0, y1};
        probe[0] = {x0, y0};
        probe[1] = {(x0 + x1) / 2, (y0 + y1) / 2};
    }
    bool Contains(Point2D p) const { return PointInBox2D(p, lo, hi); }
    bool Crosses(Point2D a, Point2D b) const {
        for (const auto& s : side)
            if (SegmentsIntersect2D(a, b, s[0], s[1], false)) return true;
        return false;
    }
};

// Even-odd test of a point against a closed polygon.
bool PointInPolygon(Point2D p, const Point2D* pts, size_t n) {
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2D a = pts[i], b = pts[j];
        // The first test takes only sides with one end above p.y and the other not, so level sides
        // drop out and b.y - a.y is never zero. In the square (0,0) to (10,10), the point (5,5)
        // flips once, at the right side (5 < 10), and not at the left (5 < 0 fails), so it is
        // inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// A page with no corner inside and no side crossing its border may still lie
// wholly inside the polygon: then its corner and its centre lie inside too.
bool PageInsidePolygon(const PageRect& r, const Point2D* pts, size_t n) {
    if (n < 3) return false;
    // One probe inside is enough, which is valid only after the corner and crossing tests have
    // failed.
    for (const Point2D& p : r.probe)
        if (PointInPolygon(p, pts, n)) return true;
    return false;
}

bool BoxTouches(const DevRect& b, const PageRect& r) {
    // Edges count as touching, so a box ending exactly on a page border marks the pages on both
    // sides of it.
    return b.x + b.w >= r.lo.x && b.y + b.h >= r.lo.y && b.x <= r.hi.x && b.y <= r.hi.y;
}

}  // namespace

bool PageHasContent(const PMdoc& doc, int column, int row) {
    const DevFigure* fig = doc.development.get();
    if (!fig) return false;
    const CPaper& paper = doc.settings.paper;
    // Pages tile the figure by their printable size, without gaps: a 210 wide paper with side
    // margins of 10 gives w = 190, and column 1 spans 190 to 380.
    const double w = paper.GetWidth() - 2.0 * paper.dPageMarginSide;
    const double h = paper.GetHeight() - 2.0 * paper.dPageMarginTop;
    const PageRect r(column * w, row * h, column * w + w, row * h + h);
    const bool flaps = doc.settings.bDrawFlap != 0;
    std::vector<Point2D> poly;
    for (const auto& part : fig->parts) {
        const Point2D o = PartOrigin(*part);
        for (const ModelFace* f : part->faces) {
            const size_t n = f->corners.size();
            poly.clear();
            for (size_t i = 0; i < n; ++i) {
                const ModelHalfEdge& c = *f->corners[i];
                const Point2D p = At(c, o);
                const Point2D q = At(*f->corners[(i + 1) % n], o);
                poly.push_back(p);
                if (r.Contains(p) || r.Crosses(p, q)) return true;
                // Only a cut side draws its flap; a fold keeps one for when
                // it is cut, and that flap puts nothing on the paper.
                if (flaps && c.flap.hasFlap && !c.joinedTwin) {
                    Point2D fl[4];
                    // The outer points are stored in the opposite order to the side, so index 2
                    // and 3 follow p and index 0 and 1 lead back to q; swapping them would make
                    // the outline cross itself.
                    fl[0] = p;
                    fl[1] = {c.flap.outer[2] + o.x, c.flap.outer[3] + o.y};
                    fl[2] = {c.flap.outer[0] + o.x, c.flap.outer[1] + o.y};
                    fl[3] = q;
                    if (r.Contains(fl[1]) || r.Contains(fl[2])) return true;
                    // Three sides suffice, as the fourth, from q back to p, is the face side
                    // already tested above.
                    for (int k = 0; k < 3; ++k)
                        if (r.Crosses(fl[k], fl[k + 1])) return true;
                    if (PageInsidePolygon(r, fl, 4)) return true;
                }
            }
            // Has to wait until all sides of the face are done, since the outline is complete only
            // then.
            if (PageInsidePolygon(r, poly.data(), poly.size())) return true;
        }
    }
    for (const auto& t : fig->texts)
        if (BoxTouches(t->bounds, r)) return true;
    for (const auto& im : fig->imagesAbove)
        if (BoxTouches(im->bounds, r)) return true;
    for (const auto& im : fig->imagesBelow)
        if (BoxTouches(im->bounds, r)) return true;
    return false;
}

void PrintPageList::Build(const PMdoc& doc, bool skipBlank) {
    pages_.clear();
    skipBlank_ = skipBlank;
    // Rows form the outer loop, which gives the reading order that page numbers depend on.
    for (int row = 0; row < doc.pagesDown; ++row)
        for (int col = 0; col < doc.pagesAcross; ++col)
            if (!skipBlank || PageHasContent(doc, col, row)) pages_.push_back({col, row});
}

PrintPage PrintPageList::Get(int n) const {
    if (pages_.empty()) return {};
    if (n < 1 || n > Count()) return pages_.front();
    return pages_[static_cast<size_t>(n - 1)];
}

PrintPageList& ThePrintPageList() {
    static PrintPageList list;
    return list;
}

std::vector<int> PrintedPageNumbers(const PMdoc& doc,
                                    const std::vector<std::pair<int, int>>& pages) {
    // A fresh list is built so that the shared one keeps its pages; only its skip choice is
    // borrowed. With a 2 x 2 grid whose page (1, 0) is blank and skipped, (0, 1) gets number 2 and
    // (1, 0) gets 0.
    PrintPageList list;
    list.Build(doc, ThePrintPageList().SkipsBlank());
    std::vector<int> numbers;
    numbers.reserve(pages.size());
    for (const auto& [column, row] : pages) {
        int n = 0;
        for (size_t i = 0; i < list.Pages().size() && n == 0; ++i)
            if (list.Pages()[i].column == column && list.Pages()[i].row == row)
                n = static_cast<int>(i) + 1;
        numbers.push_back(n);
    }
    return numbers;
}
