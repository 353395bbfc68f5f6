#include "views/development/widget/DevGlDraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DevFigure.h"
#include "core/Document.h"
#include "core/LineKinds.h"
#include "core/Material.h"
#include "core/Model.h"
#include "views/development/DevViewCore.h"
#include "views/gl/DisplayColors.h"
#include "views/gl/GlMatrix.h"
#include "views/gl/GlSetup.h"
#include "views/gl/OutlineFont.h"
#include "views/output/FillTriangles.h"

namespace {

// Depth of each layer (a larger z lies nearer).
constexpr double kZShadow = -1, kZImagesBelow = 1, kZFlaps = 5, kZFaces = 10, kZHighlight = 12,
                 kZImagesAbove = 20, kZGuides = 25;

Point2D P(const ModelHalfEdge& c, Point2D origin) {
    return At(c, origin);
}

const Material& MaterialOf(const PMdoc& doc, int index) {
    const Model3D& model = *doc.model;
    if (index >= 0 && static_cast<size_t>(index) < model.materials.size() &&
        model.materials[static_cast<size_t>(index)])
        return *model.materials[static_cast<size_t>(index)];
    return model.defaultMaterial;
}

void LineColour(const float rgb[3], const DevDrawOptions& o) {
    if (o.applyLineAlpha)
        glColor4f(rgb[0], rgb[1], rgb[2], static_cast<float>(o.lineAlphaValue));
    else
        glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
}

bool Selected(const TKpart& part) {
    return part.selected != 0;
}

// Items grouped by the material they are drawn with, materials in the order
// they first appear and items in their own order within a material: one
// texture bind and one batch per material.
template <class T, class MaterialOfItem>
std::vector<std::pair<int, std::vector<T>>> GroupByMaterial(const std::vector<T>& items,
                                                            MaterialOfItem materialOf) {
    std::vector<std::pair<int, std::vector<T>>> groups;
    std::unordered_map<int, size_t> place;  // models may have a material per face
    for (const T& item : items) {
        const int m = materialOf(item);
        const auto [at, added] = place.try_emplace(m, groups.size());
        if (added) groups.emplace_back(m, std::vector<T>());
        groups[at->second].second.push_back(item);
    }
    return groups;
}

// Steps 1 to 8 of the parts: offset fill, images below, flaps, faces, fold
// tint, lines and fold emphasis.
void DrawLowerLayers(const DevGlFrame& f) {
    PMdoc& doc = *f.doc;
    DevFigure& fig = *doc.development;
    const DocSettings& ds = doc.settings;
    const DevDrawOptions& o = f.options;
    const DevDisplayState& d = devDisplay();
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    const bool paintMode = o.overflowPaint && o.faceColorMode == 0;
    const bool offsetFill = paintMode && !o.paintFlapWithNeighbour && d.emphasizeFoldLines;
    const bool flapPaint = paintMode && o.paintFlapWithNeighbour;
    if (offsetFill && doc.model) DrawOffsetFill(f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    DrawImages(f, fig.imagesBelow, kZImagesBelow);

    if (fig.DrawFlap()) {
        // Flap fills in one batch, then their outlines in another: a frame
        // of thousands of flaps would otherwise be thousands of draws.
        glDisable(GL_LINE_STIPPLE);
        struct Flap {
            const ModelHalfEdge* c;
            Point2D q[4];  // Q1, O2, O1, Q2
            int fill;      // 0 none, 1 white, 2 red
        };
        std::vector<Flap> flaps;
        for (const auto& part : fig.parts) {
            const Point2D org = PartOrigin(*part);
            for (const auto& rec : part->outline) {
                ModelHalfEdge* c = rec->a;
                Flap fl{c, {}, 1};
                if (!IsFlapLineKind(rec->lineKind) || !c || !FlapOutlinePoints(*c, org, fl.q)) continue;
                if ((d.interferenceCheckFlaps && c->flap.lastWord) ||
                    (d.interferenceCheckOn && part->overlap))
                    fl.fill = 2;
                else if (offsetFill || (flapPaint && doc.model))
                    fl.fill = 0;
                flaps.push_back(fl);
            }
        }
        glDisable(GL_BLEND);
        if (flapPaint && doc.model) {
            // One batch per material of the faces the flaps take their
            // picture from.
            std::vector<const Flap*> painted;
            for (const Flap& fl : flaps)
                if (fl.fill == 0) painted.push_back(&fl);
            for (const auto& [material, run] :
                 GroupByMaterial(painted, [](const Flap* fl) { return fl->c->face->material; })) {
                BindFaceMaterial(f, material);
                glBegin(GL_QUADS);
                for (const Flap* fl : run) {
                    const ModelHalfEdge* c = fl->c;
                    const ModelHalfEdge* n = c->next;
                    glTexCoord2d(c->u, c->v);
                    glVertex3d(fl->q[0].x, fl->q[0].y, kZFlaps);
                    glTexCoord2d(n->u, n->v);
                    glVertex3d(fl->q[3].x, fl->q[3].y, kZFlaps);
                    glTexCoord2d(n->u, n->v);
                    glVertex3d(fl->q[2].x, fl->q[2].y, kZFlaps);
                    glTexCoord2d(c->u, c->v);
                    glVertex3d(fl->q[1].x, fl->q[1].y, kZFlaps);
                }
                glEnd();
            }
        }
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        for (const Flap& fl : flaps) {
            if (fl.fill == 0) continue;
            if (fl.fill == 2)
                glColor4f(1, 0, 0, 1);
            else
                glColor4f(1, 1, 1, 1);
            for (int i : {0, 3, 2, 1}) glVertex3d(fl.q[i].x, fl.q[i].y, kZFlaps);
        }
        glEnd();
        glEnable(GL_BLEND);
        glBegin(GL_LINES);
        for (const Flap& fl : flaps) {
            LineColour(fl.c->flap.fillColor, o);
            for (int i : {3, 2, 2, 1, 1, 0}) glVertex3d(fl.q[i].x, fl.q[i].y, kZFlaps);
        }
        glEnd();
    }

    // Faces. Faces in plain colours go in one batch with the colour per
    // vertex, then the faces of each textured material in one batch per
    // texture, materials in the order they first appear: a figure whose
    // textured faces alternate with plain ones would otherwise be thousands
    // of draws, each with its texture switched. Faces overlap only where
    // parts do, and there the later batch shows.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    using PlacedFace = std::pair<const ModelFace*, Point2D>;
    std::vector<PlacedFace> textured;
    auto emitFace = [](const ModelFace& face, Point2D org, const float colour[4]) {
        glColor4fv(colour);
        const auto& cs = face.corners;
        const Point2D p0 = P(*cs[0], org);
        for (size_t i = 1; i + 1 < cs.size(); ++i) {
            const Point2D pi = P(*cs[i], org), pj = P(*cs[i + 1], org);
            glTexCoord2d(cs[0]->u, cs[0]->v);
            glVertex3d(p0.x, p0.y, kZFaces);
            glTexCoord2d(cs[i]->u, cs[i]->v);
            glVertex3d(pi.x, pi.y, kZFaces);
            glTexCoord2d(cs[i + 1]->u, cs[i + 1]->v);
            glVertex3d(pj.x, pj.y, kZFaces);
        }
    };
    glBegin(GL_TRIANGLES);
    for (const auto& part : fig.parts) {
        const Point2D org = PartOrigin(*part);
        for (const ModelFace* face : part->faces) {
            if (!face || face->corners.size() < 3) continue;
            float colour[4] = {1, 1, 1, 1};
            if (face->flag2 || (d.interferenceCheckOn && part->overlap)) {
                const DisplayColor c = GetDisplayColor(kColorEditElement);
                colour[0] = c.r / 255.0f, colour[1] = c.g / 255.0f, colour[2] = c.b / 255.0f;
            } else if (o.faceColorMode == 0 && doc.model) {
                const Material& m = MaterialOf(doc, face->material);
                if (m.sourceImage) {
                    textured.emplace_back(face, org);
                    continue;
                }
                std::copy(m.displayColor, m.displayColor + 3, colour);
            }
            emitFace(*face, org, colour);
        }
    }
    glEnd();
    const float white[4] = {1, 1, 1, 1};
    for (const auto& [material, run] :
         GroupByMaterial(textured, [](const PlacedFace& pf) { return pf.first->material; })) {
        BindFaceMaterial(f, material);
        glBegin(GL_TRIANGLES);
        for (const auto& [face, org] : run) emitFace(*face, org, white);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);

    // The fold tint: the faces lit by a light straight on, blended over.
    if (d.emphasizeFoldLines && o.faceColorMode == 0) {
        glPolygonOffset(0, -1);
        glEnable(GL_POLYGON_OFFSET_FILL);
        const float pos[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        doc.highlightMaterial.ApplyGL();
        glDisable(GL_TEXTURE_2D);
        const bool keepSelected = f.tool == 6 || d.highlightPartsIn3D;
        for (const auto& part : fig.parts) {
            if (keepSelected && Selected(*part)) continue;
            const Point2D org = PartOrigin(*part);
            for (const ModelFace* face : part->faces) {
                if (!face) continue;
                glBegin(GL_POLYGON);
                for (const auto& c : face->corners) {
                    const Point2D p = P(*c, org);
                    glVertex3d(p.x, p.y, kZFaces);
                }
                glEnd();
            }
        }
        glPolygonOffset(0, 0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
    }

    // Lines, in one batch with the colour per vertex.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    for (const auto& part : fig.parts) {
        const Point2D org = PartOrigin(*part);
        for (const auto& rec : part->outline) {
            const ModelHalfEdge* c = rec->a;
            if (!c || !c->next) continue;
            const int style = OutlineLineStyle(*rec, ds);
            if (style < 0) continue;
            const Point2D a = P(*c, org), b = P(*c->next, org);
            if (style != 0 && ds.bDrawWhiteBkLine) {
                glColor4f(1, 1, 1, 1);
                glVertex3d(a.x, a.y, kZFaces);
                glVertex3d(b.x, b.y, kZFaces);
            }
            LineColour(c->lineColor, o);
            if (style == 0) {
                glVertex3d(a.x, a.y, kZFaces);
                glVertex3d(b.x, b.y, kZFaces);
            } else {
                AddDashVertices(a.x, a.y, b.x, b.y, style == 2 ? ds.valleyDash : ds.mountainDash);
            }
        }
    }
    glEnd();

    // Fold emphasis lines.
    if (d.emphasizeFoldLines) {
        glLineWidth(3);
        for (const auto& part : fig.parts) {
            const Point2D org = PartOrigin(*part);
            for (const auto& rec : part->outline) {
                const ModelHalfEdge* c = rec->a;
                if (!c || !c->next) continue;
                const uint32_t k = rec->lineKind;
                if (k == kLineMountain || k == kLineFlapMountain)
                    GLColorFromTableAlpha(kColorMountain, 128);
                else if (k == kLineValley || k == kLineFlapValley)
                    GLColorFromTableAlpha(kColorValley, 128);
                else
                    continue;
                const Point2D a = P(*c, org), b = P(*c->next, org);
                glBegin(GL_LINES);
                glVertex3d(a.x, a.y, kZFaces);
                glVertex3d(b.x, b.y, kZFaces);
                glEnd();
            }
        }
        glLineWidth(1);
    }
}

// Step 9: the rotate tool's guide, drawn at every frame.
void DrawRotateGuide(const DevGlFrame& f) {
    const DevViewCore& v = *f.view;
    if (!v.rotateGuide || !v.rotationElement.Resolve(*f.doc)) return;
    glDisable(GL_LINE_STIPPLE);
    GLColorFromTable(kColorEditElement);
    glLineWidth(2);
    glBegin(GL_LINES);
    glVertex3d(v.pivot.x, v.pivot.y, kZFaces);
    glVertex3d(v.rotateReference.x, v.rotateReference.y, kZFaces);
    glEnd();
    glLineWidth(1);
}

// Steps 10 to 12: the highlighted material, images above, edge numbers.
void DrawUpperLayers(const DevGlFrame& f) {
    PMdoc& doc = *f.doc;
    DevFigure& fig = *doc.development;
    const DocSettings& ds = doc.settings;
    if (f.highlighted && doc.model) DrawMaterialHighlight(f);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    DrawImages(f, fig.imagesAbove, kZImagesAbove);
    if (!(f.options.useOpenGLToDrawEdgeID && ds.bDrawNumber && f.fontBase)) return;
    const double s = ds.iEdgeNumberFontSize * 0.352777778 * 1.2;
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 1);
    const bool swap = (fig.mirrored != 0) != (ds.bEdgeIdReverse != 0);
    for (const auto& part : fig.parts) {
        const Point2D org = PartOrigin(*part);
        for (const ModelFace* face : part->faces) {
            if (!face) continue;
            for (const auto& c : face->corners) {
                if (!c->next || !c->edge || c->edge->workInt == -1) continue;
                Point2D a = P(*c, org), b = P(*c->next, org);
                if (swap) std::swap(a, b);
                const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
                // A zero-length edge has no direction to write along.
                if (!(len > 1e-9) || !std::isfinite(len)) continue;
                const double angle = dx != 0 ? std::atan(dy / dx) * 180.0 / kPi : 90.0;
                const Point2D n{-dy / len, dx / len};
                glPushMatrix();
                glTranslated((a.x + b.x) / 2 + n.x, (a.y + b.y) / 2 + n.y, kZHighlight);
                glScaled(s, -s, s);
                glRotated(angle, 0, 0, 1);
                DrawOutlineText(std::to_string(c->edge->workInt), f.fontBase);
                glPopMatrix();
            }
        }
    }
}

// A fingerprint of everything the compiled layers show that may change
// without an update hint: the options, colours and switches, the parts'
// places and flags, the images.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
};

uint64_t FrameKey(const DevGlFrame& f, uint64_t revision) {
    Hasher k;
    const PMdoc& doc = *f.doc;
    const DevFigure& fig = *doc.development;
    const DevDrawOptions& o = f.options;
    const DevDisplayState& d = devDisplay();
    k.Add(revision);
    k.Add(f.doc);
    k.Add(doc.development.get());
    k.Add(doc.model.get());
    k.Add(f.useTextureObjects);
    k.Add(f.fontBase);
    k.Add(f.highlighted);
    k.Add(f.tool == 6);
    for (bool b : {o.applyLineAlpha, o.overflowPaint, o.paintFlapWithNeighbour,
                   o.useOpenGLToDrawEdgeID, d.emphasizeFoldLines, d.interferenceCheckOn,
                   d.interferenceCheckFlaps, d.highlightPartsIn3D})
        k.Add(b);
    k.Add(o.faceColorMode);
    k.Add(o.textureSmooth);
    k.Add(o.lineAlphaValue);
    k.Add(o.virtualFlapHeightMM);
    k.Bytes(displayColorTable().entries, sizeof displayColorTable().entries);
    const DocSettings& s = doc.settings;
    k.Add(s.bDrawFlap);
    k.Add(s.bDrawNumber);
    k.Add(s.bEdgeIdReverse);
    k.Add(s.bDrawWhiteBkLine);
    k.Add(s.iYamaLineType);
    k.Add(s.iTaniLineType);
    k.Add(s.iCutLineType);
    k.Add(s.iEdgeNumberFontSize);
    k.Bytes(s.mountainDash, sizeof s.mountainDash);
    k.Bytes(s.valleyDash, sizeof s.valleyDash);
    k.Add(fig.mirrored);
    k.Add(fig.parts.size());
    auto element = [&k](const TKelement* el) {
        k.Add(el);
        k.Add(el->bounds.x);
        k.Add(el->bounds.y);
        k.Add(el->bounds.w);
        k.Add(el->bounds.h);
    };
    for (const auto& part : fig.parts) {
        element(part.get());
        k.Add(part->selected);
        k.Add(part->overlap);
        k.Add(part->flags[0]);
        k.Add(part->faces.size());
        k.Add(part->outline.size());
    }
    for (const auto* list : {&fig.imagesBelow, &fig.imagesAbove}) {
        k.Add(list->size());
        for (const auto& img : *list) {
            element(img.get());
            k.Add(img->material);
            if (img->material) k.Add(img->material->textureName);
        }
    }
    return k.h;
}

}  // namespace

