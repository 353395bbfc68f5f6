/*
 * Checks laid-out faces by plain geometry on their corners' 2D positions. Outline copies a face
 * into a list of points with its bounding box, and the public functions work on those copies.
 * FindFaceOverlaps compares pairs within a part, FindSelfCrossingFaces compares the sides of one
 * face, and FacesHoldingPagePoint tests a point against each outline. Corner positions are
 * relative to their part, so only the last of these needs the part's place on the page.
 */
#include "support/FaceOverlap.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/figure/DevFigure.h"
#include "core/model/Model.h"

namespace {

struct P {
    double x, y;
};

P Pos(const ModelHalfEdge* c) {
    return {c->pos2d[0], c->pos2d[1]};
}

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line o-a the
// point b lies, and 0 means all three are in line.
double Cross(P o, P a, P b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double DistToSegment(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Clamping keeps the nearest point on the segment: for p (5,4) and the segment (0,0)-(2,0), t
    // falls from 2.5 to 1 and the distance is 5. A segment of no length counts as its point a.
    const double t =
        len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Face {
    std::vector<P> pts;
    double x0, y0, x1, y1;
    size_t index;
};

// The index is the face's place in its part's list, kept so that reports can still name it after
// the faces are sorted.
Face Outline(const ModelFace* f, size_t index) {
    Face out{{}, 0, 0, 0, 0, index};
    for (const auto& c : f->corners) out.pts.push_back(Pos(c.get()));
    // The box starts inside out, so the first corner sets all four limits.
    out.x0 = out.y0 = HUGE_VAL;
    out.x1 = out.y1 = -HUGE_VAL;
    for (P p : out.pts) {
        out.x0 = std::min(out.x0, p.x);
        out.y0 = std::min(out.y0, p.y);
        out.x1 = std::max(out.x1, p.x);
        out.y1 = std::max(out.y1, p.y);
    }
    return out;
}

// Distance from p to the face's outline, negative outside (even-odd rule).
double SignedDepth(P p, const Face& f) {
    const size_t n = f.pts.size();
    bool inside = false;
    double d = HUGE_VAL;
    // j trails i by one, so the first round takes the closing side from the last corner to the
    // first.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const P a = f.pts[j], b = f.pts[i];
        // Counts the sides to the right of p. One end must lie above p.y and the other not, so a
        // corner level with p is not counted twice, and a horizontal side is passed over before
        // the division by its height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        d = std::min(d, DistToSegment(p, a, b));
    }
    return inside ? d : -d;
}

// Whether the sides a-b and c-d cross properly at a point farther than
// `depth` from all four ends.
bool CrossDeep(P a, P b, P c, P d, double depth) {
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d);
    const double e1 = Cross(c, d, a), e2 = Cross(c, d, b);
    // Strict signs: sides that only touch or lie along each other do not count as crossing.
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return false;
    if (!((e1 > 0 && e2 < 0) || (e1 < 0 && e2 > 0))) return false;
    // d1 and d2 have opposite signs here, so the divisor is not zero; d1 = 3 and d2 = -1 put the
    // crossing three quarters of the way from c to d.
    const double t = d1 / (d1 - d2);
    const P x{c.x + t * (d.x - c.x), c.y + t * (d.y - c.y)};
    for (P e : {a, b, c, d})
        if (std::hypot(x.x - e.x, x.y - e.y) <= depth) return false;
    return true;
}

// The mean of the corners, not of the area; in a concave face it may lie outside the outline.
P Centroid(const Face& f) {
    P c{0, 0};
    for (P p : f.pts) {
        c.x += p.x;
        c.y += p.y;
    }
    const double n = static_cast<double>(f.pts.size());
    return {c.x / n, c.y / n};
}

bool Overlap(const Face& f, const Face& g, double depth) {
    // The corner tests miss faces that cross like a plus sign, where no corner lies in the other
    // face; the side tests below find those.
    for (P p : f.pts)
        if (SignedDepth(p, g) > depth) return true;
    for (P p : g.pts)
        if (SignedDepth(p, f) > depth) return true;
    const size_t n = f.pts.size(), m = g.pts.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < m; ++k)
            if (CrossDeep(f.pts[i], f.pts[(i + 1) % n], g.pts[k], g.pts[(k + 1) % m], depth))
                return true;
    // Catches faces that coincide: their corners have depth 0 and their sides do not cross
    // properly, but two equal unit squares each hold the other's centre 0.5 deep.
    return SignedDepth(Centroid(f), g) > depth && SignedDepth(Centroid(g), f) > depth;
}

template <class... Args>
std::string Line(Args&&... args) {
    std::ostringstream s;
    (s << ... << args);
    return s.str();
}

}  // namespace

