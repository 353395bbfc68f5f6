/*
 * Paints what lies over the sheet of the development view: text labels, selection frames, handles
 * and the feedback of the current tool. DrawFrameOverlays runs a frame: text first, then
 * DrawOverlays, so that frames and tool marks cover the labels. Layout positions go through
 * LayoutToScreen to whole pixels, and stored corner references are resolved again at each drawing,
 * so one that no longer resolves is skipped. The small drawing helpers use the pen and brush their
 * caller has set, so those must be set before the call; the larger functions save and restore the
 * painter around their own changes.
 */
#include "views/development/DevDraw.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "core/edit/MirrorOps.h"
#include "core/figure/DevFigure.h"
#include "core/document/Document.h"
#include "core/figure/LineKinds.h"
#include "platform/Strings.h"
#include "views/DisplayState.h"
#include "views/output/DeviceUnits.h"
#include "views/output/OutputLines.h"
#include "views/output/RenderFigure.h"
#include "views/print/PrintPageList.h"

// Making and destroying the figure cache needs its complete type, which is known here.
DevFrameCache::DevFrameCache() = default;
DevFrameCache::~DevFrameCache() = default;
// Drops the cached figure; DrawFrameOverlays makes a new one at the next frame that has a
// development.
void DevFrameCache::Reset() {
    figure.reset();
}

