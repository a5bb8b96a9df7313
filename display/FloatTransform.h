// The single-precision view parameters that every drawing pass hands to the display items.
//
// Display items store float world coordinates; a pass maps them to pixels of the target bitmap with
// the six matrix entries below and compares item sizes with thresholds derived from one pixel, so
// every size test is a test in pixels. The same record transforms items in place when marked items
// are moved.
#pragma once

#include <cstdint>

// A point of the display list: world coordinates in single precision.
struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct FloatTransform {
    // World to pixel: x' = a*x + b*y + c, y' = d*x + e*y + f.
    float a = 1.0f, b = 0.0f, c = 0.0f;
    float d = 0.0f, e = 1.0f, f = 0.0f;
    float scale = 1.0f;      // pixels per world unit
    float tolerance = 0.0f;  // h: points closer than this to the last kept one are thinned out
    float pixelSize = 0.0f;  // h: items smaller than this are drawn as one pixel
    float dotSize = 0.0f;    // 2h: primitives smaller than this are drawn as one pixel
    float boxSize = 0.0f;    // 3h: box-summarised items smaller than this are drawn as a rectangle
    float spareSize = 0.0f;  // 4h: kept for the record layout, read by nobody
    float fillSize = 0.0f;   // 5h: filled polygons smaller than this are drawn as an open outline
    // The visible window in world units.
    float yMax = 0.0f, xMin = 0.0f, xMax = 0.0f, yMin = 0.0f;

    // Stores the matrix and the scale as floats and derives the thresholds from the scale: h is one
    // pixel less one per cent in world units, computed as (1 / scale) * 0.99 in single precision,
    // with 0.0001 standing in for a scale of 0.0001 or less. The window is given as its corners.
    void Init(double a_, double b_, double c_, double d_, double e_, double f_, double scale_,
              double windowLeft, double windowBottom, double windowRight, double windowTop);

    void Apply(FloatPoint& point) const
    {
        const float x = a * point.x + b * point.y + c;
        point.y = d * point.x + e * point.y + f;
        point.x = x;
    }

    // Each of the six matrix entries within 0.01 of the other's (inclusive); nothing else compared.
    bool NearlyEquals(const FloatTransform& other) const;
};