std::vector<std::string> FindFaceOverlaps(const DevFigure& fig, double depth, size_t cap) {
    std::vector<std::string> out;
    for (size_t pi = 0; pi < fig.parts.size() && out.size() < cap; ++pi) {
        std::vector<Face> faces;
        const auto& list = fig.parts[pi]->faces;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] && list[i]->corners.size() >= 3) faces.push_back(Outline(list[i], i));
        // Sorted by left limit, so that the inner loop can stop at the first face starting at or
        // beyond the right limit of face i: all later ones start no earlier. The pair in a report
        // therefore follows this order, not that of the indices.
        std::sort(faces.begin(), faces.end(),
                  [](const Face& l, const Face& r) { return l.x0 < r.x0; });
        for (size_t i = 0; i < faces.size() && out.size() < cap; ++i) {
            for (size_t k = i + 1; k < faces.size() && faces[k].x0 < faces[i].x1; ++k) {
                const Face& f = faces[i];
                const Face& g = faces[k];
                if (g.y0 >= f.y1 || f.y0 >= g.y1) continue;
                if (!Overlap(f, g, depth)) continue;
                out.push_back(Line("part ", pi, ": faces ", f.index, " and ", g.index, " overlap"));
                if (out.size() >= cap) break;
            }
        }
    }
    return out;
}

std::vector<std::string> FindSelfCrossingFaces(const DevFigure& fig, size_t cap) {
    std::vector<std::string> out;
    for (size_t pi = 0; pi < fig.parts.size(); ++pi) {
        const auto& list = fig.parts[pi]->faces;
        for (size_t fi = 0; fi < list.size(); ++fi) {
            if (out.size() >= cap) return out;
            const Face f = Outline(list[fi], fi);
            const size_t n = f.pts.size();
            if (n < 3) continue;
            bool bad = false;
            for (size_t i = 0; i < n && !bad; ++i) {
                const P a = f.pts[i], b = f.pts[(i + 1) % n];
                // A neighbouring side that runs back along this one.
                const P c = f.pts[(i + 2) % n];
                // The first test is relative to the side lengths and finds the corners in line;
                // the second tells a fold from a straight run. With a (0,0) and b (4,0), c (1,0)
                // gives 12 and is a fold, while c (6,0) gives -8 and is not.
                if (std::fabs(Cross(a, b, c)) <= 1e-12 * std::hypot(b.x - a.x, b.y - a.y) *
                                                     std::hypot(c.x - b.x, c.y - b.y) &&
                    (c.x - b.x) * (a.x - b.x) + (c.y - b.y) * (a.y - b.y) > 0)
                    bad = true;
                // Starting two sides on skips the next neighbour and takes each pair once.
                for (size_t k = i + 2; k < n && !bad; ++k) {
                    // The last side is also a neighbour of the first, through the loop's closing
                    // corner.
                    if ((k + 1) % n == i) continue;
                    const P p = f.pts[k], q = f.pts[(k + 1) % n];
                    // Needed for sides in one line: (0,0)-(1,0) and (2,0)-(3,0) give only zero
                    // cross products and would pass the test below though they lie apart.
                    if (std::max(p.x, q.x) < std::min(a.x, b.x) ||
                        std::max(a.x, b.x) < std::min(p.x, q.x) ||
                        std::max(p.y, q.y) < std::min(a.y, b.y) ||
                        std::max(a.y, b.y) < std::min(p.y, q.y))
                        continue;
                    const double d1 = Cross(a, b, p), d2 = Cross(a, b, q);
                    const double e1 = Cross(p, q, a), e2 = Cross(p, q, b);
                    // Zero is let in, unlike in CrossDeep, so that a mere touch counts.
                    if (((d1 >= 0 && d2 <= 0) || (d1 <= 0 && d2 >= 0)) &&
                        ((e1 >= 0 && e2 <= 0) || (e1 <= 0 && e2 >= 0)))
                        bad = true;
                }
            }
            if (bad) out.push_back(Line("part ", pi, ": face ", fi, " crosses itself on paper"));
        }
    }
    return out;
}

std::vector<const ModelFace*> FacesHoldingPagePoint(const DevFigure& fig, double x, double y,
                                                    double* nearest) {
    std::vector<const ModelFace*> out;
    double d = HUGE_VAL;
    for (const auto& part : fig.parts)
        for (size_t i = 0; i < part->faces.size(); ++i) {
            const ModelFace* f = part->faces[i];
            if (!f || f->corners.size() < 3) continue;
            // The page point is moved into the part's own coordinates, where the outline lies.
            const double depth =
                SignedDepth({x - part->bounds.x, y - part->bounds.y}, Outline(f, i));
            d = std::min(d, std::fabs(depth));
            // A point exactly on an outline has depth 0 and is not held by that face.
            if (depth > 0) out.push_back(f);
        }
    // Stays HUGE_VAL when no face has three corners; the caller may pass null if it does not want
    // the distance.
    if (nearest) *nearest = d;
    return out;
}