namespace {

QPoint Q(ScreenPoint s) {
    return {s.x, s.y};
}

// A GDI ellipse from (l, t) to (r, b) excludes its right and bottom edges.
void Circle(QPainter& p, int l, int t, int r, int b) {
    // QRect counts its second corner as inside, hence the minus one. A call with s.x - 3 and s.x +
    // 4 covers s.x - 3 to s.x + 3, a rectangle 7 wide and centred on s.x.
    p.drawEllipse(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
}

// The face of string 158 at a size in points, as pixels on this device.
QFont GothicFont(const QPainter& p, int points) {
    InstallFontSubstitutions();
    QFont f(QString::fromStdString(platform::LoadStr(158)));
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96.0;
    // Points are 1/72 inch: 10 points at 96 dpi give 13.33, rounded to 13 pixels. The lower bound
    // of 1 matters because Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpi / 72.0))));
    return f;
}

}  // namespace

// ------------------------------------------------------------------ labels

void DrawEdgeLabels(QPainter& p, PMdoc& doc, double scale, double ox, double oy, bool screen,
                    double dpi, const DevDrawOptions& o, FigureRenderCache* cache) {
    if (!doc.development) return;
    RenderSettings rs;
    rs.showFoldAngles = o.showFoldAngles;
    // Edge labels are switched off here when the options leave them to OpenGL; fold angles follow
    // their own switch.
    rs.drawEdgeLabels = !o.useOpenGLToDrawEdgeID;
    DrawFigureText(p, doc, scale, ox, oy, dpi, rs, screen, cache);
}

// Draws edge labels, then part names, then page numbers, so the later ones cover the earlier.
// labelCache may be null when there is no development, as DrawEdgeLabels then returns before
// passing it on.
void DrawPageNumbers(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                     FigureRenderCache* labelCache) {
    const CPaper& paper = doc.settings.paper;
    const double mS = paper.dPageMarginSide, mT = paper.dPageMarginTop;
    // Layout to device: trunc((l + off) zoom) with the half client folded in.
    const double ox = mS - DevViewCore::GridW(doc) / 2 + v.panX + (v.clientW / 2) / v.zoom;
    // The half client is divided by the zoom because the sum is multiplied by it later: a client
    // 600 high at zoom 2 adds 150 here, which becomes 300 pixels, the middle of the view.
    const double oy = mT - DevViewCore::GridH(doc) / 2 + v.panY + (v.clientH / 2) / v.zoom;
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96.0;
    DrawEdgeLabels(p, doc, v.zoom, ox, oy, true, dpi, o, labelCache);
    p.save();
    if (doc.development && o.dispPartsName) {
        p.setFont(GothicFont(p, 10));
        const QFontMetrics fm(p.font());
        // The names the parts list shows, "#" numbered.
        const std::vector<std::string> names = PartDisplayNames(*doc.development);
        // names and parts are read with one index, so PartDisplayNames must keep the order of the
        // parts and give no more names than there are parts.
        for (size_t i = 0; i < names.size(); ++i) {
            const DevRect& b = doc.development->parts[i]->bounds;
            // The anchor is the middle of the part's bounds; the name is centred on it sideways
            // and hangs below it.
            const ScreenPoint s = v.LayoutToScreen(doc, b.x + b.w / 2, b.y + b.h / 2);
            const QString name = QString::fromStdString(names[i]);
            const int tw = fm.horizontalAdvance(name), th = fm.height();
            p.setPen(QPen(QColor(128, 128, 0), 0));
            p.setBrush(Qt::white);
            // For a name 40 pixels wide the box runs from s.x - 23 to s.x + 22, and the text
            // rectangle below from s.x - 21 to s.x + 20. The text rectangle has a spare pixel at
            // each side, since drawText clips to it.
            p.drawRect(QRect(QPoint(s.x - tw / 2 - 3, s.y - 3), QPoint(s.x + tw / 2 + 2, s.y + th + 2)));
            p.setPen(Qt::black);
            p.drawText(QRect(s.x - tw / 2 - 1, s.y, tw + 2, th), Qt::AlignHCenter | Qt::AlignTop, name);
        }
    }
    if (displayState().ShowCheckPageNumbers) {
        // A copy, because an empty list is filled in below without touching the options.
        std::vector<std::pair<int, int>> pages = o.printPages;
        // Without a list, the whole grid of pages is taken row by row as (column, row) pairs: 2
        // across and 2 down give (0,0), (1,0), (0,1), (1,1). A count of zero still yields one
        // page.
        if (pages.empty())
            for (int r = 0; r < std::max(doc.pagesDown, 1); ++r)
                for (int c = 0; c < std::max(doc.pagesAcross, 1); ++c) pages.push_back({c, r});
        p.setFont(GothicFont(p, 14));
        const QFontMetrics fm(p.font());
        // Pages lie side by side without their margins. Paper 210 wide with side margins of 10
        // gives a step of 190, so the middle of column 1 is at 190 * 1.5 = 285.
        const double pw = paper.GetWidth() - 2 * mS, ph = paper.GetHeight() - 2 * mT;
        // Runs parallel to pages: numbers[i] belongs to pages[i], and 0 marks a page that gets no
        // label.
        const std::vector<int> numbers = PrintedPageNumbers(doc, pages);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (numbers[i] == 0) continue;  // not printed
            const QString text = QStringLiteral(" p.%1 ").arg(numbers[i]);
            const ScreenPoint s = v.LayoutToScreen(doc, pw * (pages[i].first + 0.5),
                                                  ph * (pages[i].second + 0.5));
            const int tw = fm.horizontalAdvance(text);
            const QRect r(s.x - tw / 2, s.y, tw, fm.height());
            p.fillRect(r, Qt::white);  // opaque background
            p.setPen(QColor(0, 0, 255));
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    p.restore();
}

// Centres four strings sideways, with baselines placed from the middle of the client. At a height
// of 600 y0 is 270 and the baselines are 270, 300, 320 and 340.
void DrawWelcomeText(QPainter& p, int clientW, int clientH) {
    p.save();
    p.setFont(GothicFont(p, 10));
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font());
    const int x = clientW / 2, y0 = clientH / 2 - 30;
    const std::pair<int, int> lines[] = {{209, 0}, {211, 30}, {212, 50}, {213, 70}};
    for (const auto& [id, dy] : lines) {
        const QString t = QString::fromStdString(platform::LoadStr(id));
        p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2.0, y0 + dy), t);  // on the baseline
    }
    p.restore();
}

// ---------------------------------------------------------------- overlays