std::vector<std::pair<double, double>> DashPieces(double length, const double pattern[6]) {
    std::vector<std::pair<double, double>> out;
    if (!(pattern[0] >= 0.01) || !(length > 0) || !std::isfinite(length)) return out;
    // The cycle: the leading whole pairs.
    int pairs = 0;
    while (pairs < 3) {
        const double on = pattern[2 * pairs], off = pattern[2 * pairs + 1];
        if (!(on > 0.01) || !(off > 0) || !std::isfinite(on) || !std::isfinite(off)) break;
        ++pairs;
    }
    if (pairs == 0) {
        out.emplace_back(0.0, length);
        return out;
    }
    double s = 0;
    int i = 0;
    for (;;) {
        const double e = s + pattern[2 * i];
        if (s >= length) break;  // (a piece at the very end would have no length)
        out.emplace_back(s, std::min(e, length));
        if (e >= length) break;
        s = e + pattern[2 * i + 1];
        i = (i + 1) % pairs;
    }
    return out;
}

int OutlineLineStyle(const PartOutlineEdge& rec, const DocSettings& ds) {
    if (rec.flat) return -1;
    int style;
    switch (rec.lineKind) {
        case kLineMountain:
        case kLineFlapMountain:
            style = ds.iYamaLineType;
            break;
        case kLineValley:
        case kLineFlapValley:
            style = ds.iTaniLineType;
            break;
        case kLineCut:
            style = ds.iCutLineType;
            break;
        default:
            return -1;
    }
    // Style 1 draws nothing; an unknown style draws solid.
    if (style == 1) return -1;
    return style == 2 || style == 3 ? style : 0;
}

