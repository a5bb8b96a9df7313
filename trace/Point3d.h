// A point with a third coordinate: the tracer's primitives carry z along as 0, and the scan plug-in
// keeps machine positions (X, Y, Z) in it. Three doubles, 24 bytes, so arrays of it can be handed
// to code that reads consecutive (x, y, z) records.
#pragma once

#include "drawing/Point2d.h"

class Point3d : public Point2d {
public:
    double z = 0.0;

    constexpr Point3d() = default;
    constexpr Point3d(double x_, double y_, double z_ = 0.0) : Point2d(x_, y_), z(z_) {}

    void Set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    friend constexpr bool operator==(const Point3d& a, const Point3d& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

static_assert(sizeof(Point3d) == 3 * sizeof(double), "Point3d is read as consecutive (x, y, z) records");