namespace {

// Whether the part is `el` or lies in the group `el`; every part for null.
bool InElement(const TKelement* part, const TKelement* el) {
    if (!el) return true;
    int depth = 0;  // a damaged group tree may loop
    // The walk begins with the part itself, so a part counts as lying in itself. The limit lets it
    // look at the part and at most 63 parents.
    for (const TKelement* e = part; e && depth < 64; e = e->parent, ++depth)
        if (e == el) return true;
    return false;
}

// The two ends of an edge in layout coordinates, filled by SideOf. Mid gives the points between
// which the feedback arrows run.
struct Side {
    Point2D a, b;
    Point2D Mid() const { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
};

// The side that starts at corner c, on the page; false when c's face lies in
// no part of the development.
bool SideOf(CornerLookup& look, const ModelHalfEdge* c, Side& s) {
    const TKpart* part = look.PartOf(c);
    // c must not be null. On false s is left as it was, so a caller may read it only after true.
    if (!part || !c->next) return false;
    const Point2D org = PartOrigin(*part);
    s = {At(*c, org), At(*c->next, org)};
    return true;
}

// The other side of an edge that is cut in the development.
const ModelHalfEdge* CutTwin(const ModelHalfEdge* c) {
    // Null for a null corner, for an edge without a twin and for an edge that is joined in the
    // development. Callers can therefore pass the result on after a single test.
    return c && c->twin && !c->joinedTwin ? c->twin : nullptr;
}

// Draws the side of c with the current pen; false when it has none.
bool DrawSide(QPainter& p, const DevViewCore& v, const PMdoc& doc, CornerLookup& look,
              const ModelHalfEdge* c) {
    Side s;
    if (!SideOf(look, c, s)) return false;
    p.drawLine(Q(v.LayoutToScreen(doc, s.a.x, s.a.y)), Q(v.LayoutToScreen(doc, s.b.x, s.b.y)));
    return true;
}

// The side of c and, when the edge is cut, the twin's side in its part.
void DrawBothSides(QPainter& p, const DevViewCore& v, const PMdoc& doc, CornerLookup& look,
                   const ModelHalfEdge* c) {
    DrawSide(p, v, doc, look, c);
    if (const ModelHalfEdge* t = CutTwin(c)) DrawSide(p, v, doc, look, t);
}

// The outline of c's flap on the screen: the corner, the second outer
// point, the first outer point, the next corner. False when c has no flap.
bool FlapOnScreen(const DevViewCore& v, const PMdoc& doc, CornerLookup& look,
                  const ModelHalfEdge* c, QPoint out[4]) {
    const TKpart* part = look.PartOf(c);
    // A joined edge counts as having no flap, whatever its flap record says. out is filled only
    // when the result is true.
    if (!part || !c->flap.hasFlap || c->joinedTwin) return false;
    Point2D pts[4];
    if (!FlapOutlinePoints(*c, PartOrigin(*part), pts)) return false;
    for (int i = 0; i < 4; ++i) out[i] = Q(v.LayoutToScreen(doc, pts[i].x, pts[i].y));
    return true;
}

// The flap of c as a polygon with the current pen and brush.
void FillFlap(QPainter& p, const DevViewCore& v, const PMdoc& doc, CornerLookup& look,
              const ModelHalfEdge* c) {
    QPoint pts[4];
    // drawPolygon closes the shape from the last point to the first, which is along the edge
    // itself.
    if (FlapOnScreen(v, doc, look, c, pts)) p.drawPolygon(pts, 4);
}

// The flap of an edge: the flap on either of its sides.
void FillEdgeFlaps(QPainter& p, const DevViewCore& v, const PMdoc& doc, CornerLookup& look,
                   const ModelHalfEdge* c) {
    FillFlap(p, v, doc, look, c);
    // The twin is asked only for a cut edge, and each side is drawn from its own flap record, so
    // one, both or neither may appear.
    if (const ModelHalfEdge* t = CutTwin(c)) FillFlap(p, v, doc, look, t);
}

// Mode 0 marks edges as well as flaps with the thick pen; other modes show flaps alone for the
// hovered edge, with the thin pen. The brush is shared by both.
void FlapToolFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                      const ToolPreview& pv, CornerLookup& look) {
    const QPen thin(o.editColor, 0), thick(o.editColor, 3);
    p.setBrush(o.editColor);
    // Null when no edge is under the pointer or the reference no longer resolves; both modes test
    // it.
    const ModelHalfEdge* hover = look.Resolve(pv.hoverEdge);
    // The band holds edges in presence mode, flaps in shape mode.
    auto band = [&] {
        for (const EdgeItemRef& item : pv.flapBand)
            if (const ModelHalfEdge* c = look.Resolve(item.corner)) {
                // An item that names a flap fills the flap of that one side; an item that names an
                // edge fills the flaps of both its sides.
                if (item.flap)
                    FillFlap(p, v, doc, look, c);
                else
                    FillEdgeFlaps(p, v, doc, look, c);
            }
    };
    if (o.flapToolMode == 0) {
        // Presence: the band's edges that have a flap, then the edge under
        // the pointer on each side.
        p.setPen(thick);
        // The band draws with whatever pen is current, so the pen is set first. The hovered edge
        // follows and lies on top.
        band();
        if (hover) DrawBothSides(p, v, doc, look, hover);
    } else {
        // Shape: the flap of the cut edge under the pointer, and the band's.
        p.setPen(thin);
        if (hover && !hover->joinedTwin) FillEdgeFlaps(p, v, doc, look, hover);
        band();
    }
}

// Goes by the stage of the rotation. With no element chosen, corners of all parts are marked; with
// one chosen and the button up, only its own corners and the pivot are. While the button is down
// neither is drawn, and only the hovered edge remains.
void RotateToolFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                        const ToolPreview& pv, CornerLookup& look) {
    TKelement* rotating = look.Resolve(pv.rotationElement);
    if (!rotating) {
        // Null means no restriction to an element.
        DrawCornerMarkers(p, v, doc, nullptr, o, pv.hoverCorner);
    } else if (!pv.buttonDown) {
        DrawCornerMarkers(p, v, doc, rotating, o, pv.hoverCorner);
        DrawPointMarker(p, v, doc, pv.pivot.x, pv.pivot.y);
    }
    // The edge under the pointer (a double click squares it).
    if (const ModelHalfEdge* c = look.Resolve(pv.hoverEdge)) {
        p.setPen(QPen(o.editColor, 3));
        DrawSide(p, v, doc, look, c);
    }
}

