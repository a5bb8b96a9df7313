// Places the vertices of a straightened outline ring on the edges of the ink rather than on the
// pixel corners where the chord fit cut the chain.
//
// An outline chain runs along pixel edges: on a slanted side it is a staircase whose corners lie
// up to a pixel off either side of the true edge, and a chord between two corners inherits that
// offset, so a stroke a few pixels wide comes out shifted, narrowed or widened by a pixel. Each
// side of the ring (the stretch of the chain between two kept vertices) is fitted instead with
// the least-squares line through its pixel edges. At a corner (where two such lines fit the two
// sides far better than one parabola through both) the vertex moves to where the lines meet; at a
// smooth bend, where the lines would meet outside the curve, it moves across the chord of its two
// sides onto that parabola, so arcs fitted through the vertices later stay on the ink. A vertex
// moves by half a pixel at most (in x and in y; at a bend, across the chord), so near-parallel
// sides cannot throw it away, and one between two sides of one straight run each stays put; only
// a corner whose sides cross at a clear angle goes farther, to where they meet, up to half its
// shorter side: the chord fit may have kept a vertex a pixel or more off the ink's corner. Where
// the ring turns back at a vertex between two near-parallel sides a stroke's width apart (the
// chord fit kept one corner of a thin stroke's end and cut the other off), the vertex becomes two,
// one on each side's line, so that the stroke keeps its width up to its end. A side that bows
// away from its chord by more than three quarters of the straightening tolerance (a curve's chord)
// first gets a vertex in its middle, so that the arc fit finds enough vertices on a short curve.
#pragma once

#include "trace/TraceChain.h"

#include <cstddef>
#include <vector>

class OutlineVertexFit {
public:
    // How far a vertex may move from its pixel corner.
    static constexpr double kReach = 0.5;

    // `points` is a closed chain (the first point repeats last); `vertices` are the indices of the
    // ring's vertices in it, increasing, the last one the chain's last point. Answers the moved
    // vertices in the same order, with the middles added to curved sides and a vertex where a thin
    // stroke's end was cut to a point followed by the end's second corner; the points themselves
    // when there are fewer than three.
    static std::vector<TracePoint> Fit(const std::vector<TracePoint>& points, const std::vector<size_t>& vertices);
};
