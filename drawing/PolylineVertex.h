// One vertex of a polyline: the point, the bulge of the segment that starts here and two widths.
//
// bulge = tan(sweep / 4) of the arc to the next vertex: 0 straight, positive counter-clockwise,
// negative clockwise; |bulge| <= 1e-7 counts as straight. The segment from vertex i to vertex i + 1
// starts with vertex i's start width and ends with vertex i + 1's end width; a width of at most 1e-7
// counts as none.
#pragma once

#include "drawing/BulgePoint.h"

struct PolylineVertex : public BulgePoint {
    double startWidth = 0.0;
    double endWidth = 0.0;

    constexpr PolylineVertex() = default;
    constexpr PolylineVertex(const Point2d& point, double bulge_, double startWidth_, double endWidth_)
        : BulgePoint(point, bulge_), startWidth(startWidth_), endWidth(endWidth_)
    {
    }

    double StartWidth() const { return startWidth; }
    double EndWidth() const { return endWidth; }
    void SetStartWidth(double width) { startWidth = width; }
    void SetEndWidth(double width) { endWidth = width; }

    friend constexpr bool operator==(const PolylineVertex&, const PolylineVertex&) = default;
};
