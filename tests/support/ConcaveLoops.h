#pragma once
// Loops of hard concave faces in the plane z = 0, each turning
// counter-clockwise, and a face of its own over any loop: for the face
// triangles' tests and benchmark. Deterministic, like the model builders.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/Document.h"
#include "core/model/Model.h"

namespace builders {

using LoopPoint = std::array<double, 3>;

// `count` triangular petals round the origin, all meeting there: the loop
// passes the origin once per petal (centre, tip, tip, centre, tip, tip, ...).
// The petals share `spread` of the full turn (at most 1), each taking 3/5 of
// its share: below 1/2 they crowd to one side, so that the loop turns left
// at the centre between the last petal and the first.
std::vector<LoopPoint> Petals(int count, double spread);

// n corners at even angles, corner k at radius 100 (1 + 0.3 r), r uniform in
// [0, 1).
std::vector<LoopPoint> RandomStar(int n, uint32_t seed);

// A band 5 wide along a spiral of `turns` turns whose turns lie 10 apart:
// n / 2 corners out along its outer side, n - n / 2 back along its inner one.
std::vector<LoopPoint> ThickSpiral(int n, int turns = 8);

// A comb of `teeth` teeth 6 wide, 20 long, 8 apart, on a back 10 deep: 4
// teeth corners.
std::vector<LoopPoint> Comb(int teeth);

// The Koch snowflake after `depth` steps (3 x 4^depth corners): a coastline
// with bays and capes at every scale.
std::vector<LoopPoint> KochSnowflake(int depth);

// The loop turned a quarter counter-clockwise about the origin.
std::vector<LoopPoint> TurnedQuarter(const std::vector<LoopPoint>& loop);

// A prism over the loop, reaching `height` along z, each cap one face, put
// through the post-load passes.
std::unique_ptr<PMdoc> MakeLoopPrism(const std::vector<LoopPoint>& loop, double height);

// The loop started `shift` corners later.
std::vector<LoopPoint> Rotated(const std::vector<LoopPoint>& loop, size_t shift);

// A face of its own (no object, no model) over the given loop, with its
// normal computed.
struct LooseFace {
    std::vector<std::unique_ptr<ModelVertex>> vertices;
    ModelFace face{nullptr};

    explicit LooseFace(const std::vector<LoopPoint>& loop);
};

}  // namespace builders