// Has two stages: with a pending edge it shows that edge and the direction of the join, and
// otherwise the edge under the pointer. The first stage returns in all cases, so the two are not
// mixed.
void JoinToolFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                      const ToolPreview& pv, CornerLookup& look) {
    if (!pv.pendingEdge.empty()) {
        // Both sides of the edge waiting for its join, and an arrow from the
        // side farther from the pointer to the nearer one: the far part is
        // the one that moves.
        const ModelHalfEdge* c = look.Resolve(pv.pendingEdge);
        // A pending edge that no longer resolves shows nothing; the hovered edge is not used in
        // its place.
        if (!c) return;
        p.setPen(QPen(o.editColor, 3));
        p.setBrush(o.editColor);
        Side own, other;
        const bool hasOwn = SideOf(look, c, own);
        const bool hasOther = c->twin && SideOf(look, c->twin, other);
        if (hasOwn) DrawSide(p, v, doc, look, c);
        if (hasOther) DrawSide(p, v, doc, look, c->twin);
        // The arrow needs both middles. With one side missing, own or other is unfilled, so the
        // distances below must not be computed.
        if (!hasOwn || !hasOther) return;
        // The pointer is brought into layout coordinates, where the middles are.
        const Point2D at = v.ScreenToLayout(doc, pv.pointer.x, pv.pointer.y);
        const Point2D mo = own.Mid(), mt = other.Mid();
        // Squared distances are enough to compare. With the pointer at (0,0), own middle (3,4) and
        // other middle (6,8), the values are 25 and 100, so the arrow runs from the other side to
        // the own one.
        const double dOwn = (at.x - mo.x) * (at.x - mo.x) + (at.y - mo.y) * (at.y - mo.y);
        const double dOther = (at.x - mt.x) * (at.x - mt.x) + (at.y - mt.y) * (at.y - mt.y);
        if (dOwn <= dOther)  // a tie points at the edge's own corner
            DrawArrow(p, v, doc, mt.x, mt.y, mo.x, mo.y);
        else
            DrawArrow(p, v, doc, mo.x, mo.y, mt.x, mt.y);
        return;
    }
    // The edge under the pointer that a click would cut or join.
    const ModelHalfEdge* c = look.Resolve(pv.hoverEdge);
    // An edge without a twin has nothing to be cut from or joined to, so it is not marked.
    if (!c || !c->twin) return;
    p.setPen(QPen(QColor(0, 153, 0), 3));
    DrawBothSides(p, v, doc, look, c);
}

