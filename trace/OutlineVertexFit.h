// Places the vertices of a straightened outline ring on the edges of the ink rather than on the
// pixel corners where the chord fit cut the chain.
//
// An outline chain runs along pixel edges: on a slanted side it is a staircase whose corners lie
// up to a pixel off either side of the true edge, and a chord between two corners inherits that
// offset, so a stroke a few pixels wide comes out shifted, narrowed or widened by a pixel. Each
// side of the ring (the stretch of the chain between two kept vertices) is fitted instead with
// the least-squares line through its pixel edges, and each vertex moves to where the lines of its
// two sides meet, kept within a pixel box round the corner it came from (so near-parallel sides
// and tight corners cannot throw it away). A side of one straight run stays exactly on it.
#pragma once

#include "trace/TraceChain.h"

#include <cstddef>
#include <vector>

class OutlineVertexFit {
public:
    // How far (in x and in y) a vertex may move from its pixel corner.
    static constexpr double kReach = 0.5;

    // `points` is a closed chain (the first point repeats last); `vertices` are the indices of the
    // ring's vertices in it, increasing, the last one the chain's last point. Answers the moved
    // vertices in the same order; the points themselves when there are fewer than three.
    static std::vector<TracePoint> Fit(const std::vector<TracePoint>& points, const std::vector<size_t>& vertices);
};
