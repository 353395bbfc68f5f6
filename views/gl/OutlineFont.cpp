/*
 * Turns the characters of a font face into filled polygons held in display lists, and draws a
 * string by calling one list per byte. BuildOutlineFont sends each glyph's path through a GLU
 * tessellator, whose callbacks issue glBegin, glVertex and glEnd into the list being compiled, and
 * fills g_metrics alongside. Width and centring read that table, so they follow the last font
 * built, whichever list base is passed.
 */
#include "views/gl/OutlineFont.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <array>
#include <deque>
#include <vector>

namespace {

GlyphMetrics g_metrics[256];

#ifndef CALLBACK
#define CALLBACK
#endif

// The tessellator's new vertices must outlive the polygon.
std::deque<std::array<double, 3>>* g_combined = nullptr;

void CALLBACK TessBegin(GLenum type) { glBegin(type); }
void CALLBACK TessEnd() { glEnd(); }
void CALLBACK TessVertex(void* data) { glVertex3dv(static_cast<const double*>(data)); }
// Called where contours cross or points merge. push_back on a deque leaves earlier elements in
// place, so the addresses already handed out stay valid.
void CALLBACK TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out) {
    g_combined->push_back({coords[0], coords[1], coords[2]});
    *out = g_combined->back().data();
}
void CALLBACK TessError(GLenum) {}

// The glyph's filled outline, odd winding, in em units with y up.
void TessellateGlyph(GLUtesselator* tess, const QPainterPath& path, double scale) {
    const QList<QPolygonF> polys = path.toSubpathPolygons();
    if (polys.isEmpty()) return;
    // The tessellator keeps pointers into both until gluTessEndPolygon; a vector would move its
    // elements as it grows.
    std::deque<std::array<double, 3>> points, combined;
    g_combined = &combined;
    gluTessBeginPolygon(tess, nullptr);
    for (const QPolygonF& poly : polys) {
        gluTessBeginContour(tess);
        for (const QPointF& p : poly) {
            // Qt's y points down, hence the minus: with scale 1/256 the point (128, -64) becomes
            // (0.5, 0.25).
            points.push_back({p.x() * scale, -p.y() * scale, 0.0});
            gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    g_combined = nullptr;
}

}  // namespace

const GlyphMetrics* OutlineGlyphMetrics() { return g_metrics; }

unsigned BuildOutlineFont(const std::string& faceName) {
    const unsigned base = glGenLists(256);
    if (base == 0) return 0;
    QFont font(QString::fromStdString(faceName));
    font.setPixelSize(256);  // a large size for smooth outlines; scaled to em 1
    const QFontMetricsF fm(font);
    const double scale = 1.0 / 256.0;
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(CALLBACK*)()>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(CALLBACK*)()>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(CALLBACK*)()>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void(CALLBACK*)()>(&TessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<void(CALLBACK*)()>(&TessError));
    // A point inside two contours counts as outside, so the hole of an "o" stays empty whichever
    // way its contours run.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    // Codes 0-254, as the lists have always been filled; 255 stays empty.
    for (int code = 0; code < 256; ++code) {
        GlyphMetrics m;
        glNewList(base + code, GL_COMPILE);
        // The other codes get an empty list and zero metrics, so they neither draw nor advance.
        if (code < 255 && code >= 32) {
            const QChar ch(static_cast<char16_t>(code));
            QPainterPath path;
            path.addText(0, 0, font, QString(ch));
            TessellateGlyph(tess, path, scale);
            const QRectF box = path.boundingRect();
            m.blackBoxX = static_cast<float>(box.width() * scale);
            m.blackBoxY = static_cast<float>(box.height() * scale);
            m.originX = static_cast<float>(box.left() * scale);
            // The box top is negative above the baseline: -192 gives 0.75.
            m.originY = static_cast<float>(-box.top() * scale);
            m.cellIncX = static_cast<float>(fm.horizontalAdvance(ch) * scale);
            // Stays in the matrix after the list ends, so that the next character starts where
            // this one's advance ends.
            glTranslatef(m.cellIncX, 0, 0);
        }
        glEndList();
        g_metrics[code] = m;
    }
    gluDeleteTess(tess);
    return base;
}

double OutlineTextWidth(const std::string& text) {
    double w = 0;
    // Unsigned, so that bytes above 127 do not become negative indices.
    for (unsigned char c : text) w += g_metrics[c].cellIncX;
    return w;
}

void DrawOutlineText(const std::string& text, unsigned listBase) {
    const double width = OutlineTextWidth(text);
    glPushMatrix();
    glTranslatef(static_cast<float>(-width * 0.5), 0, 0);
    // Saves the list base, which the caller may be using for its own lists.
    glPushAttrib(GL_LIST_BIT);
    glListBase(listBase);
    // Each byte is added to the base: "A" (65) calls list listBase + 65.
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
    glPopMatrix();
}

void DeleteOutlineFont(unsigned listBase) {
    if (listBase != 0) glDeleteLists(listBase, 256);
}