// Shows which sides belong together: both sides of each referenced edge, with an arrow from the
// referenced corner's side to its twin's. Unlike the join feedback, the direction does not depend
// on the pointer.
void CorrespondenceFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                            const ToolPreview& pv, CornerLookup& look) {
    p.setPen(QPen(o.editColor, 0));
    p.setBrush(o.editColor);
    for (const CornerRef& r : pv.correspondence) {
        const ModelHalfEdge* c = look.Resolve(r);
        Side own, other;
        // c is tested in both conditions, so an unresolved reference draws nothing and the loop
        // goes on. A side that exists alone is still drawn, without an arrow.
        const bool hasOwn = c && SideOf(look, c, own);
        const bool hasOther = c && c->twin && SideOf(look, c->twin, other);
        if (hasOwn) DrawSide(p, v, doc, look, c);
        if (hasOther) DrawSide(p, v, doc, look, c->twin);
        if (hasOwn && hasOther) {
            const Point2D a = own.Mid(), b = other.Mid();
            DrawArrow(p, v, doc, a.x, a.y, b.x, b.y);
        }
    }
}

// Outlines only the items that the chosen edge colour can be applied to, so items in the list that
// would not accept it stay unmarked.
void EdgeColourFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                        const ToolPreview& pv, CornerLookup& look) {
    p.setPen(QPen(o.editColor, 3));
    p.setBrush(Qt::NoBrush);
    for (const EdgeItemRef& item : pv.colourItems) {
        const ModelHalfEdge* c = look.Resolve(item.corner);
        if (!c) continue;
        if (item.flap) {
            QPoint pts[4];
            // pts is read only after FlapOnScreen has returned true. The open polyline through the
            // four points leaves out the line along the edge.
            if (EdgeColourAcceptsFlaps(o.edgeColour) && FlapOnScreen(v, doc, look, c, pts))
                p.drawPolyline(pts, 4);  // its three outer sides
        } else if (c->outline && EdgeColourAcceptsSide(*c->outline, doc.settings, o.edgeColour)) {
            DrawSide(p, v, doc, look, c);
        }
    }
}

}  // namespace

// Draws the bounds with the caller's pen, used alike for selected elements and for those inside
// the selection band. Parts and groups also get a handle above the top edge under the Select tool.
void DrawElementFrame(QPainter& p, const DevViewCore& v, const PMdoc& doc, const TKelement& el,
                      const DevDrawOptions& o, const ToolPreview& pv) {
    const DevRect& b = el.bounds;
    const ScreenPoint a = v.LayoutToScreen(doc, b.x, b.y);
    const ScreenPoint c = v.LayoutToScreen(doc, b.x + b.w, b.y + b.h);
    p.drawLine(a.x, a.y, c.x, a.y);
    p.drawLine(c.x, a.y, c.x, c.y);
    p.drawLine(c.x, c.y, a.x, c.y);
    p.drawLine(a.x, c.y, a.x, a.y);
    // The handle is left out while parts are highlighted in 3D and while a rotation element is
    // set.
    if (o.tool == DevTool::Select && (el.kind == kElementPart || el.kind == kElementGroup) &&
        !displayState().HighlightPartsIn3D && !pv.rotationElement.Resolve(doc)) {
        // Keeps the handle's black pen and green brush from reaching the next frame the caller
        // draws.
        p.save();
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(QColor(0, 255, 0));
        const int mx = (a.x + c.x) / 2;
        p.drawLine(mx, a.y, mx, a.y - 10);
        // The stem ends at a.y - 10, which is also the middle of the circle's rectangle, a.y - 13
        // to a.y - 7.
        Circle(p, mx - 3, a.y - 13, mx + 4, a.y - 6);
        p.restore();
    }
}

