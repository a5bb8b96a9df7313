// The 2D point of the geometry kernel; it doubles as a vector wherever a direction is meant.
//
// Header only: the operations are small and sit in the inner loops of the geometry and the display.
#pragma once

#include "drawing/AffineMatrix.h"

#include <cmath>
#include <cstdint>

class Point2d {
public:
    double x = 0.0;
    double y = 0.0;

    constexpr Point2d() = default;
    constexpr Point2d(double x_, double y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const Point2d&, const Point2d&) = default;

    // The operations below change the point in place.

    void Transform(const AffineMatrix& m)
    {
        const double nx = m.a * x + m.b * y + m.c;
        y = m.d * x + m.e * y + m.f;
        x = nx;
    }

    // Scales to unit length; the zero vector stays zero.
    void Normalize()
    {
        const double squared = x * x + y * y;
        if (squared > 0.0) {
            const double inverse = 1.0 / std::sqrt(squared);
            x *= inverse;
            y *= inverse;
        }
    }

    // Counter-clockwise about the origin.
    void Rotate(double angle)
    {
        const double cosA = std::cos(angle);
        const double sinA = std::sin(angle);
        const double nx = cosA * x - sinA * y;
        y = sinA * x + cosA * y;
        x = nx;
    }

    void RotateAbout(const Point2d& centre, double angle)
    {
        x -= centre.x;
        y -= centre.y;
        Rotate(angle);
        x += centre.x;
        y += centre.y;
    }

    // n = 2: half a turn; n = 3: a quarter turn clockwise; any other value: a quarter turn
    // counter-clockwise.
    void RotateQuarterTurns(int16_t n)
    {
        const double ox = x;
        if (n == 2) {
            x = -x;
            y = -y;
        } else if (n == 3) {
            x = y;
            y = -ox;
        } else {
            x = -y;
            y = ox;
        }
    }

    void ScaleAbout(const Point2d& centre, double sx, double sy)
    {
        x = centre.x + (x - centre.x) * sx;
        y = centre.y + (y - centre.y) * sy;
    }

    // Mirror in the line through p1 and p2.
    void MirrorAbout(const Point2d& p1, const Point2d& p2)
    {
        AffineMatrix mirror;
        mirror.SetMirrorLine(p1.x, p1.y, p2.x, p2.y);
        Transform(mirror);
    }
};
