// The definition points, kind, text and value of one dimension, with the primitives generated from
// them; embedded in the dimension entity and in the dimension commands' preview.
//
// This holds what the dimension preview needs: the kind, the angle flag and the six definition points
// by their group codes. Generating and drawing the lines, arrows and text join it with the dimension
// code; until then Generate makes nothing and Draw draws nothing.
#pragma once

#include "drawing/Point2d.h"

#include <cstdint>
#include <string>

class ViewContext;

class DimensionGeometry {
public:
    static constexpr int16_t kFirstDefPointCode = 10;
    static constexpr int16_t kLastDefPointCode = 15;

    // Stores the point under group code 10 to 15; any other code stores nothing and returns false.
    bool SetDefPoint(int16_t code, const Point2d& point)
    {
        if (code < kFirstDefPointCode || code > kLastDefPointCode)
            return false;
        points[code - kFirstDefPointCode] = point;
        return true;
    }
    bool GetDefPoint(int16_t code, Point2d& point) const
    {
        if (code < kFirstDefPointCode || code > kLastDefPointCode)
            return false;
        point = points[code - kFirstDefPointCode];
        return true;
    }
    // Rebuilds the primitives after the definition point `code` moved.
    void Generate(int16_t) {}
    // Draws the primitives into the view; false when nothing could be drawn.
    bool Draw(ViewContext&) { return false; }

    int32_t kind = 1;  // 0 rotated, 1 aligned, 2 radial, 3 angular, 5 diameter
    uint8_t keepAngle = 0;
    Point2d points[6];
    std::string text;
    double value = 0.0;
};