// Marks corners from the parts' outlines in white and then the hovered one in the edit colour. A
// null only takes in all parts. The pen is not set here, so the circles' rims have the caller's
// colour.
void DrawCornerMarkers(QPainter& p, const DevViewCore& v, PMdoc& doc, const TKelement* only,
                       const DevDrawOptions& o, const CornerRef& hover) {
    if (!doc.development) return;
    p.save();
    p.setBrush(Qt::white);
    for (const auto& part : doc.development->parts) {
        if (!InElement(part.get(), only)) continue;
        const Point2D org = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            if (!rec->a || rec->b) continue;
            const Point2D c = At(*rec->a, org);
            const ScreenPoint s = v.LayoutToScreen(doc, c.x, c.y);
            Circle(p, s.x - 3, s.y - 3, s.x + 4, s.y + 4);
        }
    }
    CornerLookup look(doc);
    // Drawn after the white markers, as it has the same size and place and must cover the one
    // beneath.
    if (ModelHalfEdge* h = look.Resolve(hover)) {
        TKpart* part = look.PartOf(h);
        // A hovered corner outside the given element gets no mark.
        if (part && InElement(part, only)) {
            const Point2D c = At(*h, PartOrigin(*part));
            const ScreenPoint s = v.LayoutToScreen(doc, c.x, c.y);
            p.setBrush(o.editColor);
            Circle(p, s.x - 3, s.y - 3, s.x + 4, s.y + 4);
        }
    }
    p.restore();
}

// Sizes are in pixels and do not grow with the zoom: a circle 11 wide and a cross reaching 8 to
// each side, in the caller's pen and brush.
void DrawPointMarker(QPainter& p, const DevViewCore& v, const PMdoc& doc, double x, double y) {
    const ScreenPoint s = v.LayoutToScreen(doc, x, y);
    Circle(p, s.x - 5, s.y - 5, s.x + 6, s.y + 6);
    p.drawLine(s.x - 8, s.y, s.x + 8, s.y);
    p.drawLine(s.x, s.y - 8, s.x, s.y + 8);
}

void DrawArrow(QPainter& p, const DevViewCore& v, const PMdoc& doc, double x1, double y1,
               double x2, double y2) {
    const double len = std::hypot(x2 - x1, y2 - y1);
    // Guards the division below against points that coincide. Written as a negation so that a
    // length that is not a number is refused too.
    if (!(len >= 0.0001)) return;
    const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
    // The arrowhead's tip sits at the middle of the line, not at its end.
    const ScreenPoint s = v.LayoutToScreen(doc, (x1 + x2) / 2, (y1 + y2) / 2);
    // The layout direction is used directly as a pixel offset, so the head keeps its size at any
    // zoom. For an arrow to the right, u is (1,0): the base lies 15 pixels left of the tip and its
    // corners 5 above and below.
    const QPointF tip(s.x, s.y), base(s.x - 15 * ux, s.y - 15 * uy), side(-uy * 5, ux * 5);
    const QPointF tri[3] = {tip, base + side, base - side};
    p.drawPolygon(tri, 3);
    p.drawLine(Q(v.LayoutToScreen(doc, x1, y1)), Q(v.LayoutToScreen(doc, x2, y2)));
}

// Passes the preview to the helper of the current tool. The save and restore pair lets the helpers
// change pen and brush freely without affecting what DrawOverlays draws next.
void DrawToolFeedback(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                      const ToolPreview& pv) {
    if (!doc.development) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // One lookup serves all references resolved by the helper. It is made anew for the call and
    // not kept between frames.
    CornerLookup look(doc);
    switch (o.tool) {
        case DevTool::Flap:
            FlapToolFeedback(p, v, doc, o, pv, look);
            break;
        case DevTool::Rotate:
            RotateToolFeedback(p, v, doc, o, pv, look);
            break;
        case DevTool::SeparateJoin:
            JoinToolFeedback(p, v, doc, o, pv, look);
            break;
        case DevTool::PartsList:
            CorrespondenceFeedback(p, v, doc, o, pv, look);
            break;
        case DevTool::EdgeColour:
            EdgeColourFeedback(p, v, doc, o, pv, look);
            break;
        // Select and Measure have no helper here; DrawOverlays draws their marks itself.
        default:
            break;
    }
    p.restore();
}

