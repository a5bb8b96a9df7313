// Where a point lies against a closed polygon, by the quadrant-winding rule. The polygon's vertices
// are consecutive (x, y, z) records; z is ignored.
#pragma once

#include "trace/Point3d.h"

#include <cstdint>

// -1 outside, 0 on the outline (a vertex or an edge), 1 inside with a positive (counter-clockwise)
// winding, 2 inside with a negative winding. An empty polygon has everything outside.
int16_t PointInTracePolygon(double x, double y, const Point3d* vertices, int count);
