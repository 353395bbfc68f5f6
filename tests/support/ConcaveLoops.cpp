/*
 * Computes the corner lists of several concave outlines from closed formulas and turns a given
 * list into model faces. A loop is an open list: its first corner is not repeated at the end, so
 * code that walks its sides wraps the index from the last corner to the first. TurnedQuarter and
 * Rotated derive a new loop from an old one, while MakeLoopPrism and LooseFace take a finished
 * loop and build a solid or a single face over it.
 */
#include "ConcaveLoops.h"

#include <cmath>

#include "ModelBuilders.h"

namespace builders {

namespace {
constexpr double kTurn = 6.283185307179586;
}

std::vector<LoopPoint> Petals(int count, double spread) {
    const double share = spread * kTurn / count;
    std::vector<LoopPoint> loop;
    for (int k = 0; k < count; ++k) {
        // Petals(4, 1) gives a share of 90 degrees: petal 0 has its middle at 45 and its tips at
        // 18 and 72 degrees, which leaves 36 degrees free before the next petal.
        const double mid = share * (k + 0.5), half = 0.3 * share;
        loop.push_back({0, 0, 0});
        loop.push_back({10 * std::cos(mid - half), 10 * std::sin(mid - half), 0});
        loop.push_back({10 * std::cos(mid + half), 10 * std::sin(mid + half), 0});
    }
    return loop;
}

std::vector<LoopPoint> RandomStar(int n, uint32_t seed) {
    Lcg rng(seed);
    std::vector<LoopPoint> loop;
    for (int k = 0; k < n; ++k) {
        // The angle grows steadily with k and only the radius is random, between 100 and 130, so
        // the sides cannot cross.
        const double r = 100 * (1 + 0.3 * rng.Uniform(0, 1));
        loop.push_back({r * std::cos(kTurn * k / n), r * std::sin(kTurn * k / n), 0});
    }
    return loop;
}

std::vector<LoopPoint> ThickSpiral(int n, int turns) {
    // An odd n gives its extra corner to the way back. Both halves need at least two corners, so n
    // must be 4 or more: the steps below divide by the count less one.
    const int out = n / 2, back = n - out;
    const double end = turns * kTurn;
    auto at = [](double t, double offset) -> LoopPoint {
        // The radius grows by 10 per turn, so offsets of 2.5 either way leave a gap of 5 between
        // neighbouring turns of the band.
        const double r = 15 + 10 * t / kTurn + offset;
        return {r * std::cos(t), r * std::sin(t), 0};
    };
    std::vector<LoopPoint> loop;
    for (int k = 0; k < out; ++k) loop.push_back(at(end * k / (out - 1), 2.5));
    // Runs from the far end back to angle 0, so that the two sides join across the outer end and
    // the loop closes across the inner one.
    for (int k = 0; k < back; ++k) loop.push_back(at(end * (back - 1 - k) / (back - 1), -2.5));
    return loop;
}

std::vector<LoopPoint> Comb(int teeth) {
    auto left = [](int i) { return 14.0 * i; };
    const double width = left(teeth - 1) + 6;
    std::vector<LoopPoint> loop{{0, 0, 0}, {width, 0, 0}};
    // The back was laid from left to right, so the teeth follow from right to left. Two teeth give
    // a width of 20 and the corners (20,30), (14,30), (14,10), (6,10), (6,30), (0,30) after the
    // back.
    for (int i = teeth - 1; i >= 0; --i) {
        loop.push_back({left(i) + 6, 30, 0});
        loop.push_back({left(i), 30, 0});
        // The leftmost tooth has no gap after it; the loop's closing side runs down from its top
        // left corner to the origin.
        if (i > 0) {
            loop.push_back({left(i), 10, 0});
            loop.push_back({left(i - 1) + 6, 10, 0});
        }
    }
    return loop;
}

std::vector<LoopPoint> KochSnowflake(int depth) {
    std::vector<LoopPoint> loop;
    for (int k = 0; k < 3; ++k)
        loop.push_back({100 * std::cos(kTurn * k / 3), 100 * std::sin(kTurn * k / 3), 0});
    for (int step = 0; step < depth; ++step) {
        std::vector<LoopPoint> finer;
        for (size_t i = 0; i < loop.size(); ++i) {
            const LoopPoint& p = loop[i];
            const LoopPoint& q = loop[(i + 1) % loop.size()];
            const double dx = (q[0] - p[0]) / 3, dy = (q[1] - p[1]) / 3;
            // The new cape points outwards: to the right of a loop that
            // turns counter-clockwise.
            const double h = std::sqrt(3.0) / 2;
            // Each side becomes four, and its end q is left to the next side, which adds it as its
            // own p. A side from (0,0) to (3,0) gives (0,0), (1,0), (1.5,-0.87) and (2,0).
            finer.push_back(p);
            finer.push_back({p[0] + dx, p[1] + dy, 0});
            finer.push_back({p[0] + 1.5 * dx + h * dy, p[1] + 1.5 * dy - h * dx, 0});
            finer.push_back({p[0] + 2 * dx, p[1] + 2 * dy, 0});
        }
        // Replaced only after the whole pass, since p and q refer into the old loop.
        loop = std::move(finer);
    }
    return loop;
}

std::vector<LoopPoint> TurnedQuarter(const std::vector<LoopPoint>& loop) {
    std::vector<LoopPoint> turned;
    // Swapping coordinates turns the loop without rounding, which a sine and cosine could bring
    // in: (3,1) becomes (-1,3).
    for (const LoopPoint& p : loop) turned.push_back({-p[1], p[0], p[2]});
    return turned;
}

std::unique_ptr<PMdoc> MakeLoopPrism(const std::vector<LoopPoint>& loop, double height) {
    const int n = static_cast<int>(loop.size());
    std::vector<std::array<double, 3>> vertices;
    for (double z : {0.0, height})
        for (const LoopPoint& p : loop) vertices.push_back({p[0], p[1], z});
    // Vertex k of the bottom ring is k, of the top ring n + k; the caps and
    // sides face outwards.
    std::vector<std::vector<int>> faces(2);
    for (int k = n; k-- > 0;) faces[0].push_back(n + k);
    for (int k = 0; k < n; ++k) faces[1].push_back(k);
    // The remainder joins the last side to the first corner: with n = 4, k = 3 gives {3, 7, 4, 0}.
    for (int k = 0; k < n; ++k) faces.push_back({k, n + k, n + (k + 1) % n, (k + 1) % n});
    return MakeFromFaces(vertices, faces);
}

std::vector<LoopPoint> Rotated(const std::vector<LoopPoint>& loop, size_t shift) {
    std::vector<LoopPoint> started;
    // A shift past the loop's size wraps round, and an empty loop never reaches the remainder.
    for (size_t i = 0; i < loop.size(); ++i) started.push_back(loop[(i + shift) % loop.size()]);
    return started;
}

LooseFace::LooseFace(const std::vector<LoopPoint>& loop) {
    for (const LoopPoint& p : loop) {
        // Each vertex is allocated on its own, so the pointer handed to the face stays good while
        // the list grows.
        vertices.push_back(std::make_unique<ModelVertex>(p[0], p[1], p[2]));
        face.AddCorner(vertices.back().get());
    }
    face.LinkCornersInOrder();
    face.ComputeNormal();
}

}  // namespace builders