void InitDevGLState(bool textureSmooth) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    const GLint filter = textureSmooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    const float amb[4] = {0.1f, 0.1f, 0.1f, 1.0f}, one[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
}

void SetupDevProjection(const DevViewCore& v, const PMdoc& doc, double dpr) {
    if (v.clientW <= 0 || v.clientH <= 0) return;
    const int cw = v.clientW, ch = v.clientH;
    glViewport(0, 0, static_cast<int>(std::lround(cw * dpr)), static_cast<int>(std::lround(ch * dpr)));
    double proj[16];
    MatIdentity(proj);
    MatOrtho(proj, 0, cw, -ch, 0, -100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(proj);
    double mv[16];
    MatIdentity(mv);
    const double flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatMultiplyRight(mv, flip);
    MatTranslate(mv, cw / 2, ch / 2, 0);
    const double zoom[16] = {v.zoom, 0, 0, 0, 0, v.zoom, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatMultiplyRight(mv, zoom);
    MatTranslate(mv, -DevViewCore::GridW(doc) / 2, -DevViewCore::GridH(doc) / 2, 0);
    MatTranslate(mv, doc.settings.paper.dPageMarginSide, doc.settings.paper.dPageMarginTop, 0);
    MatTranslate(mv, v.panX, v.panY, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(mv);
}

void RenderLayoutGL(const DevGlFrame& f, DevGlFigureLists* lists) {
    // Blended pixels must not leave the window's alpha below one.
    glColorMask(1, 1, 1, 1);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor3f(0.5f, 0.5f, 0.5f);
    glVertex2d(-1, -1);
    glVertex2d(1, -1);
    glColor3f(0.8f, 0.8f, 0.8f);
    glVertex2d(1, 1);
    glVertex2d(-1, 1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    DrawPaperSheets(f);
    DrawPartsGL(f, lists);
    glFlush();
}

void DrawPaperSheets(const DevGlFrame& f) {
    const PMdoc& doc = *f.doc;
    const DevViewCore& v = *f.view;
    const CPaper& paper = doc.settings.paper;
    const double mS = paper.dPageMarginSide, mT = paper.dPageMarginTop;
    const int nx = std::max(doc.pagesAcross, 1), ny = std::max(doc.pagesDown, 1);
    const double pw = paper.GetWidth() - 2 * mS, ph = paper.GetHeight() - 2 * mT;
    const double Wt = DevViewCore::GridW(doc), Ht = DevViewCore::GridH(doc);
    const DevDisplayState& d = devDisplay();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1);
    glPushMatrix();
    glTranslated(-mS, -mT, 0);
    auto rect = [&](GLenum mode, double x0, double y0, double x1, double y1, double z) {
        glBegin(mode);
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y0, z);
        glVertex3d(x1, y1, z);
        glVertex3d(x0, y1, z);
        glEnd();
    };
    auto line = [](double x0, double y0, double x1, double y1, double z) {
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y1, z);
    };
    glColor3f(0, 0, 0);
    const double sh = 3 / v.zoom;
    rect(GL_QUADS, sh, sh, Wt + sh, Ht + sh, kZShadow);
    glColor3f(1, 1, 1);
    rect(GL_QUADS, 0, 0, Wt, Ht, 0);
    glColor3f(0, 0, 0);
    rect(GL_LINE_LOOP, 0, 0, Wt, Ht, 0);
    const bool grid = d.showGrid && f.options.gridMM > 0;
    if (grid) {
        glColor3f(0.8f, 0.8f, 0.8f);
        const double g = f.options.gridMM;
        glBegin(GL_LINES);
        for (int k = 1; k * g < nx * pw; ++k) line(mS + k * g, mT, mS + k * g, mT + ny * ph, 0);
        for (int k = 1; k * g < ny * ph; ++k) line(mS, mT + k * g, mS + nx * pw, mT + k * g, 0);
        glEnd();
    }
    auto seams = [&] {
        glBegin(GL_LINES);
        for (int i = 0; i <= nx; ++i) line(mS + i * pw, mT, mS + i * pw, mT + ny * ph, 0);
        for (int j = 0; j <= ny; ++j) line(mS, mT + j * ph, mS + nx * pw, mT + j * ph, 0);
        glEnd();
    };
    if (grid) {
        // Solid white first, so that the gaps of the dashes show white over the grid.
        glColor3f(1, 1, 1);
        seams();
    }
    glLineStipple(1, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glColor3f(0.6f, 0.6f, 0.6f);
    seams();
    glDisable(GL_LINE_STIPPLE);
    if (d.showGuides) {
        glEnable(GL_DEPTH_TEST);
        glLineWidth(2);
        glColor3f(0.2f, 0.6f, 0.2f);
        glBegin(GL_LINES);
        line(mS + d.guideLineX, mT, mS + d.guideLineX, mT + ny * ph, kZGuides);
        line(mS, mT + d.guideLineY, mS + nx * pw, mT + d.guideLineY, kZGuides);
        glEnd();
        glLineWidth(1);
    }
    glPopMatrix();
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_DEPTH_TEST);
}

void DevGlFigureLists::Release() {
    if (lists_) glDeleteLists(lists_, 2);
    lists_ = 0;
    haveKey_ = false;
}

void DevGlFigureLists::Draw(const DevGlFrame& f, int which) {
    if (which == 0) {
        const uint64_t k = FrameKey(f, revision_);
        if (!haveKey_ || k != key_ || lists_ == 0) {
            if (lists_ == 0) lists_ = glGenLists(2);
            if (lists_ == 0) {
                DrawLowerLayers(f);
                return;
            }
            glNewList(lists_, GL_COMPILE);
            DrawLowerLayers(f);
            glEndList();
            glNewList(lists_ + 1, GL_COMPILE);
            DrawUpperLayers(f);
            glEndList();
            ++compileCount_;
            key_ = k;
            haveKey_ = true;
        }
    }
    if (lists_ == 0) {
        DrawUpperLayers(f);
        return;
    }
    glCallList(lists_ + static_cast<unsigned>(which));
}

void DrawPartsGL(const DevGlFrame& f, DevGlFigureLists* lists) {
    if (!f.doc || !f.doc->development) return;
    if (lists) {
        lists->Draw(f, 0);
        DrawRotateGuide(f);
        lists->Draw(f, 1);
    } else {
        DrawLowerLayers(f);
        DrawRotateGuide(f);
        DrawUpperLayers(f);
    }
}

void DrawOffsetFill(const DevGlFrame& f) {
    PMdoc& doc = *f.doc;
    DevFigure& fig = *doc.development;
    const double h = f.options.virtualFlapHeightMM;
    std::vector<TexturedTriangle> tris;
    for (const auto& part : fig.parts) {
        if (part->flags[0] == 1) continue;  // kept out of the overflow fill
        AddPartOverflowBand(tris, *part, h, fig.mirrored != 0);
    }
    for (const auto& [material, run] :
         GroupByMaterial(tris, [](const TexturedTriangle& t) { return t.material; })) {
        BindFaceMaterial(f, material);
        glBegin(GL_TRIANGLES);
        for (const TexturedTriangle& t : run) {
            for (int i = 0; i < 3; ++i) {
                glTexCoord2d(t.u[i], t.v[i]);
                glVertex3d(t.x[i], t.y[i], kZFlaps);
            }
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}

void DrawMaterialHighlight(const DevGlFrame& f) {
    PMdoc& doc = *f.doc;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(3);
    for (const auto& part : doc.development->parts) {
        const Point2D org = PartOrigin(*part);
        for (const ModelFace* face : part->faces) {
            if (!face || &MaterialOf(doc, face->material) != f.highlighted) continue;
            bool mapped = false;
            for (const auto& c : face->corners) mapped = mapped || c->u != 0 || c->v != 0;
            if (mapped)
                glColor3f(1, 1, 0);
            else
                glColor3f(1, 1, 1);
            glBegin(GL_LINE_LOOP);
            for (const auto& c : face->corners) {
                const Point2D p = P(*c, org);
                glVertex3d(p.x, p.y, kZHighlight);
            }
            glEnd();
        }
    }
    glLineWidth(1);
}

void AddDashVertices(double x1, double y1, double x2, double y2, const double pattern[6]) {
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    const auto pieces = DashPieces(len, pattern);
    if (pieces.empty()) return;
    const double ux = dx / len, uy = dy / len;
    for (const auto& [s, e] : pieces) {
        glVertex3d(x1 + ux * s, y1 + uy * s, kZFaces);
        glVertex3d(x1 + ux * e, y1 + uy * e, kZFaces);
    }
}

void DrawDashedLine(double x1, double y1, double x2, double y2, const double pattern[6]) {
    glBegin(GL_LINES);
    AddDashVertices(x1, y1, x2, y2, pattern);
    glEnd();
}

void BindMaterialTexture(const Material& m, bool useTextureObjects, bool smooth,
                         unsigned uploadTexture) {
    if (!m.sourceImage) {
        glDisable(GL_TEXTURE_2D);
        m.ApplyGL();
        return;
    }
    glEnable(GL_TEXTURE_2D);
    if (useTextureObjects && m.textureName != -1) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m.textureName));
    } else if (m.powerOfTwoImage && m.powerOfTwoImage->pixels && uploadTexture != 0) {
        // Never into texture 0: the default texture of a context that shares
        // its objects with the other view's must keep no picture.
        glBindTexture(GL_TEXTURE_2D, uploadTexture);
        const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m.powerOfTwoImage->width, m.powerOfTwoImage->height,
                     0, GL_RGB, GL_UNSIGNED_BYTE, m.powerOfTwoImage->pixels);
    } else {
        // No picture to show: the material's colour.
        glDisable(GL_TEXTURE_2D);
        m.ApplyGL();
    }
}

void BindFaceMaterial(const DevGlFrame& f, int materialIndex) {
    if (!f.doc->model) return;
    BindMaterialTexture(MaterialOf(*f.doc, materialIndex), f.useTextureObjects,
                        f.options.textureSmooth, f.uploadTexture);
}

void DrawImages(const DevGlFrame& f, const std::vector<std::unique_ptr<TKimage>>& images,
                double z) {
    for (const auto& img : images) {
        if (!img || !img->material) continue;
        BindMaterialTexture(*img->material, f.useTextureObjects, f.options.textureSmooth,
                            f.uploadTexture);
        const DevRect& b = img->bounds;
        glBegin(GL_QUADS);
        glTexCoord2d(0, 1);
        glVertex3d(b.x, b.y + b.h, z);
        glTexCoord2d(1, 1);
        glVertex3d(b.x + b.w, b.y + b.h, z);
        glTexCoord2d(1, 0);
        glVertex3d(b.x + b.w, b.y, z);
        glTexCoord2d(0, 0);
        glVertex3d(b.x, b.y, z);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
}
