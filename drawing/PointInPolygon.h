// Where a point lies against a closed polygon, by the quadrant-winding rule: the one test behind the
// display's grip selection and hit tests (in single precision), the geometry functions and the
// tracer's rings. Callers differ only in their number type and in how flat an edge may be before it
// counts as running through the point.
//
// Header only: the tracer above this library uses it too.
#pragma once

#include "drawing/Point2d.h"

#include <cstdint>

// The quadrant of vertex (vx, vy) around (x, y): 0 right and up, 1 up and left, 2 left and down,
// 3 down and right (each quadrant holds one of its bounding half-axes); -1 when the vertex is the point.
template <typename Scalar>
int QuadrantAround(Scalar x, Scalar y, Scalar vx, Scalar vy)
{
    if (vx > x && vy >= y)
        return 0;
    if (vx <= x && vy > y)
        return 1;
    if (vx < x && vy <= y)
        return 2;
    if (vx >= x && vy < y)
        return 3;
    return -1;
}

// -1 outside, 0 on the outline (a vertex, or an edge through the point), 1 inside with a
// counter-clockwise winding, 2 inside with a clockwise winding. The polygon closes from its last
// vertex back to the first; an empty polygon has everything outside. The vertices are read by their
// x and y members only. An edge that jumps across the point with a height difference within
// `flatEdge` counts as running through it.
template <typename Scalar, typename Vertex>
int16_t PointInPolygon(Scalar x, Scalar y, const Vertex* vertices, int32_t count, Scalar flatEdge)
{
    if (!vertices || count <= 0)
        return -1;
    const auto quadrantOf = [x, y](const Vertex& v) { return QuadrantAround<Scalar>(x, y, v.x, v.y); };
    const int firstQuadrant = quadrantOf(vertices[0]);
    if (firstQuadrant < 0)
        return 0;
    int winding = 0;
    int previous = firstQuadrant;
    for (int32_t i = 1; i <= count; ++i) {
        const Vertex& from = vertices[i - 1];
        const Vertex& to = vertices[i == count ? 0 : i];
        const int next = i == count ? firstQuadrant : quadrantOf(to);
        if (next < 0)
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
            // The edge jumps across the point: the side it passes decides the direction of the half turn.
            const Scalar dy = from.y - to.y;
            if (-flatEdge < dy && dy < flatEdge)
                return 0;
            const Scalar crossing = (y - to.y) / dy * (from.x - to.x) + to.x;
            if (crossing == x)
                return 0;
            const bool passesRight = crossing > x;
            winding += passesRight == (previous >= 2) ? 2 : -2;
            break;
        }
        default:
            break;
        }
        previous = next;
    }
    if (winding == 0)
        return -1;
    return winding > 0 ? 1 : 2;
}

// The drawing's and the grips' containment test, with an edge flat within 0.0001 counting as through
// the point.
inline int16_t PointInPolygon(const Point2d& p, const Point2d* vertices, int32_t count)
{
    return PointInPolygon(p.x, p.y, vertices, count, 0.0001);
}
