// Where a point lies against a tracer ring: the vertices are consecutive (x, y, z) records; z is
// ignored. The drawing's quadrant-winding test with the tracer's flat-edge slack, a single-precision
// 0.0001.
//
// Header only: the polygon clippers of the drawing kernel use it too, without linking the tracer.
#pragma once

#include "drawing/PointInPolygon.h"
#include "trace/Point3d.h"

#include <cstdint>

// -1 outside, 0 on the outline (a vertex or an edge), 1 inside with a positive (counter-clockwise)
// winding, 2 inside with a negative winding. An empty polygon has everything outside.
inline int16_t PointInTracePolygon(double x, double y, const Point3d* vertices, int count)
{
    return PointInPolygon(x, y, vertices, int32_t(count), static_cast<double>(0.0001f));
}
