// A point with the bulge of the segment that starts at it; the leading part of every polyline vertex.
#pragma once

#include "drawing/Point2d.h"

class BulgePoint : public Point2d {
public:
    double bulge = 0.0;

    constexpr BulgePoint() = default;
    constexpr explicit BulgePoint(const Point2d& point, double bulge_ = 0.0) : Point2d(point), bulge(bulge_) {}

    friend constexpr bool operator==(const BulgePoint&, const BulgePoint&) = default;
};
