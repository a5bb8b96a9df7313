// Point chains that the raster modes of the tracer produce.
//
// Coordinates are raster pixels as doubles: x to the right from column 0, y downwards from the top
// row. A centre-line point lies on a pixel centre (whole numbers), except an end that was put back
// on its line at a junction; an outline point on a pixel corner (both coordinates end in .5).
#pragma once

#include "trace/PointRun.h"

#include <cstdint>
#include <list>

struct TracePoint {
    double x = 0;
    double y = 0;
    uint8_t flag = 0; // cleared in every point the tracing modes make

    // Whether the other point lies within the tolerance in both x and y; false for none.
    bool IsNear(const TracePoint* other, double tolerance) const;
};

using TraceChainPoints = PointRun<TracePoint>;

// A polyline from head to tail: its end points and the corners where the direction changes.
struct TraceChain {
    TraceChainPoints points;
    bool closed = false;         // outline chains: the ends were joined, the first point repeats last
    bool tailHorizontal = false; // outline chains: the segment ending at the tail is horizontal
    bool headHorizontal = false; // outline chains: the segment starting at the head is horizontal
    bool hole = false;           // outline chains: the boundary of a hole

    // Appends (prepends) a point with flag 0 and returns it; null, chain unchanged, when memory runs out.
    TracePoint* AppendPoint(double x, double y);
    TracePoint* PrependPoint(double x, double y);
    // Reverses the order of the points and swaps the two horizontal flags.
    void Reverse();
    // Whether (x, y) lies on a vertex or on a horizontal or vertical segment of the chain (0.01
    // slack), which is all that outline chains have.
    bool IsOnChain(double x, double y) const;
    // The box of the points; all zero without points.
    void GetBox(double& minX, double& minY, double& maxX, double& maxY) const;
};

// Appends or prepends the points of `second` to `first` when the two share an end point (the
// shared point once); false when they share none. `closed` is not changed.
bool JoinChains(TraceChain& first, TraceChain& second);

// The chains of one mode, in the order they were started.
using TraceChainList = std::list<TraceChain>;