// Draws from the bottom up: selection frames, image handles, frames of banded elements, tool
// feedback, measured points, and last the band's rectangle.
void DrawOverlays(QPainter& p, const DevViewCore& v, PMdoc& doc, const DevDrawOptions& o,
                  const ToolPreview& pv) {
    if (!doc.development) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen thin(o.editColor, 0), thick(o.editColor, 3);
    p.setPen(thin);
    p.setBrush(Qt::white);
    for (TKelement* el : doc.selection) DrawElementFrame(p, v, doc, *el, o, pv);
    // Handles appear only when an image is the sole selection.
    if (o.tool == DevTool::Select && doc.selection.size() == 1 &&
        doc.selection.front()->kind == kElementImage) {
        const DevRect& b = doc.selection.front()->bounds;
        for (int i = 0; i <= 2; ++i)
            for (int j = 0; j <= 2; ++j) {
                // The 3 by 3 grid without its middle gives eight handles. With b.x 10 and b.w 40
                // the columns are at 10, 30 and 50.
                if (i == 1 && j == 1) continue;
                const ScreenPoint s = v.LayoutToScreen(doc, b.x + i * b.w / 2, b.y + j * b.h / 2);
                p.drawRect(QRect(QPoint(s.x - 2, s.y - 2), QPoint(s.x + 2, s.y + 2)));
            }
    }
    // Elements found by the band get the same frame as selected ones while the band is still
    // active.
    if (o.tool == DevTool::Select && pv.band.active)
        for (TKelement* el : BandElements(v, doc, pv.band.anchor, pv.band.corner))
            DrawElementFrame(p, v, doc, *el, o, pv);
    DrawToolFeedback(p, v, doc, o, pv);
    if (o.tool == DevTool::Measure) {
        ModelHalfEdge* picks[2] = {pv.measure.first.Resolve(doc), pv.measure.second.Resolve(doc)};
        ScreenPoint pts[2];
        // The pen is the thin one again here, since DrawToolFeedback has restored the painter.
        p.setBrush(o.editColor);
        for (int i = 0; i < 2; ++i) {
            ModelHalfEdge* c = picks[i];
            if (!c || !c->face || !c->face->part) {
                // A corner without a part has no place on the page. Clearing the pick also keeps
                // the line below from using its unset screen point.
                picks[i] = nullptr;
                continue;
            }
            const Point2D l = At(*c, PartOrigin(*c->face->part));
            pts[i] = v.LayoutToScreen(doc, l.x, l.y);
            Circle(p, pts[i].x - 3, pts[i].y - 3, pts[i].x + 4, pts[i].y + 4);
        }
        if (picks[0] && picks[1]) {
            p.setPen(thick);
            p.drawLine(Q(pts[0]), Q(pts[1]));
        }
    }
    if (pv.band.active) {
        p.setPen(QPen(Qt::black, 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // A drag may run up or to the left; normalized swaps the corners so that the rectangle has
        // a positive size.
        p.drawRect(QRect(Q(pv.band.anchor), Q(pv.band.corner)).normalized());
    }
    p.restore();
}

// ------------------------------------------------------------------- frame

void DrawFrameOverlays(QPainter& p, const DevViewCore& v, PMdoc& doc, DevFrameCache& cache,
                       const DevDrawOptions& o, const ToolPreview& preview) {
    // An empty client area has nothing to paint on.
    if (v.clientW <= 0 || v.clientH <= 0) return;
    // Made at the first frame that needs it and kept by the caller's cache for later frames, until
    // Reset drops it.
    if (doc.development && !cache.figure) cache.figure = std::make_unique<FigureRenderCache>();
    DrawPageNumbers(p, v, doc, o, cache.figure.get());
    DrawOverlays(p, v, doc, o, preview);
    if (!o.hasModel && o.firstLaunch) DrawWelcomeText(p, v.clientW, v.clientH);
}
