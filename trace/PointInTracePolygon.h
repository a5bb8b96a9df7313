// Where a point lies against a closed polygon, by the quadrant-winding rule. The polygon's vertices
// are consecutive (x, y, z) records; z is ignored.
//
// Header only: the polygon clippers of the drawing kernel use it too, without linking the tracer.
#pragma once

#include "trace/Point3d.h"

#include <cstdint>

// -1 outside, 0 on the outline (a vertex or an edge), 1 inside with a positive (counter-clockwise)
// winding, 2 inside with a negative winding. An empty polygon has everything outside.
inline int16_t PointInTracePolygon(double x, double y, const Point3d* vertices, int count)
{
    constexpr int kNoQuadrant = -1;
    // The quadrant of a vertex around the point: 0 right and up, 1 up and left, 2 left and down,
    // 3 down and right; each quadrant holds one of its bounding half-axes.
    const auto quadrantOf = [x, y](const Point3d& v) {
        if (v.x > x && v.y >= y)
            return 0;
        if (v.x <= x && v.y > y)
            return 1;
        if (v.x < x && v.y <= y)
            return 2;
        if (v.x >= x && v.y < y)
            return 3;
        return kNoQuadrant; // the vertex is the point
    };
    if (!vertices || count <= 0)
        return -1;
    const int firstQuadrant = quadrantOf(vertices[0]);
    if (firstQuadrant == kNoQuadrant)
        return 0;
    // The edge test's slack is a single-precision 0.0001.
    const double flatEdge = static_cast<double>(0.0001f);
    int winding = 0;
    int previous = firstQuadrant;
    for (int i = 1; i <= count; ++i) {
        const Point3d& from = vertices[i - 1];
        const Point3d& to = vertices[i == count ? 0 : i];
        const int next = i == count ? firstQuadrant : quadrantOf(to);
        if (next == kNoQuadrant)
            return 0;
        switch (next - previous) {
        case -1:
        case 3:
            --winding;
            break;
        case 1:
        case -3:
            ++winding;
            break;
        case 2:
        case -2: {
            // The edge jumps across the point: which side it passes decides.
            const double dy = from.y - to.y;
            if (dy > -flatEdge && dy < flatEdge)
                return 0;
            const double crossing = (from.x - to.x) * (y - to.y) / dy + to.x;
            if (crossing == x)
                return 0;
            if (crossing < x)
                winding += previous < 2 ? 2 : -2;
            else
                winding += previous < 2 ? -2 : 2;
            break;
        }
        default:
            break;
        }
        previous = next;
    }
    if (winding == 0)
        return -1;
    return winding < 0 ? 2 : 1;
}
